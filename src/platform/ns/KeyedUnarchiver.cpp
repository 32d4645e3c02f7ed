#include "platform/ns/KeyedUnarchiver.h"

#include "platform/ns/ClassInfo.h"
#include "platform/ns/Object.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/ValueCoding.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ns {

namespace {

enum State : unsigned char { NotStarted, InProgress, Done };

// A "$class" entry, resolved once per archive.
struct ResolvedClass {
    QString name;
    const ClassInfo* info = nullptr;          // a model class
    coding::ValueDecoder decoder = nullptr;   // or a value class
};

const char* typeName(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: return "a boolean";
    case PLIST_UINT: return "an integer";
    case PLIST_REAL: return "a real";
    case PLIST_STRING: return "a string";
    case PLIST_ARRAY: return "an array";
    case PLIST_DICT: return "a dictionary";
    case PLIST_DATE: return "a date";
    case PLIST_DATA: return "data";
    case PLIST_UID: return "an object reference";
    default: return "an unknown value";
    }
}

QString stringOf(plist_t node) {
    std::uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
}

bool isString(plist_t node, const char* literal) {
    if (plist_get_node_type(node) != PLIST_STRING)
        return false;
    std::uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    return s && length == std::strlen(literal) && std::memcmp(s, literal, length) == 0;
}

} // namespace

struct KeyedUnarchiver::Impl {
    PropertyList::Node tree;
    std::vector<plist_t> objects;
    std::vector<Value> decoded;
    std::vector<State> states;
    std::unordered_map<std::uint64_t, ResolvedClass> classes;
    plist_t current = nullptr;        // the dictionary being decoded
    const ResolvedClass* currentClass = nullptr;
    int depth = 0;
    int nestingLevel = 0;
    bool failed = false;
    Error error;
};

struct UnarchiverAccess {
    static KeyedUnarchiver::Impl& d(KeyedUnarchiver& u) { return *u.d_; }
    static std::unique_ptr<KeyedUnarchiver> make(int level) {
        return std::unique_ptr<KeyedUnarchiver>(new KeyedUnarchiver(level));
    }
};

namespace {

class Reader {
public:
    Reader(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& d) : coder_(coder), d_(d) {}

    bool load(const QByteArray& data) {
        Error parseError;
        d_.tree = PropertyList::parse(data, &parseError);
        if (!d_.tree)
            return fail(KeyedUnarchiver::CorruptArchive,
                        QStringLiteral("The data is not a keyed archive: %1").arg(parseError.description));
        plist_t root = d_.tree.get();
        if (plist_get_node_type(root) != PLIST_DICT)
            return fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The data is not a keyed archive."));
        plist_t archiver = plist_dict_get_item(root, "$archiver");
        if (!archiver || !isString(archiver, "NSKeyedArchiver"))
            return fail(KeyedUnarchiver::CorruptArchive,
                        QStringLiteral("The archive was not written by a keyed archiver."));
        plist_t version = plist_dict_get_item(root, "$version");
        std::uint64_t v = 0;
        if (version && plist_get_node_type(version) == PLIST_UINT)
            plist_get_uint_val(version, &v);
        if (v != 100000)
            return fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive's version is not supported."));
        plist_t objects = plist_dict_get_item(root, "$objects");
        if (!objects || plist_get_node_type(objects) != PLIST_ARRAY)
            return fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive has no object table."));
        const std::uint64_t count = plist_array_get_size(objects);
        if (count == 0 || count > KeyedUnarchiver::kMaxObjects)
            return fail(KeyedUnarchiver::LimitExceeded, QStringLiteral("The archive holds too many objects."));
        d_.objects.reserve(count);
        plist_array_iter it = nullptr;
        plist_array_new_iter(objects, &it);
        plist_t item = nullptr;
        for (plist_array_next_item(objects, it, &item); item; plist_array_next_item(objects, it, &item))
            d_.objects.push_back(item);
        std::free(it);
        if (!isString(d_.objects[0], "$null"))
            return fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive's object table is malformed."));
        d_.decoded.resize(d_.objects.size());
        d_.states.assign(d_.objects.size(), NotStarted);
        return true;
    }

