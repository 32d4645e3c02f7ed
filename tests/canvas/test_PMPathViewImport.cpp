// SVG and picture import on the scene canvas: the conversion of the reader's layers (styles,
// gradient rows, text placement, groups, names), drops and their refusals, "@2x"/"@3x"
// names, centring, undo, the fallback reader and the warnings of files that give nothing.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "document/JMSVGDocument.h"
#include "foundation/WarningAlert.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/Image.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/KeyedArchiver.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>

using namespace canvastest;

namespace {

class RecordingWarnings : public AlertPresenter {
public:
    void showWarning(const QString&, const QString& informativeText) override { texts.push_back(informativeText); }
    std::vector<QString> texts;
};

std::shared_ptr<ca::ShapeLayer> shape(cg::Rect frame);

class PMPathViewImport : public CanvasTest {
protected:
    PMPathViewImport() : warnings(std::make_shared<RecordingWarnings>()) { previous = setAlertPresenter(warnings); }
    ~PMPathViewImport() override { setAlertPresenter(previous); }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString svgFile(const QString& name, const QByteArray& body, const QByteArray& size = "width='200' height='100'") {
        return write(name, "<svg xmlns='http://www.w3.org/2000/svg' " + size + ">" + body + "</svg>");
    }
    QString pngFile(const QString& name, int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.setDotsPerMeterX(2835);  // 72 per inch: a pixel is a point
        image.setDotsPerMeterY(2835);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // A stroked shape with the dash list, converted and set up on the canvas.
    std::shared_ptr<ZVPathGroup> importedDashedLine(const std::vector<double>& dash) {
        auto s = shape({10, 20, 30, 40});
        s->setStrokeColor(cg::Color::colorWithSRGBRed(0, 0, 0, 1));
        s->setLineWidth(2);
        s->setLineDashPattern(dash);
        auto root = rootWith(s);
        auto g = std::dynamic_pointer_cast<ZVPathGroup>(canvas->pathGroupFromShapeLayer(*s, root.get()));
        if (g)
            canvas->setupInitialStateForPathContainers({g});
        return g;
    }
    // A root 200 × 100 (y down) with one sublayer.
    std::shared_ptr<ca::Layer> rootWith(const std::shared_ptr<ca::Layer>& sub) {
        auto root = ca::Layer::layer();
        root->setFrame({0, 0, 200, 100});
        root->addSublayer(sub);
        return root;
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingWarnings> warnings;
    std::shared_ptr<AlertPresenter> previous;
};

std::shared_ptr<ca::ShapeLayer> shape(cg::Rect frame) {
    auto s = ca::ShapeLayer::layer();
    s->setFrame(frame);
    s->setPath(std::make_shared<cg::BezierPath>(
        cg::BezierPath::bezierPathWithRect({0, 0, frame.size.width, frame.size.height})));
    return s;
}

TEST_F(PMPathViewImport, ShapeStylesTable) {
    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    const cg::Color none = cg::Color::colorWithSRGBRed(0, 0, 0, 0);
    struct Case {
        const char* what;
        cg::Color fill, stroke;
        double width;
        QString cap, join, rule;
        std::vector<double> dash;
        float opacity;
        // expected
        std::uint64_t capStyle, joinStyle;
        std::int32_t fillRule;
        double lineDash, lineGap, borderWidth;
    } cases[] = {
        {"filled, stroked round", red, red, 3, ca::kLineCapRound, ca::kLineJoinRound, ca::kFillRuleNonZero, {}, 1, 1, 1, 0,
         0, 0, 3},
        {"square cap, bevel, even-odd", red, red, 2, ca::kLineCapSquare, ca::kLineJoinBevel, ca::kFillRuleEvenOdd, {}, 1,
         2, 2, 1, 0, 0, 2},
        {"butt and miter", red, red, 1, ca::kLineCapButt, ca::kLineJoinMiter, ca::kFillRuleNonZero, {}, 1, 0, 0, 0, 0, 0,
         1},
        {"one-entry dash leaves the dash unset", red, red, 1, ca::kLineCapButt, ca::kLineJoinMiter, ca::kFillRuleNonZero,
         {4}, 1, 0, 0, 0, 0, 0, 1},
        {"two-entry dash", red, red, 1, ca::kLineCapButt, ca::kLineJoinMiter, ca::kFillRuleNonZero, {4, 2}, 1, 0, 0, 0, 4, 2,
         1},
        {"no stroke: no border", red, none, 5, ca::kLineCapButt, ca::kLineJoinMiter, ca::kFillRuleNonZero, {}, 1, 0, 0, 0,
         0, 0, 0},
        {"no fill keeps its opacity", none, red, 1, ca::kLineCapButt, ca::kLineJoinMiter, ca::kFillRuleNonZero, {}, 0.5f,
         0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        auto s = shape({10, 20, 30, 40});
        s->setFillColor(c.fill);
        s->setStrokeColor(c.stroke);
        s->setLineWidth(c.width);
        s->setLineCap(c.cap);
        s->setLineJoin(c.join);
        s->setFillRule(c.rule);
        s->setLineDashPattern(c.dash);
        s->setOpacity(c.opacity);
        auto root = rootWith(s);
        auto g = canvas->pathGroupFromShapeLayer(*s, root.get());
        ASSERT_TRUE(g) << c.what;
        if (c.fill.alpha > 0)
            EXPECT_EQ(g->fillColor(), c.fill) << c.what;
        else
            EXPECT_EQ(g->fillColor(), cg::Color::colorWithSRGBRed(1, 1, 1, 0)) << c.what;
        EXPECT_FLOAT_EQ(float(g->fillColorOpacity()), c.opacity) << c.what;
        EXPECT_EQ(g->lineCapStyle(), c.capStyle) << c.what;
        EXPECT_EQ(g->lineJoinStyle(), c.joinStyle) << c.what;
        EXPECT_EQ(g->fillRule(), c.fillRule) << c.what;
        EXPECT_EQ(g->lineDash(), c.lineDash) << c.what;
        EXPECT_EQ(g->lineGap(), c.lineGap) << c.what;
        EXPECT_EQ(g->borderWidth(), c.borderWidth) << c.what;
        // y turned upwards within the root: (10, 20, 30, 40) y down is (10, 40) from the bottom.
        EXPECT_EQ(g->bezierPathBounds(), (cg::Rect{10, 40, 30, 40})) << c.what;
    }
    // A zero frame gives no layer; without a root the points stay.
    EXPECT_FALSE(canvas->pathGroupFromShapeLayer(*shape({0, 0, 0, 0}), nullptr));
    auto s = shape({10, 20, 30, 40});
    EXPECT_EQ(canvas->pathGroupFromShapeLayer(*s, nullptr)->bezierPathBounds(), (cg::Rect{0, 0, 30, 40}));
}

// A dash list longer than a pair is drawn whole; the inspector shows its first pair, and
// editing the gap to another length leaves that pair alone.
TEST_F(PMPathViewImport, LongerDashListsAreDrawnWhole) {
    auto g = importedDashedLine({6, 2, 1.5, 2});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->lineDash(), 6);
    EXPECT_EQ(g->lineGap(), 2);
    auto live = std::dynamic_pointer_cast<ca::ShapeLayer>(g->layer());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->lineDashPattern(), (std::vector<double>{6, 2, 1.5, 2}));
    g->setLineGap(2);  // the same length: the list stays
    EXPECT_EQ(live->lineDashPattern(), (std::vector<double>{6, 2, 1.5, 2}));
    g->setLineGap(3);
    EXPECT_EQ(live->lineDashPattern(), (std::vector<double>{6, 3}));
}

// What is drawn is what is saved: the longer list reads back whole from the document archive
// and is drawn whole again; undoing the edit that dropped it brings it back.
TEST_F(PMPathViewImport, LongerDashListsAreSavedWholeAndEditsUndo) {
    auto g = importedDashedLine({6, 2, 1.1, 2});
    ASSERT_TRUE(g);

    ns::Error error;
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(g), &error);
    auto back = std::dynamic_pointer_cast<ZVPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    ASSERT_TRUE(back) << error.description.toStdString();
    EXPECT_EQ(back->lineDashArray(), (std::vector<double>{6, 2, 1.1, 2}));
    canvas->setupInitialStateForPathContainers({back});
    auto live = std::dynamic_pointer_cast<ca::ShapeLayer>(back->layer());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->lineDashPattern(), (std::vector<double>{6, 2, 1.1, 2}));
    // Saved again, it is the same list.
    auto again = std::dynamic_pointer_cast<ZVPathGroup>(
        ns::KeyedUnarchiver::unarchiveObjectWithData(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(back))));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->lineDashArray(), (std::vector<double>{6, 2, 1.1, 2}));

    back->setUndoManager(canvas->undoManager());
    canvas->undoManager()->removeAllActions();
    back->setLineGap(3);
    EXPECT_EQ(live->lineDashPattern(), (std::vector<double>{6, 3}));
    canvas->undoManager()->undo();
    EXPECT_EQ(back->lineGap(), 2);
    EXPECT_EQ(live->lineDashPattern(), (std::vector<double>{6, 2, 1.1, 2}));
}

