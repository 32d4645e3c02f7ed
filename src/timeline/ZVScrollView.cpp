/*
 * Keeps a layer tree over a scroll area and paints it through a renderer into cached images, which
 * are then drawn over the widget's own painting. Resizes, moves and show events end in
 * placeFocusEdges, which lines up the window-level overlay that continues the focus border outside
 * the widget. layersDidChange starts a timer while an animation runs; frameTick drops finished
 * animations, stops the timer once none is left, and asks for a repaint through the virtual
 * updateLayerViews. Drawing happens when a paint handler calls drawLayers. Layer edits are made in
 * transactions with actions disabled, so they take effect without implicit animation.
 */
#include "timeline/ZVScrollView.h"

#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ca/Animation.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ca/render/Renderer.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A layer that would leave a mark: shown, not transparent, with something to draw, or with
// sublayers that have.
bool layerShowsSomething(const ca::Layer& layer, int depth) {
    // The depth limit bounds the recursion on a very deep tree. A hidden or transparent layer also
    // ends the search below it, since its sublayers do not show either.
    if (depth > 32 || layer.isHidden() || layer.opacity() <= 0)
        return false;
    // An attached animation counts as a mark even on a clear layer, because it may change what the
    // layer draws at the current time.
    if (layer.backgroundColor().alpha > 0 || (layer.borderWidth() > 0 && layer.borderColor().alpha > 0) ||
        layer.contents() || !layer.animations().empty())
        return true;
    if (const auto* shape = dynamic_cast<const ca::ShapeLayer*>(&layer); shape && shape->path())
        return true;
    if (dynamic_cast<const ca::TextLayer*>(&layer))
        return true;
    for (const auto& sub : layer.sublayers())
        if (layerShowsSomething(*sub, depth + 1))
            return true;
    return false;
}

// Searches depth first and stops at the first animation that has not ended. `now` is media time,
// and a layer with animations converts it to its own local time before asking them. Hidden layers
// are searched too, and finished animations that are still attached do not count.
bool layerHasRunningAnimation(const ca::Layer& layer, double now, int depth) {
    if (depth > 32)
        return false;
    if (!layer.animations().empty()) {
        const double local = layer.localTimeAtMediaTime(now);
        for (const auto& [key, animation] : layer.animations())
            if (!animation->hasEndedAt(local))
                return true;
    }
    for (const auto& sub : layer.sublayers())
        if (layerHasRunningAnimation(*sub, now, depth + 1))
            return true;
    return false;
}

// Draws the focus border's strips that lie outside the scroll area: its geometry is the
// border's frame in the window, and it paints only what falls outside `inner`.
class FocusEdges final : public QWidget {
public:
    explicit FocusEdges(QWidget* window) : QWidget(window) {
        // The overlay lies above the window's other widgets, so clicks must pass through to
        // whatever is under the strips.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("focusEdges"));
    }
    QColor color;
    int width = 2;
    QRect inner; // the scroll area, in this widget's coordinates

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QRegion outside = QRegion(rect()).subtracted(QRegion(inner));
        p.setClipRegion(outside);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The border's own band, 2 points wide along each edge of the frame.
        QRegion band = QRegion(rect()).subtracted(QRegion(rect().adjusted(width, width, -width, -width)));
        for (const QRect& r : band)
            p.drawRect(r);
    }
};

} // namespace

ZVScrollView::ZVScrollView(QWidget* parent)
    : QAbstractScrollArea(parent), layer_(ca::Layer::layer()), focusBorder_(ca::Layer::layer()) {
    ca::RenderOptions options;
    options.flipped = true;
    options.bands = 1;
    renderer_ = std::make_unique<ca::Renderer>(options);

    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    // With the anchor in the corner, a change of bounds grows the layer right and down instead of
    // around its centre.
    layer_->setAnchorPoint({0, 0});
    layer_->setBounds({0, 0, double(width()), double(height())});
    focusBorder_->setFrame({0, 0, double(width()), double(height())});
    focusBorder_->setBorderColor(colorWithHexString(QStringLiteral("#DBDA01")).value_or(cg::Color{}));
    focusBorder_->setBorderWidth(2);
    // Far above the z positions the tables give their own layers, 1000 for the playhead and 1100
    // for the ruler.
    focusBorder_->setZPosition(100000);
    focusBorder_->setHidden(true);
    layer_->addSublayer(focusBorder_);
    ca::Transaction::commit();

    // The callback captures `this`, so the destructor has to remove the observer through this
    // token.
    focusToken_ = ns::NotificationCenter::defaultCenter().addObserver(
        kMainResponderChangedNotification, ns::Value(), [this](const ns::Notification& n) { mainResponderChanged(n); });
    ticks_.setInterval(16);
    connect(&ticks_, &QTimer::timeout, this, &ZVScrollView::frameTick);
}

ZVScrollView::~ZVScrollView() {
    ns::NotificationCenter::defaultCenter().removeObserver(focusToken_);
    // The overlay is the window's child and would outlive this view. The QPointer is null if the
    // window has already deleted it, and deleting null does nothing.
    delete edges_.data();
}

bool ZVScrollView::isFocusBorderShown() const { return !focusBorder_->isHidden(); }

