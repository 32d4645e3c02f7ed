// The narrowest key path and value of a 3D transform, for the preview and the code writer, and
// the pi fractions of rotations in generated code.
#include "layers/ZV3DTransform.h"

#include <array>

namespace {

using Components = std::array<double, 3>;

// Each reader lists its components in x, y, z order, so an index into the array is also the axis
// number that differingAxes reports.
Components rotations(const ZV3DTransform& t) { return {t.xRotation(), t.yRotation(), t.zRotation()}; }
Components translations(const ZV3DTransform& t) { return {t.xTranslation(), t.yTranslation(), t.zTranslation()}; }
Components scales(const ZV3DTransform& t) { return {t.xScale(), t.yScale(), t.zScale()}; }

// Picks the reader for one whole group. Single-axis codes and any other value give null, which
// differingAxes treats as nothing to compare.
Components (*readerForGroup(std::int32_t type))(const ZV3DTransform&) {
    switch (type) {
    case ZVTransformKeypathTypeScale: return scales;
    case ZVTransformKeypathTypeTranslation: return translations;
    case ZVTransformKeypathTypeRotationGroup: return rotations;
    default: return nullptr;
    }
}

// The axes (0 x, 1 y, 2 z) whose component differs between consecutive transforms.
std::vector<int> differingAxes(const std::vector<std::shared_ptr<ZV3DTransform>>& list, std::int32_t type) {
    auto read = readerForGroup(type);
    std::array<bool, 3> differs{};
    // Starting at 1 pairs each transform with the one before it, so an empty list or a single
    // transform yields no axes. A null reader stops the loop before it is ever called.
    for (std::size_t i = 1; i < list.size() && read; ++i) {
        const Components a = read(*list[i - 1]);
        const Components b = read(*list[i]);
        // A flag once set stays set, so a component that leaves and comes back still counts: x
        // going 0, 5, 0 marks axis 0 although the first and last values match. The comparison is
        // exact, with no tolerance.
        for (std::size_t axis = 0; axis < 3; ++axis)
            differs[axis] = differs[axis] || a[axis] != b[axis];
    }
    // The axes come out in ascending order without duplicates.
    // suggestedTransformKeypathFromTransforms relies on that when it compares the list with {0,
    // 1}.
    std::vector<int> axes;
    for (int axis = 0; axis < 3; ++axis)
        if (differs[std::size_t(axis)])
            axes.push_back(axis);
    return axes;
}

// Drops the leading "t" and puts "instanceT" in its place, so "transform.scale.x" becomes
// "instanceTransform.scale.x". The key path must therefore not be empty and must begin with
// "transform".
QString withInstancePrefix(const QString& keypath, bool instance) {
    return instance ? QStringLiteral("instanceT") + keypath.mid(1) : keypath;
}

} // namespace

bool ZV3DTransform::onlyHasScaleTransform() const {
    // True in two ways: scale is the only group in use, or tempCodeKeypathType_ forces a scale
    // code, whatever the other groups hold. The range test needs the scale constants to stay
    // contiguous, from Scale to ScaleZ; the translation and rotation tests below depend on their
    // constants in the same way.
    return (hasScaleTransform() && !hasTranslationTransform() && !hasRotationTransform()) ||
           (tempCodeKeypathType_ >= ZVTransformKeypathTypeScale && tempCodeKeypathType_ <= ZVTransformKeypathTypeScaleZ);
}

bool ZV3DTransform::onlyHasTranslationTransform() const {
    return (hasTranslationTransform() && !hasScaleTransform() && !hasRotationTransform()) ||
           (tempCodeKeypathType_ >= ZVTransformKeypathTypeTranslation &&
            tempCodeKeypathType_ <= ZVTransformKeypathTypeTranslationZ);
}

bool ZV3DTransform::onlyHasRotationTransform() const {
    return (hasRotationTransform() && !hasScaleTransform() && !hasTranslationTransform()) ||
           (tempCodeKeypathType_ >= ZVTransformKeypathTypeRotation && tempCodeKeypathType_ <= ZVTransformKeypathTypeRotationY);
}

bool ZV3DTransform::onlyHasXScaleTransform() const {
    // The neutral scale is 1, not 0, so an axis counts as unused when it equals 1. The forced code
    // is tested by itself and wins even when the components say otherwise.
    return (onlyHasScaleTransform() && xScale_ != 1 && yScale_ == 1 && zScale_ == 1) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeScaleX;
}

bool ZV3DTransform::onlyHasYScaleTransform() const {
    return (onlyHasScaleTransform() && xScale_ == 1 && yScale_ != 1 && zScale_ == 1) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeScaleY;
}

