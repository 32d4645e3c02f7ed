#pragma once
// PMStepTextField: the numeric field of the inspectors. It is a text field bound to a number
// ("value" binding), with three ways to step the value without typing: a small stepper at its
// right edge while the mouse is over it, the up and down arrow keys while it is edited (ten
// steps with Shift), and the scroll wheel. Every step goes through updateValue, which checks
// the limits, reverse-transforms through the binding's value transformer and coalesces a burst
// of steps into one or two undo steps: while the stepper is hidden only the first step after a
// pause of 0.5 s registers undo. Return commits typed text, Escape puts the bound value back.
//
// A mixed value (a multiple selection whose layers differ) shows an empty field and is never
// stepped: stepping from the empty text would write the step itself into every layer.
// While a binding connector of number kind is dragged, the field shows a drop mark.
#include "foundation/ui/PMTextField.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QToolButton;

class PMStepTextField : public PMTextField {
    Q_OBJECT
public:
    static inline const QString kScrollValueEnabledKey = QStringLiteral("ZVScrollValueEnabled");
    static inline const QString kWillDragConnectorNotification = QStringLiteral("willDragConnector");
    static inline const QString kDidDragConnectorNotification = QStringLiteral("didDragConnector");
    // The inspector scrolled this recently: the wheel keeps scrolling it.
    static constexpr double kInspectorScrollGrace = 0.3;
    static constexpr double kStepperReappearDelay = 1.0;
    static constexpr double kUndoRearmDelay = 0.5;

    explicit PMStepTextField(QWidget* parent = nullptr);
    ~PMStepTextField() override;

    double increment() const { return increment_.value_or(1.0); }
    void setIncrement(double increment);
    double minValue() const { return minValue_; }
    void setMinValue(double v);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double v);

    // The one write path of every step (algorithm of the platform field): false when nothing
    // was written (out of limits, no binding, a mixed value).
    bool updateValue(double value);
    // One wheel event with the platform's vertical delta; answers whether the field took it
    // (false: the enclosing view scrolls).
    bool scrollWheel(double deltaY);
    // Up (+1) or down (-1) while editing; Shift steps ten times the increment.
    void stepByArrow(int direction, bool shift);
    // Commits typed text through the binding.
    void commitText();

    bool isStepperVisible() const;
    int mouseStatus() const { return mouseStatus_; }
    void mouseEnteredField();
    void mouseExitedField();
    void showStepperIfMouseInIt();
    void enableOneMoreTimeUndo() { oneMoreTimeUndo_ = true; }
    bool oneMoreTimeUndo() const { return oneMoreTimeUndo_; }
    bool inBindingDrag() const { return inBindingDrag_; }
    double prevScrollDeltaY() const { return prevScrollDelta_; }
    // The bound value is nil or missing: the field shows a mixed state.
    bool boundValueIsMixed() const;
    QWidget* stepper() const;

    void setEnabled(bool enabled);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeStepper();
    double shownNumber() const;
    void connectorDragged(const ns::Value& property, bool began);

    std::optional<double> increment_;
    double minValue_ = -10000;
    double maxValue_ = 10000;
    double prevScrollDelta_ = 0;
    int mouseStatus_ = 0;
    bool oneMoreTimeUndo_ = true;
    bool inBindingDrag_ = false;
    QPointer<QWidget> stepper_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