    Value root() {
        plist_t top = plist_dict_get_item(d_.tree.get(), "$top");
        plist_t rootRef = top && plist_get_node_type(top) == PLIST_DICT ? plist_dict_get_item(top, "root") : nullptr;
        if (!rootRef || plist_get_node_type(rootRef) != PLIST_UID) {
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive has no root object."));
            return {};
        }
        return decodeReference(rootRef);
    }

    Value decodeReference(plist_t ref) {
        std::uint64_t uid = 0;
        plist_get_uid_val(ref, &uid);
        return decodeUid(uid);
    }

    Value decodeUid(std::uint64_t uid) {
        if (d_.failed)
            return {};
        if (uid >= d_.objects.size()) {
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive refers to object %1, past its end.").arg(uid));
            return {};
        }
        if (uid == 0)
            return {};
        if (d_.states[uid] == Done)
            return d_.decoded[uid];
        if (d_.states[uid] == InProgress) {
            // A model object under construction may be referred to again (a cycle through
            // back references); a value class cannot contain itself.
            if (d_.decoded[uid].kind() == ValueKind::Object)
                return d_.decoded[uid];
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("A value in the archive contains itself."));
            return {};
        }
        plist_t node = d_.objects[uid];
        Value out;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = Value(b != 0);
            break;
        }
        case PLIST_UINT: {
            std::uint64_t v = 0;
            plist_get_uint_val(node, &v);
            out = PropertyList::isUnsignedNode(node) ? PropertyList::unsignedInteger(v)
                                                     : Value(static_cast<long long>(static_cast<std::int64_t>(v)));
            break;
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            out = Value(v);
            break;
        }
        case PLIST_STRING: out = Value(stringOf(node)); break;
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            out = Value(QByteArray(p, qsizetype(length)));
            break;
        }
        case PLIST_DICT: return decodeDictionaryObject(uid, node);
        default:
            fail(KeyedUnarchiver::CorruptArchive,
                 QStringLiteral("Object %1 of the archive is %2, which no object is stored as.")
                     .arg(uid)
                     .arg(QString::fromLatin1(typeName(node))));
            return {};
        }
        d_.decoded[uid] = out;
        d_.states[uid] = Done;
        return out;
    }

    bool fail(int code, const QString& description) {
        if (!d_.failed) {
            d_.failed = true;
            d_.error = Error{KeyedUnarchiver::kErrorDomain, code, description};
        }
        return false;
    }

