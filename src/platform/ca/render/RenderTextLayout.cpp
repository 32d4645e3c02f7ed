/*
 * Turns styled text and a box into filled outlines, one set per style, or into a description of
 * its lines. Composer does the work: it splits the string into paragraphs, breaks and positions
 * each with QTextLayout down a running y, then replaces the last fitting line when a wrapped text
 * overflows. Only after that are glyphs and decorations gathered into the pieces, or the lines
 * reported. Styles are referred to by index throughout, so the fonts, font measures, shifts and
 * pieces run parallel to the styles of the text.
 */
#include "platform/ca/render/RenderTextLayout.h"

#include "platform/ca/render/RenderCache.h"
#include "platform/ca/render/RenderContent.h"
#include "platform/cg/PointSizedFont.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ca::render {

// A QFont sized in pixels reports a negative point size; the pixel size stands in for it then.
double TextStyle::pointSize() const
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

// Feeds the key under which outlines are cached, so a field that alters an outline must be added
// here, or a changed style would draw its old shape. Of the background only its presence counts:
// it decides whether rectangles are collected, while its colour is applied later.
void TextStyle::addTo(KeyHasher& key) const
{
    // Colours are left out: they change no outline, and are applied when drawing.
    key.add(font.key()).add(strokeWidth).add(std::uint64_t(underline)).add(std::uint64_t(strikethrough)).add(kern)
        .add(std::uint64_t(ligatures)).add(baselineOffset).add(std::uint64_t(std::int64_t(superscript)))
        .add(std::uint64_t(std::int64_t(writingDirection))).add(std::uint64_t(background.has_value()));
    const cg::ParagraphStyle& p = paragraph;
    key.add(std::uint64_t(p.alignment)).add(std::uint64_t(p.lineBreakMode)).add(std::uint64_t(p.baseWritingDirection))
        .add(p.lineSpacing).add(p.paragraphSpacing).add(p.paragraphSpacingBefore).add(p.firstLineHeadIndent)
        .add(p.headIndent).add(p.tailIndent).add(p.minimumLineHeight).add(p.maximumLineHeight)
        .add(p.lineHeightMultiple);
}

namespace {

constexpr QChar kEllipsis(0x2026);
// Closes the embedding or override that paragraphOf opens around a run with a writing direction.
constexpr QChar kPopDirection(0x202C);

QFont layoutFont(const TextStyle& s)
{
    // Layouts run without a paint device, one unit to the point: Qt multiplies absolute letter
    // spacing by the whole-number ratio of the device's resolution to the default one, which
    // is zero for a 72 dpi device.
    QFont f = cg::pointSizedFont(s.font);
    if (s.kern != 0) {
        // Spaced letters are never joined into ligatures, so this also turns them off.
        f.setLetterSpacing(QFont::AbsoluteSpacing, s.kern);
    } else if (!s.ligatures) {
        // Qt can only leave the run unshaped (which also drops pair kerning).
        f.setStyleStrategy(QFont::StyleStrategy(f.styleStrategy() | QFont::PreferNoShaping));
    }
    return f;
}

// Where a font puts its decorations and raised or lowered text, from its own tables when it
// has them: positions in points from the baseline, down for the underline, up otherwise.
struct FontLines {
    double underline = 1, underlineThickness = 1;
    double strikethrough = 3, strikethroughThickness = 1;
    double superscript = 4, subscript = 2;
};

// Starts from Qt's metrics, then lets each font table replace its own values when it is long
// enough and gives a positive thickness. A font with neither table, or with no valid raw font,
// keeps the estimates: a third of the ascent for raised text and half the descent for lowered
// text.
FontLines fontLinesOf(const QFont& font)
{
    const QFontMetricsF fm(font);
    FontLines m;
    m.underline = fm.underlinePos();
    m.underlineThickness = m.strikethroughThickness = std::max(0.5, fm.lineWidth());
    m.strikethrough = fm.strikeOutPos();
    m.superscript = fm.ascent() / 3;
    m.subscript = fm.descent() / 2;
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.unitsPerEm() <= 0) {
        return m;
    }
    // Points per font unit: a 20-point font with 1000 units to the em gives 0.02, so a table value
    // of 500 becomes 10.
    const double k = raw.pixelSize() / raw.unitsPerEm();
    // Font tables are big-endian, and these fields are signed 16-bit numbers. It does no bounds
    // check of its own, so each table's size is tested before the first read.
    auto number = [](const QByteArray& table, int at) { return double(qFromBigEndian<qint16>(table.constData() + at)); };
    const QByteArray post = raw.fontTable("post");
    // Offsets 8 and 10 hold the underline's position and thickness, hence the 12 bytes needed. The
    // table counts upward from the baseline, so the sign is turned: -100 units at 0.02 becomes 2
    // points down.
    if (post.size() >= 12 && number(post, 10) > 0) {
        m.underline = -number(post, 8) * k;
        m.underlineThickness = number(post, 10) * k;
    }
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= 30 && number(os2, 26) > 0) {
        m.subscript = number(os2, 16) * k;
        m.superscript = number(os2, 24) * k;
        m.strikethroughThickness = number(os2, 26) * k;
        // decorate centres its bar on the given height, so half the thickness comes off: a top at
        // 10 with a thickness of 1 gives 9.5.
        m.strikethrough = number(os2, 28) * k - m.strikethroughThickness / 2; // the table gives the top
    }
    return m;
}

