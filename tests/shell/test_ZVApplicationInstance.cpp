// One Kelvane per user and display: a second start of the application hands its documents to
// the one running (this test program, listening as the application does), which opens them
// and brings them to the front, and the second process ends — also while the running one is
// busy (a stopped process stands for it). Only when the running one has ended does a start
// take its place. What else arrives on the socket opens nothing.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "shell/ZVApplicationInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

const char* const kChildVariable = "KELVANE_TEST_INSTANCE_CHILD";

class ZVApplicationInstanceTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // A runtime folder of the test's own, as the user's would be (private).
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    void TearDown() override {
        qputenv("XDG_RUNTIME_DIR", previousRuntime_);
        DocumentWindowTest::TearDown();
    }
    // The application started again, as a file manager starts it, in `folder` with `arguments`;
    // answers its exit code (-1 when it did not end by itself within the time a hand-over takes).
    int secondStart(const QStringList& arguments) {
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        // Were it to start as a Kelvane of its own, its settings stay in the test's folder.
        environment.insert(QStringLiteral("HOME"), folder_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder_.path() + QStringLiteral("/data"));
        start.setProcessEnvironment(environment);
        start.setWorkingDirectory(folder_.path());
        start.start(QStringLiteral(KELVANE_APPLICATION), arguments);
        if (!start.waitForStarted(10000))
            return -1;
        // The running Kelvane answers from its event loop: keep it turning meanwhile.
        const bool ended = QTest::qWaitFor([&] { return start.state() == QProcess::NotRunning; }, 60000);
        if (!ended) {
            start.kill();
            start.waitForFinished();
            return -1;
        }
        return start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
    }

    // This test program started again as the running Kelvane (the child half below), once
    // it listens.
    bool startRunningKelvane(QProcess& running, QByteArray* output) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QString::fromLatin1(kChildVariable), runtime_.path());
        running.setProcessEnvironment(environment);
        running.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=ZVApplicationInstanceTest.ChildListensUntilEnded")});
        while (!output->contains("listening\n") && running.waitForReadyRead(60000))
            *output += running.readAllStandardOutput();
        return output->contains("listening\n");
    }

    QTemporaryDir runtime_;
    QByteArray previousRuntime_;
};

// The child half of the busy-Kelvane tests: the running Kelvane, which says which documents
// it was handed, until it is ended.
TEST_F(ZVApplicationInstanceTest, ChildListensUntilEnded) {
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "the child half of the busy-Kelvane tests";
    // The runtime folder of the test that started it, not one of its own.
    qputenv("XDG_RUNTIME_DIR", qgetenv(kChildVariable));
    ZVApplicationInstance instance;
    if (instance.handOverOrListen({}) || !instance.isListening())
        std::printf("not listening\n");
    QObject::connect(&instance, &ZVApplicationInstance::openRequested, [](const QStringList& paths) {
        std::printf("open %s\n", qPrintable(paths.join(QLatin1Char('|'))));
        std::fflush(stdout);
    });
    std::printf("listening\n");
    std::fflush(stdout);
    QApplication::exec();
}

