// PMPathContainer's stored forms: the keyed archive of documents (32 keys, written in one
// order and read back in another through the setters), the property dictionary of the
// legacy segment, and the pasteboard archive of an array of containers.
//
// Archives are outside input. A field whose stored value is of the wrong type, whose text is
// not geometry or whose nested archive does not decode keeps its default; a value that is
// not finite is refused by its setter; only an archive with no usable field at all fails.
#include "pathmodel/PMPathContainer.h"

#include "foundation/KeyedArchiveHelpers.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <cmath>

namespace {

using P = PMPathContainer;
using C = ns::Coder;

// One archived field: how it is written and how its decoded value is read back.
struct ArchiveField {
    // Text identifier shared by both directions: encodeField writes under it and initWithCoder
    // looks it up, so changing a spelling makes existing documents lose that field.
    QString key;
    // Selects the encode call in encodeField and is handed to decodeIfUsable as the expected kind,
    // so writing and reading cannot disagree about a field's type.
    C coder;
    // A plain function pointer, so the lambdas in the table must capture nothing and reach the
    // container through their argument alone.
    ns::Value (*write)(const P&);
    // May be null. Then initWithCoder either ignores the decoded value, as for the position, or
    // handles it by its place in the table, as for the path type.
    void (*read)(P&, const ns::Value&);
};

// Arrays decoded from nested archives: every element must be of the expected kind.
std::optional<std::vector<cg::Point>> pointsOf(const ns::Value& v) {
    // The nullopt result means "leave the current points alone". An empty array is a different
    // case: it gives an empty vector, and the reader then clears the points.
    if (v.kind() != ns::ValueKind::Array)
        return std::nullopt;
    std::vector<cg::Point> out;
    for (const ns::Value& e : v.toArray()) {
        // One wrong element rejects the whole list. Dropping just that element would shift the
        // later points to lower indexes, away from the attributes stored at the same positions.
        if (e.kind() != ns::ValueKind::Point)
            return std::nullopt;
        out.push_back(e.toPoint());
    }
    return out;
}

// Same contract as pointsOf: nullopt for anything but an array made up wholly of point attributes.
// A successful result therefore holds no null pointer.
std::optional<std::vector<std::shared_ptr<PMPointAttribute>>> attributesOf(const ns::Value& v) {
    if (v.kind() != ns::ValueKind::Array)
        return std::nullopt;
    std::vector<std::shared_ptr<PMPointAttribute>> out;
    for (const ns::Value& e : v.toArray()) {
        std::shared_ptr<PMPointAttribute> a = e.toObjectOf<PMPointAttribute>();
        if (!a)
            return std::nullopt;
        out.push_back(std::move(a));
    }
    return out;
}

// Inverse of pointsOf: each point becomes one element in list order, and an empty list becomes an
// empty array, not nil.
ns::Value pointsValue(const std::vector<cg::Point>& points) {
    ns::Array a;
    a.reserve(points.size());
    for (const cg::Point& p : points)
        a.emplace_back(p);
    return ns::Value(std::move(a));
}

// Inverse of attributesOf. Used by the keyed archive and, wrapped in archivedData, by the property
// dictionary, so a change to this layout affects both stored forms.
ns::Value attributesValue(const std::vector<std::shared_ptr<PMPointAttribute>>& attributes) {
    ns::Array a;
    a.reserve(attributes.size());
    for (const auto& attribute : attributes)
        a.emplace_back(attribute);
    return ns::Value(std::move(a));
}

// Write order of the archive.
const ArchiveField kFields[] = {
    {QStringLiteral("PMPathLockObjectKey"), C::Bool, [](const P& c) { return ns::Value(c.locked()); },
     [](P& c, const ns::Value& v) { c.setLocked(v.toBool()); }},
    {QStringLiteral("PMPathLockRatioEnabledKey"), C::Bool, [](const P& c) { return ns::Value(c.lockRatioEnabled()); },
     [](P& c, const ns::Value& v) { c.setLockRatioEnabled(v.toBool()); }},
    // Written for older readers; the frame carries the position.
    {QStringLiteral("position"), C::Point, [](const P& c) { return ns::Value(c.position()); }, nullptr},
    {QStringLiteral("distanceType"), C::Integer, [](const P& c) { return ns::Value(c.attributePathDistanceType()); },
     [](P& c, const ns::Value& v) { c.setAttributePathDistanceType(v.toInt32()); }},
    {QStringLiteral("controlPoints"), C::ArchivedData, [](const P& c) { return pointsValue(c.controlPoints()); },
     [](P& c, const ns::Value& v) {
         // When the check fails the setter is not called at all, so the container keeps the points
         // it had before decoding.
         if (auto points = pointsOf(v))
             c.setControlPoints(*points);
     }},
    {QStringLiteral("controlPointAttribute"), C::ArchivedData, [](const P& c) { return attributesValue(c.controlPointAttributes()); },
     [](P& c, const ns::Value& v) {
         // Attributes are set independently of the points. A rejected attribute list does not undo
         // points accepted from the row above.
         if (auto attributes = attributesOf(v))
             c.setControlPointAttributes(*attributes);
     }},
    {QStringLiteral("pathType"), C::Integer, [](const P& c) { return ns::Value(c.pathType()); }, nullptr /* stored directly */},
    {QStringLiteral("frame"), C::Rect, [](const P& c) { return ns::Value(c.frame()); },
     [](P& c, const ns::Value& v) { c.setFrame(v.toRect()); }},
    {QStringLiteral("rotationDegree"), C::Float, [](const P& c) { return ns::Value(c.degreeRotation()); },
     [](P& c, const ns::Value& v) { c.setDegreeRotation(v.toDouble()); }},
    {QStringLiteral("PMPathBorderWidthKey"), C::Float, [](const P& c) { return ns::Value(c.borderWidth()); },
     [](P& c, const ns::Value& v) { c.setBorderWidth(v.toDouble()); }},
    {QStringLiteral("PMPathLineCapKey"), C::Integer, [](const P& c) { return ns::Value(c.lineCapStyle()); },
     [](P& c, const ns::Value& v) { c.setLineCapStyle(std::uint64_t(v.toInteger())); }},
    {QStringLiteral("PMPathLineJoinKey"), C::Integer, [](const P& c) { return ns::Value(c.lineJoinStyle()); },
     [](P& c, const ns::Value& v) { c.setLineJoinStyle(std::uint64_t(v.toInteger())); }},
    {QStringLiteral("PMPathHiddenKey"), C::Bool, [](const P& c) { return ns::Value(c.hidden()); },
     [](P& c, const ns::Value& v) { c.setHidden(v.toBool()); }},
    {QStringLiteral("PMPathMiterLimitKey"), C::Float, [](const P& c) { return ns::Value(c.miterLimit()); },
     [](P& c, const ns::Value& v) { c.setMiterLimit(v.toDouble()); }},
    {QStringLiteral("PMPathFillColorOpacityKey"), C::Float, [](const P& c) { return ns::Value(c.fillColorOpacity()); },
     [](P& c, const ns::Value& v) { c.setFillColorOpacity(v.toDouble()); }},
    {QStringLiteral("PMPathFillColorTypeKey"), C::Integer, [](const P& c) { return ns::Value(c.fillColorType()); },
     [](P& c, const ns::Value& v) { c.setFillColorType(v.toInt32()); }},
    {QStringLiteral("PMPathInitialGradientRelativeLocationKey"), C::Point,
     [](const P& c) { return ns::Value(c.instanceVarInitialGradientRelativeLocation()); },
     [](P& c, const ns::Value& v) { c.setInitialGradientRelativeLocation(v.toPoint()); }},
    {QStringLiteral("PMPathEndGradientRelativeLocationKey"), C::Point,
     [](const P& c) { return ns::Value(c.instanceVarEndGradientRelativeLocation()); },
     [](P& c, const ns::Value& v) { c.setEndGradientRelativeLocation(v.toPoint()); }},
    {QStringLiteral("PMPathInitialRadialGradientRelativeRadiusKey"), C::Float,
     [](const P& c) { return ns::Value(c.instanceVarInitialRadialGradientRelativeRadius()); },
     [](P& c, const ns::Value& v) { c.setInitialRadialGradientRelativeRadius(v.toDouble()); }},
    {QStringLiteral("PMPathEndRadialGradientRelativeRadiusKey"), C::Float,
     [](const P& c) { return ns::Value(c.instanceVarEndRadialGradientRelativeRadius()); },
     [](P& c, const ns::Value& v) { c.setEndRadialGradientRelativeRadius(v.toDouble()); }},
    {QStringLiteral("PMPathSelectedShadowIndexKey"), C::Integer, [](const P& c) { return ns::Value(c.currentSelectedShadowIndex()); },
     [](P& c, const ns::Value& v) { c.setCurrentSelectedShadowIndex(v.toInteger()); }},
    {QStringLiteral("PMPathGradientTypeKey"), C::Integer, [](const P& c) { return ns::Value(c.gradientType()); },
     [](P& c, const ns::Value& v) { c.setGradientType(v.toInt32()); }},
    {QStringLiteral("PMPathOuterShadowEnabledKey"), C::Bool, [](const P& c) { return ns::Value(c.outerShadowEnabled()); },
     [](P& c, const ns::Value& v) { c.setOuterShadowEnabled(v.toBool()); }},
    {QStringLiteral("PMPathInnerShadowEnabledKey"), C::Bool, [](const P& c) { return ns::Value(c.innerShadowEnabled()); },
     [](P& c, const ns::Value& v) { c.setInnerShadowEnabled(v.toBool()); }},
    {QStringLiteral("PMPathLineDashKey"), C::Float, [](const P& c) { return ns::Value(c.lineDash()); },
     [](P& c, const ns::Value& v) { c.setLineDash(v.toDouble()); }},
    {QStringLiteral("PMPathLineGapKey"), C::Float, [](const P& c) { return ns::Value(c.lineGap()); },
     [](P& c, const ns::Value& v) { c.setLineGap(v.toDouble()); }},
    {QStringLiteral("PMPathLinePhaseKey"), C::Float, [](const P& c) { return ns::Value(c.linePhase()); },
     [](P& c, const ns::Value& v) { c.setLinePhase(v.toDouble()); }},
    {QStringLiteral("PMPathBorderColorKey"), C::ArchivedData, [](const P& c) { return ns::Value(c.borderColor()); },
     [](P& c, const ns::Value& v) {
         // Nil fails this test too, so a missing colour keeps the default. The gradient and shadow
         // readers below differ: they take nil as a real value.
         if (v.kind() == ns::ValueKind::Color)
             c.setBorderColor(v.toColor());
     }},
    {QStringLiteral("PMPathFillColorKey"), C::ArchivedData, [](const P& c) { return ns::Value(c.fillColor()); },
     [](P& c, const ns::Value& v) {
         // Runs after the opacity row, so the alpha in the stored colour has the last word over
         // what setFillColorOpacity did.
         if (v.kind() == ns::ValueKind::Color)
             c.setFillColor(v.toColor());
     }},
    {QStringLiteral("PMPathGradientKey"), C::ArchivedData, [](const P& c) { return ns::Value(c.instanceVarGradient()); },
     [](P& c, const ns::Value& v) {
         // Nil is accepted because a container may have been saved without a gradient; reading it
         // back must clear the gradient, not keep a default one. Any other kind is ignored.
         if (v.isNil() || v.kind() == ns::ValueKind::Gradient)
             c.setGradient(v.toGradient());
     }},
    {QStringLiteral("PMPathInnerShadowKey"), C::ArchivedData, [](const P& c) { return ns::Value(c.innerShadow()); },
     [](P& c, const ns::Value& v) {
         // Nil stands for "no shadow" and is passed on to the setter; a value of a foreign kind
         // leaves the shadow untouched.
         if (v.isNil() || v.kind() == ns::ValueKind::Shadow)
             c.setInnerShadow(v.toShadow());
     }},
    {QStringLiteral("PMPathOuterShadowKey"), C::ArchivedData, [](const P& c) { return ns::Value(c.outerShadow()); },
     [](P& c, const ns::Value& v) {
         // Follows the inner shadow rule. Whether the shadow is switched on is a separate boolean
         // row, so a nil here does not change that flag.
         if (v.isNil() || v.kind() == ns::ValueKind::Shadow)
             c.setOuterShadow(v.toShadow());
     }},
};

// A longer dash list is written only when one is held, under a key older files lack: they
// read back as before, with the dash and gap pair alone.
const QString kLineDashArrayKey = QStringLiteral("PMPathLineDashArrayKey");

// A stored dash list is used only whole: numbers, finite, none negative, one at least positive.
std::optional<std::vector<double>> dashListOf(const ns::Value& v) {
    // Nullopt from any of these checks leaves the dash and gap pair, already read from their own
    // keys, in force.
    if (v.kind() != ns::ValueKind::Array)
        return std::nullopt;
    std::vector<double> out;
    bool anyPositive = false;
    for (const ns::Value& e : v.toArray()) {
        // Checked before conversion, so that text or another kind cannot slip in as some converted
        // number.
        if (!e.isNumber())
            return std::nullopt;
        const double d = e.toDouble();
        // Both tests are needed: NaN compares false with everything, so "d < 0" alone would let it
        // through.
        if (!std::isfinite(d) || d < 0)
            return std::nullopt;
        // Zeros are allowed beside a positive length, but a list of zeros alone would describe a
        // pattern that never advances.
        anyPositive = anyPositive || d > 0;
        out.push_back(d);
    }
    // Two entries or fewer say nothing that the dash and gap keys do not already hold. So {4, 2,
    // 1, 2} is accepted, {4, 2} is refused for its length and {0, 0, 0} for having no positive
    // entry.
    if (out.size() <= 2 || !anyPositive)
        return std::nullopt;
    return out;
}

// Fetches the value through the row's write function, then picks the encode call by the row's
// coder. The value is boxed on the way, so each write lambda must yield something that the
// conversion in its case can unbox.
void encodeField(ns::KeyedArchiver& coder, const ArchiveField& f, const P& c) {
    const QString& key = f.key;
    const ns::Value v = f.write(c);
    switch (f.coder) {
    case C::Bool: coder.encodeBool(v.toBool(), key); break;
    case C::Integer: coder.encodeInteger(v.toInteger(), key); break;
    case C::Float: coder.encodeFloat(v.toFloat(), key); break;
    case C::Point: coder.encodePoint(v.toPoint(), key); break;
    case C::Rect: coder.encodeRect(v.toRect(), key); break;
    case C::ArchivedData: coder.encodeArchivedData(v, key); break;
    // A kind without a case writes nothing and reports nothing. A new row in kFields that uses
    // another coder kind needs its own case here.
    default: break;
    }
}

} // namespace

