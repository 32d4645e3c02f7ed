// Stored forms: the keyed archive (keys, order, types, narrowing), its tolerant reading, the
// property dictionary and the pasteboard form.
#include "PathModelFakes.h"

#include "foundation/ColorHexString.h"
#include "pathmodel/PMPathContainer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <cmath>

namespace {

using Container = PMPathContainer;

// Archives containers, inspects or rewrites the stored property list, and compares what is read
// back with what went in. styledCurve supplies the container to store, roundTrip passes one
// through archiver and unarchiver, and rootDictionary follows the archive's references to the root
// object. The tests that damage an archive copy $objects and the root dictionary out, change them
// and put them back, root into objects before objects into top, or the change never reaches the
// bytes that are decoded.
class PMPathContainerArchive : public PathModelTest {};

// The dictionary of the archive's root object, as stored.
ns::Dictionary rootDictionary(const QByteArray& data, ns::Array* objects = nullptr) {
    // plist is a named value because top and all are bound to parts of it and are read until the
    // function returns.
    const ns::Value plist = ns::PropertyList::read(data);
    const ns::Dictionary& top = plist.toDictionary();
    const ns::Array& all = top.at(QStringLiteral("$objects")).toArray();
    // The way to the root is $top, then root, then a UID, which is a plain index into $objects. In
    // the archive built by hand further down, UID 1 selects the second entry.
    const auto uid = ns::PropertyList::uidValue(top.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root")));
    if (objects)
        *objects = all;
    return all.at(std::size_t(*uid)).toDictionary();
}

// Both steps report into the same error. The cast yields null when decoding fails or gives an
// object of another class, so callers assert on the result before using it.
std::shared_ptr<Container> roundTrip(const std::shared_ptr<Container>& c, ns::Error* error = nullptr) {
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(c), error);
    return std::dynamic_pointer_cast<Container>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, error));
}

// The values show what storage does to them: 12.3, 1.1, 0.3 and 0.7 have no exact single-precision
// form and come back changed, while 4.5, 3, 2 and 0.5 come back equal. A value changed here has to
// be changed in the round-trip expectations too.
std::shared_ptr<Container> styledCurve() {
    auto c = Container::containerWithPathType(1);
    c->commonInit();
    // The frame has to be set before the loop at the end, which saves each point against
    // c->frame().
    c->setFrame({{100, 100}, {150, 120}});
    c->setLocked(true);
    c->setLockRatioEnabled(true);
    c->setAttributePathDistanceType(2);
    c->setDegreeRotation(12.3);
    c->setBorderWidth(1.1);
    c->setLineCapStyle(1);
    c->setLineJoinStyle(2);
    c->setHidden(true);
    c->setMiterLimit(4.5);
    c->setFillColorType(1);
    c->setInitialGradientRelativeLocation({0.1, 0.2});
    c->setEndGradientRelativeLocation({0.9, 0.8});
    c->setInitialRadialGradientRelativeRadius(0.3);
    c->setEndRadialGradientRelativeRadius(0.7);
    c->setCurrentSelectedShadowIndex(1);
    c->setGradientType(1);
    c->setOuterShadowEnabled(true);
    c->setInnerShadowEnabled(true);
    c->setLineDash(3);
    c->setLineGap(2);
    c->setLinePhase(0.5);
    c->setBorderColor(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5));
    c->setFillColor(cg::Color::colorWithCalibratedRed(1, 0.5, 0.25, 1));
    c->setGradient(std::make_shared<cg::Gradient>(cg::Color::redColor(), cg::Color::blueColor()));
    c->setCurrentShadowBlurRadius(7);
    for (std::size_t i = 0; i < c->controlPoints().size(); ++i)
        c->controlPointAttributes()[i]->savePoint(c->controlPoints()[i], c->frame(), 9, 2, false);
    return c;
}

