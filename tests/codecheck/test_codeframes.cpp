// Generated code places every layer where the canvas draws it: a scene with each layer kind at
// the root and inside other layers, and masks inside layers (a mask lives in the coordinates of
// the layer it masks, not of a superlayer), is generated for iOS and macOS; every frame the
// code sets, composed down the chain of layers that hold it, must give the rectangle the live
// layer covers on the canvas, flipped to a top-left origin for iOS.
#include "CanvasScene.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "codeemit/ZVLayerCode.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/Layer.h"
#include "platform/ns/RunLoop.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace code_frames {

using codecheck::CanvasScene;

// Each kind at the root and inside a plain layer, a shape and a view; an oval mask inside a
// shape layer, a mask inside a plain layer and one inside a nested shape.
void buildEveryKindWithMasks(CanvasScene& s) {
    auto base = s.named(ZVPathGroup::pathWithBasicLayerFrame({{10, 10}, {140, 100}}, {}), QStringLiteral("base"));
    auto box = s.shape(QStringLiteral("box"), {{20, 20}, {60, 40}}, base);
    CanvasScene::mask(s.oval(QStringLiteral("notch"), {{30, 25}, {20, 15}}, box));
    CanvasScene::mask(s.shape(QStringLiteral("window"), {{15, 15}, {100, 70}}, base));
    s.named(ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), {{90, 20}, {40, 20}}, {}), QStringLiteral("label"), base);
    s.named(ZVPathGroup::pathWithEmitterLayerFrame({{90, 60}, {20, 20}}, {}), QStringLiteral("spray"), base);
    s.named(ZVPathGroup::pathWithReplicatorLayerFrame({{20, 70}, {50, 20}}, {}), QStringLiteral("copies"), base);

    auto holder = s.shape(QStringLiteral("holder"), {{170, 10}, {100, 80}});
    CanvasScene::mask(s.oval(QStringLiteral("cutout"), {{180, 20}, {50, 30}}, holder));
    s.shape(QStringLiteral("inner"), {{240, 60}, {20, 20}}, holder);

    s.named(ZVPathGroup::pathTextWithText(QStringLiteral("Title"), {{10, 130}, {80, 20}}, {}), QStringLiteral("title"));
    auto row = s.named(ZVPathGroup::pathWithReplicatorLayerFrame({{10, 170}, {60, 20}}, {}), QStringLiteral("row"));
    s.shape(QStringLiteral("dot"), {{15, 175}, {10, 10}}, row);
    s.named(ZVPathGroup::pathWithEmitterLayerFrame({{80, 170}, {20, 20}}, {}), QStringLiteral("sparks"));
    auto cube = s.named(ZVPathGroup::pathWithTransformLayer(), QStringLiteral("cube"));
    s.shape(QStringLiteral("face"), {{120, 170}, {10, 10}}, cube);
    auto echo = s.named(ZVPathGroup::pathWithEffectLayerFrame({{140, 170}, {40, 20}}, {}), QStringLiteral("echo"));
    s.shape(QStringLiteral("beat"), {{145, 172}, {10, 10}}, echo);
    auto panel = s.named(ZVPathGroup::pathWithUIViewLayerFrame({{200, 130}, {80, 60}}, {}), QStringLiteral("panel"));
    s.named(ZVPathGroup::pathWithUIViewLayerFrame({{205, 135}, {20, 20}}, {}), QStringLiteral("badge"), panel);
    s.shape(QStringLiteral("tick"), {{240, 150}, {10, 10}}, panel);
    CanvasScene::mask(s.shape(QStringLiteral("shade"), {{210, 140}, {60, 40}}, panel));
    s.named(ZVPathGroup::pathWithUIViewLayerFrame({{100, 40}, {20, 20}}, {}), QStringLiteral("chip"), base);
    s.named(ZVPathGroup::pathWithDrawableLayerFrame({{290, 200}, {20, 20}}), QStringLiteral("gauge"));
    auto plain = s.named(ZVPathGroup::init(), QStringLiteral("plain"));
    plain->storeLayerType(ZVLayerKindPlain);
}

