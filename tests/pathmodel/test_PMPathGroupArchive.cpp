// The keys a layer adds to its archive: which blocks each kind of layer writes, their stored
// types and narrowing, and what decoding makes of keys other writers leave.
#include "PathModelFakes.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

namespace {

// Archives layers of several kinds and inspects the result two ways: as the raw property list,
// where absent keys and stored number types can be seen, and as a layer decoded from the bytes.
// The raw route runs through archivedKeys to groupRootDictionary; the decoding route passes the
// bytes to the unarchiver and casts what comes back. A subclass with its own encoder supplies a
// key mix that the ordinary layers here don't write.
const cg::Rect kArchiveCanvas{0, 0, 800, 600};

class PMPathGroupArchive : public PathModelTest {};

// The dictionary of the archive's root object, as stored.
ns::Dictionary groupRootDictionary(const QByteArray& data) {
    // plist stays a named local because top and all are references reached through it, until the
    // root is copied out as the return value.
    const ns::Value plist = ns::PropertyList::read(data);
    const ns::Dictionary& top = plist.toDictionary();
    const ns::Array& all = top.at(QStringLiteral("$objects")).toArray();
    // A keyed archive keeps its objects in the flat $objects array and refers to them by UID, an
    // index into it. With a root UID of 1, the layer's dictionary is $objects[1].
    const auto uid = ns::PropertyList::uidValue(top.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root")));
    return all.at(std::size_t(*uid)).toDictionary();
}

// Only the root's own entries come back. Numbers sit inline, while an object-valued key holds a
// UID into $objects, so the tests read the two differently.
ns::Dictionary archivedKeys(const std::shared_ptr<PMPathGroup>& g) {
    return groupRootDictionary(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(g)));
}

const char* const kCommonKeys[] = {
    "pathContainers", "PMPathShapeTypeKey", "PMPathCornerRadiusKey", "PMPathRotationKey", "PMReversePathKey",
    "PMPathRadiusKey", "PMPathChildrenKey", "PMPathSideCountKey", "PMPathFillRuleKey", "PMPathClipBoundsKey",
    "PMPathCopySublayerAttrKey", "PMContentsGravityKey", "PMContentsCenterKey", "PMImageAsPrototypeKey",
    "PMPathHideLayerBeforeAnim", "PMPathMaskPositionKey",
};
const char* const kTextKeys[] = {
    "PMPathFontFamilyNameKey", "PMPathFontTypeNameKey", "PMPathTextKey", "PMPathFontSizeKey",
    "PMPathTextAlignmentKey", "PMPathTextHorizontalInsetKey", "PMPathTextVerticalInsetKey", "PMPathTextWrappedKey",
    "PMTextTruncationModeKey", "PMPathRotationPointKey", "PMTextStrokeWidthKey", "PMTextUnderlineStyleKey",
    "PMTextUnderlinePatternKey", "PMTextLigatureKey", "PMTextKerningKey", "PMTextDirectionKey",
    "PMTextAdvancedEnabledKey",
};
const char* const kOvalKeys[] = {"PMPathCircleStartAngleKey", "PMPathCircleEndAngleKey", "PMPathCircleClosedKey"};

TEST_F(PMPathGroupArchive, EachKindWritesItsOwnBlock) {
    struct Case {
        const char* name;
        std::shared_ptr<PMPathGroup> layer;
        // Each flag picks the expected count for its block: the text row needs every text key once
        // and every oval key zero times.
        bool text, oval;
    };
    const Case cases[] = {
        {"rectangle", PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kArchiveCanvas), false, false},
        {"text", PMPathGroup::pathTextWithText(QStringLiteral("Hi"), {0, 0, 50, 20}, kArchiveCanvas), true, false},
        {"oval", PMPathGroup::pathCircleWithFrame({0, 0, 10, 10}, kArchiveCanvas), false, true},
    };
    for (const Case& c : cases) {
        const ns::Dictionary keys = archivedKeys(c.layer);
        for (const char* k : kCommonKeys)
            EXPECT_EQ(keys.count(QString::fromLatin1(k)), 1u) << c.name << " " << k;
        for (const char* k : kTextKeys)
            EXPECT_EQ(keys.count(QString::fromLatin1(k)), c.text ? 1u : 0u) << c.name << " " << k;
        for (const char* k : kOvalKeys)
            EXPECT_EQ(keys.count(QString::fromLatin1(k)), c.oval ? 1u : 0u) << c.name << " " << k;
        // No image: a nil image entry.
        ASSERT_EQ(keys.count(QStringLiteral("PMContentsImageKey")), 1u) << c.name;
        // Slot 0 of $objects is the $null placeholder, so UID 0 means the key was written with nil
        // rather than left out.
        EXPECT_EQ(ns::PropertyList::uidValue(keys.at(QStringLiteral("PMContentsImageKey"))), 0u) << c.name;
        EXPECT_EQ(keys.count(QStringLiteral("PMResizeMaskToFrameKey")), 0u) << c.name;
    }
}

