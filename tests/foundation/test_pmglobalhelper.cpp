/*
 * Checks the shared helper object that tracks mouse state, canvases, binding names, autosave,
 * colours, cursors and font samples. Small fakes stand in for the canvas, animation and document
 * interfaces, and the fixture injects them together with a virtual clock, so timed behaviour is
 * driven by advancing the loop. The binding-name test swaps the container's contents for each row
 * and also records how the helper queried it. The last test builds its own helper and watches a
 * property through key-value observing.
 */
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

struct FakeAnimationList : PMAnimationListInterface {
    double time = 0;
    double currentTime() const override { return time; }
    void setCurrentTime(double t) override { time = t; }
};

struct FakeCanvas : PMPathViewInterface {
    PMMainFirstResponder focus = PMMainFirstResponderCanvas;
    // Null unless a test assigns a list, so a canvas without animations can be modelled too.
    std::shared_ptr<FakeAnimationList> animations;
    PMMainFirstResponder mainFirstResponder() const override { return focus; }
    QString uniqueId() const override { return QStringLiteral("canvas-1"); }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return animations; }
    double scale() const override { return 1; }
    double pathViewHeight() const override { return 0; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return nullptr; }
};

// Serves names from two lists and records each requested type, so a test can check both the chosen
// name and the query behind it.
struct FakeBindContainer : PMBindContainerInterface {
    QStringList colors, gradients;
    std::vector<int> typesAsked;
    void enumerateBindingsForType(int type,
                                  const std::function<void(const QString&, bool&)>& body) const override {
        // The interface method is const, so recording has to cast that away. C++ allows the write
        // only because the fakes are created as non-const objects.
        const_cast<FakeBindContainer*>(this)->typesAsked.push_back(type);
        bool stop = false;
        // Type 3 walks the gradients, and every other type walks the colours.
        for (const QString& n : (type == 3 ? gradients : colors)) {
            body(n, stop);
            if (stop)
                return;
        }
        // Type 0 goes on to the gradients as well, so it covers the whole name space. A stop
        // requested among the colours has already returned above.
        if (type == 0) {
            for (const QString& n : gradients) {
                body(n, stop);
                if (stop)
                    return;
            }
        }
    }
};

struct FakeBindController : PMBindContainerControllerInterface {
    std::shared_ptr<FakeBindContainer> container = std::make_shared<FakeBindContainer>();
    std::shared_ptr<PMBindContainerInterface> bindContainer() const override { return container; }
};

struct FakeDocuments : PMDocumentControllerInterface {
    // Stays null until a test assigns a controller, which stands for having no current document.
    std::shared_ptr<FakeBindController> current;
    std::shared_ptr<PMBindContainerControllerInterface> currentBindContainerController() const override {
        return current;
    }
};

class PMGlobalHelperTest : public ::testing::Test {
protected:
    PMGlobalHelperTest() {
        helper.setRunLoop(&loop);
        helper.setDocumentController(documents);
    }
    // The helper is given this loop's address. Members are destroyed in reverse order, so
    // declaring the loop first makes it outlive the helper.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    // Takes defaults in its initialiser, so defaults must be declared above it. The documents can
    // come later, because they are handed over in the constructor body, when all members exist.
    PMGlobalHelper helper{defaults};
    std::shared_ptr<FakeDocuments> documents = std::make_shared<FakeDocuments>();
};

