/*
 * Lays an attributed string out with QTextLayout, then keeps its own record of lines and glyphs,
 * which the queries and the drawing read. layout() runs on construction and on a new container
 * size: it turns runs into Qt formats, breaks lines, places them by font metrics, collects glyphs
 * and applies kerning. Coordinates start at the container's top left, with y growing downward. A
 * glyph names its line and a line names its first glyph, so both lists are rebuilt together.
 * Drawing paints outlines from those records and flips y where the context needs it.
 */
#include "platform/cg/TextLayout.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextCharFormat>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/cg/GraphicsContext.h"

namespace cg {

// One laid-out glyph, or an empty one (id 0, no advance, an invalid raw font) standing for a
// character that shows nothing.
struct TextLayout::Glyph {
    std::uint32_t id = 0;
    // Index into the text; for a ligature or cluster, the first character it covers.
    std::uint64_t character = 0;
    QPointF position;  // layout coordinates; y is the baseline
    // The font's own advance: kerning moves positions but is not added here.
    double advance = 0;
    int line = 0;
    QRawFont raw;
};

// One line: its glyphs are the glyphCount entries of glyphs_ from firstGlyph on.
struct TextLayout::Line {
    QRectF fragment;  // container coordinates
    // The part the text takes, padding on both sides included, over the full fragment height.
    QRectF used;
    // From the fragment's top down to the baseline, so extra line height is part of it.
    double ascent = 0;
    int firstGlyph = 0;
    int glyphCount = 0;
};

namespace {

// A paint device at 72 dpi: Qt sizes fonts by the device's resolution.
QPaintDevice* pointDevice() {
    // Built once and kept for the life of the program, since layouts are handed its address.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 2835 dots per metre times 0.0254 is about 72.01 dots per inch, so a point is about one
        // unit.
        img.setDotsPerMeterX(2835);
        img.setDotsPerMeterY(2835);
        return img;
    }();
    return &device;
}

Font defaultFont() { return *Font::fontWithName(QStringLiteral("Helvetica"), 12); }

Font fontOf(const TextAttributes& a) {
    if (const Font* f = attributeAs<Font>(a, attr::kFont))
        return *f;
    return defaultFont();
}

// A missing or non-numeric attribute reads as 0, which callers treat as not set.
double numberOf(const TextAttributes& a, const QString& name) {
    const double* v = attributeAs<double>(a, name);
    return v ? *v : 0.0;
}

QTextCharFormat::UnderlineStyle underlineOf(std::int64_t style) {
    // Only the pattern bits choose; the thickness bits in the low byte are ignored. For example
    // 0x0209 is masked to 0x0200, a dashed line.
    switch (style & 0x0F00) {
    case kUnderlinePatternDot: return QTextCharFormat::DotLine;
    case kUnderlinePatternDash: return QTextCharFormat::DashUnderline;
    case kUnderlinePatternDashDot: return QTextCharFormat::DashDotLine;
    case kUnderlinePatternDashDotDot: return QTextCharFormat::DashDotDotLine;
    default: return QTextCharFormat::SingleUnderline;
    }
}

// Translates one run's attributes to Qt. layout() shapes the text with the result; drawing builds
// it again per glyph and takes only the foreground and the outline from it.
QTextCharFormat formatOf(const TextAttributes& a) {
    QTextCharFormat f;
    const Font font = fontOf(a);
    // Kerning is applied to the glyph positions after layout (Qt's letter spacing does not
    // reach QTextLayout's shaping here).
    QFont qf = font.toQFont();
    // Ligatures off: Qt here can only leave the run unshaped (which also drops pair kerning).
    if (const double* ligature = attributeAs<double>(a, attr::kLigature); ligature && *ligature == 0)
        qf.setStyleStrategy(QFont::PreferNoShaping);
    f.setFont(qf, QTextCharFormat::FontPropertiesAll);
    const Color* fg = attributeAs<Color>(a, attr::kForegroundColor);
    const QColor foreground = fg ? fg->toQColor() : QColor(Qt::black);
    f.setForeground(foreground);
    if (const Color* bg = attributeAs<Color>(a, attr::kBackgroundColor))
        f.setBackground(bg->toQColor());
    // Percent of the font size: -3 at 12 points gives an outline 0.36 wide as well as the fill, 3
    // gives the outline alone.
    const double stroke = numberOf(a, attr::kStrokeWidth);
    if (stroke != 0) {
        const Color* sc = attributeAs<Color>(a, attr::kStrokeColor);
        // Without a stroke colour the outline takes the text colour, read before the fill may turn
        // transparent below.
        f.setTextOutline(QPen(sc ? sc->toQColor() : foreground, std::fabs(stroke) / 100.0 * font.pointSize()));
        if (stroke > 0)  // positive widths stroke without filling
            f.setForeground(Qt::transparent);
    }
    if (const auto u = static_cast<std::int64_t>(numberOf(a, attr::kUnderlineStyle)); u != 0) {
        f.setUnderlineStyle(underlineOf(u));
        if (const Color* uc = attributeAs<Color>(a, attr::kUnderlineColor))
            f.setUnderlineColor(uc->toQColor());
    }
    if (numberOf(a, attr::kStrikethroughStyle) != 0)
        f.setFontStrikeOut(true);
    if (const double s = numberOf(a, attr::kSuperscript); s != 0)
        f.setVerticalAlignment(s > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    return f;
}

// The first run decides for the whole text. An explicit writing direction wins over the paragraph
// style, and Natural counts as left to right.
bool rightToLeft(const AttributedString& text) {
    if (text.runs().empty())
        return false;
    const TextAttributes& a = text.runs().front().attributes;
    // Only the low bit of the first number is read: 0 and 2 give left to right, 1 and 3 right to
    // left.
    if (const auto* dirs = attributeAs<std::vector<std::int64_t>>(a, attr::kWritingDirection))
        if (!dirs->empty())
            return ((*dirs)[0] & 1) != 0;
    if (const ParagraphStyle* p = attributeAs<ParagraphStyle>(a, attr::kParagraphStyle))
        return p->baseWritingDirection == WritingDirection::RightToLeft;
    return false;
}

// Standardized first, because glyphRangeForBoundingRect compares edges and needs left <= right and
// top <= bottom.
QRectF layoutQRect(const Rect& r) {
    const Rect s = rectStandardize(r);
    return QRectF(s.origin.x, s.origin.y, s.size.width, s.size.height);
}

Rect fromQt(const QRectF& r) { return makeRect(r.x(), r.y(), r.width(), r.height()); }

} // namespace

// Lays out at once, so the queries work on a fresh object. Negative padding counts as 0.
TextLayout::TextLayout(const AttributedString& text, Size containerSize, double lineFragmentPadding)
    : text_(text), container_(containerSize), padding_(std::max(0.0, lineFragmentPadding)) {
    layout();
}

TextLayout::~TextLayout() = default;

int TextLayout::numberOfGlyphs() const { return static_cast<int>(glyphs_.size()); }
int TextLayout::numberOfLines() const { return static_cast<int>(lines_.size()); }

// Everything is laid out again, so glyph indexes and ranges obtained earlier may no longer hold.
void TextLayout::setContainerSize(Size size) {
    container_ = size;
    layout();
}

void TextLayout::layout() {
    glyphs_.clear();
    lines_.clear();
    // A working copy: text_ keeps its own breaks, and replacing one character by one leaves the
    // run ranges valid for the copy.
    QString shown = text_.string();
    // Hard breaks become line separators so one layout holds every paragraph, index for index.
    for (QChar& c : shown)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;

    // Paragraph settings come from the first run and hold for the whole text.
    ParagraphStyle paragraph;
    QFont base = defaultFont().toQFont();
    if (!text_.runs().empty()) {
        const TextAttributes& first = text_.runs().front().attributes;
        if (const ParagraphStyle* p = attributeAs<ParagraphStyle>(first, attr::kParagraphStyle))
            paragraph = *p;
        // The base font serves characters that no run's format covers.
        base = fontOf(first).toQFont();
    }
    qt_ = std::make_unique<QTextLayout>(shown, base, pointDevice());
    QList<QTextLayout::FormatRange> formats;
    for (const AttributeRun& run : text_.runs())
        formats.append({static_cast<int>(run.range.location), static_cast<int>(run.range.length), formatOf(run.attributes)});
    qt_->setFormats(formats);

    QTextOption option;
    const bool rtl = rightToLeft(text_);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    switch (paragraph.alignment) {
    // AlignAbsolute keeps left and right where they are in right-to-left text; Natural goes
    // without it and so follows the direction.
    case TextAlignment::Left: option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case TextAlignment::Right: option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case TextAlignment::Center: option.setAlignment(Qt::AlignHCenter); break;
    case TextAlignment::Justified: option.setAlignment(Qt::AlignJustify); break;
    case TextAlignment::Natural: option.setAlignment(Qt::AlignLeading); break;
    }
    switch (paragraph.lineBreakMode) {
    case LineBreakMode::WordWrapping: option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); break;
    case LineBreakMode::CharWrapping: option.setWrapMode(QTextOption::WrapAnywhere); break;
    // Clipping and the truncating modes end lines only at separators, however wide the lines get.
    default: option.setWrapMode(QTextOption::NoWrap); break;
    }
    qt_->setTextOption(option);

