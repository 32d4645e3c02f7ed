#pragma once
// PMPathContainer: the base model object of every canvas item. It carries the style of a
// shape (fill, stroke, gradient, shadows, dash, cap, join, miter), its geometry (frame,
// position, flags, the legacy control points of a two- or four-point segment) and its
// archive, property-list and pasteboard forms. PMPathGroup derives from it and overrides
// most of the path, bounds and point-attribute operations.
//
// One contract holds for every model setter here and in the subclasses:
//   1. a setter with a no-change guard returns at once for an equal value (it still
//      announces its key, as every setter does);
//   2. it registers "the same setter with the old value" with its own undo manager, so
//      undoing runs the setter again and that registers the redo;
//   3. it stores the new value;
//   4. it reports to the delegate with a PMPathUpdateType code, unless a batch is open.
// Without an undo manager nothing is registered; without a delegate nothing is reported.
//
// Batches: willBatchUpdatePathAttributes opens one and holds reports back; the close reports
// once. Every opening (re)schedules a close 1.0 s later on the run loop, so a batch that is
// never closed explicitly (a stop drag, a stream of inspector changes) cannot silence the
// container for good.
//
// Stored colours and shadows are copies: no two containers share a mutable style object.
// Values from documents or the inspector that are not finite never reach the geometry.
// The parts of the class are split by concern: PMPathContainer.cpp (core and reporting),
// …Style.cpp, …Geometry.cpp, …Gradient.cpp and …Archive.cpp.
#include "foundation/PMGlobalHelper.h"
#include "foundation/PMRectAttribute.h"
#include "foundation/PMUndoManagerOwner.h"
#include "pathmodel/PMPointAttribute.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/Error.h"
#include "platform/ns/IndexSet.h"
#include "platform/ns/Object.h"
#include "platform/ns/UndoManager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace cg {
class GraphicsContext;
}

// Codes of the change reports a model object sends its canvas.
enum PMPathUpdateType : std::int32_t {
    PMPathUpdateTypeStyle = 0,
    PMPathUpdateTypeTextAttributes = 1,
    PMPathUpdateTypeHighlight = 2,
    PMPathUpdateTypeRotation = 3,
    PMPathUpdateTypePositionOrSize = 4,
    PMPathUpdateTypeShadow = 5,
    PMPathUpdateTypeHidden = 6,
    PMPathUpdateTypeLocked = 7,
    PMPathUpdateTypeFillOrBorderColor = 8,
    PMPathUpdateTypeGradientGeometry = 9,
    PMPathUpdateTypeFillType = 10,
    PMPathUpdateTypeVertexEdit = 11,
    PMPathUpdateTypeCirclePath = 15,
    PMPathUpdateTypeCodeOnly = 19,
};

// 0 solid colour, 1 gradient.
using PMFillColorType = std::int32_t;
// 0 linear, 1 radial.
using PMGradientType = std::int32_t;
// 0 a line of two control points, 1 a cubic curve of four; any other value has none.
using PMPathType = std::int32_t;
// Which end of a legacy segment is joined: 1 the first control point, 2 the last.
using PMConnectorEnd = std::int32_t;

class PMPathContainer;

// The receiver of change reports; in practice the canvas.
class PMPathContainerDelegate {
public:
    virtual ~PMPathContainerDelegate() = default;
    virtual void pathContainerDidUpdate(PMPathContainer& container, std::int32_t type) = 0;
};

// The unset gradient point and "no point" of the model: (2^63, 2^63).
inline constexpr double kPMNotSetCoordinate = 9223372036854775808.0;
inline constexpr cg::Point kPMNotSetPoint{kPMNotSetCoordinate, kPMNotSetCoordinate};

// Rounds a single-precision value to two decimal places, halves away from zero.
float PMRoundToTwoDecimals(float value);

class PMPathContainer : public ns::Object, public PMUndoManagerOwner {
    NS_DECLARE_CLASS(PMPathContainer)
public:
    PMPathContainer();
    ~PMPathContainer() override;

