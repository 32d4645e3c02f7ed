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

#include <cmath>
#include <functional>

namespace {

// A layer that would leave a mark: shown, not transparent, with something to draw, or with
// sublayers that have.
bool layerShowsSomething(const ca::Layer& layer, int depth) {
    if (depth > 32 || layer.isHidden() || layer.opacity() <= 0)
        return false;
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

} // namespace

ZVScrollView::ZVScrollView(QWidget* parent)
    : QAbstractScrollArea(parent), layer_(ca::Layer::layer()), focusBorder_(ca::Layer::layer()) {
    ca::RenderOptions options;
    options.flipped = true;
    options.bands = 1;
    renderer_ = std::make_unique<ca::Renderer>(options);

    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    layer_->setAnchorPoint({0, 0});
    layer_->setBounds({0, 0, double(width()), double(height())});
    focusBorder_->setFrame({0, 0, double(width()), double(height())});
    focusBorder_->setBorderColor(colorWithHexString(QStringLiteral("#DBDA01")).value_or(cg::Color{}));
    focusBorder_->setBorderWidth(2);
    focusBorder_->setZPosition(100000);
    focusBorder_->setHidden(true);
    layer_->addSublayer(focusBorder_);
    ca::Transaction::commit();

    focusToken_ = ns::NotificationCenter::defaultCenter().addObserver(
        kMainResponderChangedNotification, ns::Value(), [this](const ns::Notification& n) { mainResponderChanged(n); });
    ticks_.setInterval(16);
    connect(&ticks_, &QTimer::timeout, this, &ZVScrollView::frameTick);
}

ZVScrollView::~ZVScrollView() { ns::NotificationCenter::defaultCenter().removeObserver(focusToken_); }

bool ZVScrollView::isFocusBorderShown() const { return !focusBorder_->isHidden(); }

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
}

void ZVScrollView::viewBoundsChanged() {
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    layer_->setBounds({0, 0, double(width()), double(height())});
    // Two points wider on each side, so the border's inner edge frames the content.
    focusBorder_->setFrame({-2, 0, double(width()) + 4, double(height())});
    ca::Transaction::commit();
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
        if (!ticks_.isActive())
            ticks_.start();
    }
    updateLayerViews();
}

void ZVScrollView::frameTick() {
    layer_->removeCompletedAnimations(ca::MediaClock::now());
    if (!treeHasRunningAnimation())
        ticks_.stop();
    updateLayerViews();
}

void ZVScrollView::drawLayers(QPainter& painter, double top, QSize size) {
    if (size.isEmpty() || !layerShowsSomething(*layer_, 0))
        return;
    const QSize full(size.width(), size.height() + int(std::ceil(top)));
    if (overlay_.size() != full)
        overlay_ = QImage(full, QImage::Format_ARGB32_Premultiplied);
    renderer_->render(*layer_, ca::MediaClock::now(), 1.0, overlay_);
    painter.drawImage(QPointF(0, -top), overlay_);
}
