/*
 * Turns wheel, arrow-key, stepper and typed input into writes of one bound number. The wheel and
 * the arrows first ask boundValueIsMixed, then add their step to the shown text and hand the sum
 * to updateValue, while the stepper buttons and commitText write to the bound object themselves.
 * updateValue also hides the stepper and queues two delayed calls, and since a visible stepper
 * makes a step register undo, the mouse state and the undo grouping depend on each other.
 * Callbacks given to the run loop or the notification center hold a weak copy of alive_, which the
 * destructor drops first.
 */
#include "inspector/PMStepTextField.h"

#include "foundation/PMGlobalHelper.h"
#include "foundation/PMUndoManagerOwner.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ns/ValueTransformer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Names a queued run loop request. updateValue cancels and queues the rearm under this one name,
// so both calls must keep using the same constant.
const QString kEnableOneMoreTimeUndo = QStringLiteral("enableOneMoreTimeUndo");
const QString kShowStepperIfMouseInIt = QStringLiteral("showStepperIfMouseInIt");
constexpr int kStepperWidth = 15;

ns::RunLoop& stepRunLoop() { return PMGlobalHelper::sharedInstance().runLoop(); }

// A value the binding's transformer turns back into the model's value.
ns::Value reverseTransformed(const ns::BindingInfo& info, const ns::Value& value) {
    auto it = info.options.find(ns::kValueTransformerNameBindingOption);
    if (it == info.options.end() || it->second.isNilOrNull())
        return value;
    // An unknown transformer name, or a transformer that works in one direction only, leaves the
    // value as it is, so the number is still written.
    auto transformer = ns::ValueTransformer::valueTransformerForName(it->second.toString());
    if (!transformer || !transformer->allowsReverseTransformation())
        return value;
    return transformer->reverseTransformedValue(value);
}

// Halves away from zero, in single precision.
float roundStep(float v) { return std::round(v); }

} // namespace

PMStepTextField::PMStepTextField(QWidget* parent) : PMTextField(parent) {
    setMouseTracking(true);
    setMaximumFractionDigits(2);
    auto* stepper = new QWidget(this);
    stepper->setObjectName(QStringLiteral("stepper"));
    auto* layout = new QVBoxLayout(stepper);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int direction : {+1, -1}) {
        auto* button = new QToolButton(stepper);
        button->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        // Holding a button down repeats clicked, so the value keeps stepping until the mouse is
        // released.
        button->setAutoRepeat(true);
        // A click must not take keyboard focus from the field, as losing focus ends the edit and
        // would commit half-typed text.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(kStepperWidth);
        button->setObjectName(direction > 0 ? QStringLiteral("stepUp") : QStringLiteral("stepDown"));
        // Unlike updateValue, a click clamps instead of refusing: at 9999.5 with increment 1 and
        // maximum 10000 it writes 10000, where an arrow key leaves 9999.5. It does not hide the
        // stepper either, so the button under the mouse stays there for the next repeat.
        connect(button, &QToolButton::clicked, this, [this, direction] {
            // The stepper writes through the field's binding directly, within its limits.
            if (boundValueIsMixed())
                return;
            const auto info = infoForBinding(kValueBinding);
            std::shared_ptr<ns::Object> object = info ? info->observedObject.lock() : nullptr;
            if (!object)
                return;
            const double next = std::clamp(shownNumber() + direction * increment(), minValue_, maxValue_);
            object->setValueForKeyPath(reverseTransformed(*info, ns::Value(next)), info->keyPath);
        });
        layout->addWidget(button);
    }
    stepper->hide();
    stepper_ = stepper;
    // Keeps the text clear of the stepper, which lies on top of the field's right edge.
    setTextMargins(0, 0, kStepperWidth + 2, 0);

    // Return emits returnPressed and then editingFinished. commitText clears the modified flag, so
    // the second signal finds nothing to commit and the value is written once. Leaving the field
    // without typing writes nothing for the same reason.
    connect(this, &QLineEdit::returnPressed, this, [this] { commitText(); });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (isModified())
            commitText();
    });

    auto& center = ns::NotificationCenter::defaultCenter();
    // The callbacks must capture the weak pointer: a shared copy would keep the count above zero,
    // and expired() could not tell them that the field is gone.
    std::weak_ptr<int> alive = alive_;
    center.addObserver(this, kWillDragConnectorNotification, ns::Value(), [this, alive](const ns::Notification& n) {
        if (!alive.expired())
            connectorDragged(n.object, true);
    });
    center.addObserver(this, kDidDragConnectorNotification, ns::Value(), [this, alive](const ns::Notification& n) {
        if (!alive.expired())
            connectorDragged(n.object, false);
    });
}

PMStepTextField::~PMStepTextField() {
    // Goes first, so that a callback which still runs during the clean-up below returns before it
    // touches the field.
    alive_.reset();
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    stepRunLoop().cancelPreviousPerformRequests(this);
}

