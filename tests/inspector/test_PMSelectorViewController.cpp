/*
 * Checks which rows the property inspector lists for a selection, and that its table, cells and
 * bound fields keep up with the selection and the model. The tests mostly install new layers
 * through the fixture, pick them by index with select, and read back the row identifiers or the
 * inspector's state. Two or more selected layers are inspected through a single PMPathGroupArray,
 * so the tests for multiple selections look at its members and at the values shown for them. Row
 * lists are compared whole, which makes the order of the rows part of what is checked.
 */
#include "InspectorTestSupport.h"

#include "inspector/PMCircleArcView.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"

#include <QFontDatabase>

#include <cmath>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

// The common start of the shape, text and group lists, so that a case names just what its kind
// adds. Emitter and transform layers lack some of these rows (a transform layer has no clipBounds)
// and spell out their own lists.
QStringList common() {
    return {"selectionName", "nameCell", "positionCell", "rotationCell", "anchorCell", "clipBounds"};
}

// Two different lists are meant: the one a new inspector starts with, and the one it shows after a
// selection was made and taken away again. The rectangle is selected first so that clearing the
// selection is a real change.
TEST_F(InspectorTest, RowsBeforeAnythingIsSelected) {
    EXPECT_EQ(PMSelectorViewController::initialRows(),
              QStringList({"selectionName", "fillHeader", "textHeader", "borderHeader", "shadowHeader", "header"}));
    install({Kind::Rect});
    select({0});
    select({});
    EXPECT_EQ(rows(), PMSelectorViewController::emptySelectionRows());
}

TEST_F(InspectorTest, RowsOfOneLayer) {
    const QStringList fill = PMSelectorViewController::fillRows();
    // Where expected comes from identifiersForLayerType, the case checks that the live inspector
    // agrees with that static list. Where it is written out, the case fixes the rows themselves.
    struct Case {
        const char* what;
        Kind kind;
        QStringList expected;
    } cases[] = {
        {"rectangle", Kind::Rect, common() + fill},
        {"rounded rectangle", Kind::RoundedRect, common() + QStringList{"radiusCell"} + fill},
        {"oval", Kind::Oval, common() + QStringList{"circleArc"} + fill},
        {"star", Kind::Star, common() + QStringList{"polygonCell", "starCell"} + fill},
        {"polygon", Kind::Polygon, common() + QStringList{"polygonCell"} + fill},
        {"text", Kind::Text, common() + QStringList{"textHeader", "textCell", "moreTextHead", "shadowHeader", "shadow"}},
        {"basic", Kind::Basic, PMSelectorViewController::identifiersForLayerType(ZVLayerKindBasic, false)},
        {"replicator", Kind::Replicator, PMSelectorViewController::identifiersForLayerType(ZVLayerKindReplicator, false)},
        {"emitter", Kind::Emitter,
         {"selectionName", "nameCell", "positionCell", "emitterLayer", "emitterCell"}},
        {"effect", Kind::Effect, PMSelectorViewController::identifiersForLayerType(ZVLayerKindEffect, false)},
        {"mask", Kind::Mask, PMSelectorViewController::identifiersForLayerType(ZVLayerKindMask, false)},
        // A transform layer draws only its sublayers: no fill, border or shadow rows.
        {"transform", Kind::Transform, {"selectionName", "nameCell", "positionCell", "rotationCell", "anchorCell"}},
    };
    for (const Case& c : cases) {
        install({c.kind});
        select({0});
        EXPECT_EQ(rows(), c.expected) << c.what;
    }
    // The basic case above takes its expectation from this same function, so the fixed size is
    // what notices a row added to or dropped from the list.
    EXPECT_EQ(PMSelectorViewController::identifiersForLayerType(ZVLayerKindBasic, false).size(), 14);
}

// The shape type outweighs the kind: a rectangle, a basic layer and a replicator give three
// different lists on their own, but one and the same list once they are groups.
TEST_F(InspectorTest, AGroupOfAnyKindShowsTheGroupRows) {
    for (Kind kind : {Kind::Rect, Kind::Basic, Kind::Replicator}) {
        auto group = inspectortest::makeLayer(kind, QStringLiteral("group"));
        group->setShapeType(PMShapeTypeGroup);
        // The group is handed to the inspector directly, without the canvas selection, so its
        // shape type has to be set before this line for the rows to be chosen by it.
        inspector->setSelectedPathContainer(group);
        EXPECT_EQ(rows(), common() + QStringList({"groupOpacityCell", "shadowHeader", "shadow"}));
        // Each pass starts from nothing inspected, and the inspector lets go of a group that is
        // local to the loop.
        inspector->setSelectedPathContainer(nullptr);
    }
}

