#pragma once
// Property lists, read and written by our own readers and writers.
//
// Reading accepts the binary ("bplist00"), XML and old text (OpenStep) formats; writing
// produces binary or XML. Values
// cross as ns::Value: dictionaries, arrays, strings, integers, reals, booleans, dates and
// data map onto the matching kinds. Two plist scalars have no ns::Value kind of their own
// and use marker dictionaries with a single entry:
//   - a UID (keyed archives) is {"CF$UID": n}, the XML format's own spelling of a UID;
//   - an unsigned integer above INT64_MAX is {"CF$UInt64": n}, n holding its bit pattern.
// uid()/uidValue() and unsignedInteger()/unsignedValue() make and read them. Negative
// integers and integers up to INT64_MAX are plain Integer values.
//
// Property lists come from files, the pasteboard and other programs, so reading any n
// bytes costs time and memory in proportion to n (DecodeBudget) or stops with an error;
// nothing recurses on the input's nesting, which is limited to kMaxDepth by the reader that
// builds the values. A container the input refers to many times is built once and shared,
// and writing writes a container shared in memory once (the binary format has references;
// XML refuses to expand sharing beyond its write budget).
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ns {

class DecodeBudget;

enum class PropertyListFormat { Binary, Xml, OpenStep };

class PropertyList {
public:
    static inline const QString kErrorDomain = QStringLiteral("KelvanePropertyListErrorDomain");
    enum ErrorCode { ReadCorrupt = 3840, WriteInvalid = 3851, WriteFailed = 3852 };

    // Bytes to a value; nil (and *error set) when the bytes are no property list, nest too
    // deeply or would cost more than their decode budget.
    static Value read(const QByteArray& data, Error* error = nullptr, PropertyListFormat* format = nullptr);
    // As read, for a file that stores numbers (a document): in the text form, which has no
    // numbers, a bare integer or real is read as one; a quoted one stays a string.
    static Value readStoredNumbers(const QByteArray& data, Error* error = nullptr);
    // As read (or readStoredNumbers), charging `budget` instead of a budget of the data's own.
    static Value read(const QByteArray& data, DecodeBudget& budget, Error* error, bool storedNumbers = false);
    // A value to bytes (binary or XML; the text format is only read); empty (and *error set)
    // when the value holds something a property list
    // cannot store (nil, the null placeholder, geometry, objects, non-finite dates; in XML
    // also non-finite reals and text XML cannot carry), nests deeper than kMaxDepth or would
    // be larger than kMaxWriteBytes.
    static QByteArray write(const Value& value, PropertyListFormat format = PropertyListFormat::Binary,
                            Error* error = nullptr);

    // The binary form of write() in parts to be written one after the other (empty when
    // write() fails): large data in the value are parts of their own, shared, not copied.
    static std::vector<QByteArray> writeBinaryParts(const Value& value, Error* error = nullptr);

    // The bytes of a property list in the binary format: binary bytes as they are (their
    // reader checks them), XML and text converted in one pass without building values,
    // charging `budget`. Keyed archives are read this way; in the text form a bare number
    // is taken as a number there (see PropertyListOpenStep.h).
    static QByteArray binaryForm(const QByteArray& data, DecodeBudget& budget, Error* error = nullptr);

    // Marker values for the scalars ns::Value lacks (see above).
    static Value uid(std::uint64_t value);
    static std::optional<std::uint64_t> uidValue(const Value& value);
    // An Integer up to INT64_MAX, the marker dictionary above it.
    static Value unsignedInteger(std::uint64_t value);
    // The unsigned value of a non-negative Integer or of the marker.
    static std::optional<std::uint64_t> unsignedValue(const Value& value);

    // Nesting deeper than this is refused on read and on write.
    static constexpr int kMaxDepth = 512;
    // Output larger than this is refused.
    static constexpr std::uint64_t kMaxWriteBytes = std::uint64_t(1) << 30;

private:
    static Value readPropertyList(const QByteArray& data, DecodeBudget& budget, Error* error, PropertyListFormat* format,
                                  bool bareNumbers);
};

} // namespace ns
