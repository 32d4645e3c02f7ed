#pragma once
// ca::Layer: a node of the live-layer tree with the platform's layer properties, its own
// media timing, and the animations attached to it.
//
// Model layers hold the values the app sets. The presentation of a layer at a time is a copy
// whose properties are the animated values at that time, computed from the model tree, its
// animations and the time alone (see presentationLayer / presentationTree): evaluation never
// writes into the model.
//
// Every property is declared once in the class table (key-value coding, observing, archiving)
// and animatable ones also in a typed table that animations resolve their key paths against,
// so evaluation reads and writes typed fields without boxing.
#include "platform/ca/AnimValue.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ca/Transaction.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"
#include "platform/ns/Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

namespace cg {
class Image;
}

namespace ca {

class Animation;
class Layer;

// Typed access to one animatable property of a layer class.
struct AnimatableProperty {
    QString name;
    AnimValue (*get)(const Layer&) = nullptr;
    void (*set)(Layer&, const AnimValue&) = nullptr;
};

class AnimatableTable {
public:
    void add(AnimatableProperty p) { byName_.emplace(p.name, std::move(p)); }
    const AnimatableProperty* find(const QString& key) const {
        auto it = byName_.find(key);
        return it == byName_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<QString, AnimatableProperty> byName_;
};

// Content gravity names.
inline const QString kGravityCenter = QStringLiteral("center");
inline const QString kGravityTop = QStringLiteral("top");
inline const QString kGravityBottom = QStringLiteral("bottom");
inline const QString kGravityLeft = QStringLiteral("left");
inline const QString kGravityRight = QStringLiteral("right");
inline const QString kGravityTopLeft = QStringLiteral("topLeft");
inline const QString kGravityTopRight = QStringLiteral("topRight");
inline const QString kGravityBottomLeft = QStringLiteral("bottomLeft");
inline const QString kGravityBottomRight = QStringLiteral("bottomRight");
inline const QString kGravityResize = QStringLiteral("resize");
inline const QString kGravityResizeAspect = QStringLiteral("resizeAspect");
inline const QString kGravityResizeAspectFill = QStringLiteral("resizeAspectFill");

// The base-layer properties most layers leave at their initial values: shadows, contents,
// filters, timing and the sublayer transform. A layer holds them only once one is set, so a
// drawing of thousands of plain shapes makes and frees far less memory; a presentation copy
// shares them with its model until either changes one.
struct LayerRareState {
    PathRef shadowPath;
    std::shared_ptr<cg::Image> contents;
    QString contentsGravity = kGravityResize;
    ns::Array filters;            // ca::Filter objects
    ns::Array backgroundFilters;  // ca::Filter objects
    ns::Value compositingFilter;
    MediaTiming timing;           // a layer's duration 0 means "forever"
    cg::Transform3D sublayerTransform;
    cg::Color shadowColor{0, 0, 0, 1};
    float shadowOpacity = 0;
    double shadowRadius = 3;
    cg::Size shadowOffset{0, -3};
    cg::Rect contentsRect{{0, 0}, {1, 1}};
    cg::Rect contentsCenter{{0, 0}, {1, 1}};
    double contentsScale = 1;
    double rasterizationScale = 1;
    bool shouldRasterize = false;
    unsigned autoresizingMask = 0;
};

// Every stored base-layer property, copied whole into presentation copies. The members that
// need destroying come first: a drawing holds thousands of layers, and a layer's destruction
// then touches a few neighbouring cache lines instead of lines spread over the whole state.
struct LayerState {
    QString name;
    // Null while every rare property has its initial value; shared between copies until one
    // of them sets one (see Layer::rareForWriting).
    std::shared_ptr<LayerRareState> rare;
    cg::Rect bounds;
    cg::Point position;
    cg::Point anchorPoint{0.5, 0.5};
    double anchorPointZ = 0;
    double zPosition = 0;
    cg::Transform3D transform;
    float opacity = 1;
    bool hidden = false;
    bool masksToBounds = false;
    bool doubleSided = true;
    cg::Color backgroundColor;  // alpha 0: none
    cg::Color borderColor{0, 0, 0, 1};
    double borderWidth = 0;
    double cornerRadius = 0;
};

class Layer : public ns::Object {
    NS_DECLARE_CLASS(Layer)
public:
    Layer();
    ~Layer() override;
    struct CopyTag {};
    // A copy of the properties (not the tree, animations or observers); used for
    // presentation copies and Object::copy.
    Layer(const Layer& other, CopyTag);

