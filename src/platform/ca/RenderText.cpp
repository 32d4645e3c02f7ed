// Drawing a text layer's string: laid out once into outlines, cached, and filled per run.
#include "platform/ca/RenderContent.h"

#include "platform/ca/TextLayer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>

namespace ca::render {

namespace {

QRectF boundsRect(const Layer& layer)
{
    const cg::Rect b = layer.bounds();
    return QRectF(b.origin.x, b.origin.y, b.size.width, b.size.height);
}

// QTextLayout measures points through a paint device; one at 72 dpi makes a point one unit.
QPaintDevice* pointDevice()
{
    // 72 dots per inch is 72 / 0.0254, about 2834.6 dots per metre, rounded to 2835. The image is
    // created once and never deleted, so layouts can use the pointer at any time.
    static QImage* device = [] {
        auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        image->setDotsPerMeterX(2835);
        image->setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

// A run of one font and colour over characters [from, from + length).
struct TextRun {
    // Counted in QString's UTF-16 units. After a text is shortened, a run may have length 0; it
    // keeps its place so that outlines still match the caller's runs by index.
    int from = 0, length = 0;
    QFont font;
    QColor color;
};

// One outline per run, in the box's coordinates (y down from its top-left corner).
std::vector<QPainterPath> layoutText(QString text, const std::vector<TextRun>& runs, const QSizeF& box,
                                     Qt::Alignment align, bool wrapped, Qt::TextElideMode elide)
{
    // QTextLayout handles a single paragraph and breaks lines at the separator character. The swap
    // is one for one, so the runs' offsets stay right.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // runs must not be empty; drawText makes sure of at least one.
    const QFont& baseFont = runs.front().font;
    QTextOption option(align);
    option.setWrapMode(wrapped ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // A working copy that relayout shortens. layoutOnce reads it by reference, so the lengths must
    // be adjusted before it is called.
    std::vector<TextRun> shown = runs;
    auto layoutOnce = [&](const QString& s, QTextLayout& layout) {
        layout.setText(s);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const TextRun& r : shown) {
            QTextLayout::FormatRange f;
            f.start = r.from;
            // With 10 characters, a run from 8 of length 5 is cut to 2, and one from 12 comes out
            // negative and is left out.
            f.length = std::min(r.length, int(s.size()) - r.from);
            f.format.setFont(r.font);
            if (f.length > 0) {
                formats.append(f);
            }
        }
        layout.setFormats(formats);
        layout.beginLayout();
        double y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the height is read, since it decides how much text
            // the line takes.
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    };
    // A shortened text keeps the runs up to its cut; the ellipsis takes the last one's style.
    auto relayout = [&](const QString& s, QTextLayout& layout) {
        for (TextRun& r : shown) {
            // For runs 0..5 and 5..10 and a text cut to 4 characters, the lengths become 4 and 0,
            // and the first run is then the last one with anything to show.
            r.length = std::max(0, std::min(r.length, int(s.size()) - r.from));
        }
        if (!shown.empty()) {
            auto last = std::find_if(shown.rbegin(), shown.rend(), [](const TextRun& r) { return r.length > 0; });
            if (last != shown.rend()) {
                last->length = int(s.size()) - last->from;
            }
        }
        layoutOnce(s, layout);
    };
    QTextLayout layout(QString(), baseFont, pointDevice());
    layoutOnce(text, layout);
    if (elide != Qt::ElideNone) {
        const QFontMetricsF metrics(baseFont, pointDevice());
        if (!wrapped && layout.lineCount() > 0 && layout.lineAt(0).naturalTextWidth() > box.width()) {
            relayout(metrics.elidedText(text, elide, box.width()), layout);
        } else if (wrapped) {
            // The last line that fits takes the rest of the text, elided at its end.
            int last = -1;
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                // The half unit of tolerance keeps a line that overshoots through rounding. In a
                // box 50 high with lines of 20, the bottoms are 20, 40 and 60, so last ends as 1.
                if (line.y() + line.height() <= box.height() + 0.5) {
                    last = i;
                }
            }
            // Nothing is cut when all lines fit, nor when not even the first one does.
            if (last >= 0 && last + 1 < layout.lineCount()) {
                const int from = layout.lineAt(last).textStart();
                QString rest = text.mid(from);
                // Line breaks become spaces so that the remaining text can be elided as a single
                // line. The cut is at the right end here, whichever elide mode was asked for.
                rest.replace(QChar::LineSeparator, QLatin1Char(' '));
                relayout(text.left(from) + metrics.elidedText(rest, Qt::ElideRight, box.width()), layout);
            }
        }
    }
    std::vector<QPainterPath> paths;
    for (const TextRun& r : shown) {
        QPainterPath path;
        if (r.length > 0) {
            for (const QGlyphRun& run : layout.glyphRuns(r.from, r.length)) {
                const QRawFont raw = run.rawFont();
                const auto indexes = run.glyphIndexes();
                const auto positions = run.positions();
                for (qsizetype i = 0; i < indexes.size(); ++i) {
                    QPainterPath glyph = raw.pathForGlyph(indexes[i]);
                    // Glyph outlines are relative to the glyph's own origin, so each is moved to
                    // its place in the layout.
                    glyph.translate(positions[i]);
                    path.addPath(glyph);
                }
            }
        }
        // With the default odd-even rule, areas where glyphs overlap would turn into holes.
        path.setFillRule(Qt::WindingFill);
        // Pushed even when empty, so the result has one path per run and the indexes line up.
        paths.push_back(std::move(path));
    }
    return paths;
}

// Tries the font value first, then a lookup by name, and finally a QFont built from the name. A
// size above zero overrides the font value's own.
QFont resolveFont(const ns::Value& font, const QString& name, double size)
{
    if (const auto f = font.toFont()) {
        return f->withSize(size > 0 ? size : f->pointSize()).toQFont();
    }
    if (const auto f = cg::Font::fontWithName(name, size)) {
        return f->toQFont();
    }
    QFont fallback(name);
    fallback.setPointSizeF(size);
    return fallback;
}

} // namespace

// Builds the runs and a cache key, then fetches one outline per run and fills it in the run's
// colour. Layout happens only when the cache lacks an outline.
void drawText(const TextLayer& layer, const ContentTarget& t)
{
    const ns::Value value = layer.string();
    const auto attributed = value.kind() == ns::ValueKind::AttributedString ? value.toAttributedString() : nullptr;
    const QString text = attributed ? attributed->string() : layer.plainString();
    if (text.isEmpty() || layer.fontSize() <= 0) {
        return;
    }
    const QString family = layer.fontName().isEmpty() ? QStringLiteral("Helvetica") : layer.fontName();
    const QFont baseFont = resolveFont(layer.font(), family, layer.fontSize());
    const QColor baseColor = toQColor(layer.foregroundColor(), t.tint);
    // Runs of font and colour; an attributed string's own attributes win over the layer's.
    std::vector<TextRun> runs;
    // Gathers what shapes the outlines. Run colours stay out of it, so recoloured text reuses the
    // cached paths and only the fill changes.
    KeyHasher key;
    if (attributed) {
        for (const cg::AttributeRun& r : attributed->runs()) {
            TextRun run{int(r.range.location), int(r.range.length), baseFont, baseColor};
            if (const auto* f = cg::attributeAs<cg::Font>(r.attributes, cg::attr::kFont)) {
                run.font = f->toQFont();
                key.add(f->fontName()).add(f->pointSize());
            }
            if (const auto* c = cg::attributeAs<cg::Color>(r.attributes, cg::attr::kForegroundColor)) {
                run.color = toQColor(*c, t.tint);
            }
            key.add(std::uint64_t(run.from)).add(std::uint64_t(run.length));
            runs.push_back(run);
        }
    }
    // Covers plain strings, and attributed ones that report no runs, with one run over the whole
    // text.
    if (runs.empty()) {
        runs.push_back({0, int(text.size()), baseFont, baseColor});
    }
    const QRectF bounds = boundsRect(layer);
    const QString mode = layer.alignmentMode();
    const Qt::Alignment align = mode == kAlignmentRight      ? Qt::AlignRight
                                : mode == kAlignmentCenter    ? Qt::AlignHCenter
                                : mode == kAlignmentJustified ? Qt::AlignJustify
                                                              : Qt::AlignLeft;
    const QString trunc = layer.truncationMode();
    const Qt::TextElideMode elide = trunc == kTruncationStart    ? Qt::ElideLeft
                                    : trunc == kTruncationMiddle ? Qt::ElideMiddle
                                    : trunc == kTruncationEnd    ? Qt::ElideRight
                                                                 : Qt::ElideNone;
    // The bounds' position and the flip are included because the stored outlines are already
    // mapped into the layer's coordinates.
    key.add(text).add(family).add(layer.fontSize()).add(bounds.width()).add(bounds.height())
        .add(std::uint64_t(align)).add(std::uint64_t(elide)).add(std::uint64_t(layer.isWrapped()))
        .add(std::uint64_t(t.flipped)).add(bounds.x()).add(bounds.y());
    // Laid out once for all runs; each run's outline is cached under its own index.
    std::vector<QPainterPath> laid;
    for (size_t i = 0; i < runs.size(); ++i) {
        // Hashing the index into a copy leaves the shared key unchanged for the next run.
        const CachedPath path = t.caches->path(KeyHasher(key).add(std::uint64_t(i)).value(), [&] {
            // The first miss lays out all the runs and later misses in this call reuse the result.
            // path() runs the function before it returns, so capturing locals by reference works.
            if (laid.empty()) {
                laid = layoutText(text, runs, bounds.size(), align, layer.isWrapped(), elide);
                // The left factor applies first: the outline moves from the box's corner to the
                // bounds' origin and is then set upright within them.
                const QTransform place = QTransform::fromTranslate(bounds.x(), bounds.y()) * t.upright(bounds);
                for (QPainterPath& p : laid) {
                    p = place.map(p);
                }
            }
            return i < laid.size() ? laid[i] : QPainterPath();
        });
        if (runs[i].color.alpha() > 0) {
            t.addFill(path, runs[i].color);
        }
    }
}

} // namespace ca::render
