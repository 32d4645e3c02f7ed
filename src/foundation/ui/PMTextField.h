#pragma once
// A numeric text field whose value follows the scroll wheel: each wheel step adds the change
// of the vertical scroll delta to the shown number and writes the whole-number result through
// the field's value binding (an object and a key path), as typing would. The field also shows
// every value the bound key takes.
#include <QLineEdit>

#include "foundation/PMUndoManagerOwner.h"
#include "platform/ns/Value.h"

#include <memory>
#include <optional>

namespace ns {
class Object;
class UndoManager;
struct BindingInfo;
} // namespace ns

class BindingReceiver;

class PMTextField : public QLineEdit {
    Q_OBJECT
public:
    static inline const QString kValueBinding = QStringLiteral("value");

    explicit PMTextField(QWidget* parent = nullptr);
    ~PMTextField() override;

    // The value binding: the field writes to `object` at `keyPath` (e.g. "selection.opacity")
    // and shows what is there. Binding again replaces it; a null object unbinds.
    void bindValue(const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                   const ns::Dictionary& options = {});
    void unbindValue();
    std::optional<ns::BindingInfo> infoForBinding(const QString& binding) const;
    std::shared_ptr<ns::Object> boundObject() const;
    QString boundKeyPath() const;

    // One wheel step with the platform's vertical delta (about 1.0 per notch).
    void scrollWheel(double deltaY);
    // Writes the value through the binding and shows it.
    void updateValue(const ns::Value& value);
    // The bound object followed along the key path without its last key; null when the key
    // path has a single key or leads nowhere.
    std::shared_ptr<ns::Object> observedObject() const;
    // Ends a run of writes made while the observed object's undo manager had registration
    // turned off: registration is turned back on and the last written value is recorded as
    // one undo step that restores the value from before the run. Objects without their own
    // undo manager are left alone.
    void enableUndoRegisterForObservedObject();

    double prevScrollDeltaY() const { return prevScrollDeltaY_; }
    // Numbers are shown with at most this many fraction digits (-1: as many as they have).
    void setMaximumFractionDigits(int digits) { maximumFractionDigits_ = digits; }
    // The text the field shows for a value (nil shows nothing).
    QString textForValue(const ns::Value& value) const;
    const ns::Value& lastUpdateVal() const { return lastUpdateVal_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void showValue(const ns::Value& value);
    std::shared_ptr<ns::UndoManager> observedUndoManager() const;

    double prevScrollDeltaY_ = 0;
    int maximumFractionDigits_ = -1;
    ns::Value lastUpdateVal_;
    // The bound key's value before the first write made with undo registration off.
    std::optional<ns::Value> unrecordedBase_;
    std::shared_ptr<BindingReceiver> receiver_;
};
