#pragma once
// Small text operations shared by the code generator, the inspectors, the binding panel and
// the path model: cleaning identifiers, the case of words, camel-case splitting, searching
// and joining lists. Every function is pure: it answers a new string and keeps no state,
// except the append/replace functions that take a QString& and change it.
//
// Lengths, indexes and ranges count UTF-16 code units. A "blank" is U+0020; "white space"
// is the horizontal white space (blank, tab and the other space separators, no line
// breaks). A "word" is a linguistic word as QTextBoundaryFinder finds it: a segment that
// holds at least one letter or digit.
#include "platform/cg/Geometry.h"
#include "platform/ns/IndexSet.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// ---- Cleaning and building ----
QString stringByTrimmingLeadingWhitespace(const QString& s);
// Trailing blanks only; a trailing tab stays.
QString stringByTrimmingTrailingWhitespace(const QString& s);
// The empty string stays empty.
QString stringByDeletingLastCharacter(const QString& s);
// Removes every line feed, blank and carriage return wherever it stands; tabs stay.
QString stringByTrimmingWhitespaceTabNewline(const QString& s);
QString stringWithUnichar(char16_t c);
// Every blank replaced by the text, in one pass (a replacement holding a blank is fine).
QString replaceWhiteSpaceWithString(const QString& s, const QString& replacement);
// Appends the text while the length is below `length`; the receiver itself when it is long
// enough or when the text is empty.
QString stringByAppendingStringLoopUntilLength(const QString& s, const QString& text, qsizetype length);
// Replaces the first span "first delimiter … second delimiter" (both included) again and
// again. An empty first delimiter stands for the first character, an empty second one for
// the last character. A replacement that recreates a pair cannot make it run forever.
QString stringByReplacingStringBetween(const QString& s, const QString& subString1, const QString& subString2,
                                       const QString& replacement);
// "{1, 2} \n" for 1 and 2; the empty string for none.
QString stringWithIntegers(const std::vector<std::int64_t>& integers);

// Concatenation as the code generator uses it: a null (nil) first text answers null.
QString ZVStringConcat(const QString& a, const QString& b);
QString ZVStringConcat3(const QString& a, const QString& b, const QString& c);

// ---- Case of words ----
QString capitalizedStringFirstWord(const QString& s);
QString lowercaseStringFirstWord(const QString& s);
// Every blank-separated word upper-case first, lower-case after (the platform's
// capitalisation of a whole string).
QString capitalizedString(const QString& s);
// From the first blank on (the blank included) in capitalised form; unchanged without a blank.
QString capitalizedStringExceptFirstWord(const QString& s);
// Words longer than `count` capitalised, the others as they are, joined by single blanks.
QString capitalizedStringIfWordCountHigherThan(const QString& s, qsizetype count);

// ---- Words and characters ----
QStringList words(const QString& s);
// The empty string for an empty receiver; nullopt when the text holds no word.
std::optional<QString> firstWord(const QString& s);
std::optional<QString> lastWord(const QString& s);
QString firstChar(const QString& s);
// The first n words, each preceded by one blank.
QString subWordsToIndex(const QString& s, qsizetype n);
qsizetype wordCount(const QString& s);
// "fillColor" → "fill Color", "ABC" → "A B C".
QString splitUpperCaseString(const QString& s);
QStringList splitUpperCaseStringArray(const QString& s);
// No character outside the decimal digits (so the empty string is a number).
bool isNumber(const QString& s);
// The text before the first decimal digit; the integer from that digit on goes to *number.
// Without a digit the receiver is answered and *number is left as it was.
QString firstStringWithoutNumberGetNumber(const QString& s, std::int64_t* number);
// Integers (optionally signed) between skip characters: "1,2, 3" with "," gives 1, 2, 3.
// Characters that are neither are passed over.
std::vector<std::int64_t> arrayWithSeparatedIntegerSkipCharacters(const QString& s, const QString& skipCharacters);
cg::Range fullRange(const QString& s);