// Table order is archive order. The optional dash list goes last, after the fixed rows, which
// matches where initWithCoder looks for it.
void PMPathContainer::encodeWithCoder(ns::KeyedArchiver& coder) const {
    for (const ArchiveField& f : kFields)
        encodeField(coder, f, *this);
    // Containers with no longer list get no key at all, so their archives hold just the rows of
    // the table.
    if (const auto& dash = instanceVarLineDashArray())
        coder.encodeArchivedData(ns::ValueTraits<std::vector<double>>::box(*dash), kLineDashArrayKey);
}

// Fills a container from an archive through the setters and returns false when the coder has
// failed or nothing could be decoded. The fields are applied one by one, so after a false result
// the object may be partly filled and should be discarded.
bool PMPathContainer::initWithCoder(ns::KeyedUnarchiver& coder) {
    // Fields are read in the order they were written, which lets the unarchiver find each key
    // at its cursor. The documented read order differs only where no setter depends on
    // another, except one dependency that this order keeps: the fill opacity is applied before
    // the colours and the gradient, whose decoded values then replace what it did to them.
    int usable = 0;
    // Walks by index because the path type is recognised by its position in the table.
    for (int i = 0; i < int(std::size(kFields)); ++i) {
        const ArchiveField& f = kFields[i];
        ns::Value v;
        // A field that is missing or not of the expected type is skipped without ending the loop,
        // so one damaged entry does not cost the rest of the shape.
        if (coder.decodeIfUsable(f.key, f.coder, &v) != ns::KeyedUnarchiver::Usable::Decoded)
            continue;
        ++usable;
        // Two rows have no reader. Row 2, the position, matches neither branch and is dropped. Row
        // 6, the path type, must bypass setPathType: changing from type 0 to 1 there replaces
        // points 1 and 2 with interpolated handles, which would destroy the handles just read from
        // a four-point curve. Inserting or removing a row above the path type means changing the 6
        // as well.
        if (f.read)
            f.read(*this, v);
        else if (i == 6) // the path type is stored without converting the stored points
            storePathType(v.toInt32());
    }
    // After the pair, which the list starts with.
    if (ns::Value v; coder.decodeIfUsable(kLineDashArrayKey, C::ArchivedData, &v) == ns::KeyedUnarchiver::Usable::Decoded) {
        // A list that dashListOf refuses is ignored, and the shape keeps the simple dash and gap.
        if (auto dash = dashListOf(v))
            setLineDashArray(*dash);
    }
    // Tested before the count, so that an error the coder already holds is not replaced by the
    // more general one below.
    if (coder.hasFailed())
        return false;
    // Separates a sparse archive from a useless one: a single decoded field is enough to pass,
    // zero is a failure.
    if (usable == 0) {
        coder.failWithError(ns::KeyedUnarchiver::WrongType,
                            QStringLiteral("%1 holds no usable path data.").arg(coder.currentClassName()));
        return false;
    }
    // The border opacity has no key of its own and is derived from the colour's alpha. It has to
    // wait until the loop has read the colour; if none was read, the current colour's alpha is
    // used.
    storeBorderColorOpacity(borderColor().alphaComponent());
    return true;
}

