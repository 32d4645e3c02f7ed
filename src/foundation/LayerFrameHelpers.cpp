/*
 * Reads the edges, centres and sizes of layers and computes positions that make a line of one
 * layer meet a line of another. The placement functions all end in positionWithAttribute, which
 * brings the other layer's centre into the target's coordinate space and lets alignedCentre do the
 * arithmetic on one axis. Callers that need both axes call it once per axis and take only that
 * axis's coordinate from each answer. Rect attributes are first translated into the line codes 0
 * to 5. Only setPositionWithAttributeRelativeToLayer changes a layer; the rest only compute.
 */
#include "foundation/LayerFrameHelpers.h"

#include "platform/cg/Geometry.h"

namespace {

// Positions are expressed in the superlayer's space, so a centre from another branch of the tree
// must be converted before it can be compared.
cg::Point centreInSuperlayerOf(const ca::Layer& target, const ca::Layer& other) {
    const cg::Point c{midX(other), midY(other)};
    auto from = other.superlayer();
    auto into = target.superlayer();
    if (from == into)
        return c;
    if (into)
        return into->convertPoint(c, from.get());
    // Here target has no superlayer, and since the two differ, `from` cannot be null.
    return from->convertPointToLayer(c, nullptr);
}

} // namespace

double minX(const ca::Layer& layer) { return layer.frame().origin.x; }
double minY(const ca::Layer& layer) { return layer.frame().origin.y; }
double maxX(const ca::Layer& layer) { return cg::rectGetMaxX(layer.frame()); }
double maxY(const ca::Layer& layer) { return cg::rectGetMaxY(layer.frame()); }
// The centre lines and sizes use the bounds while maxX and maxY use the frame, so they agree only
// while both have the same size.
double midX(const ca::Layer& layer) { return layer.frame().origin.x + layer.bounds().size.width * 0.5; }
double midY(const ca::Layer& layer) { return layer.frame().origin.y + layer.bounds().size.height * 0.5; }
double width(const ca::Layer& layer) { return layer.bounds().size.width; }
double height(const ca::Layer& layer) { return layer.bounds().size.height; }

std::shared_ptr<ca::Layer> sublayerNamed(const ca::Layer& layer, const QString& name) {
    for (const auto& sublayer : layer.sublayers()) {
        if (sublayer->name() == name)
            return sublayer;
    }
    return nullptr;
}

cg::Rect frameInRootLayer(const ca::Layer& layer) {
    auto superlayer = layer.superlayer();
    if (!superlayer)
        return cg::Rect{};
    // Climbs to the ancestor without a superlayer; the frame is given in the direct superlayer's
    // space, so that is the space to convert from.
    auto root = superlayer;
    while (auto up = root->superlayer())
        root = up;
    return root->convertRect(layer.frame(), superlayer.get());
}

std::optional<cg::Point> alignedCentre(int a, int b, cg::Point current, cg::Size own, cg::Point otherCentre,
                                       cg::Size other) {
    // Codes 0, 1 and 2 give factors -1, 0 and 1 on half the extent. With a = 0, b = 2, another box
    // centred at 100 with width 40 and an own width of 20, the line is at 120 and the centre
    // becomes 120 + 10 = 130, which puts the own left edge on 120.
    auto line = [](int code, double centre, double extent) { return centre + (code - 1) * extent / 2; };
    if (a >= 0 && a <= 2 && b >= 0 && b <= 2)
        return cg::Point{line(b, otherCentre.x, other.width) - (a - 1) * own.width / 2, current.y};
    if (a >= 3 && a <= 5 && b >= 3 && b <= 5)
        return cg::Point{current.x, line(b - 3, otherCentre.y, other.height) - (a - 4) * own.height / 2};
    return std::nullopt;
}

