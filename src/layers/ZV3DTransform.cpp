/*
 * Turns nine scale, translation and rotation components into one matrix, and back again from a
 * live layer. A component setter checks the number, stores it and passes to componentDidChange,
 * which decides whether the matrix is composed at once, composed a little later or left to the
 * next read. Keyed writes take a longer way in: setValueForKey records the old value for undo
 * before the property table reaches the same setters. Factories and the unarchiver finish the
 * setup after construction, because the run-loop and notification callbacks need shared_from_this,
 * which works only once a shared_ptr owns the object. Owner, canvas, generator and undo manager
 * are held weakly, so each use has to lock them first.
 */
#include "layers/ZV3DTransform.h"

#include "platform/ca/Layer.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kImmediateCompositionAge = 1.0; // seconds since the last composition
constexpr double kCoalescedCompositionDelay = 0.15;
// Names the delayed composition in the run loop. Cancelling and scheduling must use the same name,
// or a burst of changes would pile up requests instead of replacing the last one.
const QString kUpdateTransformSelector = QStringLiteral("updateTransform");

// Matches by substring, not equality, so a longer key that contains a component name counts too:
// "yTranslation_InvertIfIOS" passes through "yTranslation", and a nil written to it becomes 0 as
// well.
bool isComponentKey(const QString& key) {
    static const QStringList keys = {"xRotation", "yRotation", "zRotation", "angle", "xTranslation",
                                     "yTranslation", "zTranslation", "xScale", "yScale", "zScale"};
    for (const QString& k : keys)
        if (key.contains(k))
            return true;
    return false;
}

// A zero answered as +0, never −0.
double plusZero(double v) { return v == 0 ? 0.0 : v; }

} // namespace

NS_DEFINE_CLASS(ZV3DTransform, ns::Object) {
    using T = ZV3DTransform;
    using C = ns::Coder;
    // Archived in this order, every component as a single-precision float.
    cls.property(T::kXScale, &T::xScale, &T::setXScale).archive("ZVTransformXScaleKey", C::Float);
    cls.property(T::kYScale, &T::yScale, &T::setYScale).archive("ZVTransformYScaleKey", C::Float);
    cls.property(T::kZScale, &T::zScale, &T::setZScale).archive("ZVTransformZScaleKey", C::Float);
    cls.property(T::kXTranslation, &T::xTranslation, &T::setXTranslation).archive("ZVTransformXTranslationKey", C::Float);
    cls.property(T::kYTranslation, &T::yTranslation, &T::setYTranslation).archive("ZVTransformYTranslationKey", C::Float);
    cls.property(T::kZTranslation, &T::zTranslation, &T::setZTranslation).archive("ZVTransformZTranslationKey", C::Float);
    cls.property(T::kXRotation, &T::xRotation, &T::setXRotation).archive("ZVTransformXRotationKey", C::Float);
    cls.property(T::kYRotation, &T::yRotation, &T::setYRotation).archive("ZVTransformYRotationKey", C::Float);
    cls.property(T::kZRotation, &T::zRotation, &T::setZRotation).archive("ZVTransformZRotationKey", C::Float);
    // Unlike the nine components above, angle is given no archive key.
    cls.property("angle", &T::angle, &T::setAngle);
    // Has no storage of its own. The dependency makes a change of yTranslation announce this key
    // too, so a field bound to it follows edits made through the plain component.
    cls.property("yTranslation_InvertIfIOS", &T::yTranslation_InvertIfIOS, &T::setYTranslation_InvertIfIOS)
        .notCopied()
        .affectedBy({T::kYTranslation});
    cls.property("transform", &T::transform, &T::setTransform).notCopied();
    cls.property("updateTransformIfAttributeChanged", &T::updateTransformIfAttributeChanged,
                 &T::setUpdateTransformIfAttributeChanged)
        .notCopied();
    // The boolean carries no meaning in itself; observers listen for the flip that
    // componentDidChange makes.
    cls.readOnly("transformPropertyChanged", &T::transformPropertyChanged);
    cls.property("transformClassType", &T::transformClassType, &T::setTransformClassType).notCopied();
    cls.property("tempCodeKeypathType", &T::tempCodeKeypathType, &T::setTempCodeKeypathType).notCopied();
    cls.property("alwaysUseFullTransformForCode", &T::alwaysUseFullTransformForCode, &T::setAlwaysUseFullTransformForCode)
        .notCopied();
    cls.property("transformPropertyCannotBeSetValueWhenBackward", &T::transformPropertyCannotBeSetValueWhenBackward,
                 &T::setTransformPropertyCannotBeSetValueWhenBackward)
        .notCopied();
    cls.property("needUseRelativeFrame", &T::needUseRelativeFrame, &T::setNeedUseRelativeFrame).notCopied();
    cls.property("sourceRelativeFrame", &T::sourceRelativeFrame, &T::setSourceRelativeFrame).notCopied();
    cls.property("sourceRelativeFrameString", &T::sourceRelativeFrameString, &T::setSourceRelativeFrameString)
        .notCopied();
}

