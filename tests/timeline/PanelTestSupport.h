#pragma once
// The timeline panel on its own: a headless scene canvas with an animation list on a
// virtual-clock run loop, scene layers with timelines in the current animation, and the panel
// wired to them as a document window wires it (its view offscreen, 1000 × 400).
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "timeline/ZVAnimatorTableRow.h"

#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace paneltest {

// The preferences of the tests stay out of the user's own.
inline const bool kPanelTestPaths = (QStandardPaths::setTestModeEnabled(true), true);

// The menus the panel showed, in order (the panel's presenter is replaced).
struct ShownMenu {
    QMenu* menu = nullptr;
    QWidget* view = nullptr;
    QPoint at;
};

class PanelTest : public ::testing::Test {
public:
    PanelTest() {
        (void)kPanelTestPaths;
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        defaults()->setBool(true, ZVAnimatorPanelViewController::kAutoHideLockedKey);
        canvas = KMPathView::make({0, 0, 400, 300});
        list = ZVAnimationListController::make();
        canvas->setAnimationListController(list);
        list->setPathView(canvas);
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        animation = ZVAnimation::animationTitled(QStringLiteral("main"));
        list->setAnimations({animation});
        list->setSelectedAnimationIndex(0);
    }
    ~PanelTest() override {
        for (auto& m : menus)
            delete m.menu;
        panel.reset();
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
        canvas.reset();
        list.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    static const std::shared_ptr<ns::UserDefaults>& defaults() { return ns::UserDefaults::standardUserDefaults(); }

    // A root layer (a rectangle) named `name`, or a child of `parent`.
    std::shared_ptr<ZVPathGroup> addLayer(const QString& name, const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 10, 40, 30}, {0, 0, 400, 300});
        layer->setNameWithoutNotification(name);
        if (parent)
            parent->addChild(layer);
        else
            roots.push_back(layer);
        std::vector<std::shared_ptr<PMPathGroup>> tree(roots.begin(), roots.end());
        canvas->_setPathContainers(tree);
        return layer;
    }
    // A timeline of `keypath` on `layer` from `from` to `to` in the current animation.
    std::shared_ptr<ZVKeyPathTimeline> addTimeline(const std::shared_ptr<ZVPathGroup>& layer, const QString& keypath,
                                                   double from = 0, double to = 1) {
        auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keypath, layer);
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, ns::Value(0.0), ns::Value(1.0), timeline);
        timeline->setKeyframes({a});
        animation->addTimeline(timeline);
        return timeline;
    }
    // The panel as the document wires it, shown offscreen.
    void makePanel() {
        panel = ZVAnimatorPanelViewController::make();
        panel->setMenuPresenter([this](QMenu* menu, QWidget* view, QPoint at) { menus.push_back({menu, view, at}); });
        panel->setAnimationController(list);
        panel->setPathView(canvas);
        panel->view()->resize(1000, 400);
        panel->view()->show();
        panel->updateDataUsingCurrentSetting();
    }
    // The kinds and names of the rows ("All", "1 name", "0 keypath", "3 keypath").
    std::vector<QString> rowSummary() const {
        std::vector<QString> out;
        for (const auto& row : panel->tableRowObjects()) {
            switch (row->objectType()) {
            case 2: out.push_back(QStringLiteral("All")); break;
            case 1: out.push_back(QStringLiteral("1 ") + (row->pathGroup() ? row->pathGroup()->name() : QString())); break;
            default:
                out.push_back(QString::number(row->objectType()) + QLatin1Char(' ') +
                              (row->timeline() ? row->timeline()->keypath() : QString()));
            }
        }
        return out;
    }
    std::shared_ptr<ZVAnimatorTableRow> rowOf(const std::shared_ptr<ZVKeyPathTimeline>& t) const {
        return panel->tableRowForTimeline(t);
    }
    std::shared_ptr<ZVKeyFrameAttribute> selected() const { return canvas->selectedKeyframeAttribute(); }
    void endEvent() { loop.endOfEvent(); }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
    std::shared_ptr<ZVAnimation> animation;
    std::vector<std::shared_ptr<ZVPathGroup>> roots;
    std::shared_ptr<ZVAnimatorPanelViewController> panel;
    std::vector<ShownMenu> menus;
};

} // namespace paneltest
