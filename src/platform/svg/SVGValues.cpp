#include "platform/svg/SVGValues.h"

#include "platform/ns/NumberText.h"

#include <QColor>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <locale.h>
#include <stdlib.h>

namespace svg {

namespace {

// A number of at most 15 significant digits scaled by at most 22 powers of ten, as nearly all
// numbers in drawings are: both parts are exact doubles, so one multiplication or division
// rounds correctly, as from_chars does. Gathered as the number's characters are scanned.
struct ShortDecimal {
    // Fifteen digits stay below 10^15, well under 2^53, so the conversion to double loses nothing.
    // "12.50" is held as mantissa 1250 with scale -2.
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    // Once false, the mantissa is incomplete and must not be used; value() checks this first.
    bool fits = true;

    // One more digit (0 to 9), of the whole part or the fraction (whose digits the scanner
    // takes off the scale).
    void digit(unsigned value) {
        if (mantissa == 0 && value == 0)
            return;  // leading zeros are not significant
        // Zeros after the first significant digit count too, so 1000000000000000 (16 digits) is
        // not short and takes the slower path.
        if (++digits > 15) {
            fits = false;
            return;
        }
        mantissa = mantissa * 10 + value;
    }
    // The value, or nothing when the number is not short.
    std::optional<double> value(bool negative) const {
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (!fits || scale < -22 || scale > 22)
            return std::nullopt;
        double v = double(mantissa);
        // Negative powers of ten are not exact doubles, so a negative scale divides by the
        // positive power: 12.5 is 125 / 10, rounded once, where 125 * 0.1 would round twice.
        v = scale < 0 ? v / kPowers[-scale] : v * kPowers[scale];
        return negative ? -v : v;
    }
};

// Converts the characters of a number already known to match the grammar. SVG numbers have
// a decimal point whatever the user's locale; the C library's strtod reads the locale's own
// separator (the application takes the user's locale at start), so "12.5" would read as 12
// where the separator is a comma.
double toDouble(QStringView text) {
    // number() refuses anything over 40 characters before calling here, so its texts fit whole.
    // The narrowing to char keeps every character, because the grammar admits only ASCII digits,
    // signs, a point and an exponent letter.
    char buffer[64];
    const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(sizeof buffer) - 1);
    for (qsizetype i = 0; i < n; ++i)
        buffer[i] = char(text[i].unicode());
    // from_chars is given an end pointer, but strtod_l needs the terminating zero.
    buffer[n] = 0;
    // from_chars does not accept a leading plus sign; a minus is left for it to read.
    const char* first = buffer[0] == '+' ? buffer + 1 : buffer;
    double value = 0;
    const std::from_chars_result r = std::from_chars(first, buffer + n, value);
    if (r.ec == std::errc())
        return value;
    // Beyond the range of a double: infinity (refused by the caller) or, for a tiny number,
    // zero, as the C locale's strtod answers.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(buffer, nullptr, c);
}

// Texts that stand for numbers that are not finite in common writers' output.
bool looksNonFinite(QStringView text) {
    // Only the beginning is compared, after one optional sign, so "-Infinity" and "NaN(0)" both
    // match. number() asks this only when it found no digits.
    QStringView t = text.trimmed();
    if (t.startsWith(u'+') || t.startsWith(u'-'))
        t = t.mid(1);
    return t.startsWith(u"nan", Qt::CaseInsensitive) || t.startsWith(u"inf", Qt::CaseInsensitive);
}

} // namespace

