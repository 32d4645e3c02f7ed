/*
 * Checks folder and file creation, appending, and listing by extension against a real temporary
 * tree. The fixture builds the same tree before each test, so one test's new files are not seen by
 * another. Listings that enter folders are sorted before comparison because directory order is not
 * guaranteed.
 */
#include "foundation/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        QDir(root).mkpath(QStringLiteral("sub/deeper"));
        // The mixed-case extensions test case-insensitive matching, and "xpng" has no dot, which
        // separates matching by extension from matching by ending.
        for (const char* name : {"a.png", "b.JPG", "notes.txt", "sub/c.png", "sub/deeper/d.Png", "sub/xpng"})
            touch(root + u'/' + QString::fromLatin1(name));
    }
    // ASSERT macros return from the function with no value, so this helper has to be void.
    static void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString at(const char* name) const { return root + u'/' + QString::fromLatin1(name); }

    QTemporaryDir dir;
    QString root;
};

TEST_F(FileHelpersTest, FolderTestAnswersNoForAFile) {
    // The second argument says whether to create. A file occupying the path answers false and must
    // stay a file.
    EXPECT_FALSE(createFolderIfNoFolderAtPath(at("a.png"), false));
    EXPECT_TRUE(QFileInfo(at("a.png")).isFile());
    EXPECT_TRUE(createFolderIfNoFolderAtPath(at("sub"), false));
    EXPECT_FALSE(createFolderIfNoFolderAtPath(at("x/y"), false));
    // The missing parent x is created along with y.
    EXPECT_TRUE(createFolderIfNoFolderAtPath(at("x/y"), true));
    EXPECT_TRUE(QFileInfo(at("x/y")).isDir());
}

TEST_F(FileHelpersTest, CreatesAndAppendsToFiles) {
    EXPECT_TRUE(createFileIfNoFileAtPath(at("new.log")));
    EXPECT_TRUE(QFileInfo::exists(at("new.log")));
    // A folder already at the path is not accepted as the file.
    EXPECT_FALSE(createFileIfNoFileAtPath(at("sub")));

    QFile f(at("new.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(writeAtEndFileString(f, QStringLiteral("one"), false));
    // The last argument puts a line break before the text, not after it, so the file ends without
    // one. Closing and reopening then reads from the start.
    EXPECT_TRUE(writeAtEndFileString(f, QStringLiteral("zwei – ü"), true));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("one\nzwei – ü"));
}

TEST_F(FileHelpersTest, ListsByExtension) {
    QStringList flat = contentsOfURLs({root}, {QStringLiteral("png"), QStringLiteral("PNG")}, false);
    EXPECT_EQ(flat, QStringList{at("a.png")}); // once, although two extensions match

    QStringList deep = contentsOfURLs({root}, {QStringLiteral("png")}, true);
    deep.sort();
    EXPECT_EQ(deep, (QStringList{at("a.png"), at("sub/c.png"), at("sub/deeper/d.Png")}));

    // With these arguments the folder passed in is itself the result, rather than its contents.
    EXPECT_EQ(contentsOfURLs({at("sub")}, {}, false, 1), QStringList{at("sub")});
    // A missing path is skipped silently, and a plain file is passed through.
    EXPECT_EQ(contentsOfURLs({at("missing"), at("notes.txt")}, {}, false), QStringList{at("notes.txt")});

    // a.png is reachable three times, twice directly and once through the root, yet listed once,
    // at its first position. Here "sub/xpng" matches too, which contentsOfURLs leaves out.
    QStringList files = filePathsForURLs({at("a.png"), root, at("a.png")}, {QStringLiteral("PNG")}, true);
    EXPECT_EQ(files.first(), at("a.png"));
    files.sort();
    EXPECT_EQ(files, (QStringList{at("a.png"), at("sub/c.png"), at("sub/deeper/d.Png"), at("sub/xpng")}));
    // Without descending, a folder contributes nothing, not even the a.png directly inside it.
    EXPECT_EQ(filePathsForURLs({root}, {QStringLiteral("png")}, false), QStringList{});
}

} // namespace
