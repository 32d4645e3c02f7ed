/*
 * Checks how a bundle locates its resource folder and what it reads from there: paths by name and
 * type, raw data, property lists and strings tables. The first test uses the folder that the
 * running test binary finds, so the real resources must be in place. The others build folders
 * under a QTemporaryDir or parse bytes held in memory. Lookups that fail are recognised by an
 * empty or nil result, not by an error.
 */
#include "platform/ns/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(BundleTest, MainBundleFindsTheResourcesNextToTheBinary) {
    const ns::Bundle& bundle = ns::Bundle::mainBundle();
    EXPECT_TRUE(QDir(bundle.resourcePath()).exists());
    EXPECT_FALSE(bundle.pathForResource("SKTError", "strings").isEmpty());
    // Table entries, the given default, and the key itself as the last resort.
    EXPECT_EQ(bundle.localizedString("Paste", "", "UndoStrings"), "Paste");
    // The given default is "x", so a different answer shows that the table was found and the key
    // read from it.
    EXPECT_NE(bundle.localizedString("description1", "x", "SKTError"), "x");
    EXPECT_EQ(bundle.localizedString("description7", "An unknown error occurred.", "SKTError"),
              "An unknown error occurred.");
    EXPECT_EQ(bundle.localizedString("Nothing", "", "NoSuchTable"), "Nothing");
}

TEST(BundleTest, FindsShareKelvaneWhenInstalledAndInABuildTree) {
    QTemporaryDir root;
    for (const char* dir : {"prefix/bin", "prefix/share/kelvane", "build/debug/tests/platform/ns",
                            "build/debug/share/kelvane", "lonely/bin"})
        ASSERT_TRUE(QDir().mkpath(root.filePath(dir)));
    EXPECT_EQ(ns::Bundle::resourcePathNear(root.filePath("prefix/bin")),
              QFileInfo(root.filePath("prefix/share/kelvane")).canonicalFilePath());
    // The folder lies three levels up here, past platform and tests to build/debug, where an
    // installed binary needs one step from bin to prefix.
    EXPECT_EQ(ns::Bundle::resourcePathNear(root.filePath("build/debug/tests/platform/ns")),
              QFileInfo(root.filePath("build/debug/share/kelvane")).canonicalFilePath());
    EXPECT_TRUE(ns::Bundle::resourcePathNear(root.filePath("lonely/bin")).isEmpty());
}

TEST(BundleTest, ResourcesByNameAndTypeStayInsideTheFolder) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("templates"));
    for (const QString& name : {"CanvasSizes.plist", "templates/Header.txt"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.endsWith("plist") ? "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"
                                       : "text");
    }
    ns::Bundle bundle(dir.path());
    EXPECT_EQ(bundle.propertyListForResource("CanvasSizes").toArray(), ns::Array{"a"});
    EXPECT_EQ(bundle.pathForResource("Header", "txt", "templates"), dir.filePath("templates/Header.txt"));
    EXPECT_TRUE(bundle.pathForResource("Header", "txt").isEmpty());
    // templates/../CanvasSizes.plist does exist, so the empty result is a refusal to leave the
    // subfolder and not a missing file.
    EXPECT_TRUE(bundle.pathForResource("../CanvasSizes", "plist", "templates").isEmpty());
    EXPECT_TRUE(bundle.dataForResource("Missing", "txt").isEmpty());
    // Header.txt lies in templates; asked for without that subfolder there is no file to read, and
    // the list is nil.
    EXPECT_TRUE(bundle.propertyListForResource("Header", "txt").isNil());
    EXPECT_EQ(bundle.pathsForResourcesOfType("txt", "templates").size(), 1);
}

TEST(BundleTest, StringsTablesParseQuotesEscapesAndComments) {
    const auto table = ns::Bundle::parseStringsTable(
        "/* comment */\n\"a\" = \"one \\\"quoted\\\"\";\n// line comment\n\"b\"=\"two\\nlines\";\n"
        "\"broken\" = ;\n\"c\" = \"three\";\n\"unterminated\" = \"x");
    EXPECT_EQ(table.at("a"), "one \"quoted\"");
    EXPECT_EQ(table.at("b"), "two\nlines");
    EXPECT_EQ(table.at("c"), "three");
    // An entry without a value is dropped on its own: parsing picks up again after it, which is
    // why "c" is still found.
    EXPECT_EQ(table.count("broken"), 0u);
    EXPECT_EQ(table.count("unterminated"), 0u);
}

} // namespace
