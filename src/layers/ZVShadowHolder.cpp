/*
 * Keeps one layer's shadow as a single value that can be read by key, compared, copied and
 * archived. It is filled from a live layer, from an archive or from another holder, and its
 * setters announce the keys they touch, along with those derived from them. The offset's y has one
 * stored sign, and the code generator's type decides whether the shown y is its negative. That
 * generator is held weakly and fetched by a repeated attempt, which can start only once a shared
 * pointer owns the holder; the factories and the decoder therefore start it last.
 */
#include "layers/ZVShadowHolder.h"

#include "platform/ca/Layer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kShadowHolderRetrySelector = QStringLiteral("updateCodeGenerator");

ns::Value boxedColor(const std::optional<cg::Color>& c) { return c ? ns::Value(*c) : ns::Value(); }

// Any other kind of value becomes nullopt, so a keyed set and a decoded archive entry share one
// rule: what is not a colour clears the colour.
std::optional<cg::Color> unboxedColor(const ns::Value& v) {
    if (v.kind() == ns::ValueKind::Color)
        return v.toColor();
    return std::nullopt;
}

} // namespace

NS_DEFINE_CLASS(ZVShadowHolder, ns::Object) {
    using T = ZVShadowHolder;
    cls.boxed(
        "shadowColorNS", ns::ValueKind::Color, [](const T& h) { return boxedColor(h.shadowColorNS()); },
        [](T& h, const ns::Value& v) { h.setShadowColorNS(unboxedColor(v)); });
    // Registered without a setter. It reads the same field as shadowColorNS, whose setter
    // announces this key too.
    cls.boxed("shadowColor", ns::ValueKind::Color, [](const T& h) { return boxedColor(h.shadowColor()); });
    cls.property("shadowOpacity", &T::shadowOpacity, &T::setShadowOpacity);
    cls.property("shadowRadius", &T::shadowRadius, &T::setShadowRadius);
    cls.property("shadowXOffset", &T::shadowXOffset, &T::setShadowXOffset);
    cls.property("shadowYOffset", &T::shadowYOffset, &T::setShadowYOffset);
    // Put together from the two numbers on each read, with no storage of its own, so it depends on
    // both of their keys.
    cls.property("shadowOffset", &T::shadowOffset, &T::setShadowOffset)
        .notCopied()
        .affectedBy({"shadowXOffset", "shadowYOffset"});
    cls.property("shadowYOffset_InvertIfIOS", &T::shadowYOffset_InvertIfIOS, &T::setShadowYOffset_InvertIfIOS)
        .notCopied()
        .affectedBy({"shadowYOffset"});
    cls.property("shadowPathNS", &T::shadowPathNS, &T::setShadowPathNS);
    cls.readOnly("shadowPath", &T::shadowPath);
}

ZVShadowHolder::ZVShadowHolder() = default;

// Retry requests are scheduled with this object as their target, so they are withdrawn before it
// goes away.
ZVShadowHolder::~ZVShadowHolder() { zvRunLoop().cancelPreviousPerformRequests(this); }

// shared_from_this needs an owning shared pointer, so this cannot be called from the constructor.
// Callers build the holder first and then start it.
void ZVShadowHolder::startObservingGenerator() {
    auto self = std::static_pointer_cast<ZVShadowHolder>(shared_from_this());
    zvRetryEverySecond(self, kShadowHolderRetrySelector, &ZVShadowHolder::updateCodeGenerator);
    observeCodeTypeChanges();
}

std::shared_ptr<ZVShadowHolder> ZVShadowHolder::make() {
    auto h = std::make_shared<ZVShadowHolder>();
    h->startObservingGenerator();
    return h;
}

std::shared_ptr<ZVShadowHolder> ZVShadowHolder::initWithShadowFromLayer(const std::shared_ptr<ca::Layer>& layer) {
    auto h = std::make_shared<ZVShadowHolder>();
    if (layer) {
        h->setShadowColorNS(layer->shadowColor());
        h->setShadowOffset(layer->shadowOffset());
        h->setShadowOpacity(double(layer->shadowOpacity()));
        h->setShadowRadius(layer->shadowRadius());
        // The path is cloned because the setter keeps the very pointer it is given; without the
        // clone, holder and layer would share one path object. A layer without a path leaves the
        // field null.
        if (layer->shadowPath())
            h->setShadowPathNS(std::make_shared<cg::BezierPath>(*layer->shadowPath()));
    }
    h->startObservingGenerator();
    return h;
}

