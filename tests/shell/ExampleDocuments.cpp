#include "ExampleDocuments.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeTypes.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "foundation/ColorHexString.h"
#include "layers/ZVPathGroup.h"

#include <functional>
#include <map>

namespace {

const cg::Rect kCanvas{0, 0, 400, 300};

cg::Color hex(const char* text, double alpha = 1) {
    return colorWithHexString(QString::fromLatin1(text), alpha).value_or(cg::Color::colorWithDeviceRed(0, 0, 0));
}

std::shared_ptr<ZVPathGroup> named(std::shared_ptr<ZVPathGroup> layer, const char* name) {
    layer->setNameWithoutNotification(QString::fromLatin1(name));
    return layer;
}

// The layer laid out in `rect`, as the shape tools stretch a shape dragged out on the canvas.
std::shared_ptr<ZVPathGroup> stretched(std::shared_ptr<ZVPathGroup> layer, cg::Rect rect) {
    layer->saveCurrentPointAttributesWithFrame(layer->bezierPath().bounds());
    layer->restoreControlPointFromPointAttributesForFrame(rect);
    return layer;
}

void paint(ZVPathGroup& layer, const char* fill, const char* border, double borderWidth) {
    layer.setFillColor(hex(fill));
    layer.setBorderColor(hex(border));
    layer.setBorderWidth(borderWidth);
}

// A timeline of `owner` that runs `keypath` from the layer's own value `from` to `to` between
// the two times, as the timeline adds one, then back again when `autoReverse`.
std::shared_ptr<ZVKeyPathTimeline> motion(const std::shared_ptr<ZVPathGroup>& owner, const char* keypath, double fromTime,
                                          double toTime, const ns::Value& from, const ns::Value& to,
                                          std::int32_t timing, bool autoReverse, bool looping) {
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QString::fromLatin1(keypath), owner);
    timeline->addKeyframefromTime(fromTime, toTime, from, to);
    std::shared_ptr<ZVKeyFrameAttribute> attribute = timeline->firstKeyframeAttribute();
    attribute->setSelectedKeytimeIndex(0);
    attribute->setTimingFunction(timing);
    attribute->setAutoReverse(autoReverse);
    attribute->setRepeatCountIsInfinity(looping);
    return timeline;
}

// The bytes Save writes for a 400 x 300 canvas holding `layers`, with `animation` its only one,
// selected.
QByteArray documentOf(const std::vector<std::shared_ptr<ZVPathGroup>>& layers, const std::shared_ptr<ZVAnimation>& animation) {
    auto canvas = KMPathView::make(kCanvas);
    ZVDocument document;
    document.setCanvas(canvas);
    PMPathView::GroupList roots(layers.begin(), layers.end());
    canvas->_setPathContainers(roots);
    std::shared_ptr<ZVDocumentOptions> options = document.documentOptions();
    options->setCanvasSizeDictionary({{QStringLiteral("name"), ns::Value(QStringLiteral("Custom"))},
                                      {QStringLiteral("width"), ns::Value(kCanvas.size.width)},
                                      {QStringLiteral("height"), ns::Value(kCanvas.size.height)}});
    options->setAnimations({ns::Value(animation)});
    options->setSelectedAnimationIndex(0);
    // A finite animation ends on the scene; a looping one runs until it is stopped.
    options->setReplayAnimationAutomatically(false);
    return document.dataOfType(ZVDocument::kNativeType).value_or(QByteArray());
}

// A card with a star and a title on it. The card swells and settles, the star hops off the card
// and lands, the title blinks: every motion goes out from the scene and comes back to it.
QByteArray shapesAndText() {
    auto card = named(PMPathGroup::pathRoundRectWithFrame<ZVPathGroup>({60, 60, 280, 180}, 16, kCanvas), "card");
    paint(*card, "#F4F1EA", "#C8C2B4", 2);
    auto star = named(PMPathGroup::pathStarWithFrame<ZVPathGroup>({90, 130, 80, 80}, kCanvas, 5, 0.45, 0), "star");
    paint(*star, "#F5B700", "#000000", 1);
    auto title = named(ZVPathGroup::pathTextWithText(QStringLiteral("Kelvane"), {180, 150, 140, 40}, kCanvas), "title");
    title->setFontSize(28);
    title->setTextAlignment(1);
    title->setFillColor(hex("#2B2B2B"));

    auto wave = ZVAnimation::animationTitled(QStringLiteral("wave"));
    wave->addTimeline(motion(card, "transform.scale", 0, 0.3, ns::Value(1.0), ns::Value(1.06), ZVTimingFunctionEaseInEaseOut,
                             true, false));
    const cg::Point home = cg::Point{130, 170};
    wave->addTimeline(motion(star, "position", 0.2, 0.5, ns::Value(home), ns::Value(cg::Point{home.x, home.y + 45}),
                             ZVTimingFunctionEaseOut, true, false));
    wave->addTimeline(motion(title, "opacity", 0.5, 0.9, ns::Value(1.0), ns::Value(0.2), ZVTimingFunctionEaseInEaseOut,
                             true, false));
    return documentOf({card, star, title}, wave);
}

// A ball that falls onto a floor and bounces back up for ever, its shadow on the floor
// darkening as it comes down.
QByteArray bouncingBall() {
    auto floor = named(PMPathGroup::pathRectWithFrame<ZVPathGroup>({40, 24, 320, 12}, kCanvas), "floor");
    paint(*floor, "#DCDCDC", "#B4B4B4", 1);
    auto shadow = named(stretched(PMPathGroup::pathCircleWithFrame<ZVPathGroup>({170, 0, 60, 60}, kCanvas), {170, 24, 60, 12}),
                        "shadow");
    paint(*shadow, "#303030", "#303030", 0);
    shadow->setFillColorOpacity(0.25);
    auto ball = named(PMPathGroup::pathCircleWithFrame<ZVPathGroup>({170, 180, 60, 60}, kCanvas), "ball");
    paint(*ball, "#E84A3C", "#9E2B20", 1);

    auto bounce = ZVAnimation::animationTitled(QStringLiteral("bounce"));
    // Falling, the ball gathers speed; rising (the way back), it loses it.
    bounce->addTimeline(motion(ball, "position", 0, 0.6, ns::Value(cg::Point{200, 210}), ns::Value(cg::Point{200, 60}),
                               ZVTimingFunctionEaseIn, true, true));
    bounce->addTimeline(
        motion(shadow, "opacity", 0, 0.6, ns::Value(0.25), ns::Value(0.75), ZVTimingFunctionEaseIn, true, true));
    return documentOf({floor, shadow, ball}, bounce);
}

const std::map<QString, std::function<QByteArray()>>& generators() {
    static const std::map<QString, std::function<QByteArray()>> made{
        {QStringLiteral("Bouncing Ball"), bouncingBall},
        {QStringLiteral("Shapes and Text"), shapesAndText},
    };
    return made;
}

} // namespace

QStringList generatedExampleTitles() {
    QStringList titles;
    for (const auto& [title, make] : generators())
        titles << title;
    return titles;
}

QByteArray generatedExampleDocument(const QString& title) {
    auto it = generators().find(title);
    return it == generators().end() ? QByteArray() : it->second();
}
