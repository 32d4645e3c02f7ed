/*
 * Keeps a scene layer's model and its Core Animation live layer in step. The factories set a kind
 * and allow building; the first layer() call after that creates the live layer from the model,
 * connects its helpers and applies the shared properties. Setters then write the model and the
 * live layer with implicit actions off, and many of them file a short delayed refresh of the
 * animation preview. Changes of geometry are fitted through fitOwnLiveLayerToPath, with children
 * following. Batched refreshes and deferred moves of held layers live in static tables shared by
 * the layers.
 */
#include "layers/ZVPathGroup.h"

#include "foundation/ColorHexString.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/StringHelpers.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVEffectLayer.h"
#include "layers/ZVEmitterCell.h"
#include "layers/ZVHeldLayerMoves.h"
#include "layers/ZVLayerAccessors.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "layers/ZVWEmitter.h"
#include "layers/ZVWReplicator.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/TransformLayer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UUID.h"

#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// π / 180: the model keeps rotation in degrees while Core Animation turns by radians, so 90
// becomes about 1.5708.
constexpr double kDegreesToRadians = 0.017453292519943295;

// A string that does not parse yields a default-constructed colour instead of an error.
cg::Color hexColor(const char* hex) { return colorWithHexString(QString::fromLatin1(hex)).value_or(cg::Color()); }

// A key whose set is announced around a typed setter that does not announce it itself.
template <class T, class Getter, class Setter>
void announcedKey(ns::ClassBuilder<ZVPathGroup>& cls, const char* name, Getter getter, Setter setter) {
    const QString key = QString::fromLatin1(name);
    // The kind is picked at compile time; a type other than bool or QString is registered and read
    // as a double.
    constexpr ns::ValueKind kind = std::is_same_v<T, bool>      ? ns::ValueKind::Bool
                                   : std::is_same_v<T, QString> ? ns::ValueKind::String
                                                                : ns::ValueKind::Double;
    cls.boxed(
           key, kind, [getter](const ZVPathGroup& g) { return ns::Value(T((g.*getter)())); },
           [key, setter](ZVPathGroup& g, const ns::Value& v) {
               // Kept in a named local so that it lasts until the setter has returned. As a
               // temporary it would be gone before the value is written.
               auto announce = g.announceChange(key);
               if constexpr (std::is_same_v<T, bool>)
                   (g.*setter)(v.toBool());
               else if constexpr (std::is_same_v<T, QString>)
                   (g.*setter)(v.toString());
               else
                   (g.*setter)(v.toDouble());
           })
        .notCopied();
}

} // namespace

NS_DEFINE_CLASS(ZVPathGroup, PMPathGroup) {
    using G = ZVPathGroup;
    cls.readOnly("layerType", &G::layerType);
    // The inspector's layer/view switch; the kind conversion announces its changes.
    cls.property("layerTypeIsCALayer", &G::layerTypeIsCALayer, &G::setLayerTypeIsCALayer)
        .manual()
        .notCopied();
    cls.property("invertMask", &G::invertMask, &G::setInvertMask);
    cls.readOnly("filterType", &G::filterType);
    cls.readOnly("filterValue", &G::filterValue);
    // Keys the inspector's controls write through key-value coding; each set is announced
    // around the model's own setter (which registers undo).
    announcedKey<double>(cls, "opacity", &G::opacity, &G::setOpacity);
    announcedKey<QString>(cls, "name", &G::name, &G::setName);
    announcedKey<bool>(cls, "advancedTextAttributesEnabled", &G::advancedTextAttributesEnabled,
                       &G::setAdvancedTextAttributesEnabled);
    announcedKey<QString>(cls, "contentsImageName", &G::contentsImageName, &G::setContentsImageName);
    announcedKey<double>(cls, "xAnchorPoint", &G::xAnchorPoint, &G::setXAnchorPoint);
    announcedKey<double>(cls, "yAnchorPoint", &G::yAnchorPoint, &G::setYAnchorPoint);
    // The anchor's y as the target platform measures it (from the top for iOS).
    announcedKey<double>(cls, "yAnchorPointInvertIfIOS", &G::yAnchorPointInvertIfIOS, &G::setYAnchorPointInvertIfIOS);
    cls.readOnly("anchorPoint", &G::anchorPoint);
    cls.readOnly("instanceTransform", &G::storedInstanceTransform);
    cls.readOnly("selectedEmitterCell", &G::selectedEmitterCell);
    // The live emitter's wrapper: the inspector's emitter fields write through it, with undo.
    cls.readOnly("emitter", &G::emitter);
    // The emitter's size and cells live in the live emitter layer, which is archived.
    cls.property("emitterLayerWidth", &G::emitterLayerWidth, &G::setEmitterLayerWidth).notCopied();
    cls.property("emitterLayerHeight", &G::emitterLayerHeight, &G::setEmitterLayerHeight).notCopied();
    // The typed getters behind this key and the ones below are not const, hence the casts. A
    // missing list reads as nil, which stays distinct from an empty array.
    cls.boxed("emitterCellNames", ns::ValueKind::Array, [](const G& g) {
        std::optional<QStringList> names = const_cast<G&>(g).emitterCellNames();
        if (!names)
            return ns::Value();
        ns::Array list;
        for (const QString& n : *names)
            list.push_back(ns::Value(n));
        return ns::Value(list);
    });
    cls.boxed(
           "selectedEmitterCellName", ns::ValueKind::String,
           [](const G& g) { return ns::Value(const_cast<G&>(g).selectedEmitterCellName()); },
           [](G& g, const ns::Value& v) { g.setSelectedEmitterCellName(v.toString()); })
        .notCopied();
    cls.boxed(
           "selectedEmitterImage", ns::ValueKind::Image,
           [](const G& g) { return ns::Value(const_cast<G&>(g).selectedEmitterImage()); },
           [](G& g, const ns::Value& v) { g.setSelectedEmitterImage(v.toImage()); })
        .notCopied();
    // The live layer, read-only: key paths such as "layer.<script property>" reach it.
    // Reading it builds the live layer, as asking for it does.
    cls.boxed("layer", ns::ValueKind::Object,
              [](const G& g) { return ns::Value(std::static_pointer_cast<ns::Object>(const_cast<G&>(g).layer())); })
        .notCopied();
    // Reading it builds the live layer, as asking for it does.
    cls.boxed("replicatorLayer", ns::ValueKind::Object,
              [](const G& g) { return ns::Value(std::static_pointer_cast<ns::Object>(const_cast<G&>(g).replicatorLayer())); });
    cls.property("propertyUpdated", &G::propertyUpdated, &G::setPropertyUpdated).notCopied();
    cls.property("propertyUpdated2", &G::propertyUpdated2, &G::setPropertyUpdated2).notCopied();
    cls.property("cannotUseOptimizedOvalCode", &G::cannotUseOptimizedOvalCode, &G::setCannotUseOptimizedOvalCode)
        .notCopied();
}

ZVPathGroup::ZVPathGroup() = default;

// Reads the identifier's field, not uniqueIdentifier(), which would make a new one for a layer
// nobody ever identified. selfLayer() gives null from here on, because the last shared owner is
// already gone.
ZVPathGroup::~ZVPathGroup() {
    // The timeline editor must not keep showing an attribute of a layer that is gone.
    if (!uniqueIdentifier_.isEmpty())
        if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView()))
            if (services->selectedKeyframeAttributeOwnerIdentifier() == uniqueIdentifier_)
                services->clearSelectedKeyframeAttribute();
    // Drops the bindings that setUpReplicator and buildEmitter made, so that their sources do not
    // push a flag into a destroyed layer.
    unbind(QStringLiteral("propertyUpdated"));
    unbind(QStringLiteral("propertyUpdated2"));
}

// Locking the weak pointer answers null while no shared pointer owns the layer, where
// shared_from_this() would throw. The cast undoes the const of this method so that callbacks can
// change the layer.
std::shared_ptr<ZVPathGroup> ZVPathGroup::selfLayer() const {
    return std::static_pointer_cast<ZVPathGroup>(std::const_pointer_cast<ns::Object>(weak_from_this().lock()));
}

// ---- Creation ----

