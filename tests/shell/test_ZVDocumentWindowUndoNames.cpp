// The names of the steps the canvas's gestures and keys make, as the Edit menu shows them: the
// add-shape and add-layer tools, moves, resizes, vertex edits, free transform and gradient
// handles, each driven with Qt Test events on the canvas of a document window; a press that
// changes nothing makes no step and leaves the document unchanged. File > Export Images…, whose
// export frame is a step of its own, is named too.
#include "DocumentUiTestSupport.h"
#include "support/UnnamedUndoSteps.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVPanelRegistry.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ResponderChain.h"
#include "shell/PMExportViewController.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class ZVDocumentWindowUndoNames : public DocumentWindowTest {
protected:
    // A shown window at zoom 1 holding one 80 x 60 rectangle at (100, 100), selected.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // File > Export Images… shows it.
        registerExportPanel();
        window_ = newShownWindowAtZoom1();
        canvas_ = window_->canvas();
        widget_ = window_->canvasWidget();
        freshRect();
        QApplication::processEvents();
        // Every step closed while a test runs must have a name.
        unnamedSteps_ = std::make_unique<testsupport::UnnamedUndoSteps>(canvas_->undoManager());
        canvas_->undoManager()->removeAllActions();
        window_->markClean();
    }
    // The canvas holds the one rectangle alone, selected, in no mode.
    void freshRect() {
        canvas_->setVertexMode(false);
        canvas_->setTransformMode(false);
        canvas_->resetAddShape();
        canvas_->resetAddLayer();
        canvas_->removeAllPathContainers();
        rect_ = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({100, 100, 80, 60}), canvas_->frame());
        rect_->setName(QStringLiteral("r"));
        canvas_->addPathContainerss({rect_});
        canvas_->changeSelectionIndexPaths({ns::IndexPath{0}});
        loop_.endOfEvent();
    }
    void TearDown() override {
        unnamedSteps_.reset();
        DocumentWindowTest::TearDown();
        ZVPanelRegistry::setFactory(ZVPanelRole::ExportPanel, {});
    }
    // A canvas point (y up, zoom 1) in the widget.
    QPoint widgetPoint(cg::Point p) const { return QPoint(int(std::lround(p.x)), int(std::lround(widget_->height() - p.y))); }
    // A press at `from`, moves to `to` in four steps (none when it is `from`) and the release
    // there, each move sent while the press's tracking loop waits for it.
    void drag(cg::Point from, cg::Point to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* w = widget_;
        const QPoint a = widgetPoint(from), b = widgetPoint(to);
        int delay = 20;
        for (int i = 1; i <= 4 && a != b; ++i) {
            const QPoint p = a + (b - a) * i / 4;
            QTimer::singleShot(delay, w, [w, p, mods] {
                QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, mods);
                QApplication::sendEvent(w, &e);
            });
            delay += 20;
        }
        QTimer::singleShot(delay, w, [w, b, mods] { QTest::mouseRelease(w, Qt::LeftButton, mods, b); });
        // Far enough in time from the last press that no two make a double click.
        QTest::mousePress(w, Qt::LeftButton, mods, a, 600);
        loop_.endOfEvent();
    }
    void click(cg::Point p) { drag(p, p); }
    void doubleClick(cg::Point p) {
        click(p);
        const QPoint at = widgetPoint(p);
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(widget_->mapToGlobal(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget_, &twice);
        QTest::mouseRelease(widget_, Qt::LeftButton, Qt::NoModifier, at);
        loop_.endOfEvent();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        widget_->setFocus();
        QTest::keyClick(widget_, k, mods);
        loop_.endOfEvent();
    }
    void trigger(const char* menu, const char* action) {
        QAction* item = ui::itemWithAction(window_->menuNamed(QString::fromLatin1(menu)), QString::fromLatin1(action));
        ASSERT_TRUE(item) << action;
        ASSERT_TRUE(window_->responderChain().validate(item)) << action;
        item->trigger();
        loop_.endOfEvent();
    }
    QString undoTitle() {
        QAction* undo = ui::itemWithAction(window_->menuNamed(QStringLiteral("Edit")), QStringLiteral("undo:"));
        if (!undo)
            return {};
        window_->responderChain().validate(undo);
        return undo->text();
    }
    cg::Rect bounds() const { return rect_->bezierPathBounds(); }
    static cg::Point mid(cg::Rect r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }
    static cg::Point corner(cg::Rect r) { return {r.origin.x + r.size.width, r.origin.y + r.size.height}; }
    static cg::Point shifted(cg::Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }

    ZVDocumentWindow* window_ = nullptr;
    std::shared_ptr<KMPathView> canvas_;
    KMPathCanvasWidget* widget_ = nullptr;
    std::shared_ptr<ZVPathGroup> rect_;
    std::unique_ptr<testsupport::UnnamedUndoSteps> unnamedSteps_;
};

