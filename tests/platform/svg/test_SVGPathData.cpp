#include "platform/svg/SVGPathData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct El {
    cg::BezierPathElement kind;
    cg::Point end;
};

std::vector<El> elementsOf(const cg::BezierPath& p) {
    std::vector<El> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        cg::Point pts[3];
        const auto kind = p.elementAtIndex(i, pts);
        out.push_back({kind, kind == cg::BezierPathElement::CurveTo ? pts[2] : pts[0]});
    }
    return out;
}

std::string describe(const cg::BezierPath& p) {
    std::string s;
    for (const El& e : elementsOf(p)) {
        const char k = "MLCZ"[int(e.kind)];
        s += k;
        if (e.kind != cg::BezierPathElement::ClosePath)
            s += std::to_string(int(std::lround(e.end.x))) + "," + std::to_string(int(std::lround(e.end.y)));
        s += ' ';
    }
    return s;
}

TEST(SVGPathData, GrammarTable) {
    struct Case {
        const char* data;
        const char* elements;
        bool stopped;
    } cases[] = {
        {"M10,20 L30,40 L30,20 Z", "M10,20 L30,40 L30,20 Z ", false},
        {"m10,20 l20,20 0,-20 z", "M10,20 L30,40 L30,20 Z ", false},
        // Implicit repetition: more pairs after M are lines; after L more lines.
        {"M0 0 10 0 10 10", "M0,0 L10,0 L10,10 ", false},
        {"M10-20L30-40", "M10,-20 L30,-40 ", false},
        {"M0,0H10V10h-5v-5", "M0,0 L10,0 L10,10 L5,10 L5,5 ", false},
        // Q becomes one cubic and advances the current point; T reflects.
        {"M0,0 Q10,10 20,0 T40,0", "M0,0 C20,0 C40,0 ", false},
        {"M0,0 q10,10 20,0 l5,0", "M0,0 C20,0 L25,0 ", false},
        {"M0,0 C0,10 10,10 10,0 S20,-10 20,0", "M0,0 C10,0 C20,0 ", false},
        // Arcs: a half circle is two quarter cubics; flags may be written without separators.
        {"M0,0 A10,10 0 0 1 20,0", "M0,0 C10,-10 C20,0 ", false},
        {"M0,0a10,10 0 0120,0", "M0,0 C10,-10 C20,0 ", false},
        // A zero radius is a straight line.
        {"M0,0 A0,5 0 0 1 20,0", "M0,0 L20,0 ", false},
        // After a close the current point is the subpath's start.
        {"M5,5 L10,5 Z l1,1", "M5,5 L10,5 Z M5,5 L6,6 ", false},
        // An error midway keeps what came before.
        {"M0,0 L10,10 L20,x L30,30", "M0,0 L10,10 ", true},
        {"L10,10", "", true},
        {"M0,0 L10", "M0,0 ", true},
    };
    for (const Case& c : cases) {
        cg::BezierPath path;
        const auto r = svg::appendPathData(QString::fromLatin1(c.data), {}, path);
        EXPECT_EQ(describe(path), c.elements) << c.data;
        EXPECT_EQ(r.stoppedAtError, c.stopped) << c.data;
    }
}

TEST(SVGPathData, ArcEndsExactlyAndStaysOnTheCircle) {
    cg::BezierPath path;
    svg::appendPathData(u"M0,0 A50,50 0 1 0 100,0", {}, path);
    for (int i = 1; i < path.elementCount(); ++i) {
        cg::Point pts[3];
        path.elementAtIndex(i, pts);
        EXPECT_NEAR(std::hypot(pts[2].x - 50, pts[2].y), 50, 1e-9);
    }
    EXPECT_EQ(path.currentPoint().x, 100);
    // Radii too small for the distance grow to fit.
    cg::BezierPath small;
    svg::appendPathData(u"M0,0 A1,1 0 0 1 100,0", {}, small);
    EXPECT_NEAR(small.bounds().size.height, 50, 1e-6);
}

TEST(SVGPathData, TransformIsBakedIntoThePoints) {
    cg::BezierPath path;
    svg::appendPathData(u"M1,1 L2,1", cg::AffineTransform{2, 0, 0, 3, 10, 20}, path);
    EXPECT_EQ(describe(path), "M12,23 L14,23 ");
}

TEST(SVGPathData, NonFiniteNumbersAreReported) {
    for (const char* d : {"M0,0 L1e309,0", "M0,0 L1e300,5", "M NaN 0"}) {
        cg::BezierPath path;
        const auto r = svg::appendPathData(QString::fromLatin1(d), {}, path);
        EXPECT_TRUE(r.stoppedAtError) << d;
        EXPECT_FALSE(r.badNumber.isEmpty()) << d;
    }
}

} // namespace
