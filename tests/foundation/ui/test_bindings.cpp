/*
 * Tests how a text field and table columns stay tied to model objects through key paths. A model
 * change travels by key-value notification to the text or the cells, and a scroll step in the
 * field travels back to the model. The undo tests switch registration off, scroll, then let the
 * field turn it on again and fold the steps into one. The remaining tests end a binding from
 * either side, by unbinding or by destroying the view or the controller.
 */
#include "foundation/ui/PMTextField.h"
#include "foundation/ui/TableColumnBindings.h"
#include "foundation/ui/ViewHelpers.h"

#include "platform/ns/Object.h"
#include "platform/ns/UndoManager.h"

#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Stands in for a path container: a model object with its own undo manager whose setter
// registers its inverse.
class FakeContainer : public ns::Object, public PMUndoManagerOwner {
    NS_DECLARE_CLASS(FakeContainer)
public:
    double opacity() const { return opacity_; }
    void setOpacity(double v) {
        // The inverse is registered before the assignment because it needs the old value still
        // held in opacity_. An equal value registers nothing, so no empty undo steps appear. When
        // undo calls this setter, the same line records the redo.
        if (auto undo = undo_.lock(); undo && v != opacity_)
            undo->registerUndoSetter(std::static_pointer_cast<FakeContainer>(shared_from_this()),
                                     &FakeContainer::setOpacity, opacity_);
        setProperty(opacity_, v, QStringLiteral("opacity"));
    }
    QString name() const { return name_; }
    void setName(const QString& v) { setProperty(name_, v, QStringLiteral("name")); }

    std::shared_ptr<ns::UndoManager> undoManager() const override { return undo_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& undo) { undo_ = undo; }

private:
    double opacity_ = 0;
    QString name_;
    // Held weakly: the container does not keep the manager alive, and once it is gone, or before
    // one is set, the setter just stores the value.
    std::weak_ptr<ns::UndoManager> undo_;
};

// Publishes the accessors by name; a key path such as "selection.opacity" finds its last key here.
NS_DEFINE_CLASS(FakeContainer, ns::Object) {
    cls.property("opacity", &FakeContainer::opacity, &FakeContainer::setOpacity);
    cls.property("name", &FakeContainer::name, &FakeContainer::setName);
}

// Stands in for a controller: its selection and its rows.
class FakeController : public ns::Object {
    NS_DECLARE_CLASS(FakeController)
public:
    // A generic value, so a test can select a container, another controller or a plain number.
    ns::Value selection() const { return selection_; }
    void setSelection(const ns::Value& v) { setProperty(selection_, v, QStringLiteral("selection")); }
    ns::Array rows() const { return rows_; }
    void setRows(const ns::Array& v) { setProperty(rows_, v, QStringLiteral("rows")); }

private:
    ns::Value selection_;
    ns::Array rows_;
};

NS_DEFINE_CLASS(FakeController, ns::Object) {
    cls.property("selection", &FakeController::selection, &FakeController::setSelection);
    cls.property("rows", &FakeController::rows, &FakeController::setRows);
}

// The new object has no undo manager yet, so giving it its first values records no undo step.
std::shared_ptr<FakeContainer> container(double opacity, const QString& name = {}) {
    auto c = std::make_shared<FakeContainer>();
    c->setOpacity(opacity);
    c->setName(name);
    return c;
}

// A field bound to the opacity of the controller's selected layer, which starts at 5. The field is
// declared last and so is destroyed first, while the objects it observes still exist.
struct BoundField {
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>();
    std::shared_ptr<FakeContainer> layer = container(5);
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    PMTextField field;

    BoundField() {
        // Attached after the layer got its 5, so each test starts with nothing to undo.
        layer->setUndoManager(undo);
        controller->setSelection(layer);
        field.bindValue(controller, QStringLiteral("selection.opacity"));
    }
};

