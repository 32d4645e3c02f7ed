/*
 * Checks which colour a code text storage reports for its characters: for a fixed sample, after
 * random edits and undos, and when text is typed through a plain text view. One helper samples the
 * colour at the start of a searched piece, the other folds the whole text into stretches that two
 * storages can be compared by. The random test needs no table of expected colours, because a
 * second storage filled afresh with the same text supplies them.
 */
#include "codeemit/ui/PMCodeHiglightingStorage.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextCursor>

#include <random>

using codegen::CodeColorPalette;

namespace {

// The colours shown at every character, as (first index, last index + 1, colour) stretches.
std::vector<std::tuple<qsizetype, qsizetype, std::optional<cg::Color>>> shown(const PMCodeHiglightingStorage& s) {
    std::vector<std::tuple<qsizetype, qsizetype, std::optional<cg::Color>>> out;
    for (qsizetype i = 0; i < s.string().size(); ++i) {
        const std::optional<cg::Color> c = s.foregroundColorAtIndex(i);
        // A stretch grows only while the colour stays the same, and "no colour" counts as a value
        // of its own. A coloured "self" followed by two plain characters gives (0, 4, system) and
        // (4, 6, none); an empty text gives no stretches.
        if (!out.empty() && std::get<2>(out.back()) == c && std::get<1>(out.back()) == i)
            std::get<1>(out.back()) = i + 1;
        else
            out.emplace_back(i, i + 1, c);
    }
    return out;
}

// Samples only the first character of the first match at or after the start index, so a piece that
// begins with a blank asks for the colour of that blank.
std::optional<cg::Color> colourOf(const PMCodeHiglightingStorage& s, const QString& piece, qsizetype from = 0) {
    const qsizetype at = s.string().indexOf(piece, from);
    EXPECT_GE(at, 0) << piece.toStdString();
    return s.foregroundColorAtIndex(at);
}

TEST(PMCodeHiglightingStorage, ColoursWhatItHolds) {
    PMCodeHiglightingStorage s;
    s.setPlainText(QStringLiteral("#import <UIKit/UIKit.h>\n"
                                  "x = @\"a\" + @\"b\";\n"
                                  "[p addCurveToPoint:a controlPoint2:c];controlPoint2\n"
                                  "myselfie // note\n"
                                  "CGContextSaveGState(context);"));
    const CodeColorPalette& p = CodeColorPalette::light();
    // An empty optional means that the storage gives the character no colour of its own.
    EXPECT_EQ(colourOf(s, QStringLiteral("#import")), std::nullopt);
    EXPECT_EQ(colourOf(s, QStringLiteral("<UIKit")), p.string);
    EXPECT_EQ(colourOf(s, QStringLiteral("UIKit.h>")), p.string);
    // from the first at-sign to the last double quote, the text between included
    EXPECT_EQ(colourOf(s, QStringLiteral(" + ")), p.string);
    // The blank in front of the word belongs to the coloured stretch, as it is the character
    // sampled here.
    EXPECT_EQ(colourOf(s, QStringLiteral(" controlPoint2:")), p.method);
    EXPECT_EQ(colourOf(s, QStringLiteral("2\n")), std::nullopt); // after a letter, and no blank before the word
    // The first "self" in the sample sits inside "myselfie", so this shows that the word is
    // coloured even in the middle of a longer one.
    EXPECT_EQ(colourOf(s, QStringLiteral("self")), p.system);
    EXPECT_EQ(colourOf(s, QStringLiteral("// note")), p.comment);
    EXPECT_EQ(colourOf(s, QStringLiteral("CGContextSaveGState")), p.method);
    // Either the font asks for fixed pitch or the font that Qt matched to it has fixed pitch; one
    // of the two is enough.
    EXPECT_TRUE(s.defaultFont().fixedPitch() || QFontInfo(s.defaultFont()).fixedPitch());
    EXPECT_EQ(s.defaultFont().pointSizeF(), 11);
}

TEST(PMCodeHiglightingStorage, AfterEveryEditTheColoursAreThoseOfTheWholeText) {
    // Many pieces open or close something, such as quotes, angle brackets, comments and line
    // breaks, so a small edit can change the colours of text far away from it.
    static const QStringList pieces = {
        QStringLiteral("self"), QStringLiteral(" moveToPoint"), QStringLiteral("@\"x\""), QStringLiteral("\""),
        QStringLiteral("//"), QStringLiteral("\n"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("12"),
        QStringLiteral(" "), QStringLiteral("CGRectMake"), QStringLiteral(".width"), QStringLiteral("@end"),
    };
    // The fixed seed repeats the same edits on each run with the same standard library, so a
    // reported edit number can be reproduced.
    std::mt19937 rng(3);
    PMCodeHiglightingStorage s;
    s.setPlainText(QStringLiteral("- (void)drawRect:(CGRect)rect\n{\n\t// Oval\n\tself.x = @\"a\";\n}\n"));
    for (int edit = 0; edit < 120; ++edit) {
        const qsizetype size = s.string().size();
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, size)(rng);
        // The count is capped by what is left after the position: with 10 characters and position
        // 8 at most 2 go, and at the very end none.
        const qsizetype removed = std::uniform_int_distribution<qsizetype>(0, std::min<qsizetype>(6, size - at))(rng);
        QString inserted;
        for (int k = std::uniform_int_distribution<int>(0, 3)(rng); k > 0; --k)
            inserted += pieces[std::uniform_int_distribution<qsizetype>(0, pieces.size() - 1)(rng)];
        // Edits 9, 19 and so on up to 119 are undos, 12 of the 120.
        if (edit % 10 == 9)
            s.undo(); // the undo stack edits too
        else
            s.replaceCharactersInRange(at, removed, inserted);
        // The characters must agree before colours are compared by index. A failed assertion ends
        // the test, since later edits would only build on the wrong state.
        ASSERT_EQ(s.string(), s.toPlainText()) << edit;
        PMCodeHiglightingStorage fresh;
        fresh.setPlainText(s.toPlainText());
        ASSERT_EQ(shown(s), shown(fresh)) << "edit " << edit;
    }
}

TEST(PMCodeHiglightingStorage, AttachesToACodeViewThatTypesIntoIt) {
    QPlainTextEdit view;
    // The view is the storage's QObject parent and deletes it, so the test must not.
    auto* storage = new PMCodeHiglightingStorage(&view);
    view.setDocument(storage);
    ASSERT_EQ(view.document(), storage);
    // Setting the text refills the attached document and does not swap it, so the storage receives
    // these characters and the ones typed next.
    view.setPlainText(QStringLiteral("self.x = 1;\n"));
    view.moveCursor(QTextCursor::End);
    view.insertPlainText(QStringLiteral("[p stroke];\n// done\n"));
    EXPECT_EQ(colourOf(*storage, QStringLiteral(" stroke")), CodeColorPalette::light().method);
    EXPECT_EQ(colourOf(*storage, QStringLiteral("// done")), CodeColorPalette::light().comment);
    // A line break typed into a comment ends it: the rest is no longer coloured.
    QTextCursor cursor(storage);
    // The cursor lands between "// " and "done", so the line break leaves the slashes on the old
    // line and moves the word to a new one.
    cursor.setPosition(int(storage->string().indexOf(QStringLiteral("done"))));
    cursor.insertText(QStringLiteral("\n"));
    EXPECT_EQ(colourOf(*storage, QStringLiteral("done")), std::nullopt);
}

} // namespace
