#pragma once
// Where a window opens on the screen when it belongs to another one or to a control.
//
// - A popover stands beside its control, at the asked edge or, without room there, at the
//   opposite one (placementBeside).
// - A sheet hangs from the top centre of its window: its frame's top edge on the top of the
//   window's content, just under the title bar (sheetFrame).
// - A free-standing dialog opens next to the control that opened it, or centred on its window
//   (placementBeside, centredFrame).
// Each is then moved the least that puts its frame — title bar and borders with what it shows
// — wholly inside the screen's available area (the screen less its panels), and made smaller
// where it cannot fit (frameInside): a window near a screen edge, partly off the screen or
// larger than it still shows its sheets and dialogs whole, as near their place as the screen
// allows.
//
// The geometry functions take and give rectangles in global coordinates, y down. The widget
// functions apply them as the window shows, before the window system sees it: a dialog that
// sizes itself as it shows (a message box does) is placed again at its final size. A frame's
// margins are the window manager's, known once a window is on the screen and until then taken
// from a window that is (every window of a desktop has the same ones).
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The edge of a control's rectangle a window stands at (it opens away from it). Edges are in
// view terms: MinY is the top, MaxY the bottom.
enum class Edge { MinX, MinY, MaxX, MaxY };

// ---- Geometry ----

// The top-left corner of a frame of `size` beside `anchor` at `edge`, a small gap away and
// centred along it; within a non-empty `available` area at the opposite edge where the asked
// one has no room, and slid along to lie wholly inside the area.
QPoint placementBeside(const QRect& anchor, const QSize& size, Edge edge, const QRect& available = {});
// `frame` moved the least that keeps it inside `available`, and made smaller where it cannot
// fit.
QRect frameInside(QRect frame, const QRect& available);
// A sheet's frame of `frameSize` on a window whose content (its geometry without the frame) is
// `windowContent`: its top edge on the content's top, centred across it; then inside `available`.
QRect sheetFrame(const QRect& windowContent, const QSize& frameSize, const QRect& available);
// A dialog's frame of `frameSize` centred on `over`; then inside `available`.
QRect centredFrame(const QRect& over, const QSize& frameSize, const QRect& available);

// ---- Windows ----

// The window manager's frame margins of `window` once it shows, else those of another visible
// window, else none.
QMargins frameMargins(const QWidget* window);
// The available area of the screen that holds the middle of `widget`'s window (the screen it
// is on, or the primary screen, when none does).
QRect availableGeometry(const QWidget* widget);

// `sheet` (a dialog, a message box, a file panel, a progress panel) opens as a sheet of
// `window`'s window every time it shows.
void attachAsSheet(QWidget* sheet, QWidget* window);
// `dialog` opens beside `control` at `edge` when it next shows.
void openBeside(QWidget* dialog, QWidget* control, Edge edge);
// `dialog` opens centred on `window`'s window when it next shows; without a window, on the
// active window, and without one either where the window system puts it.
void openCentredOn(QWidget* dialog, QWidget* window);

} // namespace ui
