// A text layer's own statements: its string (or attributed string), font, size, wrapping,
// truncation, alignment, colour and contents scale; the constant texts of a copy as a label or
// text view; and the attributes dictionary of rich text.
//
// Text and font names reach the code only as escaped literals; the variables the layer
// declares (its text, attributed text and attributes) come from the identifier table.
#include "codeemit/ZVLayerCode.h"

#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/AttributedString.h"

#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// Compares the whole family name without regard to case; a longer name that merely contains these
// words does not count as the system font.
bool isSystemFamily(const QString& family) { return family.compare(QStringLiteral("san francisco"), Qt::CaseInsensitive) == 0; }

// The platform's nine system font weights, by the words a font type name uses for them.
struct Weight {
    // Up to four spellings in lower case without spaces or hyphens, the form weightOfTypeName
    // reduces a type name to. Unused slots are null.
    const char* words[4];
    const char* name; // the constant's suffix: UIFontWeight<Name>, UIFont.Weight.<name>
};
// Entries are compared as whole words, so their order does not matter: "ultralight" cannot be
// taken for "light".
const Weight kWeights[] = {
    {{"ultralight", "extralight", "hairline", nullptr}, "UltraLight"},
    {{"thin", nullptr, nullptr, nullptr}, "Thin"},
    {{"light", nullptr, nullptr, nullptr}, "Light"},
    {{"regular", "normal", "book", "roman"}, "Regular"},
    {{"medium", nullptr, nullptr, nullptr}, "Medium"},
    {{"semibold", "demibold", nullptr, nullptr}, "Semibold"},
    {{"bold", nullptr, nullptr, nullptr}, "Bold"},
    {{"heavy", "extrabold", "ultrabold", nullptr}, "Heavy"},
    {{"black", nullptr, nullptr, nullptr}, "Black"},
};

// The weight named by a type name ("Semibold Italic", "Ultra Light"), Regular for none; whether
// it is italic.
QString weightOfTypeName(const QString& typeName, bool* italic) {
    // "Semibold Italic" becomes "semibolditalic", sets the italic flag, and is cut to "semibold",
    // which gives Semibold. "Ultra-Light" becomes "ultralight" and gives UltraLight. "Italic"
    // alone leaves nothing and gives Regular with the flag set. Any extra word, as in "Condensed
    // Bold", prevents a match and also ends at Regular.
    QString words = typeName.toLower();
    *italic = words.contains(QStringLiteral("italic")) || words.contains(QStringLiteral("oblique"));
    words.remove(QStringLiteral("italic"));
    words.remove(QStringLiteral("oblique"));
    words.remove(u' ');
    words.remove(u'-');
    // The loop visits all four slots of an entry, so the null check must come before the
    // comparison.
    for (const Weight& w : kWeights)
        for (const char* word : w.words)
            if (word && words == QLatin1String(word))
                return QString::fromLatin1(w.name);
    return QStringLiteral("Regular");
}

// Indexed by the layer's truncation mode. Slot 0 is null and stands for no truncation, so the
// index has to be checked to be 1 to 3 first.
const char* const kTruncation[] = {nullptr, "kCATruncationStart", "kCATruncationEnd", "kCATruncationMiddle"};
// Indexed by the layer's alignment, 0 to 4. textAlignmentFoundationString uses the same numbering,
// so the order here and in its tables must agree.
const char* const kAlignment[] = {"kCAAlignmentLeft", "kCAAlignmentCenter", "kCAAlignmentRight", "kCAAlignmentJustified",
                                  "kCAAlignmentNatural"};

} // namespace

// ---- Names of the text variables ----

QString ZVLayerCode::textVarName() const {
    // The second argument tells this variable apart from the layer's other text variables. A layer
    // variable "title" proposes "titleText".
    return g_.identifierForObject(&l_, QStringLiteral("text"), varMethodName() + QStringLiteral("Text"), QStringLiteral("text"));
}

QString ZVLayerCode::attributedTextVarName() const {
    return g_.identifierForObject(&l_, QStringLiteral("attributedText"), varMethodName() + QStringLiteral("AttributedText"),
                                  QStringLiteral("attributedText"));
}