void PMStepTextField::setIncrement(double increment) { increment_ = increment; }
void PMStepTextField::setMinValue(double v) { minValue_ = v; }
// Keep the maximum at or above the minimum, since the stepper's std::clamp is undefined for a
// reversed range.
void PMStepTextField::setMaxValue(double v) { maxValue_ = v; }

QWidget* PMStepTextField::stepper() const { return stepper_; }
// Asks isHidden rather than isVisible, so the answer follows the field's own show and hide calls
// and does not depend on whether the window is on screen.
bool PMStepTextField::isStepperVisible() const { return stepper_ && !stepper_->isHidden(); }

void PMStepTextField::setEnabled(bool enabled) {
    PMTextField::setEnabled(enabled);
    if (stepper_)
        stepper_->setEnabled(enabled);
}

double PMStepTextField::shownNumber() const { return double(text().toFloat()); }

// Also true without a binding or when the bound object has gone, so callers can read it as "do not
// step". updateValue does not ask this itself; whoever calls it has to ask first, because empty
// text reads as 0.
bool PMStepTextField::boundValueIsMixed() const {
    const auto info = infoForBinding(kValueBinding);
    std::shared_ptr<ns::Object> object = info ? info->observedObject.lock() : nullptr;
    if (!object)
        return true;
    return object->valueForKeyPath(info->keyPath).isNilOrNull();
}

bool PMStepTextField::updateValue(double value) {
    // 1. Whether this step registers undo.
    bool registers = isStepperVisible();
    // Trace of a quick burst that starts with the stepper showing: the first step registers
    // because the stepper is visible and leaves the flag alone, the second finds it hidden and
    // uses up the flag, and the third and later ones write without registering. With the stepper
    // hidden from the start, only the first registers.
    if (!registers && oneMoreTimeUndo_) {
        registers = true;
        oneMoreTimeUndo_ = false;
    }
    // 2. The stepper steps aside and comes back a second after each step.
    if (stepper_)
        stepper_->hide();
    std::weak_ptr<int> alive = alive_;
    stepRunLoop().perform(this, kShowStepperIfMouseInIt, ns::Value(), kStepperReappearDelay, [this, alive] {
        if (!alive.expired())
            showStepperIfMouseInIt();
    });
    // 3. Registration comes back half a second after the last step of a burst.
    stepRunLoop().cancelPreviousPerformRequests(this, kEnableOneMoreTimeUndo, ns::Value());
    // Each step cancels the pending rearm and queues a new one, so the 0.5 s count from the last
    // step. Steps 0.3 s apart never let it fire in between.
    stepRunLoop().perform(this, kEnableOneMoreTimeUndo, ns::Value(), kUndoRearmDelay, [this, alive] {
        if (!alive.expired())
            enableOneMoreTimeUndo();
    });
    // 4. Limits, in single precision.
    const float single = float(value);
    // Steps start from text read as a float. With a maximum of 0.1, the text "0.1" widens to about
    // 0.1000000015 and would fail a comparison in double, but passes once both sides are floats.
    // The negated form also turns NaN away.
    if (!(single >= float(minValue_) && single <= float(maxValue_)))
        return false;
    // 5. Through the binding.
    const auto info = infoForBinding(kValueBinding);
    std::shared_ptr<ns::Object> object = info ? info->observedObject.lock() : nullptr;
    if (!object)
        return false;
    const ns::Value written = reverseTransformed(*info, ns::Value(value));
    // 6. The canvas's undo manager, reached through the object that owns the bound key.
    std::shared_ptr<ns::UndoManager> undo;
    if (auto owner = std::dynamic_pointer_cast<PMUndoManagerOwner>(observedObject()))
        undo = owner->undoManager();
    // Without an undo manager there is nothing to switch off, and the value is simply written.
    const bool disable = undo && !registers;
    if (disable)
        undo->disableUndoRegistration();
    // Disabling and enabling must stay paired around this write: a return between them would leave
    // registration off for the whole undo manager.
    object->setValueForKeyPath(written, info->keyPath);
    if (disable)
        undo->enableUndoRegistration();
    return true;
}

// False comes only from the recent-scroll test; a disabled field, a switched-off preference and a
// mixed value all answer true and so swallow the wheel.
bool PMStepTextField::scrollWheel(double deltaY) {
    if (!isEnabled())
        return true;
    const std::shared_ptr<ns::UserDefaults>& defaults = ns::UserDefaults::standardUserDefaults();
    const ns::Value enabled = defaults->objectForKey(kScrollValueEnabledKey);
    // A preference that was never set counts as on.
    if (!enabled.isNil() && !enabled.toBool())
        return true; // taken, and nothing done: the wheel neither steps nor scrolls
    if (std::optional<ns::Date> scrolled = PMGlobalHelper::sharedInstance().lastSelectorViewBoundChangeDate())
        if (ns::Date::now().secondsSinceReferenceDate - scrolled->secondsSinceReferenceDate < kInspectorScrollGrace)
            return false;
    float step = 0;
    // A delta below 1 gives a step of 0 and forgets the previous delta, so the next larger one
    // counts in full.
    if (std::abs(float(deltaY)) < 1.0f) {
        prevScrollDelta_ = 0;
    } else {
        // The step is the change since the previous delta, not the delta itself: 1, 3, 3 give
        // steps of 1, 2 and 0. Rounding comes before the multiplication, so with increment 0.1 the
        // 2 becomes 0.2 instead of being rounded away.
        step = roundStep(float(deltaY) - float(prevScrollDelta_));
        if (increment() != 1)
            step = float(step * increment());
        prevScrollDelta_ = deltaY;
    }
    if (boundValueIsMixed())
        return true;
    updateValue(double(text().toFloat() + step));
    return true;
}

