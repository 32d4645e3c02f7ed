/*
 * Stands in for the timeline panel without any widget: a test fills the public fields, and code
 * that holds the interface reads them back through the getters. The canvas is handed in and held
 * weakly, and the context-menu flags pile up for the test to inspect. The other setters and
 * commands drop their input, and the other queries answer null or zero.
 */
#pragma once
// The timeline panel as the canvas and the other panels see it: its selected timelines, its
// focused layer, and the context-menu flags it was told, recorded. It answers nothing more.
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimatorPanelInterface.h"

#include <memory>
#include <vector>

namespace testsupport {

class FakeTimelinePanel : public ZVAnimatorPanelInterface {
public:
    QWidget* view() const override { return nullptr; }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override { canvas_ = canvas; }
    // Null before a canvas is set, and again once its last owner has let it go.
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    void setAnimationController(const std::shared_ptr<ZVAnimationListController>&) override {}
    ZVSliderTableViewInterface* tableView() const override { return nullptr; }
    void setSliderReferenceScaleValue(double) override {}
    void setSecondTimePerCentimeter(double) override {}
    std::int64_t timelineVisibleType() const override { return 0; }
    void setTimelineVisibleType(std::int64_t) override {}
    void selectAll() override {}
    void handleAddKeytimeAtPlayhead() override {}
    void setTimelineVisibleAll() override {}
    void setTimelineVisibleExceptEmpty() override {}
    void setTimelineVisibleSelection() override {}
    double nextKeytimeOfCurrentTimeAndAnimation() const override { return 0; }
    double prevKeytimeOfCurrentTimeAndAnimation() const override { return 0; }
    void keyDown(const ui::Event&) override {}
    QMenu* subMenuKeypathsForPathGroup(const std::shared_ptr<PMPathGroup>&) override { return nullptr; }
    std::shared_ptr<PMPathGroup> thefocusedPathGroup() const override { return focused; }
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> theSelectedTimelines() const override { return selected; }
    // Appends instead of overwriting, so a test can check the number and order of calls as well as
    // the last flag.
    void setEventFromContextMenuInPathView(bool fromCanvas) override { contextMenuFlags.push_back(fromCanvas); }

    std::vector<std::shared_ptr<ZVKeyPathTimeline>> selected;
    std::shared_ptr<PMPathGroup> focused;
    std::vector<bool> contextMenuFlags;

private:
    // Weak, so the fake never prolongs the canvas's life or forms an ownership cycle with it.
    std::weak_ptr<KMPathView> canvas_;
};

} // namespace testsupport
