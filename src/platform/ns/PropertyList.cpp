/*
 * Converts property lists between bytes and Values, reading binary, XML and OpenStep text and
 * writing binary and XML. readPropertyList() picks the reader by the first bytes: binary goes
 * through BinaryToValue, while the text parsers send events to a PropertyListBuilder, which makes
 * Values (ValueBuilder) or binary bytes directly (BinaryBuilder). ValueToBinary goes the other
 * way. The conversions here keep their open containers on an explicit stack, so nesting does not
 * use up the call stack, and the reading ones charge a DecodeBudget as they go. A failure fills in
 * the Error and answers an empty result.
 */
#include "platform/ns/PropertyList.h"

#include "platform/ns/BinaryPropertyListReader.h"
#include "platform/ns/BinaryPropertyListWriter.h"
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/PropertyListOpenStep.h"
#include "platform/ns/PropertyListXml.h"
#include "platform/ns/ReleaseAside.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <unordered_map>
#include <vector>

namespace ns {

namespace {

using Reader = BinaryPropertyListReader;
using PType = BinaryPropertyListReader::Type;
using Ref = BinaryPropertyListWriter::Ref;

// UIDs and integers above INT64_MAX travel among Values as one-entry dictionaries under these
// keys; the readers make them and the binary writer turns them back into numbers.
const QString kUidMarker = QStringLiteral("CF$UID");
const QString kUnsignedMarker = QStringLiteral("CF$UInt64");

void fail(Error* error, int code, const QString& description) {
    reportError(error, PropertyList::kErrorDomain, code, description);
}

const QString& budgetSpent() {
    static const QString why =
        QStringLiteral("The property list would take more memory than its size allows.");
    return why;
}

// A single-entry dictionary {marker: Integer}.
std::optional<std::uint64_t> markerValue(const Value& value, const QString& marker) {
    if (value.kind() != ValueKind::Dictionary) return std::nullopt;
    const Dictionary& d = value.toDictionary();
    if (d.size() != 1 || d.begin()->first != marker || d.begin()->second.kind() != ValueKind::Integer)
        return std::nullopt;
    // The cast restores the upper half of the unsigned range: 2^63 is held as INT64_MIN and comes
    // out as 9223372036854775808.
    return std::uint64_t(d.begin()->second.toInteger());
}

// The bits are the same either way, only their reading differs. An unsigned number that fits a
// signed one still becomes a plain Integer, because unsignedInteger() decides by size.
Value integerValue(std::int64_t bits, bool isUnsigned) {
    return isUnsigned ? PropertyList::unsignedInteger(std::uint64_t(bits))
                      : Value(static_cast<long long>(bits));
}

// ---- Binary bytes to values ----
//
// Read in place, with an explicit stack. Every string, data and container object is built
// once and shared by all the references to it, so lists that refer to one object many times
// cannot make the result explode.
class BinaryToValue {
public:
    // Reader, bytes and budget are held by reference and must outlive the conversion. The two
    // tables have one place per object of the file, so an index has to be checked against
    // objectCount() before it is used on them.
    BinaryToValue(const Reader& reader, const QByteArray& bytes, DecodeBudget& budget, Error* error)
        : r_(reader), bytes_(bytes), budget_(budget), error_(error), state_(reader.objectCount(), Unvisited),
          slot_(reader.objectCount(), 0) {}

