/*
 * Brings a scene just read from a file within the limits the program expects: overlong names are
 * cut, layers that share an identifier are told apart, and timelines without a layer are dropped.
 * repairReadScene flattens the layer tree and gathers the animations once, then passes both lists
 * through the steps, which change the objects in place. Repairs are counted and reported to
 * ns::DecodeRepairs as one note per kind, with no note when nothing was changed.
 */
#include "document/ZVDocumentReadRepairs.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/UUID.h"

#include <unordered_map>
#include <unordered_set>

namespace zv {

namespace {

using Layers = std::vector<std::shared_ptr<ZVPathGroup>>;

// Walks the tree depth first with its own stack, so deep nesting does not use up the call stack.
// Roots and children are pushed in reverse so that the first is popped first: roots A (with
// children B and C) and D give A, B, C, D. The stack holds pointers into the tree, which must not
// change during the walk.
Layers layersInTreeOrder(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    Layers layers;
    std::vector<const std::shared_ptr<PMPathGroup>*> work;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        work.push_back(&*it);
    while (!work.empty()) {
        // Refers to the pointer inside the tree, not to the stack entry, so it stays valid after
        // pop_back.
        const std::shared_ptr<PMPathGroup>& g = *work.back();
        work.pop_back();
        if (!g)
            continue;
        // A group of another type is left out of the list, but its children are still visited
        // below.
        if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(g))
            layers.push_back(std::move(layer));
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
            work.push_back(&*it);
    }
    return layers;
}

// Names `layer` as the timeline's owner by its identifier, as the file would have, without
// keeping it attached: the timeline is attached when the window installs the scene.
void nameOwner(ZVKeyPathTimeline& timeline, const std::shared_ptr<ZVPathGroup>& layer) {
    timeline._setOwnerPathGroup(layer);
    // Relies on detaching leaving ownerUniqueId as the call before set it, since
    // leaveOutOwnerlessTimelines looks the timeline up by it.
    timeline._setOwnerPathGroup(nullptr);
}

// Returns the very objects the options hold, so repairs to them reach the document. Null options
// give an empty list, and entries that are not animations are skipped.
std::vector<std::shared_ptr<ZVAnimation>> animationsOf(ZVDocumentOptions* options) {
    std::vector<std::shared_ptr<ZVAnimation>> animations;
    if (options)
        for (const ns::Value& value : options->animations())
            if (std::shared_ptr<ZVAnimation> a = value.toObjectOf<ZVAnimation>())
                animations.push_back(a);
    return animations;
}

// Both codeOptions and className may be null, and their part is then skipped.
void shortenNames(const Layers& layers, const std::vector<std::shared_ptr<ZVAnimation>>& animations,
                  ZVCodeGeneratorOptions* codeOptions, QString* className) {
    std::uint64_t layerNames = 0;
    for (const auto& layer : layers) {
        if (layer->storedName().size() <= kMaxNameLength)
            continue;
        // Sets the name without notifying, as this is a repair of what was read and not an edit.
        layer->setNameWithoutNotification(shortenedName(layer->storedName()));
        ++layerNames;
    }
    if (layerNames)
        ns::DecodeRepairs::note(
            QStringLiteral("Layer names longer than %1 characters were shortened.").arg(kMaxNameLength), layerNames);
    std::uint64_t titles = 0;
    for (const auto& a : animations) {
        if (a->title().size() <= kMaxNameLength)
            continue;
        a->setTitle(shortenedName(a->title()));
        ++titles;
    }
    if (titles)
        ns::DecodeRepairs::note(
            QStringLiteral("Animation titles longer than %1 characters were shortened.").arg(kMaxNameLength), titles);
    // A flag and not a count: the document's class name and the one in the code options share a
    // single note even when both are cut.
    bool classNames = false;
    if (className && className->size() > kMaxNameLength) {
        *className = shortenedName(*className);
        classNames = true;
    }
    if (codeOptions && codeOptions->generatedClassName.size() > kMaxNameLength) {
        codeOptions->generatedClassName = shortenedName(codeOptions->generatedClassName);
        classNames = true;
    }
    if (classNames)
        ns::DecodeRepairs::note(
            QStringLiteral("A generated class name longer than %1 characters was shortened.").arg(kMaxNameLength));
}

// The other stored texts the code generator makes names of: keyframe names (its animation
// variables), named colours and gradients (its properties) and layer image names (its image
// names and the files exported beside the code).
void shortenCodeTexts(const Layers& layers, const std::vector<std::shared_ptr<ZVAnimation>>& animations,
                      ZVDocumentOptions* options) {
    std::uint64_t keyframes = 0;
    // Accepts null, so callers can pass a missing timeline or a failed cast straight in.
    const auto shortenKeyframes = [&](const ZVKeyPathTimeline* timeline) {
        if (!timeline)
            return;
        for (const auto& keyframe : timeline->keyframes()) {
            if (!keyframe || keyframe->storedName().size() <= kMaxNameLength)
                continue;
            keyframe->setName(shortenedName(keyframe->storedName()));
            ++keyframes;
        }
    };
    for (const auto& animation : animations)
        for (const auto& timeline : animation->timelines())
            shortenKeyframes(timeline.get());
    std::uint64_t images = 0;
    for (const auto& layer : layers) {
        // A layer may hold a timeline of its own outside the animations. The cast gives null when
        // there is none or it is of another type.
        shortenKeyframes(dynamic_cast<const ZVKeyPathTimeline*>(layer->groupTimelineObject().get()));
        if (layer->contentsImageName().size() <= kMaxNameLength)
            continue;
        layer->setContentsImageName(shortenedName(layer->contentsImageName()));
        ++images;
    }
    std::uint64_t named = 0;
    // Null options, no container and a container of another type all end up as null here and skip
    // the block.
    if (auto bindings = std::dynamic_pointer_cast<ZVBindContainer>(options ? options->bindContainer() : nullptr)) {
        for (const auto& property : bindings->allBindings()) {
            if (!property || property->name().size() <= kMaxNameLength)
                continue;
            property->setName(shortenedName(property->name()));
            ++named;
        }
    }
    if (keyframes)
        ns::DecodeRepairs::note(
            QStringLiteral("Keyframe names longer than %1 characters were shortened.").arg(kMaxNameLength), keyframes);
    if (images)
        ns::DecodeRepairs::note(
            QStringLiteral("Image names longer than %1 characters were shortened.").arg(kMaxNameLength), images);
    if (named)
        ns::DecodeRepairs::note(
            QStringLiteral("Names of named colours and gradients longer than %1 characters were shortened.")
                .arg(kMaxNameLength),
            named);
}

// Each later layer of a shared identifier gets one of its own. A timeline follows the layer
// it was evidently made for: of the timelines of one animation that animate one key path of
// the shared identifier, the first stays with the first layer that can play that key path,
// the second goes to the second such layer, and so on.
void separateSharedIdentifiers(const Layers& layers, const std::vector<std::shared_ptr<ZVAnimation>>& animations) {
    // The layers that had one identifier when the file was read, in tree order. The indexes in
    // players point into layers, so that list must not be reordered.
    struct Holders {
        Layers layers;
        // Per key path, the holders that can play it, in tree order.
        std::unordered_map<QString, std::vector<std::size_t>> players;
    };
    std::unordered_map<QString, Holders> byIdentifier;
    // Layers are added in tree order, which makes index 0 the first holder, the one that keeps the
    // identifier.
    for (const auto& layer : layers)
        byIdentifier[layer->uniqueIdentifier()].layers.push_back(layer);
    std::uint64_t renamed = 0;
    for (auto it = byIdentifier.begin(); it != byIdentifier.end();) {
        if (it->second.layers.size() < 2) {
            // Identifiers with a single holder are removed, so a lookup further down succeeds only
            // for those that were shared.
            it = byIdentifier.erase(it);
            continue;
        }
        // Starts at 1 to leave the first holder unchanged. The map stays keyed by the old
        // identifier, which is what the timelines still name.
        for (std::size_t i = 1; i < it->second.layers.size(); ++i) {
            it->second.layers[i]->setUniqueIdentifier(QStringLiteral("p") + ns::UUID::makeString());
            ++renamed;
        }
        ++it;
    }
    if (!renamed)
        return;
    std::uint64_t followed = 0;
    for (const auto& animation : animations) {
        // Counted anew for each animation, because each may have its own timeline for the same
        // layer and key path.
        std::unordered_map<QString, std::unordered_map<QString, std::size_t>> seen; // identifier → key path → count
        for (const auto& t : animation->timelines()) {
            auto found = t ? byIdentifier.find(t->ownerUniqueId()) : byIdentifier.end();
            if (found == byIdentifier.end())
                continue;
            Holders& holders = found->second;
            // The count before this timeline is added, so the first one gets 0.
            const std::size_t nth = seen[found->first][t->keypath()]++;
            auto players = holders.players.find(t->keypath());
            // Worked out at the first timeline with this key path and then reused for later
            // animations.
            if (players == holders.players.end()) {
                std::vector<std::size_t> able;
                for (std::size_t i = 0; i < holders.layers.size(); ++i)
                    if (holders.layers[i]->layerAnimatableProperties().contains(t->keypath()))
                        able.push_back(i);
                players = holders.players.emplace(t->keypath(), std::move(able)).first;
            }
            // The n-th holder that can play the key path, or, when there are not that many,
            // the n-th holder; a timeline beyond them stays with the first.
            std::size_t target = 0;
            // Take holders A, B and C where only B and C can play the key path. The first timeline
            // goes to B and the second to C. The third finds no third player and goes to the third
            // holder, C again. A fourth is beyond the holders too and stays with A.
            if (nth < players->second.size())
                target = players->second[nth];
            else if (nth < holders.layers.size())
                target = nth;
            // The first holder kept the shared identifier, so a timeline meant for it already
            // names the right layer.
            if (target != 0) {
                nameOwner(*t, holders.layers[target]);
                ++followed;
            }
        }
    }
    ns::DecodeRepairs::note(QStringLiteral("Layers that shared one identifier were given identifiers of their own."),
                            renamed);
    if (followed)
        ns::DecodeRepairs::note(QStringLiteral("Timelines of layers that shared one identifier were given back to their "
                                               "layers."),
                                followed);
}

// Collects the identifiers after separateSharedIdentifiers has run, so the new ones count. Null
// entries are dropped and counted as well.
void leaveOutOwnerlessTimelines(const Layers& layers,
                                const std::vector<std::shared_ptr<ZVAnimation>>& animations) {
    std::unordered_set<QString> identifiers;
    for (const auto& layer : layers)
        identifiers.insert(layer->uniqueIdentifier());
    std::uint64_t dropped = 0;
    for (const auto& animation : animations) {
        ZVAnimation::TimelineList kept;
        for (const auto& t : animation->timelines())
            if (t && identifiers.count(t->ownerUniqueId()))
                kept.push_back(t);
        // A list that lost nothing is not set again.
        if (kept.size() == animation->timelines().size())
            continue;
        // Counted before kept is moved from, as its size cannot be relied on afterwards.
        dropped += animation->timelines().size() - kept.size();
        animation->setTimelines(std::move(kept));
    }
    if (dropped)
        ns::DecodeRepairs::note(QStringLiteral("Timelines of layers that are not in the document were left out."), dropped);
}

} // namespace

