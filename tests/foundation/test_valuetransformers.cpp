/*
 * Checks the value transformers through their registered names, forwards and, where they allow it,
 * in reverse. The forward table covers ordinary inputs as well as null, unknown and wrongly typed
 * ones, which give a fallback result instead of failing. The later tests cover reversal and the
 * array transformer that must not change its input.
 */
#include "foundation/ValueTransformers.h"

#include <gtest/gtest.h>

namespace {

using ns::Value;

// Registers before each lookup, so a test can run alone or in any order; registering again must
// therefore do no harm.
std::shared_ptr<ns::ValueTransformer> named(const char* name) {
    registerFoundationValueTransformers();
    auto t = ns::ValueTransformer::valueTransformerForName(QString::fromLatin1(name));
    EXPECT_TRUE(t) << name;
    return t;
}

TEST(ValueTransformers, ForwardTable) {
    // Number steps drop the fraction first: 2.7 becomes 2, then 3. Text is not parsed, so "2"
    // gives 0 rather than 3. Unknown mode names give an empty string.
    struct Row {
        const char* name;
        Value input;
        Value expected;
    } rows[] = {
        {"ZVNumberPlusOneTransformer", Value(2.7), Value(3)},
        {"ZVNumberPlusOneTransformer", Value("2"), Value(0)},
        {"ZVNumberMinusOneTransformer", Value(1), Value(0)},
        {"ZVInvalidFloatTransformer", Value(1.5), Value(1.5)},
        {"ZVInvalidFloatTransformer", Value(), Value(0)},
        {"PMPercentTransformer", Value(0.1), Value(10.000000149011612)},
        {"PMPercentTransformer", Value("x"), Value(0)},
        {"PMInverseBoolTransformer", Value(true), Value(0)},
        {"PMInverseBoolTransformer", Value(0), Value(1)},
        {"PMTextAlignTransformer", Value(0), Value(0)},
        {"PMTextAlignTransformer", Value(1), Value(2)},
        {"PMTextAlignTransformer", Value(2), Value(1)},
        {"PMTextAlignTransformer", Value(3), Value(3)},
        {"ZVCapitalizeTransformer", Value("fillColor"), Value("Fill Color")},
        {"ZVCapitalizeTransformer", Value(4), Value(4)},
        {"ZVEmitterRenderModeTransformer", Value("backToFront"), Value("Back To Front")},
        {"ZVEmitterRenderModeTransformer", Value(), Value(QString())},
        {"ZVEmitterShapeTransformer", Value("cuboid"), Value("Cuboid")},
        {"ZVEmitterShapeTransformer", Value(), Value(QString())},
        {"ZVEmitterModeTransformer", Value("surface"), Value("Surface")},
        {"ZVEmitterModeTransformer", Value("bogus"), Value(QString())},
        {"ZVEmitterModeTransformer", Value(), Value(QString())},
    };
    for (const Row& r : rows)
        EXPECT_EQ(named(r.name)->transformedValue(r.input), r.expected) << r.name << " " << r.input.description().toStdString();
    // The input passes through single precision before it is scaled, so the result is
    // 10.000000149011612 and not 10. The exact comparison below repeats the same arithmetic.
    const Value percent = named("PMPercentTransformer")->transformedValue(Value(0.1));
    EXPECT_EQ(percent.toDouble(), double(0.1f) * 100.0);
}

TEST(ValueTransformers, ReverseAndRoundTrips) {
    EXPECT_EQ(named("ZVNumberPlusOneTransformer")->reverseTransformedValue(Value(3)), Value(2));
    EXPECT_EQ(named("ZVEmitterShapeTransformer")->reverseTransformedValue(Value("Sphere")), Value("sphere"));
    // Reversal matches the displayed text, capital included: "Sphere" is found, while the raw
    // "sphere" is not and gives an empty string.
    EXPECT_EQ(named("ZVEmitterShapeTransformer")->reverseTransformedValue(Value("sphere")), Value(QString()));
    EXPECT_EQ(named("PMPercentTransformer")->reverseTransformedValue(Value(50)), Value(0.5));
    // Exchanging 1 and 2 is its own inverse, so applying the forward direction twice must return
    // the start: 1 becomes 2, then 1 again.
    auto align = named("PMTextAlignTransformer");
    for (int v : {0, 1, 2, 3, 4})
        EXPECT_EQ(align->transformedValue(align->transformedValue(Value(v))), Value(v));
    EXPECT_FALSE(named("ZVArrayNoneAdditionTransformer")->allowsReverseTransformation());
    EXPECT_FALSE(named("ZVCapitalizeTransformer")->allowsReverseTransformation());
}

TEST(ValueTransformers, NoneIsAppendedToACopy) {
    auto none = named("ZVArrayNoneAdditionTransformer");
    EXPECT_EQ(none->transformedValue(Value(ns::Array{})), Value(ns::Array{Value("None")}));
    // A value that is not an array counts as an empty one: the 7 is dropped.
    EXPECT_EQ(none->transformedValue(Value(7)), Value(ns::Array{Value("None")}));
    const Value input(ns::Array{Value("a")});
    EXPECT_EQ(none->transformedValue(input), Value(ns::Array{Value("a"), Value("None")}));
    EXPECT_EQ(input.toArray().size(), 1u);
}

} // namespace