    // Both lists stay empty here, and the queries give their answers for an index or range that
    // holds no glyph.
    if (shown.isEmpty()) {
        qt_->beginLayout();
        qt_->endLayout();
        return;
    }
    // Padding comes off both sides: a container 100 wide with padding 5 leaves 90. One narrower
    // than its padding leaves 0, not a negative width.
    const double width = std::max(0.0, container_.width - 2 * padding_);
    double y = 0;
    qt_->beginLayout();
    for (;;) {
        QTextLine line = qt_->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Line height from the fonts' design metrics (the font engine rounds them).
        double ascent = 0, descent = 0, leading = 0;
        // A line without characters counts as one long, so that the run at its start can still
        // supply the height.
        const Range chars{std::uint64_t(line.textStart()), std::uint64_t(std::max(1, line.textLength()))};
        for (const AttributeRun& run : text_.runs())
            if (intersectionRange(run.range, chars).length > 0 || (run.range.location <= chars.location &&
                                                                    chars.location < rangeMax(run.range))) {
                const Font f = fontOf(run.attributes);
                ascent = std::max(ascent, f.ascender());
                descent = std::max(descent, -f.descender());
                leading = std::max(leading, f.leading());
            }
        // With ascent 9, descent 3 and no leading this is 12. A multiple of 1.5 makes it 18, and
        // the baseline lands at y + 15, still 3 above the bottom.
        double height = ascent + descent + leading;
        if (paragraph.lineHeightMultiple > 0)
            height *= paragraph.lineHeightMultiple;
        // Minimum first, maximum after: where the two conflict, the maximum wins.
        height = std::max(height, paragraph.minimumLineHeight);
        if (paragraph.maximumLineHeight > 0)
            height = std::min(height, paragraph.maximumLineHeight);
        // Extra height goes above the text, so the baseline keeps its distance from the bottom.
        const double baseline = y + height - descent - leading;
        // Qt places a line by its top and has its own idea of the ascent; subtracting that ascent
        // puts Qt's baseline exactly on ours.
        line.setPosition(QPointF(padding_, baseline - line.ascent()));
        Line l;
        l.fragment = QRectF(0, y, container_.width, height);
        const QRectF natural = line.naturalTextRect();
        // The natural rectangle already contains the padding set by setPosition, so left-aligned
        // text gives a used rectangle starting at 0.
        l.used = QRectF(natural.left() - padding_, y, natural.width() + 2 * padding_, height);
        l.ascent = baseline - y;
        lines_.push_back(l);
        // Line spacing falls between fragments and is part of neither.
        y += height + paragraph.lineSpacing;
    }
    qt_->endLayout();

