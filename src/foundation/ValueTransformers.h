#pragma once
// The interface's value transformers: emitter mode strings and their menu titles, zero- and
// one-based counters, fractions and percentages, negated booleans, the two text-alignment
// numberings and a list of choices with a trailing "None". Bindings name them by class name;
// registerFoundationValueTransformers() puts one shared instance of each into the
// ns::ValueTransformer registry under that name. Every transformer tests the kind of the
// incoming value and answers a fixed value for anything else (nil included).
#include "platform/ns/ValueTransformer.h"

#include <QString>

#include <utility>
#include <vector>

// Registers the eleven transformers under their class names; safe to call more than once.
void registerFoundationValueTransformers();

// Maps constants to titles and back by string equality in table order; the empty string for
// anything else.
class TitleTableTransformer : public ns::ValueTransformer {
public:
    explicit TitleTableTransformer(std::vector<std::pair<QString, QString>> table) : table_(std::move(table)) {}
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override;

private:
    std::vector<std::pair<QString, QString>> table_;
};

class ZVEmitterRenderModeTransformer : public TitleTableTransformer {
public:
    ZVEmitterRenderModeTransformer();
};

class ZVEmitterShapeTransformer : public TitleTableTransformer {
public:
    ZVEmitterShapeTransformer();
};

class ZVEmitterModeTransformer : public TitleTableTransformer {
public:
    ZVEmitterModeTransformer();
};

// A number passes unchanged; anything else gives 0 (both directions).
class ZVInvalidFloatTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override { return transformedValue(value); }
};

// Integer value plus one (minus one in reverse); 0 for a non-number.
class ZVNumberPlusOneTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override;
};

// Integer value minus one (plus one in reverse); 0 for a non-number.
class ZVNumberMinusOneTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override;
};

// The value read as a 32-bit float, widened, times 100 (divided by 100 in reverse).
class PMPercentTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override;
};

// The negated boolean as the integer 0 or 1; 0 for a non-number (both directions).
class PMInverseBoolTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override { return transformedValue(value); }
};

// Swaps the alignment codes 1 and 2 (the two platforms number centre and right differently);
// other integers stay; 0 for a non-number (both directions).
class PMTextAlignTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
    bool allowsReverseTransformation() const override { return true; }
    ns::Value reverseTransformedValue(const ns::Value& value) const override { return transformedValue(value); }
};

// The array's entries followed by "None"; a non-array gives ["None"].
class ZVArrayNoneAdditionTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
};

// "fillColor" → "Fill Color"; a non-string passes unchanged.
class ZVCapitalizeTransformer : public ns::ValueTransformer {
public:
    ns::Value transformedValue(const ns::Value& value) const override;
};
