#include "platform/ns/KeyedArchiver.h"

#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/ValueCoding.h"

#include "platform/ns/BinaryPropertyListReader.h"
#include "platform/ns/BinaryPropertyListWriter.h"
#include "platform/cg/Shadow.h"

#include <array>
#include <bit>
#include <optional>

namespace ns {

namespace {
// Deeper object graphs than the reader takes are refused: an archive written is one that
// can be read (and the stack is never at risk).
constexpr int kMaxEncodingDepth = KeyedUnarchiver::kMaxDepth;
// Room is made at once for at most as many entries as a reader takes.
constexpr std::uint64_t kMaxArchiveObjects = KeyedUnarchiver::kMaxObjects;
using Ref = BinaryPropertyListWriter::Ref;
// Strings every archive writes, kept in one place so that the writer finds them by their storage.
const QString kNullName = QStringLiteral("$null");
const QString kArchiverName = QStringLiteral("NSKeyedArchiver");
const QString kClassNameKey = QStringLiteral("$classname");
const QString kClassesKey = QStringLiteral("$classes");

// Colours and shadows are archived nested in every layer (fill, border, inner and outer
// shadow) and take only a handful of values in a document: their archives are kept by value,
// bit for bit, and made again only for a value not met lately.
struct NestedKey {
    ValueKind kind = ValueKind::Nil;
    std::array<std::uint64_t, 9> bits{};
    friend bool operator==(const NestedKey&, const NestedKey&) = default;
};

std::optional<NestedKey> nestedKeyOf(const Value& value) {
    NestedKey key;
    key.kind = value.kind();
    auto putColor = [&key](const cg::Color& c, std::size_t at) {
        key.bits[at] = std::bit_cast<std::uint64_t>(c.red);
        key.bits[at + 1] = std::bit_cast<std::uint64_t>(c.green);
        key.bits[at + 2] = std::bit_cast<std::uint64_t>(c.blue);
        key.bits[at + 3] = std::bit_cast<std::uint64_t>(c.alpha);
        key.bits[at + 4] = std::uint64_t(c.space);
    };
    if (key.kind == ValueKind::Color) {
        putColor(value.toColor(), 0);
        return key;
    }
    if (key.kind == ValueKind::Shadow) {
        const std::shared_ptr<cg::Shadow> shadow = value.toShadow();
        if (!shadow)
            return std::nullopt;
        key.bits[0] = std::bit_cast<std::uint64_t>(shadow->shadowOffset().width);
        key.bits[1] = std::bit_cast<std::uint64_t>(shadow->shadowOffset().height);
        key.bits[2] = std::bit_cast<std::uint64_t>(shadow->shadowBlurRadius());
        putColor(shadow->shadowColor(), 3);
        return key;
    }
    return std::nullopt;
}

struct NestedArchives {
    std::array<std::pair<NestedKey, QByteArray>, 16> kept;
    std::size_t next = 0;

    const QByteArray* find(const NestedKey& key) const {
        for (const auto& [k, bytes] : kept)
            if (!bytes.isEmpty() && k == key)
                return &bytes;
        return nullptr;
    }
    void keep(const NestedKey& key, const QByteArray& bytes) {
        kept[next] = {key, bytes};
        next = (next + 1) % kept.size();
    }
    static NestedArchives& ofThisThread() {
        thread_local NestedArchives archives;
        return archives;
    }
};
} // namespace

struct KeyedArchiver::Impl {
    BinaryPropertyListWriter writer;
    std::vector<Ref> objects;  // "$objects": UID → written object
    // The fields of the objects being encoded, innermost last; kept between objects so
    // that their storage is reused.
    struct Fields {
        std::vector<Ref> keys;
        std::vector<Ref> values;
    };
    std::vector<Fields> frames;
    int depth = 0;
    std::unordered_map<const void*, std::uint64_t> uidByIdentity;
    std::vector<Value> keepAlive;  // identities must stay unique while encoding
    std::vector<std::pair<const void*, std::uint64_t>> classUids;
    std::vector<Ref> classNames, classFields = {0, 0}, classValues = {0, 0}; // reused
    std::uint64_t nullUid = 0;
    QString failure;
    // A root list encoded element by element: its entry and its elements' references.
    std::uint64_t listUid = 0;
    std::vector<Ref> listElements;
    // A root object whose list field is encoded element by element: the field's key while the
    // object is encoded, the list, and the root's class.
    const QString* deferredKey = nullptr;
    Value deferredList;
    std::uint64_t rootUid = 0;
    std::uint64_t rootClassUid = 0;
    Ref archive = 0; // the top level, once closed

