#include "platform/ns/PropertyList.h"

#include "platform/ns/PropertyListShape.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <limits>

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

class ToValue {
public:
    explicit ToValue(Error* error) : error_(error) {}

    bool convert(plist_t node, Value* out, int depth) {
        if (depth > PropertyList::kMaxDepth)
            return failed(QStringLiteral("The property list nests too deeply."));
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            *out = Value(b != 0);
            return true;
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            *out = PropertyList::isUnsignedNode(node) ? PropertyList::unsignedInteger(v)
                                                      : Value(static_cast<long long>(static_cast<int64_t>(v)));
            return true;
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            *out = Value(v);
            return true;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            *out = Value(s ? QString::fromUtf8(s, qsizetype(length)) : QString());
            return true;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* p = plist_get_data_ptr(node, &length);
            *out = Value(QByteArray(p, qsizetype(length)));
            return true;
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            *out = Value(Date{double(sec) + double(usec) / 1e6});
            return true;
        }
        case PLIST_UID: {
            uint64_t v = 0;
            plist_get_uid_val(node, &v);
            *out = PropertyList::uid(v);
            return true;
        }
        case PLIST_ARRAY: {
            Array elements;
            elements.reserve(plist_array_get_size(node));
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            plist_t item = nullptr;
            bool ok = true;
            for (plist_array_next_item(node, it, &item); item && ok; plist_array_next_item(node, it, &item)) {
                elements.emplace_back();
                ok = convert(item, &elements.back(), depth + 1);
            }
            std::free(it);
            if (ok)
                *out = Value(std::move(elements));
            return ok;
        }
        case PLIST_DICT: {
            Dictionary entries;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            char* key = nullptr;
            plist_t item = nullptr;
            bool ok = true;
            for (plist_dict_next_item(node, it, &key, &item); item && ok;
                 plist_dict_next_item(node, it, &key, &item)) {
                Value v;
                ok = convert(item, &v, depth + 1);
                if (ok)
                    entries.insert_or_assign(QString::fromUtf8(key ? key : ""), std::move(v));
                std::free(key);
                key = nullptr;
            }
            std::free(key);
            std::free(it);
            if (ok)
                *out = Value(std::move(entries));
            return ok;
        }
        default:
            return failed(QStringLiteral("The property list holds a value of an unknown type."));
        }
    }

private:
    bool failed(const QString& description) {
        fail(error_, PropertyList::ReadCorrupt, description);
        return false;
    }
    Error* error_;
};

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
    if (!node)
        return {};
    Value out;
    if (!ToValue(error).convert(static_cast<plist_t>(node), &out, 0))
        return {};
    return out;
}

PropertyList::Node PropertyList::fromValue(const Value& value, Error* error) {
    return Node(FromValue(error).convert(value, 0));
}

Value PropertyList::read(const QByteArray& data, Error* error, PropertyListFormat* format) {
    Node root = parse(data, error, format);
    return root ? toValue(root.get(), error) : Value();
}

QByteArray PropertyList::write(const Value& value, PropertyListFormat format, Error* error) {
    Node root = fromValue(value, error);
    return root ? serialize(root.get(), format, error) : QByteArray();
}

} // namespace ns
