// The keyframe inspector on a scene canvas: its rows for each kind of attribute, the values
// its rows show and write, keytime buttons, "Copy Value...", the timing popover and the
// named colours of its colour well. Screenshots of a colour and a position keyframe and of
// the timing editor go to $KELVANE_SCREENSHOT_DIR (or "inspector-screenshots").
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "canvas/KMPathView.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/PMGlobalHelper.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZVColorBindedWell.h"
#include "inspector/ZVKeySelectorViewController.h"
#include "inspector/ZVTimingFunctionPopoverController.h"
#include "inspector/ZVTimingFunctionView.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaTimingFunction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The current document's named colours, as the document controller answers them.
struct FakeDocuments : PMDocumentControllerInterface,
                       PMBindContainerControllerInterface,
                       std::enable_shared_from_this<FakeDocuments> {
    // One container is made with the fake and handed out by each bindContainer() call, so what one
    // call stores in it is still there at the next lookup.
    std::shared_ptr<ZVBindContainer> container = std::make_shared<ZVBindContainer>();
    std::shared_ptr<PMBindContainerControllerInterface> currentBindContainerController() const override {
        // The one object plays both roles, controller and container controller. In a const method
        // shared_from_this() gives a pointer to const, hence the cast. It also needs the fake to
        // be owned by a shared_ptr already, so the fake has to come from make_shared; on the stack
        // this call would throw std::bad_weak_ptr.
        return std::const_pointer_cast<FakeDocuments>(shared_from_this());
    }
    std::shared_ptr<PMBindContainerInterface> bindContainer() const override { return container; }
};

// Wires a canvas, an animation list with one selected animation, and an inspector together. A test
// usually adds a layer with addLayer(), gives it an attribute with timeline(), shows that with
// select() and then looks at rows() or cell(). GoogleTest makes a new fixture for each test, so
// selection, undo steps and rows don't carry over, but what is set on the PMGlobalHelper singleton
// does unless it is taken back.
class KeyInspectorTest : public ::testing::Test {
protected:
    KeyInspectorTest() {
        // The run loop goes in before the canvas, the list and the inspector are made, so it is in
        // place during their construction.
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        list = ZVAnimationListController::make();
        // The canvas and the list have to know each other: the link is set in both directions,
        // here and on the next line.
        canvas->setAnimationListController(list);
        list->setPathView(canvas);
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        animation = ZVAnimation::animationTitled(QStringLiteral("main"));
        // The only animation, selected at index 0. timeline() adds its timelines to this one, so
        // they belong to the animation the canvas is showing.
        list->setAnimations({animation});
        list->setSelectedAnimationIndex(0);
        inspector = ZVKeySelectorViewController::make();
        inspector->setPathView(canvas);
        // Menus are recorded instead of popped up, so a test can read a menu and trigger its items
        // without a pointer. Taking a menu here also takes its ownership; the destructor deletes
        // what was collected.
        inspector->setMenuPresenter([this](QMenu* menu, QWidget*, QPoint) { menus.push_back(menu); });
        // The tests click rows, type into their fields and grab the table as an image, so it needs
        // a size and must be shown: Qt puts off giving focus to a widget that is not visible.
        inspector->tableView()->resize(300, 600);
        inspector->tableView()->show();
    }
    // Takes things down from the outside in: the recorded menus, then the inspector, then the
    // canvas and list it works on. The global helper is told to forget the canvas before the
    // fixture lets go of it.
    ~KeyInspectorTest() override {
        for (QMenu* m : menus)
            delete m;
        inspector.reset();
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
        canvas.reset();
        list.reset();
        // The helper was given a plain pointer to a member of this fixture, so it has to be
        // cleared here or it would dangle into the next test.
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // Adds a root layer of 40 by 30 at (10, 10) in the 400 by 300 canvas; with view set it is a
    // UIView layer, for which the inspector shows fewer rows. The fixture keeps the layer in roots
    // and passes the canvas the whole list again, so layers added earlier stay on it.
    std::shared_ptr<ZVPathGroup> addLayer(const QString& name, bool view = false) {
        auto layer = view ? ZVPathGroup::pathWithUIViewLayerFrame({10, 10, 40, 30}, {0, 0, 400, 300})
                          : PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 10, 40, 30}, {0, 0, 400, 300});
        layer->setNameWithoutNotification(name);
        roots.push_back(layer);
        // Rebuilt as a vector of base-class pointers because a vector of shared_ptr<ZVPathGroup>
        // does not convert to a vector of shared_ptr<PMPathGroup>, though the elements do.
        canvas->_setPathContainers(std::vector<std::shared_ptr<PMPathGroup>>(roots.begin(), roots.end()));
        return layer;
    }
    // Makes an attribute with two keytimes, from at time 0 and to at time 1, on a new timeline of
    // the layer, and adds that to the animation. A type of 0 makes it a basic animation and 1 a
    // keyframe animation; the default of -1 leaves the type the attribute was created with.
    // Nothing is selected yet: call select() to show it.
    std::shared_ptr<ZVKeyFrameAttribute> timeline(const std::shared_ptr<ZVPathGroup>& layer, const QString& keypath,
                                                  ns::Value from, ns::Value to, std::int32_t type = -1) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, layer);
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, from, to, t);
        t->setKeyframes({a});
        animation->addTimeline(t);
        if (type >= 0)
            a->setAnimationType(type);
        return a;
    }
    // Selects through the canvas, as the inspector is not told directly, and then ends the event
    // on the run loop before the test reads any row. Null clears the selection.
    void select(const std::shared_ptr<ZVKeyFrameAttribute>& a) {
        canvas->setSelectedKeyframeAttribute(a);
        loop.endOfEvent();
    }
    QStringList rows() const { return inspector->identifiers(); }
    // Look a cell up after select(), since which rows there are depends on the attribute, and
    // check it for null before use.
    PMSelectorTableCellView* cell(const QString& id) const { return inspector->cellForIdentifier(id); }
    // Lists the texts in menu order. The heading entry "Copy Value..." is an action too, so
    // expected lists have to begin with it.
    QStringList menuItems(QMenu* menu) const {
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->text();
        return out;
    }

    // Declared first so that it is destroyed last: the layers, the animation and the other members
    // below are released while the loop still exists.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
    std::shared_ptr<ZVAnimation> animation;
    std::shared_ptr<ZVKeySelectorViewController> inspector;
    // The root layers so far, in the order they were added; addLayer() hands the canvas this whole
    // list each time.
    std::vector<std::shared_ptr<ZVPathGroup>> roots;
    // Menus caught by the presenter, owned by the fixture from then on.
    std::vector<QMenu*> menus;
};

