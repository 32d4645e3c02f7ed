// Writes pictures of the layer outline (nested groups, a selected row, hover buttons, a hidden
// and a locked layer), the script-layer inspector and the canvas options for a person to look
// at. They go to $KELVANE_SCREENSHOT_DIR, or to "inspector-screenshots" in the working folder.
#include "canvas/KMPathView.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMGroupCellView.h"
#include "inspector/PMPathGroupViewController.h"
#include "inspector/ZVCanvasOptionView.h"
#include "inspector/ZVDynamicTableVC.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// An unset or empty variable falls back to a folder below the current one. mkpath also creates
// missing parents and accepts an existing folder; one it could not make shows up as a failed save
// in savePanel.
QString panelScreenshotDir() {
    QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("inspector-screenshots"));
    QDir().mkpath(dir);
    return dir;
}

// Renders the widget into an image; the suffix of the name picks the file format. The first
// assertion returns from this helper and not from the calling test, so a null image is not saved
// but the test goes on.
void savePanel(QWidget& w, const QString& name) {
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(QDir(panelScreenshotDir()).filePath(name)));
}

// The bezier path is the same 60 by 40 rectangle whatever the type, so a star or a group made here
// differs by its shape type and name, not by its outline.
std::shared_ptr<ZVPathGroup> shape(const QString& name, std::int32_t type = PMShapeTypeRect) {
    auto l = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({10, 10, 60, 40}), {0, 0, 400, 300});
    l->setShapeType(type);
    l->setNameWithoutNotification(name);
    return l;
}

class PanelScreenshots : public ::testing::Test {
protected:
    PanelScreenshots() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
    }
    // The canvas is let go while its run loop is still installed; the helper must then drop the
    // pointer, because loop dies with the fixture.
    ~PanelScreenshots() override {
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
};

TEST_F(PanelScreenshots, Outline) {
    auto header = shape(QStringLiteral("header"), PMShapeTypeGroup);
    auto title = ZVPathGroup::pathTextWithText(QStringLiteral("Title"), {10, 10, 80, 20}, {0, 0, 400, 300});
    title->setNameWithoutNotification(QStringLiteral("title"));
    auto icons = shape(QStringLiteral("icons"), PMShapeTypeGroup);
    auto star = shape(QStringLiteral("star"), PMShapeTypeStar);
    auto dot = shape(QStringLiteral("dot"), PMShapeTypeOval);
    icons->insertObject(star, 0);
    icons->insertObject(dot, 1);
    header->insertObject(title, 0);
    header->insertObject(icons, 1);
    auto background = shape(QStringLiteral("background"));
    auto hiddenOne = shape(QStringLiteral("guide"));
    canvas->_setPathContainers({header, background, hiddenOne});
    hiddenOne->setHidden(true);
    background->setLocked(true);
    loop.endOfEvent();

    auto outline = PMPathGroupViewController::make();
    outline->setPathView(canvas);
    outline->outlineView()->resize(240, 260);
    outline->outlineView()->show();
    // The path reads down the tree built above: root 0 is header, its child 1 is icons, and child
    // 0 of that is star. Changing an insert index above changes the selected row.
    canvas->changeSelectionIndexPaths({ns::IndexPath{0, 1, 0}});
    loop.endOfEvent();
    // No pointer moves in this test, so the hover is started by hand. It goes to dot, a sibling of
    // the selected star, to put both row states in one picture.
    outline->cellViewForItem(dot.get())->mouseEntered();
    savePanel(*outline->outlineView(), QStringLiteral("outline.png"));
}

TEST_F(PanelScreenshots, ScriptInspector) {
    auto gauge = ZVPathGroup::pathWithDrawableLayerFrame({20, 20, 120, 80});
    gauge->setNameWithoutNotification(QStringLiteral("gauge"));
    canvas->_setPathContainers({gauge});
    loop.endOfEvent();
    auto live = std::dynamic_pointer_cast<ZVDrawableLayer>(gauge->layer());
    ASSERT_TRUE(live);
    // The four properties cover the type names number, color, bool and text; tint is added without
    // a value, so the picture includes that case too.
    live->addPropertyNamed(QStringLiteral("progress"), QStringLiteral("number"), ns::Value(0.4));
    live->addPropertyNamed(QStringLiteral("tint"), QStringLiteral("color"));
    live->addPropertyNamed(QStringLiteral("rounded"), QStringLiteral("bool"), ns::Value(1));
    live->addPropertyNamed(QStringLiteral("label"), QStringLiteral("text"), ns::Value(QStringLiteral("40 %")));
    auto inspector = ZVDynamicTableVC::make();
    inspector->setPathView(canvas);
    bindInspectorSelection(*inspector, canvas);
    inspector->tableView()->resize(320, 460);
    inspector->tableView()->show();
    // The selection changes after the binding is in place, so that it reaches the inspector;
    // endOfEvent then lets deferred work finish before the grab.
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    loop.endOfEvent();
    savePanel(*inspector->tableView(), QStringLiteral("script-inspector.png"));
}

TEST_F(PanelScreenshots, CanvasOptions) {
    // This panel is fed directly with a size dictionary and a colour and takes nothing from the
    // fixture's canvas.
    ZVCanvasOptionView options;
    options.setCurrentSizeDict(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("Custom"))},
                                              {QStringLiteral("width"), ns::Value(640)},
                                              {QStringLiteral("height"), ns::Value(480)},
                                              {QStringLiteral("orientation"), ns::Value(0)}});
    options.setCanvasColor(cg::Color::colorWithCalibratedRed(0.95, 0.93, 0.85));
    options.view()->resize(320, 190);
    options.view()->show();
    savePanel(*options.view(), QStringLiteral("canvas-options.png"));
}

} // namespace
