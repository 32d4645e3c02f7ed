#pragma once
// What export-frame mode keeps between presses: the frames drawn (one in practice), which of
// them the current frame updates, the current frame itself and the layers it exports. It
// outlives the mode, so entering again without a selection finds the last frame.
#include "platform/cg/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

class PMPathGroup;

struct PMExportFrameState {
    std::vector<cg::Rect> exportFrames;
    std::int64_t currentSelectedExportIndex = 0;
    cg::Rect currentExportFrame;
    std::vector<std::shared_ptr<PMPathGroup>> toExportPathContainers;
    // The frame is the one made for the whole scene on entering with nothing selected (no
    // frame of the user's): the next such entry frames the scene as it is then.
    bool wholeScene = false;
};