// The running Kelvane is busy (stopped) while the file manager starts Kelvane with a file: the
// start hands the file over and ends without waiting for it; the running one keeps its socket
// and opens the file once it goes on. A start after it has ended takes its place.
TEST_F(ZVApplicationInstanceTest, ABusyKelvaneKeepsItsPlaceAndOpensWhatWasHandedOver) {
    QProcess running;
    QByteArray output;
    ASSERT_TRUE(startRunningKelvane(running, &output)) << output.toStdString();
    ASSERT_TRUE(ZVApplicationInstance::isOwned());
    const pid_t pid = pid_t(running.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const QString file = path(QStringLiteral("while busy.zv"));
    ASSERT_TRUE(writeFile(file, documentWithLayers(1)));
    EXPECT_EQ(secondStart({file}), 0) << "handed over and ended, while the running Kelvane is busy";
    EXPECT_TRUE(ZVApplicationInstance::isOwned());
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    while (!output.contains("open ") && running.waitForReadyRead(60000))
        output += running.readAllStandardOutput();
    EXPECT_TRUE(output.contains("open " + file.toUtf8() + "\n")) << output.toStdString();
    EXPECT_FALSE(output.contains("not listening")) << output.toStdString();

    // Ended as a crash ends it: its socket stays, and the next start takes its place.
    running.kill();
    ASSERT_TRUE(running.waitForFinished(60000));
    EXPECT_FALSE(ZVApplicationInstance::isOwned());
    ZVApplicationInstance instance;
    EXPECT_FALSE(instance.handOverOrListen({file}));
    EXPECT_TRUE(instance.isListening());
    EXPECT_TRUE(ZVApplicationInstance::isOwned());
}

TEST_F(ZVApplicationInstanceTest, ASecondStartHandsItsDocumentsToTheRunningKelvane) {
    ZVApplicationInstance instance;
    ASSERT_FALSE(instance.handOverOrListen({})) << "nothing runs yet: this process is the running Kelvane";
    ASSERT_TRUE(instance.isListening());
    EXPECT_TRUE(QFileInfo(ZVApplicationInstance::socketPath()).absolutePath() == QFileInfo(runtime_.path()).absoluteFilePath());
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    QObject::connect(&instance, &ZVApplicationInstance::openRequested, &controller,
                     [&controller](const QStringList& paths) { controller.openHandedOverDocuments(paths); });
    ZVDocumentWindow* first = controller.newDocument();
    ASSERT_TRUE(writeFile(path(QStringLiteral("handed over.zv")), documentWithLayers(3)));

    // A relative name, as a terminal gives it: the second start makes it absolute.
    EXPECT_EQ(secondStart({QStringLiteral("handed over.zv")}), 0);
    ZVDocumentWindow* opened = nullptr;
    QTest::qWaitFor([&] { return (opened = controller.documentForPath(path(QStringLiteral("handed over.zv")))); }, 5000);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->canvas()->roots().size(), 3u);
    EXPECT_EQ(controller.documents().size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opened; }, 5000));

    // Again, and a bare start: nothing opens twice, the documents come to the front.
    first->activateWindow();
    QTest::qWaitFor([&] { return QApplication::activeWindow() == first; }, 5000);
    EXPECT_EQ(secondStart({path(QStringLiteral("handed over.zv"))}), 0);
    EXPECT_EQ(controller.documents().size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == opened; }, 5000));
    EXPECT_EQ(secondStart({}), 0);
    EXPECT_EQ(controller.documents().size(), 2u);
}

// A large document handed over is read with the events turning (its connection ends and goes
// meanwhile): it opens whole and this Kelvane goes on.
TEST_F(ZVApplicationInstanceTest, ADocumentHandedOverOpensWhileItsConnectionEnds) {
    ZVApplicationInstance instance;
    ASSERT_FALSE(instance.handOverOrListen({}));
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    QObject::connect(&instance, &ZVApplicationInstance::openRequested, &controller,
                     [&controller](const QStringList& paths) { controller.openHandedOverDocuments(paths); });
    controller.newDocument();
    ASSERT_TRUE(writeFile(path(QStringLiteral("large.zv")), documentWithLayers(200)));
    const double delay = controller.busyDelay();
    const auto step = controller.readStepTime();
    controller.setBusyDelay(0);
    controller.setReadStepTime(std::chrono::steady_clock::duration::zero());
    EXPECT_EQ(secondStart({path(QStringLiteral("large.zv"))}), 0);
    ZVDocumentWindow* opened = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (opened = controller.documentForPath(path(QStringLiteral("large.zv")))); }, 5000));
    controller.setBusyDelay(delay);
    controller.setReadStepTime(step);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->canvas()->roots().size(), 200u);
    EXPECT_FALSE(controller.isBusy());
}

