/*
 * Does fraction arithmetic on numerator and denominator pairs passed by value. The arithmetic does
 * not reduce its results, so 1/4 plus 1/4 is 2/4; comparison and the search for a common
 * denominator reduce their inputs themselves. The text form puts the denominator first for
 * right-to-left writing, so writing and reading must be given the same direction. The functions at
 * the end box a pair into a data value with a type tag, which unboxing checks before it reads the
 * numbers.
 */
#include "foundation/ZTFraction.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Adds as unsigned because that wraps modulo 2^64, whereas signed overflow is undefined behaviour.
std::int64_t wrapAdd(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t wrapMul(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Truncation towards zero; a value a 64-bit integer cannot hold gives 0.
std::int64_t truncated(double v)
{
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0. The
    // bounds lie just inside the 64-bit range, since casting a double outside it is undefined.
    if (!(v > -9.2e18 && v < 9.2e18))
        return 0;
    return static_cast<std::int64_t>(v);
}

bool divides(std::int64_t divisor, std::int64_t value)
{
    // Zero divides nothing here, and -1 divides everything; the smallest integer is answered
    // without computing the remainder, which would overflow.
    if (divisor == 0 || (divisor == -1 && value == std::numeric_limits<std::int64_t>::min()))
        return divisor == -1;
    return value % divisor == 0;
}

// NSString's integerValue: optional blanks and sign, then digits; 0 when there are none.
std::int64_t integerValue(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype end = 0;
    if (end < s.size() && (s[end] == '+' || s[end] == '-'))
        ++end;
    while (end < s.size() && s[end].isDigit())
        ++end;
    bool ok = false;
    // "12ab" has been cut to "12" by now. A lone sign or a number too large for 64 bits fails to
    // convert and gives 0.
    const std::int64_t value = s.left(end).toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

ZTFraction ZTFractionZero()
{
    return {0, 1};
}

// Divides out common factors of 2, 3, 5 and 7 only, starting again from 2 after each hit: 60/90
// goes to 30/45, 10/15 and then 2/3. Zero keeps its denominator, and returning it early also stops
// 0/0 from being divided forever.
ZTFraction ZTFractionReduced(ZTFraction f)
{
    if (f.numerator == 0)
        return f;
    for (;;) {
        bool divided = false;
        for (const std::int64_t p : {2, 3, 5, 7}) {
            if (f.numerator % p == 0 && f.denominator % p == 0) {
                f.numerator /= p;
                f.denominator /= p;
                divided = true;
                break;
            }
        }
        if (!divided)
            return f;
    }
}

bool ZTFractionsEqual(ZTFraction f, ZTFraction g)
{
    return ZTFractionReduced(f) == ZTFractionReduced(g);
}

ZTFraction ZTFractionAdd(ZTFraction f, ZTFraction g)
{
    if (f.numerator == 0)
        return g;
    if (g.numerator == 0)
        return f;
    if (f.denominator == g.denominator)
        return {wrapAdd(f.numerator, g.numerator), f.denominator};
    // When one denominator is a multiple of the other, the coarser fraction is scaled up and the
    // call repeated, now with equal denominators. This is done only if the ratio also divides the
    // finer numerator: 2/4 + 1/2 has ratio 2 and becomes 2/4 + 2/4 = 4/4, while 1/4 + 1/2 falls
    // through to cross multiplication and gives 6/8.
    if (g.denominator != 0 && divides(g.denominator, f.denominator)) {
        const std::int64_t q = f.denominator / g.denominator;
        if (divides(q, f.numerator))
            return ZTFractionAdd(f, {wrapMul(q, g.numerator), wrapMul(q, g.denominator)});
    }
    if (f.denominator != 0 && divides(f.denominator, g.denominator)) {
        const std::int64_t q = g.denominator / f.denominator;
        if (divides(q, g.numerator))
            return ZTFractionAdd(g, {wrapMul(q, f.numerator), wrapMul(q, f.denominator)});
    }
    const std::int64_t d = wrapMul(f.denominator, g.denominator);
    return {wrapAdd(wrapMul(f.numerator, g.denominator), wrapMul(g.numerator, f.denominator)), d};
}

ZTFraction ZTFractionSum(const std::vector<ZTFraction>& fractions)
{
    // Starting from a zero numerator lets the first nonzero fraction pass through with its own
    // denominator; an empty list gives 0/1.
    ZTFraction sum = ZTFractionZero();
    for (const ZTFraction& f : fractions)
        sum = ZTFractionAdd(sum, f);
    return sum;
}

ZTFraction ZTFractionMultiply(ZTFraction f, ZTFraction g)
{
    return {wrapMul(f.numerator, g.numerator), wrapMul(f.denominator, g.denominator)};
}

ZTFraction ZTFractionReciprocal(ZTFraction f)
{
    return {f.denominator, f.numerator};
}

// One minus the fraction over the same denominator, so 1/4 gives 3/4; zero gives 1/1 whatever its
// denominator was.
ZTFraction ZTFractionComplement(ZTFraction f)
{
    if (f.numerator == 0)
        return {1, 1};
    return {wrapAdd(f.denominator, -f.numerator), f.denominator};
}

ZTFraction ZTFractionDivideByInteger(ZTFraction f, std::int64_t k)
{
    return {f.numerator, wrapMul(f.denominator, k)};
}

// Multiplies crosswise: 1/2 divided by 3/4 gives 4/6.
ZTFraction ZTFractionDivide(ZTFraction f, ZTFraction g)
{
    return {wrapMul(f.numerator, g.denominator), wrapMul(f.denominator, g.numerator)};
}

std::int32_t ZTIntegerLCM(std::int32_t a, std::int32_t b)
{
    // A zero counts as absent and the other number is returned, which also keeps zero out of the
    // remainder below.
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    const std::int64_t larger = std::max(a, b);
    const std::int64_t smaller = std::min(a, b);
    // Steps through multiples of the larger number: for 4 and 6 it tries 6, then stops at 12. The
    // 64-bit walk cannot overflow, but the result keeps only its low 32 bits.
    std::int64_t multiple = larger;
    // |a b| is a common multiple, so the walk ends there at the latest.
    while (multiple % smaller != 0)
        multiple += larger;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(multiple)));
}

std::vector<std::int64_t> ZTFractionDenominators(const std::vector<ZTFraction>& fractions)
{
    std::vector<std::int64_t> result;
    for (const ZTFraction& f : fractions) {
        if (std::find(result.begin(), result.end(), f.denominator) == result.end())
            result.push_back(f.denominator);
    }
    return result;
}

std::vector<ZTFraction> ZTFractionsWithCommonDenominator(const std::vector<ZTFraction>& fractions,
                                                         std::int32_t minimumFactor)
{
    std::vector<ZTFraction> result;
    if (fractions.empty())
        return result;
    // The common denominator is built from reduced denominators, then widened by the minimum
    // factor if that is 2 or more. For 1/2 and 1/3 with factor 4 it goes 2, 4, 12, giving 6/12 and
    // 4/12.
    std::int32_t common = static_cast<std::int32_t>(ZTFractionReduced(fractions.front()).denominator);
    if (minimumFactor >= 2)
        common = ZTIntegerLCM(minimumFactor, common);
    for (std::size_t i = 1; i < fractions.size(); ++i)
        common = ZTIntegerLCM(static_cast<std::int32_t>(ZTFractionReduced(fractions[i]).denominator), common);
    for (const ZTFraction& f : fractions) {
        // The factor applies to the unreduced fraction and may be below one, hence the double: 2/4
        // alone has common denominator 2 and factor 0.5, giving 1/2.
        const double factor = static_cast<double>(common) / static_cast<double>(f.denominator);
        result.push_back({truncated(f.numerator * factor), truncated(f.denominator * factor)});
    }
    return result;
}

Qt::LayoutDirection ZTPreferredLanguageDirection()
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QLocale first = languages.isEmpty() ? QLocale::system() : QLocale(languages.first());
    return first.textDirection();
}

