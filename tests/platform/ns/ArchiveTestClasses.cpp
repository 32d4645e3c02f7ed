#include "ArchiveTestClasses.h"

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
    cls.boxed("parent", ns::ValueKind::Object, [](const Node& n) { return ns::Value(n.parent.lock()); },
              [](Node& n, const ns::Value& v) { n.parent = v.toObjectOf<Node>(); })
        .archive("KAParentKey", ns::Coder::Object);
    cls.member("peer", &Node::peer).archive("KAPeerKey", ns::Coder::Object);
    cls.member("options", &Node::options).archive("KAOptionsKey", ns::Coder::ArchivedData);
    cls.member("extra", &Node::extra).archive("KAExtraKey", ns::Coder::Object);
    cls.member("legacy", &Node::legacy).archive("KALegacyKey", ns::Coder::Object, {"KAOldLegacyKey"});
}

NS_DEFINE_CLASS_NAMED(Probe, ns::Object, "KATestProbe") {}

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

NS_DEFINE_CLASS_NAMED(ListReader, ns::Object, "KATestListReader") {}

bool ListReader::initWithCoder(ns::KeyedUnarchiver& coder) {
    for (const ns::Value& element : coder.decodeObject(QStringLiteral("KAListKey")).toArray())
        count += element.isNil() ? 0 : 1;
    return true;
}

} // namespace archivetest
