// The default keyed coding of model objects: every declared property with an archive key is
// written under that key with its coder type, and read back from that key or, when it is
// missing, from the first of its older keys that is present. A property whose keys are all
// missing keeps the value the object was made with.
//
// Values read for object-typed properties must fit the property: a dictionary where a string
// is declared, or an object of an unrelated class, fails the decoding rather than being
// quietly converted.
//
// A decoded collection or dictionary may be shared by any number of objects of the archive.
// A property that stores it as decoded (a Value, or a boxed getter answering it) keeps it
// shared; one that copies it into typed storage is charged the copy against the decode
// budget, so that sharing cannot multiply memory without bound.
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"

#include <optional>

namespace ns {

namespace {

bool isNumberKind(ValueKind k) {
    return k == ValueKind::Bool || k == ValueKind::Integer || k == ValueKind::Float || k == ValueKind::Double;
}

bool isCollectionKind(ValueKind k) {
    return k == ValueKind::Array || k == ValueKind::OrderedSet || k == ValueKind::Set;
}

// Whether a decoded value may be given to a property of kind `declared`.
bool fits(ValueKind declared, const Value& v) {
    const ValueKind k = v.kind();
    if (declared == ValueKind::Nil || v.isNilOrNull())
        return true;
    if (isNumberKind(declared))
        return isNumberKind(k);
    if (isCollectionKind(declared))
        return isCollectionKind(k);
    return k == declared;
}

// Elements of a collection or entries of a dictionary (what storing a copy copies).
std::size_t elementCount(const Value& v) {
    if (v.kind() == ValueKind::Dictionary)
        return v.toDictionary().size();
    return v.isCollection() ? v.toArray().size() : 0;
}

// Whether a property's store keeps a decoded container shared or copies it.
enum class Store { Unknown, KeepsShared, Copies };

// Nil elements of a collection. A decoded collection holds the null placeholder, never nil,
// where the archive holds "$null"; a typed store of objects turns that placeholder, like an
// object of a class it does not take, into nil (a hole its users would dereference).
std::size_t nilCount(const Value& v) {
    std::size_t n = 0;
    for (const Value& e : v.toArray())
        n += e.isNil() ? 1 : 0;
    return n;
}

void encodeProperty(KeyedArchiver& coder, const PropertyInfo& p, const Value& v) {
    switch (p.coder) {
    case Coder::None: break;
    case Coder::Object: coder.encodeObject(v, p.archiveKey); break;
    case Coder::Bool: coder.encodeBool(v.toBool(), p.archiveKey); break;
    case Coder::Integer: coder.encodeInteger(v.toInteger(), p.archiveKey); break;
    case Coder::Int32: coder.encodeInt32(v.toInt32(), p.archiveKey); break;
    case Coder::Float: coder.encodeFloat(v.toFloat(), p.archiveKey); break;
    case Coder::Double: coder.encodeDouble(v.toDouble(), p.archiveKey); break;
    case Coder::Point: coder.encodePoint(v.toPoint(), p.archiveKey); break;
    case Coder::Size: coder.encodeSize(v.toSize(), p.archiveKey); break;
    case Coder::Rect: coder.encodeRect(v.toRect(), p.archiveKey); break;
    case Coder::ArchivedData: coder.encodeArchivedData(v, p.archiveKey); break;
    }
}

} // namespace

void Object::encodeWithCoder(KeyedArchiver& coder) const {
    for (const PropertyInfo* p : classInfo().allProperties()) {
        if (p->archiveKey.isEmpty() || p->coder == Coder::None || !p->get)
            continue;
        if (p->stored)
            encodeProperty(coder, *p, *p->stored(*this));
        else
            encodeProperty(coder, *p, p->get(*this));
    }
}

bool Object::initWithCoder(KeyedUnarchiver& coder) {
    for (const PropertyInfo* p : coder.decodedProperties(classInfo())) {
        Value v;
        const QString* key = &p->archiveKey;
        bool present = coder.decodeIfPresent(*key, p->coder, &v);
        for (qsizetype i = 0; !present && i < p->olderArchiveKeys.size(); ++i) {
            key = &p->olderArchiveKeys[i];
            present = coder.decodeIfPresent(*key, p->coder, &v);
        }
        if (coder.hasFailed())
            return false;
        if (!present)
            continue;
        if (!fits(p->kind, v)) {
            coder.failWithError(KeyedUnarchiver::WrongType,
                                QStringLiteral("\"%1\" of %2 holds %3 where %4 was expected.")
                                    .arg(*key, className(), QString::fromLatin1(kindName(v.kind())),
                                         QString::fromLatin1(kindName(p->kind))));
            return false;
        }
        if (v.isNilOrNull() && p->isScalar)
            continue; // an archive's nil for a number keeps the default, without the set hook
        // Stores not known to keep the container shared are charged before they copy (the
        // copy, and the boxed copy that checks it below); the getter tells whether the store
        // kept it (and a store that copies after all is charged then).
        const std::size_t elements = elementCount(v);
        const bool mayLose = p->get && (p->kind == ValueKind::Object || isCollectionKind(p->kind));
        // What this decode has learnt of the store (looked up once, only where it matters).
        Store known = Store::Unknown;
        if (elements > 0 || mayLose) {
            if (const std::optional<bool> seen = coder.storeKeepsShared(*p))
                known = *seen ? Store::KeepsShared : Store::Copies;
        }
        const std::uint64_t copyCost = 2 * std::uint64_t(elements) * DecodeBudget::kValue;
        const Store keepsShared = elements > 0 ? known : Store::KeepsShared;
        if (keepsShared != Store::KeepsShared && !coder.chargeBudget(copyCost))
            return false;
        p->set(*this, v);
        if (elements > 0 && keepsShared != Store::Copies && p->get) {
            const void* kept = p->stored ? p->stored(*this)->identity() : p->get(*this).identity();
            const bool shared = kept == v.identity();
            if (keepsShared == Store::KeepsShared && !shared && !coder.chargeBudget(copyCost))
                return false;
            const Store learnt = shared ? Store::KeepsShared : Store::Copies;
            if (known != learnt) {
                coder.noteStoreKeepsShared(*p, shared);
                known = learnt;
            }
        }
        // A typed setter drops objects of classes it does not take (and elements of them):
        // that is a malformed archive, not a value to lose quietly. (A store that keeps the
        // decoded container has lost nothing.)
        if (mayLose && known != Store::KeepsShared) {
            const Value stored = p->get(*this);
            const bool lostObject = p->kind == ValueKind::Object && !v.isNilOrNull() && stored.isNil();
            const bool lostElements = isCollectionKind(p->kind) && nilCount(stored) > nilCount(v);
            if (lostObject || lostElements) {
                coder.failWithError(KeyedUnarchiver::WrongType,
                                    QStringLiteral("\"%1\" of %2 holds an object of a class it does not take.")
                                        .arg(*key, className()));
                return false;
            }
        }
    }
    return true;
}

} // namespace ns