// A paragraph's characters as laid out, each with its style (direction marks included).
struct Shown {
    QString text;
    std::vector<int> styles;

    void append(QChar c, int style)
    {
        text.append(c);
        styles.push_back(style);
    }
    // Copies the range [from, to) with its styles; a negative `to` means up to the end. A range
    // that starts at the end adds nothing.
    void append(const Shown& other, int from = 0, int to = -1)
    {
        to = to < 0 ? int(other.text.size()) : to;
        text.append(other.text.mid(from, to - from));
        styles.insert(styles.end(), other.styles.begin() + from, other.styles.begin() + to);
    }
};

struct Paragraph {
    Shown shown;
    int style = 0; // whose paragraph attributes apply
    QTextOption option;
    TextTruncation truncation = TextTruncation::None; // of single-line paragraphs
    bool rightToLeft = false;
};

// One laid-out line. A QTextLine is only a handle into its layout, so the line is kept as a shared
// layout and an index and looked up again when needed. `top` and `height` are the line's slot in
// the box, and `width` is the room between its indents, not the width of its text.
struct PlacedLine {
    std::shared_ptr<QTextLayout> layout;
    std::shared_ptr<const Shown> shown;
    int index = 0;
    int paragraph = 0;
    bool first = false; // the first line of its paragraph
    double top = 0, height = 0, width = 0;
};

// An explicit alignment is marked absolute for left and right, which lets paragraphOf tell it from
// the layer's leading alignment; natural falls through to the layer's.
Qt::Alignment alignmentOf(cg::TextAlignment a, Qt::Alignment layer)
{
    switch (a) {
    case cg::TextAlignment::Left: return Qt::AlignLeft | Qt::AlignAbsolute;
    case cg::TextAlignment::Right: return Qt::AlignRight | Qt::AlignAbsolute;
    case cg::TextAlignment::Center: return Qt::AlignHCenter;
    case cg::TextAlignment::Justified: return Qt::AlignJustify;
    case cg::TextAlignment::Natural: break;
    }
    return layer;
}

// A line separator is not among these: it breaks the line but stays inside the paragraph, so the
// text after it keeps the paragraph's style and gets no paragraph spacing.
bool isParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// Composes one text once. compose() and lines() both append to the paragraph and line lists
// without clearing them, so a second call on the same object would lay the text out twice. The
// text and box are held by reference and must outlive it.
class Composer {
public:
    Composer(const StyledText& text, const TextBox& box) : text_(text), box_(box)
    {
        for (const TextStyle& s : text.styles) {
            fonts_.push_back(layoutFont(s));
            lines_.push_back(fontLinesOf(fonts_.back()));
            const FontLines& m = lines_.back();
            // Each level of superscript moves by the font's own step, and negative levels use the
            // subscript step: level 1 with a step of 6 raises by 6, and level -1 with a subscript
            // step of 2 lowers by 2. The baseline offset is added on top.
            shifts_.push_back(s.baselineOffset + (s.superscript > 0 ? s.superscript * m.superscript : s.superscript * m.subscript));
        }
    }

