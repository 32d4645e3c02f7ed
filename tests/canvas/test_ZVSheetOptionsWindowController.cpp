// The layer sheets: grid rows and columns, arrange spacing and rotation, renaming, the
// number fields and the guards for empty input.
#include "CanvasTestSupport.h"

#include "canvas/ZVSheetOptionsWindowController.h"
#include "foundation/WarningAlert.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

#include <cmath>

namespace {

using namespace canvastest;

// Drives the layer sheets through their one shared controller and checks what applying them does
// to a canvas. A test puts layers on the canvas, begins a sheet of some type with its target
// layers, sets options and applies. Counts and margins may be set before the sheet begins. With a
// null window the sheet still applies, which lets most cases run without widgets; the last two
// pass a real window to look at the sheet itself. The controller outlives each test, so the
// fixture sets the shared options anew and cancels whatever sheet is left.
class ZVSheetOptions : public CanvasTest {
protected:
    ZVSheetOptions() {
        // Tests rely on these values without setting them again: the first grid test takes its 1 x
        // 3 cells and margins of 10 from here, and the number field test its column count of 3.
        auto& c = sheets();
        c.setRowCount(1);
        c.setColCount(3);
        c.setRowMargin(10);
        c.setColMargin(10);
        c.setUseRotation(false);
        c.setInverseRotation(false);
        c.setReversePath(false);
    }
    // This runs before the base class is torn down, so a sheet left open by a failed assertion
    // ends while the canvas still exists.
    ~ZVSheetOptions() override { sheets().cancel(); }
    static ZVSheetOptionsWindowController& sheets() { return ZVSheetOptionsWindowController::sharedController(); }
    static cg::Point centre(const std::shared_ptr<PMPathGroup>& l) {
        const cg::Rect b = l->bezierPathBounds();
        return {cg::rectGetMidX(b), cg::rectGetMidY(b)};
    }
};

TEST_F(ZVSheetOptions, AGridOfOneRowAndThreeColumnsOverTwoLayersAddsACopyAndLaysThemOut) {
    auto a = rectLayer(QStringLiteral("a"), {10, 10, 20, 20});
    auto b = rectLayer(QStringLiteral("b"), {100, 100, 40, 10});
    canvas->_setPathContainers({a, b});
    endEvent();
    sheets().beginWithSheetType(ZVSheetTypeMakeGrid, canvas, {a, b}, nullptr);
    sheets().apply();
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 3u) << "one copy of the last layer";
    EXPECT_EQ(canvas->selectedPathContainers().size(), 3u);
    // Cells 40 + 10 wide, 20 + 10 tall, from a's origin (10, 10).
    const double W = 50, H = 30;
    // The cell takes its width from b and its height from a, the largest of each, and a layer is
    // centred in the cell with its margin. For k = 1 the centre is (10 + 50 + 25, 10 + 15) = (85,
    // 25).
    for (std::size_t k = 0; k < 3; ++k) {
        const cg::Point c = centre(canvas->roots()[k]);
        EXPECT_NEAR(c.x, 10 + W * k + W / 2, 1e-6) << k;
        EXPECT_NEAR(c.y, 10 + H / 2, 1e-6) << k;
    }
    EXPECT_EQ(sheets().sheetType(), ZVSheetTypeNone);
}

TEST_F(ZVSheetOptions, AFifthLayerOfATwoByTwoGridGoesToAThirdRow) {
    auto layers = install({"a", "b", "c", "d", "e"});
    sheets().setRowCount(2);
    sheets().setColCount(2);
    std::vector<std::shared_ptr<PMPathGroup>> targets(layers.begin(), layers.end());
    sheets().beginWithSheetType(ZVSheetTypeMakeGrid, canvas, targets, nullptr);
    sheets().apply();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 5u) << "no copies needed";
    // Layers fill the grid row by row, and the row count does not cap them: index 4 with two
    // columns falls in row 2, column 0. That is two rows of 40 below the first layer, margin
    // included.
    EXPECT_NEAR(centre(layers[4]).y, centre(layers[0]).y + 2 * 40, 1e-6);
    EXPECT_NEAR(centre(layers[4]).x, centre(layers[0]).x, 1e-6);
}

// Keeps the informative texts in place of showing them, so a test can count the warnings and
// compare their wording.
struct GridWarnings : AlertPresenter {
    std::vector<QString> texts;
    void showWarning(const QString&, const QString& informativeText) override { texts.push_back(informativeText); }
};

