#include "platform/ns/NumberFormatter.h"
#include "platform/ns/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace ns {

QString NumberFormatter::stringFromNumber(double value) const {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");

    // The shortest decimal that reads back as `value`, in fixed notation.
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc())
        return QString::number(value, 'f', maximumFractionDigits_);
    std::string digits(buf, end);
    std::string integer = digits, fraction;
    if (const auto dot = digits.find('.'); dot != std::string::npos) {
        integer = digits.substr(0, dot);
        fraction = digits.substr(dot + 1);
    }

    if (int(fraction.size()) > maximumFractionDigits_) {
        const std::string dropped = fraction.substr(std::size_t(maximumFractionDigits_));
        fraction.resize(std::size_t(maximumFractionDigits_));
        const char first = dropped[0];
        const bool restNonZero = dropped.find_first_not_of('0', 1) != std::string::npos;
        bool up = false;
        switch (roundingMode_) {
        case RoundingMode::Down: up = false; break;
        case RoundingMode::HalfUp: up = first >= '5'; break;
        case RoundingMode::HalfEven: {
            const char last = fraction.empty() ? integer.back() : fraction.back();
            up = first > '5' || (first == '5' && (restNonZero || (last - '0') % 2 == 1));
            break;
        }
        }
        if (up) {
            // Add one at the last kept digit, carrying through the fraction into the integer.
            std::string all = integer + fraction;
            int k = int(all.size()) - 1;
            while (k >= 0 && all[std::size_t(k)] == '9')
                all[std::size_t(k--)] = '0';
            if (k >= 0)
                ++all[std::size_t(k)];
            else
                all.insert(all.begin(), '1');
            integer = all.substr(0, all.size() - fraction.size());
            fraction = all.substr(all.size() - fraction.size());
        }
    }
    while (int(fraction.size()) > minimumFractionDigits_ && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    while (int(fraction.size()) < minimumFractionDigits_)
        fraction.push_back('0');
    // Integer digits: leading zeros beyond the minimum go ("0.5" keeps one, ".5" with none).
    std::size_t lead = integer.find_first_not_of('0');
    integer = lead == std::string::npos ? std::string() : integer.substr(lead);
    while (int(integer.size()) < minimumIntegerDigits_)
        integer.insert(integer.begin(), '0');

    const bool zero = integer.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero) ? "-" : "";
    out += integer;
    if (!fraction.empty())
        out += "." + fraction;
    if (out.empty() || out == "-")
        out = "0";
    return QString::fromLatin1(out.c_str());
}

std::optional<double> NumberFormatter::numberFromString(const QString& text) const {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return std::nullopt;
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    if (*first == '+')
        ++first;
    double v = 0;
    auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return v;
}

bool appendFormattedNumber(QString& out, double value, int maximumFractionDigits) {
    if (!std::isfinite(value))
        return false;
    const int keep = qBound(0, maximumFractionDigits, 40);
    // Most numbers written have no more fraction digits than are kept: when |value| × 10^keep
    // comes out a whole number N, the shortest decimal form of the value lies within a few
    // units of its last place of N / 10^keep, far from any tie, so it rounds to exactly that.
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (keep <= 6) {
        const double scaled = std::fabs(value) * kScales[keep];
        if (scaled < 1e15 && scaled == std::floor(scaled)) {
            auto n = static_cast<long long>(scaled);
            char text[32];
            char* end = text + sizeof text;
            char* p = end;
            int fraction = keep;
            // Trailing zeros of the fraction are dropped.
            while (fraction > 0 && n % 10 == 0) {
                n /= 10;
                --fraction;
            }
            for (int i = 0; i < fraction; ++i) {
                *--p = char('0' + n % 10);
                n /= 10;
            }
            if (fraction > 0)
                *--p = '.';
            do {
                *--p = char('0' + n % 10);
                n /= 10;
            } while (n > 0);
            if (value < 0 && !(p[0] == '0' && p + 1 == end))
                *--p = '-';
            out += QLatin1String(p, end - p);
            return true;
        }
    }
    // The digits of |value| with room for a carry in front: "9.995" can become "10".
    char buf[520];
    char* const digits = buf + 1;
    const auto [end, ec] = std::to_chars(digits, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    if (ec != std::errc()) {
        NumberFormatter f;
        f.setMaximumFractionDigits(keep);
        out += f.stringFromNumber(value);
        return true;
    }
    char* dot = digits;
    while (dot < end && *dot != '.')
        ++dot;
    // The integer digits and the fraction digits, made contiguous by closing the dot's gap.
    char* intBegin = digits;
    const int intLen = int(dot - digits);
    int fracLen = dot < end ? int(end - dot - 1) : 0;
    if (fracLen > 0)
        std::memmove(dot, dot + 1, std::size_t(fracLen));
    char* frac = dot;
    if (fracLen > keep) {
        const char first = frac[keep];
        bool restNonZero = false;
        for (int i = keep + 1; i < fracLen && !restNonZero; ++i)
            restNonZero = frac[i] != '0';
        const char last = keep > 0 ? frac[keep - 1] : (intLen > 0 ? dot[-1] : '0');
        fracLen = keep;
        if (first > '5' || (first == '5' && (restNonZero || (last - '0') % 2 == 1))) {
            // Add one at the last kept digit, carrying through the fraction into the integer.
            char* k = frac + fracLen - 1;
            while (k >= intBegin && *k == '9')
                *k-- = '0';
            if (k >= intBegin) {
                ++*k;
            } else {
                *--intBegin = '1';
            }
        }
    }
    while (fracLen > 0 && frac[fracLen - 1] == '0')
        --fracLen;
    while (intBegin < frac && *intBegin == '0')
        ++intBegin;
    const bool zero = intBegin == frac && fracLen == 0;
    if (value < 0 && !zero)
        out += QLatin1Char('-');
    if (intBegin == frac)
        out += QLatin1Char('0');
    else
        out += QLatin1String(intBegin, frac - intBegin);
    if (fracLen > 0) {
        out += QLatin1Char('.');
        out += QLatin1String(frac, fracLen);
    }
    return true;
}

QString formatNumber(double value, int maximumFractionDigits) {
    QString out;
    if (appendFormattedNumber(out, value, maximumFractionDigits))
        return out;
    NumberFormatter f;
    f.setMaximumFractionDigits(maximumFractionDigits);
    return f.stringFromNumber(value);
}

} // namespace ns