    // Glyphs in character order, each with the character it comes from. Characters that Qt
    // shows with no glyph (line breaks, spaces ending a wrapped line) get an empty one, as the
    // platform gives every character a glyph.
    for (int li = 0; li < qt_->lineCount(); ++li) {
        const QTextLine line = qt_->lineAt(li);
        // The loop above stored one entry per valid Qt line, so one index serves both.
        Line& l = lines_[li];
        l.firstGlyph = numberOfGlyphs();
        const double baseline = l.fragment.top() + l.ascent;
        for (int c = line.textStart(); c < line.textStart() + line.textLength(); ++c) {
            const int before = numberOfGlyphs();
            if (shown.at(c) != QChar::LineSeparator) {
                // Asking for one character at a time is what ties a glyph to its character; a
                // single character may yield several glyphs.
                for (const QGlyphRun& run : line.glyphRuns(c, 1)) {
                    const QList<quint32> ids = run.glyphIndexes();
                    const QList<QPointF> positions = run.positions();
                    const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(ids);
                    for (qsizetype g = 0; g < ids.size(); ++g) {
                        // A glyph shared by several characters (a ligature, a cluster) counts once.
                        if (!glyphs_.empty() && glyphs_.back().id == ids[g] && glyphs_.back().line == li &&
                            glyphs_.back().position == positions[g])
                            continue;
                        Glyph glyph;
                        glyph.id = ids[g];
                        glyph.character = static_cast<std::uint64_t>(c);
                        glyph.position = positions[g];
                        glyph.advance = g < advances.size() ? advances[g].x() : 0.0;
                        glyph.line = li;
                        glyph.raw = run.rawFont();
                        glyphs_.push_back(std::move(glyph));
                    }
                }
            }
            // A visible character that added nothing shares the glyph before it. In an "fi"
            // ligature the f owns the glyph, and the i gets neither a second one nor an empty one,
            // so there can be fewer glyphs than characters.
            const bool sharesPrevious = !glyphs_.empty() && numberOfGlyphs() == before && before > l.firstGlyph &&
                                        shown.at(c) != QChar::LineSeparator && !shown.at(c).isSpace();
            if (numberOfGlyphs() == before && !sharesPrevious) {
                Glyph empty;
                empty.character = static_cast<std::uint64_t>(c);
                empty.line = li;
                // An empty glyph sits where the previous glyph of the line ends, or at the natural
                // text's right edge when the line has none yet.
                const double x = numberOfGlyphs() > l.firstGlyph ? glyphs_.back().position.x() + glyphs_.back().advance
                                                                 : line.naturalTextRect().right();
                empty.position = QPointF(x, baseline);
                glyphs_.push_back(std::move(empty));
            }
        }
        l.glyphCount = numberOfGlyphs() - l.firstGlyph;
        // The kern attribute: extra space after each character.
        double shift = 0;
        // The shift adds up along the line: with a kern of 2 on three single-glyph characters the
        // glyphs move by 0, 2 and 4, and the used width grows by 6. Lines are already broken by
        // now, so kerning does not change where they wrap.
        for (int g = l.firstGlyph; g < l.firstGlyph + l.glyphCount; ++g) {
            glyphs_[g].position.rx() += shift;
            // Only a character's last glyph adds its kern, so the parts of a multi-glyph character
            // stay together.
            const bool lastOfCharacter = g + 1 == l.firstGlyph + l.glyphCount ||
                                         glyphs_[g + 1].character != glyphs_[g].character;
            if (lastOfCharacter)
                shift += numberOf(text_.attributesAtIndex(glyphs_[g].character), attr::kKern);
        }
        l.used.setWidth(l.used.width() + shift);
    }
}

