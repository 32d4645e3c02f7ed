#pragma once
// ZVGroupAnimSliderCell: the timeline table's cell of a layer header row and of the "All"
// row. Its span runs from the attribute's start to its end with repeats; a layer header row
// draws nothing (the span is still there to press and drag), the "All" row draws the span as
// a bracket — a tick at each end joined by a line — and outlines it while it is selected.
#include "timeline/ZVAnimSliderCell.h"

#include <QColor>

#include <cstdint>

namespace cg {
class BezierPath;
}

enum ZVGroupAnimSliderType : std::int32_t {
    ZVGroupAnimSliderTypeLayer = 0,
    ZVGroupAnimSliderTypeAll = 1,
};

class ZVGroupAnimSliderCell : public ZVAnimSliderCell {
    NS_DECLARE_CLASS(ZVGroupAnimSliderCell)
public:
    static inline const QString kIdentifier = QStringLiteral("groupSliderCell");

    ZVGroupAnimSliderCell();
    ~ZVGroupAnimSliderCell() override;
    static std::shared_ptr<ZVGroupAnimSliderCell> make(const QString& identifier = kIdentifier);

    ZVGroupAnimSliderType groupAnimSliderType() const { return groupAnimSliderType_; }
    void setGroupAnimSliderType(ZVGroupAnimSliderType type);
    const QColor& strokeColor() const { return strokeColor_; }
    double lineWidth() const { return lineWidth_; }

    cg::Rect rectForKeyframeAttribute(const ZVKeyFrameAttribute& attribute) const override;
    // The bracket of the first attribute's span: in the cell's coordinates, or from the span's
    // origin for the highlight layer. Null for a span without a finite width.
    std::shared_ptr<cg::BezierPath> shapePathForLayer(bool forLayer) const;
    std::shared_ptr<ca::ShapeLayer> spanHighlightLayer();
    void updateHighlightAttribute() override;
    void drawRect(QPainter& painter, const cg::Rect& dirty) override;
    bool rightMouseDown(const ui::Event& event) override;

private:
    ZVGroupAnimSliderType groupAnimSliderType_ = ZVGroupAnimSliderTypeLayer;
    QColor strokeColor_;
    double lineWidth_ = 2;
    std::shared_ptr<ca::ShapeLayer> spanHighlightLayer_;
};