// Scans by hand to find where the number ends, then converts it. It stops at the first character
// that cannot continue the number, so "10-5" gives 10 then -5, and "1.5.5" gives 1.5 then .5. When
// no digits are found the position stays after the skipped separators; when a number is refused
// for its length or size the position is already past it.
std::optional<double> NumberScanner::number() {
    skipSeparators();
    const qsizetype start = pos_;
    const qsizetype n = s_.size();
    const char16_t* const d = s_.utf16();
    const auto digitAt = [&](qsizetype i) { return i < n && d[i] >= u'0' && d[i] <= u'9'; };
    qsizetype p = pos_;
    bool negative = false;
    if (p < n && (d[p] == u'+' || d[p] == u'-'))
        negative = d[p++] == u'-';
    ShortDecimal decimal;
    // The digits from p on, into the decimal; how many there were, leading zeros too.
    const auto digits = [&](bool fraction) {
        const qsizetype first = p;
        for (; p < n; ++p) {
            // Characters below '0' wrap round to huge unsigned values, so the one comparison with
            // 9 rejects both sides of the digit range.
            const unsigned digit = unsigned(d[p]) - u'0';
            if (digit > 9)
                break;
            decimal.digit(digit);
        }
        // Leading zeros count here although the mantissa ignores them: "0.05" has mantissa 5 and
        // scale -2.
        if (fraction)
            decimal.scale -= int(p - first);
        return p - first;
    };
    // Counting both parts together accepts "5." and ".5" but refuses a lone "." or "-".
    qsizetype scanned = digits(false);
    if (p < n && d[p] == u'.') {
        ++p;
        scanned += digits(true);
    }
    if (scanned == 0) {
        // Text such as "nan" is recorded as a bad number, so that callers can tell it from
        // ordinary unreadable text. Eight characters are enough to show what was met.
        if (looksNonFinite(s_.mid(start)))
            badNumber_ = s_.mid(start, std::min<qsizetype>(8, s_.size() - start)).toString();
        return std::nullopt;
    }
    if (p < n && (d[p] == u'e' || d[p] == u'E')) {
        qsizetype q = p + 1;
        bool negativeExponent = false;
        if (q < n && (d[q] == u'+' || d[q] == u'-'))
            negativeExponent = d[q++] == u'-';
        // The letter belongs to the number only when a digit follows, after an optional sign. In
        // "2em" the number ends at 2 and "em" is left for parseLength to read as a unit.
        if (digitAt(q)) {
            int exponent = 0;
            for (int length = 0; digitAt(q); ++q, ++length) {
                if (length == 3)
                    decimal.fits = false;
                else
                    exponent = exponent * 10 + (d[q] - u'0');
            }
            // Adds to what the fraction already took off: "1.5e3" has mantissa 15 and scale -1 + 3
            // = 2, giving 1500.
            decimal.scale += negativeExponent ? -exponent : exponent;
            p = q;
        }
    }
    const qsizetype length = p - start;
    pos_ = p;
    // Longer than any number a writer prints: refused rather than cut.
    if (length > 40) {
        badNumber_ = s_.mid(start, 40).toString() + QStringLiteral("…");
        return std::nullopt;
    }
    const std::optional<double> shortValue = decimal.value(negative);
    const double v = shortValue ? *shortValue : toDouble(s_.mid(start, length));
    // The limit itself is allowed: 1e7 passes and 10000001 is refused.
    if (!std::isfinite(v) || std::fabs(v) > kMaxMagnitude) {
        badNumber_ = s_.mid(start, length).toString();
        return std::nullopt;
    }
    return v;
}

// Takes exactly one character, so "01" yields false and then true, and in "015" the 5 is left for
// the next number. On any other character the position stays there, after the separators.
std::optional<bool> NumberScanner::flag() {
    skipSeparators();
    if (pos_ < s_.size() && (s_[pos_] == u'0' || s_[pos_] == u'1'))
        return s_[pos_++] == u'1';
    return std::nullopt;
}

std::optional<double> parseNumber(QStringView text, QString* bad) {
    NumberScanner scanner(text);
    const std::optional<double> v = scanner.number();
    // `bad` is written only for an out-of-range number and is otherwise left as the caller set it,
    // so the caller should pass it in empty.
    if (bad && scanner.outOfRange())
        *bad = scanner.badNumber();
    // Anything but white space after the number refuses the text, so "5px" is not a number here.
    if (!v || !scanner.atEnd())
        return std::nullopt;
    return v;
}

// Reads the number, takes the rest of the text as the unit and multiplies by that unit's factor.
// Units are matched in lower case only, and white space before them is allowed. With 96 units to
// the inch, "12pt" gives 12 * 96 / 72 = 16; "50%" of a base of 200 gives 100.
std::optional<double> parseLength(QStringView text, double percentBase, double fontSize, QString* bad) {
    NumberScanner scanner(text);
    const std::optional<double> v = scanner.number();
    if (bad && scanner.outOfRange())
        *bad = scanner.badNumber();
    if (!v)
        return std::nullopt;
    const QStringView unit = trimmedView(text.mid(scanner.position()));
    double factor = 1;
    if (unit.isEmpty() || unit == u"px")
        factor = 1;
    else if (unit == u"%")
        factor = percentBase / 100;
    else if (unit == u"pt")
        factor = 96.0 / 72;
    else if (unit == u"pc")
        factor = 16;
    else if (unit == u"mm")
        factor = 96 / 25.4;
    else if (unit == u"cm")
        factor = 96 / 2.54;
    else if (unit == u"in")
        factor = 96;
    else if (unit == u"em")
        factor = fontSize;
    else if (unit == u"ex")
        factor = fontSize / 2;
    else
        return std::nullopt;
    const double result = *v * factor;
    // The scanner checked the bare number, but the unit can carry it past the limit: 200000in
    // passes as 200000 and becomes 19200000. `bad` then receives the whole text, unit included.
    if (!std::isfinite(result) || std::fabs(result) > kMaxMagnitude) {
        if (bad)
            *bad = text.toString();
        return std::nullopt;
    }
    return result;
}