TEST_F(PMPathViewImport, GradientRowsTable) {
    // W = 200, H = 100; the outline is (20, 10, 100, 50) y down, (20, 40, 100, 50) in the scene.
    struct Case {
        const char* row;
        QString type;
        cg::Point start, end;
        bool noRoot, undefinedFrame, percent;
        std::int32_t gradientType;
        cg::Point relStart, relEnd;  // relative (unit square, y down), or
        bool absolute;
        cg::Point absStart, absEnd;  // canvas points
        double endRadius;            // radial rows
    } cases[] = {
        {"linear, both points at the origin", ca::kGradientAxial, {0, 0}, {0, 0}, false, false, false, 0, {0, 0.5}, {1, 0.5},
         false, {}, {}, 0},
        {"linear, no root", ca::kGradientAxial, {0.1, 0.2}, {0.9, 0.8}, true, false, false, 0, {0.1, 0.2}, {0.9, 0.8}, false,
         {}, {}, 0},
        {"linear, parent frame undefined", ca::kGradientAxial, {20, 10}, {120, 60}, false, true, false, 0, {0.1, 0.1},
         {0.6, 0.6}, false, {}, {}, 0},
        {"linear, percent", ca::kGradientAxial, {0.25, 0}, {0.75, 1}, false, false, true, 0, {0.25, 0}, {0.75, 1}, false, {},
         {}, 0},
        {"linear, absolute", ca::kGradientAxial, {0.1, 0.1}, {0.6, 0.1}, false, false, false, 0, {}, {}, true, {20, 90},
         {120, 90}, 0},
        // The reader gives the end as the centre plus the half-axes over W and H: a circle has
        // both points on the centre and the radius in points, an ellipse its end point at the
        // corner of its box and the end radius measuring that box (half the width across).
        {"radial circle, absolute", ca::kGradientRadial, {70, 35}, {(70 + 40) / 200.0, (35 + 40) / 100.0}, false, false,
         false, 1, {}, {}, true, {70, 65}, {70, 65}, 40},
        {"radial ellipse, absolute", ca::kGradientRadial, {70, 35}, {(70 + 50) / 200.0, (35 + 25) / 100.0}, false, false,
         false, 1, {}, {}, true, {70, 65}, {120, 40}, 50},
    };
    for (const Case& c : cases) {
        auto g = ca::GradientLayer::layer();
        g->setFrame({20, 10, 100, 50});
        g->setColors({cg::Color::colorWithSRGBRed(1, 0, 0, 1), cg::Color::colorWithSRGBRed(0, 0, 1, 1)});
        g->setLocations({0, 1});
        g->setType(c.type);
        g->setStartPoint(c.start);
        g->setEndPoint(c.end);
        auto mask = shape({0, 0, 100, 50});
        mask->setStrokeColor(cg::Color::colorWithSRGBRed(0, 1, 0, 1));
        mask->setLineWidth(4);
        mask->setMiterLimit(7);
        auto root = rootWith(g);
        auto group = canvas->pathGroupFromGradientLayer(*g, c.noRoot ? nullptr : root.get(), mask, c.undefinedFrame,
                                                        c.percent);
        ASSERT_TRUE(group) << c.row;
        EXPECT_EQ(group->fillColorType(), 1) << c.row;
        EXPECT_EQ(group->gradientType(), c.gradientType) << c.row;
        EXPECT_EQ(group->gradientColors().size(), 2u) << c.row;
        EXPECT_EQ(group->borderWidth(), 4) << c.row;
        EXPECT_EQ(group->miterLimit(), 7) << c.row;
        if (c.absolute) {
            const cg::Point s = group->initialGradientLocationUseRotation(false);
            const cg::Point e = group->endGradientLocationUseRotation(false);
            EXPECT_NEAR(s.x, c.absStart.x, 1e-6) << c.row;
            EXPECT_NEAR(s.y, c.absStart.y, 1e-6) << c.row;
            EXPECT_NEAR(e.x, c.absEnd.x, 1e-6) << c.row;
            EXPECT_NEAR(e.y, c.absEnd.y, 1e-6) << c.row;
        } else {
            const cg::Point s = group->initialGradientRelativeLocation();
            const cg::Point e = group->endGradientRelativeLocation();
            EXPECT_NEAR(s.x, c.relStart.x, 1e-6) << c.row;
            EXPECT_NEAR(s.y, c.relStart.y, 1e-6) << c.row;
            EXPECT_NEAR(e.x, c.relEnd.x, 1e-6) << c.row;
            EXPECT_NEAR(e.y, c.relEnd.y, 1e-6) << c.row;
        }
        if (c.gradientType == 1)
            EXPECT_NEAR(group->endRadialGradientRadius(), c.endRadius, 1e-6) << c.row;
    }
    // No colours: a transparent solid fill that keeps the layer's opacity.
    auto empty = ca::GradientLayer::layer();
    empty->setFrame({0, 0, 10, 10});
    empty->setOpacity(0.5f);
    auto root = rootWith(empty);
    auto group = canvas->pathGroupFromGradientLayer(*empty, root.get(), shape({0, 0, 10, 10}), false, false);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->fillColorType(), 0);
    EXPECT_EQ(group->fillColor().alpha, 0);
    EXPECT_FLOAT_EQ(float(group->fillColorOpacity()), 0.5f);
}

