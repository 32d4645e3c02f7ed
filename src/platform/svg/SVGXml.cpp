#include "platform/svg/SVGXml.h"

#include "platform/cg/RegularFile.h"
#include "platform/svg/SVGXmlScan.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

namespace svg {

void* XmlStorage::allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t(7);
    if (bytes > left_) {
        // Blocks grow with the drawing, so that a large one takes a few dozen; a request
        // larger than a block has one of its own.
        const std::size_t size = std::max(bytes, blockBytes_);
        blocks_.push_back(std::make_unique_for_overwrite<std::uint64_t[]>(size / 8));
        if (blocks_.size() == 1)
            firstBlockBytes_ = size;
        blockBytes_ = std::min<std::size_t>(2 * blockBytes_, std::size_t(1) << 18);
        next_ = reinterpret_cast<std::byte*>(blocks_.back().get());
        left_ = size;
    }
    void* const room = next_;
    next_ += bytes;
    left_ -= bytes;
    return room;
}

QStringView XmlStorage::keep(QStringView text) {
    auto* room = static_cast<QChar*>(allocate(std::size_t(text.size()) * sizeof(QChar)));
    if (!text.isEmpty())
        std::memcpy(room, text.data(), std::size_t(text.size()) * sizeof(QChar));
    return QStringView(room, text.size());
}

void XmlStorage::clear() {
    // A first block made larger for one long value is not kept; later blocks are larger
    // still, and the next ones grow from the first again.
    if (blocks_.empty() || firstBlockBytes_ != kFirstBlockBytes) {
        blocks_.clear();
        next_ = nullptr;
        left_ = 0;
        blockBytes_ = kFirstBlockBytes;
        return;
    }
    blocks_.resize(1);
    next_ = reinterpret_cast<std::byte*>(blocks_.front().get());
    left_ = kFirstBlockBytes;
    blockBytes_ = 2 * kFirstBlockBytes;
}

void XmlTree::clear() {
    nodes.clear();
    storage.clear();
    error.clear();
    malformed = false;
}

XmlAttributes::XmlAttributes(std::initializer_list<std::pair<QString, QString>> list) {
    qsizetype characters = 0;
    for (const auto& a : list)
        characters += a.second.size();
    own_ = std::make_unique<XmlStorage>();
    reserve(*own_, int(list.size()), characters);
    for (const auto& [name, value] : list)
        append(own_->keep(name), value);
}

void XmlAttributes::reserve(XmlStorage& storage, int count, qsizetype characters) {
    entries_ = static_cast<Entry*>(storage.allocate(std::size_t(count) * sizeof(Entry) +
                                                    std::size_t(characters) * sizeof(QChar)));
    count_ = 0;
    capacity_ = count;
    free_ = reinterpret_cast<QChar*>(entries_ + count);
    end_ = free_ + characters;
}

QStringView XmlAttributes::value(QStringView key) const {
    for (int i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        if (sameName(QStringView(e.name, qsizetype(e.nameLength)), key))
            return at(i).value;
    }
    return QStringView();
}

QString XmlNode::attribute(QStringView key) const {
    const QStringView v = attributes.value(key);
    return v.isNull() ? QString() : v.isEmpty() ? QStringLiteral("") : v.toString();
}

namespace {

// A name's length and its first, middle and last characters, mixed: names are a few
// characters long, and hashing all of them costs more than the rest of looking one up.
std::size_t nameHash(QStringView name) {
    const qsizetype n = name.size();
    if (n == 0)
        return 0;
    std::uint32_t h = std::uint32_t(n) * 0x9E3779B1u;
    for (QChar c : {name[0], name[n / 2], name[n - 1]}) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h ^ (h >> 15);
}

// Names in open addressing: at most half the slots are used, and a name is looked for in the
// few slots from its hash only, so that names made to collide cost no more than others (one
// that finds no room there is not kept). The table holds views: the characters live as long
// as whoever made the table keeps them.
class NameSlots {
public:
    explicit NameSlots(std::size_t capacity) : slots_(capacity) {}
    std::size_t capacity() const { return slots_.size(); }
    // The stored name equal to `name`, or a null view.
    QStringView find(QStringView name) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = nameHash(name) & mask;
        for (int probe = 0; probe < kProbes; ++probe, i = (i + 1) & mask) {
            const QStringView slot = slots_[i];
            if (slot.isNull())
                return QStringView();
            if (sameName(slot, name))
                return slot;
        }
        return QStringView();
    }
    // Stores `name` unless there is no room; whether it was stored.
    bool insert(QStringView name) {
        if (used_ >= slots_.size() / 2)
            return false;
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = nameHash(name) & mask;
        for (int probe = 0; probe < kProbes; ++probe, i = (i + 1) & mask) {
            if (slots_[i].isNull()) {
                slots_[i] = name;
                ++used_;
                return true;
            }
        }
        return false;
    }