// The layer that holds a live layer: its superlayer, or the layer it masks.
std::shared_ptr<ca::Layer> holderOf(const ca::Layer& live) {
    if (std::shared_ptr<ca::Layer> up = live.superlayer())
        return up;
    return live.maskedLayer();
}

// Every "name.frame = CGRectMake(…)" and "name = [[UIView alloc] initWithFrame:CGRectMake(…)]"
// of an Objective-C file, by name (a name set twice must be set alike).
std::map<QString, std::vector<cg::Rect>> framesSetIn(const QString& code) {
    static const QRegularExpression set(QStringLiteral(
        R"(([A-Za-z_]\w*)(?:\.frame = |\s*=\s*\[\[(?:UIView|NSView) alloc\] initWithFrame:)CGRectMake\(([-\d.]+), ([-\d.]+), ([-\d.]+), ([-\d.]+)\))"));
    std::map<QString, std::vector<cg::Rect>> out;
    for (auto it = set.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        out[m.captured(1)].push_back({{m.captured(2).toDouble(), m.captured(3).toDouble()},
                                      {m.captured(4).toDouble(), m.captured(5).toDouble()}});
    }
    return out;
}

::testing::AssertionResult near(cg::Rect a, cg::Rect b) {
    const double e = 0.011;
    if (std::abs(a.origin.x - b.origin.x) < e && std::abs(a.origin.y - b.origin.y) < e &&
        std::abs(a.size.width - b.size.width) < e && std::abs(a.size.height - b.size.height) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                         << a.size.height << ") where the canvas has (" << b.origin.x << ", "
                                         << b.origin.y << ", " << b.size.width << ", " << b.size.height << ")";
}

TEST(GeneratedFrames, EveryLayerAndMaskIsPlacedWhereTheCanvasDrawsIt) {
    for (std::int32_t platform : {ZVCodeTypeIOS, ZVCodeTypeMacOS}) {
        const bool iOS = platform == ZVCodeTypeIOS;
        SCOPED_TRACE(iOS ? "iOS" : "macOS");
        CanvasScene s;
        buildEveryKindWithMasks(s);
        s.install();
        ZVCodeGenerator& g = *s.canvas->sceneCodeGenerator();
        g.setLanguageType(ZVCodeLanguageObjC);
        g.setCodeType(platform);
        s.refresh();
        const QString code = g.implementationFileString();
        const auto frames = framesSetIn(code);

        std::shared_ptr<ca::Layer> top = s.roots.front()->layer()->superlayer();
        ASSERT_TRUE(top);
        const double height = s.canvas->pathViewHeight();
        // Name and frame set by the code of every layer, by its live layer.
        std::map<const ca::Layer*, cg::Rect> codeFrame;
        std::map<const ca::Layer*, QString> names;
        for (const auto& layer : s.all) {
            const QString name = ZVLayerCode(g, *layer).onlyVarName();
            names[layer->layer().get()] = name;
            const auto found = frames.find(name);
            if (found == frames.end())
                continue;
            for (const cg::Rect& r : found->second)
                EXPECT_TRUE(near(r, found->second.front())) << name.toStdString() << " is set to two frames";
            codeFrame[layer->layer().get()] = found->second.front();
        }
        int compared = 0;
        for (const auto& layer : s.all) {
            const std::shared_ptr<ca::Layer> live = layer->layer();
            const QString name = names[live.get()];
            // Inside a script-drawn layer a layer is written by that layer's own class.
            bool inDrawable = false;
            for (auto p = std::dynamic_pointer_cast<ZVPathGroup>(layer->parent()); p;
                 p = std::dynamic_pointer_cast<ZVPathGroup>(p->parent()))
                inDrawable = inDrawable || p->layerType() == ZVLayerKindDrawable;
            if (inDrawable)
                continue;
            ASSERT_TRUE(codeFrame.count(live.get())) << name.toStdString() << " has no frame in\n" << code.toStdString();
            // Where the code puts it: its frame moved by the frames of the layers holding it.
            cg::Rect placed = codeFrame[live.get()];
            for (std::shared_ptr<ca::Layer> up = holderOf(*live); up && up != top; up = holderOf(*up)) {
                ASSERT_TRUE(codeFrame.count(up.get())) << names[up.get()].toStdString();
                placed.origin.x += codeFrame[up.get()].origin.x;
                placed.origin.y += codeFrame[up.get()].origin.y;
            }
            // Where the canvas draws it, top-left based for iOS.
            cg::Rect drawn = live->convertRectToLayer(live->bounds(), top.get());
            if (iOS)
                drawn.origin.y = height - drawn.origin.y - drawn.size.height;
            EXPECT_TRUE(near(placed, drawn)) << name.toStdString() << " (kind " << layer->layerType() << ")";
            ++compared;
        }
        EXPECT_EQ(compared, 25);
    }
}

} // namespace code_frames

