/*
 * Feeds SVG text to the reader and checks what comes back: a tree of layers, or an error text, or
 * a reason why a good file drew nothing. Small helpers wrap a fragment in a root element, pick out
 * the single layer a drawing should make, or turn a whole result into bytes that can be compared.
 * Other tests read the same drawing twice under different circumstances, such as another thread,
 * another read-ahead mode or after many other reads, and require equal results. Several keep
 * layers or outlines after their tree has gone while later reads run, to show that memory is not
 * shared by mistake. Tests whose outcome depends on the user's language set the default locale
 * through a fixture that restores it.
 */
#include "platform/svg/SVGReader.h"

#include "platform/ca/GradientLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/Font.h"
#include "platform/ns/KeyedArchiver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <thread>

namespace {

// Declares both namespaces, so a fragment may use href or xlink:href. The two values go into one
// arg call, which replaces both markers in a single pass: a "%1" inside the body stays as it is.
// Passing an empty svgAttributes gives a root with neither size nor view box.
svg::ReadResult read(const QString& body, const QString& svgAttributes = QStringLiteral("width=\"200\" height=\"100\"")) {
    const QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" %1>%2</svg>")
                             .arg(svgAttributes, body);
    return svg::SVGReader::readData(text.toUtf8());
}

// Gives the bytes rather than the result, for tests that choose their own limits or read-ahead
// mode. The xlink prefix is not declared here, so a body must use plain href.
QByteArray drawingOf(const QString& body) {
    return QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>%1</svg>").arg(body).toUtf8();
}