    template <class F>
    void forEach(F f) const {
        for (const QStringView slot : slots_)
            if (!slot.isNull())
                f(slot);
    }

private:
    static constexpr int kProbes = 8;
    std::vector<QStringView> slots_;
    std::size_t used_ = 0;
};

// The names drawings use most, made once and only read afterwards.
const NameSlots& commonNames() {
    static const NameSlots table = [] {
        NameSlots t(256);
        for (const char16_t* name :
             {u"svg", u"g", u"defs", u"use", u"symbol", u"rect", u"circle", u"ellipse", u"line", u"polyline",
              u"polygon", u"path", u"text", u"tspan", u"linearGradient", u"radialGradient", u"stop", u"style",
              u"a", u"switch", u"title", u"desc", u"metadata", u"id", u"class", u"x", u"y", u"width", u"height",
              u"rx", u"ry", u"cx", u"cy", u"r", u"fx", u"fy", u"x1", u"y1", u"x2", u"y2", u"dx", u"dy", u"d",
              u"points", u"transform", u"viewBox", u"preserveAspectRatio", u"href", u"xmlns", u"xmlns:xlink",
              u"version", u"offset", u"gradientUnits", u"gradientTransform", u"fill", u"fill-opacity",
              u"fill-rule", u"stroke", u"stroke-opacity", u"stroke-width", u"stroke-miterlimit",
              u"stroke-linecap", u"stroke-linejoin", u"stroke-dasharray", u"stroke-dashoffset", u"font-family",
              u"font-size", u"font-weight", u"font-style", u"font", u"text-anchor", u"visibility", u"color",
              u"opacity", u"display", u"stop-color", u"stop-opacity", u"xml:space", u"clip-path",
              u"mask", u"filter"}) {
            [[maybe_unused]] const bool added = t.insert(QStringView(name));
            Q_ASSERT(added);
        }
        return t;
    }();
    return table;
}

// Element and attribute names, each kept once: a drawing repeats a few dozen names thousands
// of times. The common ones are shared by every read; a read keeps the others it meets in the
// tree's storage, looked up to a bound past which each is a copy of its own.
class NameTable {
public:
    explicit NameTable(XmlStorage& storage) : storage_(storage) {}

    // The name as kept: it lives as long as the tree's storage.
    QStringView intern(QStringView name) {
        if (const QStringView common = commonNames().find(name); !common.isNull())
            return common;
        if (!others_)
            others_ = std::make_unique<NameSlots>(16);
        if (const QStringView known = others_->find(name); !known.isNull())
            return known;
        const QStringView kept = storage_.keep(name);
        if (others_->insert(kept))
            return kept;
        // No room: the table doubles up to its bound, with the names it holds; past that, a
        // new name is a copy of its own.
        if (others_->capacity() < kMostOthers) {
            auto larger = std::make_unique<NameSlots>(others_->capacity() * 2);
            others_->forEach([&](QStringView k) { larger->insert(k); });
            others_ = std::move(larger);
            others_->insert(kept);
        }
        return kept;
    }

private:
    static constexpr std::size_t kMostOthers = 1024;
    XmlStorage& storage_;
    std::unique_ptr<NameSlots> others_;
};

QStringView elementName(NameTable& names, QStringView qualified) {
    if (qualified.size() > 4 && sameName(qualified.first(4), u"svg:"))
        return names.intern(qualified.mid(4));
    return names.intern(qualified);
}