namespace code_frames {

// A layer moving along another layer's path with the path placed relative to the layer starts
// on its own position in generated code as on the canvas: without relative frames the path of
// the path layer's method is moved by the layer's position less the path's first point (of
// the reversed path when it is followed backwards), for both platforms.
TEST(GeneratedMotion, APathRelativeToTheLayerStartsAtTheLayerWithoutRelativeFrames) {
    for (std::int32_t platform : {ZVCodeTypeIOS, ZVCodeTypeMacOS})
        for (bool reversed : {false, true}) {
            SCOPED_TRACE((platform == ZVCodeTypeIOS ? "iOS" : "macOS") + std::string(reversed ? ", reversed" : ""));
            CanvasScene s;
            cg::BezierPath zigzag;
            zigzag.moveToPoint({120, 20});
            zigzag.lineToPoint({160, 80});
            zigzag.lineToPoint({200, 30});
            auto track = s.named(ZVPathGroup::pathWithBezierPath(zigzag, {}), QStringLiteral("track"));
            auto ball = s.shape(QStringLiteral("ball"), {{20, 20}, {30, 30}});
            s.install();
            auto list = ZVAnimationListController::make();
            s.canvas->setAnimationListController(list);
            auto move = ZVAnimation::animationTitled(QStringLiteral("move"));
            list->setAnimations({move});
            auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), ball);
            auto follow = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 2, ns::Value(track->uniqueIdentifier()),
                                                                            ns::Value(track->uniqueIdentifier()), timeline);
            timeline->setKeyframes({follow});
            follow->setAnimationType(ZVKeyframeAnimationTypeKeyframe);
            follow->setPositionType(1);
            follow->setPositionPathUniqueId(track->uniqueIdentifier());
            follow->setReversePath(reversed);
            move->addTimeline(timeline);

            ZVCodeGenerator& g = *s.canvas->sceneCodeGenerator();
            g.setLanguageType(ZVCodeLanguageObjC);
            g.setCodeType(platform);
            g.setUseRelativeFrame(false);
            s.refresh();
            const QString code = g.implementationFileString();
            // The path method's points, in order.
            static const QRegularExpression pointIn(QStringLiteral(R"(\[trackPath (?:moveToPoint|addLineToPoint|lineToPoint):CGPointMake\(([-\d.]+), ([-\d.]+)\)\])"));
            std::vector<cg::Point> points;
            for (auto it = pointIn.globalMatch(code); it.hasNext();) {
                const auto m = it.next();
                points.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
            }
            ASSERT_EQ(points.size(), 3u) << code.toStdString();
            const cg::Point start = reversed ? points.back() : points.front();
            static const QRegularExpression offset(QStringLiteral(
                R"(offsetPath:(.*) by:CGPointMake\(\[self\.layers\[@"ball"\] position\]\.x - ([-\d.]+), \[self\.layers\[@"ball"\] position\]\.y - ([-\d.]+)\)\])"));
            const auto m = offset.match(code);
            ASSERT_TRUE(m.hasMatch()) << code.toStdString();
            EXPECT_EQ(m.captured(1).contains(QStringLiteral("bezierPathByReversingPath")), reversed);
            EXPECT_DOUBLE_EQ(m.captured(2).toDouble(), start.x);
            EXPECT_DOUBLE_EQ(m.captured(3).toDouble(), start.y);
        }
}

} // namespace code_frames

