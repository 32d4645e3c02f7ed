/*
 * Lets a drawing script use named properties of its own on a layer, by mapping each name to one of
 * a fixed number of generic slots that can be animated and that trigger redrawing. Key-value
 * reads, writes and added animations are translated from name to slot, and the mapping is looked
 * up on the model layer even when a presentation copy is asked. The script text is rewritten into
 * call syntax, and the rewritten text is scanned for names that still need a slot. Drawing and
 * change announcements are delayed through the run loop, so the layer must be owned by a
 * shared_ptr.
 */
#include "layers/ZVDrawableLayer.h"

#include "foundation/IdentifierSanitizer.h"
#include "layers/ZVCanvasServices.h"
#include "layers/ZVLiveValues.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"

#include <spdlog/spdlog.h>

namespace {

// Both delays are in seconds: the first holds back drawing after creation or loading, the second
// gathers quick script edits into one announcement.
constexpr double kCanDisplayDelay = 1.2;
constexpr double kScriptCheckDelay = 0.3;
constexpr double kSlotActionDuration = 0.5;
// The selector strings identify pending run loop requests; a cancel has to name the same one as
// the perform it is meant to drop.
const QString kSetCanDisplaySelector = QStringLiteral("setCanDisplay");
const QString kUpdateScriptCheckingSelector = QStringLiteral("updateScriptChecking");
const QString kSlotPrefix = QStringLiteral("_obj");

// Lets a sublayer called "Layer 1" be reached from a script as Layer1. Only the space character
// goes; tabs stay.
QString withoutBlanks(QString s) {
    s.remove(u' ');
    return s;
}

// A script word: a maximal run of letters, digits, "_" and "." (so a dotted name such as
// layer.fillColor is one word).
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

bool hasLetter(const QString& s) {
    for (QChar c : s)
        if (c.isLetter())
            return true;
    return false;
}

// The readers a script may call on its layer besides declared properties.
const QStringList& ownReaders() {
    static const QStringList names = {"width", "height", "presentationLayer", "modelLayer", "transform",
                                      "sublayers", "superlayer", "bounds", "frame", "position"};
    return names;
}

} // namespace

// Declaring a name here also reserves it: isUsableScriptPropertyName refuses any declared property
// as a script property.
NS_DEFINE_CLASS(ZVDrawableLayer, ca::Layer) {
    cls.readOnly("stateChanged", &ZVDrawableLayer::stateChanged);
    cls.property("drawScript", &ZVDrawableLayer::drawScript, &ZVDrawableLayer::setDrawScript);
    cls.readOnly("keyPairs", &ZVDrawableLayer::keyPairs);
    cls.readOnly("properties", &ZVDrawableLayer::properties);
    cls.readOnly("errorString", &ZVDrawableLayer::errorString);
    cls.readOnly("width", &ZVDrawableLayer::width);
    cls.readOnly("height", &ZVDrawableLayer::height);
}

ca::AnimatableTable& ZVDrawableLayer::animatableTable() {
    static ca::AnimatableTable table;
    return table;
}

ZVDrawableLayer::ZVDrawableLayer(const ZVDrawableLayer& other, CopyTag tag)
    : Layer(other, tag),
      keyPairs_(other.keyPairs_),
      drawScript_(other.drawScript_),
      errorString_(other.errorString_),
      errorLine_(other.errorLine_),
      startTime_(other.startTime_),
      animationDuration_(other.animationDuration_),
      stateChanged_(other.stateChanged_),
      canDisplay_(other.canDisplay_) {}

// Pending requests are filed under this address and must go with the layer. Presentation copies do
// not schedule in the copy constructor, so they have nothing to cancel.
ZVDrawableLayer::~ZVDrawableLayer() {
    if (!isPresentation())
        zvRunLoop().cancelPreviousPerformRequests(this);
}

