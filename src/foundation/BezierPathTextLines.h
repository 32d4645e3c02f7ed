#pragma once
// Underlines and strikethroughs of text laid out along a path: strokes that follow the path,
// an underline broken where descenders cross it, with the style bits' thickness, doubling
// and dash patterns.
#include <optional>
#include <vector>

#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"

namespace cg {
class GraphicsContext;
}
class TextOnPathLayoutManager;
struct TextOnPathCache;

namespace BezierPathTextLines {

// Every underlined (struck-through) run of the laid-out text, stroked along the path.
void drawUnderlinePathForLayoutManager(const cg::BezierPath& path, cg::GraphicsContext& context,
                                       TextOnPathLayoutManager& layoutManager, double yOffset,
                                       TextOnPathCache* cache);
void drawStrikethroughPathForLayoutManager(const cg::BezierPath& path, cg::GraphicsContext& context,
                                           TextOnPathLayoutManager& layoutManager, double yOffset,
                                           TextOnPathCache* cache);
// One run.
void drawUnderlinePathForLayoutManager(const cg::BezierPath& path, cg::GraphicsContext& context,
                                       TextOnPathLayoutManager& layoutManager, cg::Range range, double yOffset,
                                       TextOnPathCache* cache);
void drawStrikethroughPathForLayoutManager(const cg::BezierPath& path, cg::GraphicsContext& context,
                                           TextOnPathLayoutManager& layoutManager, cg::Range range, double yOffset,
                                           TextOnPathCache* cache);

// Where a line `underlineOffset` below the baseline crosses the outlines of the run's glyphs
// (x along the line, in pairs); empty when it crosses none.
std::vector<cg::Point> descenderBreaksForString(const cg::AttributedString& text, cg::Range range,
                                                double underlineOffset);

// The path of an underline or strikethrough of style `mask` along the path from `start` over
// `length`, `offset` from it, broken at the pairs of `breaks` (pieces shorter than `grotThreshold`
// after the first dropped). None when the mask has no line style.
std::optional<cg::BezierPath> textLinePathWithMask(const cg::BezierPath& path, std::int64_t mask, double start,
                                                   double length, double offset, double lineThickness,
                                                   const std::vector<cg::Point>* breaks, double grotThreshold);

// Stand-ins for a font that reports no usable underline: the mean of Helvetica's and Times'
// at the font's size.
double valueForInvalidUnderlinePosition(const cg::Font& font);
double valueForInvalidUnderlineThickness(const cg::Font& font);

} // namespace BezierPathTextLines
