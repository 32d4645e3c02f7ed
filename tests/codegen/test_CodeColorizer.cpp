/*
 * Compares the fast ways of colouring with slow, simple ones. A pattern's prefiltered search must
 * find the same matches as a plain scan, and a CodeColorizer that has taken edits must hold the
 * same runs as a fresh colouring of its text. vocabularySoup supplies random texts from fixed
 * seeds and everyRuleSet the patterns. The other tests check the literals drawn from a pattern,
 * how far an edit recolours, and edits at or beyond the ends of the text.
 */
#include "codegen/CodeColorizer.h"
#include "codegen/CodeColoringRules.h"

#include "codegen/CodegenFakes.h"

#include <gtest/gtest.h>

#include <random>

using namespace codegen;

namespace {

// A text made of the patterns' own words and the characters they turn on, so that matches
// are dense, overlap, run across line ends and depend on the character before them.
QString vocabularySoup(std::mt19937& rng, int tokens) {
    // The blank and the line feed are listed twice, so each is drawn twice as often as another
    // entry. The last entries go beyond ASCII and the plain line feed: the emoji takes two UTF-16
    // units, which shifts all later offsets by two.
    static const QStringList pieces = {
        QStringLiteral("self"), QStringLiteral("id"), QStringLiteral("id)"), QStringLiteral("nil"),
        QStringLiteral("void"), QStringLiteral("import "), QStringLiteral("#import <UIKit/UIKit.h>"),
        QStringLiteral("#define X"), QStringLiteral(" in "), QStringLiteral("for "), QStringLiteral("let "),
        QStringLiteral("var "), QStringLiteral("YES"), QStringLiteral("NO"), QStringLiteral("@end"),
        QStringLiteral("moveToPoint"), QStringLiteral("addCurveToPoint"), QStringLiteral("controlPoint2"),
        QStringLiteral("CGPointMake"), QStringLiteral("UIBezierPath"), QStringLiteral("NSColor"),
        QStringLiteral("CAShapeLayer"), QStringLiteral("kCAFillModeForwards"), QStringLiteral("width"),
        QStringLiteral("height"), QStringLiteral("alpha"), QStringLiteral("size"), QStringLiteral("init"),
        QStringLiteral("fill"), QStringLiteral("stroke"), QStringLiteral("toCenter"), QStringLiteral("options"),
        QStringLiteral("AnyObject"), QStringLiteral("String"), QStringLiteral("emitterPosition "),
        QStringLiteral("ZVMethod"), QStringLiteral("quartzPath"), QStringLiteral("M_PI_2"), QStringLiteral("M_PI"),
        QStringLiteral("@\"text\""), QStringLiteral("\"quoted\""), QStringLiteral("//"), QStringLiteral("/"),
        QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("@"), QStringLiteral("\""), QStringLiteral("."),
        QStringLiteral("12.5"), QStringLiteral("3"), QStringLiteral("x2"), QStringLiteral(" "), QStringLiteral(" "),
        QStringLiteral("\n"), QStringLiteral("\n"), QStringLiteral("\t"), QStringLiteral("("), QStringLiteral(")"),
        QStringLiteral("["), QStringLiteral("]"), QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("é"),
        QStringLiteral("\u2028"), QString::fromUtf16(u"\U0001F600"), QStringLiteral("\r"),
    };
    // Both bounds are inclusive, hence the minus one.
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    QString text;
    for (int i = 0; i < tokens; ++i)
        text += pieces[pick(rng)];
    return text;
}

// Holds addresses of the rule sets, so it relies on these functions returning references that stay
// valid. It gives 2 + 3 * 2 = 8 sets, with language 2 standing for those that are neither
// Objective-C nor Swift.
std::vector<const CodeColorRules*> everyRuleSet() {
    std::vector<const CodeColorRules*> sets = {&drawingCodeColorRules(), &highlightingStorageColorRules()};
    for (int language : {0, 1, 2})
        for (bool emitter : {false, true})
            sets.push_back(&layerCodeColorRules(language, emitter));
    return sets;
}

// What a plain left-to-right search finds.
std::vector<CodeColorPattern::Match> plainMatches(const CodeColorPattern& pattern, const QString& text) {
    std::vector<CodeColorPattern::Match> out;
    CodeColorPattern::Scanner scanner(pattern, text);
    // The end position is searched too, since a pattern may match empty text there.
    for (qsizetype from = 0; from <= text.size();) {
        const auto m = scanner.nextWithoutPrefilter(from);
        if (!m)
            break;
        out.push_back(*m);
        // An empty match must still move on, or the loop would never end: after a match from 5 to
        // 5 the search resumes at 6.
        from = m->end > m->start ? m->end : m->start + 1;
    }
    return out;
}

TEST(CodeColorPattern, RequiredLiteralsAreFoundForEachWayThrough) {
    using L = CodePatternLiteral;
    // A literal's number is how many characters of the match come before it. In the first pattern
    // the dot is not fixed, which gives "ab" at 1, while the blank is, which gives " ab" at 0. No
    // list at all means that some way through the pattern has no literal to look for.
    struct Case {
        const char* pattern;
        std::optional<std::vector<L>> literals;
    } cases[] = {
        {"(.| )(ab|cd)", std::vector<L>{{"ab", 1}, {"cd", 1}, {" ab", 0}, {" cd", 0}}},
        {"(?=\\W<)(.*\\n?)(?<=>)", std::vector<L>{{"<", 1}}},
        {"[^#]import |nil\\W", std::vector<L>{{"import ", 1}, {"nil", 0}}},
        {"\\n#(.*?\\n)|M_PI", std::vector<L>{{"\n#", 0}, {"M_PI", 0}}},
        {"(kCG|NS)(Path)", std::vector<L>{{"kCGPath", 0}, {"NSPath", 0}}},
        {"(.)(.alignmentMode|x+y)", std::vector<L>{{"alignmentMode", 2}, {"x", 1}}},
        // A way through without any fixed character: searched as it is.
        {"(?<![A-Za-z0-9])[0-9.]+", std::nullopt},
        {"ab|.*", std::nullopt},
        {"a{2}", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = requiredLiteralsOfPattern(QString::fromLatin1(c.pattern));
        // Stops the test on a mismatch, so that past the next check both lists can be
        // dereferenced.
        ASSERT_EQ(found.has_value(), c.literals.has_value()) << c.pattern;
        if (!found)
            continue;
        // The order of the literals is not part of the answer, so both lists are sorted first.
        auto sorted = [](std::vector<L> v) {
            std::sort(v.begin(), v.end(), [](const L& a, const L& b) {
                return std::pair(a.text, a.offset) < std::pair(b.text, b.offset);
            });
            return v;
        };
        EXPECT_EQ(sorted(*found), sorted(*c.literals)) << c.pattern;
    }
}

TEST(CodeColorPattern, PrefilteredSearchFindsWhatAPlainSearchFinds) {
    std::mt19937 rng(7);
    const QString text = vocabularySoup(rng, 6000);
    // Counts the patterns that really use the prefilter. Without the check on it below, the
    // comparison would also pass if every pattern fell back to the plain search.
    int prefiltered = 0;
    for (const CodeColorRules* rules : everyRuleSet())
        for (const CodeColorRule& rule : *rules) {
            prefiltered += rule.pattern->usesLiteralPrefilter();
            EXPECT_EQ(rule.pattern->allMatches(text), plainMatches(*rule.pattern, text))
                << rule.pattern->pattern().left(60).toStdString();
        }
    // The long word lists are the ones worth the prefilter.
    EXPECT_GT(prefiltered, 20);
    // Depends on the number rule being the second in the set.
    EXPECT_FALSE(drawingCodeColorRules()[1].pattern->usesLiteralPrefilter()); // numbers
}

TEST(CodeColorPattern, EmptyAndTinyTexts) {
    // Texts shorter than most literals or cut off inside a construct, where a search could step
    // outside the text.
    for (const CodeColorRule& rule : layerCodeColorRules(0, true))
        for (const char* text : {"", "a", "\n", "<", "@\"", "//\n"})
            EXPECT_EQ(rule.pattern->allMatches(QString::fromLatin1(text)),
                      plainMatches(*rule.pattern, QString::fromLatin1(text)));
}

TEST(CodeColorizer, EditsGiveTheColoursOfAFreshColouring) {
    std::mt19937 rng(11);
    for (const CodeColorRules* rules : {&layerCodeColorRules(0, true), &highlightingStorageColorRules()}) {
        CodeColorizer colorizer(*rules);
        colorizer.setText(vocabularySoup(rng, 800));
        // The edits pile up on one colorizer, so a wrong role left behind by one edit can still
        // show up after a later one.
        for (int edit = 0; edit < 200; ++edit) {
            const QString before = colorizer.text();
            std::uniform_int_distribution<qsizetype> at(0, before.size());
            const qsizetype position = at(rng);
            // May reach past the end of the text, so the removal has to be cut to what is there.
            const qsizetype removed = std::uniform_int_distribution<qsizetype>(0, 12)(rng);
            const QString inserted = vocabularySoup(rng, std::uniform_int_distribution<int>(0, 4)(rng));
            // The answer is a half-open range in positions of the new text.
            const auto [from, to] = colorizer.replaceText(position, removed, inserted);

            const QString after = colorizer.text();
            ASSERT_EQ(colorizer.runs(), codeRoleRuns(after, *rules)) << "edit " << edit;
            // Outside the answered range every character kept its role.
            CodeColorizer old(*rules);
            old.setText(before);
            const qsizetype cut = std::min(position, before.size());
            const qsizetype delta = after.size() - before.size();
            // Checks every third character, which keeps the 200 rounds short.
            for (qsizetype i = 0; i < after.size(); i += 3) {
                if (i >= from && i < to)
                    continue;
                // Maps a position back to the old text. If 4 characters at 10 are replaced by 6,
                // delta is 2 and the character now at 20 was at 18; positions 10 to 15 are new and
                // have no old role to compare.
                const qsizetype j = i < cut ? i : i - delta;
                if (j < 0 || j >= before.size() || (i >= cut && i < cut + inserted.size()))
                    continue;
                ASSERT_EQ(colorizer.roleAt(i), old.roleAt(j)) << "edit " << edit << " at " << i;
            }
        }
    }
}

TEST(CodeColorizer, AnEditIsRecolouredNearItself) {
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("\t[path addLineToPoint:CGPointMake(%1, 20.5)]; // line\n").arg(i);
    CodeColorizer colorizer(layerCodeColorRules(0, false));
    colorizer.setText(text);
    const qsizetype at = text.indexOf(QStringLiteral("(1000,"));
    // Replaces the number 1000 with an unclosed quote, which could start a string. A line here is
    // 56 characters, so the limit of 400 allows about seven of the 2000 lines to be recoloured.
    const auto [from, to] = colorizer.replaceText(at + 1, 4, QStringLiteral("\"x"));
    EXPECT_LE(to - from, 400);
    EXPECT_EQ(colorizer.runs(), codeRoleRuns(colorizer.text(), layerCodeColorRules(0, false)));
}

TEST(CodeColorizer, ReplacingEverythingAndEditsAtTheEnds) {
    CodeColorizer colorizer(drawingCodeColorRules());
    colorizer.setText(QStringLiteral("// a\nvoid x;"));
    // The text has only 12 characters; the count of 100 is cut to them.
    colorizer.replaceText(0, 100, QStringLiteral("self"));
    EXPECT_EQ(colorizer.text(), QStringLiteral("self"));
    // Position 4 is the end of the text, so this appends.
    colorizer.replaceText(4, 0, QStringLiteral(" 12\n// c\n"));
    // The negative position is moved to 0 and the count stays 1, so the "s" goes and "self" must
    // lose its keyword colour.
    colorizer.replaceText(-5, 1, QString());
    EXPECT_EQ(colorizer.text(), QStringLiteral("elf 12\n// c\n"));
    EXPECT_EQ(colorizer.runs(), codeRoleRuns(colorizer.text(), drawingCodeColorRules()));
}

} // namespace