TEST(PMTextFieldBinding, ShowsTheBoundValueAndAnswersItsBinding) {
    BoundField f;
    EXPECT_EQ(f.field.text(), QStringLiteral("5"));
    // The change is made on the layer, not on the controller the field was bound to, so the field
    // must be watching the whole path.
    f.layer->setOpacity(7.5);
    EXPECT_EQ(f.field.text(), QStringLiteral("7.5"));

    const auto info = f.field.infoForBinding(PMTextField::kValueBinding);
    ASSERT_TRUE(info);
    // Two different objects: the binding info names the root that was bound, the controller, while
    // observedObject() gives the owner of the last key, the layer.
    EXPECT_EQ(info->observedObject.lock(), f.controller);
    EXPECT_EQ(info->keyPath, QStringLiteral("selection.opacity"));
    EXPECT_EQ(f.field.observedObject(), f.layer);

    f.field.unbindValue();
    EXPECT_FALSE(f.field.infoForBinding(PMTextField::kValueBinding));
    // Would write 9 to the layer if the binding were still in place.
    f.field.updateValue(ns::Value(9));
    EXPECT_EQ(f.layer->opacity(), 7.5); // unbound: the model is not written
}

TEST(PMTextFieldBinding, UnrecordedStepsBecomeOneUndoStepToTheValueBeforeThem) {
    BoundField f;
    // With registration off, the setter's own inverses are not recorded, so the steps below leave
    // no trace in the undo manager.
    f.undo->disableUndoRegistration();
    // The arguments are running deltas, and each step is the difference from the one before: 1 -
    // 0, 2 - 1, 3 - 2, which takes 5 to 8.
    for (double d : {1.0, 2.0, 3.0}) // steps of 1: 6, 7, 8
        f.field.scrollWheel(d);
    EXPECT_EQ(f.layer->opacity(), 8);
    EXPECT_FALSE(f.undo->canUndo());

    // Turns registration back on and records a single step from 8 back to 5, leaving the layer at
    // 8 in the end.
    f.field.enableUndoRegisterForObservedObject();
    EXPECT_TRUE(f.undo->isUndoRegistrationEnabled());
    EXPECT_EQ(f.layer->opacity(), 8);
    EXPECT_EQ(f.field.lastUpdateVal(), ns::Value(8));
    ASSERT_TRUE(f.undo->canUndo());
    f.undo->undo();
    EXPECT_EQ(f.layer->opacity(), 5); // not 7: undo restores what the user had
    EXPECT_EQ(f.field.text(), QStringLiteral("5"));
    // One undo used up everything, so the three scroll steps were not recorded separately.
    EXPECT_FALSE(f.undo->canUndo());
    f.undo->redo();
    EXPECT_EQ(f.layer->opacity(), 8);
}

TEST(PMTextFieldBinding, EnablingWithoutUnrecordedStepsRecordsNothing) {
    BoundField f;
    f.undo->disableUndoRegistration();
    f.field.enableUndoRegisterForObservedObject();
    EXPECT_TRUE(f.undo->isUndoRegistrationEnabled());
    EXPECT_FALSE(f.undo->canUndo());
    EXPECT_EQ(f.layer->opacity(), 5);

    // Registered steps are recorded by the setter itself; enabling again changes nothing.
    f.field.scrollWheel(2);
    // The scroll to 7 was already recorded by the setter. If this call recorded it again, one undo
    // would not empty the stack.
    f.field.enableUndoRegisterForObservedObject();
    f.undo->undo();
    EXPECT_EQ(f.layer->opacity(), 5);
    EXPECT_FALSE(f.undo->canUndo());
}

TEST(PMTextFieldBinding, ObjectsWithoutAnUndoManagerOfTheirOwnAreLeftAlone) {
    // FakeController does not implement PMUndoManagerOwner, so the field finds the owner of the
    // value but no undo manager to work with.
    auto owner = std::make_shared<FakeController>();
    auto inner = std::make_shared<FakeController>();
    inner->setSelection(ns::Value(3));
    owner->setSelection(inner);
    PMTextField field;
    field.bindValue(owner, QStringLiteral("selection.selection"));
    field.scrollWheel(2);
    // Scrolling still writes through the binding, 3 + 2 = 5; only the undo part is skipped.
    EXPECT_EQ(inner->selection(), ns::Value(5));
    field.enableUndoRegisterForObservedObject();
    EXPECT_EQ(inner->selection(), ns::Value(5));
    EXPECT_EQ(field.lastUpdateVal(), ns::Value(5));

    // A single-key path has no observed object.
    field.bindValue(inner, QStringLiteral("selection"));
    EXPECT_EQ(field.observedObject(), nullptr);
    field.enableUndoRegisterForObservedObject();
    EXPECT_EQ(inner->selection(), ns::Value(5));
}

