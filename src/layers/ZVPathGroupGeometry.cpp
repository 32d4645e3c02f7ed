// The scene layer's contents, mask and geometry setters, the inspector's position and frame,
// the interactive-rotation hooks and the layer-list icon.
#include "layers/ZVPathGroup.h"

#include "layers/ZVHeldLayerMoves.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <cmath>
#include <limits>

namespace {

bool showsContents(ZVLayerKind kind) {
    return kind == ZVLayerKindBasic || kind == ZVLayerKindShape || kind == ZVLayerKindText || kind == ZVLayerKindView ||
           kind == ZVLayerKindPlain;
}

bool isFinitePoint(cg::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

std::shared_ptr<cg::Image> namedImage(const char* name) {
    std::optional<cg::Image> image = cg::Image::imageNamed(QString::fromLatin1(name));
    return image ? std::make_shared<cg::Image>(*image) : nullptr;
}

const QString kUpdateParentGroupBoundsSelector = QStringLiteral("updateParentGroupBounds");
constexpr double kParentBoundsDelay = 0.2;
// A playhead this close to the end of a "position" timeline counts as at its end.
constexpr double kTimelineEndTolerance = 0.0001;
constexpr double kIconSide = 24;

} // namespace

std::shared_ptr<ZVPathGroup> ZVPathGroup::parentLayer() const { return std::dynamic_pointer_cast<ZVPathGroup>(parent()); }

std::shared_ptr<ZVAnimationListInterface> ZVPathGroup::animationList() const {
    if (std::shared_ptr<PMPathViewInterface> view = pathView())
        return std::dynamic_pointer_cast<ZVAnimationListInterface>(view->animationListController());
    return nullptr;
}

void ZVPathGroup::placeAnchorPoint(cg::Point p) {
    anchorPoint_ = p;
    if (std::shared_ptr<ca::Layer> live = layer())
        live->setAnchorPoint(p);
}

// ---- Contents ----

void ZVPathGroup::setContentsImage(const std::shared_ptr<cg::Image>& image) {
    PMPathGroup::setContentsImage(image);
    if (!showsContents(layerType_))
        return;
    if (std::shared_ptr<ca::Layer> live = layer())
        live->setContents(image);
    if (layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindView) {
        setIcon(image);
        valueChangedForKeyType(11);
    }
}

void ZVPathGroup::updateContentsRect() {
    if (!showsContents(layerType_))
        return;
    if (std::shared_ptr<ca::Layer> live = layer())
        live->setContentsCenter(contentsCenter());
}

void ZVPathGroup::setContentsGravity(PMContentsGravity gravity) {
    PMPathGroup::setContentsGravity(gravity);
    if (!showsContents(layerType_))
        return;
    if (std::optional<QString> name = gravityFromContentsGravity(gravity))
        if (std::shared_ptr<ca::Layer> live = layer())
            live->setContentsGravity(*name);
}

// ---- Mask ----

void ZVPathGroup::setInvertMask(bool invert) {
    {
        ChangeAnnouncement announce = announceChange(QStringLiteral("invertMask"));
        if (invert == invertMask_)
            return;
        if (std::shared_ptr<ns::UndoManager> undo = undoManager())
            undo->registerUndoSetter(selfLayer(), &ZVPathGroup::setInvertMask, invertMask_);
        invertMask_ = invert;
    }
    updateInverseMask();
    if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView()))
        services->updateCodeText();
}

void ZVPathGroup::updateInverseMask() {
    if (layerType_ != ZVLayerKindMask)
        return;
    auto mask = std::dynamic_pointer_cast<ca::ShapeLayer>(layer());
    if (!mask)
        return;
    // Built from the plain path kept at fitting, so inverting twice never nests a second frame.
    const std::optional<cg::BezierPath> plain =
        originalMaskPath_ ? originalMaskPath_ : (mask->path() ? std::optional<cg::BezierPath>(*mask->path()) : std::nullopt);
    if (!invertMask_) {
        mask->setFillRule(ca::kFillRuleNonZero);
        mask->setPath(plain ? std::make_shared<cg::BezierPath>(*plain) : nullptr);
        return;
    }
    std::shared_ptr<ZVPathGroup> up = parentLayer();
    std::shared_ptr<ca::Layer> parentLive = up ? up->layer() : nullptr;
    if (!parentLive || !plain)
        return;
    mask->setFillRule(ca::kFillRuleEvenOdd);
    mask->setPath(std::make_shared<cg::BezierPath>(invertedMaskPath(parentLive->bounds(), *plain)));
}

