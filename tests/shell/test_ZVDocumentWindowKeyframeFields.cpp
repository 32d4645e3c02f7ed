// The keyframe inspector of a document window, with the timeline and the inspectors the
// application registers: its fields show the selected keyframe's value and follow the model
// after every change of it (the playhead moved onto a keyframe, the value changed on the
// canvas or in the inspector at the playhead's keyframe, a keyframe added at the playhead, and
// undo and redo of each), before the event ends: no timer of the run loop has to fire first.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeTypes.h"
#include "canvas/KMPathCanvasWidget.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/ZVColorBindedWell.h"
#include "inspector/ZVKeySelectorViewController.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ColorPanel.h"
#include "platform/ui/ResponderChain.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVSliderTableView.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>

namespace {

class ZVDocumentWindowKeyframeFields : public DocumentWindowTest {
public:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
        window = newShownWindowAtZoom1();
        canvas = window->canvas();
        list = window->document().animationListController();
        timeline = dynamic_cast<ZVAnimatorPanelViewController*>(window->animatorPanel());
        inspector = std::dynamic_pointer_cast<ZVKeySelectorViewController>(
            window->panel(ZVPanelRole::KeyframeInspector)->controller());
        ASSERT_TRUE(timeline && inspector);
        list->handleAddNewAnimation();
        newSelectedLayer();
    }
    // A basic layer in place of the canvas's layers, selected.
    void newSelectedLayer() {
        canvas->removeAllPathContainers();
        layer = ZVPathGroup::pathWithBasicLayerFrame({200, 200, 80, 60}, canvas->frame());
        canvas->addPathContainerss({layer});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        endEvent();
        QApplication::processEvents();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    // The end of the event the test's last step was: the work deferred to it runs, nothing
    // else (no queued event is delivered, no timer fires, the run loop's clock stays put), as
    // when the event loop turns before it paints the window.
    void endEvent() { loop_.endOfEvent(); }
    // A timeline of the layer added as the row's add menu adds one (from 0 to 1 s), its two
    // keyframes given the values `from` and `to`, and its first keyframe picked in the timeline.
    std::shared_ptr<ZVKeyFrameAttribute> animate(const QString& keypath, ns::Value from, ns::Value to) {
        timeline->addKeyframeToPathGroup(layer, keypath);
        endEvent();
        std::shared_ptr<ZVKeyPathTimeline> t = list->currentAnimation()->timelineForKeypath(keypath, layer);
        EXPECT_TRUE(t);
        if (!t) return nullptr;
        std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute();
        EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeKeyframe);
        a->setValues({from, to});
        canvas->undoManager()->removeAllActions();
        // As a while after making it: the layer takes edits on the canvas, the timeline's
        // delayed work is done.
        settleInSteps(0.5);
        pressKeyframe(t, 0);
        return a;
    }
    // A press and release on a keyframe of a timeline's row, as the user picks it.
    void pressKeyframe(const std::shared_ptr<ZVKeyPathTimeline>& t, double time) {
        ZVSliderTableView* table = timeline->timelineTable();
        std::shared_ptr<ZVAnimatorTableRow> row = timeline->tableRowForTimeline(t);
        ASSERT_TRUE(table && row);
        std::size_t index = 0;
        while (index < timeline->tableRowObjects().size() && timeline->tableRowObjects()[index] != row)
            ++index;
        const cg::Rect r = table->rectOfRow(index);
        const cg::Rect v = table->visibleRect();
        const QPoint at(int(std::lround(time / table->secondPerPoint() + 8 - v.origin.x)),
                        int(std::lround(r.origin.y + r.size.height / 2 - v.origin.y)));
        QWidget* viewport = table->viewport();
        // The press may track the pointer until the release: the release comes from a timer.
        QTimer::singleShot(0, viewport, [viewport, at] {
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        });
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        endEvent();
    }
    void movePlayhead(double t) {
        list->setCurrentTime(t);
        endEvent();
    }
    void undo() {
        canvas->undoManager()->undo();
        endEvent();
    }
    void redo() {
        canvas->undoManager()->redo();
        endEvent();
    }
    // Add Keyframe at Playhead, from the View menu.
    void addKeyframeAtPlayhead() {
        QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("View")),
                                           QStringLiteral("handleAddKeytimeAtPlayhead:"));
        ASSERT_TRUE(item);
        window->responderChain().validate(item);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        endEvent();
    }
    QLineEdit* field(const char* row, const char* key) const {
        PMSelectorTableCellView* cell = inspector->cellForIdentifier(QString::fromLatin1(row));
        return cell && inspector->identifiers().contains(QString::fromLatin1(row))
                   ? cell->findChild<QLineEdit*>(QString::fromLatin1(key))
                   : nullptr;
    }
    void type(QLineEdit* into, const QString& text) {
        ASSERT_TRUE(into);
        into->setFocus();
        into->selectAll();
        QTest::keyClicks(into, text);
        QTest::keyClick(into, Qt::Key_Return);
        endEvent();
    }
    // A drag of the layer on the canvas by (dx, dy) widget pixels, pressed at its centre.
    void dragLayer(int dx, int dy) {
        KMPathCanvasWidget* w = window->canvasWidget();
        const cg::Rect b = layer->bezierPathBounds();
        const QPoint from(int(std::lround(b.origin.x + b.size.width / 2)),
                          int(std::lround(w->height() - (b.origin.y + b.size.height / 2))));
        const QPoint to = from + QPoint(dx, dy);
        QTimer::singleShot(0, w, [w, from, to] {
            for (int i = 1; i <= 4; ++i) {
                const QPoint p = from + (to - from) * i / 4;
                QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(w, &move);
            }
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
        });
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        QApplication::processEvents();
        endEvent();
    }
    // The model's value of the keytime the attribute has selected (the last value stands for
    // keytimes after it).
    static ns::Value selectedModelValue(const ZVKeyFrameAttribute& a) {
        const ns::Array values = a.values();
        const std::int64_t i = a.selectedKeytimeIndex();
        if (values.empty() || i < 0 || i == ns::NotFound) return {};
        return values[std::size_t(std::min<std::int64_t>(i, std::int64_t(values.size()) - 1))];
    }
    // The numbers a field shows, NaN for an empty one.
    static double number(QLineEdit* f) { return f && !f->text().isEmpty() ? f->text().toDouble() : NAN; }
    // What the colour well shows, NaN without a colour.
    std::vector<double> wellColor() const {
        ZVColorBindedWell* well = inspector->currentColorWell();
        if (!well || !well->storedColor()) return {NAN};
        const cg::Color c = *well->storedColor();
        return {c.red, c.green, c.blue, c.alpha};
    }

    ZVDocumentWindow* window = nullptr;
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
    ZVAnimatorPanelViewController* timeline = nullptr;
    std::shared_ptr<ZVKeySelectorViewController> inspector;
    std::shared_ptr<ZVPathGroup> layer;
};

