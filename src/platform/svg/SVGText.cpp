// Text elements as text layers: one layer per run that starts at a new position or style.
#include "platform/ca/TextLayer.h"
#include "platform/cg/Font.h"
#include "platform/cg/PointSizedFont.h"
#include "platform/svg/SVGReaderContext.h"

#include <QCoreApplication>
#include <QPainterPath>
#include <QThread>
#include <QVarLengthArray>

#include <bit>
#include <cstdint>
#include <cmath>
#include <optional>
#include <vector>

namespace svg {

namespace {

struct TextRun {
    QString text;
    std::shared_ptr<const Style> style;
    cg::Point start;  // user space, on the baseline
    bool open = false;
};

// Bounds on what measuring keeps between reads.
constexpr qsizetype kKeptMeasuringFonts = 64;
constexpr qsizetype kKeptAdvances = 16384;
// The outlines kept for a font, by their path elements (some 40 bytes each, a glyph a few
// dozen): a few dozen words, a third of a megabyte at most.
constexpr qsizetype kKeptOutlineElements = 8192;

// The font a run is measured with (the name written stays the file's).
MeasuringFont& measuringFont(ReadContext& cx, const Style& style, double size) {
    const FontRequest request{style.fontFamily, style.fontWeight >= 600, style.italic, size};
    for (const ReadContext::RecentFont& recent : cx.recentFonts)
        if (recent.font && recent.request == request)
            return *recent.font;
    // On the application's thread, fonts measured by earlier reads are kept (a few dozen at
    // most): most drawings use the same few, and finding and opening a font costs more than
    // reading a small drawing. Fonts are not shared between threads, so a read on another
    // thread keeps its own. The recent fonts hold the one in use, so emptying the kept fonts
    // midway frees nothing a run is measured with; the kept fonts themselves are never
    // destroyed, since they must not outlive the font system at exit.
    static auto* kept = new QHash<FontRequest, std::shared_ptr<MeasuringFont>>;
    const QCoreApplication* app = QCoreApplication::instance();
    const bool share = app && QThread::currentThread() == app->thread();
    QHash<FontRequest, std::shared_ptr<MeasuringFont>>& fonts = share ? *kept : cx.measuringFonts;
    std::shared_ptr<MeasuringFont> slot = fonts.value(request);
    if (!slot) {
        // The family's face of that weight and slant, by the names fonts give their styles
        // (a family without it gives its bold or regular face).
        static const QStringList kRegular, kBold{QStringLiteral("Bold")},
            kItalic{QStringLiteral("Italic"), QStringLiteral("Oblique")},
            kBoldItalic{QStringLiteral("Bold Italic"), QStringLiteral("Bold Oblique"), QStringLiteral("Bold")};
        const QStringList& faces =
            request.italic ? (request.bold ? kBoldItalic : kItalic) : (request.bold ? kBold : kRegular);
        cg::Font font = cg::Font::systemFontOfSize(size);
        const std::optional<cg::FontMember> member = cg::Font::memberOfFamily(style.fontFamily, faces);
        if (auto face = member ? cg::Font::fontWithName(member->fontName, size) : std::nullopt)
            font = *face;
        else if (auto named = cg::Font::fontWithName(style.fontFamily, size))
            font = *named;
        slot = std::make_shared<MeasuringFont>(font);
        slot->raw = font.rawFont();
        slot->ascender = font.ascender();
        slot->descender = font.descender();
        if (share && kept->size() >= kKeptMeasuringFonts)
            kept->clear();
        fonts.insert(request, slot);
    }
    MeasuringFont& font = *slot;
    cx.recentFonts[cx.nextRecentFont++ % cx.recentFonts.size()] = {request, std::move(slot)};
    return font;
}

// A glyph's advances, asked of the font once.
const MeasuringFont::Advance& glyphAdvance(MeasuringFont& font, quint32 glyph) {
    auto measured = [&] {
        QPointF raw;
        font.raw.advancesForGlyphIndexes(&glyph, &raw, 1);
        return MeasuringFont::Advance{font.font.advancementForGlyph(glyph), raw.x(), true};
    };
    if (glyph < MeasuringFont::kDenseGlyphs) {
        if (font.dense.empty())
            font.dense.resize(MeasuringFont::kDenseGlyphs);
        MeasuringFont::Advance& advance = font.dense[glyph];
        if (!advance.known)
            advance = measured();
        return advance;
    }
    auto it = font.advances.constFind(glyph);
    if (it == font.advances.constEnd()) {
        if (font.advances.size() >= kKeptAdvances)
            font.advances.clear();
        it = font.advances.insert(glyph, measured());
    }
    return *it;
}

// What kerning adds to the raw advance of `first` when `second` follows it.
double pairKerning(MeasuringFont& font, quint32 first, quint32 second, double firstRaw) {
    const quint64 pair = (quint64(first) << 32) | second;
    if (font.kerning.empty())
        font.kerning.resize(MeasuringFont::kKerningSlots);
    const std::uint32_t hash = (first * 0x9E3779B1u) ^ (second * 0x85EBCA77u);
    MeasuringFont::KernedPair& slot = font.kerning[(hash ^ (hash >> 16)) % MeasuringFont::kKerningSlots];
    if (!slot.known || slot.pair != pair) {
        const quint32 glyphs[2] = {first, second};
        QPointF kerned[2];
        slot.delta =
            font.raw.advancesForGlyphIndexes(glyphs, kerned, 2, QRawFont::KernedAdvances) ? kerned[0].x() - firstRaw : 0;
        slot.pair = pair;
        slot.known = true;
    }
    return slot.delta;
}

// The outlines of the glyphs of `text` laid out in `font`, from its baseline's start.
const MeasuringFont::Outline& glyphOutlines(MeasuringFont& font, const QString& text) {
    if (const auto known = font.outlines.constFind(text); known != font.outlines.constEnd())
        return *known;
    if (!font.outlineFont)
        font.outlineFont = cg::pointSizedFont(font.font.toQFont());
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), *font.outlineFont, text);
    const qsizetype elements = glyphs.elementCount();
    if (font.outlineElements + elements > kKeptOutlineElements) {
        font.outlines.clear();
        font.outlineElements = 0;
    }
    // One too large to keep stays until the next.
    font.outlineElements += elements;
    return *font.outlines.insert(text, {cg::BezierPath::fromQPainterPath(glyphs), glyphs.boundingRect()});
}

