#pragma once
// Images of what a view currently shows (page thumbnails, the canvas snapshot).
#include <QByteArray>
#include <QImage>
#include <QWidget>

class PMRenderingView {
public:
    PMRenderingView() = delete;
    // The whole view at its bounds size times the screen's scale (device pixel ratio set);
    // a null image for an empty view.
    static QImage imageOfView(QWidget* view);
    // TIFF bytes of imageOfView (empty when there is nothing to write).
    static QByteArray tiffDataWithPathView(QWidget* view);
};