private:
    Value decodeDictionaryObject(std::uint64_t uid, plist_t node) {
        plist_t classRef = plist_dict_get_item(node, "$class");
        if (!classRef || plist_get_node_type(classRef) != PLIST_UID) {
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("Object %1 of the archive has no class.").arg(uid));
            return {};
        }
        std::uint64_t classUid = 0;
        plist_get_uid_val(classRef, &classUid);
        const ResolvedClass* cls = resolveClass(classUid);
        if (!cls)
            return {};
        if (d_.depth >= KeyedUnarchiver::kMaxDepth) {
            fail(KeyedUnarchiver::LimitExceeded, QStringLiteral("The archive nests objects too deeply."));
            return {};
        }

        plist_t savedCurrent = d_.current;
        const ResolvedClass* savedClass = d_.currentClass;
        d_.current = node;
        d_.currentClass = cls;
        ++d_.depth;
        d_.states[uid] = InProgress;
        Value out;
        if (cls->info) {
            std::shared_ptr<Object> object = cls->info->makeInstance();
            if (!object) {
                fail(KeyedUnarchiver::UnknownClass,
                     QStringLiteral("The archive holds an instance of the abstract class %1.").arg(cls->name));
            } else {
                // Registered before its fields so that references back to it resolve.
                d_.decoded[uid] = Value(object);
                if (!object->initWithCoder(coder_) && !d_.failed)
                    fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("An object of class %1 could not be decoded.").arg(cls->name));
                out = Value(std::move(object));
            }
        } else if (!cls->decoder(coder_, &out) && !d_.failed) {
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("A value of class %1 is malformed.").arg(cls->name));
        }
        --d_.depth;
        d_.current = savedCurrent;
        d_.currentClass = savedClass;
        d_.states[uid] = Done;
        d_.decoded[uid] = d_.failed ? Value() : out;
        return d_.decoded[uid];
    }

    const ResolvedClass* resolveClass(std::uint64_t classUid) {
        auto cached = d_.classes.find(classUid);
        if (cached != d_.classes.end())
            return &cached->second;
        if (classUid == 0 || classUid >= d_.objects.size()) {
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive refers to class %1, past its end.").arg(classUid));
            return nullptr;
        }
        plist_t node = d_.objects[classUid];
        plist_t nameNode = plist_get_node_type(node) == PLIST_DICT ? plist_dict_get_item(node, "$classname") : nullptr;
        plist_t chain = plist_get_node_type(node) == PLIST_DICT ? plist_dict_get_item(node, "$classes") : nullptr;
        // A class description is never an object itself: that would make "$class" loop.
        if (!nameNode || plist_get_node_type(nameNode) != PLIST_STRING || plist_dict_get_item(node, "$class")) {
            fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("Class %1 of the archive is malformed.").arg(classUid));
            return nullptr;
        }
        ResolvedClass cls;
        cls.name = stringOf(nameNode);
        if (chain) {
            if (plist_get_node_type(chain) != PLIST_ARRAY || plist_array_get_size(chain) == 0 ||
                plist_array_get_size(chain) > std::uint32_t(KeyedUnarchiver::kMaxClassChain)) {
                fail(KeyedUnarchiver::LimitExceeded, QStringLiteral("The class list of %1 is malformed or too long.").arg(cls.name));
                return nullptr;
            }
            std::unordered_set<QString> seen;
            for (std::uint32_t i = 0; i < plist_array_get_size(chain); ++i) {
                plist_t entry = plist_array_get_item(chain, i);
                if (plist_get_node_type(entry) != PLIST_STRING || !seen.insert(stringOf(entry)).second) {
                    fail(KeyedUnarchiver::CorruptArchive,
                         QStringLiteral("The class list of %1 repeats a class or holds a non-name.").arg(cls.name));
                    return nullptr;
                }
            }
            if (stringOf(plist_array_get_item(chain, 0)) != cls.name) {
                fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The class list of %1 does not start with it.").arg(cls.name));
                return nullptr;
            }
        }
        cls.decoder = coding::valueDecoder(cls.name);
        if (!cls.decoder)
            cls.decoder = coding::graphicsDecoder(cls.name);
        if (!cls.decoder)
            cls.info = ClassRegistry::classNamed(cls.name);
        if (!cls.decoder && !cls.info) {
            fail(KeyedUnarchiver::UnknownClass,
                 QStringLiteral("The archive holds an object of class %1, which is not decoded here.").arg(cls.name));
            return nullptr;
        }
        return &d_.classes.emplace(classUid, std::move(cls)).first->second;
    }

    KeyedUnarchiver& coder_;
    KeyedUnarchiver::Impl& d_;
};

