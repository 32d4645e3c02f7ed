/*
 * Checks which stretches of code text get which colour role, and which colours the generators then
 * apply. The table tests go through expectTable and pieces, which turn the runs from codeRoleRuns
 * into (characters, role) pairs, so a case states the coloured words rather than their positions.
 * The later tests let ZVCodeGenerator and PMCodeGenerator colour a text and read the colour of
 * single characters. For ZVCodeGenerator they set the appearance first, because the palette is
 * applied while colouring.
 */
#include "codegen/CodeColoringRules.h"

#include "codegen/CodeAttributedText.h"
#include "codegen/CodegenFakes.h"
#include "foundation/ColorHexString.h"

#include <gtest/gtest.h>

using namespace codegen;
using codegen_test::GeneratorFixture;

namespace {

using R = CodeColorRole;
using Piece = std::pair<QString, CodeColorRole>;

// The coloured stretches of a text, as (characters, role).
std::vector<Piece> pieces(const QString& text, const CodeColorRules& rules) {
    // Uncoloured text between runs adds no entry, so an empty result means that nothing was
    // coloured.
    std::vector<Piece> out;
    for (const CodeRoleRun& run : codeRoleRuns(text, rules))
        out.emplace_back(text.mid(run.location, run.length), run.role);
    return out;
}

// The coloured stretches are listed in text order, because the comparison is between whole
// vectors.
struct Case {
    const char* text;
    std::vector<std::pair<const char*, R>> coloured;
};

// A stretch too many fails a case just as a missing one does.
void expectTable(const CodeColorRules& rules, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        std::vector<Piece> expected;
        for (const auto& [t, role] : c.coloured)
            expected.emplace_back(QString::fromUtf8(t), role);
        EXPECT_EQ(pieces(QString::fromUtf8(c.text), rules), expected) << c.text;
    }
}

TEST(CodeColoringRules, LayerCodePatterns) {
    // Language 0 without emitter words. Where patterns overlap, one role is left per character: in
    // "x\n#import \"A.h\"\n" the Define run covers the quoted name, while the same line at the
    // start of a text, with no line feed before it, shows the name as a String.
    expectTable(layerCodeColorRules(0, false), {
        // keywords, with the character after them where the pattern names one
        {"return nil;", {{"return", R::System}, {"nil;", R::System}}},
        {"id) self.x = YES", {{"id", R::System}, {"self.", R::System}, {"YES", R::System}}},
        {"for x in y", {{" in ", R::System}}},
        // numbers: not after a letter or digit
        {"a2 = 10.5", {{"10.5", R::Digit}}},
        // framework names
        {"CGPointMake(1, 2)", {{"CGPointMake", R::Method}, {"1", R::Digit}, {"2", R::Digit}}},
        {"kCALineCapRound", {{"kCALineCapRound", R::Method}}},
        // method words: the character before a word is coloured with it
        {"[p moveToPoint:q]", {{" moveToPoint", R::Method}}},
        {"[[X alloc] init]", {{" alloc", R::Method}, {" init", R::Method}}},
        {"l.lineWidth = 2;", {{".lineWidth ", R::Method}, {"2", R::Digit}}},
        {"CAShapeLayer *s", {{"CAShapeLayer", R::Method}}},
        // support names
        {"[ZVMethod x]", {{"ZVMethod", R::User}}},
        {"quartzPath", {{"quartzPath", R::User}}},
        // strings: each literal on its own, angle brackets from the non-word character before
        {"@\"a\" + @\"b\"", {{"@\"a\"", R::String}, {"@\"b\"", R::String}}},
        {"#import <UIKit/UIKit.h>", {{" <UIKit/UIKit.h>", R::String}}},
        // comments need the line feed after them
        {"x; // note\ny", {{"// note\n", R::Comment}}},
        {"x; // last", {}},
        // preprocessor lines need a line feed before them; constants anywhere
        {"#import \"A.h\"\n", {{"\"A.h\"", R::String}}},
        {"x\n#import \"A.h\"\n", {{"\n#import \"A.h\"\n", R::Define}}},
        {"M_PI_2 + M_PI", {{"M_PI_2", R::Define}, {"M_PI", R::Define}}},
    });
}

