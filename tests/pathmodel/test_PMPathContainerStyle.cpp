// Style: colour defaults, opacities, dash, the two shadows and the selected one, style copies.
#include "PathModelFakes.h"

#include "foundation/ColorHexString.h"
#include "pathmodel/PMPathContainer.h"

namespace {

using Container = PMPathContainer;

// Adds nothing to PathModelTest, whose canvas, undo, attach and endEvent the tests below use.
// Tests that look at undo or canvas reports attach the container first; the others read a bare
// one.
class PMPathContainerStyle : public PathModelTest {};

TEST_F(PMPathContainerStyle, ColourDefaults) {
    Container c;
    EXPECT_EQ(hexString(c.fillColor()), "#FFFFFF");
    EXPECT_EQ(hexString(c.borderColor()), "#000000");
    // The hex strings have six digits and show no alpha, so the opaque default needs a check of
    // its own.
    EXPECT_EQ(c.fillColor().alphaComponent(), 1.0);
}

TEST_F(PMPathContainerStyle, NegativeBorderWidthReadsZero) {
    auto c = Container::containerWithPathType(0);
    // The width is held at zero from below: -2 must read 0 through the getter and through
    // key-value coding alike.
    c->setBorderWidth(-2);
    EXPECT_EQ(c->borderWidth(), 0.0);
    EXPECT_EQ(c->valueForKey(QStringLiteral("borderWidth")).toDouble(), 0.0);
}

TEST_F(PMPathContainerStyle, DashArray) {
    auto c = Container::containerWithPathType(0);
    EXPECT_FALSE(c->lineDashArray());
    EXPECT_TRUE(c->valueForKey(QStringLiteral("lineDashArray")).isNil());
    // The single-number setter is enough to make the nil array appear: 4 turns into the pair {4,
    // 0}. Setting a whole array afterwards replaces that pair, whatever its length.
    c->setLineDash(4);
    EXPECT_EQ(c->lineDashArray(), (std::vector<double>{4, 0}));
    c->setLineDashArray(std::vector<double>{1, 2, 3});
    EXPECT_EQ(c->lineDashArray(), (std::vector<double>{1, 2, 3}));
}

TEST_F(PMPathContainerStyle, OpacitiesAreClampedAndApplied) {
    const struct {
        double given, stored;
    } cases[] = {{1.5, 1}, {-1, 0}, {0.25, 0.25}};
    for (const auto& k : cases) {
        // A new container for each case, so an earlier opacity cannot hide a setter that did
        // nothing. 1.5 is stored as 1, -1 as 0 and 0.25 as given, and the colour's alpha must
        // agree with the stored number.
        auto c = Container::containerWithPathType(0);
        c->setFillColorOpacity(k.given);
        EXPECT_EQ(c->fillColorOpacity(), k.stored);
        EXPECT_EQ(c->fillColor().alphaComponent(), k.stored);
        c->setBorderColorOpacity(k.given);
        EXPECT_EQ(c->borderColorOpacity(), k.stored);
        EXPECT_EQ(c->borderColor().alphaComponent(), k.stored);
    }
}

TEST_F(PMPathContainerStyle, FillOpacityOfAGradientFillGoesToTheSelectedStop) {
    auto c = Container::containerWithPathType(0);
    c->setFillColorType(1);
    c->setCurrentSelectedGradientLocationIndex(1);
    // Taken after the switch to the gradient fill, so the last check speaks of the opacity setter
    // alone: with stop 1 selected, 0.5 goes to that stop, while stop 0 and the plain fill colour
    // stay as they were.
    const cg::Color fillBefore = c->fillColor();
    c->setFillColorOpacity(0.5);
    EXPECT_EQ(c->gradient()->stops()[1].color.alphaComponent(), 0.5);
    EXPECT_EQ(c->gradient()->stops()[0].color.alphaComponent(), 1.0);
    EXPECT_EQ(c->fillColor(), fillBefore);
}

// Other tests here lean on these numbers: undo has to come back to {4, -4} and 5, and 3 is what
// appears once the inner shadow is selected.
TEST_F(PMPathContainerStyle, FreshShadows) {
    Container c;
    EXPECT_EQ(c.outerShadow()->shadowBlurRadius(), 5.0);
    EXPECT_EQ(c.outerShadow()->shadowOffset(), (cg::Size{4, -4}));
    EXPECT_EQ(c.innerShadow()->shadowBlurRadius(), 3.0);
    EXPECT_EQ(c.innerShadow()->shadowOffset(), (cg::Size{2, -2}));
}

TEST_F(PMPathContainerStyle, SelectedShadowEnableSwitchesOnlyThatShadow) {
    auto c = attach(Container::containerWithPathType(0));
    // Index 1 selects the inner shadow. The reports are cleared after this call, so the two 5s
    // expected below come from enabling the shadow and not from selecting it.
    c->setCurrentSelectedShadowIndex(1);
    canvas->reports.clear();
    c->setCurrentShadowEnabled(true);
    EXPECT_TRUE(c->innerShadowEnabled());
    EXPECT_FALSE(c->outerShadowEnabled());
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{5, 5}));
}

