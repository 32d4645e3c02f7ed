#pragma once
// Memory for the layers one read makes, and for their shapes' paths, taken from blocks rather
// than one heap allocation per layer. A layer is larger than the sizes the heap keeps ready,
// so each of the thousands a drawing makes would otherwise cost a search of the heap's bins to
// make and to free; a drawing's thousands of paths, all made before any is freed, find the
// heap's ready pieces spent as well.
//
// Each layer (with its shared count), path or list of a path's points lies in one block; a
// block is given up when the reader has moved on from it and the last thing in it is gone. A
// layer or path kept long after the rest of its tree keeps its block alive too, so blocks are
// small.
//
// A block given up is kept for the next read, up to a bound, rather than returned to the heap.
// The layers of one drawing are freed together, so their blocks left the heap with a free
// stretch at its top large enough to be handed back to the system; the next read then took
// every page of it again, each at the cost of a page fault: for a drawing of a thousand
// elements, a tenth of the time of the whole read.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <new>

namespace svg {

class LayerBlocks {
public:
    struct Block {
        static constexpr std::size_t kSize = std::size_t(64) << 10;
        // The most one layer or path list takes of a block; a larger one takes the heap's memory.
        static constexpr std::size_t kLargestPiece = kSize / 4;
        // Stands for the reader's own hold on the block while it places layers there: far more
        // than the layers a block can hold.
        static constexpr std::int64_t kReaderHold = std::int64_t(1) << 40;
        alignas(std::max_align_t) std::byte bytes[kSize];
        std::size_t used = 0;
        // Layers placed here: counted by the reader alone, without an atomic operation.
        std::int64_t placed = 0;
        // kReaderHold less the layers freed, until the reader lets go; then the layers placed
        // and not yet freed. Whoever brings it to zero gives the block up. Counting this way,
        // a layer costs one atomic operation (when it is freed) where a shared count of the
        // block cost several for each copy of the allocator that making a layer takes.
        std::atomic<std::int64_t> balance{kReaderHold};
        Block() {}  // the bytes are left as they are: each layer constructs its own
    };

    LayerBlocks() = default;
    LayerBlocks(const LayerBlocks&) = delete;
    LayerBlocks& operator=(const LayerBlocks&) = delete;
    ~LayerBlocks() { letGo(); }

    // Makes a T (constructed with `args`) in the current block, or in a new one when the
    // current block has no room for it.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        // Room for the object, its shared count and the allocator the count keeps.
        constexpr std::size_t need = sizeof(T) + 64;
        if constexpr (need > Block::kLargestPiece) {
            return std::make_shared<T>(std::forward<Args>(args)...);
        } else {
            makeRoom(need);
            return std::allocate_shared<T>(Allocator<T>(block_), std::forward<Args>(args)...);
        }
    }

    template <class T>
    struct Allocator {
        using value_type = T;
        Block* block;
        explicit Allocator(Block* b) : block(b) {}
        template <class U>
        Allocator(const Allocator<U>& other) : block(other.block) {}

        // Called on the reader's thread only, while the reader holds the block.
        T* allocate(std::size_t n) {
            const std::size_t align = alignof(T) < alignof(std::max_align_t) ? alignof(std::max_align_t) : alignof(T);
            const std::size_t start = (block->used + align - 1) / align * align;
            const std::size_t bytes = n * sizeof(T);
            if (start + bytes > Block::kSize)
                throw std::bad_alloc();  // `make` leaves room, so this is never reached
            block->used = start + bytes;
            ++block->placed;
            return reinterpret_cast<T*>(block->bytes + start);
        }
        // The memory goes back with its block, on whichever thread frees the last layer.
        void deallocate(T*, std::size_t) noexcept { release(block, 1); }

        template <class U>
        bool operator==(const Allocator<U>& other) const {
            return block == other.block;
        }
    };

    // Blocks kept for the next read at most: 16 MB, which hold the layers of a drawing of ten
    // thousand elements.
    static constexpr std::size_t kMaxSpareBlocks = 256;
    // Blocks kept past those while reads follow one another, at most: 256 MB more, the layers
    // of a drawing of some 200,000 elements. They go back to the heap once no block has been
    // taken for kSurplusKept. Given back at once, the blocks of a large drawing left a free
    // stretch at the heap's top, which the heap handed back to the system; reading a large
    // drawing again then took each of their pages anew, at the cost of a page fault apiece
    // (a drawing of 100,000 elements read in up to twice its time).
    static constexpr std::size_t kMaxSurplusBlocks = 4096;
    static constexpr std::chrono::milliseconds kSurplusKept{1000};
    // How long the surplus outlasts the last block taken: kSurplusKept unless a test, which
    // cannot know how long a read takes on a loaded machine, holds it longer or shorter.
    static void setSurplusKept(std::chrono::milliseconds kept);
    // The blocks kept now, surplus included.
    static std::size_t keptBlocks();

    // Room for `bytes` in the current block (or a new one), aligned for any type and headed by
    // a pointer to its block, for PathMemory; null when it is more than a block takes, or once
    // the read has made kMostPathBlocks blocks.
    void* placeHeaded(std::size_t bytes);
    // Past this many blocks, as many as are kept while reads follow one another, a read's
    // paths take the heap's memory: blocks past those go back to the heap when freed, which
    // hands them back to the system, and a large drawing read again would take every page of
    // its paths anew. Within them, a path's lists cost no search of the heap to make or free,
    // and leave no small pieces among the blocks that keep the heap from handing them back
    // once the surplus goes.
    static constexpr int kMostPathBlocks = int(kMaxSpareBlocks + kMaxSurplusBlocks);
    static constexpr std::size_t kHeader = alignof(std::max_align_t);

private:
    friend class PathMemory;
    // Makes the current block one with `bytes` free past what it has used, counting the blocks
    // the read has made.
    void makeRoom(std::size_t bytes) {
        if (block_ && block_->used + bytes <= Block::kSize)
            return;
        letGo();
        block_ = newBlock();
        ++blocksMade_;
    }
    // A block from those kept, or a new one.
    static Block* newBlock();
    // Takes `count` from the block's balance; the one that brings it to zero gives the block
    // up (kept while fewer than kMaxSpareBlocks are).
    static void release(Block* block, std::int64_t count);
    // The reader's hold on the current block ends: the block goes when its layers have.
    void letGo() {
        if (block_)
            release(block_, Block::kReaderHold - block_->placed);
        block_ = nullptr;
    }

    Block* block_ = nullptr;
    int blocksMade_ = 0;
};

// The memory of the point and element lists of the paths a read makes: from the reader's
// blocks while a read on the same thread has said so (see Scope), from the heap otherwise. A
// shape's path is made and freed with its layer; from the heap its three lists cost more to
// make and free than anything else in the shape but the layer itself.
//
// Lists keep a pointer to the resource for as long as they live, and may grow or be freed
// long after the read, on any thread: there is one resource, never destroyed, and each piece
// of memory it gives is headed by the block it lies in (null for the heap).
class PathMemory final : public std::pmr::memory_resource {
public:
    static PathMemory* instance();

    // While a scope lives, lists made through the resource on this thread take their memory
    // from `blocks`.
    class Scope {
    public:
        explicit Scope(LayerBlocks& blocks);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LayerBlocks* previous_;
    };

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

} // namespace svg