// Null means that the read failed, that the root holds no layer or more than one, or that the one
// layer is of another type; only the failed read is reported here, so callers assert on the
// pointer. The returned pointer shares ownership, which lets a caller pass a temporary result and
// still use the layer after its tree has gone.
template <typename T>
std::shared_ptr<T> only(const svg::ReadResult& r) {
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    if (!r.ok() || r.root->sublayers().size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<T>(r.root->sublayers().front());
}

// A shape's path is kept relative to its frame's origin: a rect at (10, 20) has path bounds
// starting at (0, 0) and a frame starting at (10, 20). Adding the two gives the place in the root,
// also for a shape inside a group, since the frames of a group's children are in root coordinates
// too.
cg::Rect pathBoundsInRoot(const ca::ShapeLayer& l) {
    const cg::Rect b = l.path()->bounds();
    const cg::Rect f = l.frame();
    return {{b.origin.x + f.origin.x, b.origin.y + f.origin.y}, b.size};
}

// The tolerance absorbs the rounding that transforms leave behind. The label is printed on
// failure, because the line reported lies in here and is the same for every caller.
void expectRect(const cg::Rect& r, double x, double y, double w, double h, const char* what) {
    EXPECT_NEAR(r.origin.x, x, 1e-6) << what;
    EXPECT_NEAR(r.origin.y, y, 1e-6) << what;
    EXPECT_NEAR(r.size.width, w, 1e-6) << what;
    EXPECT_NEAR(r.size.height, h, 1e-6) << what;
}

TEST(SVGReader, BasicShapesLandInRootCoordinates) {
    struct Case {
        const char* element;
        double x, y, w, h;
    } cases[] = {
        {"<rect x='10' y='20' width='30' height='40'/>", 10, 20, 30, 40},
        {"<rect x='10' y='20' width='30' height='40' rx='5'/>", 10, 20, 30, 40},
        {"<circle cx='50' cy='50' r='10'/>", 40, 40, 20, 20},
        {"<ellipse cx='50' cy='50' rx='20' ry='10'/>", 30, 40, 40, 20},
        {"<line x1='0' y1='5' x2='10' y2='15' stroke='black'/>", 0, 5, 10, 10},
        {"<polyline points='0,0 10,10 20,0'/>", 0, 0, 20, 10},
        {"<polygon points='0 0 10 10 20 0'/>", 0, 0, 20, 10},
        {"<path d='M5,5 h10 v10 z'/>", 5, 5, 10, 10},
        {"<g transform='translate(100,10)'><rect width='10' height='10' transform='scale(2)'/></g>", 100, 10, 20, 20},
    };
    // The last row puts two transforms together: the 10 × 10 rect is doubled by its own scale,
    // then moved by its group, and so lands at (100, 10) with a size of 20 × 20.
    for (const Case& c : cases) {
        const auto r = read(QString::fromLatin1(c.element));
        ASSERT_TRUE(r.ok()) << c.element << r.error.toStdString();
        // The root's size comes from the width and height attributes, whatever the content covers.
        expectRect(r.root->frame(), 0, 0, 200, 100, c.element);
        // Descend through groups to the one shape.
        std::shared_ptr<ca::Layer> l = r.root;
        // Stops at the first shape or at a layer without children. A tree that holds no shape on
        // this way down ends at some other layer, and the assertion after the loop reports it.
        while (!std::dynamic_pointer_cast<ca::ShapeLayer>(l) && !l->sublayers().empty())
            l = l->sublayers().front();
        auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(l);
        ASSERT_TRUE(shape) << c.element;
        // Frame and path are checked separately, since each can be wrong alone: an offset applied
        // to both would leave the frame right and move the drawn outline twice as far.
        expectRect(shape->frame(), c.x, c.y, c.w, c.h, c.element);
        expectRect(pathBoundsInRoot(*shape), c.x, c.y, c.w, c.h, c.element);
    }
}

TEST(SVGReader, ViewBoxAndAspectRatioMapIntoTheSize) {
    // A 10 × 10 view box in 200 × 100, centred: scale 10, 50 free on each side.
    auto shape = only<ca::ShapeLayer>(read("<rect width='10' height='10'/>",
                                           "width='200' height='100' viewBox='0 0 10 10'"));
    ASSERT_TRUE(shape);
    // The free 100 points of width are split evenly, so the scaled square starts at x = 50; the
    // height is used up and y stays 0.
    expectRect(shape->frame(), 50, 0, 100, 100, "meet");
    // With "none" each axis gets its own scale, 200 / 10 = 20 across and 100 / 10 = 10 down, so
    // the square fills the whole root.
    shape = only<ca::ShapeLayer>(read("<rect width='10' height='10'/>",
                                      "width='200' height='100' viewBox='0 0 10 10' preserveAspectRatio='none'"));
    expectRect(shape->frame(), 0, 0, 200, 100, "none");
    // No size: the view box's.
    const auto r = read("<rect width='1' height='1'/>", "viewBox='0 0 30 40'");
    expectRect(r.root->frame(), 0, 0, 30, 40, "size from view box");
}

// Neither a size nor a view box: the drawing is as large as what it draws, groups included.
TEST(SVGReader, SizeFromTheContent) {
    // The empty attribute string matters, as the helper's default would give the root a size. The
    // moved rect covers x 15 to 45 and y 25 to 65; the small one touches the origin. The drawing
    // must therefore reach from 0 to 45 and from 0 to 65.
    const auto r = read("<g transform='translate(5,5)'><rect x='10' y='20' width='30' height='40'/></g>"
                        "<rect width='2' height='2'/>",
                        QString());
    ASSERT_TRUE(r.ok());
    expectRect(r.root->frame(), 0, 0, 45, 65, "size from content");
}

TEST(SVGReader, StylesCascadeAndInherit) {
    // Each rect takes its looks from a different mix of sources: a class rule, an id rule, a style
    // attribute, presentation attributes, and what the group passes down. The style element makes
    // no layer, so the root's first sublayer is the group.
    const auto r = read("<style>.a{stroke:blue;stroke-width:3} #b{fill:lime}</style>"
                        "<g fill='red' stroke-linecap='round' opacity='0.5' color='#00f'>"
                        "<rect class='a' width='1' height='1'/>"
                        "<rect id='b' width='1' height='1' style='fill-opacity:50%'/>"
                        "<rect width='1' height='1' fill='currentColor' stroke-dasharray='5' stroke='black'/>"
                        "<rect width='1' height='1' fill='none' stroke-linejoin='bevel' stroke-miterlimit='7'/>"
                        "</g>");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const auto& shapes = r.root->sublayers().front()->sublayers();
    ASSERT_EQ(shapes.size(), 4u);
    auto s = [&](int i) { return std::dynamic_pointer_cast<ca::ShapeLayer>(shapes[std::size_t(i)]); };
    // Fill and line cap come from the group, stroke and width from the class rule, so one layer
    // shows both inheritance and the style sheet at work.
    EXPECT_EQ(s(0)->fillColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    EXPECT_EQ(s(0)->strokeColor(), cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    EXPECT_EQ(s(0)->lineWidth(), 3);
    EXPECT_EQ(s(0)->lineCap(), ca::kLineCapRound);
    // The group's opacity is the group layer's, over its children as one.
    EXPECT_FLOAT_EQ(r.root->sublayers().front()->opacity(), 0.5f);
    // Opacity is not inherited. Were it handed down as well, the rect would be drawn at 0.5 × 0.5
    // = 0.25.
    EXPECT_FLOAT_EQ(s(0)->opacity(), 1.0f);
    // The id rule's lime beats the red inherited from the group, and the 50% fill opacity ends up
    // as the colour's alpha, not as the layer's opacity.
    EXPECT_EQ(s(1)->fillColor(), cg::Color::colorWithSRGBRed(0, 1, 0, 0.5));
    // No stroke is told apart by an alpha of 0; the same holds for fill='none' further down.
    EXPECT_EQ(s(1)->strokeColor().alpha, 0);
    // currentColor resolves to the color property, here the group's #00f, and not to the fill the
    // group sets.
    EXPECT_EQ(s(2)->fillColor(), cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    // A dash list with an odd number of entries is repeated once to make it even, so a single 5
    // becomes 5 on, 5 off.
    EXPECT_EQ(s(2)->lineDashPattern(), (std::vector<double>{5, 5}));
    EXPECT_EQ(s(3)->fillColor().alpha, 0);
    EXPECT_EQ(s(3)->lineJoin(), ca::kLineJoinBevel);
    EXPECT_EQ(s(3)->miterLimit(), 7);
}

// Without a style sheet, elements that set nothing themselves take their parent's inherited
// properties, but not its opacity or display (which apply once, at the parent).
TEST(SVGReader, ElementsWithoutStylesOfTheirOwnInheritOnlyWhatIsInherited) {
    // Three depths are needed: a rect below a group that sets nothing, a rect that sets only its
    // opacity, and a rect outside the group that must see none of the group's values.
    const auto r = read("<g fill='red' stroke='blue' opacity='0.5'><g><rect width='1' height='1'/></g>"
                        "<rect width='1' height='1' opacity='0.5'/></g><rect width='1' height='1'/>");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.root->sublayers().size(), 2u);
    const auto& group = r.root->sublayers().front()->sublayers();
    ASSERT_EQ(group.size(), 2u);
    const auto nested = std::dynamic_pointer_cast<ca::ShapeLayer>(group[0]->sublayers().front());
    const auto own = std::dynamic_pointer_cast<ca::ShapeLayer>(group[1]);
    const auto outside = std::dynamic_pointer_cast<ca::ShapeLayer>(r.root->sublayers().back());
    ASSERT_TRUE(nested && own && outside);
    EXPECT_EQ(nested->fillColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    EXPECT_EQ(nested->strokeColor(), cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    // The group's opacity applies once, at the group layer.
    EXPECT_FLOAT_EQ(r.root->sublayers().front()->opacity(), 0.5f);
    // The inner group says nothing, so it must start from full opacity. Taking the outer group's
    // 0.5 would fade the nested rect twice.
    EXPECT_FLOAT_EQ(group[0]->opacity(), 1.0f);
    EXPECT_FLOAT_EQ(nested->opacity(), 1.0f);
    // This 0.5 is the rect's own and stays on its layer, beside the one on the group layer.
    EXPECT_FLOAT_EQ(own->opacity(), 0.5f);
    // Outside the group the initial values apply again: black fill, no stroke, full opacity.
    // Anything red or blue here would mean that the group's style had leaked to its sibling.
    EXPECT_EQ(outside->fillColor(), cg::Color::colorWithSRGBRed(0, 0, 0, 1));
    EXPECT_EQ(outside->strokeColor().alpha, 0);
    EXPECT_FLOAT_EQ(outside->opacity(), 1.0f);
}

// Past its first few dozen elements, a drawing's styles are looked up among those it has
// resolved. Each snippet's layers must come out as when it is read alone, where every style is
// resolved afresh: elements that say the same under different parents, or differ only in what
// style rules match them by, in their colour, or in which way they say the same.
TEST(SVGReader, RepeatedStylesResolveAsTheirOwn) {
    // The three rules match by class, by id, and by element name with class. Two elements with the
    // same attributes can so still differ in style, which a lookup has to take into account.
    const QString sheet = QStringLiteral("<style>.x{fill:blue} #y{fill:lime} rect.z{stroke:red}</style>");
    // Sixty elements are enough to get past the first few dozen. All share one colour that no
    // snippet uses, so a style wrongly taken from them would show.
    const QString before = QStringLiteral("<rect width='1' height='1' fill='#010203'/>").repeated(60);
    // Each snippet holds elements that are easily mistaken for one another, such as the same
    // fill-opacity under a green and a blue group, or fill and stroke with their colours swapped.
    // The row with an empty fill sets an attribute without a usable value beside one that leaves
    // it out.
    const char* snippets[] = {
        "<g fill='red'><rect class='x' width='1' height='1'/><rect width='1' height='1'/></g>",
        "<g fill='red'><rect id='y' width='1' height='1'/></g><g fill='red'><rect id='w' width='1' height='1'/></g>",
        "<rect class='z' width='1' height='1'/><circle class='z' r='1'/><rect class='x z' width='1' height='1'/>",
        "<g fill='green'><rect fill-opacity='0.5' width='1' height='1'/></g>"
        "<g fill='blue'><rect fill-opacity='0.5' width='1' height='1'/></g>",
        "<g color='red'><rect fill='currentColor' width='1' height='1'/></g>"
        "<g color='blue'><rect fill='currentColor' width='1' height='1'/></g>",
        "<rect color='red' fill='currentColor' width='1' height='1'/>"
        "<rect color='blue' fill='currentColor' width='1' height='1'/>",
        "<rect fill='red' stroke='blue' width='1' height='1'/><rect stroke='red' fill='blue' width='1' height='1'/>",
        "<rect style='fill:red' stroke='blue' width='1' height='1'/><rect fill='red' style='stroke:blue' width='1' height='1'/>",
        "<rect fill='' width='1' height='1'/><rect width='1' height='1'/><rect fill='red' width='1' height='1'/>",
        "<g opacity='0.5'><rect width='1' height='1'/></g><g opacity='0.5'><rect width='1' height='1'/></g>",
        "<text font-size='9' x='1' y='9'>a<tspan fill='red'>b</tspan></text>"
        "<text font-size='12' x='1' y='9'>a<tspan fill='red'>b</tspan></text>",
    };
    // Archiving writes out the whole layer with its sublayers, so comparing bytes covers every
    // archived property, not just the ones a test would think to name.
    auto archived = [](const std::shared_ptr<ca::Layer>& layer) {
        ns::Error error;
        return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(layer), &error);
    };
    for (const char* snippet : snippets) {
        // Both runs are needed, as the style sheet changes what elements can be matched by:
        // without rules, class and id have no effect on the style.
        for (const QString& rules : {QString(), sheet}) {
            const auto alone = read(rules + QString::fromUtf8(snippet));
            const auto after = read(rules + before + QString::fromUtf8(snippet));
            ASSERT_TRUE(alone.ok() && after.ok()) << snippet;
            const auto& mine = alone.root->sublayers();
            const auto& theirs = after.root->sublayers();
            // The filler rects come first in the root, so layer i of the snippet read alone is
            // layer 60 + i of the longer drawing. The count is asserted before indexing, because a
            // missing layer would shift or overrun the pairs.
            ASSERT_EQ(theirs.size(), mine.size() + 60) << snippet;
            for (std::size_t i = 0; i < mine.size(); ++i)
                EXPECT_TRUE(archived(theirs[60 + i]) == archived(mine[i]))
                    << snippet << (rules.isEmpty() ? "" : " (with rules)") << ", layer " << i;
        }
    }
}

// More styles than the lookup holds, met again and again in turns: each element still gets
// its own, whichever styles put which out.
TEST(SVGReader, StylesBeyondWhatIsLookedUpStayTheirOwn) {
    constexpr int kStyles = 300;
    QString body;
    // Because 7 and 300 share no factor, i * 7 mod 300 meets all 300 styles once before any
    // returns, and this happens four times over. Neighbours never share a style: i = 42 gives 294
    // and i = 43 gives 1.
    for (int i = 0; i < 4 * kStyles; ++i) {
        const int k = (i * 7) % kStyles;
        // The number is split over red and green, since one channel holds only 256 values. Style
        // 299 becomes rgb(43,1,0), which differs from style 43 at rgb(43,0,0).
        body += QStringLiteral("<rect width='1' height='1' fill='rgb(%1,%2,0)'/>").arg(k % 256).arg(k / 256);
    }
    const auto r = read(body);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.root->sublayers().size(), std::size_t(4 * kStyles));
    for (int i = 0; i < 4 * kStyles; ++i) {
        // The same formula as in the loop that wrote the body; the two must change together, as
        // the expected colour is worked out from the index alone.
        const int k = (i * 7) % kStyles;
        const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(r.root->sublayers()[std::size_t(i)]);
        ASSERT_TRUE(shape) << i;
        ASSERT_EQ(shape->fillColor(), cg::Color::colorWithSRGBRed((k % 256) / 255.0, (k / 256) / 255.0, 0, 1)) << i;
    }
}

// A layer kept from a read stays whole after the rest of its tree is gone, wherever it was made.
TEST(SVGReader, LayersKeptFromAReadOutliveTheirTreeAndLaterReads) {
    // Each rect has an id and an x of its own, so a kept layer can be recognised later by name and
    // place.
    QString body;
    for (int i = 0; i < 300; ++i)
        body += QStringLiteral("<rect id='r%1' x='%1' width='2' height='3' fill='#0f0'/>").arg(i);
    // Declared outside the block below, which ends the life of the result and its root. From then
    // on these pointers alone hold the three layers.
    std::vector<std::shared_ptr<ca::Layer>> kept;
    {
        const auto r = read(body, QStringLiteral("width='400' height='10'"));
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_EQ(r.root->sublayers().size(), 300u);
        // First, middle and last, so that the kept layers are spread over the run in which the 300
        // were made.
        for (std::size_t i : {0u, 150u, 299u})
            kept.push_back(r.root->sublayers()[i]);
    }
    // Later reads make their layers in the memory the dropped ones left, none in that of the
    // kept ones.
    std::vector<svg::ReadResult> later;
    // Three results stay alive together in the vector, so each read has to find room besides that
    // of the earlier ones. Red fill, another y and another size make these layers easy to tell
    // from the kept green ones.
    for (int n = 0; n < 3; ++n) {
        QString other;
        for (int i = 0; i < 300; ++i)
            other += QStringLiteral("<rect x='%1' y='5' width='1' height='4' fill='#f00'/>").arg(i + n);
        later.push_back(read(other, QStringLiteral("width='400' height='10'")));
        ASSERT_TRUE(later.back().ok()) << later.back().error.toStdString();
    }
    for (int n = 0; n < 3; ++n) {
        const auto& layers = later[std::size_t(n)].root->sublayers();
        ASSERT_EQ(layers.size(), 300u);
        for (std::size_t i : {0u, 150u, 299u}) {
            const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(layers[i]);
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->fillColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
            // Read n shifts its rects by n, so layer 150 of the third read must lie at x = 152. A
            // layer overwritten by another read would be off by at least one.
            expectRect(shape->frame(), double(i) + n, 5, 1, 4, "later layer");
        }
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // Gives the rect's number for each kept layer, in the order in which they were pushed
        // above.
        const int i = k == 0 ? 0 : k == 1 ? 150 : 299;
        const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(kept[k]);
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->name(), QStringLiteral("r%1").arg(i));
        EXPECT_EQ(shape->fillColor(), cg::Color::colorWithSRGBRed(0, 1, 0, 1));
        expectRect(shape->frame(), i, 0, 2, 3, "kept layer");
        // The root has gone, so the link upwards must be null and not a stale pointer to it.
        EXPECT_EQ(shape->superlayer(), nullptr);
        // Still a layer like any other: it can join another tree and change.
        auto holder = ca::Layer::layer();
        holder->addSublayer(shape);
        shape->setOpacity(0.5f);
        EXPECT_EQ(holder->sublayers().front(), shape);
    }
}

// Layers of one read freed on several threads at once, while later reads go on: each block of
// memory goes back once, when its last layer has gone, and no later read makes its layers in
// memory a kept layer still uses.
TEST(SVGReader, LayersFreedOnOtherThreadsGiveTheirMemoryBackOnce) {
    // Makes a row of one-point-wide rects: the index is the x position, so every layer can be
    // checked from its number, while y and fill tell the rounds of reads apart.
    auto rects = [](int count, int y, const char* fill) {
        QString body;
        for (int i = 0; i < count; ++i)
            body += QStringLiteral("<rect x='%1' y='%2' width='1' height='2' fill='%3'/>").arg(i).arg(y).arg(QLatin1String(fill));
        return body;
    };
    const QString size = QStringLiteral("width='3000' height='10'");
    // The assertions inside return from the lambda only, not from the test, so a failure here ends
    // this check and the rest of the round still runs.
    auto expectRects = [](const ca::Layer& root, double y, const cg::Color& fill) {
        const auto& layers = root.sublayers();
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(layers[i]);
            ASSERT_TRUE(shape) << i;
            EXPECT_EQ(shape->fillColor(), fill) << i;
            expectRect(shape->frame(), double(i), y, 1, 2, "rect");
            // The outline lies beside the layer: overwritten, it would no longer be the rect's.
            ASSERT_TRUE(shape->path()) << i;
            EXPECT_EQ(shape->path()->elementCount(), 5) << i;
            expectRect(shape->path()->bounds(), 0, 0, 1, 2, "outline");
        }
    };
    // Repeated because the interleaving of the threads differs from run to run, and because later
    // rounds start with memory that earlier ones have already given back.
    for (int round = 0; round < 3; ++round) {
        // Dealt out to four threads, a few layers kept back.
        std::vector<std::vector<std::shared_ptr<ca::Layer>>> shares(4);
        std::vector<std::shared_ptr<ca::Layer>> kept;
        {
            // Result and root live only until the end of this block. Afterwards the shares and the
            // kept list are the sole owners, so clearing a share really frees its layers.
            const auto r = read(rects(2000, 0, "#0f0"), size);
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            const auto layers = r.root->sublayers();
            ASSERT_EQ(layers.size(), 2000u);
            // Every 97th layer is kept: 0, 97, 194 and so on up to 1940, which makes 21. The
            // others go round the four shares, so neighbouring layers are freed by different
            // threads.
            for (std::size_t i = 0; i < layers.size(); ++i)
                (i % 97 == 0 ? kept : shares[i % 4]).push_back(layers[i]);
        }
        std::vector<std::thread> freeing;
        // Each thread clears a vector of its own, so the vectors need no lock; what the threads
        // have in common is the memory behind the layers. The reference stays valid because the
        // shares outlive the joins below.
        for (auto& share : shares)
            freeing.emplace_back([&share] { share.clear(); });
        std::vector<svg::ReadResult> later;
        // These reads run while the threads are still freeing, so memory can be given back and
        // taken again at the same time.
        for (int n = 0; n < 3; ++n) {
            later.push_back(read(rects(1000, 5, "#f00"), size));
            ASSERT_TRUE(later.back().ok()) << later.back().error.toStdString();
        }
        // All threads are joined before anything is checked and before the shares go out of scope.
        for (std::thread& t : freeing)
            t.join();
        // One more read after the joins, when all the layers dealt out have been freed and their
        // memory can be used again. The results before it are still held, so its layers must not
        // overlap theirs.
        later.push_back(read(rects(1000, 5, "#f00"), size));
        for (const svg::ReadResult& r : later) {
            ASSERT_TRUE(r.ok());
            ASSERT_EQ(r.root->sublayers().size(), 1000u);
            expectRects(*r.root, 5, cg::Color::colorWithSRGBRed(1, 0, 0, 1));
        }
        // Kept layer k was layer k * 97 of the first drawing, which gives its x position: the
        // third one, k = 2, lies at 194.
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(kept[k]);
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->fillColor(), cg::Color::colorWithSRGBRed(0, 1, 0, 1));
            expectRect(shape->frame(), double(k * 97), 0, 1, 2, "kept rect");
        }
    }
}

