// The row cell's drawing: bars, keytime handles and the value marks.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "timeline/ZVSliderTableView.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/ui/InterfaceFonts.h"
#include "timeline/ZVAnimSliderCell.h"

#include <QLinearGradient>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace {

const QFont& keyframeFont() {
    // Gill Sans, or its narrow look-alike where it is not installed.
    static const QFont font = ui::interfaceFont(QStringLiteral("GillSans"), 10);
    return font;
}

const QFontMetricsF& keyframeFontMetrics() {
    // Measures at the full, unshrunk size. valueMark relies on this to work out how far a text has
    // to shrink.
    static const QFontMetricsF metrics(keyframeFont());
    return metrics;
}

QColor helperColor(const cg::Color& c) { return c.toQColor(); }

// What a row draws again and again, made once per key: every step of a drag repaints the same
// few values and handle sizes on every row in view. A bound keeps a pathological document
// from growing a memo without end.
template <typename Key, typename Value, typename Make>
const Value& drawnOnce(QHash<Key, Value>& memo, const Key& key, qsizetype bound, Make make) {
    // The returned reference points into the memo, and a later insert or clear on the same memo
    // can invalidate it. Callers therefore use it at once and don't keep it across another lookup.
    // Nothing here locks, so calls must stay on one thread.
    auto it = memo.constFind(key);
    if (it != memo.constEnd())
        return *it;
    // At the bound the whole memo is dropped, not just its oldest entry, and the values still in
    // use are made again on their next draw. Clearing comes before the insert, so the new entry
    // survives.
    if (memo.size() >= bound)
        memo.clear();
    return *memo.insert(key, make());
}

// A value mark's text laid out once, in the font it is written in.
struct ValueMark {
    QFont font;
    QStaticText text;
};

const ValueMark& valueMark(const QString& text, double room) {
    static QHash<QPair<QString, int>, ValueMark> marks;
    // The room enters the key in eighths of a point, so a room of 12 gives 96, and rooms that
    // round to the same eighth share one layout.
    return drawnOnce(marks, QPair<QString, int>(text, int(std::lround(room * 8))), 2048, [&] {
        ValueMark mark;
        mark.font = keyframeFont();
        // A value wider than the mark (".25", "-1.5") is written smaller, so that it stays off
        // the mark's outline.
        const double wide = keyframeFontMetrics().horizontalAdvance(text);
        // The shrunken size is rounded down to a half point and never falls below 5. With a
        // 10-point font, a room of 12 and a text 16 wide, 10 * 12 / 16 = 7.5 is kept; a text 17
        // wide gives 7.06, which becomes 7.
        if (wide > room)
            mark.font.setPointSizeF(std::max(5.0, std::floor(mark.font.pointSizeF() * room / wide * 2) / 2));
        mark.text.setTextFormat(Qt::PlainText);
        mark.text.setText(text);
        mark.text.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laying out with the final font here makes size() right before the first draw, which
        // drawText needs to centre the text.
        mark.text.prepare(QTransform(), mark.font);
        return mark;
    });
}

// The outline a 2-point pen draws around a keytime handle (its stem and its mark), around the
// handle's centre: tracing a pen's outline costs more than filling it, and every handle of a
// row has the same size.
const QPainterPath& handleOutline(double stemHeight, const QRectF& mark) {
    static QHash<QPair<QPair<int, int>, QPair<int, int>>, QPainterPath> outlines;
    // Sizes are keyed in 1/64 point, so tiny floating-point differences still find the same
    // outline. The mark's y is not in the key: the mark must be centred vertically on the origin,
    // so that its height already determines its y.
    const auto q = [](double v) { return int(std::lround(v * 64)); };
    const QPair<QPair<int, int>, QPair<int, int>> key({q(stemHeight), q(mark.x())},
                                                       {q(mark.width()), q(mark.height())});
    return drawnOnce(outlines, key, 256, [&] {
        QPainterPath centre;
        centre.moveTo(0, stemHeight / 2);
        centre.lineTo(0, -stemHeight / 2);
        centre.addEllipse(mark);
        return QPainterPathStroker(QPen(Qt::black, 2)).createStroke(centre);
    });
}

} // namespace

QString ZVAnimSliderCell::valueMarkText(double value) {
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 reads "0.3" and is then cut
    // to ".3". Likewise -0.25 becomes "-.25", while 0 stays "0" because only a leading "0." or
    // "-0." loses its zero.
    QString text = QString::number(value, 'g', 15);
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("-0.")))
        text.remove(1, 1);
    return text;
}

