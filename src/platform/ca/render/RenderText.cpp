// Drawing a text layer's string: laid out once into outlines per run and attribute, cached
// by content, and filled in the run's colours each frame.
//
// An attributed string's runs draw with their own attributes. Where a run has no font or no
// foreground colour, the layer's font (at its fontSize) and foregroundColor stand in, as for a
// plain string. A paragraph style's explicit alignment wins over the layer's alignmentMode;
// its natural alignment leaves the layer's in force.
#include "platform/ca/render/RenderContent.h"
#include "platform/ca/render/RenderTextLayout.h"
#include "platform/ca/render/Renderer.h"

#include "platform/ca/TextLayer.h"
#include "platform/ca/render/BlurFilter.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Font.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace ca::render {

namespace {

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

// The look of a run: its attributes over the layer's defaults.
TextStyle styleOf(const cg::TextAttributes& a, const TextStyle& base)
{
    TextStyle s = base;
    auto number = [&](const QString& name) {
        const double* v = cg::attributeAs<double>(a, name);
        return v && std::isfinite(*v) ? *v : 0.0;
    };
    auto color = [&](const QString& name) -> std::optional<cg::Color> {
        if (const auto* c = cg::attributeAs<cg::Color>(a, name)) {
            return *c;
        }
        return std::nullopt;
    };
    if (const auto* f = cg::attributeAs<cg::Font>(a, cg::attr::kFont)) {
        s.font = f->toQFont();
    }
    s.foreground = color(cg::attr::kForegroundColor).value_or(base.foreground);
    s.background = color(cg::attr::kBackgroundColor);
    s.strokeWidth = number(cg::attr::kStrokeWidth);
    s.strokeColor = color(cg::attr::kStrokeColor);
    // Style bits: a number beyond what the bits can hold sets none.
    auto bits = [&](const QString& name) {
        const double v = number(name);
        return std::abs(v) < 0x1p62 ? std::int64_t(v) : std::int64_t(0);
    };
    s.underline = bits(cg::attr::kUnderlineStyle);
    s.underlineColor = color(cg::attr::kUnderlineColor);
    s.strikethrough = bits(cg::attr::kStrikethroughStyle);
    s.strikethroughColor = color(cg::attr::kStrikethroughColor);
    s.kern = number(cg::attr::kKern);
    const double* ligature = cg::attributeAs<double>(a, cg::attr::kLigature);
    s.ligatures = !ligature || *ligature != 0;
    s.baselineOffset = number(cg::attr::kBaselineOffset);
    s.superscript = int(std::clamp(number(cg::attr::kSuperscript), -8.0, 8.0));
    if (const auto* shadow = cg::attributeAs<cg::Shadow>(a, cg::attr::kShadow);
        shadow && std::isfinite(shadow->shadowOffset().width) && std::isfinite(shadow->shadowOffset().height) &&
        std::isfinite(shadow->shadowBlurRadius())) {
        s.shadow = *shadow;
    }
    if (const auto* p = cg::attributeAs<cg::ParagraphStyle>(a, cg::attr::kParagraphStyle)) {
        s.paragraph = *p;
        // A stored style may carry anything: unusable measures count as unset.
        for (double* v : {&s.paragraph.lineSpacing, &s.paragraph.paragraphSpacing, &s.paragraph.paragraphSpacingBefore,
                          &s.paragraph.firstLineHeadIndent, &s.paragraph.headIndent, &s.paragraph.tailIndent,
                          &s.paragraph.minimumLineHeight, &s.paragraph.maximumLineHeight,
                          &s.paragraph.lineHeightMultiple}) {
            *v = std::isfinite(*v) ? *v : 0;
        }
    }
    if (const auto* d = cg::attributeAs<std::vector<std::int64_t>>(a, cg::attr::kWritingDirection); d && !d->empty()) {
        s.writingDirection = int((*d)[0] & 3);
    }
    return s;
}

// The scale from layer units to device pixels, in quarter steps of a power of two so that a
// zooming layer reuses its shadow images.
double deviceScale(const QTransform& device)
{
    const double det = std::abs(device.m11() * device.m22() - device.m12() * device.m21());
    const double s = det > 0 && std::isfinite(det) ? std::sqrt(det) : 1;
    return std::clamp(std::exp2(std::round(std::log2(s) * 4) / 4), 1.0 / 16, 16.0);
}

// A run's shadow: its drawn shape (already offset, in layer space) in the shadow's colour,
// blurred in an image cached per device scale; unblurred shadows are plain fills.
void drawShadow(const cg::Shadow& shadow, const CachedPath& shape, std::uint64_t key, const ContentTarget& t)
{
    if (!shape.path || shape.path->isEmpty() || shadow.shadowColor().alpha <= 0) {
        return;
    }
    const double blur = shadow.shadowBlurRadius();
    if (blur <= 0) {
        t.addFill(shape, toQColor(shadow.shadowColor(), t.tint));
        return;
    }
    const QRectF b = shape.bounds;
    double scale = deviceScale(t.device);
    scale = std::min(scale, 2048 / std::max({b.width(), b.height(), 1.0}));
    const int margin = gaussianMargin(blur * scale);
    const QSize size(int(std::ceil(b.width() * scale)) + 2 * margin, int(std::ceil(b.height() * scale)) + 2 * margin);
    const cg::Color c = shadow.shadowColor();
    const std::uint64_t imageKey = KeyHasher().add(key).add(scale).add(blur).add(c.red).add(c.green).add(c.blue).add(c.alpha).value();
    const QImage image = t.caches->image(imageKey, [&] {
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin, margin);
        p.scale(scale, scale);
        p.translate(-b.left(), -b.top());
        p.fillPath(*shape.path, toQColor(c));
        p.end();
        gaussianBlur(out, blur * scale);
        return out;
    });
    const QRectF target(b.left() - margin / scale, b.top() - margin / scale, size.width() / scale, size.height() / scale);
    t.addImage(tintedImage(image, t.tint.r, t.tint.g, t.tint.b, *t.caches), target, QRectF(image.rect()), {}, t.tint.a);
}

} // namespace