// Builds a string list that compares directly with rows() or menuItems(). The literals are read as
// Latin-1, so keep them to plain ASCII.
QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* i : items)
        out << QString::fromLatin1(i);
    return out;
}

// ================= Rows =================

TEST_F(KeyInspectorTest, RowsFollowTheAttributesKindAndValueType) {
    auto a = addLayer("a");
    auto v = addLayer("v", true);

    auto position = timeline(a, "position", ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}), 1);
    // Per-keytime timing is what brings in the "timing" row in this attribute's expected list.
    position->setTimingFunction(ZVTimingFunctionKeyframe);
    // Holds a point just as position does, but must get "anchorPoint" instead of "positionType"
    // and "framePosition": the keypath decides, not the value type alone. As a basic animation it
    // also gets "enableCell", which the keyframe position lacks.
    auto anchor = timeline(a, "anchorPoint", ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}), 0);
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0), 0);
    // The same keypath and type as the opacity above, on a view layer. The expected rows differ by
    // "main" and "enableCell", which the view's attribute does not have.
    auto viewOpacity = timeline(v, "opacity", ns::Value(0.0), ns::Value(1.0), 0);
    auto color = timeline(a, "fillColor", ns::Value(cg::Color::colorWithCalibratedRed(1, 0, 0)),
                          ns::Value(cg::Color::colorWithCalibratedRed(0, 0, 1)), 0);
    // Looked up once the layer has timelines. If there is no group timeline this stays null and
    // the group check at the end is left out rather than failed.
    auto group = ZVLayerTimelines::groupTimeline(*a) ? ZVLayerTimelines::groupTimeline(*a)->firstKeyframeAttribute() : nullptr;
    // An empty one is enough: its kind alone decides the rows, with no attributes inside it.
    auto multi = std::make_shared<ZVMultiKeyframeAttribute>();

    struct Case {
        const char* what;
        std::shared_ptr<ZVKeyFrameAttribute> attribute;
        QStringList rows;
    } cases[] = {
        {"nothing selected", nullptr, L({"selectionName"})},
        {"several timelines: the header row only", multi, L({"selectionName", "main"})},
        {"a keyframe position with per-keytime timing", position,
         L({"selectionName", "main", "positionType", "keyframeMain", "keyframeTime", "timing", "framePosition"})},
        {"the anchor point is no position", anchor,
         L({"selectionName", "main", "keyframeMain", "enableCell", "keyframeTime", "anchorPoint"})},
        {"a basic opacity", opacity,
         L({"selectionName", "main", "keyframeMain", "enableCell", "keyframeTime", "frameFloat"})},
        {"a view's basic opacity", viewOpacity, L({"selectionName", "keyframeMain", "keyframeTime", "frameFloat"})},
        {"a colour", color, L({"selectionName", "main", "keyframeMain", "enableCell", "keyframeTime", "frameColor"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run on one inspector, one after another, so rows left over from the case
        // before would show up as a mismatch too.
        select(c.attribute);
        EXPECT_EQ(rows(), c.rows);
    }
    // Along a path: the path rows instead of the keytime rows.
    select(position);
    // Changed while the attribute is on show, and the rows are read without ending an event: the
    // list has to follow the position type at once.
    position->setPositionType(1);
    EXPECT_EQ(rows(), L({"selectionName", "main", "positionType", "pathType", "positionPath"}));
    if (group) {
        select(group);
        // Only the first two rows are compared; those after them are left open.
        EXPECT_EQ(rows().mid(0, 2), L({"selectionName", "groupMain"}));
    }
}

// Along a path the row offers both placements of the path the model has — moved to start at
// the layer (0) or where its own layer draws it (1) — beside Reverse, each with undo.
TEST_F(KeyInspectorTest, ThePathRowOffersBothPlacementsBesideReverse) {
    auto a = addLayer("a");
    auto track = addLayer("track");
    auto position = timeline(a, "position", ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}), 1);
    position->setPositionType(1);
    // The path is another layer, referred to by its unique id rather than by pointer, so the track
    // must be on the canvas as well.
    position->setPositionPathUniqueId(track->uniqueIdentifier());
    select(position);
    ASSERT_NE(cell("pathType"), nullptr);
    QComboBox* placement = nullptr;
    QCheckBox* reverse = nullptr;
    // The placement pop-up is recognised by having exactly two items. Giving another pop-up in
    // this row two items would make the search ambiguous, as the last match wins.
    for (QComboBox* popup : cell("pathType")->findChildren<QComboBox*>())
        if (popup->count() == 2)
            placement = popup;
    for (QCheckBox* box : cell("pathType")->findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("Reverse"))
            reverse = box;
    ASSERT_NE(placement, nullptr);
    ASSERT_NE(reverse, nullptr);
    EXPECT_EQ(placement->itemText(0), QStringLiteral("Relative to Layer"));
    EXPECT_EQ(placement->itemText(1), QStringLiteral("Where the Path Lies"));
    EXPECT_EQ(placement->currentIndex(), 0);
    placement->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user,
    // so the test sends it itself to reach the code that writes the model.
    emit placement->activated(1);
    EXPECT_EQ(position->pathType(), 1);
    canvas->undoManager()->undo();
    EXPECT_EQ(position->pathType(), 0);
    // Undo must bring back the pop-up as well as the model. The same widget is read again, so the
    // row has to update it in place or leave it alive.
    EXPECT_EQ(placement->currentIndex(), 0);
    reverse->click();
    EXPECT_TRUE(position->reversePath());
}

