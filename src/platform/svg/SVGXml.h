#pragma once
// The one guarded XML front that both SVG readers read through: bytes in, a flat tree of
// elements out, or a refusal with a sentence the user is shown.
//
// QXmlStreamReader is a pull parser (no recursion on input depth) that never loads anything
// from outside the bytes it is given. On top of it:
//  - internal entities that the file's own DTD declares are expanded, each to at most
//    kEntityExpansionLimit characters, and all attribute and text characters together to at
//    most a fixed multiple of the input (drawings exported by common illustration programs
//    declare their namespaces that way); external entities, parameter entities and notations
//    refuse the file, and no entity resolver is ever installed;
//  - the file size, the number of elements, their nesting, the number and length of
//    attributes and the length of text are capped;
//  - namespaces are not processed: element names lose a "svg:" prefix only, attribute names
//    stay as written except that "xlink:href" reads as "href".
// Text is kept only inside the elements the caller names (everything else is layout
// whitespace nobody reads).
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <initializer_list>
#include <utility>
#include <vector>

namespace svg {

// Whether two names are the same. Element, attribute and property names are a few
// characters long: compared in place, they cost less than the call a general comparison is.
inline bool sameName(QStringView a, QStringView b) {
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    // Kept names are often the very characters looked for; else four characters at a time.
    if (p == q)
        return true;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x, y;
        std::memcpy(&x, p + i, sizeof x);
        std::memcpy(&y, q + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < n; ++i)
        if (p[i] != q[i])
            return false;
    return true;
}

struct XmlLimits {
    qint64 maxBytes = qint64(32) << 20;
    int maxElements = 250000;
    // Deeper than a document's layer tree may be nested, refused: what imports can be saved.
    int maxDepth = 128;
    int maxAttributesPerElement = 256;
    // The values that may be long: path data, point lists, references (a picture's data),
    // positions given per character, and what other programs keep under their own prefixes
    // or in data attributes (see mayHoldLongValue).
    qint64 maxAttributeLength = qint64(16) << 20;
    // Every other value (a style, a transform, an id, a colour …): the reader interprets each
    // of them, some again for each use of their element, and drawings write them short.
    qint64 maxValueLength = qint64(64) << 10;
    qint64 maxTextLength = qint64(1) << 20;
    // Characters one entity reference may expand to.
    qint64 entityExpansionLimit = 64 * 1024;
    // All attribute values and text together: this many characters per input byte, and at
    // least the floor.
    qint64 expandedCharactersPerByte = 4;
    qint64 expandedCharactersFloor = qint64(1) << 20;
    // Elements whose character data is kept.
    QSet<QString> textElements{QStringLiteral("text"), QStringLiteral("tspan"), QStringLiteral("style"),
                               QStringLiteral("textPath")};
};

// Room for one tree's attributes, its runs of text and the names that are not among the
// common ones, in blocks that never move. A drawing holds a handful of attributes on each of
// its many thousands of elements: room of their own for each element cost more than reading
// them, and scattered them over memory that the thread making layers from the tree then reads.
class XmlStorage {
public:
    XmlStorage() = default;
    XmlStorage(XmlStorage&&) = default;
    XmlStorage& operator=(XmlStorage&&) = default;
    XmlStorage(const XmlStorage&) = delete;
    XmlStorage& operator=(const XmlStorage&) = delete;

    // Room for `bytes`, aligned for pointers.
    void* allocate(std::size_t bytes);
    // A copy of `text` that lives as long as the storage.
    QStringView keep(QStringView text);
    // Forgets all that was kept, keeping the first block's room for what comes next.
    void clear();

private:
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
    static constexpr std::size_t kFirstBlockBytes = 4096;
    std::byte* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t blockBytes_ = kFirstBlockBytes;
    std::size_t firstBlockBytes_ = 0;
};

// An element's attributes in the order written: their names, and their values one after
// another, in room made once for all of them. In a tree the room is the tree's storage; a node
// made on its own (as tests make them) holds its own.
class XmlAttributes {
public:
    struct Attribute {
        QStringView name;
        QStringView value;
    };
    class Iterator {
    public:
        Iterator(const XmlAttributes* owner, int i) : owner_(owner), i_(i) {}
        Attribute operator*() const { return owner_->at(i_); }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return i_ != other.i_; }