// Both attributes are set before the selection, so the rows are built from them at once. Compared
// with the plain text case, the first adds moreTextCell under its header and the second adds
// shadowGradientType ahead of shadow.
TEST_F(InspectorTest, TextLayerWithAdvancedAttributesAndAGradientFill) {
    auto layers = install({Kind::Text});
    layers[0]->setAdvancedTextAttributesEnabled(true);
    layers[0]->setFillColorType(1);
    select({0});
    EXPECT_EQ(rows(), common() + QStringList({"textHeader", "textCell", "moreTextHead", "moreTextCell", "shadowHeader",
                                              "shadowGradientType", "shadow"}));
}

TEST_F(InspectorTest, SwitchingTheFillTypeBackRebuildsTheRows) {
    auto layers = install({Kind::Text});
    select({0});
    // Rules out that the row was there from the start, which would make the next check pass
    // without any rebuild.
    ASSERT_FALSE(rows().contains("shadowGradientType"));
    // Written by key while the layer is inspected, and read back with no endEvent between, so the
    // rows have to follow the change itself and not a later selection.
    layers[0]->setValueForKey(ns::Value(1), QStringLiteral("fillColorType"));
    EXPECT_TRUE(rows().contains("shadowGradientType"));
    // Switching back to a colour fill drops the row at once.
    layers[0]->setValueForKey(ns::Value(0), QStringLiteral("fillColorType"));
    EXPECT_FALSE(rows().contains("shadowGradientType"));
}

TEST_F(InspectorTest, RowsOfMultipleSelections) {
    const QStringList head{"selectionName", "positionCell", "rotationCell"};
    const QStringList fill = PMSelectorViewController::fillRows();
    // A row special to one kind may or may not survive the mix: the oval's circleArc is gone
    // beside a rectangle, while the star's polygonCell and starCell stay beside a text. Star and
    // text are tried in both orders because the result must not depend on which comes first.
    struct Case {
        const char* what;
        std::vector<Kind> kinds;
        QStringList expected;
    } cases[] = {
        {"rectangle and oval", {Kind::Rect, Kind::Oval}, head + fill},
        {"star then text", {Kind::Star, Kind::Text}, head + QStringList{"polygonCell", "starCell"} + fill},
        {"text then star", {Kind::Text, Kind::Star}, head + QStringList{"polygonCell", "starCell"} + fill},
        {"two texts", {Kind::Text, Kind::Text},
         head + QStringList{"textHeader", "textCell", "moreTextHead", "shadowHeader", "shadow"}},
        {"emitter and basic", {Kind::Emitter, Kind::Basic},
         QStringList{"selectionName", "nameCell", "positionCell", "rotationCell", "radiusCell", "anchorCell",
                     "clipBounds", "attributesHeader", "viewCell", "contentsHeader", "contentsCell", "shadowHeader",
                     "shadow", "filter"}},
    };
    for (const Case& c : cases) {
        install(c.kinds);
        select({0, 1});
        // The class is asked for by name to make sure that the proxy is inspected, not one of the
        // selected layers.
        EXPECT_TRUE(inspector->selectedPathContainer() &&
                    inspector->selectedPathContainer()->isKindOfClass(QStringLiteral("PMPathGroupArray")))
            << c.what;
        EXPECT_EQ(rows(), c.expected) << c.what;
    }
}

TEST_F(InspectorTest, TheProxyFollowsEveryNewMultipleSelectionAndIsDroppedBelowTwo) {
    auto layers = install({Kind::Rect, Kind::Rect, Kind::Rect, Kind::Rect});
    select({0, 1});
    PMPathGroupArray* proxy = inspector->pathGroupArray();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->pathGroups().size(), 2u);
    // Another multiple selection: edits reach the layers selected now, never the former ones.
    select({2, 3});
    // The address is compared: the second selection refills the same proxy instead of making
    // another, so whatever is bound to it stays attached.
    ASSERT_EQ(inspector->selectedPathContainer().get(), proxy);
    ASSERT_EQ(proxy->pathGroups().size(), 2u);
    EXPECT_EQ(proxy->pathGroups()[0], layers[2]);
    EXPECT_EQ(proxy->pathGroups()[1], layers[3]);
    const double untouched = layers[0]->opacity();
    // Goes in through the inspector's own key path, the way a bound field names its value, and has
    // to reach both members of the proxy. Layers 0 and 1 were its members a moment ago and must
    // keep their opacity.
    inspector->setValueForKeyPath(ns::Value(0.25), QStringLiteral("selectedPathContainer.opacity"));
    EXPECT_DOUBLE_EQ(layers[2]->opacity(), 0.25);
    EXPECT_DOUBLE_EQ(layers[3]->opacity(), 0.25);
    EXPECT_DOUBLE_EQ(layers[0]->opacity(), untouched);
    EXPECT_DOUBLE_EQ(layers[1]->opacity(), untouched);
    // One layer: inspected itself.
    select({1});
    EXPECT_EQ(inspector->selectedPathContainer(), layers[1]);
    select({0, 1});
    select({});
    EXPECT_EQ(inspector->selectedPathContainer(), nullptr);
    // The pointer taken at the start is read once more, so the inspector must keep the proxy alive
    // and empty its list when the selection ends.
    EXPECT_TRUE(proxy->pathGroups().empty());
    EXPECT_EQ(rows(), PMSelectorViewController::emptySelectionRows());
}