    // Each round either finishes the container on top of the stack or reads its next child. For
    // [1, [2]] the outer frame takes 1, then the inner array is pushed; it takes 2, is finished,
    // and is delivered to the outer frame, which then finishes and becomes *out. A top object that
    // is no container is answered by the first visit() and the loop does not run.
    bool convert(Value* out) {
        if (!visit(r_.topObject(), out)) return false;
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next == f.o.count) {
                Value done = f.dictionary ? Value(std::move(f.entries)) : Value(std::move(f.elements));
                // The index is taken out before pop_back(), which destroys the frame f refers to.
                const std::uint64_t index = f.index;
                stack_.pop_back();
                state_[index] = Done;
                slot_[index] = std::uint32_t(built_.size());
                built_.push_back(done);
                if (!deliver(std::move(done), out)) return false;
                continue;
            }
            // Advanced before the child is visited: visit() may push a frame and move the stack's
            // storage, after which f must not be used.
            const std::uint64_t i = f.next++;
            if (f.dictionary) {
                const Reader::Object key = r_.object(r_.reference(f.o, i));
                if (key.type != PType::AsciiString && key.type != PType::Utf16String)
                    return failed(QStringLiteral("A dictionary key of the property list is not a string."));
                // Keys are decoded at each use instead of going through visit(), so each use is
                // charged, and before the string is made.
                if (!budget_.chargeString(key.count)) return failed(budgetSpent());
                f.key = Reader::stringValue(key);
            }
            Value child;
            // A dictionary's references are all its keys followed by all its values: with 3
            // entries, entry 1 has its key at reference 1 and its value at reference 4.
            const std::uint64_t childIndex = r_.reference(f.o, f.dictionary ? f.o.count + i : i);
            if (!visit(childIndex, &child)) return false;
            // A container child was pushed and arrives when it is complete.
            if (state_[childIndex] == InProgress && !stack_.empty() && stack_.back().index == childIndex)
                continue;
            if (!deliver(std::move(child), out)) return false;
        }
        return true;
    }

private:
    // InProgress marks the containers now on the stack, which is how a cycle is noticed. Done
    // means that slot_ holds the object's place in built_.
    enum State : unsigned char { Unvisited, InProgress, Done };
    struct Frame {
        std::uint64_t index;
        Reader::Object o;
        bool dictionary = false;
        std::uint64_t next = 0;
        Array elements{};
        Dictionary entries{};
        QString key{}; // of the value being read
    };

    bool failed(const QString& description) {
        fail(error_, PropertyList::ReadCorrupt, description);
        return false;
    }

    // Scalars and objects already built land in *out; containers seen for the first time are
    // pushed onto the stack.
    bool visit(std::uint64_t index, Value* out) {
        if (index >= r_.objectCount())
            return failed(QStringLiteral("The binary property list refers to a missing object."));
        if (state_[index] == Done) {
            *out = built_[slot_[index]];
            return true;
        }
        // An object still in progress here encloses the one that refers to it. A container that is
        // merely used twice is Done by its second use and was answered above.
        if (state_[index] == InProgress)
            return failed(QStringLiteral("The binary property list contains itself."));
        const Reader::Object o = r_.object(index);
        switch (o.type) {
        // Numbers, booleans, dates and UIDs are not recorded in built_; a second reference simply
        // reads them again.
        case PType::Bool:
            *out = Value(Reader::boolValue(o));
            return true;
        case PType::Integer: {
            bool isUnsigned = false;
            const std::int64_t v = Reader::integerValue(o, &isUnsigned);
            *out = integerValue(v, isUnsigned);
            return true;
        }
        case PType::Real:
            *out = Value(Reader::realValue(o));
            return true;
        case PType::Date:
            *out = Value(Date{Reader::realValue(o)});
            return true;
        case PType::Uid:
            *out = PropertyList::uid(Reader::uidValue(o));
            return true;
        case PType::Data:
        case PType::AsciiString:
        case PType::Utf16String: {
            const bool data = o.type == PType::Data;
            // Charged before decoding, as the length comes from the input. Later references find
            // the object Done and are not charged for its content again.
            if (!(data ? budget_.chargeData(o.count) : budget_.chargeString(o.count)))
                return failed(budgetSpent());
            // Large data (a document's archives) shares the input's storage instead of
            // copying it.
            *out = !data ? Value(Reader::stringValue(o))
                   : o.count >= kShareDataFrom ? Value(Reader::dataSlice(bytes_, o))
                                               : Value(Reader::dataValue(o));
            state_[index] = Done;
            slot_[index] = std::uint32_t(built_.size());
            built_.push_back(*out);
            return true;
        }
        // Containers leave the switch to be opened below; their children are read by convert().
        case PType::Array:
        case PType::Set:
        case PType::Dict:
            break;
        default:
            return failed(QStringLiteral("The binary property list holds a damaged value."));
        }
        // The stack holds exactly the containers now open, so its size is the depth. Checking
        // before the push keeps it at kMaxDepth or less.
        if (int(stack_.size()) >= PropertyList::kMaxDepth)
            return failed(QStringLiteral("The property list nests too deeply."));
        // A set takes the same path as an array and comes out as an Array value.
        const bool dictionary = o.type == PType::Dict;
        // The count is the input's claim, so its memory is paid for before reserve() below acts on
        // it.
        if (!budget_.charge(o.count * (dictionary ? DecodeBudget::kEntry : DecodeBudget::kValue)))
            return failed(budgetSpent());
        state_[index] = InProgress;
        Frame f{index, o, dictionary};
        if (!dictionary) f.elements.reserve(o.count);
        stack_.push_back(std::move(f));
        return true;
    }

