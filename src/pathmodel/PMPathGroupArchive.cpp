// PMPathGroup: the keyed archive (the container's keys, then the group's, with the text block
// for text layers and the oval block for ovals) and the property-dictionary form.
#include "pathmodel/PMPathGroup.h"
#include "pathmodel/PMPathGroupCopyArchive.h"

#include "foundation/IdentifierSanitizer.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "foundation/PMBindOwnerCoding.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/ValueCoding.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

const QString kPathContainersKey = QStringLiteral("pathContainers");
const QString kChildrenKey = QStringLiteral("PMPathChildrenKey");
constexpr std::int32_t kLastShapeType = 11;

ns::Value elementsValue(const PMPathGroup::ElementList& elements) {
    ns::Array a;
    a.reserve(elements.size());
    for (const auto& e : elements)
        a.emplace_back(e);
    return ns::Value::orderedSet(std::move(a));
}

PMPathGroup::ElementList elementsOf(const ns::Value& v) {
    PMPathGroup::ElementList out;
    if (!v.isCollection())
        return out;
    for (const ns::Value& e : v.toArray())
        if (auto element = e.toObjectOf<PMBezierElement>())
            out.push_back(element);
    return out;
}

// The path set of a layer of an older document: legacy containers instead of elements. A
// layer listed there is no segment, and a segment listed twice would be joined to itself:
// both are left out, so the re-joined segments form one simple chain.
PMPathGroup::ContainerList legacyContainersOf(const ns::Value& v) {
    PMPathGroup::ContainerList out;
    if (!v.isCollection())
        return out;
    std::unordered_set<const PMPathContainer*> taken;
    for (const ns::Value& e : v.toArray()) {
        auto container = e.toObjectOf<PMPathContainer>();
        if (container && !std::dynamic_pointer_cast<PMPathGroup>(container) && taken.insert(container.get()).second)
            out.push_back(container);
    }
    return out;
}

// The layer's path set as stored: its elements, or its legacy containers when it has only those.
ns::Value pathSetValue(const PMPathGroup::ElementList& elements, const PMPathGroup::ContainerList& legacy) {
    if (!elements.empty() || legacy.empty())
        return elementsValue(elements);
    ns::Array a;
    a.reserve(legacy.size());
    for (const auto& c : legacy)
        a.emplace_back(c);
    return ns::Value::orderedSet(std::move(a));
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// The layers whose decoding is under way on this thread, outermost first: a child that is
// one of them is an ancestor of the layer listing it (the archive is read depth first from
// its roots, in order), so keeping it would make the layer its own descendant.
std::vector<const PMPathGroup*>& groupsBeingDecoded() {
    thread_local std::vector<const PMPathGroup*> groups;
    return groups;
}

class DecodingGroup {
public:
    explicit DecodingGroup(const PMPathGroup* group) { groupsBeingDecoded().push_back(group); }
    ~DecodingGroup() { groupsBeingDecoded().pop_back(); }
    DecodingGroup(const DecodingGroup&) = delete;
    DecodingGroup& operator=(const DecodingGroup&) = delete;
};

bool isBeingDecoded(const PMPathGroup* group) {
    const auto& groups = groupsBeingDecoded();
    // Searched from the innermost: a cycle usually closes on a near ancestor. The stack is
    // no deeper than the archive's nesting limit.
    return std::find(groups.rbegin(), groups.rend(), group) != groups.rend();
}

} // namespace

void PMPathGroup::encodeWithCoder(ns::KeyedArchiver& coder) const {
    bindEncodeWithCoder(coder);
    // A copy names its bound values by identifier (the map is made of identifiers either way).
    pmEncodeBindExtension(coder, bindCopying_ || PMPathGroupCopyArchiveScope::current(), bindingObjects_);
}

