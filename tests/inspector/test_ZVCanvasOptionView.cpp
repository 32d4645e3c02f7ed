/*
 * Checks a canvas size panel against a list of presets: which names it offers, what size a choice,
 * a typed value or a restored description gives, and what it stores as the default. Each test
 * builds its own view through the fixture, drives its controls, then reads back the canvas size,
 * the fields and the dictionary description. The stored default lives in the shared user defaults,
 * so a value a test needs must be in place before the view first reads it.
 */
#include "inspector/PMStepTextField.h"
#include "inspector/ZVCanvasOptionView.h"
#include "platform/ns/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

ns::Value preset(const char* name, double w, double h) {
    return ns::Value(ns::Dictionary{{QStringLiteral("name"), ns::Value(QString::fromLatin1(name))},
                                    {QStringLiteral("width"), ns::Value(w)},
                                    {QStringLiteral("height"), ns::Value(h)}});
}

class CanvasOptionTest : public ::testing::Test {
protected:
    // The standard defaults are one shared object, so a size left by an earlier test would
    // otherwise turn up as this test's default.
    void SetUp() override { defaults()->removeObjectForKey(ZVCanvasOptionView::kDefaultSizeKey); }
    void TearDown() override { defaults()->removeObjectForKey(ZVCanvasOptionView::kDefaultSizeKey); }
    static std::shared_ptr<ns::UserDefaults> defaults() { return ns::UserDefaults::standardUserDefaults(); }
    static ns::Array presets() {
        return {preset("Phone", 375, 667), preset("Tablet", 768, 1024), preset("Square", 300, 300)};
    }
    // The handler writes into the fixture through this, so the view must not outlive the test.
    // Leaving the list out gives the three presets; an empty array is a list with no rows.
    std::shared_ptr<ZVCanvasOptionView> make(std::optional<ns::Array> list = presets()) {
        auto v = std::make_shared<ZVCanvasOptionView>(std::move(list));
        v->setCanvasSizeHandler([this](cg::Size s) { applied.push_back(s); });
        return v;
    }
    // popupClicked is called by hand, so the choice does not depend on an index change from code
    // running the action. findText gives -1 for an absent name, which clears the selection.
    static void choose(ZVCanvasOptionView& v, const QString& name) {
        v.namePopup()->setCurrentIndex(v.namePopup()->findText(name));
        v.popupClicked();
    }
    // Both fields are filled before the one sizeEdited call, so it compares the complete pair, not
    // a new width with an old height.
    static void type(ZVCanvasOptionView& v, const QString& w, const QString& h) {
        v.widthTextField()->setText(w);
        v.heightTextField()->setText(h);
        v.sizeEdited();
    }
    std::vector<cg::Size> applied;
};

TEST_F(CanvasOptionTest, PresetsNamesAndMalformedRows) {
    ns::Array list = presets();
    // Five rows join the three presets, among them a bare string, a name without sizes, a width of
    // -3 and a width given as text. The count of 3 shows that bad rows are dropped one by one and
    // the good ones stay.
    list.push_back(ns::Value(QStringLiteral("not a row")));
    list.push_back(ns::Value(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("No size"))}}));
    list.push_back(preset("Negative", -3, 10));
    list.push_back(preset("", 10, 10));
    list.push_back(ns::Value(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("Text sizes"))},
                                            {QStringLiteral("width"), ns::Value(QStringLiteral("10"))},
                                            {QStringLiteral("height"), ns::Value(10)}}));
    auto v = make(list);
    EXPECT_EQ(v->deviceSizes().size(), 3u);
    EXPECT_EQ(v->nameList(), QStringList({"Phone", "Tablet", "Square", "Default", "Custom"}));
    EXPECT_EQ(v->namePopup()->count(), 5);
    // An empty list leaves the names as they were.
    v->setNameList({});
    EXPECT_EQ(v->nameList().size(), 5);
    EXPECT_EQ(v->canvasColor(), cg::Color::whiteColor());
}