// What a run measures: `width` over its glyphs up to its trailing spaces (where its layer
// ends), `advance` over all of them (where the pen goes on).
struct RunMeasure {
    double width = 0;
    double advance = 0;
};

// The glyphs of `text` when all its characters are Latin-1 (one glyph each), from the font's
// table of them; false for any other text.
bool latinGlyphs(MeasuringFont& font, const QString& text, quint32* glyphs) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= font.latin.size())
            return false;
        if (font.latin[c] == 0) {
            const QChar ch(c);
            quint32 glyph = 0;
            int one = 1;
            if (!font.raw.glyphIndexesForChars(&ch, 1, &glyph, &one) || one != 1)
                return false;
            font.latin[c] = glyph + 1;
        }
        glyphs[i] = font.latin[c] - 1;
    }
    return true;
}

// Measures `text`, whose last `trailingSpaces` characters are spaces: the glyphs' advances,
// with the font's kerning between them where asked (as the text is laid out when drawn): for
// the width when `kernWidth`, for the advance when `kernAdvance`.
RunMeasure measureRun(MeasuringFont& font, const QString& text, int trailingSpaces, bool kernWidth, bool kernAdvance) {
    QVarLengthArray<quint32, 64> glyphs(text.size());
    int count = int(glyphs.size());
    if (!latinGlyphs(font, text, glyphs.data()) &&
        !font.raw.glyphIndexesForChars(text.constData(), int(text.size()), glyphs.data(), &count))
        count = 0;
    // A space is one glyph.
    const int visible = std::max(0, count - trailingSpaces);
    // Kerned pairs ("Tw", "AV") sit closer: what kerning takes off the raw font's advances.
    const bool kerning = (kernWidth && visible > 1) || (kernAdvance && count > 1);
    RunMeasure m;
    for (int i = 0; i < count; ++i) {
        const MeasuringFont::Advance& advance = glyphAdvance(font, glyphs[i]);
        const double delta = kerning && i + 1 < count ? pairKerning(font, glyphs[i], glyphs[i + 1], advance.raw) : 0;
        if (i < visible) {
            m.width += advance.design;
            // The last glyph's kerning before a space is not part of the width.
            if (kernWidth && (i + 1 < visible || visible == count))
                m.width += delta;
        }
        m.advance += advance.design;
        if (kernAdvance)
            m.advance += delta;
    }
    return m;
}

