// A layer changing its kind after it was made: text to a shape (its glyph outline) or to an
// effect layer of glyph shapes, a shape to its parent's mask and back, a basic layer to a view
// layer and back (its timelines carried to the other kind's key paths), an empty group to a
// basic layer. The conversions that keep the layer's content register their inverse as one
// undo step; the canvas selection is the same before and after.
#include "layers/ZVPathGroup.h"

#include "pathmodel/PMBezierElement.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoManager.h"

namespace {

// The key paths a view layer animates.
bool viewAnimates(const QString& keyPath) {
    return ZVPathGroup::UIViewAnimatableProperties().contains(keyPath);
}

const std::vector<std::pair<QString, QString>>& layerToViewKeys() {
    static const std::vector<std::pair<QString, QString>> kKeys = {
        {QStringLiteral("position"), QStringLiteral("center")},
        {QStringLiteral("opacity"), QStringLiteral("alpha")},
        {QStringLiteral("fillColor"), QStringLiteral("backgroundColor")}};
    return kKeys;
}

std::vector<std::pair<QString, QString>> viewToLayerKeys() {
    std::vector<std::pair<QString, QString>> back;
    for (const auto& [from, to] : layerToViewKeys())
        back.emplace_back(to, from);
    return back;
}

constexpr double kEmptyGroupSide = 50;

} // namespace

// The inspector's switch (reached through key-value coding). Setting what the layer already
// is changes nothing, so a binding that pushes the same value leaves nothing to undo. The
// basic/view conversions register their own inverse; from any other kind the kind alone
// changes, and undo stores the old kind back, so there is always exactly one undo step.
void ZVPathGroup::setLayerTypeIsCALayer(bool isLayer) {
    if (isLayer == layerTypeIsCALayer())
        return;
    const std::int32_t from = layerType_;
    if (from != ZVLayerKindBasic && from != ZVLayerKindView)
        if (std::shared_ptr<ns::UndoManager> undo = undoManager())
            undo->registerUndo(selfLayer(),
                               [from](ZVPathGroup& g) { g.changeLayerTypeTo(from, ns::Value()); });
    changeLayerTypeTo(isLayer ? ZVLayerKindBasic : ZVLayerKindView, ns::Value());
    tellDelegatePathAttributesDidUpdateWithType(0);
}

void ZVPathGroup::registerInverseConversion(std::int32_t back) {
    if (std::shared_ptr<ns::UndoManager> undo = undoManager())
        undo->registerUndo(selfLayer(), [back](ZVPathGroup& g) { g.changeLayerTypeTo(back, ns::Value()); });
}

std::shared_ptr<ca::Layer> ZVPathGroup::dropLiveLayer() {
    std::shared_ptr<ca::Layer> old = layer_;
    layer_.reset();
    maskLayer_.reset();
    return old;
}

void ZVPathGroup::installFreshLiveLayer(const std::shared_ptr<ca::Layer>& old) {
    std::shared_ptr<ca::Layer> fresh = layer();
    if (!old || !fresh || old == fresh)
        return;
    // The children's live layers move over with their order.
    const std::vector<std::shared_ptr<ca::Layer>> below = old->sublayers();
    for (const auto& sub : below)
        if (sub != fresh->mask())
            fresh->addSublayer(sub);
    if (std::shared_ptr<ca::Layer> up = old->superlayer())
        up->replaceSublayer(old.get(), fresh);
}

void ZVPathGroup::placeLiveLayerAmongSiblings() {
    std::shared_ptr<ZVPathGroup> up = parentLayer();
    std::shared_ptr<ca::Layer> parentLive = up ? up->layer() : nullptr;
    std::shared_ptr<ca::Layer> live = layer();
    if (!parentLive || !live)
        return;
    const GroupList& siblings = up->children();
    if (siblings.size() == 1) {
        parentLive->addSublayer(live);
        return;
    }
    // Above the nearest lower sibling whose live layer is a sublayer: a mask sibling's live
    // layer is its parent's mask, which nothing can be placed above.
    const std::size_t index = itemIndexInParent();
    for (std::size_t j = std::min(index, siblings.size()); j-- > 0;) {
        auto below = std::dynamic_pointer_cast<ZVPathGroup>(siblings[j]);
        std::shared_ptr<ca::Layer> belowLive = below ? below->existingLayer() : nullptr;
        if (belowLive && belowLive->superlayer() == parentLive) {
            parentLive->insertSublayerAbove(live, belowLive.get());
            return;
        }
    }
    parentLive->insertSublayer(live, 0);
}

