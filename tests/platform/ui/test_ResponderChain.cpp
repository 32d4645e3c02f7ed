// Menu actions travel the responder chain: the focused pane first, then the links in order;
// the first that answers performs the action, an item nobody answers is disabled, and the
// answering responder decides the rest (its validator may disable or retitle the item).
#include "platform/ui/ResponderChain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct Fixture {
    QWidget window;
    QLineEdit* pane = nullptr;
    QWidget* other = nullptr;
    ui::ActionTable paneActions, windowActions, documentActions;
    std::vector<QString> log;
    ui::ResponderChain chain{&window};

    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        pane = new QLineEdit;
        other = new QLineEdit;
        layout->addWidget(pane);
        layout->addWidget(other);
        ui::setResponder(pane, &paneActions);
        paneActions.add(QStringLiteral("copy:"), [this](QAction*) { log.push_back(QStringLiteral("pane copy")); });
        windowActions.add(QStringLiteral("performClose:"), [this](QAction*) { log.push_back(QStringLiteral("close")); });
        documentActions.add(QStringLiteral("copy:"), [this](QAction*) { log.push_back(QStringLiteral("document copy")); });
        documentActions.add(QStringLiteral("save:"), [this](QAction*) { log.push_back(QStringLiteral("save")); },
                            [](QAction*) { return false; });
        chain.setLinks({[this] { return &windowActions; }, [this] { return &documentActions; }});
        window.show();
        QApplication::processEvents();
    }
};

TEST(ResponderChain, TheFirstResponderThatAnswersPerformsTheAction) {
    Fixture f;
    struct Case {
        bool paneFocused;
        const char* action;
        const char* performed; // nullptr: nobody answers
    };
    const Case cases[] = {
        {true, "copy:", "pane copy"},      // the focused pane first
        {false, "copy:", "document copy"}, // another pane focused: the document answers
        {true, "performClose:", "close"},  // the window, whatever has focus
        {true, "paste:", nullptr},         // nobody
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        (c.paneFocused ? f.pane : f.other)->setFocus();
        QApplication::processEvents();
        f.log.clear();
        const bool sent = f.chain.sendAction(QString::fromLatin1(c.action));
        EXPECT_EQ(sent, c.performed != nullptr);
        if (c.performed)
            EXPECT_EQ(f.log, std::vector<QString>{QString::fromLatin1(c.performed)});
        else
            EXPECT_TRUE(f.log.empty());
    }
}

TEST(ResponderChain, ItemsNobodyAnswersAreDisabledAndValidatorsDecideTheRest) {
    Fixture f;
    QMenuBar bar;
    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("Edit"));
    QAction* copy = f.chain.addItem(edit, QStringLiteral("Copy"), QStringLiteral("copy:"));
    QAction* paste = f.chain.addItem(edit, QStringLiteral("Paste"), QStringLiteral("paste:"));
    QAction* save = f.chain.addItem(edit, QStringLiteral("Save"), QStringLiteral("save:"), 200);
    f.chain.attachMenuBar(&bar);
    f.chain.validateMenuBar(&bar);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(paste->isEnabled());
    EXPECT_FALSE(save->isEnabled()); // answered, but its validator says no
    EXPECT_EQ(ui::itemWithTag(edit, 200), save);
    EXPECT_EQ(ui::itemWithAction(edit, QStringLiteral("paste:")), paste);

    // A chosen item (or its shortcut) validates again: a disabled one does nothing.
    f.other->setFocus();
    QApplication::processEvents();
    f.log.clear();
    save->setEnabled(true);
    save->trigger();
    EXPECT_TRUE(f.log.empty());
    copy->trigger();
    EXPECT_EQ(f.log, std::vector<QString>{QStringLiteral("document copy")});
}

TEST(ResponderChain, AResponderThatJoinsLaterAnswersWithoutTheMenusChanging) {
    Fixture f;
    ui::ActionTable late;
    late.add(QStringLiteral("paste:"), [&f](QAction*) { f.log.push_back(QStringLiteral("late paste")); });
    EXPECT_EQ(f.chain.targetForAction(QStringLiteral("paste:")), nullptr);
    f.chain.appendLink([&late] { return &late; });
    EXPECT_EQ(f.chain.targetForAction(QStringLiteral("paste:")), &late);
    EXPECT_TRUE(f.chain.sendAction(QStringLiteral("paste:")));
    EXPECT_EQ(f.log.back(), QStringLiteral("late paste"));
}

} // namespace
