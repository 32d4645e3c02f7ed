#pragma once
// Lays an attributed string out in a text container (width × height) and answers the layout
// questions of the platform's layout manager: glyphs, the characters they come from, line
// fragments, glyph locations and outlines. Coordinates are the container's: y runs down
// from the container's top, as in the platform's text system. Built on QTextLayout at
// 72 dpi, so a 12 point font is 12 units tall.
//
// Line fragments span the container width; the first glyph of a line sits lineFragmentPadding
// (default 5, as in the platform's text containers) from the fragment's left edge.
#include <QTextLayout>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Geometry.h"

namespace cg {

class GraphicsContext;

class TextLayout {
public:
    static constexpr double kUnlimited = 1e7;
    static constexpr double kDefaultLineFragmentPadding = 5.0;

    explicit TextLayout(const AttributedString& text, Size containerSize = {1e6, 1e6},
                        double lineFragmentPadding = kDefaultLineFragmentPadding);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const AttributedString& textStorage() const { return text_; }
    Size containerSize() const { return container_; }
    void setContainerSize(Size size);  // lays the text out again
    double lineFragmentPadding() const { return padding_; }

    int numberOfGlyphs() const;
    int numberOfLines() const;
    bool isValidGlyphIndex(int index) const { return index >= 0 && index < numberOfGlyphs(); }
    // Out-of-range indexes answer 0 / NotFound / empty rectangles.
    std::uint32_t glyphAtIndex(int index) const;
    std::uint64_t characterIndexForGlyphAtIndex(int index) const;
    Range glyphRangeForCharacterRange(Range characters) const;
    Range characterRangeForGlyphRange(Range glyphs) const;
    // Glyphs of the line fragments that meet the rectangle and lie in the container.
    Range glyphRangeForBoundingRect(const Rect& rect) const;
    Rect lineFragmentRectForGlyphAtIndex(int index, Range* effectiveGlyphRange = nullptr) const;
    Rect lineFragmentUsedRectForGlyphAtIndex(int index, Range* effectiveGlyphRange = nullptr) const;
    // The glyph's origin relative to its line fragment: x along the line, y the baseline's
    // distance below the fragment's top.
    Point locationForGlyphAtIndex(int index) const;
    Rect boundingRectForGlyphRange(Range glyphs) const;
    Rect usedRectForTextContainer() const;
    // Distance from the bottom of the glyph's line fragment up to its baseline.
    double baselineOffsetForGlyphAtIndex(int index) const;
    Font fontForGlyphAtIndex(int index) const;
    // The glyph's outline in y-up glyph space with its origin on the baseline.
    BezierPath pathForGlyphAtIndex(int index) const;

    // Draws the glyphs with the container's top-left at `origin` of the context: upright text
    // running down the page in both flipped and unflipped contexts.
    void drawGlyphsForGlyphRange(GraphicsContext& context, Range glyphs, Point origin) const;
    // Background colours of the runs under the glyphs.
    void drawBackgroundForGlyphRange(GraphicsContext& context, Range glyphs, Point origin) const;

private:
    struct Glyph;
    struct Line;
    void layout();

    AttributedString text_;
    Size container_;
    double padding_;
    std::unique_ptr<QTextLayout> qt_;
    std::vector<Glyph> glyphs_;
    std::vector<Line> lines_;
};

} // namespace cg
