#include "platform/ns/KeyedUnarchiver.h"

#include "platform/ns/BinaryPropertyListReader.h"
#include "platform/ns/ClassInfo.h"
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/Object.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/ValueCoding.h"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <cmath>
#include <limits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ns {

namespace {

using Reader = BinaryPropertyListReader;
using PType = BinaryPropertyListReader::Type;

// Why a decoding was refused when its budget ran out: past what its size allows, or past what
// a document may take on this computer when that is the lower.
QString overBudget(const DecodeBudget& budget) {
    return budget.limit() >= DecodeBudget::cap()
               ? QStringLiteral("The archive would take more memory than a document may take on this computer (%1 MB).")
                     .arg(budget.limit() >> 20)
               : QStringLiteral("The archive would take more memory than its size allows.");
}

const char* typeName(const Reader::Object& o) {
    switch (o.type) {
    case PType::Null: return "a null";
    case PType::Bool: return "a boolean";
    case PType::Integer: return "an integer";
    case PType::Real: return "a real";
    case PType::Date: return "a date";
    case PType::Data: return "data";
    case PType::AsciiString:
    case PType::Utf16String: return "a string";
    case PType::Uid: return "an object reference";
    case PType::Array: return "an array";
    case PType::Set: return "a set";
    case PType::Dict: return "a dictionary";
    default: return "a damaged value";
    }
}

bool isString(const Reader::Object& o) {
    return o.type == PType::AsciiString || o.type == PType::Utf16String;
}

// Whether two string objects hold the same text (in either encoding).
bool sameText(const Reader::Object& a, const Reader::Object& b) {
    if (a.type == b.type)
        return a.count == b.count &&
               std::memcmp(a.payload, b.payload, std::size_t(a.count) * (a.type == PType::Utf16String ? 2 : 1)) == 0;
    return Reader::stringEquals(a, Reader::stringValue(b));
}

// Key texts, class names and small nested archives are short: hashed eight bytes at a time
// (every archive's keys are numbered through here, tens of thousands of small archives in a
// large document).
struct ShortTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        const char* p = s.data();
        std::size_t n = s.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        return std::size_t(h ^ (h >> 29));
    }
};

// Key texts numbered once per thread, for every archive decoded on it, so that a field is
// found by comparing numbers: the key asked for is numbered by its storage (the decoders' keys
// are the same few constant strings over and over), the archive's keys by their objects.
class KeyNumbers {
public:
    static constexpr std::uint32_t kUnnumbered = 0;
    static constexpr std::uint32_t kNotAscii = 0xFFFFFFFFu; // compared as text

    static KeyNumbers& ofThisThread() {
        thread_local KeyNumbers numbers;
        return numbers;
    }

    // The number of ASCII key text, numbered now when it has none.
    std::uint32_t ofText(std::string_view text) {
        auto it = numbers_.find(text);
        if (it == numbers_.end())
            it = numbers_.emplace(std::string(text), std::uint32_t(numbers_.size() + 1)).first;
        return it->second;
    }

    // The number of a key asked for; kNotAscii for text compared as it is.
    std::uint32_t ofKey(const QString& key) {
        Recent& recent = recentSlot(key);
        if (recent.holds(key))
            return recent.number;
        constexpr qsizetype kLongest = 256;
        char ascii[kLongest];
        const qsizetype length = key.size();
        if (length > kLongest)
            return kNotAscii;
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = key.at(i).unicode();
            if (c >= 0x80)
                return kNotAscii;
            ascii[i] = char(c);
        }
        recent.text = key;
        // Text without storage of its own (literals, raw data) is compared with a copy.
        recent.copy = key.data_ptr().isMutable() ? QString() : QString(key.constData(), key.size());
        recent.number = ofText(std::string_view(ascii, std::size_t(length)));
        return recent.number;
    }

    // Decodings under way on this thread: the numbers are forgotten (when there are many)
    // only between them, never while an archive holds numbers of its keys.
    void beginDecoding() {
        if (decodings_++ == 0 && numbers_.size() > kForgetAbove) {
            numbers_.clear();
            recent_ = {};
        }
    }
    // True when the last decoding under way on this thread ended.
    bool endDecoding() { return --decodings_ == 0; }

private:
    static constexpr std::size_t kForgetAbove = 1u << 16;
    struct Recent {
        QString text;
        QString copy;
        std::uint32_t number = kUnnumbered;
        // Whether `key` is the text kept here, found by its storage: the copy in `text` holds
        // counted storage alive, so nothing else can live there meanwhile.
        bool holds(const QString& key) const {
            if (number == kUnnumbered || text.constData() != key.constData() || text.size() != key.size())
                return false;
            return text.data_ptr().isMutable() ||
                   std::memcmp(copy.constData(), key.constData(), std::size_t(key.size()) * sizeof(QChar)) == 0;
        }
    };
    Recent& recentSlot(const QString& key) {
        // The decoders ask for a few hundred distinct keys, most of them constant strings
        // laid out side by side: their addresses are spread over the slots.
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(key.constData());
        return recent_[((address >> 3) * 0x9E3779B97F4A7C15ull >> 32) % recent_.size()];
    }
    std::unordered_map<std::string, std::uint32_t, ShortTextHash, std::equal_to<>> numbers_;
    // Room for a few hundred keys without two of them often taking the same slot (a pair of
    // keys that share one, read for every object, would push each other out at every read).
    std::array<Recent, 4096> recent_{};
    int decodings_ = 0;
};

// Model objects made by the decoders of this thread (a nested archive that made none built
// plain values only).
thread_local std::uint64_t modelObjectsMade = 0;

// Plain values (no model object, no shared drawing object; lists of such values) decoded from
// small nested archives, by the archives' bytes and nesting level, kept while decodings are
// under way on this thread. Documents nest the same small archive in thousands of objects (a
// layer's colours, the values, key times and switches of its timeline's keyframe): it is
// decoded once and copied, the decode budget charged each time exactly what decoding it
// charged. Decodings that noted a repair are not kept.
class NestedValues {
public:
    // An archive of a few values (a colour, a short list of numbers) is a few hundred bytes;
    // larger ones mostly hold model objects and are not worth the look-up by their bytes.
    static constexpr qsizetype kLargestArchive = 320;
    static constexpr std::size_t kMostEntries = 4096;

    struct Entry {
        int level = 0;
        std::vector<DecodeBudget::Step> steps;
        Value value;
    };

    static NestedValues& ofThisThread() {
        thread_local NestedValues values;
        return values;
    }

    const Entry* find(const QByteArray& data, int level) const {
        const auto it = entries_.find(data);
        return it != entries_.end() && it->second.level == level ? &it->second : nullptr;
    }
    void add(const QByteArray& data, Entry entry) {
        if (entries_.size() < kMostEntries)
            entries_.try_emplace(data, std::move(entry));
    }
    void clear() { entries_.clear(); }

    // Whether `v` can be kept and copied: it holds nothing shared by identity.
    static bool isPlain(const Value& v) {
        if (v.kind() == ValueKind::Object)
            return false;
        if (!v.identity())
            return true;
        if (v.kind() != ValueKind::Array)
            return false;
        for (const Value& e : v.toArray())
            if (e.kind() == ValueKind::Object || e.identity())
                return false;
        return true;
    }
    // A copy of a plain value with storage of its own, as a decoding of its own gives.
    static Value copyOf(const Value& v) { return v.kind() == ValueKind::Array ? Value(Array(v.toArray())) : v; }

private:
    struct Hash {
        std::size_t operator()(const QByteArray& b) const {
            return ShortTextHash()(std::string_view(b.constData(), std::size_t(b.size())));
        }
    };
    std::unordered_map<QByteArray, Entry, Hash> entries_;
};

} // namespace

struct KeyedUnarchiver::Impl {
    // (The types of Impl's fields are its own, not the file's anonymous namespace: Impl is
    // declared in the header, so its fields must not have internal linkage.)
    enum State : unsigned char { NotStarted, InProgress, Done };

    // Key numbers held, a bit for each (by its low bits): a number whose bit is clear is surely
    // not among them, which settles most lookups of absent fields without a scan.
    struct KeyNumberBits {
        std::array<std::uint64_t, 4> words{};
        static std::uint64_t bit(std::uint32_t number) { return std::uint64_t(1) << (number & 63); }
        static std::size_t word(std::uint32_t number) { return (number >> 6) & 3; }
        void add(std::uint32_t number) { words[word(number)] |= bit(number); }
        bool mayHold(std::uint32_t number) const { return (words[word(number)] & bit(number)) != 0; }
    };

    // A "$class" entry, resolved once per archive.
    struct ResolvedClass {
        QString name;
        const ClassInfo* info = nullptr;          // a model class
        coding::ValueDecoder decoder = nullptr;   // or a value class
    };

