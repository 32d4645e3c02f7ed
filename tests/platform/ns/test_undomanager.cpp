#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

namespace {

class Shape : public ns::Object {
    NS_DECLARE_CLASS(Shape)
public:
    explicit Shape(ns::UndoManager* undo = nullptr) : undo_(undo) {}
    double width() const { return width_; }
    // The setter registers its own inverse: redo comes from the registration made while undoing.
    void setWidth(double v) {
        if (undo_)
            undo_->registerUndoSetter(std::static_pointer_cast<Shape>(shared_from_this()), &Shape::setWidth, width_);
        setProperty(width_, v, QStringLiteral("width"));
    }
    QString name() const { return name_; }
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
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>(&loop);
};

TEST_F(UndoFixture, RedoComesFromRegistrationDuringUndo) {
    auto s = std::make_shared<Shape>(undo.get());
    s->setWidth(2);
    loop.endOfEvent();
    s->setWidth(3);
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
    undo->undo();
    EXPECT_EQ(s->width(), 1);
    undo->redo();
    EXPECT_EQ(s->width(), 5);

    // An explicit group outside any event is its own step.
    undo->setGroupsByEvent(false);
    undo->beginUndoGrouping();
    s->setWidth(6);
    s->setWidth(7);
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
    EXPECT_EQ(s->width(), 3);
}

TEST_F(UndoFixture, UndoingAndRedoingFlagsAndRemovingByTarget) {
    auto a = std::make_shared<Shape>(undo.get());
    auto b = std::make_shared<Shape>(undo.get());
    bool sawUndoing = false;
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
    EXPECT_EQ(b->width(), 3);
    undo->removeAllActions();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
}

TEST_F(UndoFixture, KeyValueSetsOfUndoablePropertiesRegisterTheirInverse) {
    auto s = std::make_shared<Shape>();
    s->setName("a");
    undo->setValueWithUndo(s, "b", "name");
    loop.endOfEvent();
    undo->undo();
    EXPECT_EQ(s->name(), "a");
    undo->redo();
    EXPECT_EQ(s->name(), "b");
    std::weak_ptr<Shape> weak = s;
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
    EXPECT_EQ(changeCount, 0);
    undo->redo();
    EXPECT_EQ(changeCount, 1);
}

} // namespace
