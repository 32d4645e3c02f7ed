/*
 * Checks how the undo manager groups, replays and announces changes, mostly through a Shape whose
 * width setter registers its own inverse. A change opens a group for the current event, the loop's
 * endOfEvent closes it into one step, and undo runs the inverses through the same setter, which in
 * turn fills the redo side. The loop has a virtual clock, so an event ends only where a test says
 * so. Later tests listen to the posted notifications to count edits, and the last one makes calls
 * that are out of balance.
 */
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/ProgrammingError.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Shape : public ns::Object {
    NS_DECLARE_CLASS(Shape)
public:
    // Without a manager the width setter registers nothing. The pointer is not owning, so the
    // manager must live as long as widths are being set.
    explicit Shape(ns::UndoManager* undo = nullptr) : undo_(undo) {}
    double width() const { return width_; }
    // The setter registers its own inverse: redo comes from the registration made while undoing.
    void setWidth(double v) {
        // Has to come before setProperty, while width_ still holds the old value. Going from 1 to
        // 2 registers setWidth(1); undo calls that, and the call registers setWidth(2) for redo.
        // It uses shared_from_this, so a Shape with a manager must be owned by a shared pointer.
        if (undo_)
            undo_->registerUndoSetter(std::static_pointer_cast<Shape>(shared_from_this()), &Shape::setWidth, width_);
        setProperty(width_, v, QStringLiteral("width"));
    }
    QString name() const { return name_; }
    // Registers no inverse itself. A direct call cannot be undone; undo for the name comes from
    // setValueWithUndo and the undoable mark below.
    void setName(const QString& v) { setProperty(name_, v, QStringLiteral("name")); }

private:
    ns::UndoManager* undo_;
    double width_ = 1;
    QString name_;
};

NS_DEFINE_CLASS(Shape, ns::Object) {
    cls.property("width", &Shape::width, &Shape::setWidth);
    cls.property("name", &Shape::name, &Shape::setName).undoable();
}

struct UndoFixture : ::testing::Test {
    // Declared before the manager, which is given its address, so the loop is built first and
    // destroyed last.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>(&loop);
};

TEST_F(UndoFixture, RedoComesFromRegistrationDuringUndo) {
    auto s = std::make_shared<Shape>(undo.get());
    s->setWidth(2);
    loop.endOfEvent();
    s->setWidth(3);
    // Set while the event's group is still open, so the name belongs to the step from 2 to 3. It
    // travels with that step to the redo side.
    undo->setActionName("Resize");
    loop.endOfEvent();
    ASSERT_EQ(undo->undoCount(), 2u);
    EXPECT_EQ(undo->undoActionName(), "Resize");
    undo->undo();
    EXPECT_EQ(s->width(), 2);
    EXPECT_TRUE(undo->canRedo());
    EXPECT_EQ(undo->redoActionName(), "Resize");
    undo->undo();
    EXPECT_EQ(s->width(), 1);
    undo->redo();
    EXPECT_EQ(s->width(), 2);
    undo->redo();
    EXPECT_EQ(s->width(), 3);
    EXPECT_FALSE(undo->canRedo());
    undo->undo();
    EXPECT_EQ(s->width(), 2);
    s->setWidth(5); // a new change drops the redo step
    loop.endOfEvent();
    EXPECT_FALSE(undo->canRedo());
}

TEST_F(UndoFixture, OneEventIsOneStepAndNestedGroupsFoldIn) {
    auto s = std::make_shared<Shape>(undo.get());
    s->setWidth(2);
    // The first setWidth has already opened the event's group, so these explicit groups sit at
    // levels 2 and 3 and fold into it when they end.
    undo->beginUndoGrouping();
    s->setWidth(3);
    undo->beginUndoGrouping();
    s->setWidth(4);
    undo->endUndoGrouping();
    undo->endUndoGrouping();
    s->setWidth(5);
    EXPECT_EQ(undo->groupingLevel(), 1);
    loop.endOfEvent();
    EXPECT_EQ(undo->groupingLevel(), 0);
    EXPECT_EQ(undo->undoCount(), 1u);
    // Inverses run newest first. They hold 4, 3, 2 and 1 in that order, so the width ends at 1; in
    // the order of registration it would end at 4.
    undo->undo();
    EXPECT_EQ(s->width(), 1);
    undo->redo();
    EXPECT_EQ(s->width(), 5);

    // An explicit group outside any event is its own step.
    undo->setGroupsByEvent(false);
    undo->beginUndoGrouping();
    s->setWidth(6);
    s->setWidth(7);
    // Ending the outermost explicit group completes the step at once, with no endOfEvent. It is
    // the second step because redo has put the first one back.
    undo->endUndoGrouping();
    EXPECT_EQ(undo->undoCount(), 2u);
    undo->undo();
    EXPECT_EQ(s->width(), 5);
}