    QByteArray bytes;                 // kept alive for the reader
    Reader plist;
    Reader::Object objects;           // "$objects"
    std::uint64_t objectCount = 0;
    // Objects once decoded (or under way), by UID: dictionaries, strings and data are built
    // once and shared by every reference; numbers are converted where they are used.
    std::vector<State> states;
    std::vector<std::uint32_t> slotOf;  // UID → index into decodedObjects (0: none)
    std::vector<Value> decodedObjects{Value()};
    std::unordered_map<std::uint64_t, ResolvedClass> classes;
    // The dictionary being decoded. Fields are read mostly in the order they were written,
    // so a cursor tries the next key before searching.
    Reader::Object current;
    std::uint64_t cursor = 0;
    // The keys the cursor met in order from the first, each found at the cursor: once it has
    // met them all, a key whose number is not among theirs is absent without a search (a
    // field left out of an object is asked for after the last one that was written).
    struct Passed {
        std::uint64_t count = 0;
        bool anyNotAscii = false;
        KeyNumberBits bits;
        void add(std::uint32_t number) {
            ++count;
            anyNotAscii |= number == KeyNumbers::kNotAscii;
            bits.add(number);
        }
        // Whether the key numbered `number` is surely not among the `n` keys of the object.
        bool surelyAbsent(std::uint32_t number, std::uint64_t n) const {
            return count == n && !anyNotAscii && number != KeyNumbers::kNotAscii && !bits.mayHold(number);
        }
    };
    Passed passed;
    const ResolvedClass* currentClass = nullptr;
    int depth = 0;
    int nestingLevel = 0;
    // The model classes the caller accepts (null: every registered class), shared with the
    // archives nested in this one.
    const KeyedUnarchiver::AllowedClasses* allowed = nullptr;
    // The outermost archive's budget, shared with the archives nested in it.
    DecodeBudget* budget = nullptr;
    std::unique_ptr<DecodeBudget> ownBudget;
    std::unordered_map<const void*, bool> storesKeepShared;  // by PropertyInfo
    // Values decoded from stored bytes, by the bytes' storage. Each entry keeps the bytes it
    // was found by: short items are built anew for each reference and freed after use, and
    // another item built later must not be taken for them at the same address.
    struct Decoded {
        QByteArray source;
        Value value;
    };
    std::unordered_map<const void*, Decoded> decodedFrom;
    std::unordered_map<const ClassInfo*, std::vector<const PropertyInfo*>> decodedProperties;
    bool failed = false;
    Error error;

    // Longer strings and data stored inline in object dictionaries, by property-list object:
    // one stored item may be referred to by any number of dictionaries.
    std::unordered_map<std::uint64_t, Value> inlineItems;

    // Strings and data up to this many units are built where they are used: building one
    // costs no more than looking it up, and keeping every short text of a document would
    // cost more than the text. Longer ones are built once and shared.
    static constexpr std::uint64_t kShortItem = 64;

    // A string or data item (`o` is plist.object(item)) built anew, charged to the budget.
    Value buildItem(const Reader::Object& o) {
        const bool data = o.type == PType::Data;
        if (!charge(DecodeBudget::kString + (data ? 1 : 2) * o.count))
            return {};
        if (!data)
            return Value(Reader::stringValue(o));
        if (o.count <= kCopyPart)
            return Value(Reader::dataValue(o));
        // A large item (a picture) is copied a few megabytes at a time, the read's progress
        // called between: one copy of a hundred megabytes would hold the windows.
        QByteArray copy(qsizetype(o.count), Qt::Uninitialized);
        for (std::uint64_t done = 0; done < o.count; done += kCopyPart) {
            const std::uint64_t part = std::min(kCopyPart, o.count - done);
            std::memcpy(copy.data() + done, o.payload + done, std::size_t(part));
            KeyedUnarchiver::ProgressScope::poll();
        }
        return Value(std::move(copy));
    }
    static constexpr std::uint64_t kCopyPart = std::uint64_t(4) << 20;

    bool charge(std::uint64_t bytes) {
        if (budget->charge(bytes)) [[likely]]
            return true;
        return budgetSpent();
    }

    // ---- Lists paid ahead ----
    // A list of many objects is charged, before any of them is built, the least building them
    // will charge: each object's fields, and the nested archives it refers to, which each
    // decoding charges again (a damaged file can hold a hundred thousand small objects that
    // share large nested archives). What it cannot afford is refused at once rather than
    // after building objects up to the budget.
    static constexpr std::uint64_t kPrepaidList = 64;

    bool prepayElements(const Reader::Object& list) {
        if (list.count < kPrepaidList)
            return true;
        std::unordered_set<std::uint64_t> seen;
        seen.reserve(std::size_t(list.count));
        std::uint64_t least = 0;
        for (std::uint64_t i = 0; i < list.count; ++i) {
            const Reader::Object ref = plist.object(plist.reference(list, i));
            if (ref.type != PType::Uid)
                continue;
            const std::uint64_t uid = Reader::uidValue(ref);
            if (uid == 0 || uid >= objectCount || states[uid] != NotStarted || !seen.insert(uid).second)
                continue;
            const Reader::Object dict = archived(uid);
            if (dict.type != PType::Dict)
                continue;
            least += DecodeBudget::kValue + dict.count * DecodeBudget::kValue;
            for (std::uint64_t f = 0; f < dict.count; ++f) {
                const Reader::Object field = plist.object(plist.reference(dict, dict.count + f));
                if (field.type != PType::Uid)
                    continue;
                const Reader::Object target = archived(Reader::uidValue(field));
                if (target.type == PType::Data && target.count >= std::uint64_t(Reader::kHeaderSize) &&
                    std::memcmp(target.payload, "bplist00", Reader::kHeaderSize) == 0)
                    least += target.count <= std::uint64_t(NestedValues::kLargestArchive)
                                 ? DecodeBudget::kValue  // at least a copy of one decoded before
                                 : DecodeBudget::kArchive + target.count;
            }
        }
        if (budget->prepay(least)) [[likely]]
            return true;
        return budgetSpent();
    }

    // Kept out of line: charge() is on every path that builds a value.
    [[gnu::cold, gnu::noinline]] bool budgetSpent() {
        return fail(KeyedUnarchiver::LimitExceeded, overBudget(*budget));
    }

    // An inline string or data item (`o` is plist.object(item)), built once.
    Value inlineItem(std::uint64_t item, const Reader::Object& o) {
        if (o.count <= kShortItem)
            return buildItem(o);
        if (auto it = inlineItems.find(item); it != inlineItems.end())
            return it->second;
        Value v = buildItem(o);
        if (!v.isNil())
            inlineItems.emplace(item, v);
        return v;
    }

    // The text textItem reads as short text straight from the bytes (inline, or a string
    // object not decoded yet), when it is ASCII; Invalid otherwise.
    Reader::Object shortAsciiText(std::uint64_t item) const {
        const Reader::Object o = plist.object(item);
        if (o.type == PType::AsciiString || o.type == PType::Utf16String)
            return o.type == PType::AsciiString && o.count <= kShortItem ? o : Reader::Object{};
        if (o.type != PType::Uid || failed)
            return {};
        const std::uint64_t uid = Reader::uidValue(o);
        if (uid == 0 || uid >= objectCount || states[uid] != NotStarted)
            return {};
        const Reader::Object target = archived(uid);
        return target.type == PType::AsciiString && target.count <= kShortItem ? target : Reader::Object{};
    }

    bool fail(int code, const QString& description) {
        if (!failed) {
            failed = true;
            error = Error{KeyedUnarchiver::kErrorDomain, code, description};
        }
        return false;
    }

    // The object a UID of the archive names, or Invalid.
    Reader::Object archived(std::uint64_t uid) const { return plist.object(plist.reference(objects, uid)); }

    // ---- Keys found by number ----
    // Each key object of the archive is numbered once (see KeyNumbers), so that finding a
    // field compares numbers instead of reading and comparing the texts of the object's keys
    // (a layer has dozens of keys, and most objects leave some of their fields out).
    static constexpr std::uint32_t kUnnumbered = KeyNumbers::kUnnumbered;
    static constexpr std::uint32_t kNotAscii = KeyNumbers::kNotAscii;
    std::vector<std::uint32_t> keyNumberOfObject; // by property-list object

    std::uint32_t keyNumber(std::uint64_t object) {
        if (keyNumberOfObject.empty())
            keyNumberOfObject.assign(plist.objectCount(), kUnnumbered);
        if (object >= keyNumberOfObject.size())
            return kNotAscii;
        std::uint32_t& number = keyNumberOfObject[object];
        if (number == kUnnumbered) {
            const Reader::Object o = plist.object(object);
            number = o.type != PType::AsciiString
                         ? kNotAscii
                         : KeyNumbers::ofThisThread().ofText(
                               std::string_view(reinterpret_cast<const char*>(o.payload), std::size_t(o.count)));
        }
        return number;
    }