// ---- Shapes rebuilt by the base ----

void ZVPathGroup::setPolygonSideCount(std::int64_t count) {
    const cg::Point anchor = anchorPoint_;
    {
        ZVActionsDisabled noActions;
        placeAnchorPoint({0, 0});
        PMPathGroup::setPolygonSideCount(count);
        placeAnchorPoint(anchor);
    }
    updateLayerPath();
}

void ZVPathGroup::updateCirclePathChanged() {
    PMPathGroup::updateCirclePathChanged();
    updateLayerPath();
}

// ---- Position and frame ----

cg::Point ZVPathGroup::positionInGlobalFrame() const {
    if (layerType_ == ZVLayerKindView)
        return PMPathGroup::positionInGlobalFrame();
    const cg::BezierPath path = bezierPath();
    if (path.isEmpty())
        return {0, 0};
    const cg::Rect b = cg::rectStandardize(path.bounds());
    const double x = b.origin.x + b.size.width * anchorPoint_.x;
    double y = b.origin.y + b.size.height * anchorPoint_.y;
    if (codeType() == ZVCodeTypeIOS)
        y -= b.size.height;
    return {x, y};
}

void ZVPathGroup::setPositionInGlobalFrame(cg::Point p) {
    if (!isFinitePoint(p))
        return;
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    const std::optional<ZVAnimationListInterface::TimelineSpan> span =
        list ? list->timelineSpan(*this, QStringLiteral("position")) : std::nullopt;
    if (!span || list->currentTime() < span->toTime - kTimelineEndTolerance) {
        PMPathGroup::setPositionInGlobalFrame(p);
        return;
    }
    ChangeAnnouncement announce = announceChange(QStringLiteral("positionInGlobalFrame"));
    const cg::Point here = positionInGlobalFrame();
    moveFreely({p.x - here.x, p.y - here.y});
}

cg::Point ZVPathGroup::moveFreely(cg::Point d) {
    const bool carried = hasTransformOrParentPositionAnimKeypath();
    {
        ZVActionsDisabled noActions;
        if (carried) {
            // Inside a scaled animated parent a canvas distance is a smaller or larger one here.
            std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView());
            if (services && services->isUseScaleTransformWhenAddPositionEnabled()) {
                const cg::Size scale = totalScalePresentationTransform();
                if (scale.width != 0 && scale.height != 0 && std::isfinite(scale.width) && std::isfinite(scale.height))
                    d = {d.x / scale.width, d.y / scale.height};
            }
        }
        PMPathGroup::addPositionDisplacement(d);
        if (std::shared_ptr<ca::Layer> live = layer()) {
            const cg::Point at = live->position();
            live->setPosition({at.x + d.x, at.y + d.y});
        }
        std::shared_ptr<ZVPathGroup> up = parentLayer();
        if (!carried && up && (up->layerType() == ZVLayerKindEffect || up->shapeType() == PMShapeTypeGroup))
            up->scheduleParentGroupBoundsUpdate();
    }
    valueChangedForKeyType(0);
    if (!ZVHeldLayerMoves::defer(*this, d))
        for (const auto& child : childLayers())
            child->addPositionDisplacementBySuperlayer(d);
    return d;
}

void ZVPathGroup::scheduleParentGroupBoundsUpdate() {
    // One bounds update after a burst of moves.
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(this, kUpdateParentGroupBoundsSelector, ns::Value());
    std::weak_ptr<ZVPathGroup> weak = selfLayer();
    loop.perform(this, kUpdateParentGroupBoundsSelector, ns::Value(), kParentBoundsDelay, [weak] {
        if (std::shared_ptr<ZVPathGroup> g = weak.lock())
            g->updateParentGroupBounds();
    });
}

void ZVPathGroup::addPositionDisplacementBySuperlayer(cg::Point d) {
    PMPathGroup::addPositionDisplacement(d);
    if (ZVHeldLayerMoves::defer(*this, d))
        return;
    for (const std::shared_ptr<PMPathGroup>& child : children())
        if (auto layerChild = std::dynamic_pointer_cast<ZVPathGroup>(child))
            layerChild->addPositionDisplacementBySuperlayer(d);
}

double ZVPathGroup::width() const { return unrotatedSize().width; }

