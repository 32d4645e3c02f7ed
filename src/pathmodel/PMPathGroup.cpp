// PMPathGroup: the data model, construction and copying, node-wide flags, plain setters,
// readiness and names.
#include "pathmodel/PMPathGroup.h"

#include "foundation/IdentifierSanitizer.h"
#include "foundation/PMBindOwnerCoding.h"
#include "pathmodel/PMKeyValue.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"

#include <unordered_set>

namespace {
// Constant-initialised key names: another file's class table can build this one's during
// static initialisation, before any dynamically initialised global of this file exists.
constexpr QLatin1StringView kHideEffectLayerKey{"hideEffectLayerBeforeAnim"};
constexpr QLatin1StringView kCopyFirstSublayerAttrKey{"copyFirstSublayerAttr"};
constexpr QLatin1StringView kFillRuleKey{"fillRule"};
constexpr QLatin1StringView kClipToBoundsKey{"clipToBounds"};
constexpr QLatin1StringView kShapeTypeKey{"shapeType"};

// These four are built at run time during static initialisation, so the class table below uses
// none of them. A key that the table needs belongs with the constexpr names above.
const QString kGroupFillColorKey = QStringLiteral("fillColor");
const QString kNameKey = QStringLiteral("name");
const QString kReadySelector = QStringLiteral("setReadyModifyObject");
const QString kReadyRetrySelector = QStringLiteral("setObjectReadyToBeModifiedWithDelay:");

// A function-local static is built on first use, so a query can be installed at any moment without
// depending on the order of static initialisation. An empty function means no query was installed,
// and callers must test for that before calling it.
std::function<bool()>& leftMouseDragQuery() {
    static std::function<bool()> query;
    return query;
}

} // namespace

