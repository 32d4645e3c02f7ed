#pragma once
// ZVPathGroup: the scene layer. A path group (shape, style, children, text, contents image)
// that is also one live layer of a generated scene: it has a layer kind, builds its live
// layer on first request (once it is safe to: not while the base class initialises), keeps a
// stable unique identifier ("p" + UUID) by which timelines, bindings and masks refer to it,
// and gives itself the variable and animation names the code generator writes.
//
// Kinds and the anchor point are stored directly (no undo, no notice); the kind changes only
// through the factories, decoding and kind conversion. Every factory ends with the layer safe
// to build; the factories of the base class, sent here (`pathRectWithFrame<ZVPathGroup>`),
// pass through this class's pathWithBezierPath and so make shape layers.
#include "layers/ZVCanvasServices.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Geometry.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ca {
class Animation;
class Layer;
class ShapeLayer;
class ReplicatorLayer;
class EmitterLayer;
class EmitterCell;
class GradientLayer;
class TextLayer;
} // namespace ca
class ZV3DTransform;
class ZVGradientHolder;
class ZVShadowHolder;
class ZVWReplicator;
class ZVWEmitter;
class ZVEmitterCell;

enum ZVLayerKind : std::int32_t {
    ZVLayerKindBasic = 0,
    ZVLayerKindShape = 1,
    ZVLayerKindText = 2,
    ZVLayerKindReplicator = 3,
    ZVLayerKindEmitter = 4,
    ZVLayerKindTransform = 5,
    ZVLayerKindEffect = 6,
    ZVLayerKindView = 7,
    ZVLayerKindDrawable = 8,
    ZVLayerKindPlain = 9,
    ZVLayerKindMask = 10,
};

// The background blur filter: 0 none, 1 Gaussian, 2 motion, 3 zoom.
enum ZVLayerFilterType : std::int32_t {
    ZVLayerFilterNone = 0,
    ZVLayerFilterGaussian = 1,
    ZVLayerFilterMotion = 2,
    ZVLayerFilterZoom = 3,
};

class ZVPathGroup : public PMPathGroup {
    NS_DECLARE_CLASS(ZVPathGroup)
public:
    // Plain construction (the unarchiver's); `init()` is the designer's new layer.
    ZVPathGroup();
    ~ZVPathGroup() override;

