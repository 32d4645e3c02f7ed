#include "timeline/ZVAnimatorTableRow.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVMainTimeline.h"
#include "layers/ZVPathGroup.h"

#include <cstddef>
#include <functional>
#include <new>

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::keypathRowWithPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                                const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                                                std::int32_t type) {
    return filled(std::make_shared<ZVAnimatorTableRow>(), layer, timeline, type);
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::filled(std::shared_ptr<ZVAnimatorTableRow> row,
                                                               const std::shared_ptr<ZVPathGroup>& layer,
                                                               const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                               std::int32_t type) {
    row->pathGroup_ = layer;
    row->timeline_ = timeline;
    row->objectType_ = type;
    return row;
}

// The block's memory, handed out in order; what does not fit comes from the heap.
struct ZVAnimatorTableRow::Block::Arena {
    std::unique_ptr<std::byte[]> memory;
    std::size_t size = 0;
    std::size_t used = 0;

    void* allocate(std::size_t bytes, std::size_t alignment) {
        const std::size_t start = (used + alignment - 1) / alignment * alignment;
        if (alignment <= alignof(std::max_align_t) && start + bytes <= size) {
            used = start + bytes;
            return memory.get() + start;
        }
        return ::operator new(bytes);
    }
    void deallocate(void* p) noexcept {
        const std::less<const void*> before;
        if (before(p, memory.get()) || !before(p, memory.get() + size))
            ::operator delete(p);
    }
};

namespace {
template <class T>
struct ArenaAllocator {
    using value_type = T;
    std::shared_ptr<ZVAnimatorTableRow::Block::Arena> arena;

    explicit ArenaAllocator(std::shared_ptr<ZVAnimatorTableRow::Block::Arena> a) : arena(std::move(a)) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& other) : arena(other.arena) {}
    T* allocate(std::size_t n) { return static_cast<T*>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t) noexcept { arena->deallocate(p); }
    template <class U>
    bool operator==(const ArenaAllocator<U>& other) const { return arena == other.arena; }
};
} // namespace

ZVAnimatorTableRow::Block::Block(std::size_t rows) : arena_(std::make_shared<Arena>()) {
    // A row with its counts and the allocator's reference, rounded up for alignment.
    constexpr std::size_t kPerRow = (sizeof(ZVAnimatorTableRow) + 64 + alignof(std::max_align_t) - 1) /
                                    alignof(std::max_align_t) * alignof(std::max_align_t);
    arena_->size = rows * kPerRow;
    arena_->memory.reset(new std::byte[arena_->size]);
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::Block::keypathRowWithPathGroup(
    const std::shared_ptr<ZVPathGroup>& layer, const std::shared_ptr<ZVKeyPathTimeline>& timeline, std::int32_t type) {
    return filled(std::allocate_shared<ZVAnimatorTableRow>(ArenaAllocator<ZVAnimatorTableRow>(arena_)), layer, timeline,
                  type);
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorTableRow::keypathRowMainTimelineWithAnimation(
    const std::shared_ptr<ZVAnimation>& animation) {
    auto row = std::make_shared<ZVAnimatorTableRow>();
    row->objectType_ = 2;
    row->animation_ = animation;
    std::shared_ptr<ZVMainTimeline> main = ZVMainTimeline::make();
    main->setZvAnimation(animation);
    if (animation && !animation->timelines().empty() && animation->timelines().front())
        main->setOwnerPathGroup(animation->timelines().front()->ownerPathGroup());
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
    return objectType_ == 2 ? theTimeline_ : timeline_.lock();
}
