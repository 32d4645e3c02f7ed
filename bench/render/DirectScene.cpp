/*
 * Turns each shape of a scene into ready outlines and brushes once, then for a given frame adds
 * them to a display list with that frame's transform and opacity. The constructor does the path
 * and stroke work, so build only evaluates tracks and fills in items. The prepared entries match
 * the scene's shapes by index, and the scene is held by reference: it must outlive this object and
 * keep its shape list unchanged.
 */
#include "DirectScene.h"

#include <QLinearGradient>
#include <QPainterPathStroker>

namespace bench {

// Rectangles and ellipses are centred on the origin, so build can rotate and scale them about
// their middle before moving them.
QPainterPath outlineOf(const SceneShape& s)
{
    QPainterPath path;
    const QRectF box(-s.width / 2, -s.height / 2, s.width, s.height);
    switch (s.kind) {
    case SceneShape::Kind::Rect:
        if (s.corner > 0) {
            path.addRoundedRect(box, s.corner, s.corner);
        } else {
            path.addRect(box);
        }
        break;
    case SceneShape::Kind::Ellipse:
        path.addEllipse(box);
        break;
    case SceneShape::Kind::Star: {
        const auto points = s.starPoints();
        path.moveTo(points[0][0], points[0][1]);
        for (size_t i = 1; i < points.size(); ++i) {
            path.lineTo(points[i][0], points[i][1]);
        }
        path.closeSubpath();
        break;
    }
    }
    return path;
}

DirectScene::DirectScene(const Scene& scene) : scene_(scene)
{
    for (const SceneShape& s : scene.shapes) {
        Prepared p;
        const QPainterPath outline = outlineOf(s);
        p.fill = std::make_shared<QPainterPath>(outline);
        if (s.gradient) {
            // Runs corner to corner in the shape's own coordinates, so it turns and scales with
            // the shape.
            QLinearGradient g(-s.width / 2, -s.height / 2, s.width / 2, s.height / 2);
            g.setColorAt(0, s.fill);
            g.setColorAt(1, s.fill2);
            p.brush = QBrush(g);
        } else {
            p.brush = QBrush(s.fill);
        }
        if (s.stroke) {
            QPainterPathStroker stroker;
            stroker.setWidth(s.strokeWidth);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            // The stroke becomes an outline to be filled, so build can add it like a fill, and its
            // width scales with the shape.
            p.stroke = std::make_shared<QPainterPath>(stroker.createStroke(outline));
            p.strokeBrush = QBrush(s.strokeColor);
        }
        prepared_.push_back(std::move(p));
    }
}

void DirectScene::build(double frame, ca::render::RenderList& list) const
{
    const QRect canvas(0, 0, scene_.width, scene_.height);
    for (size_t i = 0; i < scene_.shapes.size(); ++i) {
        const SceneShape& s = scene_.shapes[i];
        const Prepared& p = prepared_[i];
        const auto position = s.position.valueAt(frame);
        const double scale = s.scale.valueAt(frame)[0] / 100;
        // Each QTransform call applies before the earlier ones: a point is scaled, then rotated,
        // then moved. A track value of 150 gives a scale of 1.5.
        QTransform t;
        t.translate(position[0], position[1]);
        t.rotate(s.rotation.valueAt(frame)[0]);
        t.scale(scale, scale);
        ca::render::RenderItem item;
        item.transform = t;
        item.opacity = s.opacity.valueAt(frame)[0] / 100;
        const QRectF local = (p.stroke ? p.stroke : p.fill)->boundingRect();
        // The stroke's bounds, when there is one, serve both items. One pixel is added on each
        // side: edges at 50 and 150 become 49 and 151. The result is then cut to the canvas.
        item.deviceBounds = t.mapRect(local).toAlignedRect().adjusted(-1, -1, 1, 1) & canvas;
        item.path = p.fill;
        item.brush = p.brush;
        list.add(item);
        if (p.stroke) {
            item.path = p.stroke;
            item.brush = p.strokeBrush;
            list.add(item);
        }
    }
}

} // namespace bench