// The first two slots get starting values, so the first script property added without a type or
// value reads 0 and the second 0.5. Scheduling has to follow make_shared because it calls
// shared_from_this.
std::shared_ptr<ZVDrawableLayer> ZVDrawableLayer::make() {
    auto l = std::make_shared<ZVDrawableLayer>();
    l->setSlotWithoutAction(slotKey(1), ns::Value(0));
    l->setSlotWithoutAction(slotKey(2), ns::Value(0.5));
    l->scheduleCanDisplay();
    return l;
}

// A presentation copy carries the name mapping from when it was copied, so lookups go to the model
// layer to see pairs added since. If no model of this class is found, the copy answers for itself.
const ZVDrawableLayer& ZVDrawableLayer::model() const {
    if (isPresentation())
        if (auto m = std::dynamic_pointer_cast<ZVDrawableLayer>(modelLayer()))
            return *m;
    return *this;
}

// Without the transaction, a plain slot write could start the half-second implicit animation from
// actionForKey. It calls the base class directly and so skips the finite-number test; callers must
// pass checked values.
void ZVDrawableLayer::setSlotWithoutAction(const QString& slot, const ns::Value& value) {
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    ca::Layer::setValueForUndefinedKey(value, slot);
    ca::Transaction::commit();
}

void ZVDrawableLayer::scheduleCanDisplay() {
    std::weak_ptr<ZVDrawableLayer> weak = std::static_pointer_cast<ZVDrawableLayer>(shared_from_this());
    // The weak pointer keeps the pending request from extending the layer's life.
    zvRunLoop().perform(this, kSetCanDisplaySelector, ns::Value(), kCanDisplayDelay, [weak] {
        if (auto l = weak.lock())
            l->setCanDisplay();
    });
}

// ---- Script properties ----

bool ZVDrawableLayer::isUsableScriptPropertyName(const QString& name) const {
    // Declared properties and built-in readers would clash with a script property of the same
    // name, and "layer" is the word scripts use for the layer itself.
    return isValidIdentifier(name) && !classInfo().property(name) && !ownReaders().contains(name) &&
           name != u"layer";
}

ns::Array ZVDrawableLayer::keyPairs() const {
    ns::Array out;
    for (const KeyPair& p : keyPairs_) {
        ns::Dictionary d{{"property", p.property}, {"classKey", p.classKey}};
        // An empty type is left out; decoding reads the missing entry back as an empty string.
        if (!p.type.isEmpty())
            d["type"] = p.type;
        out.emplace_back(std::move(d));
    }
    return out;
}

// The pointer leads into keyPairs_, so it must not be kept across a call that adds or removes
// pairs.
const ZVDrawableLayer::KeyPair* ZVDrawableLayer::pairForProperty(const QString& name) const {
    for (const KeyPair& p : keyPairs_)
        if (p.property == name)
            return &p;
    return nullptr;
}

// Returns true only when a new pair was made. A name that is already mapped keeps its slot and its
// type, whatever type is passed now.
bool ZVDrawableLayer::addToKeypairsForPropertyIfNeeded(const QString& name, const QString& type) {
    if (pairForProperty(name))
        return false;
    if (!isUsableScriptPropertyName(name)) {
        spdlog::warn("script property name \"{}\" refused: not an identifier, or a name the layer already has",
                     name.toStdString());
        return false;
    }
    if (keyPairs_.size() >= std::size_t(kSlotCount)) {
        spdlog::warn("script property \"{}\" refused: all {} slots are taken", name.toStdString(), kSlotCount);
        return false;
    }
    KeyPair pair{name, slotKey(int(keyPairs_.size()) + 1), type};
    // A colour property starts out green, so a script that reads it before anyone sets it still
    // gets a colour.
    if (type == u"color")
        ca::Layer::setValueForUndefinedKey(ns::Value(cg::Color::greenColor()), pair.classKey);
    keyPairs_.push_back(std::move(pair));
    return true;
}

