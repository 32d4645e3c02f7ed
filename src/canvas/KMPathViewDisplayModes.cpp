// The scene canvas's zoom steps (the handles come back after their delay) and the
// path-drawing preview on its overlay layer.
#include "canvas/KMPathView.h"

#include "foundation/ColorHexString.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/RunLoop.h"

void KMPathView::zoomIn() {
    PMPathView::zoomIn();
    hideThenShowPathHandleAfterDelay();
}

void KMPathView::zoomOut() {
    PMPathView::zoomOut();
    hideThenShowPathHandleAfterDelay();
}

// The stroke runs from start to end once; at its end the outline goes and the canvas's own
// drawing comes back.
void KMPathView::animatePathDrawing() {
    PMPathView::animatePathDrawing();
    std::shared_ptr<ca::ShapeLayer> layer = pathLayer();
    {
        ZVActionsDisabled scope;
        layer->setLineWidth(1);
        layer->setStrokeColor(colorWithHexString(QStringLiteral("#31A12C")).value_or(cg::Color::blackColor()));
        layer->removeAllAnimations();
        updateCurvedPoint();
    }
    const double duration = pathAnimationDuration_ > 0 ? pathAnimationDuration_ : 3.0;
    auto stroke = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("strokeEnd"));
    stroke->setFromValue(ns::Value(0.0f));
    stroke->setToValue(ns::Value(1.0f));
    stroke->setDuration(duration);
    stroke->setBeginTime(ca::currentMediaTime());
    layer->addAnimation(stroke, QStringLiteral("strokeEnd"));
    updateOverlayClock();
    // A new run replaces the pending end of the previous one.
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    const QString selector = QStringLiteral("pathDrawingDidStop");
    runLoop().cancelPreviousPerformRequests(this, selector, ns::Value());
    runLoop().perform(this, selector, ns::Value(), duration, [weak] {
        if (std::shared_ptr<KMPathView> canvas = weak.lock())
            canvas->pathLayerAnimationDidStop(QStringLiteral("strokeEnd"));
    });
}

void KMPathView::pathLayerAnimationDidStop(const QString& keyPath) {
    if (keyPath != QStringLiteral("strokeEnd") || !pathLayer_ || !pathLayer_->animationForKey(keyPath))
        return; // removed meanwhile (the layers' animations were reset)
    {
        ZVActionsDisabled scope;
        pathLayer_->removeAnimationForKey(QStringLiteral("strokeEnd"));
        pathLayer_->setPath(nullptr);
    }
    updateOverlayClock();
    if (!showCanvasObjectsWhenAnimatePath_)
        setNeedsDisplay(true);
}