// The model's stops run from 0 to 1: stops that leave room at an end get an end stop of the
// same colour there, so a band keeps its place and the ramp its length.
TEST_F(PMPathViewImport, GradientStopsKeepTheirLocations) {
    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1), blue = cg::Color::colorWithSRGBRed(0, 0, 1, 1);
    struct Case {
        std::vector<double> locations;
        std::vector<double> expected;
    } cases[] = {
        {{0.2, 0.8}, {0, 0.2, 0.8, 1}},
        {{0, 0.8}, {0, 0.8, 1}},
        {{0.2, 1}, {0, 0.2, 1}},
        {{0, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        auto g = ca::GradientLayer::layer();
        g->setFrame({20, 10, 100, 50});
        g->setColors({red, blue});
        g->setLocations(c.locations);
        g->setStartPoint({0, 0.5});
        g->setEndPoint({1, 0.5});
        auto root = rootWith(g);
        auto group = canvas->pathGroupFromGradientLayer(*g, root.get(), shape({0, 0, 100, 50}), false, true);
        ASSERT_TRUE(group);
        const std::vector<double> locations = group->gradientRelativeLocations();
        ASSERT_EQ(locations.size(), c.expected.size());
        for (std::size_t i = 0; i < locations.size(); ++i)
            EXPECT_NEAR(locations[i], c.expected[i], 1e-6) << i;
        const std::vector<cg::Color> colors = group->gradientColors();
        EXPECT_EQ(colors.front(), red);
        EXPECT_EQ(colors.back(), blue);
    }
}

TEST_F(PMPathViewImport, TextAndGroupsArePlacedUpright) {
    auto text = ca::TextLayer::layer();
    text->setString(ns::Value(QStringLiteral("Hi")));
    text->setFont(ns::Value(QStringLiteral("DejaVu Sans")));
    text->setFontSize(20.7);
    text->setForegroundColor(cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    text->setAlignmentMode(ca::kAlignmentCenter);
    text->setFrame({10, 5, 50, 25});
    auto root = rootWith(text);
    auto t = canvas->pathGroupFromTextLayer(*text, root.get());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), QStringLiteral("Hi"));
    EXPECT_EQ(t->fontSize(), 20);
    EXPECT_EQ(t->fontFamilyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(t->textAlignment(), 1);
    EXPECT_EQ(t->fillColor(), cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    EXPECT_EQ(t->bezierPathBounds(), (cg::Rect{10, 70, 50, 25}));  // 100 - 5 - 25
    // A face's own name gives its family and style.
    text->setFont(ns::Value(QStringLiteral("DejaVuSans-Bold")));
    auto bold = canvas->pathGroupFromTextLayer(*text, root.get());
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->fontFamilyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(bold->fontTypeName(), QStringLiteral("Bold"));

    // A group (frame in root coordinates, as the reader makes it) holding a shape.
    auto group = ca::Layer::layer();
    group->setFrame({50, 10, 40, 20});
    group->setBounds({50, 10, 40, 20});
    auto inner = shape({50, 10, 40, 20});
    group->addSublayer(inner);
    auto root2 = rootWith(group);
    const auto converted = canvas->pathContainersFromSVGImage(*root2);
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted.front()->shapeType(), PMShapeTypeGroup);
    ASSERT_EQ(converted.front()->children().size(), 1u);
    EXPECT_EQ(converted.front()->children().front()->bezierPathBounds(), (cg::Rect{50, 70, 40, 20}));
    EXPECT_EQ(canvas->gradientWarningCount(), 0);
}

TEST_F(PMPathViewImport, NamesAreValidated) {
    // ":", "-" and blanks become "_" before the identifier sanitiser drops what it must.
    struct Case {
        const char* name;
        const char* valid;
    } cases[] = {{"back-ground: 1", "back_ground__1"}, {"plain", "plain"}, {"3D-box", "layer3D_box"},
                 {"class", "class_"}, {"é-t", "e_t"}};
    for (const Case& c : cases) {
        auto s = shape({0, 0, 10, 10});
        s->setName(QString::fromUtf8(c.name));
        auto root = rootWith(s);
        const auto converted = canvas->pathContainersFromSVGImage(*root);
        ASSERT_EQ(converted.size(), 1u);
        EXPECT_EQ(converted.front()->storedName(), QString::fromLatin1(c.valid)) << c.name;
    }
}

// Opening a drawing as the whole scene replaces every layer, grows the canvas to hold the
// drawing and announces the new list.
TEST_F(PMPathViewImport, ImportingAnSVGReplacesTheSceneAndAnnouncesIt) {
    install({"existing"});
    const QString file = svgFile(QStringLiteral("wide.svg"), "<rect id='wide' x='0' y='0' width='3000' height='20'/>",
                                 "width='3000' height='100'");
    int announced = 0;
    auto watch = canvas->observe(QStringLiteral("pathContainers"), ns::ObservingOptionNew,
                                 [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    canvas->importSVGPath(file);
    EXPECT_EQ(rootNames(), (std::vector<QString>{QStringLiteral("wide")}));
    EXPECT_EQ(announced, 1);
    EXPECT_GE(canvas->frame().size.width, 3000);
    EXPECT_TRUE(canvas->roots()[0]->lockRatioEnabled());
}

// A gradient's outline is stroked as a plain shape's is: its caps, joins and dashes come in
// with it, as drawn, whichever the fill.
TEST_F(PMPathViewImport, AGradientFilledOutlineKeepsItsCapsJoinsAndDashes) {
    const QByteArray stroke = "stroke='black' stroke-width='2' stroke-linecap='round' stroke-linejoin='bevel' "
                              "stroke-dasharray='6 2 1 2' stroke-dashoffset='3'";
    const QString file = svgFile(QStringLiteral("dashed.svg"),
                                 "<defs><linearGradient id='lg'><stop offset='0' stop-color='red'/>"
                                 "<stop offset='1' stop-color='blue'/></linearGradient></defs>"
                                 "<rect id='gradient' x='10' y='10' width='60' height='40' fill='url(#lg)' " +
                                     stroke + "/><rect id='plain' x='100' y='10' width='60' height='40' fill='red' " +
                                     stroke + "/>");
    canvas->importSVGPath(file);
    ASSERT_EQ(rootNames(), (std::vector<QString>{QStringLiteral("gradient"), QStringLiteral("plain")}));
    for (const auto& root : canvas->roots()) {
        auto g = std::dynamic_pointer_cast<ZVPathGroup>(root);
        ASSERT_TRUE(g);
        const QString name = g->storedName();
        EXPECT_EQ(g->fillColorType(), name == u"gradient" ? 1 : 0) << name.toStdString();
        EXPECT_EQ(g->borderWidth(), 2) << name.toStdString();
        EXPECT_EQ(g->lineCapStyle(), 1) << name.toStdString();
        EXPECT_EQ(g->lineJoinStyle(), 2) << name.toStdString();
        EXPECT_EQ(g->lineDash(), 6) << name.toStdString();
        EXPECT_EQ(g->lineGap(), 2) << name.toStdString();
        EXPECT_EQ(g->linePhase(), 3) << name.toStdString();
        EXPECT_EQ(g->lineDashArray(), (std::vector<double>{6, 2, 1, 2})) << name.toStdString();
    }
}

// Each imported shape keeps the miter limit its file states, SVG's 4 where it states none, and
// the corpus's miter drawing has joins on both sides of every limit it uses: a join's ratio is
// the miter's length over the line width, 1 / sin of half the angle between its two lines.
TEST_F(PMPathViewImport, ShapesKeepTheirMiterLimitAndTheMiterDrawingStraddlesIt) {
    canvas->importSVGPath(svgFile(QStringLiteral("limits.svg"),
                                  "<path d='M0,0 L10,10 L20,0' stroke='black' stroke-miterlimit='7.5'/>"
                                  "<path d='M30,0 L40,10 L50,0' stroke='black'/>"
                                  "<path d='M60,0 L70,10 L80,0' stroke='black' stroke-miterlimit='1'/>"));
    ASSERT_EQ(canvas->roots().size(), 3u);
    EXPECT_EQ(canvas->roots()[0]->miterLimit(), 7.5);
    EXPECT_EQ(canvas->roots()[1]->miterLimit(), 4);
    EXPECT_EQ(canvas->roots()[2]->miterLimit(), 1);
    // The fallback reader states SVG's default too.
    auto fallback = canvas->pathContainersFromLayers(
        JMSVGDocument::documentWithData("<svg xmlns='http://www.w3.org/2000/svg'><path d='M0,0 L10,10 L20,0' "
                                        "stroke='black'/></svg>")->layers());
    ASSERT_EQ(fallback.size(), 1u);
    EXPECT_EQ(fallback.front()->miterLimit(), 4);

    canvas->importSVGPath(QStringLiteral(KELVANE_TEST_DATA_DIR "/svgcorpus/35-miter-joins.svg"));
    std::vector<std::shared_ptr<PMPathGroup>> shapes, work(canvas->roots().begin(), canvas->roots().end());
    while (!work.empty()) {
        auto layer = work.front();
        work.erase(work.begin());
        if (layer->children().empty())
            shapes.push_back(layer);
        work.insert(work.end(), layer->children().begin(), layer->children().end());
    }
    // The limits as the file states them, row by row.
    std::vector<double> limits;
    for (const auto& s : shapes)
        limits.push_back(s->miterLimit());
    EXPECT_EQ(limits, (std::vector<double>{4, 4, 4, 10, 10, 10, 4, 4}));
    // Per limit, the joins' ratios: below and above it, and for 10 also between 4 and 10 (a
    // point the limit of 10 keeps that 4 would bevel).
    std::map<double, std::vector<double>> ratios;
    for (const auto& s : shapes) {
        const cg::BezierPath path = s->bezierPath();
        std::vector<cg::Point> points;
        cg::Point p[3];
        for (int i = 0; i < path.elementCount(); ++i)
            if (path.elementAtIndex(i, p) != cg::BezierPathElement::ClosePath)
                points.push_back(p[0]);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const double ax = points[i - 1].x - points[i].x, ay = points[i - 1].y - points[i].y;
            const double bx = points[i + 1].x - points[i].x, by = points[i + 1].y - points[i].y;
            const double angle = std::acos((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by)));
            ratios[s->miterLimit()].push_back(1 / std::sin(angle / 2));
        }
    }
    ASSERT_EQ(ratios.size(), 2u);
    for (const auto& [limit, list] : ratios) {
        SCOPED_TRACE(limit);
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](double r) { return r < limit - 0.5; }));
        EXPECT_TRUE(std::any_of(list.begin(), list.end(), [&](double r) { return r > limit + 0.5; }));
    }
    EXPECT_TRUE(std::any_of(ratios[10].begin(), ratios[10].end(), [](double r) { return r > 4.5 && r < 9.5; }));
}