// ---- Property dictionary ----

ns::Dictionary PMPathContainer::properties() const {
    // Geometry is stored as text, numbers as unsigned integers and the attributes as a nested
    // archive. initWithProperties tests for these kinds, so a change here needs the same change
    // there.
    ns::Dictionary d;
    d[QStringLiteral("position")] = cg::stringFromPoint(position());
    d[QStringLiteral("frame")] = cg::stringFromRect(frame());
    d[QStringLiteral("distanceType")] = ns::Value(std::uint32_t(attributePathDistanceType()));
    ns::Array points;
    for (const cg::Point& p : controlPoints())
        points.emplace_back(cg::stringFromPoint(p));
    d[QStringLiteral("controlPoints")] = ns::Value(std::move(points));
    // Wrapped as data because a dictionary of plain values cannot express the attribute objects;
    // the reader unarchives it and passes the result to attributesOf.
    d[QStringLiteral("controlPointAttribute")] = archivedData(attributesValue(controlPointAttributes()));
    d[QStringLiteral("pathType")] = ns::Value(std::uint32_t(pathType()));
    return d;
}

// The order of the steps matters. setPosition rebuilds the control points from the point
// attributes, so it must run before the stored points are set, or it would replace them. The frame
// comes last and decides the final position.
void PMPathContainer::initWithProperties(const ns::Dictionary& d) {
    // Returns a pointer into the dictionary, or null when the key is absent. It stays valid only
    // as long as the dictionary is alive and unchanged.
    auto find = [&d](const char* key) -> const ns::Value* {
        auto it = d.find(QString::fromLatin1(key));
        return it == d.end() ? nullptr : &it->second;
    };
    if (const ns::Value* v = find("position"); v && v->kind() == ns::ValueKind::String)
        setPosition(cg::pointFromString(v->toString()));
    if (const ns::Value* v = find("distanceType"); v && v->isNumber())
        setAttributePathDistanceType(v->toInt32());
    if (const ns::Value* v = find("controlPoints"); v && v->kind() == ns::ValueKind::Array) {
        std::vector<cg::Point> points;
        for (const ns::Value& e : v->toArray())
            points.push_back(cg::pointFromString(e.toString()));
        setControlPoints(points);
    }
    if (const ns::Value* v = find("controlPointAttribute"); v && v->kind() == ns::ValueKind::Data) {
        // Data that does not decode to a full list of attributes leaves the current ones in place.
        if (auto attributes = attributesOf(unarchivedObject(v->toData())))
            setControlPointAttributes(*attributes);
    }
    // Stored directly for the same reason as in initWithCoder: the points set above already have
    // the layout of this type and must not be converted.
    if (const ns::Value* v = find("pathType"); v && v->isNumber())
        storePathType(v->toInt32());
    // setFrame recomputes the position as the frame's centre, so it overrides the "position"
    // entry: a frame at 10, 20 sized 30 by 40 gives 25, 40. This step runs whether or not the
    // entry exists.
    const ns::Value* frameValue = find("frame");
    setFrame(cg::rectFromString(frameValue ? frameValue->toString() : QString()));
}

