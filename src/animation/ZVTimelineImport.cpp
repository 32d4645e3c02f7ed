/*
 * Brings timelines into animations for layers whose identifiers were renewed or which were pasted.
 * The version 2 migration and the paste of layers share one iterative walk over the layer tree.
 * The migration then translates former identifiers through a map built on demand, while the layer
 * paste finds the original layer in the source and takes its timelines from an index by owner. The
 * migration hands over the timelines themselves, whereas both paste functions add copies. In all
 * three a timeline gets its owner before it enters an animation.
 */
#include "animation/ZVTimelineImport.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeServices.h"
#include "layers/ZVPathGroup.h"

#include <unordered_map>
#include <vector>

namespace {

// Depth first in tree order, without recursion: a pasted or read tree may be deep.
void forEachLayer(const zvimport::Layers& layers, const std::function<void(const std::shared_ptr<ZVPathGroup>&)>& visit) {
    // The back of the stack is visited next, so roots and children are pushed in reverse: roots A
    // (with children B and C) and D are visited as A, B, C, D.
    std::vector<std::shared_ptr<ZVPathGroup>> stack(layers.rbegin(), layers.rend());
    while (!stack.empty()) {
        std::shared_ptr<ZVPathGroup> g = std::move(stack.back());
        stack.pop_back();
        // A null root is skipped here. A child that is no ZVPathGroup is not pushed at all, so
        // nothing below it is visited either.
        if (!g)
            continue;
        visit(g);
        const auto& children = g->children();
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(*c))
                stack.push_back(std::move(layer));
    }
}

// Current identifiers by previous identifier, the first layer in tree order winning; made on
// the first lookup, so each lookup costs the same however many timelines ask.
class CurrentIdentifiers {
public:
    // Keeps a reference to the roots, not a copy, so the list must outlive this object.
    explicit CurrentIdentifiers(const zvimport::Layers& roots) : roots_(roots) {}
    // The current identifier of the layer whose previous identifier is `previous`; empty for none.
    QString operator()(const QString& previous) {
        if (previous.isEmpty())
            return {};
        if (!made_) {
            // emplace leaves an existing entry alone, which is what lets the first layer win when
            // two share a previous identifier.
            forEachLayer(roots_, [&](const std::shared_ptr<ZVPathGroup>& g) {
                if (!g->prevUniqueIdentifier().isEmpty())
                    byPrevious_.emplace(g->prevUniqueIdentifier(), g->uniqueIdentifier());
            });
            made_ = true;
        }
        auto it = byPrevious_.find(previous);
        return it == byPrevious_.end() ? QString() : it->second;
    }

private:
    const zvimport::Layers& roots_;
    std::unordered_map<QString, QString> byPrevious_;
    bool made_ = false;
};

// Null for a null timeline, and also when the copy is not a ZVKeyPathTimeline, so callers test the
// result before using it.
std::shared_ptr<ZVKeyPathTimeline> copyOf(const std::shared_ptr<ZVKeyPathTimeline>& t) {
    return t ? std::dynamic_pointer_cast<ZVKeyPathTimeline>(t->copy()) : nullptr;
}

} // namespace

