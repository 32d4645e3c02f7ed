#include "platform/ca/render/RenderCache.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace ca {
namespace render {

KeyHasher& KeyHasher::add(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i) {
        h_ ^= (v >> (i * 8)) & 0xff;
        h_ *= 0x100000001b3ULL;
    }
    return *this;
}

KeyHasher& KeyHasher::add(double v)
{
    std::uint64_t bits = 0;
    if (v == 0) {
        v = 0; // one key for 0 and -0
    }
    std::memcpy(&bits, &v, sizeof bits);
    return add(bits);
}

KeyHasher& KeyHasher::add(const QString& s)
{
    add(std::uint64_t(s.size()));
    return add(std::uint64_t(qHash(s)));
}

} // namespace render

namespace {
constexpr std::uint64_t kKeepFrames = 3;
constexpr std::uint64_t kPruneEvery = 8;
constexpr size_t kMaxImages = 512;
} // namespace

void Renderer::Caches::touch(std::atomic<std::uint64_t>& used) const
{
    // Written only when it changes: threads that find the same entry then only read its line.
    const std::uint64_t frame = frame_.load(std::memory_order_relaxed);
    if (used.load(std::memory_order_relaxed) != frame) {
        used.store(frame, std::memory_order_relaxed);
    }
}

render::CachedPath Renderer::Caches::path(std::uint64_t key, const std::function<QPainterPath()>& make)
{
    if (enabled) {
        std::shared_lock lock(mutex_);
        auto it = paths_.find(key);
        if (it != paths_.end()) {
            touch(it->second.used);
            return it->second.value;
        }
    }
    auto made = std::make_shared<QPainterPath>(make());
    // Computed now, so later readers on other threads never fill the lazy bounds.
    render::CachedPath entry{made, made->boundingRect()};
    made->controlPointRect();
    if (enabled) {
        std::lock_guard lock(mutex_);
        paths_.try_emplace(key, entry, frame_.load(std::memory_order_relaxed));
    }
    return entry;
}

QImage Renderer::Caches::image(std::uint64_t key, const std::function<QImage()>& make)
{
    if (enabled) {
        std::shared_lock lock(mutex_);
        auto it = images_.find(key);
        if (it != images_.end()) {
            touch(it->second.used);
            return it->second.value;
        }
    }
    QImage made = make();
    if (enabled) {
        std::lock_guard lock(mutex_);
        if (images_.size() < kMaxImages) {
            images_.try_emplace(key, made, frame_.load(std::memory_order_relaxed));
        }
    }
    return made;
}

std::uint64_t Renderer::Caches::pathKey(const PathRef& path, const std::function<std::uint64_t()>& compute)
{
    if (!enabled) {
        return compute();
    }
    {
        std::shared_lock lock(mutex_);
        auto it = pathKeys_.find(path.get());
        if (it != pathKeys_.end()) {
            touch(it->second.used);
            return it->second.value.second;
        }
    }
    const std::uint64_t key = compute();
    std::lock_guard lock(mutex_);
    pathKeys_.try_emplace(path.get(), std::pair<PathRef, std::uint64_t>{path, key}, frame_.load(std::memory_order_relaxed));
    return key;
}

void Renderer::Caches::beginFrame()
{
    const int now = inFlight_.fetch_add(1, std::memory_order_relaxed) + 1;
    int peak = peakInFlight_.load(std::memory_order_relaxed);
    while (now > peak && !peakInFlight_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void Renderer::Caches::endFrame()
{
    inFlight_.fetch_sub(1, std::memory_order_relaxed);
    // Pruning takes the lock alone and walks every entry: done on every frame, it stalls the
    // other threads of a parallel export on each frame's end.
    const std::uint64_t frame = frame_.fetch_add(1, std::memory_order_relaxed) + 1;
    if (frame % kPruneEvery != 0) {
        return;
    }
    // Frames rendered side by side each count, so "unused for a few frames" is measured in
    // rounds of the frames in flight: otherwise an export would drop and remake every entry.
    const std::uint64_t keep = kKeepFrames * std::uint64_t(std::max(1, peakInFlight_.load(std::memory_order_relaxed)));
    std::lock_guard lock(mutex_);
    auto prune = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            if (frame - std::min(frame, it->second.used.load(std::memory_order_relaxed)) > keep) {
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    };
    prune(paths_);
    prune(images_);
    prune(pathKeys_);
}

void Renderer::Caches::clear()
{
    std::lock_guard lock(mutex_);
    paths_.clear();
    images_.clear();
    pathKeys_.clear();
}

void Renderer::Caches::reportOverBudget(const char* what)
{
    if (!logged_.exchange(true)) {
        spdlog::warn("Scene over the renderer's budget ({}); the excess is not drawn", what);
    }
}

} // namespace ca
