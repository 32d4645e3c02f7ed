// Text, replicator and emitter layers, emitter cells and the copy of a text layer as a label
// or text view, as code.
#include "SceneCodeTestSupport.h"

#include "codeemit/ZVEmitterCellCode.h"
#include "codeemit/ZVLayerCode.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"

#include <gtest/gtest.h>

namespace {

using scenecode::s;

class ZVLayerKindCodeTest : public scenecode::SceneCodeTest {
protected:
    std::shared_ptr<ZVPathGroup> text(const QString& name, const QString& string = s("Hi")) {
        return place(ZVPathGroup::pathTextWithText(string, {{10, 10}, {80, 20}}, {}), name);
    }
    void mask(std::uint32_t bits) {
        generator->setGlobalAttributeOption(bits);
        generator->setPrefixVarnameType(0);
    }
    // iOS/macOS × Objective-C / older Swift / newer Swift.
    void form(std::int32_t codeType, int language) {
        target(codeType, language == 0 ? 0 : 1);
        generator->setUseSwiftVersionAlternate(language == 2);
    }
};

// The text is escaped whole (quotes and backslashes too, not only line feeds); the statements
// of plain text in their order.
TEST_F(ZVLayerKindCodeTest, PlainTextStatements) {
    auto title = text(s("title"), s("A \"B\"\\\nC"));
    title->setWrapped(true);
    title->setTextTruncationMode(2);
    form(0, 0);
    mask(ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults);
    EXPECT_EQ(writer->attributesStringTextLayerPathGroup(*title).join(u'\n'),
              s("title.contentsScale = [[UIScreen mainScreen] scale];\n"
                "title.string = @\"A \\\"B\\\"\\\\\\nC\";\n"
                "title.font = (__bridge CFTypeRef)@\"Helvetica\";\n"
                "title.fontSize = 12;\n"
                "title.alignmentMode = kCAAlignmentCenter;\n"
                "title.foregroundColor = [UIColor blackColor].CGColor;\n"
                "title.wrapped = YES;\n"
                "title.truncationMode = kCATruncationEnd;"));
    // Newer Swift: the short constants keep the closing semicolon of their statement form.
    form(1, 2);
    const QString swift = writer->attributesStringTextLayerPathGroup(*title).join(u'\n');
    for (const char* line : {"title.contentsScale = NSScreen.main?.backingScaleFactor ?? 1", "title.string = \"A \\\"B\\\"\\\\\\nC\"",
                             "title.font = \"Helvetica\" as CFTypeRef", "title.alignmentMode = .center;",
                             "title.isWrapped = true", "title.truncationMode = .end;"})
        EXPECT_TRUE(swift.contains(s(line))) << line << "\n" << swift.toStdString();
    // Without bit 1 the emitters answer values.
    mask(0);
    ZVLayerCode code(*generator, *title);
    EXPECT_EQ(code.fontString(), s("Helvetica"));
    EXPECT_EQ(code.foregroundColorString(), s("NSColor.black"));
    title->setTextTruncationMode(0);
    EXPECT_FALSE(code.textTruncateString());
}

// The system font: every weight as its weight constant with systemFontOfSize:weight: (there is
// no bold or italic variant with a weight); italic alone on iOS as the italic system font.
TEST_F(ZVLayerKindCodeTest, SystemFontForms) {
    auto title = text(s("title"));
    struct Case {
        const char* type;
        int form;
        std::int32_t platform;
        const char* expected;
    };
    const Case cases[] = {
        {"", 0, 0, "title.font = (__bridge CFTypeRef)[UIFont systemFontOfSize:12];"},
        {"Bold", 0, 0, "title.font = (__bridge CFTypeRef)[UIFont systemFontOfSize:12 weight:UIFontWeightBold];"},
        {"Semibold Italic", 0, 1, "title.font = (__bridge CFTypeRef)[NSFont systemFontOfSize:12 weight:NSFontWeightSemibold];"},
        {"Ultra Light", 2, 0, "title.font = UIFont.systemFont(ofSize: 12, weight:UIFont.Weight.ultraLight)"},
        {"Italic", 0, 0, "title.font = (__bridge CFTypeRef)[UIFont italicSystemFontOfSize:12];"},
        {"Heavy", 1, 1, "title.font = NSFont.systemFont(ofSize: 12, weight:NSFontWeightHeavy)"},
    };
    for (const Case& c : cases) {
        title->setFontFamilyName(s("San Francisco"), s(c.type));
        form(c.platform, c.form);
        mask(ZVCodeAttributeSetStatement);
        EXPECT_EQ(ZVLayerCode(*generator, *title).fontString(), s(c.expected)) << c.type;
    }
}

// The attributes dictionary of rich text: only what differs from the defaults, Core Text keys
// and colours for Objective-C on iOS, fonts that fall back to the system font.
TEST_F(ZVLayerKindCodeTest, TextAttributesDictionary) {
    auto rich = text(s("rich"));
    rich->setUseNormalText(false);
    form(0, 0);
    mask(ZVCodeAttributeSetStatement);
    ZVLayerCode code(*generator, *rich);
    EXPECT_EQ(code.textAttributesString(),
              s("@{NSFontAttributeName: ([UIFont fontWithName:@\"Helvetica\" size:12] ?: [UIFont systemFontOfSize:12]), \n"
                "\t(id)NSForegroundColorAttributeName: (id)[UIColor blackColor].CGColor}"));
    mask(ZVCodeAttributeSetStatement | ZVCodeAttributeUIKitTextAttributes);
    EXPECT_TRUE(code.textAttributesString().contains(s("\n\tNSForegroundColorAttributeName: [UIColor blackColor]}")));

    rich->setTextStrokeWidth(2);   // its colour stays the fill colour: no stroke-colour entry
    rich->setTextKerning(-1.7);    // fractions of a point are kept
    rich->setTextLigature(0);
    rich->setTextUnderlineStyle(3);
    rich->setTextUnderlinePattern(2);
    rich->setTextDirection(2);
    mask(ZVCodeAttributeSetStatement);
    EXPECT_EQ(code.textStrokeWidthAttributeString(), s("NSStrokeWidthAttributeName: @2"));
    EXPECT_FALSE(code.textStrokeColorAttributeString());
    EXPECT_EQ(code.textKerningAttributeString(), s("NSKernAttributeName: @-1.7"));
    EXPECT_EQ(code.textLigatureAttributeString(), s("NSLigatureAttributeName: @0"));
    EXPECT_EQ(code.textUndelineStyleAttributeString(), s("NSUnderlineStyleAttributeName: @(NSUnderlineStyleDouble | NSUnderlinePatternDash)"));
    EXPECT_EQ(code.textWritingDirectionAttributeString(),
              s("NSWritingDirectionAttributeName: @[@(NSWritingDirectionRightToLeft | NSTextWritingDirectionEmbedding)]"));
    rich->setTextKerning(0.5);
    EXPECT_EQ(code.textKerningAttributeString(), s("NSKernAttributeName: @0.5"));
    rich->setTextStrokeColor(cg::Color::redColor());
    EXPECT_EQ(code.textStrokeColorAttributeString(), s("(id)kCTStrokeColorAttributeName: (id)[UIColor redColor].CGColor"));

    form(1, 1); // older Swift for macOS: the constant form, unwrapped
    EXPECT_EQ(code.textUndelineStyleAttributeString(), s("NSUnderlineStyleAttributeName: NSUnderlineStyleDouble | NSUnderlinePatternDash"));
    form(0, 1); // older Swift for iOS: the enumeration form
    EXPECT_EQ(code.textUndelineStyleAttributeString(),
              s("NSUnderlineStyleAttributeName: NSUnderlineStyle.StyleDouble.rawValue | NSUnderlineStyle.PatternDash.rawValue"));
    form(0, 2);
    EXPECT_EQ(code.textKerningAttributeString(), s(".kern: 0.5"));
    EXPECT_EQ(code.textFontAttributeString(), s(".font: (UIFont(name:\"Helvetica\", size:12) ?? UIFont.systemFont(ofSize: 12))"));
    EXPECT_TRUE(code.textAttributesString().endsWith(s("] as [NSAttributedString.Key : Any]")));
    rich->setTextUnderlinePattern(0); // the solid pattern has no member: the style alone
    EXPECT_EQ(code.textUndelineStyleAttributeString(), s(".underlineStyle: NSUnderlineStyle.double.rawValue"));
}

// The attributed text: the declarations of the text and attributed text, then the string.
TEST_F(ZVLayerKindCodeTest, AttributedTextStatements) {
    auto rich = text(s("title"), s("Hi\n\"you\""));
    rich->setUseNormalText(false);
    form(0, 0);
    mask(ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults);
    const QStringList lines = writer->attributesStringTextLayerPathGroup(*rich);
    EXPECT_TRUE(lines.join(u'\n').endsWith(
        s("NSString * titleText = @\"Hi\\n\\\"you\\\"\";\n"
          "NSAttributedString * titleAttributedText = [[NSAttributedString alloc] initWithString:titleText "
          "attributes:titleAttributes];\n"
          "title.string = titleAttributedText;")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.join(u'\n').contains(s("NSDictionary*  titleAttributes = @{")));
    form(0, 2);
    const QString swift = writer->attributesStringTextLayerPathGroup(*rich).join(u'\n');
    EXPECT_TRUE(swift.contains(s("let titleAttributes = [.font:")) &&
                swift.contains(s("let titleText = \"Hi\\n\\\"you\\\"\"\nlet titleAttributedText = NSAttributedString(string: "
                                 "titleText, attributes: titleAttributes)\ntitle.string = titleAttributedText")))
        << swift.toStdString();
}

// With bit 4 clear a replicator writes all its properties; with it, the defaults go, a fully
// transparent instance colour too; the transform is always written.
TEST_F(ZVLayerKindCodeTest, ReplicatorStatements) {
    auto row = place(ZVPathGroup::pathWithReplicatorLayerFrame({{10, 10}, {60, 20}}, {}), s("row"));
    auto live = std::dynamic_pointer_cast<ca::ReplicatorLayer>(row->replicatorLayer());
    ASSERT_TRUE(live);
    form(0, 0);
    mask(ZVCodeAttributeSetStatement);
    EXPECT_EQ(writer->attributesStringReplicatorLayerPathGroup(*row).join(u'\n'),
              s("row.instanceCount = 1;\nrow.preservesDepth = NO;\nrow.instanceDelay = 0;\n"
                "row.instanceColor = [UIColor whiteColor].CGColor;\nrow.instanceRedOffset = 0;\nrow.instanceGreenOffset = 0;\n"
                "row.instanceBlueOffset = 0;\nrow.instanceAlphaOffset = 0;\nrow.instanceTransform = CATransform3DIdentity;"));
    live->setInstanceColor(cg::Color::colorWithCalibratedWhite(1, 0));
    live->setInstanceCount(4);
    live->setInstanceDelay(10.25);
    live->setInstanceRedOffset(-0.25f);
    mask(ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults);
    EXPECT_EQ(writer->attributesStringReplicatorLayerPathGroup(*row).join(u'\n'),
              s("row.instanceCount = 4;\nrow.instanceDelay = 10.25;\nrow.instanceRedOffset = -0.25;\n"
                "row.instanceTransform = CATransform3DIdentity;"));
}

TEST_F(ZVLayerKindCodeTest, EmitterStatements) {
    auto sparks = place(ZVPathGroup::pathWithEmitterLayerFrame({{0, 0}, {100, 200}}, {}), s("sparks"));
    auto live = sparks->emitterLayer();
    ASSERT_TRUE(live);
    live->setEmitterCells({});
    live->setBounds({{0, 0}, {100, 200}});
    live->setEmitterDepth(12.5);
    live->setEmitterShape(ca::kEmitterShapeCircle);
    live->setRenderMode(ca::kRenderModeOldestFirst);
    form(0, 0);
    mask(ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults);
    ZVLayerCode code(*generator, *sparks);
    // iOS counts y from the top of the emitter layer; the flipped point decides "no line".
    struct Case {
        cg::Point position;
        const char* expected;
    };
    for (const Case& c : {Case{{50, 200}, "sparks.emitterPosition = CGPointMake(50, 0);"}, Case{{0, 200}, nullptr},
                          Case{{0, 0}, "sparks.emitterPosition = CGPointMake(0, 200);"}}) {
        live->setEmitterPosition(c.position);
        EXPECT_EQ(code.emitterPositionString(), c.expected ? codegen::CodeText(s(c.expected)) : std::nullopt);
    }
    EXPECT_EQ(code.emitterDepthString(), s("sparks.emitterDepth = 12.5;"));
    EXPECT_EQ(code.emitterShapeString(), s("sparks.emitterShape = kCAEmitterLayerCircle;"));
    EXPECT_EQ(code.renderModeString(), s("sparks.renderMode = kCAEmitterLayerOldestFirst;"));
    EXPECT_FALSE(code.emitterModeString());
    form(0, 2);
    EXPECT_EQ(code.emitterDepthString(), s("sparks.emitterDepth = 12.5"));
    EXPECT_EQ(code.emitterShapeString(), s("sparks.emitterShape = .circle"));
    EXPECT_EQ(code.renderModeString(), s("sparks.renderMode = .oldestFirst"));
}

// A cell at the platform's defaults writes its declaration, name and contents only; every
// differing property is written; nested cells follow their cell with unique, sanitised names.
TEST_F(ZVLayerKindCodeTest, EmitterCells) {
    auto sparks = place(ZVPathGroup::pathWithEmitterLayerFrame({{0, 0}, {100, 100}}, {}), s("sparks"));
    auto cell = ca::EmitterCell::emitterCell();
    cell->setName(s("spark"));
    cell->setValueForKey(ns::Value(s("star \"big\"")), s("imageName"));
    form(0, 0);
    mask(ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults);
    ZVLayerCode owner(*generator, *sparks);
    EXPECT_EQ(ZVEmitterCellCode(*generator, owner, cell).cellAttributesString(),
              s("CAEmitterCell*  spark = [CAEmitterCell emitterCell];\n"
                "spark.name = @\"spark\";\n"
                "spark.contents = (id)[UIImage imageNamed:@\"star \\\"big\\\"\"].CGImage;"));
    cell->setYAcceleration(9.8);
    cell->setEnabled(false);
    cell->setScale(0);
    cell->setMagnificationFilter(ca::kFilterTrilinear);
    cell->setColor(cg::Color::colorWithCalibratedRed(1, 0, 0, 1));
    cell->setBirthRate(0.1f);
    const QString changed = ZVEmitterCellCode(*generator, owner, cell).cellAttributesString();
    for (const char* line : {"spark.enabled = NO;", "spark.birthRate = 0.1;", "spark.yAcceleration = -9.8;", "spark.scale = 0;",
                             "spark.magnificationFilter = kCAFilterTrilinear;", "spark.color = [UIColor redColor].CGColor;"})
        EXPECT_TRUE(changed.contains(s(line))) << line << "\n" << changed.toStdString();
    form(1, 2);
    const QString swift = ZVEmitterCellCode(*generator, owner, cell).cellAttributesString();
    for (const char* line : {"let spark = CAEmitterCell()", "spark.isEnabled = false", "spark.yAcceleration = 9.8",
                             "spark.contents = NSImage(named:\"star \\\"big\\\"\")?.kelvaneCGImage"})
        EXPECT_TRUE(swift.contains(s(line))) << line << "\n" << swift.toStdString();

    // Two cells of one name and one without a name, one of them emitting a cell of its own.
    auto twin = ca::EmitterCell::emitterCell();
    twin->setName(s("spark"));
    auto unnamed = ca::EmitterCell::emitterCell();
    auto trail = ca::EmitterCell::emitterCell();
    trail->setName(s("trail\"];"));
    twin->setEmitterCells({trail});
    sparks->emitterLayer()->setEmitterCells({cell, twin, unnamed});
    form(0, 0);
    const QString all = writer->attributesStringEmitterLayerPathGroup(*sparks).join(u'\n');
    for (const char* line : {"CAEmitterCell*  spark2 = [CAEmitterCell emitterCell];", "CAEmitterCell*  cell = [CAEmitterCell emitterCell];",
                             "CAEmitterCell*  trail = [CAEmitterCell emitterCell];\ntrail.name = @\"trail\\\"];\";",
                             "spark2.emitterCells = @[trail];", "sparks.emitterCells = @[spark, spark2, cell];"})
        EXPECT_TRUE(all.contains(s(line))) << line << "\n" << all.toStdString();
}

// The constant texts of a copy: alignment 0 has no line (the layer's own alignment statement
// still names it), truncation at the end has no line-break line even when wrapping, wrapping
// otherwise breaks by characters; an empty text needs no line count.
TEST_F(ZVLayerKindCodeTest, CopyConstantTexts) {
    auto title = text(s("title"));
    form(0, 0);
    mask(0);
    ZVLayerCode code(*generator, *title);
    title->setTextAlignment(0);
    EXPECT_FALSE(code.textAlignmentFoundationString());
    EXPECT_EQ(code.textAlignmentString(), s("kCAAlignmentLeft"));
    struct Case {
        bool wrapped;
        int truncation;
        const char* expected; // nullptr: no line
    };
    for (const Case& c : {Case{true, 2, nullptr}, Case{true, 0, "NSLineBreakByCharWrapping"}, Case{false, 0, "NSLineBreakByClipping"},
                          Case{false, 1, "NSLineBreakByTruncatingHead"}, Case{false, 3, "NSLineBreakByTruncatingMiddle"}}) {
        title->setWrapped(c.wrapped);
        title->setTextTruncationMode(c.truncation);
        EXPECT_EQ(code.lineBreakFoundationString(), c.expected ? codegen::CodeText(s(c.expected)) : std::nullopt)
            << c.wrapped << c.truncation;
    }
    EXPECT_TRUE(code.numberOfLinesString());
    title->setText(QString());
    EXPECT_FALSE(code.numberOfLinesString());
    form(1, 0);
    title->setTextAlignment(3);
    EXPECT_EQ(code.textAlignmentFoundationString(), s("NSJustifiedTextAlignment"));
    EXPECT_EQ(code.text_fontWithName(s("A\"b"), s("9")), s("[NSFont fontWithName:@\"A\\\"b\" size:9]"));
}

// A text layer copied as a label or text view of each platform writes what that control has.
TEST_F(ZVLayerKindCodeTest, CopyAsLabelOrTextView) {
    auto title = text(s("title"));
    title->setOuterShadowEnabled(true);
    title->setOuterShadow(std::make_shared<cg::Shadow>(cg::Size{2, 5}, 4, cg::Color::redColor()));
    auto box = shape(s("box"), {{0, 0}, {5, 5}});
    form(0, 0);
    EXPECT_EQ(generator->generateTextForPathContainer(*title, 1),
              s("UILabel*  titleLabel = [[UILabel alloc] initWithFrame:CGRectMake(10, 170, 80, 20)];\n"
                "titleLabel.text = @\"Hi\";\n"
                "titleLabel.font = ([UIFont fontWithName:@\"Helvetica\" size:12] ?: [UIFont systemFontOfSize:12]);\n"
                "titleLabel.textColor = [UIColor blackColor];\n"
                "titleLabel.textAlignment = NSTextAlignmentCenter;"));
    for (int type : {0, 3})
        EXPECT_EQ(generator->generateTextForPathContainer(*title, type), QString()) << type;
    EXPECT_EQ(generator->generateTextForPathContainer(*box, 1), QString());

    // Attributed: every line of a label that is not at its default, the alignment after the
    // attributed text (which brings its own paragraph style).
    title->setUseNormalText(false);
    const QString label = generator->generateTextForPathContainer(*title, 1);
    EXPECT_TRUE(label.contains(s("titleLabel.shadowColor = [UIColor redColor];\ntitleLabel.shadowOffset = CGSizeMake(2, -5);")))
        << label.toStdString();
    EXPECT_TRUE(label.endsWith(s("titleLabel.attributedText = titleAttributedText;\ntitleLabel.textAlignment = NSTextAlignmentCenter;")));
    // macOS: a text field takes attributedStringValue, a text view its text storage.
    form(1, 0);
    EXPECT_TRUE(generator->generateTextForPathContainer(*title, 1).contains(s("titleTextField.attributedStringValue = titleAttributedText;")));
    EXPECT_TRUE(generator->generateTextForPathContainer(*title, 2).contains(s("[titleTextView.textStorage setAttributedString:titleAttributedText];")));
    title->setUseNormalText(true);
    EXPECT_TRUE(generator->generateTextForPathContainer(*title, 1).endsWith(
        s("[titleTextField setDrawsBackground:NO];\n[titleTextField setBordered:NO];\n[titleTextField setEditable:NO];")));
    EXPECT_FALSE(generator->generateTextForPathContainer(*title, 2).contains(s("setBordered")));
    form(1, 2);
    EXPECT_FALSE(generator->generateTextForPathContainer(*title, 1).contains(s("setDrawsBackground")));
    // The copy leaves the generator's mask as it found it.
    EXPECT_EQ(generator->globalAttributeOption(), 0u);
}

} // namespace