void ZVPathGroup::commonInit() {
    PMPathGroup::commonInit();
    // Setting the opacity also gives a layer without a fill colour an opaque one. No live layer is
    // built by this as long as safeToInitLayer_ is unset.
    setFillColorOpacity(1.0);
    needUpdateCodeGenerationStatus_ = true;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::init() {
    auto g = make<ZVPathGroup>();
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithBezierPath(const cg::BezierPath& path, cg::Rect referenceFrame) {
    auto g = PMPathGroup::pathWithBezierPath<ZVPathGroup>(path, referenceFrame);
    g->anchorPoint_ = {0.5, 0.5};
    g->layerType_ = ZVLayerKindShape;
    g->setFillColorOpacity(1.0);
    // Set after the kind and anchor: layer() and name() answer empty until then, and both depend
    // on the kind. Allowed earlier, a setter could build a live layer of the wrong class, which
    // layer() would then keep.
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathTextWithText(const QString& text, cg::Rect frame, cg::Rect referenceFrame) {
    auto g = PMPathGroup::pathTextWithText<ZVPathGroup>(text, frame, referenceFrame);
    g->setLayer(nullptr);
    g->setUseNormalText(true);
    g->anchorPoint_ = {0.5, 0.5};
    g->layerType_ = ZVLayerKindText;
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithBasicLayerFrame(cg::Rect frame, cg::Rect referenceFrame) {
    auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, referenceFrame);
    g->anchorPoint_ = {0.5, 0.5};
    g->setLayer(nullptr);
    g->layerType_ = ZVLayerKindBasic;
    g->setShapeType(PMShapeTypeBasicOutlined);
    g->setPathMaskPosition(9);
    // A basic layer draws its fill as its background, under its picture and its sublayers. One
    // made here is clear until given a colour, as a group or a picture must be: left without a
    // colour, its first opacity has made it opaque black. Set before its live layer is built.
    g->PMPathGroup::setFillColor(cg::Color::clearColor());
    g->safeToInitLayer_ = true;
    // This setter asks for layer(), and building is already allowed, so the live layer comes into
    // being here. The kind, anchor and clear fill must therefore be in place above.
    g->setBorderWidth(0);
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithEffectLayerFrame(cg::Rect frame, cg::Rect referenceFrame) {
    auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, referenceFrame);
    g->anchorPoint_ = {0.5, 0.5};
    g->setLayer(nullptr);
    g->layerType_ = ZVLayerKindEffect;
    g->setBorderWidth(0);
    g->setShapeType(PMShapeTypeBasicOutlined);
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithDrawableLayerFrame(cg::Rect frame) {
    auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, cg::Rect());
    g->anchorPoint_ = {0.5, 0.5};
    g->setLayer(nullptr);
    g->layerType_ = ZVLayerKindDrawable;
    g->setBorderWidth(0);
    g->setShapeType(PMShapeTypeBasicOutlined);
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithUIViewLayerFrame(cg::Rect frame, cg::Rect referenceFrame) {
    auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, referenceFrame);
    g->anchorPoint_ = {0.5, 0.5};
    g->setLayer(nullptr);
    g->layerType_ = ZVLayerKindView;
    g->setShapeType(PMShapeTypeBasicOutlined);
    g->setBorderWidth(0);
    // These colours reach the model alone, since building is not allowed yet; buildLiveLayer
    // copies them when the live layer is made.
    g->setFillColor(hexColor("#ABBEDA"));
    g->setBorderColor(hexColor("#000000"));
    g->setPathMaskPosition(9);
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithReplicatorLayerFrame(cg::Rect frame, cg::Rect referenceFrame) {
    auto g = pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), referenceFrame);
    g->anchorPoint_ = {0.5, 0.5};
    g->layerType_ = ZVLayerKindReplicator;
    g->setShapeType(PMShapeTypeFrameOutlined);
    // The layer observes its own live layer through paths such as "replicatorLayer.instanceCount";
    // changes arrive in observeValueForKeyPath. The kind is set before this because
    // replicatorLayer() answers null for a layer that is neither a replicator nor an effect.
    for (const char* key : {"instanceCount", "preservesDepth", "instanceDelay", "instanceTransform", "instanceColor",
                            "instanceRedOffset", "instanceGreenOffset", "instanceBlueOffset", "instanceAlphaOffset"})
        g->addObserver(g, QStringLiteral("replicatorLayer.") + QLatin1String(key));
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathOfKindWithFrame(ZVLayerKind kind, cg::Rect frame, cg::Rect referenceFrame) {
    // The layer comes back as a shape that is already allowed to build. Its kind has to be
    // replaced before something asks for layer(), because the live layer's class is chosen once,
    // at the first build.
    auto g = pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), referenceFrame);
    g->anchorPoint_ = {0.5, 0.5};
    g->layerType_ = kind;
    g->setShapeType(PMShapeTypeFrameOutlined);
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithEmitterLayerFrame(cg::Rect frame, cg::Rect referenceFrame) {
    return pathOfKindWithFrame(ZVLayerKindEmitter, frame, referenceFrame);
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithTransformLayer() {
    // Made without a path or frame, unlike the variant below. Until a path is given, a fit has
    // nothing to size the live layer to and leaves it unchanged.
    auto g = init();
    g->anchorPoint_ = {0.5, 0.5};
    g->layerType_ = ZVLayerKindTransform;
    g->setShapeType(PMShapeTypeFrameOutlined);
    g->safeToInitLayer_ = true;
    return g;
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::pathWithTransformLayerFrame(cg::Rect frame, cg::Rect referenceFrame) {
    return pathOfKindWithFrame(ZVLayerKindTransform, frame, referenceFrame);
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::makeRect() {
    return PMPathGroup::pathRectWithFrame<ZVPathGroup>({0, 0, 50, 50}, cg::Rect());
}

std::shared_ptr<ZVPathGroup> ZVPathGroup::makeOval() {
    return PMPathGroup::pathCircleWithFrame<ZVPathGroup>({0, 0, 50, 50}, cg::Rect());
}

// Converts a plain path group by picking a kind from its shape type, copying attributes and path,
// and then converting the children of a group in the same way. Shape types outside the switch keep
// the kind that init() left. Null children are skipped, and children of a source that is not a
// group are not carried over.
std::shared_ptr<ZVPathGroup> ZVPathGroup::pathGroupFromPMPathGroup(const PMPathGroup& source) {
    auto g = init();
    const std::int32_t type = source.shapeType();
    const bool isText = type == PMShapeTypeText;
    const bool isGroup = type == PMShapeTypeGroup;
    switch (type) {
    case PMShapeTypePath:
    case PMShapeTypeRect:
    case PMShapeTypeRoundedRect:
    case PMShapeTypePolygon:
    case PMShapeTypeStar:
    case PMShapeTypeOval:
    case PMShapeTypeTriangle:
        g->layerType_ = ZVLayerKindShape;
        g->setGradientType(0);
        g->setBorderWidth(source.borderWidth());
        g->setStrokeEnd(1.0);
        break;
    case PMShapeTypeText:
        g->layerType_ = ZVLayerKindText;
        g->setText(source.text());
        g->setShapeType(PMShapeTypeText);
        g->setBorderWidth(0);
        break;
    case PMShapeTypeGroup:
        g->setShapeType(PMShapeTypeGroup);
        g->layerType_ = ZVLayerKindBasic;
        break;
    default:
        break;
    }
    g->safeToInitLayer_ = true;
    // Copied after the switch, so an attribute the source carries replaces a starting value set
    // there. The anchor is stored afterwards so that the converted layer turns about its centre.
    g->setAttributes(source.copyAttributes());
    g->storeAnchorPoint({0.5, 0.5});
    // New elements of the source's path: the source keeps its own.
    g->changeBezierElementsTo(g->bezierElementsFromBezierPath(source.bezierPath()));
    // Tests the stored name because name() can make one up: an unnamed source should leave the new
    // layer unnamed, to be numbered by its own kind.
    if (!source.storedName().isEmpty())
        g->setName(source.storedName());
    if (isGroup) {
        for (const std::shared_ptr<PMPathGroup>& child : source.children())
            if (child)
                g->addChild(pathGroupFromPMPathGroup(*child));
    } else if (isText) {
        g->setBorderWidth(0);
    }
    return g;
}

// ---- Kinds ----

QString ZVPathGroup::descriptionWordForKind(std::int32_t kind) {
    // Kinds without a word give an empty string, which description() prints as "(null)".
    switch (kind) {
    case ZVLayerKindBasic:
        return QStringLiteral("Basic Layer");
    case ZVLayerKindShape:
        return QStringLiteral("Shape Layer");
    case ZVLayerKindText:
        return QStringLiteral("Text Layer");
    case ZVLayerKindReplicator:
        return QStringLiteral("Replicator Layer");
    default:
        return {};
    }
}

QString ZVPathGroup::defaultNameBaseForKind(std::int32_t kind) {
    // A kind without a base, such as shape or text, gives an empty string, and name() then leaves
    // the layer unnamed.
    switch (kind) {
    case ZVLayerKindBasic:
        return QStringLiteral("aLayer");
    case ZVLayerKindReplicator:
        return QStringLiteral("replicator");
    case ZVLayerKindEmitter:
        return QStringLiteral("emitter");
    case ZVLayerKindTransform:
        return QStringLiteral("transform");
    case ZVLayerKindEffect:
        return QStringLiteral("effect");
    case ZVLayerKindView:
        return QStringLiteral("aView");
    case ZVLayerKindDrawable:
        return QStringLiteral("custom");
    default:
        return {};
    }
}

// ---- Names ----

QString ZVPathGroup::name() const {
    // Before building is allowed the kind may still change, and a name made now would be stored
    // with the wrong base.
    if (!safeToInitLayer_)
        return {};
    QString n = PMPathGroup::name();
    if (!n.isEmpty())
        return n;
    QString base = defaultNameBaseForKind(layerType_);
    if (base.isEmpty())
        return n;
    if (base.size() >= 2)
        if (std::shared_ptr<PMPathViewModelInterface> view = pathViewModel())
            base = view->sharedNumberedVarName(base);
    // The first read stores the name it makes, so later reads repeat it instead of drawing the
    // next number. The getter is const for its callers, hence the cast.
    const_cast<ZVPathGroup*>(this)->setName(base);
    return PMPathGroup::name();
}

QString ZVPathGroup::varMethodName() const {
    // Worked out anew at each call and therefore follows a rename. "layer" is passed as the
    // fallback identifier.
    return sanitizedIdentifier(stringByTrimmingWhitespaceTabNewline(capitalizedStringExceptFirstWord(name())),
                               QStringLiteral("layer"));
}

QString ZVPathGroup::animationName() {
    // The name is made once and kept, so renaming the layer later does not by itself change the
    // animation's name. An effect layer takes a different suffix because its plain "Animation"
    // name goes to parentEffectAnimationName().
    if (animationName_.isEmpty())
        animationName_ = varMethodName() +
                         (layerType_ == ZVLayerKindEffect ? QStringLiteral("SublayersAnimation") : QStringLiteral("Animation"));
    return animationName_;
}

QString ZVPathGroup::parentEffectAnimationName() {
    // Made for effect layers alone; for other kinds the stored string is returned as it is, even
    // when empty.
    if (layerType_ == ZVLayerKindEffect && parentEffectAnimationName_.isEmpty())
        parentEffectAnimationName_ = varMethodName() + QStringLiteral("Animation");
    return parentEffectAnimationName_;
}

QString ZVPathGroup::gradientAnimationName() const {
    // A stored name wins. Otherwise the name is derived without being stored, so unlike
    // animationName() it keeps following the layer's name; maskAnimationName() works the same way.
    if (!gradientAnimationName_.isEmpty())
        return gradientAnimationName_;
    return varMethodName() + QStringLiteral("GradientAnim");
}

QString ZVPathGroup::maskAnimationName() const {
    if (!maskAnimationName_.isEmpty())
        return maskAnimationName_;
    return varMethodName() + QStringLiteral("MaskAnimation");
}

QString ZVPathGroup::gradientVarName() const {
    // Starts from the name as typed, without the capitalising step of varMethodName(), so the two
    // can differ for a name of several words.
    return sanitizedIdentifier(stringByTrimmingWhitespaceTabNewline(name()), QStringLiteral("layer")) +
           QStringLiteral("Gradient");
}

QString ZVPathGroup::maskLayerVarName() const {
    return sanitizedIdentifier(stringByTrimmingWhitespaceTabNewline(name()), QStringLiteral("layer")) +
           QStringLiteral("Mask");
}

QString ZVPathGroup::description() const {
    const QString word = descriptionWordForKind(layerType_);
    QStringList kids;
    // Stored names are listed so that describing a layer does not make up and store names for its
    // children.
    for (const auto& c : children())
        if (c)
            kids << c->storedName();
    // The multi-argument form of arg() fills the places in one pass, so a layer named "%3" is
    // printed literally and does not swallow the next argument.
    return QStringLiteral("%1, Name: %2, Type:%3 Children: (%4)")
        .arg(QStringLiteral("<ZVPathGroup: %1>").arg(quintptr(this), 0, 16), name(),
             word.isEmpty() ? QStringLiteral("(null)") : word, kids.join(QStringLiteral(", ")));
}

QString ZVPathGroup::uniqueIdentifier() {
    // Made on first request and kept from then on. The destructor compares it with the owner of
    // the timeline's selected attribute.
    if (uniqueIdentifier_.isEmpty())
        uniqueIdentifier_ = QStringLiteral("p") + ns::UUID::makeString();
    return uniqueIdentifier_;
}

// ---- Plain fields ----

void ZVPathGroup::setFillColorOpacity(double opacity) {
    if (!std::isfinite(opacity))
        return;
    // Clamped before the comparison below: with 1.0 stored, a request for 1.5 counts as unchanged
    // and is merely announced.
    opacity = std::clamp(opacity, 0.0, 1.0);
    // A layer that never had a fill colour gets the shown one, opaque (black: the first
    // opacity is set when the layer is made).
    if (!storedFillColor() && fillColorType() == 0)
        PMPathGroup::setFillColor(fillColor().colorWithAlphaComponent(1));
    if (opacity == fillColorOpacity()) {
        ChangeAnnouncement unchanged = announceChange(QStringLiteral("fillColorOpacity"));
        return;
    }
    // A layer's fill opacity is the opacity of its live layer, and only that: the fill colour
    // and the gradient stops keep their alpha (drawn inside the layer, they would otherwise show
    // at the square of it), and so does the gradient sublayer, which composites inside it.
    storeFillColorOpacity(opacity);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeFillOrBorderColor);
    if (std::shared_ptr<ca::Layer> live = layer()) {
        ZVActionsDisabled noActions;
        live->setOpacity(static_cast<float>(opacity));
    }
}

// ---- Setters that reach the live layer ----

namespace {
const QString kUpdatePresentationSelector = QStringLiteral("updatePresentationLayerAnimation");

// The gathered refreshes: the layers waiting for the one request, by owner (a weak pointer
// keeps its control block, so a new layer never takes a gone one's place).
struct PresentationRefreshes {
    // The number of batches now open. They may nest, and the request is filed when the count
    // returns to zero.
    int open = 0;
    // Tells whether a layer was gathered since the last request was filed, so that a batch in
    // which nothing changed files none. The waiting set cannot tell, as it may still hold layers
    // of an earlier batch.
    bool gatheredSinceFiled = false;
    std::set<std::weak_ptr<ZVPathGroup>, std::owner_less<std::weak_ptr<ZVPathGroup>>> waiting;
};

PresentationRefreshes& presentationRefreshes() {
    // One instance for the whole program. Its address also identifies the shared request in the
    // run loop, so it has to stay the same.
    static PresentationRefreshes refreshes;
    return refreshes;
}
} // namespace

// While a batch is open, valueChangedForKeyType collects layers instead of filing a request for
// each one.
ZVPathGroup::PresentationRefreshBatch::PresentationRefreshBatch() { ++presentationRefreshes().open; }

ZVPathGroup::PresentationRefreshBatch::~PresentationRefreshBatch() {
    PresentationRefreshes& refreshes = presentationRefreshes();
    if (--refreshes.open > 0 || !refreshes.gatheredSinceFiled)
        return;
    refreshes.gatheredSinceFiled = false;
    ns::RunLoop& loop = zvRunLoop();
    // A second batch ending within 0.05 s replaces the first one's request, and the layers of both
    // are refreshed in a single run because the waiting set is kept.
    loop.cancelPreviousPerformRequests(&refreshes, kUpdatePresentationSelector, ns::Value());
    loop.perform(&refreshes, kUpdatePresentationSelector, ns::Value(), 0.05, [] {
        // The set is taken out before the loop, so a refresh that leads to another change can add
        // to the shared set without disturbing the iteration.
        auto waiting = std::move(presentationRefreshes().waiting);
        presentationRefreshes().waiting.clear();
        for (const std::weak_ptr<ZVPathGroup>& weak : waiting)
            if (std::shared_ptr<ZVPathGroup> g = weak.lock())
                g->updatePresentationLayerAnimation();
    });
}

void ZVPathGroup::valueChangedForKeyType(int) {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    // While an animation is playing no refresh is filed, since updatePresentationLayerAnimation
    // would strip the running animations from the live layer.
    if (view)
        if (auto list = std::dynamic_pointer_cast<ZVAnimationListInterface>(view->animationListController()))
            if (list->playingAnimation())
                return;
    ns::RunLoop& loop = zvRunLoop();
    // A pending request of this layer is withdrawn in either case: it is filed again below with a
    // fresh delay, or the open batch takes it over. A slider sending ten values in quick
    // succession thus causes one refresh.
    loop.cancelPreviousPerformRequests(this, kUpdatePresentationSelector, ns::Value());
    std::weak_ptr<ZVPathGroup> weak = selfLayer();
    PresentationRefreshes& refreshes = presentationRefreshes();
    if (refreshes.open > 0) {
        refreshes.waiting.insert(weak);
        refreshes.gatheredSinceFiled = true;
        return;
    }
    // Outside a batch the layer gets a request of its own, so it leaves the shared set and is not
    // refreshed twice.
    if (!refreshes.waiting.empty())
        refreshes.waiting.erase(weak);
    // The weak pointer lets the layer be destroyed during the delay; the request then does
    // nothing.
    loop.perform(this, kUpdatePresentationSelector, ns::Value(), 0.05, [weak] {
        if (std::shared_ptr<ZVPathGroup> g = weak.lock())
            g->updatePresentationLayerAnimation();
    });
}

void ZVPathGroup::_setNeedUpdateAnimationFromType(int valueType) {
    // Types 1 and 9 also ask the controller to handle the path handles. They use a selector of
    // their own, so withdrawing one sort of request leaves a pending one of the other sort in
    // place.
    const bool withHandles = valueType == 1 || valueType == 9;
    const QString selector = withHandles ? QStringLiteral("updateLayerAndResumeTimeFromPresentationTimeThenShowAndHidePathHandle")
                                         : QStringLiteral("updateLayerAndResumeTimeFromPresentationTime");
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(this, selector, ns::Value());
    std::weak_ptr<ZVPathGroup> weak = selfLayer();
    loop.perform(this, selector, ns::Value(), 0.05, [weak, withHandles] {
        std::shared_ptr<ZVPathGroup> g = weak.lock();
        if (!g)
            return;
        if (std::shared_ptr<PMPathViewInterface> view = g->pathView())
            if (auto list = std::dynamic_pointer_cast<ZVAnimationListInterface>(view->animationListController()))
                list->updateLayerAndResumeTimeFromPresentationTime(*g, withHandles);
    });
}

void ZVPathGroup::updateAnimationAtEndOfEvent(int valueType) {
    _setNeedUpdateAnimationFromType(valueType);
    // Several changes within one event share one callback at its end, while the delayed request
    // above is filed anew each time.
    if (animationUpdateAtEndOfEvent_)
        return;
    animationUpdateAtEndOfEvent_ = true;
    std::weak_ptr<ZVPathGroup> weak = selfLayer();
    zvRunLoop().performAtEndOfEvent([weak] {
        std::shared_ptr<ZVPathGroup> g = weak.lock();
        if (!g)
            return;
        // Cleared ahead of the early return below. Left set, it would keep later events from
        // filing their callback.
        g->animationUpdateAtEndOfEvent_ = false;
        std::shared_ptr<PMPathViewInterface> view = g->pathView();
        auto list = view ? std::dynamic_pointer_cast<ZVAnimationListInterface>(view->animationListController()) : nullptr;
        if (!list || list->playingAnimation())
            return;
        list->setLayerAnimationTimeOffsetUsingCurrentTime(*g);
    });
}

void ZVPathGroup::updatePresentationLayerAnimation() {
    // Tests the field instead of calling layer(): a refresh must not build a live layer that
    // nothing has asked for yet.
    if (!layer_)
        return;
    // The old animations go before the list controller is asked to set the layer to the current
    // time. Without a view or such a controller the live layer simply stays without animations.
    layer_->removeAllAnimations();
    if (std::shared_ptr<PMPathViewInterface> view = pathView())
        if (auto list = std::dynamic_pointer_cast<ZVAnimationListInterface>(view->animationListController()))
            list->setLayerAnimationTimeOffsetUsingCurrentTime(*this);
}

namespace {
// Runs `change` on the live layer when it is an L, inside a transaction with actions disabled.
template <class L = ca::Layer, class F>
void changeLive(const std::shared_ptr<ca::Layer>& live, F change) {
    // A null live layer or one of another class fails the cast, and the change is skipped. That is
    // how a stroke setter can be called on a text layer without effect on its live layer.
    if (auto typed = std::dynamic_pointer_cast<L>(live)) {
        ZVActionsDisabled noActions;
        change(*typed);
    }
}

// The dash pattern the live layer shows: none unless both lengths are positive.
std::vector<double> liveDashPattern(const PMPathContainer& c) {
    // Written as a negated test so that a NaN length, which compares false with zero, also gives a
    // solid line.
    if (!(c.lineDash() > 0 && c.lineGap() > 0))
        return {};
    // The imported list is preferred; otherwise a dash of 4 and a gap of 2 give the pattern 4, 2.
    return c.lineDashArray().value_or(std::vector<double>{c.lineDash(), c.lineGap()});
}
} // namespace

bool ZVPathGroup::needUpdateOtherChildrenForGroupEffect() const {
    // Holds for the first child of an effect layer that copies its first sublayer's attributes.
    // For a second or later child it is false, and this is what ends the repetition in
    // repeatOnSiblings.
    std::shared_ptr<ZVPathGroup> up = parentLayer();
    return up && up->layerType() == ZVLayerKindEffect && up->copyFirstSublayerAttr() && !up->children().empty() &&
           up->children().front().get() == this;
}

void ZVPathGroup::repeatOnSiblings(const std::function<void(ZVPathGroup&)>& set) {
    if (!needUpdateOtherChildrenForGroupEffect())
        return;
    // The children are copied into a local list below, so a setter that alters the parent's
    // children does not invalidate the loop.
    std::shared_ptr<ZVPathGroup> up = parentLayer();
    // A sibling is never the first child, so the repetition stops there.
    const std::vector<std::shared_ptr<PMPathGroup>> siblings = up->children();
    for (const std::shared_ptr<PMPathGroup>& child : siblings)
        if (auto sibling = std::dynamic_pointer_cast<ZVPathGroup>(child); sibling && sibling.get() != this)
            set(*sibling);
}

void ZVPathGroup::setStrokeStart(double v) {
    if (!std::isfinite(v))
        return;
    // The order shared by many setters here: model, live layer, then the delayed refresh. If
    // layer() has to build the live layer now, it reads the new value from the model, and setting
    // it again does no harm.
    PMPathGroup::setStrokeStart(v);
    changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) { s.setStrokeStart(v); });
    valueChangedForKeyType(11);
}

void ZVPathGroup::setStrokeEnd(double v) {
    if (!std::isfinite(v))
        return;
    PMPathGroup::setStrokeEnd(v);
    changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) { s.setStrokeEnd(v); });
    valueChangedForKeyType(11);
}

