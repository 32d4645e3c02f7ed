// The panel and alert services: a scripted panel answers from its queue and keeps what was
// asked; save panels add the allowed extension; an empty alert queue answers the last button
// (Cancel in the prompts), so a test that forgets an answer never discards work.
#include "platform/ui/FilePanel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

TEST(FilePanel, ScriptedPanelsAnswerInOrderAndRecordTheOptions) {
    ui::ScriptedFilePanels panels;
    panels.answer(QStringLiteral("/tmp/a.zv"));
    panels.cancel();
    ui::FilePanelOptions open;
    open.title = QStringLiteral("Open");
    open.allowedFileTypes = {QStringLiteral("zv"), QStringLiteral("svg")};
    ASSERT_TRUE(panels.runModal(open, nullptr));
    EXPECT_FALSE(panels.runModal(open, nullptr));
    EXPECT_FALSE(panels.runModal(open, nullptr)); // an empty queue cancels
    ASSERT_EQ(panels.asked().size(), 3u);
    EXPECT_EQ(panels.asked().front().title, QStringLiteral("Open"));
}

TEST(FilePanel, SavePanelsAddTheFirstAllowedExtensionWhenTheNameHasNone) {
    const QStringList zv{QStringLiteral("zv")};
    struct Case {
        const char* typed;
        const char* saved;
    };
    const Case cases[] = {{"/d/scene", "/d/scene.zv"},
                          {"/d/scene.zv", "/d/scene.zv"},
                          {"/d/scene.ZV", "/d/scene.ZV"},
                          {"/d/scene.svg", "/d/scene.svg.zv"},
                          {"/d/my.scene", "/d/my.scene.zv"}};
    for (const Case& c : cases)
        EXPECT_EQ(ui::pathWithAllowedExtension(QString::fromUtf8(c.typed), zv), QString::fromUtf8(c.saved)) << c.typed;
    EXPECT_EQ(ui::pathWithAllowedExtension(QStringLiteral("/d/x"), {}), QStringLiteral("/d/x"));
}

TEST(FilePanel, AnEmptyAlertQueueAnswersTheLastButton) {
    ui::ScriptedAlerts alerts;
    ui::AlertOptions prompt;
    prompt.buttons = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    alerts.answer(1);
    EXPECT_EQ(alerts.runModal(prompt, nullptr), 1);
    EXPECT_EQ(alerts.runModal(prompt, nullptr), 2);
    EXPECT_EQ(alerts.asked().size(), 2u);
}

// The desktop's opener tells by its exit status whether a program took the address (xdg-open
// without a browser or mail program fails): a failure reports the address as not opened, on
// the main thread once the opener has ended. The address reaches it as one argument.
// An alert or a panel is its window's child: the window going while it shows (deleted by
// another part of the application meanwhile) ends it, answered as dismissed.
TEST(FilePanel, AWindowThatGoesWhileItsAlertOrPanelShowsEndsIt) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> show;
    };
    int answer = -2;
    std::optional<QStringList> chosen = QStringList{QStringLiteral("not answered")};
    const Case cases[] = {
        {"an alert",
         [&answer](QWidget* window) {
             ui::AlertOptions options;
             options.messageText = QStringLiteral("Revert?");
             options.buttons = {QStringLiteral("Revert"), QStringLiteral("Cancel")};
             answer = ui::QtAlerts().runModal(options, window);
         }},
        {"a panel",
         [&chosen](QWidget* window) {
             ui::FilePanelOptions options;
             options.title = QStringLiteral("Open");
             options.directory = QDir::tempPath();
             chosen = ui::QtFilePanels().runModal(options, window);
         }},
    };
    for (const Case& c : cases) {
        QPointer<QWidget> window = new QWidget;
        window->show();
        // Once the alert or panel shows, its window goes.
        QTimer goes;
        goes.setInterval(0);
        QObject::connect(&goes, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() && window)
                delete window.data();
        });
        goes.start();
        c.show(window);
        goes.stop();
        EXPECT_FALSE(window) << c.what;
    }
    EXPECT_EQ(answer, 1) << "as Cancel";
    EXPECT_FALSE(chosen);
}

TEST(Workspace, TheDesktopOpenersFailureReportsTheAddressAsNotOpened) {
    QTemporaryDir bin;
    const QString asked = bin.path() + QStringLiteral("/asked");
    const QByteArray path = qgetenv("PATH");
    struct Case {
        int status;
        bool notOpened;
    };
    for (const Case& c : {Case{0, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(c.status);
        QFile::remove(asked);
        QFile opener(bin.path() + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$#:$1\" > '%1'\nexit %2\n").arg(asked).arg(c.status).toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + path);
        std::shared_ptr<ui::WorkspaceService> previous = ui::setWorkspace(nullptr); // the desktop's
        bool reported = false;
        ui::workspace().openURL(QUrl(QStringLiteral("https://kelvane.org/docs/?a=1&b=two words")), [&reported] { reported = true; });
        // Until the opener has ended and its process is gone.
        EXPECT_TRUE(QTest::qWaitFor([] { return QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }, 20000));
        qputenv("PATH", path);
        ui::setWorkspace(previous);
        EXPECT_EQ(reported, c.notOpened);
        QFile argument(asked);
        ASSERT_TRUE(argument.open(QIODevice::ReadOnly));
        EXPECT_EQ(argument.readAll(), QByteArray("1:https://kelvane.org/docs/?a=1&b=two%20words"));
    }
}
