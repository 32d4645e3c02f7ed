// The SVG text of scene layers: the document frame, the element and attribute tables with
// golden texts, escaping and ids that keep every name and text, the checks of xmllint against
// the SVG 1.1 DTD, Qt Svg's drawing against our renderer's, and the atomic UTF-8 save.
#include "canvas/KMPathView.h"
#include "document/SVGWriter.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Gradient.h"
#include "platform/svg/SVGReader.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"
#include "support/ExternalTool.h"
#include "support/ImagePsnr.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <optional>

namespace {

const QString kSvgDtd = QStringLiteral("/usr/share/xml/w3c-sgml-lib/schema/dtd/REC-SVG11-20110816/svg11.dtd");

std::shared_ptr<ZVPathGroup> svgShape(const cg::BezierPath& path, const QString& name) {
    auto layer = ZVPathGroup::pathWithBezierPath(path, {0, 0, 400, 300});
    layer->setNameWithoutNotification(name);
    layer->setBorderWidth(1);
    layer->setMiterLimit(4);
    layer->setFillColor(cg::Color::colorWithSRGBRed(1, 1, 1));
    layer->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0));
    return layer;
}

std::shared_ptr<ZVPathGroup> svgRect(cg::Rect r, const QString& name) {
    auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>(r, {0, 0, 400, 300});
    layer->setNameWithoutNotification(name);
    layer->setBorderWidth(1);
    layer->setMiterLimit(4);
    layer->setFillColor(cg::Color::colorWithSRGBRed(1, 1, 1));
    layer->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0));
    return layer;
}

// A text layer in a box of 90 x 60 at the top-left corner of a root of 100 x 100.
std::shared_ptr<ZVPathGroup> svgText(const QString& text, PMTextAlignment alignment, bool wrapped) {
    auto layer = ZVPathGroup::pathTextWithText(text, {0, 40, 90, 60}, {0, 0, 400, 300});
    layer->setFontFamilyName(QStringLiteral("DejaVu Sans"));
    layer->setFontSize(12);
    layer->setTextAlignment(alignment);
    layer->setWrapped(wrapped);
    layer->updateLayerPath();
    return layer;
}

QString svgOf(const std::vector<std::shared_ptr<ZVPathGroup>>& layers, cg::Rect root) {
    SVGWriter writer;
    return writer.svgStringFromPathGroups(layers, root);
}

// The element lines of a document (between the empty lines).
QString svgBody(const QString& text) {
    const int start = text.indexOf(QStringLiteral(">\n\n")) + 3;
    const int end = text.lastIndexOf(QStringLiteral("\n\n</svg>"));
    return text.mid(start, end - start);
}

// Every element's attributes as the parser reads them (values unescaped), and its text.
struct SvgElement {
    QString name;
    std::map<QString, QString> attributes;
    QString text;
    QString allText;  // its own text and its descendants', in order
    std::optional<std::size_t> parent;  // the index of the element it is in
};

std::vector<SvgElement> svgParse(const QString& text, QString* error) {
    std::vector<SvgElement> out;
    std::vector<std::size_t> open;
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            SvgElement e;
            e.name = reader.name().toString();
            for (const auto& a : reader.attributes())
                e.attributes[a.qualifiedName().toString()] = a.value().toString();
            if (!open.empty())
                e.parent = open.back();
            open.push_back(out.size());
            out.push_back(e);
        } else if (reader.isEndElement()) {
            open.pop_back();
        } else if (reader.isCharacters() && !open.empty()) {
            out[open.back()].text += reader.text().toString();
            for (std::size_t at : open)
                out[at].allText += reader.text().toString();
        }
    }
    if (reader.hasError() && error)
        *error = reader.errorString();
    return out;
}

TEST(SVGWriterTest, ARectangleAtTheRootsCornerHasExactlyTheGoldenText) {
    auto box = svgRect({10, 10, 50, 20}, QStringLiteral("box"));
    const QString text = svgOf({box}, {10, 10, 50, 20});
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<svg width=\"50px\" height=\"20px\" viewBox=\"0 0 50 20\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:kelvane=\"https://kelvane.org/xmlns/scene/1.0\">\n"
        "\n"
        "<rect id=\"box\" stroke=\"#000000\" fill=\"#FFFFFF\" x=\"0\" y=\"0\" width=\"50\" height=\"20\"></rect>\n"
        "\n"
        "</svg>");
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

TEST(SVGWriterTest, SizeTextRoundsTheRootAndAnEmptyListIsOnlyTheFrame) {
    const QString text = svgOf({}, {0, 0, 200.4, 99.6});
    EXPECT_TRUE(text.contains(QStringLiteral("width=\"200px\" height=\"100px\" viewBox=\"0 0 200 100\""))) << qPrintable(text);
    EXPECT_TRUE(text.endsWith(QStringLiteral(">\n\n\n</svg>"))) << qPrintable(text);
}