TEST_F(ZVSheetOptions, AGridWithMoreCellsThanADocumentHoldsIsRefusedBeforeAnythingIsCopied) {
    struct Case {
        std::int64_t rows, columns;
    };
    const std::int64_t limit = std::int64_t(ns::KeyedUnarchiver::kMaxObjects);
    // The first product, about 4.6e18, still fits 64 bits but not 32. The second is one cell over
    // the limit, and the third exceeds it though neither count does alone.
    for (const Case c : {Case{2147483647, 2147483647}, Case{1, limit + 1}, Case{limit, 2}}) {
        auto layers = install({"a", "b"});
        const cg::Point before = centre(layers[1]);
        auto warnings = std::make_shared<GridWarnings>();
        auto previous = setAlertPresenter(warnings);
        sheets().setRowCount(c.rows);
        sheets().setColCount(c.columns);
        std::vector<std::shared_ptr<PMPathGroup>> targets(layers.begin(), layers.end());
        sheets().beginWithSheetType(ZVSheetTypeMakeGrid, canvas, targets, nullptr);
        sheets().apply();
        endEvent();
        // The earlier presenter goes back before the checks, because a failing ASSERT leaves the
        // function at once.
        setAlertPresenter(previous);
        EXPECT_EQ(canvas->roots().size(), 2u) << c.rows << " x " << c.columns;
        EXPECT_EQ(centre(layers[1]).x, before.x) << "nothing moved";
        EXPECT_FALSE(canvas->undoManager()->canUndo());
        ASSERT_EQ(warnings->texts.size(), 1u);
        EXPECT_EQ(warnings->texts[0], ZVSheetOptionsWindowController::gridTooLargeMessage(c.rows, c.columns));
    }
}

TEST_F(ZVSheetOptions, CountsAreAtLeastOneAndAGridWithoutTargetsDoesNothing) {
    auto layers = install({"a"});
    sheets().setColCount(0);
    sheets().setRowCount(-3);
    EXPECT_EQ(sheets().colCount(), 1);
    EXPECT_EQ(sheets().rowCount(), 1);
    // The canvas has a layer but the sheet gets no targets, so there is nothing to lay out or copy
    // and no undo step may appear.
    sheets().beginWithSheetType(ZVSheetTypeMakeGrid, canvas, {}, nullptr);
    sheets().apply();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 1u);
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

TEST_F(ZVSheetOptions, AnEmptiedNumberFieldKeepsItsValue) {
    sheets().setRowCount(4);
    // Empty text must not be read as 0, which the lower bound would turn into a count of 1.
    sheets().setNumberFieldText(QStringLiteral("rowCount"), QString());
    EXPECT_EQ(sheets().rowCount(), 4);
    sheets().setNumberFieldText(QStringLiteral("rowMargin"), QStringLiteral("  "));
    EXPECT_EQ(sheets().rowMargin(), 10);
    sheets().setNumberFieldText(QStringLiteral("colMargin"), QStringLiteral("2.5"));
    EXPECT_EQ(sheets().colMargin(), 2.5);
    sheets().setNumberFieldText(QStringLiteral("colCount"), QStringLiteral("x"));
    EXPECT_EQ(sheets().colCount(), 3);
    // A count no integer field holds is refused, whatever its sign.
    for (const char* text : {"1e30", "-1e30", "2147483648"}) {
        // The range check has to come before the lower bound: -1e30 leaves the count at 4 and does
        // not raise it to 1. 2147483648 is one more than a signed 32-bit integer holds.
        sheets().setNumberFieldText(QStringLiteral("rowCount"), QString::fromLatin1(text));
        EXPECT_EQ(sheets().rowCount(), 4) << text;
    }
    // The largest 32-bit count is accepted as a field value; a grid that is too large is refused
    // only when the sheet is applied.
    sheets().setNumberFieldText(QStringLiteral("rowCount"), QStringLiteral("2147483647"));
    EXPECT_EQ(sheets().rowCount(), 2147483647);
}

TEST_F(ZVSheetOptions, ArrangingFourLayersAlongAClosedPathSpacesThemAQuarterApart) {
    auto path = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 100, 100}), {0, 0, 400, 300});
    path->setNameWithoutNotification(QStringLiteral("track"));
    auto layers = install({"a", "b", "c", "d"});
    // The track is on the canvas and has its name before the sheet begins, since the sheet offers
    // paths by title. It is not among the targets, so it is not arranged along itself.
    canvas->addPathContainerss({path});
    endEvent();
    std::vector<std::shared_ptr<PMPathGroup>> targets(layers.begin(), layers.end());
    sheets().setUseRotation(true);
    sheets().setInverseRotation(true);
    sheets().beginWithSheetType(ZVSheetTypeArrangeLayers, canvas, targets, nullptr);
    const auto& titles = sheets().pathTitles();
    ASSERT_NE(std::find(titles.begin(), titles.end(), QStringLiteral("track")), titles.end());
    sheets().setSelectedTitle(QStringLiteral("track"));
    sheets().apply();
    endEvent();
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("useRotation")));
    std::vector<cg::Point> positions;
    for (const auto& l : layers)
        positions.push_back(l->positionInGlobalFrame());
    // The rectangle's corners: every quarter of its 400 length.
    EXPECT_NEAR(positions[0].x, 0, 1e-6);
    EXPECT_NEAR(positions[0].y, 0 - layers[0]->height(), 1e-6);
    // A loose bound: neighbouring corners are 100 apart, and this only makes sure that the layers
    // do not pile up.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_GT(std::hypot(positions[i].x - positions[i - 1].x, positions[i].y - positions[i - 1].y), 50);
    // Adding 360 before the remainder folds -180 and 180 into the same 180.
    const double r = std::fmod(layers[0]->rotation() + 360.0, 360.0);
    EXPECT_NEAR(r, 180, 1e-6) << "the path runs to the right at its start, and the inverse rotation adds 180";
}

