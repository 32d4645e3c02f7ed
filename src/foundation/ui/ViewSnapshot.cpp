/*
 * Renders a widget into an image at the screen's pixel density and can encode that image as TIFF.
 */
#include "foundation/ui/ViewSnapshot.h"

#include <QBuffer>
#include <QPainter>

QImage PMRenderingView::imageOfView(QWidget* view) {
    if (!view || view->width() <= 0 || view->height() <= 0)
        return {};
    const qreal scale = view->devicePixelRatioF();
    // A 100 by 50 view at scale 2 gets 200 by 100 pixels; the ratio set next keeps painting in
    // view units.
    QImage image(view->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

QByteArray PMRenderingView::tiffDataWithPathView(QWidget* view) {
    const QImage image = imageOfView(view);
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave partial bytes behind.
    if (!image.save(&buffer, "TIFF"))
        bytes.clear();
    return bytes;
}