    // Hands a finished value to the container being built, or makes it the result.
    bool deliver(Value v, Value* out) {
        if (stack_.empty()) {
            *out = std::move(v);
            return true;
        }
        Frame& parent = stack_.back();
        // When a key is repeated, the later value replaces the earlier one. The key can be moved
        // away, since convert() sets it anew for each entry.
        if (parent.dictionary)
            parent.entries.insert_or_assign(std::move(parent.key), std::move(v));
        else
            parent.elements.push_back(std::move(v));
        return true;
    }

    static constexpr std::uint64_t kShareDataFrom = 64 * 1024;

    const Reader& r_;
    const QByteArray& bytes_;
    DecodeBudget& budget_;
    Error* error_;
    std::vector<State> state_;
    std::vector<std::uint32_t> slot_; // index → built_ for Done objects
    std::vector<Value> built_;
    std::vector<Frame> stack_;
};

// Answers an empty Value on failure, with the reason in error. Large data in the result may share
// storage with bytes.
Value readBinary(const QByteArray& bytes, DecodeBudget& budget, Error* error) {
    Reader reader;
    QString why;
    if (!reader.open(bytes, &why)) {
        fail(error, PropertyList::ReadCorrupt, why);
        return {};
    }
    Value out;
    if (!BinaryToValue(reader, bytes, budget, error).convert(&out)) return {};
    return out;
}

// ---- XML to values ----

class ValueBuilder final : public PropertyListBuilder {
public:
    explicit ValueBuilder(DecodeBudget& budget) : budget_(budget) {}
    // A read that ends early (refused, or cancelled by its user) leaves what it built so far,
    // which can be millions of elements: freed aside, the window goes on at once.
    ~ValueBuilder() override {
        // (Wrapping a frame in a value allocates; where memory has run out, the frame is freed
        // here with the builder.)
        try {
            // A destructor must not let an exception out, as that would end the process; what
            // could not be handed over is then freed with the members.
            for (Frame& f : stack_) {
                releaseAside(Value(std::move(f.elements)));
                releaseAside(Value(std::move(f.entries)));
            }
        } catch (...) {
        }
        releaseAside(std::move(result_));
    }
    ValueBuilder(const ValueBuilder&) = delete;
    ValueBuilder& operator=(const ValueBuilder&) = delete;

    // Takes the value out and leaves an empty one, so the destructor does not hand the finished
    // result to releaseAside(). A second call answers an empty Value.
    Value result() { return std::exchange(result_, Value()); }

    bool openArray() override { return open(false); }
    bool openDictionary() override { return open(true); }
    // Needs a matching open before it. The frame is popped first so that add() finds the parent on
    // top, or an empty stack when this container is the whole result.
    bool close() override {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        return add(f.dictionary ? Value(std::move(f.entries)) : Value(std::move(f.elements)));
    }
    // The key waits in the dictionary's frame for the next value. If that value is a container, it
    // gets a frame of its own and the key stays untouched until it closes.
    bool key(const QString& key) override {
        stack_.back().key = key;
        // Text is counted at two bytes for each UTF-16 unit: a key of 10 units costs kEntry + 20.
        return charge(DecodeBudget::kEntry + 2 * std::uint64_t(key.size()));
    }
    bool string(const QString& value) override {
        // The content is charged here and the place in its container by add(), so a string pays
        // for both. The && keeps a refused string from being built.
        return charge(DecodeBudget::kString + 2 * std::uint64_t(value.size())) && add(Value(value));
    }
    bool integer(std::int64_t bits, bool isUnsigned) override { return add(integerValue(bits, isUnsigned)); }
    bool real(double value) override { return add(Value(value)); }
    bool boolean(bool value) override { return add(Value(value)); }
    bool date(double seconds) override { return add(Value(Date{seconds})); }
    bool data(const QByteArray& value) override {
        return charge(DecodeBudget::kString + std::uint64_t(value.size())) && add(Value(value));
    }
    QString failure() const override { return failure_; }

private:
    struct Frame {
        bool dictionary = false;
        Array elements{};
        Dictionary entries{};
        QString key{};
    };