cg::Point positionWithAttribute(const ca::Layer& layer, int a, const ca::Layer& other, int b, double offset) {
    const auto centre = alignedCentre(a, b, layer.position(), layer.bounds().size, centreInSuperlayerOf(layer, other),
                                      other.bounds().size);
    // Lines on different axes leave the zero point, and the offset is then not applied either.
    cg::Point p = centre.value_or(cg::Point{});
    if (a >= 0 && a <= 2 && b >= 0 && b <= 2)
        p.x += offset;
    else if (a >= 3 && a <= 5 && b >= 3 && b <= 5)
        p.y += offset;
    return p;
}

cg::Point positionWithAttributeRelativeToSuperlayer(const ca::Layer& layer, int a, int b, double offset) {
    auto superlayer = layer.superlayer();
    if (!superlayer)
        return cg::Point{};
    return positionWithAttribute(layer, a, *superlayer, b, offset);
}

cg::Point positionWithRectAttribute(const ca::Layer& layer, PMRectAttribute r, const ca::Layer& other, double dx,
                                    double dy) {
    int xCode = -1;
    if (r == PMRectAttributeLowerLeft)
        xCode = 0;
    else if (r == PMRectAttributeLowerRight)
        xCode = 2;
    else
        return layer.position();
    // Each call changes a single axis, so x comes from the first result and y from the second.
    return cg::Point{positionWithAttribute(layer, xCode, other, xCode, dx).x,
                     positionWithAttribute(layer, 5, other, 5, dy).y};
}

int rectAttributeXCode(PMRectAttribute r) {
    if (r & PMRectAttributeMinX)
        return 0;
    if (r & PMRectAttributeMidX)
        return 1;
    if (r & PMRectAttributeMaxX)
        return 2;
    return -1;
}

int rectAttributeYCode(PMRectAttribute r) {
    // The lower edge bit meets the upper line code: these placements read y the other way
    // round from the constraint mapping, as the layouts that use them expect.
    if (r & PMRectAttributeMinY)
        return 5;
    if (r & PMRectAttributeMidY)
        return 4;
    if (r & PMRectAttributeMaxY)
        return 3;
    return -1;
}

cg::Point positionWithAttributeRelativeToLayer(const ca::Layer& layer, PMRectAttribute r1, const ca::Layer& other,
                                               PMRectAttribute r2, double dx, double dy) {
    // r2 decides which axes move. For such an axis r1 has to name a line too, because its code
    // would otherwise be -1 and the coordinate taken from the zero point.
    cg::Point p = layer.position();
    if (rectAttributeXCode(r2) >= 0)
        p.x = positionWithAttribute(layer, rectAttributeXCode(r1), other, rectAttributeXCode(r2), dx).x;
    if (rectAttributeYCode(r2) >= 0)
        p.y = positionWithAttribute(layer, rectAttributeYCode(r1), other, rectAttributeYCode(r2), dy).y;
    return p;
}

void setPositionWithAttributeRelativeToLayer(ca::Layer& layer, PMRectAttribute r1, const ca::Layer& other,
                                             PMRectAttribute r2, double dx, double dy) {
    layer.setPosition(positionWithAttributeRelativeToLayer(layer, r1, other, r2, dx, dy));
}

cg::Point pointWithRectAttribute(const ca::Layer& layer, PMRectAttribute r) {
    return ZTRectPointForAttribute(r, layer.frame());
}

void enumerateRectPoint(const ca::Layer& layer,
                        const std::function<void(PMRectAttribute, PMRectAttribute, bool&, cg::Point)>& block) {
    for (PMRectAttribute x : {PMRectAttributeMinX, PMRectAttributeMidX, PMRectAttributeMaxX}) {
        for (PMRectAttribute y : {PMRectAttributeMinY, PMRectAttributeMidY, PMRectAttributeMaxY}) {
            bool stop = false;
            // The x and y bits are disjoint, so adding them combines them: 2 + 16 = 18 is the
            // middle of both axes.
            block(x, y, stop, pointWithRectAttribute(layer, x + y));
            if (stop)
                return;
        }
    }
}