void ZVAnimSliderCell::drawRect(QPainter& painter, const cg::Rect& dirty) {
    // The strong reference keeps the timeline alive for the whole draw; an empty cell paints
    // nothing.
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    if (!timeline)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    std::shared_ptr<ZVKeyFrameAttribute> selected = selectedKeyframeAttribute();
    const double H = frame().size.height;
    // Culling is by x only, with 20 points to spare on each side, so that a handle or line centred
    // just outside the dirty area still paints the part that reaches in. A dirty range of 100 to
    // 150 draws from 80 to 170.
    const double dirtyMinX = dirty.origin.x - 20, dirtyMaxX = dirty.origin.x + dirty.size.width + 20;
    for (const auto& attribute : timeline->keyframes()) {
        // Written as a negated comparison so that a NaN end time is skipped too.
        if (!attribute || !(attribute->toTime() > 0))
            continue;
        const cg::Rect r = rectForKeyframeAttribute(*attribute);
        // This leaves the loop, so the attributes after this one are not drawn either.
        if (cg::rectIsNull(r) || !std::isfinite(r.origin.x) || !std::isfinite(r.size.width))
            break;
        const double midY = r.origin.y + r.size.height / 2;
        // For these two fill modes a dashed line runs from the cell's left edge to the bar's
        // start. It is skipped when it ends left of the area being drawn.
        if ((attribute->fillMode() == 1 || attribute->fillMode() == 2) && r.origin.x > dirtyMinX) {
            QPen dash(QColor(0x80, 0x80, 0x80), 1);
            dash.setDashPattern({10, 5});
            painter.setPen(dash);
            painter.drawLine(QPointF(0, midY), QPointF(r.origin.x, midY));
        }
        // Only x and width come from the attribute's rect; the bar always fills the cell's height.
        const QRectF bar(r.origin.x, 0, r.size.width, H);
        if (bar.right() >= dirtyMinX && bar.left() <= dirtyMaxX) {
            QPainterPath barPath;
            if (attribute->isUIViewAnimation())
                barPath.addRoundedRect(bar, 3, 3);
            else
                barPath.addRect(bar);
            painter.fillPath(barPath, QColor(0x3F, 0x3F, 0x3F));
        }
        const std::int64_t count = attribute->keytimeCount();
        const bool viewLayer = attribute->isUIViewAnimation();
        // A view animation gets no handle for keytime 0. The index still counts from the real
        // start, so it matches selectedKeytimeIndex_ and the values array.
        for (std::int64_t i = viewLayer ? 1 : 0; i < count; ++i) {
            const cg::Rect f = frameForKeytimeAtIndex(i, *attribute);
            if (cg::rectIsNull(f) || f.origin.x + f.size.width < dirtyMinX || f.origin.x > dirtyMaxX)
                continue;
            // Both the attribute and the index must match, since several attributes in the row can
            // have a keytime with the same index.
            drawKeyframeHandle(painter, i, *attribute, attribute == selected && i == selectedKeytimeIndex_);
        }
        // The end of the last staggered instance of an effect layer, on the bars' own axis.
        if (auto owner = timeline->ownerPathGroup();
            owner && owner->layerType() == ZVLayerKindEffect && attribute->instanceDelay() > 0 &&
            !owner->children().empty()) {
            // The last instance starts (children - 1) delays after the first: begin 1, duration 2,
            // delay 0.5 and 4 children give 1 + 2 + 0.5 * 3 = 4.5. The check for no children above
            // matters because the unsigned size() - 1 would wrap around.
            const double t = attribute->beginTime() + attribute->duration() +
                             attribute->instanceDelay() * double(owner->children().size() - 1);
            const double x = xLocationAtTime(t);
            if (std::isfinite(x)) {
                QPen pen(colorWithHexString(QStringLiteral("#E07C7C")).value_or(cg::Color{}).toQColor(), 2);
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
                painter.drawLine(QPointF(x, 0), QPointF(x, H));
            }
        }
    }
}