    bool charge(std::uint64_t bytes) {
        if (budget_.charge(bytes)) return true;
        failure_ = budgetSpent();
        return false;
    }
    bool open(bool dictionary) {
        stack_.push_back(Frame{dictionary});
        return true;
    }
    // Common end of scalars and closed containers: a value goes to the innermost open container,
    // or becomes the result when none is open. False makes the event fail, with the reason in
    // failure().
    bool add(Value v) {
        if (!charge(DecodeBudget::kValue)) return false;
        if (stack_.empty()) {
            result_ = std::move(v);
        } else if (stack_.back().dictionary) {
            stack_.back().entries.insert_or_assign(std::move(stack_.back().key), std::move(v));
        } else {
            // A text does not say how long its arrays are: each grows as its elements are read,
            // its storage ahead of them by as much again. That room is paid for when it is
            // taken, so that a text too large for its budget is refused while it is read,
            // not once it has been built.
            Array& elements = stack_.back().elements;
            if (elements.size() == elements.capacity()) {
                // With 4 elements in a capacity of 4, the new capacity is 8 and the 4 added places
                // are charged; when those are full it becomes 16 and 8 more are charged. Reserving
                // here keeps push_back() from growing the array by a step that was not paid for.
                const std::size_t grown = std::max<std::size_t>(4, 2 * elements.capacity());
                if (!charge(std::uint64_t(grown - elements.size()) * sizeof(Value))) return false;
                elements.reserve(grown);
            }
            elements.push_back(std::move(v));
        }
        return true;
    }

    DecodeBudget& budget_;
    std::vector<Frame> stack_;
    Value result_;
    QString failure_;
};

// ---- XML to binary bytes ----
//
// Objects are written as the XML closes them, children first; a dictionary {"CF$UID": n}
// becomes a UID.
class BinaryBuilder final : public PropertyListBuilder {
public:
    explicit BinaryBuilder(DecodeBudget& budget) : budget_(budget) {}

    // To be called after a complete read, when top_ refers to the outermost object.
    QByteArray result() { return writer_.finish(top_); }

    bool openArray() override { return open(false); }
    bool openDictionary() override { return open(true); }
    // The children are already with the writer, so closing only records the references to them.
    bool close() override {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        // uidCandidate describes the last entry added, so the size check is what makes it the only
        // one. For {"CF$UID": 5}, key() notes the marker, integer() passes 5 as non-negative,
        // add() keeps it in uid, and a UID of 5 is written here in place of the dictionary.
        if (f.dictionary && f.keys.size() == 1 && f.uidCandidate) return add(writer_.addUid(f.uid), false, 0);
        return add(f.dictionary ? writer_.addDictionary(f.keys, f.values) : writer_.addArray(f.values), false,
                   0);
    }
    bool key(const QString& key) override {
        if (!charge(DecodeBudget::kValue + 2 * std::uint64_t(key.size()))) return false;
        Frame& f = stack_.back();
        // The key's reference is held back until its value arrives, because a container as value
        // is written only when it closes.
        f.pendingKey = writer_.addSharedString(key);
        f.keyIsUidMarker = key == kUidMarker;
        return true;
    }
    bool string(const QString& value) override {
        return charge(DecodeBudget::kString + 2 * std::uint64_t(value.size())) &&
               add(writer_.addSharedString(value), false, 0);
    }
    bool integer(std::int64_t bits, bool isUnsigned) override {
        const Ref ref =
            isUnsigned ? writer_.addUnsignedInteger(std::uint64_t(bits)) : writer_.addInteger(bits);
        // Only a signed, non-negative integer may become a UID: {"CF$UID": -1} stays a dictionary.
        return add(ref, !isUnsigned && bits >= 0, std::uint64_t(bits));
    }
    bool real(double value) override { return add(writer_.addReal(value), false, 0); }
    bool boolean(bool value) override { return add(writer_.addBool(value), false, 0); }
    bool date(double seconds) override { return add(writer_.addDate(seconds), false, 0); }
    bool data(const QByteArray& value) override {
        return charge(DecodeBudget::kString + std::uint64_t(value.size())) &&
               add(writer_.addData(value), false, 0);
    }
    QString failure() const override { return failure_; }

private:
    struct Frame {
        bool dictionary = false;
        std::vector<Ref> keys{};
        std::vector<Ref> values{};
        Ref pendingKey = 0;
        bool keyIsUidMarker = false;
        bool uidCandidate = false; // the only entry is "CF$UID" with a non-negative integer
        std::uint64_t uid = 0;
    };