TEST_F(KeyInspectorTest, TheTitleNamesTheSelection) {
    auto a = addLayer("a");
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0));
    select(nullptr);
    // The title row is there even with nothing selected, so its cell can be required in this state
    // too.
    ASSERT_TRUE(cell("selectionName") && cell("selectionName")->titleLabel);
    EXPECT_EQ(cell("selectionName")->titleLabel->text(), QStringLiteral("No Selection"));
    auto multi = std::make_shared<ZVMultiKeyframeAttribute>();
    select(multi);
    EXPECT_EQ(cell("selectionName")->titleLabel->text(), QStringLiteral("Multiple Selection"));
    select(opacity);
    // For a single attribute the title is whatever the attribute gives as its display keypath, so
    // the test does not fix the wording.
    EXPECT_EQ(cell("selectionName")->titleLabel->text(), opacity->displayKeypath());
}

TEST_F(KeyInspectorTest, ALayersRowIsRetitledWhenTheLayerIsRenamed) {
    auto a = addLayer("rightWindow");
    timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0));
    auto groupTimeline = ZVLayerTimelines::groupTimeline(*a);
    // Adding a timeline to a layer must also have given the layer a group timeline; the attribute
    // of that one stands for the layer's own row.
    ASSERT_TRUE(groupTimeline && groupTimeline->firstKeyframeAttribute());
    select(groupTimeline->firstKeyframeAttribute());
    ASSERT_TRUE(cell("selectionName") && cell("selectionName")->titleLabel);
    // The name is split where a capital begins and its first letter raised: "rightWindow" is shown
    // as "Right Window".
    EXPECT_EQ(cell("selectionName")->titleLabel->text(), QStringLiteral("Right Window"));
    // setName() leaves an undo step, which the end of the test relies on. Neither the rename nor
    // the undo is followed by a new selection or an ended event, so the title has to follow the
    // layer's name directly.
    a->setName(QStringLiteral("sideWindow"));
    EXPECT_EQ(cell("selectionName")->titleLabel->text(), QStringLiteral("Side Window"));
    canvas->undoManager()->undo();
    EXPECT_EQ(cell("selectionName")->titleLabel->text(), QStringLiteral("Right Window"));
}

TEST_F(KeyInspectorTest, TheValueFieldWritesTheSelectedKeytimeWithUndo) {
    auto a = addLayer("a");
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0));
    // Index 1 is the keytime at time 1, whose value is the timeline's to value of 1.0. That is the
    // number the field must show before the edit.
    opacity->setSelectedKeytimeIndex(1);
    select(opacity);
    PMSelectorTableCellView* row = cell("frameFloat");
    ASSERT_TRUE(row);
    auto* field = row->findChild<QLineEdit*>(QStringLiteral("selectedKeytimeValue"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text().toDouble(), 1.0);
    field->setFocus();
    // With the old text selected, the typed "0.4" replaces it; without this the digits would be
    // put in beside the number already there. Return then commits the field.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("0.4"));
    QTest::keyClick(field, Qt::Key_Return);
    loop.endOfEvent();
    EXPECT_DOUBLE_EQ(opacity->values()[1].toDouble(), 0.4);
    canvas->undoManager()->undo();
    EXPECT_DOUBLE_EQ(opacity->values()[1].toDouble(), 1.0);
}

// Each edit made in the keyframe inspector is one step named after what it changed.
TEST_F(KeyInspectorTest, EachEditIsAStepNamedAfterWhatItChanged) {
    auto a = addLayer("a");
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0), 1);
    opacity->setSelectedKeytimeIndex(1);
    select(opacity);
    struct Case {
        const char* cell;
        const char* control;
        const char* text; // typed into a field, or chosen in a pop-up
        const char* name;
    };
    const Case cases[] = {
        {"frameFloat", "selectedKeytimeValue", "0.4", "Value"},
        {"keyframeMain", "selectedTimingFunctionTitle", "Ease In", "Timing Function"},
        {"keyframeMain", "animationType", "Basic", "Animation Type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Starts from an empty undo stack, so the count below covers this edit alone.
        canvas->undoManager()->removeAllActions();
        // The row is looked up afresh for each case, as the edit before it may have changed the
        // rows.
        PMSelectorTableCellView* row = cell(QString::fromLatin1(c.cell));
        ASSERT_TRUE(row);
        // The kind of widget found under the name decides how to edit it: a line edit is typed
        // into, a combo box has an item chosen. A name that fits neither fails the test instead of
        // passing without an edit.
        if (auto* field = row->findChild<QLineEdit*>(QString::fromLatin1(c.control))) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.text));
            QTest::keyClick(field, Qt::Key_Return);
        } else if (auto* popup = row->findChild<QComboBox*>(QString::fromLatin1(c.control))) {
            const int i = popup->findText(QString::fromLatin1(c.text));
            // findText() returns -1 for a missing item, and setting that index would clear the
            // pop-up instead of choosing something.
            ASSERT_GE(i, 0);
            popup->setCurrentIndex(i);
            emit popup->activated(i);
        } else {
            FAIL() << "no control " << c.control;
        }
        loop.endOfEvent();
        // Exactly one step: a control that wrote the model twice, or a side effect recorded as a
        // step of its own, would give 2 here.
        ASSERT_EQ(canvas->undoManager()->undoCount(), 1u);
        EXPECT_EQ(canvas->undoManager()->undoActionName(), QString::fromLatin1(c.name));
    }
}

