#include "document/SVGWriter.h"

#include "codegen/CodeText.h"
#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/ColorHexString.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/ShapeLayer.h"

#include <QSaveFile>

#include <cmath>

// ================= SVGWriter =================

QString SVGWriter::initialString() {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
}

QString SVGWriter::openSVGNodesWithAttributeString(const QString& attributes) {
    return QStringLiteral("<svg %1>").arg(attributes);
}

QString SVGWriter::viewBoxStringWithFrame(cg::Rect frame) {
    // "%.f" rounds half to even on the binary value, as printf does.
    auto whole = [](double v) { return std::isfinite(v) ? QString::asprintf("%.f", v) : QStringLiteral("0"); };
    const QString w = whole(frame.size.width);
    const QString h = whole(frame.size.height);
    return QStringLiteral("width=\"%1px\" height=\"%2px\" viewBox=\"0 0 %1 %2\"").arg(w, h);
}

QString SVGWriter::svgAttributeStrings() const {
    return QStringLiteral("version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:kelvane=\"%1\"")
        .arg(kKelvaneNamespace);
}

QString SVGWriter::svgStringFromPathGroups(const LayerList& layers, cg::Rect rootFrame) {
    viewBoxRect_ = rootFrame;
    QString nodes;
    std::set<QString> usedIds;
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        nodes += ZVPathGroupSVG(*layer, rootFrame, &usedIds).nodeStringUsingRootFrame();
        nodes += QLatin1Char('\n');
    }
    const QStringList pieces{initialString(),
                             openSVGNodesWithAttributeString(viewBoxStringWithFrame(rootFrame) + QLatin1Char(' ') +
                                                             svgAttributeStrings()),
                             otherInfoNodes(), nodes, closeSVGNode()};
    return pieces.join(QLatin1Char('\n'));
}

cg::Rect SVGWriter::documentBoundsOfLayers(const LayerList& layers) {
    cg::Rect bounds;
    bool first = true;
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        const double half = layer->borderWidth() / 2;
        const cg::Rect r = cg::rectInset(layer->bezierPathBoundsIncludeChildren(), -half, -half);
        bounds = first ? r : cg::rectUnion(bounds, r);
        first = false;
    }
    if (bounds == cg::Rect())
        return bounds;
    return cg::rectInset(bounds, -5, -5);
}

