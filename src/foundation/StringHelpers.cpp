/*
 * Free functions that clean, split, search, join and measure strings. They keep no shared state,
 * and only the group that takes a QString& changes its argument; the others return new values. The
 * word functions all rest on wordsOf, and the integer readers on scanInteger. Positions and
 * lengths count UTF-16 units, and a failed search answers ns::NotFound or notFoundRange(). In
 * rangeOf, rangesOfString and the containsString that takes a single string, an empty search text
 * matches nothing, unlike in QString itself.
 */
#include "foundation/StringHelpers.h"

#include "platform/ns/Value.h"

#include <QCollator>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

namespace {


// Covers the tab and every Unicode space separator, the no-break space included, but no line
// breaks, so leading trimming stops at a newline.
bool isHorizontalSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Title case digraphs such as "ǅ" are a category of their own and isUpper() does not report them,
// hence the second test.
bool isUpperCase(QChar c) { return c.isUpper() || c.category() == QChar::Letter_Titlecase; }

QString titleCaseOf(QChar c) {
    // Title case differs from upper case for digraphs such as "ǆ"; the platform capitalises
    // to title case.
    return QString(c.toTitleCase());
}

// Word segments as the linguistic boundary finder delimits them; punctuation and spaces
// between words belong to no word.
QStringList wordsOf(const QString& s) {
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, s);
    // start holds the end of the previous segment, so each pass takes the text between two
    // neighbouring boundaries. It must advance for rejected segments too, or their text would be
    // joined to the next word.
    qsizetype start = 0;
    for (qsizetype pos = finder.toNextBoundary(); pos >= 0; pos = finder.toNextBoundary()) {
        const QString segment = s.mid(start, pos - start);
        start = pos;
        // One letter, number or mark is enough to keep a segment: "Hello, world" yields "Hello"
        // and "world", and drops the comma and the blank.
        for (QChar c : segment) {
            if (c.isLetterOrNumber() || c.isMark()) {
                result.append(segment);
                break;
            }
        }
    }
    return result;
}

cg::Range rangeOf(const QString& s, const QString& text, qsizetype from, Qt::CaseSensitivity cs) {
    // QString::indexOf finds an empty text at the starting position; this check turns that into a
    // miss.
    if (text.isEmpty())
        return notFoundRange();
    const qsizetype at = s.indexOf(text, from, cs);
    if (at < 0)
        return notFoundRange();
    return {std::uint64_t(at), std::uint64_t(text.size())};
}

// Reads an optionally signed run of ASCII digits at `pos`, saturating like the platform's
// integer scanning; answers false (and leaves pos) when there is no digit.
bool scanInteger(const QString& s, qsizetype& pos, std::int64_t* out) {
    // Works on a copy of the position, so a lone sign leaves pos in front of it and the caller
    // decides how to move on.
    qsizetype i = pos;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i >= s.size() || s[i] < u'0' || s[i] > u'9')
        return false;
    std::int64_t value = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const int digit = s[i].unicode() - u'0';
        // Tests value * 10 + digit > max without computing it, since signed overflow is undefined.
        // The loop still runs to the last digit after an overflow, so pos ends behind the whole
        // number and its tail is not read as a second one.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
    }
    // The magnitude is gathered as a positive number, so the digits of the smallest int64 also
    // count as overflow; saturating to min then gives exactly that value.
    if (overflow)
        value = negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    else if (negative)
        value = -value;
    *out = value;
    pos = i;
    return true;
}

} // namespace

// ---- Cleaning and building ----

QString stringByTrimmingLeadingWhitespace(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && isHorizontalSpace(s[i]))
        ++i;
    return s.mid(i);
}

// Strips only the plain blank, a narrower set than the leading version: "a\t " becomes "a\t" and
// keeps its tab.
QString stringByTrimmingTrailingWhitespace(const QString& s) {
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == u' ')
        --end;
    return s.left(end);
}

QString stringByDeletingLastCharacter(const QString& s) { return s.isEmpty() ? s : s.left(s.size() - 1); }

