// The SVG of layers that an animation moves, written with the playhead inside it: every layer
// is written where the canvas shows it, at the time the document's bounds (its view box) were
// taken for, so that nothing written lies outside the view box.
#include "CanvasTestSupport.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/SVGWriter.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/RunLoop.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

using SVGAtThePlayheadTest = canvastest::PlayheadClockTest;

std::shared_ptr<ZVPathGroup> svgBox(cg::Rect r, const QString& name) {
    auto box = canvastest::redRectLayer(name, r);
    box->setBorderWidth(2);
    return box;
}

// Every coordinate pair written in the document's shapes ("x,y" of points and path data, x and
// y, cx and cy of elements), with the width and height of rects added to their corner.
std::vector<cg::Point> writtenPoints(const QString& svg) {
    std::vector<cg::Point> out;
    const QRegularExpression pair(QStringLiteral("(-?[0-9.]+),(-?[0-9.]+)"));
    for (auto it = pair.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    const QRegularExpression rect(QStringLiteral("<rect[^>]* x=\"(-?[0-9.]+)\" y=\"(-?[0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    for (auto it = rect.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        out.push_back({x, y});
        out.push_back({x + m.captured(3).toDouble(), y + m.captured(4).toDouble()});
    }
    return out;
}

TEST_F(SVGAtThePlayheadTest, LayersAreWrittenWhereTheyAreShownAtThePlayheadInsideTheViewBox) {
    struct Case {
        const char* what;
        // The animation of "box" (and a child "inner" of it), given the track layer's identifier.
        std::function<std::shared_ptr<ZVKeyPathTimeline>(const std::shared_ptr<ZVPathGroup>& box, const QString& track)> timeline;
    };
    const std::vector<Case> cases = {
        {"a motion path",
         [](const std::shared_ptr<ZVPathGroup>& box, const QString& track) {
             auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), box);
             auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 2, ns::Value(track), ns::Value(track), t);
             a->setPositionType(1);
             a->setPositionPathUniqueId(track);
             a->setTimingFunction(ZVTimingFunctionLinear);
             t->setKeyframes({a});
             return t;
         }},
        {"position keyframes",
         [](const std::shared_ptr<ZVPathGroup>& box, const QString&) {
             return canvastest::linearPositionTimeline(box, {25, 25}, {325, 225});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes;
        {
            auto canvas = KMPathView::make({0, 0, 400, 300});
            ZVDocument document;
            document.setCanvas(canvas);
            cg::BezierPath line;
            line.moveToPoint({40, 40});
            line.lineToPoint({340, 240});
            auto track = ZVPathGroup::pathWithBezierPath(line, {0, 0, 400, 300});
            track->setNameWithoutNotification(QStringLiteral("track"));
            auto box = svgBox({10, 10, 30, 30}, QStringLiteral("box"));
            box->addChild(svgBox({15, 15, 10, 10}, QStringLiteral("inner")));
            canvas->_setPathContainers({track, box});
            bytes = canvastest::savedWithAnimation(document, QStringLiteral("move"),
                                                   c.timeline(box, track->uniqueIdentifier()));
        }
        auto canvas = KMPathView::make({0, 0, 400, 300});
        ZVDocument document;
        std::shared_ptr<ZVAnimationListController> list = readInstalled(document, canvas, bytes);
        ASSERT_TRUE(list && list->currentAnimation());
        list->setCurrentTime(1.5);
        loop.endOfEvent();

        auto box = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().at(1));
        ASSERT_TRUE(box);
        // The canvas shows the box far from where it rests.
        const cg::Rect shown = box->bezierPathBounds();
        ASSERT_GT(shown.origin.x, 150) << "the animation moves the box";
        canvas->selectPathContainers({box});
        const std::vector<std::shared_ptr<PMPathGroup>> selected = canvas->selectedPathContainers();
        // The bounds the document takes for the file, and for its preview.
        const cg::Rect root = canvas->boundOfPathContainers(selected);
        for (const cg::Rect viewBox : {root, SVGWriter::documentBoundsOfLayers({box})}) {
            SVGWriter writer;
            const QString svg = writer.svgStringFromPathGroups({box}, viewBox);
            const std::vector<cg::Point> points = writtenPoints(svg);
            ASSERT_GE(points.size(), 4u) << qPrintable(svg);
            for (const cg::Point p : points) {
                EXPECT_GE(p.x, -0.01) << qPrintable(svg);
                EXPECT_GE(p.y, -0.01) << qPrintable(svg);
                EXPECT_LE(p.x, viewBox.size.width + 0.01) << qPrintable(svg);
                EXPECT_LE(p.y, viewBox.size.height + 0.01) << qPrintable(svg);
            }
            // The box's outline is where the canvas shows it.
            const auto m = QRegularExpression(QStringLiteral("<polygon id=\"box\"[^>]* points=\"([^\"]*)\"")).match(svg);
            ASSERT_TRUE(m.hasMatch()) << qPrintable(svg);
            const std::vector<cg::Point> corners = writtenPoints(m.captured(1));
            ASSERT_EQ(corners.size(), 4u) << qPrintable(svg);
            double minX = corners[0].x, minY = corners[0].y;
            for (const cg::Point p : corners)
                minX = std::min(minX, p.x), minY = std::min(minY, p.y);
            EXPECT_NEAR(minX, shown.origin.x - viewBox.origin.x, 0.01) << qPrintable(svg);
            EXPECT_NEAR(minY, (viewBox.origin.y + viewBox.size.height) - (shown.origin.y + shown.size.height), 0.01)
                << qPrintable(svg);
        }
    }
}

} // namespace
