/*
 * Draws underlines and strikethroughs for text laid along a bezier path. The whole-text functions
 * split the text into styled runs and hand each to the ranged overload, which finds the run's
 * stretch of the path, works out an offset from the baseline, builds the line path and strokes it.
 * Underlines also get gaps where glyph outlines cross them. Line paths and underline gaps are kept
 * in the optional cache, so a repeated draw can go straight to stroking.
 */
#include "foundation/BezierPathTextLines.h"

#include <cmath>

#include "foundation/BezierPathLineFragments.h"
#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/BezierPathOffsets.h"
#include "foundation/BezierPathTextOnPath.h"
#include "platform/cg/GraphicsContext.h"

using cg::AttributedString;
using cg::BezierPath;
using cg::Point;
using cg::TextLayout;

using namespace BezierPathGeometry;
using namespace BezierPathLineFragments;
using namespace BezierPathOffsets;
using namespace BezierPathTextOnPath;

namespace BezierPathTextLines {

namespace {

// Break points are measured in a container whose lines start this far in.
constexpr double kLineFragmentPadding = TextLayout::kDefaultLineFragmentPadding;
constexpr double kLineFlatness = 0.1;

// The offset is rounded to two decimals, so 1.231 and 1.234 share an entry. Neither the text nor
// the path is part of the key, so cached entries hold good only while both stay the same.
QString cacheKey(const char* kind, cg::Range range, double offset) {
    return QStringLiteral("%1_%2_%3").arg(QLatin1String(kind), cg::stringFromRange(range), QString::number(offset, 'f', 2));
}

// A missing attribute and one of another type both read as 0, which for a line style means no
// line.
double numberAttribute(const AttributedString& text, const QString& name, std::uint64_t index) {
    const std::optional<cg::TextAttributeValue> v = text.attribute(name, index);
    const double* number = v ? std::get_if<double>(&*v) : nullptr;
    return number ? *number : 0;
}

std::optional<cg::Font> fontAt(const AttributedString& text, std::uint64_t index) {
    const std::optional<cg::TextAttributeValue> v = text.attribute(cg::attr::kFont, index);
    if (const cg::Font* font = v ? std::get_if<cg::Font>(&*v) : nullptr)
        return *font;
    return cg::Font::fontWithName(QStringLiteral("Helvetica"), cg::Font::kDefaultSize);
}

// Tries the line's own colour, then the text colour, then falls back to black; a value that is not
// a colour is passed over.
cg::Color lineColour(const AttributedString& text, const QString& colourName, std::uint64_t index) {
    for (const QString& name : {colourName, cg::attr::kForegroundColor}) {
        const std::optional<cg::TextAttributeValue> v = text.attribute(name, index);
        if (const cg::Color* c = v ? std::get_if<cg::Color>(&*v) : nullptr)
            return *c;
    }
    return cg::Color::blackColor();
}

// Shadow and colour are read at one index, so the whole run takes those of that character. The
// saved state keeps the shadow from reaching later drawing.
void strokeLine(cg::GraphicsContext& context, const BezierPath& line, const AttributedString& text,
                const QString& colourName, std::uint64_t index) {
    context.saveGState();
    const std::optional<cg::TextAttributeValue> shadow = text.attribute(cg::attr::kShadow, index);
    if (const cg::Shadow* s = shadow ? std::get_if<cg::Shadow>(&*shadow) : nullptr)
        context.setShadow(*s);
    context.setStrokeColor(lineColour(text, colourName, index));
    context.strokeBezierPath(line);
    context.restoreGState();
}

int glyphOfCharacter(const TextLayout& layout, std::uint64_t character) {
    return static_cast<int>(layout.glyphRangeForCharacterRange({character, 1}).location);
}

std::optional<BezierPath> cachedLinePath(const TextOnPathCache* cache, const QString& key) {
    if (!cache)
        return std::nullopt;
    const auto found = cache->linePaths.find(key);
    if (found == cache->linePaths.end())
        return std::nullopt;
    return found->second;
}

// Visits the stretches over which the style attribute is constant and calls back for those with a
// value of at least 1.
template <class DrawRun>
void forEachStyledRun(const AttributedString& text, const QString& styleName, DrawRun drawRun) {
    std::uint64_t index = 0;
    while (index < text.length()) {
        cg::Range run;
        const std::optional<cg::TextAttributeValue> v = text.attribute(styleName, index, &run);
        const double* style = v ? std::get_if<double>(&*v) : nullptr;
        // The range starts at the index rather than at the reported run's start, so nothing before
        // the index is drawn again.
        if (style && *style >= 1)
            drawRun(cg::Range{index, cg::rangeMax(run) - index});
        // Moves on by at least one character, so an empty reported run cannot stall the loop.
        index = std::max(cg::rangeMax(run), index + 1);
    }
}

} // namespace

void drawUnderlinePathForLayoutManager(const BezierPath& path, cg::GraphicsContext& context,
                                       TextOnPathLayoutManager& layoutManager, double yOffset, TextOnPathCache* cache) {
    if (!layoutManager.layout())
        return;
    const AttributedString text = layoutManager.layout()->textStorage();
    forEachStyledRun(text, cg::attr::kUnderlineStyle, [&](cg::Range run) {
        drawUnderlinePathForLayoutManager(path, context, layoutManager, run, yOffset, cache);
    });
}

void drawStrikethroughPathForLayoutManager(const BezierPath& path, cg::GraphicsContext& context,
                                           TextOnPathLayoutManager& layoutManager, double yOffset,
                                           TextOnPathCache* cache) {
    if (!layoutManager.layout())
        return;
    const AttributedString text = layoutManager.layout()->textStorage();
    forEachStyledRun(text, cg::attr::kStrikethroughStyle, [&](cg::Range run) {
        drawStrikethroughPathForLayoutManager(path, context, layoutManager, run, yOffset, cache);
    });
}

void drawUnderlinePathForLayoutManager(const BezierPath& path, cg::GraphicsContext& context,
                                       TextOnPathLayoutManager& layoutManager, cg::Range range, double yOffset,
                                       TextOnPathCache* cache) {
    if (!layoutManager.layout() || range.length == 0)
        return;
    const TextLayout& layout = *layoutManager.layout();
    const AttributedString text = layout.textStorage();  // a copy: measuring re-lays the shared text
    const std::optional<cg::Font> font = fontAt(text, 0);
    const auto style = static_cast<std::int64_t>(numberAttribute(text, cg::attr::kUnderlineStyle, range.location));
    const QString pathKey = cacheKey("RVUnderlinePath", range, yOffset);
    // A cached path skips all the measuring below. Colour and shadow are still read at each
    // stroke, but thickness and dashes are fixed in the cached path.
    std::optional<BezierPath> line = cachedLinePath(cache, pathKey);
    if (!line) {
        AttributedString plain = text;
        // Superscript is removed from a separate layout so that raised or lowered glyphs do not
        // shift the baseline the underline is placed by. The line then sits half the baseline
        // offset below: an offset of 4 gives -2.
        plain.removeAttribute(cg::attr::kSuperscript, {0, plain.length()});
        const TextLayout separate(plain, layout.containerSize());
        const double baseline = separate.baselineOffsetForGlyphAtIndex(glyphOfCharacter(separate, range.location));
        const double underline = -0.5 * baseline;
        double thickness = font ? font->underlineThickness() : 0;
        // Written as a negation so that zero, negative and NaN thicknesses all take the substitute
        // value.
        if (!(thickness > 0) && font)
            thickness = valueForInvalidUnderlineThickness(*font);
        double position = 0, length = 0;
        pathPosition(path, &position, &length, text, range);
        // The key uses the underline offset without yOffset because the gaps are measured at that
        // height; shifting the line does not change them.
        const QString breaksKey = cacheKey("RVUnderlineBreaks", range, underline);
        std::vector<Point> breaks;
        if (cache && cache->underlineBreaks.count(breaksKey)) {
            breaks = cache->underlineBreaks[breaksKey];
        } else {
            breaks = descenderBreaksForString(text, range, underline);
            // An empty result is not stored, so a run without gaps is measured again whenever its
            // line path has to be rebuilt.
            if (cache && !breaks.empty())
                cache->underlineBreaks[breaksKey] = breaks;
        }
        // A run of one character has no spacing to scale the shortest piece by.
        double grot = 0;
        if (range.length > 1) {
            const double first = layout.locationForGlyphAtIndex(glyphOfCharacter(layout, range.location)).x;
            const double last = layout.locationForGlyphAtIndex(glyphOfCharacter(layout, cg::rangeMax(range) - 1)).x;
            // Two thirds of the mean distance between glyphs: 11 characters whose first and last
            // glyphs lie 100 apart give 100 * 0.67 / 10 = 6.7.
            grot = (last - first) * 0.67 / static_cast<double>(range.length - 1);
        }
        line = textLinePathWithMask(path, style, position, length, underline + yOffset, thickness, &breaks, grot);
        if (line && cache)
            cache->linePaths[pathKey] = *line;
    }
    if (line)
        strokeLine(context, *line, text, cg::attr::kUnderlineColor, range.location);
}

void drawStrikethroughPathForLayoutManager(const BezierPath& path, cg::GraphicsContext& context,
                                           TextOnPathLayoutManager& layoutManager, cg::Range range, double yOffset,
                                           TextOnPathCache* cache) {
    if (!layoutManager.layout() || range.length == 0)
        return;
    const TextLayout& layout = *layoutManager.layout();
    const AttributedString text = layout.textStorage();
    const std::optional<cg::Font> font = fontAt(text, 0);
    const auto style = static_cast<std::int64_t>(numberAttribute(text, cg::attr::kStrikethroughStyle, range.location));
    const QString pathKey = cacheKey("RVStrikethroughPath", range, yOffset);
    std::optional<BezierPath> line = cachedLinePath(cache, pathKey);
    if (!line) {
        const int g = glyphOfCharacter(layout, range.location);
        const cg::Rect box = layout.boundingRectForGlyphRange({static_cast<std::uint64_t>(g), 1});
        // Height less baseline offset less glyph position, raised by half the x-height. A box 14
        // high with baseline offset 3, glyph y 11, x-height 6 and no yOffset gives 14 - 3 - 11 + 3
        // = 3.
        const double offset = (box.size.height - layout.baselineOffsetForGlyphAtIndex(g) -
                               layout.locationForGlyphAtIndex(g).y) +
                              yOffset + (font ? font->xHeight() / 2 : 0);
        double position = 0, length = 0;
        pathPosition(path, &position, &length, text, range);
        // No breaks are passed, so the line runs unbroken through the glyphs; without a font it is
        // 1 thick.
        line = textLinePathWithMask(path, style, position, length, offset, font ? font->underlineThickness() : 1,
                                    nullptr, 0);
        if (line && cache)
            cache->linePaths[pathKey] = *line;
    }
    if (line)
        strokeLine(context, *line, text, cg::attr::kStrikethroughColor, range.location);
}

// Lays the run out alone and finds where a horizontal line at the underline's height crosses its
// glyph outlines. The caller of the result reads the crossings in pairs, as the two sides of a
// gap.
std::vector<Point> descenderBreaksForString(const AttributedString& text, cg::Range range, double underlineOffset) {
    AttributedString run = text.attributedSubstringFromRange(range);
    if (run.length() == 0)
        return {};
    cg::ParagraphStyle left;
    if (const std::optional<cg::TextAttributeValue> v = run.attribute(cg::attr::kParagraphStyle, 0))
        if (const cg::ParagraphStyle* style = std::get_if<cg::ParagraphStyle>(&*v))
            left = *style;
    // The container is a million units wide so that the run does not wrap at its edge; centred or
    // right-aligned text would be pushed far from the left, and the x positions would no longer
    // count from the run's start.
    left.alignment = cg::TextAlignment::Left;
    run.addAttribute(cg::attr::kParagraphStyle, left, {0, run.length()});
    const TextLayout layout(run, {1e6, 1e6});
    // The glyph outlines as the layout places them, in the container's y-down frame.
    BezierPath outlines;
    for (int g = 0; g < layout.numberOfGlyphs(); ++g) {
        const cg::Rect fragment = layout.lineFragmentRectForGlyphAtIndex(g);
        const Point location = layout.locationForGlyphAtIndex(g);
        BezierPath glyph = layout.pathForGlyphAtIndex(g);
        cg::AffineTransform t = cg::AffineTransform::makeTranslation(fragment.origin.x + location.x,
                                                                     fragment.origin.y + location.y);
        // The scale acts on the outline before the translation does, so each glyph is flipped
        // about its own baseline and then moved into place.
        t.scaleXBy(1, -1);
        glyph.transformUsingAffineTransform(t);
        outlines.appendBezierPath(glyph);
    }
    if (layout.numberOfGlyphs() == 0)
        return {};
    const double lineHeight = layout.lineFragmentRectForGlyphAtIndex(0).size.height;
    const double baseline = layout.baselineOffsetForGlyphAtIndex(0);
    // The y of the line counts downwards from the top. With line height 14, baseline offset 3 and
    // underline offset -2 the baseline is at 11 and the line at 13.
    return intersectingPointsWithHorizontalLineAtY(outlines, std::fabs(underlineOffset) + (lineHeight - baseline));
}

// Trims the path to the run, cuts out the gaps, shifts the result sideways and applies width and
// dashes from the mask. The low four bits decide whether there is a line at all; none set means no
// path.
std::optional<BezierPath> textLinePathWithMask(const BezierPath& path, std::int64_t mask, double start, double length,
                                               double offset, double lineThickness,
                                               const std::vector<Point>* breaks, double grotThreshold) {
    if ((mask & 0xF) == 0)
        return std::nullopt;
    double t = lineThickness;
    if (mask & cg::kUnderlineStyleThick)
        t *= 2;
    const bool isDouble = (mask & 0x8) != 0;
    // A double line uses thinner strokes. Thickness 2 at offset -3 gives width 1.5 and a first
    // stroke at -2.25; the second lies 3 further on, leaving a gap as wide as a stroke.
    const double width = isDouble ? 0.75 * t : t;
    const double o = isDouble ? offset + 0.375 * t : offset;

    BezierPath base;
    if (!breaks || breaks->empty()) {
        base = bezierPathByTrimmingFromLength(path, start, length, kDefaultMaximumError);
    } else {
        // Gaps are widened on both sides by 0.3 of the threshold. With a threshold of 10, breaks
        // at 25 and 35 stop the line at 22 and resume it at 38, before the start is added and the
        // container padding taken off.
        const double q = 0.3 * grotThreshold;
        double from = start;
        bool first = true;
        const auto piece = [&](double to) {
            // Later pieces no longer than the threshold are dropped, so no short stubs remain
            // between neighbouring gaps; the first piece is exempt.
            if (first || to - from > grotThreshold)
                base.appendBezierPath(bezierPathByTrimmingFromLength(path, from, to - from, kDefaultMaximumError));
            first = false;
        };
        // Breaks are consumed in pairs, and an unpaired last one is ignored.
        for (std::size_t k = 0; k + 1 < breaks->size(); k += 2) {
            piece(start + (*breaks)[k].x - q - kLineFragmentPadding);
            from = start + (*breaks)[k + 1].x + q - kLineFragmentPadding;
        }
        piece(start + length);
    }
    base.setFlatness(kLineFlatness);
    const double savedFlatness = BezierPath::defaultFlatness();
    // The default flatness is shared by the whole process, so it is changed just for the offset
    // calls and must be put back before leaving; an early return in between would alter later
    // paths.
    BezierPath::setDefaultFlatness(kLineFlatness);
    BezierPath line = paralleloidPathWithOffset2(base, -o);
    line.setLineWidth(width);
    if (isDouble)
        line.appendBezierPath(paralleloidPathWithOffset2(line, 2 * width));
    BezierPath::setDefaultFlatness(savedFlatness);

    static const double kDash[] = {4, 2}, kDashDot[] = {4, 2, 1, 2}, kDashDotDot[] = {4, 2, 1, 2, 1, 2}, kDot[] = {1, 1};
    // Set after the second stroke is appended, so one dash pattern serves both. The count passed
    // must match the array's length, and pattern bits without a case of their own give dots.
    switch (mask & 0xF00) {
    case 0: break;
    case cg::kUnderlinePatternDash: line.setLineDash(kDash, 2, 0); break;
    case cg::kUnderlinePatternDashDot: line.setLineDash(kDashDot, 4, 0); break;
    case cg::kUnderlinePatternDashDotDot: line.setLineDash(kDashDotDot, 6, 0); break;
    default: line.setLineDash(kDot, 2, 0); break;
    }
    return line;
}

namespace {

// Averages a metric over two common fonts at the given font's size. A font that cannot be found is
// left out of the mean, and 0 is the answer when neither exists.
template <class Metric>
double meanOfStandardFonts(const cg::Font& font, Metric metric) {
    double sum = 0;
    int count = 0;
    for (const char* name : {"Helvetica", "Times"}) {
        if (const std::optional<cg::Font> f = cg::Font::fontWithName(QString::fromLatin1(name), font.pointSize())) {
            sum += metric(*f);
            ++count;
        }
    }
    return count ? sum / count : 0;
}

} // namespace

double valueForInvalidUnderlinePosition(const cg::Font& font) {
    return meanOfStandardFonts(font, [](const cg::Font& f) { return f.underlinePosition(); });
}

// Stands in for the font's own thickness when the underline code finds that it is not positive.
double valueForInvalidUnderlineThickness(const cg::Font& font) {
    return meanOfStandardFonts(font, [](const cg::Font& f) { return f.underlineThickness(); });
}

} // namespace BezierPathTextLines
