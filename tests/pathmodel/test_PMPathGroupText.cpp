// Text layers laid out with the graphics stand-in: the attributes dictionary, vertical
// centring, the gradient image of the text, and taking over a font panel's attributes.
#include "PathModelFakes.h"

#include "foundation/ColorHexString.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Font.h"
#include "platform/cg/Image.h"

#include <QImage>

#include <cmath>

namespace {

// The path is absolute, so these tests need the font file in this place. SetUpTestSuite checks
// that it loads before the first test runs.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class PMPathGroupText : public PathModelTest {
protected:
    // Runs once for the suite, before its first test. It registers the face that textLayer later
    // asks for by family name; an empty result from addFontFile counts as failure.
    static void SetUpTestSuite() { ASSERT_FALSE(cg::Font::addFontFile(kDejaVu).isEmpty()); }

    // A text layer of the frame written in DejaVu Sans at `size`.
    std::shared_ptr<PMPathGroup> textLayer(const QString& text, cg::Rect frame, std::int64_t size) {
        auto t = attach(PMPathGroup::pathTextWithText(text, frame, {0, 0, 800, 600}));
        // The family's normal upright face is styled Book, which is why regularOf below accepts
        // that name beside Regular.
        t->setFontFamilyName(QStringLiteral("DejaVu Sans"), QStringLiteral("Book"));
        t->setFontSize(size);
        return t;
    }
    // Measures the text broken at the width of `within`, so a narrow width gives more lines and a
    // greater height. A width far beyond the text, such as 1e6, gives the height without wrapping.
    static double textHeight(const PMPathGroup& t, cg::Size within) {
        return t.attributedText().boundingRectWithSize(within, cg::kStringDrawingUsesLineFragmentOrigin).size.height;
    }
};

TEST_F(PMPathGroupText, AFontNeverChosenIsHelveticaAtTwelvePoints) {
    auto g = PMPathGroup::make();
    ns::Dictionary& attributes = g->textAttributes();
    EXPECT_EQ(g->fontName(), QStringLiteral("Helvetica"));
    EXPECT_EQ(g->fontSize(), 12);
    ASSERT_TRUE(attributes[QStringLiteral("NSFont")].toFont());
    EXPECT_EQ(attributes[QStringLiteral("NSFont")].toFont()->pointSize(), 12);
    EXPECT_EQ(attributes[QStringLiteral("NSColor")].toColor(), *colorWithHexString(QStringLiteral("#000000")));
    // The dictionary above holds ns values, while the layout attributes are asked for as cg types.
    // A paragraph style is present here although none was set.
    const cg::TextAttributes layout = g->textAttributesForLayout();
    EXPECT_TRUE(cg::attributeAs<cg::Font>(layout, QStringLiteral("NSFont")));
    EXPECT_TRUE(cg::attributeAs<cg::ParagraphStyle>(layout, QStringLiteral("NSParagraphStyle")));
}

// A type the family lacks, or none (imported text stores none), takes the family's regular
// face, not whichever face the font database lists first (often an oblique one): a document
// reopened must show its text as it was made. Every installed family with a regular face.
TEST_F(PMPathGroupText, AFamilyWithoutTheTypeTakesItsRegularFace) {
    // Gives the first member styled Regular or Book. A family with neither gives nullopt and is
    // skipped, since there is no expected face to compare with.
    auto regularOf = [](const QString& family) -> std::optional<cg::FontMember> {
        for (const cg::FontMember& m : cg::Font::availableMembersOfFontFamily(family))
            if (m.styleName == QStringLiteral("Regular") || m.styleName == QStringLiteral("Book"))
                return m;
        return std::nullopt;
    };
    int checked = 0;
    for (const QString& family : cg::Font::availableFontFamilies()) {
        const std::optional<cg::FontMember> regular = regularOf(family);
        if (!regular)
            continue;
        for (const QString& type : {QString(), QStringLiteral("Nope")}) {
            auto t = PMPathGroup::pathTextWithText(QStringLiteral("Hello"), {0, 0, 200, 100}, {0, 0, 800, 600});
            t->setFontFamilyName(family, type);
            EXPECT_EQ(t->fontName().toStdString(), regular->fontName.toStdString()) << qPrintable(family) << ", type \"" << qPrintable(type) << "\"";
            // Only the face falls back. The type name stays as it was passed in, null or unknown,
            // so the substitution does not overwrite what the layer stores.
            EXPECT_EQ(t->fontTypeName(), type);
        }
        ++checked;
    }
    // Without this check the test would pass having compared nothing when no family has a Regular
    // or Book face.
    EXPECT_GT(checked, 0);
    // A type the family has is taken as before.
    auto bold = PMPathGroup::pathTextWithText(QStringLiteral("Hello"), {0, 0, 200, 100}, {0, 0, 800, 600});
    // SetUpTestSuite registers only DejaVuSans.ttf, so the bold face has to be available some
    // other way, for example as an installed font.
    bold->setFontFamilyName(QStringLiteral("DejaVu Sans"), QStringLiteral("Bold"));
    EXPECT_EQ(bold->fontName(), QStringLiteral("DejaVuSans-Bold"));
}

