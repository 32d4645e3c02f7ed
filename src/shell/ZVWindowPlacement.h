#pragma once
// Where a document window goes on the screen. A window's frame — its title bar and borders as
// well as what it shows — stays inside the screen's available area (the screen less its
// panels): a window wider or taller than that area is made smaller, and a new window placed
// beside the current one (the document controller's cascade: 50 right, 30 down) starts again
// at the area's top-left corner when it would leave it.
//
// The frame's margins, the available area and moving a frame inside it are the platform's
// window placement (ui::frameMargins, ui::availableGeometry, ui::frameInside), which places
// sheets and dialogs too.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace ZVWindowPlacement {

// The cascade offset of a new window from the current one, on screen (y down).
inline constexpr QPoint kCascadeOffset{50, 30};

// The largest client size not above `wanted` whose frame fits `available`.
QSize fittedSize(QSize wanted, QMargins frame, QRect available);
// The frame rectangle of a window of `frameSize` cascaded from `currentFrame`: offset by the
// cascade offset, or at the available area's top-left when that would leave the area.
QRect cascadedFrame(QRect currentFrame, QSize frameSize, QRect available);

} // namespace ZVWindowPlacement
