#include "document/SVGWriter.h"

#include "codegen/CodeText.h"
#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/ColorHexString.h"
#include "layers/ZVCanvasServices.h"
#include "layers/ZVLayerAccessors.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Font.h"
#include "platform/cg/PointSizedFont.h"
#include "platform/ns/NumberText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSaveFile>

#include <optional>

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
    // The five pieces joined by line feeds: declaration, start tag, the (empty) further nodes,
    // each layer's node followed by a line feed, end tag. Written into one string, reserved for
    // a typical element per layer.
    QString out;
    out.reserve(512 + qsizetype(layers.size()) * 192);
    out += initialString();
    out += QLatin1Char('\n');
    out += openSVGNodesWithAttributeString(viewBoxStringWithFrame(rootFrame) + QLatin1Char(' ') + svgAttributeStrings());
    out += QLatin1Char('\n');
    out += otherInfoNodes();
    out += QLatin1Char('\n');
    ZVPathGroupSVG::IdSet usedIds;
    usedIds.reserve(qsizetype(layers.size()));
    for (const auto& layer : layers) {
        if (!layer)
            continue;
        ZVPathGroupSVG(*layer, rootFrame, &usedIds).appendNodeUsingRootFrame(out);
        out += QLatin1Char('\n');
    }
    out += QLatin1Char('\n');
    out += closeSVGNode();
    return out;
}

namespace {

// The bounds of a layer and of those of its children that show; nothing for a hidden layer.
std::optional<cg::Rect> shownBounds(const ZVPathGroup& layer) {
    if (layer.hidden())
        return std::nullopt;
    cg::Rect r = layer.bezierPathBounds();
    for (const auto& child : layer.childLayers())
        if (const std::optional<cg::Rect> c = child ? shownBounds(*child) : std::nullopt)
            r = cg::rectUnion(r, *c);
    return r;
}

} // namespace

cg::Rect SVGWriter::documentBoundsOfLayers(const LayerList& layers) {
    cg::Rect bounds;
    bool first = true;
    for (const auto& layer : layers) {
        const std::optional<cg::Rect> shown = layer ? shownBounds(*layer) : std::nullopt;
        if (!shown)
            continue;
        const double half = layer->borderWidth() / 2;
        const cg::Rect r = cg::rectInset(*shown, -half, -half);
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

bool svgSpecial(char16_t c) {
    return c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' || (c >= 0xD800 && c <= 0xDFFF) ||
           c >= 0xFFFE;
}

// Appends `text` from `first` on, escaped with `escape` (answers whether it wrote a
// replacement), dropping what XML cannot hold.
template <typename Escape>
void svgEscapeFrom(QString& out, QStringView text, qsizetype first, Escape escape) {
    const qsizetype n = text.size();
    const QChar* d = text.data();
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
}

qsizetype svgFirstSpecial(QStringView text) {
    const qsizetype n = text.size();
    const QChar* d = text.data();
    qsizetype first = 0;
    while (first < n && !svgSpecial(d[first].unicode()))
        ++first;
    return first;
}

bool escapeAttributeCharacter(char32_t c, QString& out) {
    switch (c) {
    case '&': out += QLatin1String("&amp;"); return true;
    case '<': out += QLatin1String("&lt;"); return true;
    case '>': out += QLatin1String("&gt;"); return true;
    case '"': out += QLatin1String("&quot;"); return true;
    case '\'': out += QLatin1String("&apos;"); return true;
    // Attribute-value normalisation would turn these into blanks.
    case '\t': out += QLatin1String("&#9;"); return true;
    case '\n': out += QLatin1String("&#10;"); return true;
    case '\r': out += QLatin1String("&#13;"); return true;
    default: return false;
    }
}

bool escapeTextCharacter(char32_t c, QString& out) {
    switch (c) {
    case '&': out += QLatin1String("&amp;"); return true;
    case '<': out += QLatin1String("&lt;"); return true;
    case '>': out += QLatin1String("&gt;"); return true;  // keeps "]]>" out of character data
    case '\r': out += QLatin1String("&#13;"); return true; // a parser folds a raw one into a line feed
    default: return false;
    }
}

template <typename Escape>
void appendSvgEscaped(QString& out, QStringView text, Escape escape) {
    const qsizetype first = svgFirstSpecial(text);
    if (first == text.size())
        out.append(text);
    else
        svgEscapeFrom(out, text, first, escape);
}

void appendEscapedAttributeValue(QString& out, QStringView value) { appendSvgEscaped(out, value, escapeAttributeCharacter); }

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

// The code points of a text as QString::toUcs4 reads them (a lone surrogate reads as the
// replacement character), without making the list.
template <typename Body>
void forEachCodePoint(QStringView text, Body body) {
    const qsizetype n = text.size();
    const QChar* d = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode()))
            code = QChar::surrogateToUcs4(c, d[++i].unicode());
        else if (QChar::isSurrogate(c))
            code = QChar::ReplacementCharacter;
        if (!body(code))
            return;
    }
}

} // namespace

QString ZVPathGroupSVG::numberString(double value) {
    QString out;
    appendNumber(out, value);
    return out;
}

void ZVPathGroupSVG::appendNumber(QString& out, double value) {
    if (!ns::appendFormattedNumber(out, value, 2))
        out += QLatin1Char('0');
}

namespace {

// A text with nothing to change comes back as it is, without a copy.
template <typename Escape>
QString svgEscaped(const QString& text, Escape escape) {
    const qsizetype first = svgFirstSpecial(text);
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    svgEscapeFrom(out, text, first, escape);
    return out;
}

} // namespace

QString ZVPathGroupSVG::escapedAttributeValue(const QString& value) { return svgEscaped(value, escapeAttributeCharacter); }

QString ZVPathGroupSVG::escapedText(const QString& text) { return svgEscaped(text, escapeTextCharacter); }

bool ZVPathGroupSVG::isXMLName(QStringView text) {
    if (text.isEmpty())
        return false;
    bool first = true, name = true;
    forEachCodePoint(text, [&](char32_t c) {
        name = c != ':' && (first ? isNameStartChar(c) : isNameChar(c));
        first = false;
        return name;
    });
    return name;
}

