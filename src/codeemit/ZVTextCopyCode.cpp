// Copy of a text layer as the code of a platform text control: a label (UILabel, NSTextField)
// or a text view (UITextView, NSTextView) showing the layer's text, plain or attributed.
#include "codeemit/ZVSceneCodeWriter.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVLayerCode.h"
#include "codeemit/ZVViewAnimationCode.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"

using codegen::CodeText;
using codegen::fill;

namespace {

// The generator's mask with bare values and the platform's text attribute names, put back
// however the copy ends.
class BareValues {
public:
    // Saves the generator's option mask and switches it for this object's lifetime: one instance
    // stands for one saved state, so a copy of it would restore twice.
    explicit BareValues(ZVCodeGenerator& g) : g_(g) {
        // The added option turns coreTextAttributeForm() off, so the attribute emitters write
        // colour objects, which text controls expect, instead of Core Graphics colours.
        g.saveGlobalOptionsStateThenAddOption(ZVCodeAttributeUIKitTextAttributes, ZVCodeAttributeSetStatement);
    }
    // Runs on every way out of the copy, so the options in force before it hold again for whatever
    // is generated next.
    ~BareValues() { g_.restoreGlobalOptionsState(); }

private:
    ZVCodeGenerator& g_;
};

} // namespace

// Builds one block of source: the control's declaration, then its property statements, with values
// borrowed from the text layer's own emitters. A copy type other than 1 or 2, or a layer that is
// not a text layer, gives a null string before any option is touched.
QString ZVSceneCodeWriter::generateTextForPathContainer(ZVPathGroup& layer, std::int32_t copyType) {
    if ((copyType != 1 && copyType != 2) || layer.layerType() != ZVLayerKindText)
        return {};
    // Has to stand before the first emitter call: in statement form the emitters would answer
    // whole layer assignments, which cannot be used as the right-hand side of a control's
    // property.
    BareValues bare(g_);
    ZVLayerCode code(g_, layer);
    const bool ios = g_.codeType() == ZVCodeTypeIOS;
    const bool swift = g_.isSwiftLanguage();
    const bool label = copyType == 1;
    const QString controlClass = label ? (ios ? QStringLiteral("UILabel") : QStringLiteral("NSTextField"))
                                       : (ios ? QStringLiteral("UITextView") : QStringLiteral("NSTextView"));
    const QString suffix = label ? (ios ? QStringLiteral("Label") : QStringLiteral("TextField")) : QStringLiteral("TextView");
    // The suffix is part of the lookup key as well as of the proposed name, so a label and a text
    // view copied from the same layer are looked up separately. With a layer variable "title" the
    // proposed names are "titleLabel" on iOS, "titleTextField" for a macOS label, and
    // "titleTextView".
    const QString control = g_.identifierForObject(&layer, QStringLiteral("copy") + suffix, code.varMethodName() + suffix,
                                                   QStringLiteral("textControl"));
    // The creation is an expression here: its own ";" would end the declaration twice.
    QString creation = g_.classNameInitWithFrame(controlClass, code.frameString().value_or(QString()));
    if (creation.endsWith(u';'))
        creation.chop(1);
    // Swift infers the type from the creation expression, so it gets no class name; Objective-C
    // needs the pointer type in front.
    const QString declaration = g_.declareStringWithClassName(swift ? QString() : controlClass + QStringLiteral("* "), control, creation);
    // Binds the control's name, so each statement below sets a property of the new control and not
    // of the layer.
    const auto set = [&](const QString& property, const CodeText& value) { return g_.setWithVarName(control, property, value); };

    // Properties the platform control really has: NSTextView shows `string`, an NSTextField
    // limits its lines with maximumNumberOfLines and has no shadow properties of its own.
    const QString alignmentProperty = ios ? QStringLiteral("textAlignment") : QStringLiteral("alignment");
    const CodeText alignment = set(alignmentProperty, code.textAlignmentFoundationString());
    const CodeText lineBreak = set(QStringLiteral("lineBreakMode"), code.lineBreakFoundationString());
    const CodeText shadowColor = ios ? set(QStringLiteral("shadowColor"), code.shadowColorString()) : std::nullopt;
    const CodeText shadowOffset = ios ? set(QStringLiteral("shadowOffset"), code.shadowOffsetString()) : std::nullopt;
    const CodeText lines =
        set(ios ? QStringLiteral("numberOfLines") : QStringLiteral("maximumNumberOfLines"), code.numberOfLinesString());

    // The declaration goes first because every later statement names the control. Entries may be
    // empty, for example the shadows on macOS, so the list holds optional texts.
    std::vector<CodeText> list{declaration};
    // Plain text is set through the control's own text, font and colour properties; otherwise
    // those travel inside an attributed string.
    if (layer.useNormalText()) {
        const QString textProperty = ios ? QStringLiteral("text") : label ? QStringLiteral("stringValue") : QStringLiteral("string");
        list.push_back(set(textProperty, code.textLayerString()));
        list.push_back(set(QStringLiteral("font"), code.text_fontWithNameWithSize()));
        list.push_back(set(QStringLiteral("textColor"), code.foregroundColorString()));
        list.push_back(alignment);
        if (!ios && !swift) {
            list.push_back(fill(QStringLiteral("[%@ setDrawsBackground:NO];"), {control}));
            // Only the text field gets this line, because NSTextView has no bordered property.
            if (label)
                list.push_back(fill(QStringLiteral("[%@ setBordered:NO];"), {control}));
            list.push_back(fill(QStringLiteral("[%@ setEditable:NO];"), {control}));
        }
    } else {
        const QString attributes = code.textAttributesVarName();
        QString attributesDeclaration;
        if (swift) {
            attributesDeclaration = fill(QStringLiteral("let %@ = %@"), {attributes, code.textAttributesString()});
        } else {
            attributesDeclaration = g_.declareStringWithClassName(QStringLiteral("NSDictionary* "), attributes, code.textAttributesString());
        }
        // The same identifier is declared by attributedTextLayerStringWithAttributesNamed below,
        // so the setting must use this name and no literal of its own.
        const QString attributed = code.attributedTextVarName();
        QString setting;
        // An NSTextView takes attributed text through its text storage, which is optional in
        // Swift, hence the "?." in that form.
        if (ios)
            setting = set(QStringLiteral("attributedText"), attributed).value_or(QString());
        else if (label)
            setting = set(QStringLiteral("attributedStringValue"), attributed).value_or(QString());
        else
            setting = swift ? fill(QStringLiteral("%@.textStorage?.setAttributedString(%@)"), {control, attributed})
                            : fill(QStringLiteral("[%@.textStorage setAttributedString:%@];"), {control, attributed});
        // Line count, line break mode and shadow are written for labels; a text view skips them.
        if (label) {
            list.push_back(lines);
            list.push_back(lineBreak);
            list.push_back(shadowColor);
            list.push_back(shadowOffset);
        }
        // These three depend on each other in this order: the attributes dictionary, the
        // attributed string built from it, and the statement that hands the string to the control.
        list.push_back(attributesDeclaration);
        list.push_back(code.attributedTextLayerStringWithAttributesNamed(attributes));
        list.push_back(setting);
        // Attributed text brings its own paragraph style: the alignment comes after it, or the
        // control would show the text left-aligned.
        list.push_back(alignment);
    }
    return g_.createArrayWithouNil(list).join(u'\n');
}