// Removes newlines, blanks and carriage returns everywhere in the string, not just at its ends.
// Tabs stay.
QString stringByTrimmingWhitespaceTabNewline(const QString& s) {
    QString result;
    result.reserve(s.size());
    for (QChar c : s) {
        if (c != u'\n' && c != u' ' && c != u'\r')
            result.append(c);
    }
    return result;
}

QString stringWithUnichar(char16_t c) { return QString(QChar(c)); }

QString replaceWhiteSpaceWithString(const QString& s, const QString& replacement) {
    QString result = s;
    return result.replace(u' ', replacement);
}

// Appends whole copies of text, so the result can exceed length: "ab" filled with "xyz" to 4 gives
// "abxyz", 5 long. An empty text is returned early because the loop would never end.
QString stringByAppendingStringLoopUntilLength(const QString& s, const QString& text, qsizetype length) {
    if (text.isEmpty())
        return s;
    QString result = s;
    while (result.size() < length)
        result += text;
    return result;
}

QString stringByReplacingStringBetween(const QString& s, const QString& subString1, const QString& subString2,
                                       const QString& replacement) {
    QString text = s;
    // Every pass either shortens the text or consumes one of the pairs the text held; a
    // replacement that recreates pairs is cut off after as many passes as the original text
    // could hold pairs.
    qsizetype budget = s.size() + 1;
    // Each pass replaces the stretch from the first start marker through the first end marker,
    // markers included. With "(", ")" and an empty replacement, "a(b)c(d)" becomes "ac(d)" and
    // then "ac".
    while (budget-- > 0 && !text.isEmpty()) {
        // An empty start marker stands for the first character and an empty end marker for the
        // last one. The loop condition keeps text non-empty, so size() - 1 is a valid position.
        const cg::Range a = subString1.isEmpty() ? cg::Range{0, 1} : rangeOf(text, subString1, 0, Qt::CaseSensitive);
        const cg::Range b = subString2.isEmpty() ? cg::Range{std::uint64_t(text.size() - 1), 1}
                                                 : rangeOf(text, subString2, 0, Qt::CaseSensitive);
        if (std::int64_t(a.location) == ns::NotFound || std::int64_t(b.location) == ns::NotFound)
            break;
        // At least one character must lie between the markers. "()" therefore ends the loop
        // unchanged, and so does an end marker that comes before the start marker; later pairs are
        // then left alone too.
        if (a.location + a.length >= b.location)
            break;
        const QString next =
            text.left(qsizetype(a.location)) + replacement + text.mid(qsizetype(b.location + b.length));
        // A replacement that reproduces the text would repeat without progress, so stop here.
        if (next == text)
            break;
        text = next;
    }
    return text;
}

// The values 1, 2, 3 give "{1, 2, 3} " followed by a newline; the blank after the brace is part of
// the format. An empty list gives a null string without braces.
QString stringWithIntegers(const std::vector<std::int64_t>& integers) {
    if (integers.empty())
        return QString();
    QString text = QStringLiteral("{%1").arg(integers.front());
    // The first arg() inserts the text built so far, which holds only a brace, digits, minus
    // signs, commas and blanks. It can bring in no new place marker, so the second arg() fills %2.
    for (std::size_t i = 1; i < integers.size(); ++i)
        text = QStringLiteral("%1, %2").arg(text).arg(integers[i]);
    return text + QStringLiteral("} \n");
}

// Only a null first part makes the result null; an empty but non-null one is joined as usual. A
// null b adds nothing.
QString ZVStringConcat(const QString& a, const QString& b) { return a.isNull() ? QString() : a + b; }

QString ZVStringConcat3(const QString& a, const QString& b, const QString& c) {
    return a.isNull() ? QString() : a + b + c;
}

// ---- Case of words ----

QString capitalizedStringFirstWord(const QString& s) {
    // Changes the first character alone: "fooBar" becomes "FooBar", whereas capitalizedString
    // would give "Foobar".
    if (s.isEmpty())
        return s;
    return titleCaseOf(s[0]) + s.mid(1);
}

