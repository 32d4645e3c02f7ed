#pragma once
// ns::NumberFormatter: numbers as text for generated code and fields, the same in every
// locale: "." as decimal separator, no grouping, at least `minimumIntegerDigits` integer digits
// ("0.5", never ".5"), at most `maximumFractionDigits` fraction digits with trailing zeros
// dropped down to `minimumFractionDigits`, rounded half to even at the last kept digit.
//
// A double is rounded from its shortest exact decimal form ("2.675" rounds to "2.68" with two
// digits); formatting a float formats the float's own value, so 0.1f shows its error from the
// ninth fraction digit on.
#include <QString>

#include <optional>

namespace ns {

class NumberFormatter {
public:
    enum class RoundingMode { HalfEven, HalfUp, Down };

    int maximumFractionDigits() const { return maximumFractionDigits_; }
    void setMaximumFractionDigits(int v) { maximumFractionDigits_ = qBound(0, v, 40); }
    int minimumFractionDigits() const { return minimumFractionDigits_; }
    void setMinimumFractionDigits(int v) { minimumFractionDigits_ = qBound(0, v, 40); }
    int minimumIntegerDigits() const { return minimumIntegerDigits_; }
    void setMinimumIntegerDigits(int v) { minimumIntegerDigits_ = qBound(0, v, 40); }
    RoundingMode roundingMode() const { return roundingMode_; }
    void setRoundingMode(RoundingMode m) { roundingMode_ = m; }

    QString stringFromNumber(double value) const;
    QString stringFromFloat(float value) const { return stringFromNumber(double(value)); }
    // Reads "." decimals with optional sign and exponent; nil for anything else.
    std::optional<double> numberFromString(const QString& text) const;

private:
    int maximumFractionDigits_ = 3;
    int minimumFractionDigits_ = 0;
    int minimumIntegerDigits_ = 1;
    RoundingMode roundingMode_ = RoundingMode::HalfEven;
};

// A formatter's text for `value` with at most `maximumFractionDigits` digits, half-even.
QString formatNumber(double value, int maximumFractionDigits);

} // namespace ns
