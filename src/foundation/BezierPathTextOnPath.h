#pragma once
// Text laid out along a path, glyph by glyph: each glyph centred on the path at its distance
// from the start and turned to the path's direction there. One layout pass serves drawing the
// text, collecting each glyph's outline and measuring where characters fall along the path.
//
// The results use the flipped (y-down) frame of the text system: the canvas flips the outlines
// vertically to turn a text layer into a shape, and drawing goes into flipped contexts.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/TextLayout.h"

namespace cg {
class GraphicsContext;
}

// Where one glyph was placed.
class RVPathGlyphInfo {
public:
    RVPathGlyphInfo(std::uint64_t glyphIndex, cg::Point position, double slope)
        : mGlyphIndex(glyphIndex), mPoint(position), mSlope(slope) {}
    std::uint64_t glyphIndex() const { return mGlyphIndex; }
    cg::Point point() const { return mPoint; }
    double slope() const { return mSlope; }
    friend bool operator==(const RVPathGlyphInfo&, const RVPathGlyphInfo&) = default;

private:
    std::uint64_t mGlyphIndex;
    cg::Point mPoint;
    double mSlope;
};

// The layout cache a text object keeps for its path: positions and line paths made once per
// path geometry (its checksum). Entries are keyed like the stored forms they stand for.
struct TextOnPathCache {
    std::uint64_t checksum = 0;                                  // "RVTextOnPathChecksum"
    std::optional<std::vector<RVPathGlyphInfo>> glyphPositions;  // "RVTextOnPathGlyphPositions"
    bool textFitted = false;                                     // "RVTextOnPathTextFitted"
    std::map<QString, cg::BezierPath> linePaths;                 // "RVUnderlinePath_…", "RVStrikethroughPath_…"
    std::map<QString, std::vector<cg::Point>> underlineBreaks;   // "RVUnderlineBreaks_…"
    void removeAllObjects();
};

// The text system's layout of the text of the last preparation.
class TextOnPathLayoutManager {
public:
    // Lays `text` out in a container of `size`, replacing the text laid out before.
    cg::TextLayout& layOut(const cg::AttributedString& text, cg::Size size);
    cg::TextLayout* layout() { return layout_.get(); }

private:
    std::unique_ptr<cg::TextLayout> layout_;
};

// The helper that receives each placed glyph.
class TextOnPathPlacement {
public:
    virtual ~TextOnPathPlacement() = default;
    virtual void layoutManager(const cg::TextLayout& layout, int glyphIndex, cg::Point location,
                               double pathAngle, double yOffset) = 0;
};

// Collects each glyph's outline, placed.
class RVTextOnPathGlyphAccumulator : public TextOnPathPlacement {
public:
    void layoutManager(const cg::TextLayout& layout, int glyphIndex, cg::Point location, double pathAngle,
                       double yOffset) override;
    const std::vector<cg::BezierPath>& glyphs() const { return mGlyphs; }

private:
    std::vector<cg::BezierPath> mGlyphs;
};

// Draws each glyph into a context.
class RVTextOnPathGlyphDrawer : public TextOnPathPlacement {
public:
    explicit RVTextOnPathGlyphDrawer(cg::GraphicsContext& context) : context_(context) {}
    void layoutManager(const cg::TextLayout& layout, int glyphIndex, cg::Point location, double pathAngle,
                       double yOffset) override;

private:
    cg::GraphicsContext& context_;
};

// Measures where a range of characters starts along the line and how long it is.
class RVTextOnPathMetricsHelper : public TextOnPathPlacement {
public:
    void setCharacterRange(cg::Range range) { mCharacterRange = range; }
    void layoutManager(const cg::TextLayout& layout, int glyphIndex, cg::Point location, double pathAngle,
                       double yOffset) override;
    double position() const { return mStartPosition; }
    double length() const { return mLength; }

private:
    double mStartPosition = 0;
    double mLength = 0;
    cg::Range mCharacterRange;
};

namespace BezierPathTextOnPath {

// The process-wide layout manager and default attributes (the font "Helvetica" at 12 points).
TextOnPathLayoutManager& textOnPathLayoutManager();
const cg::TextAttributes& textOnPathDefaultAttributes();
void setTextOnPathDefaultAttributes(const cg::TextAttributes& attributes);

// --- Operations on the baseline path ---
// Draws the text; answers whether all of it fitted. Without a layout manager the shared one
// is used and struck-through runs are drawn too.
bool drawTextOnPath(const cg::BezierPath& path, cg::GraphicsContext& context, const cg::AttributedString& text,
                    double yOffset, TextOnPathLayoutManager* layoutManager = nullptr,
                    TextOnPathCache* cache = nullptr);
bool drawStringOnPath(const cg::BezierPath& path, cg::GraphicsContext& context, const QString& string,
                      const cg::TextAttributes* attributes = nullptr);
// One outline per placed glyph, in layout order.
std::vector<cg::BezierPath> bezierPathsWithGlyphsOnPath(const cg::BezierPath& path, const cg::AttributedString& text,
                                                        double yOffset);
// All of them appended into one path; empty when no glyph was placed.
cg::BezierPath bezierPathWithTextOnPath(const cg::BezierPath& path, const cg::AttributedString& text, double yOffset);
cg::BezierPath bezierPathWithStringOnPath(const cg::BezierPath& path, const QString& string,
                                          const cg::TextAttributes* attributes = nullptr);

// The layout pass over the text laid out by `layout`; answers whether every glyph found room.
bool layoutStringOnPath(const cg::BezierPath& path, const cg::TextLayout& layout, double yOffset,
                        TextOnPathPlacement& helper, TextOnPathCache* cache = nullptr);
// Adds kerning so that the text laid out by `layoutManager` spans `length`.
void kernText(cg::AttributedString& storage, TextOnPathLayoutManager& layoutManager, double length);
// A copy of the text laid out for the path in `layoutManager` (clipped lines; justified text
// kerned to the path's length).
cg::AttributedString preadjustedTextStorageWithString(const cg::BezierPath& path, const cg::AttributedString& text,
                                                      TextOnPathLayoutManager& layoutManager);
// Where the characters of `range` start along the path and how long they are there; nothing
// when the text does not reach them.
bool pathPosition(const cg::BezierPath& path, double* position, double* length, const cg::AttributedString& text,
                  cg::Range range);

} // namespace BezierPathTextOnPath