// 0 answers an invalid index, but is also the id of an empty glyph.
std::uint32_t TextLayout::glyphAtIndex(int i) const { return isValidGlyphIndex(i) ? glyphs_[i].id : 0; }

std::uint64_t TextLayout::characterIndexForGlyphAtIndex(int i) const {
    return isValidGlyphIndex(i) ? glyphs_[i].character : kNotFound;
}

// Glyphs are stored in character order, so the matches are contiguous and first and last describe
// them all. A range holding only the later characters of a ligature matches nothing and gives {0,
// 0}.
Range TextLayout::glyphRangeForCharacterRange(Range characters) const {
    int first = -1, last = -1;
    for (int i = 0; i < numberOfGlyphs(); ++i)
        if (locationInRange(glyphs_[i].character, characters)) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return Range{0, 0};
    return Range{std::uint64_t(first), std::uint64_t(last - first + 1)};
}

Range TextLayout::characterRangeForGlyphRange(Range glyphs) const {
    // kNotFound serves as the starting minimum; still finding it at the end means the range held
    // no glyph.
    std::uint64_t lo = kNotFound, hi = 0;
    for (std::uint64_t i = glyphs.location; i < rangeMax(glyphs) && i < glyphs_.size(); ++i) {
        lo = std::min(lo, glyphs_[i].character);
        hi = std::max(hi, glyphs_[i].character + 1);
    }
    return lo == kNotFound ? Range{0, 0} : Range{lo, hi - lo};
}

