// Names, statement builders, literals and coordinate flips of a scene layer's code.
#include "codeemit/ZVLayerCode.h"

#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"

using codegen::CodeText;
using codegen::fill;

// Turns one scene layer into pieces of Objective-C or Swift text: identifiers, assignments,
// literals and flipped geometry. Generator and layer are held as references and must outlive the
// object; since it keeps nothing else, methods build a second one on the spot to ask for a
// parent's name. Names come from the generator's identifier table, keyed by object and role;
// varName puts the prefix now in force before them, and the statement builders join that with a
// property and a value. Language, platform, prefix and statement bit are read from the generator
// at each call, so changing its options between calls changes the text.
ZVLayerCode::ZVLayerCode(ZVCodeGenerator& generator, ZVPathGroup& layer) : g_(generator), l_(layer) {}

int ZVLayerCode::kind() const { return l_.layerType(); }
bool ZVLayerCode::isSwift() const { return g_.isSwiftLanguage(); }
bool ZVLayerCode::isIOS() const { return g_.codeType() == ZVCodeTypeIOS; }
bool ZVLayerCode::useSwift4() const { return g_.useSwift4(); }
bool ZVLayerCode::statementForm() const { return (g_.attributeOptions() & ZVCodeAttributeSetStatement) != 0; }
ZVCodeValueText ZVLayerCode::valueText() const { return g_.valueText(true); }

std::shared_ptr<ca::Layer> ZVLayerCode::live() const { return l_.layer(); }

std::shared_ptr<ZVPathGroup> ZVLayerCode::parentLayer() const {
    return std::dynamic_pointer_cast<ZVPathGroup>(l_.parent());
}

// ---- Names ----

QString ZVLayerCode::onlyVarName() const {
    static const QString role = QStringLiteral("layer");
    // A name already settled for this role is returned as it is, before the layer's own name is
    // read and trimmed.
    if (const QString* known = g_.knownIdentifierForObject(&l_, role))
        return *known;
    return g_.identifierForObject(&l_, role, stringByTrimmingWhitespaceTabNewline(l_.name()), role);
}

QString ZVLayerCode::selfPrefixVarName() const {
    return isSwift() ? onlyVarName() : QStringLiteral("self.") + onlyVarName();
}

// The prefix type is generator state, so one layer reads differently from method to method. For a
// layer named box, type 1 gives _box, type 2 gives self.box in Objective-C but plain box in Swift,
// and other types give box.
QString ZVLayerCode::varName() const {
    switch (g_.prefixVarnameType()) {
    case 1:
        // When only animated layers are declared, a layer that needAddToVarDeclaration turns down
        // is written by its bare name, because the underscore form would point at an instance
        // variable.
        if (g_.declareLayerWithAnimationsOnly() && !needAddToVarDeclaration())
            return onlyVarName();
        return instanceVarPrefixVarname();
    case 2:
        return selfPrefixVarName();
    default:
        return onlyVarName();
    }
}

QString ZVLayerCode::varMethodName() const {
    // The camel-case base of the path names; the derived names are what the table keeps unique.
    return l_.varMethodName();
}

QString ZVLayerCode::bezierPathVarname() const {
    return g_.identifierForObject(&l_, QStringLiteral("path"), varMethodName() + QStringLiteral("Path"),
                                  QStringLiteral("layerPath"));
}

QString ZVLayerCode::bezierPathVarnameWithBounds() const {
    // Newer Swift uses one name for both forms. Otherwise the second form has a role of its own,
    // so the table can hold both names for the same layer; a path named ovalPath proposes
    // ovalPathWithBounds.
    if (useSwift4())
        return bezierPathVarname();
    return g_.identifierForObject(&l_, QStringLiteral("pathWithBounds"),
                                  bezierPathVarname() + QStringLiteral("WithBounds"), QStringLiteral("layerPath"));
}

QString ZVLayerCode::gradientVarName() const {
    return g_.identifierForObject(&l_, QStringLiteral("gradient"), onlyVarName() + QStringLiteral("Gradient"),
                                  QStringLiteral("gradient"));
}