TEST_F(InspectorTest, EmptyRowsAreBuiltOnceWhileNothingIsSelected) {
    install({Kind::Rect});
    select({0});
    select({});
    const int reloads = inspector->tableView()->reloadCount();
    select({});
    // The same empty state by another route, a null value written under the key. Neither this nor
    // the repeated empty selection may reload the table.
    inspector->setValueForKey(ns::Value(), QStringLiteral("selectedPathContainer"));
    EXPECT_EQ(inspector->tableView()->reloadCount(), reloads);
}

// Every key path the inspector observes through the inspected object reports a new one; the
// rows are chosen and the table reloaded once for it all the same.
TEST_F(InspectorTest, ANewInspectedObjectReloadsTheTableOnce) {
    // The numbers are indices into the four layers installed for each case. The second case keeps
    // layer 1 in both selections, so an overlap is covered as well.
    struct Case {
        const char* what;
        std::vector<std::size_t> from, to;
    } cases[] = {
        {"several from none", {}, {0, 1, 2}},
        {"several from other several", {0, 1}, {1, 2, 3}},
        {"one from none", {}, {0}},
        {"another one", {0}, {3}},
    };
    for (const Case& c : cases) {
        auto layers = install({Kind::Rect, Kind::Oval, Kind::Rect, Kind::Oval});
        select(c.from);
        // Counted after the starting selection, so that only the change to the second one is
        // measured.
        const int reloads = inspector->tableView()->reloadCount();
        select(c.to);
        EXPECT_EQ(inspector->tableView()->reloadCount(), reloads + 1) << c.what;
        EXPECT_EQ(inspector->tableView()->numberOfRows(), int(rows().size())) << c.what;
        if (c.to.size() == 1)
            EXPECT_EQ(inspector->selectedPathContainer(), layers[c.to.front()]) << c.what;
        else
            EXPECT_EQ(inspector->pathGroupArray()->pathGroups().size(), c.to.size()) << c.what;
    }
}

TEST_F(InspectorTest, HeadersShowTheirTitles) {
    install({Kind::Effect});
    select({0});
    // The titles come from the identifiers: "Header" is cut off the end and the first letter is a
    // capital, so "shadowHeader" reads "Shadow".
    auto* cell = inspector->reuseCellWithIdentifier(QStringLiteral("Sublayers SettingHeader"));
    ASSERT_TRUE(cell->titleLabel);
    EXPECT_EQ(cell->titleLabel->text(), QStringLiteral("Sublayers Setting"));
    EXPECT_EQ(inspector->reuseCellWithIdentifier(QStringLiteral("shadowHeader"))->titleLabel->text(), QStringLiteral("Shadow"));
    // One cell per identifier for the inspector's life.
    EXPECT_EQ(inspector->reuseCellWithIdentifier(QStringLiteral("shadow")), inspector->reuseCellWithIdentifier(QStringLiteral("shadow")));
}

TEST_F(InspectorTest, FontListsOfTheTargets) {
    const QStringList ios = PMSelectorViewController::fontFamiliesForCodeType(0);
    ASSERT_FALSE(ios.isEmpty());
    EXPECT_EQ(ios.front(), PMSelectorViewController::kSanFrancisco);
    EXPECT_TRUE(ios.contains(QStringLiteral("Helvetica")));
    // The family is given in lower case here, so the lookup must not depend on the case of the
    // name. The faces are compared in order.
    EXPECT_EQ(PMSelectorViewController::fontFacesForFamily(QStringLiteral("san francisco")),
              QStringList({"Regular", "UltraLight", "Thin", "Light", "Medium", "Bold", "Heavy", "Black"}));
    // Code type 1 lists what the font database of the running machine holds, so the expectation is
    // asked from it and not written out.
    EXPECT_EQ(PMSelectorViewController::fontFamiliesForCodeType(1), QFontDatabase::families());
}