// Checks one table of keys against the stored dictionary in both directions: the size rules out
// extra keys, the lookup missing ones. A new archived field needs a row here, unless it is written
// under a condition that styledCurve does not meet.
TEST_F(PMPathContainerArchive, KeysInOrderWithTheirTypes) {
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(styledCurve()));
    ns::Array objects;
    const ns::Dictionary root = rootDictionary(data, &objects);
    const struct {
        const char* key;
        ns::ValueKind kind; // as stored inline; Dictionary for a reference ({"CF$UID"})
    } keys[] = {
        {"PMPathLockObjectKey", ns::ValueKind::Bool},
        {"PMPathLockRatioEnabledKey", ns::ValueKind::Bool},
        {"position", ns::ValueKind::Dictionary},
        {"distanceType", ns::ValueKind::Integer},
        {"controlPoints", ns::ValueKind::Dictionary},
        {"controlPointAttribute", ns::ValueKind::Dictionary},
        {"pathType", ns::ValueKind::Integer},
        {"frame", ns::ValueKind::Dictionary},
        {"rotationDegree", ns::ValueKind::Float},
        {"PMPathBorderWidthKey", ns::ValueKind::Float},
        {"PMPathLineCapKey", ns::ValueKind::Integer},
        {"PMPathLineJoinKey", ns::ValueKind::Integer},
        {"PMPathHiddenKey", ns::ValueKind::Bool},
        {"PMPathMiterLimitKey", ns::ValueKind::Float},
        {"PMPathFillColorOpacityKey", ns::ValueKind::Float},
        {"PMPathFillColorTypeKey", ns::ValueKind::Integer},
        {"PMPathInitialGradientRelativeLocationKey", ns::ValueKind::Dictionary},
        {"PMPathEndGradientRelativeLocationKey", ns::ValueKind::Dictionary},
        {"PMPathInitialRadialGradientRelativeRadiusKey", ns::ValueKind::Float},
        {"PMPathEndRadialGradientRelativeRadiusKey", ns::ValueKind::Float},
        {"PMPathSelectedShadowIndexKey", ns::ValueKind::Integer},
        {"PMPathGradientTypeKey", ns::ValueKind::Integer},
        {"PMPathOuterShadowEnabledKey", ns::ValueKind::Bool},
        {"PMPathInnerShadowEnabledKey", ns::ValueKind::Bool},
        {"PMPathLineDashKey", ns::ValueKind::Float},
        {"PMPathLineGapKey", ns::ValueKind::Float},
        {"PMPathLinePhaseKey", ns::ValueKind::Float},
        {"PMPathBorderColorKey", ns::ValueKind::Dictionary},
        {"PMPathFillColorKey", ns::ValueKind::Dictionary},
        {"PMPathGradientKey", ns::ValueKind::Dictionary},
        {"PMPathInnerShadowKey", ns::ValueKind::Dictionary},
        {"PMPathOuterShadowKey", ns::ValueKind::Dictionary},
    };
    // 32 rows and $class make 33 entries. The dash list adds none, because styledCurve holds just
    // the dash and gap pair.
    EXPECT_EQ(root.size(), std::size(keys) + 1); // and "$class"
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        auto it = root.find(QString::fromLatin1(k.key));
        ASSERT_NE(it, root.end());
        const ns::Value& v = it->second;
        if (k.kind == ns::ValueKind::Float || k.kind == ns::ValueKind::Integer || k.kind == ns::ValueKind::Bool) {
            EXPECT_TRUE(v.isNumber());
        } else if (v.kind() == ns::ValueKind::String) {
            EXPECT_TRUE(v.toString().startsWith(u'{')); // geometry text stored inline
        } else {
            // A reference to a geometry string or to archive data.
            const auto uid = ns::PropertyList::uidValue(v);
            // A value that is neither a number nor inline text must be a UID; without this stop
            // the next line would dereference an empty result.
            ASSERT_TRUE(uid);
            const ns::ValueKind stored = objects.at(std::size_t(*uid)).kind();
            // Geometry ends as a String, while a nested archive, as used for the colours and the
            // gradient, ends as Data.
            EXPECT_TRUE(stored == ns::ValueKind::String || stored == ns::ValueKind::Data);
        }
    }
    // Narrowing to single precision: 1.1 is stored as the float nearest to it.
    EXPECT_EQ(root.at(QStringLiteral("PMPathBorderWidthKey")).toDouble(), double(1.1f));
}

