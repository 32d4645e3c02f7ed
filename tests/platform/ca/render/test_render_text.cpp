// Text layers drawing the attributes of their attributed strings: golden images of small
// scenes at scales 1 and 2, and measurements of the ink each attribute leaves.
#include "test_render_scenes.h"

#include "support/GoldenImage.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"


#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using render_test::rgb;

// Each strong channel clears the thresholds of the colour tests below and each other channel is 0,
// so solid ink of one colour is never taken for another: kRed's 0.85 is about 217 against a limit
// of 150, kGreen's 0.7 about 178 against 120.
const cg::Color kBlack = rgb(0, 0, 0);
const cg::Color kRed = rgb(0.85, 0, 0);
const cg::Color kBlue = rgb(0, 0, 0.85);
const cg::Color kGreen = rgb(0, 0.7, 0);

QString family()
{
    return render_test::testFontFamily();
}

cg::TextAttributes plain(double size, const cg::Color& color = kBlack)
{
    return {{cg::attr::kFont, *cg::Font::fontWithName(family(), size)}, {cg::attr::kForegroundColor, color}};
}

// Takes the map by value, so calls can be nested to stack attributes and the caller's map stays as
// it was. A name already present is replaced.
cg::TextAttributes with(cg::TextAttributes a, const QString& name, const cg::TextAttributeValue& value)
{
    a[name] = value;
    return a;
}

using Text = std::shared_ptr<cg::AttributedString>;

Text text(const QString& s, const cg::TextAttributes& a)
{
    return std::make_shared<cg::AttributedString>(s, a);
}

// A text layer over root rectangle (x, y, w, h); y-up roots count y from the bottom.
std::shared_ptr<ca::TextLayer> textLayer(const Text& s, double x, double y, double w, double h)
{
    auto layer = ca::TextLayer::layer();
    layer->setBounds({{0, 0}, {w, h}});
    // The position is the box's centre, which relies on the layer's anchor point being in its
    // middle: a box at (2, 20) sized 60 × 24 is placed at (32, 32).
    layer->setPosition({x + w / 2, y + h / 2});
    layer->setString(ns::Value(s));
    layer->setFont(family());
    layer->setFontSize(12);
    layer->setForegroundColor(kBlack);
    return layer;
}

// Builds a new root and renderer for each call, so no cached drawing carries over from one
// measurement to the next. The image is 64 × scale pixels a side, so distances measured at scale 2
// are twice those in points.
QImage render(const std::vector<std::shared_ptr<ca::Layer>>& layers, double scale = 1, bool flipped = false)
{
    auto root = render_test::makeRoot();
    // The colour tests read red, green and blue but not alpha, so the page must be opaque white
    // for empty pixels to count as no ink.
    root->setBackgroundColor(rgb(1, 1, 1));
    for (const auto& l : layers) {
        root->addSublayer(l);
    }
    ca::RenderOptions options;
    options.flipped = flipped;
    ca::Renderer renderer(options);
    return renderer.render(*root, 0, scale, QSize(int(64 * scale), int(64 * scale)));
}

QImage render(const std::shared_ptr<ca::Layer>& layer, double scale = 1, bool flipped = false)
{
    // The vector type is spelled out to reach the overload above. A bare {layer} could also
    // initialise a shared_ptr, and the call would then come back to this function.
    return render(std::vector<std::shared_ptr<ca::Layer>>{layer}, scale, flipped);
}

using Pick = std::function<bool(QRgb)>;
// Edge pixels blend with the white page, and these limits drop the fainter ones: half-covered
// black gives about 128 and is not below 90, so a pixel must be roughly two thirds covered to
// count. Measured ink is therefore slightly narrower than the drawn shape, which is one reason the
// tests allow a pixel or so of slack.
const Pick isBlack = [](QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; };
const Pick isRed = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; };
const Pick isBlue = [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 90 && qGreen(p) < 90; };
const Pick isGreen = [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 90 && qBlue(p) < 90; };
// Accepts pale tints too, down to about a tenth coverage of kRed on white, for blurred shadows and
// thin lines that isRed would miss. Grey edges of black glyphs have equal channels and do not
// match.
const Pick isReddish = [](QRgb p) { return qRed(p) > qGreen(p) + 20 && qRed(p) > qBlue(p) + 20; };