    bool charge(std::uint64_t bytes) {
        if (budget_.charge(bytes)) return true;
        failure_ = budgetSpent();
        return false;
    }
    bool open(bool dictionary) {
        stack_.push_back(Frame{dictionary});
        return true;
    }
    // The last two arguments matter only for a dictionary entry, where they tell close() whether
    // the entry can be a UID and of what number.
    bool add(Ref ref, bool nonNegativeInteger, std::uint64_t integer) {
        if (!charge(DecodeBudget::kValue)) return false;
        if (stack_.empty()) {
            top_ = ref;
            return true;
        }
        Frame& f = stack_.back();
        if (f.dictionary) {
            // Key and value are appended in the same call, so the two lists stay of equal length
            // and position i of one belongs to position i of the other.
            f.keys.push_back(f.pendingKey);
            f.uidCandidate = f.keyIsUidMarker && nonNegativeInteger;
            f.uid = integer;
        }
        f.values.push_back(ref);
        return true;
    }

    DecodeBudget& budget_;
    BinaryPropertyListWriter writer_;
    std::vector<Frame> stack_;
    Ref top_ = 0;
    QString failure_;
};

// ---- Values to binary bytes ----
//
// With an explicit stack; a container, string or data shared in memory is written once and
// referred to wherever it appears.
class ValueToBinary {
public:
    // Meant for one write: the writer and the tables of what was written fill up as it goes and
    // are not reset.
    explicit ValueToBinary(Error* error) : error_(error) {}

    QByteArray write(const Value& root) {
        std::vector<QByteArray> parts = writeParts(root);
        // No parts means the write failed and the error is set. A single part is moved out without
        // joining.
        if (parts.size() <= 1) return parts.empty() ? QByteArray() : std::move(parts.front());
        QByteArray all;
        for (const QByteArray& part : parts) all.append(part);
        return all;
    }

    // Large data are parts of their own, shared with the values, not copied.
    std::vector<QByteArray> writeParts(const Value& root) {
        // The reference of the root: set by push() at once when the root is a leaf, otherwise when
        // the last frame is finished.
        Ref top = 0;
        if (!push(root, &top)) return {};
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            const bool finished = f.dictionary ? f.entry == f.dictionary->end() : f.next == f.array->size();
            if (finished) {
                const Ref ref =
                    f.dictionary ? writer_.addDictionary(f.keys, f.refs) : writer_.addArray(f.refs);
                // Read before the value is moved into the table on the next line; the arguments
                // there would otherwise depend on a value already given away.
                const void* identity = f.value.identity();
                // Entered only now that the container is complete, so a match in written_ has a
                // reference that can be used at once.
                written_.emplace(identity, Written<Value>{std::move(f.value), ref});
                stack_.pop_back();
                if (!tooLarge()) return {};
                if (stack_.empty())
                    top = ref;
                else
                    stack_.back().refs.push_back(ref);
                continue;
            }
            const Value* child = nullptr;
            if (f.dictionary) {
                f.keys.push_back(string(f.entry->first));
                child = &f.entry->second;
                ++f.entry;
            } else {
                child = &(*f.array)[f.next++];
            }
            Ref ref = 0;
            // push() either fills ref and leaves the stack alone, or pushes a frame and leaves ref
            // unset. The depth tells which; a pushed child adds its own reference to the parent
            // when it is finished.
            const std::size_t depth = stack_.size();
            if (!push(*child, &ref)) return {};
            // Goes through back() and not f, because push() may have moved the frames.
            if (stack_.size() == depth) stack_.back().refs.push_back(ref);
        }
        return writer_.finishParts(top);
    }

