/*
 * Tests the small view classes and view helpers one at a time, mostly without showing a window.
 * Input is delivered as hand-built events or direct calls, and the results are read from the
 * widget, a bound object or a recording stub. Several helpers change process-wide state, such as
 * the dark mode override and the alert presenter, and those tests restore it before they end.
 */
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/ui/MessageBoxAlertPresenter.h"
#include "foundation/ui/PMLabel.h"
#include "foundation/ui/PMOutlineView.h"
#include "foundation/ui/PMTableView.h"
#include "foundation/ui/PMTextField.h"
#include "foundation/ui/PMTextView.h"
#include "foundation/ui/ViewHelpers.h"
#include "foundation/ui/ViewSnapshot.h"

#include "platform/ns/Object.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QWheelEvent>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// A model object that can also hold another one, so the path "selection.opacity" leads from an
// owner to the object being edited.
class Target : public ns::Object {
    NS_DECLARE_CLASS(Target)
public:
    double opacity() const { return opacity_; }
    void setOpacity(double v) { setProperty(opacity_, v, QStringLiteral("opacity")); }
    std::shared_ptr<Target> selection() const { return selection_; }
    // Plain assignment without a change notice, unlike setOpacity(), so the tests choose the
    // selection before they bind a field.
    void setSelection(std::shared_ptr<Target> v) { selection_ = std::move(v); }

private:
    double opacity_ = 0;
    std::shared_ptr<Target> selection_;
};

NS_DEFINE_CLASS(Target, ns::Object) {
    cls.property("opacity", &Target::opacity, &Target::setOpacity);
    cls.property("selection", &Target::selection, &Target::setSelection);
}

TEST(PMTextField, ScrollStepIsTheChangeOfTheDelta) {
    auto owner = std::make_shared<Target>();
    owner->setSelection(std::make_shared<Target>());
    PMTextField field;
    field.bindValue(owner, QStringLiteral("selection.opacity"));
    field.setText(QStringLiteral("10"));
    std::vector<double> written;
    // The first 3 adds 3. The repeated 3 is no change and adds nothing. The 0.5 leaves 13 as it
    // is, and the 2 after it counts in full, giving 15 and not 14.5.
    for (double d : {3.0, 3.0, 0.5, 2.0}) {
        field.scrollWheel(d);
        written.push_back(owner->selection()->opacity());
    }
    EXPECT_EQ(written, (std::vector<double>{13, 13, 13, 15}));
    EXPECT_EQ(field.lastUpdateVal(), ns::Value(15));
    EXPECT_EQ(field.observedObject(), owner->selection());

    field.setText(QStringLiteral("2.7"));
    field.scrollWheel(0.2);
    // The fraction is cut off, not rounded: 2.7 ends as 2 in both the object and the text.
    EXPECT_EQ(owner->selection()->opacity(), 2);
    EXPECT_EQ(field.text(), QStringLiteral("2"));
}

TEST(PMTextField, WithoutABindingOnlyTheTextChanges) {
    PMTextField field;
    field.setText(QStringLiteral("abc"));
    field.scrollWheel(4);
    // Text that is not a number counts as 0, so the result is 0 + 4.
    EXPECT_EQ(field.text(), QStringLiteral("4"));
    EXPECT_EQ(field.observedObject(), nullptr);
}

// A view controller is inserted between the table and its former next responder. Replacing it
// hands that former responder on to the new controller and unlinks the old one; setting null
// restores the chain as it was before.
TEST(PMTableView, ControllerJoinsAndLeavesTheChain) {
    QWidget window;
    PMTableView table;
    QObject former, controller, other;
    table.setNextResponder(&former);
    table.setViewController(&controller);
    EXPECT_EQ(table.nextResponder(), &controller);
    EXPECT_EQ(PMTableView::nextResponderOf(&controller), &former);

    table.setViewController(&other);
    EXPECT_EQ(table.nextResponder(), &other);
    EXPECT_EQ(PMTableView::nextResponderOf(&other), &former);
    // The replaced controller must not keep a link into a chain it has left.
    EXPECT_EQ(PMTableView::nextResponderOf(&controller), nullptr);

    table.setViewController(nullptr);
    EXPECT_EQ(table.nextResponder(), &former);
    EXPECT_EQ(PMTableView::nextResponderOf(&other), nullptr);
}