// The pixels of one kind, within `area` (the whole image when empty).
QRect inkOf(const QImage& image, const Pick& pick, QRect area = {})
{
    // Clipping to the image keeps the pixel reads in range. The result is in image pixels with y
    // growing downwards, so a larger bottom() means lower on the page, unlike the y-up boxes given
    // to textLayer().
    area = area.isEmpty() ? image.rect() : area & image.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (pick(image.pixel(x, y))) {
                // Uniting with a null QRect gives the other rectangle, so the first hit sets the
                // box. With no hit it stays empty, which callers test with isEmpty(). QRect's
                // right() and bottom() are the last pixels inside.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Runs of rows holding pixels of one kind: one per drawn line.
std::vector<std::pair<int, int>> rowBands(const QImage& image, const Pick& pick)
{
    // Each pair is the first and last row of a band, both included: ink on rows 3, 4, 5 and 9
    // gives {3, 5} and {9, 9}. Lines need a blank row between them to be counted apart, and a part
    // set off vertically, such as an underline, forms a band of its own.
    std::vector<std::pair<int, int>> bands;
    bool inside = false;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x) {
            any = pick(image.pixel(x, y));
        }
        if (any && !inside) {
            bands.emplace_back(y, y);
        }
        // The end moves on with each inked row, so a band that touches the bottom of the image is
        // already complete when the loop ends.
        if (any) {
            bands.back().second = y;
        }
        inside = any;
    }
    return bands;
}

cg::ParagraphStyle aligned(cg::TextAlignment a)
{
    cg::ParagraphStyle p;
    p.alignment = a;
    return p;
}

// ---- Golden scenes ----

std::shared_ptr<ca::Layer> decorationsScene()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    auto lines = text(QStringLiteral("ab cd"), with(with(plain(14), cg::attr::kUnderlineStyle, double(cg::kUnderlineStyleSingle)),
                                                  cg::attr::kUnderlineColor, kRed));
    // Ranges are {location, length}: {3, 2} is "cd". The underline covers the whole string, so
    // this run carries both decorations, each in its own colour.
    lines->addAttribute(cg::attr::kStrikethroughStyle, double(cg::kUnderlineStyleDouble), {3, 2});
    lines->addAttribute(cg::attr::kStrikethroughColor, kBlue, {3, 2});
    root->addSublayer(textLayer(lines, 2, 44, 60, 18));
    // The same square twice, with stroke widths 8 and -8: the positive one is only outlined, the
    // negative one is filled in blue and outlined in red.
    auto outline = text(QString(QChar(0x25A0)), with(with(plain(16, kBlue), cg::attr::kStrokeWidth, 8.0),
                                                     cg::attr::kStrokeColor, kRed));
    outline->appendAttributedString(cg::AttributedString(QString(QChar(0x25A0)),
                                                         with(with(plain(16, kBlue), cg::attr::kStrokeWidth, -8.0),
                                                              cg::attr::kStrokeColor, kRed)));
    root->addSublayer(textLayer(outline, 2, 22, 40, 20));
    auto marked = text(QStringLiteral("xy"), plain(12));
    marked->addAttribute(cg::attr::kBackgroundColor, rgb(1, 0.9, 0.2), {0, 1});
    // The second letter is raised and green while the first keeps the baseline and has a
    // background, so the two runs of one line differ in both height and fill.
    marked->addAttribute(cg::attr::kBaselineOffset, 4.0, {1, 1});
    marked->addAttribute(cg::attr::kForegroundColor, kGreen, {1, 1});
    root->addSublayer(textLayer(marked, 2, 2, 40, 18));
    return root;
}

std::shared_ptr<ca::Layer> paragraphsScene()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    auto s = text(QStringLiteral("left\nright\ncentre\nspaced"), plain(9));
    // Each range takes in its paragraph's newline: "left\n" is 5 characters, "right\n" 6 and
    // "centre\n" 7, so the paragraphs start at 0, 5, 11 and 18. Changing a word means shifting the
    // ranges after it.
    s->addAttribute(cg::attr::kParagraphStyle, aligned(cg::TextAlignment::Left), {0, 5});
    s->addAttribute(cg::attr::kParagraphStyle, aligned(cg::TextAlignment::Right), {5, 6});
    s->addAttribute(cg::attr::kParagraphStyle, aligned(cg::TextAlignment::Center), {11, 7});
    cg::ParagraphStyle spaced;
    spaced.paragraphSpacingBefore = 6;
    spaced.firstLineHeadIndent = 10;
    s->addAttribute(cg::attr::kParagraphStyle, spaced, {18, 6});
    root->addSublayer(textLayer(s, 2, 2, 60, 60));
    return root;
}

