#include "platform/ns/PropertyList.h"

#include "platform/ns/BinaryPropertyListReader.h"
#include "platform/ns/PropertyListShape.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace ns {

namespace {

const QString kUidMarker = QStringLiteral("CF$UID");
const QString kUnsignedMarker = QStringLiteral("CF$UInt64");

void fail(Error* error, int code, const QString& description) {
    reportError(error, PropertyList::kErrorDomain, code, description);
}

// A single-entry dictionary {marker: Integer}.
std::optional<std::uint64_t> markerValue(const Value& value, const QString& marker) {
    if (value.kind() != ValueKind::Dictionary)
        return std::nullopt;
    const Dictionary& d = value.toDictionary();
    if (d.size() != 1 || d.begin()->first != marker || d.begin()->second.kind() != ValueKind::Integer)
        return std::nullopt;
    return std::uint64_t(d.begin()->second.toInteger());
}

// libplist dates are whole seconds plus microseconds since 2001-01-01, in 32-bit fields.
bool dateFromSeconds(double seconds, int32_t* sec, int32_t* usec) {
    if (!std::isfinite(seconds) || seconds < double(INT32_MIN) || seconds >= double(INT32_MAX))
        return false;
    double whole = std::floor(seconds);
    *sec = int32_t(whole);
    *usec = int32_t(std::lround((seconds - whole) * 1e6));
    if (*usec >= 1000000) {
        *usec -= 1000000;
        ++*sec;
    }
    return true;
}

// Values from binary bytes, read in place. Containers are converted once per object and
// shared, so lists that refer to one object many times cannot make the result explode.
class ToValue {
public:
    ToValue(const BinaryPropertyListReader& reader, Error* error) : r_(reader), error_(error) {}

    bool convert(std::uint64_t index, Value* out, int depth) {
        using Type = BinaryPropertyListReader::Type;
        if (depth > PropertyList::kMaxDepth)
            return failed(QStringLiteral("The property list nests too deeply."));
        const BinaryPropertyListReader::Object o = r_.object(index);
        switch (o.type) {
        case Type::Bool: *out = Value(BinaryPropertyListReader::boolValue(o)); return true;
        case Type::Integer: {
            bool isUnsigned = false;
            const std::int64_t v = BinaryPropertyListReader::integerValue(o, &isUnsigned);
            *out = isUnsigned ? PropertyList::unsignedInteger(std::uint64_t(v)) : Value(static_cast<long long>(v));
            return true;
        }
        case Type::Real: *out = Value(BinaryPropertyListReader::realValue(o)); return true;
        case Type::Date: *out = Value(Date{BinaryPropertyListReader::realValue(o)}); return true;
        case Type::Data: *out = Value(BinaryPropertyListReader::dataValue(o)); return true;
        case Type::AsciiString:
        case Type::Utf16String: *out = Value(BinaryPropertyListReader::stringValue(o)); return true;
        case Type::Uid: *out = PropertyList::uid(BinaryPropertyListReader::uidValue(o)); return true;
        case Type::Array:
        case Type::Set:
        case Type::Dict: break;
        default: return failed(QStringLiteral("The binary property list holds a damaged value."));
        }
        if (auto done = converted_.find(index); done != converted_.end()) {
            *out = done->second;
            return true;
        }
        if (!inProgress_.insert(index).second)
            return failed(QStringLiteral("The binary property list contains itself."));
        bool ok = true;
        if (o.type == Type::Dict) {
            Dictionary entries;
            for (std::uint64_t i = 0; i < o.count && ok; ++i) {
                const BinaryPropertyListReader::Object key = r_.object(r_.reference(o, i));
                if (key.type != Type::AsciiString && key.type != Type::Utf16String) {
                    ok = failed(QStringLiteral("A dictionary key of the property list is not a string."));
                    break;
                }
                Value v;
                ok = convert(r_.reference(o, o.count + i), &v, depth + 1);
                if (ok)
                    entries.insert_or_assign(BinaryPropertyListReader::stringValue(key), std::move(v));
            }
            if (ok)
                *out = Value(std::move(entries));
        } else {
            Array elements;
            elements.reserve(o.count);
            for (std::uint64_t i = 0; i < o.count && ok; ++i) {
                elements.emplace_back();
                ok = convert(r_.reference(o, i), &elements.back(), depth + 1);
            }
            if (ok)
                *out = Value(std::move(elements));
        }
        inProgress_.erase(index);
        if (ok)
            converted_.emplace(index, *out);
        return ok;
    }

private:
    bool failed(const QString& description) {
        fail(error_, PropertyList::ReadCorrupt, description);
        return false;
    }
    const BinaryPropertyListReader& r_;
    Error* error_;
    std::unordered_map<std::uint64_t, Value> converted_;
    std::unordered_set<std::uint64_t> inProgress_;
};

Value binaryToValue(const QByteArray& bytes, Error* error) {
    BinaryPropertyListReader reader;
    QString why;
    if (!reader.open(bytes, &why)) {
        fail(error, PropertyList::ReadCorrupt, why);
        return {};
    }
    Value out;
    if (!ToValue(reader, error).convert(reader.topObject(), &out, 0))
        return {};
    return out;
}

class FromValue {
public:
    explicit FromValue(Error* error) : error_(error) {}

