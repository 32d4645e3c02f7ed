// The scene layer's gradient fill and shadow as cached holders: made on the first request and
// again after a setter marked them stale.
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/Layer.h"

std::shared_ptr<ZVGradientHolder> ZVPathGroup::zvGradient() {
    if (zvGradient_ && !needUpdateZVGradient_)
        return zvGradient_;
    const std::shared_ptr<cg::Gradient> g = gradient();
    zvGradient_ = ZVGradientHolder::initWithGradient(g ? *g : cg::Gradient(), initialGradientRelativeLocationFlipY(),
                                                     endGradientRelativeLocationFlipY());
    needUpdateZVGradient_ = false;
    return zvGradient_;
}

std::shared_ptr<ZVShadowHolder> ZVPathGroup::zvShadow() {
    if (zvShadow_ && !needUpdateZVShadow_)
        return zvShadow_;
    zvShadow_ = ZVShadowHolder::initWithShadowFromLayer(layer());
    needUpdateZVShadow_ = false;
    return zvShadow_;
}