namespace {

// The string of a text layer in its runs' styles and the box it is laid out in; false when the
// layer draws no text.
bool styledTextOf(const TextLayer& layer, StyledText& styled, TextBox& box)
{
    const ns::Value value = layer.string();
    const auto attributed = value.kind() == ns::ValueKind::AttributedString ? value.toAttributedString() : nullptr;
    styled.text = attributed ? attributed->string() : layer.plainString();
    if (styled.text.isEmpty() || layer.fontSize() <= 0) {
        return false;
    }
    const QString family = layer.fontName().isEmpty() ? QStringLiteral("Helvetica") : layer.fontName();
    TextStyle base;
    base.font = resolveFont(layer.font(), family, layer.fontSize());
    base.foreground = layer.foregroundColor();
    if (attributed) {
        for (const cg::AttributeRun& r : attributed->runs()) {
            styled.runs.push_back({int(r.range.location), int(r.range.length), int(styled.styles.size())});
            styled.styles.push_back(styleOf(r.attributes, base));
        }
    }
    if (styled.styles.empty()) {
        styled.styles.push_back(base);
        styled.runs.push_back({0, int(styled.text.size()), 0});
    }
    box.size = boundsRect(layer).size();
    const QString mode = layer.alignmentMode();
    box.alignment = mode == kAlignmentRight       ? Qt::AlignRight | Qt::AlignAbsolute
                    : mode == kAlignmentLeft      ? Qt::AlignLeft | Qt::AlignAbsolute
                    : mode == kAlignmentCenter    ? Qt::AlignHCenter
                    : mode == kAlignmentJustified ? Qt::AlignJustify
                                                  : Qt::AlignLeading;
    const QString trunc = layer.truncationMode();
    box.truncation = trunc == kTruncationStart    ? TextTruncation::Head
                     : trunc == kTruncationMiddle ? TextTruncation::Middle
                     : trunc == kTruncationEnd    ? TextTruncation::Tail
                                                  : TextTruncation::None;
    box.wrapped = layer.isWrapped();
    return true;
}

} // namespace

void drawText(const TextLayer& layer, const ContentTarget& t)
{
    StyledText styled;
    TextBox box;
    if (!styledTextOf(layer, styled, box)) {
        return;
    }
    const QRectF bounds = boundsRect(layer);

    KeyHasher key;
    key.add(std::uint64_t(0x7e47)).add(styled.text).add(bounds.x()).add(bounds.y()).add(bounds.width())
        .add(bounds.height()).add(std::uint64_t(box.alignment)).add(std::uint64_t(box.truncation))
        .add(std::uint64_t(box.wrapped)).add(std::uint64_t(t.flipped));
    for (const TextStyle& s : styled.styles) {
        s.addTo(key);
    }
    for (const StyledRun& r : styled.runs) {
        key.add(std::uint64_t(r.from)).add(std::uint64_t(r.length));
    }

    // Laid out at most once per frame, and only when some outline is not cached yet.
    std::optional<std::vector<TextPieces>> laid;
    const QTransform place = QTransform::fromTranslate(bounds.x(), bounds.y()) * t.upright(bounds);
    auto pieceOf = [&](size_t style, std::uint64_t kind, const std::function<QPainterPath(const TextPieces&)>& pick) {
        return t.caches->path(KeyHasher(key).add(std::uint64_t(style)).add(kind).value(), [&] {
            if (!laid) {
                laid = layoutStyledText(styled, box);
            }
            return style < laid->size() ? place.map(pick((*laid)[style])) : QPainterPath();
        });
    };
    auto fill = [&](size_t style, std::uint64_t kind, QPainterPath TextPieces::*member, const cg::Color& color) {
        if (color.alpha > 0) {
            t.addFill(pieceOf(style, kind, [member](const TextPieces& p) { return p.*member; }), toQColor(color, t.tint));
        }
    };

    // Backgrounds lie under all the text; each run then draws its shadow under itself.
    for (size_t i = 0; i < styled.styles.size(); ++i) {
        if (const auto& bg = styled.styles[i].background) {
            fill(i, 0, &TextPieces::background, *bg);
        }
    }
    for (size_t i = 0; i < styled.styles.size(); ++i) {
        const TextStyle& s = styled.styles[i];
        if (s.shadow) {
            // Offsets are upward, and the box's y runs down the page whichever way the root is.
            const cg::Size offset = s.shadow->shadowOffset();
            const std::uint64_t kind = KeyHasher().add(std::uint64_t(5)).add(offset.width).add(offset.height).value();
            const CachedPath shape = pieceOf(i, kind, [&](const TextPieces& p) {
                QPainterPath all;
                all.setFillRule(Qt::WindingFill);
                if (s.fills()) {
                    all.addPath(p.glyphs);
                }
                all.addPath(p.stroke);
                all.addPath(p.underline);
                all.addPath(p.strikethrough);
                return all.translated(offset.width, -offset.height);
            });
            drawShadow(*s.shadow, shape, KeyHasher(key).add(std::uint64_t(i)).add(kind).value(), t);
        }
        if (s.fills()) {
            fill(i, 1, &TextPieces::glyphs, s.foreground);
        }
        if (s.strokes()) {
            fill(i, 2, &TextPieces::stroke, s.strokeColor.value_or(s.foreground));
        }
        if (s.underline & 0xFF) {
            fill(i, 3, &TextPieces::underline, s.underlineColor.value_or(s.foreground));
        }
        if (s.strikethrough & 0xFF) {
            fill(i, 4, &TextPieces::strikethrough, s.strikethroughColor.value_or(s.foreground));
        }
    }
}

} // namespace ca::render