void ZVPathGroup::setBorderWidth(double width) {
    if (!std::isfinite(width) || width < 0)
        return;
    // The remaining kinds ignore a border width entirely, in the model as well as in the live
    // layer.
    if (layerType_ != ZVLayerKindBasic && layerType_ != ZVLayerKindShape && layerType_ != ZVLayerKindView &&
        layerType_ != ZVLayerKindMask)
        return;
    PMPathGroup::setBorderWidth(width);
    changeLive(layer(), [&](ca::Layer& live) {
        // A shape is stroked along its path, so its width is the line width. The border of another
        // layer runs around its rectangle.
        if (auto* shape = dynamic_cast<ca::ShapeLayer*>(&live))
            shape->setLineWidth(width);
        else
            live.setBorderWidth(width);
    });
    valueChangedForKeyType(3);
}

void ZVPathGroup::setBorderColor(const cg::Color& color) {
    PMPathGroup::setBorderColor(color);
    changeLive(layer(), [&](ca::Layer& live) {
        if (auto* shape = dynamic_cast<ca::ShapeLayer*>(&live))
            shape->setStrokeColor(color);
        else
            live.setBorderColor(color);
    });
    valueChangedForKeyType(4);
    // When this is the first child of a copying effect layer, its siblings take the colour through
    // this same setter, and there the repetition ends.
    repeatOnSiblings([&](ZVPathGroup& sibling) { sibling.setBorderColor(color); });
}

