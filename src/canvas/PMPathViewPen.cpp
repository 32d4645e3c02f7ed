// The canvas's side of the pen tool: it hands presses to the handler (starting a path on the
// first one), draws the handler's path into the overlay, shows the guides of a dragged
// point's snaps, and ends the tool when the handler closes the path. Ending the tool by any
// other way (Escape, Return, a double click, another tool) takes the path as built.
#include "canvas/PMPathView.h"

#include "canvas/PMBezierAddHandler.h"

namespace {

class PMPathViewPenDelegate final : public PMBezierAddHandlerDelegate {
public:
    explicit PMPathViewPenDelegate(std::weak_ptr<PMPathView> canvas) : canvas_(std::move(canvas)) {}
    void bezierAddHandlerDidFinishSetupBezier(PMBezierAddHandler&, const cg::BezierPath&) override {
        if (auto canvas = canvas_.lock())
            canvas->endAddShape();
    }
    void bezierAddHandlerDidSnap(PMBezierAddHandler&, bool snapX, bool snapY, double x, double y) override {
        auto canvas = canvas_.lock();
        if (!canvas)
            return;
        if (snapX)
            canvas->handleVerticalSnappedAtX(x, 0, 0, nullptr);
        else
            canvas->removeVerticalSnapLine();
        if (snapY)
            canvas->handleHorizontalSnappedAtY(y, 0, 0, nullptr);
        else
            canvas->removeHorizantalSnapLine();
    }

private:
    std::weak_ptr<PMPathView> canvas_;
};

} // namespace

std::shared_ptr<PMBezierAddHandler> PMPathView::bezierAddHandler() {
    if (!bezierAddHandler_)
        bezierAddHandler_ = std::make_shared<PMBezierAddHandler>();
    if (!penDelegate_)
        penDelegate_ = std::make_shared<PMPathViewPenDelegate>(self());
    bezierAddHandler_->setDelegate(penDelegate_);
    return bezierAddHandler_;
}

void PMPathView::handlePenPress(const ui::Event& event) {
    std::shared_ptr<PMBezierAddHandler> handler = bezierAddHandler();
    if (handler->addingCurveLineMode())
        handler->handleMouseDownWithEvent(event);
    else
        handler->startHandlingAddBezierInView(self(), undoManager_, scale_, event);
}

std::optional<cg::BezierPath> PMPathView::finishPenPath() {
    if (!bezierAddHandler_)
        return std::nullopt;
    bezierAddHandler_->endHandleBezier();
    std::optional<cg::BezierPath> path = bezierAddHandler_->takeFinishedPath();
    // A lone start point, or a path closed on it at once, has nothing to show or to select: it
    // makes no layer.
    if (!path || path->elementCount() < 2)
        return std::nullopt;
    cg::Point first[3];
    path->elementAtIndex(0, first);
    for (int i = 1; i < path->elementCount(); ++i) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path->elementAtIndex(i, q);
        const int count = kind == cg::BezierPathElement::CurveTo ? 3 : kind == cg::BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < count; ++k)
            if (!(q[k] == first[0]))
                return path;
    }
    return std::nullopt;
}

void PMPathView::drawBezierAddHandler(cg::GraphicsContext& context, cg::Rect bounds) const {
    if (bezierAddHandler_)
        bezierAddHandler_->drawBezierAddHandlerInContext(context, bounds);
}