    // ---- Construction ----
    // The legacy segment: selected, control points (100 + 50 i, 100 + 40 i) with empty point
    // attributes, fill opacity 1; nothing else of commonInit.
    static std::shared_ptr<PMPathContainer> containerWithPathType(PMPathType type);
    // The same, then points 0…3 (type 1) or 0…1 (type 0) from `points`.
    static std::shared_ptr<PMPathContainer> containerWithPathType(PMPathType type, const cg::Point* points);
    void initWithPathType(PMPathType type);
    // Style defaults: black border, white fill (where the getters answer none), unset
    // gradient points, absolute radial radii 10 and 100, miter limit 10, opacities 1.
    virtual void commonInit();

    // ---- Canvas links (all weak) ----
    std::shared_ptr<ns::UndoManager> undoManager() const override { return undoManager_.lock(); }
    virtual void setUndoManager(const std::shared_ptr<ns::UndoManager>& manager) { undoManager_ = manager; }
    std::shared_ptr<PMPathContainerDelegate> delegate() const { return delegate_.lock(); }
    virtual void setDelegate(const std::shared_ptr<PMPathContainerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<PMPathViewInterface> pathView() const { return pathView_.lock(); }
    virtual void setPathView(const std::shared_ptr<PMPathViewInterface>& view) { pathView_ = view; }
    // The target platform of the canvas's code: 0 (iOS) without a canvas or generator.
    std::int32_t codeType() const;
    double pathViewHeight() const;
    // The canvas's zoom factor; 1 without a canvas.
    double canvasScale() const;
    // y flipped against the canvas height when the code targets iOS without the SpriteKit
    // origin; y itself otherwise.
    double flipYPositionIfIsCodeTypeUI(double y) const;

    // ---- Change reporting ----
    virtual void tellDelegatePathAttributesDidUpdateWithType(std::int32_t type);
    void willBatchUpdatePathAttributes();
    void didBatchUpdatePathAttributes();
    void didBatchUpdatePathAttributesWithType(std::int32_t type);
    bool isBatchUpdatePathAttributes() const { return isBatchUpdatePathAttributes_; }
    virtual void setNeedsUpdateIconImage() {}

    // ================= Style =================
    virtual PMFillColorType fillColorType() const { return fillColorType_; }
    virtual void setFillColorType(PMFillColorType type);
    virtual cg::Color fillColor() const;
    virtual void setFillColor(const cg::Color& color);
    cg::Color borderColor() const;
    virtual void setBorderColor(const cg::Color& color);
    double borderWidth() const;
    virtual void setBorderWidth(double width);
    std::uint64_t lineCapStyle() const { return lineCapStyle_; }
    virtual void setLineCapStyle(std::uint64_t style);
    std::uint64_t lineJoinStyle() const { return lineJoinStyle_; }
    virtual void setLineJoinStyle(std::uint64_t style);
    double miterLimit() const { return miterLimit_; }
    virtual void setMiterLimit(double limit);
    double lineDash() const { return lineDash_; }
    virtual void setLineDash(double v);
    double lineGap() const { return lineGap_; }
    virtual void setLineGap(double v);
    double linePhase() const { return linePhase_; }
    virtual void setLinePhase(double v);
    // The explicit pattern when set; nil when dash and gap are both 0; else (dash, gap).
    std::optional<std::vector<double>> lineDashArray() const;
    virtual void setLineDashArray(const std::optional<std::vector<double>>& pattern);
    virtual double fillColorOpacity() const { return fillColorOpacity_; }
    virtual void setFillColorOpacity(double opacity);
    double borderColorOpacity() const { return borderColorOpacity_; }
    virtual void setBorderColorOpacity(double opacity);

    // Shadows: made on first read (outer blur 5 offset (4, -4), inner blur 3 offset (2, -2)).
    std::shared_ptr<cg::Shadow> outerShadow() const;
    void setOuterShadow(const std::shared_ptr<cg::Shadow>& shadow);
    std::shared_ptr<cg::Shadow> innerShadow() const;
    void setInnerShadow(const std::shared_ptr<cg::Shadow>& shadow);
    bool outerShadowEnabled() const { return outerShadowEnabled_; }
    virtual void setOuterShadowEnabled(bool enabled);
    bool innerShadowEnabled() const { return innerShadowEnabled_; }
    virtual void setInnerShadowEnabled(bool enabled);
    // 0 the outer shadow, any other value the inner one.
    std::int64_t currentSelectedShadowIndex() const { return currentSelectedShadowIndex_; }
    virtual void setCurrentSelectedShadowIndex(std::int64_t index);
    std::shared_ptr<cg::Shadow> currentSelectedShadow() const;
    void setCurrentSelectedShadow(const std::shared_ptr<cg::Shadow>& shadow);
    bool currentShadowEnabled() const;
    virtual void setCurrentShadowEnabled(bool enabled);
    double currentShadowXOffset() const;
    virtual void setCurrentShadowXOffset(double x);
    double currentShadowYOffset() const;
    virtual void setCurrentShadowYOffset(double y);
    double currentShadowYOffsetFlipIfNeeded() const;
    void setCurrentShadowYOffsetFlipIfNeeded(double y);
    double currentShadowBlurRadius() const;
    virtual void setCurrentShadowBlurRadius(double radius);
    cg::Color currentShadowColor() const;
    virtual void setCurrentShadowColor(const cg::Color& color);
    double currentShadowOpacity() const;
    virtual void setCurrentShadowOpacity(double opacity);

    // Style copying. The 18 style keys, in order.
    static const QStringList& styleAttributeKeys();
    ns::Dictionary copyAttributes() const { return copyAttributesExtraKeys({}); }
    virtual ns::Dictionary copyAttributesExtraKeys(const QStringList& extraKeys) const;
    // Each entry through its key's setter, with that setter's undo and report.
    virtual void setAttributes(const ns::Dictionary& attributes);
    // A style value as the dictionary holds it: shadows and gradients as copies of their own.
    static ns::Value copiedStyleValue(const ns::Value& v);
    // Takes over the style of `other` as copies, through the undoable setters in one undo
    // group, and keeps this container's own canvas, delegate and undo manager.
    virtual void copyAttributesFromPathContainer(const PMPathContainer& other);

    // ================= Gradient =================
    // The stored gradient; when there is none, the default is built and stored.
    virtual std::shared_ptr<cg::Gradient> gradient() const;
    virtual void setGradient(const std::shared_ptr<cg::Gradient>& gradient);
    void resetGradientToNil() { gradient_.reset(); }
    bool isGradientColorInitialized() const { return gradient_ != nullptr; }
    // A gradient that was set, copied or read, as against the default built on first reading.
    bool hasOwnGradient() const { return gradient_ && !gradientIsDefault_; }
    std::shared_ptr<cg::Gradient> instanceVarGradient() const { return gradient_; }
    // The dash list held beyond the dash and gap pair (an imported longer one); nil when none.
    const std::optional<std::vector<double>>& instanceVarLineDashArray() const { return lineDashArray_; }
    void startUseGradientInstanceVar() { useGradientInstanceVar_ = true; }
    void endUseGradientInstanceVar() { useGradientInstanceVar_ = false; }
    bool isUseGradientInstanceVar() const { return useGradientInstanceVar_; }
    PMGradientType gradientType() const { return gradientType_; }
    virtual void setGradientType(PMGradientType type);

    // Start and end in the unit square of the bounds, from the upper-left corner, y down;
    // unset (start x 2^63, or all four coordinates 0) reads as (0.5, 0) → (0.5, 1).
    virtual cg::Point initialGradientRelativeLocation() const;
    virtual cg::Point endGradientRelativeLocation() const;
    virtual void setInitialGradientRelativeLocation(cg::Point p);
    virtual void setEndGradientRelativeLocation(cg::Point p);
    void setInitialGradientRelativeLocationWithoutTrigger(cg::Point p);
    void setEndGradientRelativeLocationWithoutTrigger(cg::Point p);
    cg::Point initialGradientRelativeLocationFlipY() const;
    cg::Point endGradientRelativeLocationFlipY() const;
    void setInitialGradientRelativeLocationFlipY(cg::Point p);
    void setEndGradientRelativeLocationFlipY(cg::Point p);
    cg::Point instanceVarInitialGradientRelativeLocation() const { return initialGradientRelativeLocation_; }
    cg::Point instanceVarEndGradientRelativeLocation() const { return endGradientRelativeLocation_; }
    cg::Point instanceVarInitialGradientRelativeLocationFlipY() const;
    cg::Point instanceVarEndGradientRelativeLocationFlipY() const;
    // Canvas points of the start and end, turned about the bounds' centre by `rotation`.
    cg::Point initialGradientLocation() const { return initialGradientLocationUseRotation(true); }
    cg::Point endGradientLocation() const { return endGradientLocationUseRotation(true); }
    cg::Point initialGradientLocationUseRotation(bool useRotation) const;
    cg::Point endGradientLocationUseRotation(bool useRotation) const;
    void setInitialGradientLocation(cg::Point canvasPoint);
    void setEndGradientLocation(cg::Point canvasPoint);
    void invertGradientLocations();
    // The stops' locations, the first as 0 and the last as 1.
    std::vector<double> gradientRelativeLocations() const;
    std::vector<cg::Point> gradientLocations() const;
    std::vector<cg::Color> gradientColors() const;
    std::vector<cg::Color> gradientCGColors() const { return gradientColors(); }
    virtual void setGradientColor(const std::optional<cg::Color>& color, std::int64_t index);
    virtual void setGradientLocation(double location, std::int64_t index);
    // Inserts a stop; the answer is NO only for a stop inserted at index 0.
    virtual bool insertGradientLocationAtIndex(std::int64_t index, double location,
                                               const std::optional<cg::Color>& color);
    // The index of the new stop; 0 when the point is off the axis.
    std::int64_t insertGradientLocationUsingPoint(cg::Point point, const std::optional<cg::Color>& color);
    bool removeGradientLocationAtIndex(std::int64_t index);
    void setGradientLocationUsingPoint(cg::Point point, std::int64_t index);
    std::int64_t currentSelectedGradientLocationIndex() const { return currentSelectedGradientLocationIndex_; }
    void setCurrentSelectedGradientLocationIndex(std::int64_t index);
    // Relative to half the width; 0 stored reads as 0.2 (start) and 1.0 (end).
    double initialRadialGradientRelativeRadius() const;
    double endRadialGradientRelativeRadius() const;
    virtual void setInitialRadialGradientRelativeRadius(double r);
    virtual void setEndRadialGradientRelativeRadius(double r);
    double instanceVarInitialRadialGradientRelativeRadius() const { return initialRadialGradientRelativeRadius_; }
    double instanceVarEndRadialGradientRelativeRadius() const { return endRadialGradientRelativeRadius_; }
    double initialRadialGradientRadius() const;
    double endRadialGradientRadius() const;
    void setInitialRadialGradientRadius(double points);
    void setEndRadialGradientRadius(double points);
    // A radial gradient is drawn as the platform's gradient layer draws its radial kind: its
    // ramp runs out from the start point to an ellipse about it. The ellipse's half-axes (in
    // points along the layer's own x and y, for a layer of `size`) are the end point's
    // distances from the start point scaled by the end radius, so the relative radii measure
    // the ellipse whose box has the end point at a corner. An end point straight across or
    // straight up from the start gives the circle through it; one on the start point the
    // circle of half the width. The ramp starts at `inner` of the way out (the start radius
    // over the end one), the first colour flat inside.
    struct RadialGradientEllipse {
        double rx = 0, ry = 0, inner = 0;
    };
    RadialGradientEllipse radialGradientEllipse(cg::Size size) const;
    // The same from relative start and end points and relative radii (as stored).
    static RadialGradientEllipse radialGradientEllipse(cg::Point start, cg::Point end, cg::Size size,
                                                       double startRadius, double endRadius);
    // Canvas points of that ellipse (or of the start one, `fraction` = inner) in the direction
    // of the end point from the start, turned by `turnDegrees` about the centre (measured on
    // the circle the ellipse stretches), with the layer's rotation.
    cg::Point radialGradientEllipsePoint(double fraction, double turnDegrees) const;
    // Draws `gradient` in that form into `context` about `centre` (in the context's units),
    // the colours carried on past both ends (to the clip).
    static void drawRadialGradientEllipse(cg::GraphicsContext& context, const cg::Gradient& gradient, cg::Point centre,
                                          const RadialGradientEllipse& ellipse);
    // The knobs of the start and end radii, on the start and end ellipses away from the end
    // point (whose own knob lies on the end ellipse when it is straight across); the end of
    // the stop axis, on the end ellipse 60 degrees on from the end point's direction.
    cg::Point radialInitialRadiusHandleLocation() const;
    cg::Point radialEndRadiusHandleLocation() const;
    cg::Point radialEndHandleLocation() const;
    double radialLocationHandleAngle() const;
    void setRadialLocationHandleAngle(double degrees);
    void saveGradientPointAttributesForFrame(cg::Rect frame);
    virtual void restoreGradientPointAttributesForFrame(cg::Rect) {}
    std::shared_ptr<PMPointAttribute> initialGradientLocationAttribute() const { return initialGradientLocationAttribute_; }
    std::shared_ptr<PMPointAttribute> endGradientLocationAttribute() const { return endGradientLocationAttribute_; }
    // The absolute gradient points: only ever the unset point.
    cg::Point storedInitialGradientLocation() const { return initialGradientLocationAbsolute_; }
    cg::Point storedEndGradientLocation() const { return endGradientLocationAbsolute_; }
    double storedInitialRadialGradientRadius() const { return initialRadialGradientRadiusAbsolute_; }
    double storedEndRadialGradientRadius() const { return endRadialGradientRadiusAbsolute_; }

    // ================= Geometry =================
    virtual void setFrame(cg::Rect frame);
    virtual cg::Rect frame() const;
    cg::Rect bounds() const { return bounds_; }
    void setBounds(cg::Rect bounds);
    cg::Point position() const { return position_; }
    virtual void setPosition(cg::Point position);
    // Corners of the frame: 0 lower-left (9), 1 upper-left (33), 2 upper-right (36),
    // 3 lower-right (12).
    const std::array<cg::Point, 4>& boundControlPoints() const { return boundControlPoints_; }
    virtual void addPositionDisplacement(cg::Point d);
    cg::Rect globalFrame() const;
    cg::Size size() const { return {width(), height()}; }
    void setSize(cg::Size size);
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double width);
    virtual void setHeight(double height);
    virtual cg::Point positionInGlobalFrame() const;
    virtual void setPositionInGlobalFrame(cg::Point p);
    void setPositionInGlobalFrameWithUndoStack(cg::Point p);
    double xPos() const { return positionInGlobalFrame().x; }
    double yPos() const { return positionInGlobalFrame().y; }
    virtual void setXPos(double x);
    virtual void setYPos(double y);
    void setPositionForUndoManager(cg::Point p);
    double yPosInvertIfIOS() const;
    void setYPosInvertIfIOS(double y);
    void saveCurrentYPos();
    void restoreYPos();
    virtual cg::Rect pathFrameInGlobalFrame() const;
    virtual void setPathFrameInGlobalFrame(cg::Rect r);
    static void translatePathContainers(const std::vector<std::shared_ptr<PMPathContainer>>& containers, cg::Point d);
    virtual double rotation() const { return rotation_; }
    virtual void setRotation(double degrees);
    double degreeRotation() const { return degreeRotation_; }
    void setDegreeRotation(double degrees);
    double radianRotation() const { return radianRotation_; }
    void setRadianRotation(double radians);