TEST_F(CanvasOptionTest, ChoosingSizesAndOrientation) {
    // The default size is read once, at its first use.
    defaults()->setSize({320, 200}, ZVCanvasOptionView::kDefaultSizeKey);
    auto v = make();
    // Segment 1 is landscape, so Phone's 375 x 667 is swapped to 667 x 375 in the fields and on
    // the canvas.
    v->setSelectedSegment(1);
    choose(*v, QStringLiteral("Phone"));
    EXPECT_EQ(v->widthTextField()->text(), QStringLiteral("667"));
    EXPECT_EQ(v->heightTextField()->text(), QStringLiteral("375"));
    EXPECT_EQ(v->canvasSize(), (cg::Size{667, 375}));
    EXPECT_TRUE(v->typeSegmented()->isEnabled());
    const ns::Dictionary d = v->currentSizeDict();
    // The description keeps the preset's unturned 375 x 667 and records the turn separately as
    // orientation 1; setCurrentSizeDict applies the turn again when restoring.
    EXPECT_EQ(d.at(QStringLiteral("width")).toDouble(), 375);
    EXPECT_EQ(d.at(QStringLiteral("height")).toDouble(), 667);
    EXPECT_EQ(d.at(QStringLiteral("orientation")).toInteger(), 1);
    EXPECT_EQ(d.at(QStringLiteral("name")).toString(), QStringLiteral("Phone"));

    choose(*v, QStringLiteral("Custom"));
    EXPECT_EQ(v->canvasSize(), (cg::Size{500, 500}));
    EXPECT_FALSE(v->typeSegmented()->isEnabled());
    choose(*v, QStringLiteral("Default"));
    // The stored 320 x 200 comes back as it is, not swapped, although landscape was selected
    // earlier.
    EXPECT_EQ(v->canvasSize(), (cg::Size{320, 200}));
    EXPECT_TRUE(v->defaultCheckbox()->isChecked());
    // The size handler heard each new size once.
    ASSERT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied.back(), (cg::Size{320, 200}));
    // A click on the orientation control turns the preset.
    choose(*v, QStringLiteral("Tablet"));
    // The click goes to the child button itself, so this covers the control's own wiring to the
    // view, with no popupClicked call to help.
    QTest::mouseClick(v->typeSegmented()->findChild<QToolButton*>(QStringLiteral("portrait")), Qt::LeftButton);
    EXPECT_EQ(v->canvasSize(), (cg::Size{768, 1024}));
}

TEST_F(CanvasOptionTest, TypingASizeMatchesThePresets) {
    auto v = make();
    // A preset matches only on its exact width and height: 1024 x 768 is Tablet turned, yet it
    // counts as Custom, and 301 x 300 misses Square by one. The orientation control is on for a
    // preset and off for Custom.
    struct Case {
        const char* w;
        const char* h;
        const char* name;
        bool orientationEnabled;
    } cases[] = {
        {"768", "1024", "Tablet", true},
        {"1024", "768", "Custom", false},
        {"300", "300", "Square", true},
        {"301", "300", "Custom", false},
    };
    const cg::Size before = v->canvasSize();
    for (const Case& c : cases) {
        type(*v, QString::fromLatin1(c.w), QString::fromLatin1(c.h));
        EXPECT_EQ(v->namePopup()->currentText(), QString::fromLatin1(c.name)) << c.w << "x" << c.h;
        EXPECT_EQ(v->typeSegmented()->isEnabled(), c.orientationEnabled) << c.w << "x" << c.h;
    }
    // sizeEdited chooses the name only; typing in the field (editing finished) applies the size.
    EXPECT_EQ(v->canvasSize(), before);
    v->widthTextField()->setText(QStringLiteral("640"));
    v->heightTextField()->setText(QStringLiteral("480"));
    // Emitted by hand, since setText does not finish an edit. One field's signal applies both
    // numbers.
    emit v->heightTextField()->editingFinished();
    EXPECT_EQ(v->canvasSize(), (cg::Size{640, 480}));
}

