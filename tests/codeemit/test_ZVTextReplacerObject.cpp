#include "codeemit/ZVTextReplacerObject.h"

#include "codegen/CodegenFakes.h"

#include <gtest/gtest.h>

using namespace codetool;

namespace {

ZVTextReplacerObject imageRule() { return ZVTextReplacerObject{}; }

TEST(ZVTextReplacerObject, ImageCallsAreRewrittenInTheirOwnPlaces) {
    const QString bundled = QStringLiteral(" inBundle:nil compatibleWithTraitCollection:nil]");
    struct Case {
        QString text;
        QString rewritten;
    } cases[] = {
        {QStringLiteral("img = [UIImage imageNamed:@\"logo\"];"),
         QStringLiteral("img = [UIImage imageNamed:@\"logo\"") + bundled + u';'},
        // two calls on separate lines, each in its own place
        {QStringLiteral("a = [UIImage imageNamed:@\"a-1\"];\nb = [UIImage imageNamed:@\"b.png\"];\n"),
         QStringLiteral("a = [UIImage imageNamed:@\"a-1\"") + bundled + QStringLiteral(";\nb = [UIImage imageNamed:@\"b.png\"") +
             bundled + QStringLiteral(";\n")},
        // inside another message: matched to the last "]" of the line, the outer one kept in the argument
        {QStringLiteral("[v setImage:[UIImage imageNamed:@\"a\"]];"),
         QStringLiteral("[v setImage:[UIImage imageNamed:@\"a\"]]") + bundled + u';'},
        // already in the bundle form: left alone, so applying twice changes nothing more
        {QStringLiteral("[UIImage imageNamed:@\"logo\"") + bundled, QStringLiteral("[UIImage imageNamed:@\"logo\"") + bundled},
        // other image calls and unclosed calls are not touched
        {QStringLiteral("[NSImage imageNamed:@\"x\"]"), QStringLiteral("[NSImage imageNamed:@\"x\"]")},
        {QStringLiteral("[UIImage imageNamed:@\"x\"\n]"), QStringLiteral("[UIImage imageNamed:@\"x\"\n]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handleReplaceText(c.text, imageRule()), c.rewritten) << c.text.toStdString();
}

TEST(ZVTextReplacerObject, OnlyTheImageRuleDoesAnything) {
    const QString text = QStringLiteral("x = [UIImage imageNamed:@\"a\"]; y = from;");
    EXPECT_EQ(applyRules(text, {}), text);
    ZVTextReplacerObject other{QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("rename"), true, 1};
    EXPECT_EQ(handleReplaceText(text, other), text);
    // From and to texts are recorded, not used; a disabled rule still applies.
    ZVTextReplacerObject disabled{QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("images"), false, 0};
    const QString once = handleReplaceText(text, disabled);
    EXPECT_TRUE(once.contains(QStringLiteral("inBundle:nil")));
    EXPECT_TRUE(once.startsWith(QStringLiteral("x = ")));
    EXPECT_EQ(applyRules(text, {other, disabled, imageRule()}), once);
}

TEST(ZVTextReplacerObject, BracketsComeOffOnlyWholeMessages) {
    EXPECT_EQ(checkAndRemoveBracket(QStringLiteral("[a b]")), QStringLiteral("a b"));
    EXPECT_EQ(checkAndRemoveBracket(QStringLiteral("[a [b]]")), QStringLiteral("[a [b]]"));
    EXPECT_EQ(checkAndRemoveBracket(QStringLiteral("a b]")), QStringLiteral("a b]"));
    EXPECT_EQ(checkAndRemoveBracket(QStringLiteral("[]")), QString());
    EXPECT_EQ(imageCallSearchPattern(), QStringLiteral("\\[UIImage\\ imageNamed:.*\\]"));
}

TEST(ZVTextReplacerObject, AnUnclosedCallOnALongLineIsQuick) {
    // The spelled-out alternation would backtrack exponentially here.
    const QString text = QStringLiteral("[UIImage imageNamed:") + QString(20000, u'a') + QStringLiteral("\n]");
    EXPECT_EQ(handleReplaceText(text, imageRule()), text);
}

} // namespace