    static std::shared_ptr<Layer> layer() { return std::make_shared<Layer>(); }

    // ---- Geometry ----
    cg::Rect bounds() const { return s_.bounds; }
    void setBounds(const cg::Rect& v) { setLayerProperty(s_.bounds, v, QStringLiteral("bounds")); }
    cg::Point position() const { return s_.position; }
    void setPosition(const cg::Point& v) { setLayerProperty(s_.position, v, QStringLiteral("position")); }
    cg::Point anchorPoint() const { return s_.anchorPoint; }
    void setAnchorPoint(const cg::Point& v) { setLayerProperty(s_.anchorPoint, v, QStringLiteral("anchorPoint")); }
    double anchorPointZ() const { return s_.anchorPointZ; }
    void setAnchorPointZ(double v) { setLayerProperty(s_.anchorPointZ, v, QStringLiteral("anchorPointZ")); }
    double zPosition() const { return s_.zPosition; }
    void setZPosition(double v) { setLayerProperty(s_.zPosition, v, QStringLiteral("zPosition")); }
    const cg::Transform3D& transform() const { return s_.transform; }
    void setTransform(const cg::Transform3D& v) { setLayerProperty(s_.transform, v, QStringLiteral("transform")); }
    const cg::Transform3D& sublayerTransform() const { return rare().sublayerTransform; }
    void setSublayerTransform(const cg::Transform3D& v) {
        setRareProperty(&LayerRareState::sublayerTransform, v, QStringLiteral("sublayerTransform"));
    }
    cg::AffineTransform affineTransform() const;
    void setAffineTransform(const cg::AffineTransform& t);
    // The bounding box of the bounds in the superlayer's coordinates.
    cg::Rect frame() const;
    // Sets bounds size and position so the untransformed frame is `frame` (the bounds origin
    // is kept).
    void setFrame(const cg::Rect& frame);

    // ---- Visibility and style ----
    float opacity() const { return s_.opacity; }
    void setOpacity(float v) { setLayerProperty(s_.opacity, v, QStringLiteral("opacity")); }
    bool isHidden() const { return s_.hidden; }
    void setHidden(bool v) { setLayerProperty(s_.hidden, v, QStringLiteral("hidden")); }
    bool masksToBounds() const { return s_.masksToBounds; }
    void setMasksToBounds(bool v) { setLayerProperty(s_.masksToBounds, v, QStringLiteral("masksToBounds")); }
    bool isDoubleSided() const { return s_.doubleSided; }
    void setDoubleSided(bool v) { setLayerProperty(s_.doubleSided, v, QStringLiteral("doubleSided")); }
    cg::Color backgroundColor() const { return s_.backgroundColor; }
    void setBackgroundColor(const cg::Color& v) { setLayerProperty(s_.backgroundColor, v, QStringLiteral("backgroundColor")); }
    cg::Color borderColor() const { return s_.borderColor; }
    void setBorderColor(const cg::Color& v) { setLayerProperty(s_.borderColor, v, QStringLiteral("borderColor")); }
    double borderWidth() const { return s_.borderWidth; }
    void setBorderWidth(double v) { setLayerProperty(s_.borderWidth, v, QStringLiteral("borderWidth")); }
    double cornerRadius() const { return s_.cornerRadius; }
    void setCornerRadius(double v) { setLayerProperty(s_.cornerRadius, v, QStringLiteral("cornerRadius")); }