void ZVPathGroup::setFillColor(const cg::Color& color) {
    // A transform layer draws only its sublayers: a colour given it (a pasted style, a named
    // colour) would paint a background no row of its inspector shows.
    if (layerType_ == ZVLayerKindEffect || layerType_ == ZVLayerKindTransform || fillColorType() == 1)
        return;
    // Not reached for a gradient fill, whose live shape keeps a clear fill of its own; a plain
    // colour there would show together with the gradient.
    PMPathGroup::setFillColor(color);
    changeLive(layer(), [&](ca::Layer& live) {
        if (auto* shape = dynamic_cast<ca::ShapeLayer*>(&live))
            shape->setFillColor(color);
        else if (auto* text = dynamic_cast<ca::TextLayer*>(&live)) {
            // Attributed text carries its colour in its runs: the string is set again.
            if (useNormalText())
                text->setForegroundColor(color);
            else
                text->setString(ns::Value(std::make_shared<cg::AttributedString>(attributedText())));
        }
        else
            live.setBackgroundColor(color);
    });
    valueChangedForKeyType(8);
    repeatOnSiblings([&](ZVPathGroup& sibling) { sibling.setFillColor(color); });
}

void ZVPathGroup::setFillRule(PMFillRule rule) {
    // The model keeps the rule for whichever kind it is, while the live layer receives it for the
    // shape kind. Rule 1 is even-odd, other values mean non-zero.
    PMPathGroup::setFillRule(rule);
    if (layerType_ == ZVLayerKindShape)
        changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) {
            s.setFillRule(rule == 1 ? ca::kFillRuleEvenOdd : ca::kFillRuleNonZero);
        });
}