using Fixture = ZVDocumentWindowKeyframeFields;

// A kind of keyframe: its key path and two values, what its fields show and what they should
// show for a value, and an edit of the selected keyframe in the inspector (the n-th edit gives
// another value than the one before).
struct KeyframeKind {
    const char* keypath;
    std::function<std::pair<ns::Value, ns::Value>(Fixture&)> values;
    std::function<std::vector<double>(Fixture&)> shown;
    std::function<std::vector<double>(const ZVKeyFrameAttribute&, const ns::Value&)> expected;
    std::function<void(Fixture&, int n)> edit;
    // Whether a drag on the canvas writes the keyframe at the playhead.
    bool canvasWritesIt = false;
};

// One change of the model and the keytime it leaves selected: an index, none (the playhead
// between keyframes), or whichever the model keeps (kModelsChoice).
constexpr std::int64_t kModelsChoice = -2;
struct Step {
    std::string what;
    std::function<void(Fixture&)> change;
    std::int64_t selectedAfter;
    // An undo or redo gives the keyframes the values they had after this earlier step.
    std::string valuesAsAfter = {};
};

std::vector<KeyframeKind> keyframeKinds() {
    return {
        {"position",
         [](Fixture& t) {
             const cg::Point at = t.layer->layer()->position();
             return std::pair{ns::Value(at), ns::Value(cg::Point{at.x + 120, at.y + 40})};
         },
         [](Fixture& t) {
             return std::vector<double>{
                 Fixture::number(t.field("framePosition", "selectedKeytimeXpos")),
                 Fixture::number(t.field("framePosition", "selectedKeytimeYpos_FlipIfIOS"))};
         },
         [](const ZVKeyFrameAttribute& a, const ns::Value& v) {
             return std::vector<double>{v.toPoint().x, a.flipPoint(v.toPoint()).y};
         },
         [](Fixture& t, int n) {
             t.type(t.field("framePosition", n % 2 ? "selectedKeytimeYpos_FlipIfIOS" : "selectedKeytimeXpos"),
                    QString::number(300 + 11 * n));
         },
         true},
        {"opacity",
         [](Fixture&) {
             return std::pair{ns::Value(1.0), ns::Value(0.25)};
         },
         [](Fixture& t) {
             return std::vector<double>{Fixture::number(t.field("frameFloat", "selectedKeytimeValue"))};
         },
         [](const ZVKeyFrameAttribute&, const ns::Value& v) { return std::vector<double>{v.toDouble()}; },
         [](Fixture& t, int n) {
             t.type(t.field("frameFloat", "selectedKeytimeValue"), QString::number(0.5 + 0.1 * n));
         }},
        {"bounds",
         [](Fixture&) {
             return std::pair{ns::Value(cg::Rect{0, 0, 80, 60}), ns::Value(cg::Rect{0, 0, 140, 90})};
         },
         [](Fixture& t) {
             return std::vector<double>{Fixture::number(t.field("frame", "selectedKeytimeWidth")),
                                        Fixture::number(t.field("frame", "selectedKeytimeHeight"))};
         },
         [](const ZVKeyFrameAttribute&, const ns::Value& v) {
             return std::vector<double>{v.toRect().size.width, v.toRect().size.height};
         },
         [](Fixture& t, int n) {
             t.type(t.field("frame", n % 2 ? "selectedKeytimeHeight" : "selectedKeytimeWidth"),
                    QString::number(50 + 7 * n));
         }},
        {"backgroundColor",
         [](Fixture&) {
             return std::pair{ns::Value(cg::Color::colorWithCalibratedRed(1, 0.4, 0.1)),
                              ns::Value(cg::Color::colorWithCalibratedRed(0.1, 0.3, 0.9))};
         },
         [](Fixture& t) { return t.wellColor(); },
         [](const ZVKeyFrameAttribute&, const ns::Value& v) {
             const cg::Color c = v.toColor();
             return std::vector<double>{c.red, c.green, c.blue, c.alpha};
         },
         [](Fixture& t, int n) {
             // A click on the well makes it the colour panel's; a colour picked there is the value.
             ZVColorBindedWell* well = t.inspector->currentColorWell();
             ASSERT_TRUE(well);
             if (!well->isActive())
                 QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(10, well->height() / 2));
             ui::ColorPanel::shared().userPickedColor(
                 cg::Color::colorWithCalibratedRed(0.2 * (n % 5), 0.8, 0.5));
             t.endEvent();
         }},
    };
}

