#pragma once
// Frame lines of widgets, frames in window coordinates, placement of a widget so that one of
// its lines meets a line of another widget, alignment of a rectangle to a widget's frame, and
// distances from a widget's edges to its children. Everything is in the widgets' own
// (y-down) coordinates; lines are the codes 0 min x, 1 mid x, 2 max x, 3 min y, 4 mid y, 5 max y.
#include "foundation/PMRectAttribute.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

double minX(const QWidget& view);
double minY(const QWidget& view);
double maxX(const QWidget& view);
double maxY(const QWidget& view);
double midX(const QWidget& view);
double midY(const QWidget& view);
double width(const QWidget& view);
double height(const QWidget& view);

// The frame in the window's coordinates; the zero rectangle for a widget without a parent.
QRectF frameInRootView(const QWidget& view);

// The frame origin that puts line a of the view on line b of `other`; the other axis, and
// both axes for lines on different axes, keep the view's own origin. The offset is added along
// the lines' axis.
QPointF positionWithAttribute(const QWidget& view, int a, const QWidget& other, int b, double offset = 0);
QPointF positionWithAttributeRelativeToSuperView(const QWidget& view, int a, int b, double offset = 0);

// Placement by rect attributes: each attribute is read as an x line (bit 1 → 0, 2 → 1, 4 → 2)
// and a y line (bit 8 → 5, 16 → 4, 32 → 3), as the layer placements read them. An axis that r2
// does not name keeps the view's own origin coordinate; otherwise it is the line placement of
// r1's line on r2's line with dx or dy.
QPointF positionWithAttributeRelativeToView(const QWidget& view, PMRectAttribute r1, const QWidget& other,
                                            PMRectAttribute r2, double dx = 0, double dy = 0);
// Moves the view to that origin, its size unchanged.
void setPositionWithAttributeRelativeToView(QWidget& view, PMRectAttribute r1, const QWidget& other,
                                            PMRectAttribute r2, double dx = 0, double dy = 0);
// The placement with r for both attributes, the offset applied towards the inside of `other`
// on each axis r names: +dx from a left line, -dx from a right line, none from a middle line;
// in y likewise away from whichever edge line r's y bit selects.
QPointF positionWithAttributeInsideOffset(const QWidget& view, PMRectAttribute r, const QWidget& other,
                                          QPointF offset);
void setPositionWithAttributeInsideOffset(QWidget& view, PMRectAttribute r, const QWidget& other, QPointF offset);

// The rectangle moved on one axis against the view's frame: edge a (1 min x, 4 max x,
// 8 min y, 32 max y) onto frame edge f of the same axis; other combinations answer r unchanged.
QRectF alignRect(const QWidget& view, const QRectF& r, PMRectAttribute a, PMRectAttribute f);

// |line a of the child − line b of the view's own rectangle|; 2^63 when a and b are not on
// the same axis or a is not a line code.
double distanceOfSubview(const QWidget& view, const QWidget& subview, int a, int b);
// The child widget with the smallest distance for (a, a); ties keep the earlier one; null
// without children.
QWidget* nearestSubviewWithAttribute(const QWidget& view, int a);
