// Fuzzes the SVG export: scene layers made from the bytes (rectangles, ovals, arcs, open and
// closed paths with curves, text of any alignment, wrapped or not, with names and texts of
// reserved, control and non-BMP characters; borders, dashes, joins, gradients, opacities;
// rotations, hidden layers, sublayers nested to some depth, masks opaque, partial, bordered or
// inverted, and odd numbers: NaN, infinities, huge values), some of them moved, turned or
// scaled by an animation at the clock's time, written under the preview's root and under a
// root the bytes choose. Must hold: the text is well-formed XML with one svg root, every id is
// an XML name given once, no number is written as nan or inf, every clip, mask and gradient a
// shape refers to is defined, and, for a document of plain shapes (no text, no turn, nothing
// written through a matrix), every point written lies inside the preview's view box. The SVG
// reader then reads the text without crashing.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "document/SVGWriter.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/cg/Gradient.h"
#include "platform/svg/SVGReader.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;

const cg::Rect kReference{0, 0, 800, 600};

// What the generated scene holds that the view-box check cannot follow.
struct Scene {
    std::vector<std::shared_ptr<ZVPathGroup>> roots;
    bool plain = true;  // finite shapes only, no text, turn, hidden layer or matrix
};

double coordinate(Bytes& in, Scene& scene) {
    if (in.byte() < 8) {
        scene.plain = false;
        return in.oddNumber();
    }
    return double(in.below(6000)) / 10.0 - 50;
}

cg::BezierPath outline(Bytes& in, Scene& scene, cg::Rect r) {
    switch (in.byte() % 5) {
    case 0: return cg::BezierPath::bezierPathWithRect(r);
    case 1:
        scene.plain = false;
        return cg::BezierPath::bezierPathWithOvalInRect(r);
    default: {
        cg::BezierPath p;
        p.moveToPoint(r.origin);
        const int n = 1 + int(in.below(12));
        for (int i = 0; i < n && !in.empty(); ++i) {
            const cg::Point to{coordinate(in, scene), coordinate(in, scene)};
            if (in.byte() % 3 == 0) {
                // Control points may lie outside the bounds the view box is taken from.
                scene.plain = false;
                p.curveToPoint(to, {coordinate(in, scene), coordinate(in, scene)}, {coordinate(in, scene), coordinate(in, scene)});
            } else {
                p.lineToPoint(to);
            }
        }
        if (in.byte() % 2)
            p.closePath();
        return p;
    }
    }
}

std::shared_ptr<ZVPathGroup> shapeFrom(Bytes& in, Scene& scene, int depth);

void style(Bytes& in, Scene& scene, ZVPathGroup& layer) {
    layer.setNameWithoutNotification(in.text(8));
    layer.setFillColor(cg::Color::colorWithSRGBRed(in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0, in.byte() % 3 ? 1.0 : in.byte() / 255.0));
    layer.setBorderColor(cg::Color::colorWithSRGBRed(in.byte() / 255.0, 0.5, 0.25, in.byte() % 4 ? 1.0 : 0.0));
    layer.setBorderWidth(in.below(5));
    layer.setLineJoinStyle(in.below(3));
    layer.setLineCapStyle(in.below(3));
    layer.setMiterLimit(1 + in.below(12));
    layer.setFillColorOpacity(in.byte() % 4 ? 1.0 : in.byte() / 255.0);
    if (in.byte() % 8 == 0) {
        layer.setLineDash(1 + in.below(8));
        layer.setLineGap(in.below(8));
        layer.setLineDashArray(std::vector<double>{layer.lineDash(), layer.lineGap(), double(in.below(5))});
    }
    if (in.byte() % 8 == 0) {
        layer.setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithSRGBRed(1, 1, 1, 1),
                                                         cg::Color::colorWithSRGBRed(0, 0, 1, in.byte() / 255.0)));
        layer.setFillColorType(1);
        layer.setGradientType(in.below(2));
    }
    if (in.byte() % 10 == 0) {
        scene.plain = false;
        layer._setRotation(in.byte() % 2 ? double(in.below(720)) - 360 : in.oddNumber());
    }
    if (in.byte() % 16 == 0) {
        scene.plain = false;
        layer.setHidden(true);
    }
}

std::shared_ptr<ZVPathGroup> textFrom(Bytes& in, Scene& scene) {
    scene.plain = false;
    const cg::Rect box{coordinate(in, scene), coordinate(in, scene), 1.0 + in.below(300), 1.0 + in.below(200)};
    auto text = ZVPathGroup::pathTextWithText(in.text(40), box, kReference);
    text->setTextAlignment(in.below(6));
    text->setWrapped(in.byte() % 2);
    text->setFontSize(in.byte() % 8 == 0 ? in.oddNumber() : 4 + in.below(40));
    if (in.byte() % 2)
        text->setFontFamilyName(in.byte() % 2 ? QStringLiteral("DejaVu Sans") : in.text(6));
    return text;
}