void ZVDrawableLayer::addPropertyNamed(const QString& name, const QString& type, const ns::Value& value) {
    addToKeypairsForPropertyIfNeeded(name, type);
    // The second lookup lets a value reach a property that existed already, while a refused name
    // gets no write. The state change is announced in either case.
    if (!value.isNil() && pairForProperty(name))
        setValueForKey(value, name);
    announceStateChanged();
}

QStringList ZVDrawableLayer::properties() const {
    QStringList out;
    for (const KeyPair& p : keyPairs_)
        out.push_back(p.property);
    return out;
}

QString ZVDrawableLayer::slotForProperty(const QString& name) const {
    const KeyPair* p = model().pairForProperty(name);
    return p ? p->classKey : QString();
}

// Checks pairs that came from an archive, where names and slots can be anything. The list is
// emptied first, so pairForProperty sees only the pairs accepted so far and the first of two equal
// names wins. Likewise, if two names claim one slot, the later one is dropped.
void ZVDrawableLayer::resetupKeypairs() {
    std::vector<KeyPair> kept;
    QStringList slotsTaken;
    std::vector<KeyPair> given = std::move(keyPairs_);
    keyPairs_.clear();
    for (KeyPair& p : given) {
        bool slotOk = false;
        for (int i = 1; i <= kSlotCount; ++i)
            slotOk = slotOk || p.classKey == slotKey(i);
        if (!slotOk || slotsTaken.contains(p.classKey) || pairForProperty(p.property) ||
            !isUsableScriptPropertyName(p.property)) {
            spdlog::warn("script property \"{}\" dropped: unusable name or slot", p.property.toStdString());
            continue;
        }
        slotsTaken.push_back(p.classKey);
        keyPairs_.push_back(std::move(p));
    }
}

// A script property takes precedence over a sublayer of the same name. The mapping comes from the
// model, but the slot is read on this object, so a presentation copy returns its own value in the
// middle of an animation. Slot keys skip the sublayer search.
ns::Value ZVDrawableLayer::valueForUndefinedKey(const QString& key) const {
    if (const KeyPair* p = model().pairForProperty(key))
        return ca::Layer::valueForUndefinedKey(p->classKey);
    if (!key.startsWith(kSlotPrefix))
        for (const auto& child : model().childLayers())
            if (withoutBlanks(child->name()) == key)
                return ns::Value(child);
    return ca::Layer::valueForUndefinedKey(key);
}

void ZVDrawableLayer::setValueForUndefinedKey(const ns::Value& value, const QString& key) {
    const KeyPair* p = model().pairForProperty(key);
    // The write is dropped silently and the old value stays. Keys that are neither script
    // properties nor slots are passed on unchecked.
    if ((p || key.startsWith(kSlotPrefix)) && !zv::hasFiniteNumbers(value))
        return; // a slot never holds NaN or an infinity
    if (p) {
        ca::Layer::setValueForUndefinedKey(value, p->classKey);
        return;
    }
    ca::Layer::setValueForUndefinedKey(value, key);
}

// ---- Animation and display ----

bool ZVDrawableLayer::needsDisplayForKey(const QString& key) const {
    // Script properties are stored under slot keys, so this prefix test is what makes a change to
    // one of them redraw the layer.
    return key.startsWith(kSlotPrefix) || ca::Layer::needsDisplayForKey(key);
}

std::shared_ptr<ca::Animation> ZVDrawableLayer::actionForKey(const QString& key) const {
    if (key.startsWith(kSlotPrefix))
        return implicitAnimationForKey(key);
    return ca::Layer::actionForKey(key);
}

// Only the starting value is set, taken from what is on screen, so the animation runs towards the
// slot's new model value. Without a presentation layer the start is left unset.
std::shared_ptr<ca::Animation> ZVDrawableLayer::implicitAnimationForKey(const QString& key) const {
    auto animation = ca::BasicAnimation::animationWithKeyPath(key);
    if (auto presentation = presentationLayer())
        animation->setFromValue(presentation->valueForKey(key));
    animation->setTimingFunction(ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionLinear));
    animation->setDuration(kSlotActionDuration);
    return animation;
}

