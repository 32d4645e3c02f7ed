/*
 * Covers list conversion between colour and path types, delayed callbacks on a run loop, and
 * string concatenation. The shared theme is edge input: wrong element types, a zero delay and null
 * text each have a fixed answer.
 */
#include "foundation/ArrayConversions.h"
#include "foundation/DelayedBlock.h"
#include "foundation/StringHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayConversions, WholeListsOrNothing) {
    EXPECT_EQ(NSColorsFromCGColors({}), ns::Array{});
    // One element of the wrong type voids the whole list. The answer is nullopt, not a shortened
    // array, and so differs from the empty array for empty input.
    EXPECT_EQ(NSColorsFromCGColors({ns::Value("x")}), std::nullopt);
    const ns::Array colours{ns::Value(cg::Color::redColor()), ns::Value(cg::Color::blueColor())};
    EXPECT_EQ(CGColorsFromNSColors(colours), colours);

    cg::CGPath open;
    open.moveToPoint({0, 0});
    open.addLineToPoint({5, 5});
    const auto back = CGPathsFromNSPaths(NSPathssFromCGPaths({open}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].isEqual(open)); // the open subpath stays open
    EXPECT_EQ(CGPathsFromNSPaths(ns::Array{ns::Value(1)}), std::nullopt);
}

TEST(DelayedBlock, RunsLaterEvenWithZeroDelay) {
    // Virtual time moves when advance is called, so the test needs no real waiting and the order
    // of callbacks is fixed.
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    std::vector<int> seen;
    performBlockWithObject<int>(7, 0, [&](const int& v) { seen.push_back(v); }, loop);
    performBlockWithObject<int>(8, 0.25, [&](const int& v) { seen.push_back(v); }, loop);
    // Even a zero delay must not run the block inside the call. It waits for the next advance,
    // here by 0.
    EXPECT_TRUE(seen.empty());
    loop.advance(0);
    EXPECT_EQ(seen, std::vector<int>{7});
    loop.advance(0.25);
    EXPECT_EQ(seen, (std::vector<int>{7, 8}));
}

TEST(StringConcat, NullFirstTextAnswersNull) {
    EXPECT_EQ(ZVStringConcat(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("ab"));
    // A null text after the first counts as empty. The first one decides whether the result is
    // null.
    EXPECT_EQ(ZVStringConcat3(QStringLiteral("a"), QString(), QStringLiteral("c")), QStringLiteral("ac"));
    EXPECT_TRUE(ZVStringConcat(QString(), QStringLiteral("b")).isNull());
}

} // namespace
