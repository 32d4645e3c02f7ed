// The scene canvas opens three of the layer sheets over its window: the grid and the
// arrangement along a path for the selected layers, and the grid options for itself.
#include "canvas/KMPathView.h"

#include "canvas/ZVSheetOptionsWindowController.h"

void KMPathView::makeGrid(QWidget* senderWindow) {
    ZVSheetOptionsWindowController::sharedController().beginWithSheetType(ZVSheetTypeMakeGrid, self(),
                                                                           selectedPathContainers(), senderWindow);
}

void KMPathView::arrangeLayersOnPath(QWidget* senderWindow) {
    ZVSheetOptionsWindowController::sharedController().beginWithSheetType(ZVSheetTypeArrangeLayers, self(),
                                                                           selectedPathContainers(), senderWindow);
}

void KMPathView::openGridOptions(QWidget* senderWindow) {
    ZVSheetOptionsWindowController::sharedController().beginWithSheetType(ZVSheetTypeGridOptions, self(), {},
                                                                           senderWindow);
}
