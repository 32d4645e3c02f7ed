// Pictures a person can look at: the ruler at two zooms, and rows with every kind of value
// mark, the selection outline and the repeat indicator. Written to timeline-screenshots/ in
// the test's working directory; the test checks only that the pictures show something.
#include "TimelineTestSupport.h"

#include "animation/ZVTimelineMarker.h"
#include "layers/ZVGradientHolder.h"

#include <QDir>
#include <QImage>

namespace {

using timelinetest::TimelineTest;

class TimelineScreenshots : public TimelineTest {
protected:
    void save(QWidget& widget, const QString& name) {
        QDir().mkpath(QStringLiteral("timeline-screenshots"));
        const QImage image = widget.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QStringLiteral("timeline-screenshots/%1.png").arg(name)));
        // Something beyond the background shows.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 4) << name.toStdString();
    }
};

TEST_F(TimelineScreenshots, RulerAtTwoZooms) {
    auto markers = std::make_shared<ZVTimelineMarkerArray>();
    markers->addTimelineMarkerWithTime(2, "a", 3);
    markers->addTimelineMarkerWithTime(4.5, "b", 3);
    table->setMarkerArray(markers);
    table->setCurrentTime(1.25);
    setRows(6);
    table->setSecondTimePerCentimeter(0.3);
    save(*table, QStringLiteral("ruler-0.3s-per-cm"));
    table->setSecondTimePerCentimeter(0.2);
    save(*table, QStringLiteral("ruler-0.2s-per-cm"));
}

TEST_F(TimelineScreenshots, RowsWithEveryValueMarkOutlineAndRepeat) {
    auto number = addRow("opacity", {0.5, 1.0, 2.0}, {ns::Value(0.0), ns::Value(0.25), ns::Value(1.0)});
    auto colour = addRow("backgroundColor", {0.5, 1.5, 2.5},
                         {ns::Value(cg::Color{1, 0, 0, 1}), ns::Value(cg::Color{0, 0.8, 0, 1}), ns::Value(cg::Color{0, 0, 1, 1})});
    auto flag = addRow("hidden", {0.5, 1.0, 1.5}, {ns::Value(true), ns::Value(false), ns::Value(true)});
    auto point = addRow("position", {1.0, 2.0}, {ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{10, 10})});
    auto holderA = ZVGradientHolder::make();
    auto gradient = addRow("gradient", {0.5, 2.0}, {ns::Value(std::static_pointer_cast<ns::Object>(holderA)),
                                                    ns::Value(std::static_pointer_cast<ns::Object>(holderA))});
    number->firstKeyframeAttribute()->setRepeatCount(3);
    colour->firstKeyframeAttribute()->setRepeatCountIsInfinity(true);
    colour->firstKeyframeAttribute()->setFillMode(1);
    cellAt(0)->setSelectedKeyframeAttribute(number->firstKeyframeAttribute());
    // The ruler on the cells' scale (the test canvas shows 0.01 s per point).
    table->setSecondTimePerCentimeter(0.378);
    table->setCurrentTime(1.2);
    table->makeAsFirstResponder();
    table->resize(700, 200);
    save(*table, QStringLiteral("rows-value-marks"));
}

} // namespace