    std::vector<TextPieces> compose()
    {
        // One entry per style, even for a style that draws nothing, so callers can index the
        // result by style.
        pieces_.assign(text_.styles.size(), {});
        splitParagraphs();
        double y = 0;
        for (size_t p = 0; p < paragraphs_.size(); ++p) {
            placeParagraph(int(p), y);
        }
        // Must come before any drawing: it removes placed lines and puts a shortened one in their
        // place.
        truncateOverflow();
        for (const PlacedLine& line : placed_) {
            drawLine(line);
        }
        for (size_t s = 0; s < pieces_.size(); ++s) {
            TextPieces& piece = pieces_[s];
            const TextStyle& style = text_.styles[s];
            if (style.strokes() && !piece.glyphs.isEmpty()) {
                QPainterPathStroker stroker;
                stroker.setWidth(std::abs(style.strokeWidth) / 100 * style.pointSize());
                stroker.setJoinStyle(Qt::MiterJoin);
                piece.stroke = stroker.createStroke(piece.glyphs);
            }
            // Overlapping shapes are common here, as when neighbouring glyphs touch. With
            // QPainterPath's default odd-even rule the overlaps would turn into holes.
            for (QPainterPath* path : {&piece.background, &piece.glyphs, &piece.stroke, &piece.underline, &piece.strikethrough}) {
                path->setFillRule(Qt::WindingFill);
            }
        }
        return std::move(pieces_);
    }

    // The lines as laid out (after wrapping and truncation), without drawing them.
    std::vector<TextLineBox> lines()
    {
        splitParagraphs();
        double y = 0;
        for (size_t p = 0; p < paragraphs_.size(); ++p) {
            placeParagraph(int(p), y);
        }
        truncateOverflow();
        std::vector<TextLineBox> out;
        out.reserve(placed_.size());
        int previousParagraph = -1;
        for (const PlacedLine& placed : placed_) {
            const QTextLine line = placed.layout->lineAt(placed.index);
            TextLineBox box;
            // The characters drawn, without the direction marks the layout wraps runs in and
            // the separator that ends a hard line; and its words where the line puts them.
            const QString& shown = placed.shown->text;
            const int end = line.textStart() + line.textLength();
            int wordStart = -1;
            TextLineBox::Word word;
            // Closes the word in progress, if there is one, at position `at`. The smaller of its
            // two cursor positions is its left edge, which in right-to-left text belongs to the
            // word's end rather than its start.
            auto endWord = [&](int at) {
                if (wordStart < 0) {
                    return;
                }
                word.x = std::min(line.cursorToX(wordStart), line.cursorToX(at));
                box.words.push_back(std::move(word));
                word = {};
                wordStart = -1;
            };
            for (int i = line.textStart(); i < end; ++i) {
                const QChar c = shown[i];
                if ((c.unicode() >= 0x202A && c.unicode() <= 0x202E) || c == QChar::LineSeparator) {
                    continue;
                }
                box.text.append(c);
                if (c.isSpace()) {
                    endWord(i);
                    continue;
                }
                if (wordStart < 0) {
                    wordStart = i;
                }
                word.text.append(c);
            }
            endWord(end);
            const QRectF natural = line.naturalTextRect();
            box.x = natural.x();
            box.width = natural.width();
            box.baseline = line.y() + line.ascent();
            box.alignment = paragraphs_[size_t(placed.paragraph)].option.alignment();
            // True once per paragraph: lines that follow by wrapping or after a line separator
            // carry the same paragraph index as the line before.
            box.startsParagraph = placed.paragraph != previousParagraph;
            previousParagraph = placed.paragraph;
            out.push_back(std::move(box));
        }
        return out;
    }

private:
    // Cuts the string at paragraph ends, which are dropped. The loop runs one step past the last
    // character to close the final paragraph, so "a\n" gives "a" and an empty paragraph, and an
    // empty string gives one empty paragraph.
    void splitParagraphs()
    {
        const QString& s = text_.text;
        // Characters that no run covers fall back to style 0, and where runs overlap the later one
        // wins. Run ranges are clamped to the string.
        std::vector<int> styleAt(size_t(s.size()), 0);
        for (const StyledRun& r : text_.runs) {
            for (int i = std::max(0, r.from); i < std::min(int(s.size()), r.from + r.length); ++i) {
                styleAt[size_t(i)] = r.style;
            }
        }
        int start = 0;
        for (int i = 0; i <= s.size(); ++i) {
            if (i < s.size() && !isParagraphEnd(s[i])) {
                continue;
            }
            // The first character decides the paragraph's style; for an empty paragraph that is
            // its separator, and for an empty one at the very end the separator before it.
            const int style = start < s.size() ? styleAt[size_t(start)] : (start > 0 ? styleAt[size_t(start - 1)] : 0);
            paragraphs_.push_back(paragraphOf(styleAt, start, i, style));
            // "\r\n" counts as one end; without the extra step it would leave an empty paragraph
            // between the two.
            if (i + 1 < s.size() && s[i] == QLatin1Char('\r') && s[i + 1] == QLatin1Char('\n')) {
                ++i;
            }
            start = i + 1;
        }
    }