// An element's opacity applies to its fill and stroke as one picture, whichever of them is a
// gradient: where the stroke's inner half covers the fill it shows as it does over the
// canvas, not darker with the fill beneath.
TEST_F(PMPathViewImport, AnElementsOpacityCoversItsFillAndStrokeAsOne) {
    const QByteArray defs = "<defs><linearGradient id='red'><stop offset='0' stop-color='red'/>"
                            "<stop offset='1' stop-color='red'/></linearGradient>"
                            "<linearGradient id='blue'><stop offset='0' stop-color='blue'/>"
                            "<stop offset='1' stop-color='blue'/></linearGradient></defs>";
    struct Case {
        const char* what;
        const char* fill;
        const char* stroke;
    } cases[] = {
        {"gradient fill and gradient stroke", "url(#red)", "url(#blue)"},
        {"solid fill and gradient stroke", "red", "url(#blue)"},
        {"gradient fill and solid stroke", "url(#red)", "blue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 120 × 60 rectangle from (40, 20), its stroke 20 wide: the stroke's outer half runs
        // over the canvas from x 30 to 40, its inner half over the fill from 40 to 50.
        const QString file = svgFile(QStringLiteral("opacity.svg"),
                                     defs + "<rect x='40' y='20' width='120' height='60' fill='" + c.fill +
                                         "' stroke='" + c.stroke + "' stroke-width='20' opacity='0.5'/>");
        canvas->importSVGPath(file);
        // Scene points are y up within the drawing's height of 100.
        const QColor outer = sceneColorAt({35, 50}), inner = sceneColorAt({45, 50}), fill = sceneColorAt({100, 50});
        EXPECT_NEAR(outer.red(), 128, 2);
        EXPECT_NEAR(outer.green(), 128, 2);
        EXPECT_NEAR(outer.blue(), 255, 2);
        EXPECT_NEAR(inner.red(), outer.red(), 2);
        EXPECT_NEAR(inner.green(), outer.green(), 2);
        EXPECT_NEAR(inner.blue(), outer.blue(), 2);
        EXPECT_NEAR(fill.red(), 255, 2);
        EXPECT_NEAR(fill.green(), 128, 2);
        EXPECT_NEAR(fill.blue(), 128, 2);
    }
}

TEST_F(PMPathViewImport, SVGDropsAreCentredAndOneUndoStep) {
    install({"existing"});
    canvas->undoManager()->removeAllActions();
    const QString two = svgFile(QStringLiteral("two.svg"),
                                "<rect id='left' width='20' height='20'/><rect id='right' x='80' y='40' width='20' "
                                "height='20'/>");
    endEvent();
    canvas->performDragOperation({two}, {300, 200});
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 3u);
    cg::Rect u = cg::kRectNull;
    for (std::size_t i = 1; i < 3; ++i)
        u = cg::rectUnion(u, canvas->roots()[i]->bezierPathBounds());
    EXPECT_NEAR(cg::rectGetMidX(u), 300, 1e-6);
    EXPECT_NEAR(cg::rectGetMidY(u), 200, 1e-6);
    // "right" lies lower in the file, so lower on the canvas (y up).
    EXPECT_LT(canvas->roots()[2]->bezierPathBounds().origin.y, canvas->roots()[1]->bezierPathBounds().origin.y);
    EXPECT_EQ(canvas->roots()[1]->storedName(), QStringLiteral("left"));
    canvas->undoManager()->undo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{QStringLiteral("existing")}));

    // One shape: named after the file, without "@2x".
    const QString one = svgFile(QStringLiteral("star-shape@2x.svg"), "<circle id='c' cx='5' cy='5' r='5'/>");
    canvas->setLastMouseDragLocation({50, 50});
    canvas->addImportedFileFromPath(one);
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    EXPECT_EQ(canvas->roots().back()->storedName(), QStringLiteral("star_shape"));
    EXPECT_EQ(cg::rectGetMidX(canvas->roots().back()->bezierPathBounds()), 50);
    EXPECT_TRUE(warnings->texts.empty());
}