    // ---- Shadow ----
    cg::Color shadowColor() const { return rare().shadowColor; }
    void setShadowColor(const cg::Color& v) { setRareProperty(&LayerRareState::shadowColor, v, QStringLiteral("shadowColor")); }
    float shadowOpacity() const { return rare().shadowOpacity; }
    void setShadowOpacity(float v) { setRareProperty(&LayerRareState::shadowOpacity, v, QStringLiteral("shadowOpacity")); }
    double shadowRadius() const { return rare().shadowRadius; }
    void setShadowRadius(double v) { setRareProperty(&LayerRareState::shadowRadius, v, QStringLiteral("shadowRadius")); }
    cg::Size shadowOffset() const { return rare().shadowOffset; }
    void setShadowOffset(const cg::Size& v) { setRareProperty(&LayerRareState::shadowOffset, v, QStringLiteral("shadowOffset")); }
    PathRef shadowPath() const { return rare().shadowPath; }
    void setShadowPath(const PathRef& v) { setRareProperty(&LayerRareState::shadowPath, v, QStringLiteral("shadowPath")); }

    // ---- Contents ----
    std::shared_ptr<cg::Image> contents() const { return rare().contents; }
    void setContents(const std::shared_ptr<cg::Image>& v) { setRareProperty(&LayerRareState::contents, v, QStringLiteral("contents")); }
    QString contentsGravity() const { return rare().contentsGravity; }
    void setContentsGravity(const QString& v) { setRareProperty(&LayerRareState::contentsGravity, v, QStringLiteral("contentsGravity")); }
    cg::Rect contentsRect() const { return rare().contentsRect; }
    void setContentsRect(const cg::Rect& v) { setRareProperty(&LayerRareState::contentsRect, v, QStringLiteral("contentsRect")); }
    cg::Rect contentsCenter() const { return rare().contentsCenter; }
    void setContentsCenter(const cg::Rect& v) { setRareProperty(&LayerRareState::contentsCenter, v, QStringLiteral("contentsCenter")); }
    double contentsScale() const { return rare().contentsScale; }
    void setContentsScale(double v) { setRareProperty(&LayerRareState::contentsScale, v, QStringLiteral("contentsScale")); }
    double rasterizationScale() const { return rare().rasterizationScale; }
    void setRasterizationScale(double v) { setRareProperty(&LayerRareState::rasterizationScale, v, QStringLiteral("rasterizationScale")); }
    bool shouldRasterize() const { return rare().shouldRasterize; }
    void setShouldRasterize(bool v) { setRareProperty(&LayerRareState::shouldRasterize, v, QStringLiteral("shouldRasterize")); }
    unsigned autoresizingMask() const { return rare().autoresizingMask; }
    void setAutoresizingMask(unsigned v) { setRareProperty(&LayerRareState::autoresizingMask, v, QStringLiteral("autoresizingMask")); }

    // ---- Filters ----
    const ns::Array& filters() const { return rare().filters; }
    void setFilters(const ns::Array& v) { setRareProperty(&LayerRareState::filters, v, QStringLiteral("filters")); }
    const ns::Array& backgroundFilters() const { return rare().backgroundFilters; }
    void setBackgroundFilters(const ns::Array& v) { setRareProperty(&LayerRareState::backgroundFilters, v, QStringLiteral("backgroundFilters")); }
    ns::Value compositingFilter() const { return rare().compositingFilter; }
    void setCompositingFilter(const ns::Value& v) { setRareProperty(&LayerRareState::compositingFilter, v, QStringLiteral("compositingFilter")); }

    // ---- Identity ----
    QString name() const { return s_.name; }
    void setName(const QString& v) { setLayerProperty(s_.name, v, QStringLiteral("name")); }