    // Builds the shown text of the characters [from, to) and settles direction, alignment,
    // wrapping and truncation from the paragraph style and the box. The marks added here shift
    // positions, so from this point on indexes refer to the shown text and not to the original
    // string.
    Paragraph paragraphOf(const std::vector<int>& styleAt, int from, int to, int style)
    {
        Paragraph p;
        p.style = style;
        // Runs with a writing direction are wrapped in the matching embedding or override.
        int previous = -1;
        for (int i = from; i < to; ++i) {
            const int current = styleAt[size_t(i)];
            if (current != previous) {
                if (previous >= 0 && text_.styles[size_t(previous)].writingDirection >= 0) {
                    p.shown.append(kPopDirection, previous);
                }
                if (const int d = text_.styles[size_t(current)].writingDirection; d >= 0) {
                    // Indexed by the writing direction: 0 and 1 open a left-to-right or
                    // right-to-left embedding, 2 and 3 the matching overrides. A negative
                    // direction adds no marks.
                    static constexpr char16_t kMarks[4] = {0x202A, 0x202B, 0x202D, 0x202E};
                    p.shown.append(QChar(kMarks[d & 3]), current);
                }
                previous = current;
            }
            p.shown.append(text_.text[i], current);
        }
        if (previous >= 0 && text_.styles[size_t(previous)].writingDirection >= 0) {
            p.shown.append(kPopDirection, previous);
        }
        const cg::ParagraphStyle& ps = paragraphStyle(p);
        p.option.setTextDirection(ps.baseWritingDirection == cg::WritingDirection::RightToLeft   ? Qt::RightToLeft
                                  : ps.baseWritingDirection == cg::WritingDirection::LeftToRight ? Qt::LeftToRight
                                                                                                 : Qt::LayoutDirectionAuto);
        p.rightToLeft = ps.baseWritingDirection == cg::WritingDirection::RightToLeft ||
                        (ps.baseWritingDirection == cg::WritingDirection::Natural && p.shown.text.isRightToLeft());
        // QTextLayout takes left as absolute: natural alignment is resolved here.
        Qt::Alignment alignment = alignmentOf(ps.alignment, box_.alignment);
        // Qt gives leading and left the same value, so only a bare left is turned here; an
        // explicit left carries the absolute flag, does not compare equal, and stays left in a
        // right-to-left paragraph.
        if (alignment == Qt::AlignLeading && p.rightToLeft) {
            alignment = Qt::AlignRight;
        }
        p.option.setAlignment(alignment);
        // Word wrapping (the default) leaves wrapping and truncation to the layer; the other
        // modes keep the paragraph on one line or wrap it at any character.
        QTextOption::WrapMode wrap = box_.wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
        // A wrapping box is not truncated per paragraph, since truncateOverflow deals with the
        // text as a whole once its height is known.
        p.truncation = box_.wrapped ? TextTruncation::None : box_.truncation;
        switch (ps.lineBreakMode) {
        case cg::LineBreakMode::WordWrapping: break;
        case cg::LineBreakMode::CharWrapping:
            wrap = box_.wrapped ? QTextOption::WrapAnywhere : QTextOption::NoWrap;
            break;
        case cg::LineBreakMode::Clipping:
            wrap = QTextOption::NoWrap;
            p.truncation = TextTruncation::None;
            break;
        case cg::LineBreakMode::TruncatingHead:
        case cg::LineBreakMode::TruncatingTail:
        case cg::LineBreakMode::TruncatingMiddle:
            // A truncating paragraph stays on one line even in a box that wraps, and its own mode
            // replaces the box's.
            wrap = QTextOption::NoWrap;
            p.truncation = ps.lineBreakMode == cg::LineBreakMode::TruncatingHead   ? TextTruncation::Head
                           : ps.lineBreakMode == cg::LineBreakMode::TruncatingTail ? TextTruncation::Tail
                                                                                   : TextTruncation::Middle;
            break;
        }
        p.option.setWrapMode(wrap);
        return p;
    }

