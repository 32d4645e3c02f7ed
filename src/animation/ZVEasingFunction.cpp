/*
 * Ties an easing's title to a cubic timing function and exposes that function's two inner control
 * points. Setting the display title drives the rest: it sets the plain title and, for one of the
 * five listed names, replaces the timing function from which the points are then read.
 */
#include "animation/ZVEasingFunction.h"

#include "animation/ZVKeyframeTypes.h"

NS_DEFINE_CLASS(ZVEasingFunction, ns::Object) {
    using T = ZVEasingFunction;
    cls.property("useMultipleFunctions", &T::useMultipleFunctions, &T::setUseMultipleFunctions);
    cls.property("appleTimingFunction", &T::appleTimingFunction, &T::setAppleTimingFunction);
    cls.property("points", &T::points, &T::setPoints);
    cls.property("title", &T::title, &T::setTitle);
    cls.property("displayTitle", &T::displayTitle, &T::setDisplayTitle);
    cls.property("availableTitles", &T::availableTitles, &T::setAvailableTitles);
    cls.property("functions", &T::functions, &T::setFunctions);
    cls.property("firstPoint", &T::firstPoint, &T::setFirstPoint).affectedBy({"appleTimingFunction"});
    cls.property("secondPoint", &T::secondPoint, &T::setSecondPoint).affectedBy({"appleTimingFunction"});
}

// Going through the setter rather than the field gives a new object its title and timing function
// together.
ZVEasingFunction::ZVEasingFunction() : availableTitles_(appleTimingFunctionTitles()) {
    setDisplayTitle(QStringLiteral("Default"));
}

const QStringList& ZVEasingFunction::appleTimingFunctionTitles() {
    static const QStringList titles = {"Default", "Ease In", "Ease In Ease Out", "Ease Out", "Linear"};
    return titles;
}

void ZVEasingFunction::setDisplayTitle(const QString& title) {
    // The local lives until the method returns by either path, so it spans the changes made below.
    auto announcement = announceChange(QStringLiteral("displayTitle"));
    displayTitle_ = title;
    setTitle(title);
    // The match is exact and case-sensitive; any other title is stored but leaves the present
    // timing function in place.
    if (!appleTimingFunctionTitles().contains(title))
        return;
    setAppleTimingFunction(zvkeyframe::namedTimingFunction(zvkeyframe::timingFunctionForName(title)));
}

cg::Point ZVEasingFunction::firstPoint() const {
    if (!appleTimingFunction_)
        return {};
    float p[2];
    // Indexes 1 and 2 are the adjustable points; 0 and 3 are the fixed ends (0, 0) and (1, 1).
    appleTimingFunction_->getControlPointAtIndex(1, p);
    return {double(p[0]), double(p[1])};
}

cg::Point ZVEasingFunction::secondPoint() const {
    if (!appleTimingFunction_)
        return {};
    float p[2];
    appleTimingFunction_->getControlPointAtIndex(2, p);
    return {double(p[0]), double(p[1])};
}