QString lowercaseStringFirstWord(const QString& s) {
    if (s.isEmpty())
        return s;
    return QString(s[0].toLower()) + s.mid(1);
}

QString capitalizedString(const QString& s) {
    QString result;
    result.reserve(s.size());
    // Only whitespace starts a new word here, not the boundaries wordsOf uses: "foo-bar BAZ"
    // becomes "Foo-bar Baz". The flag starts true so the first character counts as a word start.
    bool atWordStart = true;
    for (QChar c : s) {
        const bool separator = c.isSpace();
        if (separator)
            result.append(c);
        else if (atWordStart)
            result.append(titleCaseOf(c));
        else
            result.append(c.toLower());
        atWordStart = separator;
    }
    return result;
}

// Splits at the first plain blank and leaves what precedes it untouched: "hello big world" becomes
// "hello Big World". The blank stays with the second part, so nothing has to be put back.
QString capitalizedStringExceptFirstWord(const QString& s) {
    const qsizetype blank = s.indexOf(u' ');
    if (blank < 0)
        return s;
    return s.left(blank) + capitalizedString(s.mid(blank));
}

// count is compared with the length of each word, not with the number of words. With 3, "the
// quick, fox" becomes "the Quick fox": the words are rejoined with single blanks and the
// punctuation is lost.
QString capitalizedStringIfWordCountHigherThan(const QString& s, qsizetype count) {
    QStringList out;
    for (const QString& w : wordsOf(s))
        out.append(w.size() > count ? capitalizedString(w) : w);
    return out.join(u' ');
}

// ---- Words and characters ----

QStringList words(const QString& s) { return wordsOf(s); }

// Has three outcomes: an empty string for empty input, nullopt for input without a word such as
// "...", and otherwise the word. lastWord follows the same rule.
std::optional<QString> firstWord(const QString& s) {
    if (s.isEmpty())
        return QString();
    const QStringList list = wordsOf(s);
    if (list.isEmpty())
        return std::nullopt;
    return list.front();
}

std::optional<QString> lastWord(const QString& s) {
    if (s.isEmpty())
        return QString();
    const QStringList list = wordsOf(s);
    if (list.isEmpty())
        return std::nullopt;
    return list.back();
}

QString firstChar(const QString& s) { return s.left(1); }

// Every word gets a blank in front, the first included: two words of "one two three" give " one
// two". An n beyond the word count takes them all.
QString subWordsToIndex(const QString& s, qsizetype n) {
    QString result;
    const QStringList list = wordsOf(s);
    for (qsizetype i = 0; i < n && i < list.size(); ++i)
        result += u' ' + list[i];
    return result;
}

qsizetype wordCount(const QString& s) { return wordsOf(s).size(); }

// Puts a blank before each capital except at index 0: "myFirstVar" becomes "my First Var" and
// "URL" becomes "U R L".
QString splitUpperCaseString(const QString& s) {
    if (s.size() <= 1)
        return s;
    QString result(s[0]);
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (isUpperCase(s[i]))
            result += u' ';
        result += s[i];
    }
    return result;
}

// Splits at blanks after inserting them, so blanks already in s separate entries as well.
QStringList splitUpperCaseStringArray(const QString& s) {
    if (s.size() <= 1)
        return {s};
    return splitUpperCaseString(s).split(u' ');
}

// True for an empty string, and for digits of any script. A sign or a decimal point makes it
// false.
bool isNumber(const QString& s) {
    for (QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Cuts at the first digit: "color12b" returns "color" and sets number to 12, ignoring the "b".
// Without a digit the whole string is returned and number is left untouched, so callers should
// initialise it.
QString firstStringWithoutNumberGetNumber(const QString& s, std::int64_t* number) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!s[i].isDigit())
            continue;
        if (number) {
            std::int64_t value = 0;
            qsizetype pos = i;
            // A non-ASCII digit starts no integer the platform can read: it reads as 0.
            if (!scanInteger(s, pos, &value))
                value = 0;
            *number = value;
        }
        return s.left(i);
    }
    return s;
}

