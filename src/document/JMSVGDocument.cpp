/*
 * Turns the basic shapes of an SVG file into styled paths, which can be painted through a QPainter
 * or handed out as shape layers. The parser walks the nodes of the XML tree, the factory builds
 * one styled path from each shape element it knows, and the document takes over the finished list
 * with the view box. A shared "bad" string runs through the number readers; once it is filled, the
 * whole drawing is refused. Broken XML is milder: the shapes that could be read are kept and the
 * error text travels with them. A parser must therefore have parsed before a document is made from
 * it, and refused() decides the outcome, not the result of parse().
 */
#include "document/JMSVGDocument.h"

#include "platform/cg/QtStyles.h"
#include "platform/ns/Bundle.h"
#include "platform/svg/SVGPathData.h"
#include "platform/svg/SVGValues.h"

#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcFallbackSVG, "kelvane.document.svgfallback")

double numberOr(const svg::XmlNode& element, QStringView key, double fallback, QString* bad) {
    const QStringView v = element.attributeView(key);
    // A missing attribute and a length that yields no value both give the fallback, but only the
    // second goes through parseLength, which can report the text through bad.
    if (v.isNull())
        return fallback;
    return svg::parseLength(v, 0, 16, bad).value_or(fallback);
}

} // namespace

// ---- JMStyledPath ----

std::shared_ptr<JMStyledPath> JMStyledPath::styledPathWithBezierPath(cg::BezierPath path,
                                                                     std::optional<cg::Color> fillColor,
                                                                     std::optional<cg::Color> strokeColor,
                                                                     double strokeWeight,
                                                                     std::optional<std::vector<double>> dashArray,
                                                                     double miterLimit, cg::LineCapStyle cap,
                                                                     cg::LineJoinStyle join) {
    auto styled = std::make_shared<JMStyledPath>();
    // Width, miter limit, cap, join and dash are stored on the path itself, and only the two
    // colours sit beside it. Both drawStyledPath and layerRepresentation read them back from
    // there.
    path.setLineWidth(strokeWeight);
    path.setMiterLimit(miterLimit);
    path.setLineCapStyle(cap);
    path.setLineJoinStyle(join);
    // No list and an empty list both leave the stroke solid.
    if (dashArray && !dashArray->empty())
        path.setLineDash(dashArray->data(), int(dashArray->size()), 0);
    styled->path_ = std::move(path);
    styled->fillColor_ = fillColor;
    styled->strokeColor_ = strokeColor;
    return styled;
}

std::shared_ptr<ca::ShapeLayer> JMStyledPath::layerRepresentation() const {
    auto layer = ca::ShapeLayer::layer();
    layer->setFrame(path_.bounds());
    // The dash is taken off a copy, so path_ keeps its own for drawStyledPath.
    cg::BezierPath plain = path_;
    plain.setLineDash(nullptr, 0, 0);
    layer->setPath(std::make_shared<cg::BezierPath>(std::move(plain)));
    layer->setLineWidth(path_.lineWidth());
    layer->setMiterLimit(path_.miterLimit());
    // The layer takes its own join and cap constants, so the path's enums are mapped here.
    // Whatever is neither round nor bevel becomes a miter, and below, whatever is neither round
    // nor square becomes a butt cap.
    layer->setLineJoin(path_.lineJoinStyle() == cg::LineJoinStyle::Round   ? ca::kLineJoinRound
                       : path_.lineJoinStyle() == cg::LineJoinStyle::Bevel ? ca::kLineJoinBevel
                                                                           : ca::kLineJoinMiter);
    layer->setLineCap(path_.lineCapStyle() == cg::LineCapStyle::Round    ? ca::kLineCapRound
                      : path_.lineCapStyle() == cg::LineCapStyle::Square ? ca::kLineCapSquare
                                                                         : ca::kLineCapButt);
    // An absent colour becomes one with zero alpha, so that part of the layer is set explicitly to
    // paint nothing.
    const cg::Color none = cg::Color::colorWithSRGBRed(0, 0, 0, 0);
    layer->setFillColor(fillColor_.value_or(none));
    layer->setStrokeColor(strokeColor_.value_or(none));
    return layer;
}