// The first value of a list attribute ("x", "y", "dx", "dy").
std::optional<double> firstValue(ReadContext& cx, QStringView v, double percentBase, double fontSize) {
    if (v.isNull())
        return std::nullopt;
    // Up to the first blank or comma (a list's first entry).
    const QStringView trimmed = trimmedView(v);
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace() && trimmed[end] != u',')
        ++end;
    const QStringView first = trimmed.first(end);
    QString bad;
    const auto value = parseLength(first, percentBase, fontSize, &bad);
    cx.badNumber(bad);
    return value;
}

// Where a text or tspan element places its characters: absolute x and y, and relative dx and
// dy, each when written.
struct Position {
    std::optional<double> x, y, dx, dy;
};

Position positionOf(ReadContext& cx, const XmlNode& n, double fontSize) {
    // One pass over the element's attributes finds all four.
    QStringView x, y, dx, dy;
    for (const auto& [name, value] : n.attributes) {
        if (name.size() > 2)
            continue;
        QStringView* slot = sameName(name, u"x")    ? &x
                            : sameName(name, u"y")  ? &y
                            : sameName(name, u"dx") ? &dx
                            : sameName(name, u"dy") ? &dy
                                                    : nullptr;
        // The first of repeated attributes counts, as a lookup by name finds it.
        if (slot && slot->isNull())
            *slot = value;
    }
    return {firstValue(cx, x, cx.width, fontSize), firstValue(cx, y, cx.height, fontSize),
            firstValue(cx, dx, cx.width, fontSize), firstValue(cx, dy, cx.height, fontSize)};
}

// Whether an element keeps its spaces, by its own xml:space; nothing when it leaves that to
// its parent.
std::optional<bool> ownSpace(const XmlNode& n) {
    const QStringView space = n.attributeView(u"xml:space");
    if (space.isNull())
        return std::nullopt;
    return space == u"preserve";
}

// Whether the content of element `index` keeps its spaces: the nearest element that sets
// xml:space, itself or an ancestor in the file, says (drawing programs set it on the root).
bool preservesSpace(ReadContext& cx, int index) {
    for (int i = index; i >= 0; i = cx.node(i).parent)
        if (const std::optional<bool> own = ownSpace(cx.node(i)))
            return *own;
    return false;
}

bool sameLook(const Style& a, const Style& b) {
    return a.fill.kind == b.fill.kind && a.fill.color == b.fill.color && a.fill.reference == b.fill.reference &&
           a.fontSize == b.fontSize && a.fontFamily == b.fontFamily && a.fontWeight == b.fontWeight &&
           a.italic == b.italic &&
           a.fillOpacity == b.fillOpacity && a.visible == b.visible;
}

} // namespace