QString ZTFractionString(ZTFraction f, Qt::LayoutDirection direction)
{
    return ZTFractionStringWithFormatter(f, [](std::int64_t v) { return QString::number(v); }, direction);
}

QString ZTFractionStringWithFormatter(ZTFraction f, const std::function<QString(std::int64_t)>& format,
                                      Qt::LayoutDirection direction)
{
    // Zero is written without a slash and without calling the formatter.
    if (f.numerator == 0)
        return QStringLiteral("0");
    const bool leftToRight = direction != Qt::RightToLeft;
    const QString first = format(leftToRight ? f.numerator : f.denominator);
    const QString second = format(leftToRight ? f.denominator : f.numerator);
    return first + QLatin1Char('/') + second;
}

ZTFraction ZTFractionFromString(const QString& text, Qt::LayoutDirection direction)
{
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    // Text without a slash, a plain "0" included, gives a pair of NotFound markers that callers
    // must test for before calculating.
    if (slash < 0)
        return {ns::NotFound, ns::NotFound};
    const std::int64_t left = integerValue(text.left(slash));
    const std::int64_t right = integerValue(text.mid(slash + 1));
    if (direction == Qt::RightToLeft)
        return {right, left};
    return {left, right};
}

namespace {

// The record's type encoding with its terminating zero, so a boxed fraction names its type.
constexpr char kFractionEncoding[] = "{?=qq}";
constexpr qsizetype kFractionEncodingSize = sizeof(kFractionEncoding);
// Seven bytes of encoding, its terminating zero included, and two 8-byte integers make 23 bytes.
constexpr qsizetype kFractionBoxSize = kFractionEncodingSize + 16;

void appendInt64(QByteArray& data, std::int64_t v)
{
    // Writes the lowest byte first whatever the machine's byte order, so the layout must stay in
    // step with readInt64.
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i, u >>= 8)
        data.append(static_cast<char>(u & 0xff));
}