QStringView attributeName(NameTable& names, QStringView qualified) {
    if (sameName(qualified, u"xlink:href"))
        return names.intern(u"href");
    return names.intern(qualified);
}

// What the DTD declares that is never read: external entities, notations and parameter
// entities. Empty when the DTD is acceptable.
QString refusedDeclaration(const QXmlStreamReader& reader) {
    if (!reader.notationDeclarations().isEmpty())
        return QStringLiteral("The file's DTD declares a notation, which is never read.");
    for (const QXmlStreamEntityDeclaration& e : reader.entityDeclarations()) {
        if (!e.systemId().isEmpty() || !e.publicId().isEmpty() || !e.notationName().isEmpty())
            return QStringLiteral("The file declares the external entity \"%1\", which is never read.")
                .arg(e.name().toString());
    }
    static const QRegularExpression parameterEntity(QStringLiteral("<!ENTITY\\s+%"));
    if (reader.text().contains(parameterEntity))
        return QStringLiteral("The file's DTD declares a parameter entity, which is never read.");
    return QString();
}

// How often `c` occurs in `bytes` (memchr is many times faster than a loop over the bytes).
qint64 countOf(const QByteArray& bytes, char c) {
    qint64 n = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end && (p = static_cast<const char*>(std::memchr(p, c, std::size_t(end - p))))) {
        ++n;
        ++p;
    }
    return n;
}

// The most nodes a tree read from `bytes` with a follower has (entities aside): each element
// has a tag of its own, and each kept run of text ends at a tag.
std::size_t followedCapacity(const QByteArray& bytes, const XmlLimits& limits) {
    return std::size_t(std::min<qint64>(2 * countOf(bytes, '<') + 2, qint64(limits.maxElements) + 1));
}

// A stream reader kept from one read to the next on the same thread. Making one costs about
// a tenth of reading a small drawing (its stacks, its table of predefined entities); emptied,
// it reads the next file exactly as a new one would. Only a reader whose entity table holds
// the predefined entities alone is kept: clearing a reader keeps the entities a DTD declared.
class ReaderLease {
public:
    explicit ReaderLease(const QByteArray& bytes) {
        std::unique_ptr<QXmlStreamReader>& kept = spare();
        if (kept) {
            reader_ = std::move(kept);
            reader_->addData(bytes);
        } else {
            reader_ = std::make_unique<QXmlStreamReader>(bytes);
        }
    }
    ~ReaderLease() {
        // A read given up midway may have left a DTD half read: only a whole read is kept.
        if (sawDtd_ || !reader_->atEnd() || reader_->hasError())
            return;
        // Emptied now, so the thread keeps no file's bytes.
        reader_->clear();
        spare() = std::move(reader_);
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    QXmlStreamReader& operator*() const { return *reader_; }
    void sawDtd() { sawDtd_ = true; }

private:
    static std::unique_ptr<QXmlStreamReader>& spare() {
        thread_local std::unique_ptr<QXmlStreamReader> reader;
        return reader;
    }

    std::unique_ptr<QXmlStreamReader> reader_;
    bool sawDtd_ = false;
};

} // namespace

bool mayHoldLongValue(QStringView name) {
    static constexpr QStringView kLong[] = {u"d", u"points", u"href", u"x", u"y", u"dx", u"dy", u"rotate"};
    for (QStringView n : kLong)
        if (sameName(name, n))
            return true;
    return (name.contains(u':') && !sameName(name, u"xml:space")) || name.startsWith(u"data-");
}

const XmlLimits& defaultXmlLimits() {
    static const XmlLimits limits;
    return limits;
}

// One read of bytes into a tree, told to a follower when there is one.
class XmlFront {
public:
    XmlFront(const QByteArray& bytes, const XmlLimits& limits, XmlTree& tree, XmlProgress* progress)
        : bytes_(bytes), limits_(limits), tree_(tree), progress_(progress) {}

