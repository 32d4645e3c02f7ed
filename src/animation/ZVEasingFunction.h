#pragma once
// ZVEasingFunction: the small object the timeline's segment cell draws an attribute's timing
// curve from. It holds one of the five named system functions by its title ("Default" for a
// new one) and answers that function's two control points.
#include "platform/ca/MediaTimingFunction.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QString>
#include <QStringList>

class ZVEasingFunction : public ns::Object {
    NS_DECLARE_CLASS(ZVEasingFunction)
public:
    // `init`: the display title "Default", so a new object holds the Default function.
    ZVEasingFunction();

    bool useMultipleFunctions() const { return useMultipleFunctions_; }
    void setUseMultipleFunctions(bool v) { setProperty(useMultipleFunctions_, v, QStringLiteral("useMultipleFunctions")); }
    const ca::TimingFunctionRef& appleTimingFunction() const { return appleTimingFunction_; }
    void setAppleTimingFunction(const ca::TimingFunctionRef& f) {
        setProperty(appleTimingFunction_, f, QStringLiteral("appleTimingFunction"));
    }
    const ns::Array& points() const { return points_; }
    void setPoints(const ns::Array& v) { setProperty(points_, v, QStringLiteral("points")); }
    const ns::Array& functions() const { return functions_; }
    void setFunctions(const ns::Array& v) { setProperty(functions_, v, QStringLiteral("functions")); }
    const QString& title() const { return title_; }
    void setTitle(const QString& v) { setProperty(title_, v, QStringLiteral("title")); }
    const QString& displayTitle() const { return displayTitle_; }
    // Stores the title as both titles; one of the five system titles also selects that
    // function, any other leaves the function as it was.
    void setDisplayTitle(const QString& title);
    const QStringList& availableTitles() const { return availableTitles_; }
    void setAvailableTitles(const QStringList& v) { setProperty(availableTitles_, v, QStringLiteral("availableTitles")); }

    // "Default", "Ease In", "Ease In Ease Out", "Ease Out", "Linear".
    static const QStringList& appleTimingFunctionTitles();
    bool useAppleEasingFunction() const { return appleTimingFunction_ != nullptr; }

    // Control points 1 and 2 of the system function (single precision widened); (0, 0)
    // without one. The setters store the fields.
    cg::Point firstPoint() const;
    void setFirstPoint(cg::Point p) { setProperty(firstPoint_, p, QStringLiteral("firstPoint")); }
    cg::Point secondPoint() const;
    void setSecondPoint(cg::Point p) { setProperty(secondPoint_, p, QStringLiteral("secondPoint")); }

private:
    bool useMultipleFunctions_ = false;
    ca::TimingFunctionRef appleTimingFunction_;
    ns::Array points_;
    QString title_;
    QString displayTitle_;
    QStringList availableTitles_;
    ns::Array functions_;
    cg::Point firstPoint_;
    cg::Point secondPoint_;
};