namespace ca {

std::optional<QRectF> drawnTextBounds(const TextLayer& layer)
{
    render::StyledText styled;
    render::TextBox box;
    if (!render::styledTextOf(layer, styled, box)) {
        return std::nullopt;
    }
    QRectF all;
    for (const render::TextPieces& pieces : render::layoutStyledText(styled, box)) {
        for (const QPainterPath* path : {&pieces.background, &pieces.glyphs, &pieces.stroke, &pieces.underline,
                                         &pieces.strikethrough}) {
            if (!path->isEmpty()) {
                all = all.isNull() ? path->boundingRect() : all.united(path->boundingRect());
            }
        }
    }
    if (all.isNull()) {
        return std::nullopt;
    }
    return all;
}

std::vector<TextLineLayout> textLineLayout(const TextLayer& layer)
{
    render::StyledText styled;
    render::TextBox box;
    if (!render::styledTextOf(layer, styled, box)) {
        return {};
    }
    std::vector<TextLineLayout> out;
    for (render::TextLineBox& line : render::layoutStyledTextLines(styled, box)) {
        TextLineLayout l;
        l.text = std::move(line.text);
        l.x = line.x;
        l.width = line.width;
        l.baseline = line.baseline;
        l.startsParagraph = line.startsParagraph;
        for (render::TextLineBox::Word& w : line.words) {
            l.words.push_back({std::move(w.text), w.x});
        }
        const Qt::Alignment a = line.alignment;
        // Leading is left here: a right-to-left paragraph's natural alignment is made right.
        l.alignment = a & Qt::AlignJustify   ? TextLineLayout::Alignment::Justified
                      : a & Qt::AlignHCenter ? TextLineLayout::Alignment::Center
                      : a & Qt::AlignRight   ? TextLineLayout::Alignment::Right
                                             : TextLineLayout::Alignment::Left;
        out.push_back(std::move(l));
    }
    return out;
}

std::optional<QSizeF> textExtent(const TextLayer& layer)
{
    render::StyledText styled;
    render::TextBox box;
    if (!render::styledTextOf(layer, styled, box)) {
        return std::nullopt;
    }
    // Laid out from the left in a box that holds anything: one line per paragraph, or, for a
    // layer that wraps, lines as wide as the layer.
    constexpr double kRoom = 1e6;
    const double width = box.wrapped && box.size.width() > 0 ? box.size.width() : kRoom;
    box.size = QSizeF(width, kRoom);
    box.alignment = Qt::AlignLeft | Qt::AlignAbsolute;
    box.truncation = render::TextTruncation::None;
    double right = 0, bottom = 0, lineHeight = 0;
    for (const render::TextStyle& style : styled.styles) {
        lineHeight = std::max(lineHeight, QFontMetricsF(style.font).lineSpacing());
    }
    for (const render::TextPieces& pieces : render::layoutStyledText(styled, box)) {
        for (const QPainterPath* path : {&pieces.background, &pieces.glyphs, &pieces.stroke, &pieces.underline,
                                         &pieces.strikethrough}) {
            if (!path->isEmpty()) {
                right = std::max(right, path->boundingRect().right());
                bottom = std::max(bottom, path->boundingRect().bottom());
            }
        }
    }
    const auto lines = double(styled.text.count(QLatin1Char('\n')) + 1);
    return QSizeF(box.wrapped ? width : std::ceil(right), std::ceil(std::max(bottom, lines * lineHeight)));
}

} // namespace ca
