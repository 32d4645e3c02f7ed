#pragma once
// A list of weak references whose slots keep their places when an object goes away: the
// list of all open canvases reads a closed canvas as an empty slot.
#include <algorithm>
#include <memory>
#include <vector>

template <class T>
class WeakPointerArray {
public:
    void addObject(const std::shared_ptr<T>& object) { slots_.push_back(object); }

    // Removes the first slot that holds the same object, passing over empty slots; false when
    // no slot holds it.
    bool removeObject(const T* object) {
        if (!object)
            return false;
        auto it = std::find_if(slots_.begin(), slots_.end(),
                               [&](const std::weak_ptr<T>& slot) { return slot.lock().get() == object; });
        if (it == slots_.end())
            return false;
        slots_.erase(it);
        return true;
    }

    std::size_t count() const { return slots_.size(); }
    // Null for an empty slot (or a position past the end).
    std::shared_ptr<T> pointerAtIndex(std::size_t index) const {
        return index < slots_.size() ? slots_[index].lock() : nullptr;
    }
    // The live objects in slot order.
    std::vector<std::shared_ptr<T>> allObjects() const {
        std::vector<std::shared_ptr<T>> live;
        for (const auto& slot : slots_) {
            if (auto p = slot.lock())
                live.push_back(std::move(p));
        }
        return live;
    }
    // Drops the empty slots.
    void compact() {
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const auto& s) { return s.expired(); }),
                     slots_.end());
    }

private:
    std::vector<std::weak_ptr<T>> slots_;
};
