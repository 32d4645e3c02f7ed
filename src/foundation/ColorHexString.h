#pragma once
// Colours as seven-character texts, "#" and two upper-case hexadecimal digits each for red,
// green and blue. Style defaults, interface colours, keyframe colours, exported SVG and the
// colour expressions of generated code all read or write this form, so the rounding rule
// (floor of component × 255 + 1e-9, so 0.6 gives 99 and 0.5 gives 7F) and the single-precision n / 255 of the reverse direction are
// part of the answer: every text survives text → colour → text unchanged.
#include "platform/cg/Color.h"

#include <QString>

#include <cstdint>
#include <optional>

// "#RRGGBB" in upper case; alpha is dropped. Components are clamped to 0…1 first, so a
// colour outside the range (or NaN) still gives a well-formed text.
QString hexString(const cg::Color& color);

// The colour of a text "#" + six hexadecimal digits (either case), alpha 1.0. Any other
// text answers nullopt; callers fall back to their documented default.
std::optional<cg::Color> colorWithHexString(const QString& text);
std::optional<cg::Color> colorWithHexString(const QString& text, double alpha);

// Calibrated RGB with each of red, green, blue = float(n) / 255.0f widened to double.
cg::Color colorWith8BitRed(std::int64_t red, std::int64_t green, std::int64_t blue, double alpha);

// An sRGB colour with each channel in 0…254 (never 255), alpha 1.0.
cg::Color randomColor();