// Without a selected keytime there is no keytime value: the point fields are empty and the
// colour well shows no colour (not the numbers of the keytime selected before, nor black),
// and selecting a keytime shows its value again.
TEST_F(KeyInspectorTest, WithNoKeytimeSelectedTheFieldsAreEmptyAndTheWellHasNoColour) {
    auto a = addLayer("a");
    const cg::Color blue = cg::Color::colorWithCalibratedRed(0.1, 0.3, 0.9);
    auto position = timeline(a, "position", ns::Value(cg::Point{10, 20}), ns::Value(cg::Point{200, 120}), 1);
    auto color = timeline(a, "fillColor", ns::Value(cg::Color::colorWithCalibratedRed(1, 0.4, 0.1)), ns::Value(blue), 1);
    // Finds the row and its two fields anew on each call, so a rebuilt row does no harm. A missing
    // row or field makes the list shorter than two, hence the size checks before indexing.
    auto fields = [&] {
        QStringList out;
        if (PMSelectorTableCellView* row = cell("framePosition"))
            for (const char* key : {"selectedKeytimeXpos", "selectedKeytimeYpos_FlipIfIOS"})
                if (auto* field = row->findChild<QLineEdit*>(QString::fromLatin1(key)))
                    out << field->text();
        return out;
    };
    position->setSelectedKeytimeIndex(1);
    select(position);
    ASSERT_EQ(fields().size(), 2);
    EXPECT_DOUBLE_EQ(fields()[0].toDouble(), 200);
    // The keytime deselected while the attribute shows, and the attribute chosen again
    // without a keytime, as a click on its row does.
    position->setSelectedKeytimeIndex(ns::NotFound);
    loop.endOfEvent();
    EXPECT_EQ(fields(), (QStringList{QString(), QString()}));
    // The second way to get here: the attribute is shown from scratch, so the fields must come up
    // empty instead of being cleared on a change.
    select(nullptr);
    select(position);
    EXPECT_EQ(fields(), (QStringList{QString(), QString()}));
    position->setSelectedKeytimeIndex(0);
    loop.endOfEvent();
    ASSERT_EQ(fields().size(), 2);
    EXPECT_EQ(fields()[0], QStringLiteral("10"));
    // The y shown depends on the platform code is written for, as it is flipped for iOS, so it is
    // only required to be there. The x is not flipped and must read 10.
    EXPECT_FALSE(fields()[1].isEmpty());

    color->setSelectedKeytimeIndex(1);
    select(color);
    ASSERT_TRUE(inspector->currentColorWell());
    // The stored colour is an optional, so having no colour is a state of its own and cannot be
    // mistaken for black.
    EXPECT_EQ(inspector->currentColorWell()->storedColor(), std::optional<cg::Color>(blue));
    color->setSelectedKeytimeIndex(ns::NotFound);
    loop.endOfEvent();
    EXPECT_EQ(inspector->currentColorWell()->storedColor(), std::nullopt);
    select(nullptr);
    select(color);
    ASSERT_TRUE(inspector->currentColorWell());
    EXPECT_EQ(inspector->currentColorWell()->storedColor(), std::nullopt);
    EXPECT_EQ(color->selectedKeytimeIndex(), ns::NotFound) << "showing is not selecting";
}

TEST_F(KeyInspectorTest, KeytimeButtonsMoveThePlayheadBetweenKeytimes) {
    auto a = addLayer("a");
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0), 1);
    select(opacity);
    ASSERT_TRUE(cell("keyframeTime"));
    auto* next = cell("keyframeTime")->findChild<QPushButton*>(QStringLiteral("nextKeytime"));
    auto* prev = cell("keyframeTime")->findChild<QPushButton*>(QStringLiteral("prevKeytime"));
    ASSERT_TRUE(next && prev);
    // Halfway between the keytimes at 0 and 1, so that both buttons have somewhere to go. Next
    // moves to 1.0 and also selects the keytime there, index 1; Previous then goes back to 0.0.
    list->setCurrentTime(0.5);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(list->currentTime(), 1.0);
    EXPECT_EQ(opacity->selectedKeytimeIndex(), 1);
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(list->currentTime(), 0.0);
    // Keyframe animations show "Copy Value...".
    EXPECT_FALSE(cell("keyframeTime")->button1->isHidden());
}

TEST_F(KeyInspectorTest, TheTransformRowEditsEveryComponentOfTheKeytimesTransform) {
    auto a = addLayer("a");
    auto from = a->zvTransform();
    // Has to be an object separate from the first one: it is turned to 90 degrees here while the
    // start transform must stay at 0, which the last line of the test checks.
    auto to = a->zvTransform();
    to->setZRotation(90);
    // ns::Value holds objects through the base class ns::Object, so the transforms are cast on the
    // way in; toObjectOf<ZV3DTransform>() gets them back further down.
    auto transform = timeline(a, "transform", ns::Value(std::static_pointer_cast<ns::Object>(from)),
                              ns::Value(std::static_pointer_cast<ns::Object>(to)), 1);
    transform->setSelectedKeytimeIndex(1);
    select(transform);
    PMSelectorTableCellView* row = cell("frameTransform");
    ASSERT_TRUE(row);
    struct Case {
        const char* key;
        double typed;
        // The getter that reads the component back from the stored transform. The typed numbers
        // all differ, so a field wired to the wrong component is noticed.
        double (ZV3DTransform::*read)() const;
    } cases[] = {
        {"xRotation", 10, &ZV3DTransform::xRotation},       {"yRotation", 20, &ZV3DTransform::yRotation},
        {"zRotation", 45, &ZV3DTransform::zRotation},       {"xTranslation", 5, &ZV3DTransform::xTranslation},
        {"yTranslation_InvertIfIOS", 6, &ZV3DTransform::yTranslation_InvertIfIOS},
        {"zTranslation", 7, &ZV3DTransform::zTranslation},  {"xScale", 2, &ZV3DTransform::xScale},
        {"yScale", 3, &ZV3DTransform::yScale},              {"zScale", 0.5, &ZV3DTransform::zScale},
    };
    auto* field = row->findChild<QLineEdit*>(QStringLiteral("selectedKeytimeTransform.zRotation"));
    ASSERT_TRUE(field);
    EXPECT_DOUBLE_EQ(field->text().toDouble(), 90) << "the keytime's own value shows";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The fields are named by key path: "selectedKeytimeTransform." followed by the component,
        // for example "selectedKeytimeTransform.xScale".
        field = row->findChild<QLineEdit*>(QStringLiteral("selectedKeytimeTransform.") + QLatin1String(c.key));
        ASSERT_TRUE(field);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::number(c.typed));
        QTest::keyClick(field, Qt::Key_Return);
        loop.endOfEvent();
        // Fetched from the attribute again after each edit, since a write may put a new transform
        // object in place of the old one.
        auto value = transform->values()[1].toObjectOf<ZV3DTransform>();
        ASSERT_TRUE(value);
        EXPECT_DOUBLE_EQ(((*value).*c.read)(), c.typed);
    }
    // The first keytime is untouched.
    EXPECT_DOUBLE_EQ(transform->values()[0].toObjectOf<ZV3DTransform>()->zRotation(), 0);
}