TEST_F(CanvasOptionTest, TheDefaultSize) {
    auto v = make();
    // No default yet: 100 x 100, written back.
    EXPECT_EQ(v->defaultSize(), (cg::Size{100, 100}));
    // Reading the default has a side effect: the fallback is stored too, as text in the form
    // {width, height}.
    EXPECT_EQ(defaults()->objectForKey(ZVCanvasOptionView::kDefaultSizeKey).toString(), QStringLiteral("{100, 100}"));
    type(*v, QStringLiteral("100"), QStringLiteral("100"));
    EXPECT_TRUE(v->defaultCheckbox()->isChecked());
    type(*v, QStringLiteral("375"), QStringLiteral("667"));
    EXPECT_FALSE(v->defaultCheckbox()->isChecked());
    // Clicking stores the typed size; the check box is left as the click made it.
    v->defaultCheckbox()->click();
    EXPECT_EQ(defaults()->objectForKey(ZVCanvasOptionView::kDefaultSizeKey).toString(), QStringLiteral("{375, 667}"));
    // The same view answers with the new size, so the click replaces the value it had already read
    // as well as the stored one.
    EXPECT_EQ(v->defaultSize(), (cg::Size{375, 667}));
    // Unreadable stored defaults give 100 x 100.
    for (const char* stored : {"nonsense", "{0, 0}", "{-5, 10}"}) {
        // A new view is made for each text, because v has already read its default. A zero or
        // negative side is treated like plain nonsense.
        defaults()->setObject(ns::Value(QString::fromLatin1(stored)), ZVCanvasOptionView::kDefaultSizeKey);
        EXPECT_EQ(make()->defaultSize(), (cg::Size{100, 100})) << stored;
    }
}

TEST_F(CanvasOptionTest, RestoringADescription) {
    auto v = make();
    // A landscape preset comes back landscape (its size computed for the restored orientation).
    v->setCurrentSizeDict(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("Phone"))},
                                         {QStringLiteral("width"), ns::Value(375)},
                                         {QStringLiteral("height"), ns::Value(667)},
                                         {QStringLiteral("orientation"), ns::Value(1)}});
    EXPECT_EQ(v->canvasSize(), (cg::Size{667, 375}));
    EXPECT_EQ(v->selectedSegment(), 1);
    EXPECT_EQ(v->widthTextField()->text(), QStringLiteral("667"));
    // A custom size shows its own numbers.
    v->setCurrentSizeDict(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("Custom"))},
                                         {QStringLiteral("width"), ns::Value(640)},
                                         {QStringLiteral("height"), ns::Value(480)},
                                         {QStringLiteral("orientation"), ns::Value(0)}});
    EXPECT_EQ(v->canvasSize(), (cg::Size{640, 480}));
    EXPECT_EQ(v->currentSizeDict().at(QStringLiteral("width")).toDouble(), 640);
    // An unknown name leaves the pop-up as it was; nil only updates the check box.
    v->setCurrentSizeDict(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("Gone"))}});
    EXPECT_EQ(v->namePopup()->currentText(), QStringLiteral("Custom"));
    v->setCurrentSizeDict(std::nullopt);
    EXPECT_EQ(v->canvasSize(), (cg::Size{640, 480}));
}

// An empty list offers no names, not even Default and Custom, yet the description must still say
// Custom and give the 800 x 600 on the canvas.
TEST_F(CanvasOptionTest, WithoutPresetsTheDescriptionIsOfWhatIsShown) {
    auto v = make(ns::Array{});
    EXPECT_TRUE(v->nameList().isEmpty());
    v->setCurrentSizeDict(ns::Dictionary{{QStringLiteral("name"), ns::Value(QStringLiteral("Custom"))},
                                         {QStringLiteral("width"), ns::Value(800)},
                                         {QStringLiteral("height"), ns::Value(600)}});
    v->setCanvasSize({800, 600});
    const ns::Dictionary d = v->currentSizeDict();
    EXPECT_EQ(d.at(QStringLiteral("name")).toString(), QStringLiteral("Custom"));
    EXPECT_EQ(d.at(QStringLiteral("width")).toDouble(), 800);
    EXPECT_EQ(d.at(QStringLiteral("height")).toDouble(), 600);
}

// One colorClicked call must update both the property and the well and notify the observer once; a
// second notice would make heard 2.
TEST_F(CanvasOptionTest, TheColourWellSetsTheObservableColour) {
    auto v = make();
    int heard = 0;
    auto token = v->observe(QStringLiteral("canvasColor"), ns::ObservingOptionNew,
                            [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0, 1);
    v->colorClicked(red);
    EXPECT_EQ(v->canvasColor(), red);
    EXPECT_EQ(v->colorWell()->color(), red);
    EXPECT_EQ(heard, 1);
}

} // namespace