    Impl() { objects.push_back(writer.addSharedString(kNullName)); }

    // Ready for another archive; storage that grew large is let go.
    void reset() {
        writer.reset();
        auto empty = [](auto& map) {
            if (map.bucket_count() > 256)
                std::remove_reference_t<decltype(map)>().swap(map);
            else
                map.clear();
        };
        objects.clear();
        if (objects.capacity() > 4096)
            std::vector<Ref>().swap(objects);
        objects.push_back(writer.addSharedString(kNullName));
        if (frames.size() > 16)
            frames.resize(16);
        depth = 0;
        empty(uidByIdentity);
        keepAlive.clear();
        if (keepAlive.capacity() > 4096)
            std::vector<Value>().swap(keepAlive);
        classUids.clear();
        nullUid = 0;
        failure.clear();
        listUid = 0;
        listElements.clear();
        deferredKey = nullptr;
        deferredList = Value();
        rootUid = 0;
        rootClassUid = 0;
        if (listElements.capacity() > 4096)
            std::vector<Ref>().swap(listElements);
        archive = 0;
    }

    // Archivers' state kept for the next archive on this thread: a document writes tens of
    // thousands of small nested archives (colours, points, shadows of every layer).
    static std::vector<std::unique_ptr<Impl>>& spares() {
        thread_local std::vector<std::unique_ptr<Impl>> list;
        return list;
    }

    std::uint64_t append(Ref ref) {
        objects.push_back(ref);
        return objects.size() - 1;
    }

    void set(const QString& key, Ref value) {
        if (depth == 0) {
            if (failure.isEmpty())
                failure = QStringLiteral("A value for \"%1\" was encoded outside of an object.").arg(key);
            return;
        }
        Fields& f = frames[depth - 1];
        f.keys.push_back(writer.addSharedString(key));
        f.values.push_back(value);
    }

    Fields& open() {
        if (int(frames.size()) <= depth)
            frames.emplace_back();
        Fields& f = frames[depth++];
        f.keys.clear();
        f.values.clear();
        return f;
    }