QStringList ZVPathGroupSVG::createArrayWithouNil(const QStringList& list) {
    QStringList out;
    for (const QString& s : list)
        if (!s.isEmpty())
            out << s;
    return out;
}

cg::Point ZVPathGroupSVG::flipPointIfIsCodeTypeUI(const ZVPathGroup& layer, cg::Point p, cg::Rect mainRect) {
    if (layer.codeType() != ZVCodeTypeIOS)
        return p;
    return {p.x, mainRect.size.height - p.y};
}

cg::Rect ZVPathGroupSVG::flipRect(cg::Rect r, cg::Rect of) { return ZVPathGroup::flipRect(r, of); }

cg::Rect ZVPathGroupSVG::flipRectOfSuperlayer(const ZVPathGroup& layer, cg::Rect r,
                                              const std::shared_ptr<ca::Layer>& superlayer) {
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(layer.pathView());
    if (superlayer && !(canvas && superlayer == canvas->layer()))
        return flipRect(r, superlayer->frame());
    return flipRect(r, {0, 0, 0, layer.pathViewHeight()});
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

// ================= Attribute sink =================

// Each attribute is written as ` name="value"` straight onto the element; a list sink writes
// it into a scratch text and moves it, without the blank, into its list.
class ZVPathGroupSVG::AttributeSink {
public:
    explicit AttributeSink(QString& out) : out_(out) {}
    explicit AttributeSink(QStringList& list) : out_(scratch_), list_(&list) {}

    // ` name="` written; the caller appends the value, escaped, then calls end().
    QString& begin(QLatin1String name) {
        out_.append(u' ').append(name).append(u"=\"");
        return out_;
    }
    void end() {
        out_.append(u'"');
        ++count_;
        if (list_) {
            list_->append(out_.mid(1));
            out_.clear();
        }
    }
    void text(QLatin1String name, QStringView value) {
        appendEscapedAttributeValue(begin(name), value);
        end();
    }
    void number(QLatin1String name, double value) {
        appendNumber(begin(name), value);
        end();
    }
    int count() const { return count_; }

private:
    QString scratch_;
    QString& out_;
    QStringList* list_ = nullptr;
    int count_ = 0;
};

// ================= ZVPathGroupSVG =================

ZVPathGroupSVG::ZVPathGroupSVG(ZVPathGroup& layer, cg::Rect rootFrame, IdSet* usedIds, const QTransform& enclosing)
    : layer_(layer), rootFrame_(rootFrame), usedIds_(usedIds ? usedIds : &ownIds_),
      shape_(std::dynamic_pointer_cast<ca::ShapeLayer>(layer.layer())), enclosing_(enclosing) {
    if (shape_) {
        livePath_ = shape_->path();
        placementPath_ = livePath_;
        // An inverted mask's live path is its layer's box around its outline: the outline
        // places it.
        if (layer.layerType() == ZVLayerKindMask && layer.invertMask() && layer.originalMaskPath())
            placementPath_ = std::make_shared<cg::BezierPath>(*layer.originalMaskPath());
    }
    tempRootRect_ = rootFrame;
    tempRootRect_.origin.y = canvasHeight() - (rootFrame.origin.y + rootFrame.size.height);
    layer_.setTempRootRect(tempRootRect_);
}

// The canvas's height in points; positions come out the same whatever it is, since every
// y is measured from the root's top edge after both are flipped within it.
double ZVPathGroupSVG::canvasHeight() const { return layer_.pathViewHeight(); }

const cg::BezierPath& ZVPathGroupSVG::liveShapePath() const {
    static const cg::BezierPath empty;
    return livePath_ ? *livePath_ : empty;
}

SVGShapeType ZVPathGroupSVG::shapeType() {
    if (!type_)
        type_ = kindOfLayer();
    return *type_;
}

SVGShapeType ZVPathGroupSVG::kindOfLayer() const {
    const std::int32_t shape = layer_.shapeType();
    if (layer_.layerType() == ZVLayerKindText)
        return SVGShapeTypeText;
    if (!livePath_)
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
        svgPath_ = placedOutline(shownOffset());
    return *svgPath_;
}

// Where the layer rests, in the coordinates it is written in: its outline, or for a layer that
// draws no shape path (a text layer) the box of its model outline, which its live layer fills.
cg::Rect ZVPathGroupSVG::restBounds() {
    if (restBounds_)
        return *restBounds_;
    if (livePath_) {
        restBounds_ = placedOutline({0, 0}).bounds();
    } else {
        const cg::Rect b = modelOutlineBounds();
        restBounds_ = cg::Rect{b.origin.x - tempRootRect_.origin.x,
                               (canvasHeight() - (b.origin.y + b.size.height)) - tempRootRect_.origin.y, b.size.width,
                               b.size.height};
    }
    return *restBounds_;
}

// The point the layer turns about: its anchor point in its resting box. The canvas measures
// the anchor's y up from the box's bottom edge (its y grows upwards); SVG's grows downwards.
cg::Point ZVPathGroupSVG::turnCentre() {
    const cg::Rect b = restBounds();
    return {b.origin.x + layer_.xAnchorPoint() * b.size.width, b.origin.y + (1 - layer_.yAnchorPoint()) * b.size.height};
}

// The rotation group the layer's element and sublayers are written in, about the anchor point
// of the resting outline.
QTransform ZVPathGroupSVG::groupTransform() {
    const double rotation = layer_.rotation();
    if (rotation == 0 || !std::isfinite(rotation))
        return {};
    const cg::Point c = turnCentre();
    const double cx = c.x, cy = c.y;
    QTransform t;
    t.translate(cx, cy);
    t.rotate(-rotation);
    t.translate(-cx, -cy);
    return t;
}

QTransform ZVPathGroupSVG::shownTransform() {
    if (shown_)
        return *shown_;
    shown_ = QTransform();
    const std::shared_ptr<ca::Layer> live = layer_.layer();
    // Nothing timed on the live layer or the layers it sits in: it is shown where it rests.
    if (!live || !live->hasTimedValuesInChain())
        return *shown_;
    const std::shared_ptr<ca::Layer> shown = live->presentationLayerAlone();
    if (!shown)
        return *shown_;
    const std::shared_ptr<ZVPathViewInterface> canvas = zvServices(layer_.pathView());
    const std::shared_ptr<ca::Layer> root = canvas ? canvas->layer() : nullptr;
    // Each of the two placements as the affine map of three corners of the layer's bounds into
    // the canvas: into its root layer's coordinates, or, for layers on no canvas, through the
    // top of their tree into the space its frame is measured in.
    const cg::Rect b = live->bounds();
    const double w = b.size.width > 0 ? b.size.width : 1, h = b.size.height > 0 ? b.size.height : 1;
    auto placement = [&](const ca::Layer& l) {
        const ca::Layer* top = &l;
        while (const ca::Layer* up = top->superlayer() ? top->superlayer().get() : top->maskedLayer().get())
            top = up;
        const cg::AffineTransform turn = top->affineTransform();
        const cg::Rect tb = top->bounds();
        const cg::Point anchor{tb.origin.x + top->anchorPoint().x * tb.size.width,
                               tb.origin.y + top->anchorPoint().y * tb.size.height};
        auto map = [&](cg::Point p) {
            if (root)
                return l.convertPointToLayer(p, root.get());
            const cg::Point inTop = l.convertPointToLayer(p, top);
            const cg::Point q = turn.transformPoint({inTop.x - anchor.x, inTop.y - anchor.y});
            return cg::Point{q.x + top->position().x, q.y + top->position().y};
        };
        const cg::Point o = map(b.origin), x = map({b.origin.x + w, b.origin.y}), y = map({b.origin.x, b.origin.y + h});
        return QTransform(x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y);
    };
    bool invertible = false;
    const QTransform rest = placement(*live).inverted(&invertible);
    if (!invertible)
        return *shown_;
    const QTransform change = rest * placement(*shown);
    // Into the document's coordinates (y down from the root's top edge), and into those the
    // element is written in, inside its groups.
    const QTransform toDocument(1, 0, 0, -1, -rootFrame_.origin.x, rootFrame_.origin.y + rootFrame_.size.height);
    const QTransform groups = groupTransform() * enclosing_;
    QTransform t = groups * toDocument.inverted() * change * toDocument * groups.inverted();
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v))
            return *shown_;
    constexpr double kHair = 1e-9;
    auto near = [](double a, double b) { return std::abs(a - b) < kHair; };
    if (near(t.m11(), 1) && near(t.m12(), 0) && near(t.m21(), 0) && near(t.m22(), 1))
        t = (near(t.dx(), 0) && near(t.dy(), 0)) ? QTransform() : QTransform::fromTranslate(t.dx(), t.dy());
    shown_ = t;
    return *shown_;
}

