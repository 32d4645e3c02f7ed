// Recovery copies and the programs that wrote them: a copy is offered (or discarded) only once
// the Kelvane that wrote it has ended, and a Kelvane ended by a signal writes a copy of every
// changed document first. Reopened work survives a crash loop (a kill at any moment after
// Reopen offers it again), and quitting leaves copies only of documents the user kept. The
// other Kelvane is a process of its own: a fork that stays alive until told, or this test
// program started again to run the child half of a test.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentSaveFile.h"
#include "document/ZVRecoveryOwners.h"
#include "layers/ZVPathGroup.h"
#include "shell/ZVEndOfSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kChildFolderVariable = "KELVANE_TEST_END_OF_SESSION_FOLDER";
const char* const kChildModeVariable = "KELVANE_TEST_END_OF_SESSION_MODE";

// This test program started again to run `test` (a child half) with `folder` and `mode`.
void startChild(QProcess& child, const char* test, const QString& folder, const QString& mode = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildFolderVariable), folder);
    environment.insert(QString::fromLatin1(kChildModeVariable), mode);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ZVEndOfSessionTest.%1").arg(QString::fromLatin1(test))});
}

// The child's output up to the line that starts with `line` (all of it when that never comes).
QByteArray readUntil(QProcess& child, const QByteArray& line, QByteArray* output) {
    for (;;) {
        for (const QByteArray& l : output->split('\n'))
            if (l.startsWith(line))
                return l;
        if (!child.waitForReadyRead(60000))
            return {};
        *output += child.readAllStandardOutput();
    }
}

