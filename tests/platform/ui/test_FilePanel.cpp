// The panel and alert services: a scripted panel answers from its queue and keeps what was
// asked; save panels add the allowed extension; an empty alert queue answers the last button
// (Cancel in the prompts), so a test that forgets an answer never discards work.
#include "platform/ui/FilePanel.h"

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