void PMPathGroup::bindEncodeWithCoder(ns::KeyedArchiver& coder) const {
    PMPathContainer::encodeWithCoder(coder);
    coder.encodeArchivedData(pathSetValue(pathContainers_, legacyContainers_), kPathContainersKey);
    coder.encodeInteger(shapeType_, QStringLiteral("PMPathShapeTypeKey"));
    coder.encodeFloat(float(cornerRadius_), QStringLiteral("PMPathCornerRadiusKey"));
    coder.encodeFloat(float(rotation_), QStringLiteral("PMPathRotationKey"));
    coder.encodeBool(reversePath_, QStringLiteral("PMReversePathKey"));
    coder.encodeObject(name_.isEmpty() ? ns::Value() : ns::Value(name_), QStringLiteral("PMPathNameKey"));
    coder.encodeFloat(float(radius_), QStringLiteral("PMPathRadiusKey"));
    ns::Array children;
    for (const auto& c : children_)
        children.emplace_back(c);
    coder.encodeArrayOfObjects(children, kChildrenKey);
    coder.encodeInteger(polygonSideCount_, QStringLiteral("PMPathSideCountKey"));
    coder.encodeInteger(fillRule_, QStringLiteral("PMPathFillRuleKey"));
    coder.encodeBool(clipToBounds_, QStringLiteral("PMPathClipBoundsKey"));
    coder.encodeBool(copyFirstSublayerAttr_, QStringLiteral("PMPathCopySublayerAttrKey"));
    if (shapeType_ == PMShapeTypeText) {
        coder.encodeObject(fontFamilyName_, QStringLiteral("PMPathFontFamilyNameKey"));
        coder.encodeObject(fontTypeName_, QStringLiteral("PMPathFontTypeNameKey"));
        coder.encodeObject(text_, QStringLiteral("PMPathTextKey"));
        coder.encodeFloat(float(fontSize_), QStringLiteral("PMPathFontSizeKey"));
        coder.encodeInteger(textAlignment_, QStringLiteral("PMPathTextAlignmentKey"));
        coder.encodeFloat(float(textHorizontalInset_), QStringLiteral("PMPathTextHorizontalInsetKey"));
        coder.encodeFloat(float(textVerticalInset_), QStringLiteral("PMPathTextVerticalInsetKey"));
        coder.encodeBool(wrapped_, QStringLiteral("PMPathTextWrappedKey"));
        coder.encodeInteger(textTruncationMode_, QStringLiteral("PMTextTruncationModeKey"));
        coder.encodePoint(rotationPoint_, QStringLiteral("PMPathRotationPointKey"));
        coder.encodeFloat(float(textStrokeWidth_), QStringLiteral("PMTextStrokeWidthKey"));
        coder.encodeArchivedData(textStrokeColor_ ? ns::Value(*textStrokeColor_) : ns::Value(),
                                 QStringLiteral("PMTextStrokeColorKey"));
        coder.encodeArchivedData(textUnderlineColor_ ? ns::Value(*textUnderlineColor_) : ns::Value(),
                                 QStringLiteral("PMTextUnderlineColorKey"));
        coder.encodeInteger(textUnderlineStyle_, QStringLiteral("PMTextUnderlineStyleKey"));
        coder.encodeInteger(textUnderlinePattern_, QStringLiteral("PMTextUnderlinePatternKey"));
        coder.encodeInteger(textLigature_, QStringLiteral("PMTextLigatureKey"));
        coder.encodeFloat(float(textKerning_), QStringLiteral("PMTextKerningKey"));
        coder.encodeInteger(textDirection_, QStringLiteral("PMTextDirectionKey"));
        coder.encodeBool(advancedTextAttributesEnabled_, QStringLiteral("PMTextAdvancedEnabledKey"));
    } else if (shapeType_ == PMShapeTypeOval) {
        coder.encodeFloat(float(startCircleAngle_), QStringLiteral("PMPathCircleStartAngleKey"));
        coder.encodeFloat(float(endCircleAngle_), QStringLiteral("PMPathCircleEndAngleKey"));
        coder.encodeBool(closedCircle_, QStringLiteral("PMPathCircleClosedKey"));
    }
    coder.encodeInteger(contentsGravity_, QStringLiteral("PMContentsGravityKey"));
    coder.encodeRect(contentsRect_, QStringLiteral("PMContentsCenterKey"));
    // A picture drawn from a page is kept with the pixels documents hold (drawn now when it was
    // inserted with fewer).
    coder.encodeObject(contentsImage_ ? ns::Value(contentsImage_->storedImage().TIFFRepresentation()) : ns::Value(),
                       QStringLiteral("PMContentsImageKey"));
    coder.encodeObject(maskUniqueIdentifier_.isEmpty() ? ns::Value() : ns::Value(maskUniqueIdentifier_),
                       QStringLiteral("PMMaskIdentifierKey"));
    coder.encodeBool(contentImageAsPrototype_, QStringLiteral("PMImageAsPrototypeKey"));
    coder.encodeObject(contentsImageName_.isEmpty() ? ns::Value() : ns::Value(contentsImageName_),
                       QStringLiteral("PMContentsImageNameKey"));
    coder.encodeBool(hideEffectLayerBeforeAnim_, QStringLiteral("PMPathHideLayerBeforeAnim"));
    coder.encodeInteger(pathMaskPosition_, QStringLiteral("PMPathMaskPositionKey"));
}

