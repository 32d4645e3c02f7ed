#pragma once
// The fallback SVG reader: when the SVG reader refuses a file, the import takes the file's
// basic shapes from here. It reads start tags only, through the same guarded XML front, so
// nested elements count as if they were flat; groups, transforms, the style attribute, text
// and gradients are ignored.
//
// What it reads, sounder than a plain reading of each value would be:
//  - circle, ellipse, rect (corner radii ignored), line, polyline, polygon and path, whose
//    data takes the whole SVG path grammar (repeated coordinates, quadratic and smooth
//    curves, arcs);
//  - fill and stroke as #RGB, #RRGGBB, named or rgb() colours; "none" paints nothing, and a
//    url() or unknown value the default (fill black, stroke none);
//  - the size: the view box's, else width and height, else the extent of the shapes.
// An XML fault keeps the shapes read before it; a file the guarded front refuses (entities,
// sizes, numbers that are not finite) gives no document.
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/svg/SVGXml.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

class JMStyledPath {
public:
    // The path carries the line width, miter limit, cap, join and (phase 0) dash.
    static std::shared_ptr<JMStyledPath> styledPathWithBezierPath(cg::BezierPath path, std::optional<cg::Color> fillColor,
                                                                  std::optional<cg::Color> strokeColor,
                                                                  double strokeWeight,
                                                                  std::optional<std::vector<double>> dashArray,
                                                                  double miterLimit, cg::LineCapStyle cap,
                                                                  cg::LineJoinStyle join);
    const cg::BezierPath& path() const { return path_; }
    const std::optional<cg::Color>& fillColor() const { return fillColor_; }
    const std::optional<cg::Color>& strokeColor() const { return strokeColor_; }
    // A shape layer with the path (open subpaths stay open) as its frame's content, its line
    // settings and colours; the dash does not reach the layer.
    std::shared_ptr<ca::ShapeLayer> layerRepresentation() const;
    // Fills, then strokes when there is a stroke colour and a positive width.
    void drawStyledPath(QPainter& painter) const;

private:
    cg::BezierPath path_;
    std::optional<cg::Color> fillColor_;
    std::optional<cg::Color> strokeColor_;
};

class JMStyledPathFactory {
public:
    // A styled path for a supported element, or none.
    static std::shared_ptr<JMStyledPath> styledPathFromElementName(const QString& name, const svg::XmlNode& element,
                                                                   QString* badNumber = nullptr);

    // The outline styled by the element's own fill, stroke, stroke-width, stroke-dasharray,
    // stroke-miterlimit, stroke-linecap and stroke-linejoin (the helpers' defaults apply).
    static std::shared_ptr<JMStyledPath> createStyledPath(cg::BezierPath path, const svg::XmlNode& element,
                                                          QString* badNumber = nullptr);

    // Colour helpers of the element's attributes. A colour's text may also be a name or
    // rgb(), not only hexadecimal; none for an absent text, "none", or no colour.
    static std::optional<cg::Color> colorFromHexString(const QString& text);
    static std::optional<cg::Color> fillColorForKey(const svg::XmlNode& element, const QString& key);
    static std::optional<cg::Color> strokeColorForKey(const svg::XmlNode& element, const QString& key);
    // Numbers of the element's attributes, with their defaults when absent (1, SVG's miter
    // limit 4, and 0); an unreadable or non-finite value keeps the default and names itself in
    // *bad.
    static double strokeWeightForKey(const svg::XmlNode& element, const QString& key, QString* bad = nullptr);
    static double miterLimitForKey(const svg::XmlNode& element, const QString& key, QString* bad = nullptr);
    static double floatForKey(const svg::XmlNode& element, const QString& key, QString* bad = nullptr);
    // "round" and "square" (caps), "round" and "bevel" (joins); anything else butt or miter.
    static cg::LineCapStyle lineCapForKey(const svg::XmlNode& element, const QString& key);
    static cg::LineJoinStyle lineJoinForKey(const svg::XmlNode& element, const QString& key);
    // None when absent or "none"; else the list (commas or blanks between the entries).
    static std::optional<std::vector<double>> dashArrayForKey(const svg::XmlNode& element, const QString& key,
                                                              QString* bad = nullptr);
};

class JMSVGParser {
public:
    explicit JMSVGParser(QString path) : path_(std::move(path)) {}
    static std::shared_ptr<JMSVGParser> initWithSVGDocument(const QString& path) {
        return std::make_shared<JMSVGParser>(path);
    }
    // False when nothing could be read or the file was refused (the error says why); an
    // XML fault midway answers false and keeps the paths read before it.
    bool parse();
    bool parseData(const QByteArray& bytes);
    // The styled paths of a bundle resource of type "svg"; none when parsing fails.
    static std::optional<std::vector<std::shared_ptr<JMStyledPath>>> parseFileNamed(const QString& name);

    const std::vector<std::shared_ptr<JMStyledPath>>& paths() const { return paths_; }
    // The drawing's size (see the header comment); zero when there are no shapes and no size.
    cg::Rect viewBox() const { return viewBox_; }
    const QString& error() const { return error_; }
    // The file was refused: nothing of it may be used.
    bool refused() const { return refused_; }

private:
    QString path_;
    std::vector<std::shared_ptr<JMStyledPath>> paths_;
    cg::Rect viewBox_;
    QString error_;
    bool refused_ = false;
};

class JMSVGDocument {
public:
    // A document of the file, or none (with *error) when the file was refused or unreadable.
    static std::shared_ptr<JMSVGDocument> documentWithPath(const QString& path, QString* error = nullptr);
    static std::shared_ptr<JMSVGDocument> documentWithData(const QByteArray& bytes, QString* error = nullptr);
    static std::shared_ptr<JMSVGDocument> documentNamed(const QString& name);

    const std::vector<std::shared_ptr<JMStyledPath>>& jmSVGShapes() const { return shapes_; }
    cg::Size size() const { return size_; }
    // One shape layer per styled path, in file order, each with the frame (0, 0, width,
    // height). Their points are the file's, from the view box's origin, with y turned upwards
    // within the height, so the
    // drawing stands as it does in the file once the layers are scene layers.
    std::vector<std::shared_ptr<ca::ShapeLayer>> layers() const;
    void drawInCurrentContext(QPainter& painter) const;

private:
    static std::shared_ptr<JMSVGDocument> fromParser(const JMSVGParser& parser, QString* error);

    std::vector<std::shared_ptr<JMStyledPath>> shapes_;
    cg::Size size_;
    cg::Point origin_;  // the view box's
};