    private:
        const XmlAttributes* owner_;
        int i_;
    };

    XmlAttributes() = default;
    XmlAttributes(std::initializer_list<std::pair<QString, QString>> list);
    // Not copied: a tree's attributes stay in the tree's storage, which a copy could outlive.
    XmlAttributes(const XmlAttributes&) = delete;
    XmlAttributes& operator=(const XmlAttributes&) = delete;
    XmlAttributes(XmlAttributes&&) noexcept = default;
    XmlAttributes& operator=(XmlAttributes&&) noexcept = default;

    // Room in `storage` for `count` attributes whose values hold `characters` in all. The
    // names appended must outlive the storage too.
    void reserve(XmlStorage& storage, int count, qsizetype characters);
    // Appends within the room reserved.
    void append(QStringView name, QStringView value) {
        Q_ASSERT(count_ < capacity_ && value.size() <= end_ - free_);
        Entry& e = entries_[count_++];
        e.name = name.data();
        e.nameLength = std::uint32_t(name.size());
        e.value = free_;
        e.valueLength = std::uint32_t(value.size());
        if (!value.isEmpty())
            std::memcpy(free_, value.data(), std::size_t(value.size()) * sizeof(QChar));
        free_ += value.size();
    }
    Attribute at(int i) const {
        const Entry& e = entries_[i];
        // An empty value is still present: a view of no characters that is not null.
        return {QStringView(e.name, qsizetype(e.nameLength)),
                e.valueLength == 0 ? QStringView(u"", 0) : QStringView(e.value, qsizetype(e.valueLength))};
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }
    // The value of `key` (empty but not null when written empty), or a null view when absent.
    QStringView value(QStringView key) const;

private:
    struct Entry {
        const QChar* name;
        const QChar* value;
        std::uint32_t nameLength;
        std::uint32_t valueLength;
    };
    Entry* entries_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    QChar* free_ = nullptr;  // where the next value goes
    QChar* end_ = nullptr;   // the end of the room reserved
    // The room of a node made on its own.
    std::unique_ptr<XmlStorage> own_;
};

struct XmlNode {
    // In a tree both lie in the tree's storage (a copy made of them must not outlive it).
    QString name;  // empty for a run of text
    QString text;  // a text run's characters
    XmlAttributes attributes;
    // The indexes of the element's children, in order. Read alone, an element is given them
    // when it closes (or when the read ends with it open); read with a follower, they are
    // added as they come. Either way they are final once the element closes.
    std::vector<int> children;
    int parent = -1;
    // One past the last node of the element's subtree once the element is closed, -1 while
    // it is open (a text run: one past itself). A reader following the front on another
    // thread reads it through XmlProgress::endOf.
    int end = -1;

    bool isText() const { return name.isEmpty(); }
    // The value of `key`, or a null string when absent.
    QString attribute(QStringView key) const;
    // The same without a copy: valid while the node lives and is not changed.
    QStringView attributeView(QStringView key) const { return attributes.value(key); }
    bool hasAttribute(QStringView key) const { return !attributes.value(key).isNull(); }
};

struct XmlTree {
    // nodes[0] is the document element when reading succeeded.
    std::vector<XmlNode> nodes;
    // Where the nodes' attributes, runs of text and uncommon names lie.
    XmlStorage storage;
    // Why the file was refused; empty on success.
    QString error;
    // The error is a fault of the XML itself, and `nodes` holds what was read before it
    // (refusals for what the file asks of the reader keep nothing).
    bool malformed = false;
    bool ok() const { return error.isEmpty() && !nodes.empty(); }
    // Empties the tree, keeping the room of its list of nodes and of its storage's first block.
    void clear();
};