NS_DEFINE_CLASS(PMPathGroup, PMPathContainer) {
    using G = PMPathGroup;
    cls.property(kShapeTypeKey, &G::shapeType, &G::setShapeType);
    cls.property(kClipToBoundsKey, &G::clipToBounds, &G::setClipToBounds);
    cls.property(kFillRuleKey, &G::fillRule, &G::setFillRule);
    cls.property(kCopyFirstSublayerAttrKey, &G::copyFirstSublayerAttr, &G::setCopyFirstSublayerAttr);
    cls.property(kHideEffectLayerKey, &G::hideEffectLayerBeforeAnim, &G::setHideEffectLayerBeforeAnim);
    // Kept out of the by-value copy because a copy's map has other contents: copyGroup() fills it
    // with the identifiers of the bound values.
    cls.property("bindingObjects", &G::bindingObjects, &G::setBindingObjects).notCopied();
    cls.property("cornerRadius", &G::cornerRadius, &G::setCornerRadius);
    cls.property("radius", &G::radius, &G::setRadius);
    cls.property("polygonSideCount", &G::polygonSideCount, &G::setPolygonSideCount);
    cls.property("reversePath", &G::reversePath, &G::setReversePath);
    cls.property("startCircleAngle", &G::startCircleAngle, &G::setStartCircleAngle);
    cls.property("endCircleAngle", &G::endCircleAngle, &G::setEndCircleAngle);
    cls.property("closedCircle", &G::closedCircle, &G::setClosedCircle);
    cls.property("text", &G::text, &G::setText);
    cls.property("textAlignment", &G::textAlignment, &G::setTextAlignment);
    cls.property("wrapped", &G::wrapped, &G::setWrapped);
    cls.property("textTruncationMode", &G::textTruncationMode, &G::setTextTruncationMode);
    cls.property("shadowFillType", &G::shadowFillType, &G::setShadowFillType);
    cls.property("textHorizontalInset", &G::textHorizontalInset, &G::setTextHorizontalInset);
    cls.property("textVerticalInset", &G::textVerticalInset, &G::setTextVerticalInset);
    cls.property("fontName", &G::fontName, &G::setFontName);
    cls.property("fontSize", &G::fontSize, &G::setFontSize);
    // Family and type are set together through setFontFamilyName(family, type), so neither key
    // gets a setter here.
    cls.readOnly("fontFamilyName", &G::fontFamilyName);
    cls.readOnly("fontTypeName", &G::fontTypeName);
    // Unset, they read as the fill colour; copying by value would fix them to it.
    cls.property("textStrokeColor", &G::textStrokeColor, &G::setTextStrokeColor).notCopied();
    cls.property("textUnderlineColor", &G::textUnderlineColor, &G::setTextUnderlineColor).notCopied();
    cls.property("textStrokeWidth", &G::textStrokeWidth, &G::setTextStrokeWidth);
    cls.property("textStrokeOpacity", &G::textStrokeOpacity, &G::setTextStrokeOpacity);
    cls.property("textUnderlineOpacity", &G::textUnderlineOpacity, &G::setTextUnderlineOpacity);
    cls.property("textUnderlineStyle", &G::textUnderlineStyle, &G::setTextUnderlineStyle);
    cls.property("textUnderlinePattern", &G::textUnderlinePattern, &G::setTextUnderlinePattern);
    cls.property("textKerning", &G::textKerning, &G::setTextKerning);
    cls.property("textLigature", &G::textLigature, &G::setTextLigature);
    cls.property("textDirection", &G::textDirection, &G::setTextDirection);
    // Read for the inspector's image well; stored, copied and undone by its own setter.
    cls.readOnly("contentsImage", &G::contentsImage);
    cls.property("contentsGravity", &G::contentsGravity, &G::setContentsGravity);
    // These four keys are the parts of one stored rectangle, contentsRect_, which commonInit()
    // sets to {0, 0, 1, 1}.
    cls.property("contentsRectX", &G::contentsRectX, &G::setContentsRectX);
    cls.property("contentsRectY", &G::contentsRectY, &G::setContentsRectY);
    cls.property("contentsRectWidth", &G::contentsRectWidth, &G::setContentsRectWidth);
    cls.property("contentsRectHeight", &G::contentsRectHeight, &G::setContentsRectHeight);
    cls.property("contentImageAsPrototype", &G::contentImageAsPrototype, &G::setContentImageAsPrototype);
    cls.property("maskName", &G::maskName, &G::setMaskName);
    cls.property("resizeMaskPathToFrame", &G::resizeMaskPathToFrame, &G::setResizeMaskPathToFrame);
    cls.property("pathMaskPosition", &G::pathMaskPosition, &G::setPathMaskPosition);
    cls.property("strokeStart", &G::strokeStart, &G::setStrokeStart);
    cls.property("strokeEnd", &G::strokeEnd, &G::setStrokeEnd);
    cls.readOnly("hiddenFromInspector", &G::hiddenFromInspector);
    cls.readOnly("lockedFromInspector", &G::lockedFromInspector);
    // Worked out on each read from other fields; there is no stored value behind this key or
    // behind bindDictionaries.
    cls.readOnly("isVisible", &G::isVisible);
    cls.readOnly("bindDictionaries", &G::bindDictionaries);
    cls.readOnly("icon", &G::icon);
}

// Set here and not only in commonInit(), because a layer constructed for decoding never runs
// commonInit() and must still start with its path marked stale.
PMPathGroup::PMPathGroup() { setNeedUpdateBezierPath(true); }

PMPathGroup::~PMPathGroup() = default;

// Expects the layer to be owned by a shared pointer already, as make() ensures; the last step
// looks that pointer up. The layer's own fields come first, then the container's defaults, then
// the readiness timer.
void PMPathGroup::commonInit() {
    pathContainers_.clear();
    needUpdateControlPointsAttributes_ = true;
    needUpdateControlPoints_ = true;
    isBatchModifyControlPoints_ = false;
    setNeedUpdateBezierPath(true);
    needUpdateBezierPathBound_ = true;
    // From here on the values differ from the zeros of the member initialisers. A layer made for
    // decoding starts from those zeros, so a default changed here does not reach it.
    textStrokeOpacity_ = 1.0;
    textUnderlineOpacity_ = 1.0;
    textLigature_ = 1;
    contentsRect_ = {0, 0, 1, 1};
    // 9 is "resize" in the PMContentsGravity table.
    contentsGravity_ = 9;
    PMPathContainer::commonInit();
    setObjectReadyToBeModifiedWithDelay(1.0);
}

