/*
 * Keeps paths, images and path keys between frames, and hashes the values that identify them.
 * Lookups take a shared lock and stamp the entry with the current frame; insertions and pruning
 * take the lock exclusively. endFrame advances the frame counter and drops entries that have gone
 * unused for too long.
 */
#include "platform/ca/RenderCache.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace ca {
namespace render {

KeyHasher& KeyHasher::add(std::uint64_t v)
{
    // Bytes go in lowest first by shifting, so the result does not depend on the machine's byte
    // order.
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
    // The length goes in beside the hash, so strings of different lengths still differ in the key
    // when their hashes collide.
    add(std::uint64_t(s.size()));
    return add(std::uint64_t(qHash(s)));
}

} // namespace render

namespace {
constexpr std::uint64_t kKeepFrames = 3;
constexpr size_t kMaxImages = 512;
} // namespace

render::CachedPath Renderer::Caches::path(std::uint64_t key, const std::function<QPainterPath()>& make)
{
    if (enabled) {
        std::shared_lock lock(mutex_);
        auto it = paths_.find(key);
        if (it != paths_.end()) {
            it->second.used.store(frame_, std::memory_order_relaxed);
            return it->second.value;
        }
    }
    // Made without the lock, so slow work does not hold up other threads. Two threads may both
    // make the same path; try_emplace keeps the first, and each caller still gets a usable one.
    auto made = std::make_shared<QPainterPath>(make());
    // Computed now, so later readers on other threads never fill the lazy bounds.
    render::CachedPath entry{made, made->boundingRect()};
    made->controlPointRect();
    if (enabled) {
        std::lock_guard lock(mutex_);
        paths_.try_emplace(key, entry, frame_);
    }
    return entry;
}

QImage Renderer::Caches::image(std::uint64_t key, const std::function<QImage()>& make)
{
    if (enabled) {
        std::shared_lock lock(mutex_);
        auto it = images_.find(key);
        if (it != images_.end()) {
            it->second.used.store(frame_, std::memory_order_relaxed);
            return it->second.value;
        }
    }
    QImage made = make();
    if (enabled) {
        std::lock_guard lock(mutex_);
        // When the map is full the image is still returned, just not kept, until endFrame makes
        // room.
        if (images_.size() < kMaxImages) {
            images_.try_emplace(key, made, frame_);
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
            it->second.used.store(frame_, std::memory_order_relaxed);
            return it->second.value.second;
        }
    }
    const std::uint64_t key = compute();
    std::lock_guard lock(mutex_);
    // The entry holds a PathRef as well as the key, so the path stays alive and its address cannot
    // be reused by another path while it serves as the map's key.
    pathKeys_.try_emplace(path.get(), std::pair<PathRef, std::uint64_t>{path, key}, frame_);
    return key;
}

void Renderer::Caches::endFrame()
{
    std::lock_guard lock(mutex_);
    ++frame_;
    auto prune = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            // An entry last used in frame 10 survives while frame_ is at most 13 and goes when it
            // becomes 14, since 14 - 10 exceeds 3.
            if (frame_ - it->second.used.load(std::memory_order_relaxed) > kKeepFrames) {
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
    // exchange returns the old flag, so one call logs and later ones stay silent, even for another
    // kind of excess.
    if (!logged_.exchange(true)) {
        spdlog::warn("Scene over the renderer's budget ({}); the excess is not drawn", what);
    }
}

} // namespace ca
