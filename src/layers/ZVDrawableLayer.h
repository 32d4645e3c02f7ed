#pragma once
// ZVDrawableLayer: the live layer of a script-drawn layer. The designer describes its picture
// with a drawing script and names script properties (a radius, a progress, a fill colour)
// that animate like any layer property. The generated code makes a layer class of each such
// layer; on the canvas the layer does not run its script (it draws as a plain layer).
//
// Each script property is given one of five animatable slots, "_obj1" … "_obj5", in the
// order the properties are added; a per-layer map from name to slot (the key pairs) resolves
// a property's key to its slot when the layer is read, set or animated, and animations
// addressed to a property are rewritten to drive its slot. Nothing is added to the class at
// run time: two layers may give one name different slots, and a name can never replace a
// property of the layer class.
//
// A property name must be a valid identifier (the one sanitiser's rule: ASCII letters, digits
// and "_", a letter first, no keyword) that names no property of the layer, since it becomes
// a member of generated code and is pasted into the script text; there are at most five (a sixth would have no slot that animates or is saved).
// Both rules hold for names typed in and for names read from a document.
//
// Named sublayers answer by their name without blanks (unless it begins with a digit).
#include "platform/ca/Layer.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ca {
class Animation;
}

class ZVDrawableLayer : public ca::Layer {
    NS_DECLARE_CLASS(ZVDrawableLayer)
    CA_DECLARE_LAYER(ZVDrawableLayer, ca::Layer)
public:
    static constexpr int kSlotCount = 5;

    ZVDrawableLayer() = default;
    ZVDrawableLayer(const ZVDrawableLayer& other, CopyTag tag);
    ~ZVDrawableLayer() override;
    // `init`: "_obj1" = 0 and "_obj2" = 0.5; the layer displays 1.2 s later.
    static std::shared_ptr<ZVDrawableLayer> make();

    // The slot key of slot `i` (1 … 5).
    static QString slotKey(int i) { return QStringLiteral("_obj%1").arg(i); }
    // Whether `name` may name a script property of this layer (see above).
    bool isUsableScriptPropertyName(const QString& name) const;

    // ---- Script properties ----
    // One dictionary per property, in order: "property" (its name), "classKey" (its slot),
    // "type" when one was given.
    ns::Array keyPairs() const;
    // Adds a property with the next slot; false when it exists, its name is not usable or
    // every slot is taken. A "color" property starts as green.
    bool addToKeypairsForPropertyIfNeeded(const QString& name, const QString& type = {});
    // Adds the property (an existing one keeps its type), sets its value when given, and
    // announces "stateChanged".
    void addPropertyNamed(const QString& name, const QString& type, const ns::Value& value = {});
    QStringList properties() const;
    // The slot of a property of this layer's model layer; empty when it has none.
    QString slotForProperty(const QString& name) const;
    // Drops key pairs a document may hold that break the rules above (bad or repeated
    // names, unknown or repeated slots); run after decoding.
    void resetupKeypairs();

    // A property name reads and writes its slot; a named sublayer reads as itself; other keys
    // are kept on the layer as the platform keeps them.
    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;

    // ---- Animation and display ----
    bool needsDisplayForKey(const QString& key) const override;
    // Setting a slot animates: from the presentation value, linear, 0.5 s.
    std::shared_ptr<ca::Animation> actionForKey(const QString& key) const override;
    std::shared_ptr<ca::Animation> implicitAnimationForKey(const QString& key) const;
    // Records the start and duration of an animation with a duration, and rewrites animations
    // (and group members) of a script property to its slot before adding them.
    void addAnimation(const std::shared_ptr<ca::Animation>& animation, const QString& key) override;
    // A basic or keyframe animation of a script property gets the property's slot as key
    // path; true when it was rewritten.
    bool checkAndChangeAnimProperty(ca::Animation& animation) const;
    double startTime() const { return startTime_; }
    double animationDuration() const { return animationDuration_; }
    // Nothing is displayed until the layer may display (1.2 s after it was made or read).
    void display() override;
    void setCanDisplay();
    bool canDisplay() const { return canDisplay_; }

    double width() const { return bounds().size.width; }
    double height() const { return bounds().size.height; }

    // ---- Named sublayers ----
    // The sublayers that answer by their name, in order.
    std::vector<std::shared_ptr<ca::Layer>> childLayers() const;
    // Whether the sublayer answers by its name (it has one and it begins with no digit).
    static bool handleNameChangeForLayer(const ca::Layer& sublayer);
    const QStringList& sublayerNames() const { return sublayerNames_; }

    // ---- Script text ----
    QString drawScript() const { return drawScript_; }
    // A different script is stored and announced ("stateChanged") 0.3 s after the last change.
    void setDrawScript(const QString& script);
    void updateScriptChecking();
    bool stateChanged() const { return stateChanged_; }
    // The bundle resource "Script Methods" (type "coscript"), read once.
    static QString scriptMethods();
    QString parsedDrawScript() const;
    // The script in the dialect of the script methods: "self." as "layer.", bounds sizes as
    // width and height, property reads of layer as calls, path pointers as variables, after
    // the script methods and one variable per script property.
    QString parseTextFromObjectiveC(const QString& script) const;
    // The members the parsed script reads of "layer" that the layer does not have.
    QStringList layerUndefinedScriptProperties() const;
    void setupUndefinedScriptPropertiesAddToClass(bool add);
    void setupUndefinedScriptProperties() { setupUndefinedScriptPropertiesAddToClass(true); }
    // Whether the layer answers `name` (a property, script property, named sublayer or one of
    // its own readers).
    bool respondsToName(const QString& name) const;

    // ---- Errors ----
    void coscriptHadError(const QString& error, std::int64_t lineNumber, const QString& sourceURL);
    QString errorString() const { return errorString_; }
    std::int64_t errorLine() const { return errorLine_; }
    // Clears the error; the script is not run here, so there is no error to answer.
    std::optional<QString> tryRunScript();
    void testing() const;

    // ---- Archive: the layer, then "keypair", "script" and "values" (five slot values, the
    // null placeholder for an empty slot) ----
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    struct KeyPair {
        QString property;
        QString classKey;
        QString type;
    };
    const ZVDrawableLayer& model() const;
    const KeyPair* pairForProperty(const QString& name) const;
    void setSlotWithoutAction(const QString& slot, const ns::Value& value);
    void scheduleCanDisplay();
    void announceStateChanged();

    std::vector<KeyPair> keyPairs_;
    QString drawScript_;
    QStringList sublayerNames_;
    QString errorString_;
    std::int64_t errorLine_ = 0;
    double startTime_ = 0;
    double animationDuration_ = 0;
    bool stateChanged_ = false;
    bool canDisplay_ = false;
};
