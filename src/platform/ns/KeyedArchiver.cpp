#include "platform/ns/KeyedArchiver.h"

#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/ValueCoding.h"

#include <plist/plist.h>

namespace ns {

namespace {
// Deeper object graphs than this are refused rather than risking the stack.
constexpr int kMaxEncodingDepth = 256;
} // namespace

struct KeyedArchiver::Impl {
    plist_t objects = plist_new_array();
    std::vector<plist_t> dictionaries;  // the object being encoded is last
    std::unordered_map<const void*, std::uint64_t> uidByIdentity;
    std::vector<std::shared_ptr<const void>> keepAlive;  // identities must stay unique
    std::unordered_map<const void*, std::uint64_t> classUids;
    std::uint64_t count = 0;
    std::uint64_t nullUid = 0;
    QString failure;

    Impl() {
        plist_array_append_item(objects, plist_new_string("$null"));
        count = 1;
    }
    ~Impl() {
        if (objects)
            plist_free(objects);
    }

    std::uint64_t append(plist_t node) {
        plist_array_append_item(objects, node);
        return count++;
    }

    void set(const QString& key, plist_t node) {
        if (dictionaries.empty()) {
            plist_free(node);
            if (failure.isEmpty())
                failure = QStringLiteral("A value for \"%1\" was encoded outside of an object.").arg(key);
            return;
        }
        plist_dict_set_item(dictionaries.back(), key.toUtf8().constData(), node);
    }

