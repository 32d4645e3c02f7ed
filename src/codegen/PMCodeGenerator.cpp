/*
 * Holds the state shared by one run of code generation: settings published as properties, the
 * number precision, the variable names already given out and the growing output text. The
 * precision is read from the user defaults at construction and then follows changes to them. Names
 * come from two containers that are filled together and must be cleared together before a new run.
 * The append helpers only add to the end of one buffer, and the brace helpers also keep a running
 * depth. Colouring is separate: it works on a finished attributed text passed in by the caller and
 * leaves the generator unchanged.
 */
#include "codegen/PMCodeGenerator.h"

#include "codegen/CodeColoringRules.h"

#include "foundation/ColorHexString.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/StringHelpers.h"
#include "platform/ns/UserDefaults.h"

#include <QTextBoundaryFinder>

#include <algorithm>

NS_DEFINE_CLASS(PMCodeGenerator, ns::Object) {
    // A generator belongs to its canvas: never made by decoding an archive.
    cls.abstract();
    // Each key equals the string its setter passes to setProperty, so rename both together.
    // Pointers to virtual setters still reach a subclass's override.
    cls.property("codeType", &PMCodeGenerator::codeType, &PMCodeGenerator::setCodeType);
    cls.property("languageType", &PMCodeGenerator::languageType, &PMCodeGenerator::setLanguageType);
    cls.property("codeDrawType", &PMCodeGenerator::codeDrawType, &PMCodeGenerator::setCodeDrawType);
    cls.property("propertyDeclareType", &PMCodeGenerator::propertyDeclareType, &PMCodeGenerator::setPropertyDeclareType);
    cls.property("attributeDistanceType", &PMCodeGenerator::attributeDistanceType,
                 &PMCodeGenerator::setAttributeDistanceType);
    cls.property("useHexForColorString", &PMCodeGenerator::useHexForColorString,
                 &PMCodeGenerator::setUseHexForColorString);
    cls.property("useSwiftVersionAlternate", &PMCodeGenerator::useSwiftVersionAlternate,
                 &PMCodeGenerator::setUseSwiftVersionAlternate);
    cls.property("useSpriteKitOrigin", &PMCodeGenerator::useSpriteKitOrigin, &PMCodeGenerator::setUseSpriteKitOrigin);
    cls.property("useSinglePathOnly", &PMCodeGenerator::useSinglePathOnly, &PMCodeGenerator::setUseSinglePathOnly);
    cls.property("decimalPlace", &PMCodeGenerator::decimalPlace, &PMCodeGenerator::setDecimalPlace);
    cls.property("codeOrigin", &PMCodeGenerator::codeOrigin, &PMCodeGenerator::setCodeOrigin);
    cls.property("codeOriginHeight", &PMCodeGenerator::codeOriginHeight, &PMCodeGenerator::setCodeOriginHeight);
}

PMCodeGenerator::PMCodeGenerator(std::shared_ptr<ns::UserDefaults> defaults)
    : defaults_(defaults ? std::move(defaults) : ns::UserDefaults::standardUserDefaults()) {
    // Only a stored value replaces the initial 3 digits; an unset key leaves them alone.
    if (defaults_->objectForKey(kDecimalPointDefaultsKey).kind() != ns::ValueKind::Nil)
        setDecimalPlace(defaults_->integerForKey(kDecimalPointDefaultsKey));
    // The callback holds a bare `this`, so the observation is kept as a member rather than shared
    // out. It goes through the virtual userDefaultDidChange, which lets a subclass react to the
    // same change.
    decimalPointObservation_ =
        defaults_->observe(kDecimalPointDefaultsKey, ns::ObservingOptionNew,
                           [this](const QString& key, ns::Object*, const ns::Change& change) {
                               userDefaultDidChange(key, change.newValue);
                           });
}

PMCodeGenerator::~PMCodeGenerator() = default;

// Out-of-range input is clamped, not refused: -5 becomes 0 and 100 becomes 40. This also keeps the
// narrowing to int in numberText lossless.
void PMCodeGenerator::setDecimalPlace(std::int64_t v) {
    // The formatter keeps 0 to 40 digits; generated code never needs more.
    setProperty(decimalPlace_, std::clamp<std::int64_t>(v, 0, 40), QStringLiteral("decimalPlace"));
}

void PMCodeGenerator::userDefaultDidChange(const QString& key, const ns::Value& newValue) {
    // Removing the default brings back 3, the same value as the member's initialiser.
    if (key == kDecimalPointDefaultsKey)
        setDecimalPlace(newValue.kind() == ns::ValueKind::Nil ? 3 : newValue.toInteger());
}

QString PMCodeGenerator::sharedNumberedVarName(const QString& rawName) {
    const QString name = sanitizedIdentifier(rawName, QStringLiteral("shape"));
    const QString key = lowercaseStringFirstWord(name);
    // A candidate is refused if this run already gave it out or if it is a reserved word, so both
    // branches below test every name before answering.
    auto taken = [this](const QString& n) { return handedOutNames_.count(n) > 0 || isReservedIdentifier(n); };
    auto it = usedVariableNames_.find(key);
    QString answer;
    if (it == usedVariableNames_.end()) {
        // The count is the last number tried, with 1 standing for the bare name. It stays 1 even
        // if the loop below adds a number, because later uses skip taken names anyway.
        usedVariableNames_[key] = 1;
        answer = key;
        // A shape literally named like an earlier numbered one ("rectangle2") numbers on.
        for (std::int64_t n = 2; taken(answer); ++n)
            answer = key + QString::number(n);
    } else {
        // After "rectangle2" and then "rectangle", a second "rectangle" starts at n = 1, finds
        // "rectangle2" taken and answers "rectangle3".
        std::int64_t n = it->second;
        do
            answer = name + QString::number(++n);
        while (taken(answer));
        // Storing the number reached, here 3, makes the next search start at 4.
        it->second = n;
    }
    handedOutNames_.insert(answer);
    return answer;
}