// The proposed name ends in "Attributes", not "TextAttributes": "title" proposes
// "titleAttributes".
QString ZVLayerCode::textAttributesVarName() const {
    return g_.identifierForObject(&l_, QStringLiteral("textAttributes"), varMethodName() + QStringLiteral("Attributes"),
                                  QStringLiteral("textAttributes"));
}

// ---- Property emitters ----

CodeText ZVLayerCode::textLayerString() const {
    // The whole text escaped, not only its line feeds: a quote or backslash in the text would
    // end the literal.
    const QString value = g_.stringFromText(l_.text());
    // The two forms most emitters here share: in statement form a complete assignment to the
    // layer's property, otherwise just the value, which a caller can place in a statement of its
    // own.
    return statementForm() ? setPropertyString(QStringLiteral("string"), value) : CodeText(value);
}

// Inserts both arguments as they stand, so they must already be code, such as variable names. The
// result is an expression without a semicolon.
QString ZVLayerCode::attributedString_InitWithString(const QString& text, const QString& attributes) const {
    return isSwift() ? fill(QStringLiteral("NSAttributedString(string: %@, attributes: %@)"), {text, attributes})
                     : fill(QStringLiteral("[[NSAttributedString alloc] initWithString:%@ attributes:%@]"), {text, attributes});
}

// Writes two declarations, the text and the attributed string made from it. The attributes
// variable is only named here; the caller has to declare it earlier in the output, or the
// generated code refers to an unknown name.
CodeText ZVLayerCode::attributedTextLayerStringWithAttributesNamed(const QString& attributesName) const {
    const QString text = textVarName();
    const QString attributed = attributedTextVarName();
    QString first = g_.declareStringWithClassName(isSwift() ? QString() : QStringLiteral("NSString *"), text,
                                                  g_.stringFromText(l_.text()));
    QString second = g_.declareStringWithClassName(isSwift() ? QString() : QStringLiteral("NSAttributedString *"), attributed,
                                                   attributedString_InitWithString(text, attributesName));
    // Swift constants: nothing mutates them.
    for (QString* d : {&first, &second})
        if (isSwift() && d->startsWith(QStringLiteral("var ")))
            d->replace(0, 4, QStringLiteral("let "));
    QString value = first + u'\n' + second;
    // In statement form the layer's string is assigned as well. A copy to a control uses the bare
    // form and assigns the attributed string to the control itself.
    if (statementForm())
        value += fill(QStringLiteral("\n%@.string = %@%@"), {varName(), attributed, isSwift() ? QString() : QStringLiteral(";")});
    return value;
}

// Returns an expression for the system font in the weight the layer's type name asks for. The size
// arrives as finished text, so each caller decides how the number is written.
QString ZVLayerCode::systemFontCall(const QString& size) const {
    const QString fontClass = isIOS() ? QStringLiteral("UIFont") : QStringLiteral("NSFont");
    bool italic = false;
    const QString weight = weightOfTypeName(l_.fontTypeName(), &italic);
    ZTCodeGenerator& lang = g_.curLang();
    // Italic comes as its own call (UIKit only, regular weight); every weight as a weight
    // constant, which the platform has for each of its nine weights.
    if (weight == QStringLiteral("Regular")) {
        // For regular weight the italic method is chosen on iOS only; on macOS a regular italic
        // uses the plain call, since NSFont has no such method.
        const QString method = italic && isIOS() ? QStringLiteral("italicSystemFontOfSize:") : QStringLiteral("systemFontOfSize:");
        return lang.callMethodStringUsingCallerVar(fontClass, {size}, method, ZTCodeOptionNoSemicolon);
    }
    QString weightText;
    // The newer Swift form lowers just the first letter: "UltraLight" gives
    // UIFont.Weight.ultraLight, while the other forms give UIFontWeightUltraLight.
    if (useSwift4())
        weightText = fontClass + QStringLiteral(".Weight.") + weight.left(1).toLower() + weight.mid(1);
    else
        weightText = fontClass + QStringLiteral("Weight") + weight;
    // The two arguments fill the two parts of the selector in order. The semicolon is left off
    // because the call is always embedded in a larger expression.
    return lang.callMethodStringUsingCallerVar(fontClass, {size, weightText}, QStringLiteral("systemFontOfSize:weight:"),
                                               ZTCodeOptionNoSemicolon);
}

