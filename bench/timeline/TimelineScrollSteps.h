#pragma once
// One timed scroll of the timeline tables, shared by the table and panel benchmarks: steps
// alternate between a row-height-ish vertical scroll and a wide horizontal one, and each step
// draws the rows, the names column and the ruler as the window would.
#include "timeline/ZVSliderTableHeaderView.h"
#include "timeline/ZVSliderTableView.h"

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <vector>

namespace timelinebench {

class ScrollSteps {
public:
    ScrollSteps(ZVSliderTableView& table, ZVSliderTableView& names)
        : table_(table), names_(names),
          rows_(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied),
          nameRows_(names.viewport()->size(), QImage::Format_ARGB32_Premultiplied),
          ruler_(table.headerView()->size(), QImage::Format_ARGB32_Premultiplied) {}

    // From the top left, `count` steps of `verticalStep` / 300 points; the milliseconds of
    // each step, sorted.
    std::vector<double> run(int count, int verticalStep) {
        std::vector<double> steps;
        table_.scrollToPoint({0, 0});
        for (int i = 0; i < count; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (i % 2 == 0)
                table_.verticalScrollBar()->setValue(table_.verticalScrollBar()->value() + verticalStep);
            else
                table_.horizontalScrollBar()->setValue(table_.horizontalScrollBar()->value() + 300);
            table_.viewport()->render(&rows_, QPoint(), QRegion(), QWidget::DrawChildren);
            names_.viewport()->render(&nameRows_, QPoint(), QRegion(), QWidget::DrawChildren);
            table_.headerView()->render(&ruler_, QPoint(), QRegion(), QWidget::DrawChildren);
            steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(steps.begin(), steps.end());
        return steps;
    }

private:
    ZVSliderTableView& table_;
    ZVSliderTableView& names_;
    QImage rows_, nameRows_, ruler_;
};

} // namespace timelinebench