// Locking the weak pointer gives null for a layer that no shared pointer owns, where
// shared_from_this() would throw. Callers that need an owner test for null. The const cast lets
// const methods such as bindCopy() pass the layer on.
std::shared_ptr<PMPathGroup> PMPathGroup::selfGroup() const {
    return std::static_pointer_cast<PMPathGroup>(std::const_pointer_cast<ns::Object>(weak_from_this().lock()));
}

// Null both when the layer has no canvas and when its canvas does not implement this interface, so
// every caller checks the result.
std::shared_ptr<PMPathViewModelInterface> PMPathGroup::pathViewModel() const {
    return std::dynamic_pointer_cast<PMPathViewModelInterface>(pathView());
}

// ---- Copying ----

std::shared_ptr<ns::Object> PMPathGroup::copy() const { return copyGroup(); }

namespace {
// Each layer of a copied tree with the layer it was copied from, parents first.
void forEachCopiedPair(const PMPathGroup& from, PMPathGroup& to,
                       const std::function<void(const PMPathGroup&, PMPathGroup&)>& visit) {
    std::vector<std::pair<const PMPathGroup*, PMPathGroup*>> pairs{{&from, &to}};
    // The list grows while it is walked, which replaces recursion: a root holding A and B, with A1
    // in A, is visited as root, A, B, A1. The walk uses an index and copies the pair out, because
    // emplace_back can reallocate the vector and would leave iterators and references dangling.
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        auto [f, t] = pairs[i];
        visit(*f, *t);
        // Children are matched by position, and the walk stops at the shorter of the two lists, so
        // a copy with fewer children is never read past its end.
        for (std::size_t k = 0; k < f->children().size() && k < t->children().size(); ++k)
            pairs.emplace_back(f->children()[k].get(), t->children()[k].get());
    }
}
} // namespace

// Makes the copy in two passes: an archive round trip builds the new tree, then copyFieldsFrom()
// overwrites the narrowed numbers layer by layer. Null when no shared pointer owns this layer or
// when the round trip fails.
std::shared_ptr<PMPathGroup> PMPathGroup::bindCopy() const {
    std::shared_ptr<PMPathGroup> me = selfGroup();
    if (!me)
        return nullptr;
    std::shared_ptr<PMPathGroup> c = ns::KeyedArchiver::copyThroughArchive(me);
    if (!c)
        return nullptr;
    // The archive narrows to single precision; a copy in memory keeps every value exactly.
    forEachCopiedPair(*this, *c, [](const PMPathGroup& from, PMPathGroup& to) { to.copyFieldsFrom(from); });
    c->setContentsImage(contentsImage_);
    return c;
}

std::shared_ptr<PMPathGroup> PMPathGroup::copyGroup() const {
    std::shared_ptr<PMPathGroup> c = bindCopy();
    if (!c)
        return nullptr;
    // A copy names its bound values by identifier until it is decoded again.
    forEachCopiedPair(*this, *c, [](const PMPathGroup& from, PMPathGroup& to) {
        // Both fields are written directly, so nothing is announced on the new layer. The map is
        // taken from the source layer because bindCopy() does not carry it over.
        to.bindCopying_ = true;
        to.bindingObjects_ = pmBindIdentifierMap(from.bindingObjects_);
    });
    return c;
}

