// The document window and its file, while other programs change, rename, move or delete it,
// and when the disk refuses a save: nothing another program wrote is written over without
// asking, a moved file is followed, a deleted one is written again with a notice, and a failed
// save or open says why in plain words.
#include "DocumentUiTestSupport.h"
#include "support/FullFolder.h"
#include "support/ReadOnlyFolder.h"

#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

class ZVDocumentWindowDisk : public DocumentWindowTest {
protected:
    // A window saved to `file` with `layers` layers, unedited.
    ZVDocumentWindow* savedDocument(const QString& file, int layers = 1) {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        addLayers(window, layers);
        panels_->answer(file);
        EXPECT_TRUE(window->save());
        return window;
    }
    void addLayers(ZVDocumentWindow* window, int count) {
        for (int i = 0; i < count; ++i)
            window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        loop_.endOfEvent();
    }
    // Another program writes a document of `layers` layers over `file`, in place.
    static void writtenByAnotherProgram(const QString& file, int layers) {
        ASSERT_TRUE(writeFile(file, documentWithLayers(layers)));
    }
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int layersIn(const QString& file) {
        ZVDocument document;
        return document.readFromURL(file, ZVDocument::kNativeType) && document.pathContainers()
                   ? int(document.pathContainers()->size())
                   : -1;
    }
};

// Another program wrote the file after the window saved it, and the window has changes of its
// own: saving asks, and each answer keeps its promise.
TEST_F(ZVDocumentWindowDisk, SavingOverAFileAnotherProgramChangedAsks) {
    const struct Case {
        const char* answer;
        int button;
        int layersOnDisk;   // after the save
        int layersShown;    // in the window afterwards
        bool edited;
        bool saved;
    } cases[] = {
        {"Save Anyway", 0, 2, 2, false, true},
        {"Revert", 1, 3, 3, false, true},
        {"Cancel", 2, 3, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString file = path(QStringLiteral("%1.zv").arg(QString::fromLatin1(c.answer).remove(QLatin1Char(' '))));
        ZVDocumentWindow* window = savedDocument(file);
        writtenByAnotherProgram(file, 3);
        addLayers(window, 1);
        const std::size_t before = alerts_->asked().size();
        alerts_->answer(c.button);
        EXPECT_EQ(window->save(), c.saved);
        ASSERT_EQ(alerts_->asked().size(), before + 1);
        const ui::AlertOptions& asked = alerts_->asked().back();
        EXPECT_EQ(asked.messageText,
                  QStringLiteral("The file has been changed by another application since you opened or saved it."));
        EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Save Anyway"), QStringLiteral("Revert"), QStringLiteral("Cancel")}));
        EXPECT_EQ(layersIn(file), c.layersOnDisk);
        EXPECT_EQ(int(window->canvas()->roots().size()), c.layersShown);
        EXPECT_EQ(window->isDocumentEdited(), c.edited);
        delete window;
    }
}

// Touching the file, or writing the very same bytes again, is no change: saving does not ask.
TEST_F(ZVDocumentWindowDisk, TheSameBytesWrittenAgainAreNoChange) {
    const QString file = path(QStringLiteral("same.zv"));
    ZVDocumentWindow* window = savedDocument(file);
    const QByteArray saved = bytes(file);
    QFile::remove(file);
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    again.write(saved);
    again.close();
    addLayers(window, 1);
    EXPECT_TRUE(window->save());
    EXPECT_TRUE(alerts_->asked().empty());
    EXPECT_EQ(layersIn(file), 2);
}

// A window without changes of its own offers the file's new version as soon as it changes,
// once for each version.
TEST_F(ZVDocumentWindowDisk, AnUneditedWindowOffersToReloadAChangedFile) {
    const QString file = path(QStringLiteral("watched.zv"));
    ZVDocumentWindow* window = savedDocument(file);
    writtenByAnotherProgram(file, 3);
    alerts_->answer(1); // Keep This Version
    // The window watches its file: the offer comes without anything else happening.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts_->asked().empty(); }, 5000));
    EXPECT_EQ(alerts_->asked().front().messageText,
              QStringLiteral("The file “watched.zv” has been changed by another application."));
    EXPECT_EQ(alerts_->asked().front().buttons, (QStringList{QStringLiteral("Reload"), QStringLiteral("Keep This Version")}));
    EXPECT_EQ(window->canvas()->roots().size(), 1u);
    // Kept: not asked again for the same version...
    window->fileOnDiskMayHaveChanged();
    EXPECT_EQ(alerts_->asked().size(), 1u);
    // ...but for the next one, and Reload shows it.
    writtenByAnotherProgram(file, 4);
    alerts_->answer(0);
    window->fileOnDiskMayHaveChanged();
    ASSERT_EQ(alerts_->asked().size(), 2u);
    EXPECT_EQ(window->canvas()->roots().size(), 4u);
    EXPECT_FALSE(window->isDocumentEdited());
    // A window with changes of its own is not interrupted: it says so at the next save.
    addLayers(window, 1);
    writtenByAnotherProgram(file, 2);
    window->fileOnDiskMayHaveChanged();
    EXPECT_EQ(alerts_->asked().size(), 2u);
}

// Renamed or moved by another program: the window follows (title, next save), nothing asked.
TEST_F(ZVDocumentWindowDisk, ARenamedOrMovedFileIsFollowed) {
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("moved/deeper")));
    const struct Case {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"renamed", "first.zv", "renamed.zv"},
        {"moved into another folder", "second.zv", "moved/deeper/second.zv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString from = path(QString::fromLatin1(c.from));
        const QString to = path(QString::fromLatin1(c.to));
        ZVDocumentWindow* window = savedDocument(from);
        ASSERT_TRUE(QFile::rename(from, to));
        addLayers(window, 1);
        EXPECT_TRUE(window->save());
        EXPECT_FALSE(QFileInfo::exists(from));
        EXPECT_EQ(layersIn(to), 2);
        EXPECT_EQ(QFileInfo(window->document().fileURL()).canonicalFilePath(), QFileInfo(to).canonicalFilePath());
        EXPECT_EQ(window->windowTitle(), QFileInfo(to).fileName() + QStringLiteral("[*] — Kelvane"));
        delete window;
    }
    EXPECT_TRUE(alerts_->asked().empty());
    EXPECT_TRUE(panels_->asked().size() == 2u) << "only the two first saves asked where";
}