private:
    struct Frame {
        // Keeps the container alive while array, dictionary and entry point into it.
        Value value;
        const Array* array = nullptr;
        const Dictionary* dictionary = nullptr;
        std::size_t next = 0;
        Dictionary::const_iterator entry;
        std::vector<Ref> keys;
        std::vector<Ref> refs;
    };

    bool invalid(const QString& description) {
        fail(error_, PropertyList::WriteInvalid, description);
        return false;
    }
    // Mind the sense: true means the output still fits and writing may go on, false that it is
    // past kMaxWriteBytes and the error is set. The callers return it directly as their success.
    bool tooLarge() {
        if (writer_.size() <= PropertyList::kMaxWriteBytes) return true;
        fail(error_, PropertyList::WriteFailed,
             QStringLiteral("The property list would be too large to write."));
        return false;
    }

    Ref string(const QString& s) {
        // By the storage first: a string shared many times is not hashed each time. Text
        // without counted storage (literals, the empty string) is left to the writer, which
        // tells such text apart.
        if (!s.data_ptr().isMutable()) return writer_.addSharedString(s);
        const void* id = s.constData();
        if (auto it = strings_.find(id); it != strings_.end() && it->second.kept.size() == s.size())
            return it->second.ref;
        const Ref ref = writer_.addSharedString(s);
        // The entry for an address is replaced when a text of another length starts there, so the
        // table remembers the latest one.
        strings_.insert_or_assign(id, Written<QString>{s, ref});
        return ref;
    }

    // Leaves land in *ref; containers not written yet are pushed.
    bool push(const Value& value, Ref* ref) {
        switch (value.kind()) {
        case ValueKind::Bool:
            *ref = writer_.addBool(value.toBool());
            return tooLarge();
        case ValueKind::Integer:
            *ref = writer_.addInteger(value.toInteger());
            return tooLarge();
        case ValueKind::Float:
        case ValueKind::Double:
            *ref = writer_.addReal(value.toDouble());
            return tooLarge();
        case ValueKind::String:
            *ref = string(value.toString());
            return tooLarge();
        case ValueKind::Data: {
            const QByteArray data = value.toData();
            // As strings: by the storage, when the data have counted storage of their own.
            const bool counted = const_cast<QByteArray&>(data).data_ptr().isMutable();
            const void* id = data.constData();
            if (auto it = data_.find(id); counted && it != data_.end() && it->second.kept.size() == data.size()) {
                *ref = it->second.ref;
                // Nothing was added to the output, so its size need not be checked again.
                return true;
            }
            *ref = data.size() >= kReferenceDataFrom ? writer_.addDataByReference(data) : writer_.addData(data);
            if (counted) data_.insert_or_assign(id, Written<QByteArray>{data, *ref});
            return tooLarge();
        }
        case ValueKind::Date: {
            const double seconds = value.toDate().secondsSinceReferenceDate;
            // Refuses infinities and NaN before they reach the writer.
            if (!std::isfinite(seconds))
                return invalid(QStringLiteral("The date is outside the range a property list stores."));
            *ref = writer_.addDate(seconds);
            return tooLarge();
        }
        // Both kinds of set are written as arrays, through toArray() below, and so read back as
        // arrays.
        case ValueKind::Array:
        case ValueKind::OrderedSet:
        case ValueKind::Set:
        case ValueKind::Dictionary:
            break;
        default:
            return invalid(QStringLiteral("A value of kind %1 cannot be stored in a property list.")
                               .arg(QString::fromLatin1(kindName(value.kind()))));
        }
        // Marker dictionaries are caught before the container path, so that they are written as
        // numbers. An entry of {"CF$UInt64": INT64_MIN} is read by markerValue() as 2^63, which is
        // above INT64_MAX and is written as an unsigned integer.
        if (value.kind() == ValueKind::Dictionary && value.toDictionary().size() == 1) {
            if (auto uid = PropertyList::uidValue(value)) {
                *ref = writer_.addUid(*uid);
                return tooLarge();
            }
            // (Only values above INT64_MAX are spelt so; a plain {"CF$UInt64": 5} is a dictionary.)
            if (auto big = markerValue(value, kUnsignedMarker); big && *big > std::uint64_t(INT64_MAX)) {
                *ref = writer_.addUnsignedInteger(*big);
                return tooLarge();
            }
        }
        // Looked up before the depth is checked, since referring to a finished container opens no
        // new level.
        if (auto it = written_.find(value.identity()); it != written_.end()) {
            *ref = it->second.ref;
            return true;
        }
        if (int(stack_.size()) >= PropertyList::kMaxDepth)
            return invalid(QStringLiteral("The value nests too deeply for a property list."));
        Frame f;
        f.value = value;
        if (value.kind() == ValueKind::Dictionary) {
            f.dictionary = &value.toDictionary();
            f.entry = f.dictionary->begin();
            // There is one key and one reference for each entry, so the final sizes are known
            // here.
            f.keys.reserve(f.dictionary->size());
            f.refs.reserve(f.dictionary->size());
        } else {
            f.array = &value.toArray();
            f.refs.reserve(f.array->size());
        }
        stack_.push_back(std::move(f));
        return true;
    }

    static constexpr qsizetype kReferenceDataFrom = 64 * 1024;

    Error* error_;
    BinaryPropertyListWriter writer_;
    std::vector<Frame> stack_;
    // What was written, by identity (containers) or storage (strings, data). Each entry keeps
    // what it was found by, so that nothing else can come to live at that address while the
    // entry does (a value made on the fly is freed as soon as it is written); the length
    // tells apart slices of one storage.
    template <class T>
    struct Written {
        T kept;
        Ref ref = 0;
    };
    std::unordered_map<const void*, Written<Value>> written_;
    std::unordered_map<const void*, Written<QString>> strings_;
    std::unordered_map<const void*, Written<QByteArray>> data_;
};

