#pragma once
// The text of a finite number as `ns::formatNumber` writes it ("." decimals, no grouping, at
// least one integer digit, at most `maximumFractionDigits` fraction digits rounded half to even
// from the shortest exact decimal form, trailing zeros dropped, no sign on a zero result),
// appended to `out` without building any string of its own: writers of long texts (SVG, code)
// format tens of thousands of numbers in a row.
#include <QString>

namespace ns {

// Appends the text of `value`; false (and nothing appended) when the value is not finite.
bool appendFormattedNumber(QString& out, double value, int maximumFractionDigits);

} // namespace ns