TEST_F(PMPathViewImport, FilesThatGiveNothingWarnWithTheReason) {
    install({"a"});
    const QString empty = svgFile(QStringLiteral("empty.svg"), "");
    const QString bomb = write(QStringLiteral("bomb.svg"),
                               "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
                               "<svg xmlns='http://www.w3.org/2000/svg'><text>&x;</text></svg>");
    canvas->addImportedFileFromPath(empty);
    canvas->addImportedFileFromPath(bomb);
    ASSERT_EQ(warnings->texts.size(), 2u);
    // A drawing that makes no layer says why.
    EXPECT_EQ(warnings->texts[0],
              QStringLiteral("Fail to import \"empty.svg\"\n\nThe drawing holds no shape, text or group."));
    EXPECT_TRUE(warnings->texts[1].startsWith(QStringLiteral("Fail to import \"bomb.svg\"")));
    EXPECT_TRUE(warnings->texts[1].contains(QStringLiteral("external entity")));
    EXPECT_EQ(canvas->roots().size(), 1u);
}

// The form illustration programs export, a switch whose first child is a foreign object that
// only they read, imports its drawing; one whose drawing is left out says so.
TEST_F(PMPathViewImport, ASwitchImportsTheDrawingItChooses) {
    install({"a"});
    canvas->addImportedFileFromPath(svgFile(
        QStringLiteral("exported.svg"),
        "<switch><foreignObject requiredExtensions='http://ns.example.com/Extensibility/1.0/' width='200' "
        "height='100'/><g id='drawing'><rect width='20' height='10' fill='red'/><circle cx='50' cy='50' r='5'/></g>"
        "</switch>"));
    endEvent();
    // The switch's group holds the drawing's.
    ASSERT_EQ(canvas->roots().size(), 2u);
    ASSERT_EQ(canvas->roots().back()->children().size(), 1u);
    EXPECT_EQ(canvas->roots().back()->children().front()->children().size(), 2u);
    EXPECT_TRUE(warnings->texts.empty());

    canvas->addImportedFileFromPath(svgFile(QStringLiteral("foreign.svg"),
                                            "<switch><foreignObject width='20' height='10'/><g><rect width='20' "
                                            "height='10'/></g></switch>"));
    ASSERT_EQ(warnings->texts.size(), 1u);
    EXPECT_TRUE(warnings->texts[0].startsWith(QStringLiteral("Fail to import \"foreign.svg\"\n\n")));
    EXPECT_TRUE(warnings->texts[0].contains(QStringLiteral("foreignObject elements are not imported")))
        << warnings->texts[0].toStdString();
    EXPECT_EQ(canvas->roots().size(), 2u);
}