void emitText(ReadContext& cx, int textNode, const std::shared_ptr<const Style>& textStylePtr, const Placement& at) {
    const Style& textStyle = *textStylePtr;
    const XmlNode& text = cx.node(textNode);
    const Position start = positionOf(cx, text, textStyle.fontSize);
    cg::Point pen{start.x.value_or(0) + start.dx.value_or(0), start.y.value_or(0) + start.dy.value_or(0)};
    const double scale = std::sqrt(std::fabs(at.ctm.a * at.ctm.d - at.ctm.b * at.ctm.c));
    const bool middle = sameName(textStyle.textAnchor, u"middle"), end = sameName(textStyle.textAnchor, u"end");
    const bool anchored = middle || end;
    TextRun run;
    bool lastWasSpace = true;  // leading white space of the element goes
    // The text's transform without its scale: the way its lines run. Level text is laid out
    // as text layers with their frames; text turned about its baseline's start is a text
    // layer turned so; text skewed, stretched one way more than the other or mirrored, and
    // text with a stroke (which text layers do not draw), is drawn as the outlines of its
    // glyphs, filled and stroked as a shape.
    const cg::AffineTransform turn{at.ctm.a / scale, at.ctm.b / scale, at.ctm.c / scale, at.ctm.d / scale, 0, 0};
    constexpr double kSlack = 1e-6;
    const bool level = std::fabs(turn.b) < kSlack && std::fabs(turn.c) < kSlack && std::fabs(turn.a - 1) < kSlack &&
                       std::fabs(turn.d - 1) < kSlack;
    const bool turnedOnly = std::fabs(turn.a - turn.d) < kSlack && std::fabs(turn.b + turn.c) < kSlack;
    // The direction of a line, for the anchor's shift.
    const cg::Point along{turn.a, turn.b};
    // The runs from one absolute position to the next form a chunk, which the anchor places
    // as a whole: its layers with their frames from the chunk's start, where its first run
    // starts and where its last glyph ends (device x, along the line).
    struct Placed {
        ca::Layer* layer;
        cg::Rect frame;  // before the turn, and for outlines their own
        cg::Point pivot; // where the run starts on its baseline: what the turn turns about
        bool turned;
    };
    QVarLengthArray<Placed, 8> chunk;
    std::optional<double> chunkStart;
    double chunkEnd = 0;

    auto closeChunk = [&] {
        double shift = 0;
        if (anchored && chunkStart) {
            const double width = std::max(0.0, chunkEnd - *chunkStart);
            shift = middle ? -width / 2 : -width;
        }
        for (Placed& placed : chunk) {
            cg::Rect& frame = placed.frame;
            frame.origin.x += shift * along.x;
            frame.origin.y += shift * along.y;
            if (placed.turned) {
                // A text layer turns about its frame's centre: the frame goes where the turn
                // about the run's start puts that centre.
                const cg::Point pivot{placed.pivot.x + shift * along.x, placed.pivot.y + shift * along.y};
                const cg::Point centre{cg::rectGetMidX(frame), cg::rectGetMidY(frame)};
                const cg::Point offset{centre.x - pivot.x, centre.y - pivot.y};
                const cg::Point moved{pivot.x + turn.a * offset.x + turn.c * offset.y,
                                      pivot.y + turn.b * offset.x + turn.d * offset.y};
                frame.origin.x += moved.x - centre.x;
                frame.origin.y += moved.y - centre.y;
                placed.layer->setFrame(frame);
                placed.layer->setAffineTransform(turn);
                cx.addContent(at.content, placed.layer->frame());
            } else {
                placed.layer->setFrame(frame);
                cx.addContent(at.content, frame);
            }
        }
        chunk.clear();
        chunkStart.reset();
    };

    // `penFollows`: a run continues where this one ends.
    auto flush = [&](bool penFollows) {
        if (!run.open)
            return;
        run.open = false;
        // Spaces at the run's end are not part of its layer, whose frame hugs the glyphs, but
        // the next run starts after them ("Hello <tspan>world</tspan>" keeps its space).
        int trailingSpaces = 0;
        while (trailingSpaces < run.text.size() && run.text[run.text.size() - 1 - trailingSpaces] == u' ')
            ++trailingSpaces;
        const QString s = trailingSpaces ? run.text.first(run.text.size() - trailingSpaces) : run.text;
        const double size = run.style->fontSize * scale;
        MeasuringFont& measuring = measuringFont(cx, *run.style, size);
        const cg::Font& font = measuring.font;
        // Kerning, costly to measure, counts where the run's width places something: the next
        // run's start, or its chunk when anchored at its middle or end.
        const RunMeasure measured = measureRun(measuring, run.text, trailingSpaces, anchored, penFollows);
        const double width = measured.width;
        if (penFollows)
            pen.x = run.start.x + measured.advance / std::max(scale, 1e-9);
        const cg::Point p = at.ctm.transformPoint(run.start);
        if (!chunkStart)
            chunkStart = p.x;
        if (trimmedView(s).isEmpty())
            return;
        chunkEnd = p.x + width;
        if (!run.style->visible)
            return;
        const bool stroked = run.style->stroke.kind != PaintKind::None && run.style->strokeWidth > 0;
        if (stroked || !(level || turnedOnly)) {
            // The glyphs' outlines at the run's size, along the text's transform.
            const MeasuringFont::Outline& glyphs = glyphOutlines(measuring, s);
            const QRectF box = glyphs.box;
            if (box.isEmpty())
                return;
            cg::BezierPath placed = glyphs.path;
            placed.transformUsingAffineTransform({turn.a, turn.b, turn.c, turn.d, p.x, p.y});
            Style outlineStyle = *run.style;
            outlineStyle.opacity = textStyle.opacity;
            const cg::Rect userBox{run.start.x + box.x() / scale, run.start.y + box.y() / scale,
                                   box.width() / scale, box.height() / scale};
            const qsizetype before = at.parent->sublayers().size();
            emitShape(cx, text, outlineStyle, at, std::move(placed), userBox);
            const auto& made = at.parent->sublayers();
            for (qsizetype i = before; i < qsizetype(made.size()); ++i)
                chunk.push_back({made[i].get(), made[i]->frame(), p, false});
            return;
        }
        if (!cx.countLayer())
            return;
        const double ascender = measuring.ascender, descender = measuring.descender;
        auto layer = cx.blocks.make<ca::TextLayer>();
        layer->setString(ns::Value(s));
        // The file's family; a bold or italic run names its installed face, so that it stays
        // bold or italic.
        const bool styledFace = (run.style->fontWeight >= 600 || run.style->italic) && !font.isSystemFont() &&
                                font.fontName() != run.style->fontFamily;
        layer->setFont(ns::Value(styledFace ? font.fontName() : run.style->fontFamily));
        layer->setFontSize(size);
        cg::Color color = cg::Color::colorWithSRGBRed(0, 0, 0, 0);
        if (run.style->fill.kind == PaintKind::Color)
            color = run.style->fill.color;
        else if (run.style->fill.kind == PaintKind::CurrentColor)
            color = run.style->color;
        else if (run.style->fill.kind == PaintKind::Url)
            color = run.style->fill.color.alpha > 0 ? run.style->fill.color : cg::Color::colorWithSRGBRed(0, 0, 0, 1);
        color.alpha *= run.style->fillOpacity;
        layer->setForegroundColor(color);
        layer->setAlignmentMode(middle ? ca::kAlignmentCenter : end ? ca::kAlignmentRight : ca::kAlignmentLeft);
        layer->setOpacity(float(textStyle.opacity * at.opacity));
        layer->setName(layerNameFrom(text.attributeView(u"id")));
        ca::TextLayer* const placed = layer.get();  // kept by its parent from here on
        at.parent->addSublayer(std::move(layer));
        chunk.push_back({placed, {p.x, p.y - ascender, std::max(width, 1.0), std::max(ascender - descender, 1.0)}, p,
                         !level});
    };

    // Walk the text's content in order without recursion: (node, style, next child).
    struct Level {
        int node;
        std::shared_ptr<const Style> style;
        bool preserve;  // xml:space="preserve": every space is drawn
        std::size_t next = 0;
    };
    QVarLengthArray<Level, 8> levels;
    levels.push_back({textNode, textStylePtr, preservesSpace(cx, textNode), 0});
    while (!levels.empty() && !cx.failed()) {
        Level& level = levels.back();
        const XmlNode& n = cx.node(level.node);
        if (level.next >= n.children.size()) {
            levels.pop_back();
            continue;
        }
        const int childIndex = n.children[level.next++];
        const XmlNode& child = cx.node(childIndex);
        const std::shared_ptr<const Style> style = level.style;
        if (child.isText()) {
            // Written in place: a piece is never longer than its text.
            QVarLengthArray<QChar, 256> piece(child.text.size());
            QChar* out = piece.data();
            qsizetype length = 0;
            for (QChar ch : child.text) {
                if (level.preserve) {
                    // Line ends and tabs become spaces; none is dropped.
                    const bool space = ch == u'\n' || ch == u'\r' || ch == u'\t' || ch == u' ';
                    out[length++] = space ? QChar(u' ') : ch;
                    lastWasSpace = space;
                    continue;
                }
                if (ch == u'\n' || ch == u'\r')
                    continue;
                if (ch == u'\t' || ch == u' ') {
                    if (lastWasSpace)
                        continue;
                    lastWasSpace = true;
                    out[length++] = u' ';
                } else {
                    lastWasSpace = false;
                    out[length++] = ch;
                }
            }
            if (length == 0)
                continue;
            if (run.open && !sameLook(*run.style, *style))
                flush(true);
            if (!run.open) {
                run = TextRun{QString(), style, pen, true};
            }
            run.text.append(piece.constData(), length);
            continue;
        }
        if (!sameName(child.name, u"tspan"))
            continue;
        QString bad;
        std::shared_ptr<const Style> childStyle = resolveStyle(child, style, cx.sheet, cx.diagonal, &bad, &cx.styles);
        cx.badNumber(bad);
        if (!childStyle->displayed)
            continue;
        const auto [x, y, dx, dy] = positionOf(cx, child, childStyle->fontSize);
        if (x || y || dx || dy) {
            flush(!x);
            if (x || y)
                closeChunk();
            pen = {x.value_or(pen.x) + dx.value_or(0), y.value_or(pen.y) + dy.value_or(0)};
        }
        // xml:space is inherited, and a descendant may set it back to "default".
        const bool preserve = ownSpace(child).value_or(level.preserve);
        levels.push_back({childIndex, std::move(childStyle), preserve, 0});
    }
    flush(false);
    closeChunk();
}

} // namespace svg
