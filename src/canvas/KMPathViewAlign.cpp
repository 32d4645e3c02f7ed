// KMPathView: the alignment family. Two or more selected layers line up on a reference the
// modifiers of the event that chose the command pick: Command, the extreme of the whole
// selection; Control, the last selected layer (visited last to first); otherwise the first
// selected layer. Option makes the centring commands use the key layer's anchor point. Each
// command is one named undo step and brings the handles back 0.1 s later.
#include "canvas/KMPathView.h"

#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/Event.h"

#include <algorithm>

namespace {

enum class AlignEdge { Left, Right, Bottom, Top, MidX, MidY, Centre };

const char* alignActionName(AlignEdge edge) {
    switch (edge) {
    case AlignEdge::Left: return "Align Left";
    case AlignEdge::Right: return "Align Right";
    case AlignEdge::Bottom: return "Align Bottom";
    case AlignEdge::Top: return "Align Top";
    case AlignEdge::MidX: return "Align Middle X";
    case AlignEdge::MidY: return "Align Middle Y";
    case AlignEdge::Centre: return "Align Center";
    }
    return "";
}

cg::Point anchorOf(const PMPathGroup& layer) {
    const auto* scene = dynamic_cast<const ZVPathGroup*>(&layer);
    return scene ? scene->anchorPoint() : cg::Point{0.5, 0.5};
}

// A layer's anchor point in canvas coordinates: a scene layer's presented anchor, else the
// anchor fraction of its bounds.
cg::Point anchorInCanvas(const PMPathGroup& layer, cg::Rect bounds) {
    if (const auto* scene = dynamic_cast<const ZVPathGroup*>(&layer))
        return scene->presentationAnchorPoint();
    return PMPathView::posFromRect(bounds, anchorOf(layer));
}

} // namespace

void KMPathView::alignSelectedPathContainers(int edgeCode, std::uint64_t modifiers) {
    const auto edge = static_cast<AlignEdge>(edgeCode);
    GroupList layers = selectedPathContainers();
    if (selectedIndexPathCount() < 2 || layers.size() < 2)
        return;
    const bool command = modifiers & ui::kCommandKeyMask;
    const bool control = modifiers & ui::kControlKeyMask;
    const bool option = modifiers & ui::kAlternateKeyMask;
    if (!command && control)
        std::reverse(layers.begin(), layers.end());
    const std::shared_ptr<PMPathGroup> key = layers.front();
    const cg::Rect keyBounds = key->bezierPathBounds();
    cg::Rect all = keyBounds;
    for (const auto& layer : layers)
        all = cg::rectUnion(all, layer->bezierPathBounds());

    // Presented frames are measured and moved as they are.
    disableUseScaleTransformWhenAddPosition();
    undoManager_->beginUndoGrouping();
    for (const auto& layer : layers) {
        const cg::Rect b = layer->bezierPathBounds();
        switch (edge) {
        case AlignEdge::Left:
            layer->setXPos(layer->xPos() + (command ? cg::rectGetMinX(all) : cg::rectGetMinX(keyBounds)) - cg::rectGetMinX(b));
            break;
        case AlignEdge::Right:
            layer->setXPos(layer->xPos() + (command ? cg::rectGetMaxX(all) : cg::rectGetMaxX(keyBounds)) - cg::rectGetMaxX(b));
            break;
        case AlignEdge::Bottom:
            layer->setYPos(layer->yPos() + (command ? cg::rectGetMinY(all) : cg::rectGetMinY(keyBounds)) - cg::rectGetMinY(b));
            break;
        case AlignEdge::Top:
            layer->setYPos(layer->yPos() + (command ? cg::rectGetMaxY(all) : cg::rectGetMaxY(keyBounds)) - cg::rectGetMaxY(b));
            break;
        case AlignEdge::MidX: {
            if (command) {
                layer->setXPos(layer->xPos() + cg::rectGetMidX(all) - cg::rectGetMidX(b));
                break;
            }
            if (layer == key)
                break;
            const double target = option ? posFromRect(keyBounds, anchorOf(*key)).x : cg::rectGetMidX(keyBounds);
            const double own = option ? posFromRect(b, anchorOf(*layer)).x : cg::rectGetMidX(b);
            layer->setXPos(layer->xPos() + target - own);
            break;
        }
        case AlignEdge::MidY: {
            if (command) {
                layer->setYPos(layer->yPos() + cg::rectGetMidY(all) - cg::rectGetMidY(b));
                break;
            }
            if (layer == key)
                break;
            const double target = option ? posFromRect(keyBounds, anchorOf(*key)).y : cg::rectGetMidY(keyBounds);
            const double own = option ? posFromRect(b, anchorOf(*layer)).y : cg::rectGetMidY(b);
            layer->setYPos(layer->yPos() + target - own);
            break;
        }
        case AlignEdge::Centre: {
            if (layer == key)
                break;
            // With Option the anchor points meet where they are drawn: a turned layer's anchor
            // is not its anchor fraction of the turned bounds.
            const cg::Point target = option ? anchorInCanvas(*key, keyBounds)
                                            : cg::Point{cg::rectGetMidX(keyBounds), cg::rectGetMidY(keyBounds)};
            const cg::Point own = option ? anchorInCanvas(*layer, b) : cg::Point{cg::rectGetMidX(b), cg::rectGetMidY(b)};
            layer->setPositionForUndoManager({layer->xPos() + target.x - own.x, layer->yPos() + target.y - own.y});
            break;
        }
        }
    }
    undoManager_->setActionName(QString::fromLatin1(alignActionName(edge)));
    undoManager_->endUndoGrouping();
    enableUseScaleTransformWhenAddPosition();
    updateSelectionBoundsForSelectedPathContainers();
    hideThenShowPathHandleAfterDelay();
}