CodeText ZVLayerCode::fontString() const {
    // The bare form is the plain font name, neither quoted nor escaped, so it is not yet a literal
    // for generated code.
    if (!statementForm())
        return l_.fontName();
    QString value;
    // A text layer's font property accepts a font name or a font object. Ordinary families are
    // written as a quoted name; the system font is written as a font object from the system font
    // call.
    if (!isSystemFamily(l_.fontFamilyName())) {
        // The property has a Core Foundation type, so Objective-C needs a bridging cast from the
        // string object; newer Swift says the same with "as CFTypeRef".
        if (!isSwift())
            value = QStringLiteral("(__bridge CFTypeRef)") + codegen::objcStringLiteral(l_.fontName());
        else if (useSwift4())
            value = codegen::swiftStringLiteral(l_.fontName()) + QStringLiteral(" as CFTypeRef");
        else
            value = codegen::swiftStringLiteral(l_.fontName());
    } else {
        const QString call = systemFontCall(codegen::integerText(l_.fontSize()));
        value = isSwift() ? call : QStringLiteral("(__bridge CFTypeRef)") + call;
    }
    return setPropertyString(QStringLiteral("font"), value);
}

CodeText ZVLayerCode::fontSizeString() const {
    const QString value = codegen::integerText(l_.fontSize());
    return statementForm() ? setPropertyString(QStringLiteral("fontSize"), value) : CodeText(value);
}

CodeText ZVLayerCode::textWrappedString() const {
    // An unwrapped layer needs no statement, because a text layer does not wrap by default.
    if (!l_.wrapped())
        return std::nullopt;
    const QString value = boolString(true);
    if (!statementForm())
        return value;
    // Newer Swift puts "is" before the names of Boolean properties, so the same property has two
    // spellings.
    return setPropertyString(useSwift4() ? QStringLiteral("isWrapped") : QStringLiteral("wrapped"), value);
}

CodeText ZVLayerCode::textTruncateString() const {
    const int mode = l_.textTruncationMode();
    // Mode 0 writes nothing, which leaves the layer at its default of no truncation. The check
    // also keeps the table index in range: mode 3 reads kCATruncationMiddle, mode 4 is refused.
    if (mode < 1 || mode > 3)
        return std::nullopt;
    const QString value = constantName(QString::fromLatin1(kTruncation[mode]), QStringLiteral("kCATruncation"));
    return statementForm() ? fill(QStringLiteral("%@.truncationMode = %@;"), {varName(), value}) : value;
}

CodeText ZVLayerCode::textAlignmentString() const {
    const auto alignment = l_.textAlignment();
    // Unlike the control version, 0 is accepted: a text layer defaults to natural alignment, so
    // left has to be written out or right-to-left text could end up on the other side.
    if (alignment < 0 || alignment > 4)
        return std::nullopt;
    const QString value = constantName(QString::fromLatin1(kAlignment[alignment]), QStringLiteral("kCAAlignment"));
    return statementForm() ? fill(QStringLiteral("%@.alignmentMode = %@;"), {varName(), value}) : value;
}

CodeText ZVLayerCode::foregroundColorString() const {
    // A property bound to the layer's fill colour wins over the colour itself, so the generated
    // code follows the property; the literal colour is used when there is no binding.
    QString value = g_.propertyStringFromBindPropertyOwner(&l_, QStringLiteral("fillColor")).value_or(colorText(l_.fillColor()));
    // The bare form stays a platform colour object, as a control's textColor needs. Only the layer
    // assignment below converts it to a Core Graphics colour.
    if (!statementForm())
        return value;
    return fill(isSwift() ? QStringLiteral("%@.foregroundColor = %@.cgColor") : QStringLiteral("%@.foregroundColor = %@.CGColor;"),
                {varName(), value});
}

