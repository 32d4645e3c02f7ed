// ValueCoding's geometry text: every number reads back as the nearest double to its text,
// whichever way the reader takes it (short decimals directly, the rest through from_chars).
#include "platform/ns/ValueCoding.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The double from_chars makes of `text`, bit for bit.
double nearest(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ValueCodingTest, GeometryNumbersReadAsTheNearestDouble) {
    const char* const numbers[] = {
        "0", "-0", "-0.0", "7", "007", "12.5", "-36.25", "0.1", "0.3", "-0.7", "1.05", "123456.789",
        "999999999999999", "0.000000000000001", "99999999999999.9",
        // Beyond the short form: more digits, exponents.
        "1234567890123456", "0.1234567890123456789", "9007199254740993", "1e3", "2.5E-4", "-1.7976931348623157e308",
        "4.9406564584124654e-324", "123456789012345678901234567890",
    };
    for (const char* n : numbers) {
        const std::string text = std::string("{") + n + ", " + n + "}";
        cg::Point p;
        ASSERT_TRUE(ns::coding::pointFromText(std::string_view(text), &p)) << text;
        EXPECT_TRUE(sameBits(p.x, nearest(n))) << text << " read as " << p.x;
        EXPECT_TRUE(sameBits(p.y, nearest(n))) << text << " read as " << p.y;
    }
}

// Geometry is written as the shortest text that reads back as the same double, whichever
// way the writer takes a number (whole numbers below 10,000 as integers): the text of every
// whole number in that range and around its edges, of both zeros and of fractions is the
// general shortest form's.
TEST(ValueCodingTest, GeometryNumbersAreWrittenInTheirShortestForm) {
    const auto shortest = [](double v) {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
    };
    std::vector<double> numbers = {0.0, -0.0, 9999.5, -9999.5, 10000, -10000, 100000, 1e15, 0.5, -0.25, 1e-7,
                                    std::nextafter(10000.0, 0.0), std::nextafter(-10000.0, 0.0), 123456.789};
    for (int i = -10001; i <= 10001; ++i)
        numbers.push_back(i);
    for (double v : numbers) {
        char text[ns::coding::kMaxGeometryText];
        const std::string written(text, std::size_t(ns::coding::writePointText({v, 1.5}, text)));
        EXPECT_EQ(written, "{" + shortest(v) + ", 1.5}") << v;
    }
}

TEST(ValueCodingTest, GeometryTextOutOfTheFormIsRefused) {
    struct Case {
        const char* text;
        bool point;
    };
    const Case cases[] = {
        {"{1, 2}", true},  {"{1.5,-2.25}", true}, {"{ 1 , 2 }", true}, {"{1, 2", false},
        {"{1 2}", false},  {"{1, 2}x", false},    {"{-, 2}", false},   {"{1.2.3, 4}", false},
        {"{a, 2}", false}, {"{1, 2e}", false},
    };
    for (const Case& c : cases) {
        cg::Point p;
        const bool read = ns::coding::pointFromText(std::string_view(c.text), &p);
        EXPECT_EQ(read, c.point) << c.text;
    }
    cg::Rect r;
    ASSERT_TRUE(ns::coding::rectFromText(std::string_view("{{0.5, -1}, {10, 20.75}}"), &r));
    EXPECT_EQ(r, (cg::Rect{{0.5, -1}, {10, 20.75}}));
}

} // namespace