    // The numbers of the current dictionary's keys, worked out at its first lookup out of order
    // and kept for the others (an object's absent fields are each such a lookup); one list
    // per nesting depth, so that an enclosing object's list outlives the objects inside it.
    struct KeyList {
        const unsigned char* dictionary = nullptr; // the dictionary's payload, which names it
        std::vector<std::uint32_t> numbers;
        bool anyNotAscii = false;
        KeyNumberBits bits;
    };
    std::vector<KeyList> keyLists;

    const KeyList& keyListOfCurrent() {
        if (keyLists.size() <= std::size_t(depth))
            keyLists.resize(std::size_t(depth) + 1);
        KeyList& list = keyLists[std::size_t(depth)];
        if (list.dictionary != current.payload || list.numbers.size() != current.count) {
            list.dictionary = current.payload;
            list.numbers.resize(std::size_t(current.count));
            list.anyNotAscii = false;
            list.bits = KeyNumberBits();
            for (std::uint64_t i = 0; i < current.count; ++i) {
                const std::uint32_t number = keyNumber(plist.reference(current, i));
                list.numbers[std::size_t(i)] = number;
                list.anyNotAscii |= number == kNotAscii;
                list.bits.add(number);
            }
        }
        return list;
    }

    // The index of `key` (numbered `number`) among the current dictionary's keys, or their
    // count when it holds none.
    std::uint64_t keyIndex(const QString& key, std::uint32_t number) {
        const std::uint64_t n = current.count;
        if (number == kNotAscii) {
            for (std::uint64_t i = 0; i < n; ++i)
                if (Reader::stringEquals(plist.object(plist.reference(current, i)), key))
                    return i;
            return n;
        }
        const KeyList& list = keyListOfCurrent();
        if (list.bits.mayHold(number)) {
            for (std::size_t i = 0; i < list.numbers.size(); ++i)
                if (list.numbers[i] == number)
                    return i;
        }
        if (list.anyNotAscii)
            for (std::size_t i = 0; i < list.numbers.size(); ++i)
                if (list.numbers[i] == kNotAscii && Reader::stringEquals(plist.object(plist.reference(current, i)), key))
                    return i;
        return n;
    }

    // ---- Reuse ----
    // Back to the state of a new unarchiver, keeping the room its tables grew to (see
    // SpareUnarchivers): every field above is reset here. Nothing decoded is kept.
    void recycle() {
        // A table of a large archive is not kept: the spare would hold its room for good.
        constexpr std::size_t kLargestKept = std::size_t(1) << 14;
        const auto clearVector = [](auto& v) {
            if (v.capacity() > kLargestKept)
                std::decay_t<decltype(v)>().swap(v);
            else
                v.clear();
        };
        // A map's clear() visits all its buckets, which a large archive grows to many.
        const auto clearMap = [](auto& m) {
            if (m.bucket_count() > 64)
                m = std::decay_t<decltype(m)>();
            else
                m.clear();
        };
        bytes = QByteArray();
        plist = Reader();
        objects = Reader::Object();
        objectCount = 0;
        clearVector(states);
        clearVector(slotOf);
        clearVector(decodedObjects); // its first entry (UID 0, none) is put back when it is taken
        clearMap(classes);
        current = Reader::Object();
        cursor = 0;
        passed = Passed();
        currentClass = nullptr;
        depth = 0;
        nestingLevel = 0;
        allowed = nullptr;
        budget = nullptr;
        ownBudget.reset();
        clearMap(storesKeepShared);
        clearMap(decodedFrom);
        clearMap(decodedProperties);
        failed = false;
        error = Error();
        clearMap(inlineItems);
        clearVector(keyNumberOfObject);
        // The key lists name their dictionaries by address, which later bytes may take.
        if (keyLists.size() > std::size_t(KeyedUnarchiver::kMaxDepth) / 8)
            keyLists = std::vector<KeyList>();
        for (KeyList& list : keyLists) {
            list.dictionary = nullptr;
            list.numbers.clear();
        }
    }
};

namespace {

// What the class names of archives resolve to, kept per thread for the names of the classes
// that are made: every nested archive lists its classes anew (a document holds tens of
// thousands of them), and the decoders and registered classes a name finds never change.
// Names that resolve to nothing are looked up each time (a class may be registered later).
class KnownClasses {
public:
    using ResolvedClass = KeyedUnarchiver::Impl::ResolvedClass;

    static KnownClasses& ofThisThread() {
        thread_local KnownClasses known;
        return known;
    }
    const ResolvedClass* find(std::string_view name) const {
        const auto it = classes_.find(name);
        return it == classes_.end() ? nullptr : &it->second;
    }
    void add(std::string_view name, const ResolvedClass& cls) {
        if (classes_.size() < kMostClasses)
            classes_.try_emplace(std::string(name), cls);
    }

private:
    static constexpr std::size_t kMostClasses = 1024;
    std::unordered_map<std::string, ResolvedClass, ShortTextHash, std::equal_to<>> classes_;
};

} // namespace

struct UnarchiverAccess {
    static KeyedUnarchiver::Impl& d(KeyedUnarchiver& u) { return *u.d_; }
    static std::unique_ptr<KeyedUnarchiver> make(int level) {
        return std::unique_ptr<KeyedUnarchiver>(new KeyedUnarchiver(level));
    }
    static std::uint64_t itemForKey(KeyedUnarchiver& u, const QString& key) { return u.itemForKey(key); }
};

namespace {

class Decoder {
    using ResolvedClass = KeyedUnarchiver::Impl::ResolvedClass;
    static constexpr auto NotStarted = KeyedUnarchiver::Impl::NotStarted;
    static constexpr auto InProgress = KeyedUnarchiver::Impl::InProgress;
    static constexpr auto Done = KeyedUnarchiver::Impl::Done;

public:
    Decoder(KeyedUnarchiver& coder, KeyedUnarchiver::Impl& d) : coder_(coder), d_(d) {}

    bool load(const QByteArray& data) {
        Error converted;
        d_.bytes = PropertyList::binaryForm(data, *d_.budget, &converted);
        QString why = converted.description;
        if (d_.bytes.isEmpty() || !d_.plist.open(d_.bytes, &why)) {
            const int code = d_.budget->exhausted() ? KeyedUnarchiver::LimitExceeded : KeyedUnarchiver::CorruptArchive;
            return d_.fail(code, QStringLiteral("The data is not a keyed archive: %1").arg(why));
        }
        const Reader::Object top = d_.plist.object(d_.plist.topObject());
        if (top.type != PType::Dict)
            return d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The data is not a keyed archive."));
        const std::array<std::uint64_t, 4> items = fieldItems<4>(top, {"$archiver", "$version", "$objects", "$top"});
        const Reader::Object archiver = d_.plist.object(items[0]);
        if (!Reader::stringEquals(archiver, "NSKeyedArchiver", 15))
            return d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive was not written by a keyed archiver."));
        const Reader::Object version = d_.plist.object(items[1]);
        if (version.type != PType::Integer || Reader::integerValue(version) != 100000)
            return d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive's version is not supported."));
        topTable_ = items[3];
        d_.objects = d_.plist.object(items[2]);
        if (d_.objects.type != PType::Array)
            return d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive has no object table."));
        d_.objectCount = d_.objects.count;
        if (d_.objectCount == 0 || d_.objectCount > KeyedUnarchiver::kMaxObjects)
            return d_.fail(KeyedUnarchiver::LimitExceeded, QStringLiteral("The archive holds too many objects."));
        if (!Reader::stringEquals(d_.archived(0), "$null", 5))
            return d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive's object table is malformed."));
        d_.states.assign(d_.objectCount, NotStarted);
        d_.slotOf.assign(d_.objectCount, 0);
        return true;
    }

    Value root() {
        const Reader::Object rootTable = d_.plist.object(topTable_);
        const Reader::Object rootRef = rootTable.type == PType::Dict ? field(rootTable, "root") : Reader::Object{};
        if (rootRef.type != PType::Uid) {
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive has no root object."));
            return {};
        }
        return decodeUid(Reader::uidValue(rootRef));
    }

    Value decodeUid(std::uint64_t uid) {
        if (d_.failed)
            return {};
        if (uid >= d_.objectCount) {
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive refers to object %1, past its end.").arg(uid));
            return {};
        }
        if (uid == 0)
            return {};
        if (d_.states[uid] == Done)
            return d_.decodedObjects[d_.slotOf[uid]];
        if (d_.states[uid] == InProgress) {
            // A model object under construction may be referred to again (a cycle through
            // back references); a value class cannot contain itself.
            if (d_.decodedObjects[d_.slotOf[uid]].kind() == ValueKind::Object)
                return d_.decodedObjects[d_.slotOf[uid]];
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("A value in the archive contains itself."));
            return {};
        }
        const Reader::Object o = d_.archived(uid);
        switch (o.type) {
        case PType::Bool: return Value(Reader::boolValue(o));
        case PType::Integer: {
            bool isUnsigned = false;
            const std::int64_t v = Reader::integerValue(o, &isUnsigned);
            return isUnsigned ? PropertyList::unsignedInteger(std::uint64_t(v)) : Value(static_cast<long long>(v));
        }
        case PType::Real: return Value(Reader::realValue(o));
        case PType::AsciiString:
        case PType::Utf16String:
        case PType::Data: {
            Value v = d_.buildItem(o);
            if (v.isNil() || o.count <= KeyedUnarchiver::Impl::kShortItem)
                return v;
            d_.states[uid] = Done;
            d_.slotOf[uid] = std::uint32_t(d_.decodedObjects.size());
            d_.decodedObjects.push_back(v);
            return v;
        }
        case PType::Dict: return decodeDictionaryObject(uid, o);
        default:
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("Object %1 of the archive is %2, which no object is stored as.")
                                                         .arg(uid)
                                                         .arg(QString::fromLatin1(typeName(o))));
            return {};
        }
    }