// Stores straight into the fields, without undo. The values are those that single precision would
// alter: 0.1 comes back from a float as about 0.100000001. A new double field that has to survive
// a copy exactly needs a line here as well.
void PMPathGroup::copyFieldsFrom(const PMPathGroup& o) {
    rotation_ = o.rotation_;
    rotationPoint_ = o.rotationPoint_;
    cornerRadius_ = o.cornerRadius_;
    radius_ = o.radius_;
    startCircleAngle_ = o.startCircleAngle_;
    endCircleAngle_ = o.endCircleAngle_;
    textHorizontalInset_ = o.textHorizontalInset_;
    textVerticalInset_ = o.textVerticalInset_;
    textStrokeWidth_ = o.textStrokeWidth_;
    textKerning_ = o.textKerning_;
    strokeStart_ = o.strokeStart_;
    strokeEnd_ = o.strokeEnd_;
    fillColor_ = o.fillColor_;
    contentsRect_ = o.contentsRect_;
    // Elements: the points exactly as the source has them.
    if (pathContainers_.size() == o.pathContainers_.size())
        for (std::size_t i = 0; i < pathContainers_.size(); ++i) {
            // Elements are paired by position, which only makes sense when both lists have the
            // same length. A pair whose element() differs is skipped, since its points would not
            // mean the same thing.
            const auto& src = o.pathContainers_[i];
            const auto& dst = pathContainers_[i];
            if (src->element() != dst->element())
                continue;
            // Each element has three point slots, and all three are copied whatever its kind.
            for (std::size_t j = 0; j < 3; ++j)
                dst->setControlPoint(src->controlPointAtIndex(j), j);
        }
    setBorderWidth(o.borderWidth());
    // Comes after the points are written: the path and control points cached so far may still
    // describe the narrowed values, so both are marked stale and get rebuilt from the elements.
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

ns::Value PMPathGroup::bindPropertyForKeypath(const QString& keypath) const {
    return pmBindPropertyInMap(bindingObjects_, keypath);
}

// Binds once per decoding. The identifiers are moved out of the layer before any work starts, so a
// second call, or one made during the resolving, finds nothing and returns.
void PMPathGroup::resolveDecodedBindings() {
    std::optional<ns::Dictionary> identifiers = std::move(decodedBindIdentifiers_);
    // A moved-from optional still counts as holding a value, so it has to be reset explicitly.
    decodedBindIdentifiers_.reset();
    if (!identifiers)
        return;
    // The static cast relies on the callback being handed layers only. The method it calls is
    // virtual and does nothing in a plain group; scene layers override it.
    pmResolveDecodedBindings(selfGroup(), *identifiers, [](ns::Object& o) {
        static_cast<PMPathGroup&>(o)._recursiveResetUniqueIdentifier();
    });
}

ns::Dictionary PMPathGroup::copyAttributesExtraKeys(const QStringList& extraKeys) const {
    ns::Dictionary d = PMPathContainer::copyAttributesExtraKeys(extraKeys);
    if (shapeType_ == PMShapeTypeText) {
        d[QStringLiteral("fontTypeName")] = fontTypeName_;
        d[QStringLiteral("fontFamilyName")] = fontFamilyName_;
        d[QStringLiteral("fontSize")] = fontSize_;
        d[QStringLiteral("shadowFillType")] = shadowFillType_;
        d[QStringLiteral("textAlignment")] = textAlignment_;
    }
    return d;
}

ns::Array PMPathGroup::bindDictionaries() const {
    // A row for a single value leaves var2 out altogether instead of storing an empty one: "Corner
    // radius" has three keys, "Position" and "Size" have four.
    auto row = [](const char* tmpl, const char* title, const char* var1, const char* var2) {
        ns::Dictionary d{{QStringLiteral("template"), tmpl}, {QStringLiteral("title"), title}, {QStringLiteral("var1"), var1}};
        if (var2)
            d[QStringLiteral("var2")] = var2;
        return ns::Value(std::move(d));
    };
    ns::Array rows{row("template1", "Position", "xPos", "yPos"), row("template1", "Size", "width", "height")};
    if (shapeType_ == PMShapeTypeRoundedRect)
        rows.push_back(row("template2", "Corner radius", "cornerRadius", nullptr));
    return rows;
}

// ---- Node-wide flags ----

void PMPathGroup::setHidden(bool hidden) {
    PMPathContainer::setHidden(hidden);
    // Hidden and locked go down to the children whatever the shape type. The delegate, canvas and
    // undo manager below are passed on only by a layer of type group.
    for (const auto& child : children_)
        child->setHidden(hidden);
}

void PMPathGroup::setLocked(bool locked) {
    PMPathContainer::setLocked(locked);
    for (const auto& child : children_)
        child->setLocked(locked);
}

void PMPathGroup::setDelegate(const std::shared_ptr<PMPathContainerDelegate>& delegate) {
    PMPathContainer::setDelegate(delegate);
    // Reaches the children present at the time of the call, and through their own overrides the
    // groups nested below them.
    if (shapeType_ == PMShapeTypeGroup)
        for (const auto& child : children_)
            child->setDelegate(delegate);
}

void PMPathGroup::setPathView(const std::shared_ptr<PMPathViewInterface>& view) {
    PMPathContainer::setPathView(view);
    if (shapeType_ == PMShapeTypeGroup)
        for (const auto& child : children_)
            child->setPathView(view);
}

void PMPathGroup::setUndoManager(const std::shared_ptr<ns::UndoManager>& manager) {
    PMPathContainer::setUndoManager(manager);
    if (shapeType_ == PMShapeTypeGroup)
        for (const auto& child : children_)
            child->setUndoManager(manager);
}

void PMPathGroup::setHiddenFromInspector(bool hidden) {
    // The whole recursive change runs inside one batch of this layer, and the notification follows
    // once the batch is closed, when the subtree already has the new value.
    willBatchUpdatePathAttributes();
    setHidden(hidden);
    didBatchUpdatePathAttributes();
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathNotification::HiddenChanged,
                                                                 ns::Value(selfGroup()));
}

