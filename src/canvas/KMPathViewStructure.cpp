// KMPathView: the structure commands only the scene has: text turned into a path or into an
// effect layer of glyphs, layers gathered under an effect layer and back, and masks.
//
// A text conversion changes the layer in place; its undo puts back a copy of the text layer
// taken before (with the same identifier, so its timelines still find it), and its redo puts
// the converted layer back again, so either way the scene reads back exactly.
#include "canvas/KMPathView.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathTextOnPath.h"
#include "layers/ZVPathGroup.h"
#include "canvas/PMUndoRegistrationOff.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>

namespace {

// The line the text sits on: the top edge of the unturned bounds, left to right.
cg::BezierPath textBaseline(const PMPathGroup& layer) {
    // The rect comes from the layer before its rotation, so the line is level. Bounds at (10, 20)
    // sized 100 by 30 give a line from (10, 50) to (110, 50).
    const cg::Rect r = layer.bezierPathBoundsWithoutRotation();
    cg::BezierPath line;
    line.moveToPoint({cg::rectGetMinX(r), cg::rectGetMaxY(r)});
    line.lineToPoint({cg::rectGetMaxX(r), cg::rectGetMaxY(r)});
    return line;
}

// The result is null when the copy is not a ZVPathGroup. An undo that holds a null snapshot
// changes nothing, because swapPathContainerAtIndexPath returns early on a null replacement.
std::shared_ptr<PMPathGroup> snapshotOf(const std::shared_ptr<ZVPathGroup>& layer) {
    auto copy = std::dynamic_pointer_cast<ZVPathGroup>(layer->copy());
    if (copy)
        copy->setUniqueIdentifier(layer->uniqueIdentifier());
    return copy;
}

// The effect layer an unconvert dissolved, for the convert that undoes it.
thread_local std::shared_ptr<PMPathGroup> tlsReusedEffect;

} // namespace

// The base class does the grouping and its result is passed on unchanged. The path handle is
// hidden and shown again whatever that result is.
bool KMPathView::group() {
    const bool done = PMPathView::group();
    hideThenShowPathHandleAfterDelay();
    return done;
}

bool KMPathView::ungroup() {
    const bool done = PMPathView::ungroup();
    hideThenShowPathHandleAfterDelay();
    return done;
}

// Puts the replacement where the layer at the path stands and registers the opposite swap, so one
// method serves undo and redo in turn. Each swap hands the layer it took out to the next one.
void KMPathView::swapPathContainerAtIndexPath(const ns::IndexPath& path, const std::shared_ptr<PMPathGroup>& replacement) {
    std::shared_ptr<PMPathGroup> current = pathContainerOfIndexPath(path);
    if (!current || !replacement)
        return;
    {
        // The remove and insert must not be recorded as steps of their own. The braces end this
        // pause before registerUndo below, which has to be recorded.
        PMUndoRegistrationOff off(*undoManager_);
        removeItemAtIndexPath(path);
        setupInitialStateForPathContainer(replacement);
        // The index path is clamped after the removal, when the parent already holds one child
        // fewer.
        insertItemAtIndexPath(replacement, clampedInsertionIndexPath(path));
        changeSelectionIndexPaths({path});
    }
    // The closure owns the removed layer, which keeps it alive for the next swap, but holds the
    // canvas weakly, so a canvas that is gone makes the step do nothing.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), path, current] {
        if (auto canvas = std::dynamic_pointer_cast<KMPathView>(weak.lock()))
            canvas->swapPathContainerAtIndexPath(path, current);
    });
    setNeedsDisplay(true);
}

// Works on the first selected layer and returns without a change or an undo step when that layer
// is not text or has no index path.
void KMPathView::convertTextToPath() {
    const GroupList selected = selectedPathContainers();
    auto text = selected.empty() ? nullptr : std::dynamic_pointer_cast<ZVPathGroup>(selected.front());
    if (!text || text->layerType() != ZVLayerKindText)
        return;
    const std::optional<ns::IndexPath> path = text->indexPath();
    if (!path)
        return;
    // The outlines are built while the layer is still text, since both the baseline and the
    // attributed text are read from it.
    const cg::BezierPath outlines = BezierPathGeometry::verticallyFlippedPath(
        BezierPathTextOnPath::bezierPathWithTextOnPath(textBaseline(*text), text->attributedText(), 0));
    // The snapshot has to come before changeLayerTypeTo, which alters this same layer object.
    std::shared_ptr<PMPathGroup> before = snapshotOf(text);
    {
        PMUndoRegistrationOff off(*undoManager_);
        text->changeLayerTypeTo(ZVLayerKindShape, ns::Value(std::make_shared<cg::BezierPath>(outlines)));
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), at = *path, before] {
        if (auto canvas = std::dynamic_pointer_cast<KMPathView>(weak.lock()))
            canvas->swapPathContainerAtIndexPath(at, before);
    });
    setNeedsDisplay(true);
}

