// The fallback SVG reader: its elements, colours, paths and size, mended where a plain
// reading of each value would import wrongly.
#include "document/JMSVGDocument.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

std::shared_ptr<JMSVGDocument> documentOf(const QByteArray& body, const QByteArray& svgAttributes = "viewBox='0 0 100 50'") {
    return JMSVGDocument::documentWithData("<svg xmlns='http://www.w3.org/2000/svg' " + svgAttributes + ">" + body +
                                           "</svg>");
}

std::string outline(const cg::BezierPath& p) {
    std::string s;
    for (int i = 0; i < p.elementCount(); ++i) {
        cg::Point pts[3];
        const auto kind = p.elementAtIndex(i, pts);
        const cg::Point end = kind == cg::BezierPathElement::CurveTo ? pts[2] : pts[0];
        s += "MLCZ"[int(kind)];
        if (kind != cg::BezierPathElement::ClosePath)
            s += std::to_string(int(std::lround(end.x))) + "," + std::to_string(int(std::lround(end.y)));
        s += ' ';
    }
    return s;
}

TEST(JMSVGDocument, ElementsTable) {
    struct Case {
        const char* element;
        const char* outline;  // in file coordinates
    } cases[] = {
        {"<path d='M10,20 L30,40 L30,20 Z'/>", "M10,20 L30,40 L30,20 Z "},
        {"<path d='m10,20 l20,20 0,-20 z'/>", "M10,20 L30,40 L30,20 Z "},
        // Repeated coordinates and every separator read whole.
        {"<path d='M10 , 20 L10,20 30,40'/>", "M10,20 L10,20 L30,40 "},
        // A quadratic is drawn and moves the current point; arcs and T are drawn too.
        {"<path d='M0,0 Q10,10 20,0 l5,0'/>", "M0,0 C20,0 L25,0 "},
        {"<path d='M0,0 A10,10 0 0 1 20,0'/>", "M0,0 C10,-10 C20,0 "},
        {"<polyline points='0,0 10,10 20,0'/>", "M0,0 L10,10 L20,0 "},
        {"<polyline points='0 0 10 10'/>", "M0,0 L10,10 "},
        {"<polygon points='0,0 10,10 20,0'/>", "M0,0 L10,10 L20,0 Z "},
        {"<line x1='1' y1='2' x2='3' y2='4'/>", "M1,2 L3,4 "},
        {"<circle cx='10' cy='10' r='5'/>", "M15,10 C10,15 C5,10 C10,5 C15,10 Z "},
        {"<g transform='scale(2)'><rect x='1' y='2' width='3' height='4' rx='1'/></g>", "M1,2 L4,2 L4,6 L1,6 Z "},
    };
    for (const Case& c : cases) {
        auto doc = documentOf(c.element);
        ASSERT_TRUE(doc) << c.element;
        ASSERT_EQ(doc->jmSVGShapes().size(), 1u) << c.element;
        EXPECT_EQ(outline(doc->jmSVGShapes().front()->path()), c.outline) << c.element;
    }
}

TEST(JMSVGDocument, ColoursAndStrokeTable) {
    const auto red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    const auto black = cg::Color::colorWithSRGBRed(0, 0, 0, 1);
    struct Case {
        const char* attributes;
        std::optional<cg::Color> fill, stroke;
    } cases[] = {
        {"fill='#FF0000'", red, std::nullopt},
        {"fill='#F00'", red, std::nullopt},  // three digits are #RGB
        {"fill='red'", red, std::nullopt},
        {"fill='rgb(255,0,0)'", red, std::nullopt},
        {"fill='none'", std::nullopt, std::nullopt},
        {"", black, std::nullopt},
        {"fill='url(#g)'", black, std::nullopt},  // the default, not a colour read from the text
        {"fill='wobbly' stroke='red'", black, red},
    };
    for (const Case& c : cases) {
        auto doc = documentOf(QByteArray("<rect width='1' height='1' ") + c.attributes + "/>");
        ASSERT_TRUE(doc);
        const auto& styled = *doc->jmSVGShapes().front();
        EXPECT_EQ(styled.fillColor(), c.fill) << c.attributes;
        EXPECT_EQ(styled.strokeColor(), c.stroke) << c.attributes;
    }
    auto doc = documentOf("<path d='M0,0 L1,1' stroke-linejoin='bevel' stroke-linecap='round' stroke-width='3' "
                          "stroke-dasharray='4 2'/>");
    const cg::BezierPath& p = doc->jmSVGShapes().front()->path();
    EXPECT_EQ(p.lineJoinStyle(), cg::LineJoinStyle::Bevel);
    EXPECT_EQ(p.lineCapStyle(), cg::LineCapStyle::Round);
    EXPECT_EQ(p.lineWidth(), 3);
    EXPECT_EQ(p.miterLimit(), 4) << "SVG's miter limit where the file states none";
    EXPECT_EQ(p.lineDash(), (std::vector<double>{4, 2}));
}