void JMStyledPath::drawStyledPath(QPainter& painter) const {
    const QPainterPath qpath = path_.toQPainterPath({});
    // The fill goes first, so that the inner half of the stroke, which overlaps it, stays visible.
    if (fillColor_)
        painter.fillPath(qpath, fillColor_->toQColor());
    // Qt draws a pen of width 0 as a one-pixel line, so a zero stroke width has to be stopped here
    // to draw nothing.
    if (strokeColor_ && path_.lineWidth() > 0) {
        QPen pen(QBrush(strokeColor_->toQColor()), path_.lineWidth(), Qt::SolidLine, cg::toQtCap(path_.lineCapStyle()),
                 cg::toQtJoin(path_.lineJoinStyle()));
        pen.setMiterLimit(path_.miterLimit());
        // The path's own dash, as stroking the path draws it.
        cg::setQtDash(pen, path_.lineDash(), path_.lineDashPhase(), path_.lineWidth());
        painter.strokePath(qpath, pen);
    }
}

// ---- JMStyledPathFactory ----

std::optional<cg::Color> JMStyledPathFactory::colorFromHexString(const QString& text) {
    // Absent and "none" both mean no paint. This serves strokes, where absence means no outline;
    // fillColorForKey handles absence itself because a fill then defaults to black.
    if (text.isNull() || text.trimmed() == u"none")
        return std::nullopt;
    return svg::parseColor(text);
}

std::optional<cg::Color> JMStyledPathFactory::fillColorForKey(const svg::XmlNode& element, const QString& key) {
    const QString v = element.attribute(key);
    const cg::Color black = cg::Color::colorWithSRGBRed(0, 0, 0, 1);
    // The three outcomes differ: no attribute gives black, "none" gives no fill at all, and text
    // that parseColor can't read gives black again.
    if (v.isNull())
        return black;
    if (v.trimmed() == u"none")
        return std::nullopt;
    // url(…) and values that are no colour paint the default.
    return svg::parseColor(v).value_or(black);
}

std::optional<cg::Color> JMStyledPathFactory::strokeColorForKey(const svg::XmlNode& element, const QString& key) {
    return colorFromHexString(element.attribute(key));
}

double JMStyledPathFactory::strokeWeightForKey(const svg::XmlNode& element, const QString& key, QString* bad) {
    // The fallbacks of this and the next two readers are the SVG initial values: stroke width 1,
    // miter limit 4, and 0 for coordinates and sizes.
    return numberOr(element, key, 1, bad);
}

double JMStyledPathFactory::miterLimitForKey(const svg::XmlNode& element, const QString& key, QString* bad) {
    return numberOr(element, key, 4, bad);
}

double JMStyledPathFactory::floatForKey(const svg::XmlNode& element, const QString& key, QString* bad) {
    return numberOr(element, key, 0, bad);
}

cg::LineCapStyle JMStyledPathFactory::lineCapForKey(const svg::XmlNode& element, const QString& key) {
    const QString v = element.attribute(key).trimmed();
    // Unknown or missing values fall through to butt, the SVG default, just as lineJoinForKey
    // falls through to miter.
    return v == u"round" ? cg::LineCapStyle::Round : v == u"square" ? cg::LineCapStyle::Square : cg::LineCapStyle::Butt;
}

cg::LineJoinStyle JMStyledPathFactory::lineJoinForKey(const svg::XmlNode& element, const QString& key) {
    const QString v = element.attribute(key).trimmed();
    return v == u"round" ? cg::LineJoinStyle::Round : v == u"bevel" ? cg::LineJoinStyle::Bevel : cg::LineJoinStyle::Miter;
}

std::optional<std::vector<double>> JMStyledPathFactory::dashArrayForKey(const svg::XmlNode& element,
                                                                        const QString& key, QString* bad) {
    const QString d = element.attribute(key);
    // Both cases mean a solid line. A list that parses to nothing is returned as it is, and
    // styledPathWithBezierPath treats it the same way.
    if (d.isNull() || d.trimmed() == u"none")
        return std::nullopt;
    return svg::parseNumberList(d, bad);
}