    plist_t convert(const Value& value, int depth) {
        if (depth > PropertyList::kMaxDepth)
            return failed(QStringLiteral("The value nests too deeply for a property list."));
        switch (value.kind()) {
        case ValueKind::Bool: return plist_new_bool(value.toBool() ? 1 : 0);
        case ValueKind::Integer: return plist_new_uint(uint64_t(value.toInteger()));
        case ValueKind::Float:
        case ValueKind::Double: return plist_new_real(value.toDouble());
        case ValueKind::String: {
            const QByteArray utf8 = value.toString().toUtf8();
            return plist_new_string(utf8.constData());
        }
        case ValueKind::Data: {
            const QByteArray data = value.toData();
            return plist_new_data(data.constData(), uint64_t(data.size()));
        }
        case ValueKind::Date: {
            int32_t sec = 0, usec = 0;
            if (!dateFromSeconds(value.toDate().secondsSinceReferenceDate, &sec, &usec))
                return failed(QStringLiteral("The date is outside the range a property list stores."));
            return plist_new_date(sec, usec);
        }
        case ValueKind::Array:
        case ValueKind::OrderedSet:
        case ValueKind::Set: {
            plist_t array = plist_new_array();
            for (const Value& element : value.toArray()) {
                plist_t item = convert(element, depth + 1);
                if (!item) {
                    plist_free(array);
                    return nullptr;
                }
                plist_array_append_item(array, item);
            }
            return array;
        }
        case ValueKind::Dictionary: {
            if (auto uid = PropertyList::uidValue(value))
                return plist_new_uid(*uid);
            if (auto big = markerValue(value, kUnsignedMarker))
                return PropertyList::newUnsignedNode(*big).release();
            plist_t dict = plist_new_dict();
            for (const auto& [key, element] : value.toDictionary()) {
                plist_t item = convert(element, depth + 1);
                if (!item) {
                    plist_free(dict);
                    return nullptr;
                }
                plist_dict_set_item(dict, key.toUtf8().constData(), item);
            }
            return dict;
        }
        default:
            return failed(QStringLiteral("A value of kind %1 cannot be stored in a property list.")
                              .arg(QString::fromLatin1(kindName(value.kind()))));
        }
    }

private:
    plist_t failed(const QString& description) {
        fail(error_, PropertyList::WriteInvalid, description);
        return nullptr;
    }
    Error* error_;
};

} // namespace

void PropertyList::NodeDeleter::operator()(void* node) const {
    if (node)
        plist_free(static_cast<plist_t>(node));
}

Value PropertyList::uid(std::uint64_t value) {
    return Value(Dictionary{{kUidMarker, Value(static_cast<long long>(value))}});
}

std::optional<std::uint64_t> PropertyList::uidValue(const Value& value) {
    return markerValue(value, kUidMarker);
}

Value PropertyList::unsignedInteger(std::uint64_t value) {
    if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return Value(static_cast<long long>(value));
    return Value(Dictionary{{kUnsignedMarker, Value(static_cast<long long>(value))}});
}

