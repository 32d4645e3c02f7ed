#include "platform/cg/BezierPath.h"
#include "platform/cg/Gradient.h"
#include "platform/ns/Value.h"

#include <gtest/gtest.h>

namespace {

TEST(ValueDrawingObjectsTest, CompareAndHashByContents) {
    const auto rect = [](double w) {
        return std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {w, 10}}));
    };
    const ns::Value a(rect(5)), b(rect(5)), c(rect(6));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(c));

    const cg::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const ns::Value g1(std::make_shared<cg::Gradient>(red, blue));
    const ns::Value g2(std::make_shared<cg::Gradient>(red, blue));
    EXPECT_TRUE(g1.isEqual(g2));
    EXPECT_EQ(g1.hash(), g2.hash());
    EXPECT_FALSE(g1.isEqual(a)); // another kind
    EXPECT_EQ(ns::Value(ns::Array{a}), ns::Value(ns::Array{b}));
}

} // namespace