// A shape's outline kept after its drawing is gone reads, copies, grows and is freed like any
// path, on any thread, while later reads make theirs in the memory the drawing left.
TEST(SVGReader, OutlinesKeptFromAReadChangeLikeAnyPath) {
    std::shared_ptr<cg::BezierPath> kept;
    {
        const auto r = read("<polygon points='0,0 40,0 40,30 0,30'/><path d='M0,0 L5,5 10,0'/>");
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        // The first of the two shapes is used; the second makes sure that its outline was not the
        // only one in the drawing.
        const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(r.root->sublayers().front());
        ASSERT_TRUE(shape && shape->path());
        // Only the path is taken, not its layer, so it has to outlive the layer, the root and the
        // result.
        kept = shape->path();
    }
    // Copies the values rather than keeping a view, since the comparison has to survive any change
    // to the path's own storage.
    const std::vector<cg::Point> before(kept->points().begin(), kept->points().end());
    ASSERT_EQ(before.size(), 5u);
    std::vector<svg::ReadResult> later;
    // These outlines are built while the kept one is alive, and their results are held, so any
    // overlap with its memory would alter its points.
    for (int n = 0; n < 3; ++n) {
        QString body;
        for (int i = 0; i < 200; ++i)
            body += QStringLiteral("<path d='M%1,1 l3,4 5,-2 1,1 2,2 z'/>").arg(i + n);
        later.push_back(read(body, QStringLiteral("width='300' height='10'")));
        ASSERT_TRUE(later.back().ok());
    }
    EXPECT_EQ(std::vector<cg::Point>(kept->points().begin(), kept->points().end()), before);
    // Joined at once, so the captured references stay valid and the path is used by one thread at
    // a time. What is tested is copying, growing and freeing away from the thread that read the
    // file.
    std::thread([&] {
        const cg::BezierPath copy = *kept;
        EXPECT_EQ(copy, *kept);
        // Grown far past the room it was made with.
        for (int i = 0; i < 500; ++i)
            kept->lineToPoint({double(i), double(i % 7)});
        // The polygon is closed: the first line starts a subpath with a move of its own.
        EXPECT_EQ(kept->elementCount(), copy.elementCount() + 501);
        // Growing may move the points to a larger store; the first five must arrive there
        // unchanged.
        EXPECT_EQ(std::vector<cg::Point>(kept->points().begin(), kept->points().begin() + 5), before);
        // The last line drawn has i = 499, and 499 mod 7 is 2, so the path ends at (499, 2).
        EXPECT_EQ(kept->points().back(), (cg::Point{499, 499 % 7}));
        // The copy was taken before the lines were added and must not have grown along, so it
        // shares no points with the original.
        EXPECT_EQ(copy.points().size(), before.size());
        // Drops the last owner here, so the path is freed on this thread and not on the one that
        // made it.
        kept.reset();
    }).join();
    // Frees the drawings made in between and reads once more, to show that memory given back in
    // this mixed order can still be used. The new outline has four elements: a move, two lines and
    // a close.
    later.clear();
    const auto again = read("<path d='M0,0 l3,4 5,-2 z'/>");
    ASSERT_TRUE(again.ok());
    const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(again.root->sublayers().front());
    ASSERT_TRUE(shape && shape->path());
    EXPECT_EQ(shape->path()->elementCount(), 4);
}

TEST(SVGReader, HiddenAndUndisplayedElementsDrawNothing) {
    // visibility in a style attribute, display:none on a group, and an empty group.
    const auto r = read("<rect width='5' height='5' style='visibility:hidden'/>"
                        "<g style='display:none'><rect width='5' height='5'/></g>"
                        "<g visibility='hidden'><rect width='5' height='5' visibility='visible'/></g>"
                        "<g/>");
    ASSERT_TRUE(r.ok());
    // One layer remains of four elements. The hidden rect, the undisplayed group and the empty
    // group make none, but the hidden group stays because visibility, unlike display, can be set
    // back by a child.
    ASSERT_EQ(r.root->sublayers().size(), 1u);
    EXPECT_EQ(r.root->sublayers().front()->sublayers().size(), 1u);
}

TEST(SVGReader, GroupsHoldTheirChildrenInRootCoordinates) {
    const auto r = read("<g id='outer' transform='translate(10,10)'><g id='inner'>"
                        "<rect width='10' height='10'/><rect x='20' width='10' height='10'/></g></g>");
    ASSERT_TRUE(r.ok());
    const auto outer = r.root->sublayers().front();
    EXPECT_EQ(outer->name(), QStringLiteral("outer"));
    // In the root the two rects cover x 10 to 20 and 30 to 40, so the group's frame starts at 10
    // and is 30 wide, gap included.
    expectRect(outer->frame(), 10, 10, 30, 10, "outer");
    // The inner group has no transform and the outer one has; converting through both shows that
    // neither moves its children a second time.
    const auto inner = outer->sublayers().front();
    const auto second = inner->sublayers().back();
    // Converting through both groups gives the child's frame in the root unchanged.
    expectRect(r.root->convertRect(second->frame(), inner.get()), 30, 10, 10, 10, "child in root");
}

TEST(SVGReader, UseInstancesAndSymbols) {
    const auto r = read("<defs><rect id='r' width='10' height='10'/>"
                        "<symbol id='s' viewBox='0 0 1 1'><rect width='1' height='1'/></symbol></defs>"
                        "<use href='#r' x='50' y='5'/><use xlink:href='#s' x='100' width='20' height='20'/>"
                        "<use href='#missing'/>");
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The two uses that resolve make one layer each. What stands in defs draws nothing by itself,
    // and a use of an unknown id is left out without refusing the file.
    ASSERT_EQ(r.root->sublayers().size(), 2u);
    // The rect has no position, so the use's x and y alone place it.
    expectRect(r.root->sublayers()[0]->frame(), 50, 5, 10, 10, "use of a rect");
    // The symbol's 1 × 1 view box is fitted into the use's 20 × 20, which scales the unit rect by
    // 20. The use sets no y, so it stays at 0.
    expectRect(r.root->sublayers()[1]->frame(), 100, 0, 20, 20, "use of a symbol");
}

// The names of the layers of a tree, depth first.
QStringList layerNames(const ca::Layer& root) {
    QStringList names;
    // Holds plain pointers, which stay valid as long as the caller keeps the root. An explicit
    // stack instead of recursion keeps deep trees from using up the call stack.
    std::vector<const ca::Layer*> stack{&root};
    while (!stack.empty()) {
        const ca::Layer* l = stack.back();
        stack.pop_back();
        // The root's own name is left out, and so are layers without one, so expected lists name
        // only elements that have an id.
        if (l != &root && !l->name().isEmpty())
            names << l->name();
        // Children are pushed last to first, so the first child is popped next and the names come
        // out in document order.
        const auto& subs = l->sublayers();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            stack.push_back(it->get());
    }
    return names;
}

