/*
 * Checks the structure of a property list's raw bytes without building values, returning an empty
 * string when it finds nothing to refuse and a message otherwise. For the binary form the trailer
 * is validated first, because all later bounds rest on it; then the object graph is walked from
 * its top with an explicit stack, finished objects leaving their height and expanded size for
 * other references to them. The XML form gets a lighter scan of the tags that tracks only how
 * deeply arrays and dictionaries nest.
 */
#include "platform/ns/PropertyListShape.h"

#include "platform/ns/BinaryPropertyListReader.h"

#include <cstring>
#include <vector>

namespace ns {

namespace {

constexpr int kTrailerSize = BinaryPropertyListReader::kTrailerSize;
constexpr int kHeaderSize = BinaryPropertyListReader::kHeaderSize;
constexpr auto readBigEndian = &BinaryPropertyListReader::readBigEndian;

// A sum above cap becomes cap + 1, so sizes that double from level to level cannot wrap around to
// a small number. With cap 10, 7 + 5 gives 11, because 5 > 10 - 7. The cap must be below
// UINT64_MAX for cap + 1 to exist.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b, std::uint64_t cap) {
    return (a > cap || b > cap - a) ? cap + 1 : a + b;
}

class BinaryShape {
public:
    // Points into the data without copying, so the array must outlive this object unchanged.
    BinaryShape(const QByteArray& data, const PropertyListShapeLimits& limits)
        : bytes_(reinterpret_cast<const unsigned char*>(data.constData())), size_(std::uint64_t(data.size())),
          limits_(limits) {}

    QString check() {
        if (size_ < kHeaderSize + kTrailerSize || std::memcmp(bytes_, "bplist00", kHeaderSize) != 0)
            return QStringLiteral("The binary property list is too short.");
        const unsigned char* trailer = bytes_ + size_ - kTrailerSize;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        count_ = readBigEndian(trailer + 8, 8);
        const std::uint64_t top = readBigEndian(trailer + 16, 8);
        tableOffset_ = readBigEndian(trailer + 24, 8);
        const std::uint64_t tableSpace = size_ - kTrailerSize;
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return QStringLiteral("The binary property list has bad integer widths.");
        // The order keeps tableSpace - tableOffset_ from going below zero, and dividing avoids an
        // overflowing product. With 100 bytes of space, a table at 80 and 2-byte offsets, at most
        // 10 objects pass. This also bounds the three vectors below by the data's size.
        if (count_ == 0 || top >= count_ || tableOffset_ < kHeaderSize || tableOffset_ > tableSpace ||
            count_ > (tableSpace - tableOffset_) / offsetSize_)
            return QStringLiteral("The binary property list's object table is out of bounds.");
        state_.assign(count_, Unvisited);
        depth_.assign(count_, 0);
        nodes_.assign(count_, 0);
        return walk(top);
    }

private:
    // InProgress means the object is on the stack now, so meeting it again is a cycle; meeting a
    // Done one is plain sharing.
    enum State : unsigned char { Unvisited, InProgress, Done };
    struct Frame {
        std::uint64_t object;
        std::uint64_t firstRef;  // byte offset of its reference list
        std::uint64_t refCount;
        std::uint64_t next = 0;
        // Height of the subtree found so far, the object itself included, not its distance from
        // the top.
        int depth = 1;
        std::uint64_t nodes = 1;
    };

