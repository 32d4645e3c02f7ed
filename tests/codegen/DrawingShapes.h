/*
 * Builds path-model shapes for tests that check generated drawing code by its text. A Shapes
 * object holds the run loop, the user defaults and the canvas; each builder sends its new shape
 * through attach, which links it to that canvas and names it, and generator() makes a code
 * generator on the same defaults. The loop is installed in the shared PMGlobalHelper for the
 * lifetime of the object, so only one Shapes should exist at a time: the first one destroyed
 * clears the loop for the other.
 */
#pragma once
// Shapes for drawing-code tests: a canvas of known height (the iOS y flip) that the shapes
// belong to, a virtual-clock run loop for the path model, and builders of rectangles, paths,
// groups and texts with the styles the drawing code reads.
#include "codegen/PMCodeGenerator.h"
#include "foundation/PMGlobalHelper.h"
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace drawing_test {

struct Canvas : PMPathViewInterface {
    // Read at each call of pathViewHeight, so a test may change it after its shapes are attached.
    double height = 200;
    PMMainFirstResponder mainFirstResponder() const override { return PMMainFirstResponderCanvas; }
    QString uniqueId() const override { return QStringLiteral("drawing-canvas"); }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return nullptr; }
    double scale() const override { return 1; }
    double pathViewHeight() const override { return height; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return nullptr; }
};

class Shapes {
public:
    // The members are constructed before this body runs, so the loop exists when its address is
    // handed over.
    Shapes() { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
    // Undoes what would outlive the object: the helper would keep a pointer to a destroyed loop,
    // and a distance type set by one test would carry over into the next.
    ~Shapes() {
        PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(0);
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // A copy's destructor would clear the helper's loop while the original still needs it.
    Shapes(const Shapes&) = delete;
    Shapes& operator=(const Shapes&) = delete;

    std::shared_ptr<PMCodeGenerator> generator(std::int32_t codeType, std::int32_t language = 0) {
        auto g = std::make_shared<PMCodeGenerator>(defaults);
        g->setCodeType(codeType);
        g->setLanguageType(language);
        return g;
    }

    // Returns the same pointer with its own type, so a builder can go on setting it up.
    template <class T>
    std::shared_ptr<T> attach(std::shared_ptr<T> shape, const QString& name) {
        shape->setPathView(canvas);
        shape->setName(name);
        return shape;
    }
    std::shared_ptr<PMPathGroup> rect(const QString& name, cg::Rect frame) {
        return attach(PMPathGroup::pathRectWithFrame(frame, frame), name);
    }
    std::shared_ptr<PMPathGroup> oval(const QString& name, cg::Rect frame) {
        return attach(PMPathGroup::pathCircleWithFrame(frame, frame), name);
    }
    std::shared_ptr<PMPathGroup> roundedRect(const QString& name, cg::Rect frame, double radius) {
        return attach(PMPathGroup::pathRoundRectWithFrame(frame, radius, frame), name);
    }
    std::shared_ptr<PMPathGroup> star(const QString& name, cg::Rect frame) {
        return attach(PMPathGroup::pathStarWithFrame(frame, frame, 5, 0.5, 0), name);
    }
    // A free path: move (10, 20), curve to (40, 20) through (15, 50) and (35, 50), line to
    // (40, 0), close.
    std::shared_ptr<PMPathGroup> freePath(const QString& name) {
        cg::BezierPath path;
        path.moveToPoint({10, 20});
        path.curveToPoint({40, 20}, {15, 50}, {35, 50});
        path.lineToPoint({40, 0});
        path.closePath();
        // Taken once the path is complete. Here x runs from 10 to 40 and y starts at 0; the curve
        // itself peaks at y = 42.5, below its control points at 50.
        const cg::Rect frame = path.bounds();
        return attach(PMPathGroup::pathWithBezierPath(path, frame), name);
    }
    // The children come from the other builders, already named and on the canvas; attach is
    // applied to the group alone.
    std::shared_ptr<PMPathGroup> group(const QString& name, const PMPathGroup::GroupList& children) {
        auto g = attach(PMPathGroup::make(), name);
        g->setShapeType(PMShapeTypeGroup);
        g->addChildren(children);
        return g;
    }
    std::shared_ptr<PMPathGroup> text(const QString& name, const QString& content, cg::Rect frame) {
        auto t = attach(PMPathGroup::pathTextWithText(content, frame, frame), name);
        t->setFontName(QStringLiteral("Helvetica"));
        t->setFontSize(14);
        t->setBorderWidth(0);
        return t;
    }
    static void setOuterShadow(PMPathContainer& shape) {
        shape.setOuterShadowEnabled(true);
        // Looked up after enabling; without a shadow object the offset and radius stay unset and
        // no failure is reported.
        if (auto s = shape.outerShadow()) {
            s->setShadowOffset({2, -3});
            s->setShadowBlurRadius(4);
        }
    }
    static void setInnerShadow(PMPathContainer& shape) {
        shape.setInnerShadowEnabled(true);
        if (auto s = shape.innerShadow()) {
            s->setShadowOffset({1, 1});
            s->setShadowBlurRadius(2);
        }
    }

    // Declared first and so destroyed last, after the defaults and the canvas.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
};

// Every `present` piece is in the code and no `absent` one is.
inline void expectPieces(const QString& code, const std::vector<const char*>& present,
                         const std::vector<const char*>& absent, const char* what) {
    // Plain substring search: neither order nor number of occurrences is checked. The checks do
    // not stop the test, so one run reports each wrong piece.
    for (const char* part : present)
        EXPECT_TRUE(code.contains(QString::fromUtf8(part))) << what << ": missing " << part << "\n" << code.toStdString();
    for (const char* part : absent)
        EXPECT_FALSE(code.contains(QString::fromUtf8(part))) << what << ": has " << part << "\n" << code.toStdString();
}

} // namespace drawing_test
