#include "platform/ns/NumberFormatter.h"

#include <charconv>
#include <cmath>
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

QString formatNumber(double value, int maximumFractionDigits) {
    NumberFormatter f;
    f.setMaximumFractionDigits(maximumFractionDigits);
    return f.stringFromNumber(value);
}

} // namespace ns
