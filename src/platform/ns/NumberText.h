#pragma once
// Numbers as text.
//
// The text of a finite number as `ns::formatNumber` writes it ("." decimals, no grouping, at
// least one integer digit, at most `maximumFractionDigits` fraction digits rounded half to even
// from the shortest exact decimal form, trailing zeros dropped, no sign on a zero result),
// appended to `out` without building any string of its own: writers of long texts (SVG, code)
// format tens of thousands of numbers in a row.
#include <QString>

namespace ns {

// Appends the text of `value`; false (and nothing appended) when the value is not finite.
bool appendFormattedNumber(QString& out, double value, int maximumFractionDigits);

// The value of a hexadecimal digit of either case, or -1 for any other character.
inline int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace ns