TEST_F(PMGlobalHelperTest, MouseDownClearsHalfASecondAfterTheLastYes) {
    // Each yes restarts the half second. The third comes at 0.6, so the clear is due at 1.1: at
    // 1.09 the flag still holds, and at 1.11 it is gone.
    helper.setCurrentlyMouseDown(true);
    loop.advance(0.3);
    helper.setCurrentlyMouseDown(true);
    loop.advance(0.3);
    helper.setCurrentlyMouseDown(true);
    loop.advance(0.49);
    EXPECT_TRUE(helper.currentlyMouseDown());
    loop.advance(0.02);
    EXPECT_FALSE(helper.currentlyMouseDown());

    helper.setCurrentlyMouseDown(true);
    helper.setCurrentlyMouseDown(false);
    EXPECT_FALSE(helper.currentlyMouseDown());
    // A no takes effect at once, yet a clear request is still pending afterwards. When it runs it
    // finds the flag already false and changes nothing.
    EXPECT_TRUE(loop.hasPendingRequest(&helper, QStringLiteral("endMouseDown")));
    loop.advance(1);
    EXPECT_FALSE(helper.currentlyMouseDown());

    // A mouse-tracking loop holds the default-mode clear until it ends.
    helper.setCurrentlyMouseDown(true);
    {
        ns::RunLoop::ModeScope tracking(loop, ns::EventTrackingRunLoopMode);
        loop.advance(2);
        EXPECT_TRUE(helper.currentlyMouseDown());
    }
    // The tracking scope has ended and the request is long overdue, so it runs without the clock
    // moving any further.
    loop.fireDue();
    EXPECT_FALSE(helper.currentlyMouseDown());
}

TEST_F(PMGlobalHelperTest, SharedBindingNames) {
    auto controller = std::make_shared<FakeBindController>();
    documents->current = controller;
    // The result is the bare base name if no name uses it, otherwise one more than the highest
    // number in use: color, color1 and color2 give color3. "colorful" does not count as a use of
    // "color". A passed base loses its digits first, so "color5" with "color" taken gives
    // "color1". Without a base, type 1 starts from "color" and type 3 from "gradient", while type
    // 2 has no default and gives nullopt.
    struct Row {
        QStringList colors, gradients;
        std::optional<QString> base;
        int type;
        std::optional<QString> expected;
    } rows[] = {
        {{"color", "color1", "color2"}, {}, std::nullopt, 1, QStringLiteral("color3")},
        {{"color"}, {}, std::nullopt, 1, QStringLiteral("color1")},
        {{"tint"}, {}, std::nullopt, 1, QStringLiteral("color")},
        {{"colorful"}, {}, std::nullopt, 1, QStringLiteral("color")},
        {{"color"}, {}, QStringLiteral("color5"), 1, QStringLiteral("color1")},
        {{}, {"gradient", "gradient7"}, std::nullopt, 3, QStringLiteral("gradient8")},
        {{"gradient2"}, {}, std::nullopt, 3, QStringLiteral("gradient3")}, // one name space
        {{}, {}, std::nullopt, 2, std::nullopt},
    };
    for (const Row& r : rows) {
        // Both lists are replaced for each row because the rows share one container. The recorded
        // types are not reset, so they pile up for the check after the loop.
        controller->container->colors = r.colors;
        controller->container->gradients = r.gradients;
        EXPECT_EQ(helper.sharedVarNameForCurrentBindContainer(r.base, r.type), r.expected)
            << r.colors.join(u',').toStdString();
    }
    // Whatever type the name is wanted for, the helper must enumerate with type 0. That is how a
    // gradient name avoids a number already used by a colour.
    for (int type : controller->container->typesAsked)
        EXPECT_EQ(type, 0);

    // With no controller there are no names to collide with, so the plain default comes back.
    documents->current.reset();
    EXPECT_EQ(helper.sharedVarNameForCurrentBindContainer(std::nullopt, 1), QStringLiteral("color"));
    EXPECT_EQ(helper.bindContainer(), nullptr);
}

