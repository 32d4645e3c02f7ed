#pragma once
// Small model classes for the keyed-archive tests: one property of each coder type, owned
// children, a weak back reference, a shared peer and a nested-archive option.
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"

#include <memory>
#include <vector>

namespace archivetest {

class Node : public ns::Object {
    NS_DECLARE_CLASS(Node)
public:
    QString name;
    float opacity = 1;
    std::int64_t count = 0;
    std::int32_t small = 0;
    bool visible = true;
    double scale = 1;
    cg::Point position;
    cg::Size size;
    cg::Rect frame;
    std::vector<std::shared_ptr<Node>> children;
    std::weak_ptr<Node> parent;
    std::shared_ptr<Node> peer;
    ns::Value options;   // stored as a nested archive
    ns::Value extra;     // any value
    QString legacy;      // read from an older key too

    void addChild(const std::shared_ptr<Node>& child) {
        children.push_back(child);
        child->parent = std::static_pointer_cast<Node>(shared_from_this());
    }
};

// Records what the decode calls answer for keys that are not there.
class Probe : public ns::Object {
    NS_DECLARE_CLASS(Probe)
public:
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    bool contains = true;
    ns::Value object = ns::Value("unset");
    bool flag = true;
    std::int64_t integer = 1;
    std::int32_t int32 = 1;
    float real32 = 1;
    double real64 = 1;
    cg::Point point{1, 1};
    cg::Size size{1, 1};
    cg::Rect rect{{1, 1}, {1, 1}};
};

// Reads its fields in the order it wrote them, then asks again: for a field it never wrote,
// for one it read already, and for its object field through the tolerant reading.
class Rereader : public ns::Object {
    NS_DECLARE_CLASS(Rereader)
public:
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    std::int64_t a = 0, b = 0, c = 0;
    std::shared_ptr<Node> peer;
    // What the second round read.
    std::int64_t missing = -1, bAgain = 0;
    bool containsA = false;
    ns::KeyedUnarchiver::Usable absentUsable = ns::KeyedUnarchiver::Usable::Decoded;
    std::shared_ptr<Node> peerAgain;
};

// A coder of its own that goes through a list it decodes (as document classes do).
class ListReader : public ns::Object {
    NS_DECLARE_CLASS(ListReader)
public:
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    std::size_t count = 0;
};

// Writes its entries under keys made as it goes, each text and data value made on the fly
// too (all of one length), and reads them back the same way (as document classes that
// write a list of their own do).
class Scribe : public ns::Object {
    NS_DECLARE_CLASS(Scribe)
public:
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    std::vector<QString> texts;
    std::vector<QByteArray> data;
};

// Asks the unarchiver's memo of decoded bytes about bytes it makes on the fly, one after the
// other, each freed before the next is made: none of them was seen before.
class Recaller : public ns::Object {
    NS_DECLARE_CLASS(Recaller)
public:
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    int mistaken = 0; // answers that belong to other bytes
};

// Stores one value as a nested archive in one of the ways an archive can: encodeArchivedData,
// encodeArchivedDataOrEmpty, or as the data of an archive made on its own.
class Nester : public ns::Object {
    NS_DECLARE_CLASS(Nester)
public:
    enum class Way { Nested, NestedOrEmpty, AsData };
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    ns::Value value;
    Way way = Way::Nested;
};

} // namespace archivetest