    const cg::ParagraphStyle& paragraphStyle(const Paragraph& p) const
    {
        return text_.styles[size_t(p.style)].paragraph;
    }

    // Prepares a layout without breaking it into lines; the caller does that. Neighbouring
    // characters of the same style share one format range, and each range gets the prepared layout
    // font of its style.
    std::shared_ptr<QTextLayout> layoutOf(const Shown& shown, const QTextOption& option, int baseStyle) const
    {
        auto layout = std::make_shared<QTextLayout>(shown.text, fonts_[size_t(baseStyle)]);
        layout->setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (int i = 0; i < shown.text.size();) {
            int j = i + 1;
            while (j < shown.text.size() && shown.styles[size_t(j)] == shown.styles[size_t(i)]) {
                ++j;
            }
            QTextLayout::FormatRange range;
            range.start = i;
            range.length = j - i;
            range.format.setFont(fonts_[size_t(shown.styles[size_t(i)])]);
            formats.append(range);
            i = j;
        }
        layout->setFormats(formats);
        return layout;
    }

    // The horizontal extent [left, right] of a line of the paragraph.
    std::pair<double, double> lineSpan(const Paragraph& p, bool first) const
    {
        const cg::ParagraphStyle& ps = paragraphStyle(p);
        const double width = box_.size.width();
        const double head = first ? ps.firstLineHeadIndent : ps.headIndent;
        const double tail = std::max(head, ps.tailIndent > 0 ? ps.tailIndent : width + ps.tailIndent);
        return p.rightToLeft ? std::pair(width - tail, width - head) : std::pair(head, tail);
    }

    // Advances y past the paragraph and the spacing on both sides of it. The spacing before also
    // applies to the first paragraph, which then starts below the top of the box.
    void placeParagraph(int index, double& y)
    {
        Paragraph& p = paragraphs_[size_t(index)];
        const cg::ParagraphStyle& ps = paragraphStyle(p);
        if (p.truncation != TextTruncation::None) {
            // Each hard line is cut to its own width.
            Shown cut;
            int from = 0;
            // Pieces are split at line separators, which are put back uncut so that the layout
            // breaks at the same places. Only the first piece is measured with the first-line
            // indent, matching what placeLines does.
            for (int i = 0; i <= p.shown.text.size(); ++i) {
                if (i < p.shown.text.size() && p.shown.text[i] != QChar::LineSeparator) {
                    continue;
                }
                Shown line;
                line.append(p.shown, from, i);
                const auto [left, right] = lineSpan(p, from == 0);
                cut.append(elide(line, p, right - left, p.truncation));
                if (i < p.shown.text.size()) {
                    cut.append(p.shown, i, i + 1);
                }
                from = i + 1;
            }
            // The shortened text replaces the paragraph's own, so truncateOverflow also picks up
            // the cut version if it joins this paragraph to an earlier line.
            p.shown = cut;
        }
        y += ps.paragraphSpacingBefore;
        placeLines(index, std::make_shared<const Shown>(p.shown), p.option, true, y);
        y += ps.paragraphSpacing;
    }