TEST_F(UndoFixture, AMouseTrackingLoopIsOneStep) {
    auto s = std::make_shared<Shape>(undo.get());
    {
        ns::RunLoop::ModeScope tracking(loop, ns::EventTrackingRunLoopMode);
        for (double w : {2.0, 3.0, 4.0}) {
            s->setWidth(w);
            // While the loop is in the tracking mode, the end of an event leaves the group open,
            // so the three widths gather in one group. The endOfEvent after the scope closes it.
            loop.endOfEvent(); // the tracking loop turns between drag events
        }
    }
    loop.endOfEvent(); // the mouse-up event ends
    EXPECT_EQ(undo->undoCount(), 1u);
    undo->undo();
    EXPECT_EQ(s->width(), 1);
}

TEST_F(UndoFixture, DisablingIsCounted) {
    auto s = std::make_shared<Shape>(undo.get());
    undo->disableUndoRegistration();
    undo->disableUndoRegistration();
    s->setWidth(2);
    // One of the two disables is still in force, so the change to 3 goes unregistered just like
    // the change to 2.
    undo->enableUndoRegistration();
    EXPECT_FALSE(undo->isUndoRegistrationEnabled());
    s->setWidth(3);
    undo->enableUndoRegistration();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    loop.endOfEvent();
    EXPECT_FALSE(undo->canUndo());
    s->setWidth(4);
    loop.endOfEvent();
    undo->undo();
    // Only the change from 3 to 4 was registered, so undo stops at 3 and not at the original 1.
    EXPECT_EQ(s->width(), 3);
}

TEST_F(UndoFixture, UndoingAndRedoingFlagsAndRemovingByTarget) {
    auto a = std::make_shared<Shape>(undo.get());
    auto b = std::make_shared<Shape>(undo.get());
    bool sawUndoing = false;
    // The flags are read inside the action, the one moment at which isUndoing can be true here.
    undo->registerUndo(a, [&](Shape&) { sawUndoing = undo->isUndoing() && !undo->isRedoing(); });
    loop.endOfEvent();
    undo->undo();
    EXPECT_TRUE(sawUndoing);

    a->setWidth(2);
    b->setWidth(2);
    loop.endOfEvent();
    b->setWidth(3);
    loop.endOfEvent();
    undo->removeAllActionsWithTarget(b.get());
    EXPECT_EQ(undo->undoCount(), 1u); // b's own step is gone, the shared one keeps a's inverse
    undo->undo();
    EXPECT_EQ(a->width(), 1);
    // The inverse of b was also taken out of the step it shared with a, so undoing that step
    // leaves b at its last width.
    EXPECT_EQ(b->width(), 3);
    undo->removeAllActions();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
}

TEST_F(UndoFixture, KeyValueSetsOfUndoablePropertiesRegisterTheirInverse) {
    // Made without a manager, so an inverse can only come from setValueWithUndo.
    auto s = std::make_shared<Shape>();
    s->setName("a");
    undo->setValueWithUndo(s, "b", "name");
    loop.endOfEvent();
    undo->undo();
    EXPECT_EQ(s->name(), "a");
    undo->redo();
    EXPECT_EQ(s->name(), "b");
    std::weak_ptr<Shape> weak = s;
    // The undo step for this shape is still there, yet this releases the shape: neither the undo
    // nor the redo side keeps a target alive.
    s.reset();
    undo->undo(); // the target is gone: the step does nothing
    EXPECT_TRUE(weak.expired());
}

TEST_F(UndoFixture, ChangeNotificationsLetADocumentCountEdits) {
    auto s = std::make_shared<Shape>(undo.get());
    int changeCount = 0;
    auto& center = ns::NotificationCenter::defaultCenter();
    auto t1 = center.addObserver(ns::UndoManager::kDidCloseUndoGroupNotification, undo, [&](const ns::Notification&) { ++changeCount; });
    auto t2 = center.addObserver(ns::UndoManager::kDidUndoChangeNotification, undo, [&](const ns::Notification&) { --changeCount; });
    auto t3 = center.addObserver(ns::UndoManager::kDidRedoChangeNotification, undo, [&](const ns::Notification&) { ++changeCount; });
    s->setWidth(2);
    loop.endOfEvent();
    s->setWidth(3);
    loop.endOfEvent();
    loop.endOfEvent(); // an event without changes is no edit
    EXPECT_EQ(changeCount, 2);
    undo->undo();
    undo->undo();
    // Two closed groups gave 2 and two undos take it back to 0. This holds because undo posts no
    // group close of its own, which would count as another edit.
    EXPECT_EQ(changeCount, 0);
    undo->redo();
    EXPECT_EQ(changeCount, 1);
}