// A mask's position keyframe shows the point the code writes: a mask has no superlayer, and
// its values lie in the layer it masks, so for iOS its y is measured from that layer's top (not
// the canvas's); a y typed in is read the same way.
TEST_F(KeyInspectorTest, AMasksPositionIsShownInTheLayerItMasks) {
    for (std::int32_t platform : {ZVCodeTypeIOS, ZVCodeTypeMacOS}) {
        const bool iOS = platform == ZVCodeTypeIOS;
        SCOPED_TRACE(iOS ? "iOS" : "macOS");
        // Drops the card of the pass before; setting the containers further down then leaves just
        // this pass's card on the canvas.
        roots.clear();
        auto card = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{65, 150}, {30, 30}}, {0, 0, 400, 300});
        card->setNameWithoutNotification(QStringLiteral("card"));
        roots.push_back(card);
        auto hole = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({{70, 159}, {20, 16}}), {});
        hole->setShapeType(PMShapeTypeOval);
        // The kind is stored before the oval becomes a child of the card, so that it joins the
        // card as its mask and not as an ordinary sublayer.
        hole->storeLayerType(ZVLayerKindMask);
        hole->setNameWithoutNotification(QStringLiteral("hole"));
        card->addChild(hole);
        canvas->_setPathContainers(std::vector<std::shared_ptr<PMPathGroup>>(roots.begin(), roots.end()));
        canvas->sceneCodeGenerator()->setCodeType(platform);
        const std::shared_ptr<ca::Layer> live = hole->layer();
        // The setup has to hold before the values mean anything: the oval's live layer must mask
        // the card's layer. Otherwise the test would measure in the wrong layer.
        ASSERT_TRUE(live && live->maskedLayer() == card->layer());
        const cg::Point start = live->position();
        // The height that y is flipped in, taken from the masked layer's own bounds. The card is
        // 30 high against 300 for the canvas, so using the wrong one gives a clearly different
        // number.
        const double cardHeight = card->layer()->bounds().size.height;
        auto position = timeline(hole, "position", ns::Value(start), ns::Value(cg::Point{start.x - 10, start.y + 5}), 1);
        position->setSelectedKeytimeIndex(1);
        select(position);
        PMSelectorTableCellView* row = cell("framePosition");
        ASSERT_TRUE(row);
        auto* y = row->findChild<QLineEdit*>(QStringLiteral("selectedKeytimeYpos_FlipIfIOS"));
        ASSERT_TRUE(y);
        const double kept = start.y + 5;
        // The stored value is measured from the bottom and shown unchanged for macOS. For iOS it
        // is subtracted from the card's height: with a height of 30, a stored y of 22 shows as 8.
        EXPECT_DOUBLE_EQ(y->text().toDouble(), iOS ? cardHeight - kept : kept);
        y->setFocus();
        y->selectAll();
        QTest::keyClicks(y, QStringLiteral("4"));
        QTest::keyClick(y, Qt::Key_Return);
        loop.endOfEvent();
        // The same rule backwards: 4 typed for iOS is stored as 30 - 4 = 26, for macOS as 4.
        EXPECT_DOUBLE_EQ(position->values()[1].toPoint().y, iOS ? cardHeight - 4 : 4);
        // Clears the selection before the next pass replaces the card and the mask this attribute
        // belongs to.
        select(nullptr);
    }
}

// ================= Copy Value... =================