// Changes the animation it is given, so callers pass a copy. An animation of a script property
// must run on its slot key, since that is where the value lives and what needsDisplayForKey
// recognises.
bool ZVDrawableLayer::checkAndChangeAnimProperty(ca::Animation& animation) const {
    auto* property = dynamic_cast<ca::PropertyAnimation*>(&animation);
    if (!property)
        return false;
    const KeyPair* p = model().pairForProperty(property->keyPath());
    if (!p)
        return false;
    property->setKeyPath(p->classKey);
    return true;
}

void ZVDrawableLayer::addAnimation(const std::shared_ptr<ca::Animation>& animation, const QString& key) {
    if (!animation)
        return;
    // Animations without a positive duration leave the recorded start and length of the previous
    // one untouched.
    if (animation->duration() > 0) {
        startTime_ = convertTime(ca::MediaClock::now(), nullptr);
        animationDuration_ = animation->duration();
    }
    // The caller's animation stays as it was: a copy is rewritten (the layer adds a copy in
    // any case).
    std::shared_ptr<ca::Animation> copy = animation->copyAnimation();
    // A group has no key path of its own, so the test fails for it and its direct members are
    // rewritten instead.
    if (!checkAndChangeAnimProperty(*copy))
        if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(copy))
            for (const auto& member : group->animations())
                checkAndChangeAnimProperty(*member);
    ca::Layer::addAnimation(copy, key);
}

void ZVDrawableLayer::display() {
    // Display requests before the delay has passed do nothing, which is why setCanDisplay asks for
    // a new one.
    if (canDisplay_)
        ca::Layer::display();
}

void ZVDrawableLayer::setCanDisplay() {
    canDisplay_ = true;
    setNeedsDisplay();
}

// ---- Named sublayers ----

bool ZVDrawableLayer::handleNameChangeForLayer(const ca::Layer& sublayer) {
    const QString name = sublayer.name();
    return !name.isEmpty() && !name.at(0).isDigit();
}

std::vector<std::shared_ptr<ca::Layer>> ZVDrawableLayer::childLayers() const {
    std::vector<std::shared_ptr<ca::Layer>> out;
    for (const auto& sub : sublayers())
        if (handleNameChangeForLayer(*sub))
            out.push_back(sub);
    return out;
}

// ---- Script text ----

void ZVDrawableLayer::setDrawScript(const QString& script) {
    if (!setProperty(drawScript_, script, QStringLiteral("drawScript")))
        return;
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(this, kUpdateScriptCheckingSelector, ns::Value());
    std::weak_ptr<ZVDrawableLayer> weak = std::static_pointer_cast<ZVDrawableLayer>(shared_from_this());
    loop.perform(this, kUpdateScriptCheckingSelector, ns::Value(), kScriptCheckDelay, [weak] {
        if (auto l = weak.lock())
            l->updateScriptChecking();
    });
}

void ZVDrawableLayer::updateScriptChecking() { announceStateChanged(); }

// The will and did calls are made by hand so that observers are told every time, even when the
// flag is already true.
void ZVDrawableLayer::announceStateChanged() {
    willChangeValueForKey(QStringLiteral("stateChanged"));
    stateChanged_ = true;
    didChangeValueForKey(QStringLiteral("stateChanged"));
}

// Read from the bundle on the first call and kept for the life of the process.
QString ZVDrawableLayer::scriptMethods() {
    static const QString text =
        QString::fromLatin1(ns::Bundle::mainBundle().dataForResource(QStringLiteral("Script Methods"),
                                                                      QStringLiteral("coscript")));
    return text;
}

QString ZVDrawableLayer::parsedDrawScript() const { return parseTextFromObjectiveC(model().drawScript_); }