// ---- Values ----

void ZVShadowHolder::setShadowColorNS(const std::optional<cg::Color>& color) {
    auto announcement = announceChange(QStringLiteral("shadowColorNS"));
    color_ = color;
    // shadowColor has no setter, so this pair is what tells its observers that the colour behind
    // it changed.
    willChangeValueForKey(QStringLiteral("shadowColor"));
    didChangeValueForKey(QStringLiteral("shadowColor"));
}

void ZVShadowHolder::setShadowPathNS(const std::shared_ptr<cg::BezierPath>& path) {
    auto announcement = announceChange(QStringLiteral("shadowPathNS"));
    path_ = path;
    willChangeValueForKey(QStringLiteral("shadowPath"));
    didChangeValueForKey(QStringLiteral("shadowPath"));
}

void ZVShadowHolder::setNumber(double& storage, double v, const QString& key) {
    // A non-finite number is refused, but the set is still announced like any other.
    setProperty(storage, std::isfinite(v) ? v : storage, key);
}

// The range is enforced here and not in the setter: a set of 1.7 is stored as 1.7, and the first
// read writes 1.0 back and returns it. That is why the field is mutable, and why code that needs a
// valid opacity must go through this getter instead of the field.
double ZVShadowHolder::shadowOpacity() const {
    opacity_ = std::clamp(opacity_, 0.0, 1.0);
    return opacity_;
}

void ZVShadowHolder::setShadowOpacity(double v) { setNumber(opacity_, v, QStringLiteral("shadowOpacity")); }
void ZVShadowHolder::setShadowRadius(double v) { setNumber(radius_, v, QStringLiteral("shadowRadius")); }
void ZVShadowHolder::setShadowXOffset(double v) { setNumber(xOffset_, v, QStringLiteral("shadowXOffset")); }
void ZVShadowHolder::setShadowYOffset(double v) { setNumber(yOffset_, v, QStringLiteral("shadowYOffset")); }

// Each axis passes through its own setter, so a non-finite number is refused for that axis alone:
// {NaN, 3} set over {1, 2} leaves {1, 3}.
void ZVShadowHolder::setShadowOffset(cg::Size offset) {
    auto announcement = announceChange(QStringLiteral("shadowOffset"));
    setShadowXOffset(offset.width);
    setShadowYOffset(offset.height);
}

double ZVShadowHolder::shadowYOffset_InvertIfIOS() const {
    // A stored 5 is shown as -5. Zero is handled apart so that the result is 0.0 and not negative
    // zero.
    if (zvCodeType(codeGenerator_.lock().get()) == ZVCodeTypeIOS)
        return yOffset_ == 0 ? 0.0 : -yOffset_;
    return yOffset_;
}

// Inverse of the getter: for iOS a shown 4 is stored as -4. The shared setter then refuses
// non-finite input and announces shadowYOffset.
void ZVShadowHolder::setShadowYOffset_InvertIfIOS(double v) {
    const bool ios = zvCodeType(codeGenerator_.lock().get()) == ZVCodeTypeIOS;
    setShadowYOffset(ios && v != 0 ? -v : v);
}

// ---- Generator ----

bool ZVShadowHolder::updateCodeGenerator() {
    auto generator = zvMainCodeGenerator();
    if (!generator)
        return false;
    codeGenerator_ = generator;
    return true;
}

void ZVShadowHolder::observeCodeTypeChanges() {
    codeTypeObservation_ = zvObserveCodeTypeChanges(std::static_pointer_cast<ZVShadowHolder>(shared_from_this()),
                                                    &ZVShadowHolder::codeTypeDidChange);
}

// A change of code type alters only how y is shown. The stored offset stays as it is, so just the
// derived key is announced.
void ZVShadowHolder::codeTypeDidChange() {
    willChangeValueForKey(QStringLiteral("shadowYOffset_InvertIfIOS"));
    didChangeValueForKey(QStringLiteral("shadowYOffset_InvertIfIOS"));
}

// ---- Comparing ----