    // ================= Creation =================
    // `init`: the base initialisation (running commonInit), then safe to build: kind 0,
    // anchor (0, 0), fill opacity 1.
    static std::shared_ptr<ZVPathGroup> init();
    void commonInit() override;
    // A shape layer (kind 1) of the path: anchor (0.5, 0.5), fill opacity 1, safe to build.
    static std::shared_ptr<ZVPathGroup> pathWithBezierPath(const cg::BezierPath& path, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathTextWithText(const QString& text, cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathWithBasicLayerFrame(cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathWithEffectLayerFrame(cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathWithDrawableLayerFrame(cg::Rect frame);
    static std::shared_ptr<ZVPathGroup> pathWithUIViewLayerFrame(cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathWithReplicatorLayerFrame(cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathWithEmitterLayerFrame(cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> pathWithTransformLayer();
    // A transform layer with a frame of its own (the add-layer tool draws it): the frame is
    // its path, so it is placed, moved and saved as the other kinds are.
    static std::shared_ptr<ZVPathGroup> pathWithTransformLayerFrame(cg::Rect frame, cg::Rect referenceFrame);
    static std::shared_ptr<ZVPathGroup> makeRect();
    static std::shared_ptr<ZVPathGroup> makeOval();
    // A scene layer (tree) made from a plain path group (tree): shapes become shape layers,
    // text a text layer, groups basic layers holding their converted children.
    static std::shared_ptr<ZVPathGroup> pathGroupFromPMPathGroup(const PMPathGroup& source);

    // ================= Kind and flags =================
    ZVLayerKind layerType() const { return layerType_; }
    // The description word of a kind ("Shape Layer" …); empty for kinds without one.
    static QString descriptionWordForKind(std::int32_t kind);
    // The default name base of a kind ("aLayer", "replicator" …); empty where the base class names it.
    static QString defaultNameBaseForKind(std::int32_t kind);
    bool safeToInitLayer() const { return safeToInitLayer_; }
    void _setSafeToInitLayer(bool safe) override { safeToInitLayer_ = safe; }

    // ================= Names =================
    // Nil (empty) while not safe to build; else the stored name, or one made once (Names).
    QString name() const override;
    // The name in camel case ("my layer" → "myLayer") as a valid identifier.
    QString varMethodName() const;
    QString animationName();
    void setAnimationName(const QString& v) { animationName_ = v; }
    QString animationNameAppropriatelyIfOneKeyframe() { return animationName(); }
    QString parentEffectAnimationName();
    void setParentEffectAnimationName(const QString& v) { parentEffectAnimationName_ = v; }
    QString gradientAnimationName() const;
    void setGradientAnimationName(const QString& v) { gradientAnimationName_ = v; }
    QString maskAnimationName() const;
    void setMaskAnimationName(const QString& v) { maskAnimationName_ = v; }
    QString gradientVarName() const;
    QString maskLayerVarName() const;
    QString description() const;

    // ================= Identity =================
    // "p" followed by a UUID, made and stored on first request.
    QString uniqueIdentifier();
    void setUniqueIdentifier(const QString& v) { uniqueIdentifier_ = v; }
    const QString& prevUniqueIdentifier() const { return prevUniqueIdentifier_; }
    const QString& previousUniqueIdentifier() const { return prevUniqueIdentifier_; }
    const QString& copiedPathViewUniqueId() const { return copiedPathViewUniqueId_; }
    // This layer only: the identifier (made first when missing) becomes the previous one and
    // the next request makes a new one.
    void _resetUniqueIdentifier();
    // This layer and every layer below it drop their identifiers; previous ones stay.
    void _recursiveResetUniqueIdentifier() override;
    // Migration of old documents: this layer as _resetUniqueIdentifier, the layers below it
    // as _recursiveResetUniqueIdentifier.
    void _recursiveResetUniqueIdentifierAndSavePrevIdentifier();
    // A copy through the archive whose every layer gets a fresh identifier, remembering its
    // source's as the previous one and the source canvas (resetUniqueIdForCopyingForPathGroup).
    std::shared_ptr<ns::Object> copy() const override;
    // Works on `copied` (and, in order, its children), whatever the receiver: a fresh
    // identifier to come, the old one kept as previous, the canvas's id (empty for none).
    static void resetUniqueIdForCopyingForPathGroup(ZVPathGroup& copied,
                                                    const std::shared_ptr<PMPathViewInterface>& canvas);

    // ================= Children (ZVPathGroupIdentity.cpp) =================
    // The tree operations keep the children's live layers under this layer's live layer in
    // the children's order (a mask child's as its mask). No undo and no timelines: the canvas
    // does both around them.
    void addChild(const std::shared_ptr<PMPathGroup>& child) override;
    void moveObject(const std::shared_ptr<PMPathGroup>& child, std::size_t index) override;
    void removeAllChildren() override;
    // Nothing for a layer that is not a child.
    void removeChild(const std::shared_ptr<PMPathGroup>& child) override;
    // Nothing for an index past the end.
    void removeObjectFromChildrenAtIndex(std::size_t index) override;
    // Path edits that keep the live path in step.
    void deleteControlPointAtControlPointIndexes(const ns::IndexSet& indexes, bool closePath) override;
    void insertBezierElements(const ElementList& elements, const std::vector<std::size_t>& positions,
                              bool changeBack, PMBezierElementKind kind) override;

    // ================= Animatable key paths (ZVPathGroupKeypaths.cpp) =================
    // The key paths the layer offers for timelines, in menu order ("-" a separator): by kind,
    // fill type and blur; an effect layer offers its first child's under its own head.
    QStringList layerAnimatableProperties() const;
    // With a gradient fill: "fillColor" dropped and "gradient" appended; else unchanged.
    QStringList refixLayerAnimatableProperties(QStringList keyPaths) const;
    // The shape keys; without "fillColor" when the first child has a gradient fill.
    QStringList effectLayerAnimatableProperties() const;
    static QStringList replicatorLayerAnimatableProperties();
    static QStringList UIViewAnimatableProperties();
    static QStringList CALayerAnimatableProperties();
    static QStringList shapeLayerAnimatableProperties();
    static QStringList emitterLayerAnimatableProperties();
    static QStringList emitterCellAnimatableProperties();
    // The blur entries of a filter type (none for no filter and unknown types).
    static QStringList blurKeypathsForFilterType(std::int32_t type);
    // The key path of what a setter reported (valueChangedForKeyType) on a layer of `kind`;
    // empty for key types that name no key path.
    static QString keypathStringFromKeyType(int keyType, std::int32_t kind);
    // `r` mirrored top to bottom inside `f`.
    static cg::Rect flipRect(cg::Rect r, cg::Rect f);
    // The canvas's keyframe mode.
    bool isKeyFrameMode() const;
    // The animation list recomputes its total duration 0.1 s after the last request.
    void updateTotalDuration();
    // Writes the value of one keytime of a timeline's attribute.
    void changeValueForKeyframeAttribute(ZVLayerKeyframeTrack& attribute, std::int64_t index,
                                         const ns::Value& value);

    // ================= Menu, masks, anchor and bindings (ZVPathGroupMenu.cpp) =================
    // Text layers: the conversions, a separator and the two copy-code entries, each a
    // dictionary with "name" and "selector"; every other kind none.
    std::optional<ns::Array> menuTitles() const override;
    QString copyUILabelTitle() const;
    QString copyUITextViewTitle() const;
    // Basic and view layers: the named layer of the canvas masks this one when it is a shape
    // layer; an unknown name clears the mask; another kind leaves the mask as it was.
    void setMaskName(const QString& name) override;
    void setPathMaskPosition(std::int32_t position) override;
    void setResizeMaskPathToFrame(bool resize) override;
    void updateMaskPath() {}
    void setupMaskLayer() {}
    // No layer stands for the mask path: masks are found by identifier (maskUniqueIdentifier).
    std::shared_ptr<ZVPathGroup> maskPathPathGroup(std::shared_ptr<ns::Object>* /*found*/) const {
        return nullptr;
    }
    // Where a box of `pathBounds`'s size sits inside the live layer's bounds for a gravity
    // (0 centre, 1 top … 8 bottom-right; y down for iOS); (0, 0) for other gravities.
    cg::Point maskOffsetForGravity(std::int32_t gravity, cg::Rect pathBounds, bool forIOS) const;
    void savePreviousAnchorPoint() { prevAnchorPoint_ = anchorPoint_; }
    void restorePreviousAnchorPoint() { setAnchorPoint(prevAnchorPoint_); }
    cg::Point prevAnchorPoint() const { return prevAnchorPoint_; }
    // A binding dropped on the layer (its "bindType" and "object"): recorded once; a colour
    // binding (type 1) fills the layer with its colour.
    void handleBindingPropertySet(const std::shared_ptr<ns::Object>& property);

    // ================= Live layer =================
    // Built on the first request once safe to build (per kind, then the common tail).
    std::shared_ptr<ca::Layer> layer();
    void setLayer(const std::shared_ptr<ca::Layer>& layer) { layer_ = layer; }
    std::shared_ptr<ca::Layer> existingLayer() const { return layer_; }
    // Kinds 0 and 7: a shape layer the size of the live layer, made once; else the stored one.
    std::shared_ptr<ca::ShapeLayer> maskLayer();
    void setMaskLayer(const std::shared_ptr<ca::ShapeLayer>& v) { maskLayer_ = v; }
    // The live layer of a replicator or effect layer / of an emitter layer, else null.
    std::shared_ptr<ca::Layer> replicatorLayer();
    std::shared_ptr<ca::EmitterLayer> emitterLayer();
    std::shared_ptr<ZVWReplicator> replicator() const { return replicator_; }
    std::shared_ptr<ZVWEmitter> emitter() const { return emitter_; }
    std::shared_ptr<ZVEmitterCell> selectedEmitterCell() const { return selectedEmitterCell_; }
    // Fits the live layer to the model path (bounds at the origin, position at the anchor's
    // place; shape and mask kinds take the path), then every child in order. An empty path,
    // one without area or with non-finite bounds changes nothing and reaches no child.
    void updateLayerPath() override;
    void updateLayerPathOffSetBy(cg::Point offset);
    // Fits the live layer to `path` (the offset takes no part in the result).
    void updateLayerPathUsingBezierPath(const cg::BezierPath& path, cg::Point offset);
    // updateLayerPath(), answering whether the live layer took the path (and so the children
    // naming this layer as their parent were fitted too).
    bool updateLayerPathReportingFit();
    // After a move of this layer with the layers it holds: fits its own live layer, and of the
    // held layers only those whose live layers are not drawn inside it (the others moved with it).
    void updateMovedLayerPath();
    // Asks the canvas to recompute the selection bounds and redraw.
    void reshowBoundHandlesDelay();
    // The model path follows a frame that was set on the live layer.
    void updatePathGroupFrameFromLayer();
    std::shared_ptr<ca::Layer> tempCoderLayer() const { return tempCoderLayer_; }
    void setTempCoderLayer(const std::shared_ptr<ca::Layer>& v) { tempCoderLayer_ = v; }
    // The instance transform of a replicator or effect layer, made on first request.
    std::shared_ptr<ZV3DTransform> instanceTransform();
    void setInstanceTransform(const std::shared_ptr<ZV3DTransform>& v) { instanceTransform_ = v; }
    // The instance transform if made (what key paths through "instanceTransform" read).
    std::shared_ptr<ZV3DTransform> storedInstanceTransform() const { return instanceTransform_; }
    // The layer's own transform as components: a new value on every call, owned by this
    // layer, turned about z by the layer's rotation. Transform keyframes start from it.
    std::shared_ptr<ZV3DTransform> zvTransform();
    // The live replicator's instance transform as components: a new value on every call. A
    // layer without a replicator layer gives the identity, so nothing reading it collapses.
    std::shared_ptr<ZV3DTransform> zvInstanceTransform();
    // The mask layer's transform as components: a new value on every call (the identity for a
    // layer without a mask layer). Mask transform keyframes start from it.
    std::shared_ptr<ZV3DTransform> zvMaskTransform();

    // ================= Setters that reach the live layer =================
    // Each stores the model value (with undo), gives the live layer the matching property
    // inside a transaction with actions disabled, and asks for one preview refresh.
    // Non-finite numbers are refused: nothing changes.
    void setStrokeStart(double v) override;
    void setStrokeEnd(double v) override;
    void setBorderWidth(double width) override;
    void setBorderColor(const cg::Color& color) override;
    void setFillColor(const cg::Color& color) override;
    void setFillRule(PMFillRule rule) override;
    void setOpacity(double v);
    void setCornerRadius(double radius) override;
    void setLineCapStyle(std::uint64_t style) override;
    void setLineJoinStyle(std::uint64_t style) override;
    void setLineDash(double v) override;
    void setLineDashArray(const std::optional<std::vector<double>>& pattern) override;
    void setLineGap(double v) override;
    void setLinePhase(double v) override;
    void setMiterLimit(double limit) override;
    void setHidden(bool hidden) override;
    // The shadow in the model's current slot; the live layer has one shadow. Each marks the
    // shadow holder stale and asks for a preview refresh.
    void setCurrentShadowColor(const cg::Color& color) override;
    void setCurrentShadowXOffset(double x) override;
    void setCurrentShadowYOffset(double y) override;
    void setCurrentShadowBlurRadius(double radius) override;
    void setCurrentShadowOpacity(double opacity) override;
    void setCurrentShadowEnabled(bool enabled) override;
    // Own undo; the live layer turns about z; the path is not rotated.
    void setRotation(double degrees) override;
    void updateRotation();
    // Coalesces every change into one preview refresh 0.05 s after the last (none while the
    // animation plays). The key type is not consulted.
    void valueChangedForKeyType(int keyType);
    // While one lives, the refreshes that valueChangedForKeyType asks for are gathered and
    // filed as one request when the last scope ends (a drag step of thousands of layers files
    // one request rather than one per layer). Each gathered layer is refreshed 0.05 s after
    // the last gathering; a change of it outside a scope takes it back to its own request.
    class PresentationRefreshBatch {
    public:
        PresentationRefreshBatch();
        ~PresentationRefreshBatch();
        PresentationRefreshBatch(const PresentationRefreshBatch&) = delete;
        PresentationRefreshBatch& operator=(const PresentationRefreshBatch&) = delete;
    };
    // Re-applies the layer's preview at the playhead 0.05 s after the last request (a pending
    // one is replaced). Point (1) and transform (9) values also re-show the handles.
    void _setNeedUpdateAnimationFromType(int valueType);
    void _setNeedUpdateAnimation() { _setNeedUpdateAnimationFromType(0); }
    // An edit of the layer's keyframes (a field, a well, an undo — not a drag): the layer is
    // shown at the playhead with the new values at the end of the event, before the window
    // paints again; the refresh above follows as well.
    void updateAnimationAtEndOfEvent(int valueType);
    // Drops the live animations and scrubs the layer to the playhead again.
    void updatePresentationLayerAnimation();

    // ================= Contents, mask and geometry (ZVPathGroupGeometry.cpp) =================
    // The contents image, its rectangle and gravity reach the live layer of the kinds that
    // show contents (basic, shape, text, view, plain); basic and view layers also take the
    // image as their layer-list icon.
    void setContentsImage(const std::shared_ptr<cg::Image>& image) override;
    void updateContentsRect() override;
    // A gravity outside the table leaves the live layer's gravity as it was.
    void setContentsGravity(PMContentsGravity gravity) override;
    // Own undo. A mask (kind 10) then masks everything outside its path instead of inside.
    void setInvertMask(bool invert);
    // Stores the flag only (decoding).
    void storeInvertMask(bool invert) { invertMask_ = invert; }
    // Mask kind: inverted, the live path is a rectangle three times the parent's bounds
    // followed by the mask's own path, filled even-odd; else the mask's own path, non-zero.
    void updateInverseMask();
    // The polygon is rebuilt about its bounds' corner and the anchor point then put back, so
    // the new outline keeps its place whatever the anchor.
    void setPolygonSideCount(std::int64_t count) override;
    void updateCirclePathChanged() override;
    // The anchor's place on the canvas: the inspector's x and y (y measured for the target
    // platform). A view layer answers as a plain path group; an empty path gives (0, 0).
    cg::Point positionInGlobalFrame() const override;
    // Moves the layer to put its anchor at `p`. While a "position" timeline runs past the
    // playhead the move goes through addPositionDisplacement (which may write keyframes);
    // after its end the path and the live layer move directly and the children follow.
    void setPositionInGlobalFrame(cg::Point p) override;
    // The model moves and the live layer stays: its superlayer carries it. Then the children.
    void addPositionDisplacementBySuperlayer(cg::Point d);
    // The unrotated size the inspector shows. Both come from one reading of the bounds, which
    // unrotatedSize gives whole to a reader that wants the two (final: they must stay its parts).
    double width() const final;
    double height() const final;
    cg::Size unrotatedSize() const;
    double yAnchorPointInvertIfIOS() const override;
    // The frame whose corner the inspector shows: anchor place minus anchor × size.
    cg::Rect pathFrameInGlobalFrame() const override;
    // Re-places the points into the new frame from their saved attributes, then asks the
    // canvas to hide and re-show the handles.
    void setPathFrameInGlobalFrame(cg::Rect r) override;
    // The anchor point's place inside the unrotated bounds, computed on every call.
    cg::Point rotationPoint() const override;
    // Around an interactive rotation: remember the rotation point (children too).
    void tempSaveRotationPoint() override;
    void endSaveRotationPoint() override;
    bool isSavingRotationPoint() const { return tempSaveRotationPoint_; }
    cg::Point savedRotationPoint() const { return storedRotationPoint_; }
    // Before an interactive change: keep the presented path; afterwards drop it.
    void tempSavePresentationBezierPath() override;
    void endSavePresentationBezierPath() override;
    const std::optional<cg::BezierPath>& tempPresentationBezierPath() const { return tempPresentationBezierPath_; }
    // The layer-list icon: the stock image of effect, emitter and replicator layers and of
    // groups, the contents image or a swatch of basic and view layers, else the path's icon.
    std::shared_ptr<cg::Image> generateIconImage() override;
    // This layer is the first child of an effect layer that copies its first child's style:
    // what is set on it is set on its siblings too.
    bool needUpdateOtherChildrenForGroupEffect() const;
    // Announces the emitter's cell names and selected cell again, so lists showing them reload.
    void updateEmitterCellNames();
    // The replicator's own live properties it watches ("replicatorLayer.…"): a change asks
    // for the preview to be rebuilt.
    void observeValueForKeyPath(const QString& keyPath, ns::Object* object, const ns::Change& change,
                                void* context) override;

    // ================= Property keys and style (ZVPathGroupKeys.cpp) =================
    // The keys the layer's duplicates follow.
    static const QStringList& propertyKeys();
    // The base setter by key, then the same on the siblings when this layer leads an effect
    // layer's group style, then on the duplicates for the keys they follow.
    void setValueForKey(const ns::Value& value, const QString& key) override;
    // The style dictionary with the kind ("layerType"); an effect layer's is its first
    // child's style ("childAttributes").
    ns::Dictionary copyAttributesExtraKeys(const QStringList& extraKeys) const override;
    // Applies a style dictionary by key, as one undo step; an effect layer's dictionary styles
    // every child. The kind never changes this way.
    void setAttributes(const ns::Dictionary& attributes) override;
    // Shape layers: the "fillColor" and "gradient" timelines follow the fill type (the one not
    // shown cannot be used).
    void updateTimelineCanBeUsed();
    // The binding properties of the layer (held weakly).
    std::vector<std::weak_ptr<ns::Object>>& bindingPropertyArray() { return bindingPropertyArray_; }
    void startUsePropertiesInstanceVar() { usePropertyInstanceVar_ = true; }
    void endUsePropertiesInstanceVar() { usePropertyInstanceVar_ = false; }

    // ================= Gradient fill and text (ZVPathGroupGradientText.cpp) =================
    // Solid (0) or gradient (1) fill: a shape layer's gradient is drawn by a "gradient"
    // sublayer masked by its path; the first switch makes the default gradient only when the
    // layer has none stored. Group style.
    void setFillColorType(PMFillColorType type) override;
    void setGradient(const std::shared_ptr<cg::Gradient>& gradient) override;
    void setGradientColor(const std::optional<cg::Color>& color, std::int64_t index) override;
    // Whether the stored gradient points are what the canvas shows at the playhead.
    bool canUseInstanceGradientValue() const;
    // The stored points, or the animated ones while a gradient track governs the playhead.
    cg::Point initialGradientRelativeLocation() const override;
    cg::Point endGradientRelativeLocation() const override;
    // Stored (group style), or written into the first or last selected gradient keyframe
    // while animated; dropped elsewhere inside the animation.
    void setInitialGradientRelativeLocation(cg::Point p) override;
    void setEndGradientRelativeLocation(cg::Point p) override;
    // The live gradient sublayer follows the kind and both radii (a radial fill is drawn as a
    // radial gradient on the canvas too, not along an axis).
    void setGradientType(PMGradientType type) override;
    void setInitialRadialGradientRelativeRadius(double r) override;
    void setEndRadialGradientRelativeRadius(double r) override;
    // What a gradient layer of `size` is given to draw this layer's fill, the same for the
    // live layer and for generated code: the relative start and end points and the stop
    // locations. Radial: the start point, a corner of the box of the ellipse the ramp ends on
    // (radialGradientEllipse) and the stops moved out past the start radius. `flipY` measures
    // y from the bottom edge (the live layer's and macOS's); otherwise from the top edge, as
    // the model and iOS code do.
    struct GradientLayerGeometry {
        bool radial = false;
        cg::Point startPoint;
        cg::Point endPoint;
        std::vector<double> locations;
    };
    GradientLayerGeometry gradientLayerGeometry(cg::Size size, bool flipY) const;
    // The same for other points and stops of this layer's fill kind and radii (a gradient
    // keyframe's, in the live layer's y sense).
    GradientLayerGeometry gradientLayerGeometry(cg::Point start, cg::Point end, std::vector<double> locations,
                                                cg::Size size) const;
    // The gradient sublayer's kind, points and stop locations for this layer's fill.
    void applyGradientGeometry(ca::GradientLayer& gradient) const;
    // From a keyframe's gradient (y down): stored, and the canvas shows the gradient editor.
    void setInitialGradientRelativeLocationFlipYWithoutTriggerLayer(cg::Point p);
    void setEndGradientRelativeLocationFlipYWithoutTriggerLayer(cg::Point p);
    // Text: the model first, then the live text layer (text kind), then the preview refresh.
    void setUseNormalText(bool v) override;
    void setTextAlignment(PMTextAlignment alignment) override;
    void setTextTruncationMode(PMTextTruncationMode mode) override;
    void setFontSize(std::int64_t size) override;
    void setText(const QString& text) override;
    using PMPathGroup::setFontFamilyName;
    void setFontFamilyName(const QString& family, const QString& type) override;
    void setWrapped(bool v) override;
    void updateTextAttributeValue(const std::optional<ns::Value>& value, const QString& key) override;

    // ================= Gradient stops and emitter cells (ZVPathGroupStops.cpp) =================
    // The gradient shown: the layer's own, or the live gradient's presented one while animated.
    std::shared_ptr<cg::Gradient> gradient() const override;
    bool insertGradientLocationAtIndex(std::int64_t index, double location, const std::optional<cg::Color>& color) override;
    void setGradientLocation(double location, std::int64_t index) override;
    // The live gradient's presented start and end points, y up.
    cg::Point presentationInitialGradientRelativeLocation() const;
    cg::Point presentationEndGradientRelativeLocation() const;
    // Into the selected keyframe's gradient.
    void setPresentationInitialGradientRelativeLocation(cg::Point p);
    void setPresentationEndGradientRelativeLocation(cg::Point p);
    // The live emitter's size once there is one (a layer read from a document included).
    double emitterLayerWidth() const;
    double emitterLayerHeight() const;
    void setEmitterLayerWidth(double w);
    void setEmitterLayerHeight(double h);
    // The names of the emitter's cells in order; none for other kinds.
    std::optional<QStringList> emitterCellNames();
    // The first cell is selected when none is.
    QString selectedEmitterCellName();
    // A name no cell has is stored and the selection stays.
    void setSelectedEmitterCellName(const QString& name);
    std::shared_ptr<cg::Image> selectedEmitterImage();
    void setSelectedEmitterImage(const std::shared_ptr<cg::Image>& image);

    // ================= Background blur (ZVPathGroupFilters.cpp) =================
    // Rebuilds the filter sublayer for the type (0 none, 1 Gaussian, 2 motion, 3 zoom blur; other
    // values count as none), gives it the stored value and has the animation list update this
    // layer's filter timelines.
    void setFilterType(std::int32_t type);
    // Stores the value and sets it on the filter's input (a non-finite value is refused).
    void setFilterValue(double v);
    void updateFilter();
    // Stores type and value only (decoding): the live layer's build makes the blur.
    void storeFilter(std::int32_t type, double value) {
        filterType_ = (type >= ZVLayerFilterNone && type <= ZVLayerFilterZoom) ? ZVLayerFilterType(type) : ZVLayerFilterNone;
        filterValue_ = value;
    }
    // updateFilter 1.0 s later (a pending one replaced), when a filter is set.
    void scheduleFilterUpdate();
    QString filterName() const { return filterNameForType(filterType_); }
    QString filterValueKeypath() const { return filterValueKeypathForFilter(filterType_); }
    static QString filterNameForType(std::int32_t type);
    // Empty for none and for unknown types.
    static QString filterValueKeypathForFilter(std::int32_t type);
    // The filter sublayer kept under the live layer's key "filter" (null for none).
    std::shared_ptr<ca::Layer> filterSublayer() const;

    // ================= Selection rules, bounds and hit testing (ZVPathGroupSelection.cpp) =================
    // What is on screen decides: the live layer's presentation (animations included) mapped
    // into canvas coordinates (those of the canvas's root live layer). A layer whose live layer
    // shows nothing yet (a zero presentation frame) answers from its model path.
    //
    // Not selectable while an animation hides it at the playhead, or while locked.
    bool canBeSelected() const override;
    // Kinds that hold what the user means by their children (groups, basic, text, replicator,
    // emitter, effect, view, script-drawn layers) allow a double click into them; a shape layer
    // allows it only where a child lies under the point.
    bool canSelectChildrenIfDoubleClicked() const override;
    bool canSelectChildrenIfDoubleClickedAtPoint(cg::Point p) const override;
    // Vertex editing: shape, transform, script-drawn and mask layers that are not groups.
    bool shapeCanModifyPath() const override;
    // The presented frame in canvas coordinates (basic and view layers through their
    // superlayer's presentation, the others through the superlayer itself).
    cg::Rect bezierPathBounds() const override;
    cg::Rect bezierPathBoundsIncludeAdditionalBorder() const override;
    // Outset by half the border, except basic and view layers, whose border lies inside.
    cg::Rect bezierPathBoundsWithBorder() const override;
    double extraBoundWidth() const override;
    // The anchor point's place in the live layer's own coordinates.
    cg::Point originOffset() const;
    // The layer's frame before its own transform (the inspector's width and height).
    cg::Rect bezierPathBoundsWithoutRotation() const override;
    cg::Rect bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(bool convert, bool usePresentation) const;
    cg::Rect bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(bool convert, bool usePresentation,
                                                                      bool usePresentAnchorPoint) const;
    // The children that are scene layers.
    std::vector<std::shared_ptr<ZVPathGroup>> childLayers() const;
    // Every descendant's bounds united with this layer's.
    cg::Rect bezierPathBoundsIncludeChildren() const;
    // The frame (through the model superlayer) united with the direct children's bounds.
    cg::Rect bezierPathBoundsIncludingChildren() const;
    // The presented frame converted from the superlayer's presentation.
    cg::Rect presentationFrame() const override;
    // The union of the layers' presented frames in canvas coordinates, outset by `outset`.
    static cg::Rect presentationBoundsForPathGroups(const std::vector<std::shared_ptr<ZVPathGroup>>& layers,
                                                    double outset);
    // The model path when unrotated, else the presented path without the ancestors' transforms.
    cg::BezierPath rotatedBezierPath() const;
    // Whether a click at `p` (canvas coordinates) hits the layer: by frame while animated or
    // rotated, by the fill (or a 25-point-wide stroke for open paths) of shapes.
    bool containsPoint(cg::Point p) const override;
    // Whether a rubber band selects the layer.
    bool isBezierPathIntersectRect(cg::Rect r) const override;
    // The flat index of the shown control point under `p`; closes are not counted. NotFound for none.
    std::int64_t pointInControlRect(cg::Point p) const override;

    // Animation queries (the current animation of the layer's canvas).
    bool hasAnimationKeypath(const QString& keyPath) const;
    // Whether any of `keyPaths` has a timeline; `fromTime` then receives the earliest start of
    // all the layer's timelines.
    bool hasAnyTimelineForKeypaths(const QStringList& keyPaths, double* fromTime = nullptr) const;
    // The layer or an ancestor has a "transform" timeline.
    bool hasTransformAnimKeypathInAnimation() const;
    bool hasParentPositionAnimKeypath() const;
    bool hasParentTransformAnimKeypath() const override;
    bool hasTransformOrParentPositionAnimKeypath() const;
    bool hasTransformAndPositionKeypath() const { return hasPositionAnimKeypath_ && hasTransformAnimKeypath_; }
    bool hasPositionAnimKeypathWithRotationMode() const;
    bool hasFrameOrBoundsKeypath() const;
    // The layer or an ancestor is turned.
    bool hasRotation() const;
    bool hasBaseAnimation() const;
    bool hasBaseRecursiveAnimation() const;
    bool hasGradientAnimation() const;
    bool hasGradientRecursiveAnimation() const;
    bool hasAnyAnimation() const { return false; }
    bool hasBaseRecursiveAnimationIncludingExtra() const { return false; }
    bool hasParentEffectLayerAnimation() const { return false; }
    bool hasBaseAnimationHasMaskAnimation(bool* hasMaskAnimation, bool* /*hasParentEffectAnimation*/) const {
        if (hasMaskAnimation)
            *hasMaskAnimation = false;
        return false;
    }
    // Whether the generator writes this layer: once created, read or hidden, always yes.
    bool pathGroupCodeNeedGeneration();
    void setNeedUpdateCodeGenerationStatus() { needUpdateCodeGenerationStatus_ = true; }
    // The playhead: the current time of the canvas's animation list (0 without one).
    double currentKeyTime() const;

    // ================= Presentation geometry (ZVPathGroupPresentation.cpp) =================
    // The elements shown: the animated ones while a "path", "position" or "anchorPoint"
    // timeline plays past 0 (not for effect layers), else the model's.
    const ElementList& pathContainers() const override;
    // The animated elements in canvas coordinates; shape layers rebuild them at most once per
    // playhead time (and after a rotation change), other kinds answer what was set.
    const ElementList& presentationBezierElements() const;
    void setPresentationBezierElements(const ElementList& elements) { presentationBezierElements_ = elements; }
    // A path of the shown elements relative to the presented frame; none without elements.
    std::optional<cg::BezierPath> presentationBEzierPathFromCurrentPresentationBezierElements() const;
    cg::BezierPath presentationBezierPath() const override;
    cg::BezierPath presentationBezierPathWithTransform() const override;
    // The shown path in canvas coordinates, with the ancestors' transforms (`withTransform`)
    // or placed on the presented frame; none when a shape layer shows no path.
    std::optional<cg::BezierPath> presentationLayerToCanvasBezierpathWithTransform(bool withTransform) const;
    // The presented transforms of the layer and its ancestors (their translations left out).
    cg::AffineTransform presentationAffineTransformIncludingParent() const;
    double presentationRotation() const;
    cg::Size totalScalePresentationTransform() const override;
    cg::Point presentationAnchorPoint() const;
    // The live layer's frame without its transform, in canvas coordinates.
    cg::Rect originalBounds() const;
    void inverseBezierPathTransform(cg::BezierPath&) const {}
    void setNeedUpdatePresentationElements() { needUpdatePresentationElements_ = true; }

    // ================= Direct manipulation (ZVPathGroupManipulation.cpp) =================
    // The live layer follows every change. When the playhead stands inside a keyframed track
    // of the geometry of a layer that is ready to be modified, edits are refused (with the
    // canvas's lock indicator and "ZVKeyframeValueCannotChangeNotification"); a move onto the
    // start or end of a position track is written into that keyframe.
    void handleCannotChangeKeyframeKeypath(const QString& keyPath);
    using PMPathGroup::saveCurrentPointAttributesWithFrame;
    void saveCurrentPointAttributesWithFrame(cg::Rect frame, bool saveAll) override;
    void restoreControlPointFromPointAttributesForFrame(cg::Rect frame) override;
    void _alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(cg::Rect frame) override;
    // Answer false when refused, true otherwise (whatever the base did).
    bool addPositionToSelectedPartCodes(cg::Point d, std::uint64_t modifiers) override;
    bool movePathPartcode(PMPartcode partcode, cg::Point to, std::uint64_t modifiers) override;
    void startAndSetIfCanChangePathControlPoint() override;
    void addDisplacementToSelectBezierElement(cg::Point d, const ElementList& selected, std::int64_t subpoint) override;
    void addDisplacement(cg::Point d, const ns::IndexSet& indexes) override;
    // Moves the layer: freely, into the first or last position keyframe, or not at all (see
    // the file's comment). A displacement with a non-finite component is ignored.
    void addPositionDisplacement(cg::Point d) override;
    // With the values of the "position" and "frame" keyframes, which a move writes at the
    // playhead; restored, the layer reports its move as a move does.
    MovedState movedState() const override;
    void restoreMovedState(const MovedState& state) override;
    void restoreControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl, cg::Point br,
                                                          PMRectAttribute moveAttribute) override;
    void restorePathContainersWithContolPoints(const ns::Value& snapshot) override;
    void updateCornerRadius();
    // Effect layers and groups with children: the path becomes the rectangle of the children's
    // model paths.
    void updateParentGroupBounds() override;
    static cg::Rect boundStaticStateOfLayers(const GroupList& layers);
    void setClipToBounds(bool v) override;
    // Own undo; the live anchor follows; the handles and the position fields are refreshed.
    void setAnchorPoint(cg::Point p);
    void setXAnchorPoint(double x) override;
    void setYAnchorPoint(double y) override;
    void setYAnchorPointInvertIfIOS(double v) override;
    // A canvas point in the y sense of iOS code, corrected for the anchor point.
    cg::Point flipPoint(cg::Point p) const;
    // The place of the presented anchor point in `r` (y from the top when `flipped`).
    cg::Point positionFromPresentationAnchorPointInRect(cg::Rect r, bool flipped) const;
    // The first keyframe attribute of the layer's timeline of `keyPath`; null for none.
    std::shared_ptr<ZVLayerKeyframeTrack> keyframeTrack(const QString& keyPath) const;

    // ================= Kind conversion (ZVPathGroupConversion.cpp) =================
    // Changes the layer's kind (0…10); `object` carries what the new kind needs. Undoable,
    // timelines carried over.
    void changeLayerTypeTo(std::int32_t kind, const ns::Value& object);
    // While a path, transform or position timeline plays past 0 only the shown elements take
    // the new path; otherwise the model path is replaced.
    void changeBezierPathTo(const std::optional<cg::BezierPath>& path) override;
    // The inspector's switch between a layer and a view (basic and view kinds).
    bool layerTypeIsCALayer() const { return layerType_ != ZVLayerKindView; }
    void setLayerTypeIsCALayer(bool isLayer);

    // ================= Plain fields =================
    cg::Point anchorPoint() const { return anchorPoint_; }
    double xAnchorPoint() const override { return anchorPoint_.x; }
    double yAnchorPoint() const override { return anchorPoint_.y; }
    // Stores the opacity (with undo through the base) and gives it to the live layer.
    void setFillColorOpacity(double opacity) override;
    double opacity() const { return opacity_; }
    bool invertMask() const { return invertMask_; }
    ZVLayerFilterType filterType() const { return filterType_; }
    double filterValue() const { return filterValue_; }
    bool propertyUpdated() const { return propertyUpdated_; }
    void setPropertyUpdated(bool v);
    bool propertyUpdated2() const { return propertyUpdated2_; }
    void setPropertyUpdated2(bool v);
    bool cannotUseOptimizedOvalCode() const { return cannotUseOptimizedOvalCode_; }
    void setCannotUseOptimizedOvalCode(bool v);
    cg::Point positionFirstPathPointRelative() const;
    void setPositionFirstPathPointRelative(cg::Point p);
    cg::Rect tempRootRect() const { return tempRootRect_; }
    void setTempRootRect(cg::Rect r) { tempRootRect_ = r; }
    void setRotationPoint(cg::Point p) { storedRotationPoint_ = p; }
    // The keyframe attribute selected before, which the timeline editor restores (weak).
    std::shared_ptr<ns::Object> prevSelectedKeyframeAttr() const { return prevSelectedKeyframeAttr_.lock(); }
    void setPrevSelectedKeyframeAttr(const std::shared_ptr<ns::Object>& v) { prevSelectedKeyframeAttr_ = v; }
    const std::vector<std::shared_ptr<ZVPathGroup>>& duplicates() const { return duplicates_; }
    void setDuplicates(const std::vector<std::shared_ptr<ZVPathGroup>>& v) { duplicates_ = v; }
    const std::optional<cg::BezierPath>& originalMaskPath() const { return originalMaskPath_; }
    void setOriginalMaskPath(const std::optional<cg::BezierPath>& p) { originalMaskPath_ = p; }
    bool needUpdateCodeGenerationStatus() const { return needUpdateCodeGenerationStatus_; }
    // Set by the archive reader when an older document's own timelines of the layer animate
    // "transform" / "position"; nothing else sets them.
    bool hasTransformAnimKeypath() const { return hasTransformAnimKeypath_; }
    bool hasPositionAnimKeypath() const { return hasPositionAnimKeypath_; }
    void setHasTransformAnimKeypath(bool v) { hasTransformAnimKeypath_ = v; }
    void setHasPositionAnimKeypath(bool v) { hasPositionAnimKeypath_ = v; }
    bool usePropertyInstanceVar() const { return usePropertyInstanceVar_; }

    // The layer's group timeline (key path "group"): an animation-model object, made on first
    // use by the animation model and archived with the layer.
    std::shared_ptr<ns::Object> groupTimelineObject() const { return groupTimeline_; }
    // How a layer that has none makes it when it is archived (the animation model installs it).
    static void setGroupTimelineMaker(std::function<std::shared_ptr<ns::Object>(ZVPathGroup&)> maker);
    void setGroupTimelineObject(const std::shared_ptr<ns::Object>& timeline) { groupTimeline_ = timeline; }
    // The timelines of old documents, read from the layer's own archive until they are moved
    // into an animation.
    const std::vector<std::shared_ptr<ns::Object>>& oldKeypathTimelines() const { return oldKeypathTimelines_; }
    void setOldKeypathTimelines(std::vector<std::shared_ptr<ns::Object>> timelines) { oldKeypathTimelines_ = std::move(timelines); }
    // The group animation cached while the playhead is dragged on the timeline.
    std::shared_ptr<ca::Animation> tempAnimation() const { return tempAnimation_; }
    void setTempAnimation(const std::shared_ptr<ca::Animation>& animation) { tempAnimation_ = animation; }

    // Cached value holders of the gradient fill and shadow (defined with the holders).
    std::shared_ptr<ZVGradientHolder> zvGradient();
    std::shared_ptr<ZVShadowHolder> zvShadow();
    void setNeedUpdateZVGradient() { needUpdateZVGradient_ = true; }
    void refreshLiveGradientGeometry();
    void dropLongerDashListUnlessEntryIs(std::size_t index, double length);
    void setNeedUpdateZVShadow() {
        needUpdateZVShadow_ = true;
        valueChangedForKeyType(11);
    }
    bool needUpdateZVGradient() const { return needUpdateZVGradient_; }
    bool needUpdateZVShadow() const { return needUpdateZVShadow_; }

    // The layer's own part of its keyed archive (ZVPathGroupArchive.cpp), after the base
    // classes' keys.
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

    // Stores the kind directly (factories, decoding, kind conversion).
    void storeLayerType(std::int32_t kind) { layerType_ = static_cast<ZVLayerKind>(kind); }
    void storeAnchorPoint(cg::Point p) { anchorPoint_ = p; }

protected:
    std::shared_ptr<ZVPathGroup> selfLayer() const;
    // The parent when it is a scene layer.
    std::shared_ptr<ZVPathGroup> parentLayer() const;
    // The animation list of the layer's canvas (null without one).
    std::shared_ptr<ZVAnimationListInterface> animationList() const;
    // The five guards of animated geometry (each trips only for a layer ready to be modified):
    // the playhead after the first of its transform, position and path tracks (not effect
    // layers); any such track and a playhead not at 0 (not effect layers); the playhead after
    // the start of its animation with a geometry track (transform, path, position, anchor);
    // any geometry track and a playhead not at 0; any moving track and a playhead not at 0.
    enum class ZVGeometryGuard { StartedTrack, AnyTrack, StartedAnimation, AnyGeometryTrack, AnyMovingTrack };
    bool geometryGuardTrips(ZVGeometryGuard guard) const;
    double minFromTimeOfGeometryTracks() const;
    void writeMoveIntoKeyframe(ZVLayerKeyframeTrack& track, cg::Point d, bool locked, bool atEnd, bool freeMoved,
                               double positionStart);
    void setGradientPoint(cg::Point p, bool start);
    void setGradientPointFlipYWithoutTriggerLayer(cg::Point p, bool start);
    std::shared_ptr<ca::TextLayer> liveTextLayer();
    void showAttributedText(ca::TextLayer& text);
    // The canvas's selected keyframe attribute when it is a gradient one and this layer is selected.
    std::shared_ptr<ZVLayerKeyframeTrack> selectedGradientTrackOfThisLayer() const;
    cg::Point presentedGradientPoint(bool start) const;
    void setPresentedGradientPoint(cg::Point p, bool start);
    void selectFirstEmitterCellIfNone();
    static std::shared_ptr<cg::Image> cellImage(const ca::EmitterCell& cell);
    // The filter sublayer covers the live layer's bounds.
    void fitFilterSublayer();
    // Kind conversion: one undo step that converts back; the live layer dropped and built
    // again for the new kind, in the old one's place; a mask's live layer put back among its
    // siblings' live layers.
    void registerInverseConversion(std::int32_t back);
    std::shared_ptr<ca::Layer> dropLiveLayer();
    void installFreshLiveLayer(const std::shared_ptr<ca::Layer>& old);
    void placeLiveLayerAmongSiblings();
    // The free move of a layer and its live layer, the children following through their
    // superlayer; inside an animated parent the canvas may ask for the parent chain's presented
    // scale to be taken out. Answers the displacement used.
    cg::Point moveFreely(cg::Point d);
    // This group's updateParentGroupBounds 0.2 s later, replacing a pending one.
    void scheduleParentGroupBoundsUpdate();
    // The live layer's presentation at the media clock's time (alone, with its ancestor
    // chain), or null without a live layer.
    std::shared_ptr<ca::Layer> presentedLayer() const;
    // The layer a live layer's frame is measured in: its superlayer, or the layer it masks.
    static const ca::Layer* liveFrameSpace(const ca::Layer& layer);
    // The canvas's root live layer (null: the top of the live tree).
    std::shared_ptr<ca::Layer> canvasRootLayer() const;
    // The presented frame in canvas coordinates, converted from the presentation of the
    // superlayer (`throughPresentation`) or from the model superlayer; a zero rectangle
    // without a live layer.
    cg::Rect presentedFrameInCanvas(bool throughPresentation) const;
    // The anchor stored and given to the live layer, without undo (a temporary change).
    void placeAnchorPoint(cg::Point p);
    // Runs `set` on every other child of the parent when this layer leads the group effect.
    void repeatOnSiblings(const std::function<void(ZVPathGroup&)>& set);
    // Per-kind set-up of a new live layer; the caller stores it and runs the common tail.
    std::shared_ptr<ca::Layer> buildLiveLayer();
    void setUpReplicator();
    void setUpEffect();
    std::shared_ptr<ca::Layer> buildEmitter();
    void applyCommonTail(ca::Layer& live);
    // Shape kind: the live dash pattern and phase from the model, then a code refresh.
    void updateLiveDash();

    std::shared_ptr<ZVGradientHolder> zvGradient_;
    std::shared_ptr<ZVShadowHolder> zvShadow_;
    bool needUpdateZVShadow_ = false;
    bool needUpdateZVGradient_ = false;

private:
    // Fits the live layer alone to `path`; false when there is none or the path gives no frame.
    bool fitOwnLiveLayerToPath(const cg::BezierPath& path);
    // The same, then, when it fitted, the children naming this layer as their parent.
    bool fitLiveLayerAndChildren(const cg::BezierPath& path);
    void refitChildrenDrawnElsewhere(const ca::Layer& moved);
    // A layer of the given kind whose frame is the rectangle dragged with the add-layer tool.
    static std::shared_ptr<ZVPathGroup> pathOfKindWithFrame(ZVLayerKind kind, cg::Rect frame, cg::Rect referenceFrame);
    mutable bool needUpdatePresentationElements_ = false;
    bool animationUpdateAtEndOfEvent_ = false;
    mutable ElementList presentationBezierElements_;
    std::shared_ptr<ca::Layer> tempCoderLayer_;
    bool safeToInitLayer_ = false;
    // Decoded inside another layer's decoding, its live layer waits to be fitted with the
    // others when the outermost layer is whole (see initWithCoder).
    bool liveLayerFitWaiting_ = false;
    mutable double prevAccesedCurrentTimeByPresentationBezierElements_ = -1;
    cg::Point prevAnchorPoint_;
    bool donotUpdateGradientPoint_ = false;
    bool hasTransformAnimKeypath_ = false;
    bool hasPositionAnimKeypath_ = false;
    bool usePropertyInstanceVar_ = false;
    bool gradientAlreadyUsedFirstTime_ = false;
    bool needUpdateCodeGenerationStatus_ = true;
    bool pathGroupNeedCodeGeneration_ = false;
    bool tempSaveRotationPoint_ = false;
    QString prevUniqueIdentifier_;
    QString copiedPathViewUniqueId_;
    bool invertMask_ = false;
    bool cannotUseOptimizedOvalCode_ = false;
    bool propertyUpdated_ = false;
    bool propertyUpdated2_ = false;
    ZVLayerKind layerType_ = ZVLayerKindBasic;
    ZVLayerFilterType filterType_ = ZVLayerFilterNone;
    std::shared_ptr<ca::Layer> layer_;
    std::shared_ptr<ZV3DTransform> instanceTransform_;
    double opacity_ = 0;
    QString animationName_;
    QString gradientAnimationName_;
    QString parentEffectAnimationName_;
    QString maskAnimationName_;
    QString uniqueIdentifier_;
    double filterValue_ = 0;
    std::vector<std::shared_ptr<ZVPathGroup>> duplicates_;
    std::vector<std::weak_ptr<ns::Object>> bindingPropertyArray_;
    std::weak_ptr<ns::Object> prevSelectedKeyframeAttr_;
    std::shared_ptr<ca::ShapeLayer> maskLayer_;
    std::optional<cg::BezierPath> originalMaskPath_;
    cg::Point presentationInitialGradientRelativeLocation_;
    cg::Point presentationEndGradientRelativeLocation_;
    cg::Point storedRotationPoint_;
    cg::Point anchorPoint_;
    mutable std::mutex positionFirstMutex_;
    cg::Point positionFirstPathPointRelative_;
    cg::Rect tempRootRect_;
    std::optional<cg::BezierPath> tempPresentationBezierPath_;
    std::shared_ptr<ZVWReplicator> replicator_;
    std::shared_ptr<ZVWEmitter> emitter_;
    std::shared_ptr<ZVEmitterCell> selectedEmitterCell_;
    double emitterLayerWidth_ = 0;
    double emitterLayerHeight_ = 0;
    QString selectedEmitterCellName_;
    std::shared_ptr<cg::Image> selectedEmitterImage_;
    std::shared_ptr<ns::Object> groupTimeline_;
    std::vector<std::shared_ptr<ns::Object>> oldKeypathTimelines_;
    std::shared_ptr<ca::Animation> tempAnimation_;
};