    void read() {
        if (bytes_.size() > limits_.maxBytes) {
            tree_.error = QStringLiteral("The file is larger than %1 MB.").arg(limits_.maxBytes >> 20);
            return;
        }
        try {
            // What would hold the XML reader far longer than the file's size is refused first.
            if (const QString why = refusalBeforeReading(bytes_, limits_); !why.isEmpty())
                return refuse(why);
            readNodes();
            // Elements a fault or a refusal left open keep the children read so far (the
            // fallback reader takes what came before a fault).
            while (!open_.isEmpty()) {
                if (std::size_t(open_.back().node) < tree_.nodes.size())
                    setChildren(tree_.nodes[std::size_t(open_.back().node)]);
                open_.pop_back();
            }
        } catch (const std::bad_alloc&) {
            refuse(QStringLiteral("There is not enough memory to read the file."));
        }
    }

    // Tells the follower the tree is final.
    void finish() {
        if (!progress_)
            return;
        progress_->published_.store(int(tree_.nodes.size()), std::memory_order_release);
        progress_->finished_.store(true, std::memory_order_release);
        progress_->event();
    }

private:
    void refuse(const QString& why) {
        tree_.error = why;
        // A follower may be reading the nodes: it drops them itself.
        if (!progress_)
            tree_.nodes.clear();
    }

    // A new empty node at the end, to be filled in place and then published; null (and a
    // refusal) when a follower may be reading and the nodes would have to move. The room made
    // before reading holds every node of a file without entities, so that never happens.
    XmlNode* newNode() {
        if (publishing_ && tree_.nodes.size() == tree_.nodes.capacity()) {
            refuse(QStringLiteral("The file could not be read."));
            return nullptr;
        }
        return &tree_.nodes.emplace_back();
    }

    // Tells the follower of the nodes filled so far, a batch at a time: each publication
    // costs the follower's copy of the count, and the follower takes elements faster than
    // they are read. The last few nodes are held back: the front is still writing beside
    // them (the next node, the attributes after theirs, a leaf's end), and a follower that
    // read them at once would take those cache lines from under it.
    void publish() {
        const int size = int(tree_.nodes.size()) - kHeldBack;
        if (publishing_ && size - unpublished_ >= std::min(kBatch, 1 + size / 8)) {
            unpublished_ = size;
            progress_->published_.store(size, std::memory_order_release);
            progress_->event();
        }
    }

    // Adds the element or run `child` to the children of the open element `parent`.
    void addChild(int parent, int child) {
        // A follower's read is of large files, where lists grown a child at a time measured
        // faster than lists given whole (the two threads' allocations interleave otherwise).
        if (publishing_)
            tree_.nodes[std::size_t(parent)].children.push_back(child);
        else
            openChildren_.append(child);
    }

    // The last child read so far of the innermost open element, or -1.
    int lastChild() const {
        if (publishing_) {
            const std::vector<int>& children = tree_.nodes[std::size_t(open_.back().node)].children;
            return children.empty() ? -1 : children.back();
        }
        return openChildren_.size() > open_.back().firstChild ? openChildren_.back() : -1;
    }

    // Gives the innermost open element, `node`, the children read since it opened (a
    // follower's read has given them one at a time).
    void setChildren(XmlNode& node) {
        if (publishing_)
            return;
        const qsizetype first = open_.back().firstChild;
        if (openChildren_.size() > first)
            node.children.assign(openChildren_.cbegin() + first, openChildren_.cend());
        openChildren_.resize(first);
    }

    void close(XmlNode& node) {
        setChildren(node);
        open_.pop_back();
        const int end = int(tree_.nodes.size());
        if (publishing_) {
            std::atomic_ref<int>(node.end).store(end, std::memory_order_release);
            if (progress_->sleepers_.load(std::memory_order_relaxed) > 0)
                progress_->event();
        } else {
            node.end = end;
        }
    }