std::int64_t readInt64(const QByteArray& data, qsizetype at)
{
    std::uint64_t u = 0;
    // Goes from the highest byte down; the unsigned cast stops bytes of 0x80 and above from
    // sign-extending over the others.
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | static_cast<unsigned char>(data[at + i]);
    return static_cast<std::int64_t>(u);
}

} // namespace

ns::Value valueWithZTFraction(ZTFraction f)
{
    QByteArray data(kFractionEncoding, kFractionEncodingSize);
    appendInt64(data, f.numerator);
    appendInt64(data, f.denominator);
    return ns::Value(data);
}

std::optional<ZTFraction> fractionValue(const ns::Value& value)
{
    if (value.kind() != ns::ValueKind::Data)
        return std::nullopt;
    const QByteArray data = value.toData();
    // Both length and prefix must match, which keeps the two reads below within the data.
    if (data.size() != kFractionBoxSize || !data.startsWith(QByteArray(kFractionEncoding, kFractionEncodingSize)))
        return std::nullopt;
    return ZTFraction{readInt64(data, kFractionEncodingSize), readInt64(data, kFractionEncodingSize + 8)};
}

ns::Value ZTFractionNumeratorNumber(ZTFraction f) { return ns::Value(static_cast<long long>(f.numerator)); }

std::vector<ZTFraction> ZTFractionsFromValues(const ns::Array& values)
{
    std::vector<ZTFraction> fractions;
    fractions.reserve(values.size());
    for (const ns::Value& v : values) {
        // Values that are not boxed fractions are skipped, so the result can be shorter and
        // positions may not match the input.
        if (const auto f = fractionValue(v))
            fractions.push_back(*f);
    }
    return fractions;
}

ns::Array ZTFractionValues(const std::vector<ZTFraction>& fractions)
{
    ns::Array values;
    values.reserve(fractions.size());
    for (const ZTFraction& f : fractions)
        values.push_back(valueWithZTFraction(f));
    return values;
}
