/*
 * Checks that arbitrary layer names become identifiers usable in generated source, and that
 * clashes are resolved by numbering. Cleaning results are fed back into the validity check, so the
 * two functions must agree on what is allowed. Uniqueness is separate: it asks a caller-supplied
 * predicate and keeps no record of its own.
 */
#include "foundation/IdentifierSanitizer.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(IdentifierSanitizer, MakesEveryNameAValidIdentifier) {
    // A raw name and the identifier expected for it when the fallback is "layer".
    struct Case {
        QString name;
        QString expected;
    } cases[] = {
        {QStringLiteral("ovalLayer"), QStringLiteral("ovalLayer")},          // valid: unchanged
        {QStringLiteral("my layer"), QStringLiteral("mylayer")},             // blanks dropped
        {QStringLiteral("a\"b\\c"), QStringLiteral("abc")},                  // quotes and backslashes
        {QStringLiteral("x\n[self crash];//"), QStringLiteral("xselfcrash")}, // code after a line break
        {QStringLiteral("../../etc/passwd"), QStringLiteral("etcpasswd")},   // path separators
        {QStringLiteral("Étoile"), QStringLiteral("Etoile")},                // accents dropped
        {QStringLiteral("naïve café"), QStringLiteral("naivecafe")},
        {QStringLiteral("图层"), QStringLiteral("layer")},                     // nothing left: fallback
        {QStringLiteral(""), QStringLiteral("layer")},
        {QStringLiteral("3D box"), QStringLiteral("layer3Dbox")},            // must start with a letter
        {QStringLiteral("_private"), QStringLiteral("layer_private")},
        {QStringLiteral("class"), QStringLiteral("class_")},                 // Swift / C# / C++ keyword
        {QStringLiteral("self"), QStringLiteral("self_")},
        {QStringLiteral("id"), QStringLiteral("id_")},
        {QStringLiteral("default"), QStringLiteral("default_")},
        {QStringLiteral("cl ass"), QStringLiteral("class_")},                // a keyword after cleaning
        {QStringLiteral("Class"), QStringLiteral("Class_")},                 // Objective-C type name
        {QStringLiteral("ﬁle"), QStringLiteral("file")},                     // compatibility ligature
    };
    // The order of the steps shows in the results. Accents and forbidden characters go first, then
    // a name not starting with a letter gets the fallback in front, and reserved words gain an
    // underscore. "cl ass" becomes "class" and only then "class_"; a keyword check on the raw name
    // would miss it.
    for (const Case& c : cases) {
        const QString out = sanitizedIdentifier(c.name, QStringLiteral("layer"));
        EXPECT_EQ(out, c.expected) << c.name.toStdString();
        EXPECT_TRUE(isValidIdentifier(out)) << out.toStdString();
    }
}

TEST(IdentifierSanitizer, ValidityRules) {
    // Reserved words count only as whole names, so "Classy" passes although "Class" does not.
    for (const char* ok : {"a", "A1", "layer_2", "zIndex", "Classy"})
        EXPECT_TRUE(isValidIdentifier(QString::fromLatin1(ok))) << ok;
    // The first entries break the character rules; the rest are well formed but reserved in at
    // least one target language.
    for (const char* bad : {"", "1a", "_a", "a b", "a-b", "a.b", "var", "let", "func", "nil", "YES", "true",
                            "this", "namespace", "int"})
        EXPECT_FALSE(isValidIdentifier(QString::fromLatin1(bad))) << bad;
    // A letter in Unicode, but only ASCII letters are accepted.
    EXPECT_FALSE(isValidIdentifier(QStringLiteral("é")));
}

TEST(IdentifierSanitizer, UniqueNamesNumberFromTwo) {
    std::set<QString> taken;
    // Captures the set by reference, so each call sees the names inserted before it.
    auto isTaken = [&](const QString& n) { return taken.count(n) > 0; };
    // The name is worked out before it is inserted. The calls therefore find no name, then
    // "shape", then "shape" and "shape2" taken, and there is never a "shape1".
    for (int i = 0; i < 3; ++i)
        taken.insert(uniqueIdentifier(QStringLiteral("shape"), isTaken));
    EXPECT_EQ(taken, (std::set<QString>{QStringLiteral("shape"), QStringLiteral("shape2"), QStringLiteral("shape3")}));
}

} // namespace