// Always a complete statement, whatever the form, so it does not suit a caller that wants bare
// values. Without it a text layer keeps a scale of 1 and its text looks blurred on a
// high-resolution screen.
CodeText ZVLayerCode::contentsScaleString() const {
    QString format;
    if (isIOS())
        format = !isSwift() ? QStringLiteral("%@.contentsScale = [[UIScreen mainScreen] scale];")
                 : useSwift4() ? QStringLiteral("%@.contentsScale = UIScreen.main.scale")
                               : QStringLiteral("%@.contentsScale = UIScreen.mainScreen().scale");
    else
        // A window may have no screen yet: fall back to 1 rather than force the optional.
        format = !isSwift() ? QStringLiteral("%@.contentsScale = [[NSScreen mainScreen] backingScaleFactor];")
                 : useSwift4() ? QStringLiteral("%@.contentsScale = NSScreen.main?.backingScaleFactor ?? 1")
                               : QStringLiteral("%@.contentsScale = NSScreen.mainScreen()!.backingScaleFactor");
    return fill(format, {varName()});
}

// ---- Constant texts of a copy as a label or text view ----

QString ZVLayerCode::text_fontWithName(const QString& name, const QString& size) const {
    // Quotes and escapes the name itself, so it takes the raw font name; the size must already be
    // code text.
    const QString fontClass = isIOS() ? QStringLiteral("UIFont") : QStringLiteral("NSFont");
    return isSwift() ? fill(QStringLiteral("%@(name:%@, size:%@)"), {fontClass, codegen::swiftStringLiteral(name), size})
                     : fill(QStringLiteral("[%@ fontWithName:%@ size:%@]"), {fontClass, codegen::objcStringLiteral(name), size});
}

QString ZVLayerCode::platformFontExpression() const {
    const QString size = valueText().stringFoundationValFromNumber(double(l_.fontSize()), 1);
    // The system font needs no lookup by name and so no fallback.
    if (isSystemFamily(l_.fontFamilyName()))
        return systemFontCall(size);
    // A font that is not installed where the code runs answers nil: the system font stands in.
    const QString fallback = systemFontCall(size);
    // The fallback comes from the same type name, so a missing bold font is replaced by the bold
    // system font. Both languages test for nil with their own operator, and in Swift that also
    // turns the optional font into a plain one. The parentheses keep the expression whole wherever
    // it is inserted.
    return isSwift() ? fill(QStringLiteral("(%@ ?? %@)"), {text_fontWithName(l_.fontName(), size), fallback})
                     : fill(QStringLiteral("(%@ ?: %@)"), {text_fontWithName(l_.fontName(), size), fallback});
}

QString ZVLayerCode::text_fontWithNameWithSize() const { return platformFontExpression(); }

CodeText ZVLayerCode::textAlignmentFoundationString() const {
    const auto alignment = l_.textAlignment();
    // Left alignment (0) yields no value here, so the control gets no alignment from it. The blank
    // first slot of each table below is therefore never read and only keeps the indexes equal to
    // the layer's numbers.
    if (alignment < 1 || alignment > 4)
        return std::nullopt;
    // The Swift forms begin with a dot and rely on the property's type to complete them, so they
    // only work where that type is known.
    static const char* const swiftOld[] = {"", ".Center", ".Right", ".Justified", ".Natural"};
    static const char* const swiftNew[] = {"", ".center", ".right", ".justified", ".natural"};
    static const char* const iOS[] = {"", "NSTextAlignmentCenter", "NSTextAlignmentRight", "NSTextAlignmentJustified",
                                      "NSTextAlignmentNatural"};
    static const char* const macOS[] = {"", "NSCenterTextAlignment", "NSRightTextAlignment", "NSJustifiedTextAlignment",
                                        "NSNaturalTextAlignment"};
    // Swift is decided before the platform, as its spelling is the same on both. Alignment 2 gives
    // ".right" in newer Swift, ".Right" in older Swift, NSTextAlignmentRight for iOS and
    // NSRightTextAlignment for macOS.
    const char* const* table = isSwift() ? (useSwift4() ? swiftNew : swiftOld) : isIOS() ? iOS : macOS;
    return QString::fromLatin1(table[alignment]);
}