// The element and its attributes as written, one case per row of the tables.
TEST(SVGWriterTest, ElementAndAttributeTable) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<ZVPathGroup>()> make;
        const char* body;
    };
    const cg::Rect root{0, 0, 100, 100};
    const std::vector<Case> cases = {
        {"a rounded rectangle's corner radius adds rx after height",
         [] {
             auto l = PMPathGroup::pathRoundRectWithFrame<ZVPathGroup>({0, 60, 40, 40}, 4, {0, 0, 400, 300});
             l->setNameWithoutNotification(QStringLiteral("r"));
             l->setBorderWidth(1);
             l->setMiterLimit(4);
             l->setFillColor(cg::Color::colorWithSRGBRed(1, 1, 1));
             l->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0));
             return l;
         },
         "<rect id=\"r\" stroke=\"#000000\" fill=\"#FFFFFF\" x=\"0\" y=\"0\" width=\"40\" height=\"40\" rx=\"4\"></rect>"},
        {"a plain rectangle keeps a corner radius it does not draw: no rx",
         [] {
             auto l = svgRect({0, 60, 40, 40}, QStringLiteral("r"));
             l->setCornerRadius(4);
             return l;
         },
         "<rect id=\"r\" stroke=\"#000000\" fill=\"#FFFFFF\" x=\"0\" y=\"0\" width=\"40\" height=\"40\"></rect>"},
        {"circle of 30 x 30",
         [] { return PMPathGroup::pathCircleWithFrame<ZVPathGroup>({10, 60, 30, 30}, {0, 0, 400, 300}); },
         nullptr},
        {"dash array 5, 2.5 and 0.1",
         [] {
             auto l = svgRect({0, 60, 40, 40}, QStringLiteral("d"));
             l->setLineDash(5);
             l->setLineDashArray(std::vector<double>{5, 2.5, 0.1});
             return l;
         },
         "<rect id=\"d\" stroke=\"#000000\" fill=\"#FFFFFF\" stroke-dasharray=\"5,2.5,0.1000000015\" x=\"0\" y=\"0\" "
         "width=\"40\" height=\"40\"></rect>"},
        {"styles: width, caps, joins, even-odd, phase",
         [] {
             auto l = svgRect({0, 60, 40, 40}, QStringLiteral("s"));
             l->setBorderWidth(2.5);
             l->setLineCapStyle(1);
             l->setLineJoinStyle(2);
             l->setFillRule(1);
             l->setLineDash(3);
             l->setLineGap(1);
             l->setLinePhase(1.255);
             return l;
         },
         "<rect id=\"s\" stroke=\"#000000\" stroke-width=\"2.5\" stroke-linecap=\"round\" stroke-linejoin=\"bevel\" "
         "fill=\"#FFFFFF\" fill-rule=\"evenodd\" stroke-dasharray=\"3,1\" stroke-dashoffset=\"1.26\" x=\"0\" y=\"0\" "
         "width=\"40\" height=\"40\"></rect>"},
        {"a closed triangle is a polygon with no point for its close",
         [] {
             cg::BezierPath p;
             p.moveToPoint({0, 90});
             p.lineToPoint({20, 90});
             p.lineToPoint({10, 100});
             p.closePath();
             return svgShape(p, QStringLiteral("t"));
         },
         "<polygon id=\"t\" stroke=\"#000000\" fill=\"#FFFFFF\" points=\"0,10 20,10 10,0 \"></polygon>"},
        {"an open line is a polyline",
         [] {
             cg::BezierPath p;
             p.moveToPoint({0, 100});
             p.lineToPoint({30, 90});
             return svgShape(p, QStringLiteral("l"));
         },
         "<polyline id=\"l\" stroke=\"#000000\" fill=\"#FFFFFF\" points=\"0,0 30,10 \"></polyline>"},
        {"a square with one curved side is a path",
         [] {
             cg::BezierPath p;
             p.moveToPoint({0, 100});
             p.lineToPoint({10, 100});
             p.curveToPoint({0, 90}, {10, 95}, {5, 90});
             p.closePath();
             return svgShape(p, QStringLiteral("c"));
         },
         "<path id=\"c\" stroke=\"#000000\" fill=\"#FFFFFF\" d=\"M0,0 L10,0 C10,5  5,10  0,10 Z\"></path>"},
        {"layer opacity is opacity, colour alpha fill-opacity and a clear border none",
         [] {
             auto l = svgRect({0, 60, 40, 40}, QStringLiteral("o"));
             l->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 0.25));
             l->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0, 0));
             l->setFillColorOpacity(0.5);
             return l;
         },
         "<rect id=\"o\" stroke=\"none\" fill=\"#FF0000\" fill-opacity=\"0.25\" opacity=\"0.5\" x=\"0\" y=\"0\" "
         "width=\"40\" height=\"40\"></rect>"},
        // Texts: the first baseline one ascent of DejaVu Sans at 12 points below the box's top.
        {"a text of one line is one text element at its baseline",
         [] { return svgText(QStringLiteral("One line"), 0, false); },
         "<text x=\"0\" y=\"11.14\" font-family=\"DejaVu Sans\" font-size=\"12\" fill=\"#000000\">\n\nOne line</text>"},
        {"a text of two centred paragraphs is a group of a text element per line, the anchor on the group",
         [] { return svgText(QStringLiteral("Top & <b>\nEnds"), 1, false); },
         "<g text-anchor=\"middle\" font-family=\"DejaVu Sans\" font-size=\"12\" fill=\"#000000\">\n\n"
         "<text x=\"45\" y=\"11.14\">Top &amp; &lt;b&gt;</text>\n<text x=\"45\" y=\"25.14\">Ends</text></g>"},
        {"a justified text is a text element per word where its line spreads them",
         [] { return svgText(QStringLiteral("Spread out words here"), 3, true); },
         "<g font-family=\"DejaVu Sans\" font-size=\"12\" fill=\"#000000\">\n\n"
         "<text x=\"0\" y=\"11.14\">Spread</text> <text x=\"70.38\" y=\"11.14\">out</text> "
         "<text x=\"0\" y=\"25.14\">words</text> <text x=\"39.53\" y=\"25.14\">here</text></g>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString body = svgBody(svgOf({c.make()}, root));
        if (c.body)
            EXPECT_EQ(body.toStdString(), std::string(c.body));
    }
    // The circle: r is half the width, the centre in SVG coordinates.
    const QString circle = svgBody(svgOf({cases[2].make()}, root));
    EXPECT_TRUE(circle.startsWith(QStringLiteral("<circle "))) << qPrintable(circle);
    EXPECT_TRUE(circle.contains(QStringLiteral("cx=\"25\" cy=\"25\" r=\"15\""))) << qPrintable(circle);
    auto arc = PMPathGroup::pathCircleWithFrame<ZVPathGroup>({10, 60, 30, 30}, {0, 0, 400, 300});
    arc->setStartCircleAngle(90);
    EXPECT_TRUE(svgBody(svgOf({arc}, root)).startsWith(QStringLiteral("<path ")));
}

TEST(SVGWriterTest, RotationAndChildrenMakeGroups) {
    auto turned = svgRect({0, 60, 40, 40}, QStringLiteral("turned"));
    turned->_setRotation(30);
    const QString body = svgBody(svgOf({turned}, {0, 0, 100, 100}));
    EXPECT_TRUE(body.startsWith(QStringLiteral("<g transform=\"rotate(-30 "))) << qPrintable(body);
    EXPECT_TRUE(body.endsWith(QStringLiteral("</rect>\n\n</g>"))) << qPrintable(body);

    auto card = svgRect({0, 0, 100, 100}, QStringLiteral("card"));
    auto child = svgRect({10, 10, 20, 20}, QStringLiteral("child"));
    card->addChild(child);
    const QString group = svgBody(svgOf({card}, {0, 0, 100, 100}));
    EXPECT_TRUE(group.startsWith(QStringLiteral("<g id=\"cardGroup\">\n<rect id=\"card\""))) << qPrintable(group);
    EXPECT_TRUE(group.contains(QStringLiteral("</rect>\n\n<rect id=\"child\""))) << qPrintable(group);
}

TEST(SVGWriterTest, PositionsAreFromTheRootsTopEdgeWhateverTheCanvasHeight) {
    // The outline lies 10 points below the root's top edge (y-up: its top at 90 under a top at 100).
    auto l = svgRect({5, 50, 20, 40}, QStringLiteral("a"));
    const QString body = svgBody(svgOf({l}, {0, 0, 100, 100}));
    EXPECT_TRUE(body.contains(QStringLiteral("x=\"5\" y=\"10\" width=\"20\" height=\"40\""))) << body.toStdString();
}

// Names and texts that XML reserves or cannot hold: the file stays well-formed, every id is
// unique, and each name and text reads back as it was (control characters aside).
TEST(SVGWriterTest, ReservedCharactersAreEscapedAndNamesReadBack) {
    struct Case {
        const char* what;
        QString name;
        QString kept;  // what reads back
    };
    const std::vector<Case> cases = {
        {"quotes", QStringLiteral("a\"b'c"), QStringLiteral("a\"b'c")},
        {"markup", QStringLiteral("<x>&amp"), QStringLiteral("<x>&amp")},
        {"cdata end", QStringLiteral("]]>"), QStringLiteral("]]>")},
        {"script", QStringLiteral("</text><script>alert(1)</script>"), QStringLiteral("</text><script>alert(1)</script>")},
        {"control characters", QStringLiteral("a\x01\x08" "b\tc\nd"), QStringLiteral("ab\tc\nd")},
        {"non-ASCII", QStringLiteral("Grüße ☃ 𝄞"), QStringLiteral("Grüße ☃ 𝄞")},
        {"digit first", QStringLiteral("2box"), QStringLiteral("2box")},
        {"plain", QStringLiteral("box"), QStringLiteral("box")},
        {"plain again", QStringLiteral("box"), QStringLiteral("box")},
    };
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    for (const Case& c : cases) {
        layers.push_back(svgRect({0, 0, 10, 10}, c.name));
        auto text = ZVPathGroup::pathTextWithText(c.name, {0, 0, 50, 20}, {0, 0, 400, 300});
        text->setFontFamilyName(c.name);
        layers.push_back(text);
    }
    const QString svg = svgOf(layers, {0, 0, 100, 100});
    QString error;
    const std::vector<SvgElement> elements = svgParse(svg, &error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error) << "\n" << qPrintable(svg);
    std::vector<const SvgElement*> rects, texts;
    std::set<QString> ids;
    for (const SvgElement& e : elements) {
        if (e.name == QLatin1String("rect"))
            rects.push_back(&e);
        // A text layer's node: its text element, or the group of its lines (which holds the font).
        if (e.name == QLatin1String("g") && e.attributes.count(QStringLiteral("font-size")))
            texts.push_back(&e);
        if (e.name == QLatin1String("text") && !(e.parent && elements[*e.parent].name == QLatin1String("g") &&
                                                 elements[*e.parent].attributes.count(QStringLiteral("font-size"))))
            texts.push_back(&e);
        if (e.attributes.count(QStringLiteral("id"))) {
            const QString id = e.attributes.at(QStringLiteral("id"));
            EXPECT_TRUE(ZVPathGroupSVG::isXMLName(id)) << qPrintable(id);
            EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << qPrintable(id);
        }
    }
    ASSERT_EQ(rects.size(), cases.size());
    ASSERT_EQ(texts.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto& a = rects[i]->attributes;
        // Layer names are identifiers already (the model cleans them where they enter); the
        // id or its kelvane:name holds the layer's name exactly.
        const QString name = a.count(QStringLiteral("kelvane:name")) ? a.at(QStringLiteral("kelvane:name")) : a.at(QStringLiteral("id"));
        EXPECT_EQ(name.toStdString(), layers[2 * i]->name().toStdString());
        // A text of several lines is written a text element per line, its paragraphs apart.
        EXPECT_EQ(texts[i]->allText.toStdString(), (QStringLiteral("\n\n") + cases[i].kept).toStdString());
        EXPECT_EQ(texts[i]->attributes.at(QStringLiteral("font-family")).toStdString(), cases[i].kept.toStdString());
    }
}