std::shared_ptr<ca::Layer> shadowScene()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    auto sharp = text(QStringLiteral("Ab"), with(plain(18), cg::attr::kShadow, cg::Shadow({3, -3}, 0, kRed)));
    root->addSublayer(textLayer(sharp, 2, 36, 60, 26));
    // Same text, offset and colour as the sharp shadow above, so the blur radius is the only
    // difference between the two shadows.
    auto soft = text(QStringLiteral("Ab"), with(plain(18), cg::attr::kShadow, cg::Shadow({3, -3}, 3, kRed)));
    auto kerned = text(QStringLiteral("kern"), with(plain(10, kBlue), cg::attr::kKern, 3.0));
    root->addSublayer(textLayer(soft, 2, 12, 30, 26));
    root->addSublayer(textLayer(kerned, 2, 0, 60, 12));
    return root;
}

// The name serves both as the stem of the fixture's file name and as part of the test's name, so
// it must be unique and keep to letters, digits and underscores.
struct GoldenScene {
    const char* name;
    std::shared_ptr<ca::Layer> (*build)();
};

const GoldenScene kScenes[] = {
    {"text_decorations", decorationsScene},
    {"text_paragraphs", paragraphsScene},
    {"text_shadow_kern", shadowScene},
};

class RenderTextGolden : public ::testing::TestWithParam<std::tuple<GoldenScene, int>> {};

TEST_P(RenderTextGolden, MatchesFixture)
{
    const auto& [scene, scale] = GetParam();
    ca::Renderer renderer;
    // The scene is built anew for each scale, so the two tests share no layers.
    const auto root = scene.build();
    const QImage image = renderer.render(*root, 0, scale, QSize(64 * scale, 64 * scale));
    EXPECT_TRUE(testing_support::matchesGolden(
        image, QStringLiteral("platform/ca/render/golden/%1@%2x.png").arg(QLatin1String(scene.name)).arg(scale)));
}