double ZVPathGroup::height() const { return unrotatedSize().height; }

cg::Size ZVPathGroup::unrotatedSize() const { return bezierPathBoundsWithoutRotation().size; }

double ZVPathGroup::yAnchorPointInvertIfIOS() const {
    return codeType() == ZVCodeTypeIOS ? 1 - anchorPoint_.y : anchorPoint_.y;
}

cg::Rect ZVPathGroup::pathFrameInGlobalFrame() const {
    const cg::Point at = positionInGlobalFrame();
    const double w = width(), h = height();
    return {{at.x - xAnchorPoint() * w, at.y - yAnchorPointInvertIfIOS() * h}, {w, h}};
}

void ZVPathGroup::setPathFrameInGlobalFrame(cg::Rect r) {
    ChangeAnnouncement announce = announceChange(QStringLiteral("pathFrameInGlobalFrame"));
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
        !std::isfinite(r.size.height))
        return;
    if (shapeType() == PMShapeTypeRoundedRect)
        _alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(r);
    else
        restoreControlPointFromPointAttributesForFrame(r);
    if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView()))
        services->hideThenShowPathHandleAfterDelay();
}

// ---- Interactive rotation ----

cg::Point ZVPathGroup::rotationPoint() const {
    const cg::Rect b = cg::rectStandardize(bezierPathBoundsWithoutRotation());
    return {b.origin.x + xAnchorPoint() * b.size.width, b.origin.y + yAnchorPoint() * b.size.height};
}

void ZVPathGroup::tempSaveRotationPoint() {
    storedRotationPoint_ = rotationPoint();
    tempSaveRotationPoint_ = true;
    for (const std::shared_ptr<PMPathGroup>& child : children())
        if (child)
            child->tempSaveRotationPoint();
}

void ZVPathGroup::endSaveRotationPoint() { tempSaveRotationPoint_ = false; }

void ZVPathGroup::tempSavePresentationBezierPath() { tempPresentationBezierPath_ = presentationBezierPathWithTransform(); }

void ZVPathGroup::endSavePresentationBezierPath() { tempPresentationBezierPath_.reset(); }

// ---- Layer-list icon ----

std::shared_ptr<cg::Image> ZVPathGroup::generateIconImage() {
    // The base drawing may refit the points into the icon only while no animated geometry is
    // shown at the playhead.
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    if (list && list->playingAnimation()) {
        setCannotRestoreFrameForIcon(true);
    } else {
        double earliest = std::numeric_limits<double>::infinity();
        if (list)
            for (const char* key : {"transform", "position", "path"})
                if (auto span = list->timelineSpan(*this, QString::fromLatin1(key)))
                    earliest = std::min(earliest, span->fromTime);
        const double playhead = list ? list->currentTime() : 0;
        if (!std::isfinite(earliest) || !(playhead > earliest))
            setCannotRestoreFrameForIcon(false);
        else
            setCannotRestoreFrameForIcon(objectReadyToBeModified() && layerType_ != ZVLayerKindEffect);
    }

    auto cachedOr = [&](const char* stock) {
        if (const std::shared_ptr<cg::Image>& cached = generatedIconImage())
            return cached;
        return namedImage(stock);
    };
    switch (layerType_) {
    case ZVLayerKindEffect:
        return cachedOr("effect3");
    case ZVLayerKindEmitter:
        return cachedOr("emitter3");
    case ZVLayerKindReplicator:
        return cachedOr("replicator3");
    case ZVLayerKindTransform:
        // It draws nothing of its own, only the layers it holds.
        return cachedOr("folder");
    default:
        break;
    }
    if (shapeType() == PMShapeTypeGroup) {
        if (!generatedIconImage())
            setGeneratedIconImage(namedImage("folder"));
        return generatedIconImage();
    }
    if (layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindView) {
        if (contentsImage())
            return contentsImage();
        const cg::Color fill = fillColor(), border = borderColor();
        const cg::Rect square{{0, 0}, {kIconSide, kIconSide}};
        return std::make_shared<cg::Image>(cg::Image::imageWithSize({kIconSide, kIconSide}, false, [&](cg::GraphicsContext& c) {
            c.setFillColor(fill);
            c.fillRect(square);
            c.setStrokeColor(border);
            c.strokeRect(square);
        }));
    }
    return PMPathGroup::generateIconImage();
}