TEST_F(ZVDocumentWindowKeyframeFields, TheFieldsFollowEveryChangeOfTheKeyframe) {
    for (const KeyframeKind& kind : keyframeKinds()) {
        SCOPED_TRACE(kind.keypath);
        const auto [from, to] = kind.values(*this);
        std::shared_ptr<ZVKeyFrameAttribute> a = animate(QString::fromLatin1(kind.keypath), from, to);
        ASSERT_TRUE(a);
        std::vector<Step> steps = {
            {"picking the first keyframe", [](Fixture&) {}, 0},
            {"moving the playhead onto the last keyframe", [](Fixture& t) { t.movePlayhead(1.0); }, 1},
            {"an edit in the inspector", [&kind](Fixture& t) { kind.edit(t, 1); }, 1},
            {"undo of the edit", [](Fixture& t) { t.undo(); }, 1,
             "moving the playhead onto the last keyframe"},
            {"redo of the edit", [](Fixture& t) { t.redo(); }, 1, "an edit in the inspector"},
        };
        if (kind.canvasWritesIt)
            steps.insert(
                steps.end(),
                {
                    {"a drag of the layer at the keyframe", [](Fixture& t) { t.dragLayer(37, -23); }, 1},
                    {"undo of the drag", [](Fixture& t) { t.undo(); }, 1, "redo of the edit"},
                    {"redo of the drag", [](Fixture& t) { t.redo(); }, 1,
                     "a drag of the layer at the keyframe"},
                });
        steps.insert(
            steps.end(),
            {
                {"moving the playhead between the keyframes", [](Fixture& t) { t.movePlayhead(0.4); },
                 ns::NotFound},
                {"a keyframe added at the playhead", [](Fixture& t) { t.addKeyframeAtPlayhead(); }, 1},
                {"an edit of the new keyframe", [&kind](Fixture& t) { kind.edit(t, 2); }, 1},
                {"moving the playhead onto the last keyframe", [](Fixture& t) { t.movePlayhead(1.0); }, 2},
                {"an edit of the last keyframe", [&kind](Fixture& t) { kind.edit(t, 3); }, 2},
                {"moving the playhead back onto the new keyframe", [](Fixture& t) { t.movePlayhead(0.4); },
                 1},
                {"undo of the last keyframe's edit", [](Fixture& t) { t.undo(); }, kModelsChoice,
                 "an edit of the new keyframe"},
                {"undo of the new keyframe's edit", [](Fixture& t) { t.undo(); }, kModelsChoice,
                 "a keyframe added at the playhead"},
                {"undo of the added keyframe", [](Fixture& t) { t.undo(); }, kModelsChoice,
                 "moving the playhead between the keyframes"},
                {"redo of the added keyframe", [](Fixture& t) { t.redo(); }, kModelsChoice,
                 "a keyframe added at the playhead"},
                {"redo of the new keyframe's edit", [](Fixture& t) { t.redo(); }, kModelsChoice,
                 "an edit of the new keyframe"},
                {"redo of the last keyframe's edit", [](Fixture& t) { t.redo(); }, kModelsChoice,
                 "an edit of the last keyframe"},
                {"moving the playhead onto the new keyframe", [](Fixture& t) { t.movePlayhead(0.4); }, 1},
                {"moving the playhead onto the first keyframe", [](Fixture& t) { t.movePlayhead(0.0); }, 0},
            });
        std::map<std::string, ns::Array> valuesAfter{{"picking the first keyframe", a->values()}};
        for (const Step& step : steps) {
            SCOPED_TRACE("after " + step.what);
            const ns::Array before = a->values();
            step.change(*this);
            ASSERT_EQ(canvas->selectedKeyframeAttribute(), a);
            if (step.selectedAfter != kModelsChoice) {
                ASSERT_EQ(a->selectedKeytimeIndex(), step.selectedAfter);
            }
            // An edit or a drag changes a value.
            if (step.what.starts_with("an edit") || step.what.starts_with("a drag")) {
                EXPECT_NE(a->values(), before) << "the step changed no value";
            }
            if (!step.valuesAsAfter.empty()) {
                ASSERT_TRUE(valuesAfter.contains(step.valuesAsAfter));
                EXPECT_EQ(a->values(), valuesAfter[step.valuesAsAfter])
                    << "the values after " << step.valuesAsAfter;
            }
            valuesAfter[step.what] = a->values();
            const std::vector<double> shown = kind.shown(*this);
            const ns::Value value = selectedModelValue(*a);
            if (value.isNil()) {
                // No keytime selected: nothing to show.
                for (double v : shown)
                    EXPECT_TRUE(std::isnan(v)) << "a field shows " << v;
                continue;
            }
            const std::vector<double> expected = kind.expected(*a, value);
            ASSERT_EQ(shown.size(), expected.size());
            for (std::size_t i = 0; i < shown.size(); ++i)
                EXPECT_NEAR(shown[i], expected[i], 0.001) << "field " << i;
            QLineEdit* time = field("keyframeTime", "selectedKeytimeIndexTime");
            ASSERT_TRUE(time);
            EXPECT_NEAR(number(time), a->timeAtKeyframeIndex(a->selectedKeytimeIndex()), 0.001);
        }
        // The next kind on a layer of its own.
        newSelectedLayer();
    }
    ui::ColorPanel::shared().orderOut();
}