TEST_F(ZVSheetOptions, AZeroLengthPathLeavesTheLayersAsTheyWere) {
    cg::BezierPath dot;
    dot.moveToPoint({5, 5});
    // Both points are the same, so the path has a length of 0 and gives neither spacing nor
    // direction to arrange by.
    dot.lineToPoint({5, 5});
    auto path = ZVPathGroup::pathWithBezierPath(dot, {0, 0, 400, 300});
    path->setNameWithoutNotification(QStringLiteral("dot"));
    auto layers = install({"a", "b"});
    canvas->addPathContainerss({path});
    endEvent();
    const cg::Point before = layers[0]->positionInGlobalFrame();
    sheets().beginWithSheetType(ZVSheetTypeArrangeLayers, canvas, {layers[0], layers[1]}, nullptr);
    sheets().setSelectedTitle(QStringLiteral("dot"));
    sheets().apply();
    EXPECT_EQ(layers[0]->positionInGlobalFrame(), before);
}

TEST_F(ZVSheetOptions, RenamingNamesTheChildrenOfEffectLayersOnlyAndSanitises) {
    auto effect = rectLayer(QStringLiteral("fx"));
    effect->storeLayerType(6);
    auto shape = rectLayer(QStringLiteral("shape"));
    // Both parents get children built the same way, so the stored layer type is what decides which
    // are renamed.
    for (auto parent : {effect, shape})
        for (int i = 0; i < 3; ++i) {
            auto child = rectLayer(QStringLiteral("c%1%2").arg(parent->storedName()).arg(i));
            parent->addChild(child);
        }
    canvas->_setPathContainers({effect, shape});
    endEvent();
    sheets().beginWithSheetType(ZVSheetTypeRenameSublayers, canvas, {effect, shape}, nullptr);
    sheets().setPrefixText(QStringLiteral("st ar"));
    sheets().apply();
    endEvent();
    // The space in the prefix is dropped, and the numbers start at 1 in child order.
    EXPECT_EQ(namesOf(effect->children()), (std::vector<QString>{"star1", "star2", "star3"}));
    for (const QString& name : namesOf(shape->children()))
        EXPECT_FALSE(name.startsWith(QStringLiteral("star"))) << "a shape layer's children keep their names";
}

// The number fields show and take numbers with a decimal point, as every number field of the
// application does, also where the user's language writes a decimal comma.
TEST_F(ZVSheetOptions, MarginFieldsTakeADecimalPointInEveryLanguage) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QWidget window;
    window.resize(300, 200);
    window.show();
    auto a = rectLayer(QStringLiteral("a"), {10, 10, 20, 20});
    canvas->_setPathContainers({a});
    // Set before the sheet begins, so the field opens with it; German formatting would show 2,5.
    sheets().setRowMargin(2.5);
    sheets().beginWithSheetType(ZVSheetTypeMakeGrid, canvas, {a}, &window);
    ASSERT_TRUE(sheets().sheetWindow());
    auto* field = sheets().sheetWindow()->findChild<QLineEdit*>(QStringLiteral("rowMargin"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(field->hasAcceptableInput());
    // With the old text selected, the first key replaces it; otherwise the digits would be added
    // to 2.5.
    field->selectAll();
    // Typed key by key, each through the field's validator, then Return.
    for (const QChar c : QStringLiteral("12.75")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_EQ(field->text(), QStringLiteral("12.75"));
    EXPECT_EQ(sheets().rowMargin(), 12.75);
    // The window is a local and is destroyed before the fixture's destructor runs, so the sheet is
    // closed here while its window still exists.
    sheets().cancel();
    QLocale::setDefault(previous);
}

TEST_F(ZVSheetOptions, GridOptionsSetTheCanvasGridAndTheSheetIsWindowModal) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    sheets().beginWithSheetType(ZVSheetTypeGridOptions, canvas, {}, &window);
    ASSERT_TRUE(sheets().sheetWindow());
    EXPECT_EQ(sheets().sheetWindow()->windowModality(), Qt::WindowModal);
    // Beginning the sheet loads the canvas's present block width, so applying it untouched would
    // not bring in a stale size.
    EXPECT_EQ(sheets().gridSize(), std::int64_t(canvas->gridBlockWidth()));
    sheets().setGridSize(35);
    sheets().apply();
    EXPECT_EQ(canvas->gridBlockWidth(), 35);
    // Applying also closes the sheet and clears the controller's window.
    EXPECT_FALSE(sheets().sheetWindow());
}

} // namespace