const QString& outOfMemory() {
    static const QString why = QStringLiteral("There is not enough memory for the property list.");
    return why;
}

} // namespace

// The number is stored by its bits in a signed Integer, and uidValue() casts it back.
Value PropertyList::uid(std::uint64_t value) {
    return Value(Dictionary{{kUidMarker, Value(static_cast<long long>(value))}});
}

std::optional<std::uint64_t> PropertyList::uidValue(const Value& value) {
    return markerValue(value, kUidMarker);
}

// 5 becomes the plain Integer 5, while 2^63 becomes {"CF$UInt64": INT64_MIN}. Callers that may
// meet either form should read it with unsignedValue().
Value PropertyList::unsignedInteger(std::uint64_t value) {
    if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return Value(static_cast<long long>(value));
    return Value(Dictionary{{kUnsignedMarker, Value(static_cast<long long>(value))}});
}

std::optional<std::uint64_t> PropertyList::unsignedValue(const Value& value) {
    if (value.kind() == ValueKind::Integer) {
        // A negative Integer has no unsigned reading, whereas the marker's integer is taken by its
        // bits, where a negative one stands for the upper half of the range.
        if (value.toInteger() < 0) return std::nullopt;
        return std::uint64_t(value.toInteger());
    }
    return markerValue(value, kUnsignedMarker);
}

Value PropertyList::read(const QByteArray& data, Error* error, PropertyListFormat* format) {
    // The allowance follows from the length of the input, so a short input cannot ask for an
    // unlimited result.
    DecodeBudget budget(std::uint64_t(data.size()));
    return readPropertyList(data, budget, error, format, false);
}