TEST_F(ZVDocumentWindowUndoNames, EveryGestureOnTheCanvasNamesItsStep) {
    struct Case {
        const char* what;
        std::function<void()> prepare; // unrecorded: its steps are cleared
        std::function<void()> gesture;
        const char* title; // "Undo" alone: no step
    };
    auto empty = [&] { return shifted(corner(bounds()), 200, 200); };
    const Case cases[] = {
        {"the rectangle tool", [&] { trigger("Layer", "addNewRect:"); }, [&] { drag(empty(), shifted(empty(), 60, 40)); },
         "Undo Add Rectangle"},
        {"the oval tool", [&] { trigger("Layer", "addNewCircle:"); }, [&] { drag(empty(), shifted(empty(), 60, 40)); },
         "Undo Add Oval"},
        {"the text tool", [&] { trigger("Layer", "addNewText:"); }, [&] { drag(empty(), shifted(empty(), 60, 40)); },
         "Undo Add Text"},
        {"the plain layer tool", [&] { trigger("Layer", "addNewCALayer:"); },
         [&] { drag(empty(), shifted(empty(), 60, 40)); }, "Undo Add Layer"},
        {"the emitter layer tool", [&] { trigger("Layer", "addNewEmitterLayer:"); },
         [&] { drag(empty(), shifted(empty(), 60, 40)); }, "Undo Add Emitter Layer"},
        {"the transform layer tool", [&] { trigger("Layer", "addNewTransformLayer:"); },
         [&] { drag(empty(), shifted(empty(), 60, 40)); }, "Undo Add Transform Layer"},
        {"a drag of the layer", {}, [&] { drag(mid(bounds()), shifted(mid(bounds()), 30, 20)); }, "Undo Move"},
        {"a drag of a corner handle", {}, [&] { drag(corner(bounds()), shifted(corner(bounds()), 30, 20)); },
         "Undo Resize"},

        {"a drag of a point", [&] { canvas_->setVertexMode(true); },
         [&] { drag(corner(bounds()), shifted(corner(bounds()), 30, 20)); }, "Undo Move Point"},
        {"a point put on a segment",
         [&] {
             canvas_->setVertexMode(true);
             // Over the middle of the top edge first, as the pointer comes there.
             const QPoint at = widgetPoint({mid(bounds()).x, corner(bounds()).y});
             QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget_->mapToGlobal(at)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(widget_, &move);
         },
         [&] { click({mid(bounds()).x, corner(bounds()).y}); }, "Undo Add Point"},
        {"a drag of a free-transform corner", [&] { trigger("View", "showHideTransform:"); },
         [&] {
             const cg::Point c = canvas_->transformCorners()[1];
             drag(c, shifted(c, 30, 20));
         },
         "Undo Free Transform"},
        {"a drag of a gradient stop",
         [&] {
             rect_->setFillColorType(1);
             canvas_->activateGradientCreator(true, *rect_);
         },
         [&] {
             const cg::Point stop = rect_->gradientLocations().front();
             drag(stop, shifted(stop, 20, 10));
         },
         "Undo Move Gradient Stop"},
        {"an arrow key", {}, [&] { key(Qt::Key_Right); }, "Undo Move"},
        {"an arrow key with Command", {}, [&] { key(Qt::Key_Right, Qt::ControlModifier); }, "Undo Resize"},
        {"a digit with Command", {}, [&] { key(Qt::Key_5, Qt::ControlModifier); }, "Undo Opacity"},
        {"an arrow key in the vertices",
         [&] {
             canvas_->setVertexMode(true);
             click(corner(bounds()));
         },
         [&] { key(Qt::Key_Right); }, "Undo Move Point"},
        // Presses and keys that change nothing; showing and hiding the vertices is looking.
        {"a double click that shows the vertices", {}, [&] { doubleClick(mid(bounds())); }, "Undo"},
        {"Escape out of the vertices", [&] { canvas_->setVertexMode(true); }, [&] { key(Qt::Key_Escape); }, "Undo"},
        {"a click on the selected layer", {}, [&] { click(mid(bounds())); }, "Undo"},
        {"a press on a corner handle", {}, [&] { click(corner(bounds())); }, "Undo"},
        {"a click on a point", [&] { canvas_->setVertexMode(true); }, [&] { click(corner(bounds())); }, "Undo"},
        {"a press on a free-transform corner", [&] { trigger("View", "showHideTransform:"); },
         [&] { click(canvas_->transformCorners()[1]); }, "Undo"},
        // Last: the canvas stays in its export frame. Showing the panel is looking, not changing.
        {"Export Images… in the File menu", {}, [&] { trigger("File", "showExportPanel:"); }, "Undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas_->activateGradientCreator(false, *rect_);
        freshRect();
        if (c.prepare)
            c.prepare();
        loop_.endOfEvent();
        canvas_->undoManager()->removeAllActions();
        window_->markClean();
        unnamedSteps_->reset();

        c.gesture();
        EXPECT_EQ(undoTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(unnamedSteps_->count(), 0);
        const bool changed = QString::fromLatin1(c.title) != QLatin1String("Undo");
        EXPECT_EQ(window_->isDocumentEdited(), changed);
        if (changed)
            EXPECT_EQ(canvas_->undoManager()->undoCount(), 1u) << "one step";
    }
}

} // namespace
