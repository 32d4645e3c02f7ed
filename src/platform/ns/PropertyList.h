#pragma once
// Property lists, read and written through libplist.
//
// Reading accepts the binary ("bplist00") and XML formats; writing produces either. Values
// cross as ns::Value: dictionaries, arrays, strings, integers, reals, booleans, dates and
// data map onto the matching kinds. Two plist scalars have no ns::Value kind of their own
// and use marker dictionaries with a single entry:
//   - a UID (keyed archives) is {"CF$UID": n}, the XML format's own spelling of a UID;
//   - an unsigned integer above INT64_MAX is {"CF$UInt64": n}, n holding its bit pattern.
// uid()/uidValue() and unsignedInteger()/unsignedValue() make and read them. Negative
// integers and integers up to INT64_MAX are plain Integer values.
//
// Code that needs the raw tree (the keyed archiver) uses the Node level below.
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace ns {

enum class PropertyListFormat { Binary, Xml };

class PropertyList {
public:
    // libplist's node handle (plist_t), owned by a Node.
    using RawNode = void*;
    struct NodeDeleter {
        void operator()(void* node) const;
    };
    using Node = std::unique_ptr<void, NodeDeleter>;

    static inline const QString kErrorDomain = QStringLiteral("KelvanePropertyListErrorDomain");
    enum ErrorCode { ReadCorrupt = 3840, WriteInvalid = 3851, WriteFailed = 3852 };

    // Bytes to a value; nil (and *error set) when the bytes are no property list.
    static Value read(const QByteArray& data, Error* error = nullptr, PropertyListFormat* format = nullptr);
    // A value to bytes; empty (and *error set) when the value holds something a property list
    // cannot store (nil, the null placeholder, geometry, objects…).
    static QByteArray write(const Value& value, PropertyListFormat format = PropertyListFormat::Binary,
                            Error* error = nullptr);

    // Marker values for the scalars ns::Value lacks (see above).
    static Value uid(std::uint64_t value);
    static std::optional<std::uint64_t> uidValue(const Value& value);
    // An Integer up to INT64_MAX, the marker dictionary above it.
    static Value unsignedInteger(std::uint64_t value);
    // The unsigned value of a non-negative Integer or of the marker.
    static std::optional<std::uint64_t> unsignedValue(const Value& value);

    // ---- The libplist tree ----
    static Node parse(const QByteArray& data, Error* error = nullptr, PropertyListFormat* format = nullptr);
    static QByteArray serialize(RawNode node, PropertyListFormat format, Error* error = nullptr);
    static Value toValue(RawNode node, Error* error = nullptr);
    static Node fromValue(const Value& value, Error* error = nullptr);
    // An integer node that keeps an unsigned value above INT64_MAX (plist_new_uint would
    // write it as negative).
    static Node newUnsignedNode(std::uint64_t value);
    // Whether an integer node holds an unsigned value above INT64_MAX rather than a
    // negative one.
    static bool isUnsignedNode(RawNode node);

    // Nesting deeper than this is refused on read and on write.
    static constexpr int kMaxDepth = 512;
};

} // namespace ns