// A colour picked in the well for the keyframe at the playhead is drawn at once, as a typed
// value is: the layer on the canvas takes it in the same pass of the event loop, before the
// playhead moves or any timer fires.
TEST_F(ZVDocumentWindowKeyframeFields, AColourPickedForTheKeyframeAtThePlayheadIsDrawnAtOnce) {
    const cg::Color from = cg::Color::colorWithCalibratedRed(1, 0.4, 0.1);
    const cg::Color to = cg::Color::colorWithCalibratedRed(0.1, 0.3, 0.9);
    std::shared_ptr<ZVKeyFrameAttribute> a = animate(QStringLiteral("backgroundColor"), ns::Value(from), ns::Value(to));
    ASSERT_TRUE(a);
    movePlayhead(1.0);
    settleInSteps(0.5);
    // The colour drawn at the playhead, near enough to `c` (the playhead sits at the end of the
    // keyframes' run, where the drawing may take a hair before it).
    auto drawnNear = [&](const cg::Color& c) {
        const cg::Color d = layer->layer()->presentationLayer()->backgroundColor();
        return std::fabs(d.red - c.red) < 0.03 && std::fabs(d.green - c.green) < 0.03 &&
               std::fabs(d.blue - c.blue) < 0.03;
    };
    ASSERT_TRUE(drawnNear(to)) << "the end keyframe's colour at the playhead";
    const cg::Color picked = cg::Color::colorWithCalibratedRed(0.2, 0.8, 0.5);
    ZVColorBindedWell* well = inspector->currentColorWell();
    ASSERT_TRUE(well);
    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(10, well->height() / 2));
    ui::ColorPanel::shared().userPickedColor(picked);
    endEvent();
    EXPECT_EQ(selectedModelValue(*a).toColor(), picked);
    EXPECT_TRUE(drawnNear(picked)) << "the canvas draws the picked colour at the playhead";
    ui::ColorPanel::shared().orderOut();
}

} // namespace

