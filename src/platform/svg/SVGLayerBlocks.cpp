#include "platform/svg/SVGLayerBlocks.h"

#include <mutex>
#include <vector>

// Both do nothing unless the address sanitizer is built in.
#include <sanitizer/asan_interface.h>

namespace svg {

namespace {

// The memory of the blocks given up, shared by the threads that read and those that free the
// layers. Never destroyed: layers may be freed after the statics are.
struct SpareBlocks {
    std::mutex mutex;
    std::vector<void*> memory;
};

SpareBlocks& spareBlocks() {
    static auto* spare = new SpareBlocks;
    return *spare;
}

void giveUp(LayerBlocks::Block* block) {
    block->~Block();
    SpareBlocks& spare = spareBlocks();
    {
        const std::lock_guard lock(spare.mutex);
        if (spare.memory.size() < LayerBlocks::kMaxSpareBlocks) {
            spare.memory.push_back(block);
            // Out of bounds to the address sanitizer until handed out again, so that a layer
            // used after its block was given up is still caught.
            ASAN_POISON_MEMORY_REGION(block, sizeof(LayerBlocks::Block));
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
        if (!spare.memory.empty()) {
            memory = spare.memory.back();
            spare.memory.pop_back();
        }
    }
    if (memory)
        ASAN_UNPOISON_MEMORY_REGION(memory, sizeof(Block));
    else
        memory = ::operator new(sizeof(Block));
    return new (memory) Block;
}

void LayerBlocks::release(Block* block, std::int64_t count) {
    // Acquire and release: whoever gives the block up sees every layer's end before it.
    if (block->balance.fetch_sub(count, std::memory_order_acq_rel) == count)
        giveUp(block);
}

} // namespace svg