TEST_F(PMPathViewImport, TheFallbackReaderTakesWhatTheReaderRefuses) {
    // An XML fault after two shapes: the reader refuses the file, the fallback keeps the
    // shapes before the fault, upright (the top one stays on top).
    const QString broken = write(QStringLiteral("broken.svg"),
                                 "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                                 "<rect x='0' y='0' width='10' height='10' fill='#F00'/>"
                                 "<rect x='0' y='80' width='10' height='10'/><g><oops></svg>");
    QString why;
    const auto layers = canvas->pathContainersfromSVGPath(broken, &why);
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->size(), 2u);
    EXPECT_EQ((*layers)[0]->bezierPathBounds(), (cg::Rect{0, 90, 10, 10}));
    EXPECT_EQ((*layers)[1]->bezierPathBounds(), (cg::Rect{0, 10, 10, 10}));
    EXPECT_EQ((*layers)[0]->fillColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    EXPECT_TRUE(why.contains(QStringLiteral("not well-formed"))) << why.toStdString();

    // Imported, the shapes come in and the user is told that only they were taken, and why.
    install({"a"});
    canvas->addImportedFileFromPath(broken);
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 3u);
    ASSERT_EQ(warnings->texts.size(), 1u);
    EXPECT_TRUE(warnings->texts[0].startsWith(QStringLiteral("Only the basic shapes of \"broken.svg\" were imported\n\n")))
        << warnings->texts[0].toStdString();
    EXPECT_TRUE(warnings->texts[0].contains(QStringLiteral("not well-formed")));
}