// Without explicit languages the reader goes by the process's default locale. US English is set
// for each test here, so that "en" and "en-GB" hold and "fr" does not, whatever the machine is set
// to.
class SVGReaderConditions : public ::testing::Test {
protected:
    // The member is initialised before the constructor's body runs, so it holds the locale from
    // before the change.
    SVGReaderConditions() : saved_(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~SVGReaderConditions() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// A switch draws the first of its children that may be drawn whose requiredFeatures,
// requiredExtensions and systemLanguage hold; elsewhere an element whose conditions do not
// hold is not drawn.
TEST_F(SVGReaderConditions, ASwitchDrawsItsFirstChildWhoseConditionsHold) {
    const QString shape = QStringLiteral("http://www.w3.org/TR/SVG11/feature#Shape");
    // The names in "drawn" are the ids expected in document order. The row with the image shows
    // that choosing and drawing are separate: the image is picked, draws nothing, and the rect
    // after it still does not take its place.
    struct Case {
        const char* what;
        QString body;
        QStringList drawn;
    } cases[] = {
        {"the export form of illustration programs",
         QStringLiteral("<switch><foreignObject requiredExtensions='http://ns.example.com/Extensibility/1.0/' "
                        "width='10' height='10'/><g id='drawing'><rect id='r' width='5' height='5'/></g></switch>"),
         {QStringLiteral("drawing"), QStringLiteral("r")}},
        {"descriptions are not chosen",
         QStringLiteral("<switch><desc>d</desc><title>t</title><rect id='r' width='5' height='5'/></switch>"),
         {QStringLiteral("r")}},
        {"a feature not drawn",
         QStringLiteral("<switch><rect id='a' requiredFeatures='http://www.w3.org/TR/SVG11/feature#Animation' "
                        "width='5' height='5'/><rect id='b' requiredFeatures='%1' width='5' height='5'/></switch>")
             .arg(shape),
         {QStringLiteral("b")}},
        {"the user's language",
         QStringLiteral("<switch><rect id='fr' systemLanguage='fr' width='5' height='5'/>"
                        "<rect id='en' systemLanguage='de, en-GB' width='5' height='5'/>"
                        "<rect id='other' width='5' height='5'/></switch>"),
         {QStringLiteral("en")}},
        {"only the first that holds",
         QStringLiteral("<switch><rect id='first' width='5' height='5'/><rect id='second' width='5' height='5'/>"
                        "</switch>"),
         {QStringLiteral("first")}},
        {"none holds", QStringLiteral("<switch><rect id='fr' systemLanguage='fr' width='5' height='5'/></switch>"), {}},
        {"the one chosen is not imported",
         QStringLiteral("<switch><image width='5' height='5'/><rect id='after' width='5' height='5'/></switch>"), {}},
        {"switches within switches",
         QStringLiteral("<switch><switch requiredExtensions='x'><rect id='no' width='5' height='5'/></switch>"
                        "<switch><rect id='fr' systemLanguage='fr' width='5' height='5'/>"
                        "<rect id='yes' width='5' height='5'/></switch></switch>"),
         {QStringLiteral("yes")}},
        {"conditions outside a switch",
         QStringLiteral("<rect id='zz' systemLanguage='zz' width='5' height='5'/>"
                        "<g id='ext' requiredExtensions='x'><rect width='5' height='5'/></g>"
                        "<rect id='shown' systemLanguage='en' width='5' height='5'/>"),
         {QStringLiteral("shown")}},
    };
    for (const Case& c : cases) {
        // Read ahead or not, the choice must be the same, although in one mode layers are made
        // while the rest of the file is still being read.
        for (const svg::ReadAhead ahead : {svg::ReadAhead::Never, svg::ReadAhead::Always}) {
            const auto r = svg::SVGReader::readData(drawingOf(c.body), svg::SVGReader::defaultLimits(), ahead);
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error.toStdString();
            EXPECT_EQ(layerNames(*r.root), c.drawn) << c.what << ": " << layerNames(*r.root).join(u' ').toStdString();
        }
    }
}

// The layer budget counts what a switch draws: a use of a switch counts its chosen child
// only.
TEST_F(SVGReaderConditions, TheLayerBudgetCountsWhatASwitchChooses) {
    svg::ReaderLimits limits;
    // The five uses draw 5 × 3 = 15 layers and fit. If the French group and its 20 rects counted
    // as well, two uses would already be past 30.
    limits.maxLayers = 30;
    // The group is the switch's first child and its language does not hold for US English, so the
    // single rect after it is the one drawn.
    QString body = QStringLiteral("<defs><switch id='s'><g systemLanguage='fr'>");
    for (int i = 0; i < 20; ++i)
        body += QStringLiteral("<rect width='1' height='1'/>");
    body += QStringLiteral("</g><rect width='1' height='1'/></switch></defs>");
    for (int i = 0; i < 5; ++i)
        body += QStringLiteral("<use href='#s'/>");
    // Each use: its group, the switch's group and the rect chosen.
    const auto r = svg::SVGReader::readData(drawingOf(body), limits);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.root->sublayers().size(), 5u);
}

// A drawing that makes no layer says why.
TEST_F(SVGReaderConditions, ADrawingThatMakesNoLayerSaysWhy) {
    struct Case {
        const char* what;
        QString body;
        // Parts of the reason, each of which must occur in it; they need not make up the whole
        // text.
        QStringList words;
    } cases[] = {
        {"nothing", QString(), {QStringLiteral("no shape, text or group")}},
        {"a switch whose drawing is not chosen",
         QStringLiteral("<switch><foreignObject width='5' height='5'/><g><rect width='5' height='5'/></g></switch>"),
         {QStringLiteral("foreignObject elements are not imported")}},
        {"pictures and hidden shapes",
         QStringLiteral("<image width='5' height='5'/><rect display='none' width='5' height='5'/>"
                        "<g style='display:none'><rect width='5' height='5'/></g>"),
         {QStringLiteral("image elements are not imported"), QStringLiteral("2 elements not displayed")}},
        {"conditions that do not hold",
         QStringLiteral("<rect systemLanguage='zz' width='5' height='5'/>"),
         {QStringLiteral("1 element whose requiredFeatures, requiredExtensions or systemLanguage do not hold")}},
        {"shapes without size", QStringLiteral("<rect width='0' height='5'/><circle r='0'/>"),
         {QStringLiteral("shapes and text draw nothing")}},
    };
    for (const Case& c : cases) {
        const auto r = svg::SVGReader::readData(drawingOf(c.body));
        // Such files are read successfully: having nothing to draw is told through emptyReason and
        // is no error. The row with hidden shapes expects 2, the rect and the group; the rect
        // inside the undisplayed group is not counted.
        ASSERT_TRUE(r.ok()) << c.what;
        EXPECT_TRUE(r.root->sublayers().empty()) << c.what;
        for (const QString& word : c.words)
            EXPECT_TRUE(r.emptyReason.contains(word)) << c.what << ": " << r.emptyReason.toStdString();
    }
    // The other way round: once a layer is made, no reason may be given.
    const auto drawn = svg::SVGReader::readData(drawingOf(QStringLiteral("<rect width='5' height='5'/>")));
    ASSERT_TRUE(drawn.ok());
    EXPECT_TRUE(drawn.emptyReason.isEmpty());
}

// An id longer than a layer's name may be is cut where it becomes one, never within a
// character.
TEST(SVGReader, LongIdsAreCutToALayersName) {
    // The emoji takes two UTF-16 units, and the text before it is one unit short of the limit. A
    // plain cut at the limit would fall between these two and leave half a character at the end.
    const QString longId = QString(QStringLiteral("i")).repeated(svg::kLongestLayerName - 1) + QStringLiteral("\U0001F600") +
                           QString(QStringLiteral("j")).repeated(5000);
    // The marker occurs three times and one arg call fills all of them, so a group, a shape and a
    // text are each given the long id.
    const auto r = read(QStringLiteral("<g id='%1'><rect id='%1' width='5' height='5'/>"
                                       "<text id='%1' y='10'>t</text></g>").arg(longId));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const QStringList names = layerNames(*r.root);
    ASSERT_EQ(names.size(), 3);
    // The whole emoji is dropped, not split, so the name ends one unit below the limit. Each kind
    // of layer is expected to cut in the same way.
    for (const QString& name : names)
        EXPECT_EQ(name, longId.left(svg::kLongestLayerName - 1));
    EXPECT_EQ(svg::layerNameFrom(QStringLiteral("short")), QStringLiteral("short"));
}

// Gradients lend along their href chains, each resolved once, in whatever order shapes ask for
// them; a chain as deep as the limit is read, one deeper refused.
TEST(SVGReader, GradientChainsLendAlongThemInAnyOrder) {
    // Only g0 has stops, and its vector is vertical. Each later gradient refers to the one before
    // it, and the middle one alone sets a horizontal vector. With a length of 64, g32 to g63 are
    // horizontal and g0 to g31 vertical, while all of them draw with g0's stops.
    auto chain = [](int length) {
        QString g = QStringLiteral("<linearGradient id='g0' x2='0' y2='1'><stop offset='0' stop-color='red'/>"
                                   "<stop offset='1' stop-color='blue'/></linearGradient>");
        for (int i = 1; i < length; ++i)
            g += QStringLiteral("<linearGradient id='g%1' href='#g%2'%3/>")
                     .arg(i)
                     .arg(i - 1)
                     .arg(i == length / 2 ? QStringLiteral(" x2='1' y2='0'") : QString());
        return g;
    };
    // Taken from the defaults, so the test follows the limit if that is changed.
    const int deepest = svg::SVGReader::defaultLimits().maxGradientChain;
    // The middle first, then the end (lent from the middle), then the start.
    const auto r = read(chain(deepest) + QStringLiteral("<rect width='10' height='10' fill='url(#g%1)'/>"
                                                        "<rect width='10' height='10' fill='url(#g%2)'/>"
                                                        "<rect width='10' height='10' fill='url(#g0)'/>")
                                             .arg(deepest / 2)
                                             .arg(deepest - 1));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_EQ(r.root->sublayers().size(), 3u);
    std::vector<std::shared_ptr<ca::GradientLayer>> layers;
    for (const auto& l : r.root->sublayers())
        layers.push_back(std::dynamic_pointer_cast<ca::GradientLayer>(l));
    ASSERT_TRUE(layers[0] && layers[1] && layers[2]);
    // The colour can only come from g0, so it has travelled through half of the chain.
    EXPECT_EQ(layers[0]->colors().front(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    // Horizontal from the middle on, vertical at the start.
    EXPECT_EQ(layers[0]->startPoint().y, layers[0]->endPoint().y);
    // The last gradient sets no vector itself. It has to get the middle one's, the nearest in its
    // chain, rather than that of g0.
    EXPECT_EQ(layers[1]->startPoint().y, layers[1]->endPoint().y);
    // Asked for last, the start of the chain must still be vertical: lending to the others may not
    // have changed it.
    EXPECT_EQ(layers[2]->startPoint().x, layers[2]->endPoint().x);
    EXPECT_EQ(layers[1]->colors(), layers[0]->colors());

    // One more gradient makes a chain of deepest + 1, whose last id is g followed by the limit
    // itself, since the ids count from 0.
    const auto deeper = read(chain(deepest + 1) +
                             QStringLiteral("<rect width='10' height='10' fill='url(#g%1)'/>").arg(deepest));
    EXPECT_FALSE(deeper.ok());
    // The error names the limit, so a user can see how deep a chain may be.
    EXPECT_TRUE(deeper.error.contains(QStringLiteral("more than %1 deep").arg(deepest))) << deeper.error.toStdString();
}

TEST(SVGReader, GradientReportsTable) {
    // Each gradient form and the report it gives (root 200 × 100, y down).
    struct Case {
        const char* defs;
        const char* type;
        // Axial points are fractions of the root's size: x1 = 20 and x2 = 120 of 200 give 0.1 and
        // 0.6, y = 10 of 100 gives 0.1. In box units the right edge of the rect, 100 of 200, gives
        // 0.5. For the circle at (40, 20) with radius 30, the end is (40 + 30) / 200 = 0.35 and
        // (20 + 30) / 100 = 0.5.
        cg::Point start, end;
    } cases[] = {
        // Bounding-box units (the default) over a 100 × 50 rect at (0, 0).
        {"<linearGradient id='g'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>"
         "</linearGradient>",
         "axial", {0, 0}, {0.5, 0}},
        {"<linearGradient id='g' x1='0' y1='0' x2='0' y2='100%'><stop offset='0'/><stop offset='1' "
         "stop-color='blue'/></linearGradient>",
         "axial", {0, 0}, {0, 0.5}},
        {"<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='20' y1='10' x2='120' y2='10'>"
         "<stop offset='0'/><stop offset='1' stop-color='blue'/></linearGradient>",
         "axial", {0.1, 0.1}, {0.6, 0.1}},
        // Radial: start is the centre in root points, end the centre plus the half-axes over
        // W and H; the bounding box stretches the circle into an ellipse.
        {"<radialGradient id='g'><stop offset='0'/><stop offset='1' stop-color='blue'/></radialGradient>",
         "radial", {50, 25}, {(50 + 50) / 200.0, (25 + 25) / 100.0}},
        {"<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='40' cy='20' r='30'><stop offset='0'/>"
         "<stop offset='1' stop-color='blue'/></radialGradient>",
         "radial", {40, 20}, {70.0 / 200, 0.5}},
        // Attributes lent through href, the stops from the referenced gradient.
        {"<linearGradient id='base' x2='0' y2='1'><stop offset='0'/><stop offset='1' stop-color='blue'/>"
         "</linearGradient><linearGradient id='g' href='#base' x1='0' x2='1' y2='0'/>",
         "axial", {0, 0}, {0.5, 0}},
    };
    for (const Case& c : cases) {
        const auto r = read(QStringLiteral("<defs>%1</defs><rect width='100' height='50' fill='url(#g)' "
                                           "stroke='green' stroke-width='2'/>")
                                .arg(QString::fromLatin1(c.defs)));
        // Fill and stroke of the rect come in as one gradient layer at the root; the stroke may
        // not appear as a second layer beside it.
        auto g = only<ca::GradientLayer>(r);
        ASSERT_TRUE(g) << c.defs;
        EXPECT_EQ(g->type(), QString::fromLatin1(c.type)) << c.defs;
        EXPECT_NEAR(g->startPoint().x, c.start.x, 1e-9) << c.defs;
        EXPECT_NEAR(g->startPoint().y, c.start.y, 1e-9) << c.defs;
        EXPECT_NEAR(g->endPoint().x, c.end.x, 1e-9) << c.defs;
        EXPECT_NEAR(g->endPoint().y, c.end.y, 1e-9) << c.defs;
        EXPECT_EQ(g->colors().size(), 2u);
        // The stroke is found through the report: its mask is a shape that carries the rect's line
        // colour and width.
        const svg::GradientReport report = svg::gradientReport(*g);
        ASSERT_TRUE(report.mask) << c.defs;
        // The CSS name green stands for rgb(0, 128, 0), not for full green, which is lime.
        EXPECT_EQ(report.mask->strokeColor(), cg::Color::colorWithSRGBRed(0, 128 / 255.0, 0, 1));
        EXPECT_EQ(report.mask->lineWidth(), 2);
        EXPECT_FALSE(report.parentFrameUndefined);
        EXPECT_FALSE(report.pointsInPercent);
    }
}

TEST(SVGReader, DegenerateGradientsAreSolid) {
    // One stop, a zero-length vector (the last colour), a missing reference with a fallback.
    const auto one = only<ca::ShapeLayer>(read(
        "<linearGradient id='g'><stop stop-color='red'/></linearGradient><rect width='9' height='9' fill='url(#g)'/>"));
    // A gradient with one stop has nothing to blend, so the result is a plain shape in that stop's
    // colour and not a gradient layer.
    ASSERT_TRUE(one);
    EXPECT_EQ(one->fillColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    // Setting x2 to 0 puts the end on the start, as x1, y1 and y2 are 0 by default. Without a
    // direction the last stop, lime, fills the shape.
    const auto zero = only<ca::ShapeLayer>(
        read("<linearGradient id='g' x2='0'><stop stop-color='red'/><stop offset='1' stop-color='lime'/>"
             "</linearGradient><rect width='9' height='9' fill='url(#g)'/>"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->fillColor(), cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    // No element has this id, so the colour written after the reference is used. The file is not
    // refused for it.
    const auto fallback = only<ca::ShapeLayer>(read("<rect width='9' height='9' fill='url(#nothing) blue'/>"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->fillColor(), cg::Color::colorWithSRGBRed(0, 0, 1, 1));
}

TEST(SVGReader, TextRunsBecomeTextLayers) {
    const auto r = read("<text id='t' x='10' y='50' font-family='DejaVu Sans' font-size='20' fill='red'>"
                        "Hello <tspan x='10' y='80' font-size='10'>world</tspan></text>"
                        "<text x='100' y='50' text-anchor='middle'>mid</text>");
    ASSERT_TRUE(r.ok());
    // The tspan's own position starts a new run, so the first text makes two layers and the second
    // text one.
    ASSERT_EQ(r.root->sublayers().size(), 3u);
    auto t = [&](int i) { return std::dynamic_pointer_cast<ca::TextLayer>(r.root->sublayers()[std::size_t(i)]); };
    ASSERT_TRUE(t(0) && t(1) && t(2));
    // The space before the tspan is at the end of its run and is not part of the layer's string.
    EXPECT_EQ(t(0)->plainString(), QStringLiteral("Hello"));
    EXPECT_EQ(t(0)->fontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(t(0)->fontSize(), 20);
    EXPECT_EQ(t(0)->foregroundColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    EXPECT_EQ(t(0)->name(), QStringLiteral("t"));
    EXPECT_EQ(t(0)->frame().origin.x, 10);
    // The frame's top lies above the baseline.
    EXPECT_LT(t(0)->frame().origin.y, 50);
    // The frame reaches below the baseline, leaving room for letters with descenders.
    EXPECT_GT(cg::rectGetMaxY(t(0)->frame()), 50);
    EXPECT_EQ(t(1)->plainString(), QStringLiteral("world"));
    EXPECT_EQ(t(1)->fontSize(), 10);
    // The anchor sets the layer's alignment as well as its place, so the text's middle and not its
    // left edge lies at x = 100.
    EXPECT_EQ(t(2)->alignmentMode(), ca::kAlignmentCenter);
    EXPECT_NEAR(cg::rectGetMidX(t(2)->frame()), 100, 1e-6);
    // A bold run names the family's bold face.
    const auto bold = read("<text font-family='DejaVu Sans' font-weight='bold'>strong</text>");
    ASSERT_TRUE(bold.ok());
    ASSERT_EQ(bold.root->sublayers().size(), 1u);
    // The regular face goes by the family name, as in the first text above, but the bold one needs
    // its own face name to be told apart from it.
    EXPECT_EQ(std::dynamic_pointer_cast<ca::TextLayer>(bold.root->sublayers()[0])->fontName(),
              QStringLiteral("DejaVuSans-Bold"));
}

// A space between two runs of different looks stays between them, however it is written:
// the second run ends where it does when the space leads it.
TEST(SVGReader, SpacesBetweenRunsKeepTheirWidth) {
    // The same words with the space in four places: leading the bold run, ending the plain one,
    // between two tspans, and as a longer stretch of spaces and a line end that collapses to one.
    const char* bodies[] = {
        "<text x='10' y='50' font-size='20'>Hello<tspan font-weight='bold'> world</tspan></text>",
        "<text x='10' y='50' font-size='20'>Hello <tspan font-weight='bold'>world</tspan></text>",
        "<text x='10' y='50' font-size='20'><tspan>Hello</tspan> <tspan font-weight='bold'>world</tspan></text>",
        "<text x='10' y='50' font-size='20'>Hello  \n <tspan font-weight='bold'>world</tspan></text>",
    };
    // Empty until the first body has been read. That one has the space leading the second run, and
    // its right edge is the measure for the other three.
    std::optional<double> end;
    for (const char* body : bodies) {
        const auto r = read(QString::fromUtf8(body));
        ASSERT_TRUE(r.ok()) << body;
        ASSERT_EQ(r.root->sublayers().size(), 2u) << body;
        // The space belongs to neither layer's visible text, so a string with a trailing space
        // would fail here.
        EXPECT_EQ(std::dynamic_pointer_cast<ca::TextLayer>(r.root->sublayers()[0])->plainString(), QStringLiteral("Hello"));
        const cg::Rect first = r.root->sublayers()[0]->frame();
        const cg::Rect second = r.root->sublayers()[1]->frame();
        if (!end) {
            end = cg::rectGetMaxX(second);
            continue;
        }
        // The right edge depends on the first word, the space and the second word together, so a
        // space that is lost or counted twice moves it by far more than the tolerance.
        EXPECT_NEAR(cg::rectGetMaxX(second), *end, 1e-9) << body;
        // The layer hugs the glyphs; the space lies between the two.
        EXPECT_GT(second.origin.x - cg::rectGetMaxX(first), 0.25 * 20) << body;
    }
}

// A run's width is the same whether its font was measured before or not, whatever its
// characters: Latin-1 ones, others, or both in one run.
TEST(SVGReader, RunWidthsDoNotDependOnWhatWasMeasuredBefore) {
    // Returns 0 if the read failed or drew nothing, so the check for a positive width fails as
    // well. A lambda that returns a value cannot use ASSERT macros, which return without one.
    const auto width = [](const QString& text) {
        // A size no other test uses, so that the first read meets a font measured by no one.
        const auto r = read(QStringLiteral("<text font-family='DejaVu Sans' font-size='13.25'>%1</text>").arg(text));
        EXPECT_TRUE(r.ok() && r.root->sublayers().size() == 1) << qPrintable(text);
        return r.ok() && !r.root->sublayers().empty() ? r.root->sublayers()[0]->frame().size.width : 0.0;
    };
    for (const QString& text : {QStringLiteral("Hello"), QString::fromUtf8("na\u00efve \u03a9mega"),
                               QString::fromUtf8("\u03a9 and a")}) {
        // The first call meets characters not measured before at this size, the second finds them
        // known. The widths are compared exactly, since both must be sums of the same advances.
        const double first = width(text);
        EXPECT_GT(first, 0) << qPrintable(text);
        EXPECT_EQ(width(text), first) << qPrintable(text);
    }
    // A character outside Latin-1 counts within a run as much as on its own.
    EXPECT_GT(width(QString::fromUtf8("a\u03a9b")), width(QStringLiteral("ab")) + 0.5 * width(QString::fromUtf8("\u03a9")));
}

// text-anchor places each chunk (the runs from one absolute position to the next) as a whole:
// its runs follow one another, and together they are centred on, or end at, the position.
TEST(SVGReader, AnchorsPlaceWholeChunks) {
    struct Case {
        const char* anchor;
        // For a chunk 80 wide at x = 100 the left edge is expected at 100, 60 or 20.
        double share;  // of the chunk's width left of the position
    };
    for (const Case c : {Case{"start", 0}, Case{"middle", 0.5}, Case{"end", 1}}) {
        const auto r = read(QStringLiteral("<text x='100' y='30' font-size='14' text-anchor='%1'>Hello <tspan "
                                           "font-weight='bold'>world</tspan><tspan x='100' y='60'>next</tspan></text>")
                                .arg(QLatin1String(c.anchor)));
        ASSERT_TRUE(r.ok()) << c.anchor;
        // Three runs but two chunks: the bold tspan has no position and follows on from "Hello",
        // while the last one sets x and y and starts anew.
        ASSERT_EQ(r.root->sublayers().size(), 3u) << c.anchor;
        const cg::Rect hello = r.root->sublayers()[0]->frame();
        const cg::Rect world = r.root->sublayers()[1]->frame();
        const cg::Rect next = r.root->sublayers()[2]->frame();
        EXPECT_GT(world.origin.x, cg::rectGetMaxX(hello)) << c.anchor;
        // Measured from the left of the first run to the right of the second, so the space between
        // them is part of the chunk's width.
        const double width = cg::rectGetMaxX(world) - hello.origin.x;
        // If each run were anchored by itself, "Hello" alone would be centred on or end at 100,
        // and this would fail for "middle" and "end".
        EXPECT_NEAR(hello.origin.x, 100 - c.share * width, 1e-9) << c.anchor;
        // The next chunk, alone, is placed by itself.
        EXPECT_NEAR(next.origin.x, 100 - c.share * next.size.width, 1e-9) << c.anchor;
    }
}

// font-style and the font shorthand reach the text layers: an italic run names the family's
// italic face (a bold italic one its bold italic face), as a bold run names its bold face.
TEST(SVGReader, ItalicAndShorthandFontsNameTheirFaces) {
    // The style name is compared again after the lookup, so a member with another style counts as
    // not found and gives an empty string.
    const auto face = [](const char* style) -> QString {
        const auto m = cg::Font::memberOfFamily(QStringLiteral("DejaVu Sans"), {QString::fromLatin1(style)});
        return m && m->styleName == QLatin1String(style) ? m->fontName : QString();
    };
    // The expected names come from the installed fonts. Without these faces there is nothing to
    // compare with, so the test is skipped and not failed.
    if (face("Oblique").isEmpty() || face("Bold Oblique").isEmpty())
        GTEST_SKIP() << "DejaVu Sans has no oblique faces here";
    struct Case {
        const char* body;
        QString fontName;
        double fontSize;
    };
    // Italic and oblique both lead to the family's oblique faces. In the row with the caption the
    // declaration is dropped as a whole, its italic too, and the attributes' family and size stay
    // in force.
    const Case cases[] = {
        {"<text font-family='DejaVu Sans' font-size='10' font-style='italic'>a</text>", face("Oblique"), 10},
        {"<text font-family='DejaVu Sans' font-size='10' style='font-style:oblique;font-weight:bold'>a</text>",
         face("Bold Oblique"), 10},
        {"<text style=\"font: italic bold 20px/1.5 'DejaVu Sans', sans-serif\">a</text>", face("Bold Oblique"), 20},
        // The shorthand puts back what it leaves out.
        {"<text font-style='italic' font-weight='bold' style='font: 12px DejaVu Sans'>a</text>",
         QStringLiteral("DejaVu Sans"), 12},
        // Without a size it is no font at all.
        {"<text font-family='DejaVu Sans' font-size='9' style='font: italic caption'>a</text>",
         QStringLiteral("DejaVu Sans"), 9},
        {"<text font-family='DejaVu Sans' font-size='10' font-style='italic'><tspan font-style='normal'>a</tspan></text>",
         QStringLiteral("DejaVu Sans"), 10},
    };
    for (const Case& c : cases) {
        const auto text = only<ca::TextLayer>(read(QString::fromUtf8(c.body)));
        ASSERT_TRUE(text) << c.body;
        EXPECT_EQ(text->fontName(), c.fontName) << c.body;
        EXPECT_EQ(text->fontSize(), c.fontSize) << c.body;
    }
    // A change of slant starts a run of its own.
    const auto r = read(QStringLiteral("<text font-family='DejaVu Sans'>plain <tspan font-style='italic'>slanted</tspan></text>"));
    ASSERT_TRUE(r.ok());
    // The two parts share family and size and differ in slant alone, which must be enough to keep
    // them from being joined into one layer.
    ASSERT_EQ(r.root->sublayers().size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<ca::TextLayer>(r.root->sublayers()[1])->fontName(), face("Oblique"));
}

// xml:space="preserve", on the text or inherited from the root as drawing programs write it,
// keeps every space (line ends and tabs become spaces); "default" collapses them again.
TEST(SVGReader, PreservedSpacesAreKept) {
    struct Case {
        const char* file;
        const char* shown;
    };
    // The nearest setting wins: "default" on a text or tspan overrides "preserve" on the root. In
    // the third row the tab and the line end each become one space and the two leading spaces
    // stay, which gives two spaces, then "a b c".
    const Case cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg' width='99' height='20'><text y='9'>a   b</text></svg>", "a b"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='99' height='20' xml:space='preserve'><text y='9'>a   b</text></svg>",
         "a   b"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='99' height='20'><text y='9' xml:space='preserve'>  a\tb\nc</text></svg>",
         "  a b c"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='99' height='20' xml:space='preserve'><text y='9' "
         "xml:space='default'>  a   b</text></svg>",
         "a b"},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='99' height='20' xml:space='preserve'><text y='9'>"
         "<tspan xml:space='default'>a   b</tspan></text></svg>",
         "a b"},
    };
    for (const Case& c : cases) {
        const auto text = only<ca::TextLayer>(svg::SVGReader::readData(QByteArray(c.file)));
        ASSERT_TRUE(text) << c.file;
        EXPECT_EQ(text->plainString(), QString::fromUtf8(c.shown)) << c.file;
    }
}

// Fonts measured by earlier reads are kept for later ones: text lands the same on a first
// read, on a read after so many other fonts that the kept ones were let go, and on a read
// from another thread, which measures with fonts of its own.
TEST(SVGReader, TextLandsAlikeOnEveryRead) {
    const QString body = QStringLiteral("<text x='10' y='50' font-family='DejaVu Sans' font-size='17'>Hello "
                                        "<tspan font-weight='bold'>bold</tspan> world</text>"
                                        "<text x='100' y='90' text-anchor='end' font-size='9'>right</text>");
    // A refused read gives an empty list, which the size check on the first read and the
    // comparisons after it turn into a failure.
    auto frames = [](const svg::ReadResult& r) {
        std::vector<cg::Rect> out;
        if (r.ok())
            for (const auto& layer : r.root->sublayers())
                out.push_back(layer->frame());
        return out;
    };
    const std::vector<cg::Rect> first = frames(read(body));
    // Four runs: "Hello", "bold" and "world" from the first text, as the bold part divides it, and
    // "right" from the second.
    ASSERT_EQ(first.size(), 4u);
    // Compared exactly, without a tolerance: widths measured anew and widths kept from before must
    // be the same numbers.
    EXPECT_EQ(frames(read(body)), first);
    // Eighty sizes make eighty different fonts, enough to push out those kept for the body.
    for (int size = 1; size <= 80; ++size)
        ASSERT_TRUE(read(QStringLiteral("<text font-size='%1'>%1</text>").arg(size)).ok());
    EXPECT_EQ(frames(read(body)), first);

    std::vector<cg::Rect> elsewhere;
    // The lambda writes to a local variable. This is sound because wait() returns only after the
    // thread has finished, before the value is read or the thread object is deleted.
    std::unique_ptr<QThread> thread(QThread::create([&] { elsewhere = frames(read(body)); }));
    thread->start();
    thread->wait();
    EXPECT_EQ(elsewhere, first);
}

// Text drawn as the outlines of its glyphs (skewed, stroked) comes in alike on every read,
// whatever was outlined before and on whichever thread, and each size has outlines of its own.
TEST(SVGReader, TextOutlinesLandAlikeOnEveryRead) {
    const QString body = QStringLiteral(
        "<text x='10' y='40' font-family='DejaVu Sans' font-size='20' transform='skewX(-20)'>Skew</text>"
        "<text x='10' y='80' font-family='DejaVu Sans' font-size='20' stroke='red'>Skew</text>"
        "<text x='10' y='120' font-family='DejaVu Sans' font-size='30' transform='skewX(-20)'>Skew</text>");
    // Collects copies of the paths, so they can be compared after their drawing has gone. Layers
    // that are not shapes are passed over, and text that came in as text layers would make the
    // count below fail.
    auto outlines = [](const svg::ReadResult& r) {
        std::vector<cg::BezierPath> out;
        if (r.ok())
            for (const auto& layer : r.root->sublayers())
                if (const auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(layer); shape && shape->path())
                    out.push_back(*shape->path());
        return out;
    };
    const std::vector<cg::BezierPath> first = outlines(read(body));
    ASSERT_EQ(first.size(), 3u);
    // The larger size is outlined at its own size, not taken from the smaller one.
    EXPECT_NEAR(first[2].bounds().size.height / first[0].bounds().size.height, 1.5, 0.05);
    // The sizes are 30 and 20, so both ratios should be 1.5. The margin leaves room for small
    // differences between the outlines at the two sizes.
    EXPECT_NEAR(first[2].bounds().size.width / first[0].bounds().size.width, 1.5, 0.05);
    // Equality covers every element and point of the three outlines, not only their bounds.
    EXPECT_TRUE(outlines(read(body)) == first);
    // Two hundred texts in the font and size of the first line bring in other glyphs and words, so
    // outlines kept from the first read meet many others before they are asked for again.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(read(QStringLiteral("<text font-family='DejaVu Sans' font-size='20' transform='skewX(-20)'>"
                                        "Word number %1 of many</text>")
                             .arg(i))
                        .ok());
    EXPECT_TRUE(outlines(read(body)) == first);

    std::vector<cg::BezierPath> elsewhere;
    std::unique_ptr<QThread> thread(QThread::create([&] { elsewhere = outlines(read(body)); }));
    // As with the frames, the result is read only after wait(), so the two threads never touch it
    // at the same time.
    thread->start();
    thread->wait();
    EXPECT_TRUE(elsewhere == first);
}

TEST(SVGReader, EntitiesDeclaredInTheFileExpand) {
    // Illustration programs declare namespaces as entities.
    const QByteArray file =
        "<?xml version='1.0'?><!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
        "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd' [<!ENTITY ns_svg 'http://www.w3.org/2000/svg'>"
        "<!ENTITY colour 'red'>]><svg xmlns='&ns_svg;' width='10' height='10'><rect width='5' height='5' "
        "fill='&colour;'/></svg>";
    // The root's namespace is itself an entity. Unless it is expanded before the namespace is
    // looked at, the root is no SVG element and the whole file would be refused, not just drawn in
    // the wrong colour.
    const auto r = svg::SVGReader::readData(file);
    auto shape = only<ca::ShapeLayer>(r);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->fillColor(), cg::Color::colorWithSRGBRed(1, 0, 0, 1));
}

TEST(SVGReader, ImagesAreIgnoredAndNothingIsFetched) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("secret.png"));
    // The picture really exists, so a reader that followed either reference would find something
    // to load. The test then rests on images being left out, not on a missing file.
    QImage(4, 4, QImage::Format_ARGB32).save(png);
    const auto r = read(QStringLiteral("<image href='file://%1' width='4' height='4'/>"
                                       "<image xlink:href='%1' width='4' height='4'/>"
                                       "<rect width='1' height='1'/>")
                            .arg(png));
    ASSERT_TRUE(r.ok());
    // Only the rect is left. The images, given once as a file URL and once as a plain path, are
    // passed over without refusing the file.
    EXPECT_EQ(r.root->sublayers().size(), 1u);
}

