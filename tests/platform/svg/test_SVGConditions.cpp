/*
 * Checks how the process's default locale becomes a list of user languages, and how a node's
 * conditional attributes are judged against such a list. The first test changes the default
 * QLocale, which every later test in the process would see, so the fixture saves and restores it.
 * The table test passes its languages explicitly and builds bare nodes by hand, so it needs
 * neither a locale nor parsed XML.
 */
#include "platform/svg/SVGConditions.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

class SVGConditions : public ::testing::Test {
protected:
    // QLocale() copies the default in force before the test body runs, so the destructor puts back
    // that one, even after a failed assertion.
    SVGConditions() : saved_(QLocale()) {}
    ~SVGConditions() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// A user's languages with their language alone; the C locale has none.
TEST_F(SVGConditions, UserLanguagesComeWithTheirLanguageAlone) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    const QStringList french = svg::userLanguages();
    EXPECT_TRUE(french.contains(QStringLiteral("fr-ca"))) << french.join(u' ').toStdString();
    EXPECT_TRUE(french.contains(QStringLiteral("fr"))) << french.join(u' ').toStdString();
    // The C locale stands for no language, so the list must come out empty rather than hold a tag
    // such as "c".
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(svg::userLanguages().isEmpty());
}

TEST_F(SVGConditions, ConditionsTable) {
    const QStringList english{QStringLiteral("en-us"), QStringLiteral("en")};
    struct Case {
        const char* what;
        QString attribute;
        QString value;
        bool holds;
    } cases[] = {
        {"a feature drawn", QStringLiteral("requiredFeatures"), QStringLiteral("http://www.w3.org/TR/SVG11/feature#Shape"), true},
        {"two features drawn", QStringLiteral("requiredFeatures"),
         QStringLiteral(" http://www.w3.org/TR/SVG11/feature#Gradient\thttp://www.w3.org/TR/SVG11/feature#BasicText "), true},
        {"one of them not drawn", QStringLiteral("requiredFeatures"),
         QStringLiteral("http://www.w3.org/TR/SVG11/feature#Shape http://www.w3.org/TR/SVG11/feature#Animation"), false},
        {"an unknown feature", QStringLiteral("requiredFeatures"), QStringLiteral("http://example.com/feature"), false},
        {"no feature", QStringLiteral("requiredFeatures"), QStringLiteral(""), false},
        {"an extension", QStringLiteral("requiredExtensions"), QStringLiteral("http://ns.example.com/Flows/1.0/"), false},
        {"no extension", QStringLiteral("requiredExtensions"), QStringLiteral(""), false},
        {"the user's language", QStringLiteral("systemLanguage"), QStringLiteral("en"), true},
        {"a region of it", QStringLiteral("systemLanguage"), QStringLiteral("en-GB"), true},
        {"its region exactly, in capitals", QStringLiteral("systemLanguage"), QStringLiteral("EN-US"), true},
        {"one of a list", QStringLiteral("systemLanguage"), QStringLiteral("fr, de ,en"), true},
        {"another language", QStringLiteral("systemLanguage"), QStringLiteral("fr"), false},
        {"a language that only begins alike", QStringLiteral("systemLanguage"), QStringLiteral("eng"), false},
        {"no language", QStringLiteral("systemLanguage"), QStringLiteral(""), false},
        {"another attribute", QStringLiteral("requiredSomething"), QStringLiteral("x"), true},
    };
    for (const Case& c : cases) {
        svg::XmlNode node;
        node.name = QStringLiteral("rect");
        node.attributes = svg::XmlAttributes{{c.attribute, c.value}};
        // Being conditional depends on the attribute's name alone: an empty requiredFeatures still
        // counts as a condition, and then fails.
        EXPECT_EQ(svg::hasConditions(node), c.attribute != QStringLiteral("requiredSomething")) << c.what;
        // With en-us and en, "en-GB" holds through its part before the hyphen, while "eng" shares
        // letters only and fails.
        EXPECT_EQ(svg::conditionsHold(node, english), c.holds) << c.what;
    }
}

} // namespace