cg::Point ZVPathGroupSVG::shownOffset() {
    const QTransform t = shownTransform();
    if (t.type() > QTransform::TxTranslate)
        return {0, 0};
    return {t.dx(), t.dy()};
}

// The bounds of the layer's model outline in canvas coordinates. A shape's outline is the path
// the layer keeps built from its elements; text (up to its first close) and groups build theirs
// apart.
cg::Rect ZVPathGroupSVG::modelOutlineBounds() const {
    const std::int32_t shape = layer_.shapeType();
    if (shape != PMShapeTypeText && shape != PMShapeTypeGroup && !layer_.__pathContainers().empty())
        if (const std::optional<cg::BezierPath>& kept = layer_.bezierPathWithText(true))
            return kept->bounds();
    return layer_.instanceBezierPath().bounds();
}

// The live path flipped within its own bounds (wherever they lie in the layer) and placed
// where the model outline lies below the root's top edge, then moved by `offset`.
cg::BezierPath ZVPathGroupSVG::placedOutline(cg::Point offset) const {
    const cg::BezierPath& live = liveShapePath();
    const cg::Rect own = placementPath_ ? placementPath_->bounds() : live.bounds();
    const double top = own.origin.y + own.size.height;
    const cg::Rect b = modelOutlineBounds();
    const double dx = b.origin.x - tempRootRect_.origin.x - own.origin.x + offset.x;
    const double dy = (canvasHeight() - (b.origin.y + b.size.height)) - tempRootRect_.origin.y + offset.y;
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

// The id the element asks for, made an XML name and unique in the document. When the layer's
// own name cannot be the id, it travels in the product's namespace so that nothing is lost.
void ZVPathGroupSVG::idAttributes(AttributeSink& sink, const QString& wanted) {
    if (wanted.isEmpty())
        return;
    QString base;
    if (isXMLName(wanted)) {
        base = wanted;
    } else {
        forEachCodePoint(wanted, [&](char32_t c) {
            if (isNameChar(c) && c != ':' && !svgDropsCharacter(c))
                base += QString::fromUcs4(&c, 1);
            else
                base += QLatin1Char('_');
            return true;
        });
        if (base.isEmpty() || !isXMLName(QStringView(base).left(1)) || base.front().isDigit())
            base.prepend(QLatin1Char('_'));
    }
    QString id = base;
    for (int n = 2; usedIds_->contains(id); ++n)
        id = base + QLatin1Char('-') + QString::number(n);
    usedIds_->insert(id);
    sink.text(QLatin1String("id"), id);
    if (id != wanted)
        sink.text(QLatin1String("kelvane:name"), wanted);
}

namespace {

bool svgNotOne(double v) { return std::isfinite(v) && v != 1; }

} // namespace

// A mask's content lets through as much as it is opaque, whatever its colours: it is written
// white.
QString ZVPathGroupSVG::colourText(const cg::Color& c) const {
    return maskContent_ ? QStringLiteral("#FFFFFF") : hexString(c);
}

// "fill" ("none" for a clear colour), the colour's partial alpha as "fill-opacity", and the
// layer's opacity as "opacity": a scene layer's fill opacity is its whole live layer's
// opacity, border and fill alike.
void ZVPathGroupSVG::fillAttributes(AttributeSink& sink) {
    if (!gradientId_.isEmpty()) {
        sink.text(QLatin1String("fill"), QLatin1String("url(#") + gradientId_ + QLatin1Char(')'));
        if (svgNotOne(layer_.fillColorOpacity()))
            sink.number(QLatin1String("opacity"), layer_.fillColorOpacity());
        return;
    }
    const cg::Color fill = layer_.fillColor();
    const bool fillNone = !(fill.alpha > 0);
    sink.text(QLatin1String("fill"), fillNone ? QStringLiteral("none") : colourText(fill));
    if (!fillNone && svgNotOne(fill.alpha))
        sink.number(QLatin1String("fill-opacity"), fill.alpha);
    if (svgNotOne(layer_.fillColorOpacity()))
        sink.number(QLatin1String("opacity"), layer_.fillColorOpacity());
}

void ZVPathGroupSVG::styleAttributes(AttributeSink& sink) {
    const cg::Color stroke = layer_.borderColor();
    const bool strokeNone = !(stroke.alpha > 0);
    sink.text(QLatin1String("stroke"), strokeNone ? QStringLiteral("none") : colourText(stroke));
    const double strokeOpacity = stroke.alpha * layer_.borderColorOpacity();
    if (!strokeNone && svgNotOne(strokeOpacity))
        sink.number(QLatin1String("stroke-opacity"), strokeOpacity);
    if (layer_.borderWidth() != 1)
        sink.number(QLatin1String("stroke-width"), layer_.borderWidth());
    if (layer_.lineCapStyle() == 1)
        sink.text(QLatin1String("stroke-linecap"), u"round");
    else if (layer_.lineCapStyle() == 2)
        sink.text(QLatin1String("stroke-linecap"), u"square");
    if (layer_.lineJoinStyle() == 1)
        sink.text(QLatin1String("stroke-linejoin"), u"round");
    else if (layer_.lineJoinStyle() == 2)
        sink.text(QLatin1String("stroke-linejoin"), u"bevel");
    else if (layer_.miterLimit() != 4)
        sink.number(QLatin1String("stroke-miterlimit"), layer_.miterLimit());
    fillAttributes(sink);
    if (layer_.fillRule() == 1)
        sink.text(QLatin1String("fill-rule"), u"evenodd");
    if (layer_.lineDash() != 0 || layer_.lineGap() != 0) {
        QStringList entries;
        for (double d : layer_.lineDashArray().value_or(std::vector<double>{}))
            entries << codegen::gText(static_cast<float>(d), 10);
        if (!entries.isEmpty())
            sink.text(QLatin1String("stroke-dasharray"), entries.join(QLatin1Char(',')));
    }
    if (layer_.linePhase() != 0 && std::isfinite(layer_.linePhase()))
        sink.number(QLatin1String("stroke-dashoffset"), layer_.linePhase());
}

namespace {

// "x,y " appended to `out`.
void appendSvgPoint(QString& out, cg::Point p) {
    ZVPathGroupSVG::appendNumber(out, p.x);
    out.append(u',');
    ZVPathGroupSVG::appendNumber(out, p.y);
    out.append(u' ');
}

// The path data of an outline: numbers, letters and blanks, nothing to escape.
void appendPathData(QString& d, const cg::BezierPath& path) {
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
        case cg::BezierPathElement::ClosePath: d.append(u'Z'); break;
        }
    }
}