// Starts from the text as it stands, so digits typed but not yet committed count: "12" and then Up
// writes 13, or 22 with Shift, when the increment is 1.
void PMStepTextField::stepByArrow(int direction, bool shift) {
    if (boundValueIsMixed())
        return;
    const double step = shift ? increment() * 10 : increment();
    updateValue(double(text().toFloat()) + direction * step);
}

void PMStepTextField::commitText() {
    setModified(false);
    const QString typed = text().trimmed();
    const auto info = infoForBinding(kValueBinding);
    std::shared_ptr<ns::Object> object = info ? info->observedObject.lock() : nullptr;
    if (!object)
        return;
    bool ok = false;
    const double value = typed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < minValue_ || value > maxValue_) {
        // Nothing written: the field shows the bound value again (empty while it is mixed).
        const ns::Value shown = object->valueForKeyPath(info->keyPath);
        setText(shown.isNumber() ? textForValue(shown) : QString());
        return;
    }
    object->setValueForKeyPath(reverseTransformed(*info, ns::Value(value)), info->keyPath);
}

void PMStepTextField::mouseEnteredField() {
    mouseStatus_ = 1;
    if (stepper_ && isEnabled()) {
        placeStepper();
        stepper_->show();
    }
}

void PMStepTextField::mouseExitedField() {
    mouseStatus_ = 0;
    if (stepper_)
        stepper_->hide();
}

// Runs when the delay after a step ends. The mouse may have left by then, so mouseStatus_ (1
// inside, 0 outside) decides.
void PMStepTextField::showStepperIfMouseInIt() {
    if (mouseStatus_ == 1 && stepper_) {
        placeStepper();
        stepper_->show();
    }
}

// In a field 100 wide the stepper starts at 84 and ends at 99, one pixel short of the edge. It is
// placed before each show and again on resize, as no layout manages it.
void PMStepTextField::placeStepper() {
    if (stepper_)
        stepper_->setGeometry(width() - kStepperWidth - 1, 0, kStepperWidth, height());
}

void PMStepTextField::connectorDragged(const ns::Value& property, bool began) {
    std::shared_ptr<ns::Object> object = property.toObject();
    // Objects whose class has no bindType are dropped before the key is read. Both the start and
    // the end of a drag pass the same tests, so the mark is cleared by the kind of drag that set
    // it.
    if (!object || !object->classInfo().property(QStringLiteral("bindType")))
        return;
    if (object->valueForKey(QStringLiteral("bindType")).toInteger() != 2)
        return;
    inBindingDrag_ = began;
    update();
}

// ---- Qt events ----

void PMStepTextField::wheelEvent(QWheelEvent* event) {
    // Pixel deltas win when the device reports them: 25 pixels become 2.5, and an angle delta of
    // 120 becomes 1. An ignored event travels on to the parent widget, which can then scroll.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() / 10.0 : event->angleDelta().y() / 120.0;
    if (scrollWheel(delta))
        event->accept();
    else
        event->ignore();
}

void PMStepTextField::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Up:
        stepByArrow(+1, shift);
        event->accept();
        return;
    case Qt::Key_Down:
        stepByArrow(-1, shift);
        event->accept();
        return;
    case Qt::Key_Escape: {
        // With the flag cleared, a later loss of focus does not commit the abandoned text.
        setModified(false);
        const auto info = infoForBinding(kValueBinding);
        std::shared_ptr<ns::Object> object = info ? info->observedObject.lock() : nullptr;
        const ns::Value shown = object ? object->valueForKeyPath(info->keyPath) : ns::Value();
        setText(shown.isNumber() ? textForValue(shown) : QString());
        event->accept();
        return;
    }
    default:
        PMTextField::keyPressEvent(event);
    }
}

void PMStepTextField::enterEvent(QEnterEvent* event) {
    mouseEnteredField();
    PMTextField::enterEvent(event);
}

void PMStepTextField::leaveEvent(QEvent* event) {
    mouseExitedField();
    PMTextField::leaveEvent(event);
}

void PMStepTextField::resizeEvent(QResizeEvent* event) {
    PMTextField::resizeEvent(event);
    placeStepper();
}

void PMStepTextField::paintEvent(QPaintEvent* event) {
    // The field is drawn first, so the half-transparent mark tints it and the number stays
    // readable.
    PMTextField::paintEvent(event);
    if (!inBindingDrag_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor mark(0x40, 0x6F, 0xCF);
    mark.setAlphaF(0.5);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(path, mark);
}
