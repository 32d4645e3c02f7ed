// At a window width of 1280 points and above, nothing in the window is cut or covered: every
// visible label, button, pop-up and field of the button bar, the inspectors and the timeline
// gets at least the width its text needs, and no two visible controls of one parent overlap.
#include "DocumentUiTestSupport.h"

#include "canvas/ZVPanelRegistry.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMSelectorCells.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "layers/ZVPathGroup.h"
#include "foundation/PMGlobalHelper.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QScrollArea>
#include <QTest>

namespace {

class ZVDocumentWindowLayout : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    void settle() { settleInSteps(1.0); }
    // The controls of `root` that show less than their text needs, or that overlap a sibling.
    static QStringList cutOrCovered(QWidget* root) {
        QStringList out;
        auto name = [](const QWidget* w) {
            QString text;
            if (auto* l = qobject_cast<const QLabel*>(w))
                text = l->text();
            else if (auto* b = qobject_cast<const QAbstractButton*>(w))
                text = b->text();
            else if (auto* c = qobject_cast<const QComboBox*>(w))
                text = c->currentText();
            return QStringLiteral("%1 \"%2\"").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                           : w->objectName(),
                                                   text);
        };
        auto isControl = [](const QWidget* w) {
            return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                   qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w);
        };
        const QList<QWidget*> all = root->findChildren<QWidget*>();
        for (QWidget* w : all) {
            if (!w->isVisible() || !isControl(w) || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            // A label that wraps its words, or shows a picture, may be narrower than one line;
            // pictures only (the docks' own title buttons, icon buttons, image wells) have no
            // text to cut. They still must not overlap their neighbours.
            auto* label = qobject_cast<QLabel*>(w);
            auto* button = qobject_cast<QAbstractButton*>(w);
            const bool hasTextToFit = !(label && (label->wordWrap() || label->text().isEmpty())) &&
                                      !(button && button->text().isEmpty());
            // A push button's hint has a minimum width of its own; its text is what must fit.
            int needs = w->sizeHint().width();
            if (auto* push = qobject_cast<QPushButton*>(w))
                needs = push->fontMetrics().horizontalAdvance(push->text()) + 6;
            // A tool button that opens its menu at once draws the menu's arrow inside itself.
            if (auto* tool = qobject_cast<QToolButton*>(w); tool && tool->menu() && tool->popupMode() == QToolButton::InstantPopup)
                needs += tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
            const bool textual = label || button || qobject_cast<QComboBox*>(w);
            if (hasTextToFit && textual && w->width() < needs)
                out << QStringLiteral("%1 is %2 wide of %3").arg(name(w)).arg(w->width()).arg(needs);
            if (hasTextToFit && !w->parentWidget()->rect().contains(w->geometry()))
                out << QStringLiteral("%1 sticks out of %2").arg(name(w), name(w->parentWidget()));
            for (QWidget* other : all) {
                if (other == w || other->parentWidget() != w->parentWidget() || !other->isVisible() || !isControl(other) ||
                    qobject_cast<QComboBox*>(other->parentWidget()) || other < w)
                    continue; // each pair once, whichever of the two comes first in memory
                if (w->geometry().intersects(other->geometry()))
                    out << QStringLiteral("%1 covers %2").arg(name(w), name(other));
            }
        }
        return out;
    }
};

TEST_F(ZVDocumentWindowLayout, NothingIsCutOrCoveredAt1280PointsWithEveryLayerKindInspected) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    const cg::Rect frame{{20, 20}, {60, 40}}, reference{{0, 0}, {400, 300}};
    std::vector<std::shared_ptr<PMPathGroup>> roots{
        ZVPathGroup::makeRect(),
        ZVPathGroup::pathTextWithText(QStringLiteral("Hello"), frame, reference),
        ZVPathGroup::pathWithReplicatorLayerFrame(frame, reference),
        ZVPathGroup::pathWithEmitterLayerFrame(frame, reference),
        ZVPathGroup::pathWithEffectLayerFrame(frame, reference),
        ZVPathGroup::pathWithUIViewLayerFrame(frame, reference),
    };
    window->canvas()->_setPathContainers(roots);
    for (int width : {1280, 1440}) {
        window->resize(width, 850);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The helper-file button shows too (with percentage offsets), as it does for users.
        for (int distance : {0, 2}) {
            PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(distance);
            for (std::size_t i = 0; i <= roots.size(); ++i) {
                window->canvas()->changeSelectionIndexPaths(i < roots.size() ? std::vector<ns::IndexPath>{ns::IndexPath{i}}
                                                                             : std::vector<ns::IndexPath>{});
                loop_.endOfEvent();
                settle();
                const QStringList faults = cutOrCovered(window);
                EXPECT_TRUE(faults.isEmpty()) << "at " << width << " points, layer " << i << ": "
                                              << faults.join(QStringLiteral("; ")).toStdString();
            }
        }
        PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(0);
    }
}

} // namespace