ZV3DTransform::ZV3DTransform() = default;

// Requests are filed under this object's address, so they are withdrawn before the address can be
// reused. The queued composition itself holds only a weak pointer and does not keep the object
// alive.
ZV3DTransform::~ZV3DTransform() { zvRunLoop().cancelPreviousPerformRequests(this); }

std::shared_ptr<ZV3DTransform> ZV3DTransform::make() {
    auto t = std::make_shared<ZV3DTransform>();
    // The main canvas's undo manager comes with its generator (updateCodeGenerator).
    zvRetryEverySecond(t, kUpdateCodeGeneratorSelector, &ZV3DTransform::updateCodeGenerator);
    // Needs the shared_ptr made above, which is why it cannot move into the constructor.
    t->observeCodeTypeChanges();
    return t;
}

std::shared_ptr<ZV3DTransform> ZV3DTransform::initWithOwner(const std::shared_ptr<ZVPathGroup>& owner) {
    auto t = make();
    t->owner_ = owner;
    return t;
}

// Reads the components by key path from the layer and ignores the matrix passed in. The fields are
// written directly rather than through the setters, so nothing is announced and no composition is
// scheduled while the object is being filled.
std::shared_ptr<ZV3DTransform> ZV3DTransform::initWith3DTransfrom(const cg::Transform3D&,
                                                                  const std::shared_ptr<ZVPathGroup>& owner,
                                                                  const std::shared_ptr<ca::Layer>& ownerLayer,
                                                                  const QString& transformKey) {
    auto t = std::make_shared<ZV3DTransform>();
    t->owner_ = owner;
    // Without a live layer there is nothing to decompose: the identity, not a matrix of zeros
    // (which would collapse every path it is applied to into a point).
    if (ownerLayer) {
        const QString key = transformKey.isEmpty() ? QStringLiteral("transform") : transformKey;
        // Each number is narrowed to float, the precision of the archive, and a non-finite one
        // becomes 0. A quarter turn therefore arrives as about 90.0000025 degrees rather than
        // exactly 90, which matters to code that compares components exactly.
        auto read = [&](const char* component) {
            const double v = double(float(ownerLayer->valueForKeyPath(key + u'.' + QLatin1String(component)).toDouble()));
            return std::isfinite(v) ? v : 0.0;
        };
        t->xTranslation_ = read("translation.x");
        t->yTranslation_ = read("translation.y");
        t->zTranslation_ = read("translation.z");
        // Any non-zero rotation is kept, negative ones too (the live layer answers -180…180).
        t->xRotation_ = read("rotation.x") * kRadiansToDegrees;
        t->yRotation_ = read("rotation.y") * kRadiansToDegrees;
        t->zRotation_ = read("rotation.z") * kRadiansToDegrees;
        t->xScale_ = read("scale.x");
        t->yScale_ = read("scale.y");
        t->zScale_ = read("scale.z");
    }
    zvRetryEverySecond(t, kUpdateCodeGeneratorSelector, &ZV3DTransform::updateCodeGenerator);
    return t;
}

// ---- Components ----

void ZV3DTransform::setComponent(double& storage, double v, const QString& key) {
    // A NaN or infinity leaves before anything is stored or announced, so the old component stays
    // and compose never sees it.
    if (!std::isfinite(v))
        return;
    // The value must be stored before componentDidChange, which may compose from it immediately.
    // The result of setProperty is not consulted, so every finite value goes on to
    // componentDidChange, even one equal to the current value.
    setProperty(storage, v, key);
    componentDidChange();
}