TEST(CodeColoringRules, MethodWordsFollowTheLanguageAndEmitters) {
    const QString text = QStringLiteral("[X alloc] as AnyObject e.birthRate = 1");
    // Answers the role of the first piece that contains the word. It looks for containment, not
    // equality, because a method word is coloured together with the character before it, as in "
    // alloc" or ".birthRate".
    auto colouredAs = [&](std::int32_t language, bool emitter, const char* word) {
        const QString w = QString::fromLatin1(word);
        for (const Piece& p : pieces(text, layerCodeColorRules(language, emitter)))
            if (p.first.contains(w))
                return p.second;
        // No coloured piece held the word.
        return R::None;
    };
    EXPECT_EQ(colouredAs(0, false, "alloc"), R::Method);     // Objective-C only
    EXPECT_EQ(colouredAs(1, false, "alloc"), R::None);
    EXPECT_EQ(colouredAs(1, false, "AnyObject"), R::Method); // Swift only
    EXPECT_EQ(colouredAs(0, false, "AnyObject"), R::None);
    EXPECT_EQ(colouredAs(0, false, "birthRate"), R::None);   // emitter words with an emitter
    EXPECT_EQ(colouredAs(0, true, "birthRate"), R::Method);
    EXPECT_EQ(colouredAs(1, true, "birthRate"), R::Method);
    // Other languages take piece A alone.
    EXPECT_EQ(layerCodeMethodWordPattern(2, false), layerCodeMethodWordPattern(7, false));
    // The first group is a plain blank, so the words of the second group match only after a space.
    EXPECT_TRUE(layerCodeMethodWordPattern(2, false).startsWith(QStringLiteral("( )(translateXBy|")));
}

TEST(CodeColoringRules, DrawingCodePatterns) {
    // Matches of one role that touch come out as one stretch: in the first case "] setFill" joins
    // the "UIColor redColor" before it. The string case differs from the layer rules, which colour
    // "a" and "b" separately and leave the plus sign between them uncoloured.
    expectTable(drawingCodeColorRules(), {
        // ". setFill" has an unescaped dot: the "]" before " setFill" is coloured with it
        {"[[UIColor redColor] setFill];", {{"UIColor redColor] setFill", R::Method}}},
        {"CGContextSaveGState(context);", {{"CGContextSaveGState", R::Method}}},
        {"path.usesEvenOddFillRule = YES;", {{".usesEvenOddFillRule", R::Method}, {"YES", R::System}}},
        {"ZTPointForRectAndAttributeWithFactor(b, kRectLowerLeft, p)",
         {{"ZTPointForRectAndAttributeWithFactor", R::User}, {"kRectLowerLeft", R::User}}},
        // strings run from the at-sign to the last double quote of the line
        {"s = @\"a\" + @\"b\";", {{"@\"a\" + @\"b\"", R::String}}},
        {"//// Oval drawing\n", {{"//// Oval drawing\n", R::Comment}}},
    });
}

TEST(CodeColoringRules, HighlightingStoragePatterns) {
    // The width cases show how overlaps end. In "v.width" the keyword pattern also finds "id", yet
    // the whole of ".width" comes out as Method. In a text that is just "width" there is no
    // character before the word, so the method pattern fails and only "id" is coloured.
    expectTable(highlightingStorageColorRules(), {
        // two literals on one line: one stretch from the first at-sign to the last quote
        {"x = @\"a\" + @\"b\";", {{"@\"a\" + @\"b\"", R::String}}},
        // a digit after a letter is no number; the word needs its blank
        {"controlPoint2", {}},
        {"[p addCurveToPoint:a controlPoint1:b controlPoint2:c];",
         {{" addCurveToPoint", R::Method}, {" controlPoint1", R::Method}, {" controlPoint2", R::Method}}},
        {"#import <UIKit/UIKit.h>", {{"<UIKit/UIKit.h>", R::String}}},
        // no word boundaries
        {"myselfie", {{"self", R::System}}},
        {"width", {{"id", R::System}}},
        {"v.width = w width", {{".width", R::Method}, {" width", R::Method}}}, // any character before it
        {"CATextLayer *t; t.fontSize = 12;", {{"CATextLayer", R::Method}, {".fontSize", R::Method}, {"12", R::Digit}}},
        {"@end // done\n", {{"@end", R::System}, {"// done\n", R::Comment}}},
    });
}

TEST(CodeColoringRules, PalettesAreTheHexColours) {
    EXPECT_EQ(hexString(CodeColorPalette::light().system), QStringLiteral("#A90D91"));
    EXPECT_EQ(hexString(CodeColorPalette::light().define), QStringLiteral("#63381F"));
    EXPECT_EQ(hexString(CodeColorPalette::dark().string), QStringLiteral("#FC6A5D"));
    // Goes through colorForRole, so it also checks that a role leads to its own palette field.
    EXPECT_EQ(hexString(CodeColorPalette::dark().colorForRole(R::Comment)), QStringLiteral("#6C7986"));
}