// Counts key presses and accepts them, which ends their travel up the chain; other events take the
// usual QObject route.
struct KeyRecorder : QObject {
    int keys = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return QObject::event(e);
        ++keys;
        e->accept();
        return true;
    }
};

TEST(PMTableView, UnhandledKeysReachTheController) {
    PMTableView table;
    KeyRecorder controller;
    table.setViewController(&controller);
    // A key the table has no use for, so it should be passed on to the controller.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(&table, &f5);
    EXPECT_EQ(controller.keys, 1);
    EXPECT_TRUE(f5.isAccepted());
}

TEST(PMTextField, WheelNotchesAreUnitDeltas) {
    PMTextField field;
    field.setText(QStringLiteral("10"));
    // Qt reports wheel angles in eighths of a degree, 120 for a usual notch, so 360 is three
    // notches and moves 10 to 13. The pixel delta is left null, so only the angle counts.
    QWheelEvent notches(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&field, &notches);
    EXPECT_EQ(field.text(), QStringLiteral("13"));
    EXPECT_EQ(field.prevScrollDeltaY(), 3.0);
}

// Returning true claims the key as handled; the comma expression counts the call first.
struct KeyDelegate : PMOutlineViewDelegate {
    int enter = 0, remove = 0;
    bool outlineDidRecieveEnterOrSpaceKey(PMOutlineView*) override { return ++enter, true; }
    bool outlineViewDidRecieveDeleteKey(PMOutlineView*) override { return ++remove, true; }
};

TEST(PMOutlineView, HandsKeysToItsDelegate) {
    PMOutlineView outline;
    // The outline takes no keyboard focus, so the keys are handed to it through
    // performKeyEquivalent() below.
    EXPECT_EQ(outline.focusPolicy(), Qt::NoFocus);
    const QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    const QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    const QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(outline.performKeyEquivalent(ret)); // no delegate: the platform decides
    KeyDelegate delegate;
    outline.setOutlineDelegate(&delegate);
    EXPECT_TRUE(outline.performKeyEquivalent(ret));
    EXPECT_TRUE(outline.performKeyEquivalent(del));
    // An ordinary letter is not offered to the delegate at all: both counters stay at 1.
    EXPECT_FALSE(outline.performKeyEquivalent(letter));
    EXPECT_EQ(delegate.enter, 1);
    EXPECT_EQ(delegate.remove, 1);
    // The base class declines these keys, so a delegate that overrides nothing acts like having
    // none.
    PMOutlineViewDelegate silent;
    outline.setOutlineDelegate(&silent);
    EXPECT_FALSE(outline.performKeyEquivalent(ret));
}

// A label picks its colours when it is constructed and keeps them, so the override has to be set
// before each label is created. The light label still has its light colours after the switch to
// dark.
TEST(PMLabel, ColoursFollowTheAppearanceAtCreation) {
    PMGlobalHelper::setDarkModeOverride(false);
    PMLabel light;
    PMGlobalHelper::setDarkModeOverride(true);
    PMLabel dark;
    // An empty optional removes the override, so later tests see the real appearance again.
    PMGlobalHelper::setDarkModeOverride(std::nullopt);
    EXPECT_EQ(hexString(light.backgroundColor()), QStringLiteral("#DCDCDC"));
    ASSERT_TRUE(light.borderColor());
    EXPECT_EQ(hexString(*light.borderColor()), QStringLiteral("#CDCDCE"));
    EXPECT_EQ(hexString(dark.backgroundColor()), QStringLiteral("#2D2E30"));
    EXPECT_FALSE(dark.borderColor());
}

TEST(PMTextView, CopiesPlainTextOnly) {
    // The using declaration makes the protected method callable from the test.
    struct Probe : PMTextView {
        using PMTextView::createMimeDataFromSelection;
    } view;
    view.setHtml(QStringLiteral("<b>bold</b> text"));
    view.selectAll();
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(view.createMimeDataFromSelection());
    // The HTML source must not offer a rich text format on the clipboard, so the full list of
    // formats is compared.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(data->text(), QStringLiteral("bold text"));
}

