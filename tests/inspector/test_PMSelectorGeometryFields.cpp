// The inspector's X, Y, W and H follow the inspected layer after every way its geometry
// changes on the canvas (a move, a resize, a vertex drag, a free transform) and after undo
// and redo of each, without selecting the layer again.
#include "InspectorTestSupport.h"

#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "platform/ui/Event.h"

#include <QApplication>

#include <cmath>
#include <functional>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

class GeometryFields : public InspectorTest {
public:
    using InspectorTest::endEvent;
    GeometryFields() : source(std::make_shared<ui::ScriptedEventSource>()) {
        canvas->setEventSource(source);
        inspector->tableView()->show();
    }
    // A press at `at` dragged along `path` and released at its end.
    void press(cg::Point at, std::vector<cg::Point> path) {
        for (cg::Point p : path)
            source->drag(p, 0);
        source->up(path.empty() ? at : path.back(), 0);
        canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, at, 0, 1));
        source->clear();
        endEvent();
    }
    // Steps of 5 points from one point to another.
    static std::vector<cg::Point> stepsTo(cg::Point from, cg::Point to) {
        std::vector<cg::Point> out;
        for (int i = 1; i <= 6; ++i)
            out.push_back({from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
        return out;
    }
    double shown(const char* key) {
        auto* cell = inspector->reuseCellWithIdentifier(QStringLiteral("positionCell"));
        auto* field = cell ? cell->findChild<PMStepTextField*>(QString::fromLatin1(key)) : nullptr;
        return field ? field->text().toDouble() : NAN;
    }
    // What the fields show against what the layer holds, once what was pending has run.
    void expectFieldsFollow(const ZVPathGroup& layer, const QString& after) {
        endEvent();
        loop.advance(1.0);
        QApplication::processEvents();
        EXPECT_NEAR(shown("xPos"), layer.xPos(), 0.01) << "X after " << after.toStdString();
        EXPECT_NEAR(shown("yPosInvertIfIOS"), layer.yPosInvertIfIOS(), 0.01) << "Y after " << after.toStdString();
        EXPECT_NEAR(shown("width"), layer.width(), 0.01) << "W after " << after.toStdString();
        EXPECT_NEAR(shown("height"), layer.height(), 0.01) << "H after " << after.toStdString();
    }

    std::shared_ptr<ui::ScriptedEventSource> source;
};

struct GestureCase {
    const char* name;
    std::function<void(GeometryFields&, KMPathView&)> gesture;
};

TEST_F(GeometryFields, PositionAndSizeFollowEveryGestureAndItsUndo) {
    // The rectangle (100, 100, 40, 20); gestures far from every snapping line.
    const GestureCase cases[] = {
        {"a move", [](GeometryFields& t, KMPathView&) { t.press({120, 110}, stepsTo({120, 110}, {163, 137})); }},
        {"a resize by the upper-right handle",
         [](GeometryFields& t, KMPathView&) { t.press({141, 121}, stepsTo({141, 121}, {177, 143})); }},
        {"a vertex drag, leaving the vertices",
         [](GeometryFields& t, KMPathView& c) {
             c.setVertexMode(true);
             t.endEvent();
             t.press({140, 120}, stepsTo({140, 120}, {173, 151}));
             c.setVertexMode(false);
         }},
        {"a free transform, leaving it",
         [](GeometryFields& t, KMPathView& c) {
             c.setTransformMode(true);
             t.endEvent();
             const cg::Point tr = c.transformCorners()[1];
             t.press(tr, stepsTo(tr, {tr.x + 37, tr.y + 23}));
             c.setTransformMode(false);
         }},
    };
    for (const GestureCase& c : cases) {
        auto box = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({100, 100, 40, 20}), {0, 0, 400, 300});
        box->setNameWithoutNotification(QStringLiteral("box"));
        canvas->_setPathContainers({box});
        select({0});
        undo().removeAllActions();
        expectFieldsFollow(*box, QStringLiteral("selecting"));
        const cg::Rect before = box->bezierPathBounds();
        c.gesture(*this, *canvas);
        ASSERT_NE(box->bezierPathBounds(), before) << c.name << " changed nothing";
        expectFieldsFollow(*box, QString::fromLatin1(c.name));
        undo().undo();
        expectFieldsFollow(*box, QStringLiteral("undo of ") + QString::fromLatin1(c.name));
        undo().redo();
        expectFieldsFollow(*box, QStringLiteral("redo of ") + QString::fromLatin1(c.name));
    }
}

} // namespace
