#pragma once
// SVGWriter: the text of an SVG 1.1 document for chosen scene layers, each written as one
// element (rect, circle, ellipse, polyline, polygon, path or text) under a root rectangle in
// canvas points. Coordinates turn from the canvas's y-up space into SVG's y-down space with the
// root's top-left corner at the origin. Only what a layer draws as a static shape is written:
// no animation, shadow, filter or image. A gradient fill is written as the gradient the live
// layer draws (a radial one as the ellipse about its start point), defined just before the
// element that uses it.
//
// The document text is the declaration, the svg start tag, an empty line, one node per layer
// each followed by a line feed, and the end tag without a final line feed. A layer with
// children or a rotation becomes a group around its own element and its children's nodes.
//
// The text is always well-formed XML and valid SVG 1.1 whatever the layers hold:
//  - names and texts are escaped (& < > " ' in attributes, & < > in text); control characters
//    other than tab, line feed and carriage return are dropped (XML cannot hold them), and
//    tab, line feed and carriage return in attribute values are written as character
//    references so that they read back;
//  - every id is an XML name and unique in the document: a name that is not one, or that an
//    earlier element took, gets a made id and keeps its exact text in "kelvane:name";
//  - numbers are finite (a non-finite value is written 0);
//  - the layer's opacity is the element's "opacity"; a colour of alpha 0 is written "none",
//    a partial alpha as "fill-opacity" or "stroke-opacity" (times the border opacity);
//  - a close adds no point to "points".
// A layer whose live layer draws no shape path (basic, replicator, emitter, transform,
// effect, view, script-drawn and plain layers) writes no element of its own; its children are
// written in a group that carries its name. A replicator's further copies of its children are
// uses of their group, each with its instance's matrix (their colour offsets and delays are
// not written).
//
// What is written is what the canvas shows when the text is made, as the bounds the caller
// takes for the root are: a layer that an animation at the playhead moves, turns or scales
// (itself or through a layer it sits in) is written where it is shown, moved in its
// coordinates, or wrapped in a group with the matrix that takes its resting place to its
// shown one.
//
// A text layer is written line by line as its layout lays it out (wrapping, paragraphs,
// truncation): a group holding its font and fill with each line a text element at its own
// baseline, anchored as its paragraph is aligned (start, middle or end, at the start, middle
// or end of the line's text), a justified line one text element per word where the line
// spreads its words; a text of one line is one text element. (Text elements rather than
// placed tspans: some viewers, Qt Svg among them, ignore a tspan's place.)
// A turned layer turns about its anchor point in its box, as the canvas turns it. A mask (the sublayer the canvas masks its layer with) is not drawn: its
// outline clips its layer's element and other sublayers, as a clipPath, or as a mask where
// its fill or border lets some of them through (partial opacity, a stroke or a gradient).
#include "platform/cg/BezierPath.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZVPathGroup;
namespace ca {
class Layer;
class ShapeLayer;
}

// The element a layer is written as.
enum SVGShapeType : std::int32_t {
    SVGShapeTypeNone = 0,  // the layer has no element of its own
    SVGShapeTypeRect = 1,
    SVGShapeTypeCircle = 2,
    SVGShapeTypeEllipse = 3,
    SVGShapeTypePolyline = 4,
    SVGShapeTypePolygon = 5,
    SVGShapeTypePath = 6,
    SVGShapeTypeLine = 7,
    SVGShapeTypeText = 8,
};

class SVGWriter {
public:
    // The product's own namespace, bound to the prefix "kelvane".
    static inline const QString kKelvaneNamespace = QStringLiteral("https://kelvane.org/xmlns/scene/1.0");

    using LayerList = std::vector<std::shared_ptr<ZVPathGroup>>;

    QString svgStringFromPathGroups(const LayerList& layers, cg::Rect rootFrame);

    // The document's bounds of layers for the SVG preview: the union, in list order, of each
    // layer's bounds with its children grown by half its border width, grown by 5 on every
    // side; the zero rectangle for none.
    static cg::Rect documentBoundsOfLayers(const LayerList& layers);

    // Writes the text as UTF-8 through a temporary file beside `path` that replaces it only
    // once complete: a refused or interrupted write leaves the previous file and answers
    // false with the error.
    static bool writeSVGString(const QString& text, const QString& path, ns::Error* error = nullptr);
    static inline const QString kErrorDomain = QStringLiteral("KelvaneSVGExportErrorDomain");

    cg::Rect viewBoxRect() const { return viewBoxRect_; }

    // The pieces of the document text.
    static QString initialString();
    static QString openSVGNodesWithAttributeString(const QString& attributes);
    QString svgAttributeStrings() const;
    static QString viewBoxStringWithFrame(cg::Rect frame);
    static QString otherInfoNodes() { return {}; }
    static QString closeSVGNode() { return QStringLiteral("</svg>"); }

private:
    cg::Rect viewBoxRect_;
};

// A key, a value and a list of attributes: the description of one SVG node for callers that
// build nodes from data. The writer itself makes none.
class SVGWriterDictionary {
public:
    const QString& key() const { return key_; }
    void setKey(const QString& key) { key_ = key; }
    const ns::Value& value() const { return value_; }
    void setValue(const ns::Value& value) { value_ = value; }
    const ns::Array& attributes() const { return attributes_; }
    void setAttributes(const ns::Array& attributes) { attributes_ = attributes; }

private:
    QString key_;
    ns::Value value_;
    ns::Array attributes_;
};

// The SVG side of a scene layer. Every call takes the root rectangle of the document being
// written; the ids already given out in that document are kept by the caller.
class ZVPathGroupSVG {
public:
    // The ids already given out in the document being written.
    using IdSet = QSet<QString>;

