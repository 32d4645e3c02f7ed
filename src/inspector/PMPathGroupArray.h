#pragma once
// PMPathGroupArray: the layer that stands for a multiple selection in the property inspector.
// Every control stays bound to "selectedPathContainer.<key>" as for one layer: a read answers
// the value the selected layers share (nil when they differ, which the controls show as an
// empty, mixed state), and a write reaches every selected layer as one undo group with
// implicit animations off. The proxy keeps a copy of each written value for itself, stored
// with undo registration off and without a change report, so that observers of its own keys
// hear of the write and nothing else changes. Keys containing "name" are the proxy's own: a
// multiple selection is named "Multiple Selections" and renaming it renames no layer.
// The proxy is not part of the layer tree and is never archived.
#include "layers/ZVPathGroup.h"

#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

class PMPathGroupArray : public ZVPathGroup {
    NS_DECLARE_CLASS(PMPathGroupArray)
public:
    using Layers = std::vector<std::shared_ptr<ZVPathGroup>>;
    static inline const QString kMultipleSelectionsName = QStringLiteral("Multiple Selections");

    PMPathGroupArray();
    ~PMPathGroupArray() override;

    const Layers& pathGroups() const { return pathGroups_; }
    void setPathGroups(Layers layers);
    // Keys (by substring) that concern the proxy only.
    static const QStringList& notArray();

    // ---- Key-value coding over the selection ----
    void setValueForKey(const ns::Value& value, const QString& key) override;
    ns::Value valueForKeyPath(const QString& keyPath) const override;
    void setValueForKeyPath(const ns::Value& value, const QString& keyPath) override;
    // The common value of `key` (the proxy's own value when every layer answers nil, or when
    // there are no layers), nil when two layers differ.
    ns::Value commonValueForKey(const QString& key) const;

    // While the inspector shows the proxy for a new selection, every bound control reads its
    // key, several controls the same key: between these calls each key's common value is read
    // from the layers once. A write through the proxy, or new layers, read them all again.
    void beginSharedReads() { ++sharedReadDepth_; }
    void endSharedReads();
    class SharedReads {
    public:
        explicit SharedReads(const std::shared_ptr<PMPathGroupArray>& proxy) : proxy_(proxy) {
            if (proxy_)
                proxy_->beginSharedReads();
        }
        ~SharedReads() {
            if (proxy_)
                proxy_->endSharedReads();
        }
        SharedReads(const SharedReads&) = delete;
        SharedReads& operator=(const SharedReads&) = delete;

    private:
        std::shared_ptr<PMPathGroupArray> proxy_;
    };

    // ---- Geometry of the whole selection ----
    cg::BezierPath bezierPath() const override;
    cg::Rect bezierPathBounds() const override;
    void addPositionDisplacement(cg::Point d) override;
    using ZVPathGroup::setFontFamilyName;
    void setFontFamilyName(const QString& family, const QString& type) override;

    // ---- Plain stored values ----
    // Declared under the names of the computed layer properties they replace ("width",
    // "xPos", "currentShadowOpacity" …), so that storing them on the proxy moves nothing.
    struct StoredValues {
        double width = 0, height = 0, xPos = 0, yPos = 0, yPosInvertIfIOS = 0;
        double currentShadowBlurRadius = 0, currentShadowXOffset = 0, currentShadowYOffset = 0,
               currentShadowOpacity = 0;
        bool innerShadowEnabled = false, outerShadowEnabled = false, currentShadowEnabled = false;
    };
    const StoredValues& storedValues() const { return stored_; }
    // The proxy's own name ("Multiple Selections" until the user renames the selection).
    const QString& proxyName() const { return proxyName_; }

private:
    static bool concernsProxyOnly(const QString& key);
    // The common value read from the layers.
    ns::Value readCommonValue(const QString& key) const;
    // Within shared reads, "width" and "height" are read together: each layer's bounds are
    // worked out once for both. False (nothing read) when a layer's class answers either key
    // otherwise than with its unrotated size.
    bool readCommonSize() const;
    // Stores on the proxy alone: no undo, no change report.
    void storeOwnValue(const ns::Value& value, const QString& key);

    template <auto Member>
    friend struct PMPathGroupArrayStored;

    Layers pathGroups_;
    StoredValues stored_;
    int sharedReadDepth_ = 0;
    mutable std::unordered_map<QString, ns::Value> sharedReads_;
    QString proxyName_ = kMultipleSelectionsName;
};