    // ---- Media timing ----
    const MediaTiming& timing() const { return rare().timing; }
    double beginTime() const { return rare().timing.beginTime; }
    void setBeginTime(double v) { setRareTiming(&MediaTiming::beginTime, v, QStringLiteral("beginTime")); }
    double duration() const { return rare().timing.duration; }
    void setDuration(double v) { setRareTiming(&MediaTiming::duration, v, QStringLiteral("duration")); }
    double speed() const { return rare().timing.speed; }
    void setSpeed(double v) { setRareTiming(&MediaTiming::speed, v, QStringLiteral("speed")); }
    double timeOffset() const { return rare().timing.timeOffset; }
    void setTimeOffset(double v) { setRareTiming(&MediaTiming::timeOffset, v, QStringLiteral("timeOffset")); }
    double repeatCount() const { return rare().timing.repeatCount; }
    void setRepeatCount(double v) { setRareTiming(&MediaTiming::repeatCount, v, QStringLiteral("repeatCount")); }
    double repeatDuration() const { return rare().timing.repeatDuration; }
    void setRepeatDuration(double v) { setRareTiming(&MediaTiming::repeatDuration, v, QStringLiteral("repeatDuration")); }
    bool autoreverses() const { return rare().timing.autoreverses; }
    void setAutoreverses(bool v) { setRareTiming(&MediaTiming::autoreverses, v, QStringLiteral("autoreverses")); }
    QString fillMode() const { return rare().timing.fillMode; }
    void setFillMode(const QString& v) { setRareTiming(&MediaTiming::fillMode, v, QStringLiteral("fillMode")); }

    // This layer's local time for a time of its superlayer (or of the media clock for a root):
    // (t − beginTime) × speed + timeOffset, with its repeat and fill rules when it has a duration.
    double localTimeFromParent(double parentTime) const;
    // The local time at a media time, through every ancestor.
    double localTimeAtMediaTime(double mediaTime) const;
    // `t` in `layer`'s local time (media time when layer is null) converted to this layer's.
    double convertTime(double t, const Layer* fromLayer) const;
    double convertTimeToLayer(double t, const Layer* toLayer) const;
    // The media time at which this layer's local time is `t` (speed 0 answers its begin).
    double mediaTimeFromLocal(double t) const;

    // ---- Tree ----
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    // Replaces every sublayer (an empty list removes them all).
    void setSublayers(const std::vector<std::shared_ptr<Layer>>& layers);
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // Room for `count` sublayers in all, for a caller about to add about that many: growing
    // one at a time costs a copy of the list at each doubling.
    void reserveSublayers(std::size_t count) { sublayers_.reserve(count); }
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    // The sublayers `lend` answers true for, moved in order to the end of `to`'s sublayers as
    // one change of each list (a drawing of only some layers lends them to a bare root); each
    // is answered with its former index, for takeBackSublayers. A lend of thousands is one
    // pass over the list, where a removal of each searched and shifted it.
    using LentSublayers = std::vector<std::pair<std::size_t, std::shared_ptr<Layer>>>;
    LentSublayers lendSublayers(Layer& to, const std::function<bool(const Layer&)>& lend);
    // Puts the lent layers that are still `from`'s sublayers back at their former indexes, as
    // inserting each in turn would, as one change of each list.
    void takeBackSublayers(Layer& from, const LentSublayers& lent);
    // False when `oldLayer` is not a sublayer.
    bool replaceSublayer(const Layer* oldLayer, const std::shared_ptr<Layer>& with);
    void removeFromSuperlayer();
    // A mask layer is drawn through, not shown; it is not a sublayer and has no superlayer.
    std::shared_ptr<Layer> mask() const { return mask_; }
    void setMask(const std::shared_ptr<Layer>& mask);
    // The layer this one masks, if it is a mask.
    std::shared_ptr<Layer> maskedLayer() const { return maskedLayer_.lock(); }
    // The first sublayer, depth first, with this name.
    std::shared_ptr<Layer> sublayerNamed(const QString& name) const;
    bool isDescendantOf(const Layer* ancestor) const;
    // The top of the tree (through masks too).
    const Layer* rootLayer() const;