// Deleted by another program: written again at its place, with a notice; gone with its
// folder: the save asks where.
TEST_F(ZVDocumentWindowDisk, ADeletedFileIsWrittenAgainAndALostOneAsksWhere) {
    const QString file = path(QStringLiteral("deleted.zv"));
    ZVDocumentWindow* window = savedDocument(file);
    ASSERT_TRUE(QFile::remove(file));
    addLayers(window, 1);
    EXPECT_TRUE(window->save());
    EXPECT_EQ(layersIn(file), 2);
    ASSERT_EQ(alerts_->asked().size(), 1u);
    EXPECT_EQ(alerts_->asked().front().messageText,
              QStringLiteral("The file “deleted.zv” had been deleted by another application."));

    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("gone")));
    const QString lost = path(QStringLiteral("gone/lost.zv"));
    ZVDocumentWindow* other = savedDocument(lost);
    ASSERT_TRUE(QDir(path(QStringLiteral("gone"))).removeRecursively());
    addLayers(other, 1);
    const std::size_t panelsBefore = panels_->asked().size();
    const QString elsewhere = path(QStringLiteral("found.zv"));
    panels_->answer(elsewhere);
    EXPECT_TRUE(other->save());
    EXPECT_EQ(panels_->asked().size(), panelsBefore + 1);
    EXPECT_EQ(layersIn(elsewhere), 2);
    EXPECT_EQ(other->document().fileURL(), elsewhere);
}