// Skips componentDidChange because compose does not read the angle: neither the flag nor the
// matrix has to follow.
void ZV3DTransform::setAngle(double v) {
    if (std::isfinite(v))
        setProperty(angle_, v, QStringLiteral("angle"));
}

void ZV3DTransform::componentDidChange() {
    willChangeValueForKey(QStringLiteral("transformPropertyChanged"));
    transformPropertyChanged_ = !transformPropertyChanged_;
    didChangeValueForKey(QStringLiteral("transformPropertyChanged"));
    // With automatic updating off, transform() composes on each read, so there is nothing to
    // schedule.
    if (!updateTransformIfAttributeChanged_)
        return;
    ns::RunLoop& loop = zvRunLoop();
    // Say the last composition was at 10.0 s. A change at 10.5 is queued for 10.65; another at
    // 10.6 replaces it with 10.75. If changes keep coming, the first one after 11.0 composes at
    // once, so a long drag still refreshes about once a second. An object that has never composed
    // does so immediately.
    if (!lastComposition_ || loop.currentTime() - *lastComposition_ > kImmediateCompositionAge) {
        updateTransform();
        return;
    }
    // Target, selector and argument must equal those given to perform below for the pending
    // request to be found.
    loop.cancelPreviousPerformRequests(this, kUpdateTransformSelector, ns::Value());
    std::weak_ptr<ZV3DTransform> weak = std::static_pointer_cast<ZV3DTransform>(shared_from_this());
    loop.perform(this, kUpdateTransformSelector, ns::Value(), kCoalescedCompositionDelay, [weak] {
        if (auto t = weak.lock())
            t->updateTransform();
    });
}

double ZV3DTransform::yTranslation_InvertIfIOS() const {
    // Negating a zero would give −0, which can show up as "-0" in text; plusZero turns it back
    // into +0.
    if (zvCodeType(codeGenerator().get()) == ZVCodeTypeIOS)
        return plusZero(-yTranslation_);
    return yTranslation_;
}

void ZV3DTransform::setYTranslation_InvertIfIOS(double v) {
    // Mirrors the getter: for iOS an entered 20 is stored as −20 and reads back as 20. Going
    // through setYTranslation keeps the finite check and the change handling.
    setYTranslation(zvCodeType(codeGenerator().get()) == ZVCodeTypeIOS ? plusZero(-v) : v);
}

// ---- Composition ----

cg::Transform3D ZV3DTransform::compose(bool flipForIOS) const {
    const double ty = flipForIOS ? -yTranslation_ : yTranslation_;
    // Scaling comes first so that it leaves the translation alone: with scale 2 and translation
    // 10, x = 3 lands on 16. The rotation joined on below comes last and turns about the origin,
    // so it swings the translation round as well.
    cg::Transform3D m = cg::concat(cg::Transform3D::makeScale(xScale_, yScale_, zScale_),
                                   cg::Transform3D::makeTranslation(xTranslation_, ty, zTranslation_));
    // This test also guarantees that the divisor chosen next is not zero.
    if (hasRotationTransform()) {
        // The chosen component supplies both the angle and the divisor of the axis, so its sign
        // counts once: z = −90 gives −90° about (0, 0, 1). With x = 30, y = 60 and z = 0 the turn
        // is 60° about (0.5, 1, 0).
        const double a = zRotation_ != 0 ? zRotation_ : yRotation_ != 0 ? yRotation_ : xRotation_;
        // Only the axis is negated, not the angle as well, since negating both would cancel out. A
        // z rotation of 90 becomes 90° about (0, 0, −1), which is a turn of −90° about z.
        const double sign = flipForIOS ? -1 : 1;
        m = cg::concat(m, cg::Transform3D::makeRotation(a * kDegreesToRadians, sign * xRotation_ / a,
                                                        sign * yRotation_ / a, sign * zRotation_ / a));
    }
    return m;
}

cg::Transform3D ZV3DTransform::transform() const {
    // Composes into the mutable cache, replacing whatever matrix was there, including one given to
    // setTransform. With automatic updating on, the stored matrix is returned as it is and may
    // trail the components while a delayed composition is pending.
    if (!updateTransformIfAttributeChanged_) {
        transform_ = compose(false);
        if (transform_.isIdentity())
            transform_ = cg::Transform3D::identity();
    }
    return transform_;
}

