// Dragging on the timeline through the real panel, in a document whose current animation holds
// 1,000 timelines (100 layers with ten number key paths each) of ten keytimes each: 10,000
// keytimes, at the default zoom, snapping on, in a 1,400 × 400 panel.
//
// BM_DragOneKeytime: a keytime of a row on screen dragged back and forth over 200 steps; it
// snaps to the keytimes of the 999 other timelines.
// BM_DragSpanOf50Rows: the bars of 50 selected rows dragged the same way.
// Each step is what the window does for one mouse move: the snap search, the model update with
// its undo registration, the observers' reactions, and the redraw of the rows on screen and
// of the ruler. Target: each step at most 16.7 ms (one 60 Hz frame). Reported: the median and
// the slowest step.
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVSliderTableHeaderView.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr int kDragLayers = 100;
constexpr int kKeypathsPerLayer = 10;
constexpr int kKeytimes = 10;
constexpr int kDragSteps = 200;

const char* const kNumberKeypaths[kKeypathsPerLayer] = {"opacity",      "lineWidth", "strokeEnd",     "strokeStart",
                                                         "cornerRadius", "zPosition", "borderWidth",   "shadowOpacity",
                                                         "shadowRadius", "miterLimit"};

// The drag's events, each returned after the window redrew what the previous one changed; the
// time from handing out one event to being asked for the next is one step.
class TimedDragSource : public ui::EventSource {
public:
    TimedDragSource(ZVSliderTableView& table, ZVSliderTableView& names)
        : table_(table), names_(names), rows_(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied),
          nameRows_(names.viewport()->size(), QImage::Format_ARGB32_Premultiplied),
          ruler_(table.headerView()->size(), QImage::Format_ARGB32_Premultiplied) {
        // The window's backing store is written long before a drag: so are these, here, and
        // not by the first step.
        rows_.fill(Qt::transparent);
        nameRows_.fill(Qt::transparent);
        ruler_.fill(Qt::transparent);
    }
    void push(const ui::Event& e) { events_.push_back(e); }
    std::vector<double> steps;

protected:
    std::optional<ui::Event> takeNextDragOrUp() override {
        if (started_) {
            table_.viewport()->render(&rows_, QPoint(), QRegion(), QWidget::DrawChildren);
            names_.viewport()->render(&nameRows_, QPoint(), QRegion(), QWidget::DrawChildren);
            table_.headerView()->render(&ruler_, QPoint(), QRegion(), QWidget::DrawChildren);
            steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last_).count());
        }
        if (events_.empty())
            return std::nullopt;
        const ui::Event e = events_.front();
        events_.pop_front();
        started_ = true;
        last_ = std::chrono::steady_clock::now();
        return e;
    }

private:
    ZVSliderTableView& table_;
    ZVSliderTableView& names_;
    QImage rows_, nameRows_, ruler_;
    std::deque<ui::Event> events_;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_;
};

struct DragScene {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
    std::shared_ptr<ZVAnimatorPanelViewController> panel;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;