QByteArray repeated(const char* piece, int n) {
    QByteArray out;
    // Reserves the full size first, as some callers build values of up to 100 MB, and growing step
    // by step would copy them repeatedly.
    out.reserve(qsizetype(std::strlen(piece)) * n);
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

TEST(SVGReader, HostileFilesAreRefusedWithAReason) {
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    // Each entity holds ten references to the one before, so the last one stands for 10^9 copies
    // of "lol" in a file of a few hundred bytes. The limit must act on the expanded size, not on
    // that of the file.
    QByteArray laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY l0 'lol'>";
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 '%2'>")
                      .arg(i)
                      .arg(QString(QStringLiteral("&l%1;").arg(i - 1)).repeated(10))
                      .toUtf8();
    laughs += "]>" + head + "<text>&l9;</text></svg>";
    QByteArray deep = head + repeated("<g>", 10000) + repeated("</g>", 10000) + "</svg>";
    QByteArray many = head + repeated("<rect/>", 1000000) + "</svg>";
    // Five bytes repeated 20 million times make a path of 100 MB.
    QByteArray hugePath = head + "<path d='M0,0" + repeated(" L1,1", 20 * 1000 * 1000) + "'/></svg>";
    // The names all differ, because an attribute given twice would make the file malformed and
    // refuse it for another reason.
    QByteArray floodOfAttributes;
    for (int i = 0; i < 100000; ++i)
        floodOfAttributes += " a" + QByteArray::number(i) + "=''";
    // The gradients do not form a cycle, so only the limit on depth can refuse them.
    QByteArray gradientChain = "<linearGradient id='g0'/>";
    for (int i = 1; i < 100000; ++i)
        gradientChain += "<linearGradient id='g" + QByteArray::number(i) + "' href='#g" + QByteArray::number(i - 1) + "'/>";
    // Each row should pass one limit and be refused for that one. In the last row the style is
    // 7,000 × 9 = 63,000 bytes and is accepted once; the 600 uses that read it again add up to
    // about 38 MB. The 40,000-byte entity expands to 1.6 GB in the same manner.
    struct Case {
        const char* what;
        QByteArray file;
        const char* reason;  // a word the reason holds
    } cases[] = {
        {"billion laughs", laughs, "entity"},
        {"external entity", "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>" + head +
                                "<text>&x;</text></svg>",
         "external entity"},
        {"parameter entity", "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY % p 'x'>]>" + head + "</svg>",
         "parameter entity"},
        {"notation", "<?xml version='1.0'?><!DOCTYPE svg [<!NOTATION n SYSTEM 'x'>]>" + head + "</svg>", "notation"},
        {"10^4-deep nesting", deep, "nested"},
        {"10^6 elements", many, "elements"},
        {"1e309", head + "<rect width='1e309' height='1'/></svg>", "1e309"},
        {"NaN", head + "<rect x='NaN' width='1' height='1'/></svg>", "NaN"},
        {"1e300 in a path", head + "<path d='M0,0 L1e300,0'/></svg>", "1e300"},
        {"1e300 in a transform", head + "<g transform='scale(1e300)'><rect/></g></svg>", "1e300"},
        {"100 MB path", hugePath, "MB"},
        {"use cycle", head + "<use id='a' href='#b'/><use id='b' href='#a'/></svg>", "cycle"},
        {"use of its own ancestor", head + "<g id='a'><use href='#a'/></g></svg>", "contains"},
        {"gradient cycle",
         head + "<linearGradient id='a' href='#b'/><linearGradient id='b' href='#a'/>"
                "<rect width='1' height='1' fill='url(#a)'/></svg>",
         "cycle"},
        {"not SVG", "<html/>", "not an SVG"},
        {"not XML", "<svg><rect></svg>", "well-formed"},
        {"empty", "", "well-formed"},
        {"an entity of 40 KB referenced 40,000 times",
         "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY big '" + QByteArray(40000, 'x') + "'>]>" + head + "<text>" +
             repeated("&big;", 40000) + "</text></svg>",
         "entity references expand"},
        {"100,000 attributes", head + "<rect" + floodOfAttributes + "/></svg>", "more than 256 attributes"},
        {"a style of 10 MB", head + "<rect style='" + repeated("fill:red;", 1200000) + "'/></svg>",
         "\"style\" is longer than"},
        {"a transform list of a million items",
         head + "<rect width='1' height='1' transform='" + repeated("scale(1)", 1000000) + "'/></svg>",
         "\"transform\" is longer than"},
        {"a transform list of 300 items",
         head + "<rect width='1' height='1' transform='" + repeated("scale(1)", 300) + "'/></svg>",
         "more than 256 transforms"},
        {"a gradient transform list of 300 items",
         head + "<linearGradient id='g' gradientTransform='" + repeated("scale(1)", 300) +
             "'><stop offset='0'/><stop offset='1' stop-color='red'/></linearGradient>"
             "<rect width='1' height='1' fill='url(#g)'/></svg>",
         "more than 256 transforms"},
        {"a gradient href chain of 100,000", head + gradientChain + "<rect width='1' height='1' fill='url(#g99999)'/></svg>",
         "more than 64 deep"},
        {"uses reading a long style again", head + "<defs><rect id='r' width='1' height='1' style='" +
                                                repeated("fill:red;", 7000) + "'/></defs>" +
                                                repeated("<use href='#r'/>", 600) + "</svg>",
         "read more than"},
    };
    for (const Case& c : cases) {
        const auto r = svg::SVGReader::readData(c.file);
        EXPECT_FALSE(r.ok()) << c.what;
        // The reason is checked too, since a file refused for another cause would pass the first
        // check without testing the limit it was written for. Case is ignored, so a word may also
        // start the sentence.
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive))
            << c.what << ": " << r.error.toStdString();
    }
}