// How alike Qt Svg's picture of the written text and our renderer's picture of the layers
// are, both over white at the root's size (PSNR over the colour channels; 0 when Qt Svg cannot
// read the text).
double qtSvgAgainstRenderer(const std::vector<std::shared_ptr<ZVPathGroup>>& layers, const QString& text,
                            cg::Rect root) {
    const QSize size(int(root.size.width), int(root.size.height));
    QSvgRenderer svg(text.toUtf8());
    if (!svg.isValid())
        return 0;
    QImage fromSvg(size, QImage::Format_ARGB32_Premultiplied);
    fromSvg.fill(Qt::white);
    {
        QPainter painter(&fromSvg);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    auto scene = std::make_shared<ca::Layer>();
    scene->setBounds({{0, 0}, root.size});
    scene->setPosition({root.size.width / 2, root.size.height / 2});
    scene->setBackgroundColor(cg::Color::colorWithSRGBRed(1, 1, 1, 1));
    for (const auto& l : layers) {
        scene->addSublayer(l->layer());
        l->updateLayerPath(); // fitted as the canvas fits them (a gradient sublayer included)
    }
    ca::Renderer renderer;
    return testimages::rgbPsnr(fromSvg, renderer.render(*scene, 0, 1, size));
}

TEST(SVGWriterTest, XmllintFindsTheDocumentValidSVG11) {
    KELVANE_REQUIRE_TOOL(xmllint, "xmllint", "libxml2-utils");
    if (!QFile::exists(kSvgDtd))
        GTEST_SKIP() << "the SVG 1.1 DTD is not installed (Debian package w3c-sgml-lib, see scripts/install-deps)";
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    auto card = svgRect({0, 0, 100, 100}, QStringLiteral("a \"card\" & <more>"));
    card->_setRotation(15);
    card->addChild(svgRect({10, 10, 20, 20}, QStringLiteral("2nd]]>")));
    layers.push_back(card);
    layers.push_back(PMPathGroup::pathCircleWithFrame<ZVPathGroup>({10, 60, 30, 20}, {0, 0, 400, 300}));
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({20, 5});
    p.curveToPoint({30, 30}, {25, 10}, {28, 20});
    layers.push_back(svgShape(p, QStringLiteral("curve")));
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("</text><script>x</script>\x02 Grüße"), {0, 0, 50, 20}, {0, 0, 400, 300});
    layers.push_back(text);
    // Lines in tspans with their own anchors, clips and masks.
    auto lines = ZVPathGroup::pathTextWithText(QStringLiteral("Centred & wrapped <words>\nand a second paragraph"),
                                               {10, 10, 60, 60}, {0, 0, 400, 300});
    lines->setTextAlignment(1);
    lines->setWrapped(true);
    lines->updateLayerPath();
    layers.push_back(lines);
    for (const double opacity : {1.0, 0.5}) {
        auto masked = svgRect({20, 20, 60, 60}, QStringLiteral("masked"));
        auto mask = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({30, 30, 30, 30}), {0, 0, 400, 300});
        mask->storeLayerType(ZVLayerKindMask);
        mask->setFillColorOpacity(opacity);
        masked->addChild(mask);
        masked->addChild(svgRect({25, 25, 10, 10}, QStringLiteral("inside")));
        layers.push_back(masked);
    }
    QString svg = svgOf(layers, {0, 0, 120, 120});
    // The DTD knows nothing of the product's namespace: it is set aside for the check.
    svg.remove(QRegularExpression(QStringLiteral(" xmlns:kelvane=\"[^\"]*\"")));
    svg.remove(QRegularExpression(QStringLiteral(" kelvane:name=\"[^\"]*\"")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.svg"));
    ASSERT_TRUE(SVGWriter::writeSVGString(svg, path));
    const testtools::ToolRun run = testtools::runTool(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"),
                                                               QStringLiteral("--dtdvalid"), kSvgDtd, path});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData() << "\n" << qPrintable(svg);
}

// Plain shapes drawn by Qt Svg from the text look as our renderer draws the live layers.
TEST(SVGWriterTest, QtSvgDrawsWhatTheRendererDraws) {
    const cg::Rect root{0, 0, 200, 150};
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    auto r = svgRect({20, 80, 60, 40}, QStringLiteral("r"));
    r->setFillColor(cg::Color::colorWithSRGBRed(0.9, 0.2, 0.1, 1));
    r->setBorderWidth(3);
    layers.push_back(r);
    auto o = PMPathGroup::pathCircleWithFrame<ZVPathGroup>({100, 30, 70, 50}, {0, 0, 400, 300});
    o->setFillColor(cg::Color::colorWithSRGBRed(0.1, 0.4, 0.9, 1));
    o->setFillColorOpacity(0.6);
    layers.push_back(o);
    cg::BezierPath p;
    p.moveToPoint({30, 20});
    p.lineToPoint({90, 30});
    p.lineToPoint({60, 70});
    p.closePath();
    auto t = svgShape(p, QStringLiteral("t"));
    t->setFillColor(cg::Color::colorWithSRGBRed(0.2, 0.8, 0.3, 1));
    t->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0, 0));
    layers.push_back(t);

    EXPECT_GE(qtSvgAgainstRenderer(layers, svgOf(layers, root), root), 35.0);
}

// Gradient fills are written as the live layers draw them: Qt Svg's picture of the text
// matches our renderer's of the layers, for a linear fill and for radial ones on oblong shapes
// (an ellipse spanned by its points, one with a flat centre, a circle through an end point
// straight up from the start).
TEST(SVGWriterTest, GradientFillsAreDrawnAsTheLiveLayersDrawThem) {
    const cg::Rect root{0, 0, 240, 160};
    const auto white = cg::Color::colorWithSRGBRed(1, 1, 1, 1), blue = cg::Color::colorWithSRGBRed(0.1, 0.3, 0.7, 1);
    auto filled = [&](cg::Rect frame, const QString& name, PMGradientType type, cg::Point start, cg::Point end,
                      double startRadius) {
        auto layer = svgRect(frame, name);
        layer->setBorderWidth(0);
        layer->setGradient(std::make_shared<cg::Gradient>(white, blue));
        layer->setFillColorType(1);
        layer->setGradientType(type);
        layer->setInitialGradientRelativeLocation(start);
        layer->setEndGradientRelativeLocation(end);
        layer->setEndRadialGradientRelativeRadius(1);
        layer->setInitialRadialGradientRelativeRadius(startRadius);
        return layer;
    };
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    layers.push_back(filled({10, 110, 100, 40}, QStringLiteral("linear"), 0, {0.1, 0.5}, {0.9, 0.2}, 0.2));
    layers.push_back(filled({130, 110, 100, 40}, QStringLiteral("ellipse"), 1, {0.5, 0.5}, {1, 1}, 0.001));
    layers.push_back(filled({10, 20, 140, 60}, QStringLiteral("core"), 1, {0.4, 0.6}, {0.9, 0.1}, 0.4));
    layers.push_back(filled({170, 20, 50, 80}, QStringLiteral("upright"), 1, {0.5, 0.5}, {0.5, 0.9}, 0.001));

    const QString text = svgOf(layers, root);
    EXPECT_EQ(text.count(QStringLiteral("<radialGradient")), 3) << qPrintable(text);
    EXPECT_EQ(text.count(QStringLiteral("<linearGradient")), 1);
    EXPECT_GE(qtSvgAgainstRenderer(layers, text, root), 35.0) << qPrintable(text);
}