// Answers in whole lines: a line that meets the rectangle contributes all its glyphs, even those
// outside it horizontally.
Range TextLayout::glyphRangeForBoundingRect(const Rect& rect) const {
    const QRectF r = layoutQRect(rect);
    int first = -1, end = -1;
    for (const Line& l : lines_) {
        if (l.fragment.bottom() > container_.height + 1e-9)
            break;  // lines below the container are not laid into it
        // The comparisons include equality, so a rectangle that merely touches a line's edge
        // selects it.
        const bool meets = l.fragment.left() <= r.right() && r.left() <= l.fragment.right() &&
                           l.fragment.top() <= r.bottom() && r.top() <= l.fragment.bottom();
        if (!meets || l.glyphCount == 0)
            continue;
        if (first < 0)
            first = l.firstGlyph;
        end = l.firstGlyph + l.glyphCount;
    }
    if (first < 0)
        return Range{0, 0};
    return Range{std::uint64_t(first), std::uint64_t(end - first)};
}

// *effective receives the glyph range of the whole line; it is left untouched for an invalid
// index.
Rect TextLayout::lineFragmentRectForGlyphAtIndex(int i, Range* effective) const {
    if (!isValidGlyphIndex(i))
        return kRectZero;
    const Line& l = lines_[glyphs_[i].line];
    if (effective)
        *effective = Range{std::uint64_t(l.firstGlyph), std::uint64_t(l.glyphCount)};
    return fromQt(l.fragment);
}

Rect TextLayout::lineFragmentUsedRectForGlyphAtIndex(int i, Range* effective) const {
    if (!isValidGlyphIndex(i))
        return kRectZero;
    const Line& l = lines_[glyphs_[i].line];
    if (effective)
        *effective = Range{std::uint64_t(l.firstGlyph), std::uint64_t(l.glyphCount)};
    return fromQt(l.used);
}

Point TextLayout::locationForGlyphAtIndex(int i) const {
    if (!isValidGlyphIndex(i))
        return {};
    const Glyph& g = glyphs_[i];
    // x counts from the container's left edge, y from the top of the glyph's own line.
    return {g.position.x(), g.position.y() - lines_[g.line].fragment.top()};
}