void PMPathGroup::setLockedFromInspector(bool locked) {
    // Has to come first: it reads the old value before setLocked() changes it, and it must be
    // recorded before registration is turned off. Undo runs this same method, so the notification
    // is posted then too, if the canvas allows it.
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setLockedFromInspector, this->locked());
    std::shared_ptr<ns::UndoManager> manager = undoManager();
    // With registration off, the recursive setLocked() cannot add entries of its own, which leaves
    // one undo step for the whole subtree. The disable and enable calls must stay paired on the
    // same manager, so no return may be added between them.
    if (manager)
        manager->disableUndoRegistration();
    setLocked(locked);
    if (manager)
        manager->enableUndoRegistration();
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    if (view && view->pathGroupNotificationEnabled())
        ns::NotificationCenter::defaultCenter().postNotificationName(PMPathNotification::LockedChanged,
                                                                     ns::Value(selfGroup()));
}

bool PMPathGroup::isVisible() const {
    if (hidden() || locked())
        return false;
    // Start and end both at or below 0, or both at or above 1, leave no part of the stroke to
    // show. A start of 0 with an end of 1 passes both tests.
    if (strokeEnd_ <= 0 && strokeStart_ <= 0)
        return false;
    if (strokeEnd_ >= 1 && strokeStart_ >= 1)
        return false;
    return true;
}

// ---- Plain setters ----

void PMPathGroup::setClipToBounds(bool v) { setWithUndo(clipToBounds_, v, &PMPathGroup::setClipToBounds, kClipToBoundsKey, -1); }

// The negative code means no report to the delegate; undo and the key announcement still happen.
// The setter passes itself as the inverse: changing 0 to 1 records setFillRule(0), and running
// that records 1 for redo. Because the setter is virtual, the member pointer reaches a subclass's
// override.
void PMPathGroup::setFillRule(PMFillRule rule) { setWithUndo(fillRule_, rule, &PMPathGroup::setFillRule, kFillRuleKey, -1); }

void PMPathGroup::setCopyFirstSublayerAttr(bool v) {
    setWithUndo(copyFirstSublayerAttr_, v, &PMPathGroup::setCopyFirstSublayerAttr, kCopyFirstSublayerAttrKey, -1);
}

void PMPathGroup::setHideEffectLayerBeforeAnim(bool v) {
    // Unlike the three setters above, this one passes an update type instead of -1, so the
    // delegate is told about the change.
    setWithUndo(hideEffectLayerBeforeAnim_, v, &PMPathGroup::setHideEffectLayerBeforeAnim, kHideEffectLayerKey,
                PMPathUpdateTypeCodeOnly);
}

