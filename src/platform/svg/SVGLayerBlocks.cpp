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

void LayerBlocks::release(Block* block, std::int64_t count) {
    // Acquire and release: whoever gives the block up sees every layer's end before it.
    if (block->balance.fetch_sub(count, std::memory_order_acq_rel) == count)
        giveUp(block);
}

} // namespace svg