void ZVPathGroup::changeLayerTypeTo(std::int32_t kind, const ns::Value& object) {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(view);
    const std::vector<ns::IndexPath> keptSelection = canvas ? canvas->selectedIndexPaths() : std::vector<ns::IndexPath>{};
    if (canvas && canvas->selectedPathContainer().get() == this)
        canvas->setSelectedIndexPaths({});
    const std::int32_t from = layerType_;
    ns::Dictionary info;
    if (canvas) {
        info.insert({QStringLiteral("pathView"), ns::Value(std::dynamic_pointer_cast<ns::Object>(view))});
        info.insert({QStringLiteral("fromType"), ns::Value(from)});
        info.insert({QStringLiteral("toType"), ns::Value(kind)});
    }
    auto postTypeChanged = [&] {
        ns::NotificationCenter::defaultCenter().postNotificationName(kZVLayerTypeChangedNotification,
                                                                      ns::Value(selfLayer()), info);
    };
    setGeneratedIconImage(nullptr);

    // The conversions that undo register their inverse and everything the change itself
    // registers (timelines removed with undo) as one step.
    std::shared_ptr<ns::UndoManager> undo = undoManager();
    struct Group {
        ns::UndoManager* undo;
        explicit Group(ns::UndoManager* u) : undo(u) {
            if (undo)
                undo->beginUndoGrouping();
        }
        ~Group() {
            if (undo)
                undo->endUndoGrouping();
        }
    } group(undo.get());
    const std::shared_ptr<cg::BezierPath> path = object.kind() == ns::ValueKind::Path ? object.toPath() : nullptr;
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    if (kind == ZVLayerKindShape && path) {
        setShapeType(PMShapeTypePath);
        layerType_ = ZVLayerKindShape;
        std::shared_ptr<ca::Layer> old = dropLiveLayer();
        changeBezierPathTo(*path);
        installFreshLiveLayer(old);
        updateLayerPath();
        postTypeChanged();
    } else if (from == ZVLayerKindText && kind == ZVLayerKindEffect && object.kind() == ns::ValueKind::Array) {
        const cg::Rect unrotated = bezierPathBoundsWithoutRotation();
        setShapeType(PMShapeTypeFrameOutlined);
        layerType_ = ZVLayerKindEffect;
        std::shared_ptr<ca::Layer> old = dropLiveLayer();
        changeBezierPathTo(cg::BezierPath::bezierPathWithRect(unrotated));
        installFreshLiveLayer(old);
        updateLayerPath();
        std::shared_ptr<PMPathViewModelInterface> model = pathViewModel();
        const cg::Rect reference = model ? model->frame() : cg::Rect{};
        const std::optional<ns::IndexPath> here = indexPath();
        std::size_t i = 0;
        for (const ns::Value& element : object.toArray()) {
            std::shared_ptr<cg::BezierPath> glyph = element.toPath();
            if (!glyph)
                continue;
            std::shared_ptr<ZVPathGroup> shape = pathWithBezierPath(*glyph, reference);
            if (canvas)
                canvas->setupInitialStateForPathContainer(shape);
            shape->setFillColor(fillColor());
            if (canvas && here)
                canvas->insertItemAtIndexPath(shape, here->indexPathByAddingIndex(i));
            else
                insertObject(shape, std::min(i, children().size()));
            shape->updateLayerPath();
            ++i;
        }
        postTypeChanged();
    } else if (from == ZVLayerKindText && kind == ZVLayerKindEffect) {
        layerType_ = ZVLayerKindEffect;
    } else if (from == ZVLayerKindBasic && kind == ZVLayerKindView) {
        registerInverseConversion(ZVLayerKindBasic);
        if (list)
            list->convertTimelineKeypaths(*this, layerToViewKeys(), viewAnimates);
        {
            ChangeAnnouncement announce = announceChange(QStringLiteral("layerTypeIsCALayer"));
            layerType_ = ZVLayerKindView;
        }
        ns::NotificationCenter::defaultCenter().postNotificationName(kZVNeedReloadKeypathNotification,
                                                                      ns::Value(selfLayer()));
        postTypeChanged();
    } else if (from == ZVLayerKindView && kind == ZVLayerKindBasic) {
        registerInverseConversion(ZVLayerKindView);
        if (list)
            list->convertTimelineKeypaths(*this, viewToLayerKeys(),
                                          [](const QString& k) { return k != QStringLiteral("frame"); });
        {
            ChangeAnnouncement announce = announceChange(QStringLiteral("layerTypeIsCALayer"));
            layerType_ = ZVLayerKindBasic;
        }
        ns::NotificationCenter::defaultCenter().postNotificationName(kZVNeedReloadKeypathNotification,
                                                                      ns::Value(selfLayer()));
    } else if (from == ZVLayerKindShape && kind == ZVLayerKindMask) {
        registerInverseConversion(ZVLayerKindShape);
        std::shared_ptr<ZVPathGroup> up = parentLayer();
        std::shared_ptr<ca::Layer> live = layer();
        if (live && up)
            if (std::shared_ptr<ca::Layer> parentLive = up->layer()) {
                live->removeFromSuperlayer();
                parentLive->setMask(live);
            }
        layerType_ = ZVLayerKindMask;
        setExtraSignString(QStringLiteral("M"));
    } else if (shapeType() == PMShapeTypeGroup && kind == ZVLayerKindBasic) {
        setShapeType(PMShapeTypePath);
        layerType_ = ZVLayerKindBasic;
        const cg::Point at = positionInGlobalFrame();
        changeBezierPathTo(cg::BezierPath::bezierPathWithRect({at.x, at.y, kEmptyGroupSide, kEmptyGroupSide}));
    } else if (from == ZVLayerKindMask && kind == ZVLayerKindShape) {
        registerInverseConversion(ZVLayerKindMask);
        std::shared_ptr<ZVPathGroup> up = parentLayer();
        if (std::shared_ptr<ca::Layer> parentLive = up ? up->existingLayer() : nullptr)
            if (parentLive->mask() == layer_)
                parentLive->setMask(nullptr);
        placeLiveLayerAmongSiblings();
        layerType_ = ZVLayerKindShape;
        updateLayerPath();
        setExtraSignString(QString());
    } else {
        layerType_ = static_cast<ZVLayerKind>(kind);
    }

    setIcon(generateIconImage());
    if (canvas)
        canvas->setSelectedIndexPaths(keptSelection);
}

void ZVPathGroup::changeBezierPathTo(const std::optional<cg::BezierPath>& path) {
    const bool animated =
        currentKeyTime() > 0 && (hasAnimationKeypath(QStringLiteral("path")) || hasAnimationKeypath(QStringLiteral("transform")) ||
                                 hasAnimationKeypath(QStringLiteral("position")));
    if (!animated) {
        PMPathGroup::changeBezierPathTo(path);
        return;
    }
    // Only the animated state changes: the model keeps the path the timeline starts from.
    if (std::shared_ptr<PMPathViewModelInterface> model = pathViewModel())
        model->setSelectedBezierElement(nullptr);
    startModifyingBatchControlPoints();
    presentationBezierElements_ = path ? bezierElementsFromBezierPath(*path) : ElementList{};
    prevAccesedCurrentTimeByPresentationBezierElements_ = currentKeyTime();
    needUpdatePresentationElements_ = false;
    updateLayerPath();
    endModifyingBatchControlPoints();
    _setNeedUpdateBezierPath();
    saveCurrentPointAttributes();
}