// Blanks and line breaks are removed before scanning, so they do not separate numbers: "1 2" reads
// as 12, while "1, 2" with "," skipped gives 1 and 2.
std::vector<std::int64_t> arrayWithSeparatedIntegerSkipCharacters(const QString& s, const QString& skipCharacters) {
    const QString text = stringByTrimmingWhitespaceTabNewline(s);
    std::vector<std::int64_t> result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Skip characters are tested before numbers, so a "-" among them drops the sign and "-3"
        // reads as 3.
        if (skipCharacters.contains(text[pos])) {
            ++pos;
            continue;
        }
        std::int64_t value = 0;
        if (scanInteger(text, pos, &value))
            result.push_back(value);
        else
            ++pos; // neither an integer nor a skip character: pass it over instead of stalling
    }
    return result;
}

cg::Range fullRange(const QString& s) { return {0, std::uint64_t(s.size())}; }

// ---- Searching ----

cg::Range notFoundRange() { return {std::uint64_t(ns::NotFound), 0}; }

bool containsString(const QString& s, const QString& text, Qt::CaseSensitivity cs) {
    return !text.isEmpty() && s.contains(text, cs);
}

bool containsAnyStringsInArray(const QString& s, const QStringList& texts, Qt::CaseSensitivity cs) {
    for (const QString& t : texts) {
        if (containsString(s, t, cs))
            return true;
    }
    return false;
}

// Walks chars by grapheme, so a letter with combining marks or a surrogate pair is looked up as
// one unit and not by its parts.
bool containsAnyCharInString(const QString& s, const QString& chars) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, chars);
    qsizetype start = 0;
    for (qsizetype pos = finder.toNextBoundary(); pos >= 0; pos = finder.toNextBoundary()) {
        if (pos > start && s.contains(chars.mid(start, pos - start)))
            return true;
        start = pos;
    }
    return false;
}

bool isEqualToAnyStringInArray(const QString& s, const QStringList& texts) { return texts.contains(s); }

// The order of texts decides, not the position in s: in "b a" the list {"a", "b"} finds "a" at 2
// with index 0. On a miss, index receives ns::NotFound.
cg::Range rangeOfAnyStrings(const QString& s, const QStringList& texts, std::int64_t* index) {
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const cg::Range r = rangeOf(s, texts[i], 0, Qt::CaseSensitive);
        if (std::int64_t(r.location) != ns::NotFound) {
            if (index)
                *index = i;
            return r;
        }
    }
    if (index)
        *index = ns::NotFound;
    return notFoundRange();
}

// Answers the first entry that occurs inside s; the search runs from the list entries into the
// string, not the other way round.
std::int64_t indexContainsReceiverStringFromStringArray(const QString& s, const QStringList& texts,
                                                        Qt::CaseSensitivity cs) {
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (containsString(s, texts[i], cs))
            return i;
    }
    return ns::NotFound;
}

std::optional<ns::IndexSet> indexesContainsReceiverStringFromStringArray(const QString& s,
                                                                                       const QStringList& texts,
                                                                                       Qt::CaseSensitivity cs) {
    // nullopt means there was nothing to search for; an empty set means that no entry matched.
    if (texts.isEmpty())
        return std::nullopt;
    ns::IndexSet result;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (containsString(s, texts[i], cs))
            result.addIndex(std::size_t(i));
    }
    return result;
}

std::vector<cg::Range> rangesOfString(const QString& s, const QString& text, Qt::CaseSensitivity cs) {
    std::vector<cg::Range> result;
    if (text.isEmpty())
        return result;
    // Continues behind each match, so matches do not overlap: "aa" in "aaaa" is found at 0 and 2,
    // which also makes occurencesCountOfSubString answer 2.
    for (qsizetype at = s.indexOf(text, 0, cs); at >= 0; at = s.indexOf(text, at + text.size(), cs))
        result.push_back({std::uint64_t(at), std::uint64_t(text.size())});
    return result;
}