// "matrix(a b c d e f)" of a transform.
void appendMatrix(QString& out, const QTransform& t) {
    out.append(QLatin1String("matrix("));
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        if (i > 0)
            out.append(u' ');
        // Six digits: a turn's sines and cosines need more than the coordinates' two.
        out.append(std::isfinite(values[i]) ? codegen::gText(values[i], 6) : QStringLiteral("0"));
    }
    out.append(u')');
}

} // namespace

void ZVPathGroupSVG::shapeAttributes(AttributeSink& sink, SVGShapeType type) {
    if (type == SVGShapeTypeText) {
        // A text-shaped outline of a layer that is not a text layer: its top-left corner.
        const cg::Rect b = modelOutlineBounds();
        const cg::Point offset = shownOffset();
        sink.number(QLatin1String("x"), b.origin.x - tempRootRect_.origin.x + offset.x);
        sink.number(QLatin1String("y"), (canvasHeight() - (b.origin.y + b.size.height)) - tempRootRect_.origin.y + offset.y);
        return;
    }
    const cg::BezierPath& path = SVGbezierPath();
    const cg::Rect b = path.bounds();
    switch (type) {
    case SVGShapeTypeRect:
        sink.number(QLatin1String("x"), b.origin.x);
        sink.number(QLatin1String("y"), b.origin.y);
        sink.number(QLatin1String("width"), b.size.width);
        sink.number(QLatin1String("height"), b.size.height);
        // A plain rectangle keeps a corner radius it was given but draws square corners.
        if (layer_.cornerRadius() > 0 && layer_.shapeType() == PMShapeTypeRoundedRect)
            sink.number(QLatin1String("rx"), layer_.cornerRadius());
        break;
    case SVGShapeTypeCircle:
    case SVGShapeTypeEllipse: {
        sink.number(QLatin1String("cx"), b.origin.x + b.size.width / 2);
        sink.number(QLatin1String("cy"), b.origin.y + b.size.height / 2);
        if (std::abs(float(b.size.height) - float(b.size.width)) < 0.05f) {
            sink.number(QLatin1String("r"), b.size.width / 2);
        } else {
            sink.number(QLatin1String("rx"), b.size.width / 2);
            sink.number(QLatin1String("ry"), b.size.height / 2);
        }
        break;
    }
    case SVGShapeTypePolyline:
    case SVGShapeTypePolygon: {
        // Points are numbers, commas and blanks: nothing in them needs escaping.
        QString& out = sink.begin(QLatin1String("points"));
        cg::Point pts[3];
        for (int i = 0; i < path.elementCount(); ++i) {
            const cg::BezierPathElement kind = path.elementAtIndex(i, pts);
            // A close returns to its subpath's start: it has no point of its own to add.
            if (kind == cg::BezierPathElement::ClosePath)
                continue;
            appendSvgPoint(out, kind == cg::BezierPathElement::CurveTo ? pts[2] : pts[0]);
        }
        sink.end();
        break;
    }
    case SVGShapeTypePath:
        appendPathData(sink.begin(QLatin1String("d")), path);
        sink.end();
        break;
    default: break;
    }
}