// The receiver only supplies the class: the new object has the runtime class of this container, so
// a subclass yields its own kind, and none of the receiver's state is copied. Null when the
// instance is not a path container.
std::shared_ptr<PMPathContainer> PMPathContainer::containerWithProperties(const ns::Dictionary& properties) const {
    std::shared_ptr<PMPathContainer> c = std::dynamic_pointer_cast<PMPathContainer>(classInfo().makeInstance());
    if (c)
        c->initWithProperties(properties);
    return c;
}

ns::Array PMPathContainer::propertiesWitPathContainers(const std::vector<std::shared_ptr<PMPathContainer>>& containers) {
    ns::Array out;
    for (const std::shared_ptr<PMPathContainer>& c : containers) {
        // Null entries are left out, so the result can be shorter than the input and indexes need
        // not correspond.
        if (!c)
            continue;
        ns::Dictionary d = c->properties();
        // Added here and not in properties(), since only a mixed list needs to say which class to
        // create. pathsWithProperties skips an entry without it.
        d[QStringLiteral("className")] = c->className();
        out.emplace_back(std::move(d));
    }
    return out;
}

// Tolerant reader: an entry that is no dictionary, has no class name or names an unsuitable class
// is skipped and the others still load. Three entries with one unknown class give two containers.
std::vector<std::shared_ptr<PMPathContainer>> PMPathContainer::pathsWithProperties(const ns::Array& dictionaries) {
    std::vector<std::shared_ptr<PMPathContainer>> out;
    for (const ns::Value& e : dictionaries) {
        if (e.kind() != ns::ValueKind::Dictionary)
            continue;
        const ns::Dictionary& d = e.toDictionary();
        auto it = d.find(QStringLiteral("className"));
        if (it == d.end() || it->second.kind() != ns::ValueKind::String)
            continue;
        // Only the path model's own classes are made from a name in the data.
        const ns::ClassInfo* info = ns::ClassRegistry::classNamed(it->second.toString());
        if (!info || !info->isSubclassOf(PMPathContainer::staticClassInfo()))
            continue;
        std::shared_ptr<PMPathContainer> c = std::dynamic_pointer_cast<PMPathContainer>(info->makeInstance());
        if (!c)
            continue;
        // The dictionary is applied after creation by the named class, so a subclass that
        // overrides initWithProperties could take part only if that method is virtual.
        c->initWithProperties(d);
        out.push_back(std::move(c));
    }
    return out;
}