// Writes a declaration of the view followed by block animations for the timelines that own the
// given keyframe attributes. With no animation text the result is the declaration and a trailing
// line break.
QString ZVSceneCodeWriter::generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(
    ZVPathGroup& layer, const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes) {
    // The flag is put back by hand further down, not by a guard object, so a return added in
    // between would leave the generator in copy mode.
    const bool wasCopy = g_.isSelectionCopy();
    g_.setAsSelectionCopy(true);
    ZVLayerCode code(g_, layer);
    ZVViewAnimationCode::Timelines timelines;
    // Null attributes, and attributes no longer owned by a timeline, are passed over; each
    // remaining timeline is paired with its enabled state.
    for (const auto& attribute : attributes)
        if (attribute)
            if (const auto timeline = attribute->ownerTimeline())
                timelines.push_back({timeline, timeline->enabled()});
    QString text = fill(QStringLiteral("%@* %@;"), {g_.viewClassTypeText().value_or(QString()), code.varMethodName()});
    if (g_.isSwiftLanguage())
        text = fill(QStringLiteral("var %@: %@!"), {code.varMethodName(), g_.viewClassTypeText().value_or(QString())});
    // Must be generated while the copy flag is still set, so the restore comes after it.
    const CodeText animations = ZVViewAnimationCode(g_, layer, nullptr).UIViewAnimationStringForTimelines(timelines);
    g_.setAsSelectionCopy(wasCopy);
    return text + u'\n' + animations.value_or(QString());
}