// Undo closes an open top-level group, by event or explicit, and undoes it.
TEST_F(UndoFixture, UndoClosesAnOpenTopLevelGroupAndUndoesIt) {
    struct Case {
        const char* name;
        // Runs before the first width is set. The first case does nothing, so there the
        // registration itself opens the group.
        std::function<void(ns::UndoManager&)> open;
    };
    const Case cases[] = {
        {"by event", [](ns::UndoManager&) {}},
        {"explicit", [](ns::UndoManager& u) { u.beginUndoGrouping(); }},
        {"explicit, by event off", [](ns::UndoManager& u) { u.setGroupsByEvent(false); u.beginUndoGrouping(); }},
    };
    for (const Case& c : cases) {
        // A fresh manager for each case, because the last one turns grouping by event off and that
        // must not carry over.
        auto u = std::make_shared<ns::UndoManager>(&loop);
        auto s = std::make_shared<Shape>(u.get());
        c.open(*u);
        s->setWidth(2);
        s->setWidth(3);
        EXPECT_EQ(u->groupingLevel(), 1) << c.name;
        EXPECT_TRUE(u->canUndo()) << c.name;
        // No event has ended and no group was closed by hand. Undo closes the group at level 1 and
        // runs both inverses, from 3 to 2 to 1, so nothing is left to undo.
        u->undo();
        EXPECT_EQ(s->width(), 1) << c.name;
        EXPECT_EQ(u->groupingLevel(), 0) << c.name;
        EXPECT_FALSE(u->canUndo()) << c.name;
        EXPECT_TRUE(u->canRedo()) << c.name;
        u->redo();
        EXPECT_EQ(s->width(), 3) << c.name;
        loop.endOfEvent();
    }
}

TEST_F(UndoFixture, CanUndoAnswersForActionsInOpenGroups) {
    EXPECT_FALSE(undo->canUndo());
    undo->beginUndoGrouping();
    EXPECT_FALSE(undo->canUndo()); // an open group without actions
    undo->beginUndoGrouping();
    auto s = std::make_shared<Shape>(undo.get());
    s->setWidth(2);
    EXPECT_TRUE(undo->canUndo()); // even nested: there is something to undo
    undo->endUndoGrouping();
    undo->endUndoGrouping();
    // True without an event end: the explicit group was the top level itself, so ending it
    // completed the step.
    EXPECT_TRUE(undo->canUndo());
}

TEST_F(UndoFixture, UndoNestedGroupUndoesTheLastGroupTopLevelOrNested) {
    auto s = std::make_shared<Shape>(undo.get());
    undo->beginUndoGrouping();
    s->setWidth(2);
    undo->beginUndoGrouping();
    s->setWidth(3);
    s->setWidth(4);
    undo->endUndoGrouping();
    // Takes the width from 4 to 3 to 2 and makes a redo step although the outer group is still
    // open. The outer group keeps its inverse from 2 to 1, which becomes the one undo step when it
    // ends.
    undo->undoNestedGroup(); // the nested group alone, inside the open one
    EXPECT_EQ(s->width(), 2);
    EXPECT_EQ(undo->groupingLevel(), 1);
    EXPECT_EQ(undo->redoCount(), 1u);
    undo->endUndoGrouping();
    EXPECT_EQ(undo->undoCount(), 1u);
    undo->undoNestedGroup(); // no group open: the last top-level step
    EXPECT_EQ(s->width(), 1);
    // The redo that runs is the one made by the undo just above, from 1 to 2, and not the nested
    // group's from 2 to 4.
    undo->redo();
    EXPECT_EQ(s->width(), 2);
}