TEST(ViewHelpers, FindsSubviewsAndReplacesContent) {
    QWidget root;
    auto* layout = new QHBoxLayout(&root);
    auto* plain = new QWidget;
    plain->setObjectName(QStringLiteral("plain"));
    // The button sits three levels below the root: root, plain, inner, button. This separates the
    // search of direct children from the deep one.
    auto* inner = new QWidget(plain);
    auto* button = new QPushButton(inner);
    button->setObjectName(QStringLiteral("go"));
    layout->addWidget(plain);

    // Looks at direct children only, and the root's only child is a plain widget.
    EXPECT_EQ(subviewWithClass<QPushButton>(&root), nullptr);
    EXPECT_EQ(findSubViewWithClass<QPushButton>(&root), button);
    EXPECT_EQ(findSubViewWithClass<QPushButton>(button), button); // the view itself first
    EXPECT_EQ(subviewWithIdentifier(&root, QStringLiteral("go")), button);
    EXPECT_EQ(subviewWithIdentifier(&root, QStringLiteral("none")), nullptr);

    auto* replacement = new QWidget;
    replaceViewWithView(&root, replacement);
    // The new widget takes over the layout slot of the old one, not a place at the end.
    EXPECT_EQ(layout->itemAt(0)->widget(), replacement);

    QWidget empty;
    auto* added = new QWidget;
    // With no child to replace, the widget is simply added.
    replaceViewWithView(&empty, added);
    EXPECT_EQ(added->parentWidget(), &empty);

    // A width that was never set reads as 0.
    EXPECT_EQ(toolbarItemWidth(&root), 0.0);
    setToolbarItemWidth(&root, 50);
    setToolbarItemAlign(&root, 2);
    EXPECT_EQ(toolbarItemWidth(&root), 50.0);
    EXPECT_EQ(toolbarItemAlign(&root), 2);
}

TEST(ViewHelpers, TableCellsThatExist) {
    QStandardItemModel model(5, 1);
    PMTableView table;
    table.setModel(&model);
    EXPECT_TRUE(setColumnsIdentifierWithKeys(&table, {QStringLiteral("name"), QStringLiteral("value")}));
    // The model was built with one column; the second key made it grow.
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, kColumnIdentifierRole).toString(), QStringLiteral("value"));
    auto* a = new QWidget;
    auto* b = new QWidget;
    // Only rows 1 and 3 get a widget; the others have none.
    table.setIndexWidget(model.index(1, 0), a);
    table.setIndexWidget(model.index(3, 0), b);
    // Rows without a widget are skipped, and the result follows row order.
    EXPECT_EQ(cellsAtColumnIndex(&table, 0), (std::vector<QWidget*>{a, b}));
    // Looks at row 0 alone, so it is null although row 1 has a widget.
    EXPECT_EQ(firstCellAtColumnIndex(&table, 0), nullptr);

    QLineEdit field(QStringLiteral("123"));
    // 123 is over the limit, so its last digit is dropped, leaving 12. It is not clamped to 100,
    // and the second call finds 12 within the limit and changes nothing.
    limitNumberTo(&field, 100);
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    limitNumberTo(&field, 100);
    EXPECT_EQ(field.text(), QStringLiteral("12"));
}

TEST(PMRenderingView, SnapshotIsTheWholeViewEvenWhenSmall) {
    QWidget view;
    view.resize(80, 60);
    // Makes the widget paint its background in the palette's window colour, which gives the
    // snapshot a known colour to check.
    view.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    view.setPalette(palette);
    const QImage image = PMRenderingView::imageOfView(&view);
    ASSERT_FALSE(image.isNull());
    // The image is measured in device pixels, so an 80 by 60 view gives 160 by 120 at a ratio of
    // 2.
    EXPECT_EQ(image.size(), QSize(80, 60) * view.devicePixelRatioF());
    // The far corner is checked because a snapshot cut short would miss it first.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::red));
    EXPECT_FALSE(PMRenderingView::tiffDataWithPathView(&view).isEmpty());
    QWidget empty;
    // A view without area gives a null image.
    empty.resize(0, 0);
    EXPECT_TRUE(PMRenderingView::imageOfView(&empty).isNull());
}

TEST(MessageBoxAlertPresenter, IsAnAlertPresenter) {
    // Installing it is all the application does; showing needs a user to dismiss it.
    auto previous = setAlertPresenter(std::make_shared<MessageBoxAlertPresenter>());
    EXPECT_NE(dynamic_cast<MessageBoxAlertPresenter*>(&alertPresenter()), nullptr);
    // The presenter is shared by the whole process, so the earlier one is put back for other
    // tests.
    setAlertPresenter(previous);
}

} // namespace
