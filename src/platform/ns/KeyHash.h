#pragma once
// Hashing for tables of keys (property names, key paths), which key-value coding and observing
// look up several times on every change of an observed property.
// - KeyHash is FNV-1a over the UTF-16 units. Keys are names of a few dozen characters; this
//   costs a fraction of Qt's seeded string hash. A table holds the keys of one object or one
//   class, so there is nothing an input could flood.
// - KeyHash is deliberately not noexcept: the standard library then keeps each node's hash
//   code, so a lookup compares codes along the bucket and never hashes a stored key again.
// - KeyEqual takes two strings that share their characters (copies of one literal or of one
//   key) as equal without comparing them.
#include <QString>

#include <cstddef>
#include <cstdint>

namespace ns {

struct KeyHash {
    std::size_t operator()(const QString& key) const {
        std::uint64_t h = 14695981039346656037ull;
        for (const QChar c : key) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return std::size_t(h);
    }
};

struct KeyEqual {
    bool operator()(const QString& a, const QString& b) const noexcept {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }
};

} // namespace ns
