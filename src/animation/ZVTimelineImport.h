#pragma once
// Timelines brought into a document's animations from outside its animation list: the
// migration of documents whose layers carried their own timelines (version 2), copies of the
// timelines of layers that were pasted, and pasted timelines. All three rest on layer identity:
// a layer whose identifier was renewed keeps the former one as its previous identifier, and
// timelines, motion paths and path values are re-mapped from the one to the other.
//
// The animation list controller calls these with what only it knows (its animations, the
// source document of a paste, which key paths a layer can animate).
#include "animation/ZVAnimation.h"

#include <functional>
#include <memory>
#include <vector>

class ZVKeyFrameAttribute;
class ZVKeyframeCanvas;
class ZVPathGroup;

namespace zvimport {

using Layers = std::vector<std::shared_ptr<ZVPathGroup>>;

// Version 2: every layer's own timelines (`legacyTimelines`, read from its archive) move, in
// tree order, into one new animation titled "old", which is answered (null when there are no
// layers). A layer's group repeat (`groupAttribute`, its group timeline's first attribute, may
// be null) moves into each of its timelines and is cleared. Motion paths and path values that
// name previous identifiers are re-mapped to the current ones; path values only when all map.
std::shared_ptr<ZVAnimation> migrateVersion2(
    const Layers& roots, const std::function<ZVAnimation::TimelineList(ZVPathGroup&)>& legacyTimelines,
    const std::function<std::shared_ptr<ZVKeyFrameAttribute>(ZVPathGroup&)>& groupAttribute);

// Where the timelines of pasted layers come from.
struct PasteSource {
    // The source document's animations.
    std::vector<std::shared_ptr<ZVAnimation>> animations;
    // The source document's layer with an identifier (null when there is none any more).
    std::function<std::shared_ptr<ZVPathGroup>(const QString& uniqueId)> layerWithUniqueId;
    // Whether the source is the document the layers were pasted into.
    bool sameDocument = true;
    // Another document only: this document's animation with a title, made (and appended to
    // the document's list) when it has none.
    std::function<std::shared_ptr<ZVAnimation>(const QString& title)> targetAnimationTitled;
};

// Pasted layers (and their children) get copies of the timelines of the layers they were
// copied from: into the same animations in the same document, into animations of the same
// titles in another. Answers the copies made. Nothing is registered for undo: undoing the
// paste removes the layers and their timelines with them.
ZVAnimation::TimelineList copyTimelinesOfPastedLayers(const Layers& pasted, const PasteSource& source);

// Pasted timelines go into `animation`, onto their own layers (found on `canvas` by identifier)
// or onto `focused`. A timeline that would repeat a key path its layer already has, or that the
// layer cannot animate (`canAnimate`), is skipped. Answers the copies added; `added` is called
// for each (the controller registers its removal for undo and announces it).
ZVAnimation::TimelineList pasteTimelines(const ZVAnimation::TimelineList& pasted, ZVAnimation& animation,
                                         const std::shared_ptr<ZVKeyframeCanvas>& canvas,
                                         const std::shared_ptr<ZVPathGroup>& focused,
                                         const std::function<bool(const ZVPathGroup&, const QString&)>& canAnimate,
                                         const std::function<void(const std::shared_ptr<ZVKeyPathTimeline>&)>& added);

} // namespace zvimport