Rect TextLayout::boundingRectForGlyphRange(Range range) const {
    QRectF box;
    for (std::uint64_t i = range.location; i < rangeMax(range) && i < glyphs_.size(); ++i) {
        const Glyph& g = glyphs_[i];
        const QRectF& f = lines_[g.line].fragment;
        // Each glyph counts with its line's full height. The tiny minimum width keeps the
        // rectangle from being null even at zero height, since united() ignores null ones.
        box = box.united(QRectF(g.position.x(), f.top(), std::max(g.advance, 1e-9), f.height()));
    }
    return box.isNull() ? kRectZero : fromQt(box);
}

// Starts at the container's origin whatever the alignment, and includes lines that run below the
// container's height.
Rect TextLayout::usedRectForTextContainer() const {
    if (lines_.empty())
        return kRectZero;
    double right = 0;
    for (const Line& l : lines_)
        right = std::max(right, l.used.right());
    return makeRect(0, 0, right, lines_.back().fragment.bottom());
}

double TextLayout::baselineOffsetForGlyphAtIndex(int i) const {
    if (!isValidGlyphIndex(i))
        return 0;
    const Line& l = lines_[glyphs_[i].line];
    // The distance from the baseline down to the fragment's bottom. As layout() puts extra height
    // above the text, this comes to the line's descent plus leading.
    return l.fragment.height() - l.ascent;
}

Font TextLayout::fontForGlyphAtIndex(int i) const {
    if (!isValidGlyphIndex(i))
        return defaultFont();
    return fontOf(text_.attributesAtIndex(glyphs_[i].character));
}

// The outline alone, relative to the glyph's origin and not to its place in the layout. An empty
// glyph gives an empty path.
BezierPath TextLayout::pathForGlyphAtIndex(int i) const {
    if (!isValidGlyphIndex(i))
        return {};
    QPainterPath outline = glyphs_[i].raw.pathForGlyph(glyphs_[i].id);
    BezierPath path = BezierPath::fromQPainterPath(outline);
    // Qt's outlines have y growing downward; the mirroring turns them y-up.
    path.transformUsingAffineTransform(AffineTransform::makeScale(1, -1));
    return path;
}