// Reading stops at the first thing that is not a number, and the values before it are returned: "5
// 3 x 4" gives 5 and 3. Callers learn of an out-of-range number only through `bad`.
std::vector<double> parseNumberList(QStringView text, QString* bad) {
    std::vector<double> values;
    // A number and its separator take two characters at least: room for a short list at once.
    values.reserve(std::size_t(std::min<qsizetype>((text.size() + 1) / 2, 64)));
    NumberScanner scanner(text);
    // Each number read moves the position on, and a failed read leaves the loop, so it ends for
    // any text. A trailing comma, as in "5,", is not the end for atEnd(); number() then finds
    // nothing and 5 is kept.
    while (!scanner.atEnd()) {
        const std::optional<double> v = scanner.number();
        if (!v)
            break;
        values.push_back(*v);
        // A unit after a dash length ("5px, 3px"): px only.
        if (scanner.peek() == u'p') {
            scanner.advance();
            if (scanner.peek() == u'x')
                scanner.advance();
        }
    }
    if (bad && scanner.outOfRange())
        *bad = scanner.badNumber();
    return values;
}

namespace {

// Expects the digits without the leading "#". One bad digit refuses the whole colour.
std::optional<cg::Color> parseHex(QStringView hex) {
    // Only #rgb, #rgba, #rrggbb and #rrggbbaa are colours; anything longer is refused before
    // its digits are read.
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    int v[8];
    for (qsizetype i = 0; i < hex.size(); ++i)
        if ((v[i] = ns::hexDigitValue(hex[i])) < 0)
            return std::nullopt;
    switch (hex.size()) {
    case 3:
    case 4: {
        // A single digit d stands for the pair dd, which is d * 16 + d = d * 17: 8 becomes 136 and
        // f becomes 255. Without an alpha digit the colour is opaque.
        const double a = hex.size() == 4 ? (v[3] * 17) / 255.0 : 1;
        return cg::Color::colorWithSRGBRed(v[0] * 17 / 255.0, v[1] * 17 / 255.0, v[2] * 17 / 255.0, a);
    }
    case 6:
    case 8: {
        const double a = hex.size() == 8 ? (v[6] * 16 + v[7]) / 255.0 : 1;
        return cg::Color::colorWithSRGBRed((v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0,
                                           (v[4] * 16 + v[5]) / 255.0, a);
    }
    default:
        return std::nullopt;
    }
}

// rgb(…) / rgba(…): numbers 0…255 or percentages, clamped; alpha 0…1 or a percentage.
std::optional<cg::Color> parseRgbFunction(QStringView args) {
    // The alpha slot starts at 1, so three components give an opaque colour.
    double c[4] = {0, 0, 0, 1};
    NumberScanner scanner(args);
    int n = 0;
    while (!scanner.atEnd() && n < 4) {
        const std::optional<double> v = scanner.number();
        if (!v)
            return std::nullopt;
        double value = *v;
        // The percent sign must touch its number, as peek() skips no white space.
        const bool percent = scanner.peek() == u'%';
        if (percent)
            scanner.advance();
        // The three colour parts come to 0…1 by either route: 50% is 0.5 and 128 is 128 / 255,
        // about 0.502. A plain alpha is already on that scale. The clamp then takes 300, about
        // 1.18, down to 1.
        if (n < 3)
            value = percent ? value / 100 : value / 255;
        else if (percent)
            value /= 100;
        c[n++] = std::clamp(value, 0.0, 1.0);
        scanner.skipSpaces();
        // Allows the "10 20 30 / 50%" form; number() skips any white space after the slash.
        if (scanner.peek() == u'/')
            scanner.advance();
    }
    // Refuses fewer than three components, and a fifth one, which would still be unread here.
    if (n < 3 || !scanner.atEnd())
        return std::nullopt;
    return cg::Color::colorWithSRGBRed(c[0], c[1], c[2], c[3]);
}

} // namespace

std::optional<cg::Color> parseColor(QStringView text) {
    const QStringView t = trimmedView(text);
    if (t.startsWith(u'#'))
        return parseHex(t.mid(1));
    // A case-blind comparison costs far more than a look at the first letter.
    if (!t.isEmpty() && (t[0] == u'r' || t[0] == u'R') && t.startsWith(u"rgb", Qt::CaseInsensitive)) {
        // No colour name begins with "rgb", so from here a mismatch can refuse the text without
        // trying the table.
        const qsizetype open = t.indexOf(u'(');
        if (open < 0 || !t.endsWith(u')'))
            return std::nullopt;
        const QStringView name = t.left(open).trimmed();
        if (!isKeyword(name, u"rgb") && !isKeyword(name, u"rgba"))
            return std::nullopt;
        // The 2 stands for the two parentheses: "rgb(1,2,3)" has 10 characters and opens at 3, so
        // 10 - 3 - 2 = 5 characters, "1,2,3", are passed on.
        return parseRgbFunction(t.mid(open + 1, t.size() - open - 2));
    }
    // Answered here because the table below keeps opaque colours only.
    if (isKeyword(t, u"transparent"))
        return cg::Color::colorWithSRGBRed(0, 0, 0, 0);
    // 24 is the size of the `lower` buffer, so the two must change together. The longest SVG name,
    // lightgoldenrodyellow, has 20 letters.
    if (t.isEmpty() || t.size() > 24)
        return std::nullopt;
    // Only ASCII letters pass, which makes the narrowing to char further down lossless.
    for (QChar ch : t)
        if (!ch.isLetter() || ch.unicode() > 127)
            return std::nullopt;
    // The SVG colour keywords (Qt's table is the same list), looked up without making a
    // string: drawings name colours often.
    struct Named {
        std::string name;
        cg::Color color;
    };
    // Built on the first call that gets this far and shared by later ones; the language makes that
    // initialisation thread-safe.
    static const std::vector<Named> table = [] {
        std::vector<Named> names;
        for (const QString& name : QColor::colorNames()) {
            const QColor c = QColor::fromString(name);
            if (c.isValid() && c.alpha() == 255)
                names.push_back({name.toLower().toStdString(), cg::Color::colorWithSRGBRed(c.red() / 255.0, c.green() / 255.0,
                                                                                          c.blue() / 255.0, 1)});
        }
        // The binary search below needs this order, and it must compare the same lower-case names.
        std::sort(names.begin(), names.end(), [](const Named& a, const Named& b) { return a.name < b.name; });
        return names;
    }();
    char lower[24];
    for (qsizetype i = 0; i < t.size(); ++i)
        lower[i] = char(t[i].toLower().unicode());
    const std::string_view key(lower, std::size_t(t.size()));
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const Named& entry, std::string_view k) { return entry.name < k; });
    // lower_bound gives the first name not less than the key, which may be a different name or the
    // end of the table.
    if (it == table.end() || it->name != key)
        return std::nullopt;
    return it->color;
}