    // Flags.
    bool hidden() const { return hidden_; }
    virtual void setHidden(bool hidden);
    bool locked() const { return locked_; }
    virtual void setLocked(bool locked);
    bool highlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    virtual bool canBeSelected() const { return !hidden_ && !locked_; }
    bool showControl() const { return showControl_; }
    void setShowControl(bool v);
    bool showControlBounds() const { return showControlBounds_; }
    void setShowControlBounds(bool v);
    bool lockRatioEnabled() const { return lockRatioEnabled_; }
    virtual void setLockRatioEnabled(bool enabled);
    double lockRatioYToX() const { return lockRatioYToX_; }
    void setLockRatioYToX(double ratio);
    std::int32_t attributePathDistanceType() const { return attributePathDistanceType_; }
    void setAttributePathDistanceType(std::int32_t type);
    std::int32_t lineEndPointType() const { return lineEndPointType_; }
    void setLineEndPointType(std::int32_t type);

    // Legacy control points and their segment path.
    static int controlPointCountForPathType(PMPathType type);
    int controlPointCountForCurrentPathType() const { return controlPointCountForPathType(pathType_); }
    virtual const std::vector<cg::Point>& controlPoints() const { return controlPoints_; }
    virtual void setControlPoints(const std::vector<cg::Point>& points);
    virtual const std::vector<std::shared_ptr<PMPointAttribute>>& controlPointAttributes() const {
        return controlPointAttributes_;
    }
    virtual void setControlPointAttributes(const std::vector<std::shared_ptr<PMPointAttribute>>& attributes);
    cg::Point firstControlPoint() const;
    cg::Point currentPoint(std::size_t index) const;
    cg::Rect boundsOfAllControlPoints() const;
    ns::IndexSet indexesOfControlPointInRect(cg::Rect rect) const;
    virtual void setPoint(cg::Point p, std::size_t index);
    PMPathType pathType() const { return pathType_; }
    virtual void setPathType(PMPathType type);
    virtual cg::BezierPath bezierPath() const { return pathWithOptions(6); }
    // Bit 2: start with a move to the first point; bit 4: end back at the start (a line) or
    // with a move to the end (a curve).
    cg::BezierPath pathWithOptions(int options) const;
    virtual cg::Rect bezierPathBounds() const;

