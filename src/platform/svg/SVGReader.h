#pragma once
// SVGReader: an SVG file in, a tree of live layers out, the way the import converts it into
// scene layers.
//
// The tree: a root ca::Layer whose bounds are the drawing's size (width and height, else the
// view box, else the content's extent), and under it, in document order,
//  - a ca::ShapeLayer per rect, circle, ellipse, line, polyline, polygon and path with a
//    solid (or no) fill: fill and stroke colours with their opacities, line width, cap,
//    join, miter limit, dash and fill rule;
//  - a ca::GradientLayer per such shape filled with a linear or radial gradient: its stops,
//    its type, and as its mask a ca::ShapeLayer holding the outline and the stroke (see
//    gradientReport for how the points are reported);
//  - a ca::TextLayer per run of a text element that starts at a new position or style
//    (text and tspan);
//  - a plain ca::Layer per g, a, switch, nested svg and use, holding its children.
// Coordinates are the drawing's, y down. Every transform (the view box's, groups', use
// offsets, the element's own) is baked into the points, so each layer's path is given
// relative to its frame's origin and every layer's frame, group frames included, is in the
// root's coordinates (a group's bounds origin equals its frame's). A group's opacity is its
// layer's, which composites its sublayers as one; line widths and dashes are scaled by the
// transform. A gradient stroke is a gradient layer of its own, masked by the stroke's outline.
// Each layer is named after its element's id.
//
// Styles: presentation attributes, the rules of <style> elements (element, class and id
// selectors, in document order), then the style attribute; the inherited properties are
// inherited; colours may be hex, named, rgb()/rgba(), currentColor or transparent.
//
// Safety: everything is read through readXml's guarded front (no external entity, no
// fetch: an <image> is ignored, a stylesheet link is never followed, scripts never run);
// `use` and gradient references are followed with cycle guards and nesting limits; the
// number of layers and of path elements made is capped, so reading costs time and memory in
// proportion to the input. A refused file gives no tree and a reason.
//
// Threads: with two processors, the XML of a larger file is read on a second thread while
// the layers are made (on the calling thread) from each element as soon as it is read, unless
// other programs were last found crowding the processors (see SVGReadAhead.h). The tree is
// the same either way: what may change earlier elements (a style rule that comes
// after them) makes the drawing again from the whole tree, what names a later element (a
// gradient or use reference) waits for it, and the refusals come in the same order.
#include "platform/ca/GradientLayer.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/svg/SVGXml.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace svg {

struct ReadResult {
    std::shared_ptr<ca::Layer> root;
    QString error;
    // Why a drawing that was read makes no layer (what it held that made none), when it
    // makes none.
    QString emptyReason = QString();
    bool ok() const { return root != nullptr; }
};

struct ReaderLimits {
    XmlLimits xml;
    // Layers made in all (use instances count again).
    int maxLayers = 250000;
    // Path elements made in all.
    qint64 maxPathElements = 4000000;
    // Nested use instances and gradient href chains.
    int maxUseDepth = 32;
    int maxGradientChain = 64;
    // Characters of attributes and text that use instances read again (past reading each
    // element once): what a file without uses could hold at most.
    qint64 maxRepeatedCharacters = qint64(32) << 20;
};

// The longest name a layer takes from its element's id: an exported layer picture is named
// after its layer, and a file name no longer than this fits any file system. A longer id is
// cut to it.
constexpr qsizetype kLongestLayerName = 200;

// `name` cut to kLongestLayerName characters, never within a character.
QString layerNameFrom(QStringView name);

// Whether the XML is read on a second thread while the layers are made from what it has
// read so far. Automatic does so for files large enough to gain from it while the two
// processors were last found free for it; the layers are the same either way.
enum class ReadAhead { Automatic, Never, Always };

class SVGReader {
public:
    // The limits above as they stand, made once.
    static const ReaderLimits& defaultLimits();
    static ReadResult readFile(const QString& path, const ReaderLimits& limits = defaultLimits());
    static ReadResult readData(const QByteArray& bytes, const ReaderLimits& limits = defaultLimits(),
                               ReadAhead ahead = ReadAhead::Automatic);
    // `tree` as readXml made it.
    static ReadResult readTree(const XmlTree& tree, const ReaderLimits& limits = defaultLimits());
};

// How a gradient layer of the tree reports what the standard properties do not hold.
// The reader reports every gradient as placed in a defined parent frame with points not in
// percent, and chooses its points so that the import's placement of that case reproduces
// the picture:
//  - linear: start and end are the gradient vector's ends in the root's coordinates divided
//    by the root's width and height (y down), after every transform (a skewing transform
//    keeps its isolines: the vector is taken perpendicular to them);
//  - radial: start is the centre in the root's coordinates, end.x is (centre x + radius)
//    divided by the root's width (the radius of a stretched gradient is its mean); the
//    focal point is not kept;
//  - a zero-length vector or radius, or a single stop, gives a solid fill instead.
// For a drawing whose root is exactly 1 × 1 the points are given relative to the shape's
// bounds, as the import reads them there.
struct GradientReport {
    std::shared_ptr<ca::ShapeLayer> mask;  // outline (relative to the frame) and stroke
    bool parentFrameUndefined = false;
    bool pointsInPercent = false;
};
GradientReport gradientReport(const ca::GradientLayer& layer);

} // namespace svg