void ZVPathGroup::setOpacity(double v) {
    if (!std::isfinite(v))
        return;
    v = std::clamp(v, 0.0, 1.0);
    // Registered while opacity_ still holds the old value. Undoing runs this setter again, and
    // that call registers the step for redo.
    if (std::shared_ptr<ns::UndoManager> undo = undoManager())
        undo->registerUndoSetter(selfLayer(), &ZVPathGroup::setOpacity, opacity_);
    opacity_ = v;
    changeLive(layer(), [&](ca::Layer& live) { live.setOpacity(static_cast<float>(v)); });
    valueChangedForKeyType(6);
}

void ZVPathGroup::setCornerRadius(double radius) {
    if (!std::isfinite(radius) || radius < 0)
        return;
    PMPathGroup::setCornerRadius(radius);
    // Basic and view layers round their corners through the live layer's own property. For other
    // kinds the rounding is part of the path, so the path has to be fitted again.
    if (layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindView)
        changeLive(layer(), [&](ca::Layer& live) { live.setCornerRadius(radius); });
    else
        updateLayerPath();
    valueChangedForKeyType(5);
}

void ZVPathGroup::setLineCapStyle(std::uint64_t style) {
    PMPathGroup::setLineCapStyle(style);
    // A style outside the table is still stored in the model, but the live layer keeps the cap it
    // had. Line joins are handled alike.
    if (std::optional<QString> cap = lineCapFromStyle(style); cap && layerType_ == ZVLayerKindShape)
        changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) { s.setLineCap(*cap); });
}

void ZVPathGroup::setLineJoinStyle(std::uint64_t style) {
    PMPathGroup::setLineJoinStyle(style);
    if (std::optional<QString> join = lineJoinFromStyle(style); join && layerType_ == ZVLayerKindShape)
        changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) { s.setLineJoin(*join); });
}

void ZVPathGroup::updateLiveDash() {
    if (layerType_ != ZVLayerKindShape)
        return;
    changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) {
        // An empty pattern draws a solid line, so clearing the dash or the gap also removes dashes
        // that were already showing.
        s.setLineDashPattern(liveDashPattern(*this));
        s.setLineDashPhase(linePhase());
    });
    if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView()))
        services->updateCodeText();
}

// A longer dash list (an imported one) starts with the dash and the gap: editing either
// to another length replaces the whole list by the edited pair.
void ZVPathGroup::dropLongerDashListUnlessEntryIs(std::size_t index, double length) {
    // With the list 4, 2, 1, 2 stored, setting the dash to 6 drops the list and leaves 6 and the
    // gap, while setting it to 4 keeps the list. Compared as floats, so a length that went through
    // single precision still counts as equal. The size test also makes entries 0 and 1 certain to
    // exist.
    const std::optional<std::vector<double>> list = lineDashArray();
    if (list && list->size() > 2 && float((*list)[index]) != float(length))
        setLineDashArray(std::nullopt);
}

void ZVPathGroup::setLineDash(double v) {
    if (!std::isfinite(v))
        return;
    // Stored before the list is judged, because dropping the list refreshes the live dash at once
    // and should already find the new length.
    PMPathGroup::setLineDash(v);
    dropLongerDashListUnlessEntryIs(0, v);
    updateLiveDash();
}

void ZVPathGroup::setLineDashArray(const std::optional<std::vector<double>>& pattern) {
    PMPathGroup::setLineDashArray(pattern);
    updateLiveDash();
}

void ZVPathGroup::setLineGap(double v) {
    if (!std::isfinite(v))
        return;
    PMPathGroup::setLineGap(v);
    dropLongerDashListUnlessEntryIs(1, v);
    updateLiveDash();
}

void ZVPathGroup::setLinePhase(double v) {
    if (!std::isfinite(v))
        return;
    PMPathGroup::setLinePhase(v);
    updateLiveDash();
}

void ZVPathGroup::setMiterLimit(double limit) {
    if (!std::isfinite(limit))
        return;
    // The model takes the limit for every kind; the live layer takes it for the shape kind, and no
    // preview refresh is filed.
    PMPathGroup::setMiterLimit(limit);
    if (layerType_ == ZVLayerKindShape)
        changeLive<ca::ShapeLayer>(layer(), [&](ca::ShapeLayer& s) { s.setMiterLimit(limit); });
}

void ZVPathGroup::setHidden(bool hidden) {
    PMPathGroup::setHidden(hidden);
    changeLive(layer(), [&](ca::Layer& live) { live.setHidden(hidden); });
    needUpdateCodeGenerationStatus_ = true;
}

void ZVPathGroup::setCurrentShadowColor(const cg::Color& color) {
    // Here the live layer comes before the model. If layer() builds it at this point, from the old
    // colour, the new one still lands on it within the same call.
    changeLive(layer(), [&](ca::Layer& live) { live.setShadowColor(color); });
    PMPathGroup::setCurrentShadowColor(color);
    setNeedUpdateZVShadow();
}

void ZVPathGroup::setCurrentShadowXOffset(double x) {
    if (!std::isfinite(x))
        return;
    // The live offset is a single pair, so the other half is read back and kept: with an offset of
    // 2, 3 an x of 5 gives 5, 3.
    changeLive(layer(), [&](ca::Layer& live) { live.setShadowOffset({x, live.shadowOffset().height}); });
    PMPathGroup::setCurrentShadowXOffset(x);
    setNeedUpdateZVShadow();
}

void ZVPathGroup::setCurrentShadowYOffset(double y) {
    if (!std::isfinite(y))
        return;
    changeLive(layer(), [&](ca::Layer& live) { live.setShadowOffset({live.shadowOffset().width, y}); });
    PMPathGroup::setCurrentShadowYOffset(y);
    setNeedUpdateZVShadow();
}

void ZVPathGroup::setCurrentShadowBlurRadius(double radius) {
    if (!std::isfinite(radius) || radius < 0)
        return;
    changeLive(layer(), [&](ca::Layer& live) { live.setShadowRadius(radius); });
    PMPathGroup::setCurrentShadowBlurRadius(radius);
    setNeedUpdateZVShadow();
}

void ZVPathGroup::setCurrentShadowOpacity(double opacity) {
    if (!std::isfinite(opacity))
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    PMPathGroup::setCurrentShadowOpacity(opacity);
    changeLive(layer(), [&](ca::Layer& live) { live.setShadowOpacity(static_cast<float>(opacity)); });
    setNeedUpdateZVShadow();
}

void ZVPathGroup::setCurrentShadowEnabled(bool enabled) {
    // A shadow turned on shows all of the shadow the inspector shows (and the code writes):
    // its offset and blur too, not what the live layer had before (a shadow straight below).
    changeLive(layer(), [&](ca::Layer& live) {
        if (enabled) {
            live.setShadowColor(currentShadowColor());
            live.setShadowOffset({currentShadowXOffset(), currentShadowYOffset()});
            live.setShadowRadius(currentShadowBlurRadius());
        }
        // Turning the shadow off sets just the opacity to zero; the live layer's shadow colour,
        // offset and radius stay as they were.
        live.setShadowOpacity(enabled ? static_cast<float>(currentShadowOpacity()) : 0.0f);
    });
    PMPathGroup::setCurrentShadowEnabled(enabled);
    setNeedUpdateZVShadow();
}

void ZVPathGroup::setRotation(double degrees) {
    if (!std::isfinite(degrees))
        return;
    // Observers hear every set; an unchanged value changes nothing else.
    const bool changed = degrees != rotation();
    willChangeValueForKey(QStringLiteral("rotation"));
    if (changed) {
        // The undo step takes the old angle, so it is registered before _setRotation stores the
        // new one. An undo comes back through this setter and registers its own inverse.
        if (std::shared_ptr<ns::UndoManager> undo = undoManager())
            undo->registerUndoSetter(selfLayer(), &ZVPathGroup::setRotation, rotation());
        _setRotation(degrees);
    }
    didChangeValueForKey(QStringLiteral("rotation"));
    if (!changed)
        return;
    // Runs after the change has been announced, and brings the live layer to the angle now stored.
    updateRotation();
    if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView())) {
        services->hideThenShowPathHandleAfterDelay();
        services->updateCodeText();
        services->setModifyingRotation(true);
        // Not cancelled by a later turn: the flag drops 0.5 s after the first of a run.
        zvRunLoop().perform(services, QStringLiteral("_setNotModifyingRotation"), ns::Value(), 0.5,
                            [](ZVPathViewInterface& canvas, const ns::Value&) { canvas._setNotModifyingRotation(); });
    }
    needUpdatePresentationElements_ = true;
}