    // Where the object's references start and how many there are (0 for scalars).
    bool references(std::uint64_t object, std::uint64_t* firstRef, std::uint64_t* refCount) {
        const std::uint64_t offset = readBigEndian(bytes_ + tableOffset_ + object * offsetSize_, offsetSize_);
        if (offset < kHeaderSize || offset >= tableOffset_)
            return false;
        const unsigned char marker = bytes_[offset];
        const int type = marker >> 4;
        *refCount = 0;
        *firstRef = offset + 1;
        // Arrays (0xA), sets (0xC) and dictionaries (0xD) refer to other objects; the rest are
        // leaves of the walk.
        if (type != 0xA && type != 0xC && type != 0xD)
            return true;
        std::uint64_t n = marker & 0xF;
        // A low nibble of 0xF says the count follows as an integer object: AF 11 01 2C is an array
        // whose 2-byte count is 0x012C, 300, with its references starting 4 bytes after the
        // marker.
        if (n == 0xF) {
            if (offset + 2 > tableOffset_ || (bytes_[offset + 1] >> 4) != 0x1)
                return false;
            const int width = 1 << (bytes_[offset + 1] & 0xF);
            if (width > 8 || offset + 2 + std::uint64_t(width) > tableOffset_)
                return false;
            n = readBigEndian(bytes_ + offset + 2, width);
            *firstRef = offset + 2 + width;
        }
        if (type == 0xD) {
            // A dictionary lists n key references and then n value references; the guard keeps the
            // doubling from wrapping.
            if (n > UINT64_MAX / 2)
                return false;
            n *= 2;
        }
        // From here on the whole reference list is known to end before the table, so the key loop
        // and walk() read it without further bounds checks.
        if (n > (tableOffset_ - *firstRef) / refSize_)
            return false;
        *refCount = n;
        // libplist asserts (aborts) on a dictionary whose key is not a string.
        for (std::uint64_t k = 0; type == 0xD && k < n / 2; ++k) {
            const std::uint64_t key = readBigEndian(bytes_ + *firstRef + k * refSize_, refSize_);
            if (key >= count_)
                return false;
            const std::uint64_t keyOffset = readBigEndian(bytes_ + tableOffset_ + key * offsetSize_, offsetSize_);
            if (keyOffset < kHeaderSize || keyOffset >= tableOffset_)
                return false;
            const int keyType = bytes_[keyOffset] >> 4;
            if (keyType != 0x5 && keyType != 0x6)
                return false;
            // ... or one holding a NUL character.
            if (!keyIsNulFree(keyOffset))
                return false;
        }
        return true;
    }

    bool keyIsNulFree(std::uint64_t offset) const {
        const unsigned char marker = bytes_[offset];
        std::uint64_t n = marker & 0xF;
        std::uint64_t start = offset + 1;
        if (n == 0xF) {
            if (start + 1 > tableOffset_ || (bytes_[start] >> 4) != 0x1)
                return false;
            const int width = 1 << (bytes_[start] & 0xF);
            if (width > 8 || start + 1 + std::uint64_t(width) > tableOffset_)
                return false;
            n = readBigEndian(bytes_ + start + 1, width);
            start += 1 + width;
        }
        // The length of a UTF-16 string (0x6) counts 16-bit units, not bytes.
        const std::uint64_t unit = (marker >> 4) == 0x6 ? 2 : 1;
        if (n > (tableOffset_ - start) / unit)
            return false;
        for (std::uint64_t i = 0; i < n; ++i) {
            // A single zero byte is normal in UTF-16, where 'A' is 00 41; only a unit with both
            // bytes zero is a NUL.
            if (unit == 1 ? bytes_[start + i] == 0 : (bytes_[start + 2 * i] == 0 && bytes_[start + 2 * i + 1] == 0))
                return false;
        }
        return true;
    }

