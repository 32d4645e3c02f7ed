#pragma once
// ZVAnimMainSliderCell: the cell of the names table. A key-path row shows the key path's
// title (with a help text for the common key paths), a layer header row the layer's name with
// a button at its right end that adds key paths — or, for a locked layer, offers to unlock
// it — the "All" row the animation's title, a timing row its title.
//
// A press moves the keyboard focus to the timeline, tells the delegate (the timeline panel)
// which area was hit, and selects the row's first keyframe attribute through the timeline
// table's cell of the same timeline (except on the add button, which opens a menu). A double
// click scrolls the row's span into view; a right press asks the delegate for a menu.
#include "timeline/ZVAnimSliderCell.h"
#include "timeline/ZVTableCellView.h"

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>

class ZVAnimMainSliderCell;
class ZVKeyPathTimeline;

// Where a press in a layer header cell landed.
enum ZVMainCellAreaType : std::int32_t {
    ZVMainCellAreaNone = 0,
    ZVMainCellAreaAddKeypath = 1,
    ZVMainCellAreaAddKeypathLocked = 2,
    ZVMainCellAreaCollapse = 3,
};

// How a name cell hands its presses to the panel (every call optional).
class ZVAnimMainSliderCellDelegate {
public:
    virtual ~ZVAnimMainSliderCellDelegate() = default;
    virtual void animMainSliderCellHandleMouseUp(ZVAnimMainSliderCell& cell, const ui::Event& event,
                                                 ZVMainCellAreaType area) {
        (void)cell, (void)event, (void)area;
    }
    virtual void animMainSliderCellHandleRightMouse(ZVAnimMainSliderCell& cell, const ui::Event& event) {
        (void)cell, (void)event;
    }
    virtual void animMainSliderCellHandleShowTiming(ZVAnimMainSliderCell& cell) { (void)cell; }
};

class ZVAnimMainSliderCell : public ZVTableCellView {
    NS_DECLARE_CLASS(ZVAnimMainSliderCell)
public:
    static inline const QString kGroupIdentifier = QStringLiteral("groupMainCell");
    static inline const QString kIdentifier = QStringLiteral("mainCell");
    static inline const QString kAddButtonImage = QStringLiteral("addButton");
    static inline const QString kLockImage = QStringLiteral("lockTimeline");

    ZVAnimMainSliderCell();
    ~ZVAnimMainSliderCell() override;
    static std::shared_ptr<ZVAnimMainSliderCell> make(const QString& identifier = kIdentifier);

    // The help text of a key path ("" for none).
    static QString toolTipForKeypath(const QString& keypath);

    // ---- Properties ----
    // The layer's collapse state, as the panel gave it (the collapse strip toggles it).
    bool collapsed() const { return storedCollapsed_; }
    void setCollapsed(bool collapsed) { storedCollapsed_ = collapsed; }
    ZVSliderCellType cellType() const { return cellType_; }
    void setCellType(ZVSliderCellType type);
    std::shared_ptr<ZVAnimMainSliderCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZVAnimMainSliderCellDelegate>& d) { delegate_ = d; }
    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    std::shared_ptr<ZVKeyPathTimeline> ownerTimeline() const { return ownerTimeline_.lock(); }
    // Also sets the help text of the timeline's key path, and follows the timeline's
    // destruction (which empties the cell).
    void setOwnerTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    QString toolTip() const override { return toolTip_; }

    // ---- Geometry (cell coordinates) ----
    cg::Rect addKeypathRect() const;
    cg::Rect collapseRect() const;
    // The timing button of a key-path row, where a header row has its add button: it opens and
    // closes the row's timing curve.
    cg::Rect timingButtonRect() const { return addKeypathRect(); }
    // The area a point of the cell lies in (the collapse strip wins over the button).
    ZVMainCellAreaType areaAtPoint(cg::Point p) const;

    // ---- Appearance ----
    QColor mainCellPropertyColor() const;
    QColor textColor() const;
    const QFont& font() const { return font_; }
    // The title as drawn (first character capitalised).
    QString displayedTitle() const;
    void drawRect(QPainter& painter, const cg::Rect& dirty) override;

    // ---- Table and focus ----
    ZVSliderTableView* keypathTableView() const { return tableView(); }
    // The timeline table's loaded cell of the same timeline; null when none is loaded.
    std::shared_ptr<ZVAnimSliderCell> keypathCell() const;
    void makeAsFirstResponder();
    void setAsFirstResponder();
    void showTimingFunction();

    // ---- Events ----
    bool mouseDown(const ui::Event& event) override;
    bool rightMouseDown(const ui::Event& event) override;
    void prepareForReuse() override;

private:
    bool ownerLayerLocked() const;
    void updateFont();

    ZVSliderCellType cellType_ = ZVSliderCellTypeKeypath;
    bool storedCollapsed_ = false;
    std::weak_ptr<ZVAnimMainSliderCellDelegate> delegate_;
    QString title_;
    QString toolTip_;
    std::weak_ptr<ZVKeyPathTimeline> ownerTimeline_;
    std::shared_ptr<ns::Object::Observation> destroyedObservation_;
    QFont font_;
};