TEST_F(PMPathContainerArchive, RoundTripKeepsStyleFlagsFrameAndPoints) {
    auto c = styledCurve();
    ns::Error error;
    auto d = roundTrip(c, &error);
    ASSERT_TRUE(d) << error.description.toStdString();
    EXPECT_TRUE(d->locked());
    EXPECT_TRUE(d->lockRatioEnabled());
    EXPECT_TRUE(d->hidden());
    EXPECT_EQ(d->attributePathDistanceType(), 2);
    EXPECT_EQ(d->pathType(), 1);
    EXPECT_EQ(d->controlPoints(), c->controlPoints());
    ASSERT_EQ(d->controlPointAttributes().size(), 4u);
    // Index 2 is an inner point of the curve. Its attribute holds the point saved by styledCurve,
    // so attributes must come back in the order of their points.
    EXPECT_EQ(d->controlPointAttributes()[2]->point(), c->controlPoints()[2]);
    EXPECT_EQ(d->frame(), c->frame());
    // 12.3 narrowed to float and widened again is about 12.3000002, so a comparison with the plain
    // literal would fail.
    EXPECT_EQ(d->degreeRotation(), double(12.3f));
    EXPECT_EQ(d->borderWidth(), double(1.1f));
    EXPECT_EQ(d->lineCapStyle(), 1u);
    EXPECT_EQ(d->lineJoinStyle(), 2u);
    EXPECT_EQ(d->miterLimit(), 4.5);
    EXPECT_EQ(d->fillColorType(), 1);
    // The instanceVar getters return the stored value, without the default that stands in for an
    // unset location. 0.1 and 0.2 match as doubles, so locations are not narrowed the way the
    // radii below are.
    EXPECT_EQ(d->instanceVarInitialGradientRelativeLocation(), (cg::Point{0.1, 0.2}));
    EXPECT_EQ(d->instanceVarEndGradientRelativeLocation(), (cg::Point{0.9, 0.8}));
    EXPECT_EQ(d->initialRadialGradientRelativeRadius(), double(0.3f));
    EXPECT_EQ(d->endRadialGradientRelativeRadius(), double(0.7f));
    EXPECT_EQ(d->currentSelectedShadowIndex(), 1);
    EXPECT_EQ(d->gradientType(), 1);
    EXPECT_TRUE(d->outerShadowEnabled());
    EXPECT_TRUE(d->innerShadowEnabled());
    EXPECT_EQ(d->lineDash(), 3.0);
    EXPECT_EQ(d->lineGap(), 2.0);
    EXPECT_EQ(d->linePhase(), 0.5);
    EXPECT_EQ(d->borderColor(), c->borderColor());
    EXPECT_EQ(d->fillColor(), c->fillColor());
    // Decoding builds new objects, so gradient and shadows are compared by value through their
    // pointers.
    EXPECT_EQ(*d->gradient(), *c->gradient());
    EXPECT_EQ(*d->innerShadow(), *c->innerShadow());
    EXPECT_EQ(*d->outerShadow(), *c->outerShadow());
    // The border opacity comes back as the colour's alpha.
    EXPECT_EQ(d->borderColorOpacity(), 0.5);
}