private:
    Reader::Object field(const Reader::Object& dict, const char* key) const {
        return d_.plist.object(d_.plist.valueForKey(dict, key, std::strlen(key)));
    }

    // The items of N distinct ASCII keys of a dictionary (each the first holder of its key, as
    // valueForKey finds it; Reader::kNone when missing), found in one pass over its keys.
    template <std::size_t N>
    std::array<std::uint64_t, N> fieldItems(const Reader::Object& dict, const std::array<std::string_view, N>& keys) const {
        std::array<std::uint64_t, N> items;
        items.fill(Reader::kNone);
        if (dict.type != PType::Dict)
            return items;
        std::size_t missing = N;
        for (std::uint64_t i = 0; i < dict.count && missing > 0; ++i) {
            const Reader::Object key = d_.plist.object(d_.plist.reference(dict, i));
            for (std::size_t k = 0; k < N; ++k)
                if (items[k] == Reader::kNone && Reader::stringEquals(key, keys[k].data(), keys[k].size())) {
                    items[k] = d_.plist.reference(dict, dict.count + i);
                    --missing;
                    break;
                }
        }
        return items;
    }

    Value decodeDictionaryObject(std::uint64_t uid, const Reader::Object& dict) {
        if (d_.depth >= KeyedUnarchiver::kMaxDepth) {
            d_.fail(KeyedUnarchiver::LimitExceeded, QStringLiteral("The archive nests objects too deeply."));
            return {};
        }
        // The field cursor of the enclosing object, resumed afterwards.
        const Reader::Object savedCurrent = d_.current;
        const std::uint64_t savedCursor = d_.cursor;
        const KeyedUnarchiver::Impl::Passed savedPassed = d_.passed;
        const ResolvedClass* savedClass = d_.currentClass;
        d_.current = dict;
        d_.cursor = 0;
        d_.passed = KeyedUnarchiver::Impl::Passed();
        ++d_.depth;
        Value out = decodeFields(uid);
        --d_.depth;
        d_.current = savedCurrent;
        d_.cursor = savedCursor;
        d_.passed = savedPassed;
        d_.currentClass = savedClass;
        return out;
    }

    Value decodeFields(std::uint64_t uid) {
        const std::uint64_t classItem = UnarchiverAccess::itemForKey(coder_, QStringLiteral("$class"));
        const Reader::Object classRef = d_.plist.object(classItem);
        if (classRef.type != PType::Uid) {
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("Object %1 of the archive has no class.").arg(uid));
            return {};
        }
        const ResolvedClass* cls = resolveClass(Reader::uidValue(classRef));
        // Besides what it makes, an object costs the lookups of its fields: each one may
        // scan the object's keys.
        if (!cls || !d_.charge(DecodeBudget::objectCost(cls->info != nullptr, d_.current.count)))
            return {};
        d_.currentClass = cls;
        d_.states[uid] = InProgress;
        d_.slotOf[uid] = std::uint32_t(d_.decodedObjects.size());
        d_.decodedObjects.emplace_back();
        Value out;
        if (cls->info) {
            std::shared_ptr<Object> object = cls->info->makeInstance();
            ++modelObjectsMade;
            if (!object) {
                d_.fail(KeyedUnarchiver::UnknownClass,
                        QStringLiteral("The archive holds an instance of the abstract class %1.").arg(cls->name));
            } else {
                // Registered before its fields so that references back to it resolve.
                d_.decodedObjects[d_.slotOf[uid]] = Value(object);
                if (!object->initWithCoder(coder_) && !d_.failed)
                    d_.fail(KeyedUnarchiver::CorruptArchive,
                            QStringLiteral("An object of class %1 could not be decoded.").arg(cls->name));
                out = Value(std::move(object));
            }
        } else if (!cls->decoder(coder_, &out) && !d_.failed) {
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("A value of class %1 is malformed.").arg(cls->name));
        }
        d_.states[uid] = Done;
        Value& slot = d_.decodedObjects[d_.slotOf[uid]];
        slot = d_.failed ? Value() : std::move(out);
        KeyedUnarchiver::ProgressScope::tick();
        return slot;
    }

    const ResolvedClass* resolveClass(std::uint64_t classUid) {
        auto cached = d_.classes.find(classUid);
        if (cached != d_.classes.end())
            return &cached->second;
        if (classUid == 0 || classUid >= d_.objectCount) {
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The archive refers to class %1, past its end.").arg(classUid));
            return nullptr;
        }
        const Reader::Object node = d_.archived(classUid);
        const std::array<std::uint64_t, 3> items = fieldItems<3>(node, {"$classname", "$class", "$classes"});
        const Reader::Object nameNode = node.type == PType::Dict ? d_.plist.object(items[0]) : Reader::Object{};
        // A class description is never an object itself: that would make "$class" loop.
        if (!isString(nameNode) || nameNode.count > std::uint64_t(KeyedUnarchiver::kMaxClassNameLength) ||
            items[1] != Reader::kNone) {
            d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("Class %1 of the archive is malformed.").arg(classUid));
            return nullptr;
        }
        if (!d_.charge(DecodeBudget::kString + 2 * nameNode.count))
            return nullptr;
        const std::string_view asciiName =
            nameNode.type == PType::AsciiString
                ? std::string_view(reinterpret_cast<const char*>(nameNode.payload), std::size_t(nameNode.count))
                : std::string_view();
        const ResolvedClass* known = asciiName.empty() ? nullptr : KnownClasses::ofThisThread().find(asciiName);
        ResolvedClass cls;
        cls.name = known ? known->name : Reader::stringValue(nameNode);
        const std::uint64_t chainIndex = items[2];
        if (chainIndex != Reader::kNone && !checkClassChain(d_.plist.object(chainIndex), cls.name))
            return nullptr;
        if (known) {
            cls.decoder = known->decoder;
            cls.info = known->info;
        } else {
            cls.decoder = coding::valueDecoder(cls.name);
            if (!cls.decoder)
                cls.decoder = coding::graphicsDecoder(cls.name);
            if (!cls.decoder)
                cls.info = ClassRegistry::classNamed(cls.name);
            if (!asciiName.empty() && (cls.decoder || cls.info))
                KnownClasses::ofThisThread().add(asciiName, cls);
        }
        if (cls.info && d_.allowed && !d_.allowed->contains(cls.name)) {
            d_.fail(KeyedUnarchiver::UnknownClass,
                    QStringLiteral("The archive holds an object of class %1, which is not accepted here.").arg(cls.name));
            return nullptr;
        }
        if (!cls.decoder && !cls.info) {
            d_.fail(KeyedUnarchiver::UnknownClass,
                    QStringLiteral("The archive holds an object of class %1, which is not decoded here.").arg(cls.name));
            return nullptr;
        }
        return &d_.classes.emplace(classUid, std::move(cls)).first->second;
    }

    // "$classes": the class's own name first, then distinct names, boundedly many.
    bool checkClassChain(const Reader::Object& chain, const QString& name) {
        if (chain.type != PType::Array || chain.count == 0 || chain.count > std::uint64_t(KeyedUnarchiver::kMaxClassChain))
            return d_.fail(KeyedUnarchiver::LimitExceeded, QStringLiteral("The class list of %1 is malformed or too long.").arg(name));
        // Usually a handful of names (every nested archive has its own list): compared as
        // they lie, a longer list by a set of the names.
        constexpr std::uint64_t kComparedInPlace = 8;
        std::unordered_set<QString> seen;
        std::array<Reader::Object, kComparedInPlace> first{};
        for (std::uint64_t i = 0; i < chain.count; ++i) {
            const Reader::Object entry = d_.plist.object(d_.plist.reference(chain, i));
            if (!isString(entry) || entry.count > std::uint64_t(KeyedUnarchiver::kMaxClassNameLength))
                return d_.fail(KeyedUnarchiver::CorruptArchive,
                               QStringLiteral("The class list of %1 repeats a class or holds a non-name.").arg(name));
            if (!d_.charge(DecodeBudget::kString + 2 * entry.count))
                return false;
            bool repeated = false;
            if (chain.count <= kComparedInPlace) {
                for (std::uint64_t j = 0; j < i && !repeated; ++j)
                    repeated = sameText(first[j], entry);
                first[i] = entry;
            } else {
                repeated = !seen.insert(Reader::stringValue(entry)).second;
            }
            if (repeated)
                return d_.fail(KeyedUnarchiver::CorruptArchive,
                               QStringLiteral("The class list of %1 repeats a class or holds a non-name.").arg(name));
            if (i == 0 && !Reader::stringEquals(entry, name))
                return d_.fail(KeyedUnarchiver::CorruptArchive, QStringLiteral("The class list of %1 does not start with it.").arg(name));
        }
        return true;
    }

    KeyedUnarchiver& coder_;
    KeyedUnarchiver::Impl& d_;
    std::uint64_t topTable_ = Reader::kNone; // "$top", found by load()
};

} // namespace