TEST(SVGReader, UseChainsAreBoundedByTheLayerBudget) {
    // Each level uses the previous one ten times: 10^9 instances unless bounded.
    QByteArray file = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><defs>"
                      "<rect id='u0' width='1' height='1'/>";
    // The nesting is only ten deep and has no cycle, so neither of those checks can stop it. What
    // grows is the number of layers, tenfold with each level.
    for (int i = 1; i < 10; ++i) {
        file += QStringLiteral("<g id='u%1'>").arg(i).toUtf8();
        for (int k = 0; k < 10; ++k)
            file += QStringLiteral("<use href='#u%1'/>").arg(i - 1).toUtf8();
        file += "</g>";
    }
    file += "</defs><use href='#u9'/></svg>";
    svg::ReaderLimits limits;
    // Far below the billion layers the uses ask for, so the count must stop early and not finish
    // first.
    limits.maxLayers = 20000;
    const auto r = svg::SVGReader::readData(file, limits);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("layers"))) << r.error.toStdString();
}

// The layer budget counts each use instance, before anything is built: a drawing that
// makes exactly the budget is read whole, one more instance refuses it.
TEST(SVGReader, UseInstancesCountAgainstTheLayerBudgetExactly) {
    svg::ReaderLimits limits;
    limits.maxLayers = 21;  // the rect, and per use a group holding its copy
    // Ten uses make 1 + 10 × 2 = 21 layers, just the budget. Eleven would make 23.
    for (int uses : {10, 11}) {
        QByteArray file = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                          "<rect id='r' width='1' height='1'/>";
        for (int k = 0; k < uses; ++k)
            file += "<use href='#r' x='" + QByteArray::number(k) + "'/>";
        file += "</svg>";
        const auto r = svg::SVGReader::readData(file, limits);
        if (uses == 10) {
            ASSERT_TRUE(r.ok()) << r.error.toStdString();
            // The root holds the rect and ten groups; the ten copies inside the groups count
            // towards the budget but not here.
            EXPECT_EQ(r.root->sublayers().size(), 11u);
        } else {
            EXPECT_FALSE(r.ok());
            EXPECT_TRUE(r.error.contains(QStringLiteral("more than 21 layers"))) << r.error.toStdString();
        }
    }
}