// A dash list longer than the pair is stored under its own key, only when held, and reads back
// exactly; a file without the key (or with an unusable list) reads the pair alone.
TEST_F(PMPathContainerArchive, LongerDashListsReadBackExactly) {
    auto c = styledCurve();
    c->setLineDash(6);
    c->setLineGap(2);
    c->setLineDashArray(std::vector<double>{6, 2, 1.1, 2.25, 0.3, 2});
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(c));
    auto d = std::dynamic_pointer_cast<Container>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(d);
    // 1.1 and 0.3 return unchanged as doubles, so the list escapes the narrowing that the
    // separately stored dash and gap go through.
    EXPECT_EQ(d->instanceVarLineDashArray(), (std::vector<double>{6, 2, 1.1, 2.25, 0.3, 2}));
    EXPECT_EQ(d->lineDash(), 6);

    // Without a list held, no key is written.
    EXPECT_FALSE(rootDictionary(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(styledCurve())))
                     .count(QStringLiteral("PMPathLineDashArrayKey")));

    // One bad entry rejects the whole list: 6, -2, 1 is not cut down to 6, 1 but gives way to the
    // pair. A list of nothing but zeros is refused as well.
    const struct {
        const char* what;
        ns::Value list; // nil: the key removed
    } unusable[] = {
        {"an older file", ns::Value()},
        {"a negative entry", ns::Value(ns::Array{ns::Value(6.0), ns::Value(-2.0), ns::Value(1.0)})},
        {"a non-finite entry", ns::Value(ns::Array{ns::Value(6.0), ns::Value(std::nan("")), ns::Value(1.0)})},
        {"a string entry", ns::Value(ns::Array{ns::Value(6.0), ns::Value(QStringLiteral("2")), ns::Value(1.0)})},
        {"all zero", ns::Value(ns::Array{ns::Value(0.0), ns::Value(0.0), ns::Value(0.0)})},
        {"not a list", ns::Value(2.0)},
    };
    for (const auto& u : unusable) {
        SCOPED_TRACE(u.what);
        // Parsing data again on each pass starts from the undamaged archive, so one row's damage
        // cannot carry over to the next.
        ns::Value plist = ns::PropertyList::read(data);
        ns::Dictionary top = plist.toDictionary();
        ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
        const auto rootUid = *ns::PropertyList::uidValue(top.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root")));
        ns::Dictionary root = objects[rootUid].toDictionary();
        if (u.list.isNil()) {
            root.erase(QStringLiteral("PMPathLineDashArrayKey"));
        } else {
            // The field is a nested archive, so the bad list is archived by itself and appended.
            // Appending keeps the existing indices, and with them the UIDs already in the archive,
            // valid. The new UID is taken from the size after the push.
            objects.push_back(ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(u.list)));
            root[QStringLiteral("PMPathLineDashArrayKey")] = ns::PropertyList::uid(objects.size() - 1);
        }
        // root and objects are copies; without these two assignments the archive written below
        // would still hold the original list.
        objects[rootUid] = ns::Value(root);
        top[QStringLiteral("$objects")] = ns::Value(objects);
        ns::Error error;
        auto e = std::dynamic_pointer_cast<Container>(
            ns::KeyedUnarchiver::unarchiveObjectWithData(ns::PropertyList::write(ns::Value(top)), &error));
        ASSERT_TRUE(e) << error.description.toStdString();
        EXPECT_FALSE(e->instanceVarLineDashArray());
        // With no list held, lineDashArray builds its answer from dash 6 and gap 2.
        EXPECT_EQ(e->lineDashArray(), (std::vector<double>{6, 2}));
    }
}

// A fresh container has no gradient and no locations of its own, and storing it must not create
// them from the defaults that the getters show.
TEST_F(PMPathContainerArchive, UnsetGradientAndLocationsStayUnset) {
    auto c = Container::containerWithPathType(0);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(c));
    ns::Array objects;
    const ns::Dictionary root = rootDictionary(data, &objects);
    // The key is written even for a missing gradient: it leads to an archive whose content is nil.
    const auto uid = ns::PropertyList::uidValue(root.at(QStringLiteral("PMPathGradientKey")));
    ASSERT_TRUE(uid);
    // The archive of nil: an archive whose root is the null placeholder.
    const ns::Value nested = ns::KeyedUnarchiver::unarchivedValueWithData(objects.at(std::size_t(*uid)).toData());
    EXPECT_TRUE(nested.isNil());
    auto d = roundTrip(c);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isGradientColorInitialized());
    EXPECT_EQ(d->instanceVarInitialGradientRelativeLocation(), (cg::Point{0, 0}));
    // The stored pair and the value shown differ: (0, 0) counts as unset, so this getter answers
    // the middle of the top edge, (0.5, 0).
    EXPECT_EQ(d->initialGradientRelativeLocation(), (cg::Point{0.5, 0}));
}