    QString walk(std::uint64_t top) {
        std::vector<Frame> stack;
        if (QString e = enter(top, &stack); !e.isEmpty())
            return e;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == f.refCount) {
                state_[f.object] = Done;
                depth_[f.object] = f.depth;
                nodes_[f.object] = f.nodes;
                // Copied because pop_back() destroys the frame f refers to.
                const Frame done = f;
                stack.pop_back();
                if (!stack.empty())
                    absorb(&stack.back(), done.depth, done.nodes);
                continue;
            }
            const std::uint64_t child = readBigEndian(bytes_ + f.firstRef + f.next * refSize_, refSize_);
            // Advanced before enter(), whose push can reallocate the stack and invalidate f.
            ++f.next;
            if (child >= count_)
                return QStringLiteral("The binary property list refers to a missing object.");
            if (state_[child] == InProgress)
                return QStringLiteral("The binary property list contains itself.");
            // A finished object is not walked again; its recorded figures are added instead. An
            // array naming one scalar twice has 1 + 1 + 1 = 3 nodes, though only two objects are
            // stored.
            if (state_[child] == Done) {
                absorb(&f, depth_[child], nodes_[child]);
            } else if (QString e = enter(child, &stack); !e.isEmpty()) {
                return e;
            }
            if (QString e = limitsExceeded(stack); !e.isEmpty())
                return e;
        }
        return {};
    }

    QString enter(std::uint64_t object, std::vector<Frame>* stack) {
        Frame f{object, 0, 0};
        if (!references(object, &f.firstRef, &f.refCount))
            return QStringLiteral("The binary property list has a damaged object.");
        // The stack holds the objects above this one, and scalars take a level too: with maxDepth
        // 1, only a top object without references passes.
        if (int(stack->size()) >= limits_.maxDepth)
            return QStringLiteral("The property list nests too deeply.");
        state_[object] = InProgress;
        stack->push_back(f);
        return {};
    }

    void absorb(Frame* parent, int childDepth, std::uint64_t childNodes) {
        parent->depth = std::max(parent->depth, childDepth + 1);
        parent->nodes = saturatingAdd(parent->nodes, childNodes, limits_.maxNodes);
    }

    QString limitsExceeded(const std::vector<Frame>& stack) const {
        if (stack.empty())
            return {};
        const Frame& f = stack.back();
        if (f.depth > limits_.maxDepth)
            return QStringLiteral("The property list nests too deeply.");
        if (f.nodes > limits_.maxNodes)
            return QStringLiteral("The property list expands to too many values.");
        return {};
    }

    const unsigned char* bytes_;
    std::uint64_t size_;
    PropertyListShapeLimits limits_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t tableOffset_ = 0;
    std::vector<State> state_;
    std::vector<int> depth_;
    std::vector<std::uint64_t> nodes_;
};

// The remaining length is compared first so that memcmp cannot read past end.
bool startsWith(const char* p, const char* end, const char* literal) {
    const std::size_t n = std::strlen(literal);
    return std::size_t(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

// Skips to just past `terminator`, or to the end.
const char* skipPast(const char* p, const char* end, const char* terminator) {
    const std::size_t n = std::strlen(terminator);
    for (; p + n <= end; ++p) {
        if (std::memcmp(p, terminator, n) == 0)
            return p + n;
    }
    return end;
}

} // namespace

QString checkBinaryPropertyListShape(const QByteArray& data, const PropertyListShapeLimits& limits) {
    return BinaryShape(data, limits).check();
}

QString checkXmlPropertyListShape(const QByteArray& data, const PropertyListShapeLimits& limits) {
    const char* p = data.constData();
    const char* end = p + data.size();
    int depth = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!p)
            break;
        // Comments, CDATA sections and processing instructions are jumped over whole, so an
        // "<array>" inside one is not counted. The search starts past the opener, whose own dashes
        // must not serve as the terminator.
        if (startsWith(p, end, "<!--")) {
            p = skipPast(p + 4, end, "-->");
        } else if (startsWith(p, end, "<![CDATA[")) {
            p = skipPast(p + 9, end, "]]>");
        } else if (startsWith(p, end, "<?")) {
            p = skipPast(p + 2, end, "?>");
        } else if (startsWith(p, end, "</array") || startsWith(p, end, "</dict")) {
            // Stopping at 0 keeps a stray end tag from hiding a level of the containers that
            // follow.
            depth = std::max(0, depth - 1);
            p += 2;
        } else if (startsWith(p, end, "<array") || startsWith(p, end, "<dict")) {
            const char* close = static_cast<const char*>(std::memchr(p, '>', std::size_t(end - p)));
            // "<array/>" opens and closes at once, so it leaves depth alone.
            const bool selfClosing = close && close[-1] == '/';
            if (!selfClosing && ++depth > limits.maxDepth)
                return QStringLiteral("The property list nests too deeply.");
            p = close ? close + 1 : end;
        } else {
            ++p;
        }
    }
    return {};
}

} // namespace ns