void PMPathGroup::setShapeType(std::int32_t type) { pmStore(*this, shapeType_, type, kShapeTypeKey); }

// Decided by exclusion, so a new shape type counts as primitive unless it is added here. The frame
// type 9 and the outlined types 10 and 11 are primitive by this rule.
bool PMPathGroup::isPrimitiveShapeType(std::int32_t type) {
    return type != PMShapeTypePath && type != PMShapeTypeText && type != PMShapeTypeGroup;
}

void PMPathGroup::demoteToFreePath() {
    if (isPrimitiveShapeType(shapeType_))
        setShapeType(PMShapeTypePath);
}

// ---- The group's own fill colour ----

cg::Color PMPathGroup::fillColor() const { return fillColor_.value_or(cg::Color::clearColor()); }

void PMPathGroup::setFillColor(const cg::Color& color) {
    if (fillColorType() == 1)
        return;
    // Runs before the equality test below, so the text attributes are given the colour even when
    // the stored fill already equals it.
    if (shapeType_ == PMShapeTypeText)
        updateTextAttributeValue(ns::Value(color), QStringLiteral("NSColor"));
    if (fillColor_ && *fillColor_ == color)
        return;
    // A layer's first fill colour registers no undo here, as there is no earlier colour to hand to
    // the setter.
    if (fillColor_)
        registerUndoSetter<PMPathGroup>(&PMPathGroup::setFillColor, *fillColor_);
    {
        // The inner block limits the announcement to the store itself, so it is finished before
        // the delegate hears of the change.
        PMChangeAnnouncement announce(*this, kGroupFillColorKey);
        fillColor_ = color;
    }
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeFillOrBorderColor);
    if (shapeType_ == PMShapeTypeText) {
        // An unset stroke or underline colour follows the fill, so its opacity may read
        // differently now. Nothing is stored; the will/did pair only makes observers read the
        // value again.
        if (!textStrokeColor_) {
            willChangeValueForKey(QStringLiteral("textStrokeOpacity"));
            didChangeValueForKey(QStringLiteral("textStrokeOpacity"));
        }
        if (!textUnderlineColor_) {
            willChangeValueForKey(QStringLiteral("textUnderlineOpacity"));
            didChangeValueForKey(QStringLiteral("textUnderlineOpacity"));
        }
    }
}

void PMPathGroup::setFillColorOpacity(double opacity) {
    PMPathContainer::setFillColorOpacity(opacity);
    // The container keeps its own fill, so the group's colour is adjusted separately, and an unset
    // colour stays unset. The finite test matters because std::clamp returns NaN unchanged; finite
    // values are limited, so 1.7 becomes 1 and -0.2 becomes 0.
    if (fillColor_ && std::isfinite(opacity)) {
        cg::Color c = *fillColor_;
        fillColor_ = c.colorWithAlphaComponent(std::clamp(opacity, 0.0, 1.0));
    }
}

// ---- Readiness ----

void PMPathGroup::setLeftMouseDragQuery(std::function<bool()> query) { leftMouseDragQuery() = std::move(query); }

void PMPathGroup::setObjectReadyToBeModifiedWithDelay(double delay) {
    // A layer that is already ready stays so; it has to be marked not ready before a new delay can
    // take effect.
    if (objectReadyToBeModified_)
        return;
    std::shared_ptr<PMPathGroup> me = selfGroup();
    // The run loop is given the layer as a shared pointer. Without an owner there is nothing to
    // schedule on, so the layer becomes ready at once instead of never.
    if (!me) {
        objectReadyToBeModified_ = true;
        return;
    }
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    // During a drag, only another try is scheduled. Asked at second 0 with a delay of 1 and a drag
    // lasting until 2.5, it tries again at about 1, 2 and 3; the try at 3 finds no drag and makes
    // the layer ready at about 4. The first test guards against calling an empty function, which
    // would throw.
    if (leftMouseDragQuery() && leftMouseDragQuery()()) {
        loop.perform(me, kReadyRetrySelector, ns::Value(), 1.0,
                     [](PMPathGroup& g, const ns::Value&) { g.setObjectReadyToBeModifiedWithDelay(1.0); });
        return;
    }
    loop.perform(me, kReadySelector, ns::Value(), delay, [](PMPathGroup& g, const ns::Value&) { g.setReadyModifyObject(); });
}