    DragScene() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 800, 600});
        list = ZVAnimationListController::make();
        canvas->setAnimationListController(list);
        list->setPathView(canvas);
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        auto animation = ZVAnimation::animationTitled(QStringLiteral("bench"));
        std::vector<double> keytimes;
        ns::Array values;
        for (int k = 0; k < kKeytimes; ++k) {
            keytimes.push_back(double(k) / (kKeytimes - 1));
            values.push_back(ns::Value(double(k) / (kKeytimes - 1)));
        }
        for (int i = 0; i < kDragLayers; ++i) {
            auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 10, 40, 30}, {0, 0, 800, 600});
            layer->setNameWithoutNotification(QStringLiteral("layer%1").arg(i + 1));
            roots.push_back(layer);
            for (int j = 0; j < kKeypathsPerLayer; ++j) {
                auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QString::fromLatin1(kNumberKeypaths[j]), layer);
                const double from = double((i * kKeypathsPerLayer + j) % 13) * 0.17;
                auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, from + 3, ns::Value(0.0), ns::Value(1.0),
                                                                            timeline);
                timeline->setKeyframes({a});
                a->setAnimationType(1);
                a->setKeytimes(keytimes);
                a->setValues(values);
                a->updateKeytimeValues();
                animation->addTimeline(timeline);
                timelines.push_back(timeline);
            }
        }
        canvas->_setPathContainers(roots);
        list->setAnimations({animation});
        list->setSelectedAnimationIndex(0);
        panel = ZVAnimatorPanelViewController::make();
        panel->setAnimationController(list);
        panel->setPathView(canvas);
        panel->view()->resize(1400 + 240, 400 + 30);
        panel->view()->show();
        panel->updateDataUsingCurrentSetting();
        loop.endOfEvent();
        // The panel is on screen before anyone drags in it: its first paint is not a step.
        paint();
    }
    void paint() const {
        QImage shown(panel->view()->size(), QImage::Format_ARGB32_Premultiplied);
        panel->view()->render(&shown);
    }
    ~DragScene() {
        panel.reset();
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    ZVSliderTableView& table() const { return *panel->timelineTable(); }
    // The row of a timeline, which must be on screen.
    std::size_t rowOf(const std::shared_ptr<ZVKeyPathTimeline>& t) const {
        const auto& rows = panel->tableRowObjects();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->timeline() == t)
                return i;
        return 0;
    }
    // A press at time t in a row, its drag back and forth over `kDragSteps` moves and the
    // release; the milliseconds of each move.
    std::vector<double> drag(std::size_t row, double t) {
        auto source = std::make_shared<TimedDragSource>(table(), *panel->keypathTableView());
        const cg::Rect r = table().rectOfRow(row);
        const cg::Point press{t / table().secondPerPoint() + 8, r.origin.y + r.size.height / 2};
        double x = press.x;
        for (int i = 0; i < kDragSteps; ++i) {
            x += (i / 50) % 2 == 0 ? 3 : -3;
            source->push(table().eventAtPoint(ui::EventType::LeftMouseDragged, {x, press.y}));
        }
        source->push(table().eventAtPoint(ui::EventType::LeftMouseUp, {x, press.y}));
        std::shared_ptr<ui::EventSource> previous = table().eventSource();
        table().setEventSource(source);
        table().mouseDown(table().eventAtPoint(ui::EventType::LeftMouseDown, press));
        table().setEventSource(previous);
        loop.endOfEvent();
        return source->steps;
    }
};

void report(benchmark::State& state, std::vector<double> steps) {
    std::sort(steps.begin(), steps.end());
    if (steps.empty())
        return;
    state.counters["median_step_ms"] = steps[steps.size() / 2];
    state.counters["slowest_step_ms"] = steps.back();
    state.counters["steps"] = double(steps.size());
}

void BM_DragOneKeytime(benchmark::State& state) {
    DragScene scene;
    const std::shared_ptr<ZVKeyPathTimeline> dragged = scene.timelines[3];
    const std::size_t row = scene.rowOf(dragged);
    std::vector<double> all;
    for (auto _ : state) {
        auto a = dragged->firstKeyframeAttribute();
        // Keytime 5 of ten, well inside the bar.
        const double t = a->timeAtKeyframeIndex(5);
        std::vector<double> steps = scene.drag(row, t);
        all.insert(all.end(), steps.begin(), steps.end());
    }
    report(state, all);
    state.counters["keytimes"] = double(scene.timelines.size() * kKeytimes);
}

void BM_DragSpanOf50Rows(benchmark::State& state) {
    DragScene scene;
    for (int i = 0; i < 50; ++i)
        scene.panel->addTableRowToSelection(scene.panel->tableRowForTimeline(scene.timelines[std::size_t(i)]));
    // The window shows the selection before the press that drags it.
    scene.loop.endOfEvent();
    scene.paint();
    const std::shared_ptr<ZVKeyPathTimeline> dragged = scene.timelines[3];
    const std::size_t row = scene.rowOf(dragged);
    std::vector<double> all;
    for (auto _ : state) {
        auto a = dragged->firstKeyframeAttribute();
        // Between keytimes 4 and 5: on the bar, away from the handles.
        const double t = (a->timeAtKeyframeIndex(4) + a->timeAtKeyframeIndex(5)) / 2;
        std::vector<double> steps = scene.drag(row, t);
        all.insert(all.end(), steps.begin(), steps.end());
    }
    report(state, all);
    state.counters["selected_rows"] = double(scene.panel->selectedRowCount());
}

} // namespace

BENCHMARK(BM_DragOneKeytime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragSpanOf50Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
