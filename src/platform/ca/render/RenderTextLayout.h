#pragma once
// Laying a styled text out in a text layer's box: paragraphs with their own alignment,
// indents and spacing, wrapping and truncation, and every drawn attribute turned into
// outlines (glyphs, their strokes, background boxes, underlines and strikethroughs). All
// geometry is in box coordinates: points, y down from the box's top-left corner.
#include "platform/cg/Color.h"
#include "platform/cg/Shadow.h"
#include "platform/cg/TextAttributes.h"

#include <QFont>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ca::render {

class KeyHasher;

// How one run of characters looks, resolved from its attributes and the layer's defaults.
struct TextStyle {
    QFont font; // sized in points
    cg::Color foreground;
    std::optional<cg::Color> background;
    double strokeWidth = 0; // percent of the point size: > 0 outline only, < 0 fill and outline
    std::optional<cg::Color> strokeColor;
    std::int64_t underline = 0; // style and pattern bits
    std::optional<cg::Color> underlineColor;
    std::int64_t strikethrough = 0;
    std::optional<cg::Color> strikethroughColor;
    double kern = 0; // extra advance after each character, points
    bool ligatures = true;
    double baselineOffset = 0; // points, up
    int superscript = 0;       // levels up (negative: down)
    std::optional<cg::Shadow> shadow;
    cg::ParagraphStyle paragraph;
    int writingDirection = -1; // none, or bit 0 right to left and bit 1 override

    bool fills() const { return strokeWidth <= 0; }
    bool strokes() const { return strokeWidth != 0; }
    double pointSize() const;
    // Everything that changes the picture, for cache keys.
    void addTo(KeyHasher& key) const;
};

// Characters [from, from + length) drawn in styles[style].
struct StyledRun {
    int from = 0, length = 0;
    int style = 0;
};

struct StyledText {
    QString text;
    std::vector<TextStyle> styles;
    std::vector<StyledRun> runs; // in order, covering the text
};

enum class TextTruncation { None, Head, Tail, Middle };

struct TextBox {
    QSizeF size;
    Qt::Alignment alignment = Qt::AlignLeading; // the layer's; a paragraph's own alignment wins
    bool wrapped = false;
    TextTruncation truncation = TextTruncation::None;
};

// What one style draws, each an outline to fill.
struct TextPieces {
    QPainterPath background;
    QPainterPath glyphs;
    QPainterPath stroke; // the glyphs' outline, for styles that stroke
    QPainterPath underline;
    QPainterPath strikethrough;
};

// One entry per style of `text`.
std::vector<TextPieces> layoutStyledText(const StyledText& text, const TextBox& box);

// One laid-out line: its characters, the extent of its text (x and width, after alignment)
// and its baseline, in box coordinates; the alignment of its paragraph, and whether it is the
// first line of a paragraph.
struct TextLineBox {
    QString text;
    double x = 0, width = 0, baseline = 0;
    // Each run of characters between spaces and where the line places it (the left of its
    // extent): a justified line spreads its words apart.
    struct Word {
        QString text;
        double x = 0;
    };
    std::vector<Word> words;
    Qt::Alignment alignment = Qt::AlignLeading;
    bool startsParagraph = true;
};

// The lines `layoutStyledText` draws, in order.
std::vector<TextLineBox> layoutStyledTextLines(const StyledText& text, const TextBox& box);

} // namespace ca::render