TEST_F(KeyInspectorTest, CopyValueOffersTheNeighboursOfTheSelectedKeytime) {
    auto a = addLayer("a");
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0), 1);
    // A third keytime in the middle, so there is a first, an inner and a last one to select:
    // indexes 0, 1 and 2.
    opacity->addKeyTimeAtTime(0.5);
    select(opacity);
    struct Case {
        const char* what;
        std::int64_t index;
        QStringList items;
    } cases[] = {
        {"the first keytime", 0, L({"Copy Value...", "Last Keyframe", "Next Keyframe"})},
        {"an inner keytime", 1, L({"Copy Value...", "Previous Keyframe", "Next Keyframe"})},
        {"the last keytime", 2, L({"Copy Value...", "Previous Keyframe", "First Keyframe"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opacity->setSelectedKeytimeIndex(c.index);
        // The caller owns the menu that copyKeyframeMenu() returns, so it is deleted at the end of
        // each case.
        std::unique_ptr<QMenu> menu(inspector->copyKeyframeMenu());
        EXPECT_EQ(menuItems(menu.get()), c.items);
    }
    // Copying the next keyframe's value into the first.
    opacity->setSelectedKeytimeIndex(0);
    // Goes through the menu presenter, unlike the direct calls above, so exactly one menu has been
    // recorded afterwards and the fixture will delete it.
    inspector->copyKeyframeClicked(nullptr);
    ASSERT_EQ(menus.size(), 1u);
    for (QAction* item : menus.back()->actions())
        if (item->text() == QStringLiteral("Next Keyframe"))
            item->trigger();
    EXPECT_DOUBLE_EQ(opacity->values()[0].toDouble(), opacity->values()[1].toDouble());
}

TEST_F(KeyInspectorTest, CopyValueWithOneKeytimeOrOutOfRangeDoesNothingHarmful) {
    auto a = addLayer("a");
    // Starts at 0.25 and not 0, so that a value wrongly reset to zero would be told apart from one
    // left alone.
    auto opacity = timeline(a, "opacity", ns::Value(0.25), ns::Value(1.0));
    select(opacity);
    // With the last keytime selected, "previous" reads index 0, "next" would read past the end.
    opacity->setSelectedKeytimeIndex(1);
    const ns::Array before = opacity->values();
    // With index 1 of two keytimes selected, the next would be index 2. The call must leave both
    // the number of values and the last value as they were.
    inspector->copyKeyframe(QStringLiteral("Next Keyframe"));
    EXPECT_EQ(opacity->values().size(), before.size());
    EXPECT_DOUBLE_EQ(opacity->values()[1].toDouble(), 1.0);
    opacity->setSelectedKeytimeIndex(0);
    // The mirror case: before index 0 there is nothing, so the first value stays 0.25.
    inspector->copyKeyframe(QStringLiteral("Previous Keyframe"));
    EXPECT_DOUBLE_EQ(opacity->values()[0].toDouble(), 0.25);
}

// ================= Timing popover =================

// The timing popover of a keyframe opacity timeline, opened by its "Edit Curve..." button.
class TimingPopoverTest : public KeyInspectorTest {
protected:
    // This is in SetUp() and not in a constructor because the ASSERT macros return from the
    // function, which a constructor does not allow. A fatal failure here keeps the test body from
    // running, so the tests may count on an open popover and a valid button.
    void SetUp() override {
        opacity = timeline(addLayer("a"), "opacity", ns::Value(0.0), ns::Value(1.0), 1);
        select(opacity);
        ASSERT_TRUE(cell("keyframeMain"));
        edit = cell("keyframeMain")->findChild<QPushButton*>(QStringLiteral("attributeTiming"));
        ASSERT_TRUE(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(inspector->isTimingPopoverShown());
    }
    std::shared_ptr<ZVKeyFrameAttribute> opacity;
    // Belongs to the "keyframeMain" row. Tests press it again after confirming a curve, so that
    // row must not be rebuilt when the timing function changes.
    QPushButton* edit = nullptr;
};

TEST_F(TimingPopoverTest, TheTimingPopoverEditsTheAttributesCurve) {
    // The popover serves two buttons and remembers which one opened it: this one edits the curve
    // of the whole attribute, the one in the "timing" row a single keytime's.
    EXPECT_FALSE(inspector->timingPopupIsForSingleKeyframe());
    ZVTimingFunctionView* editor = inspector->timingFunctionView();
    ASSERT_TRUE(editor);
    // Sets the two control points of the curve, (0.25, 0.1) and (0.25, 1.0). They stay in the
    // editor until the popover is confirmed.
    editor->setFirstX(0.25);
    editor->setFirstY(0.1);
    editor->setSecondX(0.25);
    editor->setSecondY(1.0);
    inspector->timingFunctionDidOk();
    EXPECT_FALSE(inspector->isTimingPopoverShown());
    // Confirming switches the attribute to the custom function as well as storing the points.
    EXPECT_EQ(opacity->timingFunction(), ZVTimingFunctionCustom);
    EXPECT_NEAR(opacity->firstTimingFunctionPoint().x, 0.25, 1e-6);
    EXPECT_NEAR(opacity->secondTimingFunctionPoint().y, 1.0, 1e-6);
    // Pressing the button again while it shows closes it without reading the attribute.
    QTest::mouseClick(edit, Qt::LeftButton);
    // A mark that the attribute does not have, as its own first x is 0.25 by now. Were the editor
    // loaded again when the second press closes the popover, 0.9 would be lost.
    editor->setFirstX(0.9);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_FALSE(inspector->isTimingPopoverShown());
    EXPECT_DOUBLE_EQ(editor->firstX(), 0.9);
}

TEST_F(TimingPopoverTest, AClickOutsideClosesItAndConfirmingClosesTheTimingWindow) {
    ZVTimingFunctionView* editor = inspector->timingFunctionView();
    ASSERT_TRUE(editor);
    // The popover's number fields and the curve are one.
    auto* firstX = inspector->timingFunctionPopover()->findChild<QLineEdit*>(QStringLiteral("firstX"));
    ASSERT_TRUE(firstX);
    EXPECT_DOUBLE_EQ(firstX->text().toDouble(), editor->firstX());
    firstX->setFocus();
    firstX->selectAll();
    QTest::keyClicks(firstX, QStringLiteral("0.6"));
    QTest::keyClick(firstX, Qt::Key_Return);
    // The typed number reaches the curve at once, before any confirming, while the attribute still
    // has its old timing function.
    EXPECT_DOUBLE_EQ(editor->firstX(), 0.6);
    // A press elsewhere closes it and writes nothing.
    QTest::mouseClick(inspector->tableView()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(inspector->isTimingPopoverShown());
    EXPECT_NE(opacity->timingFunction(), ZVTimingFunctionCustom);

    // Confirming closes the timing window as well as the popover.
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(inspector->isTimingPopoverShown());
    QWidget* window = inspector->timingFunctionWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isWindow());
    // The timing window is shown alongside the popover, so that the one confirm button has both to
    // close.
    window->show();
    auto* ok = inspector->timingFunctionPopover()->findChild<QPushButton*>(QStringLiteral("timingFunctionOk"));
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(inspector->isTimingPopoverShown());
    EXPECT_EQ(opacity->timingFunction(), ZVTimingFunctionCustom);
}

// The popover's content is its own controller's view: the editor the inspector reads, the
// four fields bound to it and the confirm button that reaches the inspector.
TEST_F(TimingPopoverTest, ThePopoverShowsItsControllersViewWhoseButtonConfirms) {
    ZVTimingFunctionPopoverController* ctrl = inspector->timingFunctionPopoverCtrl();
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(inspector->timingFunctionPopover()->contentWidget(), ctrl->view());
    EXPECT_EQ(ctrl->timingFunctionView(), inspector->timingFunctionView());
    ASSERT_TRUE(ctrl->fieldForKey(QStringLiteral("secondY")));
    // A key with no field gives null, so look-ups by key can be checked before use.
    EXPECT_EQ(ctrl->fieldForKey(QStringLiteral("thirdX")), nullptr);
    // The way back from curve to field: a change made in the editor has to show in the number
    // field without the popover being opened again.
    ctrl->timingFunctionView()->setSecondY(0.8);
    EXPECT_DOUBLE_EQ(ctrl->fieldForKey(QStringLiteral("secondY"))->text().toDouble(), 0.8);
    QTest::mouseClick(ctrl->okButton(), Qt::LeftButton);
    EXPECT_FALSE(inspector->isTimingPopoverShown());
    EXPECT_EQ(opacity->timingFunction(), ZVTimingFunctionCustom);
    // The margin leaves room for a point kept in single precision, where 0.8 comes back about 1e-8
    // too large.
    EXPECT_NEAR(opacity->secondTimingFunctionPoint().y, 0.8, 1e-6);
    // Opened again, the same controller serves.
    QTest::mouseClick(edit, Qt::LeftButton);
    // Compared by address: the controller pointer taken at the start has to stay good after the
    // popover was closed and opened again.
    EXPECT_EQ(inspector->timingFunctionPopoverCtrl(), ctrl);
}

TEST_F(KeyInspectorTest, ThePerKeytimeCurveNeedsASegmentEndingAtTheKeytime) {
    auto a = addLayer("a");
    auto opacity = timeline(a, "opacity", ns::Value(0.0), ns::Value(1.0), 1);
    opacity->setTimingFunction(ZVTimingFunctionKeyframe);
    // Two keytimes have one segment between them, and it counts as belonging to the keytime where
    // it ends, index 1. Nothing ends at index 0, so confirming there has no curve to write.
    opacity->setSelectedKeytimeIndex(0);
    select(opacity);
    ASSERT_TRUE(cell("timing"));
    auto* edit = cell("timing")->findChild<QPushButton*>(QStringLiteral("keyframeTiming"));
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(inspector->timingPopupIsForSingleKeyframe());
    const auto before = opacity->keyframeTimingFunctions();
    inspector->timingFunctionDidOk();
    EXPECT_EQ(opacity->keyframeTimingFunctions(), before);
    opacity->setSelectedKeytimeIndex(1);
    // The same button with the later keytime selected now has a segment to edit, so confirming
    // after moving the first point makes that keytime's curve a custom one.
    QTest::mouseClick(edit, Qt::LeftButton);
    inspector->timingFunctionView()->setFirstX(0.3);
    inspector->timingFunctionDidOk();
    // Compared with the title the attribute itself lists for the custom function, so the wording
    // is not fixed here.
    EXPECT_EQ(opacity->currentKeytimeTimingFunctionTitle(), opacity->timingFunctionList().value(ZVTimingFunctionCustom));
}

// ================= Named colours =================

TEST_F(KeyInspectorTest, TheColourWellBindsTheSelectedKeytimeToANamedColour) {
    auto a = addLayer("a");
    auto color = timeline(a, "fillColor", ns::Value(cg::Color::colorWithCalibratedRed(1, 0, 0)),
                          ns::Value(cg::Color::colorWithCalibratedRed(0, 0, 1)));
    auto documents = std::make_shared<FakeDocuments>();
    // Named colours are kept in the current document's container, which the inspector reaches
    // through the global helper, so the fake has to be there before a name is given.
    PMGlobalHelper::sharedInstance().setDocumentController(documents);
    color->setSelectedKeytimeIndex(1);
    select(color);
    ZVColorBindedWell* well = inspector->currentColorWell();
    ASSERT_TRUE(well);
    // Calls the handler with the new name directly, without the well's own user interface. It
    // returns the named colour the keytime is now bound to.
    auto named = inspector->colorWellHandleNameChanged(*well, QStringLiteral("accent"));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name(), QStringLiteral("accent"));
    // The binding is filed under the keypath and the keytime's index, joined by an underscore:
    // keytime 1 of "fillColor" is "fillColor_1". Each keytime can thus have a colour name of its
    // own.
    EXPECT_EQ(color->bindPropertyForKeypath(QStringLiteral("fillColor_1")).toObjectOf<ZVBindProperty>(), named);
    // Renaming keeps the same named colour.
    EXPECT_EQ(inspector->colorWellHandleNameChanged(*well, QStringLiteral("brand")), named);
    EXPECT_EQ(named->name(), QStringLiteral("brand"));
    inspector->colorWellHandleRemoveBindProperty(*well);
    EXPECT_FALSE(color->bindPropertyForKeypath(QStringLiteral("fillColor_1")).toObjectOf<ZVBindProperty>());
    // The global helper lives on after this test, so the fake is taken out again.
    PMGlobalHelper::sharedInstance().setDocumentController(nullptr);
}

TEST_F(KeyInspectorTest, ABindingNeedsAKeytime) {
    auto a = addLayer("a");
    auto color = timeline(a, "fillColor", ns::Value(cg::Color::colorWithCalibratedRed(1, 0, 0)),
                          ns::Value(cg::Color::colorWithCalibratedRed(0, 0, 1)));
    auto documents = std::make_shared<FakeDocuments>();
    PMGlobalHelper::sharedInstance().setDocumentController(documents);
    color->setSelectedKeytimeIndex(ns::NotFound);
    // Both indexes are cleared, so that no keytime is left from which a key such as "fillColor_1"
    // could be made. The handler then has to return null.
    color->setAlwaysValueSelectedKeytimeIndex(ns::NotFound);
    select(color);
    ZVColorBindedWell* well = inspector->currentColorWell();
    ASSERT_TRUE(well);
    EXPECT_FALSE(inspector->colorWellHandleNameChanged(*well, QStringLiteral("accent")));
    PMGlobalHelper::sharedInstance().setDocumentController(nullptr);
}

// ================= Screenshots =================

QString screenshotDir() {
    QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("inspector-screenshots"));
    // Makes missing parent directories too and succeeds if the directory is already there, so
    // calling this for each picture is fine. The fallback lies under the working directory of the
    // test run.
    QDir().mkpath(dir);
    return dir;
}

TEST_F(KeyInspectorTest, ScreenshotsOfAColourAndAPositionKeyframeAndTheTimingEditor) {
    auto a = addLayer("a");
    auto color = timeline(a, "fillColor", ns::Value(cg::Color::colorWithCalibratedRed(1, 0.4, 0.1)),
                          ns::Value(cg::Color::colorWithCalibratedRed(0.1, 0.3, 0.9)), 1);
    auto position = timeline(a, "position", ns::Value(cg::Point{10, 20}), ns::Value(cg::Point{200, 120}), 1);
    select(color);
    // Lets Qt handle waiting layout and paint events, so the picture shows the new rows and not a
    // half-updated table.
    QApplication::processEvents();
    // save() returns false if the file can't be written, and that is what is checked. The pictures
    // are for looking at; they are not compared with anything.
    EXPECT_TRUE(inspector->tableView()->grab().toImage().save(QDir(screenshotDir()).filePath("keyframe-color.png")));
    select(position);
    QApplication::processEvents();
    EXPECT_TRUE(inspector->tableView()->grab().toImage().save(QDir(screenshotDir()).filePath("keyframe-position.png")));
    // The same with no keytime selected after the selection was cleared.
    select(nullptr);
    // Cleared while the attribute is not on show, so the rows come up without a keytime from the
    // start.
    position->setSelectedKeytimeIndex(ns::NotFound);
    select(position);
    QApplication::processEvents();
    EXPECT_TRUE(inspector->tableView()->grab().toImage().save(
        QDir(screenshotDir()).filePath("keyframe-position-no-keytime.png")));
    auto from = a->zvTransform();
    auto to = a->zvTransform();
    to->setZRotation(45);
    to->setXScale(1.5);
    auto transform = timeline(a, "transform", ns::Value(std::static_pointer_cast<ns::Object>(from)),
                              ns::Value(std::static_pointer_cast<ns::Object>(to)), 1);
    transform->setSelectedKeytimeIndex(1);
    select(transform);
    QApplication::processEvents();
    EXPECT_TRUE(inspector->tableView()->grab().toImage().save(QDir(screenshotDir()).filePath("keyframe-transform.png")));
    auto* edit = cell("keyframeMain")->findChild<QPushButton*>(QStringLiteral("attributeTiming"));
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(inspector->isTimingPopoverShown());
    // Waits in real time while handling Qt events, unlike the fixture's loop with its virtual
    // clock, so the popover has time to be drawn before it is grabbed.
    QTest::qWait(250);
    EXPECT_TRUE(inspector->timingFunctionPopover()->grab().toImage().save(
        QDir(screenshotDir()).filePath("timing-popover.png")));
    inspector->timingFunctionPopover()->performClose();
    // An editor of its own, outside the inspector. Nothing loads it from a nib, so the test calls
    // awakeFromNib() itself before setting the points.
    ZVTimingFunctionView editor;
    editor.resize(200, 200);
    editor.awakeFromNib();
    editor.setFirstX(0.25);
    editor.setFirstY(0.1);
    editor.setSecondX(0.25);
    editor.setSecondY(1.0);
    editor.show();
    QTest::qWait(250);
    EXPECT_TRUE(editor.grab().toImage().save(QDir(screenshotDir()).filePath("timing-editor.png")));
}

} // namespace