void TextLayout::drawGlyphsForGlyphRange(GraphicsContext& context, Range range, Point origin) const {
    if (glyphs_.empty() || range.length == 0)
        return;
    // One shadow serves the whole call: the first that a run carries, in text order, even if that
    // run lies outside the range.
    const Shadow* shadow = nullptr;
    for (const AttributeRun& run : text_.runs())
        if ((shadow = attributeAs<Shadow>(run.attributes, attr::kShadow)))
            break;
    // Saved so that the shadow set next ends with this call.
    context.saveGState();
    if (shadow)
        context.setShadow(*shadow);
    const bool flipped = context.isFlipped();
    const std::uint64_t end = std::min<std::uint64_t>(rangeMax(range), glyphs_.size());
    context.drawWithPainter([&](QPainter& p) {
        p.translate(origin.x, origin.y);
        // Layout y grows downward, so in a y-up context the picture is mirrored about the origin;
        // without this, lines would stack upward and glyphs stand on their heads.
        if (!flipped)
            p.scale(1, -1);
        // Glyph outlines, filled and stroked as their characters ask.
        for (std::uint64_t i = range.location; i < end; ++i) {
            const Glyph& g = glyphs_[i];
            // Empty glyphs have no outline, but they do take part in the underline spans below.
            if (!g.raw.isValid())
                continue;
            const QTextCharFormat f = formatOf(text_.attributesAtIndex(g.character));
            const QPainterPath outline = g.raw.pathForGlyph(g.id).translated(g.position);
            // For a positive stroke width the foreground is transparent, so this paints nothing
            // and only the outline shows.
            p.fillPath(outline, f.foreground());
            if (f.textOutline().style() != Qt::NoPen)
                p.strokePath(outline, f.textOutline());
        }
        // Underlines and strikethroughs, one stroke per glyph span of equal attributes.
        for (std::uint64_t i = range.location; i < end;) {
            const Glyph& first = glyphs_[i];
            const TextAttributes a = text_.attributesAtIndex(first.character);
            std::uint64_t j = i + 1;
            // A span ends with its line too, so text that wraps gets a separate stroke on each
            // line.
            while (j < end && glyphs_[j].line == first.line && text_.attributesAtIndex(glyphs_[j].character) == a)
                ++j;
            const double x0 = first.position.x();
            // The end of the last glyph's advance; kerning inside the span is covered because it
            // has moved the positions.
            const double x1 = glyphs_[j - 1].position.x() + glyphs_[j - 1].advance;
            const double baseline = lines_[first.line].fragment.top() + lines_[first.line].ascent;
            const Font font = fontOf(a);
            const Color* fg = attributeAs<Color>(a, attr::kForegroundColor);
            // Draws one decoration at height y. Its colour is the decoration's own, else the
            // text's, else black.
            const auto line = [&](double y, std::int64_t style, const QString& colorName) {
                const Color* c = attributeAs<Color>(a, colorName);
                const QColor color = c ? c->toQColor() : (fg ? fg->toQColor() : QColor(Qt::black));
                double thickness = font.underlineThickness();
                if ((style & 0xFF) == kUnderlineStyleThick)
                    thickness *= 2;
                QPen pen(color, thickness, Qt::SolidLine, Qt::FlatCap);
                switch (style & 0x0F00) {
                case kUnderlinePatternDot: pen.setStyle(Qt::DotLine); break;
                case kUnderlinePatternDash: pen.setStyle(Qt::DashLine); break;
                case kUnderlinePatternDashDot: pen.setStyle(Qt::DashDotLine); break;
                case kUnderlinePatternDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
                default: break;
                }
                p.setPen(pen);
                p.drawLine(QPointF(x0, y), QPointF(x1, y));
                // The second stroke lies two thicknesses further down, leaving a gap of one: at
                // 0.6 thick the centres are 1.2 apart with 0.6 clear between them.
                if ((style & 0xFF) == kUnderlineStyleDouble)
                    p.drawLine(QPointF(x0, y + 2 * thickness), QPointF(x1, y + 2 * thickness));
            };
            // y grows downward, so subtracting a negative underline position lands below the
            // baseline.
            if (const auto u = static_cast<std::int64_t>(numberOf(a, attr::kUnderlineStyle)); u != 0)
                line(baseline - font.underlinePosition(), u, attr::kUnderlineColor);
            // Half the x-height above the baseline: an x-height of 6 puts the stroke 3 above it,
            // through the middle of small letters.
            if (const auto st = static_cast<std::int64_t>(numberOf(a, attr::kStrikethroughStyle)); st != 0)
                line(baseline - font.xHeight() / 2, st, attr::kStrikethroughColor);
            // j is at least i + 1, so the loop moves on even for a span of one glyph.
            i = j;
        }
    });
    context.restoreGState();
}

// Paints only the backgrounds, so call it before drawGlyphsForGlyphRange with the same origin, or
// opaque colours cover the text.
void TextLayout::drawBackgroundForGlyphRange(GraphicsContext& context, Range range, Point origin) const {
    const bool flipped = context.isFlipped();
    context.drawWithPainter([&](QPainter& p) {
        p.translate(origin.x, origin.y);
        if (!flipped)
            p.scale(1, -1);
        for (std::uint64_t i = range.location; i < rangeMax(range) && i < glyphs_.size(); ++i) {
            const Glyph& g = glyphs_[i];
            const Color* bg = attributeAs<Color>(text_.attributesAtIndex(g.character), attr::kBackgroundColor);
            if (!bg)
                continue;
            const QRectF& f = lines_[g.line].fragment;
            // As high as the line and as wide as the glyph's advance: an empty glyph paints
            // nothing, and space added by kerning stays unpainted.
            p.fillRect(QRectF(g.position.x(), f.top(), g.advance, f.height()), bg->toQColor());
        }
    });
}

} // namespace cg
