/*
 * Checks fonts, attributed strings, line layout and text drawing against DejaVu Sans, whose file
 * is registered with the font code before the fixture's tests run. Strings built with that font go
 * through a layout or a bounding rectangle, and the results are compared with the font's own
 * metrics, so that measuring and layout have to agree with each other. The drawing tests render
 * into small bitmaps and count pixels of a given colour inside rectangles worked out from the same
 * metrics. Font registration is shared by the whole process, so what one test adds can already be
 * there when another looks.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/TextLayout.h"

using namespace cg;

namespace {

// The file must be at this path: the fixture's set-up and the later-added-family test both assert
// that it loads.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class Text : public ::testing::Test {
protected:
    // Runs once, before the fixture's first test. The helper below dereferences the look-up's
    // result without checking it, so it relies on this registration.
    static void SetUpTestSuite() { ASSERT_FALSE(Font::addFontFile(kDejaVu).isEmpty()); }
    static Font dejaVu(double size) { return *Font::fontWithName("DejaVu Sans", size); }
    // Gives the whole string one font attribute and nothing else, so a test can compare its layout
    // with `dejaVu(size)` of the same size.
    static AttributedString text(const QString& s, double size = 20) {
        return AttributedString(s, {{attr::kFont, dejaVu(size)}});
    }
};

// Counts the pixels of `area` that pass `test`. QRect's bottom() and right() are the last row and
// column inside it, hence the `<=`: QRect(0, 30, 100, 30) covers rows 30 to 59. The test is a
// plain function pointer, so only lambdas without captures can be passed.
int countColoured(const QImage& img, const QRect& area, bool (*test)(const QColor&)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(img.pixelColor(x, y));
    return n;
}

} // namespace

TEST_F(Text, FontNamesAreKeptAndResolved) {
    const Font bold = *Font::fontWithName("DejaVuSans-Bold", 12);
    EXPECT_EQ(bold.fontName(), "DejaVuSans-Bold");
    EXPECT_EQ(bold.familyName(), "DejaVu Sans");
    EXPECT_TRUE(bold.isInstalled());
    EXPECT_EQ(bold.toQFont().weight(), QFont::Bold);

    // The size 0 asked for here comes out as 12 points, which is checked below.
    const Font helvetica = *Font::fontWithName("Helvetica", 0);
    EXPECT_EQ(helvetica.fontName(), "Helvetica");  // never replaced by the substitute's name
    // Whether Helvetica is there depends on the machine. Without it the family is read from the
    // requested name, with "-Bold" split off and still turned into a weight, and the raw font must
    // be usable all the same.
    if (!helvetica.isInstalled()) {
        EXPECT_EQ(helvetica.familyName(), "Helvetica");
        EXPECT_EQ(Font::fontWithName("Helvetica-Bold", 12)->familyName(), "Helvetica");
        EXPECT_EQ(Font::fontWithName("Helvetica-Bold", 12)->toQFont().weight(), QFont::Bold);
    }
    EXPECT_EQ(helvetica.pointSize(), 12);
    EXPECT_TRUE(helvetica.rawFont().isValid());
    // A name of nothing but blanks gives no font at all, unlike an unknown name, which gives one
    // that is not installed.
    EXPECT_FALSE(Font::fontWithName("  ", 12));

    EXPECT_EQ(bold.withSize(30).pointSize(), 30);
    EXPECT_EQ(bold.copy(), bold);
    EXPECT_FALSE(bold == bold.withSize(30));
    EXPECT_EQ(bold.copy().hash(), bold.hash());
}

// Every installed family is found by its name written without blanks in any case, as the
// first family of the font database's listing that has that name.
TEST_F(Text, FamiliesAreFoundAsTheFontDatabaseListsThem) {
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    // The form in which two names count as the same: "DejaVu Sans" and "DEJAVUSANS" both become
    // "dejavusans".
    const auto squeezed = [](const QString& s) { return QString(s).remove(QLatin1Char(' ')).toLower(); };
    for (const QString& family : families) {
        QString listed;
        // Two listed families may differ only in blanks or case, so the expected answer is the
        // first of them and not necessarily `family` itself. The loop always finds one, since
        // `family` is in the list too.
        for (const QString& f : families)
            if (squeezed(f) == squeezed(family)) {
                listed = f;
                break;
            }
        for (const QString& written : {family, QString(family).remove(QLatin1Char(' ')).toUpper(), squeezed(family)}) {
            const std::optional<Font> font = Font::fontWithName(written, 12);
            ASSERT_TRUE(font) << written.toStdString();
            EXPECT_TRUE(font->isInstalled()) << written.toStdString();
            EXPECT_EQ(font->familyName(), listed) << written.toStdString();
        }
    }
    EXPECT_FALSE(Font::fontWithName("No Such Family", 12)->isInstalled());
}

// A font file added while the application runs is found at once, also by a look-up that
// came before it.
TEST(FontFiles, AFamilyAddedLaterIsFound) {
    // This look-up has to come before the file is added, so that a result remembered from it would
    // show up as a failure below. Its answer is only reported, not asserted: the font may be
    // installed on the system or already added by the fixture's set-up.
    const bool before = Font::fontWithName("DejaVuSans", 12)->isInstalled();
    ASSERT_FALSE(Font::addFontFile(kDejaVu).isEmpty());
    EXPECT_TRUE(Font::fontWithName("DejaVuSans", 12)->isInstalled()) << "installed before: " << before;
    EXPECT_EQ(Font::fontWithName("dejavusans", 12)->familyName(), "DejaVu Sans");
}

TEST_F(Text, FamilyMembersAndSystemWeights) {
    const auto members = Font::availableMembersOfFontFamily("DejaVu Sans");
    // Members are searched for, not compared by position, so the order of the listing is free.
    EXPECT_NE(std::find(members.begin(), members.end(), FontMember{"DejaVuSans", "Book"}), members.end());
    EXPECT_NE(std::find(members.begin(), members.end(), FontMember{"DejaVuSans-Bold", "Bold"}), members.end());
    EXPECT_TRUE(Font::availableMembersOfFontFamily("No Such Family").empty());
    EXPECT_EQ(Font::fontWithFamily("DejaVu Sans", "Bold", 10)->fontName(), "DejaVuSans-Bold");
    // A style the family lacks, or none, gives its regular face, whatever member is listed first.
    EXPECT_EQ(Font::fontWithFamily("DejaVu Sans", "Wide Unknown", 10)->fontName(), "DejaVuSans");
    EXPECT_EQ(Font::fontWithFamily("DejaVu Sans", QString(), 10)->fontName(), "DejaVuSans");
    EXPECT_FALSE(Font::fontWithFamily("No Such Family", "Bold", 10));

    // The order matters: the loop requires each weight's QFont value to be strictly greater than
    // the one before, so two names sharing a value would fail.
    const char* names[] = {"UltraLight", "Thin", "Light", "Regular", "Medium", "Semibold", "Bold", "Heavy", "Black"};
    int lastWeight = 0;
    for (const char* name : names) {
        // Names are read in lower case but given back in the capitalised form listed above.
        const auto weight = Font::weightFromName(QString(name).toLower());
        ASSERT_TRUE(weight) << name;
        EXPECT_EQ(Font::nameOfWeight(*weight), name);
        const Font system = Font::systemFontOfSize(13, *weight);
        EXPECT_TRUE(system.isSystemFont());
        EXPECT_GT(system.toQFont().weight(), lastWeight) << name;  // lightest first
        lastWeight = system.toQFont().weight();
    }
    // The whole name must be a weight; a weight followed by another word is refused.
    EXPECT_FALSE(Font::weightFromName("Bold Italic"));
    const Font heavy = Font::systemFontOfSize(15, FontWeight::Heavy);
    EXPECT_EQ(*Font::fontWithName(heavy.fontName(), heavy.pointSize()), heavy);  // survives by name
    EXPECT_EQ(Font::systemFontOfSize(13).familyName(), Font::systemFontOfSize(13, FontWeight::Bold).familyName());
}

TEST_F(Text, MetricsOfDejaVuSans) {
    const Font f = dejaVu(2048);  // one unit per font design unit
    EXPECT_NEAR(f.ascender(), 1901, 2);
    EXPECT_NEAR(f.descender(), -483, 2);
    EXPECT_NEAR(f.xHeight(), 1120, 40);
    EXPECT_LT(f.underlinePosition(), 0);
    EXPECT_GT(f.underlineThickness(), 0);
    EXPECT_NEAR(f.defaultLineHeight(), f.ascender() - f.descender() + f.leading(), 1e-9);

    const Font small = dejaVu(12);
    // Metrics scale linearly with the size: an x-height of 1120 at 2048 points is about 6.56 at
    // 12.
    EXPECT_NEAR(small.xHeight(), f.xHeight() * 12 / 2048, 0.05);
    const auto glyphs = small.glyphsForString("o");
    ASSERT_EQ(glyphs.size(), 1u);
    const BezierPath o = small.pathForGlyph(glyphs[0]);
    EXPECT_FALSE(o.isEmpty());
    const Rect box = o.bounds();
    EXPECT_GT(box.origin.y, -0.5);  // sits on the baseline, y up
    EXPECT_NEAR(rectGetMaxY(box), small.xHeight(), 0.4);

    BezierPath p;
    // The current point is where the glyph's origin goes, so the outline's coordinates are offset
    // by 100 and 50.
    p.moveToPoint({100, 50});
    ASSERT_TRUE(p.appendBezierPathWithGlyph(glyphs[0], small));
    Point pts[3];
    p.elementAtIndex(1, pts);  // the outline's first point, moved to the current point
    EXPECT_GT(pts[0].x, 100);
    EXPECT_GT(pts[0].y, 49.5);
}

TEST_F(Text, AttributeRuns) {
    AttributedString s("Hello world", {{attr::kFont, dejaVu(12)}});
    // A Range is a start and a length. The colour covers characters 6 to 10 and the underline 3 to
    // 7, so the attributes change at 3, 6 and 8, which makes four runs.
    s.addAttribute(attr::kForegroundColor, Color::redColor(), Range{6, 5});
    s.addAttribute(attr::kUnderlineStyle, double(kUnderlineStyleSingle), Range{3, 5});
    ASSERT_EQ(s.runs().size(), 4u);  // "Hel" "lo " "wo" "rld"
    Range effective;
    const auto color = s.attribute(attr::kForegroundColor, 7, &effective);
    ASSERT_TRUE(color);
    EXPECT_EQ(std::get<Color>(*color), Color::redColor());
    EXPECT_EQ(effective, (Range{6, 5}));  // the colour holds across two runs
    // Asking for all attributes gives the extent of the single run, here "lo ", whereas asking for
    // one attribute joins neighbouring runs that share its value.
    s.attributesAtIndex(4, &effective);
    EXPECT_EQ(effective, (Range{3, 3}));
    EXPECT_FALSE(s.attribute(attr::kForegroundColor, 2));

    // The range reaches past the eleven characters and is cut to them. With the underline gone,
    // equal neighbours merge again, leaving "Hello " and the coloured "world".
    s.removeAttribute(attr::kUnderlineStyle, Range{0, 100});
    EXPECT_EQ(s.runs().size(), 2u);

    s.replaceCharactersInRange(Range{6, 5}, "there!");
    EXPECT_EQ(s.string(), "Hello there!");
    EXPECT_TRUE(s.attribute(attr::kForegroundColor, 11));  // new text takes the replaced attributes
    // An empty range inserts. The new first character takes no colour, and the coloured run
    // "there!" moves from 6 to 7.
    s.replaceCharactersInRange(Range{0, 0}, ">");
    EXPECT_FALSE(s.attribute(attr::kForegroundColor, 0));
    EXPECT_EQ(s.runs().back().range, (Range{7, 6}));

    const AttributedString sub = s.attributedSubstringFromRange(Range{4, 100});
    EXPECT_EQ(sub.string(), "lo there!");
    EXPECT_EQ(sub.runs().size(), 2u);
    AttributedString joined = sub.copy();
    // The added text carries the same attributes as the last run, so it extends that run instead
    // of starting a third.
    joined.appendAttributedString(AttributedString("?", sub.runs().back().attributes));
    EXPECT_EQ(joined.runs().size(), 2u);
    EXPECT_EQ(sub.copy(), sub);
    EXPECT_EQ(sub.copy().hash(), sub.hash());
    EXPECT_FALSE(joined == sub);
}

TEST_F(Text, SingleLineMeasurement) {
    const AttributedString s = text("Hello");
    const Font f = dejaVu(20);
    // The last argument is the container's padding. At 0 the first glyph starts at x = 0, and
    // widths can be compared directly with the string's own measurement.
    TextLayout layout(s, {TextLayout::kUnlimited, TextLayout::kUnlimited}, 0);
    ASSERT_EQ(layout.numberOfGlyphs(), 5);
    EXPECT_EQ(layout.numberOfLines(), 1);
    double x = -1;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(layout.characterIndexForGlyphAtIndex(i), std::uint64_t(i));
        const Point at = layout.locationForGlyphAtIndex(i);
        EXPECT_GT(at.x, x);
        x = at.x;
        EXPECT_NEAR(at.y, f.ascender(), 0.01);  // baseline below the fragment's top
    }
    EXPECT_EQ(layout.locationForGlyphAtIndex(0).x, 0);
    // A width and height of 0 mean no limit here. With this option the rectangle starts at the top
    // of the line; without it, as further down, its origin is measured from the baseline and so
    // has a negative y.
    const Rect r = s.boundingRectWithSize({0, 0}, kStringDrawingUsesLineFragmentOrigin);
    EXPECT_EQ(r.origin, (Point{0, 0}));
    EXPECT_NEAR(r.size.height, f.defaultLineHeight(), 0.01);
    // The width ends at the last glyph's advance.
    const double last = layout.locationForGlyphAtIndex(4).x + f.advancementForGlyph(layout.glyphAtIndex(4));
    EXPECT_NEAR(r.size.width, last, 0.01);
    EXPECT_GT(r.size.width, 40);
    EXPECT_LT(r.size.width, 70);
    // This offset is measured up from the bottom of the fragment, so it is the descent, made
    // positive, plus the leading.
    EXPECT_NEAR(layout.baselineOffsetForGlyphAtIndex(0), -f.descender() + f.leading(), 0.01);
    EXPECT_EQ(s.size(), r.size);
    const Rect baseline = s.boundingRectWithSize({0, 0}, 0);
    EXPECT_NEAR(baseline.origin.y, f.descender() - f.leading(), 0.01);

    AttributedString kerned = s.copy();
    kerned.addAttribute(attr::kKern, 2.0, Range{0, 5});
    // Five characters with 2 points each add 10. The tolerance also accepts 8, the width without
    // the kern after the last glyph.
    EXPECT_NEAR(kerned.size().width, r.size.width + 2 * 5, 2.01);
    EXPECT_FALSE(layout.isValidGlyphIndex(5));
    EXPECT_EQ(layout.characterIndexForGlyphAtIndex(9), kNotFound);
}

TEST_F(Text, WrappingLineFragmentsAndGlyphRanges) {
    const AttributedString s = text("Hello world again and again", 20);
    TextLayout layout(s, {120, 1000});
    ASSERT_GT(layout.numberOfLines(), 2);
    Range firstLine;
    const Rect first = layout.lineFragmentRectForGlyphAtIndex(0, &firstLine);
    EXPECT_EQ(first.origin, (Point{0, 0}));
    EXPECT_EQ(first.size.width, 120);
    EXPECT_EQ(layout.locationForGlyphAtIndex(0).x, 5);  // the container's padding
    // The first glyph after the first line. It exists because more than two lines were asserted
    // above.
    const int next = int(rangeMax(firstLine));
    EXPECT_EQ(layout.lineFragmentRectForGlyphAtIndex(next).origin.y, first.size.height);
    EXPECT_LE(layout.lineFragmentUsedRectForGlyphAtIndex(0).size.width, 120);
    // A rectangle one point high touches only the first line, yet the answer is all of that line's
    // glyphs.
    EXPECT_EQ(layout.glyphRangeForBoundingRect(makeRect(0, 0, 120, 1)), firstLine);
    EXPECT_EQ(layout.glyphRangeForBoundingRect(makeRect(0, 0, 1e6, 1e6)), (Range{0, std::uint64_t(layout.numberOfGlyphs())}));
    EXPECT_EQ(layout.characterRangeForGlyphRange(firstLine), (Range{0, firstLine.length + 0}));
    EXPECT_EQ(layout.glyphRangeForCharacterRange(Range{6, 5}), (Range{6, 5}));  // spaces are glyphs too

    // A short container holds only the lines that fit.
    TextLayout shortBox(s, {120, first.size.height * 1.5});
    EXPECT_EQ(shortBox.glyphRangeForBoundingRect(makeRect(0, 0, 1e6, 1e6)), firstLine);

    // Clipping never wraps.
    AttributedString clipped = s.copy();
    ParagraphStyle style;
    style.lineBreakMode = LineBreakMode::Clipping;
    clipped.addAttribute(attr::kParagraphStyle, style, Range{0, clipped.length()});
    EXPECT_EQ(TextLayout(clipped, {120, 1000}).numberOfLines(), 1);

    const Rect wrapped = s.boundingRectWithSize({120, 0}, kStringDrawingUsesLineFragmentOrigin);
    // Measuring a string uses no padding, so the layout it is compared with has none either; the
    // default 5 points would narrow the lines and could wrap them elsewhere.
    const TextLayout unpadded(s, {120, 1000}, 0);
    EXPECT_NEAR(wrapped.size.height, unpadded.numberOfLines() * first.size.height, 0.01);
    EXPECT_LE(wrapped.size.width, 120);

    const AttributedString twoParagraphs = text("A\nB");
    TextLayout two(twoParagraphs, {1000, 1000});
    EXPECT_EQ(two.numberOfLines(), 2);
    EXPECT_EQ(two.numberOfGlyphs(), 3);  // the line break has an empty glyph of its own
    EXPECT_EQ(two.characterIndexForGlyphAtIndex(2), 2u);
}

TEST_F(Text, GlyphOutlinesAndBounds) {
    const AttributedString s = text("Ho", 40);
    TextLayout layout(s, {1000, 1000}, 0);
    const BezierPath h = layout.pathForGlyphAtIndex(0);
    EXPECT_NEAR(rectGetMaxY(h.bounds()), dejaVu(40).capHeight(), 1.0);
    EXPECT_EQ(layout.fontForGlyphAtIndex(1), dejaVu(40));
    // The rectangle is as high as the line, not as the ink of the two letters.
    const Rect both = layout.boundingRectForGlyphRange(Range{0, 2});
    EXPECT_EQ(both.origin.x, 0);
    EXPECT_NEAR(both.size.height, dejaVu(40).defaultLineHeight(), 0.01);
}

TEST_F(Text, DrawingIsUprightInYUpContexts) {
    AttributedString s = text("HHHH", 20);
    s.addAttribute(attr::kForegroundColor, Color::redColor(), Range{0, 4});
    auto ctx = GraphicsContext::bitmapContext(100, 60);
    s.drawInRect(*ctx, makeRect(0, 0, 100, 60));  // starts at the top
    const QImage img = ctx->makeImage();
    const auto red = [](const QColor& c) { return c.red() > 150 && c.alpha() > 150 && c.green() < 100; };
    // In the image, row 0 is the top. A 20-point line is about 23 points high, so the first 25
    // rows hold the text and those from 30 down stay empty.
    EXPECT_GT(countColoured(img, QRect(0, 0, 100, 25), red), 50);
    EXPECT_EQ(countColoured(img, QRect(0, 30, 100, 30), red), 0);

    // At a point: the text's bottom-left; one glyph drawn alone lands where the full text puts it.
    auto single = GraphicsContext::bitmapContext(100, 60);
    TextLayout layout(s, {1000, 1000}, 0);
    // The point given is the container's top-left corner, which in this y-up context is at the
    // full height of 60.
    layout.drawGlyphsForGlyphRange(*single, Range{1, 1}, {0, 60});
    const QImage one = single->makeImage();
    const double x1 = layout.locationForGlyphAtIndex(1).x;
    // The columns left of the second letter must stay empty: the first letter is not drawn, and
    // the second is not moved into its place.
    EXPECT_EQ(countColoured(one, QRect(0, 0, int(x1) - 1, 60), red), 0);
    EXPECT_GT(countColoured(one, QRect(int(x1), 0, 15, 25), red), 20);

    auto stroked = GraphicsContext::bitmapContext(100, 60);
    AttributedString outline = s.copy();
    outline.addAttribute(attr::kStrokeWidth, 10.0, Range{0, 4});
    outline.addAttribute(attr::kStrokeColor, Color::blueColor(), Range{0, 4});
    // With its bottom at y = 30 in a context 60 high, the line lies in the upper 30 rows of the
    // image. The red foreground colour is still set, so any fill would be counted below.
    outline.drawAtPoint(*stroked, {0, 30});
    const QImage so = stroked->makeImage();
    const auto blue = [](const QColor& c) { return c.blue() > 150 && c.alpha() > 150; };
    EXPECT_GT(countColoured(so, QRect(0, 0, 100, 30), blue), 20);
    EXPECT_EQ(countColoured(so, QRect(0, 0, 100, 30), red), 0);  // positive width: no fill
}

TEST_F(Text, UnderlineAndKernDraw) {
    AttributedString s = text("HH", 20);
    s.addAttribute(attr::kUnderlineStyle, double(kUnderlineStyleSingle), Range{0, 2});
    s.addAttribute(attr::kUnderlineColor, Color::blueColor(), Range{0, 2});
    auto ctx = GraphicsContext::bitmapContext(80, 40, true);  // flipped: y down from the top
    s.drawAtPoint(*ctx, {0, 0});
    const QImage img = ctx->makeImage();
    const Font f = dejaVu(20);
    // The underline position is negative, below the baseline, so subtracting it moves down in this
    // flipped context. The three rows around the result allow for rounding, and the letters above
    // must show none of the underline's blue.
    const int underlineY = int(f.ascender() - f.underlinePosition());
    const auto blue = [](const QColor& c) { return c.blue() > 120 && c.alpha() > 120 && c.red() < 100; };
    EXPECT_GT(countColoured(img, QRect(0, underlineY - 1, 25, 3), blue), 10);
    EXPECT_EQ(countColoured(img, QRect(0, 0, 80, underlineY - 3), blue), 0);

    AttributedString kerned = text("HH", 20);
    // Kerning is space after a character: set on the first letter alone, it moves the second by 10
    // and widens the string by the same amount.
    kerned.addAttribute(attr::kKern, 10.0, Range{0, 1});
    TextLayout plain(text("HH", 20), {1000, 1000}, 0), spaced(kerned, {1000, 1000}, 0);
    EXPECT_NEAR(spaced.locationForGlyphAtIndex(1).x, plain.locationForGlyphAtIndex(1).x + 10, 1e-9);
    EXPECT_NEAR(kerned.size().width, text("HH", 20).size().width + 10, 1e-9);
}

TEST_F(Text, LigaturesCanBeTurnedOff) {
    const AttributedString withLigatures = text("ffi", 20);
    AttributedString without = withLigatures.copy();
    // With ligatures off, each of the three letters must keep a glyph and a character index of its
    // own.
    without.addAttribute(attr::kLigature, 0.0, Range{0, 3});
    const TextLayout on(withLigatures, {1000, 1000}, 0), off(without, {1000, 1000}, 0);
    EXPECT_EQ(off.numberOfGlyphs(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(off.characterIndexForGlyphAtIndex(i), std::uint64_t(i));
    // Where the font joins letters, the joined glyph stands for all of them.
    EXPECT_LE(on.numberOfGlyphs(), 3);
    EXPECT_EQ(on.characterIndexForGlyphAtIndex(0), 0u);
}
