// Recovery copies and the programs that wrote them: a copy is offered (or discarded) only once
// the Kelvane that wrote it has ended, and a Kelvane ended by a signal writes a copy of every
// changed document first. The other Kelvane is a process of its own: a fork that stays alive
// until told, or this test program started again to run the child half of a test.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVRecoveryOwners.h"
#include "layers/ZVPathGroup.h"
#include "shell/ZVEndOfSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kChildFolderVariable = "KELVANE_TEST_END_OF_SESSION_FOLDER";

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
    EXPECT_EQ(copies().size(), 1) << "this process's own copy stays";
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

} // namespace