    // Hit tests and handles.
    static cg::Rect controlPointRectForPoint(cg::Point p);
    virtual std::int64_t pointInControlRect(cg::Point p) const;
    std::int64_t pointInBoundControlRect(cg::Point p) const;
    static PMRectAttribute rectAttributeForBoundControlPointIndex(std::int64_t index);
    PMRectAttribute attributeForShortestBoundControlToPoint(cg::Point p, cg::Point* distance = nullptr) const;
    cg::Point pointRelativeToFrameWithRectAttribute(PMRectAttribute attribute, cg::Point offset) const;
    // The outline of the path stroked at least 15 wide: what a click must land in.
    static std::optional<cg::BezierPath> tapTargetForPath(const std::optional<cg::BezierPath>& path);
    virtual bool pathContainPoints(cg::Point p) const;
    void updateBoundControlPointToMatchControlPoints();
    void updateBoundControlPoint(cg::Point p, std::int64_t index);

    // Connectors of legacy segments joined end to end.
    void connectFrom(PMConnectorEnd end, const std::shared_ptr<PMPathContainer>& other, PMConnectorEnd otherEnd,
                     bool snapPoint);
    void disconnectConnectorAt(PMConnectorEnd end);
    std::shared_ptr<PMPathContainer> otherConnecterBeside(const PMPathContainer* container) const;
    std::shared_ptr<PMPathContainer> firstConnectedPathContainer() const { return firstConnected_.lock(); }
    std::shared_ptr<PMPathContainer> lastConnectedPathContainer() const { return lastConnected_.lock(); }
    PMConnectorEnd firstConnectedContainerOtherContainerPointType() const { return firstConnectedOtherEnd_; }
    PMConnectorEnd lastConnectedContainerOtherContainerPointType() const { return lastConnectedOtherEnd_; }

