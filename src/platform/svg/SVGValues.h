#pragma once
// The value grammars both SVG readers share: numbers, lengths, colours, transform lists and
// style declarations.
//
// Numbers follow the SVG number grammar. One that is not finite (1e309, "NaN", "inf") or
// whose magnitude exceeds kMaxMagnitude makes the whole file unreadable: a drawing never
// needs such values, and taking them would put infinite or absurd frames into the scene.
// The scanner records that in `outOfRange`, and the readers refuse the file with its text.
#include "platform/cg/Color.h"
#include "platform/cg/Transform.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace svg {

inline constexpr double kMaxMagnitude = 1e7;

// Whether `text` is `keyword` in any case. Texts of another length are told apart without
// comparing characters, as most values a keyword is checked against are.
inline bool isKeyword(QStringView text, QStringView keyword) {
    return text.size() == keyword.size() && text.compare(keyword, Qt::CaseInsensitive) == 0;
}

// The white space between values: spaces, tabs, line ends and form feeds.
inline bool isValueSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Reads numbers one after the other from a text, skipping white space and single commas.
class NumberScanner {
public:
    explicit NumberScanner(QStringView text) : s_(text) {}

    // The next number, or nothing (the position is left on what could not be read).
    std::optional<double> number();
    // An arc flag: "0" or "1", which may be written without separators.
    std::optional<bool> flag();
    // White space, then a comma and white space when there is one.
    void skipSeparators() {
        skipSpaces();
        if (pos_ < s_.size() && s_[pos_] == u',') {
            ++pos_;
            skipSpaces();
        }
    }
    void skipSpaces() {
        while (pos_ < s_.size() && isValueSpace(s_[pos_].unicode()))
            ++pos_;
    }
    bool atEnd() { skipSpaces(); return pos_ >= s_.size(); }
    QChar peek() const { return pos_ < s_.size() ? s_[pos_] : QChar(); }
    void advance() { ++pos_; }
    qsizetype position() const { return pos_; }
    // A number that was not finite or beyond kMaxMagnitude was met (its text in `badNumber`).
    bool outOfRange() const { return !badNumber_.isEmpty(); }
    const QString& badNumber() const { return badNumber_; }

private:
    QStringView s_;
    qsizetype pos_ = 0;
    QString badNumber_;
};

// `text` without white space at either end; most values have none, and this answers them
// without a call.
inline QStringView trimmedView(QStringView text) {
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
        return text;
    return text.trimmed();
}

// A number alone (surrounding white space allowed); `bad` receives the text of an
// out-of-range number.
std::optional<double> parseNumber(QStringView text, QString* bad = nullptr);

// A length in user units: px, pt, pc, mm, cm, in, em (of fontSize), ex (half of it), and %
// of `percentBase`.
std::optional<double> parseLength(QStringView text, double percentBase, double fontSize, QString* bad = nullptr);

// A list of numbers or lengths, separated by commas and/or white space.
std::vector<double> parseNumberList(QStringView text, QString* bad = nullptr);

enum class PaintKind { None, Color, CurrentColor, Url };
struct Paint {
    PaintKind kind = PaintKind::None;
    cg::Color color;           // Color
    QString reference;         // Url: the id without "#"
};

// #RGB, #RRGGBB, #RGBA, #RRGGBBAA, the SVG and CSS colour names (and "transparent"),
// rgb()/rgba() with numbers or percentages (clamped). Nothing for other texts.
std::optional<cg::Color> parseColor(QStringView text);

// A paint: "none", a colour, "currentColor", or "url(#id)" with an optional fallback colour
// (kept in `color`, alpha 0 when absent). Nothing for an unreadable value.
std::optional<Paint> parsePaint(QStringView text);

// A transform list ("translate(10) rotate(45 5 5) matrix(…)"); nothing for a malformed one.
std::optional<cg::AffineTransform> parseTransform(QStringView text, QString* bad = nullptr);

// "name: value; name: value" → pairs, names lower-cased, values trimmed, "!important" dropped.
std::vector<std::pair<QString, QString>> parseStyleDeclarations(QStringView text);

} // namespace svg
