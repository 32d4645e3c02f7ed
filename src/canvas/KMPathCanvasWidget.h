#pragma once
// KMPathCanvasWidget: the widget that shows a scene canvas. It draws the canvas's backing
// layer — the live layer tree of the scene over the canvas colour — through the renderer at
// the canvas's scale and the screen's pixel ratio, y up like the model, then the canvas's
// overlay pass (grid, marquee, selection frame, tool paths). It repaints when the canvas asks
// (a change report, an edit, a zoom), when any live layer of the scene changes (whoever wrote
// it: an inspector row, a replicator's or emitter's wrapper, a timeline edit), and while a
// playback clock runs.
//
// While layers are dragged (or the export frame, when none move), every run of consecutive
// layers that stay (in stacking order) is kept as a picture made once at the start of the
// drag; each step draws only the moving layers (and the guides and overlay layers) and lays
// them and the pictures over each other in stacking order, so a step costs the moving layers,
// not the scene, wherever in the stacking order the moving layers lie.
//
// Input: mouse and key events go to the canvas translated to the platform's event record
// (Command = Ctrl, Option = Alt, Control = Meta); a press is tracked to its release inside
// mousePressEvent through a nested event loop (ui::WidgetEventSource).
#include "platform/cg/Geometry.h"

#include <QImage>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class KMPathView;
class PMPathGroup;
namespace ca {
class Layer;
class Renderer;
}
namespace ui {
class WidgetEventSource;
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
    // The frame the widget paints (scene and overlay) at `pixelRatio`; during a drag the scene
    // comes from the cached pictures and the band.
    QImage composeFrame(double pixelRatio);
    // Only `region` of that frame (device pixels, y down from the view's top-left): what a
    // paint draws, at any zoom, so that no picture of the whole zoomed canvas is ever made.
    QImage composeFrame(double pixelRatio, QRect region);
    // The whole view in device pixels at `pixelRatio`.
    QRect fullDeviceRect(double pixelRatio) const;
    // The largest picture made for the view so far, in bytes (the benchmark reports it).
    qint64 peakPictureBytes() const { return peakPictureBytes_; }
    // The canvas view as it shows now, scene and overlay, drawn into an image (the canvas is
    // marked as being snapshotted meanwhile).
    QImage snapshotImage();
    // Pictures were made for this drag (tests and the benchmark read it).
    bool dragCacheActive() const { return dragCache_.active; }

    QSize sizeHint() const override;

    // The overlay pass where it reaches past the canvas (a selected layer that lies partly
    // beside it keeps its outline and handles there), drawn by the view around the canvas —
    // this widget's parent — with `painter` on that view. The parent is asked to repaint
    // around the canvas whenever the overlay reaches past it, or did at the last request.
    void paintOverlayAround(QPainter& painter);

    // The text editor the canvas opens over a text layer (none while no text is edited).
    QTextEdit* textOverlay() const { return textOverlay_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Files dropped from the desktop: pictures and SVG files become layers at the drop point.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Tab walks the layers, not the window's focus chain.
    bool focusNextPrevChild(bool) override { return false; }

private:
    // One piece of a drag frame, in drawing order: a picture of a run of layers that stay
    // (cut to the pixels it covers), or layers drawn again at every step.
    struct DragSegment {
        bool picture = false;
        QImage image;
        QPoint at;
        std::vector<std::shared_ptr<ca::Layer>> layers;
    };
    struct DragCache {
        bool active = false;
        bool valid = false;
        double ratio = 0;
        // The part of the view the pictures cover (device pixels).
        QRect region;
        // The canvas colour and the layers under the lowest moving one.
        QImage base;
        std::vector<DragSegment> segments;
        // The backing layer's sublayers when the drag started; one added since (a guide the
        // canvas makes on first use) is drawn on top at every step. Held, so that a layer
        // made during the drag is never taken for one that went (at its address).
        std::unordered_set<std::shared_ptr<ca::Layer>> known;
        // Buffers drawn again at every step.
        QImage scratch, frame;
    };
    void dragStateChanged(bool dragging);
    void buildDragCache(double pixelRatio, QRect region);
    // The scene of a drag frame from the pictures and the moving layers (no overlay).
    QImage& composeDragScene(double pixelRatio);
    void renderWithOnly(const std::vector<std::shared_ptr<ca::Layer>>& shown, bool background, double pixelRatio,
                        QRect region, QImage& image);
    // The region of the view a paint shows: the visible part (all of it when not shown).
    QRect visibleDeviceRect(double pixelRatio) const;
    void notePicture(const QImage& image);
    void updateSurroundings();
    void pressAt(QMouseEvent* event, int clickCount);
    void applyCursor(const QString& name, cg::Point hotSpot);
    void showTextOverlay(const PMPathGroup& layer, cg::Rect bounds);
    std::optional<QString> takeTextOverlay();

    std::shared_ptr<KMPathView> canvas_;
    std::unique_ptr<ca::Renderer> renderer_;
    QTimer clock_;
    int paints_ = 0;
    // Whether a change of the live tree since the last paint has already asked for one.
    bool treeChangeRepaintPending_ = false;
    bool painting_ = false;
    std::shared_ptr<ui::WidgetEventSource> events_;
    DragCache dragCache_;
    // The picture a frame outside a drag is painted into, kept from one frame to the next.
    QImage frameBuffer_;
    int overrideCursors_ = 0;
    QPointer<QTextEdit> textOverlay_;
    qint64 peakPictureBytes_ = 0;
    // The overlay reached past the canvas at the last repaint asked of the parent.
    bool overlayAroundShown_ = false;
};

// The centring rule of the clip view around the canvas: a document view smaller than the
// visible area is centred in it (a bar of 24 points at the bottom is kept free). `proposed`
// is the visible rectangle asked for, `documentSize` the canvas view's size.
cg::Rect centeringConstrainBoundsRect(cg::Rect proposed, cg::Size documentSize, bool centersDocumentView = true);
