// Pictures of the panel a person can look at: the names column with header rows (the add and
// lock images), the "All" row, key-path rows and a timing row, and the whole panel. Written to
// timeline-screenshots/ in the test's working directory; the test checks that they show
// something beyond the background.
#include "PanelTestSupport.h"

#include <QDir>
#include <QImage>
#include <QSet>

namespace {

class PanelScreenshots : public paneltest::PanelTest {
public:
    void save(QWidget& widget, const QString& name) {
        QDir().mkpath(QStringLiteral("timeline-screenshots"));
        const QImage image = widget.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QStringLiteral("timeline-screenshots/%1.png").arg(name)));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << name.toStdString();
    }
};

TEST_F(PanelScreenshots, NameColumnAndPanel) {
    defaults()->setBool(false, ZVAnimatorPanelViewController::kAutoHideLockedKey);
    auto box = addLayer("box");
    auto panelLayer = addLayer("panel");
    auto locked = addLayer("locked");
    auto opacity = addTimeline(box, "opacity", 0, 1.5);
    addTimeline(box, "position", 0.5, 2.5);
    addTimeline(panelLayer, "cornerRadius", 1, 3);
    addTimeline(locked, "opacity", 0, 1);
    locked->setLocked(true);
    makePanel();
    panel->animMainSliderCellHandleShowTiming(*rowOf(opacity)->mainCell());
    panel->didSelectKeyframeAttribute(nullptr, opacity->firstKeyframeAttribute(), 0);
    panel->setFocusedPathGroups({box});
    loop.advance(0.5);
    save(*panel->keypathTableView(), QStringLiteral("panel-name-column"));
    save(*panel->view(), QStringLiteral("panel-whole"));
    defaults()->setBool(true, ZVAnimatorPanelViewController::kAutoHideLockedKey);
}

} // namespace