namespace code_frames {

// The shadow written in code is as strong as the shadow the canvas draws: a black box's
// unblurred shadow at the inspector's opacity of a third, measured on the canvas's picture
// over white, against the colour's alpha times the opacity the code sets.
TEST(GeneratedShadow, TheCodesShadowHasTheStrengthTheCanvasDraws) {
    CanvasScene s;
    s.canvas->setCanvasColor(cg::Color::colorWithSRGBRed(1, 1, 1));
    auto box = s.shape(QStringLiteral("box"), {{40, 120}, {60, 60}});
    box->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 1));
    box->setBorderWidth(0);
    s.install();
    box->setCurrentShadowEnabled(true);
    box->setCurrentShadowBlurRadius(0);
    box->setCurrentShadowXOffset(80);
    box->setCurrentShadowYOffset(0);
    box->setCurrentShadowOpacity(1.0 / 3);

    const QImage picture = s.canvas->getCurrentFrameImageOfSelfWithFrame({0, 0, 320, 240}, 1, std::nullopt);
    ASSERT_FALSE(picture.isNull());
    // The shadow's middle: (150, 150) in the canvas, y up, one point in from the picture's edge.
    const QRgb shadowPixel = picture.pixel(149, 240 - 150 - 1);
    const double drawn = 1 - qRed(shadowPixel) / 255.0;
    ASSERT_GT(drawn, 0.02) << "no shadow drawn";

    ZVCodeGenerator& g = *s.canvas->sceneCodeGenerator();
    g.setLanguageType(ZVCodeLanguageObjC);
    g.setCodeType(ZVCodeTypeIOS);
    s.refresh();
    const QString code = g.implementationFileString();
    double alpha = 1;
    const auto color = QRegularExpression(QStringLiteral(R"(box\.shadowColor = ([^\n]*);)")).match(code);
    if (color.hasMatch()) {
        const auto a = QRegularExpression(QStringLiteral(R"(alpha:\s*([\d.]+))")).match(color.captured(1));
        if (a.hasMatch())
            alpha = a.captured(1).toDouble();
    }
    const auto opacity = QRegularExpression(QStringLiteral(R"(box\.shadowOpacity = ([\d.]+);)")).match(code);
    ASSERT_TRUE(opacity.hasMatch()) << code.toStdString();
    const double written = alpha * opacity.captured(1).toDouble();
    EXPECT_NEAR(written, drawn, 0.03) << "canvas " << drawn << ", code " << written << "\n"
                                      << color.captured(0).toStdString() << "\n" << opacity.captured(0).toStdString();
}

} // namespace code_frames

