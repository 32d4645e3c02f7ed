#pragma once
// KeyTable: the few keys of one object and a value for each, for the tables that key-value
// observing looks up on every change of an observed property.
// - The keys' hashes lie side by side and are scanned in one sweep: an object has a handful of
//   observed keys, and touching one small array costs less than a hash table's buckets,
//   nodes and key texts spread over memory.
// - A key found equal by its text takes over the caller's string, so the next lookup with the
//   same literal matches on the pointer without reading either text.
// - A mask of one bit per hash (its low six bits) answers most lookups of a key that is not
//   in the table without reading the table at all: most announced keys have no listener.
// - Values stay where they are while the table grows and while other keys are erased.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ns {

// Mixes the UTF-16 text eight bytes at a time: keys are names of a few dozen characters.
inline std::size_t keyTableHash(const QString& key) {
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    const char* p = reinterpret_cast<const char*>(key.constData());
    std::size_t n = std::size_t(key.size()) * sizeof(QChar);
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
    auto mix = [&h](std::uint64_t w) {
        h = (h ^ w) * kMultiplier;
        h ^= h >> 32;
    };
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        mix(w);
    }
    return std::size_t(h);
}

template <class T>
class KeyTable {
public:
    bool empty() const { return keys_.empty(); }

    T* find(const QString& key) {
        const std::size_t hash = keyTableHash(key);
        if (!(present_ & bit(hash)))
            return nullptr;
        const std::ptrdiff_t i = indexOf(key, hash);
        return i < 0 ? nullptr : values_[std::size_t(i)].get();
    }

    T& operator[](const QString& key) {
        const std::size_t hash = keyTableHash(key);
        const std::ptrdiff_t i = indexOf(key, hash);
        if (i >= 0)
            return *values_[std::size_t(i)];
        hashes_.push_back(hash);
        present_ |= bit(hash);
        keys_.push_back(key);
        values_.push_back(std::make_unique<T>());
        return *values_.back();
    }

    // Erases the entries for which doomed(value) holds; `doomed` may change the value.
    template <class Doomed>
    void eraseIf(Doomed doomed) {
        std::size_t kept = 0;
        present_ = 0;
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (doomed(*values_[i]))
                continue;
            present_ |= bit(hashes_[i]);
            if (kept != i) {
                hashes_[kept] = hashes_[i];
                keys_[kept] = std::move(keys_[i]);
                values_[kept] = std::move(values_[i]);
            }
            ++kept;
        }
        hashes_.resize(kept);
        keys_.resize(kept);
        values_.resize(kept);
    }

    void erase(const T* value) {
        eraseIf([value](const T& v) { return &v == value; });
    }

    void clear() {
        present_ = 0;
        hashes_.clear();
        keys_.clear();
        values_.clear();
    }

    // f(key, value) for each entry, in the order the keys were added.
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            f(keys_[i], *values_[i]);
    }

private:
    static std::uint64_t bit(std::size_t hash) { return std::uint64_t(1) << (hash & 63); }

    std::ptrdiff_t indexOf(const QString& key, std::size_t hash) {
        for (std::size_t i = 0; i < hashes_.size(); ++i) {
            if (hashes_[i] != hash)
                continue;
            QString& stored = keys_[i];
            if (stored.constData() == key.constData() && stored.size() == key.size())
                return std::ptrdiff_t(i);
            if (stored == key) {
                stored = key; // share the caller's text from now on
                return std::ptrdiff_t(i);
            }
        }
        return -1;
    }

    std::uint64_t present_ = 0;
    std::vector<std::size_t> hashes_;
    std::vector<QString> keys_;
    std::vector<std::unique_ptr<T>> values_;
};

} // namespace ns
