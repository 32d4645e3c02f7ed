/*
 * Keeps the colours, their positions and the gradient's two end points in one struct, which is
 * copied with the layer and handed out whole by gradientState(). Setters pass through
 * setLayerProperty() under the registered keys.
 */
#pragma once
// A layer filled with an axial or radial gradient.
#include "platform/ca/Layer.h"

namespace ca {

inline const QString kGradientAxial = QStringLiteral("axial");
inline const QString kGradientRadial = QStringLiteral("radial");

// Colours and locations are separate lists set independently, so their lengths can differ and code
// pairing them must check both.
struct GradientState {
    std::vector<cg::Color> colors;
    std::vector<double> locations;  // empty: spread evenly
    QString type = kGradientAxial;
    // By default x stays at 0.5 while y goes from 0 to 1, so the axis is vertical and centred.
    cg::Point startPoint{0.5, 0};
    cg::Point endPoint{0.5, 1};
};

class GradientLayer : public Layer {
    NS_DECLARE_CLASS(GradientLayer)
    CA_DECLARE_LAYER(GradientLayer, Layer)
public:
    GradientLayer() = default;
    GradientLayer(const GradientLayer& other, CopyTag tag) : Layer(other, tag), gradient_(other.gradient_) {}
    static std::shared_ptr<GradientLayer> layer() { return std::make_shared<GradientLayer>(); }

    const std::vector<cg::Color>& colors() const { return gradient_.colors; }
    // Taken by value and moved on, so a caller passing a temporary avoids a copy.
    void setColors(std::vector<cg::Color> v) { setLayerProperty(gradient_.colors, std::move(v), QStringLiteral("colors")); }
    const std::vector<double>& locations() const { return gradient_.locations; }
    void setLocations(std::vector<double> v) { setLayerProperty(gradient_.locations, std::move(v), QStringLiteral("locations")); }
    cg::Point startPoint() const { return gradient_.startPoint; }
    void setStartPoint(const cg::Point& v) { setLayerProperty(gradient_.startPoint, v, QStringLiteral("startPoint")); }
    cg::Point endPoint() const { return gradient_.endPoint; }
    void setEndPoint(const cg::Point& v) { setLayerProperty(gradient_.endPoint, v, QStringLiteral("endPoint")); }
    QString type() const { return gradient_.type; }
    void setType(const QString& v) { setLayerProperty(gradient_.type, v, QStringLiteral("type")); }

    const GradientState& gradientState() const { return gradient_; }

private:
    GradientState gradient_;
};

} // namespace ca