Value unarchive(const QByteArray& data, int nestingLevel, Error* error) {
    std::unique_ptr<KeyedUnarchiver> coder = UnarchiverAccess::make(nestingLevel);
    KeyedUnarchiver::Impl& d = UnarchiverAccess::d(*coder);
    Reader reader(*coder, d);
    Value root;
    if (reader.load(data))
        root = reader.root();
    if (d.failed) {
        if (error)
            *error = d.error;
        return {};
    }
    return root;
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(int nestingLevel) : d_(std::make_unique<Impl>()) {
    d_->nestingLevel = nestingLevel;
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

Value KeyedUnarchiver::unarchivedValueWithData(const QByteArray& data, Error* error) {
    return unarchive(data, 0, error);
}

std::shared_ptr<Object> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray& data, Error* error) {
    Error local;
    Value root = unarchive(data, 0, &local);
    if (local.isSet()) {
        if (error)
            *error = local;
        return nullptr;
    }
    if (!root.isNil() && root.kind() != ValueKind::Object) {
        reportError(error, kErrorDomain, WrongType,
                    QStringLiteral("The archive's root is %1, not an object.").arg(QString::fromLatin1(kindName(root.kind()))));
        return nullptr;
    }
    return root.toObject();
}

void KeyedUnarchiver::failWithError(int code, const QString& description) {
    Reader(*this, *d_).fail(code, description);
}

bool KeyedUnarchiver::hasFailed() const {
    return d_->failed;
}

const Error& KeyedUnarchiver::error() const {
    return d_->error;
}

QString KeyedUnarchiver::currentClassName() const {
    return d_->currentClass ? d_->currentClass->name : QString();
}

// ---- Decode calls ----

namespace {

// The stored item for `key` in the current dictionary, or null.
plist_t itemForKey(const KeyedUnarchiver::Impl& d, const QString& key) {
    if (d.failed || !d.current)
        return nullptr;
    return plist_dict_get_item(d.current, key.toUtf8().constData());
}

} // namespace

bool KeyedUnarchiver::containsValueForKey(const QString& key) const {
    return itemForKey(*d_, key) != nullptr;
}

Value KeyedUnarchiver::decodeObject(const QString& key) {
    plist_t item = itemForKey(*d_, key);
    if (!item)
        return {};
    if (plist_get_node_type(item) != PLIST_UID) {
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where an object was expected.")
                                     .arg(key, currentClassName(), QString::fromLatin1(typeName(item))));
        return {};
    }
    return Reader(*this, *d_).decodeReference(item);
}

namespace {

// Numbers stored inline, as NSKeyedArchiver writes scalars; any numeric type converts.
bool numberOf(plist_t item, double* real, std::int64_t* integer) {
    switch (plist_get_node_type(item)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(item, &b);
        *real = b;
        *integer = b;
        return true;
    }
    case PLIST_UINT: {
        std::uint64_t v = 0;
        plist_get_uint_val(item, &v);
        *integer = std::int64_t(v);
        *real = double(*integer);
        return true;
    }
    case PLIST_REAL: {
        plist_get_real_val(item, real);
        // Out-of-range and non-finite reals give 0 rather than undefined behaviour.
        *integer = (std::isfinite(*real) && std::fabs(*real) < 9.2e18) ? std::int64_t(*real) : 0;
        return true;
    }
    default: return false;
    }
}

} // namespace

bool KeyedUnarchiver::decodeBool(const QString& key) {
    return decodeInteger(key) != 0;
}

std::int64_t KeyedUnarchiver::decodeInteger(const QString& key) {
    plist_t item = itemForKey(*d_, key);
    double real = 0;
    std::int64_t integer = 0;
    if (item && !numberOf(item, &real, &integer))
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where a number was expected.")
                                     .arg(key, currentClassName(), QString::fromLatin1(typeName(item))));
    return integer;
}

std::int32_t KeyedUnarchiver::decodeInt32(const QString& key) {
    return std::int32_t(decodeInteger(key));
}

double KeyedUnarchiver::decodeDouble(const QString& key) {
    plist_t item = itemForKey(*d_, key);
    double real = 0;
    std::int64_t integer = 0;
    if (item && !numberOf(item, &real, &integer))
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where a number was expected.")
                                     .arg(key, currentClassName(), QString::fromLatin1(typeName(item))));
    return real;
}

float KeyedUnarchiver::decodeFloat(const QString& key) {
    return float(decodeDouble(key));
}