// A text line exported sits where the layer draws it: SVG puts the baseline at the text's y,
// so read back, the text's box has its top where the layer's was.
TEST(SVGWriterTest, TextKeepsItsHeightOnTheBaseline) {
    for (const int size : {12, 40}) {
        auto text = ZVPathGroup::pathTextWithText(QStringLiteral("HHH"), {20, 30, 200, 60}, {0, 0, 240, 120});
        text->setFontFamilyName(QStringLiteral("DejaVu Sans"));
        text->setFontSize(size);
        const svg::ReadResult read = svg::SVGReader::readData(svgOf({text}, {0, 0, 240, 120}).toUtf8());
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        ASSERT_EQ(read.root->sublayers().size(), 1u);
        const auto* back = dynamic_cast<const ca::TextLayer*>(read.root->sublayers().front().get());
        ASSERT_TRUE(back);
        // The box's top, y down: 120 - (30 + 60).
        EXPECT_NEAR(back->frame().origin.y, 30, 1.0) << size;
    }
}

// The text layers read back from a document by the SVG reader: the union of their frames (y
// down from the root's top edge), or nothing.
std::optional<cg::Rect> svgTextExtent(const QString& svg) {
    const svg::ReadResult read = svg::SVGReader::readData(svg.toUtf8());
    if (!read.ok())
        return std::nullopt;
    std::optional<cg::Rect> all;
    std::vector<std::shared_ptr<ca::Layer>> work(read.root->sublayers().begin(), read.root->sublayers().end());
    while (!work.empty()) {
        const std::shared_ptr<ca::Layer> l = work.back();
        work.pop_back();
        work.insert(work.end(), l->sublayers().begin(), l->sublayers().end());
        const auto* text = dynamic_cast<const ca::TextLayer*>(l.get());
        if (!text || text->plainString().trimmed().isEmpty())
            continue;
        const cg::Rect f = l->superlayer() ? l->superlayer()->convertRectToLayer(l->frame(), read.root.get()) : l->frame();
        all = all ? cg::rectUnion(*all, f) : f;
    }
    return all;
}

// Each line of a text layer is written where the canvas draws it: anchored as its paragraph is
// aligned, at its own baseline. Read back, the text spans what the layer's own drawing spans
// across (its ink, laid out as the canvas lays it out), and a centred text is centred.
TEST(SVGWriterTest, TextLinesAreWrittenWhereTheCanvasDrawsThem) {
    struct Case {
        const char* what;
        QString text;
        PMTextAlignment alignment;
        bool wrapped;
        int lines;            // text elements written (1: the text itself; 3: 2 or more)
        const char* anchor;   // of the layer's node (its text element or the group of its lines)
    };
    const std::vector<Case> cases = {
        {"left", QStringLiteral("Left words"), 0, false, 1, nullptr},
        {"centred", QStringLiteral("Centred words"), 1, false, 1, "middle"},
        {"right", QStringLiteral("Right words"), 2, false, 1, "end"},
        {"two centred paragraphs", QStringLiteral("Top line\nThe second line"), 1, false, 2, "middle"},
        {"centred and wrapped", QStringLiteral("A centred text long enough to wrap in its box"), 1, true, 3, "middle"},
        {"right and wrapped", QStringLiteral("A right aligned text that wraps in its box"), 2, true, 3, "end"},
    };
    const cg::Rect root{0, 0, 300, 200};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto text = ZVPathGroup::pathTextWithText(c.text, {40, 60, 180, 100}, {0, 0, 400, 300});
        text->setFontFamilyName(QStringLiteral("DejaVu Sans"));
        text->setFontSize(16);
        text->setTextAlignment(c.alignment);
        text->setWrapped(c.wrapped);
        text->updateLayerPath();
        auto live = std::dynamic_pointer_cast<ca::TextLayer>(text->layer());
        ASSERT_TRUE(live);
        const std::optional<QRectF> ink = ca::drawnTextBounds(*live);
        ASSERT_TRUE(ink);
        const QString svg = svgOf({text}, root);
        QString error;
        const std::vector<SvgElement> elements = svgParse(svg, &error);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        // The layer's node: its one text element, or the group of its lines, each a text element
        // placed itself (no span: some viewers ignore a span's place).
        ASSERT_FALSE(elements.empty());
        const SvgElement& node = elements[1];
        EXPECT_EQ(node.name.toStdString(), c.lines == 1 ? "text" : "g");
        const auto a = node.attributes.find(QStringLiteral("text-anchor"));
        EXPECT_EQ(a == node.attributes.end() ? std::string() : a->second.toStdString(),
                  std::string(c.anchor ? c.anchor : "")) << qPrintable(svg);
        int texts = 0;
        for (const SvgElement& e : elements) {
            texts += e.name == QLatin1String("text");
            EXPECT_NE(e.name, QLatin1String("tspan")) << qPrintable(svg);
            if (e.name == QLatin1String("text") && c.lines > 1) {
                EXPECT_TRUE(e.attributes.count(QStringLiteral("x")) && e.attributes.count(QStringLiteral("y")));
                EXPECT_EQ(e.attributes.count(QStringLiteral("text-anchor")), 0u) << "the group's anchor";
            }
        }
        if (c.lines == 3)
            EXPECT_GE(texts, 2) << qPrintable(svg);
        else
            EXPECT_EQ(texts, c.lines) << qPrintable(svg);
        // The box's top-left corner in the document: (40, 200 - 160).
        const std::optional<cg::Rect> back = svgTextExtent(svg);
        ASSERT_TRUE(back) << qPrintable(svg);
        const double inkLeft = 40 + ink->left(), inkRight = 40 + ink->right();
        EXPECT_NEAR(back->origin.x, inkLeft, 2.5) << qPrintable(svg);
        EXPECT_NEAR(back->origin.x + back->size.width, inkRight, 2.5) << qPrintable(svg);
        EXPECT_NEAR(back->origin.y, 40 + ink->top(), 4) << qPrintable(svg);
        EXPECT_NEAR(back->origin.y + back->size.height, 40 + ink->bottom(), 6) << qPrintable(svg);
    }
}

// ---- The SVG drawn by other viewers against the PNG export of the same frame ----

// Where a picture over white is dark (luminance below one half).
bool svgInk(QRgb c) { return qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114 < 128 * 1000; }

// The box of the dark pixels in rows [top, bottom), or nothing.
std::optional<QRect> svgInkBox(const QImage& image, int top = 0, int bottom = -1) {
    bottom = bottom < 0 ? image.height() : bottom;
    int left = image.width(), right = -1, first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (svgInk(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                first = first < 0 ? y : first;
                last = y;
            }
    if (right < 0)
        return std::nullopt;
    return QRect(QPoint(left, first), QPoint(right, last));
}

// The bands of rows with ink, one per line of text (ink rows separated by empty ones).
std::vector<std::pair<int, int>> svgInkBands(const QImage& image) {
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = svgInk(image.pixel(x, y));
        if (any && (bands.empty() || bands.back().second != y))
            bands.push_back({y, y + 1});
        else if (any)
            bands.back().second = y + 1;
    }
    return bands;
}

// Where each word of a band starts: ink after a run of at least 4 empty columns.
std::vector<int> svgWordStarts(const QImage& image, int top, int bottom) {
    std::vector<int> starts;
    int empty = 1000;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = top; y < bottom && !any; ++y)
            any = svgInk(image.pixel(x, y));
        if (any && empty >= 4)
            starts.push_back(x);
        empty = any ? 0 : empty + 1;
    }
    return starts;
}

// The document drawn over white at the root's size by librsvg's rsvg-convert and, with
// `qtToo`, by Qt Svg (the application's own preview draws with it).
std::vector<std::pair<std::string, QImage>> svgViewerPictures(const QString& svg, QSize size, bool qtToo,
                                                              const QString& rsvg) {
    std::vector<std::pair<std::string, QImage>> out;
    if (qtToo) {
        QImage qt(size, QImage::Format_ARGB32_Premultiplied);
        qt.fill(Qt::white);
        QSvgRenderer renderer(svg.toUtf8());
        if (renderer.isValid()) {
            QPainter painter(&qt);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        out.emplace_back("Qt Svg", renderer.isValid() ? qt : QImage());
    }
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("a.svg")), png = dir.filePath(QStringLiteral("a.png"));
        QFile file(in);
        if (file.open(QIODevice::WriteOnly))
            file.write(svg.toUtf8());
        file.close();
        testtools::runTool(rsvg, {QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), png, in});
        out.emplace_back("rsvg-convert", QImage(png).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return out;
}