std::shared_ptr<ZVPathGroup> shapeFrom(Bytes& in, Scene& scene, int depth) {
    if (in.byte() % 6 == 0)
        return textFrom(in, scene);
    const cg::Rect r{coordinate(in, scene), coordinate(in, scene), 1.0 + in.below(200), 1.0 + in.below(200)};
    auto layer = ZVPathGroup::pathWithBezierPath(outline(in, scene, r), kReference);
    style(in, scene, *layer);
    if (in.byte() % 7 == 0) {
        scene.plain = false;
        layer->setStartCircleAngle(in.below(360));
    }
    const int children = depth < 4 ? int(in.below(4)) : 0;
    for (int i = 0; i < children && !in.empty(); ++i) {
        auto child = shapeFrom(in, scene, depth + 1);
        // A mask sublayer: opaque, partial, bordered or inverted.
        if (in.byte() % 4 == 0 && child->layerType() == ZVLayerKindShape) {
            child->storeLayerType(ZVLayerKindMask);
            if (in.byte() % 3 == 0) {
                // Its clip is its layer's box around it, three times as large.
                scene.plain = false;
                child->setInvertMask(true);
            }
        }
        layer->addChild(child);
    }
    return layer;
}

// Fits every live layer of the tree to its model, as the canvas does.
void fit(const std::shared_ptr<ZVPathGroup>& layer) {
    layer->updateLayerPath();
    for (const auto& child : layer->childLayers())
        fit(child);
}

// An animation of the live layer at the clock's time: a move, or (not plain) a turn or a scale.
void animate(Bytes& in, Scene& scene, ZVPathGroup& layer) {
    const std::shared_ptr<ca::Layer> live = layer.layer();
    if (!live)
        return;
    QString key = QStringLiteral("position");
    ns::Value from(live->position()), to(cg::Point{coordinate(in, scene), coordinate(in, scene)});
    switch (in.byte() % 4) {
    case 0:
        scene.plain = false;
        key = QStringLiteral("transform.rotation.z");
        from = ns::Value(0.0);
        to = ns::Value(double(in.below(700)) / 100.0);
        break;
    case 1:
        scene.plain = false;
        key = QStringLiteral("transform.scale");
        from = ns::Value(1.0);
        to = ns::Value(double(in.below(400)) / 100.0);
        break;
    default: break;
    }
    auto animation = ca::BasicAnimation::animationWithKeyPath(key);
    animation->setFromValue(from);
    animation->setToValue(to);
    animation->setDuration(2);
    animation->setFillMode(QStringLiteral("both"));
    animation->setBeginTime(ca::MediaClock::now() - double(in.below(200)) / 100.0);
    live->addAnimation(animation, QStringLiteral("fuzz"));
}

QSet<QString> referencesIn(const QString& svg) {
    QSet<QString> out;
    static const QRegularExpression url(QStringLiteral("url\\(#([^)]*)\\)"));
    for (auto it = url.globalMatch(svg); it.hasNext();)
        out.insert(it.next().captured(1));
    return out;
}

void check(const QString& svg, const Scene& scene, cg::Rect root) {
    QXmlStreamReader reader(svg);
    QSet<QString> ids;
    int roots = 0, depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            roots += depth == 0;
            ++depth;
            const QString id = reader.attributes().value(QStringLiteral("id")).toString();
            if (!id.isEmpty()) {
                require(ZVPathGroupSVG::isXMLName(id), "ids are XML names");
                require(!ids.contains(id), "each id once");
                ids.insert(id);
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    require(!reader.hasError(), "well-formed");
    require(roots == 1, "one root element");
    // (No name or text the scene is made with holds the letters n, i or f.)
    require(!svg.contains(QStringLiteral("nan")) && !svg.contains(QStringLiteral("inf")), "numbers are finite");
    for (const QString& used : referencesIn(svg))
        require(ids.contains(used), "every reference is defined");
    if (!scene.plain || svg.contains(QStringLiteral("matrix(")) || !cg::rectIsFinite(root) || cg::rectIsZero(root))
        return;
    // Plain shapes: every point written lies in the view box (numbers are written to 2 places).
    static const QRegularExpression pair(QStringLiteral("(-?[0-9.]+),(-?[0-9.]+) "));
    for (auto it = pair.globalMatch(svg); it.hasNext();) {
        const auto m = it.next();
        const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
        require(x >= -0.01 && y >= -0.01 && x <= root.size.width + 0.01 && y <= root.size.height + 0.01,
                "written inside the view box");
    }
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Scene scene;
    const int count = 1 + int(in.below(6));
    for (int i = 0; i < count && !in.empty(); ++i)
        scene.roots.push_back(shapeFrom(in, scene, 0));
    for (const auto& root : scene.roots)
        fit(root);
    for (const auto& root : scene.roots) {
        if (in.byte() % 3 == 0)
            animate(in, scene, *root);
        for (const auto& child : root->childLayers())
            if (in.byte() % 4 == 0)
                animate(in, scene, *child);
    }
    const cg::Rect preview = SVGWriter::documentBoundsOfLayers(scene.roots);
    SVGWriter writer;
    const QString svg = writer.svgStringFromPathGroups(scene.roots, preview);
    check(svg, scene, preview);
    const cg::Rect chosen{coordinate(in, scene), coordinate(in, scene), coordinate(in, scene), coordinate(in, scene)};
    Scene unchecked = scene;
    unchecked.plain = false;
    const QString other = writer.svgStringFromPathGroups(scene.roots, chosen);
    check(other, unchecked, chosen);
    (void)svg::SVGReader::readData(svg.toUtf8());
    return 0;
}