std::shared_ptr<JMStyledPath> JMStyledPathFactory::styledPathFromElementName(const QString& name,
                                                                             const svg::XmlNode& e, QString* bad) {
    cg::BezierPath path;
    auto num = [&](const char16_t* key) { return floatForKey(e, QString::fromUtf16(key), bad); };
    if (name == u"circle" || name == u"ellipse") {
        // A circle is handled as an ellipse whose two radii are both r.
        const double rx = name == u"circle" ? num(u"r") : num(u"rx");
        const double ry = name == u"circle" ? rx : num(u"ry");
        // The oval is given by its bounding box: cx 50, cy 40 and r 10 make the rectangle at 40,
        // 30 with width and height 20.
        path = cg::BezierPath::bezierPathWithOvalInRect({num(u"cx") - rx, num(u"cy") - ry, 2 * rx, 2 * ry});
    } else if (name == u"rect") {
        path = cg::BezierPath::bezierPathWithRect({num(u"x"), num(u"y"), num(u"width"), num(u"height")});
    } else if (name == u"path") {
        // Path data reports a bad number in its result instead of through the pointer, so it is
        // copied over for parseData to see.
        const svg::PathDataResult r = svg::appendPathData(e.attributeView(u"d"), {}, path);
        if (bad && !r.badNumber.isEmpty())
            *bad = r.badNumber;
    } else if (name == u"polyline" || name == u"polygon") {
        // The last argument is what tells the two apart: it is true for a polygon and false for a
        // polyline.
        path = svg::pointsPath(svg::parseNumberList(e.attributeView(u"points"), bad), name == u"polygon");
    } else if (name == u"line") {
        path.moveToPoint({num(u"x1"), num(u"y1")});
        path.lineToPoint({num(u"x2"), num(u"y2")});
    } else {
        // Null means the element is not a shape handled here; parseData then skips it and carries
        // on.
        return nullptr;
    }
    return createStyledPath(std::move(path), e, bad);
}

std::shared_ptr<JMStyledPath> JMStyledPathFactory::createStyledPath(cg::BezierPath path, const svg::XmlNode& e,
                                                                    QString* bad) {
    return JMStyledPath::styledPathWithBezierPath(
        std::move(path), fillColorForKey(e, QStringLiteral("fill")), strokeColorForKey(e, QStringLiteral("stroke")),
        strokeWeightForKey(e, QStringLiteral("stroke-width"), bad),
        dashArrayForKey(e, QStringLiteral("stroke-dasharray"), bad),
        miterLimitForKey(e, QStringLiteral("stroke-miterlimit"), bad),
        lineCapForKey(e, QStringLiteral("stroke-linecap")), lineJoinForKey(e, QStringLiteral("stroke-linejoin")));
}

// ---- JMSVGParser ----

bool JMSVGParser::parse() {
    QByteArray bytes;
    if (!svg::readFileBytes(path_, svg::defaultXmlLimits(), &bytes, &error_)) {
        // An unreadable file counts as refused, so fromParser returns no document and passes on
        // the error filled in by readFileBytes.
        refused_ = true;
        return false;
    }
    return parseData(bytes);
}

bool JMSVGParser::parseData(const QByteArray& bytes) {
    paths_.clear();
    viewBox_ = {};
    const svg::XmlTree tree = svg::readXml(bytes);
    // Only errors other than malformed XML end the parse here. A malformed tree goes on, so the
    // nodes it does hold can still be drawn.
    if (!tree.ok() && !tree.malformed) {
        error_ = tree.error;
        refused_ = true;
        return false;
    }
    // Only an SVG drawing: another document's shapes are no drawing of the user's.
    if (tree.nodes.empty() || tree.nodes.front().name != u"svg") {
        error_ = tree.error.isEmpty() ? QStringLiteral("The file is not an SVG drawing.") : tree.error;
        refused_ = true;
        return false;
    }
    // For a malformed tree this keeps the message, which fromParser hands out together with the
    // partial drawing.
    error_ = tree.error;
    bool haveSize = false;
    QString bad;
    for (const svg::XmlNode& node : tree.nodes) {
        if (node.isText())
            continue;
        if (node.name == u"svg") {
            // The first svg element with a usable size wins. One without leaves haveSize false, so
            // a later svg element may still supply it.
            if (haveSize)
                continue;
            const std::vector<double> box = svg::parseNumberList(node.attribute(u"viewBox"), &bad);
            // A view box needs four numbers and a positive width and height. Otherwise width and
            // height are tried, with the origin at 0, 0, and both must be positive.
            if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
                viewBox_ = {box[0], box[1], box[2], box[3]};
                haveSize = true;
            } else {
                const double w = numberOr(node, u"width", 0, &bad), h = numberOr(node, u"height", 0, &bad);
                if (w > 0 && h > 0) {
                    viewBox_ = {0, 0, w, h};
                    haveSize = true;
                }
            }
            continue;
        }
        if (auto styled = JMStyledPathFactory::styledPathFromElementName(node.name, node, &bad))
            paths_.push_back(std::move(styled));
        // One bad number condemns the drawing, so the remaining shapes need not be built. The
        // check after the loop also catches a bad number from an svg element, since that branch
        // continues before reaching this line.
        if (!bad.isEmpty())
            break;
    }
    if (!bad.isEmpty()) {
        error_ = QStringLiteral("The file holds the number \"%1\", which is not finite or too large to draw.").arg(bad);
        refused_ = true;
        paths_.clear();
        return false;
    }
    if (!haveSize) {
        // No size given: the extent of the shapes, from the origin.
        cg::Rect extent = cg::kRectNull;
        for (const auto& p : paths_)
            if (!p->path().isEmpty())
                extent = cg::rectUnion(extent, p->path().bounds());
        // Shapes reaching from 20 to 120 across give a width of 120, not 100, because the box
        // starts at 0. Each side is at least 1, and with no non-empty shape the view box stays as
        // it was reset.
        if (!cg::rectIsNull(extent))
            viewBox_ = {0, 0, std::max(1.0, cg::rectGetMaxX(extent)), std::max(1.0, cg::rectGetMaxY(extent))};
    }
    if (tree.malformed)
        qCWarning(lcFallbackSVG).noquote() << "parserError:" << tree.error;
    // False without refused_ marks a partial drawing: fromParser still accepts it, while
    // parseFileNamed turns it down.
    return !tree.malformed;
}

