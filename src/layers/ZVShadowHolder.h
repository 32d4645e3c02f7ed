#pragma once
// ZVShadowHolder: a layer shadow as one value — colour, opacity, blur radius, offset and an
// optional shadow path. A live layer keeps these as five properties; the animation model
// animates them together under the one key path "shadow", so each keyframe of a "shadow"
// timeline holds a holder, and a layer describes its current shadow with one made from its
// live layer. The holder registers no undo of its own.
//
// The offset is stored in the canvas's y-up sense; `shadowYOffset_InvertIfIOS` shows it for
// the target platform, and "codeTypeChanged" makes it announce itself again. Opacity reads
// clamped to 0…1; non-finite numbers are refused.
#include "layers/ZVCanvasServices.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <QString>

#include <memory>
#include <optional>

namespace ca {
class Layer;
}

class ZVShadowHolder : public ns::Object {
    NS_DECLARE_CLASS(ZVShadowHolder)
public:
    // Plain initialisation: no colour, no path, zero offset, radius and opacity; nothing
    // observed (the unarchiver's instances).
    ZVShadowHolder();
    ~ZVShadowHolder() override;

    // `init`: the main canvas's code generator (waited for every 1.0 s while there is none)
    // and "codeTypeChanged" observed.
    static std::shared_ptr<ZVShadowHolder> make();
    // The live layer's shadow colour, offset, opacity (single precision widened), radius and
    // path. A null layer gives the holder of `make`.
    static std::shared_ptr<ZVShadowHolder> initWithShadowFromLayer(const std::shared_ptr<ca::Layer>& layer);

    // The stored colour; nullopt when there is none.
    const std::optional<cg::Color>& shadowColorNS() const { return color_; }
    void setShadowColorNS(const std::optional<cg::Color>& color);
    // The colour as the live layer takes it (the same components); nullopt without one.
    std::optional<cg::Color> shadowColor() const { return color_; }

    // Reading clamps to 0…1 and keeps the clamped value.
    double shadowOpacity() const;
    void setShadowOpacity(double v);
    double shadowRadius() const { return radius_; }
    void setShadowRadius(double v);
    double shadowXOffset() const { return xOffset_; }
    void setShadowXOffset(double v);
    double shadowYOffset() const { return yOffset_; }
    void setShadowYOffset(double v);
    cg::Size shadowOffset() const { return {xOffset_, yOffset_}; }
    void setShadowOffset(cg::Size offset);
    // y as the inspector shows it: negated for iOS code, as stored for macOS.
    double shadowYOffset_InvertIfIOS() const;
    void setShadowYOffset_InvertIfIOS(double v);

    const std::shared_ptr<cg::BezierPath>& shadowPathNS() const { return path_; }
    void setShadowPathNS(const std::shared_ptr<cg::BezierPath>& path);
    // The path as the live layer takes it: the same elements, an open last subpath left open.
    std::shared_ptr<cg::BezierPath> shadowPath() const { return path_; }

    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const { return codeGenerator_.lock(); }
    void setCodeGenerator(const std::shared_ptr<PMCodeGeneratorInterface>& g) { codeGenerator_ = g; }
    // Takes the main canvas's generator; false while there is none.
    bool updateCodeGenerator();

    // Whether this holder and `other` agree on `key`: colour and path compare what is stored
    // (two missing values are equal, a missing and a present one differ); any other key
    // compares the two values for the key. Finds the shadow properties that differ between two
    // shadow keyframes and so need an animation.
    bool isValueEqualTo(const ZVShadowHolder& other, const QString& key) const;
    // "shadowColor" and "shadowPath" (the live layer's forms); nil for any other key.
    ns::Value valueForUndefinedKey(const QString& key) const override;

    bool isEqual(const ns::Object& other) const override;
    std::size_t hash() const override;
    // A new holder (with `init`) holding copies of the same values.
    std::shared_ptr<ns::Object> copy() const override;
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

    static inline const QString kColorKey = QStringLiteral("ZVShadowColorKey");
    static inline const QString kOffsetKey = QStringLiteral("ZVShadowOffsetKey");
    static inline const QString kRadiusKey = QStringLiteral("ZVShadowRadiusKey");
    static inline const QString kOpacityKey = QStringLiteral("ZVShadowOpacityKey");
    static inline const QString kPathKey = QStringLiteral("ZVShadowPathKey");

private:
    void setNumber(double& storage, double v, const QString& key);
    void observeCodeTypeChanges();
    void codeTypeDidChange();
    void startObservingGenerator();

    std::optional<cg::Color> color_;
    mutable double opacity_ = 0;
    double radius_ = 0;
    double xOffset_ = 0;
    double yOffset_ = 0;
    std::shared_ptr<cg::BezierPath> path_;
    std::weak_ptr<PMCodeGeneratorInterface> codeGenerator_;
    ns::NotificationCenter::Token codeTypeObservation_;
};