namespace code_frames {

// A layer moving along a path that lies away from the origin, inside another layer, runs where
// the canvas runs it in generated code, for both placements ("relative to the layer" and "where
// the path lies"), forwards and backwards, on both platforms, without relative frames. The code's
// path is rebuilt from what it says: the path method's points, moved by the offset it writes,
// evaluated on the layers as the code places them (their frames composed down the tree). Its
// positions at several times are compared with those of the animation the canvas plays,
// flipped to a top-left origin for iOS.
TEST(GeneratedMotion, ThePathsPositionsAreTheCanvasesForBothPlacements) {
    for (std::int32_t platform : {ZVCodeTypeIOS, ZVCodeTypeMacOS})
        for (std::int64_t placement : {0, 1})
            for (bool reversed : {false, true}) {
                const bool iOS = platform == ZVCodeTypeIOS;
                SCOPED_TRACE(std::string(iOS ? "iOS" : "macOS") + (placement == 1 ? ", where the path lies" : ", relative to the layer") +
                             (reversed ? ", reversed" : ""));
                CanvasScene s;
                auto stage = s.named(ZVPathGroup::pathWithBasicLayerFrame({{40, 30}, {250, 190}}, {}), QStringLiteral("stage"));
                cg::BezierPath zigzag;
                zigzag.moveToPoint({150, 60});
                zigzag.lineToPoint({190, 140});
                zigzag.lineToPoint({240, 80});
                zigzag.lineToPoint({270, 150});
                auto track = s.named(ZVPathGroup::pathWithBezierPath(zigzag, {}), QStringLiteral("track"), stage);
                auto ball = s.shape(QStringLiteral("ball"), {{20, 20}, {30, 30}});
                s.install();
                auto move = s.animation(QStringLiteral("move"));
                auto follow = s.attribute(*move, ball, QStringLiteral("position"), 0, 2, {ns::Value(track->uniqueIdentifier())});
                follow->setPositionType(1);
                follow->setPositionPathUniqueId(track->uniqueIdentifier());
                follow->setPathType(placement);
                follow->setReversePath(reversed);

                ZVCodeGenerator& g = *s.generator();
                g.setLanguageType(ZVCodeLanguageObjC);
                g.setCodeType(platform);
                g.setUseRelativeFrame(false);
                s.refresh();
                const QString code = g.implementationFileString();

                // The layers as the code places them: each frame moved by those holding it.
                const auto frames = framesSetIn(code);
                const std::map<QString, QString> holder{{QStringLiteral("track"), QStringLiteral("stage")}};
                const std::function<cg::Point(const QString&)> originInView = [&](const QString& name) -> cg::Point {
                    if (name.isEmpty())
                        return {0, 0};
                    const auto found = frames.find(name);
                    EXPECT_TRUE(found != frames.end()) << name.toStdString() << " has no frame";
                    if (found == frames.end())
                        return {0, 0};
                    const auto up = holder.find(name);
                    const cg::Point above = originInView(up == holder.end() ? QString() : up->second);
                    return {found->second.front().origin.x + above.x, found->second.front().origin.y + above.y};
                };
                const auto superlayerOf = [&](const QString& name) {
                    const auto up = holder.find(name);
                    return up == holder.end() ? QString() : up->second;
                };

                // The path method's points, and the offset the animation moves them by.
                static const QRegularExpression pointIn(QStringLiteral(
                    R"(\[trackPath (?:moveToPoint|addLineToPoint|lineToPoint):CGPointMake\(([-\d.]+), ([-\d.]+)\)\])"));
                std::vector<cg::Point> points;
                for (auto it = pointIn.globalMatch(code); it.hasNext();) {
                    const auto m = it.next();
                    points.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
                }
                ASSERT_EQ(points.size(), 4u) << code.toStdString();
                static const QRegularExpression pathSet(QStringLiteral(R"(ballPositionAnim\.path\s*=\s*(.*);)"));
                const auto set = pathSet.match(code);
                ASSERT_TRUE(set.hasMatch()) << code.toStdString();
                const QString pathText = set.captured(1);
                cg::Point offset;
                if (placement == 0) {
                    static const QRegularExpression byPosition(QStringLiteral(
                        R"re(by:CGPointMake\(\[self\.layers\[@"ball"\] position\]\.x - ([-\d.]+), \[self\.layers\[@"ball"\] position\]\.y - ([-\d.]+)\))re"));
                    const auto m = byPosition.match(pathText);
                    ASSERT_TRUE(m.hasMatch()) << pathText.toStdString();
                    // The ball's position: the middle of its frame (its anchor is the middle).
                    const cg::Rect frame = frames.at(QStringLiteral("ball")).front();
                    offset = {frame.origin.x + frame.size.width / 2 - m.captured(1).toDouble(),
                              frame.origin.y + frame.size.height / 2 - m.captured(2).toDouble()};
                } else if (pathText.contains(QStringLiteral("offsetPath:"))) {
                    static const QRegularExpression converted(QStringLiteral(
                        R"re(by:\[\[self\.layers\[@"(\w+)"\] superlayer\] convertPoint:\[self\.layers\[@"(\w+)"\] frame\]\.origin toLayer:\[self\.layers\[@"(\w+)"\] superlayer\]\])re"));
                    const auto m = converted.match(pathText);
                    ASSERT_TRUE(m.hasMatch()) << pathText.toStdString();
                    const cg::Point origin = frames.at(m.captured(2)).front().origin;
                    const cg::Point from = originInView(superlayerOf(m.captured(1)));
                    const cg::Point to = originInView(superlayerOf(m.captured(3)));
                    offset = {origin.x + from.x - to.x, origin.y + from.y - to.y};
                } // else the path stays where its method draws it

                EXPECT_EQ(pathText.contains(QStringLiteral("bezierPathByReversingPath")), reversed) << pathText.toStdString();
                cg::BezierPath written;
                written.moveToPoint({points[0].x + offset.x, points[0].y + offset.y});
                for (std::size_t i = 1; i < points.size(); ++i)
                    written.lineToPoint({points[i].x + offset.x, points[i].y + offset.y});
                if (reversed)
                    written = written.bezierPathByReversingPath();
                ca::KeyframeAnimation codeAnimation(QStringLiteral("position"));
                codeAnimation.setPath(std::make_shared<cg::BezierPath>(written));

                const auto played = std::dynamic_pointer_cast<ca::KeyframeAnimation>(follow->animation());
                ASSERT_TRUE(played && played->path());
                const std::shared_ptr<ca::Layer> live = ball->layer();
                const double height = s.canvas->pathViewHeight();
                for (double t : {0.0, 0.3, 1.0, 1.45, 2.0}) {
                    const ca::AnimValue canvasValue = played->valueAtFraction(*live, t / 2);
                    const ca::AnimValue codeValue = codeAnimation.valueAtFraction(*live, t / 2);
                    const auto onCanvas = std::get_if<cg::Point>(&canvasValue);
                    const auto inCode = std::get_if<cg::Point>(&codeValue);
                    ASSERT_TRUE(onCanvas && inCode);
                    cg::Point expected = *onCanvas;
                    if (iOS)
                        expected.y = height - expected.y;
                    EXPECT_NEAR(inCode->x, expected.x, 0.011) << "at " << t << " s";
                    EXPECT_NEAR(inCode->y, expected.y, 0.011) << "at " << t << " s";
                }
            }
}

} // namespace code_frames