// ---- Names ----

QString PMPathGroup::defaultNameForShapeType(std::int32_t type) {
    // Indexed by shape type, so the order must follow PMShapeType from 0 to 9. Types 10 and 11,
    // like any other value outside the table, give an empty string, and name() then stays empty
    // too.
    static const char* const names[] = {"path", "rectangle", "roundedRect", "polygon", "star",
                                        "oval", "text",      "Group",       "triangle", "frame"};
    if (type < 0 || type >= std::int32_t(std::size(names)))
        return {};
    return QString::fromLatin1(names[type]);
}

// Creates the default name on first read and keeps it, although the method is const. Code that
// must not trigger this reads storedName() instead.
QString PMPathGroup::name() const {
    if (!name_.isEmpty())
        return name_;
    QString base = defaultNameForShapeType(shapeType_);
    if (base.isEmpty())
        return {};
    // The canvas supplies the number; a layer without a canvas takes the bare type name, such as
    // "oval".
    if (std::shared_ptr<PMPathViewModelInterface> view = pathViewModel())
        base = view->sharedNumberedVarName(base);
    // Stored so that later reads return the same name instead of asking the canvas for another
    // number. The field is written directly, without undo or announcement.
    const_cast<PMPathGroup*>(this)->name_ = base;
    return name_;
}

