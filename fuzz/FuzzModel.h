#pragma once
// A model class with one archived property of each coder type, so that fuzzed archives reach
// the default property decoding as well as the value classes.
#include "platform/ns/Object.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace fuzzmodel {

class FZNode : public ns::Object {
    NS_DECLARE_CLASS(FZNode)
public:
    FZNode() { live().insert(this); }
    ~FZNode() override { live().erase(this); }
    // Every node alive, so that a fuzzing run can break the strong cycles a crafted archive
    // makes (children and extra values holding each other) and report only real leaks.
    static std::unordered_set<FZNode*>& live() {
        static std::unordered_set<FZNode*> nodes;
        return nodes;
    }
    static void breakCycles() {
        std::vector<FZNode*> nodes(live().begin(), live().end());
        std::vector<std::vector<std::shared_ptr<FZNode>>> children;
        std::vector<ns::Value> values;
        for (FZNode* n : nodes) {
            children.push_back(std::move(n->children));
            n->children.clear();
            values.push_back(std::move(n->extra));
            values.push_back(std::move(n->options));
            n->extra = ns::Value();
            n->options = ns::Value();
        }
        children.clear();
        values.clear();
    }

    QString name;
    float opacity = 1;
    std::int64_t count = 0;
    std::int32_t small = 0;
    bool visible = true;
    double scale = 1;
    cg::Point position;
    cg::Size size;
    cg::Rect frame;
    std::vector<std::shared_ptr<FZNode>> children;
    std::weak_ptr<FZNode> parent;
    ns::Value options;
    ns::Value extra;
};

inline NS_DEFINE_CLASS(FZNode, ns::Object) {
    cls.member("name", &FZNode::name).archive("FZNameKey", ns::Coder::Object);
    cls.member("opacity", &FZNode::opacity).archive("FZOpacityKey", ns::Coder::Float);
    cls.member("count", &FZNode::count).archive("FZCountKey", ns::Coder::Integer);
    cls.member("small", &FZNode::small).archive("FZSmallKey", ns::Coder::Int32);
    cls.member("visible", &FZNode::visible).archive("FZVisibleKey", ns::Coder::Bool);
    cls.member("scale", &FZNode::scale).archive("FZScaleKey", ns::Coder::Double);
    cls.member("position", &FZNode::position).archive("FZPositionKey", ns::Coder::Point);
    cls.member("size", &FZNode::size).archive("FZSizeKey", ns::Coder::Size);
    cls.member("frame", &FZNode::frame).archive("FZFrameKey", ns::Coder::Rect);
    cls.member("children", &FZNode::children).archive("FZChildrenKey", ns::Coder::Object);
    cls.boxed("parent", ns::ValueKind::Object, [](const FZNode& n) { return ns::Value(n.parent.lock()); },
              [](FZNode& n, const ns::Value& v) { n.parent = v.toObjectOf<FZNode>(); })
        .archive("FZParentKey", ns::Coder::Object);
    cls.member("options", &FZNode::options).archive("FZOptionsKey", ns::Coder::ArchivedData);
    cls.member("extra", &FZNode::extra).archive("FZExtraKey", ns::Coder::Object, {"FZOldExtraKey"});
}

} // namespace fuzzmodel
