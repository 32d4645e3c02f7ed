#pragma once
// ZV3DTransform: the editable value of a 3D transform. The designer never edits a matrix: the
// transform is nine components (rotations in degrees, translations, scales per axis) and the
// object composes the matrix from them. One class serves a layer's own transform, the
// instance transform of replicator and effect layers (whose live layers follow its
// "transform"), a mask layer's transform and the value of each "transform" keyframe.
//
// Composition: scale, then translation, then one rotation about the axis made of the three
// rotation components (x/a, y/a, z/a) by the first non-zero of z, y, x (a). So rotations of 30
// about x and 60 about z are one turn of 60° about (0.5, 0, 1), not two turns.
//
// With updateTransformIfAttributeChanged the stored matrix follows component changes: at once
// when the last composition is more than 1.0 s old, otherwise 0.15 s after the last change of
// a burst. Without it every read of `transform` composes. Each component change toggles
// `transformPropertyChanged`, so observers hear that the transform changed.
//
// Values stay in the canvas's y-up sense; `yTranslation_InvertIfIOS` shows y for the target
// platform, and "codeTypeChanged" makes it announce itself again. Every keyed change registers
// its inverse with the undo manager. Non-finite components are refused.
#include "layers/ZVCanvasServices.h"
#include "platform/cg/Transform.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ca {
class Layer;
}
namespace ns {
class UndoManager;
}
class ZVPathGroup;

// The narrowest live-layer key path that animates a transform (prefix "transform" or
// "instanceTransform"); 9 is no key path but names the rotation group where the groups are
// addressed by their first code (1 scale, 5 translation, 9 rotation).
enum ZVTransformKeypathType : std::int32_t {
    ZVTransformKeypathTypeNone = 0,
    ZVTransformKeypathTypeScale = 1,
    ZVTransformKeypathTypeScaleX = 2,
    ZVTransformKeypathTypeScaleY = 3,
    ZVTransformKeypathTypeScaleZ = 4,
    ZVTransformKeypathTypeTranslation = 5,
    ZVTransformKeypathTypeTranslationX = 6,
    ZVTransformKeypathTypeTranslationY = 7,
    ZVTransformKeypathTypeTranslationZ = 8,
    ZVTransformKeypathTypeRotationGroup = 9,
    ZVTransformKeypathTypeRotation = 10,
    ZVTransformKeypathTypeRotationX = 11,
    ZVTransformKeypathTypeRotationY = 12,
    ZVTransformKeypathTypeOther = 13,
};

class ZV3DTransform : public ns::Object {
    NS_DECLARE_CLASS(ZV3DTransform)
public:
    // Plain initialisation: scales 1, nothing observed (the unarchiver's instances).
    ZV3DTransform();
    ~ZV3DTransform() override;

    // `init`: scales 1, the main canvas's code generator and undo manager (waited for every
    // 1.0 s while there is none), and "codeTypeChanged" observed.
    static std::shared_ptr<ZV3DTransform> make();
    // `init` with an owner (held weakly): how layers make their transforms.
    static std::shared_ptr<ZV3DTransform> initWithOwner(const std::shared_ptr<ZVPathGroup>& owner);
    // Decomposes the live layer's `transformKey` ("transform" when empty; "instanceTransform"
    // for a replicator's instance transform) into components; the matrix argument is not read.
    // Without a live layer the transform is the identity.
    static std::shared_ptr<ZV3DTransform> initWith3DTransfrom(const cg::Transform3D& transform,
                                                              const std::shared_ptr<ZVPathGroup>& owner,
                                                              const std::shared_ptr<ca::Layer>& ownerLayer,
                                                              const QString& transformKey);

    // ---- Components (degrees for rotations) ----
    double xRotation() const { return xRotation_; }
    void setXRotation(double v) { setComponent(xRotation_, v, kXRotation); }
    double yRotation() const { return yRotation_; }
    void setYRotation(double v) { setComponent(yRotation_, v, kYRotation); }
    double zRotation() const { return zRotation_; }
    void setZRotation(double v) { setComponent(zRotation_, v, kZRotation); }
    double xTranslation() const { return xTranslation_; }
    void setXTranslation(double v) { setComponent(xTranslation_, v, kXTranslation); }
    double yTranslation() const { return yTranslation_; }
    void setYTranslation(double v) { setComponent(yTranslation_, v, kYTranslation); }
    double zTranslation() const { return zTranslation_; }
    void setZTranslation(double v) { setComponent(zTranslation_, v, kZTranslation); }
    double xScale() const { return xScale_; }
    void setXScale(double v) { setComponent(xScale_, v, kXScale); }
    double yScale() const { return yScale_; }
    void setYScale(double v) { setComponent(yScale_, v, kYScale); }
    double zScale() const { return zScale_; }
    void setZScale(double v) { setComponent(zScale_, v, kZScale); }
    // Kept and copied; takes no part in the composition.
    double angle() const { return angle_; }
    void setAngle(double v);