namespace zvimport {

std::shared_ptr<ZVAnimation> migrateVersion2(
    const Layers& roots, const std::function<ZVAnimation::TimelineList(ZVPathGroup&)>& legacyTimelines,
    const std::function<std::shared_ptr<ZVKeyFrameAttribute>(ZVPathGroup&)>& groupAttribute) {
    if (roots.empty())
        return nullptr;
    std::shared_ptr<ZVAnimation> old = ZVAnimation::animationTitled(QStringLiteral("old"));
    if (!old)
        return nullptr;
    CurrentIdentifiers currentIdentifierFor(roots);
    forEachLayer(roots, [&](const std::shared_ptr<ZVPathGroup>& layer) {
        std::shared_ptr<ZVKeyFrameAttribute> group = groupAttribute ? groupAttribute(*layer) : nullptr;
        for (const auto& timeline : legacyTimelines ? legacyTimelines(*layer) : ZVAnimation::TimelineList{}) {
            if (!timeline)
                continue;
            timeline->_setOwnerPathGroup(layer);
            if (std::shared_ptr<ZVKeyFrameAttribute> k = timeline->firstKeyframeAttribute()) {
                // A group that does not repeat leaves the timeline's own repeat as it is.
                // Otherwise both values are written: a group count of 3 without infinity replaces
                // an own count of 1 by 3.
                if (group && (group->repeatCount() > 0 || group->repeatCountIsInfinity())) {
                    k->setRepeatCount(group->repeatCount());
                    k->setRepeatCountIsInfinity(group->repeatCountIsInfinity());
                }
                if (!k->positionPathUniqueId().isEmpty()) {
                    // An identifier that no layer had before answers empty, and the motion path
                    // then keeps the one it has.
                    const QString current = currentIdentifierFor(k->positionPathUniqueId());
                    if (!current.isEmpty())
                        k->setPositionPathUniqueId(current);
                } else if (k->keyframeValueType() == ZVKeyframeValueTypePath) {
                    // These documents stored path values as the identifiers of layers.
                    ns::Array mapped;
                    // The new values are collected aside and stored only when each was found. With
                    // two values of which one has no match, the attribute keeps both old ones
                    // rather than a mix of new and empty identifiers.
                    bool all = true;
                    for (const ns::Value& v : k->values()) {
                        const QString current = currentIdentifierFor(v.toString());
                        all = all && !current.isEmpty();
                        mapped.push_back(ns::Value(current));
                    }
                    if (all)
                        k->_setValues(mapped);
                }
            }
            old->addTimeline(timeline);
        }
        // Cleared after the loop, because each timeline of the layer reads the group's repeat;
        // clearing it earlier would leave the later timelines without it.
        if (group) {
            group->setRepeatCount(0);
            group->setRepeatCountIsInfinity(false);
            group->setAutoReverse(false);
        }
    });
    return old;
}

ZVAnimation::TimelineList copyTimelinesOfPastedLayers(const Layers& pasted, const PasteSource& source) {
    ZVAnimation::TimelineList made;
    if (!source.layerWithUniqueId)
        return made;
    // The source's timelines by owner, animation by animation in the source's order, made on
    // the first pasted layer that has an original: one pass over the timelines rather than
    // one per pasted layer and animation. The copies made meanwhile belong to pasted layers,
    // which are no originals, so the index stays true.
    struct TimelinesInAnimation {
        // Position in source.animations, null entries counted, so it can be used directly as an
        // index later.
        std::size_t animation;
        ZVAnimation::TimelineList timelines;
    };
    std::unordered_map<std::shared_ptr<ZVPathGroup>, std::vector<TimelinesInAnimation>> byOwner;
    bool indexed = false;
    auto timelinesOf = [&](const std::shared_ptr<ZVPathGroup>& original) -> const std::vector<TimelinesInAnimation>* {
        if (!indexed) {
            indexed = true;
            for (std::size_t a = 0; a < source.animations.size(); ++a) {
                // Null animations get no entry, so the copying loop below can use the animation of
                // an entry without testing it.
                if (!source.animations[a])
                    continue;
                for (const auto& t : source.animations[a]->timelines()) {
                    std::shared_ptr<ZVPathGroup> owner = t ? t->ownerPathGroup() : nullptr;
                    if (!owner)
                        continue;
                    std::vector<TimelinesInAnimation>& entries = byOwner[owner];
                    // Animations are scanned in ascending order, so comparing with the last entry
                    // is enough to group them. An owner with two timelines in animation 0 and one
                    // in animation 2 gets two entries, holding two and one.
                    if (entries.empty() || entries.back().animation != a)
                        entries.push_back({a, {}});
                    entries.back().timelines.push_back(t);
                }
            }
        }
        const auto it = byOwner.find(original);
        return it == byOwner.end() ? nullptr : &it->second;
    };
    // Each pasted layer, then the layers below it.
    forEachLayer(pasted, [&](const std::shared_ptr<ZVPathGroup>& layer) {
        // A layer without a previous identifier, or whose original the source no longer has, gets
        // no timelines, but the walk still goes on to its children.
        const QString previous = layer->prevUniqueIdentifier();
        std::shared_ptr<ZVPathGroup> original = previous.isEmpty() ? nullptr : source.layerWithUniqueId(previous);
        if (!original)
            return;
        const std::vector<TimelinesInAnimation>* entries = timelinesOf(original);
        if (!entries)
            return;
        for (const TimelinesInAnimation& entry : *entries) {
            const std::shared_ptr<ZVAnimation>& s = source.animations[entry.animation];
            // This is the index's own list, not the animation's. In the same document the target
            // is the animation the timelines came from, and it grows while this loop runs.
            const ZVAnimation::TimelineList& from = entry.timelines;
            std::shared_ptr<ZVAnimation> target = s;
            // Asked for just those animations in which the original has timelines, so the others
            // are not created in the receiving document. Without the callback nothing is copied
            // across documents.
            if (!source.sameDocument)
                target = source.targetAnimationTitled ? source.targetAnimationTitled(s->title()) : nullptr;
            if (!target)
                continue;
            for (const auto& t : from)
                if (std::shared_ptr<ZVKeyPathTimeline> copy = copyOf(t)) {
                    copy->_setOwnerPathGroup(layer);
                    target->addTimeline(copy);
                    made.push_back(copy);
                }
        }
    });
    return made;
}

ZVAnimation::TimelineList pasteTimelines(const ZVAnimation::TimelineList& pasted, ZVAnimation& animation,
                                         const std::shared_ptr<ZVKeyframeCanvas>& canvas,
                                         const std::shared_ptr<ZVPathGroup>& focused,
                                         const std::function<bool(const ZVPathGroup&, const QString&)>& canAnimate,
                                         const std::function<void(const std::shared_ptr<ZVKeyPathTimeline>&)>& added) {
    ZVAnimation::TimelineList made;
    for (const auto& t : pasted) {
        if (!t)
            continue;
        // Resolves the owner on the pasted timeline itself, before any copy is made, so the
        // timelines passed in are changed.
        t->setupOwnerUsingUniqueIdFromPathView(canvas);
        std::shared_ptr<ZVPathGroup> owner = focused ? focused : t->ownerPathGroup();
        // Copies are added within the loop, so this test also sees the earlier ones: of two pasted
        // timelines with the same key path for the focused layer, the second is skipped.
        if (!owner || animation.hasKeypath(t->keypath(), owner))
            continue;
        // Asked for a focused layer only; a timeline returning to its own layer is not tested.
        if (focused && canAnimate && !canAnimate(*focused, t->keypath()))
            continue;
        std::shared_ptr<ZVKeyPathTimeline> copy = copyOf(t);
        if (!copy)
            continue;
        copy->_setOwnerPathGroup(owner);
        animation.addTimeline(copy);
        made.push_back(copy);
        // Called once the copy has its owner and is in the animation, so the callback can rely on
        // both.
        if (added)
            added(copy);
    }
    return made;
}

} // namespace zvimport