CodeText ZVLayerCode::lineBreakFoundationString() const {
    const int mode = l_.textTruncationMode();
    // Truncation at the end is a label's default on iOS and is not written. This check comes
    // before the wrapping one, so a wrapped layer with mode 2 gets no line break mode either.
    if (mode == 2)
        return std::nullopt;
    QString name;
    // Wrapping wins over the remaining modes: a wrapped layer with mode 3 gives CharWrapping, an
    // unwrapped one TruncatingMiddle.
    if (l_.wrapped())
        name = QStringLiteral("CharWrapping");
    else if (mode == 0)
        name = QStringLiteral("Clipping");
    else if (mode == 1)
        name = QStringLiteral("TruncatingHead");
    else if (mode == 3)
        name = QStringLiteral("TruncatingMiddle");
    else
        return std::nullopt;
    // The shared word gets its prefix last: Clipping becomes NSLineBreakByClipping, ".byClipping"
    // or ".ByClipping".
    if (!isSwift())
        return QStringLiteral("NSLineBreakBy") + name;
    return (useSwift4() ? QStringLiteral(".by") : QStringLiteral(".By")) + name;
}

// Estimates the line count by measuring the attributed text inside the layer's size and dividing
// the height by the font size.
CodeText ZVLayerCode::numberOfLinesString() const {
    // The size check also protects the division below from zero.
    if (l_.text().isEmpty() || l_.fontSize() <= 0)
        return std::nullopt;
    // The line fragment option makes the measurement cover several lines instead of a single one.
    const cg::Rect bounds = l_.attributedText().boundingRectWithSize(
        {l_.width(), l_.height()}, cg::kStringDrawingUsesLineFragmentOrigin | cg::kStringDrawingUsesFontLeading);
    // Rounded up, so a height of 48 at size 20 is 2.4 and gives 3. The small subtraction absorbs
    // floating-point noise: a quotient of 3.0000000005 stays 3 instead of becoming 4.
    const double lines = std::ceil(bounds.size.height / double(l_.fontSize()) - 1e-9);
    // Written as a negated comparison so that a result that is not a number is refused too.
    if (!(lines > 0))
        return std::nullopt;
    return codegen::gText(lines, 5);
}

// ---- The attributes dictionary of rich text ----

bool ZVLayerCode::coreTextAttributeForm() const {
    // True when colours in the dictionary have to be Core Graphics colours: Objective-C on iOS,
    // unless the option for platform text attributes is set, as it is during a copy to a text
    // control.
    return g_.languageType() == ZVCodeLanguageObjC && isIOS() && !(g_.attributeOptions() & ZVCodeAttributeUIKitTextAttributes);
}

// Joins the entries that have a value, in a fixed order. The font and foreground colour entries
// always have one, so the dictionary is never empty; that matters in Swift, where an empty "[]" is
// not a dictionary literal.
QString ZVLayerCode::textAttributesString() const {
    const QStringList entries = g_.createStringArrayWithouNil(
        {textFontAttributeString(), textForegroundColorAttributeString(), textStrokeWidthAttributeString(),
         textStrokeColorAttributeString(), textUndelineStyleAttributeString(), textUnderlineColorAttributeString(),
         textKerningAttributeString(), textLigatureAttributeString(), textWritingDirectionAttributeString()});
    const QString joined = entries.join(QStringLiteral(", \n\t"));
    if (!isSwift())
        return fill(QStringLiteral("@{%@}"), {joined});
    // The values have different types, so Swift needs the type spelled out; the key type depends
    // on the language version.
    return u'[' + joined + u']' +
           (useSwift4() ? QStringLiteral(" as [NSAttributedString.Key : Any]") : QStringLiteral(" as [String : Any]"));
}

CodeText ZVLayerCode::textFontAttributeString() const {
    return (useSwift4() ? QStringLiteral(".font") : QStringLiteral("NSFontAttributeName")) + QStringLiteral(": ") +
           platformFontExpression();
}

CodeText ZVLayerCode::textForegroundColorAttributeString() const {
    const QString color = colorText(l_.fillColor());
    if (useSwift4())
        return QStringLiteral(".foregroundColor: ") + color;
    // In this form both sides change together: the key is passed through the identifier cast and
    // the value becomes a Core Graphics colour.
    if (coreTextAttributeForm())
        return stringWithIdIfNotSwift(QStringLiteral("NSForegroundColorAttributeName")) + QStringLiteral(": ") +
               valueText().stringCGFromColor(color);
    return QStringLiteral("NSForegroundColorAttributeName: ") + color;
}

