#pragma once
// What the document window and the canvas use of the timeline panel. The timeline library
// implements it; the window reaches the panel only through this interface (made by the
// panel registry, ZVPanelRegistry.h), so the window builds and runs while no timeline
// exists, and skips or disables what needs one.
#include "canvas/ZVPanelInterfaces.h"
#include "platform/ui/Event.h"

#include <cstdint>

#include <memory>
#include <vector>

class KMPathView;
class PMPathGroup;
class QMenu;
class QWidget;
class ZVAnimationListController;
class ZVKeyPathTimeline;
class ZVTimelineMarkerArray;

// The timeline's table (the time axis and its rows).
class ZVSliderTableViewInterface {
public:
    virtual ~ZVSliderTableViewInterface() = default;
    // The markers shown on the ruler: the table keeps this very object, so marker edits reach
    // the document's options.
    virtual void setMarkerArray(const std::shared_ptr<ZVTimelineMarkerArray>& markers) = 0;
    virtual double sliderReferenceScaleValue() const = 0;
    virtual double secondTimePerCentimeter() const = 0;
    // The ruler's major interval in seconds.
    virtual double majorIntervalSecond() const = 0;
    // The table's widget (keyboard focus moves between it and the canvas).
    virtual QWidget* widget() const = 0;
};

class ZVAnimatorPanelInterface : public ZVPanelInterface {
public:

    // ---- Wiring made by the document ----
    virtual void setAnimationController(const std::shared_ptr<ZVAnimationListController>& list) = 0;
    // (setPathView and view, the panel placed in the window's bottom panel: ZVPanelInterface.)
    virtual ZVSliderTableViewInterface* tableView() const = 0;

    // ---- Settings kept in the document ----
    virtual void setSliderReferenceScaleValue(double value) = 0;
    virtual void setSecondTimePerCentimeter(double value) = 0;
    virtual std::int64_t timelineVisibleType() const = 0;
    virtual void setTimelineVisibleType(std::int64_t type) = 0;

    // ---- Menu actions forwarded by the document ----
    virtual void selectAll() = 0;
    virtual void handleAddKeytimeAtPlayhead() = 0;
    virtual void setTimelineVisibleAll() = 0;
    virtual void setTimelineVisibleExceptEmpty() = 0;
    virtual void setTimelineVisibleSelection() = 0;
    // The time of the next (previous) keyframe after (before) the current time in the current
    // animation.
    virtual double nextKeytimeOfCurrentTimeAndAnimation() const = 0;
    virtual double prevKeytimeOfCurrentTimeAndAnimation() const = 0;

    // ---- What the canvas asks ----
    virtual void keyDown(const ui::Event& event) = 0;
    // The "Add Timeline" submenu of the layer's animatable properties not yet animated, or
    // null. The caller owns the menu.
    virtual QMenu* subMenuKeypathsForPathGroup(const std::shared_ptr<PMPathGroup>& layer) = 0;
    virtual std::shared_ptr<PMPathGroup> thefocusedPathGroup() const = 0;
    virtual std::vector<std::shared_ptr<ZVKeyPathTimeline>> theSelectedTimelines() const = 0;
    // YES while a context menu opened from the canvas shows (cleared after 10 s or by NO).
    virtual void setEventFromContextMenuInPathView(bool fromCanvas) = 0;
};