TEST_F(UndoFixture, RemovingAllActionsEnablesRegistrationAgain) {
    auto s = std::make_shared<Shape>(undo.get());
    undo->beginUndoGrouping();
    s->setWidth(2);
    undo->disableUndoRegistration();
    undo->disableUndoRegistration();
    // Clears the whole count of disables at once, so no matching enable calls are needed, and an
    // enable after this would be one too many.
    undo->removeAllActions();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    EXPECT_FALSE(undo->canUndo());
    undo->endUndoGrouping(); // the open group stays open: its end still balances
    s->setWidth(3);
    loop.endOfEvent();
    undo->undo();
    // The inverse from 2 to 1 was thrown away with the other actions, so 2 is as far back as undo
    // can go.
    EXPECT_EQ(s->width(), 2);
}

// The notifications each operation posts, in order (names without their common prefix and
// suffix). A document counts its edits from them; coalesced edits commit on the checkpoint.
TEST_F(UndoFixture, NotificationsOfEachOperationInOrder) {
    // One row per operation: before prepares the manager unobserved and may be empty, act is the
    // operation under test, and posted lists what it must announce.
    struct Case {
        const char* name;
        std::function<void(ns::UndoManager&, Shape&)> before;
        std::function<void(ns::UndoManager&, Shape&)> act;
        QStringList posted;
    };
    const auto stepDone = [this](ns::UndoManager&, Shape& s) {
        s.setWidth(2);
        loop.endOfEvent();
    };
    const Case cases[] = {
        {"a registration opens the event's group", {}, [](ns::UndoManager&, Shape& s) { s.setWidth(2); },
         {"DidOpenUndoGroup"}},
        {"the event's end closes it", [](ns::UndoManager&, Shape& s) { s.setWidth(2); },
         [this](ns::UndoManager&, Shape&) { loop.endOfEvent(); },
         {"Checkpoint", "WillCloseUndoGroup", "DidCloseUndoGroup"}},
        {"nested and empty groups open and close",
         {},
         [](ns::UndoManager& u, Shape&) {
             // The outer begin announces just its opening, as in the first case. The nested begin
             // puts a checkpoint before its own, and each end posts a checkpoint, then the will
             // and did pair.
             u.beginUndoGrouping();
             u.beginUndoGrouping();
             u.endUndoGrouping();
             u.endUndoGrouping();
         },
         {"DidOpenUndoGroup", "Checkpoint", "DidOpenUndoGroup", "Checkpoint", "WillCloseUndoGroup",
          "DidCloseUndoGroup", "Checkpoint", "WillCloseUndoGroup", "DidCloseUndoGroup"}},
        {"undo", stepDone, [](ns::UndoManager& u, Shape&) { u.undo(); },
         {"Checkpoint", "WillUndoChange", "DidUndoChange"}},
        {"undo with a group open closes it first",
         [](ns::UndoManager& u, Shape& s) {
             // Left open on purpose. Undo posts its own checkpoint and closing the group posts
             // another, hence two in a row before the close pair, with the undo pair last.
             u.beginUndoGrouping();
             s.setWidth(2);
         },
         [](ns::UndoManager& u, Shape&) { u.undo(); },
         {"Checkpoint", "Checkpoint", "WillCloseUndoGroup", "DidCloseUndoGroup", "WillUndoChange", "DidUndoChange"}},
        {"redo",
         [this](ns::UndoManager& u, Shape& s) {
             s.setWidth(2);
             loop.endOfEvent();
             u.undo();
         },
         [](ns::UndoManager& u, Shape&) { u.redo(); },
         {"Checkpoint", "WillRedoChange", "DidRedoChange"}},
        {"canRedo", {}, [](ns::UndoManager& u, Shape&) { (void)u.canRedo(); }, {"Checkpoint"}},
        {"canUndo posts nothing", {}, [](ns::UndoManager& u, Shape&) { (void)u.canUndo(); }, {}},
    };
    for (const Case& c : cases) {
        auto u = std::make_shared<ns::UndoManager>(&loop);
        auto s = std::make_shared<Shape>(u.get());
        if (c.before)
            c.before(*u, *s);
        QStringList posted;
        // Added after before has run, so the preparation stays out of the list. No name is given,
        // so the different kinds of notification land in one list in the order they are posted.
        auto token = ns::NotificationCenter::defaultCenter().addObserver({}, u, [&](const ns::Notification& n) {
            posted << QString(n.name).remove("NSUndoManager").remove("Notification");
        });
        c.act(*u, *s);
        EXPECT_EQ(posted, c.posted) << c.name << ": " << posted.join(", ").toStdString();
        // Must follow the comparison: the first case leaves its event group open, and closing it
        // earlier would add three more names to the list.
        loop.endOfEvent();
    }
}