namespace {

// How far below the top of its box a text layer draws its first baseline: the ascent of the
// font it draws with, as the layer's own layout places its first line.
double firstBaselineBelowTop(ZVPathGroup& layer) {
    const std::shared_ptr<ca::TextLayer> live = std::dynamic_pointer_cast<ca::TextLayer>(layer.layer());
    if (!live)
        return 0;
    const double size = live->fontSize();
    QFont font;
    if (const auto f = live->font().toFont()) {
        font = f->withSize(size > 0 ? size : f->pointSize()).toQFont();
    } else if (const auto named = cg::Font::fontWithName(live->fontName(), size)) {
        font = named->toQFont();
    } else {
        font = QFont(live->fontName());
        font.setPointSizeF(size > 0 ? size : 12);
    }
    // Measured in points, as the layer lays its text out.
    const double ascent = QFontMetricsF(cg::pointSizedFont(font)).ascent();
    return std::isfinite(ascent) ? ascent : 0;
}

} // namespace

const std::vector<ZVPathGroupSVG::TextLine>& ZVPathGroupSVG::textLines() {
    if (textLines_)
        return *textLines_;
    textLines_.emplace();
    const std::shared_ptr<ca::TextLayer> live = std::dynamic_pointer_cast<ca::TextLayer>(layer_.layer());
    if (!live)
        return *textLines_;
    // The layout is in the live layer's bounds, y down from their top-left corner; the model
    // box holds those bounds in canvas coordinates.
    const cg::Rect b = modelOutlineBounds();
    const cg::Size size = live->bounds().size;
    const double sx = size.width > 0 ? b.size.width / size.width : 1;
    const double sy = size.height > 0 ? b.size.height / size.height : 1;
    const cg::Point offset = shownOffset();
    const double left = b.origin.x - rootFrame_.origin.x + offset.x;
    const double top = (rootFrame_.origin.y + rootFrame_.size.height) - (b.origin.y + b.size.height) + offset.y;
    if (!(size.width > 0) || !(size.height > 0)) {
        // A live layer not laid out in its box yet: one line, anchored in the model box as
        // the layer is aligned.
        TextLine line;
        line.text = layer_.text();
        line.anchor = QLatin1String("start");
        line.x = left;
        const QString mode = live->alignmentMode();
        if (mode == ca::kAlignmentCenter) {
            line.anchor = QLatin1String("middle");
            line.x += b.size.width / 2;
        } else if (mode == ca::kAlignmentRight) {
            line.anchor = QLatin1String("end");
            line.x += b.size.width;
        }
        line.y = top + firstBaselineBelowTop(layer_);
        textLines_->push_back(std::move(line));
        return *textLines_;
    }
    for (const ca::TextLineLayout& l : ca::textLineLayout(*live)) {
        TextLine line;
        line.startsParagraph = l.startsParagraph;
        double at = l.x;
        QStringView text = l.text;
        switch (l.alignment) {
        case ca::TextLineLayout::Alignment::Center:
            line.anchor = QLatin1String("middle");
            at += l.width / 2;
            break;
        case ca::TextLineLayout::Alignment::Right:
            line.anchor = QLatin1String("end");
            at += l.width;
            break;
        default: line.anchor = QLatin1String("start"); break;
        }
        // Spaces a wrapped line ends in are not part of what a middle or end anchor measures.
        if (line.anchor != QLatin1String("start"))
            while (!text.isEmpty() && text.back().isSpace()) {
                text.chop(1);
                line.endsInBlank = true;
            }
        line.text = text.toString();
        line.x = left + at * sx;
        line.y = top + l.baseline * sy;
        // A justified line's words stand where the line spreads them: each is placed itself.
        if (l.alignment == ca::TextLineLayout::Alignment::Justified && l.words.size() > 1)
            for (const ca::TextLineLayout::Word& w : l.words)
                line.words.push_back({w.text, left + w.x * sx});
        textLines_->push_back(std::move(line));
    }
    return *textLines_;
}

QLatin1String ZVPathGroupSVG::textAnchor() {
    const std::vector<TextLine>& lines = textLines();
    return lines.empty() ? QLatin1String("start") : lines.front().anchor;
}

// Whether the text is written as its lines, each a text element of its own (a text of one
// line that is the whole text is the text element itself).
bool ZVPathGroupSVG::writesTextLinesApart() {
    const std::vector<TextLine>& lines = textLines();
    return !lines.empty() &&
           !(lines.size() == 1 && lines.front().text == layer_.text() && lines.front().words.empty());
}

// The lines where the layer's layout draws them, each a text element at its own baseline (a
// justified line's words each one at its own place): every viewer places a text element, where
// some ignore the places of its spans. Between them, as text of the group, a line feed before
// a paragraph's first line and a blank between a justified line's words (or after a line whose
// closing blanks its anchor leaves out), so that the group's text reads back as the layer's.
void ZVPathGroupSVG::appendTextContent(QString& out) {
    out.append(u"\n\n");
    if (!writesTextLinesApart()) {
        appendSvgEscaped(out, layer_.text(), escapeTextCharacter);
        return;
    }
    const std::vector<TextLine>& lines = textLines();
    const QLatin1String anchor = textAnchor();
    auto appendLine = [&](double x, double y, QLatin1String lineAnchor, QStringView text) {
        out.append(QLatin1String("<text x=\""));
        appendNumber(out, x);
        out.append(QLatin1String("\" y=\""));
        appendNumber(out, y);
        out.append(u'"');
        if (lineAnchor != anchor)
            out.append(QLatin1String(" text-anchor=\"")).append(lineAnchor).append(u'"');
        out.append(u'>');
        appendSvgEscaped(out, text, escapeTextCharacter);
        out.append(QLatin1String("</text>"));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        if (i > 0 && line.startsParagraph)
            out.append(u'\n');
        if (line.text.isEmpty())
            continue;
        if (line.words.empty()) {
            appendLine(line.x, line.y, line.anchor, line.text);
        } else {
            for (std::size_t w = 0; w < line.words.size(); ++w) {
                if (w > 0)
                    out.append(u' ');
                appendLine(line.words[w].x, line.y, QLatin1String("start"), line.words[w].text);
            }
        }
        if (line.endsInBlank || (!line.words.empty() && line.text.back().isSpace()))
            out.append(u' ');
    }
}