// A document value of the wrong type, text that is no geometry, a colour archive that does not
// decode or a non-finite number: the field keeps its default and the rest is read.
TEST_F(PMPathContainerArchive, UnusableFieldsKeepTheirDefaults) {
    // Five fields are damaged in one archive, which shows both that each falls back by itself and
    // that reading goes on after each failure.
    auto c = styledCurve();
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(c));
    ns::Value plist = ns::PropertyList::read(data);
    ns::Dictionary top = plist.toDictionary();
    ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
    const auto rootUid = *ns::PropertyList::uidValue(top.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root")));
    ns::Dictionary root = objects[rootUid].toDictionary();
    // The frame is reached through a UID, so the bad text is appended and the key redirected.
    // Overwriting the old entry could also hit other fields that share it.
    objects.push_back(ns::Value(QStringLiteral("not a rect")));
    root[QStringLiteral("frame")] = ns::PropertyList::uid(objects.size() - 1);
    root[QStringLiteral("PMPathBorderWidthKey")] = ns::Value(QStringLiteral("wide"));
    root[QStringLiteral("PMPathMiterLimitKey")] = ns::Value(std::nan(""));
    objects.push_back(ns::Value(QByteArray("garbage")));
    root[QStringLiteral("PMPathFillColorKey")] = ns::PropertyList::uid(objects.size() - 1);
    root[QStringLiteral("PMPathHiddenKey")] = ns::Value(ns::Array{});
    objects[rootUid] = ns::Value(root);
    top[QStringLiteral("$objects")] = ns::Value(objects);
    const QByteArray damaged = ns::PropertyList::write(ns::Value(top));
    ns::Error error;
    auto d = std::dynamic_pointer_cast<Container>(ns::KeyedUnarchiver::unarchiveObjectWithData(damaged, &error));
    ASSERT_TRUE(d) << error.description.toStdString();
    // The fallback is the reader's default and not the source's value: styledCurve had set a frame
    // of 150 by 120.
    EXPECT_EQ(d->frame(), (cg::Rect{{0, 0}, {0, 0}}));
    EXPECT_EQ(d->borderWidth(), 0.0);
    EXPECT_EQ(d->miterLimit(), 0.0);
    EXPECT_FALSE(d->hidden());
    EXPECT_EQ(hexString(d->fillColor()), "#FFFFFF");
    // Everything else is read.
    EXPECT_TRUE(d->locked());
    EXPECT_EQ(d->controlPoints(), c->controlPoints());
    EXPECT_EQ(d->borderColor(), c->borderColor());
}

// Builds a minimal archive by hand. Its one field is a lock flag holding text, so nothing can be
// read, and here the tolerance of the previous test ends: decoding gives no object and sets the
// error.
TEST_F(PMPathContainerArchive, AnArchiveWithNothingUsableIsAnError) {
    ns::Dictionary root;
    root[QStringLiteral("$class")] = ns::PropertyList::uid(2);
    root[QStringLiteral("PMPathLockObjectKey")] = ns::Value(QStringLiteral("yes"));
    ns::Dictionary cls;
    cls[QStringLiteral("$classname")] = QStringLiteral("PMPathContainer");
    cls[QStringLiteral("$classes")] = ns::Value(ns::Array{ns::Value("PMPathContainer"), ns::Value("NSObject")});
    ns::Dictionary top;
    top[QStringLiteral("$archiver")] = QStringLiteral("NSKeyedArchiver");
    top[QStringLiteral("$version")] = ns::Value(100000);
    ns::Dictionary t;
    t[QStringLiteral("root")] = ns::PropertyList::uid(1);
    top[QStringLiteral("$top")] = ns::Value(t);
    // This order fixes the UIDs used above: the null placeholder is 0, the container 1 and its
    // class 2.
    top[QStringLiteral("$objects")] = ns::Value(ns::Array{ns::Value("$null"), ns::Value(root), ns::Value(cls)});
    ns::Error error;
    EXPECT_FALSE(ns::KeyedUnarchiver::unarchiveObjectWithData(ns::PropertyList::write(ns::Value(top)), &error));
    EXPECT_TRUE(error.isSet());
}