TEST_F(PMPathContainerStyle, ShadowOffsetUndoRestoresThePreviousOffsetExactly) {
    // This setter stores the height as given under both generator types; the flipping belongs to
    // the FlipIfNeeded pair tested next. The whole size is compared, so an undo that lost the
    // width, or brought back 4 in place of -4, would show.
    for (std::int32_t codeType : {0, 1}) {
        canvas->generator->type = codeType;
        auto c = attach(Container::containerWithPathType(0));
        c->setCurrentShadowYOffset(5);
        endEvent();
        EXPECT_EQ(c->outerShadow()->shadowOffset().height, 5.0);
        undo->undo();
        EXPECT_EQ(c->outerShadow()->shadowOffset(), (cg::Size{4, -4}));
        undo->redo();
        EXPECT_EQ(c->outerShadow()->shadowOffset(), (cg::Size{4, 5}));
    }
}

TEST_F(PMPathContainerStyle, FlippedShadowOffsetUnderIOS) {
    auto c = attach(Container::containerWithPathType(0));
    // With the generator's starting type the setter stores 3 as -3 and the matching getter negates
    // it again, so the caller reads back the 3 it gave.
    c->setCurrentShadowYOffsetFlipIfNeeded(3);
    EXPECT_EQ(c->currentShadowYOffset(), -3.0);
    EXPECT_EQ(c->currentShadowYOffsetFlipIfNeeded(), 3.0);
    c->setCurrentShadowYOffset(0);
    EXPECT_EQ(c->currentShadowYOffsetFlipIfNeeded(), 0.0);
    // Negating 0.0 gives -0.0, which compares equal to 0.0 and so passes the check above. The sign
    // bit tells them apart.
    EXPECT_FALSE(std::signbit(c->currentShadowYOffsetFlipIfNeeded()));
    // With type 1 nothing is flipped: 3 is stored as 3.
    canvas->generator->type = 1;
    c->setCurrentShadowYOffsetFlipIfNeeded(3);
    EXPECT_EQ(c->currentShadowYOffset(), 3.0);
}

