#pragma once
// ZVGradientHolder: the editable value of a linear gradient as a live gradient layer wants it
// — stop colours, stop locations, and a start and an end point in unit coordinates of the
// layer's bounds. It is the value of every keyframe of a "gradient" timeline and the layer's
// own description of its gradient fill. Every edit registers its inverse with the undo
// manager (the main canvas's, or the one of the canvas it is given).
//
// Points are stored in the canvas's y-up sense; `startPointYInvertIf_iOS` and
// `endPointYInvertIf_iOS` show y measured downwards when the code targets iOS, and
// "codeTypeChanged" makes them announce themselves again. `colors` and `locations` always
// hold as many entries as each other once an edit or a read is complete; a document whose
// arrays disagree is repaired on read (the locations spread evenly over the colours).
#include "layers/ZVCanvasServices.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Gradient.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ns {
class UndoManager;
}

class ZVGradientHolder : public ns::Object {
    NS_DECLARE_CLASS(ZVGradientHolder)
public:
    // Plain initialisation: no stops, both points at the origin, nothing observed (the
    // unarchiver's instances).
    ZVGradientHolder();
    ~ZVGradientHolder() override;

    // `init`: the main canvas's code generator and undo manager (waited for every 1.0 s while
    // there is none), and "codeTypeChanged" observed.
    static std::shared_ptr<ZVGradientHolder> make();
    // The stops of `gradient`, the two points, and the gradient itself; registers nothing.
    static std::shared_ptr<ZVGradientHolder> initWithGradient(const cg::Gradient& gradient, cg::Point startPoint,
                                                              cg::Point endPoint);

    // ---- Stops ----
    const std::vector<cg::Color>& colors() const { return colors_; }
    void setColors(const std::vector<cg::Color>& colors);
    const std::vector<double>& locations() const { return locations_; }
    void setLocations(const std::vector<double>& locations);
    // Replace one stop's colour or location; an index past the end changes nothing.
    void setGradientColor(const cg::Color& color, std::size_t index);
    void setLocationFactor(double location, std::size_t index);
    // Inserts a stop before stop `index` (the gradient's own colour at `location` when no
    // colour is given); an index at or past the number of stops keeps the stops as they are.
    void insertGradientLocationAtIndex(std::size_t index, double location, const std::optional<cg::Color>& color);

    // The drawable gradient of the stops, made on first read (and after every stop edit).
    std::shared_ptr<cg::Gradient> gradient() const;
    // Stores the object as it is: no undo, no rebuild.
    void setGradient(const std::shared_ptr<cg::Gradient>& gradient) {
        setProperty(gradient_, gradient, QStringLiteral("gradient"));
    }
    // A new drawable gradient from the stops (locations read in single precision), in the
    // colour space of the first colour.
    cg::Gradient gradientFromHolder() const;

    // ---- Axis ----
    double startPointX() const { return start_.x; }
    double startPointY() const { return start_.y; }
    double endPointX() const { return end_.x; }
    double endPointY() const { return end_.y; }
    void setStartPointX(double v);
    void setStartPointY(double v);
    void setEndPointX(double v);
    void setEndPointY(double v);
    cg::Point startPoint() const { return start_; }
    cg::Point endPoint() const { return end_; }
    void setStartPoint(cg::Point p);
    void setEndPoint(cg::Point p);
    // y as the inspector shows it: 1 − y for iOS code, y for macOS.
    double startPointYInvertIf_iOS() const;
    void setStartPointYInvertIf_iOS(double v);
    double endPointYInvertIf_iOS() const;
    void setEndPointYInvertIf_iOS(double v);

    // ---- Canvas, generator, undo ----
    std::shared_ptr<PMPathViewInterface> pathView() const { return pathView_.lock(); }
    // Also takes the canvas's code generator and undo manager.
    void setPathView(const std::shared_ptr<PMPathViewInterface>& canvas);
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const { return codeGenerator_.lock(); }
    void setCodeGenerator(const std::shared_ptr<PMCodeGeneratorInterface>& g) { codeGenerator_ = g; }
    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }
    // Take the main canvas's generator / undo manager; false while there is none.
    bool updateCodeGenerator();
    bool updateUndoManager();

    // The keyframe value type of one of the holder's keys: 1 (point) for "startPoint" and
    // "endPoint", 15 for "locations", 16 for "colors", 0 for any other key.
    static int keyframeValueTypeForKey(const QString& key);

    QString description() const override;
    // Stops and points compare by value (two keyframes holding the same gradient are equal).
    bool isEqual(const ns::Object& other) const override;
    std::size_t hash() const override;
    // A new holder (with `init`) holding the same stops and points; registers nothing.
    std::shared_ptr<ns::Object> copy() const override;
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

    static inline const QString kColorsKey = QStringLiteral("ZVGradientColorsKey");
    static inline const QString kLocationsKey = QStringLiteral("ZVGradientLocationsKey");
    static inline const QString kStartPointKey = QStringLiteral("ZVGradientStartPointKey");
    static inline const QString kEndPointKey = QStringLiteral("ZVGradientEndPointKey");

private:
    void setComponent(double cg::Point::*component, cg::Point& point, double v, const QString& key,
                      void (ZVGradientHolder::*setter)(double), double old);
    void observeCodeTypeChanges();
    void codeTypeDidChange();
    bool isIOS() const;
    std::shared_ptr<ns::UndoManager> registeringUndoManager() const;
    // Stores both arrays without undo (reading and copying), repairing counts and values.
    void storeStops(std::vector<cg::Color> colors, std::vector<double> locations);

    std::vector<cg::Color> colors_;
    std::vector<double> locations_;
    cg::Point start_;
    cg::Point end_;
    mutable std::shared_ptr<cg::Gradient> gradient_;
    std::weak_ptr<PMPathViewInterface> pathView_;
    std::weak_ptr<PMCodeGeneratorInterface> codeGenerator_;
    std::weak_ptr<ns::UndoManager> undoManager_;
    ns::NotificationCenter::Token codeTypeObservation_;
};