// Rewrites property access into calls. "self.bounds.size.width;" first becomes "layer.width;"
// through the replacements and then "layer.width();" in the scan. In "layer.fillColor.set;"
// fillColor is followed by a name and set by a statement end, so the result is
// "layer.fillColor().set();".
QString ZVDrawableLayer::parseTextFromObjectiveC(const QString& script) const {
    QString text = script;
    text.replace(QStringLiteral("self."), QStringLiteral("layer."));
    text.replace(QStringLiteral("bounds.size.width"), QStringLiteral("width"));
    text.replace(QStringLiteral("bounds.size.height"), QStringLiteral("height"));

    QString out;
    out.reserve(text.size() + 64);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text.at(i))) {
            out.append(text.at(i++));
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text.at(i)))
            ++i;
        const QString word = text.mid(start, i - start);
        if (word.contains(u"layer")) {
            QStringList parts = word.split(u'.');
            // The substring test above also passes words such as "player.x"; requiring a whole
            // component equal to "layer" leaves them unchanged.
            const qsizetype first = parts.indexOf(QStringLiteral("layer"));
            if (first >= 0) {
                // The text after the word, blanks skipped: a statement end makes the last
                // component a call.
                qsizetype after = i;
                while (after < text.size() && (text.at(after) == u' ' || text.at(after) == u'\t'))
                    ++after;
                const bool endsStatement = after < text.size() && (text.at(after) == u';' || text.at(after) == u'\n' ||
                                                                   text.at(after) == u'\r');
                for (qsizetype k = first + 1; k < parts.size(); ++k) {
                    const bool last = k == parts.size() - 1;
                    // A component becomes a call if the next one contains a letter, or if it is
                    // the last one before a statement end. Text that simply stops after the word
                    // does not count as a statement end.
                    const bool call = (!last && hasLetter(parts.at(k + 1))) || (last && endsStatement);
                    if (call)
                        parts[k] = (parts.at(k) == u"rotation" ? QStringLiteral("transform") : parts.at(k)) +
                                   QStringLiteral("()");
                }
            }
            out.append(parts.join(u'.'));
        } else if (word == u"NSBezierPath" && !(start > 0 && text.at(start - 1) == u'[')) {
            // A path pointer declaration becomes a variable: its "*" goes.
            out.append(QStringLiteral("var"));
            // Only a star within the next three characters belongs to the declaration; a later one
            // may be a multiplication. "NSBezierPath *path" thus becomes "var path". The removal
            // happens at or after i, so the scan position stays valid.
            const qsizetype star = text.indexOf(u'*', i);
            if (star >= 0 && star - i < 3)
                text.remove(star, 1);
        } else {
            out.append(word);
        }
    }

    const QString methods = scriptMethods();
    if (methods.isEmpty())
        return out;
    QString result = methods;
    // Each script property becomes a variable holding its presentation value, placed before the
    // script so the script can use the bare name. If the methods text is empty, these lines are
    // left out too.
    for (const KeyPair& p : model().keyPairs_)
        result += QStringLiteral("\nvar %1 = layer.presentationLayer().%1()\n").arg(p.property);
    result += u'\n';
    result += out;
    return result;
}

// Accepts the same mapped names and sublayers that valueForUndefinedKey resolves, plus declared
// properties and built-in readers. If the two drift apart, a readable name could be reported as
// undefined.
bool ZVDrawableLayer::respondsToName(const QString& name) const {
    if (classInfo().property(name) || ownReaders().contains(name) || model().pairForProperty(name))
        return true;
    for (const auto& child : model().childLayers())
        if (withoutBlanks(child->name()) == name)
            return true;
    return false;
}

