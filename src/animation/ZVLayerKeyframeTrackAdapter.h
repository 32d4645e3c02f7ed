#pragma once
// A keyframe attribute seen through the small interface the layer model uses when a direct
// edit meets a keyframed track (ZVLayerKeyframeTrack): the animation list hands these out.
#include "layers/ZVCanvasServices.h"

#include <memory>

class ZVKeyFrameAttribute;

// Null for a null attribute. The adapter holds the attribute strongly only as long as the
// layer model keeps it (one edit).
std::shared_ptr<ZVLayerKeyframeTrack> zvLayerKeyframeTrack(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);