    // The entry of a class's description, written at its first use in the archive; `chain`
    // answers its names (asked for only then).
    template <class Chain>
    std::uint64_t classUid(const void* identity, const QString& name, const Chain& chain) {
        // An archive holds a handful of classes: a short list searched in order beats a map.
        for (const auto& [known, uid] : classUids)
            if (known == identity)
                return uid;
        classNames.clear();
        for (const QString& c : chain())
            classNames.push_back(writer.addSharedString(c));
        const Ref classes = writer.addArray(classNames);
        classFields[0] = writer.addSharedString(kClassNameKey);
        classFields[1] = writer.addSharedString(kClassesKey);
        classValues[0] = writer.addSharedString(name);
        classValues[1] = classes;
        const std::uint64_t uid = append(writer.addDictionary(classFields, classValues));
        classUids.emplace_back(identity, uid);
        return uid;
    }
    std::uint64_t classUid(const ClassInfo& info) {
        return classUid(&info, info.name(), [&info] { return info.classChain(); });
    }
    std::uint64_t classUid(const coding::ValueClass& cls) {
        return classUid(&cls, cls.name, [&cls]() -> const QStringList& { return cls.chain; });
    }
};

KeyedArchiver::KeyedArchiver() {
    std::vector<std::unique_ptr<Impl>>& spares = Impl::spares();
    if (spares.empty()) {
        d_ = std::make_unique<Impl>();
    } else {
        d_ = std::move(spares.back());
        spares.pop_back();
    }
}

KeyedArchiver::~KeyedArchiver() {
    std::vector<std::unique_ptr<Impl>>& spares = Impl::spares();
    if (!d_ || spares.size() >= 8)
        return;
    try {
        d_->reset();
        spares.push_back(std::move(d_));
    } catch (const std::bad_alloc&) {
        // Not kept: the next archiver starts afresh.
    }
}

void KeyedArchiver::failWithError(const QString& description) {
    if (d_->failure.isEmpty())
        d_->failure = description;
}

std::uint64_t KeyedArchiver::encodeEntry(const Value& value) {
    Impl& d = *d_;
    KeyedArchiver& coder = *this;
    switch (value.kind()) {
    case ValueKind::Nil: return 0;
    case ValueKind::Bool: return d.append(d.writer.addBool(value.toBool()));
    case ValueKind::Integer: return d.append(d.writer.addInteger(value.toInteger()));
    case ValueKind::Float: return d.append(d.writer.addReal(double(value.toFloat())));
    case ValueKind::Double: return d.append(d.writer.addReal(value.toDouble()));
    case ValueKind::String: return d.append(d.writer.addString(value.toString()));
    case ValueKind::Data: return d.append(d.writer.addData(value.toData()));
    default: break;
    }

    // Everything else is a dictionary with a class. Model objects are written once (their
    // identity and cycles survive); so is anything else whose storage more than one value
    // holds (drawing objects, collections, dictionaries), so that sharing never multiplies
    // the output. Storage held by one value alone is reached only through it: it needs no
    // lookup.
    const void* identity =
        value.kind() == ValueKind::Object || value.isStorageShared() ? value.identity() : nullptr;
    if (identity) {
        auto it = d.uidByIdentity.find(identity);
        if (it != d.uidByIdentity.end())
            return it->second;
    }
    if (value.kind() == ValueKind::Null && d.nullUid)
        return d.nullUid;
    if (d.depth >= kMaxEncodingDepth) {
        coder.failWithError(QStringLiteral("The object graph nests too deeply to archive."));
        return 0;
    }

    // The dictionary is written once its fields are; its UID is taken now so that
    // references back to it (cycles) resolve.
    const std::uint64_t uid = d.append(0);
    if (identity) {
        d.uidByIdentity.emplace(identity, uid);
        d.keepAlive.push_back(value);
    }
    if (value.kind() == ValueKind::Null)
        d.nullUid = uid;
    // "$class" leads each dictionary (readers look it up first); its UID is filled in once
    // the fields have named the class.
    d.open();
    d.set(QStringLiteral("$class"), 0);
    std::uint64_t classUid = 0;
    if (value.kind() == ValueKind::Object) {
        const std::shared_ptr<Object> object = value.toObject();
        const ClassInfo& info = object->classInfo();
        classUid = d.classUid(info);
        object->encodeWithCoder(coder);
    } else if (const coding::ValueClass* cls = coding::encodeValueFields(coder, value)) {
        classUid = d.classUid(*cls);
    } else {
        coder.failWithError(QStringLiteral("A value of kind %1 cannot be archived.")
                                .arg(QString::fromLatin1(kindName(value.kind()))));
    }
    Impl::Fields& fields = d.frames[d.depth - 1];
    fields.values[0] = d.writer.addUid(classUid);
    d.objects[uid] = d.writer.addDictionary(fields.keys, fields.values);
    --d.depth;
    return uid;
}

void KeyedArchiver::encodeObject(const Value& value, const QString& key) {
    if (d_->deferredKey && d_->depth == 1 && key == *d_->deferredKey && value.kind() == ValueKind::Array) [[unlikely]] {
        // The root's long list: its entry now, its elements later.
        d_->deferredKey = nullptr;
        d_->deferredList = value;
        d_->listUid = d_->append(0);
        d_->set(key, d_->writer.addUid(d_->listUid));
        d_->listElements.clear();
        return;
    }
    d_->set(key, d_->writer.addUid(encodeEntry(value)));
}

void KeyedArchiver::encodeBool(bool value, const QString& key) {
    d_->set(key, d_->writer.addBool(value));
}

void KeyedArchiver::encodeInteger(std::int64_t value, const QString& key) {
    d_->set(key, d_->writer.addInteger(value));
}

void KeyedArchiver::encodeInt32(std::int32_t value, const QString& key) {
    encodeInteger(value, key);
}

void KeyedArchiver::encodeFloat(float value, const QString& key) {
    d_->set(key, d_->writer.addReal(double(value)));
}

void KeyedArchiver::encodeDouble(double value, const QString& key) {
    d_->set(key, d_->writer.addReal(value));
}

void KeyedArchiver::encodePoint(cg::Point value, const QString& key) {
    char text[coding::kMaxGeometryText];
    d_->set(key, d_->writer.addAsciiString(text, coding::writePointText(value, text)));
}

void KeyedArchiver::encodeSize(cg::Size value, const QString& key) {
    encodePoint(cg::Point{value.width, value.height}, key);
}

void KeyedArchiver::encodeRect(cg::Rect value, const QString& key) {
    char text[coding::kMaxGeometryText];
    d_->set(key, d_->writer.addAsciiString(text, coding::writeRectText(value, text)));
}

void KeyedArchiver::encodeBytes(const QByteArray& bytes, const QString& key) {
    d_->set(key, d_->writer.addData(bytes));
}

void KeyedArchiver::encodeArchivedData(const Value& value, const QString& key) {
    if (value.isNil()) {
        encodeObject(Value(), key);
        return;
    }
    encodeNestedArchive(value, key, false);
}

void KeyedArchiver::encodeArchivedDataOrEmpty(const Value& value, const QString& key) {
    encodeNestedArchive(value, key, true);
}

void KeyedArchiver::encodeNestedArchive(const Value& value, const QString& key, bool emptyOnFailure) {
    const std::optional<NestedKey> kept = nestedKeyOf(value);
    if (kept) {
        if (const QByteArray* bytes = NestedArchives::ofThisThread().find(*kept)) {
            encodeObject(Value(*bytes), key);
            return;
        }
    }
    // The nested archive is written by an archiver of its own and copied from its buffer
    // straight into this one, as data stored under the key.
    KeyedArchiver nested;
    Error error;
    if (!nested.closeArchive(nested.encodeEntry(value), &error)) {
        if (emptyOnFailure)
            encodeObject(Value(QByteArray()), key);
        else
            failWithError(error.description);
        return;
    }
    const QByteArrayView bytes = nested.d_->writer.finishInPlace(nested.d_->archive);
    if (kept)
        NestedArchives::ofThisThread().keep(*kept, bytes.toByteArray());
    d_->set(key, d_->writer.addUid(d_->append(d_->writer.addData(bytes))));
}

void KeyedArchiver::encodeArrayOfObjects(const Array& values, const QString& key) {
    std::vector<Ref> uids;
    uids.reserve(values.size());
    for (const Value& v : values) {
        // Arrays cannot hold nil: the platform's null placeholder stands in. (The element is
        // passed itself, not a copy, so that whether its storage is shared can be told.)
        uids.push_back(d_->writer.addUid(v.isNil() ? encodeEntry(Value::null()) : encodeEntry(v)));
    }
    d_->set(key, d_->writer.addArray(uids));
}

bool KeyedArchiver::closeArchive(std::uint64_t rootUid, Error* error) {
    d_->keepAlive.clear();
    d_->uidByIdentity.clear();
    if (!d_->failure.isEmpty()) {
        reportError(error, kErrorDomain, PropertyList::WriteInvalid, d_->failure);
        return false;
    }
    BinaryPropertyListWriter& w = d_->writer;
    const Ref top = w.addDictionary({w.addSharedString(QStringLiteral("root"))}, {w.addUid(rootUid)});
    const Ref objects = w.addArray(d_->objects);
    d_->archive = w.addDictionary(
        {w.addSharedString(QStringLiteral("$version")), w.addSharedString(QStringLiteral("$archiver")),
         w.addSharedString(QStringLiteral("$top")), w.addSharedString(QStringLiteral("$objects"))},
        {w.addInteger(100000), w.addSharedString(kArchiverName), top, objects});
    return true;
}

QByteArray KeyedArchiver::finish(const Value& root, Error* error) {
    if (!closeArchive(encodeEntry(root), error))
        return {};
    return d_->writer.finish(d_->archive);
}

// The steps encodeEntry takes for an array held by one value alone, spread over calls.
void KeyedArchiver::beginRootList() {
    Impl& d = *d_;
    d.listUid = d.append(0);
    d.open();
    d.set(QStringLiteral("$class"), 0);
    d.listElements.clear();
}

void KeyedArchiver::encodeRootListElement(const Value& element) {
    d_->listElements.push_back(d_->writer.addUid(element.isNil() ? encodeEntry(Value::null()) : encodeEntry(element)));
}

bool KeyedArchiver::finishEncodingRootList(Error* error) {
    Impl& d = *d_;
    d.set(QStringLiteral("NS.objects"), d.writer.addArray(d.listElements));
    const coding::ValueClass& cls = coding::arrayClass();
    const std::uint64_t classUid = d.classUid(cls);
    Impl::Fields& fields = d.frames[d.depth - 1];
    fields.values[0] = d.writer.addUid(classUid);
    d.objects[d.listUid] = d.writer.addDictionary(fields.keys, fields.values);
    --d.depth;
    return closeArchive(d.listUid, error);
}

QByteArray KeyedArchiver::writeBytes() { return d_->writer.finish(d_->archive); }

// The steps encodeEntry takes for a model object, its list field left for later.
std::size_t KeyedArchiver::beginRootWithDeferredList(const std::shared_ptr<Object>& root, const QString& listKey) {
    Impl& d = *d_;
    const Value value(root);
    d.listUid = 0;
    d.rootUid = d.append(0);
    d.uidByIdentity.emplace(value.identity(), d.rootUid);
    d.keepAlive.push_back(value);
    d.open();
    d.set(QStringLiteral("$class"), 0);
    const ClassInfo& info = root->classInfo();
    d.rootClassUid = d.classUid(info);
    d.deferredKey = &listKey;
    root->encodeWithCoder(*this);
    d.deferredKey = nullptr;
    return d.listUid ? d.deferredList.toArray().size() : 0;
}

void KeyedArchiver::encodeDeferredListElement(std::size_t index) {
    const Value& element = d_->deferredList.toArray().at(index);
    d_->listElements.push_back(d_->writer.addUid(element.isNil() ? encodeEntry(Value::null()) : encodeEntry(element)));
}

bool KeyedArchiver::finishEncodingDeferredList(Error* error) {
    Impl& d = *d_;
    BinaryPropertyListWriter& w = d.writer;
    if (d.listUid) {
        // The list as encodeEntry writes an array: its class, then its elements.
        const Ref elements = w.addArray(d.listElements);
        const coding::ValueClass& cls = coding::arrayClass();
        const std::uint64_t classUid = d.classUid(cls);
        d.objects[d.listUid] = w.addDictionary(
            {w.addSharedString(QStringLiteral("$class")), w.addSharedString(QStringLiteral("NS.objects"))},
            {w.addUid(classUid), elements});
    }
    d.deferredList = Value();
    Impl::Fields& fields = d.frames[d.depth - 1];
    fields.values[0] = w.addUid(d.rootClassUid);
    d.objects[d.rootUid] = w.addDictionary(fields.keys, fields.values);
    --d.depth;
    return closeArchive(d.rootUid, error);
}

KeyedArchiver::Room KeyedArchiver::roomOf(const QByteArray& archive) {
    BinaryPropertyListReader reader;
    QString why;
    if (!reader.open(archive, &why))
        return {};
    return {archive.size(), reader.objectCount()};
}

void KeyedArchiver::reserve(const Room& room) {
    if (room.bytes <= 0)
        return;
    d_->writer.reserve(room.bytes, room.objects);
    // The archive's own entries are fewer than the property list's objects.
    if (room.objects > 0 && room.objects <= kMaxArchiveObjects) {
        d_->objects.reserve(std::size_t(room.objects));
        d_->uidByIdentity.reserve(std::size_t(room.objects));
        d_->keepAlive.reserve(std::size_t(room.objects));
    }
}

KeyedArchiver::Room KeyedArchiver::room() const {
    return {qsizetype(d_->writer.size()), d_->writer.objectCount()};
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const Value& root, Error* error) {
    KeyedArchiver archiver;
    return archiver.finish(root, error);
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const Value& root, Error* error, qsizetype expectedSize) {
    KeyedArchiver archiver;
    archiver.d_->writer.reserve(expectedSize);
    return archiver.finish(root, error);
}

std::shared_ptr<Object> KeyedArchiver::copyThroughArchive(const std::shared_ptr<Object>& object, Error* error) {
    if (!object)
        return nullptr;
    const QByteArray data = archivedDataWithRootObject(Value(object), error);
    if (data.isEmpty())
        return nullptr;
    return KeyedUnarchiver::unarchiveObjectWithData(data, error);
}

} // namespace ns