qsizetype occurencesCountOfSubString(const QString& s, const QString& text, Qt::CaseSensitivity cs) {
    return qsizetype(rangesOfString(s, text, cs).size());
}

int stringCompare(const QString& a, const QString& b) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const int c = collator.compare(a, b);
    // The collator promises only the sign of its result, so it is reduced to -1, 0 or 1 for
    // callers that compare exact values.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<QStringList> objectForKeyedSubscript(const QString& s, const QString& pattern) {
    const QRegularExpression re(pattern);
    if (!re.isValid())
        return std::nullopt;
    QStringList result;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each match adds the whole match and then every group to one flat list. "([a-z])([0-9])"
        // on "a1 b2" gives a1, a, 1, b2, b, 2. A group that took no part adds an empty string,
        // which keeps the stride at captureCount() + 1.
        for (int g = 0; g <= re.captureCount(); ++g)
            result.append(m.captured(g));
    }
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

// An invalid pattern returns s unchanged. Otherwise the result is built from the text between
// matches and the expanded template, with last marking the end of the previous match.
QString setObjectForKeyedSubscript(const QString& s, const QString& templ, const QString& pattern) {
    const QRegularExpression re(pattern);
    if (!re.isValid())
        return s;
    QString result;
    qsizetype last = 0;
    for (auto it = re.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += s.mid(last, m.capturedStart() - last);
        // The platform's template: "$n" inserts group n (as many digits as name a group),
        // "\" makes the next character literal.
        for (qsizetype i = 0; i < templ.size(); ++i) {
            const QChar c = templ[i];
            if (c == u'\\' && i + 1 < templ.size()) {
                result += templ[++i];
            } else if (c == u'$' && i + 1 < templ.size() && templ[i + 1].isDigit()) {
                // The first digit is always taken; further digits join only while the number still
                // names a group. With 3 groups, "$12" inserts group 1 and then a literal "2"; with
                // 12 groups it inserts group 12.
                int group = templ[++i].digitValue();
                while (i + 1 < templ.size() && templ[i + 1].isDigit() &&
                       group * 10 + templ[i + 1].digitValue() <= re.captureCount())
                    group = group * 10 + templ[++i].digitValue();
                // A reference to a group the pattern lacks inserts nothing.
                if (group <= re.captureCount())
                    result += m.captured(group);
            } else {
                // A "\" or "$" at the very end of the template also lands here and is copied as it
                // stands.
                result += c;
            }
        }
        last = m.capturedEnd();
    }
    return result + s.mid(last);
}

// ---- Mutable strings ----

void appendStringNewLine(QString& s, const QString& text, bool newLine) {
    // The line break goes before the text, so the string does not end in one.
    if (newLine)
        s += u'\n';
    s += text;
}

void appendStrings(QString& s, const QStringList& texts) {
    for (const QString& t : texts)
        s += t;
}

// Adds the separator after every text, the last included: "a" and "b" with "," append "a,b,".
// componentsJoinedByString puts it only between entries.
void appendStringsJoinedByString(QString& s, const QStringList& texts, const QString& separator) {
    for (const QString& t : texts)
        s += t + separator;
}

void replaceFirstOccurrenceOfString(QString& s, const QString& target, const QString& replacement) {
    // indexOf finds an empty target at 0, which would insert the replacement at the front.
    if (target.isEmpty())
        return;
    const qsizetype at = s.indexOf(target);
    if (at >= 0)
        s.replace(at, target.size(), replacement);
}

// ---- String lists ----

QString componentsJoinedByString(const QStringList& list, const QString& separator,
                                 const std::optional<QString>& initial, const std::optional<QString>& last) {
    return initial.value_or(QString()) + list.join(separator) + last.value_or(QString());
}

QString componentsJoinedByStringFinalComponent(const QStringList& list, const QString& separator,
                                               const std::optional<QString>& finalSeparator,
                                               const std::optional<QString>& initial,
                                               const std::optional<QString>& last) {
    if (list.size() < 2)
        return componentsJoinedByString(list, separator, initial, last);
    // The last entry is joined with its own separator: a, b, c with ", " and " and " give "a, b
    // and c". Lists of fewer than two entries returned above, so the final separator never appears
    // without two neighbours.
    const QString body = list.mid(0, list.size() - 1).join(separator) + finalSeparator.value_or(separator) + list.back();
    return initial.value_or(QString()) + body + last.value_or(QString());
}

