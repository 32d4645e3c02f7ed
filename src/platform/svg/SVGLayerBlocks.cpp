#include "platform/svg/SVGLayerBlocks.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Both do nothing unless the address sanitizer is built in.
#include <sanitizer/asan_interface.h>

namespace svg {

namespace {

using Clock = std::chrono::steady_clock;

// The memory of the blocks given up, shared by the threads that read and those that free the
// layers. Never destroyed: layers may be freed after the statics are, and the thread that
// frees the surplus waits on it to the end.
struct SpareBlocks {
    std::mutex mutex;
    // Kept for good.
    std::vector<void*> memory;
    // Kept until no block has been taken for `surplusKept`.
    std::vector<void*> surplus;
    Clock::time_point lastTaken;
    std::chrono::milliseconds surplusKept = LayerBlocks::kSurplusKept;
    std::condition_variable surplusAdded;
    bool freeingSurplus = false;

    // Frees the surplus once reads have stopped taking blocks for a while.
    [[noreturn]] void freeSurplus() {
        std::unique_lock lock(mutex);
        for (;;) {
            surplusAdded.wait(lock, [this] { return !surplus.empty(); });
            const Clock::time_point due = lastTaken + surplusKept;
            if (Clock::now() < due) {
                surplusAdded.wait_until(lock, due);
                continue;
            }
            std::vector<void*> freed;
            freed.swap(surplus);
            lock.unlock();
            for (void* block : freed) {
                ASAN_UNPOISON_MEMORY_REGION(block, sizeof(LayerBlocks::Block));
                ::operator delete(block);
            }
            lock.lock();
        }
    }
};

SpareBlocks& spareBlocks() {
    static auto* spare = new SpareBlocks;
    return *spare;
}

// Whether the thread that frees the surplus runs (started here the first time). Without it no
// surplus is kept.
bool startFreeingSurplus(SpareBlocks& spare) {
    if (!spare.freeingSurplus) {
        try {
            std::thread([&spare] { spare.freeSurplus(); }).detach();
            spare.freeingSurplus = true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    return true;
}

void giveUp(LayerBlocks::Block* block) {
    block->~Block();
    SpareBlocks& spare = spareBlocks();
    // Out of bounds to the address sanitizer until handed out again, so that a layer used
    // after its block was given up is still caught.
    auto keep = [&](std::vector<void*>& list) {
        list.push_back(block);
        ASAN_POISON_MEMORY_REGION(block, sizeof(LayerBlocks::Block));
    };
    {
        const std::lock_guard lock(spare.mutex);
        if (spare.memory.size() < LayerBlocks::kMaxSpareBlocks) {
            keep(spare.memory);
            return;
        }
        if (spare.surplus.size() < LayerBlocks::kMaxSurplusBlocks && startFreeingSurplus(spare)) {
            keep(spare.surplus);
            if (spare.surplus.size() == 1)
                spare.surplusAdded.notify_one();
            return;
        }
    }
    ::operator delete(block);
}

} // namespace

LayerBlocks::Block* LayerBlocks::newBlock() {
    void* memory = nullptr;
    SpareBlocks& spare = spareBlocks();
    {
        const std::lock_guard lock(spare.mutex);
        spare.lastTaken = Clock::now();
        for (std::vector<void*>* list : {&spare.memory, &spare.surplus})
            if (!list->empty()) {
                memory = list->back();
                list->pop_back();
                break;
            }
    }
    if (memory)
        ASAN_UNPOISON_MEMORY_REGION(memory, sizeof(Block));
    else
        memory = ::operator new(sizeof(Block));
    return new (memory) Block;
}

namespace {

std::size_t roundUpToHeader(std::size_t bytes) {
    return (bytes + LayerBlocks::kHeader - 1) / LayerBlocks::kHeader * LayerBlocks::kHeader;
}

// Writes the block a piece lies in (null for the heap) at its head; the piece follows.
void* headed(std::byte* at, LayerBlocks::Block* block) {
    *reinterpret_cast<LayerBlocks::Block**>(at) = block;
    return at + LayerBlocks::kHeader;
}

thread_local LayerBlocks* tCurrentBlocks = nullptr;

} // namespace

void* LayerBlocks::placeHeaded(std::size_t bytes) {
    const std::size_t need = kHeader + roundUpToHeader(bytes);
    if (need > Block::kLargestPiece || blocksMade_ >= kMostPathBlocks)
        return nullptr;
    // Room for the piece wherever the used part ends, aligned.
    makeRoom(need + kHeader);
    const std::size_t start = roundUpToHeader(block_->used);
    block_->used = start + need;
    ++block_->placed;
    return headed(block_->bytes + start, block_);
}

PathMemory* PathMemory::instance() {
    // Never destroyed: lists may be freed after the statics are.
    static auto* memory = new PathMemory;
    return memory;
}

PathMemory::Scope::Scope(LayerBlocks& blocks) : previous_(tCurrentBlocks) { tCurrentBlocks = &blocks; }

PathMemory::Scope::~Scope() { tCurrentBlocks = previous_; }

void* PathMemory::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (alignment > LayerBlocks::kHeader)
        return ::operator new(bytes, std::align_val_t(alignment));
    if (tCurrentBlocks)
        if (void* p = tCurrentBlocks->placeHeaded(bytes))
            return p;
    return headed(static_cast<std::byte*>(::operator new(LayerBlocks::kHeader + bytes)), nullptr);
}

void PathMemory::do_deallocate(void* p, std::size_t, std::size_t alignment) {
    if (alignment > LayerBlocks::kHeader) {
        ::operator delete(p, std::align_val_t(alignment));
        return;
    }
    std::byte* at = static_cast<std::byte*>(p) - LayerBlocks::kHeader;
    if (LayerBlocks::Block* block = *reinterpret_cast<LayerBlocks::Block**>(at))
        LayerBlocks::release(block, 1);
    else
        ::operator delete(at);
}

void LayerBlocks::setSurplusKept(std::chrono::milliseconds kept) {
    SpareBlocks& spare = spareBlocks();
    const std::lock_guard lock(spare.mutex);
    spare.surplusKept = kept;
    // The thread that frees the surplus may be waiting for the time the old length gave.
    spare.surplusAdded.notify_one();
}

std::size_t LayerBlocks::keptBlocks() {
    SpareBlocks& spare = spareBlocks();
    const std::lock_guard lock(spare.mutex);
    return spare.memory.size() + spare.surplus.size();
}

void LayerBlocks::release(Block* block, std::int64_t count) {
    // Acquire and release: whoever gives the block up sees every layer's end before it.
    if (block->balance.fetch_sub(count, std::memory_order_acq_rel) == count)
        giveUp(block);
}

} // namespace svg