bool ZVShadowHolder::isValueEqualTo(const ZVShadowHolder& other, const QString& key) const {
    if (key == u"shadowPath") {
        // Settled before the dereference below: with either path missing, the answer is whether
        // both are. Two present paths are compared by content, so separate but equal path objects
        // match.
        if (!path_ || !other.path_)
            return !path_ && !other.path_;
        return *path_ == *other.path_;
    }
    if (key == u"shadowColor") {
        if (!color_ || !other.color_)
            return !color_ && !other.color_;
        return *color_ == *other.color_;
    }
    return valueForKey(key).isEqual(other.valueForKey(key));
}

ns::Value ZVShadowHolder::valueForUndefinedKey(const QString& key) const {
    if (key == u"shadowColor")
        return boxedColor(color_);
    if (key == u"shadowPath")
        return ns::Value(path_);
    return {};
}

bool ZVShadowHolder::isEqual(const ns::Object& other) const {
    const auto* o = dynamic_cast<const ZVShadowHolder*>(&other);
    if (!o)
        return false;
    for (const QString& key : {QStringLiteral("shadowColor"), QStringLiteral("shadowPath")})
        if (!isValueEqualTo(*o, key))
            return false;
    // Opacity is read through the getter on both sides, so a raw 1.7 equals a stored 1.0. The code
    // generator takes no part in equality.
    return o->shadowOpacity() == shadowOpacity() && o->radius_ == radius_ && o->xOffset_ == xOffset_ &&
           o->yOffset_ == yOffset_;
}

// Opacity and path are left out, which equality allows: holders that differ only in those share a
// hash and are told apart by isEqual. A field added here must also be compared there, or equal
// holders could hash differently.
std::size_t ZVShadowHolder::hash() const {
    std::size_t h = std::hash<double>()(radius_);
    h = h * 31 + std::hash<double>()(xOffset_);
    h = h * 31 + std::hash<double>()(yOffset_);
    return h * 31 + (color_ ? color_->hash() : 0);
}

// ---- Copying and archiving ----

std::shared_ptr<ns::Object> ZVShadowHolder::copy() const {
    // The copy has its own retry and observation from make. Its fields are then assigned directly,
    // without announcements, and it takes over the present generator instead of waiting for a
    // retry.
    auto h = make();
    h->codeGenerator_ = codeGenerator_;
    h->color_ = color_;
    h->xOffset_ = xOffset_;
    h->yOffset_ = yOffset_;
    h->opacity_ = opacity_;
    h->radius_ = radius_;
    if (path_)
        h->path_ = std::make_shared<cg::BezierPath>(*path_);
    return h;
}

void ZVShadowHolder::encodeWithCoder(ns::KeyedArchiver& coder) const {
    // The colour entry is written even when there is no colour, while the path entry is written
    // only for a present path; the decoder therefore tests for the path key alone.
    coder.encodeArchivedData(boxedColor(color_), kColorKey);
    coder.encodeSize(shadowOffset(), kOffsetKey);
    // Radius and opacity are narrowed to single precision, so 0.1 comes back as about
    // 0.1000000015.
    coder.encodeFloat(float(radius_), kRadiusKey);
    coder.encodeFloat(float(shadowOpacity()), kOpacityKey);
    if (path_)
        coder.encodeArchivedData(ns::Value(path_), kPathKey);
}

bool ZVShadowHolder::initWithCoder(ns::KeyedUnarchiver& coder) {
    // What is not a colour, a path or a finite number is read as missing; the opacity is
    // clamped on every read.
    setShadowColorNS(unboxedColor(coder.decodeArchivedData(kColorKey)));
    setShadowOffset(coder.decodeSize(kOffsetKey));
    setShadowRadius(double(coder.decodeFloat(kRadiusKey)));
    setShadowOpacity(double(coder.decodeFloat(kOpacityKey)));
    std::shared_ptr<cg::BezierPath> path;
    if (coder.containsValueForKey(kPathKey))
        path = coder.decodeArchivedData(kPathKey).toPath();
    // Set even when null, so that decoding into a holder that already has a path clears it.
    setShadowPathNS(path);
    // Checked after all reads: on failure the fields may already have changed, but neither the
    // retry nor the observation has been started.
    if (coder.hasFailed())
        return false;
    startObservingGenerator();
    return true;
}
