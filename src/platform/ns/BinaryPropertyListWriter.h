#pragma once
// Writes binary property lists ("bplist00") object by object, children before the
// containers that refer to them, without building a tree first.
//
// The keyed archiver, PropertyList::write and the XML-to-binary conversion write through
// this. Shared strings and UIDs are written once; references are four bytes wide.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ns {

class BinaryPropertyListWriter {
public:
    using Ref = std::uint32_t;

    BinaryPropertyListWriter();

    Ref addBool(bool value);
    Ref addInteger(std::int64_t value);
    // Values above INT64_MAX take the format's sixteen-byte form.
    Ref addUnsignedInteger(std::uint64_t value);
    Ref addReal(double value);
    Ref addDate(double secondsSinceReferenceDate);
    Ref addString(const QString& value);
    // A string written once however often it is added (dictionary keys, class names).
    Ref addSharedString(const QString& value);
    Ref addData(const QByteArray& value);
    Ref addUid(std::uint64_t value);
    Ref addArray(const std::vector<Ref>& elements);
    Ref addDictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values);

    // The finished bytes with `top` as the top object.
    QByteArray finish(Ref top);

    // What was written so far: bytes and objects.
    std::uint64_t size() const { return std::uint64_t(out_.size()); }
    std::uint64_t objectCount() const { return offsets_.size(); }

private:
    Ref begin();
    void appendCountedMarker(unsigned char type, std::uint64_t count);
    void appendBigEndian(std::uint64_t value, int width);

    QByteArray out_;
    std::vector<std::uint64_t> offsets_;
    std::unordered_map<QString, Ref> sharedStrings_;
    std::unordered_map<std::uint64_t, Ref> uids_;
};

} // namespace ns