TEST_F(PMGlobalHelperTest, CanvasesFocusAndAnimationTime) {
    // Before a main canvas is set, the helper falls back to canvas focus and time 0.
    EXPECT_EQ(helper.mainFirstResponder(), PMMainFirstResponderCanvas);
    EXPECT_EQ(helper.currentAnimationTime(), 0);
    auto canvas = std::make_shared<FakeCanvas>();
    canvas->focus = PMMainFirstResponderTimeline;
    canvas->animations = std::make_shared<FakeAnimationList>();
    canvas->animations->time = 2.5;
    helper.setMainPathView(canvas);
    helper.setMainPathViewUUID(canvas->uniqueId());
    helper.addPathViewToList(canvas);
    {
        auto other = std::make_shared<FakeCanvas>();
        // Adding a canvas to the list does not keep it alive: the local pointer is its last owner,
        // and the block's end destroys it.
        helper.addPathViewToList(other);
    }
    EXPECT_EQ(helper.mainFirstResponder(), PMMainFirstResponderTimeline);
    EXPECT_EQ(helper.currentAnimationTime(), 2.5);
    EXPECT_EQ(helper.allPathviews().count(), 2u);
    EXPECT_EQ(helper.allPathviews().pointerAtIndex(1), nullptr); // a closed canvas leaves an empty slot
    // The helper does not own the main canvas either. Once this pointer is dropped, mainPathView()
    // is null and the focus returns to its fallback.
    canvas.reset();
    EXPECT_EQ(helper.mainPathView(), nullptr);
    EXPECT_EQ(helper.mainFirstResponder(), PMMainFirstResponderCanvas);
}

TEST_F(PMGlobalHelperTest, AutosaveFollowsTheDefault) {
    EXPECT_FALSE(helper.canAutosave());
    // The helper already exists at this point, so it has to pick up the change from the defaults.
    // Writing an unrelated key, as below, must not disturb the flag.
    defaults->setBool(true, PMGlobalHelper::kAutosaveDefaultsKey);
    EXPECT_TRUE(helper.canAutosave());
    defaults->setBool(false, QStringLiteral("other"));
    EXPECT_TRUE(helper.canAutosave());
    defaults->setBool(false, PMGlobalHelper::kAutosaveDefaultsKey);
    EXPECT_FALSE(helper.canAutosave());

    defaults->setBool(true, PMGlobalHelper::kAutosaveDefaultsKey);
    PMGlobalHelper later{defaults};
    EXPECT_TRUE(later.canAutosave()); // the current value is read at creation
}

TEST_F(PMGlobalHelperTest, FixedValues) {
    EXPECT_EQ(hexString(helper.keyframeColor()), QStringLiteral("#C7DBD8"));
    EXPECT_EQ(hexString(helper.keyframeBoolYesColor()), QStringLiteral("#87E4A0"));
    EXPECT_EQ(hexString(helper.keyframeBoolNoColor()), QStringLiteral("#E79696"));
    helper.setKeyframeColor(cg::Color::redColor());
    EXPECT_EQ(hexString(helper.keyframeColor()), QStringLiteral("#FF0000"));
    const cg::TextAttributes& label = helper.keyframeStringAttribute();
    // A fatal check, because the lines below dereference the font pointer.
    ASSERT_TRUE(cg::attributeAs<cg::Font>(label, cg::attr::kFont));
    EXPECT_EQ(cg::attributeAs<cg::Font>(label, cg::attr::kFont)->fontName(), QStringLiteral("GillSans"));
    EXPECT_EQ(cg::attributeAs<cg::Font>(label, cg::attr::kFont)->pointSize(), 10);
    EXPECT_EQ(cg::attributeAs<cg::ParagraphStyle>(label, cg::attr::kParagraphStyle)->alignment,
              cg::TextAlignment::Center);

    // The set holds the characters to refuse, so allowed ones must not be members. An accented
    // letter and an Arabic-Indic digit are accepted, so the rule is wider than ASCII.
    const CharacterSet& invalid = helper.invalidVarnameCharSet();
    for (char32_t allowed : {U'a', U'Z', U'0', U'_', U'é', U'٣'})
        EXPECT_FALSE(invalid.characterIsMember(allowed)) << unsigned(allowed);
    for (char32_t refused : {U' ', U'-', U'.', U'$', U'\n'})
        EXPECT_TRUE(invalid.characterIsMember(refused)) << unsigned(refused);

    EXPECT_EQ(helper.resizeHorizontalCursor().hotSpot(), QPoint(9, 9));
    EXPECT_EQ(helper.rotateTopLeftCursor().hotSpot(), QPoint(8, 8));
}