void ZVPathGroupSVG::textLayerAttributes(AttributeSink& sink) {
    const std::vector<TextLine>& lines = textLines();
    if (writesTextLinesApart()) {
        // The group of the lines holds what they share; each line has its own place.
        if (textAnchor() != QLatin1String("start"))
            sink.text(QLatin1String("text-anchor"), QString(textAnchor()));
    } else if (!lines.empty()) {
        // SVG places a text's baseline at its y: the first line's, at its anchor.
        sink.number(QLatin1String("x"), lines.front().x);
        sink.number(QLatin1String("y"), lines.front().y);
        if (textAnchor() != QLatin1String("start"))
            sink.text(QLatin1String("text-anchor"), QString(textAnchor()));
    } else {
        const cg::Rect b = modelOutlineBounds();
        const cg::Point offset = shownOffset();
        sink.number(QLatin1String("x"), b.origin.x - rootFrame_.origin.x + offset.x);
        // SVG places a text element's baseline at its y, where the layer shows its box's top.
        sink.number(QLatin1String("y"), (rootFrame_.origin.y + rootFrame_.size.height) - (b.origin.y + b.size.height) +
                                             firstBaselineBelowTop(layer_) + offset.y);
    }
    const QString family = layer_.fontFamilyName();
    if (!family.isEmpty())
        sink.text(QLatin1String("font-family"), family);
    sink.text(QLatin1String("font-size"), QString::number(layer_.fontSize()));
    fillAttributes(sink);
}

void ZVPathGroupSVG::allAttributes(AttributeSink& sink) {
    const SVGShapeType type = shapeType();
    if (type == SVGShapeTypeNone)
        return;
    if (layer_.layerType() == ZVLayerKindText) {
        textLayerAttributes(sink);
        return;
    }
    idAttributes(sink, layer_.name());
    styleAttributes(sink);
    shapeAttributes(sink, type);
}

QStringList ZVPathGroupSVG::attributeStrings() {
    QStringList out;
    AttributeSink sink(out);
    allAttributes(sink);
    return out;
}

// A shape layer's gradient fill, as its live gradient layer is given it (the same points and
// stops, in the outline's box), defined in user space so that it turns with the element: a
// radial one is the unit circle stretched onto the ellipse about the start point.
void ZVPathGroupSVG::appendGradientDefinition(QString& out) {
    gradientId_.clear();
    if (layer_.fillColorType() != 1 || !shape_ || !gradientLayer(*shape_))
        return;
    const std::vector<cg::Color> colors = layer_.gradientColors();
    const cg::Rect b = SVGbezierPath().bounds();
    if (colors.empty() || !(b.size.width > 0) || !(b.size.height > 0))
        return;
    // SVG measures y down from the top edge, as the model's relative points do.
    const ZVPathGroup::GradientLayerGeometry g = layer_.gradientLayerGeometry(b.size, false);
    auto place = [&](cg::Point unit) { return cg::Point{b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height}; };
    const cg::Point start = place(g.startPoint), end = place(g.endPoint);
    QString element;
    AttributeSink sink(element);
    const QString wanted = (layer_.name().isEmpty() ? QStringLiteral("layer") : layer_.name()) + QLatin1String("Gradient");
    QStringList ids;
    AttributeSink idSink(ids);
    idAttributes(idSink, wanted);
    if (ids.isEmpty())
        return;
    gradientId_ = ids.front().section(u'"', 1, 1);
    sink.text(QLatin1String("id"), gradientId_);
    sink.text(QLatin1String("gradientUnits"), u"userSpaceOnUse");
    if (g.radial) {
        sink.text(QLatin1String("cx"), u"0");
        sink.text(QLatin1String("cy"), u"0");
        sink.text(QLatin1String("r"), u"1");
        QString& m = sink.begin(QLatin1String("gradientTransform"));
        m.append(QLatin1String("matrix("));
        appendNumber(m, std::max(std::fabs(end.x - start.x), 0.01));
        m.append(QLatin1String(" 0 0 "));
        appendNumber(m, std::max(std::fabs(end.y - start.y), 0.01));
        m.append(u' ');
        appendNumber(m, start.x);
        m.append(u' ');
        appendNumber(m, start.y);
        m.append(u')');
        sink.end();
    } else {
        sink.number(QLatin1String("x1"), start.x);
        sink.number(QLatin1String("y1"), start.y);
        sink.number(QLatin1String("x2"), end.x);
        sink.number(QLatin1String("y2"), end.y);
    }
    const QLatin1String kind = g.radial ? QLatin1String("radialGradient") : QLatin1String("linearGradient");
    out.append(QLatin1String("<defs><")).append(kind).append(element).append(u'>');
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const double at = i < g.locations.size() ? g.locations[i] : colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0;
        out.append(QLatin1String("<stop offset=\"")).append(codegen::gText(static_cast<float>(at), 6));
        out.append(QLatin1String("\" stop-color=\"")).append(hexString(colors[i])).append(u'"');
        if (svgNotOne(colors[i].alpha)) {
            out.append(QLatin1String(" stop-opacity=\""));
            appendNumber(out, colors[i].alpha);
            out.append(u'"');
        }
        out.append(QLatin1String("/>"));
    }
    out.append(QLatin1String("</")).append(kind).append(QLatin1String("></defs>\n"));
}