// A dropped picture shows what lies behind it through its clear parts, also after an archive
// round trip; only its opaque parts cover the canvas.
TEST_F(PMPathViewImport, ADroppedPictureShowsTheCanvasThroughItsClearParts) {
    canvas->setCanvasColor(cg::Color::whiteColor());
    const QString path = dir.filePath(QStringLiteral("half.png"));
    ASSERT_TRUE(halfClearPicture().save(path, "PNG"));
    canvas->performDragOperation({path}, {300, 200});
    canvas->waitForPictures();
    ASSERT_EQ(canvas->roots().size(), 1u);
    expectCanvasThroughClearHalf({280, 180});
}

TEST_F(PMPathViewImport, PicturesTable) {
    struct Case {
        const char* file;
        const char* name;
    } cases[] = {
        {"icon@2x.png", "icon"},
        {"icon@3x.png", "icon"},
        {"icon@2x@3x.png", "icon2x"},  // the last match counts; "@" is no identifier character
        {"plain.png", "plain"},
    };
    for (const Case& c : cases) {
        canvas->_setPathContainers({});
        const QString path = pngFile(QString::fromLatin1(c.file), 40, 20);
        canvas->performDragOperation({path}, {300, 200});
        endEvent();
        ASSERT_EQ(canvas->roots().size(), 1u) << c.file;
        const auto layer = canvas->roots().front();
        EXPECT_EQ(layer->storedName(), QString::fromLatin1(c.name)) << c.file;
        EXPECT_EQ(layer->bezierPathBounds(), (cg::Rect{280, 190, 40, 20})) << c.file;
        EXPECT_TRUE(layer->lockRatioEnabled());
        ASSERT_TRUE(layer->contentsImage()) << c.file;
        EXPECT_EQ(layer->contentsImage()->size(), (cg::Size{40, 20}));
        canvas->undoManager()->undo();
        EXPECT_TRUE(canvas->roots().empty()) << c.file;
    }
    // A picture that does not load warns.
    const QString bad = write(QStringLiteral("bad.png"), "not a picture");
    canvas->addImportedFileFromPath(bad);
    canvas->waitForPictures();
    ASSERT_EQ(warnings->texts.size(), 1u);
    EXPECT_TRUE(warnings->texts[0].startsWith(QStringLiteral("Fail to import \"bad.png\"")));
}