void ZVPathGroup::updateRotation() {
    if (std::shared_ptr<ca::Layer> live = layer()) {
        ZVActionsDisabled noActions;
        // Replaces the whole transform with a turn about the z axis instead of adding to the
        // present one, so repeated calls do not accumulate. The turn is made about the layer's
        // anchor point.
        live->setTransform(cg::Transform3D::makeRotation(rotation() * kDegreesToRadians, 0, 0, 1));
    }
}

// Bound to the wrappers' and the instance transform's change flags: a change of a live
// replicator or emitter property re-applies the preview on top of it. The flags only ever
// turn on, so every push counts, not only a change of the value.
void ZVPathGroup::setPropertyUpdated(bool v) {
    setProperty(propertyUpdated_, v, QStringLiteral("propertyUpdated"));
    valueChangedForKeyType(11);
}

void ZVPathGroup::setPropertyUpdated2(bool v) {
    // A second flag lets two sources be bound at once: a replicator binds one to its wrapper and
    // the other to the instance transform, an emitter binds them to its wrapper and the selected
    // cell.
    setProperty(propertyUpdated2_, v, QStringLiteral("propertyUpdated2"));
    valueChangedForKeyType(11);
}

void ZVPathGroup::setCannotUseOptimizedOvalCode(bool v) {
    setProperty(cannotUseOptimizedOvalCode_, v, QStringLiteral("cannotUseOptimizedOvalCode"));
}

cg::Point ZVPathGroup::positionFirstPathPointRelative() const {
    // Both coordinates are copied under the lock, so a reader on another thread cannot get the x
    // of one point with the y of another.
    std::lock_guard<std::mutex> lock(positionFirstMutex_);
    return positionFirstPathPointRelative_;
}

void ZVPathGroup::setPositionFirstPathPointRelative(cg::Point p) {
    std::lock_guard<std::mutex> lock(positionFirstMutex_);
    positionFirstPathPointRelative_ = p;
}

std::shared_ptr<ZV3DTransform> ZVPathGroup::instanceTransform() {
    // Made at first use and then shared by the bindings of the replicator and effect layers. The
    // "instanceTransform" key reads the stored object and so does not create one.
    if (!instanceTransform_)
        instanceTransform_ = ZV3DTransform::initWithOwner(selfLayer());
    return instanceTransform_;
}

std::shared_ptr<ZV3DTransform> ZVPathGroup::zvTransform() {
    // A new object at each call, filled with the present rotation; it is not stored here, unlike
    // instanceTransform().
    std::shared_ptr<ZV3DTransform> transform = ZV3DTransform::initWithOwner(selfLayer());
    transform->setZRotation(rotation());
    return transform;
}

std::shared_ptr<ZV3DTransform> ZVPathGroup::zvInstanceTransform() {
    // Null unless the layer is a replicator or an effect. Asking for it may build the live layer.
    std::shared_ptr<ca::Layer> replicatorLive = replicatorLayer();
    return ZV3DTransform::initWith3DTransfrom(cg::Transform3D(), selfLayer(), replicatorLive,
                                              QStringLiteral("instanceTransform"));
}

std::shared_ptr<ZV3DTransform> ZVPathGroup::zvMaskTransform() {
    // Null for kinds that cannot make a mask, unless one is already stored; the transform then
    // starts from the default value.
    std::shared_ptr<ca::ShapeLayer> mask = maskLayer();
    return ZV3DTransform::initWith3DTransfrom(mask ? mask->transform() : cg::Transform3D(), selfLayer(), mask,
                                              QStringLiteral("transform"));
}

// ---- Live layer ----

std::shared_ptr<ca::Layer> ZVPathGroup::layer() {
    // The live layer is built once, at the first request after building is allowed. Later calls
    // return the same object, so the setters have to update it themselves.
    if (layer_ || !safeToInitLayer_)
        return layer_;
    std::shared_ptr<ca::Layer> live = buildLiveLayer();
    if (!live)
        return nullptr;
    // Stored before the set-up steps, which wrap layer_. It also keeps a nested call of layer()
    // from building a second live layer.
    layer_ = live;
    switch (layerType_) {
    case ZVLayerKindReplicator:
        setUpReplicator();
        break;
    case ZVLayerKindEffect:
        setUpEffect();
        break;
    default:
        break;
    }
    applyCommonTail(*layer_);
    return layer_;
}

std::shared_ptr<ca::Layer> ZVPathGroup::buildLiveLayer() {
    // The live layer's class follows from the kind, and its properties are copied from the model.
    // Connecting wrappers is left to layer(), except for the emitter, which buildEmitter connects
    // itself.
    switch (layerType_) {
    case ZVLayerKindBasic:
    case ZVLayerKindView:
    case ZVLayerKindPlain: {
        auto live = ca::Layer::layer();
        live->setContents(contentsImage());
        live->setContentsCenter(contentsCenter());
        // A gravity outside the table leaves Core Animation's default in place. The same holds for
        // the line joins, caps and text modes below.
        if (std::optional<QString> gravity = gravityFromContentsGravity(contentsGravity()))
            live->setContentsGravity(*gravity);
        live->setBorderColor(borderColor());
        live->setBorderWidth(borderWidth());
        live->setBackgroundColor(fillColor());
        live->setCornerRadius(cornerRadius());
        return live;
    }
    case ZVLayerKindShape:
    case ZVLayerKindMask: {
        // A shape whose shape type is text gets a plain layer, so the setters that look for a
        // ShapeLayer then pass it by.
        if (shapeType() == PMShapeTypeText)
            return ca::Layer::layer();
        auto shape = ca::ShapeLayer::layer();
        shape->setLineWidth(borderWidth());
        shape->setStrokeColor(borderColor());
        shape->setFillColor(fillColor());
        shape->setPath(std::make_shared<cg::BezierPath>(bezierPath()));
        shape->setFillRule(fillRule() == 1 ? ca::kFillRuleEvenOdd : ca::kFillRuleNonZero);
        // The same condition as in liveDashPattern: both lengths must be positive for dashes to
        // appear.
        if (lineDash() > 0 && lineGap() > 0) {
            shape->setLineDashPattern(lineDashArray().value_or(std::vector<double>{lineDash(), lineGap()}));
            shape->setLineDashPhase(linePhase());
        }
        shape->setStrokeStart(strokeStart());
        shape->setStrokeEnd(strokeEnd());
        if (std::optional<QString> join = lineJoinFromStyle(lineJoinStyle()))
            shape->setLineJoin(*join);
        if (std::optional<QString> cap = lineCapFromStyle(lineCapStyle()))
            shape->setLineCap(*cap);
        // Comes after the path, fill and fill rule are set: the gradient's mask takes the path and
        // rule from the shape, and the shape's own fill is then made clear.
        if (fillColorType() == 1) {
            std::shared_ptr<ca::GradientLayer> gradient =
                installGradientFill(*shape, gradientCGColors(), gradientRelativeLocations(),
                                    initialGradientRelativeLocationFlipY(), endGradientRelativeLocationFlipY());
            applyGradientGeometry(*gradient);
        }
        if (layerType_ == ZVLayerKindMask) {
            setExtraSignString(QStringLiteral("M"));
            if (invertMask_)
                shape->setShadowOpacity(static_cast<float>(currentShadowOpacity()));
        }
        return shape;
    }
    case ZVLayerKindText: {
        auto text = ca::TextLayer::layer();
        // Normal text is set as a plain string and styled from the attributes below, while
        // attributed text carries its styles in its runs.
        text->setString(useNormalText() ? ns::Value(this->text())
                                        : ns::Value(std::make_shared<cg::AttributedString>(attributedText())));
        applyPlainTextStyle(*text, textAttributes());
        // Fully transparent, because a text layer's fill colour is the colour of its letters and
        // not of the area behind them.
        text->setBackgroundColor(cg::Color::colorWithSRGBRed(1, 1, 1, 0));
        text->setWrapped(wrapped());
        if (std::optional<QString> mode = alignmentModeFromTextAlignment(textAlignment()))
            text->setAlignmentMode(*mode);
        if (std::optional<QString> mode = truncationModeFromTextTruncation(textTruncationMode()))
            text->setTruncationMode(*mode);
        return text;
    }
    case ZVLayerKindReplicator:
        return ca::ReplicatorLayer::layer();
    case ZVLayerKindEmitter:
        return buildEmitter();
    case ZVLayerKindTransform:
        return ca::TransformLayer::layer();
    case ZVLayerKindEffect:
        return ZVEffectLayer::layer();
    case ZVLayerKindDrawable:
        // A layer already held in tempCoderLayer_ is taken over if it has the drawable class, so
        // its state is kept; otherwise a new one is made.
        if (auto drawable = std::dynamic_pointer_cast<ZVDrawableLayer>(tempCoderLayer_))
            return drawable;
        return ZVDrawableLayer::make();
    default:
        return ca::Layer::layer();
    }
}

