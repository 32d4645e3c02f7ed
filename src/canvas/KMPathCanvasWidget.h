#pragma once
// KMPathCanvasWidget: the widget that shows a scene canvas. It draws the canvas's backing
// layer — the live layer tree of the scene over the canvas colour — through the renderer at
// the canvas's scale and the screen's pixel ratio, y up like the model. It repaints only when
// the canvas asks (a change report, an edit, a zoom) or while a playback clock runs; nothing
// else makes it redraw.
#include "platform/cg/Geometry.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

class KMPathView;
namespace ca {
class Renderer;
}

class KMPathCanvasWidget : public QWidget {
    Q_OBJECT
public:
    explicit KMPathCanvasWidget(std::shared_ptr<KMPathView> canvas, QWidget* parent = nullptr);
    ~KMPathCanvasWidget() override;

    const std::shared_ptr<KMPathView>& canvas() const { return canvas_; }
    // Follows the canvas frame (screen points).
    void updateSizeFromCanvas();
    // While a preview plays, the clock repaints every frame; otherwise only requests do.
    void setPlaybackClockActive(bool active);
    bool playbackClockActive() const { return clock_.isActive(); }
    // Frames painted so far.
    int paintCount() const { return paints_; }
    // The scene as the widget shows it, at `pixelRatio` (also used by tests and the benchmark).
    QImage renderScene(double pixelRatio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<KMPathView> canvas_;
    std::unique_ptr<ca::Renderer> renderer_;
    QTimer clock_;
    int paints_ = 0;
};

// The centring rule of the clip view around the canvas: a document view smaller than the
// visible area is centred in it (a bar of 24 points at the bottom is kept free). `proposed`
// is the visible rectangle asked for, `documentSize` the canvas view's size.
cg::Rect centeringConstrainBoundsRect(cg::Rect proposed, cg::Size documentSize, bool centersDocumentView = true);