// How many dark pixels of `a` have none of `b` within `reach` pixels either way, across and up.
int svgInkAstray(const QImage& a, const QImage& b, int reach) {
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    // Where `b` has ink within reach across, then within reach up or down of that.
    std::vector<char> across(std::size_t(w) * h, 0), near(std::size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (svgInk(b.pixel(x, y)))
                for (int dx = std::max(0, x - reach); dx <= std::min(w - 1, x + reach); ++dx)
                    across[std::size_t(y) * w + dx] = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (across[std::size_t(y) * w + x])
                for (int dy = std::max(0, y - reach); dy <= std::min(h - 1, y + reach); ++dy)
                    near[std::size_t(dy) * w + x] = 1;
    int astray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            astray += svgInk(a.pixel(x, y)) && !near[std::size_t(y) * w + x];
    return astray;
}

// Both viewers draw the SVG where the PNG has its ink: no dark pixel of either picture without
// one of the other within 2 px, every edge of the ink within 2 px and,
// with `lineByLine`, each line of text (a band of ink rows in the PNG) with its ends and the
// starts of its words.
void expectViewersDrawWhereThePngHasIt(const QString& svg, const QImage& png, bool lineByLine, const QString& rsvg,
                                       bool qtToo = true) {
    const std::optional<QRect> expected = svgInkBox(png);
    ASSERT_TRUE(expected);
    for (const auto& [viewer, picture] : svgViewerPictures(svg, png.size(), qtToo, rsvg)) {
        SCOPED_TRACE(viewer);
        ASSERT_FALSE(picture.isNull()) << qPrintable(svg);
        const std::optional<QRect> got = svgInkBox(picture);
        ASSERT_TRUE(got) << qPrintable(svg);
        EXPECT_NEAR(got->left(), expected->left(), 2) << qPrintable(svg);
        EXPECT_NEAR(got->right(), expected->right(), 2) << qPrintable(svg);
        EXPECT_NEAR(got->top(), expected->top(), 2) << qPrintable(svg);
        EXPECT_NEAR(got->bottom(), expected->bottom(), 2) << qPrintable(svg);
        EXPECT_EQ(svgInkAstray(picture, png, 2), 0) << "drawn where the PNG has no ink\n" << qPrintable(svg);
        EXPECT_EQ(svgInkAstray(png, picture, 2), 0) << "not drawn where the PNG has ink\n" << qPrintable(svg);
        if (!lineByLine)
            continue;
        for (const auto& [top, bottom] : svgInkBands(png)) {
            SCOPED_TRACE(top);
            const std::optional<QRect> line = svgInkBox(png, top, bottom), drawn = svgInkBox(picture, top, bottom);
            ASSERT_TRUE(line && drawn) << qPrintable(svg);
            EXPECT_NEAR(drawn->left(), line->left(), 2);
            EXPECT_NEAR(drawn->right(), line->right(), 2);
            const std::vector<int> words = svgWordStarts(png, top, bottom);
            const std::vector<int> drawnWords = svgWordStarts(picture, top, bottom);
            ASSERT_EQ(drawnWords.size(), words.size()) << qPrintable(svg);
            for (std::size_t w = 0; w < words.size(); ++w)
                EXPECT_NEAR(drawnWords[w], words[w], 2) << "word " << w;
        }
    }
}

// Text layers, turned (about their middle or a moved anchor point) and justified among them,
// and turned shapes: other viewers, Qt Svg included, draw the SVG where the PNG export of the
// same frame has them, every edge of the ink within 2 px, each line of an unturned text with
// its words where the canvas spreads them.
TEST(SVGWriterTest, OtherViewersDrawTheSvgWhereThePngHasIt) {
    KELVANE_REQUIRE_TOOL(rsvg, "rsvg-convert", "librsvg2-bin");
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    struct Case {
        const char* what;
        QString text;  // empty: a rectangle
        PMTextAlignment alignment;
        bool wrapped;
        double rotation;
        cg::Point anchor;
    };
    const QString paragraph = QStringLiteral("Justified text spreads the words of every line but its last across "
                                             "the whole width of its box, as the canvas lays it out.");
    const std::vector<Case> cases = {
        {"turned", QStringLiteral("Turned text"), 0, false, 30, {0.5, 0.5}},
        {"turned about a moved anchor", QStringLiteral("Turned text"), 0, false, 30, {0, 0}},
        {"turned about an anchor outside", QStringLiteral("Turned text"), 2, false, -40, {1.2, 0.8}},
        {"justified", paragraph, 3, true, 0, {0.5, 0.5}},
        {"justified and turned", paragraph, 3, true, 10, {0.5, 0.5}},
        {"justified, turned about a moved anchor", paragraph, 3, true, 15, {0.1, 0.9}},
        {"centred and wrapped", paragraph, 1, true, 0, {0.5, 0.5}},
        {"right and wrapped", paragraph, 2, true, 0, {0.5, 0.5}},
        {"turned rectangle", QString(), 0, false, 25, {0.5, 0.5}},
        {"rectangle turned about a moved anchor", QString(), 0, false, 25, {0, 1}},
    };
    const cg::Rect root{30, 20, 340, 260};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto canvas = KMPathView::make({0, 0, 400, 300});
        std::shared_ptr<ZVPathGroup> layer;
        if (c.text.isEmpty()) {
            layer = svgRect({150, 110, 100, 40}, QStringLiteral("card"));
            layer->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 0, 1));
        } else {
            layer = ZVPathGroup::pathTextWithText(c.text, {100, 90, 200, 120}, {0, 0, 400, 300});
            layer->setFontFamilyName(QStringLiteral("DejaVu Sans"));
            layer->setFontSize(16);
            layer->setTextAlignment(c.alignment);
            layer->setWrapped(c.wrapped);
        }
        canvas->_setPathContainers({layer});
        layer->setAnchorPoint(c.anchor);
        layer->setRotation(c.rotation);
        layer->updateLayerPath();
        loop.advance(1);
        const QImage png = canvas->getCurrentFrameImageWithFrame(root, {layer}, 1, cg::Color::colorWithSRGBRed(1, 1, 1, 1));
        ASSERT_FALSE(png.isNull());
        expectViewersDrawWhereThePngHasIt(svgOf({layer}, root), png, c.rotation == 0 && !c.text.isEmpty(), rsvg);
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}