    // ---- Coordinate conversion (through 3D transforms; a plane is flattened at every
    // non-transform layer, as drawn). A null layer means the root's coordinates. ----
    cg::Point convertPoint(cg::Point p, const Layer* fromLayer) const;
    cg::Point convertPointToLayer(cg::Point p, const Layer* toLayer) const;
    cg::Rect convertRect(const cg::Rect& r, const Layer* fromLayer) const;
    cg::Rect convertRectToLayer(const cg::Rect& r, const Layer* toLayer) const;
    // Maps from this layer's bounds space to the superlayer's (the 4×4 before flattening).
    cg::Transform3D transformToSuperlayer() const;
    // True when sublayers keep their 3D depth instead of being flattened into this plane.
    virtual bool preservesSublayerDepth() const { return false; }

    // ---- Display ----
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    void displayIfNeeded();
    // Hooks for drawn layers: whether a change of `key` redraws, and the drawing itself.
    virtual bool needsDisplayForKey(const QString& key) const;
    virtual void display();
    virtual void drawInContext(QPainter& painter) const;

    // ---- Change notices ----
    // Whoever shows a layer tree asks here to hear of every change of a model layer in it (a
    // property, a sublayer, a mask), as the platform redraws a shown tree whenever a change
    // commits: so nothing that writes a live layer has to know who shows it. `root` is the
    // tree's top layer; the answer is the handler's number for removeTreeChangeHandler.
    // Presentation copies never report, and trees nobody registered cost one atomic read.
    static int addTreeChangeHandler(const Layer* root, std::function<void()> handler);
    static void removeTreeChangeHandler(int handler);
    // Tells the handler of the tree this layer is in, if it has one. Every property, sublayer
    // and mask change does; others call it for what changes in place (an emitter's cell).
    void noteTreeChange() const;

    // ---- Actions ----
    // The implicit action for a change of `key`, or null. Only layers that ask for implicit
    // animations answer one; the base layer answers none.
    virtual std::shared_ptr<Animation> actionForKey(const QString& key) const;

    // ---- Animations ----
    // Adds a copy of `animation` under `key` (replacing one with the same key; an empty key
    // adds an unnamed one). A begin time of 0 becomes the layer's local time when the
    // current transaction commits.
    virtual void addAnimation(const std::shared_ptr<Animation>& animation, const QString& key);
    std::shared_ptr<Animation> animationForKey(const QString& key) const;
    void removeAnimationForKey(const QString& key);
    void removeAllAnimations();
    QStringList animationKeys() const;
    const std::vector<std::pair<QString, std::shared_ptr<Animation>>>& animations() const { return animations_; }
    // Removes animations that finished by `mediaTime` and were to be removed on completion,
    // telling their delegates; walks the subtree.
    void removeCompletedAnimations(double mediaTime);

    // ---- Presentation ----
    // A copy of this layer (and of its subtree and ancestor chain) with the animated values
    // at `mediaTime`. Its superlayer chain is made of ancestor copies (for conversions
    // and times) whose sublayer lists are left empty.
    std::shared_ptr<Layer> presentationLayer(double mediaTime) const;
    // At the media clock's current time.
    std::shared_ptr<Layer> presentationLayer() const;
    // The same without the subtree (no sublayers, no mask): for reading this layer's own
    // presented values and converting them, at a cost that does not grow with the subtree.
    std::shared_ptr<Layer> presentationLayerAlone(double mediaTime) const;
    std::shared_ptr<Layer> presentationLayerAlone() const;
    // The presentation copy of this subtree where `parentTime` is the superlayer's local time;
    // the renderer calls it directly (with shifted times for replicator instances).
    std::shared_ptr<Layer> presentationTree(double parentTime) const;
    // For drawing (read-only use): the presentation tree, except that a subtree whose values
    // cannot change with time is the model subtree itself rather than a copy of it. Copies in
    // it link to their copied superlayers; shared model layers keep their own links.
    std::shared_ptr<const Layer> drawingTree(double parentTime) const;
    // A presentation copy of this layer alone (no sublayers, no mask) with its animated values
    // at its own local time `localTime`: for reading values at other instants than the frame's.
    std::shared_ptr<Layer> presentationCopyAt(double localTime) const;
    // Whether applyAnimations can change anything: a subclass that extends applyAnimations
    // with timed content of its own answers yes too.
    virtual bool hasTimedValues() const { return !animations_.empty(); }
    // Whether this layer or any layer it sits in (superlayer, or the layer it masks, up to the
    // root) has timed values: when none has, the presentation is the model itself.
    bool hasTimedValuesInChain() const;
    // For a presentation copy: the model layer it was made from (otherwise this layer).
    std::shared_ptr<Layer> modelLayer() const;
    bool isPresentation() const { return isPresentation_; }
    // Applies this layer's animations at local time `localTime` to `target` (a copy of this
    // layer); subclasses with their own timed content may extend it (and hasTimedValues).
    virtual void applyAnimations(Layer& target, double localTime) const;

