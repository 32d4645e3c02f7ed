#pragma once
// ZVAnimatorTableRow: one row of the timeline panel's two tables (names and timeline), which
// show one list of rows. A row is a plain record made at every rebuild: it links its layer,
// timeline, animation, header row and cells weakly, so a row never keeps any of them alive;
// only the "All" row owns something, the main timeline it stands for.
#include <cstdint>
#include <memory>

class ZVAnimation;
class ZVAnimMainSliderCell;
class ZVAnimSliderCell;
class ZVKeyPathTimeline;
class ZVPathGroup;

class ZVAnimatorTableRow {
public:
    // A row of `type` (ZVSliderCellType: 0 key path, 1 layer header, 2 "All", 3 timing).
    static std::shared_ptr<ZVAnimatorTableRow> keypathRowWithPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                       const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                                       std::int32_t type = 0);
    // The "All" row: a new main timeline over the animation, owned by the row, whose owner
    // layer is that of the animation's first timeline.
    static std::shared_ptr<ZVAnimatorTableRow> keypathRowMainTimelineWithAnimation(const std::shared_ptr<ZVAnimation>& animation);
    static std::shared_ptr<ZVAnimatorTableRow> mainRowWithPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                    std::int32_t type = 0);

    std::int32_t objectType() const { return objectType_; }
    void setObjectType(std::int32_t type) { objectType_ = type; }
    std::int32_t rowType() const { return rowType_; }
    void setRowType(std::int32_t type) { rowType_ = type; }
    std::shared_ptr<ZVPathGroup> pathGroup() const { return pathGroup_.lock(); }
    void setPathGroup(const std::shared_ptr<ZVPathGroup>& layer) { pathGroup_ = layer; }
    // The main timeline for the "All" row, the linked timeline for every other.
    std::shared_ptr<ZVKeyPathTimeline> timeline() const;
    void setTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) { timeline_ = timeline; }
    std::shared_ptr<ZVAnimation> animation() const { return animation_.lock(); }
    void setAnimation(const std::shared_ptr<ZVAnimation>& animation) { animation_ = animation; }
    std::shared_ptr<ZVAnimatorTableRow> groupRow() const { return groupRow_.lock(); }
    void setGroupRow(const std::shared_ptr<ZVAnimatorTableRow>& row) { groupRow_ = row; }
    std::shared_ptr<ZVAnimSliderCell> cell() const { return cell_.lock(); }
    void setCell(const std::shared_ptr<ZVAnimSliderCell>& cell) { cell_ = cell; }
    std::shared_ptr<ZVAnimMainSliderCell> mainCell() const { return mainCell_.lock(); }
    void setMainCell(const std::shared_ptr<ZVAnimMainSliderCell>& cell) { mainCell_ = cell; }
    std::int64_t tempPathGroupIndex() const { return tempPathGroupIndex_; }
    void setTempPathGroupIndex(std::int64_t index) { tempPathGroupIndex_ = index; }

private:
    std::shared_ptr<ZVKeyPathTimeline> theTimeline_;
    std::int32_t objectType_ = 0;
    std::int32_t rowType_ = 0;
    std::weak_ptr<ZVPathGroup> pathGroup_;
    std::weak_ptr<ZVKeyPathTimeline> timeline_;
    std::weak_ptr<ZVAnimation> animation_;
    std::weak_ptr<ZVAnimatorTableRow> groupRow_;
    std::weak_ptr<ZVAnimSliderCell> cell_;
    std::weak_ptr<ZVAnimMainSliderCell> mainCell_;
    std::int64_t tempPathGroupIndex_ = 0;
};