QString ZVLayerCode::maskLayerVarName() const {
    return g_.identifierForObject(&l_, QStringLiteral("mask"), onlyVarName() + QStringLiteral("Mask"),
                                  QStringLiteral("mask"));
}

QString ZVLayerCode::animationName() const { return l_.animationName(); }
QString ZVLayerCode::gradientAnimationName() const { return l_.gradientAnimationName(); }

QString ZVLayerCode::groupAnimationVarNameForAnimation(const ZVCodeAnimationInterface& animation, int options) const {
    const QString title = capitalizedStringFirstWord(g_.animationIdentifier(animation));
    const QString base = options == 0 ? onlyVarName() + title + QStringLiteral("Anim")
                                      : onlyVarName() + u'_' + title + QStringLiteral("Anim");
    // The entry belongs to the animation, not the layer, so the role carries the layer name and
    // the options. Without them one animation used on two layers, or in both spellings, would
    // share a single entry. For layer box and title Spin the proposed names are boxSpinAnim with
    // options 0 and box_SpinAnim otherwise.
    return g_.identifierForObject(animation.identity(), QStringLiteral("group/") + onlyVarName() + u'/' + QString::number(options),
                                  base, QStringLiteral("groupAnim"));
}

QString ZVLayerCode::layerClassName() const {
    switch (kind()) {
    case 0:
    case 6:
    case 9:
        return QStringLiteral("CALayer");
    case 1:
    case 10:
        return QStringLiteral("CAShapeLayer");
    case 2:
        return QStringLiteral("CATextLayer");
    case 3:
        return QStringLiteral("CAReplicatorLayer");
    case 4:
        return QStringLiteral("CAEmitterLayer");
    case 5:
        return QStringLiteral("CATransformLayer");
    case 7:
        // This kind is a view, not a Core Animation layer, so code that sets layer properties on
        // it has to go through layerPrefixedProperty.
        return isIOS() ? QStringLiteral("UIView") : QStringLiteral("NSView");
    case 8:
        // Its own class, written with the script-drawn class files of the run.
        return g_.drawableClassNameForLayer(&l_);
    default:
        return QStringLiteral("CALayer");
    }
}

CodeText ZVLayerCode::declarationMethodComment() const {
    if (kind() != 6)
        return std::nullopt;
    return fill(QStringLiteral("%@ effect layer setup"), {varMethodName()});
}

// True for a layer with fill colour type 1, or for one with a drawable layer anywhere above it.
// The walk starts at the parent, so being drawable itself does not count, and it ends at the first
// ancestor that is not a ZVPathGroup.
bool ZVLayerCode::needAddToVarDeclaration() const {
    if (l_.fillColorType() == 1)
        return true;
    for (auto p = parentLayer(); p; p = std::dynamic_pointer_cast<ZVPathGroup>(p->parent()))
        if (p->layerType() == ZVLayerKindDrawable)
            return true;
    return false;
}

QString ZVLayerCode::layerVarStringFromDict(std::uint32_t options) const {
    ZTCodeGenerator& lang = g_.curLang();
    // The forced-cast bit is taken out before the dictionary read is formed, and the exclamation
    // mark is added here instead, at the very end of the expression.
    QString read = lang.dictionaryNamed(lang.propertyNamed(ZVCodeGenerator::allLayersName()), onlyVarName(),
                                        options & ~std::uint32_t(ZTCodeOptionForcedCast));
    if (options & ZTCodeOptionForcedCast)
        read += u'!';
    return read;
}

QString ZVLayerCode::callMethodUsingLayerVarStringFromDict(const QString& title, std::uint32_t options) const {
    // The receiver is read without the forced cast, while the call builder still gets the full
    // options and so can see that the bit was set.
    return g_.curLang().callMethodStringUsingCallerVar(layerVarStringFromDict(options & ~std::uint32_t(ZTCodeOptionForcedCast)),
                                                       {}, title, options);
}

// ---- Statement builders ----

CodeText ZVLayerCode::setPropertyString(const QString& property, const CodeText& value) const {
    // Forms a statement whatever the statement bit says; emitters that can also answer a bare
    // value test statementForm before calling this.
    return g_.setWithVarName(varName(), property, value);
}