void ZVAnimSliderCell::drawKeyframeHandle(QPainter& painter, std::int64_t index, const ZVKeyFrameAttribute& attribute,
                                          bool selected) {
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    const cg::Rect f = frameForKeytimeAtIndex(index, attribute);
    const QPointF m(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
    // The outset is negative for a mark inside its frame, so its negation serves as the mark's
    // radius.
    const double half = -keyframeOutsetForKeyframe(attribute);
    const ZVKeyframeValueType type = attribute.keyframeValueType();
    const double widen = (type == ZVKeyframeValueTypeNumber || type == ZVKeyframeValueTypeFraction) ? 1 : 0;
    // Number and fraction marks are one point wider on each side to make room for text. With a
    // radius of 7 the oval is 16 by 14, which leaves the text 16 - 4 = 12.
    const QRectF oval(m.x() - half - widen, m.y() - half, 2 * (half + widen), 2 * half);
    const QRectF o(m.x() - half, m.y() - half, 2 * half, 2 * half);
    QPainterPath line;
    line.moveTo(m.x(), f.origin.y + f.size.height);
    line.lineTo(m.x(), f.origin.y);
    QPainterPath mark;
    mark.addEllipse(oval);

    const QColor keyColor = helperColor(helper.keyframeColor());
    // The cached outline is centred on the origin, so the painter moves to the handle's centre and
    // back. The second translate must undo the first, or everything drawn later would be shifted.
    painter.translate(m);
    painter.fillPath(handleOutline(f.size.height, oval.translated(-m)), keyColor);
    painter.translate(-m);

    // The value mark.
    const ns::Array values = attribute.values();
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    // With no value at this index, the cases below fall back to a plain or empty mark.
    const bool hasValue = index >= 0 && std::size_t(index) < values.size();
    const ns::Value value = hasValue ? values[std::size_t(index)] : ns::Value();
    auto drawText = [&](const QString& text) {
        const ValueMark& mark = valueMark(text, oval.width() - 4);
        painter.setPen(Qt::black);
        painter.setFont(mark.font);
        // Centred on the mark, a little above its middle.
        const QSizeF size = mark.text.size();
        const QPointF centre = o.translated(0, -1.4).center();
        painter.drawStaticText(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), mark.text);
    };
    switch (type) {
    case ZVKeyframeValueTypeColor:
        painter.setPen(Qt::NoPen);
        // White goes underneath so that a translucent colour is seen against white, not against
        // the dark bar. A missing value leaves the circle white.
        painter.setBrush(Qt::white);
        painter.drawEllipse(o);
        if (!value.isNilOrNull() && value.kind() == ns::ValueKind::Color) {
            painter.setBrush(value.toColor().toQColor());
            painter.drawEllipse(o);
        }
        break;
    case ZVKeyframeValueTypeGradient: {
        std::shared_ptr<ZVGradientHolder> holder = value.toObjectOf<ZVGradientHolder>();
        // Only the first keytime can borrow the owning layer's gradient, and only when
        // animationType is 0 and slot 0 is not enabled. Without any holder just the outline
        // remains.
        if (!holder && index == 0 && attribute.animationType() == 0 && !attribute.isSlotEnabled(0))
            if (auto timeline = timeline_.lock())
                if (auto owner = timeline->ownerPathGroup())
                    holder = owner->zvGradient();
        if (!holder)
            break;
        painter.fillPath(mark, Qt::white);
        if (std::shared_ptr<cg::Gradient> gradient = holder->gradient()) {
            // The gradient's unit coordinates are stretched over the stem and mark together, not
            // the mark alone. Where the stem is taller than the mark, a vertical gradient shows
            // only its middle part.
            const QRectF b = (line.boundingRect() | mark.boundingRect());
            const cg::Point s = holder->startPoint(), e = holder->endPoint();
            QLinearGradient fill(QPointF(b.left() + s.x * b.width(), b.top() + s.y * b.height()),
                                 QPointF(b.left() + e.x * b.width(), b.top() + e.y * b.height()));
            fill.setStops(gradient->qtStops());
            fill.setSpread(QGradient::PadSpread);
            painter.fillPath(mark, fill);
        }
        break;
    }
    case ZVKeyframeValueTypeNumber:
    case ZVKeyframeValueTypeFraction:
        if (hasValue && value.isNumber()) {
            painter.fillPath(mark, keyColor);
            drawText(valueMarkText(value.toDouble()));
        }
        break;
    case ZVKeyframeValueTypeBool: {
        if (!hasValue)
            break;
        const bool yes = value.toBool();
        painter.fillPath(mark, helperColor(yes ? helper.keyframeBoolYesColor() : helper.keyframeBoolNoColor()));
        drawText(yes ? QStringLiteral("Y") : QStringLiteral("N"));
        break;
    }
    default:
        painter.fillPath(mark, keyColor);
        break;
    }

    // Painted last and at 30 percent opacity, so the value stays readable through the tint. The
    // stem has no area to fill and shows only through the 2-point pen.
    if (selected) {
        QColor blue(0x20, 0x80, 0xC8);
        blue.setAlphaF(0.3);
        QPainterPath whole = line;
        whole.addPath(mark);
        painter.setPen(QPen(blue, 2));
        painter.setBrush(blue);
        painter.drawPath(whole);
        painter.setBrush(Qt::NoBrush);
    }
}