bool ZV3DTransform::onlyHasZScaleTransform() const {
    return (onlyHasScaleTransform() && xScale_ == 1 && yScale_ == 1 && zScale_ != 1) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeScaleZ;
}

bool ZV3DTransform::onlyHasXYTranslationTransform() const {
    // Both x and y must be non-zero here; a move along one axis belongs to the single-axis tests
    // below, unless the plain translation code is forced.
    return (onlyHasTranslationTransform() && xTranslation_ != 0 && yTranslation_ != 0 && zTranslation_ == 0) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeTranslation;
}

bool ZV3DTransform::onlyHasXTranslationTransform() const {
    return (onlyHasTranslationTransform() && xTranslation_ != 0 && yTranslation_ == 0 && zTranslation_ == 0) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeTranslationX;
}

bool ZV3DTransform::onlyHasYTranslationTransform() const {
    return (onlyHasTranslationTransform() && xTranslation_ == 0 && yTranslation_ != 0 && zTranslation_ == 0) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeTranslationY;
}

bool ZV3DTransform::onlyHasZRotationTransform() const {
    if (!onlyHasRotationTransform())
        return false;
    // The plain rotation code stands for the z axis. It is also the lower bound of the range in
    // onlyHasRotationTransform, so a forced code passes the guard above.
    return (xRotation_ == 0 && yRotation_ == 0 && zRotation_ != 0) || tempCodeKeypathType_ == ZVTransformKeypathTypeRotation;
}

bool ZV3DTransform::onlyHasXRotationTransform() const {
    return (onlyHasRotationTransform() && xRotation_ != 0 && yRotation_ == 0 && zRotation_ == 0) ||
           tempCodeKeypathType_ == ZVTransformKeypathTypeRotationX;
}

bool ZV3DTransform::onlyHasYRotationTransform() const {
    if (!onlyHasRotationTransform())
        return false;
    return (xRotation_ == 0 && yRotation_ != 0 && zRotation_ == 0) || tempCodeKeypathType_ == ZVTransformKeypathTypeRotationY;
}

// Returns the narrowest key path that can carry the current value, and the full "transform" when
// no narrower one fits. Rotation is tested first, then translation, then scale, so the order
// decides when a forced code makes more than one test true.
QString ZV3DTransform::keypathTransform() const {
    if (onlyHasRotationTransform()) {
        // Components decide here, not a forced code: the key path must match the value.
        const bool x = xRotation_ != 0, y = yRotation_ != 0, z = zRotation_ != 0;
        if (x && !y && !z)
            return QStringLiteral("transform.rotation.x");
        if (!x && y && !z)
            return QStringLiteral("transform.rotation.y");
        if (!x && !y && z)
            return QStringLiteral("transform.rotation");
        // Reached with two or more rotated axes, or with none when a rotation code is forced on an
        // unrotated transform.
        return QStringLiteral("transform");
    }
    // tranformValue pairs this key path with a two-component size, which has no room for z, so any
    // z offset needs the full transform.
    if (onlyHasTranslationTransform())
        return zTranslation_ == 0 ? QStringLiteral("transform.translation") : QStringLiteral("transform");
    if (onlyHasScaleTransform()) {
        const bool x = xScale_ != 1, y = yScale_ != 1, z = zScale_ != 1;
        if (x && !y && !z)
            return QStringLiteral("transform.scale.x");
        if (!x && y && !z)
            return QStringLiteral("transform.scale.y");
        if (!x && !y && z)
            return QStringLiteral("transform.scale.z");
        // Equal factors on all axes fit in one number: 2, 2, 2 gives "transform.scale", while 2,
        // 2, 1 falls through to "transform". A forced scale code with all factors at 1 also lands
        // here.
        if (xScale_ == yScale_ && yScale_ == zScale_)
            return QStringLiteral("transform.scale");
    }
    return QStringLiteral("transform");
}

QString ZV3DTransform::keypathInstanceTransform() const { return withInstancePrefix(keypathTransform(), true); }

ns::Value ZV3DTransform::tranformValue() const {
    // The value follows the key path keypathTransform chose, so that the two always agree.
    const QString key = keypathTransform();
    // These strings must match the literals in keypathTransform exactly; a key path added there
    // without a case here would be paired with the full transform.
    if (key == u"transform.rotation.x")
        return ns::Value(xRotation_);
    if (key == u"transform.rotation.y")
        return ns::Value(yRotation_);
    if (key == u"transform.rotation")
        return ns::Value(zRotation_);
    if (key == u"transform.translation")
        return ns::Value(cg::Size{xTranslation_, yTranslation_});
    // For the uniform key path the three factors are equal, so x speaks for all of them.
    if (key == u"transform.scale.x" || key == u"transform.scale")
        return ns::Value(xScale_);
    if (key == u"transform.scale.y")
        return ns::Value(yScale_);
    if (key == u"transform.scale.z")
        return ns::Value(zScale_);
    return ns::Value(transform());
}