// "Rectangle12" is passed on as "Rectangle", so copies count on from the base name instead of
// growing to "Rectangle122". A name of digits only is passed on empty.
QString PMCodeGenerator::setupNumberedNameOfName(const QString& name) {
    qsizetype end = name.size();
    while (end > 0 && name[end - 1] >= u'0' && name[end - 1] <= u'9')
        --end;
    return sharedNumberedVarName(end < name.size() ? name.left(end) : name);
}

// Clearing only the counts would make a new run's first "rectangle" come out as "rectangle2",
// since the old name would still be taken.
void PMCodeGenerator::resetNumberedNames() {
    usedVariableNames_.clear();
    handedOutNames_.clear();
}

// An enterCount of 1 leaves one blank line after the string, as the first line feed only ends its
// line.
void PMCodeGenerator::appendStringToText(const QString& string, std::int64_t enterCount) {
    generatedText_ += string;
    generatedText_ += u'\n';
    appendEnterToTextCount(enterCount);
}

// Zero or a negative count adds nothing.
void PMCodeGenerator::appendEnterToTextCount(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        generatedText_ += u'\n';
}

void PMCodeGenerator::appendComment(const QString& string) {
    generatedText_ += QStringLiteral("//// ") + codegen::commentText(string) + u'\n';
}

// Text and depth change together, so pair each call with appendCloseBracket to bring the count
// back.
void PMCodeGenerator::appendOpenBracket() {
    generatedText_ += QStringLiteral("{\n");
    ++bracketCount_;
}

void PMCodeGenerator::appendCloseBracket() {
    generatedText_ += QStringLiteral("}\n");
    --bracketCount_;
}

// ---- Drawing code of shapes ----


// ---- Colouring ----

void PMCodeGenerator::setupAttributedString(codegen::CodeAttributedText& text) const {
    text.setRoleRuns(codegen::codeRoleRuns(text.string(), codegen::drawingCodeColorRules()),
                     codegen::CodeColorPalette::light());
    text.setFont(codegen::CodeAttributedText::kFontName, codegen::CodeAttributedText::kFontSize);
}

const QStringList& PMCodeGenerator::systemCodeColorStrings() {
    static const QStringList words = {
        QStringLiteral("NSBezierPath"),    QStringLiteral("UIBezierPath"),    QStringLiteral("moveToPoint"),
        QStringLiteral("lineToPoint"),     QStringLiteral("curveToPoint"),    QStringLiteral("addLineToPoint"),
        QStringLiteral("addCurveToPoint"), QStringLiteral("controlPoint1"),   QStringLiteral("controlPoint2"),
        QStringLiteral("CGRectMake"),      QStringLiteral("CGPoint"),         QStringLiteral("CGRect"),
    };
    return words;
}

const QStringList& PMCodeGenerator::userCodeColorStrings() {
    static const QStringList words = {
        QStringLiteral("ZTPointForRectAndAttributeWithFactor"), QStringLiteral("kRectUpperLeft"),
        QStringLiteral("kRectUpperRight"), QStringLiteral("kRectLowerLeft"), QStringLiteral("kRectLowerRight"),
    };
    return words;
}

// Collects all runs first and applies them in one call at the end; positions index the unchanged
// string.
void PMCodeGenerator::setupCodeAttributesForAttributedString(codegen::CodeAttributedText& text) const {
    const QString& string = text.string();
    std::vector<codegen::CodePaintRun> painted;
    static const cg::Color wordColor = *colorWithHexString(QStringLiteral("#853DAA"));
    static const cg::Color commentColor = *colorWithHexString(QStringLiteral("#118402"));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, string);
    qsizetype start = 0;
    for (qsizetype end = words.toNextBoundary(); end >= 0; end = words.toNextBoundary()) {
        // A segment can hold a colon between letters: "moveToPoint:p" is cut to "moveToPoint" and
        // painted 11 characters long. A segment starting with a colon becomes empty and is
        // skipped.
        QStringView word = QStringView(string).mid(start, end - start);
        const qsizetype colon = word.indexOf(u':');
        if (colon >= 0)
            word = word.left(colon);
        // The match is exact and case-sensitive, so "CGRect" does not cover "CGRectMake".
        if (!word.isEmpty() && systemCodeColorStrings().contains(word))
            painted.push_back({start, word.size(), wordColor});
        // Moves on from the uncut end, since the next segment begins at the boundary and not at
        // the colon.
        start = end;
    }
    qsizetype lineStart = 0;
    // For "a\n//b" the second line starts at 2 and ends at 5, giving a run of 3; lineStart then
    // becomes 6, past the size, and the loop stops.
    while (lineStart <= string.size()) {
        qsizetype lineEnd = string.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = string.size();
        // The slashes must be the line's first characters, so indented or trailing comments get no
        // run here.
        if (QStringView(string).mid(lineStart, lineEnd - lineStart).startsWith(u"//"))
            painted.push_back({lineStart, lineEnd - lineStart, commentColor});
        lineStart = lineEnd + 1;
    }
    text.paintColorRuns(painted);
}