void ZVPathGroup::setUpReplicator() {
    std::shared_ptr<ZV3DTransform> transform = instanceTransform();
    transform->setUpdateTransformIfAttributeChanged(true);
    transform->setOwnerPathGroup(selfLayer());
    // The wrapper is made around layer_, which layer() has stored just before.
    replicator_ = ZVWReplicator::initWitOwnerReplicatorLayer(layer_);
    // The transform drives the wrapper's property, and a change of either object also reaches this
    // layer through the two flags bound next, which refresh the preview.
    replicator_->bind(QStringLiteral("instanceTransform"), transform, QStringLiteral("transform"));
    bind(QStringLiteral("propertyUpdated"), replicator_, QStringLiteral("propertyUpdated"));
    bind(QStringLiteral("propertyUpdated2"), selfLayer(), QStringLiteral("instanceTransform.transformPropertyChanged"));
    replicator_->setUndoManager(undoManager());
}

void ZVPathGroup::setUpEffect() {
    std::shared_ptr<ZV3DTransform> transform = instanceTransform();
    transform->setUpdateTransformIfAttributeChanged(true);
    // Here the live layer itself is bound to the transform, whereas setUpReplicator binds the
    // wrapper.
    layer_->bind(QStringLiteral("instanceTransform"), transform, QStringLiteral("transform"));
    replicator_ = ZVWReplicator::initWitOwnerReplicatorLayer(layer_);
    replicator_->setUndoManager(undoManager());
}

std::shared_ptr<ca::Layer> ZVPathGroup::buildEmitter() {
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    // Reading the name below may store a newly made one, so the view's name notifications are held
    // back. They are turned on again at the end, and an early return in between would leave them
    // off.
    if (view)
        view->setDisableNameChangeNotf(true);
    const QString base = name() + QStringLiteral("Cell");
    const QString cellName = view ? view->sharedNumberedVarName(base) : base;
    std::shared_ptr<ca::EmitterLayer> emitterLive = std::dynamic_pointer_cast<ca::EmitterLayer>(tempCoderLayer_);
    if (emitterLive) {
        // A layer taken over without cells gets the default one, because front() further down
        // needs at least one cell.
        if (emitterLive->emitterCells().empty())
            emitterLive->setEmitterCells({makeDefaultEmitterCell(cellName, false)});
    } else {
        emitterLive = ca::EmitterLayer::layer();
        emitterLive->setEmitterCells({makeDefaultEmitterCell(cellName, true)});
        // A new emitter emits from the middle of its frame.
        const cg::Rect frame = bezierPathBounds();
        // Bounds that are not finite leave the default position. A frame of 200 by 100 puts the
        // emitter at 100, 50.
        if (std::isfinite(frame.size.width) && std::isfinite(frame.size.height))
            emitterLive->setEmitterPosition({frame.size.width / 2, frame.size.height / 2});
    }
    // Set here already, ahead of the assignment in layer(): wrappers and observers that ask for
    // the live layer during the steps below would otherwise start a second build.
    layer_ = emitterLive;
    {
        // The block ends both announcements once the wrapper and the cell exist, before the
        // bindings below read through those keys.
        ChangeAnnouncement announceEmitter = announceChange(QStringLiteral("emitter"));
        ChangeAnnouncement announceCell = announceChange(QStringLiteral("selectedEmitterCell"));
        emitter_ = ZVWEmitter::initWithOwnerEmitterLayer(emitterLive);
        selectedEmitterCell_ =
            ZVEmitterCell::initWithEmitterCell(emitterLive->emitterCells().front(), emitterLive, selfLayer());
    }
    bind(QStringLiteral("propertyUpdated"), emitter_, QStringLiteral("propertyUpdated"));
    bind(QStringLiteral("propertyUpdated2"), selfLayer(), QStringLiteral("selectedEmitterCell.propertyUpdated"));
    updateEmitterCellNames();
    if (view)
        view->setDisableNameChangeNotf(false);
    return emitterLive;
}