// "<element attributes>" then, for a text layer, two line feeds and the text, and the end tag.
void ZVPathGroupSVG::appendElement(QString& out) {
    const SVGShapeType type = shapeType();
    if (type == SVGShapeTypeNone)
        return;
    if (layer_.layerType() != ZVLayerKindText)
        appendGradientDefinition(out);
    // A text written line by line is a group of text elements.
    const QString element = layer_.layerType() == ZVLayerKindText && writesTextLinesApart() ? QStringLiteral("g")
                                                                                            : shapeTypeString(type);
    out.append(u'<').append(element);
    AttributeSink sink(out);
    allAttributes(sink);
    if (sink.count() == 0)
        out.append(u' ');
    out.append(u'>');
    if (layer_.layerType() == ZVLayerKindText)
        appendTextContent(out);
    out.append(u"</").append(element).append(u'>');
}

QString ZVPathGroupSVG::nodeString() {
    QString out;
    appendElement(out);
    return out;
}

void ZVPathGroupSVG::transformAttribute(AttributeSink& sink) {
    const double rotation = layer_.rotation();
    if (rotation == 0 || !std::isfinite(rotation))
        return;
    const cg::Point c = turnCentre();
    QString& out = sink.begin(QLatin1String("transform"));
    out.append(QLatin1String("rotate("));
    appendNumber(out, -rotation);
    out.append(u' ');
    appendNumber(out, c.x);
    out.append(u' ');
    appendNumber(out, c.y);
    out.append(u')');
    sink.end();
}

void ZVPathGroupSVG::appendNodeUsingRootFrame(QString& out) {
    if (!layer_.hidden()) {
        appendShownNode(out);
        return;
    }
    // Kept in the file (its sublayers with it) but drawn by no viewer, as on the canvas.
    out.append(u"<g display=\"none\">\n");
    appendShownNode(out);
    out.append(u"\n</g>");
}

void ZVPathGroupSVG::appendPlacedElement(QString& out) {
    const QTransform t = shownTransform();
    if (t.type() <= QTransform::TxTranslate) {
        appendElement(out);
        return;
    }
    QString element;
    appendElement(element);
    if (element.isEmpty())
        return;
    out.append(QLatin1String("<g transform=\""));
    appendMatrix(out, t);
    out.append(QLatin1String("\">\n")).append(element).append(QLatin1String("\n</g>"));
}

namespace {

bool isMaskKind(const std::shared_ptr<PMPathGroup>& child) {
    const auto* scene = dynamic_cast<const ZVPathGroup*>(child.get());
    return scene && scene->layerType() == ZVLayerKindMask;
}

} // namespace

// The sublayer the live layer is masked with (the last mask sublayer when the live layer has
// none of them as its mask).
std::shared_ptr<ZVPathGroup> ZVPathGroupSVG::maskSublayer() const {
    const std::shared_ptr<ca::Layer> live = layer_.existingLayer();
    const std::shared_ptr<ca::Layer> liveMask = live ? live->mask() : nullptr;
    std::shared_ptr<ZVPathGroup> last;
    for (const auto& child : layer_.children()) {
        if (!isMaskKind(child))
            continue;
        auto scene = std::static_pointer_cast<ZVPathGroup>(child);
        if (liveMask && scene->existingLayer() == liveMask)
            return scene;
        last = scene;
    }
    return last;
}

bool ZVPathGroupSVG::appendMaskDefinition(QString& out, ZVPathGroup& mask, QString* use) {
    ZVPathGroupSVG m(mask, rootFrame_, usedIds_, groupTransform() * enclosing_);
    if (!m.livePath_)
        return false;
    const cg::BezierPath& path = m.SVGbezierPath();
    const QTransform t = m.shownTransform();
    QStringList ids;
    AttributeSink idSink(ids);
    const QString name = mask.name().isEmpty() ? layer_.name() + QLatin1String("Mask") : mask.name();
    m.idAttributes(idSink, name.isEmpty() ? QStringLiteral("mask") : name);
    if (ids.isEmpty())
        return false;
    const QString id = ids.front().section(u'"', 1, 1);
    // A mask lets its layer through as far as it is opaque. Where its fill is whole and nothing
    // else of it draws, that is its outline: a clip; otherwise a mask of its white drawing.
    const bool strokes = mask.borderWidth() > 0 && mask.borderColor().alpha > 0;
    const bool clip = !strokes && mask.fillColorType() != 1 && mask.fillColor().alpha >= 1 && mask.fillColorOpacity() >= 1;
    const bool evenOdd = m.shape_ && m.shape_->fillRule() == ca::kFillRuleEvenOdd;
    out.append(QLatin1String("<defs><"));
    QString element;
    AttributeSink sink(element);
    sink.text(QLatin1String("id"), id);
    if (clip) {
        out.append(QLatin1String("clipPath")).append(element).append(QLatin1String("><path"));
        AttributeSink shape(out);
        if (evenOdd)
            shape.text(QLatin1String("clip-rule"), u"evenodd");
    } else {
        // The mask's region holds all it draws: its outline, its border and the border's
        // miters.
        const double margin = strokes ? mask.borderWidth() * std::max(1.0, mask.miterLimit()) / 2 + 1 : 1;
        cg::Rect region = path.bounds();
        if (t.type() > QTransform::TxTranslate) {
            const QRectF mapped = t.mapRect(QRectF(region.origin.x, region.origin.y, region.size.width, region.size.height));
            region = {mapped.x(), mapped.y(), mapped.width(), mapped.height()};
        }
        region = cg::rectInset(region, -margin, -margin);
        sink.text(QLatin1String("maskUnits"), u"userSpaceOnUse");
        sink.number(QLatin1String("x"), std::floor(region.origin.x));
        sink.number(QLatin1String("y"), std::floor(region.origin.y));
        sink.number(QLatin1String("width"), std::ceil(region.size.width) + 1);
        sink.number(QLatin1String("height"), std::ceil(region.size.height) + 1);
        out.append(QLatin1String("mask")).append(element).append(QLatin1String("><path"));
        AttributeSink shape(out);
        m.maskContent_ = true;
        m.styleAttributes(shape);
        if (evenOdd && mask.fillRule() != 1)
            shape.text(QLatin1String("fill-rule"), u"evenodd");
    }
    out.append(QLatin1String(" d=\""));
    appendPathData(out, path);
    out.append(u'"');
    if (t.type() > QTransform::TxTranslate) {
        out.append(QLatin1String(" transform=\""));
        appendMatrix(out, t);
        out.append(u'"');
    }
    out.append(QLatin1String("/></")).append(clip ? QLatin1String("clipPath") : QLatin1String("mask"));
    out.append(QLatin1String("></defs>\n"));
    *use = (clip ? QLatin1String("clip-path=\"url(#") : QLatin1String("mask=\"url(#")) + id + QLatin1String(")\"");
    return true;
}

