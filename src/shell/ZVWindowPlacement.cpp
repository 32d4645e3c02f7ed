/*
 * Fits window frames into a screen area by rectangle arithmetic alone, keeping no state.
 */
#include "shell/ZVWindowPlacement.h"

#include <algorithm>

namespace ZVWindowPlacement {

QSize fittedSize(QSize wanted, QMargins frame, QRect available) {
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    // Margins wider than the area would give a negative size; 1 is the floor.
    return wanted.boundedTo(QSize(std::max(1, width), std::max(1, height)));
}

QRect cascadedFrame(QRect currentFrame, QSize frameSize, QRect available) {
    // Bounding the size first ensures the frame fits once moved to the corner.
    QRect next(currentFrame.topLeft() + kCascadeOffset, frameSize.boundedTo(available.size()));
    if (!available.contains(next))
        next.moveTopLeft(available.topLeft());
    return next;
}

} // namespace ZVWindowPlacement