CodeText ZVLayerCode::textStrokeWidthAttributeString() const {
    // Zero means no stroke, so the key is left out. Negative widths are written too; the platform
    // reads them as stroke and fill together.
    if (l_.textStrokeWidth() == 0)
        return std::nullopt;
    return (useSwift4() ? QStringLiteral(".strokeWidth") : QStringLiteral("NSStrokeWidthAttributeName")) + QStringLiteral(": ") +
           stringFromNumber(l_.textStrokeWidth());
}

CodeText ZVLayerCode::textStrokeColorAttributeString() const {
    // Without a stroke the colour has no use, and text is stroked in its foreground colour when no
    // stroke colour is given, so an equal colour would add nothing.
    if (l_.textStrokeWidth() == 0 || l_.textStrokeColor() == l_.fillColor())
        return std::nullopt;
    const QString color = colorText(l_.textStrokeColor());
    if (useSwift4())
        return QStringLiteral(".strokeColor: ") + color;
    if (coreTextAttributeForm()) {
        // This key is declared by CoreText, so the generator is told of the framework only in the
        // branch that names it.
        g_.noteFrameworkUsed(QStringLiteral("CoreText"));
        return stringWithIdIfNotSwift(QStringLiteral("kCTStrokeColorAttributeName")) + QStringLiteral(": ") +
               valueText().stringCGFromColor(color);
    }
    return QStringLiteral("NSStrokeColorAttributeName: ") + color;
}

CodeText ZVLayerCode::textUndelineStyleAttributeString() const {
    const int style = l_.textUnderlineStyle();
    // Styles outside 1 to 3 write no underline entry at all, whereas a bad pattern below only
    // falls back to solid, so the underline itself survives.
    if (style < 1 || style > 3)
        return std::nullopt;
    const int pattern = l_.textUnderlinePattern() >= 0 && l_.textUnderlinePattern() <= 4 ? l_.textUnderlinePattern() : 0;
    static const char* const styles[] = {"", "Single", "Thick", "Double"};
    static const char* const patterns[] = {"Solid", "Dot", "Dash", "DashDot", "DashDotDot"};
    const QString styleWord = QString::fromLatin1(styles[style]);
    const QString patternWord = QString::fromLatin1(patterns[pattern]);
    const QString key = useSwift4() ? QStringLiteral(".underlineStyle") : QStringLiteral("NSUnderlineStyleAttributeName");
    QString value;
    // Constants joined by "|" are used in Objective-C and in older Swift for macOS; the other
    // Swift cases combine raw values of enumeration members.
    const bool constantForm = !isSwift() || (!useSwift4() && !isIOS());
    if (constantForm) {
        value = QStringLiteral("NSUnderlineStyle") + styleWord + QStringLiteral(" | NSUnderlinePattern") + patternWord;
        // Dictionary values must be objects in Objective-C, so the number is boxed. Style 1 with
        // pattern 2 gives @(NSUnderlineStyleSingle | NSUnderlinePatternDash).
        if (!isSwift())
            value = fill(QStringLiteral("@(%@)"), {value});
    } else {
        // The enumeration forms have no member for the solid pattern, whose value is 0: the style
        // alone says it.
        const auto member = [&](const QString& word) { return fill(QStringLiteral("NSUnderlineStyle.%@.rawValue"), {word}); };
        // Style 1 with pattern 2 gives NSUnderlineStyle.single.rawValue |
        // NSUnderlineStyle.patternDash.rawValue here, and the members StyleSingle and PatternDash
        // in the older form.
        if (useSwift4()) {
            value = member(styleWord.toLower());
            if (pattern != 0)
                value += QStringLiteral(" | ") + member(QStringLiteral("pattern") + patternWord);
        } else {
            value = member(QStringLiteral("Style") + styleWord);
            if (pattern != 0)
                value += QStringLiteral(" | ") + member(QStringLiteral("Pattern") + patternWord);
        }
    }
    return key + QStringLiteral(": ") + value;
}