namespace {
// ================= Colour well =================

// A colour keytime's well sets the keytime's value, as every colour well does: a click shows
// the keytime's colour in the colour panel (it changes nothing and pops up no menu, which would
// hold the pointer away from the panel); every colour picked there becomes the value, one undo
// step each; a second click keeps the well the panel's. The named colours pop up from the arrow.
TEST_F(KeyInspectorTest, TheColourWellSetsTheKeytimesColourFromThePanel) {
    auto a = addLayer("a");
    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0);
    const cg::Color blue = cg::Color::colorWithCalibratedRed(0, 0, 1);
    auto color = timeline(a, "fillColor", ns::Value(red), ns::Value(blue));
    color->setSelectedKeytimeIndex(1);
    select(color);
    ZVColorBindedWell* well = inspector->currentColorWell();
    ASSERT_TRUE(well);
    ns::UndoManager& undo = *canvas->undoManager();
    // Clears what the setup left, so that canUndo() after the click speaks for the click alone.
    undo.removeAllActions();
    // Near the left edge, in the coloured part of the well and away from the arrow that opens the
    // menu.
    const QPoint swatch(10, well->height() / 2);
    QTest::mouseClick(well, Qt::LeftButton, {}, swatch);
    loop.endOfEvent();
    EXPECT_TRUE(well->isActive());
    EXPECT_FALSE(well->currentMenu());
    EXPECT_EQ(ui::ColorPanel::shared().color(), blue);
    EXPECT_FALSE(undo.canUndo()) << "a click changes nothing";