namespace {

// Unarchivers of this thread not in use, kept with the room their tables grew to: a document
// decodes tens of thousands of small nested archives one after the other, and making and
// freeing the tables of each cost as much as decoding many of them.
class SpareUnarchivers {
public:
    static constexpr std::size_t kMostKept = KeyedUnarchiver::kMaxNestedArchives + 2;

    SpareUnarchivers() { spares_.reserve(kMostKept); }

    static SpareUnarchivers& ofThisThread() {
        thread_local SpareUnarchivers spares;
        return spares;
    }
    std::unique_ptr<KeyedUnarchiver> take(int nestingLevel) {
        if (spares_.empty())
            return UnarchiverAccess::make(nestingLevel);
        std::unique_ptr<KeyedUnarchiver> coder = std::move(spares_.back());
        spares_.pop_back();
        KeyedUnarchiver::Impl& d = UnarchiverAccess::d(*coder);
        d.nestingLevel = nestingLevel;
        d.decodedObjects.emplace_back();
        return coder;
    }
    // Emptied of all it decoded (without allocating), then kept when there is room.
    void giveBack(std::unique_ptr<KeyedUnarchiver> coder) {
        UnarchiverAccess::d(*coder).recycle();
        if (spares_.size() < kMostKept)
            spares_.push_back(std::move(coder));
    }

private:
    std::vector<std::unique_ptr<KeyedUnarchiver>> spares_;
};

// `budget` is the enclosing archive's, or null for an archive of its own.
Value unarchive(const QByteArray& data, int nestingLevel, DecodeBudget* budget, Error* error,
                const KeyedUnarchiver::AllowedClasses* allowed) {
    try {
        struct Decoding {
            Decoding() { KeyNumbers::ofThisThread().beginDecoding(); }
            ~Decoding() {
                if (KeyNumbers::ofThisThread().endDecoding())
                    NestedValues::ofThisThread().clear();
            }
        } decoding;
        struct Borrowed {
            std::unique_ptr<KeyedUnarchiver> coder;
            ~Borrowed() { SpareUnarchivers::ofThisThread().giveBack(std::move(coder)); }
        } borrowed{SpareUnarchivers::ofThisThread().take(nestingLevel)};
        KeyedUnarchiver& coder = *borrowed.coder;
        KeyedUnarchiver::Impl& d = UnarchiverAccess::d(coder);
        d.allowed = allowed;
        if (!budget) {
            d.ownBudget = std::make_unique<DecodeBudget>(std::uint64_t(data.size()));
            budget = d.ownBudget.get();
        }
        d.budget = budget;
        Decoder decoder(coder, d);
        Value root;
        if (decoder.load(data))
            root = decoder.root();
        if (d.failed) {
            if (error)
                *error = d.error;
            return {};
        }
        return root;
    } catch (const std::bad_alloc&) {
        reportError(error, KeyedUnarchiver::kErrorDomain, KeyedUnarchiver::LimitExceeded,
                    QStringLiteral("There is not enough memory for the archive."));
        return {};
    }
}

// The root of an archive nested in the one `d` decodes (one level deeper, on its budget), or
// nil with *error set. Decoding it is charged `before` (what reading its data cost), its
// decoder and tables (kArchive and its size) and what it builds. A small one of plain values
// decoded before on this thread is copied instead, charged what the copy holds (its pixel
// charges made again, and refused as decoding it would refuse them).
Value decodeNested(KeyedUnarchiver::Impl& d, const QByteArray& data, Error* error, std::uint64_t before) {
    const int level = d.nestingLevel + 1;
    const auto spent = [&](const QString& why) {
        *error = Error{KeyedUnarchiver::kErrorDomain, KeyedUnarchiver::LimitExceeded, why};
        return Value();
    };
    const auto chargeDecoding = [&] {
        return d.budget->charge(before + DecodeBudget::kArchive + std::uint64_t(data.size()));
    };
    if (data.size() > NestedValues::kLargestArchive || !data.startsWith("bplist")) {
        if (!chargeDecoding())
            return spent(overBudget(*d.budget));
        return unarchive(data, level, d.budget, error, d.allowed);
    }
    NestedValues& kept = NestedValues::ofThisThread();
    if (const NestedValues::Entry* entry = kept.find(data, level)) {
        const Value& v = entry->value;
        if (!d.budget->charge(DecodeBudget::kValue +
                              (v.kind() == ValueKind::Array ? v.toArray().size() * sizeof(Value) : 0)))
            return spent(overBudget(*d.budget));
        for (const DecodeBudget::Step& step : entry->steps)
            if (step.kind == DecodeBudget::Step::Pixels && !d.budget->chargePixels(step.bytes))
                return spent(QStringLiteral("The archive's images would take more memory than its size allows."));
        return NestedValues::copyOf(v);
    }
    if (!chargeDecoding())
        return spent(overBudget(*d.budget));
    // Decoded with its charges written down and its repairs collected apart (then handed on
    // as they came). Memory running out anywhere here fails the enclosing decoding.
    std::vector<DecodeBudget::Step> steps;
    std::vector<DecodeBudget::Step>* const outer = d.budget->journal();
    const std::uint64_t modelObjectsBefore = modelObjectsMade;
    std::vector<DecodeRepairs::Entry> repairs;
    Value out;
    {
        struct Restore {
            DecodeBudget& budget;
            std::vector<DecodeBudget::Step>* journal;
            ~Restore() { budget.setJournal(journal); }
        } restore{*d.budget, outer};
        d.budget->setJournal(&steps);
        DecodeRepairs apart;
        out = unarchive(data, level, d.budget, error, d.allowed);
        repairs = apart.entries();
    }
    if (outer)
        outer->insert(outer->end(), steps.begin(), steps.end());
    for (const DecodeRepairs::Entry& repair : repairs)
        DecodeRepairs::note(repair.what, repair.count);
    if (!error->isSet() && repairs.empty() && modelObjectsMade == modelObjectsBefore && NestedValues::isPlain(out))
        kept.add(data, NestedValues::Entry{level, std::move(steps), NestedValues::copyOf(out)});
    return out;
}

} // namespace

// ---- Progress ----

namespace {
thread_local KeyedUnarchiver::ProgressScope* gProgress = nullptr;
// Objects decoded between two looks at the clock.
constexpr unsigned kObjectsPerLook = 32;
} // namespace

KeyedUnarchiver::ProgressScope::ProgressScope(std::function<void()> between, std::chrono::steady_clock::duration interval)
    : between_(std::move(between)), interval_(interval), last_(std::chrono::steady_clock::now()), previous_(gProgress),
      countdown_(kObjectsPerLook) {
    gProgress = this;
}

KeyedUnarchiver::ProgressScope::~ProgressScope() { gProgress = previous_; }

void KeyedUnarchiver::ProgressScope::poll() {
    if (ProgressScope* scope = gProgress; scope && std::chrono::steady_clock::now() - scope->last_ >= scope->interval_)
        scope->call();
}

void KeyedUnarchiver::ProgressScope::tick() {
    ProgressScope* scope = gProgress;
    if (!scope || --scope->countdown_ > 0) [[likely]]
        return;
    scope->countdown_ = kObjectsPerLook;
    poll();
}