namespace {

// Counts the paint events of the widget it filters.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    int& paints_;
};

// The fill picked for the end keyframe of a shape's Fill Color track, with the playhead on that
// keyframe, is drawn at once: the live shape shows it and the canvas paints again.
TEST_F(ZVDocumentWindowKeyframeFields, AFillColourPickedForTheEndKeyframeIsPaintedAtOnce) {
    canvas->removeAllPathContainers();
    layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({200, 200, 80, 60}, canvas->frame());
    canvas->addPathContainerss({layer});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    QApplication::processEvents();
    const cg::Color from = cg::Color::colorWithCalibratedRed(1, 0, 0);
    const cg::Color to = cg::Color::colorWithCalibratedRed(0, 0.8, 0);
    std::shared_ptr<ZVKeyFrameAttribute> a = animate(QStringLiteral("fillColor"), ns::Value(from), ns::Value(to));
    ASSERT_TRUE(a);
    movePlayhead(1.0);
    settleInSteps(0.5);
    pressKeyframe(list->currentAnimation()->timelineForKeypath(QStringLiteral("fillColor"), layer), 1.0);
    // The fill the live shape shows at the playhead.
    auto drawn = [&]() -> cg::Color {
        auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(layer->layer());
        if (!shape)
            for (const auto& sub : layer->layer()->sublayers())
                if ((shape = std::dynamic_pointer_cast<ca::ShapeLayer>(sub)))
                    break;
        EXPECT_TRUE(shape);
        if (!shape) return {};
        auto shown = std::dynamic_pointer_cast<ca::ShapeLayer>(shape->presentationLayer());
        return shown ? shown->fillColor() : shape->fillColor();
    };
    const cg::Color before = drawn();
    EXPECT_NEAR(before.green, 0.8, 0.03) << "the end keyframe's colour at the playhead";
    const cg::Color picked = cg::Color::colorWithCalibratedRed(0, 0, 1);
    ZVColorBindedWell* well = inspector->currentColorWell();
    ASSERT_TRUE(well);
    QTest::mouseClick(well, Qt::LeftButton, {}, QPoint(10, well->height() / 2));
    QApplication::processEvents();
    // The canvas paints again once the colour is picked, before any timer fires.
    int paints = 0;
    PaintCounter counter(paints);
    window->canvasWidget()->installEventFilter(&counter);
    ui::ColorPanel::shared().userPickedColor(picked);
    endEvent();
    QApplication::processEvents();
    window->canvasWidget()->removeEventFilter(&counter);
    EXPECT_GT(paints, 0) << "the canvas is painted again with the picked colour";
    EXPECT_EQ(selectedModelValue(*a).toColor(), picked);
    const cg::Color after = drawn();
    EXPECT_NEAR(after.blue, 1, 0.03) << "the picked blue is drawn, not " << after.red << " " << after.green << " " << after.blue;
    EXPECT_NEAR(after.green, 0, 0.03);
    ui::ColorPanel::shared().orderOut();
}

} // namespace
