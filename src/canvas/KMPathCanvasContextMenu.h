#pragma once
// Turns a context menu of the canvas (data) into a QMenu whose items act as the menu bar's
// do: an item for the first responder travels the window's responder chain (the focused
// canvas first, then the document); an item for the canvas goes to the canvas widget's own
// responder. Each item is validated by whoever performs it before the menu shows.
#include "canvas/PMContextMenu.h"

class QMenu;
class QWidget;

namespace KMPathCanvasContextMenu {
// A new menu (owned by the caller, parented to nothing) for `canvasWidget`, a widget whose
// responder is the canvas's action table. The data's submenus are lent to it: keep `data`
// alive while the menu shows.
QMenu* makeMenu(PMMenu& data, QWidget* canvasWidget);
} // namespace KMPathCanvasContextMenu