void ZV3DTransform::setTransform(const cg::Transform3D& m) { setProperty(transform_, m, QStringLiteral("transform")); }

void ZV3DTransform::updateTransform() {
    // Stamped before the matrix is announced: an observer that changes a component in response
    // then finds a recent composition and is queued, instead of composing again inside this call.
    lastComposition_ = zvRunLoop().currentTime();
    // The stored matrix stays in the canvas's orientation whatever the target platform; the
    // flipped form is composed on request by updateTransformFlipIfNeeded.
    cg::Transform3D m = compose(false);
    // −0 entries and the like: an identity is stored as the identity exactly.
    if (m.isIdentity())
        m = cg::Transform3D::identity();
    setTransform(m);
}

void ZV3DTransform::setUpdateTransformIfAttributeChanged(bool v) {
    // Composes when the switch goes either way. On turning it on this is essential, because from
    // then on reads return the stored matrix, which may predate the latest component changes.
    if (setProperty(updateTransformIfAttributeChanged_, v, QStringLiteral("updateTransformIfAttributeChanged")))
        updateTransform();
}

cg::Transform3D ZV3DTransform::updateTransformFlipIfNeeded() const {
    return compose(zvCodeType(codeGenerator().get()) == ZVCodeTypeIOS);
}

// Compared exactly and against 1, the neutral scale, whereas translations and rotations are
// neutral at 0.
bool ZV3DTransform::hasScaleTransform() const { return xScale_ != 1.0 || yScale_ != 1.0 || zScale_ != 1.0; }
bool ZV3DTransform::hasTranslationTransform() const {
    return xTranslation_ != 0 || yTranslation_ != 0 || zTranslation_ != 0;
}
bool ZV3DTransform::hasRotationTransform() const { return xRotation_ != 0 || yRotation_ != 0 || zRotation_ != 0; }
bool ZV3DTransform::hasAnyTransform() const {
    return hasScaleTransform() || hasTranslationTransform() || hasRotationTransform();
}

// ---- Owner, canvas, generator, undo ----

void ZV3DTransform::setPathView(const std::shared_ptr<PMPathViewInterface>& canvas) {
    pathView_ = canvas;
    // A canvas that yields no undo manager leaves the earlier one in place.
    if (auto um = zvUndoManager(canvas))
        undoManager_ = um;
}

std::shared_ptr<PMCodeGeneratorInterface> ZV3DTransform::codeGenerator() const {
    // A live canvas decides alone: if it has no generator the answer is null, and the stored
    // generator is not tried.
    if (auto canvas = pathView_.lock())
        return canvas->codeGenerator();
    return codeGenerator_.lock();
}

// The result steers zvRetryEverySecond: false means there is no canvas or no generator yet and
// asks for another attempt. The undo manager is taken as soon as the canvas exists, even if the
// generator is still to come.
bool ZV3DTransform::updateCodeGenerator() {
    auto canvas = zvMainPathView();
    if (!canvas)
        return false;
    undoManager_ = zvUndoManager(canvas);
    auto generator = canvas->codeGenerator();
    codeGenerator_ = generator;
    return generator != nullptr;
}

void ZV3DTransform::observeCodeTypeChanges() {
    std::weak_ptr<ZV3DTransform> weak = std::static_pointer_cast<ZV3DTransform>(shared_from_this());
    codeTypeObservation_ = ns::NotificationCenter::defaultCenter().addObserver(
        kCodeTypeChangedNotification, ns::Value(), [weak](const ns::Notification&) {
            if (auto t = weak.lock())
                t->codeTypeDidChange();
        });
}

void ZV3DTransform::codeTypeDidChange() {
    updateTransform();
    // No stored value changes between the two calls; the sign of the derived value depends on the
    // code type, so observers are told to read it again.
    willChangeValueForKey(QStringLiteral("yTranslation_InvertIfIOS"));
    didChangeValueForKey(QStringLiteral("yTranslation_InvertIfIOS"));
}

// ---- Key-value coding ----

