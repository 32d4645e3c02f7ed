// The layer's background blur: a plain sublayer of the live layer, kept under the live layer's
// key "filter", whose one background filter (named "filter") blurs what lies behind the layer.
// The sublayer covers the live layer's bounds and follows every refit.
#include "layers/ZVPathGroup.h"

#include "platform/ca/Filter.h"
#include "platform/ca/Layer.h"
#include "platform/ns/RunLoop.h"

namespace {

const QString kFilterKey = QStringLiteral("filter");
const QString kUpdateFilterSelector = QStringLiteral("updateFilter");
constexpr double kUpdateFilterDelay = 1.0;

} // namespace

QString ZVPathGroup::filterNameForType(std::int32_t type) {
    switch (type) {
    case ZVLayerFilterGaussian:
        return QStringLiteral("CIGaussianBlur");
    case ZVLayerFilterMotion:
        return QStringLiteral("CIMotionBlur");
    case ZVLayerFilterZoom:
        return QStringLiteral("CIZoomBlur");
    default:
        return {};
    }
}

QString ZVPathGroup::filterValueKeypathForFilter(std::int32_t type) {
    switch (type) {
    case ZVLayerFilterGaussian:
    case ZVLayerFilterMotion:
        return QStringLiteral("backgroundFilters.filter.inputRadius");
    case ZVLayerFilterZoom:
        return QStringLiteral("backgroundFilters.filter.inputAmount");
    default:
        return {};
    }
}

std::shared_ptr<ca::Layer> ZVPathGroup::filterSublayer() const {
    if (!layer_)
        return nullptr;
    return layer_->valueForKey(kFilterKey).toObjectOf<ca::Layer>();
}

void ZVPathGroup::setFilterType(std::int32_t type) {
    filterType_ = (type >= ZVLayerFilterNone && type <= ZVLayerFilterZoom) ? ZVLayerFilterType(type) : ZVLayerFilterNone;
    // Without a live layer yet the type is only stored: building schedules the blur.
    if (std::shared_ptr<ca::Layer> live = layer_) {
        if (std::shared_ptr<ca::Layer> old = filterSublayer())
            old->removeFromSuperlayer();
        auto sublayer = ca::Layer::layer();
        sublayer->setFrame(live->bounds());
        live->setValueForKey(ns::Value(sublayer), kFilterKey);
        live->addSublayer(sublayer);
        const QString name = filterName();
        if (!name.isEmpty()) {
            auto filter = ca::Filter::filterWithType(name, kFilterKey);
            // The image-filter defaults.
            switch (filterType_) {
            case ZVLayerFilterGaussian:
                filter->setValueForKey(10.0, QStringLiteral("inputRadius"));
                break;
            case ZVLayerFilterMotion:
                filter->setValueForKey(20.0, QStringLiteral("inputRadius"));
                filter->setValueForKey(0.0, QStringLiteral("inputAngle"));
                break;
            case ZVLayerFilterZoom:
                filter->setValueForKey(20.0, QStringLiteral("inputAmount"));
                break;
            default:
                break;
            }
            sublayer->setBackgroundFilters({ns::Value(filter)});
        } else {
            sublayer->removeFromSuperlayer();
        }
    }
    setFilterValue(filterValue_);
    if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
        list->updateFilterKeypathForPathGroup(*this);
}

void ZVPathGroup::setFilterValue(double v) {
    if (!std::isfinite(v))
        return;
    filterValue_ = v;
    const QString keyPath = filterValueKeypath();
    std::shared_ptr<ca::Layer> sublayer = filterSublayer();
    if (keyPath.isEmpty() || !sublayer)
        return;
    const QString type = filterName();
    for (const ns::Value& f : sublayer->backgroundFilters())
        if (auto filter = f.toObjectOf<ca::Filter>(); filter && filter->type() == type)
            filter->setValueForKey(v, keyPath.section(QLatin1Char('.'), 2));
}

void ZVPathGroup::updateFilter() { setFilterType(filterType_); }

void ZVPathGroup::scheduleFilterUpdate() {
    if (filterType_ == ZVLayerFilterNone)
        return;
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(this, kUpdateFilterSelector, ns::Value());
    std::weak_ptr<ZVPathGroup> weak = selfLayer();
    loop.perform(this, kUpdateFilterSelector, ns::Value(), kUpdateFilterDelay, [weak] {
        if (auto g = weak.lock())
            g->updateFilter();
    });
}

void ZVPathGroup::fitFilterSublayer() {
    if (std::shared_ptr<ca::Layer> sublayer = filterSublayer())
        if (layer_)
            sublayer->setFrame(layer_->bounds());
}
