/*
 * Builds the row records by three routes and resolves a row's timeline again on request. Each
 * factory fills in only the links its kind of row needs and leaves the others empty. The type code
 * stored at creation later decides which of two timeline members timeline() reads.
 */
#include "timeline/ZVAnimatorTableRow.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVMainTimeline.h"
#include "layers/ZVPathGroup.h"

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::keypathRowWithPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                                const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                                                std::int32_t type) {
    auto row = std::make_shared<ZVAnimatorTableRow>();
    row->pathGroup_ = layer;
    row->timeline_ = timeline;
    row->objectType_ = type;
    return row;
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::keypathRowMainTimelineWithAnimation(
    const std::shared_ptr<ZVAnimation>& animation) {
    auto row = std::make_shared<ZVAnimatorTableRow>();
    row->objectType_ = 2;
    row->animation_ = animation;
    std::shared_ptr<ZVMainTimeline> main = ZVMainTimeline::make();
    main->setZvAnimation(animation);
    // With a null animation, no timelines or a null first entry, the main timeline is given no
    // owner layer here.
    if (animation && !animation->timelines().empty() && animation->timelines().front())
        main->setOwnerPathGroup(animation->timelines().front()->ownerPathGroup());
    // This member is a strong pointer: a weak link alone would not keep the new timeline alive
    // after the return.
    row->theTimeline_ = main;
    return row;
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::mainRowWithPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                             std::int32_t type) {
    auto row = std::make_shared<ZVAnimatorTableRow>();
    row->pathGroup_ = layer;
    row->objectType_ = type;
    return row;
}

std::shared_ptr<ZVKeyPathTimeline> ZVAnimatorTableRow::timeline() const {
    // Only the type code is tested, so changing a row's type to or from 2 also switches which
    // member is read. The weak link gives null once its timeline is gone.
    return objectType_ == 2 ? theTimeline_ : timeline_.lock();
}