void ZV3DTransform::setValueForKey(const ns::Value& value, const QString& key) {
    if (auto um = undoManager_.lock()) {
        // The old value has to be read before the write below. Undoing comes back through this
        // method, which registers the value being replaced in turn, and that is what makes redo
        // possible. The typed setters called directly register nothing.
        const ns::Value old = valueForKey(key);
        um->registerUndo(std::static_pointer_cast<ZV3DTransform>(shared_from_this()),
                         [old, key](ZV3DTransform& t) { t.setValueForKey(old, key); });
    }
    if (value.isNil() && isComponentKey(key)) {
        // Applies to scales too: nil written to "xScale" stores 0, not the neutral 1.
        ns::Object::setValueForKey(ns::Value(0.0), key);
        return;
    }
    ns::Object::setValueForKey(value, key);
}

// Answers the layer-style sub-keys from the components rather than from the matrix, so they are
// current even while a delayed composition is pending. Both prefixes give the same values.
ns::Value ZV3DTransform::valueForUndefinedKey(const QString& key) const {
    QString sub;
    if (key.startsWith(u"transform."))
        sub = key.mid(10);
    else if (key.startsWith(u"instanceTransform."))
        sub = key.mid(18);
    else if (key == u"instanceTransform")
        return valueForKey(QStringLiteral("transform"));
    else
        return {};
    // A bare "scale" reports the x axis alone, even when the three scales differ.
    if (sub == u"scale" || sub == u"scale.x")
        return xScale_;
    if (sub == u"scale.y")
        return yScale_;
    if (sub == u"scale.z")
        return zScale_;
    // Holds x and y only; z has to be asked for as "translation.z".
    if (sub == u"translation")
        return cg::Size{xTranslation_, yTranslation_};
    if (sub == u"translation.x")
        return xTranslation_;
    if (sub == u"translation.y")
        return yTranslation_;
    if (sub == u"translation.z")
        return zTranslation_;
    // A bare "rotation" means the turn about z. Degrees are converted here, so a zRotation of 90
    // reads as about 1.5708.
    if (sub == u"rotation" || sub == u"rotation.z")
        return zRotation_ * kDegreesToRadians;
    if (sub == u"rotation.x")
        return xRotation_ * kDegreesToRadians;
    if (sub == u"rotation.y")
        return yRotation_ * kDegreesToRadians;
    return {};
}

ns::Value ZV3DTransform::valueForKeyPath(const QString& keyPath) const {
    // Caught before the ordinary lookup, which would take the path apart at the dot and look for
    // "scale.x" on the matrix value instead of on this object.
    if (keyPath.startsWith(u"transform.") || keyPath.startsWith(u"instanceTransform."))
        return valueForUndefinedKey(keyPath);
    return ns::Object::valueForKeyPath(keyPath);
}

// ---- Copying and archiving ----

std::shared_ptr<ns::Object> ZV3DTransform::copy() const {
    // Starts from a fully set-up object, with its own generator lookup and code type observation.
    // Automatic updating is off in the copy whatever the source has, so the setters below only
    // store and announce, and its matrix is composed from the copied components when read.
    auto t = initWithOwner(owner_.lock());
    t->codeGenerator_ = codeGenerator_;
    t->setXRotation(xRotation_);
    t->setYRotation(yRotation_);
    t->setZRotation(zRotation_);
    t->setAngle(angle_);
    t->setXScale(xScale_);
    t->setYScale(yScale_);
    t->setZScale(zScale_);
    t->setXTranslation(xTranslation_);
    t->setYTranslation(yTranslation_);
    t->setZTranslation(zTranslation_);
    return t;
}

bool ZV3DTransform::initWithCoder(ns::KeyedUnarchiver& coder) {
    // A stored transform without its scale keys keeps scales of 1 (the constructor's), not 0,
    // so that old or damaged documents do not collapse a layer or its instances; non-finite
    // components are refused by their setters and keep their defaults.
    if (!ns::Object::initWithCoder(coder))
        return false;
    // The unarchiver's instances come from the plain constructor, so the generator lookup and the
    // observation that make() sets up are added here, and only after decoding has succeeded.
    auto self = std::static_pointer_cast<ZV3DTransform>(shared_from_this());
    zvRetryEverySecond(self, kUpdateCodeGeneratorSelector, &ZV3DTransform::updateCodeGenerator);
    observeCodeTypeChanges();
    return true;
}