    // y in the inspector's sense: negated for iOS (a zero stays +0).
    double yTranslation_InvertIfIOS() const;
    void setYTranslation_InvertIfIOS(double v);

    // ---- Composition ----
    // Composes first unless updateTransformIfAttributeChanged is on.
    cg::Transform3D transform() const;
    // Stores the matrix as it is (no decomposition).
    void setTransform(const cg::Transform3D& m);
    // Composes and stores (observers of "transform" hear it).
    void updateTransform();
    bool updateTransformIfAttributeChanged() const { return updateTransformIfAttributeChanged_; }
    void setUpdateTransformIfAttributeChanged(bool v);
    bool transformPropertyChanged() const { return transformPropertyChanged_; }
    // The composition in the target platform's orientation (iOS: y translation and rotation
    // axis negated); not stored.
    cg::Transform3D updateTransformFlipIfNeeded() const;
    cg::Transform3D transformFlipIfUI() const { return updateTransformFlipIfNeeded(); }

    bool hasScaleTransform() const;
    bool hasTranslationTransform() const;
    bool hasRotationTransform() const;
    bool hasAnyTransform() const;

    // ---- Owner, canvas, generator, undo ----
    std::shared_ptr<ZVPathGroup> ownerPathGroup() const { return owner_.lock(); }
    void setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& owner) { owner_ = owner; }
    std::shared_ptr<PMPathViewInterface> pathView() const { return pathView_.lock(); }
    // Also takes the canvas's undo manager.
    void setPathView(const std::shared_ptr<PMPathViewInterface>& canvas);
    // The canvas's generator when a canvas is set, else the stored one.
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const;
    void setCodeGenerator(const std::shared_ptr<PMCodeGeneratorInterface>& g) { codeGenerator_ = g; }
    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }
    // Takes the main canvas's generator and undo manager; false while there is no generator.
    bool updateCodeGenerator();

    // ---- Fields of the transform's code writer ----
    int transformClassType() const { return transformClassType_; }
    void setTransformClassType(int v) { setProperty(transformClassType_, v, QStringLiteral("transformClassType")); }
    int tempCodeKeypathType() const { return tempCodeKeypathType_; }
    void setTempCodeKeypathType(int v) { setProperty(tempCodeKeypathType_, v, QStringLiteral("tempCodeKeypathType")); }
    bool alwaysUseFullTransformForCode() const { return alwaysUseFullTransformForCode_; }
    void setAlwaysUseFullTransformForCode(bool v) { setProperty(alwaysUseFullTransformForCode_, v, QStringLiteral("alwaysUseFullTransformForCode")); }
    bool transformPropertyCannotBeSetValueWhenBackward() const { return transformPropertyCannotBeSetValueWhenBackward_; }
    void setTransformPropertyCannotBeSetValueWhenBackward(bool v) { setProperty(transformPropertyCannotBeSetValueWhenBackward_, v, QStringLiteral("transformPropertyCannotBeSetValueWhenBackward")); }
    bool needUseRelativeFrame() const { return needUseRelativeFrame_; }
    void setNeedUseRelativeFrame(bool v) { setProperty(needUseRelativeFrame_, v, QStringLiteral("needUseRelativeFrame")); }
    cg::Rect sourceRelativeFrame() const { return sourceRelativeFrame_; }
    void setSourceRelativeFrame(const cg::Rect& r) { setProperty(sourceRelativeFrame_, r, QStringLiteral("sourceRelativeFrame")); }
    QString sourceRelativeFrameString() const { return sourceRelativeFrameString_; }
    void setSourceRelativeFrameString(const QString& s) {
        setProperty(sourceRelativeFrameString_, s, QStringLiteral("sourceRelativeFrameString"));
    }

    // ---- Key-value coding ----
    // Registers the inverse (the current value of the key) with the undo manager, reads nil
    // as 0 for the component keys, then sets.
    void setValueForKey(const ns::Value& value, const QString& key) override;
    // The dotted sub-keys of "transform." and "instanceTransform." (rotations in radians),
    // and "instanceTransform" (the matrix); nil for any other key.
    ns::Value valueForUndefinedKey(const QString& key) const override;
    // A whole "transform.…" / "instanceTransform.…" sub-key path is answered as one key.
    ns::Value valueForKeyPath(const QString& keyPath) const override;
    bool isValueEqualTo(const ns::Value&, const QString&) const { return false; }

    // ---- Narrowest key path (ZV3DTransformKeypaths.cpp) ----
    // A transform that holds, say, only a turn about z animates as "transform.rotation" with
    // one number instead of a whole matrix. Components are compared exactly. The onlyHas…
    // tests also answer YES when the code writer forces that kind (tempCodeKeypathType).
    bool onlyHasScaleTransform() const;
    bool onlyHasTranslationTransform() const;
    bool onlyHasRotationTransform() const;
    bool onlyHasXScaleTransform() const;
    bool onlyHasYScaleTransform() const;
    bool onlyHasZScaleTransform() const;
    bool onlyHasXYTranslationTransform() const;
    bool onlyHasXTranslationTransform() const;
    bool onlyHasYTranslationTransform() const;
    bool onlyHasZRotationTransform() const;
    bool onlyHasXRotationTransform() const;
    bool onlyHasYRotationTransform() const;
    // "transform.rotation(.x|.y)", "transform.translation", "transform.scale(.x|.y|.z)" or
    // "transform"; the instance form with "instanceTransform" in its place.
    QString keypathTransform() const;
    QString keypathInstanceTransform() const;
    // The value that goes with that key path: degrees for one rotation axis, a size for an x/y
    // translation, the scale number for one scale axis or a uniform scale, else the matrix.
    ns::Value tranformValue() const;
    // The narrowest key path over keyframe values: the one component that differs among
    // them, or the whole transform. A z scale alone gives "transform.scale.z" (a uniform scale
    // would drive all three axes).
    static QString suggestedTransformKeypathFromTransforms(const std::vector<std::shared_ptr<ZV3DTransform>>& transforms,
                                                           bool isInstanceTransform);
    // Whether a component of group `type` (1 scale, 5 translation, 9 rotation) differs between
    // consecutive transforms; the differing axes (0 x, 1 y, 2 z) go to *differentIndexes when
    // there are any.
    static bool haveDifferentValuesForType(std::int32_t type, const std::vector<std::shared_ptr<ZV3DTransform>>& transforms,
                                           std::vector<int>* differentIndexes = nullptr);
    // Rotations that are a pi fraction are written as one in code: 1 for 360°, 2 for 180°,
    // 3 for 90°, 4 for 45°, else 0 (axis "x", "y" or "z"; *degrees receives the rotation).
    std::int32_t piTypeOfRotationAxis(const QString& axis, double* degrees = nullptr) const;
    static double valueForPiType(std::int32_t type);
    // "2 * M_PI" … in Objective-C and C#, "2 * CGFloat.pi" … in Swift; empty for other types.
    QString piStringForPiType(std::int32_t type) const;
    QString piStringForRotationAxis(const QString& axis) const;

    // A new transform with the same owner and generator and the same components.
    std::shared_ptr<ns::Object> copy() const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

    // Constant-initialised: class tables built during static initialisation read them.
    static constexpr QLatin1StringView kXRotation{"xRotation"};
    static constexpr QLatin1StringView kYRotation{"yRotation"};
    static constexpr QLatin1StringView kZRotation{"zRotation"};
    static constexpr QLatin1StringView kXTranslation{"xTranslation"};
    static constexpr QLatin1StringView kYTranslation{"yTranslation"};
    static constexpr QLatin1StringView kZTranslation{"zTranslation"};
    static constexpr QLatin1StringView kXScale{"xScale"};
    static constexpr QLatin1StringView kYScale{"yScale"};
    static constexpr QLatin1StringView kZScale{"zScale"};

