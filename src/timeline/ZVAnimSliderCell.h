#pragma once
// ZVAnimSliderCell: the cell of one timeline row. It shows one key-path timeline of one layer
// on the time axis (x = t / secondPerPoint + 8): a dark bar per keyframe attribute, a handle
// per keytime with a mark of the value there, and transient marks in layers above the drawing
// (selection outline, repeat arrow with its count, the cannot-change blink, binding-drop
// marks). It hit-tests presses, selects attributes and keytimes, adds and removes keytimes,
// and hands everything that concerns more than its row to its delegate, the timeline panel.
//
// The cell holds its timeline, layer and attributes weakly: a timeline destroyed while shown
// leaves the cell empty. It follows the timeline's first attribute (repeat count, selected
// keytime, times, animation type), the timeline's destruction and the canvas's selected
// attribute; the observations move with the timeline when a reused cell gets another one.
#include "platform/ns/NotificationCenter.h"
#include "platform/ui/Popover.h"
#include "timeline/ZVTableCellView.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class ZVAnimSliderCell;
class ZVKeyFrameAttribute;
class ZVKeyPathTimeline;
class ZVPathGroup;
class ZVPathShapeLayer;
namespace ca {
class Layer;
class ShapeLayer;
class TextLayer;
} // namespace ca

// The kind of a timeline row.
enum ZVSliderCellType : std::int32_t {
    ZVSliderCellTypeKeypath = 0,
    ZVSliderCellTypeLayer = 1,
    ZVSliderCellTypeAll = 2,
    ZVSliderCellTypeTiming = 3,
};

inline const QString kZVAnimSliderKeyframeSelectedNotification = QStringLiteral("ZVAnimSliderKeyframeSelectedNotification");
inline const QString kZVAnimSliderKeyframeDeselectedNotification =
    QStringLiteral("ZVAnimSliderKeyframeDeselectedNotification");
inline const QString kZVWillDragConnectorNotification = QStringLiteral("willDragConnector");
inline const QString kZVDidDragConnectorNotification = QStringLiteral("didDragConnector");

// How a row cell hands its presses to the panel (every call optional).
class ZVAnimSliderCellDelegate {
public:
    virtual ~ZVAnimSliderCellDelegate() = default;
    virtual void animSliderCellDidSelectKeyframeAttribute(ZVAnimSliderCell& cell,
                                                          const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                                          std::int64_t keyTimeIndex) {
        (void)cell, (void)attribute, (void)keyTimeIndex;
    }
    virtual void animSliderCellTimelineDidSelected(ZVAnimSliderCell& cell, const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                   std::int64_t keyTimeIndex, bool selected) {
        (void)cell, (void)timeline, (void)keyTimeIndex, (void)selected;
    }
    virtual void animSliderCellHandleOffsetForTimeline(ZVAnimSliderCell& cell,
                                                       const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                       const ui::Event& event) {
        (void)cell, (void)timeline, (void)event;
    }
    virtual void animSliderCellHandleSetTimeForKeytimeIndex(ZVAnimSliderCell& cell, std::int64_t keytimeIndex,
                                                            const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                            const ui::Event& event) {
        (void)cell, (void)keytimeIndex, (void)timeline, (void)event;
    }
    virtual bool animSliderCellHandleRightMouse(ZVAnimSliderCell& cell, const ui::Event& event,
                                                const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                                std::int64_t keytimeIndex) {
        (void)cell, (void)event, (void)attribute, (void)keytimeIndex;
        return false;
    }
};

class ZVAnimSliderCell : public ZVTableCellView {
    NS_DECLARE_CLASS(ZVAnimSliderCell)
public:
    static inline const QString kIdentifier = QStringLiteral("sliderCell");
    static constexpr std::int64_t kNotFound = ns::NotFound;

    ZVAnimSliderCell();
    ~ZVAnimSliderCell() override;
    // A cell as the table's interface file makes it: observing its notifications.
    static std::shared_ptr<ZVAnimSliderCell> make(const QString& identifier = kIdentifier);
    // Starts the cell's notification observers (once; make does it).
    void awakeFromNib();