    std::uint64_t classUid(const void* identity, const QString& name, const QStringList& chain) {
        auto it = classUids.find(identity);
        if (it != classUids.end())
            return it->second;
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$classname", plist_new_string(name.toUtf8().constData()));
        plist_t classes = plist_new_array();
        for (const QString& c : chain)
            plist_array_append_item(classes, plist_new_string(c.toUtf8().constData()));
        plist_dict_set_item(dict, "$classes", classes);
        const std::uint64_t uid = append(dict);
        classUids.emplace(identity, uid);
        return uid;
    }
};

KeyedArchiver::KeyedArchiver() : d_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::failWithError(const QString& description) {
    if (d_->failure.isEmpty())
        d_->failure = description;
}

std::uint64_t KeyedArchiver::encodeEntry(const Value& value) {
    Impl& d = *d_;
    KeyedArchiver& coder = *this;
    switch (value.kind()) {
    case ValueKind::Nil: return 0;
    case ValueKind::Bool: return d.append(plist_new_bool(value.toBool() ? 1 : 0));
    case ValueKind::Integer: return d.append(plist_new_uint(std::uint64_t(value.toInteger())));
    case ValueKind::Float: return d.append(plist_new_real(double(value.toFloat())));
    case ValueKind::Double: return d.append(plist_new_real(value.toDouble()));
    case ValueKind::String: return d.append(plist_new_string(value.toString().toUtf8().constData()));
    case ValueKind::Data: {
        const QByteArray data = value.toData();
        return d.append(plist_new_data(data.constData(), std::uint64_t(data.size())));
    }
    default: break;
    }

    // Everything else is a dictionary with a class; shared things are written once.
    std::shared_ptr<const void> identity;
    if (value.kind() == ValueKind::Object)
        identity = value.toObject();
    else if (value.kind() == ValueKind::Path)
        identity = value.toPath();
    else if (value.kind() == ValueKind::Image)
        identity = value.toImage();
    else if (value.kind() == ValueKind::Gradient)
        identity = value.toGradient();
    else if (value.kind() == ValueKind::Shadow)
        identity = value.toShadow();
    else if (value.kind() == ValueKind::Font)
        identity = value.toFont();
    else if (value.kind() == ValueKind::AttributedString)
        identity = value.toAttributedString();
    if (identity) {
        auto it = d.uidByIdentity.find(identity.get());
        if (it != d.uidByIdentity.end())
            return it->second;
    }
    if (value.kind() == ValueKind::Null && d.nullUid)
        return d.nullUid;
    if (int(d.dictionaries.size()) >= kMaxEncodingDepth) {
        coder.failWithError(QStringLiteral("The object graph nests too deeply to archive."));
        return 0;
    }

    plist_t dict = plist_new_dict();
    const std::uint64_t uid = d.append(dict);
    if (identity) {
        d.uidByIdentity.emplace(identity.get(), uid);
        d.keepAlive.push_back(std::move(identity));
    }
    if (value.kind() == ValueKind::Null)
        d.nullUid = uid;
    // "$class" leads each dictionary (readers look it up first); its UID is filled in once
    // the fields have named the class.
    plist_t classRef = plist_new_uid(0);
    plist_dict_set_item(dict, "$class", classRef);
    d.dictionaries.push_back(dict);
    std::uint64_t classUid = 0;
    if (value.kind() == ValueKind::Object) {
        const std::shared_ptr<Object> object = value.toObject();
        const ClassInfo& info = object->classInfo();
        classUid = d.classUid(&info, info.name(), info.classChain());
        object->encodeWithCoder(coder);
    } else if (const coding::ValueClass* cls = coding::encodeValueFields(coder, value)) {
        classUid = d.classUid(cls, cls->name, cls->chain);
    } else {
        coder.failWithError(QStringLiteral("A value of kind %1 cannot be archived.")
                                .arg(QString::fromLatin1(kindName(value.kind()))));
    }
    d.dictionaries.pop_back();
    plist_set_uid_val(classRef, classUid);
    return uid;
}

void KeyedArchiver::encodeObject(const Value& value, const QString& key) {
    d_->set(key, plist_new_uid(encodeEntry(value)));
}

void KeyedArchiver::encodeBool(bool value, const QString& key) {
    d_->set(key, plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeInteger(std::int64_t value, const QString& key) {
    d_->set(key, plist_new_uint(std::uint64_t(value)));
}

void KeyedArchiver::encodeInt32(std::int32_t value, const QString& key) {
    encodeInteger(value, key);
}

void KeyedArchiver::encodeFloat(float value, const QString& key) {
    d_->set(key, plist_new_real(double(value)));
}

void KeyedArchiver::encodeDouble(double value, const QString& key) {
    d_->set(key, plist_new_real(value));
}

void KeyedArchiver::encodePoint(cg::Point value, const QString& key) {
    d_->set(key, plist_new_string(coding::textFromPoint(value).toUtf8().constData()));
}

void KeyedArchiver::encodeSize(cg::Size value, const QString& key) {
    d_->set(key, plist_new_string(coding::textFromSize(value).toUtf8().constData()));
}

void KeyedArchiver::encodeRect(cg::Rect value, const QString& key) {
    d_->set(key, plist_new_string(coding::textFromRect(value).toUtf8().constData()));
}

void KeyedArchiver::encodeBytes(const QByteArray& bytes, const QString& key) {
    d_->set(key, plist_new_data(bytes.constData(), std::uint64_t(bytes.size())));
}

void KeyedArchiver::encodeArchivedData(const Value& value, const QString& key) {
    if (value.isNil()) {
        encodeObject(Value(), key);
        return;
    }
    Error error;
    const QByteArray nested = archivedDataWithRootObject(value, &error);
    if (nested.isEmpty()) {
        failWithError(error.description);
        return;
    }
    encodeObject(Value(nested), key);
}

void KeyedArchiver::encodeArrayOfObjects(const Array& values, const QString& key) {
    plist_t array = plist_new_array();
    for (const Value& v : values) {
        // Arrays cannot hold nil: the platform's null placeholder stands in.
        plist_array_append_item(array, plist_new_uid(encodeEntry(v.isNil() ? Value::null() : v)));
    }
    d_->set(key, array);
}

QByteArray KeyedArchiver::finish(const Value& root, Error* error) {
    // The root is encoded as if it were a field of the top dictionary.
    plist_t top = plist_new_dict();
    d_->dictionaries.push_back(top);
    const std::uint64_t rootUid = encodeEntry(root);
    d_->dictionaries.pop_back();
    plist_dict_set_item(top, "root", plist_new_uid(rootUid));

    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", d_->objects);
    d_->objects = nullptr;
    PropertyList::Node owner(archive);
    d_->keepAlive.clear();
    d_->uidByIdentity.clear();
    if (!d_->failure.isEmpty()) {
        reportError(error, kErrorDomain, PropertyList::WriteInvalid, d_->failure);
        return {};
    }
    return PropertyList::serialize(archive, PropertyListFormat::Binary, error);
}

QByteArray KeyedArchiver::archivedDataWithRootObject(const Value& root, Error* error) {
    KeyedArchiver archiver;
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
