#pragma once
// Exact fractions held as two 64-bit integers: partial reduction, addition, products, common
// denominators and the text form in both writing directions. Arithmetic wraps on overflow as
// the platform's integers do, instead of being undefined.
#include "platform/ns/Value.h"

#include <QString>
#include <Qt>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct ZTFraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    friend bool operator==(const ZTFraction&, const ZTFraction&) = default;
};

ZTFraction ZTFractionZero();
// Divides both parts by 2, 3, 5 or 7 while one of them divides both: (11, 22) stays.
ZTFraction ZTFractionReduced(ZTFraction f);
bool ZTFractionsEqual(ZTFraction f, ZTFraction g);
// Not reduced.
ZTFraction ZTFractionAdd(ZTFraction f, ZTFraction g);
ZTFraction ZTFractionSum(const std::vector<ZTFraction>& fractions);
ZTFraction ZTFractionMultiply(ZTFraction f, ZTFraction g);
ZTFraction ZTFractionReciprocal(ZTFraction f);
ZTFraction ZTFractionComplement(ZTFraction f);
ZTFraction ZTFractionDivideByInteger(ZTFraction f, std::int64_t k);
ZTFraction ZTFractionDivide(ZTFraction f, ZTFraction g);
std::int32_t ZTIntegerLCM(std::int32_t a, std::int32_t b);
// The distinct denominators in order of first appearance.
std::vector<std::int64_t> ZTFractionDenominators(const std::vector<ZTFraction>& fractions);
std::vector<ZTFraction> ZTFractionsWithCommonDenominator(const std::vector<ZTFraction>& fractions,
                                                         std::int32_t minimumFactor = 1);

// The writing direction of the first preferred language.
Qt::LayoutDirection ZTPreferredLanguageDirection();
// "0", or "n/d" (left to right) or "d/n" (right to left).
QString ZTFractionString(ZTFraction f, Qt::LayoutDirection direction = ZTPreferredLanguageDirection());
QString ZTFractionStringWithFormatter(ZTFraction f, const std::function<QString(std::int64_t)>& format,
                                      Qt::LayoutDirection direction = ZTPreferredLanguageDirection());
// Split at the first "/"; (NotFound, NotFound) without one.
ZTFraction ZTFractionFromString(const QString& text, Qt::LayoutDirection direction = ZTPreferredLanguageDirection());

// A fraction boxed in a value: data holding the record's type encoding "{?=qq}", a zero byte,
// then numerator and denominator as little-endian 64-bit integers.
ns::Value valueWithZTFraction(ZTFraction f);
// The boxed fraction; nothing for a value that does not hold one.
std::optional<ZTFraction> fractionValue(const ns::Value& value);
// A boxed integer of the numerator.
ns::Value ZTFractionNumeratorNumber(ZTFraction f);
// Between arrays of boxed fractions and the typed lists the arithmetic takes; elements that hold
// no fraction are left out.
std::vector<ZTFraction> ZTFractionsFromValues(const ns::Array& values);
ns::Array ZTFractionValues(const std::vector<ZTFraction>& fractions);