void ZVPathGroupSVG::appendShownNode(QString& out) {
    const bool hasChildren = !layer_.children().empty();
    const bool rotated = layer_.rotation() != 0 && std::isfinite(layer_.rotation());
    if (!hasChildren && !rotated) {
        appendPlacedElement(out);
        return;
    }
    // The element first, so that it takes its id before its group does.
    QString own;
    appendPlacedElement(own);
    out.append(u"<g");
    AttributeSink sink(out);
    // A layer without an element of its own names its group even without children.
    if (hasChildren || shapeType() == SVGShapeTypeNone) {
        const QString name = layer_.name();
        if (!name.isEmpty())
            idAttributes(sink, name + QLatin1String("Group"));
    }
    transformAttribute(sink);
    out.append(u'>').append(u'\n');
    // The mask is no drawing of its own: it clips the element and the other sublayers.
    QString use;
    const std::shared_ptr<ZVPathGroup> mask = maskSublayer();
    const bool masked = mask && appendMaskDefinition(out, *mask, &use);
    if (masked)
        out.append(QLatin1String("<g ")).append(use).append(QLatin1String(">\n"));
    out.append(own).append(u'\n');
    const QTransform inside = groupTransform() * enclosing_;
    QString children;
    for (const auto& child : layer_.children()) {
        if (isMaskKind(child))
            continue;
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(child)) {
            children.append(u'\n');
            ZVPathGroupSVG(*scene, rootFrame_, usedIds_, inside).appendNodeUsingRootFrame(children);
        }
    }
    appendReplicas(out, children, inside);
    if (masked)
        out.append(u"\n</g>");
    out.append(u"\n</g>");
}

// A replicator draws its sublayers once per instance, each instance moved by the instance
// transform (about its anchor point) once more than the one before: the sublayers are written
// once in a group, and each further instance is a use of that group with its matrix. (Colour
// offsets and delays between instances are not written.) A replicator of no instance draws
// none of them.
void ZVPathGroupSVG::appendReplicas(QString& out, const QString& children, const QTransform& inside) {
    const auto replicator = std::dynamic_pointer_cast<ca::ReplicatorLayer>(layer_.layer());
    const int count = replicator ? std::min(replicator->instanceCount(), ca::kMaxReplicatorInstances) : 1;
    const std::shared_ptr<ZVPathViewInterface> canvas = zvServices(layer_.pathView());
    const std::shared_ptr<ca::Layer> root = canvas ? canvas->layer() : nullptr;
    const cg::Transform3D step = replicator ? replicator->instanceTransform() : cg::Transform3D();
    if (children.isEmpty() || count == 1 || (count > 1 && (!root || !step.isAffine()))) {
        out.append(children);
        return;
    }
    if (count <= 0) {
        out.append(QLatin1String("\n<g display=\"none\">")).append(children).append(QLatin1String("\n</g>"));
        return;
    }
    // From the replicator's own coordinates (y up in its bounds) to those its sublayers are
    // written in.
    const ca::Layer& live = *replicator;
    auto map = [&](cg::Point p) { return live.convertPointToLayer(p, root.get()); };
    const cg::Point o = map({0, 0}), x = map({1, 0}), y = map({0, 1});
    const QTransform toCanvas(x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y);
    const QTransform toDocument(1, 0, 0, -1, -rootFrame_.origin.x, rootFrame_.origin.y + rootFrame_.size.height);
    bool invertible = false;
    const QTransform fromWritten = inside * toDocument.inverted() * toCanvas.inverted(&invertible);
    if (!invertible) {
        out.append(children);
        return;
    }
    const cg::Rect b = live.bounds();
    const double ax = b.origin.x + live.anchorPoint().x * b.size.width;
    const double ay = b.origin.y + live.anchorPoint().y * b.size.height;
    const cg::AffineTransform a = step.affineTransform();
    const QTransform once = QTransform::fromTranslate(-ax, -ay) * QTransform(a.a, a.b, a.c, a.d, a.tx, a.ty) *
                            QTransform::fromTranslate(ax, ay);
    QStringList ids;
    AttributeSink idSink(ids);
    idAttributes(idSink, (layer_.name().isEmpty() ? QStringLiteral("replicator") : layer_.name()) + QLatin1String("Instance"));
    if (ids.isEmpty()) {
        out.append(children);
        return;
    }
    const QString id = ids.front().section(u'"', 1, 1);
    out.append(QLatin1String("\n<g id=\"")).append(id).append(QLatin1String("\">")).append(children);
    out.append(QLatin1String("\n</g>"));
    QTransform instance;
    for (int i = 1; i < count; ++i) {
        instance = instance * once;
        out.append(QLatin1String("\n<use xlink:href=\"#")).append(id).append(QLatin1String("\" transform=\""));
        appendMatrix(out, fromWritten * instance * fromWritten.inverted());
        out.append(QLatin1String("\"/>"));
    }
}

QString ZVPathGroupSVG::nodeStringUsingRootFrame() {
    QString out;
    appendNodeUsingRootFrame(out);
    return out;
}
