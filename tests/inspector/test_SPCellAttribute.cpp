/*
 * Pins down how an inspector row is described: which cell it uses, how it is titled and keyed,
 * which key path it edits, which path it gives for code and which default it falls back on. A row
 * answers from its own type, titles and hints; for pop-up variants it also looks through its owner
 * node at the sibling pop-up row. Later tests take rows in bulk, from a node for script-drawn
 * layers and from the typed properties of one layer. Type numbers tie this together, since
 * factories, type strings and cell identifiers all meet in them.
 */
#include "inspector/SPCellAttribute.h"
#include "layers/ZVDrawableLayer.h"

#include <gtest/gtest.h>

namespace {

using Attr = std::shared_ptr<SPCellAttribute>;

TEST(SPCellAttribute, CellIdentifiersOfEveryType) {
    // The position in the array is the type number, so a type added in the middle shifts the ones
    // after it. Some types share a cell (0 and 1, 6 and 14), and type 8 has none.
    const char* expected[] = {"oneFloat", "oneFloat", "twoFloat", "threeFloat", "oneFloatSlider", "oneFloatFract",
                              "bool",     "popup",    "",         "popupAlone", "color",          "image",
                              "text",     "longText", "bool",     "custom"};
    for (int type = 0; type < 16; ++type) {
        auto a = SPCellAttribute::cellAttributeWithTitles({QStringLiteral("t")}, {}, type, 0);
        EXPECT_EQ(a->cellIdentifier(), QString::fromLatin1(expected[type])) << type;
    }
    for (int type : {-1, 16, 99})
        EXPECT_TRUE(cellIdentifierForCellType(type).isEmpty()) << type;
    // A fixed identifier wins over the type's.
    auto fixed = SPCellAttribute::celAttributeForCellIdentifier(QStringLiteral("scriptCell"));
    EXPECT_EQ(fixed->cellIdentifier(), QStringLiteral("scriptCell"));
    EXPECT_EQ(fixed->mainTitle(), QStringLiteral("scriptCell"));
}

TEST(SPCellAttribute, MainTitleAndKeyByType) {
    struct Case {
        int type;
        const char* key;
    } cases[] = {{0, "first"}, {1, "first"}, {2, "first"},  {3, "first"},
                 {4, "first"}, {6, "first"}, {7, "first"},  {12, "first"}};
    for (const Case& c : cases) {
        auto a = SPCellAttribute::cellAttributeWithTitles({QStringLiteral("first"), QStringLiteral("second")}, {},
                                                          c.type, 0);
        EXPECT_EQ(a->mainTitle(), QStringLiteral("first")) << c.type;
        EXPECT_EQ(a->key(), QString::fromLatin1(c.key)) << c.type;
    }
    // With its own main title, a two-number, three-number or pop-up row is keyed by it.
    for (int type = 0; type < 16; ++type) {
        auto a = SPCellAttribute::cellAttributeWithTitles({QStringLiteral("first")}, {}, type, 0);
        a->setMainTitle(QStringLiteral("main"));
        // The titles of such a row name its parts or choices, so the row's own name has to be the
        // key. With the title first and the main title main, type 2 gives main and type 0 gives
        // first.
        const bool byMain = type == 2 || type == 3 || type == 7;
        EXPECT_EQ(a->key(), byMain ? QStringLiteral("main") : QStringLiteral("first")) << type;
    }
    // The main title is taken from the titles once and kept.
    auto a = SPCellAttribute::cellAttributeWithTitles({QStringLiteral("a")}, {}, 0, 0);
    EXPECT_EQ(a->mainTitle(), QStringLiteral("a"));
    a->setTitles({QStringLiteral("b")});
    EXPECT_EQ(a->mainTitle(), QStringLiteral("a"));
    EXPECT_EQ(a->description(), QStringLiteral("mainTitle = a"));
}

TEST(SPCellAttribute, Factories) {
    auto position = SPCellAttribute::celAttributeForMainTitle(QStringLiteral("position"));
    ASSERT_TRUE(position);
    EXPECT_EQ(position->titles(), QStringList({"x", "y", "z"}));
    EXPECT_EQ(position->celltype(), 3);
    EXPECT_EQ(position->valueRange(), 1);
    EXPECT_EQ(position->keypathHint(), QStringLiteral("node.position"));
    EXPECT_EQ(position->key(), QStringLiteral("position"));
    auto rotation = SPCellAttribute::celAttributeForMainTitle(QStringLiteral("rotation"));
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->keypathHint(), QStringLiteral("node.rotation"));
    EXPECT_EQ(rotation->transformerClassString(), QStringLiteral("PMDegreeToRadianTransformer"));
    auto name = SPCellAttribute::celAttributeForMainTitle(QStringLiteral("name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->celltype(), 12);
    EXPECT_EQ(name->valueRange(), 0);
    // A name without a ready-made row gives null, so callers have to check the result.
    EXPECT_EQ(SPCellAttribute::celAttributeForMainTitle(QStringLiteral("size")), nullptr);
    auto header = SPCellAttribute::headerAttributeTitled(QStringLiteral("fill"));
    EXPECT_TRUE(header->isHeaderCell());
    EXPECT_EQ(header->mainTitle(), QStringLiteral("fill"));
    // A header borrows the bool cell, so isHeaderCell() and not the identifier tells it from a
    // plain bool row.
    EXPECT_EQ(header->cellIdentifier(), QStringLiteral("bool"));
    EXPECT_FALSE(position->isHeaderCell());
    auto single = SPCellAttribute::cellAttributeWithTitle(QStringLiteral("radius"), QStringLiteral("r"), 4, 2);
    EXPECT_EQ(single->title(), QStringLiteral("radius"));
    EXPECT_EQ(single->shortTitles(), QStringList({"r"}));
    EXPECT_EQ(single->extraOptions(), 0);
    // Parallel arrays: strings are wrapped, missing value ranges are 0.
    auto rows = SPCellAttribute::cellAttributesWithMultipleTitles(
        {ns::Value(QStringLiteral("a")), ns::Value(ns::Array{ns::Value(QStringLiteral("b")), ns::Value(QStringLiteral("c"))})},
        {ns::Value(5), ns::Value(2)}, {ns::Value(7)});
    // Row i takes entry i of each array. Row 1 has the titles b and c and type 2, but the single
    // range 7 belongs to row 0, so its own range is 0.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->titles(), QStringList({"a"}));
    EXPECT_EQ(rows[0]->celltype(), 5);
    EXPECT_EQ(rows[0]->valueRange(), 7);
    EXPECT_EQ(rows[1]->titles(), QStringList({"b", "c"}));
    EXPECT_EQ(rows[1]->valueRange(), 0);
}

TEST(SPCellAttribute, DisplayTitles) {
    // A filled short title wins; an empty or absent one falls back to the full title, and an index
    // outside the titles gives no value. Fallback titles may be shortened: cornerRadius becomes
    // corner and shadowBlurRadius becomes shadow, yet radiusScale and yPos stay whole, so it is
    // not a plain cut at the first capital.
    struct Case {
        QStringList titles;
        QStringList shortTitles;
        std::int64_t index;
        std::optional<QString> expected;
    } cases[] = {
        {{"xPos", "yPos"}, {"x", ""}, 0, QStringLiteral("x")},
        {{"xPos", "yPos"}, {"x", ""}, 1, QStringLiteral("yPos")},
        {{"xPos", "yPos", "zPos"}, {"x"}, 2, QStringLiteral("zPos")},
        {{"cornerRadius"}, {}, 0, QStringLiteral("corner")},
        {{"shadowBlurRadius"}, {}, 0, QStringLiteral("shadow")},
        {{"edgeSegmentCount"}, {}, 0, QStringLiteral("edge")},
        {{"radiusScale"}, {}, 0, QStringLiteral("radiusScale")},
        {{"width"}, {}, 1, std::nullopt},
        {{"width"}, {}, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        // Type 2 is used throughout, although a case has one to three titles: the index is
        // measured against the titles and not against the type, so index 2 finds zPos.
        auto a = SPCellAttribute::cellAttributeWithTitles(c.titles, c.shortTitles, 2, 0);
        EXPECT_EQ(a->displayTitleAtIndex(c.index), c.expected) << c.titles.join(',').toStdString() << c.index;
    }
}

TEST(SPCellAttribute, PopupVariantsNameTheHintsAndDefaults) {
    // Opens attributes_ to the test so that rows can be put in directly. set() only stores them,
    // which is why both rows are given their owner by hand afterwards.
    struct Node : SPNodeBaseAttribute {
        void set(std::vector<Attr> rows) { attributes_ = std::move(rows); }
    };
    auto node = std::make_shared<Node>();
    auto variants = SPCellAttribute::cellAttributeWithTitles({"circle", "square"}, {}, SPCellTypePopupAlone, 0);
    auto size = SPCellAttribute::cellAttributeWithTitles({"size"}, {}, SPCellTypeOneFloat, 0);
    size->setKeypathHint(QStringLiteral("node.%popupAlone"));
    size->setCodeKeypathHint(QStringLiteral("%nodeName.%popupAlone"));
    size->setDefaultValues({ns::Value(10), ns::Value(20)});
    node->set({variants, size});
    variants->_setNodeAttributeOwner(node);
    size->_setNodeAttributeOwner(node);

    EXPECT_EQ(variants->popupAloneCurrentTitle(), QStringLiteral("circle"));
    EXPECT_EQ(size->popupAloneCurrentTitle(), QStringLiteral("circle"));
    EXPECT_EQ(size->indexOfPopupAloneCurrentTitle(), 0);
    // size holds no variant of its own: it finds the pop-up row through the owner, puts circle in
    // place of %popupAlone and uses index 0 to pick the default 10. Switching to square gives
    // index 1 and 20.
    EXPECT_EQ(size->keypathHintWithExtraCheck(), QStringLiteral("node.circle"));
    EXPECT_EQ(size->propertyName(), QStringLiteral("circle"));
    EXPECT_EQ(size->defaultValue().toInteger(), 10);
    variants->setPopupAloneCurrentTitle(QStringLiteral("square"));
    EXPECT_EQ(size->keypathHintWithExtraCheck(), QStringLiteral("node.square"));
    EXPECT_EQ(size->indexOfPopupAloneCurrentTitle(), 1);
    EXPECT_EQ(size->defaultValue().toInteger(), 20);
    // A variant past the defaults has none; a row outside any variant node has no index.
    variants->setPopupAloneCurrentTitle(QStringLiteral("triangle"));
    // triangle is not among the titles, and the setter takes it all the same; size then answers
    // nil and keeps neither 10 nor 20.
    EXPECT_TRUE(size->defaultValue().isNil());
    auto lone = SPCellAttribute::cellAttributeWithTitles({"a"}, {}, 0, 0);
    EXPECT_EQ(lone->indexOfPopupAloneCurrentTitle(), SPCellAttribute::kNotFound);
    EXPECT_TRUE(lone->popupAloneCurrentTitle().isEmpty());
    EXPECT_EQ(lone->keypathHintWithExtraCheck(), QString());
}

TEST(SPCellAttribute, DefaultValues) {
    auto stored = SPCellAttribute::cellAttributeWithTitles({"a"}, {}, 0, 0);
    stored->setDefaultValue(ns::Value(3));
    stored->setDefaultValues({ns::Value(9)});
    // A default set on the row itself, 3, goes before the per-variant list, so the 9 is not used.
    EXPECT_EQ(stored->defaultValue().toInteger(), 3);
    // Position and rotation rows keep their own (empty) default.
    auto position = SPCellAttribute::positionAttribute();
    position->setDefaultValue(ns::Value::null());
    position->setDefaultValues({ns::Value(9)});
    // null and nil are different answers: null is a default that was set to nothing, nil means
    // there is no default. A set null must therefore not be filled from the list.
    EXPECT_TRUE(position->defaultValue().isNull());
    // Outside a variant node the per-variant defaults give nothing.
    auto other = SPCellAttribute::cellAttributeWithTitles({"a"}, {}, 0, 0);
    other->setDefaultValues({ns::Value(9)});
    EXPECT_TRUE(other->defaultValue().isNil());
}

TEST(SPCellAttribute, CodeHints) {
    // No value and an empty string are kept apart: a hint that does not start with the node name
    // and a dot has no property, while one ending at the dot has an empty one. A doubled dot still
    // gives layer, without a dot in front.
    struct Case {
        const char* hint;
        std::optional<QString> property;
    } cases[] = {
        {"%nodeName.position", QStringLiteral("position")},
        {"%nodeName.", QString()},
        {"%nodeName", std::nullopt},
        {"node.position", std::nullopt},
        {"%nodeName..layer", QStringLiteral("layer")},
    };
    for (const Case& c : cases) {
        auto a = SPCellAttribute::cellAttributeWithTitles({"x"}, {}, 0, 0);
        a->setCodeKeypathHint(QString::fromLatin1(c.hint));
        EXPECT_EQ(a->propertyName(), c.property) << c.hint;
    }
    auto a = SPCellAttribute::cellAttributeWithTitles({"x"}, {}, 0, 0);
    a->setCodeKeypathHint(QStringLiteral("%nodeName.position"));
    a->setCodeKeypathHintSwift(QStringLiteral("%nodeName.swiftPosition"));
    // Language 0 reads the plain hint and language 1 the Swift one; the node name is dropped and
    // the key is appended after a dot.
    EXPECT_EQ(a->fullCodeKeypathForLanguage(0, QStringLiteral("x")), QStringLiteral("position.x"));
    EXPECT_EQ(a->fullCodeKeypathForLanguage(1, QStringLiteral("x")), QStringLiteral("swiftPosition.x"));
    EXPECT_EQ(a->codeLanguage(), 0);
    EXPECT_EQ(a->codeKeypathHint(), QStringLiteral("%nodeName.position"));
    a->setCodeKeypathHint(QStringLiteral("%nodeName."));
    a->setCodeKeypathHintSwift({});
    EXPECT_EQ(a->fullCodeKeypathForLanguage(1, QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(SPCellAttribute::prefixPathWithNodeName(), QStringLiteral("%nodeName"));

    a->setKeypathHint(QStringLiteral("node.position.position"));
    // The text comes from the keypath hint, not from the old code hint. Both occurrences of
    // position are replaced, and the result overwrites the code hint set above.
    a->updateCodeKeypathHintByChangingString(QStringLiteral("position"), QStringLiteral("center"));
    EXPECT_EQ(a->codeKeypathHint(), QStringLiteral("node.center.center"));
}

TEST(SPCellAttribute, PopupCodeTitles) {
    auto a = SPCellAttribute::cellAttributeWithTitles({"kind"}, {}, SPCellTypePopup, 0);
    EXPECT_EQ(a->popupCodeTitleForIndex(0, 0, 0), std::nullopt);
    a->setPopupCodeTitles({"kCALineCapRound", "kCALineCapButt"});
    a->setPopupCodeTitlesSwift({"round", "butt"});
    EXPECT_EQ(a->popupCodeTitlesSwift(), QStringList({".round", ".butt"}));
    // {1, 1, 1} asks for platform 1 before that platform has titles of its own and falls back to
    // .butt. An index past the end, or kNotFound from a failed lookup, gives no value.
    struct Case {
        std::int64_t index;
        int language;
        int platform;
        std::optional<QString> expected;
    } cases[] = {
        {0, 0, 0, QStringLiteral("kCALineCapRound")},
        {1, 1, 0, QStringLiteral(".butt")},
        {1, 1, 1, QStringLiteral(".butt")},
        {2, 0, 0, std::nullopt},
        {SPCellAttribute::kNotFound, 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a->popupCodeTitleForIndex(c.index, c.language, c.platform), c.expected) << c.index;
    a->setPopupCodeTitlesSwiftOSX({"roundOSX"});
    EXPECT_EQ(a->popupCodeTitleForIndex(0, 1, 1), QStringLiteral(".roundOSX"));
    EXPECT_EQ(a->popupCodeTitleForIndex(0, 1, 0), QStringLiteral(".round"));
}

TEST(SPCellAttribute, SwiftHintsMarkOptionalComponents) {
    struct Node : SPNodeBaseAttribute {
        void set(std::vector<Attr> rows) { attributes_ = std::move(rows); }
        // Names the path components that get a question mark in Swift: layer.node.position becomes
        // layer.node?.position. A row without a hint stays empty.
        QStringList defaultOptionalKeypathSwift() const override { return {QStringLiteral("node")}; }
    };
    auto node = std::make_shared<Node>();
    auto a = SPCellAttribute::cellAttributeWithTitles({"a"}, {}, 0, 0);
    a->setCodeKeypathHint(QStringLiteral("layer.node.position"));
    auto b = SPCellAttribute::cellAttributeWithTitles({"b"}, {}, 0, 0);
    node->set({a, b});
    node->updateAllLanguagesCodeKeypathUsingDefault();
    EXPECT_EQ(a->codeKeypathHintSwift(), QStringLiteral("layer.node?.position"));
    EXPECT_EQ(b->codeKeypathHintSwift(), QString());
    // Fewer defaults than rows leave the rest unset; more are ignored.
    node->setDefaultAttributeValues({ns::Value(4)});
    EXPECT_EQ(a->defaultValue().toInteger(), 4);
    EXPECT_TRUE(b->defaultValue().isNil());
    node->setDefaultAttributeValues({ns::Value(1), ns::Value(2), ns::Value(3)});
    EXPECT_EQ(b->defaultValue().toInteger(), 2);
}

TEST(ZVNodeAttribute, TheRowsOfAScriptDrawnLayer) {
    auto node = ZVNodeAttribute::initWithDefaultDrawableLayerType();
    const auto& rows = node->attributes();
    ASSERT_EQ(rows.size(), 3u);
    // This position row differs from the one celAttributeForMainTitle makes: two numbers instead
    // of three, and no keypath hint. Its main title is set apart from the titles, and xPos is
    // still displayed as x.
    EXPECT_EQ(rows[0]->titles(), QStringList({"xPos", "yPosInvertIfIOS"}));
    EXPECT_EQ(rows[0]->cellIdentifier(), QStringLiteral("twoFloat"));
    EXPECT_EQ(rows[0]->mainTitle(), QStringLiteral("position"));
    EXPECT_EQ(rows[0]->displayTitleAtIndex(0), QStringLiteral("x"));
    EXPECT_TRUE(rows[0]->defaultValue().isNull());
    EXPECT_EQ(rows[1]->titles(), QStringList({"width", "height"}));
    EXPECT_EQ(rows[1]->mainTitle(), QStringLiteral("size"));
    EXPECT_EQ(rows[1]->displayTitleAtIndex(1), QStringLiteral("height"));
    EXPECT_TRUE(rows[1]->defaultValue().isNull());
    EXPECT_EQ(rows[2]->cellIdentifier(), QStringLiteral("oneFloatSlider"));
    EXPECT_EQ(rows[2]->mainTitle(), QStringLiteral("rotation"));
    EXPECT_EQ(rows[2]->sliderRange().location, 0u);
    EXPECT_EQ(rows[2]->sliderRange().length, 360u);
    EXPECT_EQ(rows[2]->range().length, 360u);
    EXPECT_EQ(rows[2]->defaultValue().toInteger(), 0);
    for (const auto& row : rows) {
        EXPECT_TRUE(row->keypathHint().isEmpty());
        EXPECT_TRUE(row->codeKeypathHintSwift().isEmpty());
    }
}

TEST(ZVDrawableLayerCells, TypeStringsAndRows) {
    // Type names are matched with case, so Number gives 0, as do values that are not strings.
    // image gives 0 as well, although the identifier table has an image cell.
    struct Case {
        ns::Value type;
        int cellType;
    } cases[] = {
        {ns::Value(QStringLiteral("number")), 5}, {ns::Value(QStringLiteral("color")), 10},
        {ns::Value(QStringLiteral("bool")), 6},   {ns::Value(QStringLiteral("text")), 12},
        {ns::Value(QStringLiteral("Number")), 0}, {ns::Value(QStringLiteral("image")), 0},
        {ns::Value(5), 0},                        {ns::Value(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellTypeForTypeString(c.type), c.cellType) << c.type.toString().toStdString();

    auto layer = ZVDrawableLayer::make();
    layer->addPropertyNamed(QStringLiteral("radius"), QStringLiteral("number"), ns::Value(3.0));
    // A property without a type gives no row; the rows after it keep their order.
    ASSERT_TRUE(layer->addToKeypairsForPropertyIfNeeded(QStringLiteral("untyped")));
    layer->addPropertyNamed(QStringLiteral("tint"), QStringLiteral("color"));
    layer->addPropertyNamed(QStringLiteral("label"), QStringLiteral("text"));
    const auto rows = cellAttributesOfDrawableLayer(*layer);
    // Four properties were added but three rows are expected, since untyped is skipped and leaves
    // no gap: tint is row 1.
    ASSERT_EQ(rows.size(), 3u);
    const char* names[] = {"radius", "tint", "label"};
    const char* cells[] = {"oneFloatFract", "color", "text"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->mainTitle(), QString::fromLatin1(names[i]));
        EXPECT_EQ(rows[i]->cellIdentifier(), QString::fromLatin1(cells[i]));
        // The rows share the keypath hint layer; the property name is carried by the main title.
        EXPECT_EQ(rows[i]->keypathHint(), QStringLiteral("layer"));
    }
}

} // namespace
