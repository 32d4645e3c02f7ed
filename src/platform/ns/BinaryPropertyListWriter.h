#pragma once
// Writes binary property lists ("bplist00") object by object, children before the
// containers that refer to them, without building a tree first.
//
// The keyed archiver writes through this: libplist 2.2's writer takes seconds for an
// archive of ten thousand objects (it searches its whole tree for duplicates), while
// documents are saved on every change. Dictionary keys and UIDs are written once and shared;
// references are four bytes wide.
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
    Ref addReal(double value);
    Ref addString(const QString& value);
    // A string written once however often it is added (dictionary keys, class names).
    Ref addSharedString(const QString& value);
    Ref addData(const QByteArray& value);
    Ref addUid(std::uint64_t value);
    Ref addArray(const std::vector<Ref>& elements);
    Ref addDictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values);

    // The finished bytes with `top` as the top object.
    QByteArray finish(Ref top);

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