TEST_F(PMPathContainerArchive, PropertyDictionary) {
    const cg::Point points[2] = {{100, 100}, {150, 140}};
    auto c = Container::containerWithPathType(0, points);
    c->setFrame({{100, 100}, {50, 40}});
    const ns::Dictionary d = c->properties();
    EXPECT_EQ(d.at(QStringLiteral("controlPoints")).toArray(),
              (ns::Array{ns::Value("{100, 100}"), ns::Value("{150, 140}")}));
    EXPECT_EQ(d.at(QStringLiteral("pathType")).toInteger(), 0);
    EXPECT_EQ(d.at(QStringLiteral("frame")).toString(), "{{100, 100}, {50, 40}}");
    // Position is the centre of the frame: 100 + 50 / 2 = 125 and 100 + 40 / 2 = 120.
    EXPECT_EQ(d.at(QStringLiteral("position")).toString(), "{125, 120}");
    auto back = c->containerWithProperties(d);
    EXPECT_EQ(back->controlPoints(), c->controlPoints());
    EXPECT_EQ(back->frame(), c->frame());
    EXPECT_EQ(back->controlPointAttributes().size(), 2u);
}

// Entries of the wrong type leave the fields at their starting values. A position without a frame
// has no effect either: {5, 5} is valid text, yet position stays (0, 0).
TEST_F(PMPathContainerArchive, PropertyDictionaryWithoutFrameAndWithWrongTypes) {
    ns::Dictionary d;
    d[QStringLiteral("position")] = QStringLiteral("{5, 5}");
    d[QStringLiteral("pathType")] = QStringLiteral("one");
    d[QStringLiteral("controlPoints")] = ns::Value(7);
    Container c;
    c.initWithProperties(d);
    EXPECT_EQ(c.frame(), (cg::Rect{{0, 0}, {0, 0}}));
    EXPECT_EQ(c.position(), (cg::Point{0, 0}));
    EXPECT_EQ(c.pathType(), 0);
    EXPECT_TRUE(c.controlPoints().empty());
}

// The className entry decides what is made. Of four inputs one survives: an unknown name, the name
// of a class that is no path container and a plain number are dropped without failing the call.
TEST_F(PMPathContainerArchive, PathsWithPropertiesMakesOnlyPathModelClasses) {
    const ns::Array dictionaries = Container::propertiesWitPathContainers({Container::containerWithPathType(0)});
    ASSERT_EQ(dictionaries.size(), 1u);
    EXPECT_EQ(dictionaries[0].toDictionary().at(QStringLiteral("className")).toString(), "PMPathContainer");
    ns::Dictionary stranger = dictionaries[0].toDictionary();
    stranger[QStringLiteral("className")] = QStringLiteral("NoSuchClass");
    ns::Dictionary other = dictionaries[0].toDictionary();
    other[QStringLiteral("className")] = QStringLiteral("PMPointAttribute");
    const auto made = Container::pathsWithProperties({dictionaries[0], ns::Value(stranger), ns::Value(other), ns::Value(3)});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->controlPoints().size(), 2u);
}

// Two containers must come back in number and order. Two failures are told apart: bytes that are
// no archive, and a readable archive that holds something other than containers. Both give no
// list.
TEST_F(PMPathContainerArchive, Pasteboard) {
    auto a = styledCurve();
    auto b = Container::containerWithPathType(0);
    const QByteArray data = Container::pasteboardDataWithPathContainers({a, b});
    ns::Error error;
    const auto pasted = Container::pathsWithPasteboardData(data, &error);
    ASSERT_TRUE(pasted) << error.description.toStdString();
    ASSERT_EQ(pasted->size(), 2u);
    EXPECT_EQ((*pasted)[0]->controlPoints(), a->controlPoints());
    EXPECT_FALSE(Container::pathsWithPasteboardData(QByteArray("nonsense"), &error));
    EXPECT_TRUE(error.isSet());
    // An array holding the number 1 archives without trouble, so the refusal has to come from a
    // look at the entries.
    const QByteArray notShapes = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(1)}));
    EXPECT_FALSE(Container::pathsWithPasteboardData(notShapes));
}

} // namespace