// ---- Searching ----
// The not-found range: location NotFound, length 0.
cg::Range notFoundRange();
// An empty text is never contained.
bool containsString(const QString& s, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive);
bool containsAnyStringsInArray(const QString& s, const QStringList& texts, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Any composed character (grapheme cluster) of `chars` occurs in the receiver.
bool containsAnyCharInString(const QString& s, const QString& chars);
bool isEqualToAnyStringInArray(const QString& s, const QStringList& texts);
// The range of the first array element (in array order) that occurs; its index goes to
// *index (may be null). Not found: notFoundRange() and NotFound.
cg::Range rangeOfAnyStrings(const QString& s, const QStringList& texts, std::int64_t* index = nullptr);
// The index of the first element that the receiver contains; NotFound when none.
std::int64_t indexContainsReceiverStringFromStringArray(const QString& s, const QStringList& texts,
                                                        Qt::CaseSensitivity cs = Qt::CaseSensitive);
// All such indexes ascending; nullopt for an empty array.
std::optional<ns::IndexSet> indexesContainsReceiverStringFromStringArray(
    const QString& s, const QStringList& texts, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Non-overlapping occurrences in order.
std::vector<cg::Range> rangesOfString(const QString& s, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive);
qsizetype occurencesCountOfSubString(const QString& s, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Localised case-insensitive comparison: negative, 0 or positive.
int stringCompare(const QString& a, const QString& b);
// Every match of the regular expression in order: the whole match, then each capture group
// (a group that took no part gives the empty string). nullopt when nothing matches or the
// pattern does not compile.
std::optional<QStringList> objectForKeyedSubscript(const QString& s, const QString& pattern);
// A new string with every match of the pattern replaced by the template ("$1" names a group,
// "\" escapes); the receiver unchanged when the pattern does not compile.
QString setObjectForKeyedSubscript(const QString& s, const QString& templ, const QString& pattern);

// ---- Mutable strings ----
void appendStringNewLine(QString& s, const QString& text, bool newLine);
void appendStrings(QString& s, const QStringList& texts);
// Each text followed by the separator, the last one too.
void appendStringsJoinedByString(QString& s, const QStringList& texts, const QString& separator);
void replaceFirstOccurrenceOfString(QString& s, const QString& target, const QString& replacement);

// ---- String lists ----
QString componentsJoinedByString(const QStringList& list, const QString& separator,
                                 const std::optional<QString>& initial, const std::optional<QString>& last);
// "a, b and c" with ", " and " and "; the separator stands in for a missing final separator.
QString componentsJoinedByStringFinalComponent(const QStringList& list, const QString& separator,
                                               const std::optional<QString>& finalSeparator,
                                               const std::optional<QString>& initial,
                                               const std::optional<QString>& last);
bool containsString(const QStringList& list, const QString& text);
// Exact: an element equals the text; otherwise an element contains it, ignoring case.
bool containsStringMatchedExactString(const QStringList& list, const QString& text, bool exact);
std::int64_t indexOfObjectContainString(const QStringList& list, const QString& text,
                                        Qt::CaseSensitivity cs = Qt::CaseSensitive);
std::optional<ns::IndexSet> indexesOfObjectContainString(const QStringList& list, const QString& text,
                                                                       Qt::CaseSensitivity cs = Qt::CaseSensitive);
// Pads each text with blanks to the widest one drawn in the font, then appends one tab and
// the text (two tabs when half the padded width is not whole).
QStringList alignStringsToSameWidthWithFont(const QStringList& list, const QFont& font, const QString& append);

// ---- Fonts ----
float scaleToAspectFit(cg::Size content, cg::Size area, double padding);
// The family at 12 points scaled so the text fits the area (padding 10).
QFont fontSizedForAreaSize(cg::Size area, const QString& text, const QString& fontName);
QFont fontSizedForAreaSize(cg::Size area, const QString& text, const QFont& font);