    void readNodes() {
        const QByteArray& bytes = bytes_;
        const XmlLimits& limits = limits_;
        XmlTree& tree = tree_;
        const qint64 expandedBudget = expandedCharacterBudget(bytes.size(), limits);
        qint64 expanded = 0;
        ReaderLease lease(bytes);
        QXmlStreamReader& reader = *lease;
        reader.setNamespaceProcessing(false);
        reader.setEntityExpansionLimit(int(std::min<qint64>(limits.entityExpansionLimit, INT32_MAX)));
        NameTable names(tree.storage);
        if (progress_) {
            tree.nodes.reserve(followedCapacity(bytes, limits));
            publishing_ = true;
        } else {
            // One node per element or text run: the tags are an upper bound (comments and
            // CDATA may hold more '<' than there are elements, so the guess is capped; the list
            // grows past it).
            tree.nodes.reserve(
                std::size_t(std::min<qint64>({countOf(bytes, '<'), limits.maxElements, qint64(1) << 17})));
        }
        int current = -1;
        int depth = 0;
        while (!reader.atEnd()) {
            if (progress_ && progress_->cancelled_.load(std::memory_order_relaxed))
                return refuse(QStringLiteral("The reading was cancelled."));
            const QXmlStreamReader::TokenType token = reader.readNext();
            switch (token) {
            case QXmlStreamReader::DTD: {
                lease.sawDtd();
                const QString why = refusedDeclaration(reader);
                if (!why.isEmpty())
                    return refuse(why);
                // Entities may expand to more elements than the file has tags: the follower
                // waits for the whole tree.
                if (!reader.entityDeclarations().isEmpty() && tree.nodes.empty())
                    publishing_ = false;
                break;
            }
            case QXmlStreamReader::StartElement: {
                if (current < 0 && !tree.nodes.empty())
                    return refuse(QStringLiteral("The file holds more than one document element."));
                if (++depth > limits.maxDepth)
                    return refuse(QStringLiteral("The file's elements are nested deeper than %1 levels.")
                                      .arg(limits.maxDepth));
                if (int(tree.nodes.size()) >= limits.maxElements)
                    return refuse(QStringLiteral("The file holds more than %1 elements.").arg(limits.maxElements));
                const QXmlStreamAttributes attributes = reader.attributes();
                if (attributes.size() > limits.maxAttributesPerElement)
                    return refuse(QStringLiteral("An element of the file has more than %1 attributes.")
                                      .arg(limits.maxAttributesPerElement));
                const int index = int(tree.nodes.size());
                XmlNode* const added = newNode();
                if (!added)
                    return;
                XmlNode& node = *added;
                const QStringView name = elementName(names, reader.qualifiedName());
                node.name = QString::fromRawData(name.data(), name.size());
                node.parent = current;
                qsizetype characters = 0;
                for (const QXmlStreamAttribute& a : attributes) {
                    const qint64 length = a.value().size();
                    if (length > limits.maxValueLength) {
                        const qint64 most = mayHoldLongValue(a.qualifiedName()) ? limits.maxAttributeLength
                                                                                : limits.maxValueLength;
                        if (length > most)
                            return refuse(QStringLiteral("The attribute \"%1\" is longer than %2 characters.")
                                              .arg(a.qualifiedName().left(64).toString())
                                              .arg(most));
                    }
                    expanded += length;
                    if (expanded > expandedBudget)
                        return refuse(QStringLiteral("The file's text expands to more than %1 characters.")
                                          .arg(expandedBudget));
                    characters += length;
                }
                node.attributes.reserve(tree.storage, int(attributes.size()), characters);
                for (const QXmlStreamAttribute& a : attributes)
                    node.attributes.append(attributeName(names, a.qualifiedName()), a.value());
                // The parent is open: its children are not read before it closes.
                if (current >= 0)
                    addChild(current, index);
                open_.append({index, openChildren_.size(), limits.textElements.contains(node.name)});
                publish();
                current = index;
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                if (current >= 0) {
                    XmlNode& closed = tree.nodes[std::size_t(current)];
                    close(closed);
                    current = closed.parent;
                }
                break;
            case QXmlStreamReader::Characters: {
                const qint64 length = reader.text().size();
                expanded += length;
                if (expanded > expandedBudget)
                    return refuse(
                        QStringLiteral("The file's text expands to more than %1 characters.").arg(expandedBudget));
                if (open_.isEmpty() || !open_.back().keepsText)
                    break;
                // Neighbouring runs (text, CDATA, an expanded entity) are one run.
                if (const int last = lastChild(); last >= 0 && tree.nodes[std::size_t(last)].isText()) {
                    QString& run = tree.nodes[std::size_t(last)].text;
                    if (run.size() + length > limits.maxTextLength)
                        return refuse(QStringLiteral("A text of the file is longer than %1 characters.")
                                          .arg(limits.maxTextLength));
                    run += reader.text();
                    break;
                }
                if (length > limits.maxTextLength)
                    return refuse(
                        QStringLiteral("A text of the file is longer than %1 characters.").arg(limits.maxTextLength));
                if (int(tree.nodes.size()) >= limits.maxElements)
                    return refuse(QStringLiteral("The file holds more than %1 elements.").arg(limits.maxElements));
                const int index = int(tree.nodes.size());
                XmlNode* const run = newNode();
                if (!run)
                    return;
                // Kept in the tree's storage, as names and attributes are; a run that grows by
                // a neighbour below becomes a string of its own.
                const QStringView kept = tree.storage.keep(reader.text());
                run->text = QString::fromRawData(kept.data(), kept.size());
                run->parent = current;
                run->end = index + 1;
                addChild(current, index);
                publish();
                break;
            }
            default:
                // Entity references the reader could not resolve (declared in an external DTD
                // that is never read), comments and processing instructions add nothing.
                break;
            }
        }
        if (reader.hasError()) {
            // Not a refusal of something hostile: what was read before the fault stays for a
            // reader that takes it (the fallback reader keeps the shapes before the error).
            tree.error = QStringLiteral("The file is not well-formed XML (line %1, column %2: %3).")
                             .arg(reader.lineNumber())
                             .arg(reader.columnNumber())
                             .arg(reader.errorString());
            tree.malformed = true;
            return;
        }
        if (tree.nodes.empty())
            return refuse(QStringLiteral("The file holds no XML element."));
    }

    const QByteArray& bytes_;
    const XmlLimits& limits_;
    XmlTree& tree_;
    XmlProgress* progress_;
    // The open elements, innermost last, and (read alone) the children read so far of each,
    // one list after another: an element is given its list whole when it closes, where a list
    // of its own grew a child at a time (a copy at each doubling).
    struct OpenElement {
        int node;
        qsizetype firstChild;  // where its children start in openChildren_
        bool keepsText;
    };
    QVarLengthArray<OpenElement, 32> open_;
    QVarLengthArray<int, 256> openChildren_;
    bool publishing_ = false;
    static constexpr int kBatch = 16;
    static constexpr int kHeldBack = 4;
    int unpublished_ = 0;  // the count last published
};

void XmlProgress::event() {
    events_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0)
        events_.notify_all();
}

