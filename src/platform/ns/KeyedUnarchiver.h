#pragma once
// Reads keyed archives written by KeyedArchiver (the platform's public layout).
//
// Archives come from files, the pasteboard and other programs, so reading is defensive:
// - only registered model classes and the known value classes are made;
// - every decode call checks the stored type, every UID is range-checked;
// - "$classes" lists, nesting depth, object counts and nested archives are bounded;
// - what decoding builds is charged to one DecodeBudget proportional to the archive's size
//   (nested archives included): each stored object is built once and shared by every
//   reference to it, and model properties that copy a shared container are charged per copy;
// - XML archives are converted to the binary form in one pass, without recursion;
// - the first violation becomes an Error value, the decode calls answer zero values from
//   then on, and the top-level call answers nil: no partly decoded object is handed out.
// A missing key reads as zero, NO, nil or the zero point / size / rect. Where text is
// expected, a string stored inline and a reference to a string object are both read.
#include "platform/ns/ClassInfo.h"
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ns {

class ClassInfo;
class DecodeBudget;
class Object;
struct PropertyInfo;

class KeyedUnarchiver {
public:
    static inline const QString kErrorDomain = QStringLiteral("KelvaneKeyedArchiveErrorDomain");
    enum ErrorCode {
        CorruptArchive = 4864,     // not an archive, or a malformed one
        UnknownClass = 4865,       // a class we do not make
        WrongType = 4866,          // a stored value of the wrong type for its decode call
        LimitExceeded = 4867,      // too deep, too many objects or classes, over budget
    };
    // Objects nested inside objects, for reading and writing alike (the archiver refuses to
    // nest deeper). Layer trees keep to their own, lower limit, which leaves room for what
    // the deepest layer holds.
    static constexpr int kMaxDepth = 256;
    static constexpr std::uint64_t kMaxObjects = 1u << 20;
    static constexpr int kMaxClassChain = 64;       // entries of one "$classes"
    static constexpr int kMaxClassNameLength = 256; // characters of a class name
    static constexpr int kMaxNestedArchives = 8;    // archives stored as data, inside each other

    // The root of an archive when it is a model object; nil (and *error) otherwise.
    static std::shared_ptr<Object> unarchiveObjectWithData(const QByteArray& data, Error* error = nullptr);
    // The root of an archive, whatever it is (a colour, an array, a model object…).
    static Value unarchivedValueWithData(const QByteArray& data, Error* error = nullptr);
    // The same, charging `budget` (one made for the archive's size, or one kept to read what
    // decoding it costs) rather than a budget of its own.
    static Value unarchivedValueWithData(const QByteArray& data, DecodeBudget& budget, Error* error = nullptr);
    // What decoding the binary archive `data` will charge its budget, worked out from its
    // object table without building anything (a few bytes read per object): the writer of a
    // document asks before it writes one that could not be opened again. 0 for data that is
    // no binary archive.
    static std::uint64_t estimatedCost(const QByteArray& data);
    // The same for data from outside (another program may have written it): only the model
    // classes named here are made, anywhere in the archive and in the archives nested in it;
    // any other model class fails the decoding. Value classes (strings, numbers, data,
    // collections, colours, geometry) are always read.
    using AllowedClasses = std::unordered_set<QString>;
    static Value unarchivedValueWithData(const QByteArray& data, const AllowedClasses& allowed, Error* error = nullptr);

    // A long read that lets its thread do other work now and then (a window's events while a
    // large document opens). While a scope lives, the unarchivers of its thread call `between`
    // between one object and the next once `interval` has passed since the scope began or
    // `between` last returned; the reader calls poll() between its own steps for the same.
    // Never from within `between`: what is read there is read at one go. What is decoded is
    // the same as without the scope.
    class ProgressScope {
    public:
        ProgressScope(std::function<void()> between, std::chrono::steady_clock::duration interval);
        ~ProgressScope();
        ProgressScope(const ProgressScope&) = delete;
        ProgressScope& operator=(const ProgressScope&) = delete;
        // Calls `between` of the scope of this thread, if any, when its interval has passed.
        static void poll();
        // The same once in a while (every few objects decoded), cheaply.
        static void tick();
        // Runs `work` on a worker thread while this thread goes on calling `between` (a
        // picture that takes long to decode holds no window); without a scope on this thread,
        // here. `work` must own all it touches: when `between` throws (the reader stops the
        // read), the worker is asked to stop through its token and left to end alone.
        static void aside(std::function<void(std::stop_token)> work);
        // What a `between` throws to end the read it is called from (the user cancelled it).
        struct Stopped {};

    private:
        void call();
        std::function<void()> between_;
        std::chrono::steady_clock::duration interval_;
        std::chrono::steady_clock::time_point last_;
        ProgressScope* previous_ = nullptr;
        unsigned countdown_ = 0;
    };

    ~KeyedUnarchiver();
    KeyedUnarchiver(const KeyedUnarchiver&) = delete;
    KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

    // ---- Coder calls, valid inside initWithCoder ----
    bool containsValueForKey(const QString& key) const;
    Value decodeObject(const QString& key);
    // Text stored inline or as a reference to a string object; empty when missing, and a
    // WrongType failure for anything else.
    QString decodeString(const QString& key);
    bool decodeBool(const QString& key);
    std::int64_t decodeInteger(const QString& key);
    std::int32_t decodeInt32(const QString& key);
    float decodeFloat(const QString& key);
    double decodeDouble(const QString& key);
    cg::Point decodePoint(const QString& key);
    cg::Size decodeSize(const QString& key);
    cg::Rect decodeRect(const QString& key);
    // Bytes stored inside the object's own dictionary (encodeBytes), or a data object.
    QByteArray decodeBytes(const QString& key);
    // A nested archive stored as data, decoded with the same limits (one level deeper).
    Value decodeArchivedData(const QString& key);
    // An array of references ("NS.objects"); the null placeholder stays Value::null().
    // False (with the error set) when the key holds something else.
    bool decodeArrayOfObjects(const QString& key, Array* out);

    // Decodes `key` as `coder` stores it when the key is present (one lookup); false when
    // it is missing. The default coding of declared properties uses this.
    bool decodeIfPresent(const QString& key, Coder coder, Value* out);

    // The properties of `info` the default coding reads (own and inherited, with an archive
    // key, a coder and a setter), worked out once per archive.
    const std::vector<const PropertyInfo*>& decodedProperties(const ClassInfo& info);

    // ---- Decode budget ----
    // Charges what building a decoded value costs (estimated bytes, see DecodeBudget);
    // false, with the decoding failed (LimitExceeded), once the archive's budget is spent.
    // Value classes and model objects that copy what they decode charge the copies.
    bool chargeBudget(std::uint64_t bytes);
    // Decoded image pixels, against their own allowance (see DecodeBudget).
    bool chargeImagePixels(std::uint64_t bytes);
    // A value a decoder built from one stored item, found by the item's storage (e.g. the
    // bytes decodeBytes answered, which are the same bytes for every reference to a long
    // item), so that an item many objects share is decoded once; nil when there is none.
    // The unarchiver keeps `source` as long as it remembers the value.
    Value decodedFrom(const QByteArray& source) const;
    void rememberDecodedFrom(const QByteArray& source, const Value& value);
    // Whether storing a decoded container into `property` keeps it shared (its getter then
    // answers the very container stored); nullopt until a store showed it. The default
    // property coding charges stores that copy.
    std::optional<bool> storeKeepsShared(const PropertyInfo& property) const;
    void noteStoreKeepsShared(const PropertyInfo& property, bool shared);
    // Tolerant reading of a model's own fields: a stored value of the wrong type, geometry
    // text that does not parse, or nested archive data that does not decode answers Unusable
    // without failing the archive, so the model keeps its default for that field. Limits
    // (nesting, counts) still fail the whole archive. Scalar coders and ArchivedData only;
    // other coders behave as decodeIfPresent.
    enum class Usable { Missing, Decoded, Unusable };
    Usable decodeIfUsable(const QString& key, Coder coder, Value* out);

    // Stops decoding: the first error wins; the top-level call will answer nil.
    void failWithError(int code, const QString& description);
    bool hasFailed() const;
    const Error& error() const;
    // The "$classname" of the object being decoded.
    QString currentClassName() const;

    struct Impl; // internal state, opaque to callers

private:
    explicit KeyedUnarchiver(int nestingLevel);
    // Readers of one stored item (an object index of the property list; kNoItem when the
    // key is missing).
    static constexpr std::uint64_t kNoItem = ~std::uint64_t(0);
    std::uint64_t itemForKey(const QString& key, bool consume = true);
    Value objectItem(std::uint64_t item, const QString& key);
    QString textItem(std::uint64_t item, const QString& key);
    QByteArray bytesItem(std::uint64_t item, const QString& key);
    Value archivedDataItem(std::uint64_t item, const QString& key);
    // The value `coder` stores at `item`, found under `key` (decodeIfPresent's reading).
    void decodeItem(std::uint64_t item, const QString& key, Coder coder, Value* out);
    template <class T>
    T geometryItem(std::uint64_t item, const QString& key, bool (*parse)(std::string_view, T*));
    void wrongType(const QString& key, std::uint64_t item, const char* expected);

    std::unique_ptr<Impl> d_;
    friend struct UnarchiverAccess;
};

} // namespace ns
