/*
 * Gives the archive test classes their class names, archive keys and coding behaviour. Node is
 * described wholly by its member table, where each entry ties a field to a key and a coder type.
 * The other classes have empty tables, and those that take part in coding by hand do so in
 * encodeWithCoder or initWithCoder, leaving what they observed in public fields. Where a class
 * both writes and reads, the two methods must agree on keys and types.
 */
#include "ArchiveTestClasses.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

namespace archivetest {

NS_DEFINE_CLASS_NAMED(Node, ns::Object, "KATestNode") {
    cls.member("name", &Node::name).archive("KANameKey", ns::Coder::Object);
    cls.member("opacity", &Node::opacity).archive("KAOpacityKey", ns::Coder::Float);
    cls.member("count", &Node::count).archive("KACountKey", ns::Coder::Integer);
    cls.member("small", &Node::small).archive("KASmallKey", ns::Coder::Int32);
    cls.member("visible", &Node::visible).archive("KAVisibleKey", ns::Coder::Bool);
    cls.member("scale", &Node::scale).archive("KAScaleKey", ns::Coder::Double);
    cls.member("position", &Node::position).archive("KAPositionKey", ns::Coder::Point);
    cls.member("size", &Node::size).archive("KASizeKey", ns::Coder::Size);
    cls.member("frame", &Node::frame).archive("KAFrameKey", ns::Coder::Rect);
    cls.member("children", &Node::children).archive("KAChildrenKey", ns::Coder::Object);
    // The parent link is weak because a parent already owns its children through shared pointers,
    // and a strong link back would form a cycle that is not freed. Reading locks it, which gives a
    // null pointer once the parent is gone; writing stores a weak link again, so something else
    // must keep the parent alive.
    cls.boxed("parent", ns::ValueKind::Object, [](const Node& n) { return ns::Value(n.parent.lock()); },
              [](Node& n, const ns::Value& v) { n.parent = v.toObjectOf<Node>(); })
        .archive("KAParentKey", ns::Coder::Object);
    cls.member("peer", &Node::peer).archive("KAPeerKey", ns::Coder::Object);
    cls.member("options", &Node::options).archive("KAOptionsKey", ns::Coder::ArchivedData);
    cls.member("extra", &Node::extra).archive("KAExtraKey", ns::Coder::Object);
    cls.member("legacy", &Node::legacy).archive("KALegacyKey", ns::Coder::Object, {"KAOldLegacyKey"});
}

NS_DEFINE_CLASS_NAMED(Probe, ns::Object, "KATestProbe") {}

// Each field starts at a value such as true, 1 or (1, 1), so a decode call that answers with zero,
// false or nil leaves a visible change. Returning true keeps the object whatever the answers were.
bool Probe::initWithCoder(ns::KeyedUnarchiver& coder) {
    const QString missing = QStringLiteral("missing");
    contains = coder.containsValueForKey(missing);
    object = coder.decodeObject(missing);
    flag = coder.decodeBool(missing);
    integer = coder.decodeInteger(missing);
    int32 = coder.decodeInt32(missing);
    real32 = coder.decodeFloat(missing);
    real64 = coder.decodeDouble(missing);
    point = coder.decodePoint(missing);
    size = coder.decodeSize(missing);
    rect = coder.decodeRect(missing);
    return true;
}

NS_DEFINE_CLASS_NAMED(Rereader, ns::Object, "KATestRereader") {}

// The object sits between the integers, so a reader following the same order has to carry on
// correctly after decoding a nested object.
void Rereader::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeInteger(a, QStringLiteral("a"));
    coder.encodeObject(ns::Value(peer), QStringLiteral("peer"));
    coder.encodeInteger(b, QStringLiteral("b"));
    coder.encodeInteger(c, QStringLiteral("c"));
}

bool Rereader::initWithCoder(ns::KeyedUnarchiver& coder) {
    a = coder.decodeInteger(QStringLiteral("a"));
    ns::Value v;
    // Any answer other than Decoded leaves peer null instead of converting whatever v holds.
    if (coder.decodeIfUsable(QStringLiteral("peer"), ns::Coder::Object, &v) == ns::KeyedUnarchiver::Usable::Decoded)
        peer = v.toObjectOf<Node>();
    b = coder.decodeInteger(QStringLiteral("b"));
    c = coder.decodeInteger(QStringLiteral("c"));
    missing = coder.decodeInteger(QStringLiteral("missing"));
    absentUsable = coder.decodeIfUsable(QStringLiteral("d"), ns::Coder::Integer, &v);
    // By now c, which was written after b, has been read, so this lookup has to go back to an
    // earlier key.
    bAgain = coder.decodeInteger(QStringLiteral("b"));
    containsA = coder.containsValueForKey(QStringLiteral("a"));
    if (coder.decodeIfUsable(QStringLiteral("peer"), ns::Coder::Object, &v) == ns::KeyedUnarchiver::Usable::Decoded)
        peerAgain = v.toObjectOf<Node>();
    return !coder.hasFailed();
}