    // `enclosing`: the transform of the groups the node is written in (from its coordinates
    // to the document's).
    ZVPathGroupSVG(ZVPathGroup& layer, cg::Rect rootFrame, IdSet* usedIds = nullptr,
                   const QTransform& enclosing = QTransform());

    // The layer's node, its children included.
    QString nodeStringUsingRootFrame();
    // The same, appended to `out`: the writer puts a whole document in one string. A hidden
    // layer is written inside a group that is not displayed, as the canvas does not draw it.
    void appendNodeUsingRootFrame(QString& out);
    // The layer's own element; empty for a layer without one.
    QString nodeString();

private:
    void appendShownNode(QString& out);
    // The element, in a group with the matrix from its resting place to its shown one when that
    // is more than a move.
    void appendPlacedElement(QString& out);
    // The clip or mask of the layer's mask sublayer, defined; its reference attribute in `use`.
    bool appendMaskDefinition(QString& out, ZVPathGroup& mask, QString* use);
    std::shared_ptr<ZVPathGroup> maskSublayer() const;

public:
    // The element's attribute texts, in order.
    QStringList attributeStrings();
    // The layer's outline in SVG coordinates, where it is shown.
    const cg::BezierPath& SVGbezierPath();
    // From where the layer rests to where the canvas shows it now, in the coordinates it is
    // written in (the identity when nothing animated moves it).
    QTransform shownTransform();

    SVGShapeType shapeType();
    static QString shapeTypeString(SVGShapeType type);
    // The root rectangle flipped within the canvas height.
    cg::Rect tempRootRect() const { return tempRootRect_; }

    // A copy without its empty entries (the attribute operations' absence markers).
    static QStringList createArrayWithouNil(const QStringList& list);

    // ---- Mirroring into other y senses (used outside the export) ----
    // For iOS code (code type 0) `p` with y counted from the top of `mainRect`; else `p`.
    static cg::Point flipPointIfIsCodeTypeUI(const ZVPathGroup& layer, cg::Point p, cg::Rect mainRect);
    // `r` with y = the height of `of` - the top edge of `r`.
    static cg::Rect flipRect(cg::Rect r, cg::Rect of);
    // `r` flipped within the height of `superlayer`'s frame, or of the layer's canvas when the
    // superlayer is the canvas's own layer (or there is none).
    static cg::Rect flipRectOfSuperlayer(const ZVPathGroup& layer, cg::Rect r, const std::shared_ptr<ca::Layer>& superlayer);

    // ---- Text helpers (shared with tests) ----
    // At most 2 fraction digits, half to even, trailing zeros dropped; non-finite gives 0.
    static QString numberString(double value);
    static void appendNumber(QString& out, double value);
    static QString escapedAttributeValue(const QString& value);
    static QString escapedText(const QString& text);
    // Whether the text is an XML name that an id may take.
    static bool isXMLName(QStringView text);

    // Where attribute texts go: onto the element being written, each after a blank, or into a
    // list of their own (`attributeStrings`).
    class AttributeSink;

private:
    void appendElement(QString& out);
    void appendReplicas(QString& out, const QString& children, const QTransform& inside);
    void idAttributes(AttributeSink& sink, const QString& wanted);
    void styleAttributes(AttributeSink& sink);
    void fillAttributes(AttributeSink& sink);
    void shapeAttributes(AttributeSink& sink, SVGShapeType type);
    void textLayerAttributes(AttributeSink& sink);
    void appendTextContent(QString& out);
    struct TextLine {
        QString text;
        double x = 0, y = 0;
        QLatin1String anchor;
        bool startsParagraph = true;
        // A justified line's words and where each starts (none for other lines).
        struct Word {
            QString text;
            double x = 0;
        };
        std::vector<Word> words;
        // Whether blanks the line ends in were left out of `text`.
        bool endsInBlank = false;
    };
    bool writesTextLinesApart();
    const std::vector<TextLine>& textLines();
    // The part of the shown transform written into the coordinates (a move), and the rest
    // (written as a matrix), decided once.
    cg::Point shownOffset();
    QLatin1String textAnchor();
    QTransform groupTransform();
    cg::Point turnCentre();
    void allAttributes(AttributeSink& sink);
    void transformAttribute(AttributeSink& sink);
    void appendGradientDefinition(QString& out);
    double canvasHeight() const;
    const cg::BezierPath& liveShapePath() const;
    SVGShapeType kindOfLayer() const;
    cg::BezierPath placedOutline(cg::Point offset) const;
    cg::Rect restBounds();
    QString colourText(const cg::Color& c) const;
    cg::Rect modelOutlineBounds() const;

    ZVPathGroup& layer_;
    cg::Rect rootFrame_;
    cg::Rect tempRootRect_;
    IdSet* usedIds_;
    IdSet ownIds_;
    // Looked up once per layer: the live shape layer's path, the element kind, the SVG outline.
    std::shared_ptr<ca::ShapeLayer> shape_;
    std::shared_ptr<cg::BezierPath> livePath_;
    std::optional<SVGShapeType> type_;
    std::optional<cg::BezierPath> svgPath_;
    // The id of the gradient the element is filled with, once its definition is written.
    QString gradientId_;
    QTransform enclosing_;
    std::optional<QTransform> shown_;
    std::optional<std::vector<TextLine>> textLines_;
    // The live path is placed by this outline's bounds (a mask's plain outline when the live
    // path is its inverse).
    std::shared_ptr<cg::BezierPath> placementPath_;
    std::optional<cg::Rect> restBounds_;
    // Colours written white: the drawing of a mask.
    bool maskContent_ = false;
};