void KeyedUnarchiver::ProgressScope::aside(std::function<void(std::stop_token)> work) {
    ProgressScope* scope = gProgress;
    if (!scope) {
        work({});
        return;
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
        std::stop_source stop;
    };
    auto shared = std::make_shared<Shared>();
    QThreadPool::globalInstance()->start([shared, work = std::move(work)] {
        std::exception_ptr failure;
        try {
            work(shared->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(shared->mutex);
        shared->failure = failure;
        shared->done = true;
        shared->ended.notify_all();
    });
    // Waits in slices of the scope's interval, so that `between` runs as often as it would
    // between objects.
    const auto slice = std::clamp<std::chrono::steady_clock::duration>(scope->interval_, std::chrono::milliseconds(1),
                                                                      std::chrono::milliseconds(15));
    for (;;) {
        {
            std::unique_lock lock(shared->mutex);
            if (shared->ended.wait_for(lock, slice, [&] { return shared->done; })) {
                if (shared->failure)
                    std::rethrow_exception(shared->failure);
                return;
            }
        }
        try {
            poll();
        } catch (...) {
            shared->stop.request_stop();
            throw;
        }
    }
}

void KeyedUnarchiver::ProgressScope::call() {
    // Nothing read from within `between` calls it again.
    gProgress = nullptr;
    struct Restore {
        ProgressScope* scope;
        ~Restore() {
            gProgress = scope;
            scope->last_ = std::chrono::steady_clock::now();
        }
    } restore{this};
    if (between_)
        between_();
}

KeyedUnarchiver::KeyedUnarchiver(int nestingLevel) : d_(std::make_unique<Impl>()) {
    d_->nestingLevel = nestingLevel;
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

Value KeyedUnarchiver::unarchivedValueWithData(const QByteArray& data, Error* error) {
    return unarchive(data, 0, nullptr, error, nullptr);
}

namespace {

// Small nested archives met so far by an estimate, by their bytes: decoding copies one it
// has decoded before (see NestedValues), while it keeps no more than a few thousand.
struct NestedSeen {
    std::unordered_set<QByteArray> contents;
};

// See KeyedUnarchiver::estimatedCost; `level` counts the archives it is nested in.
std::uint64_t estimatedCostOf(const QByteArray& data, int level, NestedSeen& seen) {
    Reader plist;
    if (level > KeyedUnarchiver::kMaxNestedArchives || !data.startsWith("bplist") || !plist.open(data, nullptr))
        return 0;
    const Reader::Object top = plist.object(plist.topObject());
    const Reader::Object objects = top.type == PType::Dict ? plist.object(plist.valueForKey(top, "$objects", 8))
                                                           : Reader::Object{};
    if (objects.type != PType::Array)
        return 0;
    const auto archived = [&](std::uint64_t uid) { return plist.object(plist.reference(objects, uid)); };
    // How often each object is referred to: decoding builds a short string or data item, and
    // decodes a nested archive, anew at each reference.
    std::vector<std::uint32_t> references(std::size_t(objects.count), 0);
    const auto refer = [&](const Reader::Object& o) {
        if (o.type != PType::Uid)
            return;
        const std::uint64_t uid = Reader::uidValue(o);
        if (uid < objects.count && references[std::size_t(uid)] < UINT32_MAX)
            ++references[std::size_t(uid)];
    };
    for (std::uint64_t uid = 1; uid < objects.count; ++uid) {
        const Reader::Object o = archived(uid);
        if (o.type != PType::Dict)
            continue;
        for (std::uint64_t f = 0; f < o.count; ++f) {
            const Reader::Object value = plist.object(plist.reference(o, o.count + f));
            if (value.type == PType::Array)
                for (std::uint64_t i = 0; i < value.count; ++i)
                    refer(plist.object(plist.reference(value, i)));
            else
                refer(value);
        }
    }
    const auto itemCost = [](const Reader::Object& o) {
        return DecodeBudget::kString + (o.type == PType::Data ? 1 : 2) * o.count;
    };
    const auto isArchive = [](const Reader::Object& o) {
        return o.type == PType::Data && o.count >= std::uint64_t(Reader::kHeaderSize) &&
               std::memcmp(o.payload, "bplist00", Reader::kHeaderSize) == 0;
    };
    std::uint64_t cost = 0;
    for (std::uint64_t uid = 1; uid < objects.count; ++uid) {
        const Reader::Object o = archived(uid);
        const std::uint64_t uses = std::max<std::uint32_t>(1, references[std::size_t(uid)]);
        if (o.type == PType::Dict) {
            if (plist.valueForKey(o, "$class", 6) == Reader::kNone)
                continue;  // a class description, resolved once
            cost += DecodeBudget::objectCost(true, o.count);
            for (std::uint64_t f = 0; f < o.count; ++f) {
                const Reader::Object value = plist.object(plist.reference(o, o.count + f));
                if (value.type == PType::Array)  // a list, and the copies its holder makes of it
                    cost += 3 * value.count * DecodeBudget::kValue;
                else if (value.type == PType::AsciiString || value.type == PType::Utf16String || value.type == PType::Data)
                    cost += itemCost(value);
            }
        } else if (isArchive(o)) {
            const QByteArray nested = Reader::dataSlice(data, o);
            const std::uint64_t decoding = DecodeBudget::kString + DecodeBudget::kArchive + 2 * o.count +
                                           estimatedCostOf(nested, level + 1, seen);
            if (o.count > std::uint64_t(NestedValues::kLargestArchive)) {
                cost += uses * decoding;
            } else if (seen.contents.contains(nested)) {
                cost += uses * (DecodeBudget::kValue + o.count);  // copies, at most a value per byte
            } else if (seen.contents.size() < NestedValues::kMostEntries) {
                seen.contents.insert(QByteArray(nested.constData(), nested.size()));
                cost += decoding + (uses - 1) * (DecodeBudget::kValue + o.count);
            } else {
                cost += uses * decoding;
            }
        } else if (o.type == PType::AsciiString || o.type == PType::Utf16String || o.type == PType::Data) {
            cost += (o.count <= 64 ? uses : 1) * itemCost(o);
        }
    }
    return cost;
}

} // namespace

std::uint64_t KeyedUnarchiver::estimatedCost(const QByteArray& data) {
    try {
        NestedSeen seen;
        return estimatedCostOf(data, 0, seen);
    } catch (const std::bad_alloc&) {
        return ~std::uint64_t(0);
    }
}

Value KeyedUnarchiver::unarchivedValueWithData(const QByteArray& data, DecodeBudget& budget, Error* error) {
    return unarchive(data, 0, &budget, error, nullptr);
}

Value KeyedUnarchiver::unarchivedValueWithData(const QByteArray& data, const AllowedClasses& allowed, Error* error) {
    return unarchive(data, 0, nullptr, error, &allowed);
}

std::shared_ptr<Object> KeyedUnarchiver::unarchiveObjectWithData(const QByteArray& data, Error* error) {
    Error local;
    Value root = unarchive(data, 0, nullptr, &local, nullptr);
    if (local.isSet()) {
        if (error)
            *error = local;
        return nullptr;
    }
    if (!root.isNil() && root.kind() != ValueKind::Object) {
        reportError(error, kErrorDomain, WrongType,
                    QStringLiteral("The archive's root is %1, not an object.").arg(QString::fromLatin1(kindName(root.kind()))));
        return nullptr;
    }
    return root.toObject();
}

void KeyedUnarchiver::failWithError(int code, const QString& description) {
    d_->fail(code, description);
}

bool KeyedUnarchiver::hasFailed() const {
    return d_->failed;
}

const Error& KeyedUnarchiver::error() const {
    return d_->error;
}

QString KeyedUnarchiver::currentClassName() const {
    return d_->currentClass ? d_->currentClass->name : QString();
}

bool KeyedUnarchiver::chargeBudget(std::uint64_t bytes) {
    return !d_->failed && d_->charge(bytes);
}

const std::vector<const PropertyInfo*>& KeyedUnarchiver::decodedProperties(const ClassInfo& info) {
    auto [it, added] = d_->decodedProperties.try_emplace(&info);
    if (added) {
        for (const PropertyInfo* p : info.allProperties())
            if (!p->archiveKey.isEmpty() && p->coder != Coder::None && p->set)
                it->second.push_back(p);
    }
    return it->second;
}

bool KeyedUnarchiver::chargeImagePixels(std::uint64_t bytes) {
    if (d_->failed)
        return false;
    if (d_->budget->chargePixels(bytes))
        return true;
    return d_->fail(LimitExceeded, QStringLiteral("The archive's images would take more memory than its size allows."));
}

Value KeyedUnarchiver::decodedFrom(const QByteArray& source) const {
    auto it = d_->decodedFrom.find(source.constData());
    return it == d_->decodedFrom.end() || it->second.source.size() != source.size() ? Value() : it->second.value;
}

void KeyedUnarchiver::rememberDecodedFrom(const QByteArray& source, const Value& value) {
    // Only bytes with counted storage of their own are found by it (see Impl::Decoded).
    if (const_cast<QByteArray&>(source).data_ptr().isMutable())
        d_->decodedFrom.insert_or_assign(source.constData(), Impl::Decoded{source, value});
}

std::optional<bool> KeyedUnarchiver::storeKeepsShared(const PropertyInfo& property) const {
    auto it = d_->storesKeepShared.find(&property);
    if (it == d_->storesKeepShared.end())
        return std::nullopt;
    return it->second;
}

void KeyedUnarchiver::noteStoreKeepsShared(const PropertyInfo& property, bool shared) {
    d_->storesKeepShared[&property] = shared;
}

// ---- Decode calls ----
// Each call looks its key up once and reads the item it finds; a wrong type fails the
// decoding with WrongType.

std::uint64_t KeyedUnarchiver::itemForKey(const QString& key, bool consume) {
    Impl& d = *d_;
    if (d.failed || d.current.type != PType::Dict)
        return kNoItem;
    const std::uint64_t n = d.current.count;
    const std::uint32_t number = KeyNumbers::ofThisThread().ofKey(key);
    // Fields are mostly read in the order they were written: the cursor's key is tried first,
    // by its number when both texts have one (the same number is the same text), else as text.
    if (d.cursor < n) {
        const std::uint64_t keyObject = d.plist.reference(d.current, d.cursor);
        const std::uint32_t cursorNumber = number != Impl::kNotAscii ? d.keyNumber(keyObject) : Impl::kNotAscii;
        const bool atCursor = cursorNumber != Impl::kNotAscii ? cursorNumber == number
                                                              : Reader::stringEquals(d.plist.object(keyObject), key);
        if (atCursor) {
            const std::uint64_t hit = d.plist.reference(d.current, n + d.cursor);
            if (consume) {
                if (d.passed.count == d.cursor && cursorNumber != Impl::kNotAscii)
                    d.passed.add(cursorNumber);
                ++d.cursor;
            }
            return hit;
        }
    }
    if (d.passed.surelyAbsent(number, n))
        return kNoItem;
    const std::uint64_t i = d.keyIndex(key, number);
    if (i >= n)
        return kNoItem;
    if (consume)
        d.cursor = i + 1;
    return d.plist.reference(d.current, n + i);
}

void KeyedUnarchiver::wrongType(const QString& key, std::uint64_t item, const char* expected) {
    failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where %4 was expected.")
                                 .arg(key, currentClassName(), QString::fromLatin1(typeName(d_->plist.object(item))),
                                      QString::fromLatin1(expected)));
}

namespace {

struct Number {
    double real = 0;
    std::int64_t integer = 0;
};

// Numbers stored inline, as keyed archivers write scalars; any numeric type converts.
bool numberOf(const Reader::Object& o, Number* n) {
    switch (o.type) {
    case PType::Bool:
        n->integer = Reader::boolValue(o) ? 1 : 0;
        n->real = double(n->integer);
        return true;
    case PType::Integer:
        n->integer = Reader::integerValue(o);
        n->real = double(n->integer);
        return true;
    case PType::Real:
        n->real = Reader::realValue(o);
        // The model keeps its default for a number that is not finite; the reader says so.
        if (!std::isfinite(n->real))
            DecodeRepairs::note(DecodeRepairs::nonFiniteNumber());
        // Out-of-range and non-finite reals give 0 rather than undefined behaviour.
        n->integer = (std::isfinite(n->real) && std::fabs(n->real) < 9.2e18) ? std::int64_t(n->real) : 0;
        return true;
    default: return false;
    }
}

// A real read for a single-precision field. One beyond the float range would be infinite as
// a float: it is as unusable as one that is not finite, and noted the same way (the model then
// keeps its default, and nothing infinite is written back).
float narrowed(double v) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::isfinite(v) && std::fabs(v) > kLargest) {
        DecodeRepairs::note(DecodeRepairs::nonFiniteNumber());
        return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    }
    return float(v);
}

} // namespace