std::optional<std::uint64_t> PropertyList::unsignedValue(const Value& value) {
    if (value.kind() == ValueKind::Integer) {
        if (value.toInteger() < 0)
            return std::nullopt;
        return std::uint64_t(value.toInteger());
    }
    return markerValue(value, kUnsignedMarker);
}

PropertyList::Node PropertyList::newUnsignedNode(std::uint64_t value) {
    if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return Node(plist_new_uint(value));
    // libplist keeps the unsigned width only for integers it parsed; let it parse one.
    const QByteArray xml = "<plist><integer>" + QByteArray::number(qulonglong(value)) + "</integer></plist>";
    plist_t node = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &node);
    return Node(node);
}

bool PropertyList::isUnsignedNode(RawNode node) {
    if (plist_get_node_type(node) != PLIST_UINT)
        return false;
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return false;
    // An unsigned node differs from the signed node of the same bits only in its width,
    // which the value comparison sees.
    plist_t probe = plist_new_uint(v);
    const bool sameAsSigned = plist_compare_node_value(node, probe);
    plist_free(probe);
    return !sameAsSigned;
}

PropertyList::Node PropertyList::parse(const QByteArray& data, Error* error, PropertyListFormat* format) {
    if (data.isEmpty() || data.size() > qsizetype(std::numeric_limits<uint32_t>::max())) {
        fail(error, ReadCorrupt, QStringLiteral("The data is empty or too large to be a property list."));
        return nullptr;
    }
    const bool binary = plist_is_binary(data.constData(), uint32_t(data.size()));
    PropertyListShapeLimits limits;
    limits.maxDepth = kMaxDepth;
    if (QString why = binary ? checkBinaryPropertyListShape(data, limits) : checkXmlPropertyListShape(data, limits);
        !why.isEmpty()) {
        fail(error, ReadCorrupt, why);
        return nullptr;
    }
    plist_t node = nullptr;
    if (binary)
        plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    else
        plist_from_xml(data.constData(), uint32_t(data.size()), &node);
    if (!node) {
        fail(error, ReadCorrupt,
             binary ? QStringLiteral("The binary property list is damaged.")
                    : QStringLiteral("The data is not a readable property list."));
        return nullptr;
    }
    if (format)
        *format = binary ? PropertyListFormat::Binary : PropertyListFormat::Xml;
    return Node(node);
}

QByteArray PropertyList::serialize(RawNode node, PropertyListFormat format, Error* error) {
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::Binary)
        plist_to_bin(static_cast<plist_t>(node), &bytes, &length);
    else
        plist_to_xml(static_cast<plist_t>(node), &bytes, &length);
    if (!bytes) {
        fail(error, WriteFailed, QStringLiteral("The property list could not be written."));
        return {};
    }
    QByteArray out(bytes, qsizetype(length));
    if (format == PropertyListFormat::Binary)
        plist_to_bin_free(bytes);
    else
        plist_to_xml_free(bytes);
    return out;
}

Value PropertyList::toValue(RawNode node, Error* error) {
    // Read back through the binary form: libplist's own accessors abort on some trees it
    // builds (dictionary keys holding NUL characters).
    if (!node)
        return {};
    const QByteArray bytes = serialize(node, PropertyListFormat::Binary, error);
    return bytes.isEmpty() ? Value() : binaryToValue(bytes, error);
}

PropertyList::Node PropertyList::fromValue(const Value& value, Error* error) {
    return Node(FromValue(error).convert(value, 0));
}

Value PropertyList::read(const QByteArray& data, Error* error, PropertyListFormat* format) {
    // Binary lists are read in place; XML goes through libplist's parser.
    if (data.startsWith("bplist00")) {
        Value out = binaryToValue(data, error);
        if (!out.isNil() && format)
            *format = PropertyListFormat::Binary;
        return out;
    }
    Node root = parse(data, error, format);
    return root ? toValue(root.get(), error) : Value();
}

QByteArray PropertyList::write(const Value& value, PropertyListFormat format, Error* error) {
    Node root = fromValue(value, error);
    return root ? serialize(root.get(), format, error) : QByteArray();
}

} // namespace ns
