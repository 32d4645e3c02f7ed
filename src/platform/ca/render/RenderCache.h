#pragma once
// What the renderer keeps between frames: converted and stroked paths, laid-out text,
// premultiplied and tinted images. Keys are content hashes, so a changed model value simply
// misses; entries unused for a few frames are dropped. Safe to use from several threads
// (export renders frames in parallel). Cached paths are never modified after insertion, so
// painting threads may copy them freely.
#include "platform/ca/render/Renderer.h"

#include <QImage>
#include <QPainterPath>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace ca {

namespace render {

struct CachedPath {
    std::shared_ptr<const QPainterPath> path;
    QRectF bounds;
};

// Incremental 64-bit hash for cache keys.
class KeyHasher {
public:
    KeyHasher& add(std::uint64_t v);
    KeyHasher& add(double v);
    KeyHasher& add(const QString& s);
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

} // namespace render

struct Renderer::Caches {
    // Answers the cached path for `key`, making it with `make` on a miss.
    render::CachedPath path(std::uint64_t key, const std::function<QPainterPath()>& make);
    QImage image(std::uint64_t key, const std::function<QImage()>& make);
    // The content key of a model path, remembered per path object: paths are replaced, not
    // edited in place, when a layer's path changes. The entry holds the path, so its address
    // cannot be reused while remembered.
    std::uint64_t pathKey(const PathRef& path, const std::function<std::uint64_t()>& compute);
    // Brackets a frame; at its end, entries unused for several frames go.
    void beginFrame();
    void endFrame();
    void clear();

    // Once-per-renderer log of a budget overrun.
    void reportOverBudget(const char* what);

    std::mutex statsMutex;
    RenderStats stats;
    bool enabled = true;

private:
    // Lookups share the lock (every layer of every frame asks, from many threads at once);
    // only insertions and pruning take it alone, so `used` is updated atomically.
    template <class T>
    struct Entry {
        Entry(T v, std::uint64_t frame) : value(std::move(v)), used(frame) {}
        T value;
        std::atomic<std::uint64_t> used;
    };
    // Marks an entry used in the current frame.
    void touch(std::atomic<std::uint64_t>& used) const;
    std::shared_mutex mutex_;
    std::unordered_map<std::uint64_t, Entry<render::CachedPath>> paths_;
    std::unordered_map<std::uint64_t, Entry<QImage>> images_;
    std::unordered_map<const void*, Entry<std::pair<PathRef, std::uint64_t>>> pathKeys_;
    std::atomic<std::uint64_t> frame_{0};
    std::atomic<int> inFlight_{0};
    std::atomic<int> peakInFlight_{1};
    std::atomic<bool> logged_{false};
};

} // namespace ca