TEST_F(PMGlobalHelperTest, RotateImageTurnsCounterClockwiseAboutTheCentre) {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixelColor(18, 10, Qt::red); // right of centre
    // The angle is in degrees. The red pixel lies 8 to the right of (10, 10) and should land about
    // 8 above it. Resampling may spread it, so the red of a two by two block is summed.
    const QImage turned = PMGlobalHelper::rotateImage(image, 90);
    EXPECT_EQ(turned.size(), image.size());
    // A quarter turn counter-clockwise on screen moves the right-hand point to the top.
    EXPECT_GT(turned.pixelColor(10, 1).red() + turned.pixelColor(9, 1).red() + turned.pixelColor(10, 2).red() +
                  turned.pixelColor(9, 2).red(),
              100);
    // The old spot must be empty, which shows that the image was turned and not drawn over the
    // original.
    EXPECT_EQ(turned.pixelColor(18, 10).alpha(), 0);
}

TEST_F(PMGlobalHelperTest, FontSamplesAreCachedAndAtLeastTenPoints) {
    EXPECT_EQ(helper.attributedFontForFontFamilyName(QStringLiteral("No Such Family 123")), std::nullopt);
    // The sample text is the family's own name. This family must be available where the test runs,
    // since an unknown one gives nullopt.
    const auto sample = helper.attributedFontForFontFamilyName(QStringLiteral("DejaVu Sans"));
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->string(), QStringLiteral("DejaVu Sans"));
    // The attributes stay in a named variable for as long as the font pointer obtained from them
    // is in use.
    const cg::TextAttributes attributes = sample->attributesAtIndex(0);
    const cg::Font* font = cg::attributeAs<cg::Font>(attributes, cg::attr::kFont);
    ASSERT_TRUE(font);
    EXPECT_GE(font->pointSize(), 10.0);
    // This name is answered with a sample of exactly 12 points, whereas the family above is only
    // held to the minimum of 10.
    const auto system = helper.attributedFontForFontFamilyName(QStringLiteral("San Francisco"));
    ASSERT_TRUE(system);
    const cg::TextAttributes systemAttributes = system->attributesAtIndex(0);
    ASSERT_TRUE(cg::attributeAs<cg::Font>(systemAttributes, cg::attr::kFont));
    EXPECT_EQ(cg::attributeAs<cg::Font>(systemAttributes, cg::attr::kFont)->pointSize(), 12.0);

    // The override is static and so outlives this test unless it is reset. The check in between is
    // non-fatal, so the reset runs even if it fails.
    PMGlobalHelper::setDarkModeOverride(true);
    EXPECT_TRUE(PMGlobalHelper::isDarkMode());
    PMGlobalHelper::setDarkModeOverride(std::nullopt);
}

// Document windows follow the distance type by observing it: every set is announced with its
// value, the same type again too (a window composed later learns the type that way).
TEST(PMGlobalHelperObserving, TheDistanceTypeIsObservable) {
    auto helper = std::make_shared<PMGlobalHelper>(std::make_shared<ns::UserDefaults>());
    std::vector<std::int64_t> seen;
    // The callback writes to seen by reference. As token is declared after seen, it is destroyed
    // first.
    auto token = helper->observe(QStringLiteral("defaultAttributeDistanceType"), ns::ObservingOptionNew,
                                 [&seen](const QString&, ns::Object*, const ns::Change& change) {
                                     seen.push_back(change.newValue.toInteger());
                                 });
    helper->setDefaultAttributeDistanceType(2);
    helper->setDefaultAttributeDistanceType(2);
    helper->setDefaultAttributeDistanceType(1);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{2, 2, 1}));
    // The property can also be read by key, under the same name that the observer registered.
    EXPECT_EQ(helper->valueForKey(QStringLiteral("defaultAttributeDistanceType")).toInteger(), 1);
}

} // namespace
