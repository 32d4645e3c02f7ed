#pragma once
// What the canvas remembers between copies and pastes: the pasteboard contents it last saw
// (by change count), how often those contents were pasted here (each paste of the same
// contents moves by the cascade delta times that count), whether the next paste goes to the
// right-click point, and the style "Copy Style" took, which never leaves the canvas.
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <cstdint>
#include <optional>

struct PMClipboardState {
    std::int64_t pasteboardChangeCount = -1;
    std::int64_t pasteCascadeNumber = 0;
    cg::Point pasteCascadeDelta;
    std::optional<ns::Dictionary> lastCopyAttribute;
    bool pasteAtMouseLocation = false;
};