TEST_F(PMPathViewImport, DragsAreTestedOnWholeExtensions) {
    struct Case {
        QStringList files;
        bool allowed;
    } cases[] = {
        {{}, true},
        {{QStringLiteral("/a/b.png"), QStringLiteral("/a/c.SVG")}, true},
        {{QStringLiteral("/a/b.txt"), QStringLiteral("/a/c.png")}, false},
        {{QStringLiteral("/a/b.mail")}, false},
        {{QStringLiteral("/a/b.aiff")}, false},
        {{QStringLiteral("/a/b.svgz")}, false},
        {{QStringLiteral("/a/b.tiff"), QStringLiteral("/a/b.ai"), QStringLiteral("/a/b.jpeg")}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canvas->draggingEntered(c.files), c.allowed) << c.files.join(u',').toStdString();
}

} // namespace

namespace {

// What the desktop hands a window when files are dragged onto it.
std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls.append(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

bool dragEnters(QWidget& widget, const QMimeData& data, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    return enter.isAccepted();
}

// A drop as the desktop delivers it: the drag enters at the point, then drops there.
bool drops(QWidget& widget, const QMimeData& data, QPoint at) {
    dragEnters(widget, data, at);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    return drop.isAccepted();
}

} // namespace

// The canvas widget as the desktop drives it: a drag of files is let in or refused as a
// whole, and each dropped file lands centred under the pointer (the widget is y down, the
// canvas y up) and shows there.
TEST_F(PMPathViewImport, FilesDroppedOnTheCanvasWidgetLandUnderThePointer) {
    KMPathCanvasWidget widget(canvas);
    widget.updateSizeFromCanvas();
    ASSERT_EQ(widget.size(), QSize(400, 300));
    const QString png = pngFile(QStringLiteral("badge@2x.png"), 40, 20);
    const QString svg = svgFile(QStringLiteral("pair.svg"),
                                "<rect id='a' width='20' height='20' fill='#0000ff'/>"
                                "<rect id='b' x='80' y='40' width='20' height='20' fill='#0000ff'/>");
    const QString text = write(QStringLiteral("notes.txt"), "not a picture");

    EXPECT_TRUE(dragEnters(widget, *filesData({png, svg}), {120, 80}));
    EXPECT_FALSE(dragEnters(widget, *filesData({text, png}), {120, 80}));
    QMimeData plainText;
    plainText.setText(QStringLiteral("words"));
    EXPECT_FALSE(drops(widget, plainText, {120, 80}));
    endEvent();
    EXPECT_TRUE(canvas->roots().empty());

    ASSERT_TRUE(drops(widget, *filesData({png}), {120, 80}));
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    const auto picture = canvas->roots().front();
    EXPECT_EQ(picture->storedName(), QStringLiteral("badge"));
    const cg::Rect frame = picture->bezierPathBounds();
    EXPECT_EQ(frame.size.width, 40);
    EXPECT_EQ(frame.size.height, 20);
    EXPECT_EQ(cg::rectGetMidX(frame), 120);
    EXPECT_EQ(cg::rectGetMidY(frame), 300 - 80);

    ASSERT_TRUE(drops(widget, *filesData({svg}), {300, 200}));
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 3u);
    const QImage shown = widget.composeFrame(1);
    auto isPure = [&](QPoint at, QRgb colour) {
        const QRgb p = shown.pixel(at);
        return std::abs(qRed(p) - qRed(colour)) < 8 && std::abs(qGreen(p) - qGreen(colour)) < 8 &&
               std::abs(qBlue(p) - qBlue(colour)) < 8;
    };
    EXPECT_TRUE(isPure({120, 80}, qRgb(255, 0, 0))) << "the picture under the drop point";
    // The drawing (100 x 60, y down) is centred on (300, 200): "a" covers 250…270 × 170…190
    // and "b" 330…350 × 210…230 (probed off their centres, where the selection marks them).
    EXPECT_TRUE(isPure({252, 188}, qRgb(0, 0, 255))) << "the drawing's first square";
    EXPECT_TRUE(isPure({332, 212}, qRgb(0, 0, 255))) << "its second square";
    EXPECT_FALSE(isPure({300, 200}, qRgb(0, 0, 255))) << "nothing between them";
    if (qEnvironmentVariableIsSet("KELVANE_DROP_SCREENSHOT"))
        shown.save(qEnvironmentVariable("KELVANE_DROP_SCREENSHOT"));
}