TEST_F(InspectorTest, ArcEditorWritesTheOvalsAnglesAsOneUndoStepPerDrag) {
    auto layers = install({Kind::Oval});
    select({0});
    PMCircleArcView* arc = inspector->currentArcView();
    ASSERT_NE(arc, nullptr);
    arc->resize(86, 86);
    // Centre and radius are read after the resize, since the points of the drag are worked out
    // from them.
    const cg::Point c = arc->centre();
    const double r = arc->radius();
    // Both angles 0: the handles sit at 0 degrees; drag the start handle round to 120, then 200.
    while (undo().canUndo())
        undo().undo();
    const std::size_t before = undo().undoCount();
    arc->beginDrag(arc->handlePoint(0));
    // Points on the circle are centre plus radius times cosine and sine. 2.0944 radians is 120
    // degrees, and 3.49 radians is 199.96 degrees, the angle expected at the end.
    arc->continueDrag({c.x + r * std::cos(2.0944), c.y + r * std::sin(2.0944)});
    arc->continueDrag({c.x + r * std::cos(3.49), c.y + r * std::sin(3.49)});
    arc->endDrag({c.x + r * std::cos(3.49), c.y + r * std::sin(3.49)});
    endEvent();
    EXPECT_NEAR(layers[0]->startCircleAngle(), 199.96, 0.1);
    // One begin, two moves and one end make a single step, so the undo below goes straight back to
    // 0 and not to the 120 degrees passed on the way.
    EXPECT_EQ(undo().undoCount(), before + 1);
    undo().undo();
    EXPECT_DOUBLE_EQ(layers[0]->startCircleAngle(), 0);
    // The model's change reaches the editor without being written back.
    layers[0]->setValueForKey(ns::Value(45.0), QStringLiteral("startCircleAngle"));
    EXPECT_DOUBLE_EQ(arc->state()->startAngle(), 45.0);
}

} // namespace

// A change from one multiple selection to another shows the new layers' values in every bound
// field, with the proxy inspected throughout (no pass through "nothing inspected").
TEST_F(InspectorTest, BoundFieldsShowTheValuesOfTheNewMultipleSelection) {
    // The first two layers agree on 0.5 and the last two on 0.75, so each pair has one value to
    // show. Layers 1 and 2, selected together at the end, disagree, and the field goes empty.
    auto layers = install({Kind::Rect, Kind::Rect, Kind::Rect, Kind::Rect});
    layers[0]->setValueForKey(ns::Value(0.5), QStringLiteral("fillColorOpacity"));
    layers[1]->setValueForKey(ns::Value(0.5), QStringLiteral("fillColorOpacity"));
    layers[2]->setValueForKey(ns::Value(0.75), QStringLiteral("fillColorOpacity"));
    layers[3]->setValueForKey(ns::Value(0.75), QStringLiteral("fillColorOpacity"));
    endEvent();
    // Finds the field by the key path it is bound to, and only if it is visible in the table. It
    // is looked up again for each check, so no pointer is kept across a reload.
    auto opacityField = [&]() -> PMStepTextField* {
        for (auto* field : inspector->tableView()->findChildren<PMStepTextField*>()) {
            const auto info = field->infoForBinding(PMTextField::kValueBinding);
            if (info && info->keyPath == QStringLiteral("selectedPathContainer.fillColorOpacity") && field->isVisibleTo(inspector->tableView()))
                return field;
        }
        return nullptr;
    };
    select({0, 1});
    ASSERT_NE(opacityField(), nullptr);
    EXPECT_EQ(opacityField()->text(), QStringLiteral("0.5"));
    std::vector<ns::Value> seen;
    // watch is declared after seen, so it goes out of scope before the vector its callback fills.
    auto watch = inspector->observe(QStringLiteral("selectedPathContainer"), ns::ObservingOptionNew,
                                    [&](const QString&, ns::Object*, const ns::Change& c) { seen.push_back(c.newValue); });
    select({2, 3});
    EXPECT_EQ(opacityField()->text(), QStringLiteral("0.75"));
    for (const ns::Value& v : seen)
        EXPECT_EQ(v.toObject().get(), inspector->pathGroupArray());
    select({1, 2});
    EXPECT_EQ(opacityField()->text(), QString());
}
