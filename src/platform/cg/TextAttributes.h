#pragma once
// The text attributes the application sets on attributed strings: the platform's attribute
// names (the strings its archives use), their values, and the paragraph style.
#include <QString>
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "platform/cg/Color.h"
#include "platform/cg/Font.h"
#include "platform/cg/Shadow.h"

namespace cg {

// The platform's alignment codes.
enum class TextAlignment { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
enum class LineBreakMode {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};
enum class WritingDirection { Natural = -1, LeftToRight = 0, RightToLeft = 1 };

// Underline and strikethrough style bits.
enum UnderlineStyle : std::int64_t {
    kUnderlineStyleNone = 0x00,
    kUnderlineStyleSingle = 0x01,
    kUnderlineStyleThick = 0x02,
    kUnderlineStyleDouble = 0x09,
    kUnderlinePatternSolid = 0x0000,
    kUnderlinePatternDot = 0x0100,
    kUnderlinePatternDash = 0x0200,
    kUnderlinePatternDashDot = 0x0300,
    kUnderlinePatternDashDotDot = 0x0400,
    kUnderlineByWord = 0x8000,
};

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    WritingDirection baseWritingDirection = WritingDirection::Natural;
    double lineSpacing = 0;
    double paragraphSpacing = 0;       // after the paragraph
    double paragraphSpacingBefore = 0; // above the paragraph
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    double tailIndent = 0;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;  // 0: no limit
    double lineHeightMultiple = 0; // 0: natural
    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
    static ParagraphStyle defaultParagraphStyle() { return {}; }
};

namespace attr {
inline const QString kFont = QStringLiteral("NSFont");
inline const QString kForegroundColor = QStringLiteral("NSColor");
inline const QString kBackgroundColor = QStringLiteral("NSBackgroundColor");
inline const QString kParagraphStyle = QStringLiteral("NSParagraphStyle");
inline const QString kStrokeWidth = QStringLiteral("NSStrokeWidth");      // percent of the font size
inline const QString kStrokeColor = QStringLiteral("NSStrokeColor");
inline const QString kUnderlineStyle = QStringLiteral("NSUnderline");
inline const QString kUnderlineColor = QStringLiteral("NSUnderlineColor");
inline const QString kStrikethroughStyle = QStringLiteral("NSStrikethrough");
inline const QString kStrikethroughColor = QStringLiteral("NSStrikethroughColor");
inline const QString kKern = QStringLiteral("NSKern");
inline const QString kLigature = QStringLiteral("NSLigature");
inline const QString kWritingDirection = QStringLiteral("NSWritingDirection");  // array of one number
inline const QString kSuperscript = QStringLiteral("NSSuperScript");
inline const QString kBaselineOffset = QStringLiteral("NSBaselineOffset");
inline const QString kShadow = QStringLiteral("NSShadow");
} // namespace attr

// A value: a number (styles, widths, kern…), a font, a colour, a paragraph style, a shadow or
// an array of numbers (writing direction).
using TextAttributeValue =
    std::variant<double, Font, Color, ParagraphStyle, Shadow, std::vector<std::int64_t>>;
using TextAttributes = std::map<QString, TextAttributeValue>;

// Typed reads that answer nothing for a missing or differently typed value.
template <class T>
const T* attributeAs(const TextAttributes& attributes, const QString& name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? nullptr : std::get_if<T>(&found->second);
}

} // namespace cg
