#pragma once
// XML property lists ("<plist version="1.0">…</plist>"), read with QXmlStreamReader and
// written with QXmlStreamWriter, neither of them recursive.
//
// The reader hands each value to a PropertyListBuilder in document order, so one pass can
// build values (PropertyList::read) or binary bytes (keyed archives) without a tree in
// between. It processes no DTD: an internal subset that declares entities, and any entity
// reference other than the five predefined ones and character references, is refused, as
// is nesting deeper than the limit (counted by the reader itself), text outside values,
// non-finite reals, a raw NUL and a document that ends before its "</plist>".
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ns {

class PropertyListBuilder {
public:
    virtual ~PropertyListBuilder() = default;
    // Each call answers false to stop reading (the builder's own error, e.g. its budget).
    virtual bool openArray() = 0;
    virtual bool openDictionary() = 0;
    virtual bool close() = 0; // of the innermost array or dictionary
    // In a dictionary, each value is preceded by its key.
    virtual bool key(const QString& key) = 0;
    virtual bool string(const QString& value) = 0;
    // `bits` holds a value above INT64_MAX when `isUnsigned`.
    virtual bool integer(std::int64_t bits, bool isUnsigned) = 0;
    virtual bool real(double value) = 0;
    virtual bool boolean(bool value) = 0;
    virtual bool date(double secondsSinceReferenceDate) = 0;
    virtual bool data(const QByteArray& value) = 0;
    // Why the builder stopped.
    virtual QString failure() const = 0;
};

// Reads `xml` into `builder`; false with *why set when it is no well-formed property list,
// nests deeper than `maxDepth` or the builder stopped.
bool readXmlPropertyList(const QByteArray& xml, PropertyListBuilder& builder, int maxDepth, QString* why);

// The XML form of `value`; empty with *why set when the value holds something a property
// list cannot (see PropertyList::write), nests deeper than `maxDepth`, holds text XML
// cannot carry (NUL and the other control characters but tab, line feed and carriage
// return; unpaired surrogates), or would expand shared containers beyond the write budget.
QByteArray writeXmlPropertyList(const Value& value, int maxDepth, QString* why);

} // namespace ns