// ---- Writing as copies ----

static thread_local const PMPathGroupCopyArchiveScope* innermostCopyArchiveScope = nullptr;

PMPathGroupCopyArchiveScope::PMPathGroupCopyArchiveScope(QString copiedFromCanvas)
    : copiedFromCanvas_(std::move(copiedFromCanvas)), outer_(innermostCopyArchiveScope) {
    innermostCopyArchiveScope = this;
}

PMPathGroupCopyArchiveScope::~PMPathGroupCopyArchiveScope() { innermostCopyArchiveScope = outer_; }

const PMPathGroupCopyArchiveScope* PMPathGroupCopyArchiveScope::current() { return innermostCopyArchiveScope; }

bool PMPathGroup::initWithCoder(ns::KeyedUnarchiver& coder) {
    if (!bindInitWithCoder(coder))
        return false;
    // A decoded layer is never a bind copy itself; a copy's bindings are bound once the
    // layer is whole (resolveDecodedBindings).
    bindCopying_ = false;
    bindingObjects_.clear();
    decodedBindIdentifiers_ = pmDecodeBindExtension(coder);
    return !coder.hasFailed();
}

bool PMPathGroup::bindInitWithCoder(ns::KeyedUnarchiver& coder) {
    if (!PMPathContainer::initWithCoder(coder))
        return false;
    // The fill type is read before the fill colour, whose setter ignores a colour while the
    // fill is a gradient: a gradient-filled layer keeps the colour it was saved with, which a
    // switch back to a colour fill shows.
    if (ns::Value colour; fillColorType() == 1 &&
                          coder.decodeIfUsable(QStringLiteral("PMPathFillColorKey"), ns::Coder::ArchivedData, &colour) ==
                              ns::KeyedUnarchiver::Usable::Decoded &&
                          colour.kind() == ns::ValueKind::Color)
        fillColor_ = colour.toColor();
    ns::Value elements = coder.decodeArchivedData(kPathContainersKey);
    if (coder.hasFailed())
        return false;
    if (!elements.isCollection()) {
        coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("A layer holds no path elements."));
        return false;
    }
    pathContainers_ = elementsOf(elements);
    legacyContainers_.clear();
    if (pathContainers_.empty()) {
        legacyContainers_ = legacyContainersOf(elements);
        reconnectAllConnectors();
    }
    reorderPrevBezierElements();
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
    needUpdateBezierPathBound_ = true;

    // Children, read while this layer counts as being decoded. A child that is this layer or
    // one of its ancestors closes a cycle and is left out of this, its later, place; so is a
    // child listed twice in this list. Both are noted as repairs. (A layer listed under two
    // parents is not a cycle: the document's tree check keeps its first place.)
    ns::Array decodedChildren;
    {
        DecodingGroup decoding(this);
        coder.decodeArrayOfObjects(kChildrenKey, &decodedChildren);
    }
    children_.clear();
    std::unordered_set<const PMPathGroup*> taken;
    std::uint64_t cycles = 0, repeats = 0;
    for (const ns::Value& v : decodedChildren) {
        std::shared_ptr<PMPathGroup> child = v.toObjectOf<PMPathGroup>();
        if (!child)
            continue;
        // Repeats first: they cost one lookup however long the list.
        if (!taken.insert(child.get()).second) {
            ++repeats;
            continue;
        }
        if (child.get() == this || isBeingDecoded(child.get())) {
            ++cycles;
            continue;
        }
        children_.push_back(child);
    }
    ns::DecodeRepairs::note(layerCycleRepair(), cycles);
    ns::DecodeRepairs::note(repeatedLayerRepair(), repeats);
    // Each child's own children were given their parent when the child was decoded. A child
    // that another layer, read to its end before this one, already claims keeps that parent
    // until the document's tree check places it: the combined outline of a group and the
    // refit of live layers follow only the children naming the layer as parent, so that
    // layers shared level after level cost the layers, not every path to them.
    for (const auto& child : children_)
        if (!child->parent())
            child->parent_ = selfGroup();

    std::int32_t type = std::int32_t(coder.decodeInteger(QStringLiteral("PMPathShapeTypeKey")));
    shapeType_ = type >= 0 && type <= kLastShapeType ? type : PMShapeTypePath;
    cornerRadius_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathCornerRadiusKey")), 0);
    radius_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathRadiusKey")), 0);
    rotation_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathRotationKey")), 0);
    reversePath_ = coder.decodeBool(QStringLiteral("PMReversePathKey"));
    // A stored name enters the model only as a valid identifier.
    const QString storedName = coder.decodeObject(QStringLiteral("PMPathNameKey")).toString();
    name_.clear();
    if (!storedName.isEmpty())
        name_ = checkIfVarnameValid(storedName).value_or(
            sanitizedIdentifier(storedName, defaultNameForShapeType(shapeType_).isEmpty() ? QStringLiteral("layer")
                                                                                           : defaultNameForShapeType(shapeType_)));
    polygonSideCount_ = coder.decodeInteger(QStringLiteral("PMPathSideCountKey"));
    fillRule_ = std::int32_t(coder.decodeInteger(QStringLiteral("PMPathFillRuleKey")));
    hideEffectLayerBeforeAnim_ = coder.decodeBool(QStringLiteral("PMPathHideLayerBeforeAnim"));
    clipToBounds_ = coder.decodeBool(QStringLiteral("PMPathClipBoundsKey"));
    copyFirstSublayerAttr_ = coder.decodeBool(QStringLiteral("PMPathCopySublayerAttrKey"));
    contentsGravity_ = std::int32_t(coder.decodeInteger(QStringLiteral("PMContentsGravityKey")));
    // A picture that cannot be read leaves the layer without it, and the repair says so.
    const QByteArray imageData = coder.decodeObject(QStringLiteral("PMContentsImageKey")).toData();
    if (!imageData.isEmpty()) {
        QString why;
        if (std::shared_ptr<cg::Image> image = ns::coding::decodeArchivedPicture(coder, imageData, &why))
            setContentsImage(std::make_shared<cg::Image>(*image));
        else if (coder.hasFailed())
            return false;
        else
            ns::DecodeRepairs::note(QStringLiteral("Pictures that could not be read were left out of their layers."));
    }
    const cg::Rect center = coder.decodeRect(QStringLiteral("PMContentsCenterKey"));
    contentsRect_ = cg::rectIsFinite(center) ? center : cg::Rect{0, 0, 1, 1};
    maskUniqueIdentifier_ = coder.decodeObject(QStringLiteral("PMMaskIdentifierKey")).toString();
    resizeMaskPathToFrame_ = coder.decodeBool(QStringLiteral("PMResizeMaskToFrameKey"));
    contentImageAsPrototype_ = coder.decodeBool(QStringLiteral("PMImageAsPrototypeKey"));
    setContentsImageName(coder.decodeObject(QStringLiteral("PMContentsImageNameKey")).toString());
    pathMaskPosition_ = resizeMaskPathToFrame_ ? 9 : std::int32_t(coder.decodeInteger(QStringLiteral("PMPathMaskPositionKey")));

    if (shapeType_ == PMShapeTypeText) {
        text_ = coder.decodeObject(QStringLiteral("PMPathTextKey")).toString();
        fontSize_ = std::int64_t(std::trunc(finiteOr(coder.decodeFloat(QStringLiteral("PMPathFontSizeKey")), 0)));
        textAlignment_ = coder.decodeInteger(QStringLiteral("PMPathTextAlignmentKey"));
        textHorizontalInset_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathTextHorizontalInsetKey")), 0);
        textVerticalInset_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathTextVerticalInsetKey")), 0);
        const QString family = coder.decodeObject(QStringLiteral("PMPathFontFamilyNameKey")).toString();
        const QString type = coder.decodeObject(QStringLiteral("PMPathFontTypeNameKey")).toString();
        wrapped_ = coder.decodeBool(QStringLiteral("PMPathTextWrappedKey"));
        textTruncationMode_ = std::int32_t(coder.decodeInteger(QStringLiteral("PMTextTruncationModeKey")));
        // Decoding registers nothing: the setters below run without an undo manager.
        setFontFamilyName(family, type);
        setTextStrokeWidth(finiteOr(coder.decodeFloat(QStringLiteral("PMTextStrokeWidthKey")), 0));
        const ns::Value stroke = coder.decodeArchivedData(QStringLiteral("PMTextStrokeColorKey"));
        if (stroke.kind() == ns::ValueKind::Color) {
            textStrokeOpacity_ = stroke.toColor().alphaComponent();
            setTextStrokeColor(stroke.toColor());
        }
        const ns::Value underline = coder.decodeArchivedData(QStringLiteral("PMTextUnderlineColorKey"));
        if (underline.kind() == ns::ValueKind::Color) {
            textUnderlineOpacity_ = underline.toColor().alphaComponent();
            setTextUnderlineColor(underline.toColor());
        }
        textUnderlineStyle_ = std::int32_t(coder.decodeInteger(QStringLiteral("PMTextUnderlineStyleKey")));
        textUnderlinePattern_ = std::int32_t(coder.decodeInteger(QStringLiteral("PMTextUnderlinePatternKey")));
        setTextKerning(finiteOr(coder.decodeFloat(QStringLiteral("PMTextKerningKey")), 0));
        setTextLigature(coder.decodeInteger(QStringLiteral("PMTextLigatureKey")));
        setTextDirection(std::int32_t(coder.decodeInteger(QStringLiteral("PMTextDirectionKey"))));
        advancedTextAttributesEnabled_ = coder.decodeBool(QStringLiteral("PMTextAdvancedEnabledKey"));
        setUseNormalText(!advancedTextAttributesEnabled_);
        updateUnderlineStyleFull();
        const cg::Point rp = coder.decodePoint(QStringLiteral("PMPathRotationPointKey"));
        rotationPoint_ = std::isfinite(rp.x) && std::isfinite(rp.y) ? rp : cg::Point{};
    } else if (shapeType_ == PMShapeTypeOval) {
        startCircleAngle_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathCircleStartAngleKey")), 0);
        endCircleAngle_ = finiteOr(coder.decodeFloat(QStringLiteral("PMPathCircleEndAngleKey")), 0);
        closedCircle_ = coder.decodeBool(QStringLiteral("PMPathCircleClosedKey"));
    }
    if (coder.hasFailed())
        return false;
    setObjectReadyToBeModifiedWithDelay(1.0);
    return true;
}

ns::Dictionary PMPathGroup::properties() const {
    ns::Dictionary d = PMPathContainer::properties();
    d[kPathContainersKey] = archivedData(pathSetValue(pathContainers_, legacyContainers_));
    return d;
}

void PMPathGroup::initWithProperties(const ns::Dictionary& d) {
    PMPathContainer::initWithProperties(d);
    auto it = d.find(kPathContainersKey);
    if (it != d.end() && it->second.kind() == ns::ValueKind::Data) {
        const ns::Value set = unarchivedObject(it->second.toData());
        ElementList elements = elementsOf(set);
        if (elements.empty())
            setLegacyPathContainers(legacyContainersOf(set));
        else
            setPathContainers(std::move(elements));
    }
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
}