    // Breaks the shown text into lines and places them from y on, leaving y below the last line
    // and its line spacing. `startsParagraph` chooses the indent of the first line only.
    void placeLines(int index, const std::shared_ptr<const Shown>& shown, const QTextOption& option, bool startsParagraph,
                    double& y)
    {
        const Paragraph& p = paragraphs_[size_t(index)];
        const cg::ParagraphStyle& ps = paragraphStyle(p);
        const auto layout = layoutOf(*shown, option, p.style);
        layout->beginLayout();
        bool first = startsParagraph;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            const auto [left, right] = lineSpan(p, first);
            // Setting the width is what fills the line, so its metrics and text range can only be
            // read afterwards.
            line.setLineWidth(std::max(0.0, right - left));
            // Raised or lowered runs make room for themselves.
            double ascent = line.ascent(), descent = line.descent();
            for (int c = line.textStart(); c < line.textStart() + line.textLength(); ++c) {
                const auto s = size_t(shown->styles[size_t(c)]);
                if (shifts_[s] != 0) {
                    const QFontMetricsF fm(fonts_[s]);
                    ascent = std::max(ascent, fm.ascent() + shifts_[s]);
                    descent = std::max(descent, fm.descent() - shifts_[s]);
                }
            }
            // Line heights are whole points. The tiny allowance keeps a sum such as 14.0000000001
            // at 14 instead of rounding it up to 15.
            const double natural = std::ceil(ascent + descent - 1e-9);
            double height = natural;
            if (ps.lineHeightMultiple > 0) {
                height *= ps.lineHeightMultiple;
            }
            // The maximum is applied last, so it wins over both the multiple and the minimum.
            height = std::max(height, ps.minimumLineHeight);
            if (ps.maximumLineHeight > 0) {
                height = std::min(height, ps.maximumLineHeight);
            }
            // Extra height goes above the text, so the baseline keeps its distance from the bottom.
            const double baseline = y + (height - natural) + ascent;
            // Qt positions a line by its top and puts the baseline one line ascent below it. The
            // line's own ascent is used and not the one enlarged for shifted runs, so that y() +
            // ascent() gives the baseline back in drawLine and lines().
            line.setPosition(QPointF(left, baseline - line.ascent()));
            placed_.push_back({layout, shown, line.lineNumber(), index, first, y, height, std::max(0.0, right - left)});
            y += height + ps.lineSpacing;
            first = false;
        }
        layout->endLayout();
    }

    // `line` shortened with an ellipsis to fit `width`, or unchanged when it fits.
    Shown elide(const Shown& line, const Paragraph& p, double width, TextTruncation mode) const
    {
        if (line.text.isEmpty()) {
            return line;
        }
        // Measured on one unwrapped line starting at the left, so that cursor positions can be
        // compared with widths directly.
        QTextOption option = p.option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        const auto layout = layoutOf(line, option, p.style);
        layout->beginLayout();
        QTextLine l = layout->createLine();
        l.setLineWidth(1e6);
        layout->endLayout();
        const double natural = l.naturalTextWidth();
        // The small slack keeps rounding from cutting a text that just fits.
        if (natural <= width + 1e-3) {
            return line;
        }
        const int n = int(line.text.size());
        // The clamp covers cuts that leave nothing on one side, where the neighbour would be at -1
        // or n. It relies on the line not being empty, which was checked above.
        auto styleNear = [&](int i) { return line.styles[size_t(std::clamp(i, 0, n - 1))]; };
        auto ellipsisWidth = [&](int s) {
            return QFontMetricsF(fonts_[size_t(s)]).horizontalAdvance(kEllipsis) + text_.styles[size_t(s)].kern;
        };
        // The most characters from the start (or the end) within `limit`.
        auto fitFromStart = [&](double limit) {
            // The nearest cursor position may lie past the limit, so it steps back until the text
            // fits. Stepping by cursor positions avoids splitting a character made of several
            // units. A negative limit ends at 0 and leaves only the ellipsis.
            int c = l.xToCursor(limit, QTextLine::CursorBetweenCharacters);
            while (c > 0 && l.cursorToX(c) > limit + 1e-6) {
                c = layout->previousCursorPosition(c);
            }
            return c;
        };
        auto fitFromEnd = [&](double limit) {
            // The mirror image: returns where the kept tail begins, moving forward until it fits,
            // and n when nothing does.
            int c = l.xToCursor(natural - limit, QTextLine::CursorBetweenCharacters);
            while (c < n && natural - l.cursorToX(c) > limit + 1e-6) {
                c = layout->nextCursorPosition(c);
            }
            return c;
        };
        Shown out;
        switch (mode) {
        case TextTruncation::None:
            return line;
        case TextTruncation::Tail: {
            int c = fitFromStart(width - ellipsisWidth(styleNear(l.xToCursor(width) - 1)));
            // Spaces at the cut are dropped so that the ellipsis sits against the last word.
            while (c > 0 && line.text[c - 1].isSpace()) {
                --c;
            }
            out.append(line, 0, c);
            out.append(kEllipsis, styleNear(c - 1));
            break;
        }
        case TextTruncation::Head: {
            int c = fitFromEnd(width - ellipsisWidth(styleNear(l.xToCursor(natural - width))));
            while (c < n && line.text[c].isSpace()) {
                ++c;
            }
            out.append(kEllipsis, styleNear(c));
            out.append(line, c);
            break;
        }
        case TextTruncation::Middle: {
            // With a width of 100 and an ellipsis of 12, each side gets 44.
            const double half = (width - ellipsisWidth(styleNear(l.xToCursor(natural / 2)))) / 2;
            const int a = fitFromStart(half);
            // Keeps the two parts from overlapping, which would repeat characters.
            const int b = std::max(a, fitFromEnd(half));
            out.append(line, 0, a);
            out.append(kEllipsis, styleNear(a - 1));
            out.append(line, b);
            break;
        }
        }
        return out;
    }

    // A wrapped text taller than the box: the last line that fits takes the rest of the text,
    // cut at its end.
    void truncateOverflow()
    {
        if (!box_.wrapped || box_.truncation == TextTruncation::None) {
            return;
        }
        // Half a point of overflow is tolerated. With four lines of 15 in a box of height 40, the
        // bottoms are 15, 30, 45 and 60, so the second line is the last that fits and takes over
        // the text of the two after it. If no line fits, or all do, nothing is changed.
        int last = -1;
        for (size_t i = 0; i < placed_.size(); ++i) {
            if (placed_[i].top + placed_[i].height <= box_.size.height() + 0.5) {
                last = int(i);
            }
        }
        if (last < 0 || last + 1 >= int(placed_.size())) {
            return;
        }
        // A copy, because this entry is among those removed below while its layout and text are
        // still in use.
        const PlacedLine at = placed_[size_t(last)];
        const Paragraph& p = paragraphs_[size_t(at.paragraph)];
        Shown rest;
        rest.append(*at.shown, at.layout->lineAt(at.index).textStart());
        for (size_t q = size_t(at.paragraph) + 1; q < paragraphs_.size(); ++q) {
            const Shown& next = paragraphs_[q].shown;
            // Paragraphs are joined by a space in the style of the text that follows; an empty
            // paragraph has no characters, so its paragraph style is used.
            rest.append(QLatin1Char(' '), next.styles.empty() ? paragraphs_[q].style : next.styles.front());
            rest.append(next);
        }
        // elide measures a single line, so a separator left in would end it early. Swapping one
        // character for another keeps the styles aligned.
        for (QChar& c : rest.text) {
            if (c == QChar::LineSeparator) {
                c = QLatin1Char(' ');
            }
        }
        placed_.resize(size_t(last));
        QTextOption option = p.option;
        option.setWrapMode(QTextOption::NoWrap);
        double y = at.top;
        // The replacement starts at the old line's top with the same indent, so it has the same
        // width it was cut to. Text that fits once joined is placed whole, without an ellipsis.
        placeLines(at.paragraph, std::make_shared<const Shown>(elide(rest, p, at.width, TextTruncation::Tail)), option,
                   at.first, y);
    }

    // Adds the line's outlines to the pieces of its styles, taking one stretch of equal style at a
    // time. A style used in several places gathers all of them in one piece.
    void drawLine(const PlacedLine& placed)
    {
        const QTextLine line = placed.layout->lineAt(placed.index);
        const Shown& shown = *placed.shown;
        const int end = line.textStart() + line.textLength();
        const double baseline = line.y() + line.ascent();
        for (int a = line.textStart(); a < end;) {
            int b = a + 1;
            while (b < end && shown.styles[size_t(b)] == shown.styles[size_t(a)]) {
                ++b;
            }
            const auto s = size_t(shown.styles[size_t(a)]);
            const TextStyle& style = text_.styles[s];
            TextPieces& piece = pieces_[s];
            const double shift = shifts_[s];
            for (const QGlyphRun& run : line.glyphRuns(a, b - a)) {
                const QRawFont raw = run.rawFont();
                const auto indexes = run.glyphIndexes();
                const auto positions = run.positions();
                for (qsizetype g = 0; g < indexes.size(); ++g) {
                    QPainterPath glyph = raw.pathForGlyph(indexes[g]);
                    // Shifts count upward and y grows downward, hence the subtraction; the
                    // decorations below move with the text in the same way.
                    glyph.translate(positions[g].x(), positions[g].y() - shift);
                    piece.glyphs.addPath(glyph);
                }
            }
            auto xOf = [&](int c) { return line.cursorToX(c); };
            const double x0 = std::min(xOf(a), xOf(b)), x1 = std::max(xOf(a), xOf(b));
            if (style.background && x1 > x0) {
                // Covers the full height of the line's slot and ignores the shift, so raised or
                // lowered text keeps a background level with its neighbours.
                piece.background.addRect(QRectF(x0, placed.top, x1 - x0, placed.height));
            }
            // Underlines and strikethroughs: spans of the run, or of its words only.
            std::vector<std::pair<double, double>> spans;
            // Words are collected if either decoration asks for them; each decoration then picks
            // the words or the whole stretch by its own flag.
            if ((style.underline | style.strikethrough) & cg::kUnderlineByWord) {
                for (int c = a; c < b;) {
                    while (c < b && shown.text[c].isSpace()) {
                        ++c;
                    }
                    int w = c;
                    while (w < b && !shown.text[w].isSpace()) {
                        ++w;
                    }
                    if (w > c) {
                        spans.emplace_back(std::min(xOf(c), xOf(w)), std::max(xOf(c), xOf(w)));
                    }
                    c = w;
                }
            }
            const std::vector<std::pair<double, double>> whole{{x0, x1}};
            const FontLines& m = lines_[s];
            decorate(piece.underline, style.underline, style.underline & cg::kUnderlineByWord ? spans : whole,
                     baseline - shift + m.underline, m.underlineThickness, true);
            decorate(piece.strikethrough, style.strikethrough,
                     style.strikethrough & cg::kUnderlineByWord ? spans : whole,
                     baseline - shift - m.strikethrough, m.strikethroughThickness, false);
            a = b;
        }
    }

    // The low byte of `value` selects the line style and the next four bits the dash pattern. Each
    // bar is centred on its height.
    static void decorate(QPainterPath& into, std::int64_t value, const std::vector<std::pair<double, double>>& spans,
                         double y, double thickness, bool below)
    {
        const std::int64_t kind = value & 0xFF;
        if (kind == cg::kUnderlineStyleNone) {
            return;
        }
        const double th = kind == cg::kUnderlineStyleThick ? 2 * thickness : thickness;
        std::vector<double> ys{y};
        // At a height of 10 and a thickness of 1, an underline gets bars at 10 and 12 and a
        // strikethrough at 9 and 11, each time with a gap of one thickness between them.
        if (kind == cg::kUnderlineStyleDouble) {
            // Two lines a line apart: an underline adds one below, a strikethrough straddles.
            ys = below ? std::vector<double>{y, y + 2 * th} : std::vector<double>{y - th, y + th};
        }
        // Dash lengths grow with thick lines but never fall below one point per unit, so a thin
        // line is not broken into specks.
        const double unit = std::max(th, 1.0);
        std::vector<double> dashes;
        switch (value & 0x0F00) {
        case cg::kUnderlinePatternDot: dashes = {unit, unit}; break;
        case cg::kUnderlinePatternDash: dashes = {4 * unit, 2 * unit}; break;
        case cg::kUnderlinePatternDashDot: dashes = {4 * unit, 2 * unit, unit, 2 * unit}; break;
        case cg::kUnderlinePatternDashDotDot: dashes = {4 * unit, 2 * unit, unit, 2 * unit, unit, 2 * unit}; break;
        default: break;
        }
        for (const auto& [from, to] : spans) {
            for (double at : ys) {
                if (to <= from) {
                    continue;
                }
                if (dashes.empty()) {
                    into.addRect(QRectF(from, at - th / 2, to - from, th));
                    continue;
                }
                QPainterPath line(QPointF(from, at));
                line.lineTo(to, at);
                StrokeStyle stroke;
                stroke.width = th;
                stroke.dashes = dashes;
                into.addPath(strokeOutline(line, stroke));
            }
        }
    }

    const StyledText& text_;
    const TextBox& box_;
    std::vector<QFont> fonts_;
    std::vector<FontLines> lines_;
    std::vector<double> shifts_; // baseline shift of each style, up
    std::vector<Paragraph> paragraphs_;
    std::vector<PlacedLine> placed_;
    std::vector<TextPieces> pieces_;
};

} // namespace

std::vector<TextLineBox> layoutStyledTextLines(const StyledText& text, const TextBox& box)
{
    // Style 0 is the fallback for characters and paragraphs alike, so without any style there is
    // nothing to index.
    if (text.styles.empty()) {
        return {};
    }
    return Composer(text, box).lines();
}

// Returns one entry per style, in the order of the styles, with coordinates measured from the top
// left of the box; the caller moves them into place.
std::vector<TextPieces> layoutStyledText(const StyledText& text, const TextBox& box)
{
    if (text.styles.empty()) {
        return {};
    }
    return Composer(text, box).compose();
}

} // namespace ca::render
