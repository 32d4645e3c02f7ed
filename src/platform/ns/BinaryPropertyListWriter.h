#pragma once
// Writes binary property lists ("bplist00") object by object, children before the
// containers that refer to them, without building a tree first.
//
// The keyed archiver, PropertyList::write and the XML-to-binary conversion write through
// this. Equal scalars, strings and data are written once and shared by every reference
// to them (as the format allows and its other writers do); so are UIDs. References are written four bytes wide
// while the object count is unknown; finishing narrows them to the fewest bytes that index
// every object (one for lists of up to 256 objects), as the format's readers expect of it.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ns {

class BinaryPropertyListWriter {
public:
    using Ref = std::uint32_t;

    explicit BinaryPropertyListWriter(qsizetype reserve = 1024);

    Ref addBool(bool value);
    Ref addInteger(std::int64_t value);
    // Values above INT64_MAX take the format's sixteen-byte form.
    Ref addUnsignedInteger(std::uint64_t value);
    Ref addReal(double value);
    Ref addDate(double secondsSinceReferenceDate);
    Ref addString(const QString& value);
    // A string of `length` ASCII characters.
    Ref addAsciiString(const char* chars, qsizetype length);
    // addString, found first by the string's storage: for the same few constant strings
    // added over and over (dictionary keys, class names).
    Ref addSharedString(const QString& value);
    Ref addData(const QByteArray& value);
    Ref addData(QByteArrayView value);
    // Data whose bytes are not copied into the writer: finishParts() hands them back as a
    // part of their own (large archives inside a document file).
    Ref addDataByReference(const QByteArray& value);
    Ref addUid(std::uint64_t value);
    Ref addArray(const std::vector<Ref>& elements);
    Ref addDictionary(const std::vector<Ref>& keys, const std::vector<Ref>& values);

    // The finished bytes with `top` as the top object. A small list is answered as a copy
    // and the writer keeps its buffer for reset().
    QByteArray finish(Ref top);
    // The same bytes in parts, to be written one after the other; data added by reference
    // are parts of their own, shared, not copied.
    std::vector<QByteArray> finishParts(Ref top);
    // The finished bytes, as the writer holds them until reset(): for bytes copied at once
    // into another list (an archive nested in another), which need no copy of their own.
    QByteArrayView finishInPlace(Ref top);

    // Empties the writer for another list, keeping its storage when it is small.
    void reset();
    // Room for `bytes` bytes in all (a size known beforehand saves growing).
    void reserve(qsizetype bytes);
    // The same, and room for `objects` objects in the writer's tables: a large list written
    // again grows nothing while it is written (growing copies what was written so far).
    void reserve(qsizetype bytes, std::uint64_t objects);

    // What was written so far: bytes and objects.
    std::uint64_t size() const { return std::uint64_t(out_.size()) + referencedBytes_; }
    std::uint64_t objectCount() const { return positions_.size(); }

private:
    // Starts an object of up to `bytes` bytes (scalars: at most 17).
    Ref begin(qsizetype bytes = 17);
    // Appends to out_ (in the room begin() made).
    void put(const char* bytes, qsizetype length);
    void appendCountedMarker(unsigned char type, std::uint64_t count);
    void appendBigEndian(std::uint64_t value, int width);
    void appendRefs(const std::vector<Ref>& refs);
    static int countedMarker(unsigned char type, std::uint64_t count, char* out);
    static void writeBigEndian(std::uint64_t value, int width, char* out);
    // The object made of `header` and `payload`: the one written before when an equal one
    // was, else written now.
    Ref addUnique(const char* header, int headerLength, const char* payload, qsizetype payloadLength);
    Ref addUnique(std::size_t hash, const char* header, int headerLength, const char* payload, qsizetype payloadLength);
    static std::size_t hashOf(const char* header, int headerLength, const char* payload, qsizetype payloadLength);
    // The string's object (marker and characters) into `out`; the marker's length.
    static int encodeString(const QString& value, QByteArray* out);
    // The table of objects written once made `size` slots large (a power of two).
    void growUnique(std::size_t size);
    // Rewrites the containers' references `refSize` bytes wide, in place.
    void narrowReferences(int refSize);
    // Narrows the references and appends the offset table and trailer to out_ (no data added
    // by reference).
    void appendTableAndTrailer(Ref top);

    QByteArray out_;
    // Where each object starts in out_ (data added by reference leaves only its marker there).
    std::vector<std::uint64_t> positions_;
    // Per object: how many references it holds (arrays, dictionaries) and its header's length.
    struct Container {
        Ref object;
        std::uint32_t header;
        std::uint64_t refs;
    };
    std::vector<Container> containers_;
    struct Referenced {
        Ref object;
        QByteArray bytes;
    };
    std::vector<Referenced> referenced_;
    std::uint64_t referencedBytes_ = 0;
    // Objects written once, by their bytes: open addressing, at most half full.
    struct Unique {
        std::size_t hash = 0;
        Ref ref = 0;
        std::uint64_t length = 0; // 0: an empty slot (no object is empty)
    };
    std::vector<Unique> unique_;
    std::size_t uniqueCount_ = 0;
    // Recently added shared strings by their storage: keys are mostly the same few constant
    // strings, found here without encoding or hashing them again, also in the lists written
    // after (the writer is reused for many small archives). The copy kept holds the storage,
    // so no other string can come to live at the same address meanwhile; a slot not filled
    // yet holds nothing (its empty text shares the address of every empty string).
    struct RecentString {
        QString text;
        QString copy; // of text without storage of its own
        QByteArray object;
        int headerLength = 0;
        std::size_t hash = 0;
        std::uint64_t list = 0; // the list `ref` belongs to
        Ref ref = 0;
        // Whether `value` is the text kept here (found by its storage).
        bool holds(const QString& value) const;
    };
    // Enough slots for the keys of every class a document archives, so that they do not push
    // each other out (a slot taken by another key re-encodes and re-hashes its string).
    static constexpr int kRecentStringBits = 9;
    std::vector<RecentString> recentStrings_;
    std::uint64_t list_ = 1; // counts the lists written (reset)
    QByteArray scratch_;
    QByteArray finished_; // what finishInPlace answers when the list has parts
    // UIDs written, by value: small values (an archive's object numbers) in a table indexed
    // by value, kNoRef where none is written yet; larger ones in a map.
    static constexpr Ref kNoRef = ~Ref(0);
    std::vector<Ref> smallUids_;
    std::unordered_map<std::uint64_t, Ref> uids_;
};

} // namespace ns