// The sender's class decides between showing and hiding. A missing or different UUID, a missing
// sender or a sender of another class leaves the border as it was.
void ZVScrollView::mainResponderChanged(const ns::Notification& n) {
    auto it = n.userInfo.find(QStringLiteral("UUID"));
    if (it == n.userInfo.end() || it->second.toString() != PMGlobalHelper::sharedInstance().mainPathViewUUID())
        return;
    const std::shared_ptr<ns::Object> sender = n.object.toObject();
    if (!sender)
        return;
    bool hide;
    if (sender->isKindOfClass(QStringLiteral("PMPathView")))
        hide = true;
    else if (sender->isKindOfClass(QStringLiteral("ZVSliderTableView")))
        hide = false;
    else
        return;
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    focusBorder_->setHidden(hide);
    ca::Transaction::commit();
    updateLayerViews();
    // The overlay copies the border's hidden state, so it is placed after the layer has changed.
    placeFocusEdges();
}

void ZVScrollView::viewBoundsChanged() {
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    layer_->setBounds({0, 0, double(width()), double(height())});
    // Two points wider on each side, so the border's inner edge frames the content.
    focusBorder_->setFrame({-2, 0, double(width()) + 4, double(height())});
    ca::Transaction::commit();
    placeFocusEdges();
}

// Works out the overlay's place afresh on each call, so callers need not say what moved. While the
// border or the view is hidden, or the view is itself the window, the overlay is hidden but kept.
void ZVScrollView::placeFocusEdges() {
    QWidget* top = window();
    const bool shown = isFocusBorderShown() && top != this && isVisible();
    if (!shown) {
        if (edges_)
            edges_->hide();
        return;
    }
    // After a move to another window the overlay has the wrong parent, so it is made anew.
    if (!edges_ || edges_->parentWidget() != top) {
        delete edges_.data();
        edges_ = new FocusEdges(top);
    }
    // Every ancestor's move shifts the area within the window.
    for (const auto& w : watchedAncestors_)
        if (w)
            w->removeEventFilter(this);
    watchedAncestors_.clear();
    // The window itself is left out, since moving it does not shift the area within it.
    for (QWidget* w = parentWidget(); w && w != top; w = w->parentWidget()) {
        w->installEventFilter(this);
        watchedAncestors_.emplace_back(w);
    }
    const cg::Rect f = focusBorder_->frame();
    const QPoint origin = mapTo(top, QPoint(0, 0));
    const QRect frame(origin.x() + int(std::floor(f.origin.x)), origin.y() + int(std::floor(f.origin.y)),
                      int(std::ceil(f.size.width)), int(std::ceil(f.size.height)));
    auto* edges = static_cast<FocusEdges*>(edges_.data());
    edges->color = focusBorder_->borderColor().toQColor();
    edges->width = int(std::lround(focusBorder_->borderWidth()));
    // The frame begins 2 points left of the view, so `inner` starts at (2, 0). For a view 300 wide
    // the frame is 304 wide, and the strips left to paint are x 0 to 2 and 302 to 304.
    edges->inner = QRect(origin - frame.topLeft(), size());
    edges->setGeometry(frame);
    edges->show();
    edges->raise();
    edges->update();
}

bool ZVScrollView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != this && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeFocusEdges();
    return QAbstractScrollArea::eventFilter(watched, event);
}

void ZVScrollView::moveEvent(QMoveEvent* event) {
    QAbstractScrollArea::moveEvent(event);
    placeFocusEdges();
}

void ZVScrollView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    placeFocusEdges();
}

void ZVScrollView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    // Hiding this view does not hide the overlay, which belongs to the window.
    if (edges_)
        edges_->hide();
}

void ZVScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    viewBoundsChanged();
}

void ZVScrollView::updateLayerViews() { viewport()->update(); }

bool ZVScrollView::treeHasRunningAnimation() const {
    return layerHasRunningAnimation(*layer_, ca::MediaClock::now(), 0);
}

void ZVScrollView::layersDidChange() {
    if (treeHasRunningAnimation()) {
        // Starting an active timer would restart its interval, and frequent calls could keep
        // putting off the tick.
        if (!ticks_.isActive())
            ticks_.start();
    }
    updateLayerViews();
}

void ZVScrollView::frameTick() {
    layer_->removeCompletedAnimations(ca::MediaClock::now());
    if (!treeHasRunningAnimation())
        ticks_.stop();
    // Also repaints on the tick that stops the timer, so the state after the last animation gets
    // drawn.
    updateLayerViews();
}

// The image reaches from the scroll view's y 0 down to the bottom of the area: a 300 × 200
// viewport with top 22 gets 300 × 222. Areas whose tops round up to the same number share one
// image. A map keeps the returned reference valid when another top is added.
QImage& ZVScrollView::layerImage(double top, QSize size) {
    const int above = int(std::ceil(top));
    QImage& image = layerImages_[above];
    const QSize full(std::max(size.width(), 0), std::max(size.height(), 0) + above);
    if (image.size() != full) {
        image = QImage(full, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    return image;
}

void ZVScrollView::drawLayers(QPainter& painter, double top, QSize size) {
    if (size.isEmpty() || !layerShowsSomething(*layer_, 0))
        return;
    QImage& image = layerImage(top, size);
    renderer_->render(*layer_, ca::MediaClock::now(), 1.0, image);
    // Image row 0 is the scroll view's y 0 while the painter starts at `top`, so with top 22 the
    // image's row 22 lands on the painter's 0.
    painter.drawImage(QPointF(0, -top), image);
}