NS_DEFINE_CLASS_NAMED(ListReader, ns::Object, "KATestListReader") {}

bool ListReader::initWithCoder(ns::KeyedUnarchiver& coder) {
    for (const ns::Value& element : coder.decodeObject(QStringLiteral("KAListKey")).toArray())
        count += element.isNil() ? 0 : 1;
    return true;
}

NS_DEFINE_CLASS_NAMED(Scribe, ns::Object, "KATestScribe") {}

namespace {
// Pads the index to at least four digits, so "t" with 7 gives "t0007". Keys of one kind keep the
// same length up to index 9999; 10000 gives "t10000".
QString scribeKey(const char* kind, std::size_t i) {
    return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(i, 4, 10, QLatin1Char('0'));
}
} // namespace

void Scribe::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeInteger(qint64(texts.size()), QStringLiteral("KATextCount"));
    coder.encodeInteger(qint64(data.size()), QStringLiteral("KADataCount"));
    // Copies: each value's storage is freed as soon as it is encoded.
    for (std::size_t i = 0; i < texts.size(); ++i)
        coder.encodeObject(ns::Value(QString(texts[i].constData(), texts[i].size())), scribeKey("t", i));
    // Each data value is written twice, as raw bytes under "b" and as an object under "d", so that
    // the reader can compare the two paths.
    for (std::size_t i = 0; i < data.size(); ++i) {
        coder.encodeBytes(QByteArray(data[i].constData(), data[i].size()), scribeKey("b", i));
        coder.encodeObject(ns::Value(QByteArray(data[i].constData(), data[i].size())), scribeKey("d", i));
    }
}

bool Scribe::initWithCoder(ns::KeyedUnarchiver& coder) {
    const std::int64_t textCount = coder.decodeInteger(QStringLiteral("KATextCount"));
    const std::int64_t dataCount = coder.decodeInteger(QStringLiteral("KADataCount"));
    // The count comes from the archive, so the loop also stops once the coder has failed instead
    // of running through the rest of a large count.
    for (std::int64_t i = 0; i < textCount && !coder.hasFailed(); ++i)
        texts.push_back(coder.decodeString(scribeKey("t", std::size_t(i))));
    for (std::int64_t i = 0; i < dataCount && !coder.hasFailed(); ++i) {
        const QByteArray stored = coder.decodeBytes(scribeKey("b", std::size_t(i)));
        const QByteArray object = coder.decodeObject(scribeKey("d", std::size_t(i))).toData();
        if (stored != object)
            coder.failWithError(ns::KeyedUnarchiver::CorruptArchive, QStringLiteral("The two copies differ."));
        data.push_back(object);
    }
    return !coder.hasFailed();
}

NS_DEFINE_CLASS_NAMED(Recaller, ns::Object, "KATestRecaller") {}

NS_DEFINE_CLASS_NAMED(Nester, ns::Object, "KATestNester") {}

// The integers on either side of the nested value give a check that storing it leaves its
// neighbours intact, whichever way is chosen.
void Nester::encodeWithCoder(ns::KeyedArchiver& coder) const {
    const QString key = QStringLiteral("KANested");
    coder.encodeInteger(1, QStringLiteral("KABefore"));
    switch (way) {
    case Way::Nested: coder.encodeArchivedData(value, key); break;
    case Way::NestedOrEmpty: coder.encodeArchivedDataOrEmpty(value, key); break;
    case Way::AsData: coder.encodeObject(ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(value)), key); break;
    }
    coder.encodeInteger(2, QStringLiteral("KAAfter"));
}

bool Recaller::initWithCoder(ns::KeyedUnarchiver& coder) {
    // The memo is asked before this pass stores its own number, so a non-nil answer other than i
    // was stored by an earlier pass. The byte array dies at the end of each pass, and its storage
    // may be reused by the next one.
    for (int i = 0; i < 64; ++i) {
        const QByteArray bytes(32, char('A' + i % 26));
        const ns::Value seen = coder.decodedFrom(bytes);
        if (!seen.isNil() && seen.toInteger() != i)
            ++mistaken;
        coder.rememberDecodedFrom(bytes, ns::Value(i));
    }
    return true;
}

} // namespace archivetest
