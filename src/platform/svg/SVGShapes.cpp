// Shapes of the drawing as shape or gradient layers, with their paint resolved.
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/svg/SVGReaderContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace svg {

// A gradient element with what its href chain lends it.
struct ResolvedGradient {
    // The attributes an href chain lends.
    enum Attribute {
        X1, Y1, X2, Y2, Cx, Cy, R, Fx, Fy, GradientUnits, GradientTransform, SpreadMethod, kGradientAttributes
    };
    struct Stop {
        double offset = 0;
        cg::Color color;
    };
    bool radial = false;
    int depth = 1;  // gradients in its href chain, itself included
    // By Attribute; null where no element of the chain sets it. Views of the tree's nodes,
    // which outlive the read.
    std::array<QStringView, kGradientAttributes> attributes;
    std::vector<Stop> stops;
};

namespace {

using GradientStop = ResolvedGradient::Stop;
using GradientAttribute = ResolvedGradient::Attribute;

constexpr std::array<QStringView, ResolvedGradient::kGradientAttributes> kGradientAttributeNames{
    u"x1", u"y1", u"x2", u"y2", u"cx", u"cy", u"r", u"fx", u"fy", u"gradientUnits", u"gradientTransform",
    u"spreadMethod"};

bool isGradient(const XmlNode& n) { return sameName(n.name, u"linearGradient") || sameName(n.name, u"radialGradient"); }

// A gradient element's own attributes and stops over what the gradient it names lends it
// (`lent`, resolved before; null when it names none).
std::shared_ptr<const ResolvedGradient> resolveOne(ReadContext& cx, int index, const ResolvedGradient* lent) {
    const XmlNode& n = cx.node(index);
    auto g = std::make_shared<ResolvedGradient>();
    g->radial = sameName(n.name, u"radialGradient");
    g->depth = lent ? lent->depth + 1 : 1;
    for (std::size_t a = 0; a < ResolvedGradient::kGradientAttributes; ++a) {
        g->attributes[a] = n.attributeView(kGradientAttributeNames[a]);
        if (g->attributes[a].isNull() && lent)
            g->attributes[a] = lent->attributes[a];
    }
    bool haveStops = false;
    for (int c : n.children) {
        const XmlNode& stop = cx.node(c);
        if (!sameName(stop.name, u"stop"))
            continue;
        haveStops = true;
        QString bad;
        const Style s = resolveStyle(stop, Style{}, cx.sheet, cx.diagonal, &bad);
        cx.badNumber(bad);
        const QStringView offsetText = stop.attributeView(u"offset").trimmed();
        double offset = 0;
        if (offsetText.endsWith(u'%'))
            offset = parseNumber(offsetText.chopped(1), &bad).value_or(0) / 100;
        else
            offset = parseNumber(offsetText, &bad).value_or(0);
        cx.badNumber(bad);
        offset = std::clamp(offset, 0.0, 1.0);
        if (!g->stops.empty())
            offset = std::max(offset, g->stops.back().offset);
        cg::Color color = s.stopColor;
        color.alpha *= s.stopOpacity;
        g->stops.push_back({offset, color});
    }
    if (!haveStops && lent)
        g->stops = lent->stops;
    return g;
}

// Each gradient is resolved once per read, and what its href chain lends it is taken from
// the gradient it names, itself resolved once: every shape that paints with a gradient shares
// the result, and the gradients of a long chain cost one step each.
std::shared_ptr<const ResolvedGradient> resolveGradient(ReadContext& cx, int index) {
    // The chain from `index` to the first gradient resolved before (or to its end).
    std::vector<int> chain;
    std::shared_ptr<const ResolvedGradient> lent;
    for (int at = index;;) {
        if (const auto known = cx.gradients.constFind(at); known != cx.gradients.constEnd()) {
            lent = *known;
            break;
        }
        if (at < 0 || !isGradient(cx.node(at)))
            break;
        // At most maxGradientChain entries: a list is cheaper than a set.
        if (std::find(chain.begin(), chain.end(), at) != chain.end()) {
            cx.fail(QStringLiteral("The file's gradients refer to each other in a cycle."));
            return nullptr;
        }
        chain.push_back(at);
        if (int(chain.size()) > cx.limits.maxGradientChain)
            break;
        at = cx.referenced(cx.node(at));
    }
    // Resolved from the far end back to `index`.
    for (auto it = chain.rbegin(); it != chain.rend() && !cx.failed(); ++it) {
        lent = resolveOne(cx, *it, lent.get());
        if (lent->depth > cx.limits.maxGradientChain) {
            cx.fail(QStringLiteral("The file's gradients refer to one another more than %1 deep.")
                        .arg(cx.limits.maxGradientChain));
            return nullptr;
        }
        if (!cx.failed())
            cx.gradients.insert(*it, lent);
    }
    if (cx.failed())
        return nullptr;
    return chain.empty() && (index < 0 || !isGradient(cx.node(index))) ? nullptr : lent;
}

// A gradient coordinate: a fraction (number or percentage) of the bounding box, or a length
// in user space.
double gradientValue(ReadContext& cx, const ResolvedGradient& g, GradientAttribute key, double fallbackFraction,
                     bool userSpace, double percentBase) {
    const QStringView v = g.attributes[key];
    if (v.isNull())
        return userSpace ? fallbackFraction * percentBase : fallbackFraction;
    QString bad;
    std::optional<double> value;
    if (userSpace) {
        value = parseLength(v, percentBase, 16, &bad);
    } else {
        const QStringView t = QStringView(v).trimmed();
        if (t.endsWith(u'%')) {
            value = parseNumber(t.chopped(1), &bad);
            if (value)
                *value /= 100;
        } else {
            value = parseNumber(t, &bad);
        }
    }
    cx.badNumber(bad);
    return value.value_or(userSpace ? fallbackFraction * percentBase : fallbackFraction);
}

double meanScale(const cg::AffineTransform& t) { return std::sqrt(std::fabs(t.a * t.d - t.b * t.c)); }

// How many periods of a reflected or repeated gradient are drawn across a shape, at most;
// beyond them the end colours go on, as with pad.
constexpr int kMaxSpreadPeriods = 64;
// And how many stops all the periods may hold together.
constexpr std::size_t kMaxSpreadStops = 4096;

// The stops of a gradient reflected or repeated over the periods [first, last) of its
// vector, as one gradient over all of them: each period holds the stops (mirrored in every
// other period when reflecting), with the end colours carried to the period's ends, and a
// period meets the next at one location, a hard edge where the colours differ. The layers
// draw pad only, so the spread becomes stops.
std::vector<GradientStop> spreadStops(const std::vector<GradientStop>& stops, bool reflect, int first, int last) {
    std::vector<GradientStop> period;
    if (stops.front().offset > 0)
        period.push_back({0, stops.front().color});
    period.insert(period.end(), stops.begin(), stops.end());
    if (stops.back().offset < 1)
        period.push_back({1, stops.back().color});
    const double count = last - first;
    std::vector<GradientStop> out;
    out.reserve(period.size() * std::size_t(last - first));
    for (int j = first; j < last; ++j) {
        const bool mirrored = reflect && (j & 1);
        for (std::size_t i = 0; i < period.size(); ++i) {
            const GradientStop& stop = mirrored ? period[period.size() - 1 - i] : period[i];
            const double at = mirrored ? 1 - stop.offset : stop.offset;
            out.push_back({(j - first + at) / count, stop.color});
        }
    }
    return out;
}

// The periods [first, last) of a gradient's vector that a shape's `frame` reaches, where
// `along` gives a point's place along the vector (0 at its start, 1 at its end); false when
// the frame lies within one period and pad draws it alike.
bool spreadPeriods(const cg::Rect& frame, const std::function<double(cg::Point)>& along, bool radial, int* first,
                   int* last) {
    double lo = radial ? 0 : std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    for (const cg::Point p : {frame.origin, cg::Point{frame.origin.x + frame.size.width, frame.origin.y},
                              cg::Point{frame.origin.x, frame.origin.y + frame.size.height},
                              cg::Point{frame.origin.x + frame.size.width, frame.origin.y + frame.size.height}}) {
        const double t = along(p);
        if (!std::isfinite(t))
            return false;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    if (radial) {
        // The centre may lie inside the frame: the nearest place is then the centre itself.
        lo = 0;
    }
    if (lo >= 0 && hi <= 1)
        return false;
    // Beyond the periods drawn, the end colours carry on, as they would with pad.
    *first = int(std::max(std::floor(lo), -double(kMaxSpreadPeriods / 2 - 1)));
    *last = int(std::min(std::ceil(hi), double(kMaxSpreadPeriods / 2 + 1)));
    *last = std::max(*last, *first + 1);
    return true;
}

// The paint of a gradient for a shape: configures `layer` (colours, type, points) and answers
// true, or answers false with `solid` set when the gradient draws as one colour (or with
// `solid` unset when it draws nothing).
bool configureGradient(ReadContext& cx, const ResolvedGradient& g, double fillOpacity, const cg::Rect& userBox,
                       const cg::AffineTransform& ctm, const cg::Rect& frame, ca::GradientLayer& layer,
                       std::optional<cg::Color>* solid) {
    const std::vector<GradientStop>& stops = g.stops;
    auto stopColor = [&](const GradientStop& stop) {
        cg::Color color = stop.color;
        color.alpha *= fillOpacity;
        return color;
    };
    solid->reset();
    if (stops.empty())
        return false;
    if (stops.size() == 1) {
        *solid = stopColor(stops.front());
        return false;
    }
    const bool userSpace = g.attributes[ResolvedGradient::GradientUnits] == u"userSpaceOnUse";
    if (!userSpace && (userBox.size.width <= 0 || userBox.size.height <= 0))
        return false;
    cg::AffineTransform gt;
    if (const QStringView text = g.attributes[ResolvedGradient::GradientTransform]; !text.isEmpty()) {
        gt = cx.transform(text);
    }
    cg::AffineTransform toUser = gt;
    if (!userSpace)
        toUser = cg::concat(gt, cg::AffineTransform{userBox.size.width, 0, 0, userBox.size.height, userBox.origin.x,
                                                    userBox.origin.y});
    const cg::AffineTransform total = cg::concat(toUser, ctm);
    const QStringView spread = QStringView(g.attributes[ResolvedGradient::SpreadMethod]).trimmed();
    const bool reflect = spread == u"reflect", repeat = spread == u"repeat";
    // The stops drawn: the gradient's own, or those of every period a reflect or repeat
    // spread draws across the shape (when it reaches past one period).
    std::vector<GradientStop> drawn;
    int firstPeriod = 0, lastPeriod = 1;
    auto spreadOver = [&](const std::function<double(cg::Point)>& along) {
        if ((reflect || repeat) && spreadPeriods(frame, along, g.radial, &firstPeriod, &lastPeriod) &&
            std::size_t(lastPeriod - firstPeriod) * (stops.size() + 2) <= kMaxSpreadStops) {
            drawn = spreadStops(stops, reflect, firstPeriod, lastPeriod);
        } else {
            firstPeriod = 0;
            lastPeriod = 1;
        }
    };
    auto setStops = [&] {
        const std::vector<GradientStop>& from = drawn.empty() ? stops : drawn;
        std::vector<cg::Color> colors;
        std::vector<double> locations;
        colors.reserve(from.size());
        locations.reserve(from.size());
        for (const GradientStop& stop : from) {
            colors.push_back(stopColor(stop));
            locations.push_back(stop.offset);
        }
        layer.setColors(std::move(colors));
        layer.setLocations(std::move(locations));
    };
    const double W = cx.width, H = cx.height;
    if (!g.radial) {
        const cg::Point p1{gradientValue(cx, g, ResolvedGradient::X1, 0, userSpace, W),
                           gradientValue(cx, g, ResolvedGradient::Y1, 0, userSpace, H)};
        const cg::Point p2{gradientValue(cx, g, ResolvedGradient::X2, 1, userSpace, W),
                           gradientValue(cx, g, ResolvedGradient::Y2, 0, userSpace, H)};
        const cg::Point v{p2.x - p1.x, p2.y - p1.y};
        // The isolines run along perp(v) in gradient space; after the transform the vector is
        // the part of the mapped vector perpendicular to the mapped isolines.
        const cg::Point a = total.transformPoint(p1), b = total.transformPoint(p2);
        const cg::Point d{-v.y * total.a + v.x * total.c, -v.y * total.b + v.x * total.d};
        const double dd = d.x * d.x + d.y * d.y;
        const cg::Point ab{b.x - a.x, b.y - a.y};
        if ((v.x == 0 && v.y == 0) || dd == 0) {
            *solid = stopColor(stops.back());
            return false;
        }
        const double along = (ab.x * d.x + ab.y * d.y) / dd;
        cg::Point start = a;
        cg::Point end{a.x + ab.x - along * d.x, a.y + ab.y - along * d.y};
        if (end.x == a.x && end.y == a.y) {
            *solid = stopColor(stops.back());
            return false;
        }
        const cg::Point axis{end.x - a.x, end.y - a.y};
        const double axisLength2 = axis.x * axis.x + axis.y * axis.y;
        spreadOver([&](cg::Point p) { return ((p.x - a.x) * axis.x + (p.y - a.y) * axis.y) / axisLength2; });
        start = {a.x + firstPeriod * axis.x, a.y + firstPeriod * axis.y};
        end = {a.x + lastPeriod * axis.x, a.y + lastPeriod * axis.y};
        layer.setType(ca::kGradientAxial);
        if (W == 1 && H == 1 && frame.size.width > 0 && frame.size.height > 0) {
            auto relative = [&](cg::Point p) {
                return cg::Point{(p.x - frame.origin.x) / frame.size.width, (p.y - frame.origin.y) / frame.size.height};
            };
            layer.setStartPoint(relative(start));
            layer.setEndPoint(relative(end));
        } else {
            layer.setStartPoint({start.x / W, start.y / H});
            layer.setEndPoint({end.x / W, end.y / H});
        }
    } else {
        const double base = userSpace ? cx.diagonal : 1;
        const cg::Point c{gradientValue(cx, g, ResolvedGradient::Cx, 0.5, userSpace, W),
                          gradientValue(cx, g, ResolvedGradient::Cy, 0.5, userSpace, H)};
        const double r = gradientValue(cx, g, ResolvedGradient::R, 0.5, userSpace, base);
        const cg::Point centre = total.transformPoint(c);
        // A circle stretched along the axes (a bounding box that is not square, a scale)
        // stays an ellipse with those half-axes; one turned or skewed is drawn as the circle
        // of the mean scale.
        const bool alongAxes = total.b == 0 && total.c == 0;
        double rx = r * (alongAxes ? std::fabs(total.a) : meanScale(total));
        double ry = r * (alongAxes ? std::fabs(total.d) : meanScale(total));
        if (!(rx > 0) || !(ry > 0)) {
            *solid = stopColor(stops.back());
            return false;
        }
        spreadOver([&](cg::Point p) { return std::hypot((p.x - centre.x) / rx, (p.y - centre.y) / ry); });
        rx *= lastPeriod;
        ry *= lastPeriod;
        layer.setType(ca::kGradientRadial);
        layer.setStartPoint(centre);
        layer.setEndPoint({(centre.x + rx) / W, (centre.y + ry) / H});
    }
    setStops();
    return true;
}

struct ResolvedPaint {
    std::optional<cg::Color> color;          // none when nothing is painted
    std::shared_ptr<const ResolvedGradient> gradient; // a gradient to draw
};

ResolvedPaint resolvePaint(ReadContext& cx, const Paint& paint, const Style& style, double opacity) {
    ResolvedPaint out;
    switch (paint.kind) {
    case PaintKind::None:
        break;
    case PaintKind::Color:
        out.color = paint.color;
        break;
    case PaintKind::CurrentColor:
        out.color = style.color;
        break;
    case PaintKind::Url:
        out.gradient = resolveGradient(cx, cx.elementById(paint.reference));
        if (!out.gradient && paint.color.alpha > 0)
            out.color = paint.color;
        break;
    }
    if (out.color)
        out.color->alpha *= opacity;
    return out;
}

void applyStroke(ca::ShapeLayer& layer, const Style& style, const std::optional<cg::Color>& stroke, double scale) {
    layer.setStrokeColor(stroke.value_or(cg::Color::colorWithSRGBRed(0, 0, 0, 0)));
    layer.setLineWidth(style.strokeWidth * scale);
    layer.setLineCap(sameName(style.lineCap, u"round")    ? ca::kLineCapRound
                     : sameName(style.lineCap, u"square") ? ca::kLineCapSquare
                                                          : ca::kLineCapButt);
    layer.setLineJoin(sameName(style.lineJoin, u"round")   ? ca::kLineJoinRound
                      : sameName(style.lineJoin, u"bevel") ? ca::kLineJoinBevel
                                                           : ca::kLineJoinMiter);
    layer.setMiterLimit(style.miterLimit);
    if (!style.dash.empty()) {
        std::vector<double> dash = style.dash;
        for (double& d : dash)
            d *= scale;
        layer.setLineDashPattern(std::move(dash));
        layer.setLineDashPhase(style.dashOffset * scale);
    }
    layer.setFillRule(style.evenOdd ? ca::kFillRuleEvenOdd : ca::kFillRuleNonZero);
}

} // namespace

void emitShape(ReadContext& cx, const XmlNode& node, const Style& style, const Placement& at,
               cg::BezierPath path, const cg::Rect& userBox) {
    if (path.isEmpty() || cx.failed())
        return;
    cx.pathElements += path.elementCount();
    if (cx.pathElements > cx.limits.maxPathElements)
        return cx.fail(QStringLiteral("The drawing's paths hold more than %1 points.").arg(cx.limits.maxPathElements));
    if (!style.visible)
        return;
    const cg::Rect frame = path.bounds();
    if (!cg::rectIsFinite(frame) || std::fabs(frame.origin.x) + frame.size.width > 1e8 ||
        std::fabs(frame.origin.y) + frame.size.height > 1e8)
        return cx.fail(QStringLiteral("A shape of the file lies too far out to draw."));
    const double scale = meanScale(at.ctm);
    ResolvedPaint fill = resolvePaint(cx, style.fill, style, style.fillOpacity);
    ResolvedPaint stroke = resolvePaint(cx, style.stroke, style, style.strokeOpacity);
    // A gradient stroke is a gradient layer of its own, masked by the stroke's outline and
    // drawn over the fill; one that draws a single colour is a plain stroke of that colour.
    std::shared_ptr<ca::GradientLayer> strokeLayer;
    if (style.strokeWidth <= 0) {
        stroke.color.reset();
    } else if (stroke.gradient) {
        cg::BezierPath outline = path;
        outline.setLineWidth(style.strokeWidth * scale);
        outline.setLineCapStyle(sameName(style.lineCap, u"round")    ? cg::LineCapStyle::Round
                                : sameName(style.lineCap, u"square") ? cg::LineCapStyle::Square
                                                                     : cg::LineCapStyle::Butt);
        outline.setLineJoinStyle(sameName(style.lineJoin, u"round")   ? cg::LineJoinStyle::Round
                                 : sameName(style.lineJoin, u"bevel") ? cg::LineJoinStyle::Bevel
                                                                      : cg::LineJoinStyle::Miter);
        outline.setMiterLimit(style.miterLimit);
        if (!style.dash.empty()) {
            std::vector<double> dash = style.dash;
            for (double& d : dash)
                d *= scale;
            outline.setLineDash(dash.data(), int(dash.size()), style.dashOffset * scale);
        }
        outline = outline.bezierPathByStrokingPath();
        const cg::Rect outlineFrame = outline.bounds();
        auto layer = cx.blocks.make<ca::GradientLayer>();
        std::optional<cg::Color> solid;
        if (!outline.isEmpty() && cg::rectIsFinite(outlineFrame) &&
            configureGradient(cx, *stroke.gradient, style.strokeOpacity, userBox, at.ctm, outlineFrame, *layer,
                              &solid)) {
            outline.transformUsingAffineTransform(
                cg::AffineTransform::makeTranslation(-outlineFrame.origin.x, -outlineFrame.origin.y));
            auto mask = cx.blocks.make<ca::ShapeLayer>();
            mask->setPath(cx.blocks.make<cg::BezierPath>(std::move(outline)));
            mask->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 0, 1));
            mask->setStrokeColor(cg::Color::colorWithSRGBRed(0, 0, 0, 0));
            mask->setLineWidth(0);
            mask->setFrame({0, 0, outlineFrame.size.width, outlineFrame.size.height});
            layer->setMask(mask);
            layer->setFrame(outlineFrame);
            strokeLayer = std::move(layer);
            stroke.color.reset();
        } else {
            stroke.color = solid;
        }
    }
    if (!cx.countLayer() || (strokeLayer && !cx.countLayer()))
        return;
    float opacity = float(style.opacity * at.opacity);
    const QString id = layerNameFrom(node.attributeView(u"id"));
    // A fill and a stroke of two layers at an opacity below one are held by a group that
    // takes the opacity, so that they are composited as one picture: where the stroke covers
    // the fill it does not show darker.
    ca::Layer* parent = at.parent;
    std::shared_ptr<ca::Layer> pair;
    const bool filled = fill.gradient || (fill.color && fill.color->alpha > 0);
    if (strokeLayer && filled && opacity < 1) {
        if (!cx.countLayer())
            return;
        pair = cx.blocks.make<ca::Layer>();
        pair->setName(id);
        pair->setOpacity(opacity);
        parent = pair.get();
        opacity = 1;
    }
    cg::Rect drawn = cg::kRectNull;
    auto place = [&](std::shared_ptr<ca::Layer> layer) {
        const cg::Rect placed = layer->frame();
        parent->addSublayer(std::move(layer));
        if (pair)
            drawn = cg::rectUnion(drawn, placed);
        else
            cx.addContent(at.content, placed);
    };
    // Over the fill, whichever layer draws it; then the group of the two, if there is one.
    auto addStrokeLayer = [&] {
        if (strokeLayer) {
            strokeLayer->setOpacity(opacity);
            strokeLayer->setName(id);
            place(std::move(strokeLayer));
        }
        if (pair) {
            pair->setFrame(drawn);
            pair->setBounds(drawn);
            cx.addContent(at.content, drawn);
            at.parent->addSublayer(std::move(pair));
        }
    };
    path.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(-frame.origin.x, -frame.origin.y));
    // Made beside the layers, and freed with them.
    auto pathRef = cx.blocks.make<cg::BezierPath>(std::move(path));
    if (fill.gradient) {
        auto gradient = cx.blocks.make<ca::GradientLayer>();
        std::optional<cg::Color> solid;
        if (configureGradient(cx, *fill.gradient, style.fillOpacity, userBox, at.ctm, frame, *gradient, &solid)) {
            auto mask = cx.blocks.make<ca::ShapeLayer>();
            mask->setPath(pathRef);
            applyStroke(*mask, style, stroke.color, scale);
            mask->setFrame({0, 0, frame.size.width, frame.size.height});
            gradient->setMask(mask);
            gradient->setFrame(frame);
            gradient->setOpacity(opacity);
            gradient->setName(id);
            place(std::move(gradient));
            addStrokeLayer();
            return;
        }
        fill.color = solid;
    }
    auto shape = cx.blocks.make<ca::ShapeLayer>();
    shape->setPath(pathRef);
    shape->setFillColor(fill.color.value_or(cg::Color::colorWithSRGBRed(0, 0, 0, 0)));
    applyStroke(*shape, style, stroke.color, scale);
    shape->setFrame(frame);
    shape->setOpacity(opacity);
    shape->setName(id);
    place(std::move(shape));
    addStrokeLayer();
}

} // namespace svg