private:
    void setComponent(double& storage, double v, const QString& key);
    // What each component change does: toggle the announcement flag, recompose as configured.
    void componentDidChange();
    cg::Transform3D compose(bool flipForIOS) const;
    void observeCodeTypeChanges();
    void codeTypeDidChange();

    double xRotation_ = 0, yRotation_ = 0, zRotation_ = 0;
    double xTranslation_ = 0, yTranslation_ = 0, zTranslation_ = 0;
    double xScale_ = 1, yScale_ = 1, zScale_ = 1;
    double angle_ = 0;
    mutable cg::Transform3D transform_;
    bool updateTransformIfAttributeChanged_ = false;
    bool transformPropertyChanged_ = false;
    std::optional<double> lastComposition_; // run-loop time of the last composition

    std::weak_ptr<ZVPathGroup> owner_;
    std::weak_ptr<PMPathViewInterface> pathView_;
    std::weak_ptr<PMCodeGeneratorInterface> codeGenerator_;
    std::weak_ptr<ns::UndoManager> undoManager_;
    ns::NotificationCenter::Token codeTypeObservation_;

    int transformClassType_ = 0;
    int tempCodeKeypathType_ = 0;
    bool alwaysUseFullTransformForCode_ = false;
    bool transformPropertyCannotBeSetValueWhenBackward_ = false;
    bool needUseRelativeFrame_ = false;
    cg::Rect sourceRelativeFrame_;
    QString sourceRelativeFrameString_;
};