TEST_F(PMPathContainerStyle, SwitchingShadowsShowsTheOtherValuesWithoutUndoSteps) {
    auto c = attach(Container::containerWithPathType(0));
    std::vector<double> blurs;
    auto o = c->observe(QStringLiteral("currentShadowBlurRadius"), ns::ObservingOptionNew,
                        [&](const QString&, ns::Object*, const ns::Change& change) {
                            blurs.push_back(change.newValue.toDouble());
                        });
    c->setCurrentSelectedShadowIndex(1);
    endEvent();
    ASSERT_FALSE(blurs.empty());
    // The last announced value must be the inner shadow's blur. How many announcements come before
    // it is left open; what matters is that a change of selection is shown to observers and yet
    // records no undo.
    EXPECT_EQ(blurs.back(), 3.0);
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(PMPathContainerStyle, ShadowColourAndOpacity) {
    auto c = attach(Container::containerWithPathType(0));
    c->setCurrentShadowOpacity(0.5);
    EXPECT_EQ(c->outerShadow()->shadowColor().alphaComponent(), 0.5);
    EXPECT_EQ(c->currentShadowOpacity(), 0.5);
    endEvent();
    undo->undo();
    // The starting opacity of the shadow is one third, which has no exact binary form, hence the
    // tolerance.
    EXPECT_NEAR(c->currentShadowOpacity(), 1.0 / 3, 1e-12);
}

TEST_F(PMPathContainerStyle, CopyAttributesHasStyleKeysAndDefaultGradient) {
    auto c = Container::containerWithPathType(0);
    const ns::Dictionary d = c->copyAttributes();
    // The count is exact, so adding or dropping a style key in copyAttributes means changing it
    // here too.
    EXPECT_EQ(d.size(), 18u);
    ASSERT_TRUE(d.count(QStringLiteral("gradient")));
    // Nobody set a gradient on this container, and its fill type was left alone, yet the copy
    // holds one with two stops.
    EXPECT_EQ(d.at(QStringLiteral("gradient")).toGradient()->numberOfColorStops(), 2);
    const ns::Dictionary e = c->copyAttributesExtraKeys({QStringLiteral("lineDashArray"), QStringLiteral("lineDash")});
    EXPECT_FALSE(e.count(QStringLiteral("lineDashArray"))); // nil values are left out
    EXPECT_TRUE(e.count(QStringLiteral("lineDash")));
}

TEST_F(PMPathContainerStyle, SetAttributesGoesThroughTheSetters) {
    auto source = Container::containerWithPathType(0);
    source->setBorderWidth(7);
    source->setOuterShadowEnabled(true);
    auto target = attach(Container::containerWithPathType(0));
    target->setAttributes(source->copyAttributes());
    endEvent();
    EXPECT_EQ(target->borderWidth(), 7.0);
    EXPECT_TRUE(target->outerShadowEnabled());
    // Reports on the canvas show that the values went in through the setters and were not written
    // straight into the fields. That is also what makes them undoable below.
    EXPECT_FALSE(canvas->reports.empty());
    undo->undo();
    EXPECT_EQ(target->borderWidth(), 0.0);
    EXPECT_FALSE(target->outerShadowEnabled());
}

// Pasting a style takes copies: later edits of one shape's shadow or gradient never show in
// the other, the paste is one undo step, and the receiver keeps its own canvas.
TEST_F(PMPathContainerStyle, StylePasteCopiesAndIsOneUndoStep) {
    auto source = Container::containerWithPathType(0);
    source->setBorderWidth(4);
    source->setBorderColor(cg::Color::redColor());
    source->setFillColorType(1);
    source->setOuterShadowEnabled(true);
    source->outerShadow()->setShadowBlurRadius(9);
    auto target = attach(Container::containerWithPathType(0));
    const cg::Color oldBorder = target->borderColor();
    target->copyAttributesFromPathContainer(*source);
    // Ends the event between the paste and the blur edit that follows. Without it the two could
    // fall into one undo step, and the two separate undos below would not fit.
    endEvent();
    EXPECT_EQ(target->borderWidth(), 4.0);
    EXPECT_EQ(target->borderColor(), cg::Color::redColor());
    EXPECT_EQ(target->fillColorType(), 1);
    EXPECT_EQ(target->outerShadow()->shadowBlurRadius(), 9.0);
    // Compares the pointers, not the contents: the target must own another shadow object, or the
    // blur edit below would reach the source as well.
    EXPECT_NE(target->outerShadow(), source->outerShadow());
    EXPECT_EQ(target->delegate(), canvas);
    EXPECT_EQ(target->undoManager(), undo);
    target->setCurrentShadowBlurRadius(1);
    EXPECT_EQ(source->outerShadow()->shadowBlurRadius(), 9.0);
    endEvent();
    undo->undo(); // the blur
    undo->undo(); // the paste
    EXPECT_EQ(target->borderWidth(), 0.0);
    EXPECT_EQ(target->borderColor(), oldBorder);
    EXPECT_EQ(target->fillColorType(), 0);
    EXPECT_FALSE(target->outerShadowEnabled());
    EXPECT_EQ(target->outerShadow()->shadowBlurRadius(), 5.0);
    // One redo after two undos brings back the paste alone, so the blur is the pasted 9 and not
    // the later 1.
    undo->redo();
    EXPECT_EQ(target->borderWidth(), 4.0);
    EXPECT_EQ(target->outerShadow()->shadowBlurRadius(), 9.0);
}

TEST_F(PMPathContainerStyle, NonFiniteStyleValuesAreRefused) {
    auto c = Container::containerWithPathType(0);
    c->setBorderWidth(2);
    // A refused value leaves the earlier one in place: the width keeps its 2, while the miter
    // limit and the blur, which were not set before, keep their defaults of 0 and 5.
    c->setBorderWidth(std::nan(""));
    c->setMiterLimit(INFINITY);
    c->setCurrentShadowBlurRadius(NAN);
    EXPECT_EQ(c->borderWidth(), 2.0);
    EXPECT_EQ(c->miterLimit(), 0.0);
    EXPECT_EQ(c->currentShadowBlurRadius(), 5.0);
}

TEST(PMRoundToTwoDecimals, HalvesAwayFromZero) {
    // The expected value is worked out in the same float arithmetic, because 1.005 has no exact
    // float form and a literal would depend on how the product rounds.
    EXPECT_FLOAT_EQ(PMRoundToTwoDecimals(1.005f), std::round(1.005f * 100.0f) / 100.0f);
    EXPECT_FLOAT_EQ(PMRoundToTwoDecimals(2.345f), 2.35f);
    // 234.5 goes to 235 and -234.5 to -235. Rounding halves upwards would give -2.34 here.
    EXPECT_FLOAT_EQ(PMRoundToTwoDecimals(-2.345f), -2.35f);
}

} // namespace