// The limits above as they stand (made once: a set of names is not free to make per read).
const XmlLimits& defaultXmlLimits();

// Whether the attribute (by its name as written) may hold a value of up to maxAttributeLength
// characters; any other is held to maxValueLength.
bool mayHoldLongValue(QStringView name);

XmlTree readXml(const QByteArray& bytes, const XmlLimits& limits = defaultXmlLimits());
// The same into `tree`, which must be empty (it may keep room from an earlier read).
void readXml(const QByteArray& bytes, const XmlLimits& limits, XmlTree& tree);

// How far a read into a tree has come, for a reader that follows it from another thread and
// builds from each element as soon as it is read.
//
// Nodes below published() are in place and never move: their name, attributes and parent
// are final. Their children, text and end are final once endOf() gives an end (the element
// closed), and every node of the tree is final once finished(). The tree's error and
// malformed flag may be read once finished().
class XmlProgress {
public:
    int published() const { return published_.load(std::memory_order_acquire); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    static int endOf(const XmlNode& node) {
        return std::atomic_ref<int>(const_cast<int&>(node.end)).load(std::memory_order_acquire);
    }
    // Waits until `ready()` holds or the read has finished.
    template <class Ready>
    void waitUntil(Ready ready) const {
        // The front reads an element in a few microseconds: looking again a while costs
        // less than sleeping and being woken.
        const int looks = napping_ ? kLooksBeforeNap : kLooksBeforeSleep;
        for (;;) {
            for (int spin = 0; spin < looks; ++spin) {
                if (ready() || finished())
                    return;
                pause();
            }
            if (napping_) {
                nap();
                continue;
            }
            const unsigned seen = events_.load(std::memory_order_seq_cst);
            if (ready() || finished())
                return;
            sleepAfter(seen);
        }
    }
    // Waits until the read has finished.
    void awaitFinished() const {
        waitUntil([] { return false; });
    }
    // Asks the read to stop soon: what it made is then incomplete and of no use.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    // Makes the follower of a long read wait between looks in short sleeps of its own instead
    // of looking on: on a virtual machine a follower that keeps looking slows the read it
    // waits for. The front is then never asked to wake it. Set before the follower first waits.
    void setNapping(bool napping) { napping_ = napping; }

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

private:
    friend class XmlFront;
    // Looks taken before the follower sleeps until woken, and before a napping follower
    // naps: about what a batch of elements takes to arrive when it is already on its way.
    static constexpr int kLooksBeforeSleep = 2048;
    static constexpr int kLooksBeforeNap = 64;
    void sleepAfter(unsigned seen) const;
    static void nap();
    void event();

    // Written by the read, a few times per batch of nodes (the follower polls them), apart
    // from what the follower writes.
    alignas(64) std::atomic<int> published_{0};
    std::atomic<bool> finished_{false};
    mutable std::atomic<unsigned> events_{0};
    alignas(64) mutable std::atomic<int> sleepers_{0};
    std::atomic<bool> cancelled_{false};
    bool napping_ = false;
};

// Reads `bytes` into `tree`, which must be empty, telling `progress` of each element as it
// is read. The nodes never move while the read lasts: room for every node is made first
// (each element has a tag, and each kept run of text ends at one), and a file whose DTD
// declares entities (whose expansions could hold more elements than the file has tags) is
// published only when it is finished. On a refusal the nodes read so far stay (the error
// says the tree is of no use).
void readXml(const QByteArray& bytes, const XmlLimits& limits, XmlTree& tree, XmlProgress& progress);

// The file's bytes, refusing one larger than limits.maxBytes before reading it.
bool readFileBytes(const QString& path, const XmlLimits& limits, QByteArray* bytes, QString* error);

} // namespace svg