namespace code_frames {

// The `count` numbers of the point or rectangle literal that opens at `from`, in either
// language: each a number, or with relative frames a number times the width or height of a
// layer's bounds, whose size is `size`.
std::vector<double> literalAt(const QString& text, qsizetype from, int count, cg::Size size) {
    static const QRegularExpression term(QStringLiteral(
        R"(\s*(?:(?:x|y|width|height): )?([-\d.]+)(?: \* (?:(?:CGRectGet|NS)(Width|Height)\([^()]*\)|[\w\[\]"@!?.]+?\.bounds\.(width|height)))?\s*[,)])"));
    std::vector<double> out;
    for (int i = 0; i < count; ++i) {
        const auto m = term.match(text, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            return {};
        const QString extent = (m.captured(2) + m.captured(3)).toLower();
        const double factor = m.captured(1).toDouble();
        out.push_back(extent.isEmpty() ? factor : factor * (extent == QStringLiteral("width") ? size.width : size.height));
        from = m.capturedEnd(0);
    }
    return out;
}

// The points a keyframe statement of `name`'s animation of `keyPath` lists.
std::vector<cg::Point> keyframePointsIn(const QString& code, const QString& name, const QString& keyPath, cg::Size size) {
    const QString anim = name + keyPath.left(1).toUpper() + keyPath.mid(1) + QStringLiteral("Anim");
    const QRegularExpression line(QRegularExpression::escape(anim) + QStringLiteral(R"(\.values = ([^\n]*))"));
    static const QRegularExpression opening(QStringLiteral(R"(CGPointMake\(|CGPoint\()"));
    std::vector<cg::Point> out;
    const auto m = line.match(code);
    if (!m.hasMatch())
        return out;
    const QString values = m.captured(1);
    for (auto it = opening.globalMatch(values); it.hasNext();) {
        const std::vector<double> xy = literalAt(values, it.next().capturedEnd(0), 2, size);
        if (xy.size() == 2)
            out.push_back({xy[0], xy[1]});
    }
    return out;
}

// The frame the code gives `name`.
std::optional<cg::Rect> frameIn(const QString& code, const QString& name, cg::Size size) {
    const QRegularExpression set(QRegularExpression::escape(name) + QStringLiteral(R"(\.frame = (?:CGRectMake\(|CGRect\())"));
    const auto m = set.match(code);
    if (!m.hasMatch())
        return std::nullopt;
    const std::vector<double> r = literalAt(code, m.capturedEnd(0), 4, size);
    if (r.size() != 4)
        return std::nullopt;
    return cg::Rect{{r[0], r[1]}, {r[2], r[3]}};
}

