/*
 * Holds everything that describes a shape's fill and stroke in one ShapeState. Changes go through
 * the setters, which hand the field and its key to setLayerProperty; drawing code can read the
 * whole set through shapeState(). Fill rule, cap and join are strings taken from the constants
 * below, and the setters accept other strings without checking them.
 */
#pragma once
// A layer that fills and strokes a path.
#include "platform/ca/Layer.h"

namespace ca {

// Inline variables, so all source files that include this header share one definition of each.
inline const QString kFillRuleNonZero = QStringLiteral("non-zero");
inline const QString kFillRuleEvenOdd = QStringLiteral("even-odd");
inline const QString kLineCapButt = QStringLiteral("butt");
inline const QString kLineCapRound = QStringLiteral("round");
inline const QString kLineCapSquare = QStringLiteral("square");
inline const QString kLineJoinMiter = QStringLiteral("miter");
// The same text as kLineCapRound; only the property it is stored in tells the two apart.
inline const QString kLineJoinRound = QStringLiteral("round");
inline const QString kLineJoinBevel = QStringLiteral("bevel");

struct ShapeState {
    // The members that need destroying first, together (see LayerState).
    PathRef path;
    QString fillRule = kFillRuleNonZero;
    QString lineCap = kLineCapButt;
    QString lineJoin = kLineJoinMiter;
    std::vector<double> lineDashPattern;
    // With the defaults a path is filled in opaque black and not stroked, since the stroke colour
    // below starts out transparent. Setting lineWidth alone therefore shows no stroke.
    cg::Color fillColor{0, 0, 0, 1};
    cg::Color strokeColor;  // alpha 0: no stroke
    double lineWidth = 1;
    double miterLimit = 10;
    double lineDashPhase = 0;
    // The initial range is 0 to 1. The setters neither clamp the two values nor put them in order,
    // so a start of 0.8 with an end of 0.2 is stored as given.
    double strokeStart = 0;
    double strokeEnd = 1;
    // The stroke drawn over the sublayers instead of under them, as a border is: a shape
    // whose fill is a masked gradient sublayer keeps its whole stroke visible.
    bool strokesAboveSublayers = false;
};

class ShapeLayer : public Layer {
    NS_DECLARE_CLASS(ShapeLayer)
    CA_DECLARE_LAYER(ShapeLayer, Layer)
public:
    ShapeLayer() = default;
    // Copies the whole state in one step; a member added to ShapeState needs no extra line here.
    ShapeLayer(const ShapeLayer& other, CopyTag tag) : Layer(other, tag), shape_(other.shape_) {}
    static std::shared_ptr<ShapeLayer> layer() { return std::make_shared<ShapeLayer>(); }

    PathRef path() const { return shape_.path; }
    // The key has to match the one registered in the source file; a misspelling compiles but names
    // a different property.
    void setPath(const PathRef& v) { setLayerProperty(shape_.path, v, QStringLiteral("path")); }
    cg::Color fillColor() const { return shape_.fillColor; }
    void setFillColor(const cg::Color& v) { setLayerProperty(shape_.fillColor, v, QStringLiteral("fillColor")); }
    cg::Color strokeColor() const { return shape_.strokeColor; }
    void setStrokeColor(const cg::Color& v) { setLayerProperty(shape_.strokeColor, v, QStringLiteral("strokeColor")); }
    QString fillRule() const { return shape_.fillRule; }
    void setFillRule(const QString& v) { setLayerProperty(shape_.fillRule, v, QStringLiteral("fillRule")); }
    double lineWidth() const { return shape_.lineWidth; }
    void setLineWidth(double v) { setLayerProperty(shape_.lineWidth, v, QStringLiteral("lineWidth")); }
    QString lineCap() const { return shape_.lineCap; }
    void setLineCap(const QString& v) { setLayerProperty(shape_.lineCap, v, QStringLiteral("lineCap")); }
    QString lineJoin() const { return shape_.lineJoin; }
    void setLineJoin(const QString& v) { setLayerProperty(shape_.lineJoin, v, QStringLiteral("lineJoin")); }
    double miterLimit() const { return shape_.miterLimit; }
    void setMiterLimit(double v) { setLayerProperty(shape_.miterLimit, v, QStringLiteral("miterLimit")); }
    // Returned by reference, so it reflects later changes; copy it to keep the present pattern.
    const std::vector<double>& lineDashPattern() const { return shape_.lineDashPattern; }
    // Taken by value and moved on, so a caller passing a temporary pays for no copy of the vector.
    void setLineDashPattern(std::vector<double> v) { setLayerProperty(shape_.lineDashPattern, std::move(v), QStringLiteral("lineDashPattern")); }
    double lineDashPhase() const { return shape_.lineDashPhase; }
    void setLineDashPhase(double v) { setLayerProperty(shape_.lineDashPhase, v, QStringLiteral("lineDashPhase")); }
    double strokeStart() const { return shape_.strokeStart; }
    void setStrokeStart(double v) { setLayerProperty(shape_.strokeStart, v, QStringLiteral("strokeStart")); }
    double strokeEnd() const { return shape_.strokeEnd; }
    void setStrokeEnd(double v) { setLayerProperty(shape_.strokeEnd, v, QStringLiteral("strokeEnd")); }

    bool strokesAboveSublayers() const { return shape_.strokesAboveSublayers; }
    // Changes only when the stroke is drawn relative to the sublayers; the fill is not affected by
    // this flag.
    void setStrokesAboveSublayers(bool v) { setLayerProperty(shape_.strokesAboveSublayers, v, QStringLiteral("strokesAboveSublayers")); }

    // Valid only as long as the layer lives, and not a snapshot: a later setter call shows through
    // it.
    const ShapeState& shapeState() const { return shape_; }

private:
    ShapeState shape_;
};

} // namespace ca