    // Point-attribute hooks, empty here; the layer re-places its points through them.
    virtual void addDisplacement(cg::Point d, const ns::IndexSet& indexes) {}
    virtual void restoreControlPointFromPointAttributesForFrame(cg::Rect) {}
    virtual void saveCurrentPointAttributesWithFrame(cg::Rect frame) { saveCurrentPointAttributesWithFrame(frame, false); }
    virtual void saveCurrentPointAttributesWithFrame(cg::Rect, bool saveAll) {}
    void restoreControlPointFromPointAttributes() { restoreControlPointFromPointAttributesForFrame(frame()); }
    void saveCurrentPointAttributes() { saveCurrentPointAttributesWithFrame(frame()); }

    // The editing overlay, at the canvas scale.
    void setNeedDisplay(bool display, cg::GraphicsContext& context) const;
    void drawPathControlPointInContext(cg::GraphicsContext& context) const;
    void drawBoundControlPointInContext(cg::GraphicsContext& context) const;

    std::shared_ptr<PMPathContainer> mirrorHorizontalPathContainer() const { return mirrored(true); }
    std::shared_ptr<PMPathContainer> mirrorVerticalPathContainer() const { return mirrored(false); }

    // ================= Archive, property and pasteboard forms =================
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    // Nil for a scalar key (an emptied inspector field) keeps the current value.
    void setNilValueForKey(const QString& key) override { setValueForKey(valueForKey(key), key); }
    virtual ns::Dictionary properties() const;
    virtual void initWithProperties(const ns::Dictionary& properties);
    // A new container of the receiver's class read from a property dictionary.
    std::shared_ptr<PMPathContainer> containerWithProperties(const ns::Dictionary& properties) const;
    static ns::Array propertiesWitPathContainers(const std::vector<std::shared_ptr<PMPathContainer>>& containers);
    // Only classes of the path model (the container and its subclasses) are made.
    static std::vector<std::shared_ptr<PMPathContainer>> pathsWithProperties(const ns::Array& dictionaries);
    static QByteArray pasteboardDataWithPathContainers(const std::vector<std::shared_ptr<PMPathContainer>>& containers,
                                                       ns::Error* error = nullptr);
    // Nil (empty) when the data does not hold an array of containers; the reason in *error.
    static std::optional<std::vector<std::shared_ptr<PMPathContainer>>> pathsWithPasteboardData(
        const QByteArray& data, ns::Error* error = nullptr);