TEST_F(PMPathGroupText, TheLayoutFollowsTheTextSetters) {
    auto t = textLayer(QStringLiteral("Hello"), {0, 0, 200, 100}, 20);
    t->setTextAlignment(2);
    t->setTextKerning(3);
    t->setTextDirection(2);
    t->setTextUnderlineStyle(1);
    const cg::AttributedString text = t->attributedText();
    EXPECT_EQ(text.string(), QStringLiteral("Hello"));
    const cg::TextAttributes a = text.attributesAtIndex(0);
    ASSERT_TRUE(cg::attributeAs<cg::Font>(a, QStringLiteral("NSFont")));
    EXPECT_EQ(cg::attributeAs<cg::Font>(a, QStringLiteral("NSFont"))->pointSize(), 20);
    // The layer stores alignment as a number, and 2 must arrive in the layout as Right.
    EXPECT_EQ(cg::attributeAs<cg::ParagraphStyle>(a, QStringLiteral("NSParagraphStyle"))->alignment,
              cg::TextAlignment::Right);
    EXPECT_EQ(*cg::attributeAs<double>(a, QStringLiteral("NSKern")), 3);
    EXPECT_EQ(*cg::attributeAs<double>(a, QStringLiteral("NSUnderline")), 1);
    // The direction is translated too: the setter's 2 becomes a list holding the single value 1.
    EXPECT_EQ(*cg::attributeAs<std::vector<std::int64_t>>(a, QStringLiteral("NSWritingDirection")),
              (std::vector<std::int64_t>{1}));
    // Kerning widens the laid-out text.
    const double kerned = text.size().width;
    // `text` was built while the kerning was 3 and does not follow later setters, so the second
    // width has to come from a new attributedText().
    t->setTextKerning(0);
    EXPECT_GT(kerned, t->attributedText().size().width);
}

TEST_F(PMPathGroupText, CentringUsesTheLaidOutHeight) {
    struct Case {
        const char* name;
        QString text;
        cg::Rect frame;
    };
    // The order matters: the loop expects the two-line text to get a smaller inset than the
    // one-line text before it.
    const Case cases[] = {
        {"one line", QStringLiteral("Hello"), {0, 0, 300, 100}},
        {"two lines", QStringLiteral("Hello\nWorld"), {0, 0, 300, 100}},
        // Too wide for the frame: it wraps onto more lines.
        {"wrapped", QStringLiteral("one two three four five six"), {0, 0, 60, 200}},
    };
    // A negative value means no case has run yet. The comparison is also limited to frames 100
    // high, because the wrapped case has a frame of 200 and its inset says nothing against the
    // others.
    double previousInset = -1;
    for (const Case& c : cases) {
        auto t = textLayer(c.text, c.frame, 20);
        t->centerTextFontForFrame(c.frame, false);
        const double h = textHeight(*t, c.frame.size);
        EXPECT_GT(h, 20) << c.name;
        // Half the height left over, rounded down. A text 47 high in a frame of 100 leaves 53, so
        // the inset would be 26 and not 26.5.
        EXPECT_EQ(t->textVerticalInset(), std::floor((c.frame.size.height - h) / 2)) << c.name;
        if (previousInset >= 0 && c.frame.size.height == 100)
            EXPECT_LT(t->textVerticalInset(), previousInset) << c.name;
        previousInset = t->textVerticalInset();
    }
    auto wrapped = textLayer(cases[2].text, cases[2].frame, 20);
    // Proves that the wrapped case really wraps: at 1e6 wide the text takes one line, and in the
    // 60 wide frame it must need more than twice that height.
    EXPECT_GT(textHeight(*wrapped, cases[2].frame.size), 2 * textHeight(*wrapped, {1e6, 1e6}));

    // A text as tall as its frame or taller leaves the inset as it was.
    auto tall = textLayer(QStringLiteral("A\nB\nC\nD"), {0, 0, 100, 40}, 20);
    // An arbitrary inset that centring would not produce. Four lines at 20 points need more than
    // the 40 available, so the formula would give a negative inset; the 7 must survive instead.
    tall->setTextVerticalInset(7);
    tall->centerTextFontForFrame({0, 0, 100, 40}, true);
    EXPECT_EQ(tall->textVerticalInset(), 7);
}