// Two lifetimes in turn: first the field is destroyed while the controller lives on, then the
// controller goes while the field is still bound.
TEST(PMTextFieldBinding, EitherSideMayGoAwayFirst) {
    auto controller = std::make_shared<FakeController>();
    controller->setSelection(container(4));
    {
        PMTextField field;
        field.bindValue(controller, QStringLiteral("selection.opacity"));
        EXPECT_EQ(field.text(), QStringLiteral("4"));
    }
    controller->setSelection(container(6)); // the field is gone: nothing reaches it

    PMTextField field;
    field.bindValue(controller, QStringLiteral("selection.opacity"));
    // Drops the last owner. The field refers to the controller only weakly, so boundObject() turns
    // null instead of keeping it alive.
    controller.reset();
    EXPECT_EQ(field.boundObject(), nullptr);
    field.scrollWheel(3);
    // The text last showed 6, and 6 + 3 = 9: scrolling goes on from the text when there is no
    // model left to write to.
    EXPECT_EQ(field.text(), QStringLiteral("9"));
    field.enableUndoRegisterForObservedObject();
}

TEST(TableColumnBindings, ColumnsFollowTheirKeys) {
    auto controller = std::make_shared<FakeController>();
    controller->setRows({ns::Value(container(1, QStringLiteral("a"))), ns::Value(container(2, QStringLiteral("b")))});
    QStandardItemModel model(0, 0);
    QTableView table;
    table.setModel(&model);
    // The model starts without columns; the keys create them, name as column 0 and opacity as
    // column 1.
    ASSERT_TRUE(setColumnsIdentifierWithKeys(&table, {QStringLiteral("name"), QStringLiteral("opacity")}));

    // The keys come in another order than the columns, so each must be matched by its identifier.
    // "missing" has no column and gets no binding.
    bindColumnsToObject(&table, controller, QStringLiteral("rows"),
                        {QStringLiteral("opacity"), QStringLiteral("name"), QStringLiteral("missing")});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(model.index(1, 1).data().toDouble(), 2.0);

    const auto info = infoForColumnBinding(&table, QStringLiteral("name"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->observedObject.lock(), controller);
    // The recorded path joins the rows key and the column key.
    EXPECT_EQ(info->keyPath, QStringLiteral("rows.name"));
    EXPECT_FALSE(infoForColumnBinding(&table, QStringLiteral("missing")));

    // New rows grow the table; fewer rows clear the cells past the end.
    controller->setRows({ns::Value(container(3, QStringLiteral("c"))), ns::Value(container(4, QStringLiteral("d"))),
                         ns::Value(container(5, QStringLiteral("e")))});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), QStringLiteral("e"));
    controller->setRows({ns::Value(container(6, QStringLiteral("f")))});
    EXPECT_EQ(model.index(0, 1).data().toDouble(), 6.0);
    EXPECT_FALSE(model.index(1, 0).data().isValid());

    unbindColumns(&table);
    EXPECT_FALSE(infoForColumnBinding(&table, QStringLiteral("name")));
    // Emptying the rows would clear the cells if they were still bound; after unbinding they keep
    // the last value, "f".
    controller->setRows({});
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("f"));
}

TEST(TableColumnBindings, BindingsEndWithTheTable) {
    auto controller = std::make_shared<FakeController>();
    controller->setSelection(container(1, QStringLiteral("a")));
    // Declared outside the block so that it outlives the table and its cells can still be read
    // afterwards.
    QStandardItemModel model(0, 0);
    {
        QTableView table;
        table.setModel(&model);
        setColumnsIdentifierWithKeys(&table, {QStringLiteral("name")});
        bindColumnsToObject(&table, controller, QStringLiteral("selection"), {QStringLiteral("name")});
        EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("a")); // a single value fills row 0
    }
    // The table is gone, so this change must not reach the model, which still shows "a" below.
    controller->setSelection(container(2, QStringLiteral("b")));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("a"));
}

} // namespace