QString ZV3DTransform::suggestedTransformKeypathFromTransforms(const std::vector<std::shared_ptr<ZV3DTransform>>& transforms,
                                                               bool isInstanceTransform) {
    // Null entries are dropped first, so the transforms on either side of a gap are compared with
    // each other.
    std::vector<std::shared_ptr<ZV3DTransform>> list;
    for (const auto& t : transforms)
        if (t)
            list.push_back(t);
    const std::vector<int> rotation = differingAxes(list, ZVTransformKeypathTypeRotationGroup);
    const std::vector<int> translation = differingAxes(list, ZVTransformKeypathTypeTranslation);
    const std::vector<int> scale = differingAxes(list, ZVTransformKeypathTypeScale);
    // Counts the groups that change, not the axes. Unless exactly one group changes, no narrower
    // path can describe the animation and "transform" stays.
    const int groups = int(!rotation.empty()) + int(!translation.empty()) + int(!scale.empty());
    static const char* const kAxis[] = {"x", "y", "z"};
    QString keypath = QStringLiteral("transform");
    if (groups == 1) {
        // With z rotating from 0 to 90 and all else constant, rotation is {2} and the result is
        // "transform.rotation.z". keypathTransform writes the same axis as "transform.rotation".
        if (rotation.size() == 1)
            keypath = QStringLiteral("transform.rotation.") + QLatin1String(kAxis[rotation.front()]);
        else if (scale.size() == 1)
            keypath = QStringLiteral("transform.scale.") + QLatin1String(kAxis[scale.front()]);
        else if (translation == std::vector<int>{0, 1})
            keypath = QStringLiteral("transform.translation");
    }
    return withInstancePrefix(keypath, isInstanceTransform);
}

bool ZV3DTransform::haveDifferentValuesForType(std::int32_t type, const std::vector<std::shared_ptr<ZV3DTransform>>& transforms,
                                               std::vector<int>* differentIndexes) {
    std::vector<std::shared_ptr<ZV3DTransform>> list;
    for (const auto& t : transforms)
        if (t)
            list.push_back(t);
    std::vector<int> axes = differingAxes(list, type);
    // On false the caller's differentIndexes keeps its old content, so the return value must be
    // checked before the list is read.
    if (axes.empty())
        return false;
    if (differentIndexes)
        *differentIndexes = std::move(axes);
    return true;
}

std::int32_t ZV3DTransform::piTypeOfRotationAxis(const QString& axis, double* degrees) const {
    double value = 0;
    if (axis == u"x")
        value = xRotation_;
    else if (axis == u"y")
        value = yRotation_;
    else if (axis == u"z")
        value = zRotation_;
    else
        return 0;
    // Written for any known axis, even when the angle has no pi type; an unknown axis returned
    // earlier and leaves it untouched.
    if (degrees)
        *degrees = value;
    // Only these exact angles match: -90 and 450 both give 0, meaning no pi form.
    if (value == 360)
        return 1;
    if (value == 180)
        return 2;
    if (value == 90)
        return 3;
    if (value == 45)
        return 4;
    return 0;
}

// The inverse of the codes from piTypeOfRotationAxis. An unknown code gives 0.0, so this result
// alone does not show whether a code was valid.
double ZV3DTransform::valueForPiType(std::int32_t type) {
    switch (type) {
    case 1: return 360.0;
    case 2: return 180.0;
    case 3: return 90.0;
    case 4: return 45.0;
    default: return 0.0;
    }
}

QString ZV3DTransform::piStringForPiType(std::int32_t type) const {
    std::shared_ptr<PMCodeGeneratorInterface> generator = codeGenerator();
    // Without a generator the C constants are used.
    const bool swift = generator && generator->languageType() == 1;
    switch (type) {
    case 1: return swift ? QStringLiteral("2 * CGFloat.pi") : QStringLiteral("2 * M_PI");
    case 2: return swift ? QStringLiteral("CGFloat.pi") : QStringLiteral("M_PI");
    case 3: return swift ? QStringLiteral("CGFloat.pi/2") : QStringLiteral("M_PI_2");
    case 4: return swift ? QStringLiteral("CGFloat.pi/4") : QStringLiteral("M_PI_4");
    // A null string tells the caller that the angle has no pi form.
    default: return {};
    }
}

// A zRotation_ of 90 gives type 3, hence "CGFloat.pi/2" or "M_PI_2"; 30 gives type 0 and a null
// string.
QString ZV3DTransform::piStringForRotationAxis(const QString& axis) const { return piStringForPiType(piTypeOfRotationAxis(axis)); }
