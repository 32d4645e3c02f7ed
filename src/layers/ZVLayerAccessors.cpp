/*
 * Reads transform components from live layers, picks out sublayers by name and restarts paused
 * layers. The scale, translation and rotation readers go through one helper that builds the key
 * path, so the choice between the two transforms is made in a single place. Nothing is cached:
 * each call asks the layer again.
 */
#include "layers/ZVLayerAccessors.h"

#include "foundation/LayerFrameHelpers.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/ReplicatorLayer.h"

namespace {

// The cast to float drops digits a double would keep: 0.1 comes back as about 0.100000001, so
// compare results with a tolerance or with other single-precision values.
double component(const ca::Layer& layer, const char* key) {
    const bool replicator = dynamic_cast<const ca::ReplicatorLayer*>(&layer) != nullptr;
    const QString path = (replicator ? QStringLiteral("instanceTransform.") : QStringLiteral("transform.")) +
                         QLatin1String(key);
    return double(float(layer.valueForKeyPath(path).toDouble()));
}

} // namespace

double xScale(const ca::Layer& layer) { return component(layer, "scale.x"); }
double yScale(const ca::Layer& layer) { return component(layer, "scale.y"); }
double zScale(const ca::Layer& layer) { return component(layer, "scale.z"); }
double xTranslation(const ca::Layer& layer) { return component(layer, "translation.x"); }
double yTranslation(const ca::Layer& layer) { return component(layer, "translation.y"); }
double zTranslation(const ca::Layer& layer) { return component(layer, "translation.z"); }
double xRotation(const ca::Layer& layer) { return component(layer, "rotation.x"); }
double yRotation(const ca::Layer& layer) { return component(layer, "rotation.y"); }
double zRotation(const ca::Layer& layer) { return component(layer, "rotation.z"); }

std::shared_ptr<ca::Layer> gradientLayer(const ca::Layer& layer) {
    return sublayerNamed(layer, QStringLiteral("gradient"));
}

void quartzInsertSublayer(ca::Layer& layer, const std::shared_ptr<ca::Layer>& sublayer, std::size_t index) {
    layer.insertSublayer(sublayer, index);
}

std::vector<std::shared_ptr<ca::Layer>> canSortLayers(const ca::Layer& layer) {
    std::vector<std::shared_ptr<ca::Layer>> out;
    for (const auto& s : layer.sublayers())
        if (s->name() == u"idx")
            out.push_back(s);
    return out;
}

// The offset has to be read before it is cleared, and begin time zeroed before the conversion,
// which depends on the layer's own timing. Paused at 3 with the converted clock at 10, begin time
// becomes 7, so local time carries on from 3.
void zvResumeLayer(ca::Layer& layer) {
    const double pausedTime = layer.timeOffset();
    layer.setSpeed(1.0);
    layer.setTimeOffset(0);
    layer.setBeginTime(0);
    layer.setBeginTime(layer.convertTime(ca::MediaClock::now(), nullptr) - pausedTime);
}
