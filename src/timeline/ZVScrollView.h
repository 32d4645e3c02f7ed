#pragma once
// ZVScrollView: the scroll area every timeline table lives in. It owns a layer tree over the
// whole scroll area (the ruler band at the top, the rows below it): the focus border, the
// playhead line and whatever a table places above its painting. The tree is drawn by the
// layer renderer over the area's own painting, at the media clock's time; frame ticks run only
// while an animation of the tree is running.
//
// The focus border (yellow, 2 points, above everything) shows while a timeline table has the
// keyboard focus: every scroll view follows "PMMainResponderChangedNotification" for the main
// canvas — shown when a table took the focus, hidden when the canvas did. The border runs 2
// points beyond the area on the left and right; a widget cannot draw past its own edges, so
// those two strips are drawn by a see-through overlay on the window, kept over the area as it
// moves.
#include "platform/ns/NotificationCenter.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

namespace ca {
class Layer;
class Renderer;
} // namespace ca

class ZVScrollView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static inline const QString kMainResponderChangedNotification = QStringLiteral("PMMainResponderChangedNotification");
    static constexpr double kHeaderHeight = 22;

    explicit ZVScrollView(QWidget* parent = nullptr);
    ~ZVScrollView() override;

    // The layer of the scroll view: its coordinates are the scroll area's, y down, the top 22
    // points being the ruler.
    const std::shared_ptr<ca::Layer>& layer() const { return layer_; }
    const std::shared_ptr<ca::Layer>& focusBorderLayer() const { return focusBorder_; }
    bool isFocusBorderShown() const;

    // The observers.
    void mainResponderChanged(const ns::Notification& notification);
    void viewBoundsChanged();

    // Starts the frame ticks when an animation of the tree runs (tables call it after adding
    // animations); they stop by themselves once none runs.
    void layersDidChange();
    bool frameTicksActive() const { return ticks_.isActive(); }
    // One frame tick: finished animations are removed and the area is redrawn.
    void frameTick();

    // Draws the layer tree over `painter`, whose origin is the point (0, `top`) of the scroll
    // view (the viewport paints with top 22, the ruler with top 0).
    void drawLayers(QPainter& painter, double top, QSize size);
    // The image the tree is drawn into for a paint of `size` from (0, `top`), one for each
    // area that paints it (the rows, the ruler). Areas make theirs when they take their size:
    // fresh memory is slow to write the first time, and the first thing the tree shows (the
    // highlight of the first press) must not pay for it inside a drag.
    QImage& layerImage(double top, QSize size);

    // The overlay that draws the border's side strips past the area's edges (null until the
    // area is in a window).
    QWidget* focusEdgesOverlay() const { return edges_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Redraws what shows the layer tree (the viewport; tables add their ruler).
    virtual void updateLayerViews();
    bool treeHasRunningAnimation() const;

private:
    std::shared_ptr<ca::Layer> layer_;
    std::shared_ptr<ca::Layer> focusBorder_;
    std::unique_ptr<ca::Renderer> renderer_;
    std::map<int, QImage> layerImages_; // by the area's top
    QTimer ticks_;
    ns::NotificationCenter::Token focusToken_;
    // Places (and makes, once the area is in a window) the side-strip overlay.
    void placeFocusEdges();
    QPointer<QWidget> edges_;
    std::vector<QPointer<QWidget>> watchedAncestors_;
};