// Every kind of layer the SVG holds a drawing of, drawn by other viewers (Qt Svg, the
// application's preview, among them) where the PNG export of the same frame has it: shapes,
// ovals and paths, gradient fills, texts of every alignment, masked, nested and moved layers.
TEST(SVGWriterTest, EveryLayerKindIsDrawnByOtherViewersWhereThePngHasIt) {
    KELVANE_REQUIRE_TOOL(rsvg, "rsvg-convert", "librsvg2-bin");
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    const cg::Rect reference{0, 0, 400, 300};
    const cg::Color dark = cg::Color::colorWithSRGBRed(0.1, 0.1, 0.3, 1);
    auto darkRect = [&](cg::Rect r, const QString& name) {
        auto l = svgRect(r, name);
        l->setFillColor(dark);
        l->setBorderWidth(3);
        return l;
    };
    auto darkShape = [&](const cg::BezierPath& p, const QString& name) {
        auto l = svgShape(p, name);
        l->setFillColor(dark);
        l->setBorderWidth(4);
        return l;
    };
    auto text = [&](const QString& words, PMTextAlignment alignment, bool wrapped) {
        auto l = ZVPathGroup::pathTextWithText(words, {100, 90, 200, 120}, reference);
        l->setFontFamilyName(QStringLiteral("DejaVu Sans"));
        l->setFontSize(16);
        l->setTextAlignment(alignment);
        l->setWrapped(wrapped);
        return l;
    };
    auto gradient = [&](std::shared_ptr<ZVPathGroup> l, PMGradientType type) {
        l->setBorderWidth(0);
        l->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithSRGBRed(1, 1, 1, 1),
                                                      cg::Color::colorWithSRGBRed(0, 0, 0, 1)));
        l->setFillColorType(1);
        l->setGradientType(type);
        l->setInitialGradientRelativeLocation({0.2, 0.5});
        l->setEndGradientRelativeLocation({1, 0.5});
        l->setInitialRadialGradientRelativeRadius(0.001);
        l->setEndRadialGradientRelativeRadius(1);
        return l;
    };
    using Layers = std::vector<std::shared_ptr<ZVPathGroup>>;
    struct Case {
        const char* what;
        std::function<Layers()> make;
        // Called once the layers are on the canvas.
        std::function<void(Layers&)> then;
        bool lineByLine;  // compare each line of text and its words
        // Qt Svg (6.4) draws no clipPath and no mask: a masked layer shows whole there.
        bool qtSvgToo = true;
    };
    const QString paragraph = QStringLiteral("A paragraph long enough to wrap in its box\nand a second one");
    const std::vector<Case> cases = {
        {"rectangle", [&] { return Layers{darkRect({60, 40, 120, 70}, QStringLiteral("r"))}; }, {}, false},
        {"rounded rectangles, one of corners wider than half its height",
         [&] {
             auto round = [&](cg::Rect frame, double radius) {
                 auto l = PMPathGroup::pathRoundRectWithFrame<ZVPathGroup>(frame, radius, reference);
                 l->setFillColor(dark);
                 l->setBorderWidth(3);
                 return l;
             };
             return Layers{round({60, 40, 120, 70}, 20), round({200, 140, 120, 70}, 50)};
         },
         {}, false},
        {"a rectangle keeps a corner radius it does not draw",
         [&] {
             auto l = darkRect({60, 40, 120, 70}, QStringLiteral("r"));
             l->setCornerRadius(20);
             return Layers{l};
         },
         {}, false},
        {"oval",
         [&] {
             auto l = PMPathGroup::pathCircleWithFrame<ZVPathGroup>({80, 60, 160, 90}, reference);
             l->setFillColor(dark);
             return Layers{l};
         },
         {}, false},
        {"arc of an oval",
         [&] {
             auto l = PMPathGroup::pathCircleWithFrame<ZVPathGroup>({80, 60, 160, 160}, reference);
             l->setFillColor(dark);
             l->setStartCircleAngle(90);
             return Layers{l};
         },
         {}, false},
        {"polygon, polyline and curve",
         [&] {
             cg::BezierPath triangle, line, curve;
             triangle.moveToPoint({60, 40});
             triangle.lineToPoint({140, 50});
             triangle.lineToPoint({90, 120});
             triangle.closePath();
             line.moveToPoint({160, 40});
             line.lineToPoint({220, 150});
             line.lineToPoint({260, 60});
             curve.moveToPoint({80, 160});
             curve.curveToPoint({300, 230}, {120, 260}, {250, 140});
             curve.closePath();
             return Layers{darkShape(triangle, QStringLiteral("t")), darkShape(line, QStringLiteral("l")),
                           darkShape(curve, QStringLiteral("c"))};
         },
         {}, false},
        {"linear gradient", [&] { return Layers{gradient(svgRect({60, 60, 200, 80}, QStringLiteral("g")), 0)}; }, {}, false},
        {"radial gradient",
         [&] {
             return Layers{gradient(PMPathGroup::pathCircleWithFrame<ZVPathGroup>({80, 50, 200, 120}, reference), 1)};
         },
         {}, false},
        {"plain text", [&] { return Layers{text(QStringLiteral("Plain text"), 0, false)}; }, {}, true},
        {"centred text", [&] { return Layers{text(QStringLiteral("Centred text"), 1, false)}; }, {}, true},
        {"right-aligned text", [&] { return Layers{text(QStringLiteral("Right text"), 2, false)}; }, {}, true},
        {"paragraphs, wrapped", [&] { return Layers{text(paragraph, 0, true)}; }, {}, true},
        {"paragraphs, centred", [&] { return Layers{text(paragraph, 1, false)}; }, {}, true},
        {"paragraphs, right-aligned and wrapped", [&] { return Layers{text(paragraph, 2, true)}; }, {}, true},
        {"masked rectangle",
         [&] {
             auto card = darkRect({60, 40, 200, 150}, QStringLiteral("card"));
             auto mask = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({90, 70, 120, 60}),
                                                         reference);
             mask->storeLayerType(ZVLayerKindMask);
             card->addChild(mask);
             return Layers{card};
         },
         [](Layers& layers) {
             for (const auto& child : layers.front()->childLayers())
                 child->updateLayerPath();
         },
         false, false},
        {"nested layers, the parent turned",
         [&] {
             auto parent = darkRect({80, 60, 160, 100}, QStringLiteral("parent"));
             parent->setFillColor(cg::Color::colorWithSRGBRed(1, 1, 1, 1));
             parent->addChild(darkRect({100, 80, 40, 30}, QStringLiteral("child")));
             return Layers{parent};
         },
         [](Layers& layers) {
             layers.front()->setRotation(20);
             for (const auto& child : layers.front()->childLayers())
                 child->updateLayerPath();
         },
         false},
        {"replicator: copies moved, and turned about its anchor point",
         [&] {
             auto moved = ZVPathGroup::pathWithReplicatorLayerFrame({40, 40, 120, 80}, reference);
             moved->addChild(darkRect({50, 50, 20, 30}, QStringLiteral("bar")));
             auto turned = ZVPathGroup::pathWithReplicatorLayerFrame({180, 80, 120, 120}, reference);
             turned->setNameWithoutNotification(QStringLiteral("wheel"));
             turned->addChild(darkRect({230, 150, 20, 50}, QStringLiteral("spoke")));
             return Layers{moved, turned};
         },
         [](Layers& layers) {
             auto moved = std::dynamic_pointer_cast<ca::ReplicatorLayer>(layers[0]->layer());
             auto turned = std::dynamic_pointer_cast<ca::ReplicatorLayer>(layers[1]->layer());
             ASSERT_TRUE(moved && turned);
             moved->setInstanceCount(3);
             moved->setInstanceTransform(cg::Transform3D::makeTranslation(30, 10, 0));
             turned->setInstanceCount(3);
             turned->setInstanceTransform(cg::Transform3D::makeRotation(M_PI / 2, 0, 0, 1));
             for (const auto& l : layers)
                 for (const auto& child : l->childLayers())
                     child->updateLayerPath();
         },
         false},
        {"moved layers",
         [&] {
             auto parent = darkRect({80, 60, 100, 60}, QStringLiteral("parent"));
             parent->setFillColor(cg::Color::colorWithSRGBRed(1, 1, 1, 1));
             parent->addChild(darkRect({90, 70, 30, 20}, QStringLiteral("child")));
             return Layers{parent, text(QStringLiteral("Moved text"), 0, false)};
         },
         [](Layers& layers) {
             layers[0]->setPositionInGlobalFrame({200, 200});
             layers[1]->setPositionInGlobalFrame({150, 60});
             for (const auto& child : layers[0]->childLayers())
                 child->updateLayerPath();
         },
         false},
    };
    const cg::Rect root{30, 20, 340, 260};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto canvas = KMPathView::make({0, 0, 400, 300});
        Layers layers = c.make();
        const PMPathGroup::GroupList roots(layers.begin(), layers.end());
        canvas->_setPathContainers(roots);
        for (const auto& l : layers)
            l->updateLayerPath();
        if (c.then)
            c.then(layers);
        loop.advance(1);
        const QImage png = canvas->getCurrentFrameImageWithFrame(root, roots, 1, cg::Color::colorWithSRGBRed(1, 1, 1, 1));
        ASSERT_FALSE(png.isNull());
        expectViewersDrawWhereThePngHasIt(svgOf(layers, root), png, c.lineByLine, rsvg, c.qtSvgToo);
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

