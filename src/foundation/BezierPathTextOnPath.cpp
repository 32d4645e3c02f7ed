/*
 * Sets text along a path by laying it out as ordinary text in a container as wide as the path is
 * long, then reading each glyph's place in the line as a distance along the path.
 * preadjustedTextStorageWithString makes that layout, and layoutStringOnPath walks its glyphs and
 * hands each position and angle to a TextOnPathPlacement, which draws, collects or measures. The
 * layout has to come first, because the walk reads what the manager holds. Unless a caller passes
 * a manager or pathPosition makes its own, that manager is shared, and each new layout replaces
 * the last.
 */
#include "foundation/BezierPathTextOnPath.h"

#include <cmath>

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/BezierPathTextLines.h"
#include "platform/cg/GraphicsContext.h"

using cg::AttributedString;
using cg::BezierPath;
using cg::Point;
using cg::TextLayout;

using namespace BezierPathGeometry;
using namespace BezierPathSubpaths;
using namespace BezierPathTextLines;

// The checksum returns to 0 as well, which drawTextOnPath reads as a cache not yet tied to a path.
void TextOnPathCache::removeAllObjects() { *this = TextOnPathCache{}; }

// Frees the previous TextLayout, so a reference or pointer taken from an earlier call or from
// layout() must not be used afterwards.
cg::TextLayout& TextOnPathLayoutManager::layOut(const AttributedString& text, cg::Size size) {
    layout_ = std::make_unique<TextLayout>(text, size);
    return *layout_;
}

// --- Helpers ---

void RVTextOnPathGlyphAccumulator::layoutManager(const TextLayout& layout, int glyphIndex, Point location,
                                                 double pathAngle, double yOffset) {
    BezierPath glyph;
    // The flip below negates this y. With a glyph location of 9 and a yOffset of 2 it is -7, which
    // flips to 7, the same height RVTextOnPathGlyphDrawer reaches with -2 + 9.
    const Point origin{0, yOffset - layout.locationForGlyphAtIndex(glyphIndex).y};
    glyph.moveToPoint(origin);
    BezierPath outline = layout.pathForGlyphAtIndex(glyphIndex);
    outline.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(origin.x, origin.y));
    glyph.appendBezierPath(outline);
    // Later calls act on the points first: flip, then turn, then move. In another order the glyph
    // would not turn about its own origin.
    cg::AffineTransform t = cg::AffineTransform::makeTranslation(location.x, location.y);
    t.rotateByRadians(pathAngle);
    t.scaleXBy(1, -1);
    glyph.transformUsingAffineTransform(t);
    mGlyphs.push_back(std::move(glyph));
}

void RVTextOnPathGlyphDrawer::layoutManager(const TextLayout& layout, int glyphIndex, Point location,
                                            double pathAngle, double yOffset) {
    context_.saveGState();
    context_.translateCTM(location.x, location.y);
    context_.rotateCTM(pathAngle);
    const cg::Range one{static_cast<std::uint64_t>(glyphIndex), 1};
    // The layout draws a glyph at its own place in the line, so that x is taken away: a glyph at x
    // = 30 is drawn from -30 and lands on the translated origin.
    const Point at{-layout.locationForGlyphAtIndex(glyphIndex).x, -yOffset};
    layout.drawBackgroundForGlyphRange(context_, one, at);
    layout.drawGlyphsForGlyphRange(context_, one, at);
    context_.restoreGState();
}

// Stretches the length with each placed glyph of the range. Glyphs at 10, 18 and 25 with the first
// two in range give a start of 10 and a length of 8, then 15.
void RVTextOnPathMetricsHelper::layoutManager(const TextLayout& layout, int glyphIndex, Point, double, double) {
    const std::uint64_t character = layout.characterIndexForGlyphAtIndex(glyphIndex);
    if (!cg::locationInRange(character, mCharacterRange))
        return;
    // A length of 0 stands for "nothing measured yet", so the start is taken from the first glyph
    // in range.
    if (mLength == 0)
        mStartPosition = layout.locationForGlyphAtIndex(glyphIndex).x;
    double end;
    if (layout.isValidGlyphIndex(glyphIndex + 1)) {
        end = layout.locationForGlyphAtIndex(glyphIndex + 1).x;
    } else {
        const cg::Rect used = layout.lineFragmentUsedRectForGlyphAtIndex(glyphIndex);
        end = used.origin.x + used.size.width;
    }
    mLength = end - mStartPosition;
}