CodeText ZVLayerCode::textUnderlineColorAttributeString() const {
    // An underline without its own colour is drawn in the text's colour, so an equal colour is
    // left out, as is the colour of an underline that does not exist.
    if (l_.textUnderlineStyle() == 0 || l_.textUnderlineColor() == l_.fillColor())
        return std::nullopt;
    const QString color = colorText(l_.textUnderlineColor());
    if (useSwift4())
        return QStringLiteral(".underlineColor: ") + color;
    if (coreTextAttributeForm()) {
        g_.noteFrameworkUsed(QStringLiteral("CoreText"));
        return stringWithIdIfNotSwift(QStringLiteral("kCTUnderlineColorAttributeName")) + QStringLiteral(": ") +
               valueText().stringCGFromColor(color);
    }
    return QStringLiteral("NSUnderlineColorAttributeName: ") + color;
}

CodeText ZVLayerCode::textKerningAttributeString() const {
    // Only exactly zero is left out; negative kerning, which tightens the text, is written like
    // any other value.
    if (l_.textKerning() == 0)
        return std::nullopt;
    // Kerning is a fraction of a point: three fraction digits keep 0.5 from becoming 0.
    return (useSwift4() ? QStringLiteral(".kern") : QStringLiteral("NSKernAttributeName")) + QStringLiteral(": ") +
           stringFromNumber(l_.textKerning());
}

CodeText ZVLayerCode::textLigatureAttributeString() const {
    // 1 is the platform's default, the standard ligatures. 0 turns them off and so has to be
    // written.
    if (l_.textLigature() == 1)
        return std::nullopt;
    return (useSwift4() ? QStringLiteral(".ligature") : QStringLiteral("NSLigatureAttributeName")) + QStringLiteral(": ") +
           stringFromIntegerToObject(l_.textLigature());
}

CodeText ZVLayerCode::textWritingDirectionAttributeString() const {
    const int direction = l_.textDirection();
    // The number carries two choices: 1 and 3 run left to right, 2 and 4 right to left; 1 and 2
    // embed, 3 and 4 override. Anything else writes no entry.
    if (direction < 1 || direction > 4)
        return std::nullopt;
    const bool leftToRight = direction == 1 || direction == 3;
    const bool embedding = direction == 1 || direction == 2;
    QString directionPart, formatPart;
    // Worked out before the branches because older Swift for macOS uses the same constant names as
    // Objective-C.
    const QString objcFormat = embedding ? QStringLiteral("NSTextWritingDirectionEmbedding") : QStringLiteral("NSTextWritingDirectionOverride");
    if (!isSwift()) {
        directionPart = leftToRight ? QStringLiteral("NSWritingDirectionLeftToRight") : QStringLiteral("NSWritingDirectionRightToLeft");
        formatPart = objcFormat;
    } else if (!useSwift4()) {
        directionPart = leftToRight ? QStringLiteral("NSWritingDirection.LeftToRight.rawValue")
                                    : QStringLiteral("NSWritingDirection.RightToLeft.rawValue");
        formatPart = isIOS() ? (embedding ? QStringLiteral("NSTextWritingDirection.Embedding.rawValue")
                                          : QStringLiteral("NSTextWritingDirection.Override.rawValue"))
                             : objcFormat;
    } else {
        directionPart = leftToRight ? QStringLiteral("NSWritingDirection.leftToRight.rawValue")
                                    : QStringLiteral("NSWritingDirection.rightToLeft.rawValue");
        // Newer Swift has the format type on both platforms.
        formatPart = embedding ? QStringLiteral("NSWritingDirectionFormatType.embedding.rawValue")
                               : QStringLiteral("NSWritingDirectionFormatType.override.rawValue");
    }
    // Direction and format are combined into one number. Direction 4 in Objective-C gives
    // @(NSWritingDirectionRightToLeft | NSTextWritingDirectionOverride).
    QString element = directionPart + QStringLiteral(" | ") + formatPart;
    if (!isSwift())
        element = fill(QStringLiteral("@(%@)"), {element});
    // The attribute's value is an array of numbers, one per nested level, so even this single
    // element is wrapped in an array.
    return (useSwift4() ? QStringLiteral(".writingDirection") : QStringLiteral("NSWritingDirectionAttributeName")) +
           QStringLiteral(": ") + g_.stringFromStringsInArray({element});
}