    // ---- Key-value coding ----
    ns::Value valueForKeyPath(const QString& keyPath) const override;
    void setValueForKeyPath(const ns::Value& value, const QString& keyPath) override;
    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;
    // Keys set on the layer that no property declares ("user", "filter" …).
    const ns::Dictionary& extraValues() const { return extras_; }

    std::shared_ptr<ns::Object> copy() const override;

    // ---- Typed property tables ----
    static AnimatableTable& animatableTable();
    // The typed access for `key` in this class or a superclass; null for undeclared keys.
    virtual const AnimatableProperty* animatableProperty(const QString& key) const;
    // A presentation-style copy of the properties of this class (no tree, no animations).
    virtual std::shared_ptr<Layer> makeCopy() const;

protected:
    // Stores a property value and announces the set (an equal value too); on a change it marks
    // the layer for display when the key asks for it, and runs the implicit action unless the
    // transaction disables actions.
    template <class T>
    void setLayerProperty(T& storage, const T& value, const QString& key) {
        storeLayerProperty(storage, value, key);
    }
    // A value the caller gives up is moved in rather than copied.
    template <class T>
    void setLayerProperty(T& storage, T&& value, const QString& key) {
        storeLayerProperty(storage, std::move(value), key);
    }
    // Asked before every change: most changes are made with actions disabled.
    std::shared_ptr<Animation> implicitActionForKey(const QString& key) const {
        return Transaction::disableActions() ? nullptr : actionForKey(key);
    }
    void didChangeLayerProperty(const QString& key, const std::shared_ptr<Animation>& action);

private:
    friend struct LayerKeyPath;

    template <class T, class V>
    void storeLayerProperty(T& storage, V&& value, const QString& key) {
        if (isPresentation_) {
            storage = std::forward<V>(value);
            return;
        }
        if (storage == value) {
            // Announced all the same, without comparing again.
            if (hasObservers())
                setProperty(storage, std::as_const(value), key);
            return;
        }
        std::shared_ptr<Animation> action = implicitActionForKey(key);
        setProperty(storage, std::forward<V>(value), key);
        didChangeLayerProperty(key, action);
    }

    // The rare properties, at their initial values when none was set.
    const LayerRareState& rare() const { return s_.rare ? *s_.rare : initialRareState(); }
    static const LayerRareState& initialRareState();
    // The rare properties of this layer alone, made or unshared first.
    LayerRareState& rareForWriting();
    // Stores a rare property (or one of the rare timing) as setLayerProperty stores the
    // others. Setting one to the value it has makes no rare state of its own.
    template <class T>
    void setRareProperty(T LayerRareState::*field, const T& value, const QString& key) {
        setRare([field](LayerRareState& r) -> T& { return r.*field; }, value, key);
    }
    template <class T>
    void setRareTiming(T MediaTiming::*field, const T& value, const QString& key) {
        setRare([field](LayerRareState& r) -> T& { return r.timing.*field; }, value, key);
    }
    template <class Access, class T>
    void setRare(Access field, const T& value, const QString& key) {
        const bool changes = !(field(const_cast<LayerRareState&>(rare())) == value);
        if (isPresentation_) {
            if (changes)
                field(rareForWriting()) = value;
            return;
        }
        std::shared_ptr<Animation> action = changes ? implicitActionForKey(key) : nullptr;
        // Stored between the announcements, through the state as it is then: an observer may
        // have copied the layer (sharing its rare state) in the meantime.
        const bool announced = hasObservers();
        if (announced)
            willChangeValueForKey(key);
        if (changes)
            field(rareForWriting()) = value;
        if (announced)
            didChangeValueForKey(key);
        if (changes)
            didChangeLayerProperty(key, action);
    }
    // Declares a rare property in the class table and the typed table: read from the rare
    // state without making it, written to the layer's own.
    template <class Field, class Getter, class Setter>
    static ns::ClassBuilder<Layer>::PropertyDeclaration animatableRare(ns::ClassBuilder<Layer>& cls,
                                                                       const QString& name, Field, Getter getter,
                                                                       Setter setter);