namespace {

// Inline text (encodePoint…) or a reference to a string object (NSValue's fields).
bool geometryText(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& d, const QString& key, QString* text) {
    plist_t item = itemForKey(d, key);
    if (!item)
        return false;
    if (plist_get_node_type(item) == PLIST_STRING) {
        *text = stringOf(item);
        return true;
    }
    if (plist_get_node_type(item) == PLIST_UID) {
        const Value v = coder.decodeObject(key);
        if (v.kind() == ValueKind::String) {
            *text = v.toString();
            return true;
        }
    }
    coder.failWithError(KeyedUnarchiver::WrongType,
                        QStringLiteral("\"%1\" of %2 holds %3 where geometry text was expected.")
                            .arg(key, coder.currentClassName(), QString::fromLatin1(typeName(item))));
    return false;
}

template <class T>
T decodeGeometry(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& d, const QString& key,
                 bool (*parse)(const QString&, T*)) {
    QString text;
    T out{};
    if (geometryText(coder, d, key, &text) && !parse(text, &out)) {
        coder.failWithError(KeyedUnarchiver::WrongType,
                            QStringLiteral("\"%1\" of %2 is not geometry text: \"%3\".").arg(key, coder.currentClassName(), text.left(64)));
        return T{};
    }
    return out;
}

} // namespace

cg::Point KeyedUnarchiver::decodePoint(const QString& key) {
    return decodeGeometry<cg::Point>(*this, *d_, key, &coding::pointFromText);
}

cg::Size KeyedUnarchiver::decodeSize(const QString& key) {
    return decodeGeometry<cg::Size>(*this, *d_, key, &coding::sizeFromText);
}

cg::Rect KeyedUnarchiver::decodeRect(const QString& key) {
    return decodeGeometry<cg::Rect>(*this, *d_, key, &coding::rectFromText);
}

QByteArray KeyedUnarchiver::decodeBytes(const QString& key) {
    plist_t item = itemForKey(*d_, key);
    if (!item)
        return {};
    if (plist_get_node_type(item) == PLIST_DATA) {
        std::uint64_t length = 0;
        const char* p = plist_get_data_ptr(item, &length);
        return QByteArray(p, qsizetype(length));
    }
    if (plist_get_node_type(item) == PLIST_UID) {
        const Value v = decodeObject(key);
        if (v.kind() == ValueKind::Data || v.isNil())
            return v.toData();
    }
    failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where data was expected.")
                                 .arg(key, currentClassName(), QString::fromLatin1(typeName(item))));
    return {};
}

Value KeyedUnarchiver::decodeArchivedData(const QString& key) {
    const Value stored = decodeObject(key);
    if (stored.isNil() || d_->failed)
        return {};
    if (stored.kind() != ValueKind::Data) {
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where an archive was expected.")
                                     .arg(key, currentClassName(), QString::fromLatin1(kindName(stored.kind()))));
        return {};
    }
    if (d_->nestingLevel + 1 > kMaxNestedArchives) {
        failWithError(LimitExceeded, QStringLiteral("Archives are nested inside each other too deeply."));
        return {};
    }
    Error nestedError;
    Value out = unarchive(stored.toData(), d_->nestingLevel + 1, &nestedError);
    if (nestedError.isSet()) {
        failWithError(nestedError.code, QStringLiteral("\"%1\" of %2: %3").arg(key, currentClassName(), nestedError.description));
        return {};
    }
    return out;
}

bool KeyedUnarchiver::decodeArrayOfObjects(const QString& key, Array* out) {
    out->clear();
    plist_t item = itemForKey(*d_, key);
    if (!item)
        return !d_->failed;
    if (plist_get_node_type(item) != PLIST_ARRAY) {
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where a list of objects was expected.")
                                     .arg(key, currentClassName(), QString::fromLatin1(typeName(item))));
        return false;
    }
    Reader reader(*this, *d_);
    const std::uint32_t count = plist_array_get_size(item);
    out->reserve(count);
    plist_array_iter it = nullptr;
    plist_array_new_iter(item, &it);
    plist_t element = nullptr;
    for (plist_array_next_item(item, it, &element); element && !d_->failed; plist_array_next_item(item, it, &element)) {
        if (plist_get_node_type(element) != PLIST_UID) {
            failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 among its objects.")
                                         .arg(key, currentClassName(), QString::fromLatin1(typeName(element))));
            break;
        }
        Value v = reader.decodeReference(element);
        out->push_back(v.isNil() ? Value::null() : std::move(v));
    }
    std::free(it);
    if (d_->failed)
        out->clear();
    return !d_->failed;
}

} // namespace ns
