#pragma once
// The text primitives every part of the code generator writes through:
// - `CodeText`, a text that may be absent. Absent is the "no line" answer of an emitter (a
//   property at its default) and the nil of an operation with nothing to say; an empty text
//   is a different, present value (joins count it).
// - string literals, one escaping function per language, so nothing a document holds can end
//   a literal early or inject code;
// - comment text with every line break flattened, so a name can never end a comment;
// - numbers in the C locale whatever the user's locale: the half-even decimal form of
//   generated code, and the printf conversions ("%.3G", "%.2f") some statements are made of;
// - a one-pass "%@" filler: arguments are inserted as they are, never scanned again.
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

namespace codegen {

using CodeText = std::optional<QString>;

// ---- Literals ----
// The body of a C / Objective-C string literal: \ " and ? (after ?) escaped, line feed, carriage
// return and tab as \n \r \t, other control characters as three-digit octal escapes. Other
// characters stay as they are (the file is UTF-8); unpaired surrogates become U+FFFD.
QString escapedObjCString(const QString& text);
// @"…"
QString objcStringLiteral(const QString& text);
// The body of a Swift string literal: \ and " escaped, \n \r \t \0, other control characters
// as \u{…}; unpaired surrogates become U+FFFD.
QString escapedSwiftString(const QString& text);
// "…"
QString swiftStringLiteral(const QString& text);

// Text that goes into a "//" comment: line feeds, carriage returns and the other Unicode line
// and paragraph separators become blanks.
QString commentText(const QString& text);

// ---- Numbers (C locale) ----
// At most `digits` fraction digits, half to even from the shortest decimal form, trailing
// zeros dropped, at least one integer digit, "-" only for values that stay non-zero.
// Non-finite values are written "0": generated code has no literal for them.
QString decimalText(double value, int digits);
// The value first narrowed to single precision.
QString floatDecimalText(double value, int digits);
// printf "%.<precision>G": significant digits, exponent form "1.23E+03" when the exponent is
// below -4 or not below the precision, trailing zeros removed. `width` pads with leading
// blanks ("%3G" is precision 6, width 3). Non-finite values give "0".
QString gText(double value, int precision, int width = 0);
// printf "%.<digits>f". Non-finite values give "0".
QString fixedText(double value, int digits);
// Decimal digits of an integer.
QString integerText(long long value);

// ---- Formats ----
// The format with each "%@" replaced by the next argument, in one pass; a missing argument
// gives the empty text (never "(null)").
QString fill(const QString& format, std::initializer_list<QString> args);
QString fill(const QString& format, const QStringList& args);

// The texts that are present.
QStringList presentTexts(const std::vector<CodeText>& texts);
// Join(n, a, b): a, n line feeds and b when both are present, the present one otherwise,
// absent when neither is.
CodeText joinTexts(const CodeText& a, const CodeText& b, int lineFeeds);

} // namespace codegen