    // Not used by the container itself; read by subclasses.
    bool needUpdateBezierPath() const { return needUpdateBezierPath_; }
    void setNeedUpdateBezierPath(bool v) { needUpdateBezierPath_ = v; }
    bool dontChangeWidthOnNextUpdateIfRatioEnabled() const { return dontChangeWidthOnNextUpdateIfRatioEnabled_; }
    void setDontChangeWidthOnNextUpdateIfRatioEnabled(bool v) { dontChangeWidthOnNextUpdateIfRatioEnabled_ = v; }
    double tempYPos() const { return tempYPos_; }
    PMPathType previousPathType() const { return previousPathType_; }
    const std::vector<cg::Point>& previousControlPoints() const { return previousControlPoints_; }
    const std::optional<PMPathRelativePoint>& previousPathRelativePoint() const { return previousPathRelativePoint_; }
    // Always empty here; the layer keeps its own.
    virtual std::vector<cg::Point> snappingPoints() const { return {}; }

protected:
    // The container as a shared pointer; null while it is not owned by one.
    std::shared_ptr<PMPathContainer> self() const;
    // Registers `inverse` (called on this container) with the undo manager, if any.
    template <class F>
    void registerUndo(F inverse) {
        if (std::shared_ptr<ns::UndoManager> manager = undoManager_.lock())
            if (std::shared_ptr<PMPathContainer> me = self())
                manager->registerUndo(me, std::move(inverse));
    }
    // "The same setter with the old value" for a setter of class T.
    template <class T, class Arg, class V>
    void registerUndoSetter(void (T::*setter)(Arg), V oldValue) {
        registerUndo([setter, old = std::decay_t<Arg>(std::move(oldValue))](PMPathContainer& c) {
            (static_cast<T&>(c).*setter)(old);
        });
    }
    void setUndoActionName(const QString& name);
    cg::Point gradientFrameCorner(cg::Rect* frame) const;
    // The gradient operations work on: the stored field in stored-gradient mode.
    std::shared_ptr<cg::Gradient> gradientInUse() const;
    void replaceGradient(const std::shared_ptr<cg::Gradient>& gradient);
    void storeGradientField(const std::shared_ptr<cg::Gradient>& gradient) {
        gradient_ = gradient;
        gradientIsDefault_ = false;
    }
    void storeFillColorField(const std::optional<cg::Color>& color) { fillColor_ = color; }
    void storeBorderColorOpacity(double v) { borderColorOpacity_ = v; }
    // The fill opacity alone, with undo and its change announced; the colours keep their alpha.
    void storeFillColorOpacity(double v);
    void storePathType(PMPathType type) { pathType_ = type; }
    std::shared_ptr<PMPathContainer> mirrored(bool horizontal) const;
    // Inserts a stop into the stops of `g` (a copy) at position index; the gradient of the
    // result, or null when nothing was inserted.
    static std::shared_ptr<cg::Gradient> gradientInserting(const cg::Gradient& g, std::int64_t index, double location,
                                                           const std::optional<cg::Color>& color);

private:
    void closeBatchLater();
    // The stores of a style copy, without undo or report.
    void copyStyleFields(const PMPathContainer& other);
    cg::Rect frameRectForCorners() const;