void XmlProgress::nap() {
    // A few dozen microseconds (with the system's slack): a batch of elements or more.
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

void XmlProgress::sleepAfter(unsigned seen) const {
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    if (events_.load(std::memory_order_seq_cst) == seen)
        events_.wait(seen, std::memory_order_seq_cst);
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

void readXml(const QByteArray& bytes, const XmlLimits& limits, XmlTree& tree) {
    XmlFront(bytes, limits, tree, nullptr).read();
}

XmlTree readXml(const QByteArray& bytes, const XmlLimits& limits) {
    XmlTree tree;
    readXml(bytes, limits, tree);
    return tree;
}

void readXml(const QByteArray& bytes, const XmlLimits& limits, XmlTree& tree, XmlProgress& progress) {
    XmlFront front(bytes, limits, tree, &progress);
    front.read();
    front.finish();
}

bool readFileBytes(const QString& path, const XmlLimits& limits, QByteArray* bytes, QString* error) {
    QString why;
    const cg::FileRead read = cg::readRegularFile(path, limits.maxBytes, bytes, &why);
    if (read == cg::FileRead::Read)
        return true;
    if (error)
        *error = read == cg::FileRead::TooLarge ? QStringLiteral("The file is larger than %1 MB.").arg(limits.maxBytes >> 20)
                 : read == cg::FileRead::NotOpened && !cg::notRegularFileReason(path).isEmpty()
                     ? why
                     : QStringLiteral("The file could not be read.");
    return false;
}

} // namespace svg