// Tries the keywords and url() before parseColor. "none" and "url(" are matched in lower case
// only, currentColor in any case.
std::optional<Paint> parsePaint(QStringView text) {
    const QStringView t = trimmedView(text);
    Paint paint;
    if (t == u"none") {
        paint.kind = PaintKind::None;
        return paint;
    }
    if (isKeyword(t, u"currentColor")) {
        paint.kind = PaintKind::CurrentColor;
        return paint;
    }
    if (!t.isEmpty() && t[0] == u'u' && t.startsWith(u"url(")) {
        const qsizetype close = t.indexOf(u')');
        if (close < 0)
            return std::nullopt;
        // The 4 is the length of "url(". The closing parenthesis cannot come before it, so the
        // length is never negative.
        QStringView ref = t.mid(4, close - 4).trimmed();
        if (ref.size() >= 2 && (ref.front() == u'"' || ref.front() == u'\'') && ref.back() == ref.front())
            ref = ref.mid(1, ref.size() - 2);
        paint.kind = PaintKind::Url;
        // Only references starting with "#" are kept, without that sign: url('#a') gives "a". Any
        // other target leaves the reference empty, while the kind is still Url.
        paint.reference = ref.startsWith(u'#') ? ref.mid(1).toString() : QString();
        const QStringView fallback = t.mid(close + 1).trimmed();
        // Alpha 0 is how the caller sees that no fallback colour was read, so it is set first and
        // replaced only by a colour parseColor can read.
        paint.color = cg::Color::colorWithSRGBRed(0, 0, 0, 0);
        if (fallback == u"none")
            paint.color = cg::Color::colorWithSRGBRed(0, 0, 0, 0);
        else if (const auto c = parseColor(fallback))
            paint.color = *c;
        return paint;
    }
    if (const auto c = parseColor(t)) {
        paint.kind = PaintKind::Color;
        paint.color = *c;
        return paint;
    }
    return std::nullopt;
}

