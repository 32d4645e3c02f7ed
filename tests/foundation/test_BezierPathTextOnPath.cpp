/*
 * Checks text laid along a path: glyph outlines, drawing, justification, cached positions, and
 * underline and strikethrough lines. preadjustedTextStorageWithString first loads the text into a
 * layout manager; layoutStringOnPath then reads that manager's layout and reports glyph by glyph
 * to a placement object, which is where Recorder listens. The preparation has to come first,
 * because it is what gives the layout its text. Expected distances come from the font's own
 * advances, plus 5 units of padding before the first glyph.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PathTestShapes.h"
#include "foundation/BezierPathTextLines.h"
#include "foundation/BezierPathTextOnPath.h"
#include "platform/cg/GraphicsContext.h"

using cg::AttributedString;
using namespace BezierPathTextOnPath;
using namespace BezierPathTextLines;
using pathtest::line;
using cg::BezierPath;
using cg::Point;

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The static registers the font file once, on first use, and later calls reuse the result. The
// tests need that file to be installed: if it is missing the expectation fails, and the
// dereference relies on the font being found by name.
cg::Font dejaVu(double size) {
    static const bool added = !cg::Font::addFontFile(QString::fromLatin1(kDejaVu)).isEmpty();
    EXPECT_TRUE(added);
    return *cg::Font::fontWithName(QStringLiteral("DejaVu Sans"), size);
}

// The attributes are taken by value, so adding the font leaves the caller's set alone; a font
// already in extra is replaced.
AttributedString text(const QString& s, double size = 20, cg::TextAttributes extra = {}) {
    extra[cg::attr::kFont] = dejaVu(size);
    return AttributedString(s, extra);
}

double midX(const BezierPath& p) { return cg::rectGetMidX(p.bounds()); }

// Keeps the glyph index and location and ignores the two trailing numbers, so it shows what was
// placed without drawing.
struct Recorder : TextOnPathPlacement {
    std::vector<std::pair<int, Point>> placed;
    void layoutManager(const cg::TextLayout&, int glyph, Point location, double, double) override {
        placed.emplace_back(glyph, location);
    }
};

} // namespace

TEST(BezierPathTextOnPath, GlyphsFollowAStraightPathInOrder) {
    const BezierPath path = line({0, 0}, {200, 0});
    const AttributedString abc = text("abc");
    const std::vector<BezierPath> glyphs = bezierPathsWithGlyphsOnPath(path, abc, 0);
    ASSERT_EQ(glyphs.size(), 3u);
    const cg::Font font = dejaVu(20);
    const std::vector<std::uint32_t> ids = font.glyphsForString("abc");
    // Each glyph path starts with a move to its origin: the origins step by the advances.
    const auto origin = [](const BezierPath& g) {
        Point pts[3];
        g.elementAtIndex(0, pts);
        return pts[0].x;
    };
    EXPECT_NEAR(origin(glyphs[1]) - origin(glyphs[0]), font.advancementForGlyph(ids[0]), 0.5);
    EXPECT_NEAR(origin(glyphs[2]) - origin(glyphs[1]), font.advancementForGlyph(ids[1]), 0.5);
    EXPECT_LT(midX(glyphs[0]), midX(glyphs[1]));
    EXPECT_LT(midX(glyphs[1]), midX(glyphs[2]));
    // The text starts after the line fragment padding, above the path in the flipped frame:
    // the outlines lie at negative y (the canvas flips them).
    EXPECT_NEAR(glyphs[0].bounds().origin.x, 5, 2);
    // The allowance of 0.5 covers round letters, which dip slightly past the baseline.
    EXPECT_LT(cg::rectGetMaxY(glyphs[0].bounds()), 0.5);
    EXPECT_LT(cg::rectGetMinY(glyphs[0].bounds()), -5);

    // The combined path is the glyph paths joined in order, so the element right after the first
    // glyph's last one is the second glyph's opening move.
    const BezierPath all = bezierPathWithTextOnPath(path, abc, 0);
    int total = 0;
    for (const BezierPath& g : glyphs)
        total += g.elementCount();
    EXPECT_EQ(all.elementCount(), total);
    Point a[3], b[3];
    all.elementAtIndex(glyphs[0].elementCount(), a);
    glyphs[1].elementAtIndex(0, b);
    EXPECT_EQ(a[0], b[0]);
}

TEST(BezierPathTextOnPath, TextLongerThanThePathStops) {
    const BezierPath path = line({0, 0}, {60, 0});
    const AttributedString long_ = text("abcdefghijkl");
    const std::vector<BezierPath> glyphs = bezierPathsWithGlyphsOnPath(path, long_, 0);
    EXPECT_GT(glyphs.size(), 0u);
    EXPECT_LT(glyphs.size(), 12u);
    TextOnPathLayoutManager manager;
    preadjustedTextStorageWithString(path, long_, manager);
    Recorder recorder;
    // False reports that the text did not fit. The glyphs placed up to then stay placed, as many
    // as the outline call returned.
    EXPECT_FALSE(layoutStringOnPath(path, *manager.layout(), 0, recorder));
    EXPECT_EQ(recorder.placed.size(), glyphs.size());

    // Degenerate inputs place nothing.
    EXPECT_TRUE(bezierPathsWithGlyphsOnPath(BezierPath(), long_, 0).empty());
    EXPECT_TRUE(bezierPathWithTextOnPath(path, text(""), 0).isEmpty());
}

TEST(BezierPathTextOnPath, GlyphsTurnWithACurvedPath) {
    BezierPath arc;
    arc.appendBezierPathWithArcWithCenter({0, 0}, 100, 180, 0, true);  // over the top, left to right
    const std::vector<BezierPath> glyphs = bezierPathsWithGlyphsOnPath(arc, text("HHHHHHHHHH"), 0);
    ASSERT_EQ(glyphs.size(), 10u);
    // Every glyph sits near the circle, and they march round it.
    for (const BezierPath& g : glyphs) {
        const Point c{midX(g), cg::rectGetMidY(g.bounds())};
        // The text stands on the circle, so a glyph's centre is off it by about half the letter's
        // height, well below 20 at this font size.
        EXPECT_NEAR(std::hypot(c.x, c.y), 100, 20);
    }
    EXPECT_LT(midX(glyphs[0]), midX(glyphs[9]));
}

TEST(BezierPathTextOnPath, JustifiedTextIsKernedToThePath) {
    const BezierPath path = line({0, 0}, {300, 0});
    cg::ParagraphStyle justified;
    justified.alignment = cg::TextAlignment::Justified;
    TextOnPathLayoutManager manager;
    const AttributedString prepared =
        preadjustedTextStorageWithString(path, text("abcd", 20, {{cg::attr::kParagraphStyle, justified}}), manager);
    // Justification is stored in the text as kerning: the spare length is shared out over the gaps
    // between glyphs, three for four letters.
    const std::optional<cg::TextAttributeValue> kern = prepared.attribute(cg::attr::kKern, 0);
    ASSERT_TRUE(kern);
    EXPECT_GT(std::get<double>(*kern), 0);
    // The last glyph now ends near the path's end.
    Recorder recorder;
    EXPECT_TRUE(layoutStringOnPath(path, *manager.layout(), 0, recorder));
    ASSERT_EQ(recorder.placed.size(), 4u);
    // The location is where the last glyph is placed, not its right edge, so it stays short of
    // 300. Without kerning it would be nearer 40.
    EXPECT_GT(recorder.placed.back().second.x, 250);

    // A single glyph has nothing to spread: no kerning, no division by zero.
    const AttributedString one =
        preadjustedTextStorageWithString(path, text("a", 20, {{cg::attr::kParagraphStyle, justified}}), manager);
    EXPECT_FALSE(one.attribute(cg::attr::kKern, 0));
}

TEST(BezierPathTextOnPath, CacheReplaysPositionsUntilThePathChanges) {
    BezierPath path = line({0, 0}, {200, 0});
    TextOnPathCache cache;
    auto context = cg::GraphicsContext::bitmapContext(220, 60, true);
    // The first draw fills the cache with one entry for each glyph and the checksum of the path it
    // was laid out on.
    EXPECT_TRUE(drawTextOnPath(path, *context, text("abc"), 0, nullptr, &cache));
    ASSERT_TRUE(cache.glyphPositions);
    ASSERT_EQ(cache.glyphPositions->size(), 3u);
    EXPECT_NE(cache.checksum, 0u);

    // A replay hands the stored positions over without laying out.
    (*cache.glyphPositions)[0] = RVPathGlyphInfo((*cache.glyphPositions)[0].glyphIndex(), {77, 7}, 0);
    TextOnPathLayoutManager manager;
    preadjustedTextStorageWithString(path, text("abc"), manager);
    Recorder recorder;
    EXPECT_TRUE(layoutStringOnPath(path, *manager.layout(), 0, recorder, &cache));
    // A point at y = 7 cannot come from laying text along y = 0 without an offset, so it proves
    // that the stored list was used.
    EXPECT_EQ(recorder.placed[0].second, (Point{77, 7}));

    // Moving a point empties the cache before drawing.
    Point moved[1] = {{200, 40}};
    // Element 1 is the line, which has a single point. Moving its end from (200, 0) to (200, 40)
    // changes the path's checksum, and that makes the next draw lay the text out afresh.
    path.setAssociatedPoints(moved, 1);
    drawTextOnPath(path, *context, text("abc"), 0, nullptr, &cache);
    EXPECT_NE((*cache.glyphPositions)[0].point(), (Point{77, 7}));
}

TEST(BezierPathTextOnPath, DrawingPaintsTheGlyphs) {
    auto context = cg::GraphicsContext::bitmapContext(220, 60, true);
    const BezierPath path = line({0, 40}, {200, 40});
    // A plain string carries no attributes, so the font comes from the function's defaults.
    EXPECT_TRUE(drawStringOnPath(path, *context, "HHHH"));
    const QImage image = context->makeImage();
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    // A low bar on purpose: it shows that something was painted without depending on the exact
    // shapes or antialiasing.
    EXPECT_GT(inked, 50);
}

TEST(BezierPathTextOnPath, UnderlinesStrikethroughsAndBreaks) {
    const BezierPath path = line({0, 0}, {100, 0});
    // Double with the dash pattern: two dashed lines of 0.75 t, 1.5 t apart.
    const std::optional<BezierPath> dbl = textLinePathWithMask(path, 0x209, 10, 50, 2, 2, nullptr, 0);
    ASSERT_TRUE(dbl);
    // With t = 2 the width is 0.75 × 2, the dashes are 4 on and 2 off, and the two lines lie 3
    // apart.
    EXPECT_DOUBLE_EQ(dbl->lineWidth(), 1.5);
    EXPECT_EQ(dbl->lineDash(), (std::vector<double>{4, 2}));
    const cg::Rect box = dbl->bounds();
    // The line starts 10 along the path and is 50 long, so it ends at 60.
    EXPECT_NEAR(cg::rectGetMinX(box), 10, 1e-6);
    EXPECT_NEAR(cg::rectGetMaxX(box), 60, 1e-6);
    // The bounds follow the lines themselves and leave out the stroke width, so the height is just
    // their spacing.
    EXPECT_NEAR(cg::rectGetHeight(box), 3, 1e-6);
    EXPECT_FALSE(textLinePathWithMask(path, 0x200, 0, 50, 2, 2, nullptr, 0));  // a pattern alone draws nothing

    // Breaks cut the line round each descender.
    const std::vector<Point> breaks{{30, 0}, {36, 0}};
    const std::optional<BezierPath> broken = textLinePathWithMask(path, 1, 0, 100, 2, 1, &breaks, 3);
    ASSERT_TRUE(broken);
    int moves = 0;
    for (cg::BezierPathElement k : broken->kinds())
        moves += k == cg::BezierPathElement::MoveTo;
    // Breaks are read in pairs: the one from 30 to 36 cuts a single gap, which leaves two pieces
    // with a move each.
    EXPECT_EQ(moves, 2);

    EXPECT_FALSE(descenderBreaksForString(text("gypsy"), {0, 5}, -3).empty());
    // A descender contributes a point where it begins and one where it ends, so an odd count would
    // leave a gap without its other side.
    EXPECT_EQ(descenderBreaksForString(text("gypsy"), {0, 5}, -3).size() % 2, 0u);
    EXPECT_TRUE(descenderBreaksForString(text("mmm"), {0, 3}, -3).empty());

    // Strikethrough runs are drawn only with the shared layout manager.
    cg::TextAttributes struck{{cg::attr::kStrikethroughStyle, 1.0}, {cg::attr::kUnderlineStyle, 1.0}};
    auto context = cg::GraphicsContext::bitmapContext(120, 40, true);
    TextOnPathCache shared, own;
    // A null manager selects the shared one; the second draw passes its own.
    drawTextOnPath(path, *context, text("abc", 20, struck), 0, nullptr, &shared);
    TextOnPathLayoutManager manager;
    drawTextOnPath(path, *context, text("abc", 20, struck), 0, &manager, &own);
    // Line paths are cached under text keys that start with the kind of line, followed by the
    // character range, {0, 3} for all three letters. Searching by prefix shows which kinds were
    // made.
    const auto has = [](const TextOnPathCache& c, const char* prefix) {
        for (const auto& [key, value] : c.linePaths)
            if (key.startsWith(QLatin1String(prefix)))
                return true;
        return false;
    };
    EXPECT_TRUE(has(shared, "RVStrikethroughPath_{0, 3}_0.00"));
    EXPECT_FALSE(has(own, "RVStrikethroughPath"));
    EXPECT_TRUE(has(own, "RVUnderlinePath_{0, 3}_0.00"));
}

TEST(BezierPathTextOnPath, PositionOfACharacterRange) {
    const BezierPath path = line({0, 0}, {200, 0});
    double position = -1, length = -1;
    // The range is a location and a length, so {1, 1} is the letter b alone.
    ASSERT_TRUE(pathPosition(path, &position, &length, text("abc"), {1, 1}));
    const cg::Font font = dejaVu(20);
    const std::uint32_t a = font.glyphsForString("a")[0], b = font.glyphsForString("b")[0];
    // The b starts after the padding of 5 and the advance of a; its length is its own advance.
    EXPECT_NEAR(position, 5 + font.advancementForGlyph(a), 0.5);
    EXPECT_NEAR(length, font.advancementForGlyph(b), 0.5);
    // The position pointer is required, and the call returns false without it.
    EXPECT_FALSE(pathPosition(path, nullptr, &length, text("abc"), {1, 1}));
}
