/*
 * Exercises the window that shows generated files in tabs, and the code tool that belongs to it.
 * The fixture connects a generator to the window; changes to its language or class name relabel
 * the tabs, while a run supplies the texts that the selected tab shows. The code tool rewrites
 * what the view displays and leaves the generator's files alone. It is also reachable through a
 * process-wide helper, so its registration has to follow the life of the window.
 */
#include "codeemit/ui/ZVCodeGeneratorWindow.h"

#include "codeemit/ui/ZVCodeToolController.h"
#include "codegen/CodegenFakes.h"
#include "foundation/PMGlobalHelper.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBlock>
#include <QTextLayout>

using codegen_test::GeneratorFixture;

namespace {

QStringList tabLabels(const ZVCodeGeneratorWindow& w) {
    QStringList labels;
    for (int i = 0; i < w.headerSegment()->count(); ++i)
        labels << w.headerSegment()->tabText(i);
    return labels;
}

// Whether any block of the view carries colours.
bool showsColours(const QPlainTextEdit& view) {
    // The colours are looked for in the format ranges of each block's layout, where a highlighter
    // puts them without changing the document's own characters. Any range counts, whatever its
    // colour.
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        if (!b.layout()->formats().isEmpty())
            return true;
    return false;
}

struct WindowFixture : GeneratorFixture {
    WindowFixture() {
        // The light appearance is fixed before the window gets the generator, so the result does
        // not depend on the generator's former setting.
        generator->setUsesDarkAppearance(false);
        window.setCodeGenerator(generator);
    }
    // As a member of the derived fixture the window is destroyed before the base part that holds
    // the generator.
    ZVCodeGeneratorWindow window;
};

TEST(ZVCodeGeneratorWindow, FileTabsFollowLanguageAndClassName) {
    WindowFixture f;
    EXPECT_EQ(tabLabels(f.window), (QStringList{"CustomView.m", "CustomView.h", "ZVMethod.m", "ZVMethod.h"}));
    // Tab 2 exists for Objective-C, with four files, but not for Swift, with two, so the selection
    // has to fall back to 0. Tab 1 exists in both, so it survives the switch back further down.
    f.window.headerSegment()->setCurrentIndex(2);
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    EXPECT_EQ(tabLabels(f.window), (QStringList{"CustomView.swift", "ZVMethod.swift"}));
    EXPECT_EQ(f.window.headerSegment()->currentIndex(), 0);
    f.window.headerSegment()->setCurrentIndex(1);
    f.generator->setLanguageType(ZVCodeLanguageObjC);
    EXPECT_EQ(tabLabels(f.window).size(), 4);
    EXPECT_EQ(f.window.headerSegment()->currentIndex(), 1); // the selection is kept
    // Renaming relabels at once; an unsafe name is sanitised by the generator first.
    f.generator->setGeneratedClassName(QStringLiteral("Wave"));
    EXPECT_EQ(tabLabels(f.window).front(), QStringLiteral("Wave.m"));
    f.generator->setGeneratedClassName(QStringLiteral("../Evil View"));
    // The label is compared with the name the generator settled on, not with a fixed spelling, so
    // the test does not depend on how it replaces characters.
    EXPECT_EQ(tabLabels(f.window).front(), f.generator->generatedClassName() + QStringLiteral(".m"));
    EXPECT_FALSE(tabLabels(f.window).front().contains(u'/'));
}

TEST(ZVCodeGeneratorWindow, TabsShowTheLastRunsFilesColoured) {
    WindowFixture f;
    ASSERT_TRUE(f.run(0));
    f.window.showGeneratedCode();
    EXPECT_EQ(f.window.textView()->toPlainText(), f.generator->implementationFileString());
    EXPECT_TRUE(showsColours(*f.window.textView()));
    EXPECT_TRUE(f.window.textView()->isReadOnly());
    // Changing the tab is enough to swap the text; no second call to show the code is needed.
    f.window.headerSegment()->setCurrentIndex(1);
    EXPECT_EQ(f.window.textView()->toPlainText(), f.generator->headerFileString());
    // The pop-up's first item is the view class; it and items past the script classes change nothing.
    EXPECT_EQ(f.window.headerPopup()->itemText(0), QStringLiteral("CustomView"));
    const QString shown = f.window.textView()->toPlainText();
    f.window.headerPopupClicked(0);
    f.window.headerPopupClicked(1);
    EXPECT_EQ(f.window.textView()->toPlainText(), shown);
}

TEST(ZVCodeGeneratorWindow, TheCodeToolRewritesTheShownTextOnly) {
    WindowFixture f;
    ZVCodeToolController& tool = *f.window.codeToolCtrl();
    // The addresses are compared: the helper must point to this window's tool, not to another one.
    EXPECT_EQ(PMGlobalHelper::sharedInstance().codeToolController(), &tool);
    EXPECT_EQ(tool.codeGeneratorWindow(), &f.window);
    EXPECT_FALSE(tool.isVisible());

    // A hand-made line is shown in place of a generated file, so that the text expected after the
    // rule can be written out in full.
    codegen::CodeAttributedText code(QStringLiteral("self.logo = [UIImage imageNamed:@\"logo\"];\n"));
    f.generator->setupAttributedString(code);
    f.window.updateTextViewWithText(&code);
    ASSERT_TRUE(showsColours(*f.window.textView()));
    // No rules: the characters stay, the colours go.
    tool.applyRule();
    EXPECT_EQ(f.window.textView()->toPlainText(), code.string());
    EXPECT_FALSE(showsColours(*f.window.textView()));

    // A rule added through the editor (whatever its fields say) rewrites the image call.
    tool.textReplacerView()->fromTextField()->setText(QStringLiteral("logo"));
    tool.textReplacerView()->nameTextField()->setText(QStringLiteral("bundle images"));
    tool.textReplacerView()->addButton()->click();
    // Ends the test if no rule was added, because taking the first of an empty list is undefined.
    ASSERT_EQ(tool.textReplacerArray()->rowCount(), 1);
    EXPECT_EQ(tool.textReplacerArray()->rules().front().name, QStringLiteral("bundle images"));
    tool.applyButton()->click();
    EXPECT_EQ(f.window.textView()->toPlainText(),
              QStringLiteral("self.logo = [UIImage imageNamed:@\"logo\" inBundle:nil compatibleWithTraitCollection:nil];\n"));

    // The generator's hook leaves its text alone, rules or not.
    ASSERT_TRUE(f.run(0));
    // The rule added above is still in the list during this run and the next, so equal output
    // shows that it does not reach the generated files.
    const QString before = f.generator->implementationFileString();
    EXPECT_EQ(ZVCodeToolController::applyRuleToText(before), before);
    ASSERT_TRUE(f.run(0));
    EXPECT_EQ(f.generator->implementationFileString(), before);

    // The tool starts hidden, as checked at the top, and this click is what brings it up.
    f.window.codeToolClicked();
    EXPECT_TRUE(tool.isVisible());
}

TEST(ZVCodeGeneratorWindow, AClosedWindowLeavesNoCodeTool) {
    {
        // The inner block ends the window's life before the last check. The helper must then hold
        // null, or it would keep pointing to a tool that was destroyed with its window.
        ZVCodeGeneratorWindow window;
        EXPECT_EQ(PMGlobalHelper::sharedInstance().codeToolController(), window.codeToolCtrl());
    }
    EXPECT_EQ(PMGlobalHelper::sharedInstance().codeToolController(), nullptr);
}

} // namespace