// Each line is 12 characters and ends in a line feed, so the text has exactly count line feeds.
QString linesOfCode(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("self.x = 1;\n");
    return text;
}

TEST(CodeColoringRules, TheGeneratorColoursUpToTenThousandLines) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.setUsesDarkAppearance(false);
    // Both sides of the limit: 10000 lines are still coloured, one more leaves the text without
    // any attributes.
    for (int lines : {10000, 10001}) {
        CodeAttributedText text(g.appendTabWhenBracketForMutableString(linesOfCode(lines), false));
        g.setupAttributedString(text);
        EXPECT_EQ(text.hasAttributes(), lines == 10000) << lines;
        EXPECT_EQ(g.canUseAttributedString(), lines == 10000);
    }
    CodeAttributedText small(QStringLiteral("self.x = 1;\n"));
    // The returned text is not used. The call can matter only through the generator's state, which
    // last saw 10001 lines and answered that colouring was off.
    g.appendTabWhenBracketForMutableString(small.string(), false);
    g.setupAttributedString(small);
    EXPECT_EQ(small.fontName(), QStringLiteral("Menlo"));
    EXPECT_EQ(small.fontSize(), 11);
    // "self." covers indexes 0 to 4, so index 5 is the x, which no pattern touches.
    EXPECT_EQ(small.foregroundColorAtIndex(0), CodeColorPalette::light().system);
    EXPECT_EQ(small.foregroundColorAtIndex(5), std::nullopt); // outside every pattern: the viewer's colour
}

TEST(CodeColoringRules, TheDarkAppearanceTurnsTheRestWhite) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.setUsesDarkAppearance(true);
    CodeAttributedText text(QStringLiteral("self.x = 1;\n"));
    g.setupAttributedString(text);
    EXPECT_EQ(text.foregroundColorAtIndex(0), CodeColorPalette::dark().system);
    // The same x that has no colour of its own in the light appearance is given an explicit white
    // here.
    EXPECT_EQ(text.foregroundColorAtIndex(5), cg::Color::whiteColor());
    EXPECT_EQ(text.foregroundColorAtIndex(9), CodeColorPalette::dark().digit);
}

TEST(CodeColoringRules, TheMainRunColoursBothFiles) {
    GeneratorFixture f;
    // Set before the run, because the run itself does the colouring.
    f.generator->setUsesDarkAppearance(false);
    ASSERT_TRUE(f.run(0));
    const CodeAttributedText& implementation = f.generator->implementationAttributedText();
    // Colouring must leave the characters unchanged, or the runs would no longer fit the file
    // text.
    EXPECT_EQ(implementation.string(), f.generator->implementationFileString());
    EXPECT_FALSE(implementation.colorRuns().empty());
    const qsizetype at = implementation.string().indexOf(QStringLiteral("@implementation"));
    // indexOf answers -1 for a missing word, which must not be used as an index below.
    ASSERT_GE(at, 0);
    EXPECT_EQ(implementation.foregroundColorAtIndex(at), CodeColorPalette::light().system);
    // The run was asked for file type 0 only, yet it fills the header text as well.
    EXPECT_FALSE(f.generator->headerAttributedText().colorRuns().empty());
}

// This generator colours by a word list with two colours, one for words and one for comment lines,
// and does not use the palettes tested above.
TEST(CodeColoringRules, DrawingWordListColouring) {
    PMCodeGenerator g(std::make_shared<ns::UserDefaults>());
    CodeAttributedText text(QStringLiteral("[path moveToPoint:p];\n// UIBezierPath note\nCGRect r;"));
    g.setupCodeAttributesForAttributedString(text);
    const cg::Color word = *colorWithHexString(QStringLiteral("#853DAA"));
    const cg::Color comment = *colorWithHexString(QStringLiteral("#118402"));
    const QString& s = text.string();
    EXPECT_EQ(text.foregroundColorAtIndex(s.indexOf(QStringLiteral("moveToPoint"))), word);
    // The search is case-sensitive and finds the variable at index 1, not the end of UIBezierPath.
    EXPECT_EQ(text.foregroundColorAtIndex(s.indexOf(QStringLiteral("path"))), std::nullopt);
    EXPECT_EQ(text.foregroundColorAtIndex(s.indexOf(QStringLiteral("UIBezierPath"))), comment); // the line wins
    EXPECT_EQ(text.foregroundColorAtIndex(s.indexOf(QStringLiteral("CGRect"))), word);
    // The index is that of the blank before r, so this checks that the colour of CGRect stops at
    // the end of the word.
    EXPECT_EQ(text.foregroundColorAtIndex(s.indexOf(QStringLiteral(" r"))), std::nullopt);
}

} // namespace