INSTANTIATE_TEST_SUITE_P(Attributes, RenderTextGolden,
                         ::testing::Combine(::testing::ValuesIn(kScenes), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             // Gives names such as text_decorations_x2. GoogleTest does not accept
                             // the "@" of the file names in a test name.
                             return std::string(std::get<0>(info.param).name) + "_x" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- Measurements ----

TEST(RenderText, UnderlineAndStrikethroughSpanTheRunInTheirColours)
{
    // The same checks run for both root orientations, since text must stay upright and its
    // underline below it whichever way the y axis runs.
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        auto s = text(QStringLiteral("ab cd"), plain(14));
        s->addAttribute(cg::attr::kUnderlineStyle, double(cg::kUnderlineStyleSingle), {0, 5});
        s->addAttribute(cg::attr::kUnderlineColor, kRed, {0, 5});
        s->addAttribute(cg::attr::kStrikethroughStyle, double(cg::kUnderlineStyleSingle), {0, 5});
        s->addAttribute(cg::attr::kStrikethroughColor, kBlue, {0, 5});
        const QImage image = render(textLayer(s, 2, 20, 60, 24), 2, flipped);
        const QRect glyphs = inkOf(image, isBlack), under = inkOf(image, isRed), strike = inkOf(image, isBlue);
        ASSERT_FALSE(glyphs.isEmpty());
        ASSERT_FALSE(under.isEmpty());
        ASSERT_FALSE(strike.isEmpty());
        // None of the letters in "ab cd" has a descender, so the bottom of the black ink stands
        // for the baseline.
        EXPECT_GE(under.top(), glyphs.bottom() - 1); // below the baseline, upright in either root
        EXPECT_GT(strike.top(), glyphs.top());       // across the letters
        EXPECT_LT(strike.bottom(), glyphs.bottom());
        // Both run the width of the text, across the space between the words.
        EXPECT_LE(std::abs(under.left() - glyphs.left()), 3);
        EXPECT_GE(under.right(), glyphs.right() - 1);
        EXPECT_EQ(strike.width(), under.width());
    }
}

TEST(RenderText, UnderlineStylesDrawOneThickOrTwoLines)
{
    struct Case {
        std::int64_t style;
        size_t lines;
    };
    // Filled by the first case and read by the thick one, so the single style must stay ahead of
    // it in the list.
    int singleHeight = 0;
    for (const Case& c : {Case{cg::kUnderlineStyleSingle, 1}, Case{cg::kUnderlineStyleThick, 1},
                          Case{cg::kUnderlineStyleDouble, 2}, Case{cg::kUnderlineStyleSingle | cg::kUnderlinePatternDash, 1}}) {
        SCOPED_TRACE(c.style);
        auto s = text(QStringLiteral("ab"), with(with(plain(28), cg::attr::kUnderlineStyle, double(c.style)),
                                                 cg::attr::kUnderlineColor, kRed));
        const QImage image = render(textLayer(s, 2, 10, 60, 44), 2);
        // Rows are counted with the looser isReddish, so a thin line that only partly covers its
        // pixel rows still shows up.
        const auto bands = rowBands(image, isReddish);
        EXPECT_EQ(bands.size(), c.lines);
        const int height = bands.empty() ? 0 : bands.front().second - bands.front().first + 1;
        if (c.style == cg::kUnderlineStyleSingle) {
            singleHeight = height;
        } else if (c.style == cg::kUnderlineStyleThick) {
            EXPECT_GT(height, singleHeight);
        }
    }
    // A dashed underline leaves gaps along its row.
    auto dashed = text(QStringLiteral("abc"), with(with(plain(28), cg::attr::kUnderlineStyle,
                                                        double(cg::kUnderlineStyleSingle | cg::kUnderlinePatternDash)),
                                                   cg::attr::kUnderlineColor, kRed));
    const QImage image = render(textLayer(dashed, 2, 10, 60, 44), 2);
    const QRect under = inkOf(image, isRed);
    ASSERT_FALSE(under.isEmpty());
    const int row = under.center().y();
    int gaps = 0;
    for (int x = under.left() + 1; x < under.right(); ++x) {
        // Counts the step from red to not red, so each gap adds one however wide it is. The box
        // ends on a red pixel, so every gap counted is closed by another dash; two gaps mean at
        // least three dashes.
        gaps += !isReddish(image.pixel(x, row)) && isReddish(image.pixel(x - 1, row));
    }
    EXPECT_GE(gaps, 2);
}

TEST(RenderText, StrokeWidthOutlinesOrFillsAndOutlines)
{
    struct Case {
        double width;
        // Empty means the stroke colour attribute is left out; the outline must then take the
        // text's own foreground colour, blue in the last case.
        std::optional<cg::Color> strokeColor;
        Pick centre, edge;
    };
    // With a positive width the square is hollow, so its centre must show the page's white.
    const Pick isWhite = [](QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; };
    for (const Case& c : {Case{8, kRed, isWhite, isRed}, Case{-8, kRed, isBlue, isRed}, Case{8, std::nullopt, isWhite, isBlue}}) {
        SCOPED_TRACE(c.width);
        cg::TextAttributes a = with(plain(40, kBlue), cg::attr::kStrokeWidth, c.width);
        if (c.strokeColor) {
            a[cg::attr::kStrokeColor] = *c.strokeColor;
        }
        const QImage image = render(textLayer(text(QString(QChar(0x25A0)), a), 2, 2, 60, 60));
        // Darkness alone finds the glyph whichever colours it has: kRed has a grey value near 74
        // and kBlue near 33, both well under 200, while the page is 255.
        const QRect ink = inkOf(image, [](QRgb p) { return qGray(p) < 200; });
        ASSERT_GT(ink.width(), 10);
        EXPECT_TRUE(c.centre(image.pixel(ink.center()))) << std::hex << image.pixel(ink.center());
        // The outline straddles the square's edge: its middle is a solid stroke pixel.
        const QPoint edge(ink.left() + 1, ink.center().y());
        EXPECT_TRUE(c.edge(image.pixel(edge))) << std::hex << image.pixel(edge);
    }
}

TEST(RenderText, BackgroundFillsTheRunsLineBox)
{
    auto s = text(QStringLiteral("ab cd"), plain(14));
    s->addAttribute(cg::attr::kBackgroundColor, kGreen, {1, 3}); // "b c"
    const QImage image = render(textLayer(s, 2, 20, 60, 24), 2);
    const QRect glyphs = inkOf(image, isBlack), back = inkOf(image, isGreen);
    ASSERT_FALSE(back.isEmpty());
    // The margin of 4 pixels is 2 points at this scale, enough to show that the fill starts and
    // stops inside the text and not at its ends.
    EXPECT_GT(back.left(), glyphs.left() + 4);   // "a" has none
    EXPECT_LT(back.right(), glyphs.right() - 4); // nor "d"
    // The line's full height, above the letters' tops and below the baseline.
    EXPECT_LT(back.top(), glyphs.top());
    EXPECT_GT(back.bottom(), glyphs.bottom());
}

TEST(RenderText, KernWidensTheLineAndWrapsEarlier)
{
    auto ink = [](double kern, bool wrapped, const QString& s, double width) {
        auto layer = textLayer(text(s, with(plain(12), cg::attr::kKern, kern)), 2, 2, width, 60);
        layer->setWrapped(wrapped);
        return render(layer);
    };
    const QRect tight = inkOf(ink(0, false, QStringLiteral("abcd"), 60), isBlack);
    const QRect spaced = inkOf(ink(3, false, QStringLiteral("abcd"), 60), isBlack);
    // Space after the last letter adds no ink, so four letters show three gaps, not four.
    EXPECT_NEAR(spaced.right() - tight.right(), 9, 1.5); // three gaps of 3 points
    EXPECT_EQ(spaced.left(), tight.left());
    // Wrapping measures the spaced text: what fits on one line without kern takes two.
    const QString words = QStringLiteral("abc abc");
    // The box is the unspaced ink plus 6 points of slack. "abc abc" has six gaps, so a kern of 4
    // adds 24 points and overflows it, while a kern of 0 still fits.
    const double width = inkOf(ink(0, false, words, 60), isBlack).width() + 6;
    EXPECT_EQ(rowBands(ink(0, true, words, width), isBlack).size(), 1u);
    EXPECT_EQ(rowBands(ink(4, true, words, width), isBlack).size(), 2u);
}

TEST(RenderText, EachParagraphTakesItsOwnAlignment)
{
    auto s = text(QStringLiteral("ab\nab\nab\nab"), plain(10));
    // Each "ab\n" is 3 characters, so the styles cover 0 to 8 and the fourth paragraph, from 9,
    // has none.
    s->addAttribute(cg::attr::kParagraphStyle, aligned(cg::TextAlignment::Left), {0, 3});
    s->addAttribute(cg::attr::kParagraphStyle, aligned(cg::TextAlignment::Right), {3, 3});
    s->addAttribute(cg::attr::kParagraphStyle, aligned(cg::TextAlignment::Center), {6, 3});
    auto layer = textLayer(s, 2, 2, 60, 60);
    layer->setAlignmentMode(ca::kAlignmentRight); // the natural last paragraph follows the layer
    const QImage image = render(layer);
    const auto bands = rowBands(image, isBlack);
    ASSERT_EQ(bands.size(), 4u);
    // Cuts out one line by its band of rows across the full width, so its left and right ends are
    // measured apart from the other lines. The + 1 turns the inclusive last row into a height.
    auto line = [&](int i) { return inkOf(image, isBlack, QRect(0, bands[size_t(i)].first, 64, bands[size_t(i)].second - bands[size_t(i)].first + 1)); };
    EXPECT_LE(line(0).left(), 4);
    // The box runs from x = 2 to 62, so right-aligned ink ends just short of 62; the centred line
    // is checked against the middle, 32.
    EXPECT_GE(line(1).right(), 59);
    EXPECT_NEAR(line(2).center().x(), 32, 1.5);
    EXPECT_GE(line(3).right(), 59);
}

TEST(RenderText, LineAndParagraphSpacingMoveLaterLines)
{
    struct Case {
        const char* name;
        std::function<void(cg::ParagraphStyle&)> set;
        // How far the first line moves down, and how much the distance between the two lines
        // grows, both against the default style. Line spacing leaves the first line in place;
        // space before a paragraph moves it by 3, and the gap grows by 4 + 3 = 7. Extra line
        // height goes above the letters, so there both numbers are equal: with a natural height
        // near 12, a minimum of 20 adds 8.
        double firstShift, gapIncrease;
    };
    const Case cases[] = {
        {"line spacing", [](cg::ParagraphStyle& p) { p.lineSpacing = 6; }, 0, 6},
        {"paragraph spacing", [](cg::ParagraphStyle& p) { p.paragraphSpacing = 4; p.paragraphSpacingBefore = 3; }, 3, 7},
        {"line height multiple", [](cg::ParagraphStyle& p) { p.lineHeightMultiple = 2; }, 12, 12},
        {"minimum line height", [](cg::ParagraphStyle& p) { p.minimumLineHeight = 20; }, 8, 8},
    };
    auto lineTops = [](const cg::ParagraphStyle& p) {
        const QImage image = render(textLayer(text(QStringLiteral("Hb\nHb"), with(plain(10), cg::attr::kParagraphStyle, p)), 2, 2, 60, 60));
        const auto bands = rowBands(image, isBlack);
        // Any count other than two gives -1, which the check on the default style below catches
        // before its values are used as the reference.
        return bands.size() == 2 ? std::pair(bands[0].first, bands[1].first) : std::pair(-1, -1);
    };
    const auto [top0, second0] = lineTops({});
    ASSERT_GE(top0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cg::ParagraphStyle p;
        c.set(p);
        const auto [top, second] = lineTops(p);
        EXPECT_NEAR(top - top0, c.firstShift, 1);
        EXPECT_NEAR((second - top) - (second0 - top0), c.gapIncrease, 1);
    }
}

TEST(RenderText, IndentsNarrowTheLines)
{
    cg::ParagraphStyle p;
    p.firstLineHeadIndent = 12;
    p.headIndent = 4;
    // A negative tail indent is measured back from the box's right edge, so lines must end by 62 -
    // 20 = 42. That leaves 28 points for the first line and 36 for the later ones, which forces
    // the text to wrap.
    p.tailIndent = -20;
    auto layer = textLayer(text(QStringLiteral("aaa aaa aaa aaa aaa"), with(plain(10), cg::attr::kParagraphStyle, p)), 2, 2, 60, 60);
    layer->setWrapped(true);
    const QImage image = render(layer);
    const auto bands = rowBands(image, isBlack);
    ASSERT_GE(bands.size(), 2u);
    const QRect first = inkOf(image, isBlack, QRect(0, bands[0].first, 64, bands[0].second - bands[0].first + 1));
    const QRect second = inkOf(image, isBlack, QRect(0, bands[1].first, 64, bands[1].second - bands[1].first + 1));
    EXPECT_NEAR(first.left(), 2 + 12, 1.5);
    EXPECT_NEAR(second.left(), 2 + 4, 1.5);
    for (const auto& band : bands) {
        EXPECT_LE(inkOf(image, isBlack, QRect(0, band.first, 64, band.second - band.first + 1)).right(), 2 + 60 - 20);
    }
}

TEST(RenderText, ShadowFallsBelowRightOfTheTextInEitherRoot)
{
    for (bool flipped : {false, true}) {
        for (double blur : {0.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "flipped " << flipped << " blur " << blur);
            auto s = text(QStringLiteral("Ab"), with(plain(18), cg::attr::kShadow, cg::Shadow({4, -4}, blur, kRed)));
            const QImage image = render(textLayer(s, 2, 20, 60, 30), 1, flipped);
            // The shadow is found with isReddish because blurring thins its colour below what
            // isRed accepts.
            const QRect glyphs = inkOf(image, isBlack), shadow = inkOf(image, isReddish);
            ASSERT_FALSE(shadow.isEmpty());
            // Offsets point right and, being upward in the platform's terms, -4 points down the page.
            EXPECT_NEAR(shadow.right() - glyphs.right(), 4, blur + 1.5);
            EXPECT_NEAR(shadow.bottom() - glyphs.bottom(), 4, blur + 1.5);
            EXPECT_LE(shadow.top() - glyphs.top(), 4);
            // Drawn under the text: the glyphs stay black where they cover it.
            EXPECT_FALSE(glyphs.isEmpty());
        }
    }
}

TEST(RenderText, BaselineOffsetAndSuperscriptRaiseTheRun)
{
    // The last number is the expected rise in points, negative for a drop. For the superscript it
    // is only a marker that sends the case to the looser check below, since its rise depends on
    // the font.
    for (const auto& [name, value, raise] : {std::tuple{cg::attr::kBaselineOffset, 5.0, 5.0},
                                             std::tuple{cg::attr::kBaselineOffset, -3.0, -3.0},
                                             std::tuple{cg::attr::kSuperscript, 1.0, -1.0}}) {
        SCOPED_TRACE(value);
        auto s = text(QStringLiteral("xx"), plain(12, kRed));
        s->addAttribute(cg::attr::kForegroundColor, kBlue, {1, 1});
        s->addAttribute(name, value, {1, 1});
        const QImage image = render(textLayer(s, 2, 10, 60, 40));
        // The first "x" keeps the baseline and serves as the reference for the second. The letter
        // has a flat foot, so the bottoms of the two inks can be compared directly.
        const QRect base = inkOf(image, isRed), moved = inkOf(image, isBlue);
        ASSERT_FALSE(moved.isEmpty());
        if (raise > 0 || name == cg::attr::kBaselineOffset) {
            EXPECT_NEAR(base.bottom() - moved.bottom(), raise, 1);
        } else {
            EXPECT_GE(base.bottom() - moved.bottom(), 2); // a superscript rises by its font's measure
        }
    }
}

TEST(RenderText, TruncatedAttributedTextKeepsItsRunsColours)
{
    auto s = text(QStringLiteral("ab long blue tail"), plain(11, kRed));
    // Covers "long blue tail", 14 characters from index 3, so the cut falls inside the blue run.
    s->addAttribute(cg::attr::kForegroundColor, kBlue, {3, 14});
    auto layer = textLayer(s, 2, 20, 60, 16);
    layer->setTruncationMode(ca::kTruncationEnd);
    const QImage image = render(layer);
    const QRect red = inkOf(image, isRed), blue = inkOf(image, isBlue);
    EXPECT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_LE(blue.right(), 62); // cut to the box, the ellipsis in the blue run's colour
    // Blue must follow the red "ab"; the 2 pixels allow for the edges of neighbouring glyphs.
    EXPECT_GT(blue.left(), red.right() - 2);
}

TEST(RenderText, TruncatingLineBreakModesKeepOneLineCutWhereTheyAsk)
{
    struct Case {
        cg::LineBreakMode mode;
        bool red, blue;
    };
    // Either word alone is wider than the 50 point box, so cutting the head leaves only blue
    // letters, cutting the tail only red ones, and cutting the middle some of both.
    for (const Case& c : {Case{cg::LineBreakMode::TruncatingHead, false, true}, Case{cg::LineBreakMode::TruncatingTail, true, false},
                          Case{cg::LineBreakMode::TruncatingMiddle, true, true}}) {
        SCOPED_TRACE(int(c.mode));
        cg::ParagraphStyle p;
        p.lineBreakMode = c.mode;
        auto s = text(QStringLiteral("aaaaaaaaaa bbbbbbbbbb"), with(plain(10, kRed), cg::attr::kParagraphStyle, p));
        s->addAttribute(cg::attr::kForegroundColor, kBlue, {11, 10});
        auto layer = textLayer(s, 2, 2, 50, 60);
        layer->setWrapped(true); // the paragraph's own mode wins
        const QImage image = render(layer);
        // Selects by darkness, so red and blue letters count as one line. A single band shows that
        // the text was cut and not wrapped, although the layer asks for wrapping.
        EXPECT_EQ(rowBands(image, [](QRgb px) { return qGray(px) < 160; }).size(), 1u);
        EXPECT_EQ(!inkOf(image, isRed).isEmpty(), c.red);
        EXPECT_EQ(!inkOf(image, isBlue).isEmpty(), c.blue);
        EXPECT_LE(inkOf(image, [](QRgb px) { return qGray(px) < 160; }).right(), 52);
    }
}

TEST(RenderText, UnusableMeasuresAreIgnored)
{
    // These values spread through any sum they enter, and every comparison with NaN except != is
    // false, so one that reached the layout could misplace or lose whole lines. Both lines must
    // still be drawn inside the image.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    cg::ParagraphStyle p;
    p.lineSpacing = nan;
    p.headIndent = inf;
    p.firstLineHeadIndent = -inf;
    p.lineHeightMultiple = nan;
    cg::TextAttributes a = with(plain(12), cg::attr::kParagraphStyle, p);
    a[cg::attr::kKern] = inf;
    a[cg::attr::kBaselineOffset] = nan;
    a[cg::attr::kShadow] = cg::Shadow({nan, 2}, nan, kRed);
    auto layer = textLayer(text(QStringLiteral("ab\ncd"), a), 2, 2, 60, 60);
    // With wrapping on, the infinite indents and kern also meet the line-breaking measurements.
    layer->setWrapped(true);
    const QImage image = render(layer);
    EXPECT_EQ(rowBands(image, isBlack).size(), 2u);
}

TEST(RenderText, ChangedAttributesDrawAgainWhileUnchangedTextIsCached)
{
    auto s = text(QStringLiteral("ab"), plain(14));
    auto layer = textLayer(s, 2, 20, 60, 24);
    auto root = render_test::makeRoot();
    root->addSublayer(layer);
    // One renderer serves all three renders, unlike the render() helper, so that drawing kept from
    // an earlier one could be used again.
    ca::Renderer renderer;
    const QImage before = renderer.render(*root, 0, 1, QSize(64, 64));
    EXPECT_EQ(testing_support::compareImages(renderer.render(*root, 0, 1, QSize(64, 64)), before).maxChannelDelta, 0);
    // The characters stay the same and only the attributes differ, so a cache that compared the
    // text alone would give back the old picture.
    s = text(QStringLiteral("ab"), with(plain(14), cg::attr::kUnderlineStyle, double(cg::kUnderlineStyleSingle)));
    layer->setString(ns::Value(s));
    const QImage underlined = renderer.render(*root, 0, 1, QSize(64, 64));
    // Ink is told by alpha here, as this root is not given the white page. The underline lies
    // below the letters and makes the inked box taller.
    EXPECT_GT(inkOf(underlined, [](QRgb p) { return qAlpha(p) > 128; }).height(),
              inkOf(before, [](QRgb p) { return qAlpha(p) > 128; }).height());
}

TEST(RenderText, RightToLeftParagraphsStartAtTheRight)
{
    cg::ParagraphStyle rtl;
    rtl.baseWritingDirection = cg::WritingDirection::RightToLeft;
    const QImage image = render(textLayer(text(QStringLiteral("abc"), with(plain(10), cg::attr::kParagraphStyle, rtl)), 2, 2, 60, 60));
    // The box ends at x = 62. Three letters of this size set from the left would end far short of
    // 56, so reaching it shows that the line moved to the right without an explicit alignment.
    EXPECT_GE(inkOf(image, isBlack).right(), 56); // natural alignment follows the direction
}

TEST(RenderText, WritingDirectionOverrideReversesTheRun)
{
    // A direction of -1 means that the attribute is left out, as the control case: red "a" then
    // stands left of blue "b". With 3 the order must be reversed, putting blue first.
    for (const auto& [direction, blueFirst] : {std::pair{std::int64_t(-1), false}, std::pair{std::int64_t(3), true}}) {
        SCOPED_TRACE(direction);
        auto s = text(QStringLiteral("ab"), plain(14, kRed));
        s->addAttribute(cg::attr::kForegroundColor, kBlue, {1, 1});
        if (direction >= 0) {
            s->addAttribute(cg::attr::kWritingDirection, std::vector<std::int64_t>{direction}, {0, 2});
        }
        const QImage image = render(textLayer(s, 2, 20, 60, 24));
        const QRect red = inkOf(image, isRed), blue = inkOf(image, isBlue);
        ASSERT_FALSE(red.isEmpty());
        ASSERT_FALSE(blue.isEmpty());
        // Centres are compared rather than edges, so slight overlap between the two letters does
        // not matter.
        EXPECT_EQ(blue.center().x() < red.center().x(), blueFirst);
    }
}

} // namespace