// ---- Pasteboard ----

QByteArray PMPathContainer::pasteboardDataWithPathContainers(const std::vector<std::shared_ptr<PMPathContainer>>& containers,
                                                             ns::Error* error) {
    // Nulls are dropped before archiving because pathsWithPasteboardData rejects the whole list as
    // soon as one element is not a container.
    ns::Array a;
    for (const std::shared_ptr<PMPathContainer>& c : containers)
        if (c)
            a.emplace_back(c);
    return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::move(a)), error);
}

// Strict counterpart of pathsWithProperties: either every element is a container or the result is
// nullopt. An empty archived array is a success and gives an empty vector.
std::optional<std::vector<std::shared_ptr<PMPathContainer>>> PMPathContainer::pathsWithPasteboardData(
    const QByteArray& data, ns::Error* error) {
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(data, error);
    if (root.kind() != ns::ValueKind::Array) {
        // A nil root adds no error of its own, so whatever the unarchiver reported stays as the
        // cause. The message below is for data that decoded, but to something other than a list.
        if (!root.isNil())
            ns::reportError(error, ns::KeyedUnarchiver::kErrorDomain, ns::KeyedUnarchiver::WrongType,
                            QStringLiteral("The pasteboard does not hold a list of shapes."));
        return std::nullopt;
    }
    std::vector<std::shared_ptr<PMPathContainer>> out;
    for (const ns::Value& e : root.toArray()) {
        std::shared_ptr<PMPathContainer> c = e.toObjectOf<PMPathContainer>();
        // Containers already collected are thrown away here, so a paste never brings in half of a
        // selection.
        if (!c) {
            ns::reportError(error, ns::KeyedUnarchiver::kErrorDomain, ns::KeyedUnarchiver::WrongType,
                            QStringLiteral("The pasteboard holds something that is not a shape."));
            return std::nullopt;
        }
        out.push_back(std::move(c));
    }
    return out;
}