// A socket left by a Kelvane that ended is taken over by the next start.
TEST_F(ZVApplicationInstanceTest, ASocketLeftByAnEndedKelvaneIsTakenOver) {
    {
        QFile stale(ZVApplicationInstance::socketPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    ZVApplicationInstance instance;
    EXPECT_FALSE(instance.handOverOrListen({path(QStringLiteral("a.zv"))}));
    EXPECT_TRUE(instance.isListening());
    QLocalSocket client;
    client.connectToServer(ZVApplicationInstance::socketPath());
    EXPECT_TRUE(client.waitForConnected(5000));
}

// What arrives on the socket is untrusted: anything but a whole request within bounds opens
// nothing, and names that are not absolute paths are dropped.
TEST_F(ZVApplicationInstanceTest, WhatIsNotARequestOpensNothing) {
    ZVApplicationInstance instance;
    ASSERT_FALSE(instance.handOverOrListen({}));
    QSignalSpy requests(&instance, &ZVApplicationInstance::openRequested);
    auto number = [](quint32 n) {
        const char bytes[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        return QByteArray(bytes, 4);
    };
    auto entry = [&](const QByteArray& utf8) { return number(quint32(utf8.size())) + utf8; };
    const struct Case {
        const char* what;
        QByteArray bytes;
        bool answered;
        QStringList paths;
    } cases[] = {
        {"another program's greeting", QByteArrayLiteral("GET / HTTP/1.1\r\n\r\n"), false, {}},
        {"a length past the limit", QByteArrayLiteral("KVOPEN1") + number(0x7fffffff), false, {}},
        {"a path longer than the request", QByteArrayLiteral("KVOPEN1") + number(8) + number(1000) + "abcd", false, {}},
        {"a relative name among absolute paths",
         QByteArrayLiteral("KVOPEN1") + number(2 * 4 + 6 + 9) + entry("/a.zv/") + entry("../b.zv/x"), true,
         {QStringLiteral("/a.zv")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        requests.clear();
        QLocalSocket socket;
        socket.connectToServer(ZVApplicationInstance::socketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.bytes);
        socket.flush();
        const bool answered = QTest::qWaitFor([&] { return socket.bytesAvailable() > 0 || requests.size() > 0; }, 1000);
        QTest::qWait(50);
        EXPECT_EQ(answered, c.answered);
        if (c.answered) {
            ASSERT_EQ(requests.size(), 1);
            EXPECT_EQ(requests.front().front().toStringList(), c.paths);
        } else {
            EXPECT_EQ(requests.size(), 0);
        }
    }
}

// The running Kelvane ending (its last window closed) as later starts hand documents over loses
// none of them: what it took but had not opened yet, and what was written into its socket
// before it ended, goes to a Kelvane started for them; the next start takes its place.
TEST_F(ZVApplicationInstanceTest, WhatIsHandedOverAsTheRunningKelvaneEndsGoesToTheNextOne) {
    std::vector<QStringList> passedOn;
    ZVApplicationInstance::setPassOn([&passedOn](const QStringList& paths) { passedOn.push_back(paths); });
    auto request = [](const QByteArray& path) {
        auto number = [](quint32 n) {
            const char bytes[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
            return QByteArray(bytes, 4);
        };
        return QByteArrayLiteral("KVOPEN1") + number(quint32(4 + path.size())) + number(quint32(path.size())) + path;
    };
    {
        ZVApplicationInstance instance;
        ASSERT_FALSE(instance.handOverOrListen({}));
        QSignalSpy opened(&instance, &ZVApplicationInstance::openRequested);
        // One request taken by the event loop, its opening still to come; one only written.
        QLocalSocket taken;
        taken.connectToServer(ZVApplicationInstance::socketPath());
        ASSERT_TRUE(taken.waitForConnected(5000));
        taken.write(request("/a.zv"));
        taken.flush();
        ASSERT_TRUE(QTest::qWaitFor([&] { return taken.bytesAvailable() > 0 || taken.waitForReadyRead(10); }, 5000))
            << "the running Kelvane answers once it has the request";
        QLocalSocket written;
        written.connectToServer(ZVApplicationInstance::socketPath());
        ASSERT_TRUE(written.waitForConnected(5000));
        written.write(request("/b.zv"));
        ASSERT_TRUE(written.waitForBytesWritten(5000));

        instance.endTakingRequests();
        EXPECT_FALSE(instance.isListening());
        EXPECT_FALSE(ZVApplicationInstance::isOwned()) << "the next start becomes the running Kelvane";
        ASSERT_EQ(passedOn.size(), 1u);
        EXPECT_EQ(passedOn.front(), (QStringList{QStringLiteral("/a.zv"), QStringLiteral("/b.zv")}));
        QCoreApplication::processEvents();
        EXPECT_EQ(opened.size(), 0) << "nothing opens in a Kelvane that is ending";
    }
    // Ending with nothing handed over starts nothing.
    passedOn.clear();
    {
        ZVApplicationInstance instance;
        ASSERT_FALSE(instance.handOverOrListen({}));
        instance.endTakingRequests();
        EXPECT_FALSE(ZVApplicationInstance::isOwned());
    }
    EXPECT_TRUE(passedOn.empty());
    ZVApplicationInstance::setPassOn({});
}

} // namespace