// Works on the rewritten text, where parentheses split up chains: "layer.fillColor().set()" yields
// the words "layer.fillColor" and ".set". The second lacks "layer" and is skipped, so only
// fillColor is reported, and only once however often it occurs.
QStringList ZVDrawableLayer::layerUndefinedScriptProperties() const {
    const QString parsed = parsedDrawScript();
    QStringList found;
    qsizetype i = 0;
    while (i < parsed.size()) {
        if (!isWordChar(parsed.at(i))) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < parsed.size() && isWordChar(parsed.at(i)))
            ++i;
        const QString word = parsed.mid(start, i - start);
        if (!word.contains(u"layer"))
            continue;
        for (const QString& component : word.split(u'.'))
            if (!component.isEmpty() && component != u"layer" && !respondsToName(component) &&
                !found.contains(component))
                found.push_back(component);
    }
    return found;
}

// The name decides the type: fillColor ends in "Color" and becomes a colour property, while radius
// gets no type. Names found this way can still be refused by the checks in
// addToKeypairsForPropertyIfNeeded.
void ZVDrawableLayer::setupUndefinedScriptPropertiesAddToClass(bool add) {
    if (!add)
        return;
    for (const QString& name : layerUndefinedScriptProperties())
        addToKeypairsForPropertyIfNeeded(name, name.endsWith(u"Color") ? QStringLiteral("color") : QString());
}

// ---- Errors ----

void ZVDrawableLayer::coscriptHadError(const QString& error, std::int64_t lineNumber, const QString&) {
    errorString_ = error;
    errorLine_ = lineNumber;
}

std::optional<QString> ZVDrawableLayer::tryRunScript() {
    errorString_.clear();
    return std::nullopt;
}

void ZVDrawableLayer::testing() const { (void)valueForKey(QStringLiteral("test")); }

// ---- Archive ----

void ZVDrawableLayer::encodeWithCoder(ns::KeyedArchiver& coder) const {
    ca::Layer::encodeWithCoder(coder);
    coder.encodeObject(ns::Value(keyPairs()), QStringLiteral("keypair"));
    coder.encodeObject(ns::Value(drawScript_), QStringLiteral("script"));
    ns::Array values;
    for (int i = 1; i <= kSlotCount; ++i) {
        ns::Value v = ca::Layer::valueForUndefinedKey(slotKey(i));
        // Empty slots are stored as null to keep the positions, since decoding assigns the value
        // at index i to slot i + 1.
        values.push_back(v.isNil() ? ns::Value::null() : std::move(v));
    }
    coder.encodeObject(ns::Value(std::move(values)), QStringLiteral("values"));
}

bool ZVDrawableLayer::initWithCoder(ns::KeyedUnarchiver& coder) {
    if (!ca::Layer::initWithCoder(coder))
        return false;
    keyPairs_.clear();
    for (const ns::Value& entry : coder.decodeObject(QStringLiteral("keypair")).toArray()) {
        const ns::Dictionary& d = entry.toDictionary();
        auto text = [&](const char* key) {
            auto it = d.find(QString::fromLatin1(key));
            return it == d.end() ? QString() : it->second.toString();
        };
        keyPairs_.push_back({text("property"), text("classKey"), text("type")});
    }
    // Assigned directly rather than through setDrawScript, so loading schedules no script check.
    drawScript_ = coder.decodeObject(QStringLiteral("script")).toString();
    const ns::Array values = coder.decodeObject(QStringLiteral("values")).toArray();
    // Values beyond the slot count are ignored, and null or non-finite entries leave their slot
    // unwritten. The finite test is needed here because setSlotWithoutAction does not make it.
    for (std::size_t i = 0; i < values.size() && i < std::size_t(kSlotCount); ++i)
        if (!values[i].isNilOrNull() && zv::hasFiniteNumbers(values[i]))
            setSlotWithoutAction(slotKey(int(i) + 1), values[i]);
    // Runs after all pairs are read, because duplicates can only be judged against the whole list.
    // A pair whose slot entry was missing is dropped here.
    resetupKeypairs();
    scheduleCanDisplay();
    return true;
}