// One path must name a text layer, whose glyphs become the content of an effect layer; two or more
// paths are gathered under an effect layer. An empty list, or a single layer of another kind,
// changes nothing.
void KMPathView::convertToGroupEffectFromIndexPaths(const IndexPaths& paths, const std::optional<ns::IndexPath>& destination,
                                                    bool /*useRealTextLayer*/) {
    // Taking the effect layer out empties the slot at once, so an early return below cannot leave
    // it behind for a later, unrelated convert.
    std::shared_ptr<PMPathGroup> reused = std::exchange(tlsReusedEffect, nullptr);
    const GroupList layers = pathContainersAtIndexPaths(paths);
    if (layers.size() == 1) {
        auto text = std::dynamic_pointer_cast<ZVPathGroup>(layers.front());
        if (!text || text->layerType() != ZVLayerKindText)
            return;
        const std::optional<ns::IndexPath> path = text->indexPath();
        if (!path)
            return;
        std::vector<cg::BezierPath> glyphs;
        for (const cg::BezierPath& glyph :
             BezierPathTextOnPath::bezierPathsWithGlyphsOnPath(textBaseline(*text), text->attributedText(), 0)) {
            cg::BezierPath flipped = BezierPathGeometry::verticallyFlippedPath(glyph);
            const cg::Rect b = flipped.bounds();
            // A glyph whose bounds lack width or height is left out of the list.
            if (b.size.width > 0 && b.size.height > 0)
                glyphs.push_back(std::move(flipped));
        }
        double tallest = 0;
        for (const cg::BezierPath& g : glyphs)
            tallest = std::max(tallest, g.bounds().size.height);
        ns::Array list;
        for (cg::BezierPath& g : glyphs) {
            // Each glyph is shifted by its own height less the tallest one. With a tallest glyph
            // of 20, a glyph 14 high moves by -6 and the tallest stays where it is.
            g.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(0, g.bounds().size.height - tallest));
            list.emplace_back(std::make_shared<cg::BezierPath>(g));
        }
        std::shared_ptr<PMPathGroup> before = snapshotOf(text);
        {
            PMUndoRegistrationOff off(*undoManager_);
            text->changeLayerTypeTo(ZVLayerKindEffect, ns::Value(std::move(list)));
            text->setCopyFirstSublayerAttr(true);
            changeSelectionIndexPaths({*path});
        }
        // The conversion is undone like any other edit: the text layer as it was comes back.
        undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), at = *path, before] {
            if (auto canvas = std::dynamic_pointer_cast<KMPathView>(weak.lock()))
                canvas->swapPathContainerAtIndexPath(at, before);
        });
        setNeedsDisplay(true);
        return;
    }
    if (layers.size() < 2)
        return;
    // The first callback builds a new effect layer for given bounds; the second is the way back,
    // which takes the effect layer at a path apart again with the sorted paths as targets.
    gatherPathContainers(paths, destination, reused, [this](cg::Rect bounds) -> std::shared_ptr<PMPathGroup> {
        return ZVPathGroup::pathWithEffectLayerFrame(bounds, frame_);
    }, [](PMPathView& canvas, const ns::IndexPath& at, const IndexPaths& sorted) {
        if (auto scene = dynamic_cast<KMPathView*>(&canvas))
            scene->unconvertGrouoEffectLayerAtIndexPath(at, sorted);
    });
}

void KMPathView::unconvertGrouoEffectLayerAtIndexPath(const ns::IndexPath& path, const std::optional<IndexPaths>& targets) {
    auto effect = std::dynamic_pointer_cast<ZVPathGroup>(pathContainerOfIndexPath(path));
    if (!effect || effect->layerType() != ZVLayerKindEffect)
        return;
    // The paths the children have after the effect layer is dissolved are kept, because the undo
    // must gather those same children again.
    const IndexPaths childPaths = dissolvePathContainer(path, targets).first;
    std::shared_ptr<PMPathGroup> container = effect;
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), childPaths, container] {
        if (auto canvas = std::dynamic_pointer_cast<KMPathView>(weak.lock())) {
            // The convert has no parameter for an existing effect layer, so it is passed through
            // the thread's slot, set just before the call. The closure's own reference keeps the
            // dissolved layer alive until then.
            tlsReusedEffect = container;
            canvas->convertToGroupEffectFromIndexPaths(childPaths, std::nullopt, false);
            tlsReusedEffect.reset();
        }
    });
}

// Needs exactly one selected layer with a parent. A shape becomes a mask and a mask becomes a
// shape again, so using the command twice switches back.
void KMPathView::useAsMask() {
    const GroupList selected = selectedPathContainers();
    if (selected.size() != 1)
        return;
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(selected.front());
    std::shared_ptr<PMPathGroup> parent = layer ? layer->parent() : nullptr;
    if (!parent)
        return;
    // Other masks under the same parent are turned back into shapes before the layer itself
    // changes, so two siblings do not end up as masks together.
    for (const auto& sibling : parent->children())
        if (auto other = std::dynamic_pointer_cast<ZVPathGroup>(sibling);
            other && other != layer && other->layerType() == ZVLayerKindMask)
            other->changeLayerTypeTo(ZVLayerKindShape, ns::Value());
    if (layer->layerType() == ZVLayerKindShape)
        layer->changeLayerTypeTo(ZVLayerKindMask, ns::Value());
    else if (layer->layerType() == ZVLayerKindMask)
        layer->changeLayerTypeTo(ZVLayerKindShape, ns::Value());
    setNeedsDisplay(true);
}
