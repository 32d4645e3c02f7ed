#pragma once
// PMPointAttribute: a control point kept relative to a reference point of a frame, so that it
// follows the frame when the shape is resized, mirrored or freely transformed.
//
// Before a geometry change the owner saves the point against the current frame (distance
// type 2: fractions of the frame's width and height measured from one corner, positive into
// the frame); each step of the change loads it back for the new frame. A save with saveAll
// also keeps one pair of fractions per corner (order 33, 36, 9, 12), which lets the point
// follow a quadrilateral whose corners are dragged one at a time.
//
// Factors that would not be finite (a point off the corner of a frame with no width or
// height) are kept as 0, so a degenerate frame never puts NaN or infinity into a shape.
//
// PMPathRelativePoint keeps the inner points of a cubic segment as angles and length
// fractions relative to its chord, so a segment turned into a line and back gets its handles
// again in the same proportions.
#include "foundation/PMRectAttribute.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Distance type of a point saved as fractions of a frame.
constexpr std::int32_t PMPointAttributeDistanceFractions = 2;

class PMPointAttribute : public ns::Object {
    NS_DECLARE_CLASS(PMPointAttribute)
public:
    PMPointAttribute() = default;

    cg::Point point() const { return point_; }
    void setPoint(cg::Point p);
    PMRectAttribute rectAttribute() const { return rectAttribute_; }
    void setRectAttribute(PMRectAttribute a);
    double xFactor() const { return xFactor_; }
    void setXFactor(double f);
    double yFactor() const { return yFactor_; }
    void setYFactor(double f);
    std::int32_t distanceType() const { return distanceType_; }
    double zFactor() const { return zFactor_; }
    // Per-corner factors, corner order 33, 36, 9, 12.
    const std::array<double, 4>& xFactors() const { return xFactors_; }
    const std::array<double, 4>& yFactors() const { return yFactors_; }

    // The frame form of saving; every caller passes distance type 2.
    void savePoint(cg::Point point, cg::Rect frame, PMRectAttribute rectAttribute, std::int32_t distanceType,
                   bool saveAll);
    // The point re-placed in a new frame; (0, 0) unless saved with distance type 2.
    cg::Point loadPointForFrame(cg::Rect frame) const;
    void updatePointForFrame(cg::Rect frame) { setPoint(loadPointForFrame(frame)); }
    // The point re-placed in a quadrilateral from the factors of the corner `moveAttribute`.
    cg::Point loadPointFrame(cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft, cg::Point bottomRight,
                             PMRectAttribute moveAttribute) const;
    // Saves against a quadrilateral; only when the stored attribute is the opposite of `a`.
    void savePoint(cg::Point p, cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft, cg::Point bottomRight,
                   PMRectAttribute a);
    void saveZFactorWithFrame(cg::Rect frame);
    // The corner (33, 36, 9, 12 for entries 0…3) nearest to `point`; 0 when none is.
    static PMRectAttribute attributeForShortestBoundControlToPoint(cg::Point point, const cg::Point corners[4],
                                                                   cg::Point* distance = nullptr);

    // Point, attribute, both factors and distance type; no per-corner factors.
    std::shared_ptr<ns::Object> copy() const override;
    std::shared_ptr<PMPointAttribute> copyAttribute() const;

    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    double zFactor_ = 0;
    std::array<double, 4> xFactors_{};
    std::array<double, 4> yFactors_{};
    PMRectAttribute rectAttribute_ = 0;
    std::int32_t distanceType_ = 0;
    double xFactor_ = 0;
    double yFactor_ = 0;
    cg::Point point_;
};

class PMPathRelativePoint {
public:
    // Path type 1 (four points): keeps the two inner points relative to the chord.
    void saveWithOriginalPoints(const std::vector<cg::Point>& points, std::int32_t pathType);
    // [first, q1, q2, last] for path type 1, [first, last] for 0, nullopt otherwise.
    std::optional<std::vector<cg::Point>> loadRelativePoints(cg::Point first, cg::Point last) const;
    std::int32_t pathType() const { return pathType_; }
    double p2Angle() const { return p2Angle_; }
    double p3Angle() const { return p3Angle_; }
    double p2LengthFraction() const { return p2LengthFraction_; }
    double p3LengthFraction() const { return p3LengthFraction_; }

private:
    double p2Angle_ = 0;
    double p3Angle_ = 0;
    double p2LengthFraction_ = 0;
    double p3LengthFraction_ = 0;
    std::int32_t pathType_ = 0;
};
