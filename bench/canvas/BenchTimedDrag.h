#pragma once
// A replayed drag for the canvas benchmarks: before handing out each event after the first
// it draws the frame the previous step asked for (as the widget paints it) and records how
// long that step took, in wall time and in processor time.
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ui/Event.h"

#include <chrono>
#include <memory>
#include <ctime>
#include <optional>
#include <vector>

using Clock = std::chrono::steady_clock;

// Replays a drag; before handing out each event after the first it draws the frame the
// previous step asked for and records how long that step took.
class TimedDrag : public ui::EventSource {
public:
    TimedDrag(KMPathCanvasWidget& widget, std::vector<ui::Event> events) : widget_(widget), events_(std::move(events)) {}
    std::vector<double> stepsMs;
    // The processor time of each step (all threads of the process): what the step cost
    // without the time the machine gave to other processes meanwhile.
    std::vector<double> cpuMs;
    // From the press to the first event: the tracker's set-up and the pictures of the layers
    // that stay.
    Clock::time_point pressed;
    double pressMs = 0;

protected:
    std::optional<ui::Event> takeNextDragOrUp() override {
        if (next_ == 0)
            pressMs = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        if (next_ > 0) {
            (void)widget_.composeFrame(1.0); // dropped at once, as a paint event drops it
            stepsMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - mark_).count());
            cpuMs.push_back(processCpuMs() - cpuMark_);
        }
        if (next_ >= events_.size())
            return std::nullopt;
        mark_ = Clock::now();
        cpuMark_ = processCpuMs();
        return events_[next_++];
    }

private:
    KMPathCanvasWidget& widget_;
    std::vector<ui::Event> events_;
    std::size_t next_ = 0;
    static double processCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    Clock::time_point mark_;
    double cpuMark_ = 0;
};

// The drag benchmark's scene: 1,000 rectangles in 40 columns and 25 rows of 2.5 × 4 cells on a
// 100 × 100 canvas shown at 400 %, the grid on.
inline std::shared_ptr<KMPathView> makeThousandLayerScene() {
    auto canvas = KMPathView::make({0, 0, 100, 100});
    canvas->_setScale(4); // the model stays 100 x 100, the view 400 x 400
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    const cg::Rect reference{0, 0, 100, 100};
    for (int i = 0; i < 1000; ++i) {
        const double x = (i % 40) * 2.5, y = (i / 40) * 4.0;
        auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({x + 0.2, y + 0.2, 2, 3.4}, reference);
        layer->setFillColor(cg::Color::colorWithDeviceRed(0.3 + 0.5 * (i % 7) / 7.0, 0.5, 0.8));
        roots.push_back(layer);
    }
    canvas->_setPathContainers(roots);
    canvas->setShowGrid(true);
    return canvas;
}