class ZVEndOfSessionTest : public DocumentWindowTest {
protected:
    ZVDocumentWindow* changedDocument(int layers) {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        for (int i = 0; i < layers; ++i)
            window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        loop_.endOfEvent();
        return window;
    }
    QString recovery() const { return ZVDocumentController::sharedController().recoveryFolder(); }
    // Each leftover copy's number of layers and its document's file, sorted.
    std::vector<std::pair<std::size_t, QString>> leftovers(const QString& folder) {
        ZVDocumentController& controller = ZVDocumentController::sharedController();
        controller.setRecoveryFolder(folder);
        std::vector<std::pair<std::size_t, QString>> found;
        for (const QString& copy : controller.leftoverRecoveryCopies()) {
            ZVDocument document;
            EXPECT_TRUE(document.readFromURL(copy, ZVDocument::kNativeType)) << copy.toStdString();
            found.emplace_back(document.pathContainers() ? document.pathContainers()->size() : 0,
                               controller.originalPathOfRecoveryCopy(copy));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // Copies of changed documents, of 10, 30, 50 and 70 layers (the first two opened from files,
    // the others untitled), left in `folder` by a Kelvane that was killed.
    std::vector<std::pair<std::size_t, QString>> leaveFourCopies(const QString& folder) {
        ZVDocumentController& controller = ZVDocumentController::sharedController();
        controller.setRecoveryFolder(folder);
        std::vector<std::pair<std::size_t, QString>> expected;
        std::vector<ZVDocumentWindow*> windows;
        for (int i = 0; i < 4; ++i) {
            const int layers = 10 + 20 * i;
            ZVDocumentWindow* window = nullptr;
            QString file;
            if (i < 2) {
                file = path(QStringLiteral("file %1.zv").arg(i));
                EXPECT_TRUE(writeFile(file, documentWithLayers(layers - 1)));
                window = controller.openDocument(file);
                file = window->document().fileURL();
                window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
                loop_.endOfEvent();
            } else {
                window = changedDocument(layers);
            }
            windows.push_back(window);
            expected.emplace_back(std::size_t(layers), file);
        }
        const pid_t child = fork();
        if (child == 0) {
            for (ZVDocumentWindow* window : windows)
                if (!window->autosave())
                    _exit(1);
            ::kill(::getpid(), SIGKILL);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        for (ZVDocumentWindow* window : windows)
            delete window;
        std::sort(expected.begin(), expected.end());
        return expected;
    }
    QStringList copies() const { return QDir(recovery()).entryList({QStringLiteral("*.zv")}, QDir::Files, QDir::Name); }
};

// Another Kelvane, still running, has a recovery copy of its unsaved work: it is neither
// offered nor discarded nor removed here; once that Kelvane has ended it is offered.
TEST_F(ZVEndOfSessionTest, ACopyIsOfferedOnlyOnceTheProgramThatWroteItHasEnded) {
    ZVDocumentWindow* window = changedDocument(2);
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other Kelvane: writes its copy, says so, and runs until told to end.
        const bool written = window->autosave();
        char byte = written ? 'w' : 'x';
        [[maybe_unused]] ssize_t n = ::write(fromChild[1], &byte, 1);
        n = ::read(toChild[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(fromChild[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'w');
    ASSERT_EQ(copies().size(), 1);
    const QString theirs = QDir(recovery()).filePath(copies().front());
    EXPECT_NE(ZVRecoveryOwners::ownerOfCopy(copies().front()), ZVRecoveryOwners::currentOwner());
    // This process's own copy, of a document it still shows, is not a leftover either.
    ASSERT_TRUE(window->autosave());
    ASSERT_EQ(copies().size(), 2);

    ZVDocumentController& controller = ZVDocumentController::sharedController();
    EXPECT_TRUE(controller.leftoverRecoveryCopies().isEmpty());
    EXPECT_TRUE(controller.offerRecovery().empty());
    EXPECT_TRUE(alerts_->asked().empty());
    controller.removeLeftoverSaveFiles();
    EXPECT_TRUE(QFile::exists(theirs));

    // The other Kelvane ends (without removing its copy, as a crash would).
    byte = 'q';
    ASSERT_EQ(::write(toChild[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(controller.leftoverRecoveryCopies(), QStringList{theirs});
    alerts_->answer(0); // Reopen
    std::vector<ZVDocumentWindow*> reopened = controller.offerRecovery();
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(reopened.front()->canvas()->roots().size(), 2u);
    EXPECT_TRUE(reopened.front()->isDocumentEdited());
    EXPECT_FALSE(QFile::exists(theirs));
    // Taken over: the reopened document keeps it as its own copy until it is saved or closed.
    EXPECT_EQ(copies().size(), 2) << "this process's own copy stays, and the one taken over";
    EXPECT_TRUE(QFile::exists(reopened.front()->recoveryPath()));
    EXPECT_EQ(ZVRecoveryOwners::ownerOfCopy(QFileInfo(reopened.front()->recoveryPath()).fileName()),
              ZVRecoveryOwners::currentOwner());
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

// The child half of the next test: a Kelvane with a changed document, ended by its parent.
TEST_F(ZVEndOfSessionTest, ChildRunsUntilEnded) {
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "the child half of SignalsWriteACopyOfEveryChangedDocument";
    PMGlobalHelper::sharedInstance().setCanAutosave(false); // copies are written all the same
    ZVDocumentController::sharedController().setRecoveryFolder(folder);
    changedDocument(3);
    changedDocument(1);
    ZVDocumentController::sharedController().newDocument(); // unchanged: no copy
    ZVEndOfSession::install(*qApp);
    std::printf("ready\n");
    std::fflush(stdout);
    QApplication::exec();
}

// SIGTERM (a system shutting down, `kill`) and SIGINT (Ctrl+C in a terminal) end Kelvane
// only once every changed document has a recovery copy, which the next start offers.
TEST_F(ZVEndOfSessionTest, SignalsWriteACopyOfEveryChangedDocument) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        const QString folder = path(QStringLiteral("Recovery-%1").arg(number));
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildFolderVariable), folder);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ZVEndOfSessionTest.ChildRunsUntilEnded")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(60000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << output.toStdString();
        ASSERT_EQ(::kill(pid_t(child.processId()), number), 0);
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal, as it asked";

        ZVDocumentController::sharedController().setRecoveryFolder(folder);
        const QStringList left = ZVDocumentController::sharedController().leftoverRecoveryCopies();
        ASSERT_EQ(left.size(), 2) << QDir(folder).entryList().join(QLatin1Char(' ')).toStdString();
        std::vector<std::size_t> layers;
        for (const QString& copy : left) {
            ZVDocument document;
            ASSERT_TRUE(document.readFromURL(copy, ZVDocument::kNativeType));
            layers.push_back(document.pathContainers()->size());
        }
        std::sort(layers.begin(), layers.end());
        EXPECT_EQ(layers, (std::vector<std::size_t>{1, 3}));
    }
}

// The child half of the crash-loop tests: a start that finds copies left by a killed
// Kelvane and answers Reopen. In the mode "edit", it then goes on changing each reopened
// document by a layer and writing its recovery copy, saying so after each one; either way it
// runs until killed.
TEST_F(ZVEndOfSessionTest, ChildReopensUntilKilled) {
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "the child half of the crash-loop tests";
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    controller.setRecoveryFolder(folder);
    alerts_->answer(0); // Reopen
    const std::vector<ZVDocumentWindow*> reopened = controller.offerRecovery();
    std::printf("reopened %zu\n", reopened.size());
    std::fflush(stdout);
    const bool edit = qEnvironmentVariable(kChildModeVariable) == QStringLiteral("edit");
    for (int round = 1; edit; ++round)
        for (std::size_t i = 0; i < reopened.size(); ++i) {
            reopened[i]->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
            loop_.endOfEvent();
            if (!reopened[i]->autosave())
                std::printf("failed\n");
            std::printf("written %d %zu\n", round, i);
            std::fflush(stdout);
        }
    for (;;)
        ::pause();
}

// A crash loop: the start after a crash reopens the recovered documents and is killed at
// once, again and again; every start still offers the same four documents, bound to their
// files.
TEST_F(ZVEndOfSessionTest, WorkReopenedAfterACrashIsOfferedAgainAfterTheNextCrash) {
    const QString folder = path(QStringLiteral("Recovery"));
    const auto expected = leaveFourCopies(folder);
    ASSERT_EQ(leftovers(folder), expected);
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        QProcess child;
        startChild(child, "ChildReopensUntilKilled", folder);
        QByteArray output;
        ASSERT_EQ(readUntil(child, "reopened", &output), QByteArray("reopened 4")) << output.toStdString();
        // Killed just after Reopen, as a document that brings it down would.
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(leftovers(folder), expected) << QDir(folder).entryList().join(QLatin1Char(' ')).toStdString();
    }
}

// Killed while the reopened documents' new copies are written: after the first new copy, or
// at whatever moment a copy's temporary file is seen. Each document is offered again, with the
// layers of its old copy or of a newer one, and still bound to its file.
TEST_F(ZVEndOfSessionTest, WorkReopenedAfterACrashSurvivesAKillWhileItsNewCopiesAreWritten) {
    for (const bool atATemporaryFile : {false, true}) {
        SCOPED_TRACE(atATemporaryFile ? "killed when a temporary file is seen" : "killed after the first new copy");
        const QString folder = path(QStringLiteral("Recovery-%1").arg(atATemporaryFile));
        const auto expected = leaveFourCopies(folder);
        QProcess child;
        startChild(child, "ChildReopensUntilKilled", folder, QStringLiteral("edit"));
        QByteArray output;
        ASSERT_EQ(readUntil(child, "reopened", &output), QByteArray("reopened 4")) << output.toStdString();
        if (!atATemporaryFile) {
            ASSERT_FALSE(readUntil(child, "written 1 0", &output).isEmpty()) << output.toStdString();
        } else {
            // Looked for as fast as the folder can be read; after a few rounds without one seen
            // the kill comes anyway (what must hold, holds at any moment).
            const auto temporary = [&] {
                for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                    if (ZVDocumentSaveFile::isTemporaryFile(name, nullptr))
                        return true;
                return false;
            };
            while (!temporary() && !output.contains("written 3 3") && child.state() == QProcess::Running) {
                child.waitForReadyRead(0);
                output += child.readAllStandardOutput();
            }
        }
        child.kill();
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_FALSE(output.contains("failed")) << output.toStdString();
        ZVDocumentController::sharedController().removeLeftoverSaveFiles();
        const auto found = leftovers(folder);
        ASSERT_EQ(found.size(), expected.size()) << QDir(folder).entryList().join(QLatin1Char(' ')).toStdString();
        // Rounds add one layer to each document; the documents start 20 layers apart.
        std::vector<std::pair<std::size_t, QString>> base;
        for (const auto& [layers, file] : found)
            base.emplace_back(layers - (layers - 10) % 20, file);
        EXPECT_EQ(base, expected);
    }
}

// The child half of the quit tests: a Kelvane with a reopened copy of an ended program's
// document and two documents of its own (one of them opened from a file), all changed and
// autosaved, quit with Ctrl+Q in the window; the prompts are answered with the mode's digits
// (0 Save, 1 Don't Save, 2 Cancel). It says what is still changed when the quit was answered.
TEST_F(ZVEndOfSessionTest, ChildQuitsWithCtrlQ) {
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "the child half of the quit tests";
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    controller.setRecoveryFolder(folder);
    ZVEndOfSession::install(*qApp);
    alerts_->answer(0); // Reopen
    std::vector<ZVDocumentWindow*> windows = controller.offerRecovery();
    const QString file = QFileInfo(folder).absolutePath() + QStringLiteral("/mine.zv");
    windows.push_back(controller.openDocument(file));
    windows.push_back(changedDocument(2));
    for (ZVDocumentWindow* window : windows) {
        window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        loop_.endOfEvent();
        if (!window->autosave())
            std::printf("failed\n");
    }
    for (const QChar answer : qEnvironmentVariable(kChildModeVariable))
        alerts_->answer(answer.digitValue());
    ZVDocumentWindow* front = windows.back();
    front->show();
    front->activateWindow();
    QTimer::singleShot(0, front, [&] {
        if (!QTest::qWaitForWindowActive(front))
            std::printf("failed: the window did not become active\n");
        QTest::keyClick(front, Qt::Key_Q, Qt::ControlModifier);
        int edited = 0;
        for (ZVDocumentWindow* window : windows)
            edited += window->isDocumentEdited();
        std::printf("answered %zu edited %d\n", alerts_->asked().size(), edited);
        std::fflush(stdout);
        // A quit that went on has ended the event loop already; a cancelled one ends it here
        // as another way out would.
        QCoreApplication::exit(0);
    });
    QApplication::exec();
}

// Quit through the window: "Don't Save" throws the work away, so the quit leaves no copy of
// this Kelvane (the reopened copy it took over included); a saved document leaves none
// either; Cancel anywhere keeps every document changed and every copy.
TEST_F(ZVEndOfSessionTest, QuittingLeavesCopiesOnlyOfTheDocumentsKept) {
    const struct Case {
        const char* what;
        const char* answers; // reopened copy, mine.zv, untitled
        const char* answered;
        int copiesLeft;
        int mineLayers;
    } cases[] = {
        {"Don't Save for each", "111", "answered 4 edited 0", 0, 3},
        {"Save the file, Don't Save the others", "101", "answered 4 edited 0", 0, 4},
        {"Don't Save, then Cancel", "12", "answered 3 edited 3", 3, 3},
        {"Don't Save twice, then Cancel", "112", "answered 4 edited 3", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = path(QStringLiteral("%1/Recovery").arg(c.answers));
        QDir().mkpath(QFileInfo(folder).absolutePath());
        const QString mine = QFileInfo(folder).absolutePath() + QStringLiteral("/mine.zv");
        ASSERT_TRUE(writeFile(mine, documentWithLayers(3)));
        // One copy of an ended program's untitled document, to be reopened.
        ZVDocumentController::sharedController().setRecoveryFolder(folder);
        ZVDocumentWindow* ended = changedDocument(5);
        const pid_t writer = fork();
        if (writer == 0)
            _exit(ended->autosave() ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        delete ended;

        QProcess child;
        startChild(child, "ChildQuitsWithCtrlQ", folder, QString::fromLatin1(c.answers));
        QByteArray output;
        EXPECT_EQ(readUntil(child, "answered", &output), QByteArray(c.answered)) << output.toStdString();
        ASSERT_TRUE(child.waitForFinished(60000));
        output += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_FALSE(output.contains("failed")) << output.toStdString();
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.zv")}, QDir::Files).size(), c.copiesLeft)
            << QDir(folder).entryList().join(QLatin1Char(' ')).toStdString();
        if (c.copiesLeft == 0) {
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
                << "nothing of the ended Kelvane: " << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
        }
        ZVDocument saved;
        ASSERT_TRUE(saved.readFromURL(mine, ZVDocument::kNativeType));
        EXPECT_EQ(saved.pathContainers()->size(), std::size_t(c.mineLayers));
    }
}

} // namespace