// A rectangle masked by an oval: the oval is no drawing of its own but the clip of the
// rectangle and of its other sublayers; a mask its layer shows through in part (an opacity, a
// border) is an SVG mask of its white drawing; an inverted one clips to its frame around it.
TEST(SVGWriterTest, AMaskClipsWhatItMasksAndIsNotDrawn) {
    struct Case {
        const char* what;
        std::function<void(ZVPathGroup&)> style;
        const char* definition;  // "clipPath" or "mask"
    };
    const std::vector<Case> cases = {
        {"opaque", [](ZVPathGroup&) {}, "clipPath"},
        {"half opaque", [](ZVPathGroup& m) { m.setFillColorOpacity(0.5); }, "mask"},
        {"bordered", [](ZVPathGroup& m) {
             m.setBorderWidth(4);
             m.setBorderColor(cg::Color::colorWithSRGBRed(0, 1, 0, 1));
         }, "mask"},
        {"inverted", [](ZVPathGroup& m) { m.setInvertMask(true); }, "clipPath"},
    };
    const cg::Rect root{0, 0, 100, 100};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = svgRect({0, 0, 100, 100}, QStringLiteral("card"));
        card->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
        card->setBorderWidth(0);
        card->updateLayerPath();
        auto dot = svgRect({70, 70, 20, 20}, QStringLiteral("dot"));
        auto oval = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({20, 10, 40, 30}), {0, 0, 400, 300});
        oval->setNameWithoutNotification(QStringLiteral("oval"));
        oval->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 1, 1));
        oval->setBorderWidth(0);
        oval->storeLayerType(ZVLayerKindMask);
        card->addChild(dot);
        card->addChild(oval);
        dot->updateLayerPath();
        oval->updateLayerPath();
        c.style(*oval);
        ASSERT_EQ(card->layer()->mask(), oval->layer());

        const QString svg = svgOf({card}, root);
        QString error;
        const std::vector<SvgElement> elements = svgParse(svg, &error);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        // No visible element is the oval: its one outline is in the definition.
        int outlines = 0;
        QString reference;
        for (const SvgElement& e : elements) {
            if (e.name != QLatin1String(c.definition))
                EXPECT_NE(e.attributes.count(QStringLiteral("id")) ? e.attributes.at(QStringLiteral("id")) : QString(),
                          QStringLiteral("oval"))
                    << qPrintable(e.name);
            if (e.name == QLatin1String("path") && e.attributes.count(QStringLiteral("d")) &&
                e.attributes.at(QStringLiteral("d")).count(u'C') > 0)
                ++outlines;
            for (const char* use : {"clip-path", "mask"})
                if (e.name == QLatin1String("g") && e.attributes.count(QString::fromLatin1(use)))
                    reference = e.attributes.at(QString::fromLatin1(use));
        }
        EXPECT_EQ(outlines, 1) << qPrintable(svg);
        const int definition = int(svg.indexOf(QStringLiteral("<") + QLatin1String(c.definition) + QStringLiteral(" id=\"oval\"")));
        EXPECT_GE(definition, 0) << qPrintable(svg);
        EXPECT_EQ(reference, QStringLiteral("url(#oval)")) << qPrintable(svg);
        // The clipped group holds the card's element and its other sublayer.
        const int clipped = int(svg.indexOf(QStringLiteral("=\"url(#oval)\">")));
        ASSERT_GE(clipped, 0);
        EXPECT_GT(svg.indexOf(QStringLiteral("<rect id=\"card\""), clipped), clipped);
        EXPECT_GT(svg.indexOf(QStringLiteral("<rect id=\"dot\""), clipped), clipped);
        // The oval's place in the document: x 20 to 60, y 100 - 40 = 60 to 90.
        const QRegularExpression numbers(QStringLiteral("(-?[0-9.]+),(-?[0-9.]+)"));
        const int d = int(svg.indexOf(QStringLiteral(" d=\""), definition));
        const QString data = svg.mid(d + 4, svg.indexOf(u'"', d + 4) - d - 4);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (auto it = numbers.globalMatch(data); it.hasNext();) {
            const auto m = it.next();
            const double x = m.captured(1).toDouble(), y = m.captured(2).toDouble();
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        if (QLatin1String(c.what) == QLatin1String("inverted")) {
            EXPECT_TRUE(svg.contains(QStringLiteral("clip-rule=\"evenodd\""))) << qPrintable(svg);
            EXPECT_LT(minX, 0);
            EXPECT_GT(maxX, 100);
        } else {
            EXPECT_NEAR(minX, 20, 0.01);
            EXPECT_NEAR(maxX, 60, 0.01);
            EXPECT_NEAR(minY, 60, 0.01);
            EXPECT_NEAR(maxY, 90, 0.01);
        }
        if (QLatin1String(c.definition) == QLatin1String("mask")) {
            // Its drawing is white: what lets the layer through is its opacity.
            EXPECT_FALSE(svg.contains(QStringLiteral("#0000FF"))) << qPrintable(svg);
            EXPECT_FALSE(svg.contains(QStringLiteral("#00FF00"))) << qPrintable(svg);
        }
    }
}

// A layer an animation moves is written where it is shown now, inside the bounds the preview
// takes of it, on a canvas (see the canvas's tests) or on none: a top layer of its tree too.
TEST(SVGWriterTest, ALayerAnAnimationMovesIsWrittenWhereItIsShown) {
    ca::MediaClock::setSource([] { return 100.0; });
    auto box = svgRect({10, 10, 40, 20}, QStringLiteral("box"));
    box->updateLayerPath();
    auto move = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("position"));
    move->setFromValue(ns::Value(box->layer()->position()));
    move->setToValue(ns::Value(cg::Point{230, 130}));
    move->setDuration(2);
    move->setBeginTime(99);
    move->setFillMode(QStringLiteral("both"));
    box->layer()->addAnimation(move, QStringLiteral("move"));
    const cg::Rect shown = box->bezierPathBounds();
    const cg::Rect root = SVGWriter::documentBoundsOfLayers({box});
    const QString body = svgBody(svgOf({box}, root));
    ca::MediaClock::setSource({});
    // Halfway: the box's middle at (130, 75), its outline 40 x 20 about it, 5 inside the root
    // on each side past half its border.
    EXPECT_NEAR(shown.origin.x, 110, 1e-9);
    const std::string expected = "x=\"5.5\" y=\"5.5\" width=\"40\" height=\"20\"";
    EXPECT_NE(body.toStdString().find(expected), std::string::npos) << qPrintable(body);
}