    void attachSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void detachFromParent();
    const Layer* timeParent() const;
    std::shared_ptr<Layer> presentationChain(std::shared_ptr<Layer> copy) const;
    std::shared_ptr<Layer> presentationWithChain(double mediaTime, bool withSubtree) const;

    std::vector<std::shared_ptr<Layer>> sublayers_;
    std::weak_ptr<Layer> superlayer_;
    std::shared_ptr<Layer> mask_;
    std::weak_ptr<Layer> maskedLayer_;
    std::vector<std::pair<QString, std::shared_ptr<Animation>>> animations_;
    ns::Dictionary extras_;
    std::weak_ptr<const Layer> model_;
    // The ancestor copies of a presentation layer: they link to it only weakly (it is not in
    // their sublayers), so it keeps them alive without a cycle.
    std::vector<std::shared_ptr<Layer>> chainAncestors_;
    bool isPresentation_ = false;
    bool needsDisplay_ = false;

protected:
    // After the tree links, so that what a layer's destruction visits lies together.
    LayerState s_;
};

// Declares the typed property table and copy of a Layer subclass (inside the class body).
#define CA_DECLARE_LAYER(Class, Base)                                                              \
public:                                                                                            \
    static ::ca::AnimatableTable& animatableTable();                                               \
    const ::ca::AnimatableProperty* animatableProperty(const QString& key) const override {        \
        (void)staticClassInfo();                                                                   \
        if (const auto* p = animatableTable().find(key))                                           \
            return p;                                                                              \
        return Base::animatableProperty(key);                                                      \
    }                                                                                              \
    std::shared_ptr<::ca::Layer> makeCopy() const override {                                       \
        return std::make_shared<Class>(*this, CopyTag{});                                          \
    }

// Declares a property in the class table and, typed, in the animatable table: the typed value
// is read through `Read` and written through `Write`, captureless lambdas answering a reference
// to the stored value of a const layer and of a layer.
template <class L, class Read, class Write, class Getter, class Setter>
auto animatableThrough(ns::ClassBuilder<L>& cls, const QString& name, Read, Write, Getter getter, Setter setter) {
    using T = std::decay_t<decltype(Read{}(std::declval<const L&>()))>;
    AnimatableProperty p;
    p.name = name;
    p.get = [](const Layer& l) -> AnimValue { return AnimTraits<T>::to(Read{}(static_cast<const L&>(l))); };
    p.set = [](Layer& l, const AnimValue& v) { Write{}(static_cast<L&>(l)) = AnimTraits<T>::from(v); };
    L::animatableTable().add(std::move(p));
    return cls.property(name, getter, setter);
}

// The same for a value stored in the layer itself: `Field` answers a reference to it.
template <class L, class Field, class Getter, class Setter>
auto animatable(ns::ClassBuilder<L>& cls, const QString& name, Field, Getter getter, Setter setter) {
    return animatableThrough(
        cls, name, [](const L& l) -> const auto& { return Field{}(const_cast<L&>(l)); },
        [](L& l) -> auto& { return Field{}(l); }, getter, setter);
}

} // namespace ca
