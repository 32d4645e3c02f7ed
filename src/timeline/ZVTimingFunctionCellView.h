#pragma once
// ZVTimingFunctionCellView: the tall row the panel opens under a key-path row to show the
// timing curve of that row's attribute over its span. It draws the bars of the base cell
// without handles, a grey box over the span and, for a system timing function, the curve
// from the lower-left to the upper-right corner of the box inset by the top margin. A left
// press does nothing; a right press behaves as on any row.
#include "timeline/ZVAnimSliderCell.h"

#include <QColor>

namespace cg {
class BezierPath;
}
class ZVEasingFunction;

// The timing row's delegate: it hears only what every row cell's delegate hears.
using ZVTimingFunctionCellDelegate = ZVAnimSliderCellDelegate;

class ZVTimingFunctionCellView : public ZVAnimSliderCell {
    NS_DECLARE_CLASS(ZVTimingFunctionCellView)
public:
    // A timing row tracks no pointer.
    bool tracksMouse() const override { return false; }
    static inline const QString kIdentifier = QStringLiteral("timingCell");

    ZVTimingFunctionCellView();
    ~ZVTimingFunctionCellView() override;
    static std::shared_ptr<ZVTimingFunctionCellView> make(const QString& identifier = kIdentifier);

    const QColor& backgroundColor() const { return backgroundColor_; }
    double topMargin() const { return topMargin_; }
    // The curve's box: the span of the first attribute, inset by the top margin above and below.
    cg::Rect canvasRect() const;
    cg::Point viewPointFromTimingFunctionPoint(cg::Point p) const;
    // The curve for a system timing function in `rect` (y down: progress 0 at the bottom); null
    // otherwise.
    std::shared_ptr<cg::BezierPath> pathForEasingFunction(const ZVEasingFunction* easing, const cg::Rect& rect) const;

    void drawRect(QPainter& painter, const cg::Rect& dirty) override;
    bool mouseDown(const ui::Event& event) override;

protected:
    void drawKeyframeHandle(QPainter&, std::int64_t, const ZVKeyFrameAttribute&, bool) override {}

private:
    QColor backgroundColor_;
    double topMargin_ = 20;
};