TEST_F(PMPathGroupText, GradientImageOfTheText) {
    auto t = textLayer(QStringLiteral("Gradient"), {0, 0, 300, 100}, 30);
    std::shared_ptr<cg::Image> image = t->gradientImageOfCurrentText();
    ASSERT_TRUE(image);
    // The image takes the size of the text itself, not of the 300 by 100 frame.
    EXPECT_EQ(image->size(), t->attributedText().size());
    const QImage pixels = image->cgImage().convertToFormat(QImage::Format_ARGB32);
    // Cyan at one end, yellow at the other, along the height.
    const QColor top = pixels.pixelColor(pixels.width() / 2, 0);
    const QColor bottom = pixels.pixelColor(pixels.width() / 2, pixels.height() - 1);
    EXPECT_GT(top.green(), 240);
    EXPECT_GT(bottom.green(), 240);
    // Cyan has no red and full blue, yellow full red and no blue, so both differences come near
    // 255 while green stays high at both ends. The absolute value leaves open which colour is on
    // top.
    EXPECT_GT(std::abs(top.red() - bottom.red()), 200);
    EXPECT_GT(std::abs(top.blue() - bottom.blue()), 200);
    EXPECT_FALSE(textLayer(QString(), {0, 0, 10, 10}, 12)->gradientImageOfCurrentText());
}

TEST_F(PMPathGroupText, TakingOverAFontPanelsAttributesIsOneUndoStep) {
    auto t = textLayer(QStringLiteral("Hi"), {0, 0, 200, 100}, 20);
    // Ends the event in which the layer was set up, so that the one undo() below returns to size
    // 20 and does not take back the set-up as well.
    endEvent();
    const QString fontBefore = t->fontName();
    const cg::Color colourBefore = t->fillColor();
    int familyAnnouncements = 0;
    auto token = t->observe(QStringLiteral("fontFamilyName"), 0,
                            [&](const QString&, ns::Object*, const ns::Change&) { ++familyAnnouncements; });
    cg::ParagraphStyle centred;
    centred.alignment = cg::TextAlignment::Center;
    // The fractions show that numbers are cut off, not rounded: 13.7 becomes 13 and 2.6 becomes 2,
    // where rounding would give 14 and 3.
    t->setNewTextAttributes({{QStringLiteral("NSFont"), *cg::Font::fontWithName(QStringLiteral("DejaVuSans-Bold"), 13.7)},
                             {QStringLiteral("NSColor"), cg::Color::colorWithSRGBRed(0, 0, 1)},
                             {QStringLiteral("NSParagraphStyle"), centred},
                             {QStringLiteral("NSKern"), 2.6}});
    EXPECT_EQ(t->fontSize(), 13);
    EXPECT_EQ(t->fontName(), QStringLiteral("DejaVuSans-Bold"));
    EXPECT_EQ(t->fillColor(), cg::Color::colorWithSRGBRed(0, 0, 1));
    EXPECT_EQ(t->textKerning(), 2);
    ASSERT_TRUE(t->textParaghraphStyle());
    EXPECT_EQ(t->textParaghraphStyle()->alignment, cg::TextAlignment::Center);
    // The change from Book to Bold stays within one family, yet the family key is still announced,
    // and exactly once for the whole call.
    EXPECT_EQ(familyAnnouncements, 1);
    endEvent();

    // A single undo must bring back size, face, colour and kerning together, so the setters behind
    // setNewTextAttributes have to share one undo step.
    undo->undo();
    EXPECT_EQ(t->fontSize(), 20);
    EXPECT_EQ(t->fontName(), fontBefore);
    EXPECT_EQ(t->fillColor(), colourBefore);
    EXPECT_EQ(t->textKerning(), 0);

    // A kerning below 1 is not taken over.
    t->setNewTextAttributes({{QStringLiteral("NSKern"), 0.5}});
    EXPECT_EQ(t->textKerning(), 0);
}

} // namespace