namespace {

// Geometry text read from a string, as the text readers read a QString: its Latin-1 bytes.
template <class T>
bool parseLatin1(const QString& text, bool (*parse)(std::string_view, T*), T* out) {
    const QByteArray bytes = text.toLatin1();
    return parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), out);
}

} // namespace

Value KeyedUnarchiver::objectItem(std::uint64_t item, const QString& key) {
    if (item == kNoItem)
        return {};
    const Reader::Object o = d_->plist.object(item);
    // A string may stand inline where an object is expected (as a mutable string's text
    // does in the public form).
    if (isString(o))
        return d_->inlineItem(item, o);
    if (o.type != PType::Uid) {
        wrongType(key, item, "an object");
        return {};
    }
    return Decoder(*this, *d_).decodeUid(Reader::uidValue(o));
}

QString KeyedUnarchiver::textItem(std::uint64_t item, const QString& key) {
    if (item == kNoItem)
        return {};
    const Reader::Object o = d_->plist.object(item);
    // Short text (geometry, names), inline or referred to, is read straight into its string.
    const auto shortText = [this](const Reader::Object& text) {
        return d_->charge(DecodeBudget::kString + 2 * text.count) ? Reader::stringValue(text) : QString();
    };
    if (isString(o))
        return o.count <= Impl::kShortItem ? shortText(o) : d_->inlineItem(item, o).toString();
    if (o.type == PType::Uid) {
        const std::uint64_t uid = Reader::uidValue(o);
        if (!d_->failed && uid > 0 && uid < d_->objectCount && d_->states[uid] == Impl::NotStarted) {
            const Reader::Object target = d_->archived(uid);
            if (isString(target) && target.count <= Impl::kShortItem)
                return shortText(target);
        }
        const Value v = objectItem(item, key);
        if (v.kind() == ValueKind::String)
            return v.toString();
    }
    wrongType(key, item, "text");
    return {};
}

QByteArray KeyedUnarchiver::bytesItem(std::uint64_t item, const QString& key) {
    if (item == kNoItem)
        return {};
    const Reader::Object o = d_->plist.object(item);
    if (o.type == PType::Data)
        return d_->inlineItem(item, o).toData();
    if (o.type == PType::Uid) {
        const Value v = objectItem(item, key);
        if (v.kind() == ValueKind::Data || v.isNil())
            return v.toData();
    }
    wrongType(key, item, "data");
    return {};
}

template <class T>
T KeyedUnarchiver::geometryItem(std::uint64_t item, const QString& key, bool (*parse)(std::string_view, T*)) {
    if (item == kNoItem)
        return T{};
    T out{};
    // Short ASCII text, inline or referred to, is parsed where it lies, charged as reading it
    // into a string is (textItem reads the same text).
    if (const Reader::Object text = d_->shortAsciiText(item); text.type == PType::AsciiString) {
        if (!d_->charge(DecodeBudget::kString + 2 * text.count) || d_->failed)
            return T{};
        if (!parse(std::string_view(reinterpret_cast<const char*>(text.payload), std::size_t(text.count)), &out)) {
            failWithError(WrongType, QStringLiteral("\"%1\" of %2 is not geometry text: \"%3\".")
                                         .arg(key, currentClassName(), Reader::stringValue(text).left(64)));
            return T{};
        }
        return out;
    }
    const QString text = textItem(item, key);
    // Geometry text is short; longer text is not parsed each time it is referred to.
    constexpr qsizetype kMaxGeometryText = 512;
    if (!d_->failed && (text.size() > kMaxGeometryText || !parseLatin1(text, parse, &out))) {
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 is not geometry text: \"%3\".")
                                     .arg(key, currentClassName(), text.left(64)));
        return T{};
    }
    return out;
}

Value KeyedUnarchiver::archivedDataItem(std::uint64_t item, const QString& key) {
    // A nested archive's data object is read where it lies, sharing this archive's bytes (the
    // slice lives only while the nested archive is decoded), charged as building it would be.
    Value stored;
    const Reader::Object ref = item == kNoItem || d_->failed ? Reader::Object{} : d_->plist.object(item);
    const std::uint64_t uid = ref.type == PType::Uid ? Reader::uidValue(ref) : 0;
    const Reader::Object target = uid > 0 && uid < d_->objectCount ? d_->archived(uid) : Reader::Object{};
    // A data object read where it lies costs what building it would (charged with its decoding).
    std::uint64_t readCost = 0;
    if (target.type == PType::Data) {
        readCost = DecodeBudget::kString + target.count;
        stored = Value(Reader::dataSlice(d_->bytes, target));
    } else {
        stored = objectItem(item, key);
    }
    if (stored.isNil() || d_->failed)
        return {};
    if (stored.kind() != ValueKind::Data) {
        failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 where an archive was expected.")
                                     .arg(key, currentClassName(), QString::fromLatin1(kindName(stored.kind()))));
        return {};
    }
    if (d_->nestingLevel + 1 > kMaxNestedArchives) {
        failWithError(LimitExceeded, QStringLiteral("Archives are nested inside each other too deeply."));
        return {};
    }
    // Each decoding of a nested archive costs its size again, whoever shares its data.
    Error nestedError;
    Value out = decodeNested(*d_, stored.toData(), &nestedError, readCost);
    if (nestedError.isSet()) {
        failWithError(nestedError.code, QStringLiteral("\"%1\" of %2: %3").arg(key, currentClassName(), nestedError.description));
        return {};
    }
    return out;
}

namespace {

Number numberItem(KeyedUnarchiver& coder, const Reader& plist, std::uint64_t item, const QString& key,
                  void (KeyedUnarchiver::*wrong)(const QString&, std::uint64_t, const char*)) {
    Number n;
    if (item != BinaryPropertyListReader::kNone && !numberOf(plist.object(item), &n)) {
        (coder.*wrong)(key, item, "a number");
        return {};
    }
    return n;
}

} // namespace

bool KeyedUnarchiver::containsValueForKey(const QString& key) const {
    return const_cast<KeyedUnarchiver*>(this)->itemForKey(key, false) != kNoItem;
}