QString ZVLayerCode::layerPrefixedProperty(const QString& property) const {
    if (kind() != 7)
        return property;
    // A view reaches Core Animation properties through its backing layer. NSView's layer is
    // optional in Swift and UIView's is not, so opacity becomes layer?.opacity on macOS and
    // layer.opacity on iOS.
    return (isSwift() && !isIOS() ? QStringLiteral("layer?.") : QStringLiteral("layer.")) + property;
}

CodeText ZVLayerCode::setPropertyWithLayerPrefixIfNeededString(const QString& property, const CodeText& value) const {
    return g_.setWithVarName(varName(), layerPrefixedProperty(property), value);
}

QString ZVLayerCode::setPropertyNamed(const QString& property, const QString& value, const CodeText& suffix,
                                      const QString& var) const {
    const QString tail = suffix ? QStringLiteral(".") + *suffix : QString();
    return fill(isSwift() ? QStringLiteral("%@.%@ = %@%@") : QStringLiteral("%@.%@ = %@%@;"), {var, property, value, tail});
}

// With the statement bit clear the value comes back alone, without the suffix that the statement
// form would append.
QString ZVLayerCode::setIfNeededPropertyNamed(const QString& property, const QString& value, const CodeText& suffix,
                                              const QString& var) const {
    return statementForm() ? setPropertyNamed(property, value, suffix, var) : value;
}

QString ZVLayerCode::addSublayerString(const QString& child) const {
    return fill(isSwift() ? QStringLiteral("%@.addSublayer(%@)") : QStringLiteral("[%@ addSublayer:%@];"),
                {varName(), child});
}

QString ZVLayerCode::addToSuperlayerString() const {
    const bool macSwift = isSwift() && !isIOS();
    const QString optional = macSwift ? QStringLiteral("?") : QString();
    QString target;
    const auto parent = parentLayer();
    // There are three possible targets: an ordinary parent by its variable (through its backing
    // layer if it is a view), self when the parent is drawable and so has a class of its own, and
    // the generated view's backing layer when there is no parent.
    if (parent && parent->layerType() != ZVLayerKindDrawable) {
        ZVLayerCode parentCode(g_, *parent);
        target = parentCode.varName();
        if (parent->layerType() == ZVLayerKindView)
            target += QStringLiteral(".layer") + optional;
    } else if (parent) {
        target = QStringLiteral("self");
    } else {
        target = QStringLiteral("self.layer") + optional;
    }
    // The child is written without prefix even where the parent carries one, so the statement
    // relies on the bare name being in scope where it is placed.
    QString child = onlyVarName();
    if (kind() == 7)
        child += QStringLiteral(".layer") + optional;
    return fill(isSwift() ? QStringLiteral("%@.addSublayer(%@)") : QStringLiteral("[%@ addSublayer:%@];"),
                {target, child});
}

QString ZVLayerCode::addToSuperviewString() const {
    const auto parent = parentLayer();
    const QString target = parent ? ZVLayerCode(g_, *parent).varName() : QStringLiteral("self");
    return fill(isSwift() ? QStringLiteral("%@.addSubview(%@)") : QStringLiteral("[%@ addSubview:%@];"),
                {target, onlyVarName()});
}

CodeText ZVLayerCode::setAsMaskToSuper() const {
    const auto parent = parentLayer();
    // Only a mask layer with a parent gives a line. The parent's prefixed variable stands on the
    // left and the mask's bare name on the right, as in panel.layer.mask = hole for a view parent
    // on iOS.
    if (kind() != 10 || !parent)
        return std::nullopt;
    ZVLayerCode parentCode(g_, *parent);
    QString property = QStringLiteral("mask");
    if (parent->layerType() == ZVLayerKindView)
        property = (isSwift() && !isIOS() ? QStringLiteral("layer?.") : QStringLiteral("layer.")) + property;
    return parentCode.setPropertyString(property, onlyVarName());
}