// A scene that walks every element kind and attribute rule with fractional, negative and large
// coordinates: its text must stay byte for byte what it was (the writer's speed work keeps
// the output). KELVANE_UPDATE_GOLDEN=1 writes the fixture instead.
std::vector<std::shared_ptr<ZVPathGroup>> svgGoldenScene() {
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    const QString names[] = {QStringLiteral("box"), QStringLiteral("box"), QString(), QStringLiteral("a\"b<c>&d"),
                             QStringLiteral("2nd"), QStringLiteral("Grüße ☃"), QStringLiteral("x\x01y")};
    for (int i = 0; i < 64; ++i) {
        const double x = -40 + i * 13.125, y = 300 - i * 7.375 + (i % 3) * 0.005;
        const double w = 10 + (i % 9) * 3.3333, h = 8 + (i % 7) * 2.125;
        const cg::Rect r{x, y, w, h};
        std::shared_ptr<ZVPathGroup> l;
        switch (i % 9) {
        case 0: l = PMPathGroup::pathRectWithFrame<ZVPathGroup>(r, {0, 0, 800, 600}); break;
        case 1: l = PMPathGroup::pathCircleWithFrame<ZVPathGroup>({x, y, w, w}, {0, 0, 800, 600}); break;
        case 2: l = PMPathGroup::pathCircleWithFrame<ZVPathGroup>(r, {0, 0, 800, 600}); break;
        case 3:
            l = PMPathGroup::pathCircleWithFrame<ZVPathGroup>(r, {0, 0, 800, 600});
            l->setStartCircleAngle(30 + i);
            break;
        case 4: {
            cg::BezierPath p;
            p.moveToPoint(r.origin);
            p.lineToPoint({x + w, y});
            p.lineToPoint({x + w / 2, y + h});
            p.closePath();
            l = ZVPathGroup::pathWithBezierPath(p, {0, 0, 800, 600});
            break;
        }
        case 5: {
            cg::BezierPath p;
            p.moveToPoint(r.origin);
            p.lineToPoint({x + w, y + h / 3});
            p.lineToPoint({x + w / 4, y + h});
            l = ZVPathGroup::pathWithBezierPath(p, {0, 0, 800, 600});
            break;
        }
        case 6: {
            cg::BezierPath p;
            p.moveToPoint(r.origin);
            p.curveToPoint({x + w, y + h}, {x + w / 3, y - h / 5}, {x + w * 1.1, y + h / 2});
            p.lineToPoint({x, y + h});
            p.closePath();
            p.moveToPoint({x + 1, y + 1});
            p.lineToPoint({x + 2, y + 1.5});
            l = ZVPathGroup::pathWithBezierPath(p, {0, 0, 800, 600});
            break;
        }
        case 7:
            l = ZVPathGroup::pathTextWithText(names[i % 7] + QStringLiteral(" </text> & ]]>"), r, {0, 0, 800, 600});
            l->setFontFamilyName(i % 2 ? QStringLiteral("Helvetica") : QString());
            // Lines wrapped in their box: centred, right-aligned and justified.
            if (i % 2 == 0) {
                l->setWrapped(true);
                l->setTextAlignment(PMTextAlignment((i / 18) % 3 + 1));
                l->updateLayerPath();
            }
            break;
        default:
            // Rounded, or plain keeping a corner radius it does not draw.
            if (i % 2 == 0) {
                l = PMPathGroup::pathRoundRectWithFrame<ZVPathGroup>(r, 0.5 * i, {0, 0, 800, 600});
            } else {
                l = PMPathGroup::pathRectWithFrame<ZVPathGroup>(r, {0, 0, 800, 600});
                l->setCornerRadius(0.5 * i);
            }
            break;
        }
        l->setNameWithoutNotification(names[i % 7]);
        l->setFillColor(i % 11 == 0 ? cg::Color::colorWithSRGBRed(0, 0, 0, 0)
                                    : cg::Color::colorWithSRGBRed((i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0,
                                                                  i % 4 ? 1.0 : 0.375));
        l->setBorderColor(cg::Color::colorWithSRGBRed((i % 2) * 0.5, 0.25, 1, i % 6 ? 1.0 : 0.5));
        l->setBorderColorOpacity(i % 5 ? 1.0 : 0.8);
        l->setBorderWidth(i % 3 ? 1.0 : 0.125 * i);
        l->setLineCapStyle(i % 3);
        l->setLineJoinStyle((i / 3) % 3);
        l->setMiterLimit(i % 2 ? 4 : 10.005);
        l->setFillRule(i % 2);
        l->setFillColorOpacity(i % 8 ? 1.0 : 0.4);
        if (i % 5 == 1) {
            l->setLineDash(4);
            l->setLineDashArray(std::vector<double>{4, 1.5, 0.1});
            l->setLinePhase(0.125 * i);
        }
        if (i % 10 == 3) {
            l->_setRotation(12.5 * i);
            // Turned about a moved anchor point.
            if ((i / 10) % 2 == 0)
                l->setAnchorPoint({0.25, 0.75});
        }
        if (i % 16 == 5) {
            auto child = PMPathGroup::pathRectWithFrame<ZVPathGroup>({x + 2, y + 2, 4.5, 3.25}, {0, 0, 800, 600});
            child->setNameWithoutNotification(QStringLiteral("child"));
            l->addChild(child);
        }
        layers.push_back(l);
    }
    return layers;
}

TEST(SVGWriterTest, AVariedSceneKeepsItsGoldenText) {
    const QByteArray text = svgOf(svgGoldenScene(), {-50.5, -20.25, 900.75, 400.5}).toUtf8();
    const QString path = QStringLiteral(KELVANE_TESTS_DIR "/document/golden/scene.svg");
    if (qEnvironmentVariableIntValue("KELVANE_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return;
    }
    QFile golden(path);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing " << qPrintable(path)
                                                  << " (run with KELVANE_UPDATE_GOLDEN=1 to create it)";
    const QByteArray expected = golden.readAll();
    const QList<QByteArray> a = text.split('\n'), e = expected.split('\n');
    for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
        ASSERT_EQ(a[i].toStdString(), e[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(a.size(), e.size());
    QString error;
    svgParse(QString::fromUtf8(text), &error);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
}

TEST(SVGWriterTest, ThePreviewsRootIsTheLayersBoundsGrownByHalfTheirBordersAndFive) {
    EXPECT_EQ(SVGWriter::documentBoundsOfLayers({}), cg::Rect());
    auto a = svgRect({0, 0, 10, 10}, QStringLiteral("a"));
    a->setBorderWidth(2);
    auto b = svgRect({20, 20, 10, 10}, QStringLiteral("b"));
    b->setBorderWidth(0);
    const cg::Rect r = SVGWriter::documentBoundsOfLayers({a, b});
    EXPECT_DOUBLE_EQ(r.origin.x, -6);
    EXPECT_DOUBLE_EQ(r.origin.y, -6);
    EXPECT_DOUBLE_EQ(r.size.width, 41);
    EXPECT_DOUBLE_EQ(r.size.height, 41);
}

// Hidden layers, and hidden children of a shown one, take no room in the preview's root.
// A hidden layer (a root, or a sublayer of a shown one, with its own sublayers) is kept in the
// file but drawn by no viewer: the canvas does not draw it either.
TEST(SVGWriterTest, HiddenLayersAreWrittenButNotDrawn) {
    const cg::Rect root{0, 0, 200, 150};
    auto shown = svgRect({10, 80, 40, 40}, QStringLiteral("shown"));
    shown->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    auto hidden = svgRect({80, 80, 40, 40}, QStringLiteral("hidden"));
    hidden->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    hidden->setHidden(true);
    auto hiddenChild = svgRect({140, 80, 40, 40}, QStringLiteral("hiddenChild"));
    hiddenChild->setFillColor(cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    hiddenChild->setHidden(true);
    auto grandchild = svgRect({140, 20, 40, 40}, QStringLiteral("grandchild"));
    grandchild->setFillColor(cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    hiddenChild->addChild(grandchild);
    shown->addChild(hiddenChild);

    const QString text = svgOf({shown, hidden}, root);
    QString error;
    const std::vector<SvgElement> elements = svgParse(text, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList ids;
    for (const SvgElement& e : elements)
        if (e.attributes.count(QStringLiteral("id")))
            ids << e.attributes.at(QStringLiteral("id"));
    for (const char* id : {"shown", "hidden", "hiddenChild", "grandchild"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << id << " is kept in the file";

    QSvgRenderer svg(text.toUtf8());
    ASSERT_TRUE(svg.isValid());
    QImage drawn(200, 150, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::white);
    {
        QPainter painter(&drawn);
        svg.render(&painter, QRectF(0, 0, 200, 150));
    }
    // y down in the picture: the rectangles' middles at y 150 - 100 and 150 - 40.
    EXPECT_EQ(QColor(drawn.pixel(30, 50)), QColor(Qt::red));
    for (const QPoint p : {QPoint(100, 50), QPoint(160, 50), QPoint(160, 110)})
        EXPECT_EQ(QColor(drawn.pixel(p)), QColor(Qt::white)) << p.x() << "," << p.y();
}

TEST(SVGWriterTest, ThePreviewsRootLeavesHiddenLayersOut) {
    auto a = svgRect({0, 0, 10, 10}, QStringLiteral("a"));
    a->setBorderWidth(0);
    auto far = svgRect({200, 200, 10, 10}, QStringLiteral("far"));
    far->setBorderWidth(0);
    far->setHidden(true);
    auto child = svgRect({100, 100, 10, 10}, QStringLiteral("child"));
    child->setBorderWidth(0);
    child->setHidden(true);
    a->addChild(child);
    const cg::Rect r = SVGWriter::documentBoundsOfLayers({a, far});
    EXPECT_DOUBLE_EQ(r.origin.x, -5);
    EXPECT_DOUBLE_EQ(r.size.width, 20);
    EXPECT_DOUBLE_EQ(r.size.height, 20);
    EXPECT_EQ(SVGWriter::documentBoundsOfLayers({far}), cg::Rect());
}

TEST(SVGWriterTest, SavingIsUTF8AndARefusedSaveKeepsThePreviousFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.svg"));
    const QString text = QStringLiteral("<svg>Grüße ☃</svg>");
    ns::Error error;
    ASSERT_TRUE(SVGWriter::writeSVGString(text, path, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());
    file.close();

    // A path that is a folder cannot take the file: the error says so and the folder stays.
    const QString folder = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    error = ns::Error{};
    EXPECT_FALSE(SVGWriter::writeSVGString(text, folder, &error));
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A folder that refuses the write: the old file stays and the error says so.
    {
        testing_support::ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.refusesWrites());
        EXPECT_FALSE(SVGWriter::writeSVGString(QStringLiteral("<svg/>"), path, &error));
    }
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(error.description.contains(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text.toUtf8());

    EXPECT_FALSE(SVGWriter::writeSVGString(text, dir.filePath(QStringLiteral("missing/out.svg")), &error));
}

} // namespace
