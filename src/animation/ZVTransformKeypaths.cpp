/*
 * Chooses the transform key path that describes a change most narrowly. keypathTransform judges a
 * single transform by its flags and its distance from neutral values, while
 * suggestedTransformKeypathFromTransforms compares a series of transforms and looks for what
 * varies. Both fall back to the general path when no narrower one fits.
 */
#include "animation/ZVTransformKeypaths.h"

#include "layers/ZV3DTransform.h"

#include <array>

namespace zvtransform {

namespace {

// What the code writer may force (`tempCodeKeypathType`): 1…4 scale, 5…8 translation,
// 10…12 rotation.
bool forced(const ZV3DTransform& t, int from, int to) {
    // Both bounds are included. A forced type counts whatever the flags say: type 2 makes
    // onlyScale true even for a transform that also translates.
    return t.tempCodeKeypathType() >= from && t.tempCodeKeypathType() <= to;
}

bool onlyRotation(const ZV3DTransform& t) {
    return (t.hasRotationTransform() && !t.hasScaleTransform() && !t.hasTranslationTransform()) || forced(t, 10, 12);
}
bool onlyTranslation(const ZV3DTransform& t) {
    return (t.hasTranslationTransform() && !t.hasScaleTransform() && !t.hasRotationTransform()) || forced(t, 5, 8);
}
bool onlyScale(const ZV3DTransform& t) {
    return (t.hasScaleTransform() && !t.hasTranslationTransform() && !t.hasRotationTransform()) || forced(t, 1, 4);
}

using Components = std::array<double, 3>;

// These three readers share one signature and the order x, y, z, so differingAxes can take any of
// them and use the position as the axis number.
Components rotations(const ZV3DTransform& t) { return {t.xRotation(), t.yRotation(), t.zRotation()}; }
Components translations(const ZV3DTransform& t) { return {t.xTranslation(), t.yTranslation(), t.zTranslation()}; }
Components scales(const ZV3DTransform& t) { return {t.xScale(), t.yScale(), t.zScale()}; }

// The axes (0 x, 1 y, 2 z) whose component differs between consecutive transforms.
std::vector<int> differingAxes(const std::vector<std::shared_ptr<ZV3DTransform>>& list,
                               Components (*read)(const ZV3DTransform&)) {
    std::array<bool, 3> differs{};
    // Neighbours are compared, not first with last, so z rotations of 0, 90, 0 still report axis
    // 2. An empty list or a single transform reports none. The pointers must not be null.
    for (std::size_t i = 1; i < list.size(); ++i) {
        const Components a = read(*list[i - 1]);
        const Components b = read(*list[i]);
        for (int axis = 0; axis < 3; ++axis)
            differs[std::size_t(axis)] = differs[std::size_t(axis)] || a[std::size_t(axis)] != b[std::size_t(axis)];
    }
    std::vector<int> axes;
    for (int axis = 0; axis < 3; ++axis)
        if (differs[std::size_t(axis)])
            axes.push_back(axis);
    return axes;
}

QString withPrefix(const QString& keypath, bool instance) {
    if (!instance)
        return keypath;
    // Replaces the first letter, so the path must begin with the "t" of "transform":
    // "transform.scale.x" becomes "instanceTransform.scale.x".
    return QStringLiteral("instanceT") + keypath.mid(1);
}

} // namespace

QString keypathTransform(const ZV3DTransform& t, const QString& prefix) {
    QString suffix;
    if (onlyRotation(t)) {
        // Zero is the neutral rotation. A turn about z alone gives the suffix without an axis, and
        // turns about several axes leave the prefix alone.
        const bool x = t.xRotation() != 0, y = t.yRotation() != 0, z = t.zRotation() != 0;
        if (x && !y && !z)
            suffix = QStringLiteral(".rotation.x");
        else if (!x && y && !z)
            suffix = QStringLiteral(".rotation.y");
        else if (!x && !y && z)
            suffix = QStringLiteral(".rotation");
    } else if (onlyTranslation(t)) {
        // The translation suffix stands for x and y together, so a shift in z leaves the plain
        // prefix.
        if (t.zTranslation() == 0)
            suffix = QStringLiteral(".translation");
    } else if (onlyScale(t)) {
        // The neutral scale is 1, not 0. Scales of 2, 1, 1 give ".scale.x", 2, 2, 2 give ".scale",
        // and 2, 3, 1 fit no suffix.
        const bool x = t.xScale() != 1, y = t.yScale() != 1, z = t.zScale() != 1;
        if (x && !y && !z)
            suffix = QStringLiteral(".scale.x");
        else if (!x && y && !z)
            suffix = QStringLiteral(".scale.y");
        else if (!x && !y && z)
            suffix = QStringLiteral(".scale.z");
        else if (t.xScale() == t.yScale() && t.yScale() == t.zScale())
            suffix = QStringLiteral(".scale");
    }
    return prefix + suffix;
}

QString suggestedTransformKeypathFromTransforms(const std::vector<std::shared_ptr<ZV3DTransform>>& transforms,
                                                bool isInstanceTransform) {
    // Nulls are removed first, so the transforms on either side of one are compared with each
    // other.
    std::vector<std::shared_ptr<ZV3DTransform>> list;
    for (const auto& t : transforms)
        if (t)
            list.push_back(t);
    const std::vector<int> rotation = differingAxes(list, rotations);
    const std::vector<int> translation = differingAxes(list, translations);
    const std::vector<int> scale = differingAxes(list, scales);
    const int groups = int(!rotation.empty()) + int(!translation.empty()) + int(!scale.empty());
    static const char* const kAxis[] = {"x", "y", "z"};
    QString keypath = QStringLiteral("transform");
    // Changes of more than one kind, such as rotation with scale, need the whole transform. So
    // does one kind on a set of axes not listed here, such as translation along x alone.
    if (groups == 1) {
        if (rotation.size() == 1)
            keypath = QStringLiteral("transform.rotation.") + QLatin1String(kAxis[rotation.front()]);
        else if (scale.size() == 1)
            keypath = QStringLiteral("transform.scale.") + QLatin1String(kAxis[scale.front()]);
        else if (translation == std::vector<int>{0, 1})
            keypath = QStringLiteral("transform.translation");
    }
    return withPrefix(keypath, isInstanceTransform);
}

} // namespace zvtransform