QString shortenedName(const QString& text) {
    if (text.size() <= kMaxNameLength)
        return text;
    // Lengths are in UTF-16 units. When the last unit to be kept is the first half of a surrogate
    // pair, the cut falls one unit earlier, so the character goes as a whole and no lone half is
    // left at the end.
    const int length = text.at(kMaxNameLength - 1).isHighSurrogate() ? kMaxNameLength - 1 : kMaxNameLength;
    return text.left(length);
}

void repairReadScene(const std::vector<std::shared_ptr<PMPathGroup>>& roots, ZVDocumentOptions* options,
                     ZVCodeGeneratorOptions* codeOptions, QString* className, bool identifiersKept) {
    // Collected once for all the steps, which change names, identifiers and timelines but not the
    // tree itself.
    const Layers layers = layersInTreeOrder(roots);
    const std::vector<std::shared_ptr<ZVAnimation>> animations = animationsOf(options);
    shortenNames(layers, animations, codeOptions, className);
    shortenCodeTexts(layers, animations, options);
    // Without kept identifiers, just the texts are shortened; layers and timelines stay matched as
    // they were read.
    if (!identifiersKept)
        return;
    separateSharedIdentifiers(layers, animations);
    leaveOutOwnerlessTimelines(layers, animations);
}

} // namespace zv