// A save the disk refuses says so in the system's words after ours, promises that the file
// was left as it was only when there is one, and offers Save As… in the same alert.
TEST_F(ZVDocumentWindowDisk, AFailedSaveSaysWhyAndOffersSaveAs) {
    const QString full = path(QStringLiteral("full"));
    const QString readOnly = path(QStringLiteral("read-only"));
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("full")));
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("read-only")));
    testing_support::FullFolder fullFolder(full, 256 * 1024);
    if (!fullFolder.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (it takes the right to mount)";
    ZVDocumentWindow* existing = savedDocument(full + QStringLiteral("/kept.zv"));
    ZVDocumentWindow* inReadOnly = savedDocument(readOnly + QStringLiteral("/kept.zv"));
    ASSERT_TRUE(fullFolder.fill());
    testing_support::ReadOnlyFolder locked(readOnly);
    ASSERT_TRUE(locked.refusesWrites());

    const QString leftAlone = QStringLiteral(" The file on disk was left as it was.");
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC)) + QLatin1Char('.');
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES)) + QLatin1Char('.');
    struct Case {
        const char* what;
        ZVDocumentWindow* window;
        QString file;         // saved with Save As when empty
        QString reason;
    };
    ZVDocumentWindow* untitledFull = ZVDocumentController::sharedController().newDocument();
    ZVDocumentWindow* untitledLocked = ZVDocumentController::sharedController().newDocument();
    const Case cases[] = {
        {"a full disk", existing, QString(), noSpace + leftAlone},
        {"a read-only folder", inReadOnly, QString(), denied + leftAlone},
        {"a new file on a full disk", untitledFull, full + QStringLiteral("/new.zv"), noSpace},
        {"a new file in a read-only folder", untitledLocked, readOnly + QStringLiteral("/new.zv"), denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addLayers(c.window, 1);
        const QByteArray before = c.file.isEmpty() ? bytes(c.window->document().fileURL()) : QByteArray();
        if (!c.file.isEmpty())
            panels_->answer(c.file);
        // The alert's Save As… chooses a folder that takes the file.
        const QString rescue = path(QStringLiteral("rescued-%1.zv").arg(&c - cases));
        alerts_->answer(0);
        panels_->answer(rescue);
        const std::size_t asked = alerts_->asked().size();
        EXPECT_TRUE(c.window->save());
        ASSERT_EQ(alerts_->asked().size(), asked + 1);
        const ui::AlertOptions& alert = alerts_->asked().back();
        const QString name = c.file.isEmpty() ? QStringLiteral("kept.zv") : QStringLiteral("new.zv");
        EXPECT_EQ(alert.messageText, QStringLiteral("The document “%1” could not be saved.").arg(name));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Kelvane could not save the document.\n") + c.reason);
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Save As…"), QStringLiteral("Cancel")}));
        EXPECT_EQ(c.window->document().fileURL(), rescue);
        EXPECT_FALSE(c.window->isDocumentEdited());
        if (!before.isEmpty()) {
            EXPECT_EQ(bytes(c.file.isEmpty() ? (c.window == existing ? full : readOnly) + QStringLiteral("/kept.zv") : c.file),
                      before);
        }
    }
}

// A file that cannot be opened is named in our first line, then what it is not, in plain words.
TEST_F(ZVDocumentWindowDisk, AFailedOpenSaysWhatTheFileIsNot) {
    auto write = [&](const char* name, const QByteArray& content) {
        QFile f(path(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    };
    ASSERT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("folder.zv")));
    // Named pipes no program writes to: opening one to read would wait for a writer.
    auto pipe = [&](const char* name) {
        const QString file = path(QString::fromLatin1(name));
        EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0) << std::strerror(errno);
        return file;
    };
    const QString pipeReason = QStringLiteral("The file is a named pipe; only ordinary files are read.");
    const struct Case {
        const char* what;
        QString file;
        QString reason;
    } cases[] = {
        {"an empty file", write("empty.zv", {}), QStringLiteral("The file is empty.")},
        {"a folder", path(QStringLiteral("folder.zv")), QStringLiteral("The file is a folder.")},
        {"text", write("text.zv", "just some words\n"), QStringLiteral("The file is not a Kelvane document.")},
        {"a picture", write("picture.zv", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0')),
         QStringLiteral("The file is not a Kelvane document.")},
        {"another property list", write("list.zv", "<plist version=\"1.0\"><array/></plist>"),
         QStringLiteral("The file is not a Kelvane document.")},
        {"a named pipe", pipe("x.zv"), pipeReason},
        {"a named pipe named as a drawing (Import SVG…)", pipe("x.svg"), pipeReason},
        {"a named pipe named as a sibling document", pipe("x.trml"), pipeReason},
        {"a device", QStringLiteral("/dev/zero"), QStringLiteral("The file is a device; only ordinary files are read.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = alerts_->asked().size();
        EXPECT_FALSE(ZVDocumentController::sharedController().openDocument(c.file));
        ASSERT_EQ(alerts_->asked().size(), before + 1);
        const ui::AlertOptions& alert = alerts_->asked().back();
        EXPECT_EQ(alert.messageText, QStringLiteral("The document “%1” could not be opened.").arg(QFileInfo(c.file).fileName()));
        const QStringList lines = alert.informativeText.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << alert.informativeText.toStdString();
        EXPECT_EQ(lines[0], ZVDocument::documentError(ZVDocument::kErrorUnreadable).description);
        EXPECT_EQ(lines[1], c.reason);
    }
    EXPECT_TRUE(ZVDocumentController::sharedController().documents().empty());
}

} // namespace