// Cleans first and judges the result afterwards: "my layer-1" becomes "mylayer1", while "1st"
// keeps all its characters and is refused for its leading digit.
std::optional<QString> PMPathGroup::checkIfVarnameValid(const QString& name) {
    // Only characters that every target language accepts in an identifier survive.
    QString kept;
    kept.reserve(name.size());
    for (QChar c : name) {
        // Compares plain ASCII ranges because QChar::isLetter() would also accept letters such as
        // "é".
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_')
            kept.append(c);
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Digits and underscores may appear later in a name but not at its start, so "_a" is refused
    // as well.
    const char16_t first = kept.at(0).unicode();
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')))
        return std::nullopt;
    // Tested on the cleaned text, so a reserved word that was split by a space or a dash is still
    // caught.
    if (isReservedIdentifier(kept))
        return std::nullopt;
    return kept;
}

void PMPathGroup::setNameWithoutNotification(const QString& name) {
    std::optional<QString> v = checkIfVarnameValid(name);
    if (!v || *v == name_)
        return;
    // Key observers still hear of this change. What is left out, compared with setName(), is the
    // undo entry, the check against other layers' names and the NameChanged notification.
    PMChangeAnnouncement announce(*this, kNameKey);
    name_ = *v;
}

namespace {

// Every stored name in the trees under `roots`, `except` left out.
void collectNames(const PMPathGroup::GroupList& roots, const PMPathGroup* except, std::unordered_set<QString>& out) {
    std::vector<const PMPathGroup*> work;
    for (const auto& r : roots)
        work.push_back(r.get());
    // Guards against a layer listed twice or reachable from itself, which would otherwise be
    // walked again or keep the loop from ending.
    std::unordered_set<const PMPathGroup*> seen;
    while (!work.empty()) {
        const PMPathGroup* g = work.back();
        work.pop_back();
        if (!g || !seen.insert(g).second)
            continue;
        // Reads the stored name, because name() would create and store a default for every unnamed
        // layer it met. The excluded layer's own name is skipped, but its children are still
        // walked.
        if (g != except && !g->storedName().isEmpty())
            out.insert(g->storedName());
        for (const auto& c : g->children())
            work.push_back(c.get());
    }
}

// `name` when free, otherwise its base (without trailing digits) with the smallest free
// number from 2.
QString firstFreeName(const QString& name, const std::unordered_set<QString>& taken) {
    if (!taken.contains(name))
        return name;
    qsizetype end = name.size();
    // Stops at one character so that the base is never empty. A taken "oval12" gives the base
    // "oval", then tries "oval2", "oval3" and so on; the set of taken names is finite, so the
    // search ends.
    while (end > 1 && name.at(end - 1).isDigit())
        --end;
    const QString base = name.left(end);
    for (std::int64_t n = 2;; ++n)
        if (QString candidate = base + QString::number(n); !taken.contains(candidate))
            return candidate;
}

} // namespace

QString PMPathGroup::uniqueNameAmong(const QString& name, const GroupList& roots, const PMPathGroup* except) {
    std::unordered_set<QString> taken;
    collectNames(roots, except, taken);
    return firstFreeName(name, taken);
}

void PMPathGroup::makeNamesUnique(const GroupList& roots) {
    std::unordered_set<QString> taken;
    // Every name in the trees is collected before any renaming, so a new name cannot clash with a
    // layer further on. With "oval", "oval", "oval2" in tree order, the second layer becomes
    // "oval3" and the third keeps its name.
    collectNames(roots, nullptr, taken);
    std::unordered_set<QString> kept;
    std::vector<PMPathGroup*> work;
    // Pushed in reverse because the stack hands back the last entry first; the children below are
    // pushed the same way. Without this, the last holder of a name would keep it instead of the
    // first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        work.push_back(it->get());
    std::unordered_set<const PMPathGroup*> seen;
    // Depth first in tree order: the first holder of a name keeps it.
    while (!work.empty()) {
        PMPathGroup* g = work.back();
        work.pop_back();
        if (!g || !seen.insert(g).second)
            continue;
        if (!g->name_.isEmpty() && !kept.insert(g->name_).second) {
            const QString fresh = firstFreeName(g->name_, taken);
            // Added at once so that the next duplicate of the same base gets a different number.
            taken.insert(fresh);
            kept.insert(fresh);
            PMChangeAnnouncement announce(*g, kNameKey);
            g->name_ = fresh;
        }
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
            work.push_back(it->get());
    }
}

// Settles the final name first and only then touches undo, the field and the notification, so a
// refused or unchanged name leaves no trace.
void PMPathGroup::setName(const QString& newName) {
    std::optional<QString> v = checkIfVarnameValid(newName);
    if (!v || v->isEmpty() || *v == name_)
        return;
    // Two layers of one canvas never share a name: the generated code declares each once.
    if (std::shared_ptr<PMPathViewModelInterface> view = pathViewModel(); view && !view->isNumberingNames())
        v = uniqueNameAmong(*v, view->pathContainers(), this);
    // A second comparison, because the numbering can lead back to the current name: renaming
    // "oval2" to "oval" while another layer holds "oval" yields "oval2" again, as this layer's own
    // name does not count as taken.
    if (*v == name_)
        return;
    registerUndoSetter<PMPathGroup>(&PMPathGroup::setName, name_);
    // A copy, since name_ is overwritten before the notification needs the old value.
    const QString oldName = name_;
    {
        PMChangeAnnouncement announce(*this, kNameKey);
        name_ = *v;
    }
    // The contents image is named after its layer, so it has to follow the rename.
    if (hasContentImage_)
        setContentsImageName(name_);
    // The notification identifies the layer by its index path. If that does not resolve, the
    // rename and its undo entry stand, but nothing is posted.
    std::optional<ns::IndexPath> path = indexPath();
    if (!path)
        return;
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    if (view && view->disableNameChangeNotf())
        return;
    ns::Dictionary info;
    if (view)
        info[QStringLiteral("sender")] = senderValue();
    if (!oldName.isEmpty())
        info[QStringLiteral("oldName")] = oldName;
    info[QStringLiteral("name")] = name_;
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathNotification::NameChanged, ns::Value(*path),
                                                                 info);
}

void PMPathGroup::setDisableNameChangedNotf(bool disable) {
    // The switch belongs to the canvas, so it silences the rename notifications of all layers on
    // it, not just this one's. Without a canvas the call does nothing.
    if (std::shared_ptr<PMPathViewModelInterface> view = pathViewModel())
        view->setDisableNameChangeNotf(disable);
}
