// Scrolling the timeline: 1,000 rows in both tables (names and timeline) at a 1,400 × 400
// viewport, each timeline row an opacity key path with five keytimes and their value marks.
// Every step scrolls one table — down by three rows, then sideways by 300 points, in turn —
// and draws what the window would show next: the rows of both tables (cells and the layers
// above them) and the ruler. Target: each step at most 8 ms on one core (run it under
// `taskset -c 0`). Reported: the median and the slowest step, and the number of row cell
// objects made (about the rows on screen, never one per row).
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "timeline/ZVAnimSliderCell.h"
#include "timeline/ZVSliderTableHeaderView.h"
#include "timeline/ZVSliderTableView.h"
#include "TimelineScrollSteps.h"
#include "../WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kRows = 1000;
constexpr int kSteps = 200;

struct BenchNameCell : ZVTableCellView {
    QString title;
    void drawRect(QPainter& painter, const cg::Rect&) override {
        painter.setPen(Qt::white);
        painter.drawText(QRectF(8, 0, frame().size.width - 8, frame().size.height), Qt::AlignVCenter, title);
    }
};

struct BenchSource : ZVSliderTableDataSource {
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    std::size_t numberOfRowsInTableView(ZVSliderTableView&) override { return timelines.size(); }
    double heightOfRow(ZVSliderTableView&, std::size_t) override { return 22; }
    std::shared_ptr<ZVTableCellView> viewForTableColumn(ZVSliderTableView& table, const QString&, std::size_t row) override {
        if (table.isKeypathTable()) {
            auto cell = std::static_pointer_cast<BenchNameCell>(table.makeViewWithIdentifier(QStringLiteral("name")));
            if (!cell) {
                cell = std::make_shared<BenchNameCell>();
                cell->setIdentifier(QStringLiteral("name"));
            }
            cell->title = QStringLiteral("layer %1 opacity").arg(row);
            return cell;
        }
        auto cell = std::static_pointer_cast<ZVAnimSliderCell>(table.makeViewWithIdentifier(ZVAnimSliderCell::kIdentifier));
        if (!cell)
            cell = ZVAnimSliderCell::make();
        cell->setTimeline(timelines[row]);
        return cell;
    }
};

void BM_ScrollTimeline1000Rows(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    auto source = std::make_shared<BenchSource>();
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    for (std::size_t i = 0; i < kRows; ++i) {
        auto layer = ZVPathGroup::makeOval();
        auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
        const double from = double(i % 7) * 0.3;
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, from + 4, ns::Value(0.0), ns::Value(1.0), timeline);
        timeline->setKeyframes({a});
        a->setKeytimes({0, 0.25, 0.5, 0.75, 1});
        a->setValues({ns::Value(0.0), ns::Value(0.25), ns::Value(0.5), ns::Value(0.75), ns::Value(1.0)});
        a->updateKeytimeValues();
        a->setRepeatCount(double(i % 3));
        layers.push_back(layer);
        source->timelines.push_back(timeline);
    }
    ZVSliderTableView names(ZVSliderTableView::kKeypathIdentifier);
    ZVSliderTableView table(ZVSliderTableView::kTimelineIdentifier);
    names.setTimelineView(&table);
    table.setKeypathView(&names);
    names.setDataSource(source);
    table.setDataSource(source);
    names.resize(240, 422);
    table.resize(1400, 422);
    names.show();
    table.show();
    names.reloadData();
    table.reloadData();
    table.setCurrentTime(1.5);

    timelinebench::ScrollSteps scroll(table, names);
    std::vector<double> steps;
    for (auto _ : state)
        steps = scroll.run(kSteps, 66);
    state.counters["median_step_ms"] = steps[steps.size() / 2];
    state.counters["slowest_step_ms"] = steps.back();
    state.counters["timeline_cells_made"] = double(table.cellsMadeCount());
    state.counters["name_cells_made"] = double(names.cellsMadeCount());
    state.counters["rows"] = double(kRows);
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

} // namespace

BENCHMARK(BM_ScrollTimeline1000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
