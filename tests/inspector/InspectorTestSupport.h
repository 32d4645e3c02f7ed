/*
 * Builds sample layers of each kind and a fixture that joins canvas, inspector and run loop, so
 * that a test can install layers, select some by index and read what the inspector shows. The run
 * loop's clock is virtual, so work put off to the end of an event is run by calling endEvent;
 * install and select do so themselves. The canvas and the inspector live between the moment the
 * shared helper is given the loop and the moment it is cleared.
 */
#pragma once
// A scene canvas on a virtual-clock run loop with the property inspector bound to its
// selection, as the document binds it, and layers of every kind to select.
#include "canvas/KMPathView.h"
#include "inspector/PMPathGroupArray.h"
#include "inspector/PMSelectorViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace inspectortest {

enum class Kind { Rect, RoundedRect, Oval, Star, Polygon, Text, Basic, View, Replicator, Emitter, Effect, Group, Mask, Transform };

inline std::shared_ptr<ZVPathGroup> makeLayer(Kind kind, const QString& name, double x = 10) {
    const cg::Rect frame{{x, 10}, {40, 30}};
    const cg::Rect reference{{0, 0}, {400, 300}};
    std::shared_ptr<ZVPathGroup> layer;
    // The shape kinds share one rectangular path and differ only in the stored shape type, so an
    // Oval layer here still has a rectangle's outline.
    auto shape = [&](std::int32_t type) {
        auto l = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), reference);
        l->setShapeType(type);
        return l;
    };
    switch (kind) {
    case Kind::Rect: layer = shape(PMShapeTypeRect); break;
    case Kind::RoundedRect: layer = shape(PMShapeTypeRoundedRect); break;
    case Kind::Oval: layer = shape(PMShapeTypeOval); break;
    case Kind::Star: layer = shape(PMShapeTypeStar); break;
    case Kind::Polygon: layer = shape(PMShapeTypePolygon); break;
    case Kind::Group: layer = shape(PMShapeTypeGroup); break;
    case Kind::Text: layer = ZVPathGroup::pathTextWithText(QStringLiteral("Hello"), frame, reference); break;
    case Kind::Basic: layer = ZVPathGroup::pathWithBasicLayerFrame(frame, reference); break;
    case Kind::View: layer = ZVPathGroup::pathWithUIViewLayerFrame(frame, reference); break;
    case Kind::Replicator: layer = ZVPathGroup::pathWithReplicatorLayerFrame(frame, reference); break;
    case Kind::Emitter: layer = ZVPathGroup::pathWithEmitterLayerFrame(frame, reference); break;
    case Kind::Effect: layer = ZVPathGroup::pathWithEffectLayerFrame(frame, reference); break;
    case Kind::Transform: layer = ZVPathGroup::pathWithTransformLayerFrame(frame, reference); break;
    case Kind::Mask:
        // A mask starts as a plain rectangle and then has its layer type overwritten; it has no
        // factory call of its own here.
        layer = shape(PMShapeTypeRect);
        layer->storeLayerType(ZVLayerKindMask);
        break;
    }
    layer->setNameWithoutNotification(name);
    return layer;
}

class InspectorTest : public ::testing::Test {
protected:
    // The helper gets the loop before the canvas and inspector are made, so both are built with it
    // in place. The inspector is bound to the canvas's single and multiple selection, and its
    // table gets a fixed size because no window lays it out.
    InspectorTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        inspector = PMSelectorViewController::make();
        inspector->setPathView(canvas);
        inspector->bind(QStringLiteral("selectedPathContainer"), canvas, QStringLiteral("selectedPathContainer"));
        inspector->bind(QStringLiteral("selectedPathContainers"), canvas, QStringLiteral("selectedPathContainers"));
        inspector->tableView()->resize(300, 700);
    }
    // The inspector goes first, since it is bound to the canvas, and the helper's pointer is
    // cleared last, before the loop member itself is destroyed.
    ~InspectorTest() override {
        inspector.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // The returned layers keep the order of kinds, so position i is also the root index that
    // select takes. Layers are 40 wide and step by 45, which leaves a gap of 5: the first spans 0
    // to 40, the second starts at 45.
    std::vector<std::shared_ptr<ZVPathGroup>> install(const std::vector<Kind>& kinds) {
        std::vector<std::shared_ptr<ZVPathGroup>> layers;
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        double x = 0;
        for (Kind k : kinds) {
            layers.push_back(makeLayer(k, QStringLiteral("layer%1").arg(layers.size() + 1), x));
            roots.push_back(layers.back());
            x += 45;
        }
        canvas->_setPathContainers(roots);
        endEvent();
        return layers;
    }
    // Indexes count root layers only; a nested layer cannot be reached this way. An empty list
    // asks for an empty selection.
    void select(std::vector<std::size_t> rootIndexes) {
        std::vector<ns::IndexPath> paths;
        for (std::size_t i : rootIndexes)
            paths.emplace_back(i);
        canvas->changeSelectionIndexPaths(paths);
        endEvent();
    }
    void endEvent() { loop.endOfEvent(); }
    ns::UndoManager& undo() { return *canvas->undoManager(); }
    QStringList rows() const { return inspector->identifiers(); }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<PMSelectorViewController> inspector;
};

} // namespace inspectortest