// Reads one name(arguments) item per round and folds it into the result. Any malformed item
// refuses the whole list, so no partial transform is returned. Names are case-sensitive.
std::optional<cg::AffineTransform> parseTransform(QStringView text, QString* bad) {
    cg::AffineTransform result;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (true) {
        while (pos < n && (isValueSpace(text[pos].unicode()) || text[pos] == u','))
            ++pos;
        if (pos >= n)
            break;
        qsizetype nameStart = pos;
        while (pos < n && text[pos].isLetter())
            ++pos;
        const QStringView name = text.mid(nameStart, pos - nameStart);
        while (pos < n && isValueSpace(text[pos].unicode()))
            ++pos;
        if (pos >= n || text[pos] != u'(')
            return std::nullopt;
        const qsizetype close = text.indexOf(u')', pos);
        if (close < 0)
            return std::nullopt;
        NumberScanner scanner(text.mid(pos + 1, close - pos - 1));
        // Six is the most any transform takes. The loop stops there, and a seventh value leaves
        // the scanner short of the end, which refuses the item.
        double v[6];
        int count = 0;
        while (!scanner.atEnd() && count < 6) {
            const auto value = scanner.number();
            if (!value) {
                if (bad && scanner.outOfRange())
                    *bad = scanner.badNumber();
                return std::nullopt;
            }
            v[count++] = *value;
        }
        if (!scanner.atEnd())
            return std::nullopt;
        pos = close + 1;
        cg::AffineTransform t;
        constexpr double kDegrees = M_PI / 180;
        if (name == u"matrix" && count == 6) {
            t = {v[0], v[1], v[2], v[3], v[4], v[5]};
        } else if (name == u"translate" && (count == 1 || count == 2)) {
            // A missing second value means 0 for translate but repeats the first for scale:
            // scale(2) doubles both axes.
            t = cg::AffineTransform::makeTranslation(v[0], count == 2 ? v[1] : 0);
        } else if (name == u"scale" && (count == 1 || count == 2)) {
            t = cg::AffineTransform::makeScale(v[0], count == 2 ? v[1] : v[0]);
        } else if (name == u"rotate" && (count == 1 || count == 3)) {
            const double a = v[0] * kDegrees;
            const cg::AffineTransform r{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
            // Moves the centre to the origin, rotates, then moves it back; concat applies its
            // first argument first. For rotate(90 5 5) the point (5, 5) goes to (0, 0) and returns
            // to (5, 5).
            if (count == 3)
                t = cg::concat(cg::concat(cg::AffineTransform::makeTranslation(-v[1], -v[2]), r),
                               cg::AffineTransform::makeTranslation(v[1], v[2]));
            else
                t = r;
        } else if (name == u"skewX" && count == 1) {
            t = {1, 0, std::tan(v[0] * kDegrees), 1, 0, 0};
        } else if (name == u"skewY" && count == 1) {
            t = {1, std::tan(v[0] * kDegrees), 0, 1, 0, 0};
        } else {
            // Reached for an unknown or empty name, and for a known name with the wrong number of
            // values.
            return std::nullopt;
        }
        // The list's last transform acts first.
        result = cg::concat(t, result);
    }
    return result;
}

// Pairs keep the order of the text and duplicates are kept, so precedence is for the caller to
// settle. An empty value is kept too: "fill:" gives "fill" with an empty string.
std::vector<std::pair<QString, QString>> parseStyleDeclarations(QStringView text) {
    std::vector<std::pair<QString, QString>> out;
    for (QStringView declaration : text.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        // Covers both a missing colon (-1) and nothing before it (0). Only the first colon
        // divides, so a value may contain more of them.
        if (colon <= 0)
            continue;
        const QString name = declaration.left(colon).trimmed().toString().toLower();
        QStringView value = declaration.mid(colon + 1).trimmed();
        // "!important" has 10 characters: "red !important" is cut to "red " and trimmed again to
        // "red".
        if (value.endsWith(u"!important"))
            value = value.left(value.size() - 10).trimmed();
        // A name made only of white space passes the colon check and is empty after trimming.
        if (!name.isEmpty())
            out.emplace_back(name, value.toString());
    }
    return out;
}

} // namespace svg