// A mask moved by keyframes inside the layer it masks runs in generated code where the canvas
// runs it, in every language and on both platforms: each keyframe's point, placed by the code
// inside the masked layer's frame, is the point the canvas's animation puts the mask's middle
// at, flipped to a top-left origin for iOS, with relative frames off and on. (A mask has no
// superlayer; iOS code flipped its points against the canvas's height and put the mask below
// its layer.)
TEST(GeneratedFrames, AMasksKeyframedPositionsAreWhereTheCanvasMovesIt) {
    struct Case {
        const char* name;
        std::int32_t language;
        bool newerSwift;
    };
    const Case languages[] = {{"Objective-C", ZVCodeLanguageObjC, true},
                              {"Swift", ZVCodeLanguageSwift, true},
                              {"older Swift", ZVCodeLanguageSwift, false}};
    for (const Case& language : languages)
        for (std::int32_t platform : {ZVCodeTypeIOS, ZVCodeTypeMacOS})
            for (bool relative : {false, true}) {
                const bool iOS = platform == ZVCodeTypeIOS;
                SCOPED_TRACE(std::string(language.name) + (iOS ? ", iOS" : ", macOS") + (relative ? ", relative frames" : ""));
                CanvasScene s;
                // A 30-point card away from the canvas's edges with an oval hole inside it.
                auto card = s.shape(QStringLiteral("card"), {{65, 150}, {30, 30}});
                auto hole = CanvasScene::mask(s.oval(QStringLiteral("hole"), {{70, 159}, {20, 16}}, card));
                s.install();
                const std::shared_ptr<ca::Layer> live = hole->layer();
                ASSERT_TRUE(live && live->maskedLayer() == card->layer());
                // Its values as a new timeline starts them: where the mask lies, in the card.
                const cg::Point start = live->position();
                auto move = s.animation(QStringLiteral("move"));
                auto slide = s.attribute(*move, hole, QStringLiteral("position"), 0, 2,
                                         {ns::Value(start), ns::Value(cg::Point{start.x - 10, start.y + 5}),
                                          ns::Value(cg::Point{start.x + 4, start.y - 6})});

                ZVCodeGenerator& g = *s.generator();
                g.setLanguageType(language.language);
                g.setUseSwiftVersionAlternate(language.newerSwift);
                g.setCodeType(platform);
                g.setUseRelativeFrame(relative);
                s.refresh();
                const QString code = g.implementationFileString();
                const std::shared_ptr<ca::Layer> top = card->layer()->superlayer();
                const std::optional<cg::Rect> cardFrame = frameIn(code, QStringLiteral("card"), top->bounds().size);
                ASSERT_TRUE(cardFrame) << code.toStdString();
                const std::vector<cg::Point> written =
                    keyframePointsIn(code, QStringLiteral("hole"), QStringLiteral("position"), card->layer()->bounds().size);
                ASSERT_EQ(written.size(), 3u) << code.toStdString();

                const auto played = std::dynamic_pointer_cast<ca::KeyframeAnimation>(slide->animation());
                ASSERT_TRUE(played);
                const double height = s.canvas->pathViewHeight();
                ASSERT_EQ(played->keyTimes().size(), written.size());
                for (std::size_t i = 0; i < written.size(); ++i) {
                    const ca::AnimValue value = played->valueAtFraction(*live, played->keyTimes()[i]);
                    const auto inCard = std::get_if<cg::Point>(&value);
                    ASSERT_TRUE(inCard);
                    cg::Point onCanvas = card->layer()->convertPointToLayer(*inCard, top.get());
                    if (iOS)
                        onCanvas.y = height - onCanvas.y;
                    const cg::Point inCode{cardFrame->origin.x + written[i].x, cardFrame->origin.y + written[i].y};
                    EXPECT_NEAR(inCode.x, onCanvas.x, 0.011) << "keyframe " << i;
                    EXPECT_NEAR(inCode.y, onCanvas.y, 0.011) << "keyframe " << i;
                }
            }
}

} // namespace code_frames