std::optional<std::vector<std::shared_ptr<JMStyledPath>>> JMSVGParser::parseFileNamed(const QString& name) {
    const QString path = ns::Bundle::mainBundle().pathForResource(name, QStringLiteral("svg"));
    if (path.isEmpty())
        return std::nullopt;
    JMSVGParser parser(path);
    if (!parser.parse())
        return std::nullopt;
    return parser.paths();
}

// ---- JMSVGDocument ----

std::shared_ptr<JMSVGDocument> JMSVGDocument::fromParser(const JMSVGParser& parser, QString* error) {
    // Only a refusal yields null. On success the error is written too and may hold the message of
    // malformed XML, so callers should test the pointer and not the text.
    if (parser.refused()) {
        if (error)
            *error = parser.error();
        return nullptr;
    }
    auto document = std::make_shared<JMSVGDocument>();
    document->shapes_ = parser.paths();
    document->size_ = parser.viewBox().size;
    document->origin_ = parser.viewBox().origin;
    if (error)
        *error = parser.error();
    return document;
}

std::shared_ptr<JMSVGDocument> JMSVGDocument::documentWithPath(const QString& path, QString* error) {
    JMSVGParser parser(path);
    // The result is ignored on purpose, because false also covers partial drawings; fromParser
    // asks refused() instead.
    parser.parse();
    return fromParser(parser, error);
}

std::shared_ptr<JMSVGDocument> JMSVGDocument::documentWithData(const QByteArray& bytes, QString* error) {
    JMSVGParser parser{QString()};
    parser.parseData(bytes);
    return fromParser(parser, error);
}

std::shared_ptr<JMSVGDocument> JMSVGDocument::documentNamed(const QString& name) {
    const QString path = ns::Bundle::mainBundle().pathForResource(name, QStringLiteral("svg"));
    return path.isEmpty() ? nullptr : documentWithPath(path);
}

std::vector<std::shared_ptr<ca::ShapeLayer>> JMSVGDocument::layers() const {
    std::vector<std::shared_ptr<ca::ShapeLayer>> out;
    // y measured upwards within the drawing's height: the shapes keep their arrangement.
    const cg::AffineTransform flip{1, 0, 0, -1, -origin_.x, origin_.y + size_.height};
    for (const auto& styled : shapes_) {
        auto layer = styled->layerRepresentation();
        cg::BezierPath path = *layer->path();
        path.transformUsingAffineTransform(flip);
        layer->setPath(std::make_shared<cg::BezierPath>(std::move(path)));
        // Replaces the frame that layerRepresentation took from the path's bounds. The flipped
        // paths are in the coordinates of the whole drawing, so all layers share its full size and
        // line up when stacked.
        layer->setFrame({0, 0, size_.width, size_.height});
        out.push_back(std::move(layer));
    }
    return out;
}

void JMSVGDocument::drawInCurrentContext(QPainter& painter) const {
    // Shapes are painted in file order, later ones over earlier ones, and in the file's own
    // coordinates. Neither origin_ nor size_ is applied, so the caller's painter must already
    // carry any offset or scale.
    for (const auto& styled : shapes_)
        styled->drawStyledPath(painter);
}