    // ---- Properties ----
    ZVSliderCellType cellType() const { return cellType_; }
    void setCellType(ZVSliderCellType type) { cellType_ = type; }
    std::shared_ptr<ZVAnimSliderCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZVAnimSliderCellDelegate>& d) { delegate_ = d; }
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    std::shared_ptr<ZVPathGroup> pathGroup() const { return pathGroup_.lock(); }
    void setPathGroup(const std::shared_ptr<ZVPathGroup>& layer) { pathGroup_ = layer; }
    std::shared_ptr<ZVKeyPathTimeline> timeline() const { return timeline_.lock(); }
    // Re-attaches the observations to the new timeline and refreshes from it.
    void setTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    std::shared_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute() const { return selectedKeyframeAttribute_.lock(); }
    void setSelectedKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);
    // Held for the panel; the cell does not use it.
    ui::Popover* timelineInspectorPopover() const { return timelineInspectorPopover_.data(); }
    void setTimelineInspectorPopover(ui::Popover* popover) { timelineInspectorPopover_ = popover; }
    double maxTime() const { return maxTime_; }
    void setMaxTime(double t) { maxTime_ = t; }
    std::int64_t selectedKeytimeIndex() const { return selectedKeytimeIndex_; }
    void setSelectedKeytimeIndex(std::int64_t index);
    int mouseEnterType() const { return mouseEnterType_; }
    std::int64_t lastClickedKeytimeIndex() const { return lastClickedKeytimeIndex_; }
    double lastClickedTime() const { return lastClickedTime_; }

    // ---- Layers of the transient marks (made on first use) ----
    std::shared_ptr<ca::ShapeLayer> highlightLayer();
    std::shared_ptr<ca::Layer> attrHighlightLayer();
    std::shared_ptr<ca::ShapeLayer> cannotChangeValueLayer();
    std::shared_ptr<ZVPathShapeLayer> repeatCountLayer();
    std::shared_ptr<ca::TextLayer> repeatCountTextLayer();
    std::shared_ptr<ca::ShapeLayer> bindHighlightLayer();
    bool hasRepeatCountLayer() const { return repeatCountLayer_ != nullptr; }
    bool hasAttrHighlightLayer() const { return attrHighlightLayer_ != nullptr; }

    // ---- Geometry (cell coordinates) ----
    double secondPerPoint() const;
    double timeForLocation(cg::Point p) const;
    double xLocationAtTime(double t) const;
    double timeOffsetForPointDisplacement(cg::Point p) const;
    std::vector<double> xLocationsForTimes(const std::vector<double>& times) const;
    cg::Rect rectForSliderFromTime(double from, double to) const;
    virtual cg::Rect rectForKeyframeAttribute(const ZVKeyFrameAttribute& attribute) const;
    cg::Rect rectForFirstKeyframeAttribute() const;
    cg::Rect frameForKeytimeAtIndex(std::int64_t index, const ZVKeyFrameAttribute& attribute) const;
    static double keyframeOutsetForKeyframe(const ZVKeyFrameAttribute& attribute);
    ZVTableCellView* mainCell() const;

    // ---- Marks ----
    virtual void updateHighlightAttribute();
    void updateRepeatLayerCount();
    void updateRepeatCountLayerCount(std::int64_t n);
    void hideCannotChangeValueLayer();
    void updateDisplay() override;
    // The first attribute's repeat count as the indicator counts it: truncated, −1 when
    // infinite.
    std::int64_t repeatCountOfFirstAttribute() const;

    // ---- Drawing ----
    void drawRect(QPainter& painter, const cg::Rect& dirty) override;
    // The text of a number's value mark (".5" for 0.5).
    static QString valueMarkText(double value);

    // ---- Hit tests ----
    std::shared_ptr<ZVKeyFrameAttribute> keyframeAttributeAtPoint(cg::Point p) const;
    std::int64_t keytimeIndexAtPoint(cg::Point p, const ZVKeyFrameAttribute* attribute) const;
    bool firstAttributeIntersectRect(const cg::Rect& r) const;
    bool checkAndHandleKeyframeTimeHandle(const ui::Event& event, const std::shared_ptr<ZVKeyFrameAttribute>& attribute);

    // ---- Selection ----
    void selectAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);
    void setFirstKeyframeAttributeAsSelected();
    void selectFirstAttrWithoutNotification(bool select);
    void deselectAllKeyframe();
    std::int64_t theSelectedKeytimeIndex() const { return selectedKeytimeIndex_; }

    // ---- Keytime actions ----
    void addKeyHere();
    void removeKey();
    void addKeyAtClicked();

    // ---- Events ----
    bool mouseDown(const ui::Event& event) override;
    bool rightMouseDown(const ui::Event& event) override;
    void handleMouseDoubleClicked(const ui::Event& event);
    void prepareForReuse() override;
    // The row cell tracks the pointer over it (it takes no action of its own on it).
    bool tracksMouse() const override { return true; }

    // ---- Notification handlers ----
    void keyframeDeselected(const ns::Notification& n);
    void keyframeValueCannotChange(const ns::Notification& n);
    void willDragConnector(const ns::Notification& n);
    void didDragConnector(const ns::Notification& n);

protected:
    virtual void drawKeyframeHandle(QPainter& painter, std::int64_t index, const ZVKeyFrameAttribute& attribute,
                                    bool selected);

private:
    std::shared_ptr<ZVAnimSliderCell> self() {
        return std::static_pointer_cast<ZVAnimSliderCell>(shared_from_this());
    }
    void observeTimeline();
    void firstAttributeSelectedKeytimeChanged();
    void firstAttributeTimeChanged();
    void canvasSelectionChanged();
    void timelineWillBeDestroyed();
    void postSelectedNotification();
    void postDeselectedNotification();
    ns::Value windowValue() const;
    void addKeyAtTime(double t, bool select, bool report);

    ZVSliderCellType cellType_ = ZVSliderCellTypeKeypath;
    std::weak_ptr<ZVAnimSliderCellDelegate> delegate_;
    QString title_;
    std::weak_ptr<ZVPathGroup> pathGroup_;
    std::weak_ptr<ZVKeyPathTimeline> timeline_;
    std::weak_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute_;
    QPointer<ui::Popover> timelineInspectorPopover_;
    double maxTime_ = 10.0;
    std::int64_t selectedKeytimeIndex_ = 0;
    int mouseEnterType_ = 0;
    std::int64_t lastClickedKeytimeIndex_ = kNotFound;
    double lastClickedTime_ = 0;
    double prevKeytime_ = 0;

    std::shared_ptr<ca::ShapeLayer> highlightLayer_;
    std::shared_ptr<ca::Layer> attrHighlightLayer_;
    std::shared_ptr<ca::ShapeLayer> cannotChangeValueLayer_;
    std::shared_ptr<ZVPathShapeLayer> repeatCountLayer_;
    std::shared_ptr<ca::TextLayer> repeatCountTextLayer_;
    std::shared_ptr<ca::ShapeLayer> bindHighlightLayer_;

    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
    std::vector<ns::NotificationCenter::Token> tokens_;
};
