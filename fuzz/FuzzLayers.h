#pragma once
// Layers for the targets that read them (documents, pastes): layers made from the bytes, the
// tree check every reader's result must pass, and keyed archives of layers whose references
// are rewired the way a hostile program would write them.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "layers/ZVPathGroup.h"
#include "platform/ns/PropertyList.h"

#include <functional>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fuzzlayers {

using fuzzbytes::Bytes;

// A basic, text or oval layer of a frame, name and (now and then) stored type the bytes choose.
inline std::shared_ptr<ZVPathGroup> layerFrom(Bytes& in) {
    const double x = in.below(500), y = in.below(500), w = 1 + in.below(300), h = 1 + in.below(300);
    std::shared_ptr<ZVPathGroup> layer;
    switch (in.byte() % 4) {
    case 0: layer = ZVPathGroup::pathWithBasicLayerFrame({x, y, w, h}, {0, 0, 800, 600}); break;
    case 1: layer = ZVPathGroup::pathTextWithText(in.text(10), {x, y, w, h}, {0, 0, 800, 600}); break;
    default:
        layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({x, y, w, h}), {0, 0, 800, 600});
        break;
    }
    if (in.byte() < 16)
        layer->storeLayerType(std::int32_t(in.below(12)));
    layer->setNameWithoutNotification(in.text(6));
    return layer;
}

// The layers form a tree: each appears once, roots have no parent, every child's parent is
// the layer listing it, and none is deeper than a document may be. `each` checks every layer
// further.
inline void checkTree(const std::vector<std::shared_ptr<PMPathGroup>>& roots,
                      const std::function<void(const PMPathGroup&)>& each = {}) {
    std::unordered_set<const PMPathGroup*> seen;
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, int>> work;
    for (const auto& root : roots) {
        fuzzapp::require(root && !root->parent(), "roots have no parent");
        work.emplace_back(root, 1);
    }
    while (!work.empty()) {
        auto [layer, depth] = work.back();
        work.pop_back();
        fuzzapp::require(seen.insert(layer.get()).second, "each layer once");
        fuzzapp::require(depth <= PMPathGroup::kMaxTreeDepth, "within the nesting limit");
        if (each)
            each(*layer);
        for (const auto& child : layer->children()) {
            fuzzapp::require(child->parent() == layer, "parents match");
            work.emplace_back(child, depth + 1);
        }
    }
}

// A keyed archive of layers (its root a list of them), opened for rewiring.
class LayerArchive {
public:
    static inline const QString kChildrenKey = QStringLiteral("PMPathChildrenKey");

    explicit LayerArchive(const QByteArray& archive) : top_(ns::PropertyList::read(archive).toDictionary()) {
        objects_ = top_[QStringLiteral("$objects")].toArray();
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i].kind() == ns::ValueKind::Dictionary && objects_[i].toDictionary().count(kChildrenKey))
                layers_.push_back(i);
        const ns::Dictionary entry = top_[QStringLiteral("$top")].toDictionary();
        if (auto root = entry.find(QStringLiteral("root")); root != entry.end())
            rootList_ = ns::PropertyList::uidValue(root->second);
        if (rootList_ && (*rootList_ >= objects_.size() || objects_[*rootList_].kind() != ns::ValueKind::Dictionary))
            rootList_.reset();
    }

    // Whether it holds layers and a list of roots to rewire.
    bool usable() const { return !layers_.empty() && rootList_.has_value(); }

    // The root list names one layer many times (up to `most` when the bytes ask for many), or
    // several in a new order.
    void repeatRoots(Bytes& in, std::uint32_t most) {
        ns::Array list;
        const std::uint32_t count = in.byte() >= 248 ? 1 + in.below(most) : in.below(16);
        const ns::Value one = pickLayer(in);
        for (std::uint32_t i = 0; i < count; ++i)
            list.push_back(in.byte() < 128 ? one : pickLayer(in));
        setList(*rootList_, QStringLiteral("NS.objects"), std::move(list));
    }
    // A layer's children gain any layers, its ancestors and itself included.
    void addChildren(Bytes& in) {
        const std::uint64_t at = anyLayer(in);
        ns::Array list = objects_[at].toDictionary().at(kChildrenKey).toArray();
        const std::uint32_t added = 1 + in.below(4);
        for (std::uint32_t i = 0; i < added; ++i)
            list.insert(list.begin() + std::ptrdiff_t(in.below(std::uint32_t(list.size()) + 1)), pickLayer(in));
        setList(at, kChildrenKey, std::move(list));
    }
    // Every layer the only child of the one before: a chain, listed from its top.
    void chain() {
        for (std::size_t i = 0; i + 1 < layers_.size(); ++i)
            setList(layers_[i], kChildrenKey, ns::Array{ns::PropertyList::uid(layers_[i + 1])});
        setList(layers_.back(), kChildrenKey, ns::Array{});
        setList(*rootList_, QStringLiteral("NS.objects"), ns::Array{ns::PropertyList::uid(layers_.front())});
    }
    // One layer's stored entries, to change as `edit` likes.
    void editLayer(Bytes& in, const std::function<void(ns::Dictionary&)>& edit) {
        const std::uint64_t at = anyLayer(in);
        ns::Dictionary d = objects_[at].toDictionary();
        edit(d);
        objects_[at] = ns::Value(std::move(d));
    }

    QByteArray bytes() {
        top_[QStringLiteral("$objects")] = ns::Value(objects_);
        return ns::PropertyList::write(ns::Value(top_));
    }

private:
    std::uint64_t anyLayer(Bytes& in) const { return layers_[in.below(std::uint32_t(layers_.size()))]; }
    ns::Value pickLayer(Bytes& in) const { return ns::PropertyList::uid(anyLayer(in)); }
    void setList(std::uint64_t at, const QString& key, ns::Array list) {
        ns::Dictionary d = objects_[at].toDictionary();
        d[key] = ns::Value(std::move(list));
        objects_[at] = ns::Value(std::move(d));
    }

    ns::Dictionary top_;
    ns::Array objects_;
    std::vector<std::uint64_t> layers_;
    std::optional<std::uint64_t> rootList_;
};

} // namespace fuzzlayers