    std::array<cg::Point, 4> boundControlPoints_{};
    std::optional<PMPathRelativePoint> previousPathRelativePoint_;
    PMPathType previousPathType_ = 0;
    std::vector<cg::Point> previousControlPoints_;
    PMConnectorEnd firstConnectedOtherEnd_ = 0;
    PMConnectorEnd lastConnectedOtherEnd_ = 0;
    bool needUpdateBezierPath_ = false;
    std::shared_ptr<PMPointAttribute> initialGradientLocationAttribute_;
    std::shared_ptr<PMPointAttribute> endGradientLocationAttribute_;
    bool isBatchUpdatePathAttributes_ = false;
    bool dontChangeWidthOnNextUpdateIfRatioEnabled_ = false;
    bool useGradientInstanceVar_ = false;
    double tempYPos_ = 0;
    bool outerShadowEnabled_ = false;
    bool innerShadowEnabled_ = false;
    bool hidden_ = false;
    bool locked_ = false;
    bool highlighted_ = false;
    bool lockRatioEnabled_ = false;
    bool selected_ = false;
    bool showControlBounds_ = false;
    bool showControl_ = false;
    std::int32_t lineEndPointType_ = 0;
    PMFillColorType fillColorType_ = 0;
    PMGradientType gradientType_ = 0;
    std::int32_t attributePathDistanceType_ = 0;
    PMPathType pathType_ = 0;
    mutable std::optional<cg::Color> fillColor_;
    mutable std::optional<cg::Color> borderColor_;
    mutable double borderWidth_ = 0;
    mutable std::shared_ptr<cg::Gradient> gradient_;
    mutable bool gradientIsDefault_ = false;
    double currentShadowXOffset_ = 0;
    double currentShadowYOffset_ = 0;
    double currentShadowBlurRadius_ = 0;
    std::optional<cg::Color> currentShadowColor_;
    double currentShadowOpacity_ = 0;
    double initialRadialGradientRadiusAbsolute_ = 0;
    double endRadialGradientRadiusAbsolute_ = 0;
    mutable double endRadialGradientRelativeRadius_ = 0;
    mutable double initialRadialGradientRelativeRadius_ = 0;
    std::weak_ptr<PMPathViewInterface> pathView_;
    std::weak_ptr<PMPathContainerDelegate> delegate_;
    double rotation_ = 0;
    std::weak_ptr<ns::UndoManager> undoManager_;
    double degreeRotation_ = 0;
    double radianRotation_ = 0;
    double fillColorOpacity_ = 0;
    double borderColorOpacity_ = 0;
    mutable std::shared_ptr<cg::Shadow> innerShadow_;
    mutable std::shared_ptr<cg::Shadow> outerShadow_;
    std::int64_t currentSelectedShadowIndex_ = 0;
    double lineDash_ = 0;
    double lineGap_ = 0;
    double linePhase_ = 0;
    std::optional<std::vector<double>> lineDashArray_;
    std::int64_t currentSelectedGradientLocationIndex_ = 0;
    mutable double radialLocationHandleAngle_ = 0;
    std::uint64_t lineJoinStyle_ = 0;
    std::uint64_t lineCapStyle_ = 0;
    double miterLimit_ = 0;
    double lockRatioYToX_ = 0;
    std::weak_ptr<PMPathContainer> firstConnected_;
    std::weak_ptr<PMPathContainer> lastConnected_;
    std::vector<cg::Point> controlPoints_;
    std::vector<std::shared_ptr<PMPointAttribute>> controlPointAttributes_;
    cg::Point initialGradientLocationAbsolute_;
    cg::Point endGradientLocationAbsolute_;
    mutable cg::Point initialGradientRelativeLocation_;
    mutable cg::Point endGradientRelativeLocation_;
    cg::Point position_;
    cg::Rect bounds_;
};