// The factory's attribute helpers: their defaults when a key is absent, and what they read.
TEST(JMSVGDocument, AttributeHelpersAndTheirDefaults) {
    using F = JMStyledPathFactory;
    svg::XmlNode bare;
    EXPECT_EQ(F::strokeWeightForKey(bare, QStringLiteral("stroke-width")), 1);
    EXPECT_EQ(F::miterLimitForKey(bare, QStringLiteral("stroke-miterlimit")), 4);
    EXPECT_EQ(F::floatForKey(bare, QStringLiteral("x")), 0);
    EXPECT_EQ(F::lineCapForKey(bare, QStringLiteral("stroke-linecap")), cg::LineCapStyle::Butt);
    EXPECT_EQ(F::lineJoinForKey(bare, QStringLiteral("stroke-linejoin")), cg::LineJoinStyle::Miter);
    EXPECT_FALSE(F::dashArrayForKey(bare, QStringLiteral("stroke-dasharray")));

    svg::XmlNode e;
    e.attributes = {{QStringLiteral("w"), QStringLiteral("2.5")},     {QStringLiteral("cap"), QStringLiteral("square")},
                    {QStringLiteral("join"), QStringLiteral("round")}, {QStringLiteral("dash"), QStringLiteral("5,1 2")},
                    {QStringLiteral("none"), QStringLiteral("none")},  {QStringLiteral("huge"), QStringLiteral("1e309")}};
    EXPECT_EQ(F::strokeWeightForKey(e, QStringLiteral("w")), 2.5);
    EXPECT_EQ(F::lineCapForKey(e, QStringLiteral("cap")), cg::LineCapStyle::Square);
    EXPECT_EQ(F::lineJoinForKey(e, QStringLiteral("join")), cg::LineJoinStyle::Round);
    EXPECT_EQ(F::dashArrayForKey(e, QStringLiteral("dash")), (std::vector<double>{5, 1, 2}));
    EXPECT_FALSE(F::dashArrayForKey(e, QStringLiteral("none")));
    QString bad;
    EXPECT_EQ(F::miterLimitForKey(e, QStringLiteral("huge"), &bad), 4);
    EXPECT_EQ(bad, QStringLiteral("1e309"));
}

TEST(JMSVGDocument, SizeFromViewBoxThenSizeThenContent) {
    EXPECT_EQ(documentOf("<rect width='1' height='1'/>")->size(), (cg::Size{100, 50}));
    EXPECT_EQ(documentOf("<rect width='1' height='1'/>", "width='30' height='20'")->size(), (cg::Size{30, 20}));
    EXPECT_EQ(documentOf("<rect x='5' y='5' width='10' height='20'/>", "")->size(), (cg::Size{15, 25}));
}

TEST(JMSVGDocument, LayersStandUprightWithinTheHeight) {
    // A shape at the top of the file lands at the top of the (y up) scene; no shape is
    // mirrored on its own.
    auto doc = documentOf("<rect x='0' y='0' width='10' height='10'/><path d='M0,40 L10,50 L0,50 Z'/>");
    const auto layers = doc->layers();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]->frame(), (cg::Rect{0, 0, 100, 50}));
    EXPECT_EQ(layers[0]->path()->bounds(), (cg::Rect{0, 40, 10, 10}));
    // The triangle's point at the bottom of the file (y 40) is at the top of its outline.
    EXPECT_EQ(outline(*layers[1]->path()), "M0,10 L10,0 L0,0 Z ");
    EXPECT_EQ(layers[0]->fillColor(), cg::Color::colorWithSRGBRed(0, 0, 0, 1));
}

TEST(JMSVGDocument, FaultsAndRefusals) {
    // An XML fault keeps what came before it.
    auto partial = JMSVGDocument::documentWithData(
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 9 9'><rect width='1' height='1'/><g></svg>");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->jmSVGShapes().size(), 1u);
    // What the guarded front refuses gives no document, with the reason.
    QString why;
    EXPECT_FALSE(JMSVGDocument::documentWithData("<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM "
                                                 "'file:///etc/passwd'>]><svg><text>&x;</text></svg>",
                                                 &why));
    EXPECT_TRUE(why.contains(QStringLiteral("external entity")));
    EXPECT_FALSE(JMSVGDocument::documentWithData(
        "<svg xmlns='http://www.w3.org/2000/svg'><rect width='1e309' height='1'/></svg>", &why));
    EXPECT_TRUE(why.contains(QStringLiteral("1e309")));
    EXPECT_FALSE(JMSVGDocument::documentWithPath(QStringLiteral("/nonexistent/file.svg"), &why));
    // Only a drawing whose root element is svg: another document's shapes are not taken, also
    // when it is malformed.
    for (const QByteArray& other : {QByteArray("<html><svg viewBox='0 0 9 9'><rect width='1' height='1'/></svg></html>"),
                                    QByteArray("<page><rect width='1' height='1'/><g></page>")}) {
        why.clear();
        EXPECT_FALSE(JMSVGDocument::documentWithData(other, &why)) << other.toStdString();
        EXPECT_FALSE(why.isEmpty()) << other.toStdString();
    }
}

// Drawing strokes each path with its own dash, and fills before stroking.
TEST(JMSVGDocument, DrawingKeepsTheDash) {
    auto doc = documentOf("<line x1='0' y1='10' x2='100' y2='10' stroke='#f00' stroke-width='4' "
                          "stroke-dasharray='10,10'/>");
    ASSERT_TRUE(doc);
    QImage image(100, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        doc->drawInCurrentContext(painter);
    }
    EXPECT_EQ(image.pixelColor(5, 10), QColor(Qt::red)) << "a dash";
    EXPECT_EQ(image.pixelColor(15, 10), QColor(Qt::white)) << "a gap";
    EXPECT_EQ(image.pixelColor(25, 10), QColor(Qt::red)) << "the next dash";
}

} // namespace