// Unlike the overload for a single string, this needs an entry equal to the whole text; a
// substring does not count.
bool containsString(const QStringList& list, const QString& text) { return list.contains(text); }

// exact changes two things at once: true asks for an equal entry in the same case, false for an
// entry that contains the text in any case.
bool containsStringMatchedExactString(const QStringList& list, const QString& text, bool exact) {
    if (exact)
        return list.contains(text);
    for (const QString& e : list) {
        if (containsString(e, text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::int64_t indexOfObjectContainString(const QStringList& list, const QString& text, Qt::CaseSensitivity cs) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (containsString(list[i], text, cs))
            return i;
    }
    return ns::NotFound;
}

std::optional<ns::IndexSet> indexesOfObjectContainString(const QStringList& list, const QString& text,
                                                                       Qt::CaseSensitivity cs) {
    if (list.isEmpty())
        return std::nullopt;
    ns::IndexSet result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (containsString(list[i], text, cs))
            result.addIndex(std::size_t(i));
    }
    return result;
}

QStringList alignStringsToSameWidthWithFont(const QStringList& list, const QFont& font, const QString& append) {
    const QFontMetricsF metrics(font);
    const double blank = metrics.horizontalAdvance(u' ');
    std::vector<double> widths;
    double widest = 0;
    for (const QString& s : list) {
        widths.push_back(metrics.horizontalAdvance(s));
        widest = std::max(widest, widths.back());
    }
    QStringList result;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Narrowing to float can round a width slightly above widest, making the floor below -1;
        // the max with 0 keeps the pad count from going negative.
        const double own = double(float(widths[std::size_t(i)]));
        // Fills the shortfall with as many whole blanks as fit: 30 units short with a blank of 4
        // gives floor(7.5) = 7. The tabs added afterwards bridge the remainder.
        const qsizetype pad = blank > 0 ? qsizetype(std::floor((widest - own) / blank)) : 0;
        QString padded = list[i] + QString(std::max<qsizetype>(pad, 0), u' ');
        const double half = metrics.horizontalAdvance(padded) / 2.0;
        // One tab follows when half the padded width is a whole number, two otherwise.
        padded += (half == std::floor(half) ? QStringLiteral("\t") : QStringLiteral("\t\t")) + append;
        result.append(padded);
    }
    return result;
}

// ---- Fonts ----

float scaleToAspectFit(cg::Size content, cg::Size area, double padding) {
    // The smaller ratio wins so the content fits on both axes. padding is taken once per axis, not
    // per side: 100 by 20 in 300 by 50 with padding 10 gives min(2.9, 2.0) = 2.
    return float(std::min((area.width - padding) / content.width, (area.height - padding) / content.height));
}

QFont fontSizedForAreaSize(cg::Size area, const QString& text, const QFont& font) {
    QFont base = font;
    // Measures at a fixed 12 points and scales from there, so the size of the font passed in has
    // no effect. A factor of 2 gives 24 points.
    base.setPointSizeF(12);
    const QFontMetricsF metrics(base);
    const cg::Size content{metrics.horizontalAdvance(text), metrics.height()};
    const float factor = scaleToAspectFit(content, area, 10);
    QFont sized = base;
    // An area no larger than the padding of 10 gives a factor of zero or below, which the test for
    // size > 0 also turns into 12 points.
    const double size = 12.0 * double(factor);
    // A text that cannot be measured (empty) gives no finite factor; keep 12 points.
    sized.setPointSizeF(std::isfinite(size) && size > 0 ? size : 12.0);
    return sized;
}

QFont fontSizedForAreaSize(cg::Size area, const QString& text, const QString& fontName) {
    return fontSizedForAreaSize(area, text, QFont(fontName));
}