// What a read gives, written out whole: equal texts are equal trees.
QByteArray described(const svg::ReadResult& r) {
    // Refusals are turned into text as well, so two reads that fail must fail with the same error
    // to compare equal. Other tests recognise a refusal by this prefix.
    if (!r.ok())
        return "refused: " + r.error.toUtf8();
    ns::Error error;
    // The reason for an empty drawing goes in front of the archive, so it is compared along with
    // the layers.
    return r.emptyReason.toUtf8() + ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(r.root), &error);
}

// Puts the bytes together as they are, without format markers, so a body may hold any text, a
// percent sign included.
QByteArray drawing(const QByteArray& body, const QByteArray& attributes = "width='200' height='100'") {
    return "<svg xmlns='http://www.w3.org/2000/svg' " + attributes + ">" + body + "</svg>";
}

// Made while the XML is still being read, the layers are those made from the whole tree: for
// references to what comes later, style rules after what they style, entities, uses and
// every kind of refusal, whichever error comes first.
TEST(SVGReader, LayersMadeWhileReadingEqualThoseMadeFromTheWholeTree) {
    // The groups fill a grid of 40 columns and 10 rows: number 399 lies at (195, 90), still inside
    // the 200 × 100 root. There are enough of them that reading and making layers can overlap, and
    // they refer to gradients that a row may put before them, after them or nowhere.
    QByteArray many;
    for (int i = 0; i < 400; ++i)
        many += QStringLiteral("<g transform='translate(%1,%2)' opacity='0.9'><rect width='8' height='5' rx='1' "
                               "fill='url(#lg)' stroke='#333'/><circle cx='3' cy='4' r='2' fill='url(#rg)'/>"
                               "<text x='1' y='9' font-size='4'>n%1<tspan dy='2'>m</tspan></text></g>")
                    .arg(i % 40 * 5)
                    .arg(i / 40 * 10)
                    .toUtf8();
    const QByteArray gradients = "<linearGradient id='lg'><stop offset='0' stop-color='#f80'/><stop offset='1' "
                                 "stop-color='navy'/></linearGradient><radialGradient id='rg' r='0.6'><stop "
                                 "offset='0' stop-color='white'/><stop offset='1' stop-color='green'/></radialGradient>";
    svg::ReaderLimits fewLayers;
    // Ten of the groups would already exceed this, so the rows using it are refused part of the
    // way through the file.
    fewLayers.maxLayers = 30;
    svg::ReaderLimits fewElements;
    // Each group holds several elements, so the limit is passed while many groups are still to
    // come.
    fewElements.xml.maxElements = 300;
    // Many rows put the deciding thing last, such as a style rule, a cycle or a break in the XML,
    // when layers made ahead already exist. Those have to be thrown away or made again without a
    // trace in the result.
    struct Case {
        const char* what;
        QByteArray file;
        svg::ReaderLimits limits;
    } cases[] = {
        {"many elements", drawing("<defs>" + gradients + "</defs>" + many), {}},
        {"gradients after their shapes", drawing(many + gradients), {}},
        {"a use of what comes later", drawing("<use href='#later' x='5'/><g id='later'><rect width='3' height='3'/></g>"), {}},
        {"a symbol", drawing("<symbol id='s' viewBox='0 0 10 10'><circle cx='5' cy='5' r='5'/></symbol>"
                             "<use href='#s' width='20' height='20'/>"), {}},
        {"style rules before what they style",
         drawing("<defs><style>.a{fill:red}#b{stroke:blue} rect{stroke-width:3}</style></defs>"
                 "<rect class='a' width='5' height='5'/><circle id='b' r='3'/>"), {}},
        {"style rules after what they style",
         drawing("<rect class='a' width='5' height='5'/>" + many + "<style>.a{fill:red} svg{opacity:0.5}</style>"), {}},
        {"rules for the root after it", drawing("<style>svg{fill:blue;stroke-width:1e400}</style><rect width='5' height='5'/>"), {}},
        {"rules for the root only", drawing("<style>svg{fill:blue}</style><defs/>"), {}},
        {"a switch and nested drawings",
         drawing("<switch><g><rect width='1' height='1'/></g><circle r='1'/></switch>"
                 "<svg x='5' y='5' width='10' height='10' viewBox='0 0 1 1'><rect width='1' height='1'/></svg>"), {}},
        {"entities", "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY r \"<rect width='2' height='2'/>\">]>" +
                         drawing("&r;&r;" + many), {}},
        {"no size", "<svg xmlns='http://www.w3.org/2000/svg'>" + many + "</svg>", {}},
        {"a bad number, then malformed XML", drawing("<rect width='1e400' height='1'/>" + many + "<g>"), {}},
        {"a bad number, then a late rule", drawing("<rect width='1e400' height='1'/>" + many + "<style>rect{fill:red}</style>"), {}},
        {"a bad number in the root's style", drawing(many, "width='10' height='10' stroke-width='NaN'"), {}},
        {"a bad number in the root's size", drawing(many, "width='1e400' height='10'"), {}},
        {"a bad number, then too many layers",
         drawing("<rect width='NaN' height='1'/><rect id='r' width='1' height='1'/>" + many.left(2000) +
                 QByteArray("<use href='#r'/>").repeated(40)), fewLayers},
        {"too many layers without uses", drawing(many), fewLayers},
        {"too many elements", drawing(many), fewElements},
        {"a use cycle late", drawing(many + "<use id='a' href='#b'/><use id='b' href='#a'/>"), {}},
        {"a gradient cycle late", drawing(many + "<linearGradient id='lg' href='#x'/><linearGradient id='x' href='#lg'/>"), {}},
        {"conditions",
         drawing("<switch><foreignObject requiredExtensions='x' width='1' height='1'/><g systemLanguage='zz'>"
                 "<rect width='1' height='1'/></g><g requiredFeatures='http://www.w3.org/TR/SVG11/feature#Shape'>"
                 "<rect width='2' height='2'/></g></switch>" + many), {}},
        {"uses that read too much again",
         drawing("<rect id='r' width='1' height='1' style='" + QByteArray("fill:red;").repeated(7000) + "'/>" + many +
                 QByteArray("<use href='#r'/>").repeated(600)), {}},
        {"nothing drawn", drawing("<image width='1' height='1'/>" + QByteArray("<g display='none'/>").repeated(900)), {}},
        {"not SVG", "<html>" + many + "</html>", {}},
        {"two roots", drawing(many) + "<svg/>", {}},
    };
    for (const Case& c : cases) {
        // The read on one thread is the reference: it has no second thread whose timing could
        // change the outcome.
        const QByteArray whole = described(svg::SVGReader::readData(c.file, c.limits, svg::ReadAhead::Never));
        // Repeated because the two threads can meet at different points each time, and a wrong
        // order may show in some runs only.
        for (int run = 0; run < 3; ++run) {
            const QByteArray ahead = described(svg::SVGReader::readData(c.file, c.limits, svg::ReadAhead::Always));
            EXPECT_TRUE(ahead == whole) << c.what << ": " << ahead.left(120).toStdString() << " / "
                                        << whole.left(120).toStdString();
        }
    }
    const QDir corpus(QStringLiteral(KELVANE_TEST_DATA_DIR "/../../canvas/svgcorpus"));
    const QStringList files = corpus.entryList({QStringLiteral("*.svg")});
    // A wrong path gives an empty list, and the loop would then pass without having compared
    // anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Here neither tree is checked against fixed values; it is enough that both modes agree on
        // every drawing of the corpus.
        EXPECT_TRUE(
            described(svg::SVGReader::readData(bytes, svg::SVGReader::defaultLimits(), svg::ReadAhead::Always)) ==
            described(svg::SVGReader::readData(bytes, svg::SVGReader::defaultLimits(), svg::ReadAhead::Never)))
            << name.toStdString();
    }
}

