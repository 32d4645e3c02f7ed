#pragma once
// A numeric text field whose value follows the scroll wheel: each wheel step adds the change
// of the vertical scroll delta to the shown number and writes the whole-number result through
// the field's value binding (an object and a key path), as typing would.
#include <QLineEdit>

#include "platform/ns/Value.h"

#include <memory>

namespace ns {
class Object;
}

class PMTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit PMTextField(QWidget* parent = nullptr);

    // The value binding: the field writes to `object` at `keyPath` (e.g. "selection.opacity").
    void bindValue(const std::shared_ptr<ns::Object>& object, const QString& keyPath);
    std::shared_ptr<ns::Object> boundObject() const { return boundObject_.lock(); }
    const QString& boundKeyPath() const { return boundKeyPath_; }

    // One wheel step with the platform's vertical delta (about 1.0 per notch).
    void scrollWheel(double deltaY);
    // Writes the value through the binding and shows it.
    void updateValue(const ns::Value& value);
    // The bound object followed along the key path without its last key; null when the key
    // path has a single key or leads nowhere.
    std::shared_ptr<ns::Object> observedObject() const;

    double prevScrollDeltaY() const { return prevScrollDeltaY_; }
    const ns::Value& lastUpdateVal() const { return lastUpdateVal_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    double prevScrollDeltaY_ = 0;
    ns::Value lastUpdateVal_;
    std::weak_ptr<ns::Object> boundObject_;
    QString boundKeyPath_;
};