// An edit held back (typing in a field) commits at the checkpoint that undo posts first, so
// undo takes back the edit just made rather than the one before it.
TEST_F(UndoFixture, AnEditCommittedAtTheCheckpointIsWhatUndoTakesBack) {
    auto s = std::make_shared<Shape>(undo.get());
    s->setWidth(2);
    loop.endOfEvent();
    bool pending = true;
    auto token = ns::NotificationCenter::defaultCenter().addObserver(
        ns::UndoManager::kCheckpointNotification, undo, [&](const ns::Notification&) {
            // Commits once only. Each undo posts a checkpoint, so without the exchange the second
            // undo would meet a new edit to 7 and take that back instead.
            if (std::exchange(pending, false))
                s->setWidth(7);
        });
    // The checkpoint handler sets 7 first, which opens a group holding the inverse to 2. Undo then
    // closes that group and undoes it, so the width returns to 2 and the step from 1 to 2 remains.
    undo->undo();
    EXPECT_EQ(s->width(), 2);
    undo->undo();
    EXPECT_EQ(s->width(), 1);
}

// The edit count a document keeps: closes of non-empty top-level groups outside undo and
// redo, and one back or forth per undo and redo.
TEST_F(UndoFixture, ADocumentCountsOnlyGroupsThatHoldActions) {
    auto s = std::make_shared<Shape>(undo.get());
    int edits = 0;
    auto& center = ns::NotificationCenter::defaultCenter();
    auto closed = center.addObserver(ns::UndoManager::kDidCloseUndoGroupNotification, undo, [&](const ns::Notification& n) {
        // The level has already dropped when this notification arrives, so 0 means that a
        // top-level group closed, while the nested close sees 1. The empty flag then filters out
        // groups without actions.
        if (undo->groupingLevel() == 0 && !undo->isUndoing() && !undo->isRedoing() &&
            !n.userInfo.at(ns::UndoManager::kGroupIsEmptyKey).toBool())
            ++edits;
    });
    auto undone = center.addObserver(ns::UndoManager::kDidUndoChangeNotification, undo, [&](const ns::Notification&) { --edits; });
    undo->beginUndoGrouping();
    undo->beginUndoGrouping();
    s->setWidth(2);
    undo->endUndoGrouping(); // nested: no edit of its own
    undo->endUndoGrouping();
    undo->beginUndoGrouping();
    undo->endUndoGrouping(); // empty: no edit
    // Three groups closed: the nested one fails the level check, the empty one fails the flag, and
    // the outer one counts.
    EXPECT_EQ(edits, 1);
    undo->undo();
    EXPECT_EQ(edits, 0);
}

// Mistakes the platform stops on: debug builds stop the process at once, release builds log
// and carry on as forgiving as before.
TEST_F(UndoFixture, MistakesTheManagerStopsOn) {
    // This style runs the death test in a freshly started copy of the test program and not in a
    // plain fork, which is unreliable once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<void(ns::UndoManager&)> mistake;
    };
    const Case cases[] = {
        {"unbalanced endUndoGrouping", [](ns::UndoManager& u) { u.endUndoGrouping(); }},
        {"unbalanced enableUndoRegistration", [](ns::UndoManager& u) { u.enableUndoRegistration(); }},
        {"registration with grouping by event off and no group open",
         [](ns::UndoManager& u) {
             u.setGroupsByEvent(false);
             u.registerUndo(&u, [] {});
         }},
        {"undo with a nested group open",
         [](ns::UndoManager& u) {
             // Two begins bring the level to 2. Undo closes an open group by itself only at the
             // top level, so this nested one is a mistake.
             u.beginUndoGrouping();
             u.beginUndoGrouping();
             u.registerUndo(&u, [] {});
             u.undo();
         }},
    };
    for (const Case& c : cases) {
        auto u = std::make_shared<ns::UndoManager>(&loop);
        // Chosen at compile time. Where mistakes abort, the call runs in a child process that has
        // to die with the message; otherwise it only has to return.
        if constexpr (ns::kProgrammingErrorsAbort)
            EXPECT_DEATH(c.mistake(*u), "programming error") << c.name;
        else
            c.mistake(*u);
    }
    // Released builds: the mistaken registration still forms a step of its own.
    if constexpr (!ns::kProgrammingErrorsAbort) {
        undo->setGroupsByEvent(false);
        bool undone = false;
        undo->registerUndo(undo.get(), [&] { undone = true; });
        undo->undo();
        EXPECT_TRUE(undone);
    }
}

} // namespace