TEST_F(PMPathGroupArchive, NumbersAreStoredInTheirTypes) {
    auto t = PMPathGroup::pathTextWithText(QStringLiteral("Hi"), {0, 0, 50, 20}, kArchiveCanvas);
    t->setFontSize(17);
    // Has more digits than a float can hold, so narrowing on the way into the archive shows.
    t->_setRotation(12.3456789);
    const ns::Dictionary keys = archivedKeys(t);
    // Widening a float to double is exact, so equality is safe here; comparing with the double
    // 12.3456789 would fail.
    EXPECT_EQ(keys.at(QStringLiteral("PMPathRotationKey")).toDouble(), double(12.3456789f));
    EXPECT_EQ(keys.at(QStringLiteral("PMPathFontSizeKey")).toDouble(), 17.0);
    EXPECT_EQ(keys.at(QStringLiteral("PMPathShapeTypeKey")).toInteger(), PMShapeTypeText);
    // The test never sets the alignment: 1 is what a new text layer carries.
    EXPECT_EQ(keys.at(QStringLiteral("PMPathTextAlignmentKey")).toInteger(), 1);

    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(t));
    auto back = std::dynamic_pointer_cast<PMPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    // The precision lost in storage isn't recovered, so the layer returns the float's value and
    // not the one set.
    EXPECT_EQ(back->rotation(), double(12.3456789f));
    EXPECT_EQ(back->fontSize(), 17);
}

// Another writer's archive: a fractional font size, and the mask key of older versions.
class OtherWriterLayer : public PMPathGroup {
    NS_DECLARE_CLASS(OtherWriterLayer)
public:
    // Only some of the keys: the others decode as zero.
    void encodeWithCoder(ns::KeyedArchiver& coder) const override {
        // Calls PMPathContainer's encoder directly, passing over PMPathGroup's, which would write
        // the full set of keys.
        PMPathContainer::encodeWithCoder(coder);
        coder.encodeArchivedData(ns::Value::orderedSet({}), QStringLiteral("pathContainers"));
        coder.encodeInteger(PMShapeTypeText, QStringLiteral("PMPathShapeTypeKey"));
        coder.encodeObject(QStringLiteral("Hi"), QStringLiteral("PMPathTextKey"));
        // 17.9 tells truncation from rounding: the first gives 17, the second 18.
        coder.encodeFloat(17.9f, QStringLiteral("PMPathFontSizeKey"));
        coder.encodeBool(true, QStringLiteral("PMResizeMaskToFrameKey"));
        coder.encodeInteger(2, QStringLiteral("PMPathMaskPositionKey"));
    }
};
NS_DEFINE_CLASS(OtherWriterLayer, PMPathGroup) {}

TEST_F(PMPathGroupArchive, WhatOtherWritersStoreReadsBackSoundly) {
    auto w = PMPathGroup::make<OtherWriterLayer>();
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(w));
    // Proves the fraction reached the archive, so the whole number read below comes from decoding.
    ASSERT_EQ(groupRootDictionary(data).at(QStringLiteral("PMPathFontSizeKey")).toDouble(), double(17.9f));
    auto back = std::dynamic_pointer_cast<PMPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->shapeType(), PMShapeTypeText);
    EXPECT_EQ(back->text(), QStringLiteral("Hi"));
    EXPECT_EQ(back->fontSize(), 17);
    // No alignment key was written, so this is 0 and not the 1 of a new text layer.
    EXPECT_EQ(back->textAlignment(), 0);
    EXPECT_TRUE(back->resizeMaskPathToFrame());
    // The archive stores 2 beside a true mask key, yet the decoded position is 9: the stored
    // number doesn't survive in that combination.
    EXPECT_EQ(back->pathMaskPosition(), 9);
}

} // namespace