namespace BezierPathTextOnPath {

namespace {

// The container is as wide as the path and tall enough never to stop a line by height.
constexpr double kContainerHeight = 50000;

// Built on first use; without the font the set stays empty. Callers share this one object, so a
// new default shows through references handed out earlier.
cg::TextAttributes& defaultAttributes() {
    static cg::TextAttributes attributes = [] {
        cg::TextAttributes a;
        if (const std::optional<cg::Font> font = cg::Font::fontWithName(QStringLiteral("Helvetica"), 12))
            a[cg::attr::kFont] = *font;
        return a;
    }();
    return attributes;
}

// With the width equal to the path's length, an x in the layout is directly a distance along the
// path.
cg::Size containerFor(const BezierPath& path) { return {BezierPathGeometry::length(path), kContainerHeight}; }

} // namespace

TextOnPathLayoutManager& textOnPathLayoutManager() {
    static TextOnPathLayoutManager shared;
    return shared;
}

const cg::TextAttributes& textOnPathDefaultAttributes() { return defaultAttributes(); }

void setTextOnPathDefaultAttributes(const cg::TextAttributes& attributes) { defaultAttributes() = attributes; }

// --- The layout pass ---

bool layoutStringOnPath(const BezierPath& path, const TextLayout& layout, double yOffset,
                        TextOnPathPlacement& helper, TextOnPathCache* cache) {
    if (path.elementCount() < 2 || layout.textStorage().length() == 0)
        return false;
    const cg::Size container = layout.containerSize();
    const cg::Range glyphs = layout.glyphRangeForBoundingRect(cg::makeRect(0, 0, container.width, container.height));
    // Replays stored placements without measuring the path again. yOffset is not part of them and
    // may differ between calls, but the text must be the one they were made from, as the checksum
    // is taken from the path alone.
    if (cache && cache->glyphPositions) {
        for (const RVPathGlyphInfo& info : *cache->glyphPositions)
            helper.layoutManager(layout, static_cast<int>(info.glyphIndex()), info.point(), info.slope(), yOffset);
        return cache->textFitted;
    }
    std::vector<RVPathGlyphInfo> positions;
    bool fitted = true;
    for (std::uint64_t g = glyphs.location; g < cg::rangeMax(glyphs); ++g) {
        const int glyph = static_cast<int>(g);
        const cg::Rect fragment = layout.lineFragmentRectForGlyphAtIndex(glyph);
        if (fragment.origin.y > 0) {  // wrapped onto a second line
            fitted = false;
            break;
        }
        const cg::Rect box = layout.boundingRectForGlyphRange({g, 1});
        const double half = box.size.width / 2;
        // Glyphs without width get neither a placement nor a cache entry; the negated test also
        // catches NaN.
        if (!(half > 0))
            continue;
        const double d = fragment.origin.x + layout.locationForGlyphAtIndex(glyph).x + half;
        const BezierPath rest = bezierPathByTrimmingFromLength(path, d);
        // The glyph needs half its width beyond its centre. On a path of 100, a centre at 97 with
        // half = 5 leaves only 3, so this glyph and those after it are left out.
        if (BezierPathGeometry::length(rest) < half) {
            fitted = false;
            break;
        }
        const Point p = firstPoint(rest);
        const double angle = slopeStartingPath(rest);
        const double lift = box.size.height - layout.baselineOffsetForGlyphAtIndex(glyph);
        const float normal = static_cast<float>(angle + M_PI / 2), along = static_cast<float>(angle);
        // Steps back from the path point by half the width along the tangent and by lift along the
        // normal. At angle 0 with p = (50, 100), half = 5 and lift = 3 this gives (45, 97).
        const Point placed{p.x - lift * std::cos(normal) - half * std::cos(along),
                           p.y - lift * std::sin(normal) - half * std::sin(along)};
        positions.emplace_back(g, placed, angle);
        helper.layoutManager(layout, glyph, placed, angle, yOffset);
    }
    if (cache) {
        // A pass cut short is stored too, together with its false result, so a replay gives the
        // same answer.
        cache->glyphPositions = std::move(positions);
        cache->textFitted = fitted;
    }
    return fitted;
}

// --- Preparing the text ---

void kernText(AttributedString& storage, TextOnPathLayoutManager& layoutManager, double length) {
    const cg::Size container{length, kContainerHeight};
    TextLayout& layout = layoutManager.layOut(storage, container);
    const cg::Range glyphs = layout.glyphRangeForBoundingRect(cg::makeRect(0, 0, length, kContainerHeight));
    // One glyph has no gap to spread the length over.
    if (glyphs.length < 2)
        return;
    const double gaps = static_cast<double>(glyphs.length - 1);
    // Spare width is shared over the gaps: a length of 200, a used width of 170 and 4 glyphs give
    // 30 / 3 = 10.
    double k = (length - layout.lineFragmentUsedRectForGlyphAtIndex(static_cast<int>(glyphs.location)).size.width) / gaps;
    // With no spare width, the text's own size decides, and the kern may turn negative, but not
    // below 15% of the height. For 11 glyphs, 260 wide and 20 high, a length of 200 asks for -6
    // and gets -3.
    if (!(k > 0)) {
        const cg::Size single = storage.size();
        k = std::max((length - single.width) / gaps, -0.15 * single.height);
    }
    // The character range has to be read from `layout` before the next call, which destroys that
    // layout.
    storage.addAttribute(cg::attr::kKern, k, layout.characterRangeForGlyphRange(glyphs));
    layoutManager.layOut(storage, container);
}

AttributedString preadjustedTextStorageWithString(const BezierPath& path, const AttributedString& text,
                                                  TextOnPathLayoutManager& layoutManager) {
    AttributedString storage = text;
    cg::TextAlignment alignment = cg::TextAlignment::Natural;
    if (storage.length() > 0) {
        const cg::TextAttributes first = storage.attributesAtIndex(0);
        // Only the first character's paragraph style counts: its alignment decides on kerning, and
        // its clipped copy replaces the style of the whole text. Text without one keeps its line
        // breaking and is not kerned.
        if (const cg::ParagraphStyle* style = cg::attributeAs<cg::ParagraphStyle>(first, cg::attr::kParagraphStyle)) {
            alignment = style->alignment;
            // One line along the path: what does not fit is clipped, not wrapped.
            cg::ParagraphStyle clipped = *style;
            clipped.lineBreakMode = cg::LineBreakMode::Clipping;
            storage.addAttribute(cg::attr::kParagraphStyle, clipped, {0, storage.length()});
        }
    }
    const cg::Size container = containerFor(path);
    layoutManager.layOut(storage, container);
    if (alignment == cg::TextAlignment::Justified)
        kernText(storage, layoutManager, container.width);
    // The copy carries the kerning, so a caller can strip other attributes and lay it out again
    // without losing the justification.
    return storage;
}

// --- Drawing, outlines and measuring ---

bool drawTextOnPath(const BezierPath& path, cg::GraphicsContext& context, const AttributedString& text, double yOffset,
                    TextOnPathLayoutManager* layoutManager, TextOnPathCache* cache) {
    if (cache) {
        const std::uint64_t sum = checksum(path);
        if (cache->checksum != sum) {
            // Zero means no path is recorded yet. Emptying also resets the checksum, so the new
            // one is stored after it.
            if (cache->checksum != 0)
                cache->removeAllObjects();
            cache->checksum = sum;
        }
    }
    TextOnPathLayoutManager& manager = layoutManager ? *layoutManager : textOnPathLayoutManager();
    AttributedString storage = preadjustedTextStorageWithString(path, text, manager);
    // Underlines are drawn before the glyphs and strikethroughs after them, so glyphs lie over the
    // one and under the other.
    drawUnderlinePathForLayoutManager(path, context, manager, yOffset, cache);
    // Without this the text system could draw its own straight lines with each glyph, besides
    // those that follow the path.
    storage.removeAttribute(cg::attr::kUnderlineStyle, {0, storage.length()});
    storage.removeAttribute(cg::attr::kStrikethroughStyle, {0, storage.length()});
    const TextLayout& layout = manager.layOut(storage, containerFor(path));
    RVTextOnPathGlyphDrawer drawer(context);
    const bool fitted = layoutStringOnPath(path, layout, yOffset, drawer, cache);
    if (!layoutManager) {
        // The layout now held has lost its line styles, so the original text is laid out again to
        // find the struck-through runs. `layout` is dead from here on.
        preadjustedTextStorageWithString(path, text, manager);
        drawStrikethroughPathForLayoutManager(path, context, manager, yOffset, cache);
    }
    return fitted;
}

bool drawStringOnPath(const BezierPath& path, cg::GraphicsContext& context, const QString& string,
                      const cg::TextAttributes* attributes) {
    const AttributedString text(string, attributes ? *attributes : textOnPathDefaultAttributes());
    return drawTextOnPath(path, context, text, 0);
}

std::vector<BezierPath> bezierPathsWithGlyphsOnPath(const BezierPath& path, const AttributedString& text,
                                                    double yOffset) {
    TextOnPathLayoutManager& manager = textOnPathLayoutManager();
    preadjustedTextStorageWithString(path, text, manager);
    RVTextOnPathGlyphAccumulator accumulator;
    if (manager.layout())
        layoutStringOnPath(path, *manager.layout(), yOffset, accumulator, nullptr);
    return accumulator.glyphs();
}

BezierPath bezierPathWithTextOnPath(const BezierPath& path, const AttributedString& text, double yOffset) {
    BezierPath out;
    for (const BezierPath& glyph : bezierPathsWithGlyphsOnPath(path, text, yOffset))
        out.appendBezierPath(glyph);
    return out;
}

BezierPath bezierPathWithStringOnPath(const BezierPath& path, const QString& string,
                                      const cg::TextAttributes* attributes) {
    return bezierPathWithTextOnPath(path, AttributedString(string, attributes ? *attributes : textOnPathDefaultAttributes()), 0);
}

bool pathPosition(const BezierPath& path, double* position, double* length, const AttributedString& text,
                  cg::Range range) {
    if (!position || !length)
        return false;
    // A layout of its own: callers measure runs while they hold the shared layout.
    TextOnPathLayoutManager manager;
    preadjustedTextStorageWithString(path, text, manager);
    RVTextOnPathMetricsHelper helper;
    // The range must be set before the pass. If none of its glyphs is placed, both results stay 0
    // and the answer is still true.
    helper.setCharacterRange(range);
    if (manager.layout())
        layoutStringOnPath(path, *manager.layout(), 0, helper, nullptr);
    *position = helper.position();
    *length = helper.length();
    return true;
}

} // namespace BezierPathTextOnPath