Value PropertyList::readStoredNumbers(const QByteArray& data, Error* error) {
    DecodeBudget budget(std::uint64_t(data.size()));
    return readPropertyList(data, budget, error, nullptr, true);
}

// The budget is the caller's, so one allowance can cover several reads.
Value PropertyList::read(const QByteArray& data, DecodeBudget& budget, Error* error, bool storedNumbers) {
    return readPropertyList(data, budget, error, nullptr, storedNumbers);
}

// Common body of the reads. bareNumbers reaches the OpenStep reader only; binary and XML input is
// read the same with or without it.
Value PropertyList::readPropertyList(const QByteArray& data, DecodeBudget& budget, Error* error, PropertyListFormat* format,
                                     bool bareNumbers) {
    if (data.isEmpty()) {
        fail(error, ReadCorrupt, QStringLiteral("The data is empty."));
        return {};
    }
    try {
        if (data.startsWith("bplist")) {
            Value out = readBinary(data, budget, error);
            // The format is reported only after a successful read; on failure the caller's
            // variable keeps what it had.
            if (!out.isNil() && format) *format = PropertyListFormat::Binary;
            return out;
        }
        // Built inside the try block, so an exception or a refused text destroys the builder,
        // which hands its partial result to releaseAside().
        ValueBuilder builder(budget);
        QString why;
        const bool xml = looksLikeXmlPropertyList(data);
        if (xml ? !readXmlPropertyList(data, builder, kMaxDepth, &why)
                : !readOpenStepPropertyList(data, builder, kMaxDepth, bareNumbers, &why)) {
            fail(error, ReadCorrupt, why);
            return {};
        }
        if (format) *format = xml ? PropertyListFormat::Xml : PropertyListFormat::OpenStep;
        return builder.result();
    } catch (const std::bad_alloc&) {
        fail(error, ReadCorrupt, outOfMemory());
        return {};
    }
}

// The parts in order make up the file; write() joins them for callers that want a single array. An
// empty vector means failure.
std::vector<QByteArray> PropertyList::writeBinaryParts(const Value& value, Error* error) {
    try {
        return ValueToBinary(error).writeParts(value);
    } catch (const std::bad_alloc&) {
        fail(error, WriteFailed, outOfMemory());
        return {};
    }
}

QByteArray PropertyList::write(const Value& value, PropertyListFormat format, Error* error) {
    try {
        if (format == PropertyListFormat::Binary) return ValueToBinary(error).write(value);
        if (format == PropertyListFormat::OpenStep) {
            fail(error, WriteInvalid, QStringLiteral("Property lists are not written in the old text format."));
            return {};
        }
        QString why;
        QByteArray out = writeXmlPropertyList(value, kMaxDepth, &why);
        // An empty result is the XML writer's failure, with its reason in why. The size can be
        // checked only once the text has been built.
        if (out.isEmpty())
            fail(error, WriteInvalid, why);
        else if (std::uint64_t(out.size()) > kMaxWriteBytes) {
            fail(error, WriteFailed, QStringLiteral("The property list would be too large to write."));
            return {};
        }
        return out;
    } catch (const std::bad_alloc&) {
        fail(error, WriteFailed, outOfMemory());
        return {};
    }
}

// Brings any of the three formats to binary without building Values in between.
QByteArray PropertyList::binaryForm(const QByteArray& data, DecodeBudget& budget, Error* error) {
    if (data.isEmpty()) {
        fail(error, ReadCorrupt, QStringLiteral("The data is empty."));
        return {};
    }
    // Binary input is answered as it is, neither parsed nor charged to the budget, so damage in it
    // shows only when it is read.
    if (data.startsWith("bplist")) return data;
    BinaryBuilder builder(budget);
    QString why;
    // The true asks the OpenStep reader for bare numbers, as readStoredNumbers() does.
    if (looksLikeXmlPropertyList(data) ? !readXmlPropertyList(data, builder, kMaxDepth, &why)
                                       : !readOpenStepPropertyList(data, builder, kMaxDepth, true, &why)) {
        fail(error, ReadCorrupt, why);
        return {};
    }
    return builder.result();
}

} // namespace ns