    const cg::Color green = cg::Color::colorWithCalibratedRed(0, 1, 0);
    // Stands in for a pick by the user. It goes to the shared panel and not to the well, so the
    // value changes only if the well is the one the panel is serving.
    ui::ColorPanel::shared().userPickedColor(green);
    loop.endOfEvent();
    EXPECT_EQ(color->selectedKeytimeValue().toColor(), green);
    EXPECT_TRUE(well->isActive());

    QTest::mouseClick(well, Qt::LeftButton, {}, swatch);
    loop.endOfEvent();
    // A well that toggled on each click would be inactive now, and the next colour picked would
    // not reach the keytime.
    EXPECT_TRUE(well->isActive());
    EXPECT_EQ(color->selectedKeytimeValue().toColor(), green);
    const cg::Color yellow = cg::Color::colorWithCalibratedRed(1, 1, 0);
    ui::ColorPanel::shared().userPickedColor(yellow);
    loop.endOfEvent();
    EXPECT_EQ(color->selectedKeytimeValue().toColor(), yellow);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Value"));
    // The picks made green and then yellow out of blue. One undo gives green and a second gives
    // blue, so each pick is a step and the second click added none in between.
    undo.undo();
    EXPECT_EQ(color->selectedKeytimeValue().toColor(), green);
    undo.undo();
    EXPECT_EQ(color->selectedKeytimeValue().toColor(), blue);

    // The arrow pops up the named colours and leaves the panel where it was.
    const cg::Rect arrow = well->menuRect();
    // Aims at the middle of the arrow's rectangle, which the well reports itself, so the test
    // still hits it if the well's layout changes.
    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(int(arrow.origin.x + arrow.size.width / 2), well->height() / 2));
    ASSERT_TRUE(well->currentMenu());
    EXPECT_EQ(well->currentMenu()->title(), QStringLiteral("Color Menu"));
    well->currentMenu()->close();
    // The colour panel is shared by the whole process, so it is put away here instead of being
    // left open for the tests that follow.
    ui::ColorPanel::shared().orderOut();
}
} // namespace
