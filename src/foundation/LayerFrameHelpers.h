#pragma once
// Frame lines of live layers (left, centre, right, bottom, middle, top, width, height), a
// sublayer by name, a frame in the coordinates of the top of the tree, placement of a layer so
// that one of its lines meets a line of another layer, and the nine reference points of a
// layer. Lines are named by the constraint codes 0 min x, 1 mid x, 2 max x, 3 min y, 4 mid y,
// 5 max y; placements answer a value for `position` (the anchor taken at the centre).
#include "foundation/PMRectAttribute.h"
#include "platform/ca/Layer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

double minX(const ca::Layer& layer);
double minY(const ca::Layer& layer);
double maxX(const ca::Layer& layer);
double maxY(const ca::Layer& layer);
double midX(const ca::Layer& layer);
double midY(const ca::Layer& layer);
double width(const ca::Layer& layer);
double height(const ca::Layer& layer);

// The first direct sublayer with the name; null when none.
std::shared_ptr<ca::Layer> sublayerNamed(const ca::Layer& layer, const QString& name);
// The frame converted into the top-most ancestor's coordinates; the zero rectangle without a
// superlayer.
cg::Rect frameInRootLayer(const ca::Layer& layer);

// The centre that puts line `a` of a box of size `own` on line `b` of a box of size `other`
// centred at `otherCentre`; `current` gives the coordinate of the other axis. nullopt when the
// two lines are not on the same axis.
std::optional<cg::Point> alignedCentre(int a, int b, cg::Point current, cg::Size own, cg::Point otherCentre,
                                       cg::Size other);

// The position that puts line a of the layer on line b of `other`; the zero point for lines
// on different axes. The offset is added along the lines' axis.
cg::Point positionWithAttribute(const ca::Layer& layer, int a, const ca::Layer& other, int b, double offset = 0);
cg::Point positionWithAttributeRelativeToSuperlayer(const ca::Layer& layer, int a, int b, double offset = 0);
// Rect attribute 9 (lower left) or 12 (lower right): the x of the matching vertical edges with
// dx and the y of the upper lines with dy; other attributes answer the current position.
cg::Point positionWithRectAttribute(const ca::Layer& layer, PMRectAttribute r, const ca::Layer& other,
                                    double dx = 0, double dy = 0);
// Each rect attribute read as an x code (bit 1 → 0, 2 → 1, 4 → 2) and a y code (bit 8 → 5,
// 16 → 4, 32 → 3); an axis r2 does not name keeps the current coordinate.
cg::Point positionWithAttributeRelativeToLayer(const ca::Layer& layer, PMRectAttribute r1, const ca::Layer& other,
                                               PMRectAttribute r2, double dx = 0, double dy = 0);
void setPositionWithAttributeRelativeToLayer(ca::Layer& layer, PMRectAttribute r1, const ca::Layer& other,
                                             PMRectAttribute r2, double dx = 0, double dy = 0);
int rectAttributeXCode(PMRectAttribute r);
int rectAttributeYCode(PMRectAttribute r);

// The point of the frame for one of the nine two-axis attributes.
cg::Point pointWithRectAttribute(const ca::Layer& layer, PMRectAttribute r);
// Calls the block for the nine points in the order x 1, 2, 4 each with y 8, 16, 32; stops after
// the call that sets `stop`.
void enumerateRectPoint(const ca::Layer& layer,
                        const std::function<void(PMRectAttribute x, PMRectAttribute y, bool& stop, cg::Point p)>& block);