bool SVGWriter::writeSVGString(const QString& text, const QString& path, ns::Error* error) {
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (!file.open(QIODevice::WriteOnly)) {
        ns::reportError(error, kErrorDomain, 1, QStringLiteral("The SVG file \"%1\" could not be saved: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        ns::reportError(error, kErrorDomain, 1, QStringLiteral("The SVG file \"%1\" could not be saved: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    return true;
}

// ================= Text helpers =================

namespace {

// Characters XML 1.0 cannot hold at all: C0 controls other than tab, line feed and carriage
// return, lone surrogates and the two non-characters U+FFFE and U+FFFF.
bool svgDropsCharacter(char32_t c) {
    if (c < 0x20)
        return c != 0x09 && c != 0x0A && c != 0x0D;
    return (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF;
}

// Escapes with `escape` (answers whether it wrote a replacement) and drops what XML cannot
// hold; a text with nothing to change comes back as it is, without a copy.
template <typename Escape>
QString svgEscape(const QString& text, Escape escape) {
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    auto special = [](char16_t c) {
        return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || (c >= 0xD800 && c <= 0xDFFF) ||
               c >= 0xFFFE;
    };
    qsizetype first = 0;
    while (first < n && !special(d[first].unicode()))
        ++first;
    if (first == n)
        return text;
    QString out;
    out.reserve(n + 16);
    out.append(d, first);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            out.append(d + i, 2);
            ++i;
            continue;
        }
        if (svgDropsCharacter(c))
            continue;
        if (!escape(c, out))
            out.append(QChar(c));
    }
    return out;
}

bool isNameStartChar(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

QString ZVPathGroupSVG::numberString(double value) { return codegen::decimalText(value, 2); }

QString ZVPathGroupSVG::escapedAttributeValue(const QString& value) {
    return svgEscape(value, [](char32_t c, QString& out) {
        switch (c) {
        case '&': out += QStringLiteral("&amp;"); return true;
        case '<': out += QStringLiteral("&lt;"); return true;
        case '>': out += QStringLiteral("&gt;"); return true;
        case '"': out += QStringLiteral("&quot;"); return true;
        case '\'': out += QStringLiteral("&apos;"); return true;
        // Attribute-value normalisation would turn these into blanks.
        case '\t': out += QStringLiteral("&#9;"); return true;
        case '\n': out += QStringLiteral("&#10;"); return true;
        case '\r': out += QStringLiteral("&#13;"); return true;
        default: return false;
        }
    });
}

QString ZVPathGroupSVG::escapedText(const QString& text) {
    return svgEscape(text, [](char32_t c, QString& out) {
        switch (c) {
        case '&': out += QStringLiteral("&amp;"); return true;
        case '<': out += QStringLiteral("&lt;"); return true;
        case '>': out += QStringLiteral("&gt;"); return true;  // keeps "]]>" out of character data
        case '\r': out += QStringLiteral("&#13;"); return true; // a parser folds a raw one into a line feed
        default: return false;
        }
    });
}

bool ZVPathGroupSVG::isXMLName(const QString& text) {
    const QList<uint> codes = text.toUcs4();
    if (codes.isEmpty() || !isNameStartChar(codes.front()) || codes.front() == ':')
        return false;
    for (uint c : codes)
        if (!isNameChar(c) || c == ':')
            return false;
    return true;
}

QStringList ZVPathGroupSVG::createArrayWithouNil(const QStringList& list) {
    QStringList out;
    for (const QString& s : list)
        if (!s.isEmpty())
            out << s;
    return out;
}

QString ZVPathGroupSVG::shapeTypeString(SVGShapeType type) {
    switch (type) {
    case SVGShapeTypeRect: return QStringLiteral("rect");
    case SVGShapeTypeCircle: return QStringLiteral("circle");
    case SVGShapeTypeEllipse: return QStringLiteral("ellipse");
    case SVGShapeTypePolyline: return QStringLiteral("polyline");
    case SVGShapeTypePolygon: return QStringLiteral("polygon");
    case SVGShapeTypePath: return QStringLiteral("path");
    case SVGShapeTypeLine: return QStringLiteral("line");
    case SVGShapeTypeText: return QStringLiteral("text");
    default: return {};
    }
}

// ================= ZVPathGroupSVG =================

ZVPathGroupSVG::ZVPathGroupSVG(ZVPathGroup& layer, cg::Rect rootFrame, std::set<QString>* usedIds)
    : layer_(layer), rootFrame_(rootFrame), usedIds_(usedIds ? usedIds : &ownIds_),
      shape_(std::dynamic_pointer_cast<ca::ShapeLayer>(layer.layer())) {
    tempRootRect_ = rootFrame;
    tempRootRect_.origin.y = canvasHeight() - (rootFrame.origin.y + rootFrame.size.height);
}

// The canvas's height in points; positions come out the same whatever it is, since every
// y is measured from the root's top edge after both are flipped within it.
double ZVPathGroupSVG::canvasHeight() const { return layer_.pathViewHeight(); }

const cg::BezierPath& ZVPathGroupSVG::liveShapePath() const {
    static const cg::BezierPath empty;
    return shape_ && shape_->path() ? *shape_->path() : empty;
}

bool ZVPathGroupSVG::hasLiveShapePath() const { return shape_ && shape_->path(); }

SVGShapeType ZVPathGroupSVG::shapeType() {
    if (!type_)
        type_ = kindOfLayer();
    return *type_;
}

SVGShapeType ZVPathGroupSVG::kindOfLayer() const {
    const std::int32_t shape = layer_.shapeType();
    if (layer_.layerType() == ZVLayerKindText)
        return SVGShapeTypeText;
    if (!hasLiveShapePath())
        return SVGShapeTypeNone;
    if (shape == PMShapeTypeRect || shape == PMShapeTypeRoundedRect)
        return SVGShapeTypeRect;
    if (shape == PMShapeTypeOval) {
        if (layer_.startCircleAngle() != 0 || layer_.endCircleAngle() != 0)
            return SVGShapeTypePath;
        const cg::Rect b = layer_.bezierPathBoundsWithoutRotation();
        return std::abs(b.size.width - b.size.height) < 0.05 ? SVGShapeTypeCircle : SVGShapeTypeEllipse;
    }
    if (shape == PMShapeTypeText)
        return SVGShapeTypeText;
    const cg::BezierPath& path = liveShapePath();
    if (!BezierPathExtensions::hasCurveElement(path))
        return BezierPathSubpaths::isPathClosed(path) ? SVGShapeTypePolygon : SVGShapeTypePolyline;
    return SVGShapeTypePath;
}

const cg::BezierPath& ZVPathGroupSVG::SVGbezierPath() {
    if (!svgPath_)
        svgPath_ = placedOutline();
    return *svgPath_;
}

// The live path flipped within its own bounds (wherever they lie in the layer) and placed
// where the model outline lies below the root's top edge.
cg::BezierPath ZVPathGroupSVG::placedOutline() const {
    const cg::BezierPath& live = liveShapePath();
    const cg::Rect own = live.bounds();
    const double top = own.origin.y + own.size.height;
    const cg::Rect b = layer_.instanceBezierPath().bounds();
    const double dx = b.origin.x - tempRootRect_.origin.x - own.origin.x;
    const double dy = (canvasHeight() - (b.origin.y + b.size.height)) - tempRootRect_.origin.y;
    auto place = [&](cg::Point p) { return cg::Point{p.x + dx, top - p.y + dy}; };
    cg::BezierPath out;
    cg::Point pts[3];
    for (int i = 0; i < live.elementCount(); ++i) {
        switch (live.elementAtIndex(i, pts)) {
        case cg::BezierPathElement::MoveTo: out.moveToPoint(place(pts[0])); break;
        case cg::BezierPathElement::LineTo: out.lineToPoint(place(pts[0])); break;
        case cg::BezierPathElement::CurveTo: out.curveToPoint(place(pts[2]), place(pts[0]), place(pts[1])); break;
        case cg::BezierPathElement::ClosePath: out.closePath(); break;
        }
    }
    return out;
}

QString ZVPathGroupSVG::attribute(const QString& name, const QString& value) const {
    const QString escaped = escapedAttributeValue(value);
    QString out;
    out.reserve(name.size() + escaped.size() + 3);
    out.append(name).append(u"=\"").append(escaped).append(u'"');
    return out;
}

// The id the element asks for, made an XML name and unique in the document. When the layer's
// own name cannot be the id, it travels in the product's namespace so that nothing is lost.
QString ZVPathGroupSVG::idAttributes(const QString& wanted) {
    if (wanted.isEmpty())
        return {};
    QString base;
    if (isXMLName(wanted)) {
        base = wanted;
    } else {
        const QList<uint> codes = wanted.toUcs4();
        for (uint c : codes)
            base += (isNameChar(c) && c != ':' && !svgDropsCharacter(c)) ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1)
                                                                          : QStringLiteral("_");
        if (base.isEmpty() || !isXMLName(base.left(1)) || base.front().isDigit())
            base.prepend(QLatin1Char('_'));
    }
    QString id = base;
    for (int n = 2; !usedIds_->insert(id).second; ++n)
        id = base + QLatin1Char('-') + QString::number(n);
    QString out = attribute(QStringLiteral("id"), id);
    if (id != wanted)
        out += QLatin1Char(' ') + attribute(QStringLiteral("kelvane:name"), wanted);
    return out;
}

namespace {

bool svgNotOne(double v) { return std::isfinite(v) && v != 1; }

} // namespace

// "fill" ("none" for a clear colour), the colour's partial alpha as "fill-opacity", and the
// layer's opacity as "opacity": a scene layer's fill opacity is its whole live layer's
// opacity, border and fill alike.
QStringList ZVPathGroupSVG::fillAttributes() {
    QStringList out;
    const cg::Color fill = layer_.fillColor();
    const bool fillNone = !(fill.alpha > 0);
    out << attribute(QStringLiteral("fill"), fillNone ? QStringLiteral("none") : hexString(fill));
    if (!fillNone && svgNotOne(fill.alpha))
        out << attribute(QStringLiteral("fill-opacity"), numberString(fill.alpha));
    if (svgNotOne(layer_.fillColorOpacity()))
        out << attribute(QStringLiteral("opacity"), numberString(layer_.fillColorOpacity()));
    return out;
}

QStringList ZVPathGroupSVG::styleAttributes() {
    QStringList out;
    const cg::Color stroke = layer_.borderColor();
    const bool strokeNone = !(stroke.alpha > 0);
    out << attribute(QStringLiteral("stroke"), strokeNone ? QStringLiteral("none") : hexString(stroke));
    const double strokeOpacity = stroke.alpha * layer_.borderColorOpacity();
    if (!strokeNone && svgNotOne(strokeOpacity))
        out << attribute(QStringLiteral("stroke-opacity"), numberString(strokeOpacity));
    if (layer_.borderWidth() != 1)
        out << attribute(QStringLiteral("stroke-width"), numberString(layer_.borderWidth()));
    if (layer_.lineCapStyle() == 1)
        out << attribute(QStringLiteral("stroke-linecap"), QStringLiteral("round"));
    else if (layer_.lineCapStyle() == 2)
        out << attribute(QStringLiteral("stroke-linecap"), QStringLiteral("square"));
    if (layer_.lineJoinStyle() == 1)
        out << attribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
    else if (layer_.lineJoinStyle() == 2)
        out << attribute(QStringLiteral("stroke-linejoin"), QStringLiteral("bevel"));
    else if (layer_.miterLimit() != 4)
        out << attribute(QStringLiteral("stroke-miterlimit"), numberString(layer_.miterLimit()));
    out << fillAttributes();
    if (layer_.fillRule() == 1)
        out << attribute(QStringLiteral("fill-rule"), QStringLiteral("evenodd"));
    if (layer_.lineDash() != 0 || layer_.lineGap() != 0) {
        QStringList entries;
        for (double d : layer_.lineDashArray().value_or(std::vector<double>{}))
            entries << codegen::gText(static_cast<float>(d), 10);
        if (!entries.isEmpty())
            out << attribute(QStringLiteral("stroke-dasharray"), entries.join(QLatin1Char(',')));
    }
    if (layer_.linePhase() != 0 && std::isfinite(layer_.linePhase()))
        out << attribute(QStringLiteral("stroke-dashoffset"), numberString(layer_.linePhase()));
    return out;
}

namespace {

// "x,y " appended to `out`.
void appendSvgPoint(QString& out, cg::Point p) {
    out.append(ZVPathGroupSVG::numberString(p.x)).append(u',').append(ZVPathGroupSVG::numberString(p.y)).append(u' ');
}

} // namespace

QStringList ZVPathGroupSVG::shapeAttributes(SVGShapeType type) {
    QStringList out;
    if (type == SVGShapeTypeText) {
        // A text-shaped outline of a layer that is not a text layer: its top-left corner.
        const cg::Rect b = layer_.instanceBezierPath().bounds();
        out << attribute(QStringLiteral("x"), numberString(b.origin.x - tempRootRect_.origin.x));
        out << attribute(QStringLiteral("y"),
                         numberString((canvasHeight() - (b.origin.y + b.size.height)) - tempRootRect_.origin.y));
        return out;
    }
    const cg::BezierPath& path = SVGbezierPath();
    const cg::Rect b = path.bounds();
    switch (type) {
    case SVGShapeTypeRect:
        out << attribute(QStringLiteral("x"), numberString(b.origin.x)) << attribute(QStringLiteral("y"), numberString(b.origin.y))
            << attribute(QStringLiteral("width"), numberString(b.size.width))
            << attribute(QStringLiteral("height"), numberString(b.size.height));
        if (layer_.cornerRadius() > 0)
            out << attribute(QStringLiteral("rx"), numberString(layer_.cornerRadius()));
        break;
    case SVGShapeTypeCircle:
    case SVGShapeTypeEllipse: {
        const double cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
        out << attribute(QStringLiteral("cx"), numberString(cx)) << attribute(QStringLiteral("cy"), numberString(cy));
        if (std::abs(float(b.size.height) - float(b.size.width)) < 0.05f) {
            out << attribute(QStringLiteral("r"), numberString(b.size.width / 2));
        } else {
            out << attribute(QStringLiteral("rx"), numberString(b.size.width / 2))
                << attribute(QStringLiteral("ry"), numberString(b.size.height / 2));
        }
        break;
    }
    case SVGShapeTypePolyline:
    case SVGShapeTypePolygon: {
        QString points;
        cg::Point pts[3];
        for (int i = 0; i < path.elementCount(); ++i) {
            const cg::BezierPathElement kind = path.elementAtIndex(i, pts);
            // A close returns to its subpath's start: it has no point of its own to add.
            if (kind == cg::BezierPathElement::ClosePath)
                continue;
            appendSvgPoint(points, kind == cg::BezierPathElement::CurveTo ? pts[2] : pts[0]);
        }
        out << attribute(QStringLiteral("points"), points);
        break;
    }
    case SVGShapeTypePath: {
        QString d;
        cg::Point pts[3];
        for (int i = 0; i < path.elementCount(); ++i) {
            switch (path.elementAtIndex(i, pts)) {
            case cg::BezierPathElement::MoveTo:
                d.append(u'M');
                appendSvgPoint(d, pts[0]);
                break;
            case cg::BezierPathElement::LineTo:
                d.append(u'L');
                appendSvgPoint(d, pts[0]);
                break;
            case cg::BezierPathElement::CurveTo:
                // "C%@ %@ %@" of three points that each end in a blank.
                d.append(u'C');
                appendSvgPoint(d, pts[0]);
                d.append(u' ');
                appendSvgPoint(d, pts[1]);
                d.append(u' ');
                appendSvgPoint(d, pts[2]);
                break;
            case cg::BezierPathElement::ClosePath: d += QLatin1Char('Z'); break;
            }
        }
        out << attribute(QStringLiteral("d"), d);
        break;
    }
    default: break;
    }
    return out;
}

QStringList ZVPathGroupSVG::textLayerAttributes() {
    QStringList out;
    const cg::Rect b = layer_.instanceBezierPath().bounds();
    out << attribute(QStringLiteral("x"), numberString(b.origin.x - rootFrame_.origin.x));
    out << attribute(QStringLiteral("y"), numberString((rootFrame_.origin.y + rootFrame_.size.height) - (b.origin.y + b.size.height)));
    if (!layer_.fontFamilyName().isEmpty())
        out << attribute(QStringLiteral("font-family"), layer_.fontFamilyName());
    out << attribute(QStringLiteral("font-size"), QString::number(layer_.fontSize()));
    out << fillAttributes();
    return out;
}

QStringList ZVPathGroupSVG::attributeStrings() {
    const SVGShapeType type = shapeType();
    if (type == SVGShapeTypeNone)
        return {};
    if (layer_.layerType() == ZVLayerKindText)
        return createArrayWithouNil(textLayerAttributes());
    QStringList out;
    out << idAttributes(layer_.name());
    out << styleAttributes();
    out << shapeAttributes(type);
    return createArrayWithouNil(out);
}

QString ZVPathGroupSVG::nodeString() {
    const SVGShapeType type = shapeType();
    if (type == SVGShapeTypeNone)
        return {};
    const QString element = shapeTypeString(type);
    QString out;
    out.reserve(256);
    out.append(u'<').append(element).append(u' ').append(attributeStrings().join(QLatin1Char(' '))).append(u'>');
    if (layer_.layerType() == ZVLayerKindText)
        out.append(u"\n\n").append(escapedText(layer_.text()));
    out.append(u"</").append(element).append(u'>');
    return out;
}

QString ZVPathGroupSVG::transformAttribute() {
    const double rotation = layer_.rotation();
    if (rotation == 0 || !std::isfinite(rotation))
        return {};
    const cg::Rect b = SVGbezierPath().bounds();
    const double x = b.origin.x + layer_.xAnchorPoint() * b.size.width;
    const double y = b.origin.y + layer_.yAnchorPoint() * b.size.height;
    return attribute(QStringLiteral("transform"),
                     QStringLiteral("rotate(%1 %2 %3)").arg(numberString(-rotation), numberString(x), numberString(y)));
}

QString ZVPathGroupSVG::nodeStringUsingRootFrame() {
    const bool hasChildren = !layer_.children().empty();
    const bool rotated = layer_.rotation() != 0 && std::isfinite(layer_.rotation());
    const QString own = nodeString();
    if (!hasChildren && !rotated)
        return own;
    QStringList groupAttributes;
    // A layer without an element of its own names its group even without children.
    if ((hasChildren || own.isEmpty()) && !layer_.name().isEmpty())
        groupAttributes << idAttributes(layer_.name() + QStringLiteral("Group"));
    groupAttributes << transformAttribute();
    groupAttributes = createArrayWithouNil(groupAttributes);
    QString out = groupAttributes.isEmpty() ? QStringLiteral("<g>")
                                            : QStringLiteral("<g %1>").arg(groupAttributes.join(QLatin1Char(' ')));
    out += QLatin1Char('\n') + own + QLatin1Char('\n');
    for (const auto& child : layer_.children())
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(child))
            out += QLatin1Char('\n') + ZVPathGroupSVG(*scene, rootFrame_, usedIds_).nodeStringUsingRootFrame();
    out += QStringLiteral("\n</g>");
    return out;
}
