/*
 * Checks string utilities: trimming, case changes, word and number parsing, searching, regular
 * expressions, list joining and font fitting. Functions that map one string to one string run
 * through a table, and the rest are called directly. Much of the weight lies on edge cases, namely
 * empty input, missing matches, overflow and replacements that could keep a loop going. Where a
 * function returns an optional, the tests separate an empty result from no result.
 */
#include "foundation/StringHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One row of the table. The pointer type admits only functions that take one string and return a
// plain string, so those with an optional result or extra arguments are tested elsewhere.
struct Case {
    QString (*fn)(const QString&);
    QString input;
    QString expected;
};

TEST(StringHelpers, CleaningAndCaseTable) {
    // The trimming functions differ in what they strip. The trailing one stops at a tab, so "a \t"
    // is unchanged, while the leading one removes tabs and no-break spaces but stops at a newline.
    // splitUpperCaseString puts a blank before each capital except at the start, even where one
    // already stands, so "a B" gets two. capitalizedStringExceptFirstWord also lowers the rest of
    // each later word, turning "FILL" into "Fill".
    const Case cases[] = {
        {stringByTrimmingWhitespaceTabNewline, QStringLiteral(" a\tb \r\n"), QStringLiteral("a\tb")},
        {stringByTrimmingTrailingWhitespace, QStringLiteral("a \t"), QStringLiteral("a \t")},
        {stringByTrimmingTrailingWhitespace, QStringLiteral("a  "), QStringLiteral("a")},
        {stringByTrimmingLeadingWhitespace, QStringLiteral(" \t\u00A0a b"), QStringLiteral("a b")},
        {stringByTrimmingLeadingWhitespace, QStringLiteral("\na"), QStringLiteral("\na")},
        {stringByDeletingLastCharacter, QStringLiteral("ab*"), QStringLiteral("ab")},
        {stringByDeletingLastCharacter, QString(), QString()},
        {splitUpperCaseString, QStringLiteral("x"), QStringLiteral("x")},
        {splitUpperCaseString, QStringLiteral("borderWidth"), QStringLiteral("border Width")},
        {splitUpperCaseString, QStringLiteral("ABC"), QStringLiteral("A B C")},
        {splitUpperCaseString, QStringLiteral("a B"), QStringLiteral("a  B")},
        {capitalizedStringFirstWord, QString(), QString()},
        {capitalizedStringFirstWord, QStringLiteral("name"), QStringLiteral("Name")},
        {capitalizedStringFirstWord, QStringLiteral("fillColor"), QStringLiteral("FillColor")},
        {lowercaseStringFirstWord, QStringLiteral("FillColor"), QStringLiteral("fillColor")},
        {capitalizedStringExceptFirstWord, QStringLiteral("add fill color"), QStringLiteral("add Fill Color")},
        {capitalizedStringExceptFirstWord, QStringLiteral("addFILL"), QStringLiteral("addFILL")},
        {capitalizedStringExceptFirstWord, QStringLiteral("add FILL"), QStringLiteral("add Fill")},
        {firstChar, QString(), QString()},
        {firstChar, QStringLiteral("xyz"), QStringLiteral("x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.input), c.expected) << c.input.toStdString();
}

TEST(StringHelpers, Words) {
    // Empty text gives an empty string, but text made up only of blanks and punctuation gives
    // nullopt.
    EXPECT_EQ(firstWord(QString()), QString());
    EXPECT_EQ(firstWord(QStringLiteral(" ,; ")), std::nullopt);
    EXPECT_EQ(firstWord(QStringLiteral("  hello, world!")), QStringLiteral("hello"));
    EXPECT_EQ(lastWord(QStringLiteral("hello, world!")), QStringLiteral("world"));
    EXPECT_EQ(wordCount(QString()), 0);
    EXPECT_EQ(wordCount(QStringLiteral("one, two three.")), 3);
    // Each word is added with a blank in front, so a non-empty result starts with one.
    EXPECT_EQ(subWordsToIndex(QStringLiteral("one two three"), 2), QStringLiteral(" one two"));
    EXPECT_EQ(subWordsToIndex(QStringLiteral("one two three"), 0), QString());
    EXPECT_EQ(subWordsToIndex(QString(), 3), QString());
    // The limit applies to the letters in a word, not to the number of words: "wise" has four and
    // is capitalised, while "old" and "owl" have three and are not. The comma disappears because
    // the words are joined again with single blanks.
    EXPECT_EQ(capitalizedStringIfWordCountHigherThan(QStringLiteral("an old, wise owl"), 3),
              QStringLiteral("an old Wise owl"));
    EXPECT_EQ(splitUpperCaseStringArray(QStringLiteral("borderWidth")),
              QStringList({QStringLiteral("border"), QStringLiteral("Width")}));
    EXPECT_EQ(splitUpperCaseStringArray(QStringLiteral("x")), QStringList({QStringLiteral("x")}));
    // Empty input gives a list holding one empty string, not an empty list.
    EXPECT_EQ(splitUpperCaseStringArray(QString()), QStringList({QString()}));
}

TEST(StringHelpers, Numbers) {
    // Empty text passes because it contains no character that is not a digit, so callers who need
    // a value must test for emptiness themselves. Signs, points and blanks all fail.
    EXPECT_TRUE(isNumber(QString()));
    EXPECT_TRUE(isNumber(QStringLiteral("12")));
    EXPECT_FALSE(isNumber(QStringLiteral("1 2")));
    EXPECT_FALSE(isNumber(QStringLiteral("-1")));
    EXPECT_FALSE(isNumber(QStringLiteral("1.5")));

    // Starts at an arbitrary value to show that text without digits leaves the output untouched.
    std::int64_t n = 77;
    EXPECT_EQ(firstStringWithoutNumberGetNumber(QStringLiteral("abc"), &n), QStringLiteral("abc"));
    EXPECT_EQ(n, 77);
    // The text is cut at the first digit and the number ends at the next non-digit, so the final
    // "b" appears in neither result.
    EXPECT_EQ(firstStringWithoutNumberGetNumber(QStringLiteral("layer12b"), &n), QStringLiteral("layer"));
    EXPECT_EQ(n, 12);
    // A number too large for 64 bits is clamped to the maximum instead of wrapping.
    EXPECT_EQ(firstStringWithoutNumberGetNumber(QStringLiteral("x99999999999999999999"), &n), QStringLiteral("x"));
    EXPECT_EQ(n, std::numeric_limits<std::int64_t>::max());

    // The blank after the second comma is passed over although it is not listed as a skip
    // character. The next case shows the same for a newline, and that signs are read as part of
    // the number.
    EXPECT_EQ(arrayWithSeparatedIntegerSkipCharacters(QStringLiteral("1,2, 3"), QStringLiteral(",")),
              (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(arrayWithSeparatedIntegerSkipCharacters(QStringLiteral("-4;+5\n;6"), QStringLiteral(";")),
              (std::vector<std::int64_t>{-4, 5, 6}));
    // A character that is neither an integer nor a skip character must not stall the reader.
    EXPECT_EQ(arrayWithSeparatedIntegerSkipCharacters(QStringLiteral("1,x,2"), QStringLiteral(",")),
              (std::vector<std::int64_t>{1, 2}));
    // An empty list gives empty text without braces. Otherwise the braces are followed by a blank
    // and a newline.
    EXPECT_EQ(stringWithIntegers({}), QString());
    EXPECT_EQ(stringWithIntegers({1, 2}), QStringLiteral("{1, 2} \n"));
    EXPECT_EQ(stringWithIntegers({7}), QStringLiteral("{7} \n"));
}

TEST(StringHelpers, RepeatingOperationsAlwaysEnd) {
    EXPECT_EQ(replaceWhiteSpaceWithString(QStringLiteral("a b c"), QStringLiteral("_")), QStringLiteral("a_b_c"));
    // A replacement holding a blank used to loop forever.
    EXPECT_EQ(replaceWhiteSpaceWithString(QStringLiteral("a b"), QStringLiteral(" - ")), QStringLiteral("a - b"));

    // Whole copies are added until the length is reached, so the result can overshoot: 2, then 5,
    // then 8 for a target of 6.
    EXPECT_EQ(stringByAppendingStringLoopUntilLength(QStringLiteral("ab"), QStringLiteral("xyz"), 6),
              QStringLiteral("abxyzxyz"));
    EXPECT_EQ(stringByAppendingStringLoopUntilLength(QStringLiteral("abcdef"), QStringLiteral("x"), 3),
              QStringLiteral("abcdef"));
    // An empty filler can never reach the target, so the text is returned as it is.
    EXPECT_EQ(stringByAppendingStringLoopUntilLength(QStringLiteral("ab"), QString(), 10), QStringLiteral("ab"));

    // Every pair is replaced together with its delimiters.
    EXPECT_EQ(stringByReplacingStringBetween(QStringLiteral("a<x>b<y>c"), QStringLiteral("<"), QStringLiteral(">"),
                                             QStringLiteral("_")),
              QStringLiteral("a_b_c"));
    // The closing mark only counts after an opening one, so nothing matches here.
    EXPECT_EQ(stringByReplacingStringBetween(QStringLiteral("a>b<c"), QStringLiteral("<"), QStringLiteral(">"),
                                             QStringLiteral("_")),
              QStringLiteral("a>b<c"));
    // With both delimiters empty the whole text is replaced.
    EXPECT_EQ(stringByReplacingStringBetween(QStringLiteral("abc"), QString(), QString(), QStringLiteral("-")),
              QStringLiteral("-"));
    // A replacement that recreates the pair stops instead of hanging.
    const QString recreated =
        stringByReplacingStringBetween(QStringLiteral("<x>"), QStringLiteral("<"), QStringLiteral(">"),
                                       QStringLiteral("<<>>"));
    // Only the first character is checked. Getting this far already shows that the call returned.
    EXPECT_TRUE(recreated.startsWith(u'<'));
}

TEST(StringHelpers, Searching) {
    // An empty search text is never found here, unlike with QString::contains.
    EXPECT_FALSE(containsString(QStringLiteral("abc"), QString()));
    EXPECT_TRUE(containsString(QStringLiteral("abc"), QStringLiteral("B"), Qt::CaseInsensitive));
    EXPECT_FALSE(containsString(QStringLiteral("abc"), QStringLiteral("B")));
    EXPECT_FALSE(containsAnyStringsInArray(QStringLiteral("abc"), {}));
    EXPECT_TRUE(containsAnyStringsInArray(QStringLiteral("abc"), {QStringLiteral("z"), QStringLiteral("c")}));
    EXPECT_TRUE(containsAnyCharInString(QStringLiteral("a-b"), QStringLiteral("+-")));
    // Characters are compared as the reader sees them: e with a combining acute accent is one
    // character, and a plain e does not match it.
    EXPECT_FALSE(containsAnyCharInString(QStringLiteral("e"), QStringLiteral("e\u0301")));
    EXPECT_TRUE(isEqualToAnyStringInArray(QStringLiteral("b"), {QStringLiteral("a"), QStringLiteral("b")}));

    std::int64_t index = 0;
    // An empty list overwrites the index with NotFound instead of leaving the earlier 0.
    EXPECT_EQ(rangeOfAnyStrings(QStringLiteral("abc"), {}, &index), notFoundRange());
    EXPECT_EQ(index, ns::NotFound);
    // The order of the list decides, not the position in the text. "wor" at 6 wins over "he" at 0
    // because it is listed earlier, and the index reports its place in the list.
    EXPECT_EQ(rangeOfAnyStrings(QStringLiteral("hello world"), {QStringLiteral("zz"), QStringLiteral("wor"),
                                                                QStringLiteral("he")},
                                &index),
              (cg::Range{6, 3}));
    EXPECT_EQ(index, 1);

    // Matches do not overlap, so "aaaa" holds two and not three. An empty search text counts as 0,
    // which also avoids an endless scan.
    EXPECT_EQ(occurencesCountOfSubString(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(occurencesCountOfSubString(QStringLiteral("aaaa"), QString()), 0);
    EXPECT_EQ(rangesOfString(QStringLiteral("abab"), QStringLiteral("b")),
              (std::vector<cg::Range>{{1, 1}, {3, 1}}));
    EXPECT_EQ(indexContainsReceiverStringFromStringArray(QStringLiteral("fillColor"),
                                                         {QStringLiteral("stroke"), QStringLiteral("Color")}),
              1);
    // For an empty list the single lookup gives NotFound, whereas the plural one below gives
    // nullopt.
    EXPECT_EQ(indexContainsReceiverStringFromStringArray(QStringLiteral("x"), {}), ns::NotFound);
    EXPECT_EQ(indexesContainsReceiverStringFromStringArray(QStringLiteral("x"), {}), std::nullopt);
    EXPECT_EQ(fullRange(QStringLiteral("abc")), (cg::Range{0, 3}));
    // The comparison ignores case.
    EXPECT_EQ(stringCompare(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_LT(stringCompare(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
}

TEST(StringHelpers, RegularExpressionSubscripts) {
    // The result is flat: for each match the whole text comes first, followed by its groups, so
    // two matches with two groups each give six entries.
    EXPECT_EQ(objectForKeyedSubscript(QStringLiteral("a1 b22"), QStringLiteral("([a-z])(\\d+)")),
              QStringList({QStringLiteral("a1"), QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b22"),
                           QStringLiteral("b"), QStringLiteral("22")}));
    // No match and an invalid pattern both give nullopt, so a caller cannot tell them apart.
    EXPECT_EQ(objectForKeyedSubscript(QStringLiteral("abc"), QStringLiteral("\\d")), std::nullopt);
    EXPECT_EQ(objectForKeyedSubscript(QStringLiteral("abc"), QStringLiteral("(")), std::nullopt);
    const QString s = QStringLiteral("w=10 h=20");
    // In the template $1 and $2 stand for the groups, and an escaped dollar is literal. Thus
    // "w=10" becomes "10:w$". The new text is returned and the input stays as it was.
    EXPECT_EQ(setObjectForKeyedSubscript(s, QStringLiteral("$2:$1\\$"), QStringLiteral("(\\w)=(\\d+)")),
              QStringLiteral("10:w$ 20:h$"));
    EXPECT_EQ(s, QStringLiteral("w=10 h=20"));
}

TEST(StringHelpers, MutableStringsAndLists) {
    QString s = QStringLiteral("a");
    // The flag puts a newline before the added text, not after it.
    appendStringNewLine(s, QStringLiteral("b"), true);
    appendStringNewLine(s, QStringLiteral("c"), false);
    EXPECT_EQ(s, QStringLiteral("a\nbc"));
    // The separator follows every entry, including the last.
    appendStringsJoinedByString(s, {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral(";"));
    EXPECT_EQ(s, QStringLiteral("a\nbc1;2;"));
    replaceFirstOccurrenceOfString(s, QStringLiteral(";"), QStringLiteral("+"));
    // A search text that does not occur leaves the string unchanged.
    replaceFirstOccurrenceOfString(s, QStringLiteral("zz"), QStringLiteral("+"));
    EXPECT_EQ(s, QStringLiteral("a\nbc1+2;"));

    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(componentsJoinedByString(abc, QStringLiteral(", "), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("[a, b, c]"));
    // The last separator takes the place of the ordinary one between the final two entries. A
    // single entry uses neither, and without a last separator the ordinary one is used throughout.
    EXPECT_EQ(componentsJoinedByStringFinalComponent(abc, QStringLiteral(", "), QStringLiteral(" and "), std::nullopt,
                                                     std::nullopt),
              QStringLiteral("a, b and c"));
    EXPECT_EQ(componentsJoinedByStringFinalComponent({QStringLiteral("a")}, QStringLiteral(", "),
                                                     QStringLiteral(" and "), QStringLiteral("<"),
                                                     QStringLiteral(">")),
              QStringLiteral("<a>"));
    EXPECT_EQ(componentsJoinedByStringFinalComponent({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral(", "),
                                                     std::nullopt, std::nullopt, std::nullopt),
              QStringLiteral("a, b"));
    // Passing false ignores letter case, and passing true requires it to match.
    EXPECT_TRUE(containsStringMatchedExactString(abc, QStringLiteral("B"), false));
    EXPECT_FALSE(containsStringMatchedExactString(abc, QStringLiteral("B"), true));
    EXPECT_EQ(indexOfObjectContainString({QStringLiteral("xa"), QStringLiteral("ya")}, QStringLiteral("a")), 0);
    EXPECT_EQ(indexesOfObjectContainString({QStringLiteral("xa"), QStringLiteral("b"), QStringLiteral("ya")},
                                           QStringLiteral("a")),
              (ns::IndexSet{0, 2}));
}

TEST(StringHelpers, FontsAndAlignment) {
    // The margin is taken off each side length once and the smaller ratio wins: (60 - 10) / 100 =
    // 0.5 against (40 - 10) / 20 = 1.5.
    EXPECT_FLOAT_EQ(scaleToAspectFit({100, 20}, {60, 40}, 10), 0.5f);
    const QFont font = fontSizedForAreaSize({300, 28}, QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans"));
    // The bounds are loose because the exact size depends on the font metrics of the machine.
    EXPECT_GT(font.pointSizeF(), 5.0);
    EXPECT_LT(font.pointSizeF(), 30.0);

    const QStringList aligned =
        alignStringsToSameWidthWithFont({QStringLiteral("a"), QStringLiteral("wider text")}, QFont(), QStringLiteral("!"));
    // A fatal check, since the entries are indexed below.
    ASSERT_EQ(aligned.size(), 2);
    // The narrower text is padded with blanks towards the widest one, which gets none. A tab and
    // the suffix then follow in both.
    EXPECT_TRUE(aligned[0].startsWith(QStringLiteral("a ")));
    EXPECT_TRUE(aligned[1].startsWith(QStringLiteral("wider text\t")));
    EXPECT_TRUE(aligned[0].endsWith(QStringLiteral("\t!")));
}

} // namespace