// Reads on one thread keep room from one to the next: whatever came before, a file reads as it
// does on a thread that never read one (after a long value, a large file, a broken one and a
// refused one, in either order).
TEST(SVGReader, EachReadOnAThreadIsAsItsFirst) {
    // At 1,500 groups with a rect each, this drawing needs far more room than the other files, so
    // what it leaves behind on the thread is large when a small one follows.
    QByteArray large = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>";
    for (int i = 0; i < 1500; ++i)
        large += "<g><rect x='" + QByteArray::number(i % 90) + "' width='3' height='4' fill='#08f'/></g>";
    large += "</svg>";
    const QByteArray files[] = {
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect id='" + QByteArray(20000, 'n') +
            "' width='5' height='6'/><circle cx='4' cy='4' r='2' stroke='red'/></svg>",
        large,
        "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><g opacity='0.5'><rect width='5' "
        "height='6'/><linearGradient id='l'><stop offset='0' stop-color='red'/><stop offset='1'/>"
        "</linearGradient><ellipse rx='3' ry='2' fill='url(#l)'/></g></svg>",
        "<svg xmlns='http://www.w3.org/2000/svg'><g><rect width='5' height='6'/><g>",
        "<svg xmlns='http://www.w3.org/2000/svg'><g><g><g><rect width='1' height='1'/></g></g></g></svg>",
    };
    svg::ReaderLimits shallow = svg::SVGReader::defaultLimits();
    // The last file nests five elements, from the root down to the rect, and so goes past this
    // depth; it is refused while several elements are still open.
    shallow.xml.maxDepth = 3;
    // Chooses the limits by the address of its argument, so it must be given an element of the
    // array itself. A copy of the last file would be read with the default limits and not be
    // refused.
    auto readFile = [&](const QByteArray& file) {
        return described(svg::SVGReader::readData(file, &file == &files[4] ? shallow : svg::SVGReader::defaultLimits(),
                                                  svg::ReadAhead::Never));
    };
    std::vector<QByteArray> first;
    for (const QByteArray& file : files) {
        QByteArray d;
        // Every file gets a new thread, so nothing kept from an earlier read can play a part.
        // Joining at once makes the captured result ready to be stored.
        std::thread([&] { d = readFile(file); }).join();
        first.push_back(d);
    }
    // Makes sure that the broken and the refused file really fail. Otherwise the passes below
    // would not test what a read that stops midway leaves behind.
    EXPECT_TRUE(first[3].startsWith("refused: ")) << first[3].constData();
    EXPECT_TRUE(first[4].startsWith("refused: ")) << first[4].constData();
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < std::size(files); ++k) {
            // The second pass runs backwards, from file 4 to file 0, so each file follows another
            // neighbour: the large one comes after the long id in one pass and after the gradient
            // in the other.
            const std::size_t i = pass == 0 ? k : std::size(files) - 1 - k;
            EXPECT_EQ(readFile(files[i]), first[i]) << "file " << i << ", pass " << pass;
        }
    }
}

TEST(SVGReader, ReadsAFileFromDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.svg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><circle r='2' cx='5' cy='5'/></svg>");
    // Closing writes out what is still buffered; the reader opens the path by itself and would
    // otherwise find an empty or partial file.
    f.close();
    const auto r = svg::SVGReader::readFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.root->sublayers().size(), 1u);
    // A file that cannot be opened is told through the result like any other refusal, so callers
    // need only ask ok().
    EXPECT_FALSE(svg::SVGReader::readFile(dir.filePath(QStringLiteral("missing.svg"))).ok());
}

} // namespace