Value KeyedUnarchiver::decodeObject(const QString& key) {
    const std::uint64_t item = itemForKey(key);
    // A coder that reads a container may go through all of it: reading a container the
    // archive shares again costs its size again, so that many objects sharing one large
    // container cannot make their coders' work grow as the square of the input.
    const Reader::Object o = item == kNoItem ? Reader::Object{} : d_->plist.object(item);
    if (o.type == PType::Uid) {
        const std::uint64_t uid = Reader::uidValue(o);
        if (uid < d_->objectCount && d_->states[uid] == Impl::Done) {
            const Value& seen = d_->decodedObjects[d_->slotOf[uid]];
            const std::size_t n = seen.kind() == ValueKind::Dictionary ? seen.toDictionary().size()
                                  : seen.isCollection()                ? seen.toArray().size()
                                                                       : 0;
            if (n > 0 && !d_->charge(n * DecodeBudget::kValue))
                return {};
        }
    }
    return objectItem(item, key);
}

QString KeyedUnarchiver::decodeString(const QString& key) {
    return textItem(itemForKey(key), key);
}

bool KeyedUnarchiver::decodeBool(const QString& key) {
    return decodeInteger(key) != 0;
}

std::int64_t KeyedUnarchiver::decodeInteger(const QString& key) {
    return numberItem(*this, d_->plist, itemForKey(key), key, &KeyedUnarchiver::wrongType).integer;
}

std::int32_t KeyedUnarchiver::decodeInt32(const QString& key) {
    return std::int32_t(decodeInteger(key));
}

double KeyedUnarchiver::decodeDouble(const QString& key) {
    return numberItem(*this, d_->plist, itemForKey(key), key, &KeyedUnarchiver::wrongType).real;
}

float KeyedUnarchiver::decodeFloat(const QString& key) {
    return narrowed(decodeDouble(key));
}

cg::Point KeyedUnarchiver::decodePoint(const QString& key) {
    return geometryItem<cg::Point>(itemForKey(key), key, &coding::pointFromText);
}

cg::Size KeyedUnarchiver::decodeSize(const QString& key) {
    return geometryItem<cg::Size>(itemForKey(key), key, &coding::sizeFromText);
}

cg::Rect KeyedUnarchiver::decodeRect(const QString& key) {
    return geometryItem<cg::Rect>(itemForKey(key), key, &coding::rectFromText);
}

QByteArray KeyedUnarchiver::decodeBytes(const QString& key) {
    return bytesItem(itemForKey(key), key);
}

Value KeyedUnarchiver::decodeArchivedData(const QString& key) {
    return archivedDataItem(itemForKey(key), key);
}

bool KeyedUnarchiver::decodeIfPresent(const QString& key, Coder coder, Value* out) {
    const std::uint64_t item = itemForKey(key);
    if (item == kNoItem)
        return false;
    decodeItem(item, key, coder, out);
    return true;
}

void KeyedUnarchiver::decodeItem(std::uint64_t item, const QString& key, Coder coder, Value* out) {
    auto number = [&] { return numberItem(*this, d_->plist, item, key, &KeyedUnarchiver::wrongType); };
    switch (coder) {
    case Coder::None: *out = Value(); break;
    case Coder::Object: *out = objectItem(item, key); break;
    case Coder::Bool: *out = Value(number().integer != 0); break;
    case Coder::Integer: *out = Value(static_cast<long long>(number().integer)); break;
    case Coder::Int32: *out = Value(std::int32_t(number().integer)); break;
    case Coder::Float: *out = Value(narrowed(number().real)); break;
    case Coder::Double: *out = Value(number().real); break;
    case Coder::Point: *out = Value(geometryItem<cg::Point>(item, key, &coding::pointFromText)); break;
    case Coder::Size: *out = Value(geometryItem<cg::Size>(item, key, &coding::sizeFromText)); break;
    case Coder::Rect: *out = Value(geometryItem<cg::Rect>(item, key, &coding::rectFromText)); break;
    case Coder::ArchivedData: *out = archivedDataItem(item, key); break;
    }
}

KeyedUnarchiver::Usable KeyedUnarchiver::decodeIfUsable(const QString& key, Coder coder, Value* out) {
    if (d_->failed)
        return Usable::Unusable;
    const std::uint64_t item = itemForKey(key);
    if (item == kNoItem)
        return Usable::Missing;
    const Reader::Object o = d_->plist.object(item);
    // Text stored inline or as a referenced string entry; anything else is not text. ASCII
    // text is parsed where it lies.
    auto geometry = [&]<class T>(bool (*parse)(std::string_view, T*)) -> Usable {
        const Reader::Object text = isString(o) ? o : o.type == PType::Uid ? d_->archived(Reader::uidValue(o)) : Reader::Object{};
        T g{};
        if (text.type == PType::AsciiString) {
            if (!parse(std::string_view(reinterpret_cast<const char*>(text.payload), std::size_t(text.count)), &g))
                return Usable::Unusable;
        } else if (!isString(text) || !parseLatin1(Reader::stringValue(text), parse, &g)) {
            return Usable::Unusable;
        }
        *out = Value(g);
        return Usable::Decoded;
    };
    Number n;
    switch (coder) {
    case Coder::Bool:
    case Coder::Integer:
    case Coder::Int32:
    case Coder::Float:
    case Coder::Double:
        if (!numberOf(o, &n))
            return Usable::Unusable;
        if (coder == Coder::Bool)
            *out = Value(n.integer != 0);
        else if (coder == Coder::Integer)
            *out = Value(static_cast<long long>(n.integer));
        else if (coder == Coder::Int32)
            *out = Value(std::int32_t(n.integer));
        else if (coder == Coder::Float)
            *out = Value(narrowed(n.real));
        else
            *out = Value(n.real);
        return Usable::Decoded;
    case Coder::Point: return geometry.operator()<cg::Point>(&coding::pointFromText);
    case Coder::Size: return geometry.operator()<cg::Size>(&coding::sizeFromText);
    case Coder::Rect: return geometry.operator()<cg::Rect>(&coding::rectFromText);
    case Coder::ArchivedData: {
        if (o.type != PType::Uid)
            return Usable::Unusable;
        const std::uint64_t uid = Reader::uidValue(o);
        if (uid == 0) { // the null placeholder: an archived nil
            *out = Value();
            return Usable::Decoded;
        }
        const Reader::Object target = d_->archived(uid);
        if (target.type != PType::Data)
            return Usable::Unusable;
        if (d_->nestingLevel + 1 > kMaxNestedArchives) {
            failWithError(LimitExceeded, QStringLiteral("Archives are nested inside each other too deeply."));
            return Usable::Unusable;
        }
        // Read where it lies: the nested archive shares this archive's bytes.
        const QByteArray nestedData = Reader::dataSlice(d_->bytes, target);
        Error nestedError;
        Value nested = decodeNested(*d_, nestedData, &nestedError, 0);
        if (nestedError.isSet()) {
            if (nestedError.code == LimitExceeded)
                failWithError(LimitExceeded, QStringLiteral("\"%1\" of %2: %3").arg(key, currentClassName(), nestedError.description));
            return Usable::Unusable;
        }
        *out = std::move(nested);
        return Usable::Decoded;
    }
    case Coder::Object:
        // An object is stored as a reference; anything inline is of the wrong type.
        if (o.type != PType::Uid)
            return Usable::Unusable;
        break;
    case Coder::None:
        break;
    }
    // The item already found: looking the key up again would miss at the cursor, which has
    // moved past it, and search the whole object.
    decodeItem(item, key, coder, out);
    return d_->failed ? Usable::Unusable : Usable::Decoded;
}

bool KeyedUnarchiver::decodeArrayOfObjects(const QString& key, Array* out) {
    out->clear();
    const std::uint64_t item = itemForKey(key);
    if (item == kNoItem)
        return !d_->failed;
    const Reader::Object list = d_->plist.object(item);
    if (list.type != PType::Array) {
        wrongType(key, item, "a list of objects");
        return false;
    }
    if (!d_->charge(list.count * DecodeBudget::kValue) || !d_->prepayElements(list))
        return false;
    Decoder decoder(*this, *d_);
    out->reserve(list.count);
    for (std::uint64_t i = 0; i < list.count && !d_->failed; ++i) {
        const std::uint64_t element = d_->plist.reference(list, i);
        const Reader::Object ref = d_->plist.object(element);
        if (isString(ref)) {
            out->push_back(objectItem(element, key));
            continue;
        }
        if (ref.type != PType::Uid) {
            failWithError(WrongType, QStringLiteral("\"%1\" of %2 holds %3 among its objects.")
                                         .arg(key, currentClassName(), QString::fromLatin1(typeName(ref))));
            break;
        }
        Value v = decoder.decodeUid(Reader::uidValue(ref));
        out->push_back(v.isNil() ? Value::null() : std::move(v));
    }
    if (d_->failed)
        out->clear();
    return !d_->failed;
}

} // namespace ns