void ZVPathGroup::updateEmitterCellNames() {
    // Nothing is stored here; the pair of calls makes observers read both keys again.
    for (const QString& key : {QStringLiteral("emitterCellNames"), QStringLiteral("selectedEmitterCellName")}) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

void ZVPathGroup::observeValueForKeyPath(const QString& keyPath, ns::Object*, const ns::Change&, void*) {
    // Matches the paths registered in pathWithReplicatorLayerFrame, which start with
    // "replicatorLayer."; changes on other paths are ignored.
    if (keyPath.contains(QStringLiteral("replicatorLayer")))
        _setNeedUpdateAnimation();
}

void ZVPathGroup::applyCommonTail(ca::Layer& live) {
    live.setValueForKey(ns::Value(true), QStringLiteral("user"));
    live.setName(QStringLiteral("idx"));
    live.setAnchorPoint(anchorPoint_);
    live.setHidden(hidden());
    // The fill opacity is shown as the opacity of the whole live layer, the same rule that
    // setFillColorOpacity follows.
    live.setOpacity(static_cast<float>(fillColorOpacity()));
    live.setMasksToBounds(clipToBounds());
    const bool shadowKind =
        layerType_ == ZVLayerKindShape || layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindText;
    // Without this the live layer has no visible shadow, since Core Animation starts with a shadow
    // opacity of zero.
    if (shadowKind && outerShadowEnabled()) {
        live.setShadowColor(currentShadowColor());
        live.setShadowOffset({currentShadowXOffset(), currentShadowYOffset()});
        live.setShadowRadius(currentShadowBlurRadius());
        live.setShadowOpacity(static_cast<float>(currentShadowOpacity()));
    }
    if (rotation() != 0 && std::isfinite(rotation())) {
        ZVActionsDisabled noActions;
        live.setTransform(cg::Transform3D::makeRotation(rotation() * kDegreesToRadians, 0, 0, 1));
    }
    // The blur sublayer is made once the live layer has settled.
    scheduleFilterUpdate();
}

void ZVPathGroup::updateLayerPath() { updateLayerPathOffSetBy({0, 0}); }

void ZVPathGroup::updateLayerPathOffSetBy(cg::Point offset) { updateLayerPathUsingBezierPath(bezierPath(), offset); }

void ZVPathGroup::updateLayerPathUsingBezierPath(const cg::BezierPath& path, cg::Point) { fitLiveLayerAndChildren(path); }

// The same fit as updateLayerPath, for callers that need to know whether the live layer could be
// fitted.
bool ZVPathGroup::updateLayerPathReportingFit() { return fitLiveLayerAndChildren(bezierPath()); }

bool ZVPathGroup::fitLiveLayerAndChildren(const cg::BezierPath& path) {
    // The layer itself goes first because its children are placed relative to live layers above
    // them. If its path cannot be fitted, the children are left alone too.
    if (!fitOwnLiveLayerToPath(path))
        return false;
    // Only children that name this layer as their parent: a decoded file may list one layer
    // under several parents before its tree is repaired, and following every listing would
    // refit a shared layer once per path to it (exponentially many for chains of them).
    for (const std::shared_ptr<PMPathGroup>& child : children())
        if (child && child->parent().get() == this)
            child->updateLayerPath();
    return true;
}

namespace {

// Whether `inner` is drawn in the space of `outer`: one of its sublayers (at any depth) or the
// mask of one of them.
bool isDrawnInSpaceOf(const ca::Layer& inner, const ca::Layer* outer) {
    const ca::Layer* at = &inner;
    // Climbs through superlayers, and from a mask to the layer it masks. The climb stops after 64
    // steps, so a loop cannot hang it; the answer is then false, and the child is fitted again
    // instead of being skipped.
    for (int depth = 0; at && depth < 64; ++depth) {
        std::shared_ptr<ca::Layer> up = at->superlayer();
        if (!up)
            up = at->maskedLayer();
        if (up.get() == outer)
            return true;
        at = up.get();
    }
    return false;
}

} // namespace

void ZVPathGroup::updateMovedLayerPath() {
    std::shared_ptr<ca::Layer> live = layer();
    if (!live)
        return;
    // Fitted from the path kept, not a copy of it (the fit makes its own).
    static const cg::BezierPath kNoPath;
    // Bound by reference to avoid a copy during a drag. When there is no path the empty one stands
    // in, which the fit refuses, so the method ends there.
    const std::optional<cg::BezierPath>& path = bezierPathWithText(true);
    if (!fitOwnLiveLayerToPath(path ? *path : kNoPath))
        return;
    // A layer deferring its held layers' moves holds none drawn elsewhere.
    if (!ZVHeldLayerMoves::isDeferring(*this))
        refitChildrenDrawnElsewhere(*live);
}

// ---- Held layers following a drag at its end ----

namespace {

// What one deferring layer has gathered. The owner is the ZVHeldLayerMoves that entered it, and
// `any` tells a sum of zero from no move at all: 5 right and 5 left still count as moved.
struct HeldMove {
    const ZVHeldLayerMoves* owner = nullptr;
    cg::Point moved{0, 0};
    bool any = false;
};

// The layers deferring their held layers' moves (each kept alive by its owner's list).
std::unordered_map<const ZVPathGroup*, HeldMove>& heldMoves() {
    static std::unordered_map<const ZVPathGroup*, HeldMove> moves;
    return moves;
}

// Every layer `layer` holds, at any depth, is a scene layer drawn inside `live`.
bool holdsOnlyLayersDrawnInside(const ZVPathGroup& layer, const ca::Layer& live) {
    // One child that is not a scene layer, names another parent or is drawn elsewhere makes the
    // whole answer false. Such a layer is not deferred, as its children would not be carried along
    // by its live layer.
    for (const std::shared_ptr<PMPathGroup>& child : layer.children()) {
        auto held = std::dynamic_pointer_cast<ZVPathGroup>(child);
        if (!held || held->parent().get() != &layer)
            return false;
        std::shared_ptr<ca::Layer> heldLive = held->layer();
        if (!heldLive || !isDrawnInSpaceOf(*heldLive, &live) || !holdsOnlyLayersDrawnInside(*held, live))
            return false;
    }
    return true;
}

} // namespace

ZVHeldLayerMoves::ZVHeldLayerMoves(const std::vector<std::shared_ptr<PMPathGroup>>& moving) {
    std::unordered_set<const PMPathGroup*> movingSet;
    for (const auto& layer : moving)
        movingSet.insert(layer.get());
    // A moved layer holding or held by another moved one moves its own way.
    std::unordered_set<const PMPathGroup*> nested;
    // Walks up from each moving layer. If A holds B and both move, both are marked and neither is
    // deferred.
    for (const auto& layer : moving)
        for (std::shared_ptr<PMPathGroup> up = layer ? layer->parent() : nullptr; up; up = up->parent())
            if (movingSet.count(up.get())) {
                nested.insert(layer.get());
                nested.insert(up.get());
            }
    for (const auto& candidate : moving) {
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(candidate);
        // Layers without children have nothing to defer, and one already deferred by another
        // object stays with that owner.
        if (!layer || layer->children().empty() || nested.count(candidate.get()) || heldMoves().count(layer.get()))
            continue;
        std::shared_ptr<ca::Layer> live = layer->layer();
        if (!live || !holdsOnlyLayersDrawnInside(*layer, *live))
            continue;
        heldMoves().emplace(layer.get(), HeldMove{this});
        // The table is keyed by raw address, so this shared pointer must keep the layer alive for
        // as long as its entry exists.
        deferring_.push_back(layer);
    }
}

ZVHeldLayerMoves::~ZVHeldLayerMoves() { finish(); }

void ZVHeldLayerMoves::finish() {
    // The entries are removed and their sums collected before a child is moved. With the entries
    // still present, a call of defer() during the moves would be swallowed instead of carried out.
    std::vector<std::pair<std::shared_ptr<ZVPathGroup>, cg::Point>> due;
    for (const auto& layer : deferring_) {
        const auto found = heldMoves().find(layer.get());
        if (found == heldMoves().end() || found->second.owner != this)
            continue;
        if (found->second.any)
            due.emplace_back(layer, found->second.moved);
        heldMoves().erase(found);
    }
    // Emptying the list makes a second finish(), such as the destructor's, do nothing. The local
    // copy holds the layers until the moves are done.
    const std::vector<std::shared_ptr<ZVPathGroup>> kept = std::move(deferring_);
    deferring_.clear();
    for (const auto& [layer, d] : due)
        for (const auto& child : layer->childLayers())
            child->addPositionDisplacementBySuperlayer(d);
}

bool ZVHeldLayerMoves::defer(const ZVPathGroup& layer, cg::Point d) {
    std::unordered_map<const ZVPathGroup*, HeldMove>& moves = heldMoves();
    if (moves.empty())
        return false;
    const auto found = moves.find(&layer);
    if (found == moves.end())
        return false;
    // Displacements add up: 3, 0 followed by 2, 1 is handed to the children as 5, 1. Answering
    // true tells the caller that the move has been taken over.
    found->second.moved = {found->second.moved.x + d.x, found->second.moved.y + d.y};
    found->second.any = true;
    return true;
}

bool ZVHeldLayerMoves::isDeferring(const ZVPathGroup& layer) {
    const std::unordered_map<const ZVPathGroup*, HeldMove>& moves = heldMoves();
    return !moves.empty() && moves.count(&layer) > 0;
}

// A move displaces the layers held with the one moved, by as much as their live layers move
// along with its own; only a held layer drawn outside it needs fitting again.
void ZVPathGroup::refitChildrenDrawnElsewhere(const ca::Layer& moved) {
    for (const std::shared_ptr<PMPathGroup>& child : children()) {
        auto held = std::dynamic_pointer_cast<ZVPathGroup>(child);
        if (!held || held->parent().get() != this)
            continue;
        // A child drawn inside the moved layer needs no fit of its own, but its children may be
        // drawn elsewhere, so the search goes on below it. For the others updateLayerPath also
        // covers their children.
        std::shared_ptr<ca::Layer> heldLive = held->layer();
        if (heldLive && isDrawnInSpaceOf(*heldLive, &moved))
            held->refitChildrenDrawnElsewhere(moved);
        else
            held->updateLayerPath();
    }
}

bool ZVPathGroup::fitOwnLiveLayerToPath(const cg::BezierPath& path) {
    // Cleared first, so a fit that fails below does not leave the layer marked as waiting.
    liveLayerFitWaiting_ = false;
    std::shared_ptr<ca::Layer> live = layer();
    if (!live)
        return false;
    {
        // One transaction spans the fit, the filter, the mask and the gradient, so they change
        // together and without implicit animation.
        ZVActionsDisabled noActions;
        const bool setPath = layerType_ == ZVLayerKindShape || layerType_ == ZVLayerKindMask;
        std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView());
        std::shared_ptr<ca::Layer> canvasRoot = services ? services->layer() : nullptr;
        std::optional<cg::BezierPath> fitted = fitLiveLayerToPath(*live, path, canvasRoot.get(), setPath);
        if (!fitted)
            return false;
        setOriginalMaskPath(*fitted);
        fitFilterSublayer();
        if (invertMask_)
            updateInverseMask();
        if (layerType_ == ZVLayerKindShape && fillColorType() == 1)
            if (std::shared_ptr<ca::Layer> gradient = gradientLayer(*live)) {
                // The gradient covers the new bounds, and its mask gets the shape's new path
                // below; with the old one the colours would still be cut to the former outline.
                gradient->setFrame(fitted->bounds());
                if (auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(live))
                    if (auto mask = std::dynamic_pointer_cast<ca::ShapeLayer>(gradient->mask()))
                        mask->setPath(shape->path());
                // A radial fill's radius is a fraction of the sides: it follows the new size.
                if (gradientType() == 1)
                    if (auto radial = std::dynamic_pointer_cast<ca::GradientLayer>(gradient))
                        applyGradientGeometry(*radial);
            }
    }
    return true;
}

void ZVPathGroup::reshowBoundHandlesDelay() {
    if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView())) {
        services->updateSelectionBoundsForSelectedPathContainers();
        services->setNeedsDisplay(true);
    }
}

void ZVPathGroup::updatePathGroupFrameFromLayer() {
    // The opposite direction of a fit: the model's path is adjusted to the live layer's frame,
    // which Core Animation derives from bounds, position and transform.
    if (std::shared_ptr<ca::Layer> live = layer())
        PMPathGroup::restoreControlPointFromPointAttributesForFrame(live->frame());
}

std::shared_ptr<ca::ShapeLayer> ZVPathGroup::maskLayer() {
    // Made at first request, and for basic and view layers alone. A mask lies in the coordinates
    // of the layer it masks, hence the live layer's bounds and not its frame.
    if ((layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindView) && safeToInitLayer_ && !maskLayer_) {
        maskLayer_ = ca::ShapeLayer::layer();
        if (std::shared_ptr<ca::Layer> live = layer())
            maskLayer_->setFrame(live->bounds());
    }
    return maskLayer_;
}

std::shared_ptr<ca::Layer> ZVPathGroup::replicatorLayer() {
    // An effect layer counts as a replicator here, so both kinds answer their live layer, building
    // it if need be. The null for other kinds makes the "replicatorLayer" key empty.
    if (layerType_ == ZVLayerKindReplicator || layerType_ == ZVLayerKindEffect)
        return layer();
    return nullptr;
}

std::shared_ptr<ca::EmitterLayer> ZVPathGroup::emitterLayer() {
    // Asking an emitter for this builds its live layer, along with the wrapper and the selected
    // cell made in buildEmitter.
    if (layerType_ == ZVLayerKindEmitter)
        return std::dynamic_pointer_cast<ca::EmitterLayer>(layer());
    return nullptr;
}
