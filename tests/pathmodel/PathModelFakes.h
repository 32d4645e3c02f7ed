/*
 * Lets path model code run in a test without a real canvas: the fakes answer its questions from
 * public fields that a test sets, and record its calls in counters and lists that a test reads.
 * The fixture installs its run loop in the global helper, and attach then connects a container to
 * the shared canvas and undo manager. The free functions at the end build polylines and turn a
 * path into a layer.
 */
#pragma once
// Small fakes of the canvas and its code generator, and a fixture that gives the model a
// virtual-clock run loop and an undo manager grouped by that loop's events.
#include "foundation/PMGlobalHelper.h"
#include "pathmodel/PMPathContainer.h"
#include "pathmodel/PMPathViewModelInterface.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

struct FakeCodeGenerator : PMCodeGeneratorInterface {
    std::int32_t type = 0;
    bool spriteKit = false;
    std::int32_t codeType() const override { return type; }
    bool useSpriteKitOrigin() const override { return spriteKit; }
};

// The canvas below only stores shared pointers to this type, so a declaration is enough until the
// full header is included further down.
class PMPathGroup;

// Calls to setCurrentTime are logged in order in timesSet; a test that writes time directly moves
// the playhead without leaving an entry.
struct FakeAnimationList : PMAnimationListInterface {
    double time = 0;
    std::vector<double> timesSet;
    double currentTime() const override { return time; }
    void setCurrentTime(double seconds) override {
        time = seconds;
        timesSet.push_back(seconds);
    }
};

// One object plays view, view model and delegate, so a test finds the effects of all three roles
// in one place.
struct FakeCanvas : PMPathViewInterface, PMPathViewModelInterface, PMPathContainerDelegate {
    double zoom = 1;
    double height = 768;
    std::shared_ptr<FakeCodeGenerator> generator = std::make_shared<FakeCodeGenerator>();
    std::vector<std::int32_t> reports;
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    bool treeNotifications = true;
    bool nameNotificationsOff = false;
    std::map<QString, int> numberedNames;
    // Null until a test assigns a list, so by default the model is told there is no animation
    // controller.
    std::shared_ptr<FakeAnimationList> animations;
    int codeRefreshes = 0;
    int selectionClears = 0;

    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return animations; }
    bool pathGroupNotificationEnabled() const override { return treeNotifications; }
    bool disableNameChangeNotf() const override { return nameNotificationsOff; }
    void setDisableNameChangeNotf(bool v) override { nameNotificationsOff = v; }
    QString sharedNumberedVarName(const QString& name) override {
        // A new name starts at 0 in the map, so asking for "path" three times gives "path",
        // "path2" and "path3".
        const int n = ++numberedNames[name];
        return n == 1 ? name : name + QString::number(n);
    }
    void updateCodeText() override { ++codeRefreshes; }
    std::vector<std::shared_ptr<PMPathGroup>>& pathContainers() override { return roots; }
    void setSelectedBezierElement(const std::shared_ptr<PMBezierElement>& e) override {
        // Only a null element, which clears the selection, is counted; selecting a real one leaves
        // no trace.
        if (!e)
            ++selectionClears;
    }
    std::shared_ptr<PMSelectBezierElementArray> selectBezierElementArray() override { return nullptr; }
    std::shared_ptr<PMKnobsInterface> knobs() override { return nullptr; }

    PMMainFirstResponder mainFirstResponder() const override { return PMMainFirstResponderCanvas; }
    QString uniqueId() const override { return QStringLiteral("canvas"); }
    double scale() const override { return zoom; }
    double pathViewHeight() const override { return height; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return generator; }
    void pathContainerDidUpdate(PMPathContainer&, std::int32_t type) override { reports.push_back(type); }
};

class PathModelTest : public ::testing::Test {
protected:
    PathModelTest() { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
    // The helper is shared by the whole process and holds a plain pointer to the loop, so it must
    // be reset before the loop member is destroyed.
    ~PathModelTest() override { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }

    // Gives the container the canvas as view and delegate, and the undo manager.
    template <class T>
    std::shared_ptr<T> attach(std::shared_ptr<T> c) {
        c->setPathView(canvas);
        // The canvas is the delegate as well as the view, so updates the container reports end up
        // in canvas->reports.
        c->setDelegate(canvas);
        c->setUndoManager(undo);
        return c;
    }
    // Ends the current event: the by-event undo group closes.
    void endEvent() { loop.endOfEvent(); }

    // Must stay declared before undo, which takes its address: members are built in this order and
    // destroyed in reverse.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>(&loop);
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>();
};

#include "pathmodel/PMPathGroup.h"
#include "platform/cg/BezierPath.h"

// A layer whose elements are those of `path`, linked.
inline std::shared_ptr<PMPathGroup> groupWithPath(const cg::BezierPath& path) {
    auto g = std::make_shared<PMPathGroup>();
    std::vector<std::shared_ptr<PMBezierElement>> elements;
    for (int i = 0; i < path.elementCount(); ++i) {
        // Room for the largest element: a curve has two control points and an end point, while a
        // move or a line has one point.
        cg::Point points[3];
        const auto kind = path.elementAtIndex(i, points);
        // The kind is cast by number, so both enumerations must keep the same values in the same
        // order.
        elements.push_back(PMBezierElement::elementWithBezierElement(PMBezierElementKind(kind), points));
    }
    g->setPathContainers(std::move(elements));
    return g;
}

// Move to the first point, lines to the rest.
inline cg::BezierPath polyline(std::initializer_list<cg::Point> points, bool closed = false) {
    cg::BezierPath p;
    bool first = true;
    for (const cg::Point& q : points) {
        if (first)
            p.moveToPoint(q);
        else
            p.lineToPoint(q);
        first = false;
    }
    // Closing is a separate step, so callers need not repeat the first point at the end of the
    // list.
    if (closed)
        p.closePath();
    return p;
}
