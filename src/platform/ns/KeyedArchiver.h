#pragma once
// Writes keyed archives in the platform's public layout, as a binary property list:
//
//   {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID},
//    "$objects": ["$null", …]}
//
// Every object is one entry of "$objects": strings, numbers and data as themselves, anything
// else as a dictionary whose "$class" is the UID of {"$classname", "$classes"}. References
// are UIDs; a model object reachable twice is written once, so identity and cycles survive
// the round trip, and so is any other value whose storage several values share (drawing
// objects, collections, dictionaries), so sharing never multiplies the output. Class
// descriptions are written once per class.
//
// Model classes encode their fields in encodeWithCoder (by default their declared archive
// keys); platform value classes (collections, NSValue boxes, colours, paths…) have fixed
// forms, see ValueCoding.h.
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ns {

class ClassInfo;
class Object;

class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    static inline const QString kErrorDomain = QStringLiteral("KelvaneKeyedArchiveErrorDomain");

    // A complete archive whose "root" is `root` (a model object or any value).
    static QByteArray archivedDataWithRootObject(const Value& root, Error* error = nullptr);
    // The same, with room made at once for `expectedSize` bytes (a large archive written
    // again: its last size).
    static QByteArray archivedDataWithRootObject(const Value& root, Error* error, qsizetype expectedSize);
    // A copy made by archiving and unarchiving: what copying a model object through its
    // archive gives (narrowed floats included). Nil when the object cannot be decoded.
    static std::shared_ptr<Object> copyThroughArchive(const std::shared_ptr<Object>& object, Error* error = nullptr);
    template <class T>
    static std::shared_ptr<T> copyThroughArchive(const std::shared_ptr<T>& object, Error* error = nullptr) {
        return std::dynamic_pointer_cast<T>(copyThroughArchive(std::shared_ptr<Object>(object), error));
    }

    // ---- Coder calls, valid inside encodeWithCoder ----
    void encodeObject(const Value& value, const QString& key);
    void encodeBool(bool value, const QString& key);
    void encodeInteger(std::int64_t value, const QString& key);
    void encodeInt32(std::int32_t value, const QString& key);
    // Stored as a real of single precision: 1.1 comes back as (double)(float)1.1.
    void encodeFloat(float value, const QString& key);
    void encodeDouble(double value, const QString& key);
    // Strings in the platform's text forms: "{x, y}", "{w, h}", "{{x, y}, {w, h}}".
    void encodePoint(cg::Point value, const QString& key);
    void encodeSize(cg::Size value, const QString& key);
    void encodeRect(cg::Rect value, const QString& key);
    // Raw bytes kept inside the object's own dictionary (not a separate data object).
    void encodeBytes(const QByteArray& bytes, const QString& key);
    // A complete archive of `value` stored as data: a nested archive.
    void encodeArchivedData(const Value& value, const QString& key);
    // The same for a value whose archive, should it fail, is stored as empty data while this
    // archive goes on (what layers have always stored for a timeline they could not archive).
    void encodeArchivedDataOrEmpty(const Value& value, const QString& key);
    // An array of references ("NS.objects", "NS.keys") inside the current dictionary.
    void encodeArrayOfObjects(const Array& values, const QString& key);

    // Adds the root and answers the finished archive. The archiver is spent afterwards.
    QByteArray finish(const Value& root, Error* error = nullptr);

    // ---- An archive of a list, encoded a few elements at a time ----
    // For a long list of live objects read between other work: the elements are encoded in as
    // many calls as the caller likes (the objects must not change between calls), and the
    // bytes are those archivedDataWithRootObject gives for the whole list. Once the encoding
    // is finished the archiver holds nothing of the encoded objects, so that its bytes can be
    // written on another thread.
    void beginRootList();
    void encodeRootListElement(const Value& element);
    // After the last element; false (and *error) when an element could not be archived.
    bool finishEncodingRootList(Error* error = nullptr);
    // The archive's bytes, after finishEncodingRootList or finishEncodingDeferredList; on any
    // thread. The archiver is spent.
    QByteArray writeBytes();

    // ---- An archive of a model object holding one long list, the list a few elements at a time ----
    // The object is encoded at once, except the list (an array) it encodes with encodeObject
    // under `listKey`: that list's elements are encoded by encodeDeferredListElement, as many
    // at a call as the caller likes (nothing may change between calls). The archive holds the
    // same objects as archivedDataWithRootObject's, the list's elements after the object's
    // other fields. Answers the list's length (0 when the object stores no such list).
    std::size_t beginRootWithDeferredList(const std::shared_ptr<Object>& root, const QString& listKey);
    void encodeDeferredListElement(std::size_t index);
    // After the last element; false (and *error) when something could not be archived.
    bool finishEncodingDeferredList(Error* error = nullptr);

    // ---- Room made at once ----
    // The size of an archive: its bytes and its property-list objects.
    struct Room {
        qsizetype bytes = 0;
        std::uint64_t objects = 0;
    };
    // What `archive` (a binary property list) takes; nothing for other bytes.
    static Room roomOf(const QByteArray& archive);
    // Room for an archive of that size, made before encoding begins: a large archive written
    // again (its last size) then grows nothing while it is encoded a few elements at a time.
    // The bytes are the same either way.
    void reserve(const Room& room);
    // What the archive took while it was encoded, once its encoding is finished (before
    // writeBytes): its objects, and its bytes with references at their widest.
    Room room() const;

    // An encoding failure (a value the archive cannot hold): the archive answers empty.
    void failWithError(const QString& description);

private:
    // Writes one value as an entry of "$objects" (or finds it already there); its UID.
    std::uint64_t encodeEntry(const Value& value);
    void encodeNestedArchive(const Value& value, const QString& key, bool emptyOnFailure);
    // Lets go of the encoded objects and adds the archive's top level around `rootUid`;
    // false (and *error) when the encoding failed.
    bool closeArchive(std::uint64_t rootUid, Error* error);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ns