QString ZVLayerCode::setValueForKeyPathString(const QString& value, const QString& keyPath, const QString& var,
                                              bool isArray) const {
    // Objective-C uses the same message text for one object and for an array, so isArray matters
    // only in Swift.
    if (!isSwift())
        return fill(QStringLiteral("[%@ setValue:%@ forKeyPath:%@];"), {var, value, codegen::objcStringLiteral(keyPath)});
    const QString call = fill(QStringLiteral("setValue(%@, forKeyPath:%@)"), {value, codegen::swiftStringLiteral(keyPath)});
    if (!isArray)
        return var + u'.' + call;
    // An optional array applies the call to each element; mapping the optional would map
    // the array itself.
    return fill(QStringLiteral("%@?.forEach{$0.%@}"), {var, call});
}

// ---- Literals ----

QString ZVLayerCode::stringFromNumber(double number) const {
    const QString n = codegen::decimalText(number, 3);
    // An at sign directly before a number is a complete NSNumber literal in Objective-C, while
    // Swift takes the number as it is.
    return isSwift() ? n : QStringLiteral("@") + n;
}

QString ZVLayerCode::stringFromNumbersInArray(const std::vector<double>& numbers) const {
    QStringList items;
    for (double n : numbers)
        items.append(stringFromNumber(n));
    return stringFromStringsInArray(items);
}

QString ZVLayerCode::stringFromIntegerToObject(long long value) const {
    const QString n = codegen::integerText(value);
    return isSwift() ? n : QStringLiteral("@") + n;
}

QString ZVLayerCode::encloseInNumberObjectOfString(const QString& expression) const {
    // A boxed expression needs the parentheses, unlike a plain number: width * 2 becomes @(width *
    // 2).
    return isSwift() ? expression : fill(QStringLiteral("@(%@)"), {expression});
}

// An empty list still gives a valid empty array literal. With useEnter the line breaks after each
// comma, and the following items are indented by a tab.
QString ZVLayerCode::stringFromStringsInArray(const QStringList& items, bool useEnter) const {
    const QString joined = items.join(useEnter ? QStringLiteral(", \n\t") : QStringLiteral(", "));
    return (isSwift() ? QStringLiteral("[") : QStringLiteral("@[")) + joined + u']';
}

QString ZVLayerCode::boolString(bool flag) const {
    if (isSwift())
        return flag ? QStringLiteral("true") : QStringLiteral("false");
    return flag ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString ZVLayerCode::stringWithIdIfNotSwift(const QString& text) const {
    // The cast lets a Core Foundation value such as a CGColor stand where Objective-C expects an
    // object. It covers the whole member expression after it, so (id)color.CGColor casts the
    // CGColor and not the colour.
    return isSwift() ? text : QStringLiteral("(id)") + text;
}

// ---- Coordinate flips ----

cg::Point ZVLayerCode::flipCoordinateIfIsCodeTypeUI(cg::Point p, cg::Rect frame) const {
    const bool invertedMask = kind() == 10 && l_.invertMask();
    if (!isIOS() || g_.alwaysUseBottomLeftCoordinate() || invertedMask)
        return p;
    // Only the height of the frame is used, so the point must be measured from the frame's own
    // origin: at height 100, y 30 becomes 70.
    return {p.x, frame.size.height - p.y};
}

cg::Rect ZVLayerCode::flipRectIfIsCodeTypeUI(cg::Rect r, const std::shared_ptr<ca::Layer>& superlayer) const {
    if (!isIOS() || g_.alwaysUseBottomLeftCoordinate())
        return r;
    const auto canvas = g_.pathView();
    const double canvasHeight = canvas ? canvas->pathViewHeight() : 0;
    double height = canvasHeight;
    // A root layer stands on the canvas: its height, not its root layer's bounds, is the one
    // the generated view has. A mask measures against the layer it masks.
    const bool onCanvasRoot = !superlayer || (canvas && superlayer == canvas->rootLayer()) || !parentLayer();
    if (superlayer && !(onCanvasRoot && kind() != 10))
        height = superlayer->bounds().size.height;
    // A negative height would put the flipped origin at the wrong edge, so the rectangle is
    // standardized first. With y 80 and height -50 it becomes y 30 and height 50, and in a space
    // 200 high the result is y 120. The early return above leaves the rectangle as it came.
    const cg::Rect s = cg::rectStandardize(r);
    return {{s.origin.x, height - (s.origin.y + s.size.height)}, s.size};
}
