// The files of one export written together: hostile names stay inside the folder, a stopped
// export leaves the old files, a folder that refuses writing gets one list of what failed.
#include "document/ZVExportFileSet.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>


namespace {

// Fills a ZVExportFileSet with names and contents, lets write() put them into a temporary folder
// and compares the disk with what was expected. Names are settled as files are added; write() then
// completes its temporary files before it replaces old ones, so a stopped export leaves the
// earlier set. One helper returns a file's bytes, or nothing if it cannot be opened, and the other
// lists names, which shows stray files as well as missing ones.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `root`, relative to it.
QStringList filesUnder(const QString& root) {
    QStringList out;
    // Hidden and System entries are included so that a leftover temporary with a dot name, or a
    // link without a target, is listed too.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Unsuitable characters are dropped first, so "../../.config/autostart/x" becomes
// "configautostartx". If nothing is left the fallback "image" is used, and a leading digit gets it
// in front: "3x" becomes "image3x". A reserved word gets an underscore, and 300 letters are cut to
// 200, not counting the extension.
TEST(ZVExportFileSet, HostileNamesNeverLeaveTheFolder) {
    struct Case {
        const char* name;
        QString base;
        QString expected;
    } cases[] = {
        {"parent steps", QStringLiteral("../../.config/autostart/x"), QStringLiteral("configautostartx.png")},
        {"absolute path", QStringLiteral("/tmp/evil"), QStringLiteral("tmpevil.png")},
        {"empty", QString(), QStringLiteral("image.png")},
        {"dot", QStringLiteral("."), QStringLiteral("image.png")},
        {"dot dot", QStringLiteral(".."), QStringLiteral("image.png")},
        {"NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("ab.png")},
        {"300 characters", QString(300, QLatin1Char('a')), QString(200, QLatin1Char('a')) + QStringLiteral(".png")},
        {"reserved word", QStringLiteral("class"), QStringLiteral("class_.png")},
        {"non-ASCII", QStringLiteral("Étoile☆"), QStringLiteral("Etoile.png")},
        {"backslashes and quotes", QStringLiteral("a\\b\"c"), QStringLiteral("abc.png")},
        {"leading digit", QStringLiteral("3x"), QStringLiteral("image3x.png")},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        // The export folder sits one level below root, so a file that climbed out by one step
        // would still appear in the listing of root.
        const QString folder = root.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ZVExportFileSet files(folder);
        // The last argument is the fallback base name; the return value is the name the file will
        // have on disk.
        const QString name = files.addData(c.base, QString(), QStringLiteral("png"), "data", QStringLiteral("image"));
        EXPECT_EQ(name, c.expected) << c.name;
        EXPECT_TRUE(files.write()) << c.name << ": " << files.failureDescription().toStdString();
        EXPECT_EQ(filesUnder(root.path()), QStringList{QStringLiteral("out/") + c.expected}) << c.name;
    }
}

TEST(ZVExportFileSet, ASymlinkedFileIsReplacedNotFollowed) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    const QString outside = root.filePath(QStringLiteral("outside.txt"));
    QFile(outside).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/C.h")));
    ZVExportFileSet files(folder);
    files.addText(QStringLiteral("C"), QStringLiteral("h"), QStringLiteral("new"));
    EXPECT_EQ(files.existingFileNames(), QStringList{QStringLiteral("C.h")});
    ASSERT_TRUE(files.write());
    // Writing through the link would have put "new" into outside.txt.
    EXPECT_TRUE(readAll(outside).isEmpty());
    EXPECT_FALSE(QFileInfo(folder + QStringLiteral("/C.h")).isSymLink());
    EXPECT_EQ(readAll(folder + QStringLiteral("/C.h")), "new");
}

// Stopped after each number of complete temporaries: the folder holds the old set, and the
// next export clears what the stopped one left.
TEST(ZVExportFileSet, AStoppedExportLeavesTheOldSet) {
    // Three files are added, so 3 stops the export when the last temporary is complete but no old
    // file has been replaced.
    for (int stopAfter : {1, 2, 3}) {
        QTemporaryDir folder;
        for (const char* name : {"C.h", "C.m", "ZVMethod.h"}) {
            QFile f(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        ZVExportFileSet files(folder.path());
        files.addText(QStringLiteral("C"), QStringLiteral("h"), QStringLiteral("new"));
        files.addText(QStringLiteral("C"), QStringLiteral("m"), QStringLiteral("new"));
        files.addText(QStringLiteral("ZVMethod"), QStringLiteral("h"), QStringLiteral("new"));
        // Returning false stops the export. With stopAfter 2 the hook gets 1 and answers true,
        // then gets 2 and answers false.
        ZVExportFileSet::setAfterTemporaryFileHookForTesting([stopAfter](int written) { return written < stopAfter; });
        EXPECT_FALSE(files.write());
        // The hook is static and outlives this set, so it must be cleared or the second write
        // below would stop as well.
        ZVExportFileSet::setAfterTemporaryFileHookForTesting({});
        for (const char* name : {"C.h", "C.m", "ZVMethod.h"})
            EXPECT_EQ(readAll(folder.filePath(QString::fromLatin1(name))), "old") << stopAfter << " " << name;

        EXPECT_TRUE(files.write());
        EXPECT_EQ(filesUnder(folder.path()), (QStringList{"C.h", "C.m", "ZVMethod.h"})) << stopAfter;
        for (const char* name : {"C.h", "C.m", "ZVMethod.h"})
            EXPECT_EQ(readAll(folder.filePath(QString::fromLatin1(name))), "new") << stopAfter << " " << name;
    }
}

TEST(ZVExportFileSet, AFolderThatRefusesWritingListsEveryFileAndChangesNothing) {
    QTemporaryDir folder;
    QFile old(folder.filePath(QStringLiteral("C.h")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // The object lives to the end of the test, so it is closed here to get its bytes to disk
    // before the export.
    old.close();
    ZVExportFileSet files(folder.path());
    files.addText(QStringLiteral("C"), QStringLiteral("h"), QStringLiteral("new"));
    files.addText(QStringLiteral("C"), QStringLiteral("m"), QStringLiteral("new"));
    {
        testing_support::ReadOnlyFolder readOnly(folder.path());
        // Permissions do not hold back a superuser, so the test first makes sure that the folder
        // refuses writes.
        ASSERT_TRUE(readOnly.refusesWrites());
        EXPECT_FALSE(files.write());
    }
    // One entry per file, in the order added: the first refusal does not end the report.
    ASSERT_EQ(files.failures().size(), 2);
    EXPECT_TRUE(files.failures()[0].startsWith(QStringLiteral("C.h: ")));
    EXPECT_TRUE(files.failures()[1].startsWith(QStringLiteral("C.m: ")));
    EXPECT_EQ(filesUnder(folder.path()), QStringList{QStringLiteral("C.h")});
    EXPECT_EQ(readAll(folder.filePath(QStringLiteral("C.h"))), "old");
}

TEST(ZVExportFileSet, AMissingFolderFailsEveryFile) {
    QTemporaryDir root;
    ZVExportFileSet files(root.filePath(QStringLiteral("gone")));
    files.addText(QStringLiteral("C"), QStringLiteral("h"), QStringLiteral("x"));
    EXPECT_FALSE(files.write());
    EXPECT_EQ(files.failures().size(), 1);
    // A missing folder is an error for the caller to deal with; write() does not create it.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("gone"))));
}

TEST(ZVExportFileSet, TextIsUtf8AndALaterFileOfTheSameNameWins) {
    QTemporaryDir folder;
    ZVExportFileSet files(folder.path());
    files.addText(QStringLiteral("C"), QStringLiteral("m"), QStringLiteral("first"));
    files.addText(QStringLiteral("C"), QStringLiteral("m"), QStringLiteral("@\"Grüße ☆\""));
    EXPECT_EQ(files.fileNames(), QStringList{QStringLiteral("C.m")});
    ASSERT_TRUE(files.write());
    // Compared as bytes: ü takes two and ☆ three in UTF-8, so another encoding would differ.
    EXPECT_EQ(readAll(folder.filePath(QStringLiteral("C.m"))), QStringLiteral("@\"Grüße ☆\"").toUtf8());
}

} // namespace
