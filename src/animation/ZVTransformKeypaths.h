#pragma once
// The narrowest live-layer key path that animates a 3D transform value: a transform that only
// turns about z is animated as "transform.rotation" with one number, not as a whole matrix.
// For one transform (the from and to values of a basic attribute) and for the keyframe values
// of a transform timeline.
#include <QString>

#include <memory>
#include <vector>

class ZV3DTransform;

namespace zvtransform {

// "transform.rotation(.x|.y)", "transform.translation", "transform.scale(.x|.y|.z)" or
// "transform", with `prefix` ("transform" or "instanceTransform") in place of "transform".
QString keypathTransform(const ZV3DTransform& t, const QString& prefix = QStringLiteral("transform"));
// The narrowest key path over keyframe values: the component that differs among them, or the
// whole transform when several do. A z scale alone gives "transform.scale.z" (not the uniform
// scale, which would drive all three axes).
QString suggestedTransformKeypathFromTransforms(const std::vector<std::shared_ptr<ZV3DTransform>>& transforms,
                                                bool isInstanceTransform);

} // namespace zvtransform
