#include "foundation/ui/PMTextField.h"

#include "foundation/PMGlobalHelper.h"
#include "foundation/ui/BindingReceiver.h"
#include "platform/ns/Object.h"
#include "platform/ns/UndoManager.h"

#include <QWheelEvent>

#include <cmath>

PMTextField::PMTextField(QWidget* parent)
    : QLineEdit(parent), receiver_(std::make_shared<BindingReceiver>([this](const QString& binding, const ns::Value& v) {
          if (binding == kValueBinding)
              showValue(v);
      })) {}

PMTextField::~PMTextField() {
    receiver_->detach();
}

void PMTextField::bindValue(const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                            const ns::Dictionary& options) {
    unrecordedBase_.reset();
    receiver_->bind(kValueBinding, object, keyPath, options);
}

void PMTextField::unbindValue() {
    unrecordedBase_.reset();
    receiver_->unbind(kValueBinding);
}

std::optional<ns::BindingInfo> PMTextField::infoForBinding(const QString& binding) const {
    return receiver_->infoForBinding(binding);
}

std::shared_ptr<ns::Object> PMTextField::boundObject() const {
    const auto info = infoForBinding(kValueBinding);
    return info ? info->observedObject.lock() : nullptr;
}

QString PMTextField::boundKeyPath() const {
    const auto info = infoForBinding(kValueBinding);
    return info ? info->keyPath : QString();
}

void PMTextField::scrollWheel(double deltaY) {
    double step = 0;
    if (std::abs(deltaY) < 1.0) {
        prevScrollDeltaY_ = 0;
    } else {
        step = deltaY - prevScrollDeltaY_;
        prevScrollDeltaY_ = deltaY;
    }
    const double shown = double(text().toFloat()) + step;
    // A number too large for an integer (or not a number) keeps the shown value.
    if (!std::isfinite(shown) || std::abs(shown) > 9.0e18)
        return;
    updateValue(ns::Value(static_cast<long long>(std::trunc(shown))));
}

void PMTextField::updateValue(const ns::Value& value) {
    const auto info = infoForBinding(kValueBinding);
    if (auto object = info ? info->observedObject.lock() : nullptr) {
        if (!unrecordedBase_) {
            auto undo = observedUndoManager();
            if (undo && !undo->isUndoRegistrationEnabled())
                unrecordedBase_ = object->valueForKeyPath(info->keyPath);
        }
        object->setValueForKeyPath(value, info->keyPath);
    }
    lastUpdateVal_ = value;
    showValue(value);
}

std::shared_ptr<ns::Object> PMTextField::observedObject() const {
    const auto info = infoForBinding(kValueBinding);
    auto object = info ? info->observedObject.lock() : nullptr;
    const qsizetype dot = info ? info->keyPath.lastIndexOf(u'.') : -1;
    if (!object || dot < 0)
        return nullptr;
    return object->valueForKeyPath(info->keyPath.left(dot)).toObject();
}

std::shared_ptr<ns::UndoManager> PMTextField::observedUndoManager() const {
    auto owner = std::dynamic_pointer_cast<PMUndoManagerOwner>(observedObject());
    return owner ? owner->undoManager() : nullptr;
}

void PMTextField::enableUndoRegisterForObservedObject() {
    auto owner = std::dynamic_pointer_cast<PMUndoManagerOwner>(observedObject());
    if (!owner)
        return;
    // Recording "the last value minus one" as the undo of the last value would make undo
    // restore a number the user never had. Instead the value from before the unrecorded run
    // is put back while registration is still off, so writing the kept value again records
    // the whole run as one step.
    const ns::Value kept = lastUpdateVal_;
    const std::optional<ns::Value> base = unrecordedBase_;
    if (base && !kept.isNil())
        updateValue(*base);
    unrecordedBase_.reset();
    if (auto undo = owner->undoManager(); undo && !undo->isUndoRegistrationEnabled())
        undo->enableUndoRegistration();
    if (base && !kept.isNil())
        updateValue(kept);
}

QString PMTextField::textForValue(const ns::Value& value) const {
    if (value.isNumber() && maximumFractionDigits_ >= 0) {
        // Fixed digits, then the trailing zeros dropped: 0.333… shows "0.33", 2.5 shows "2.5".
        QString text = QString::number(value.toDouble(), 'f', maximumFractionDigits_);
        if (text.contains(u'.')) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(u'.'))
                text.chop(1);
        }
        return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
    }
    return value.isNumber() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
}

void PMTextField::showValue(const ns::Value& value) { setText(textForValue(value)); }

void PMTextField::wheelEvent(QWheelEvent* event) {
    // A wheel notch is 120 eighths of a degree; the platform reports it as a delta of about 1.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y() / 10.0
                                                        : event->angleDelta().y() / 120.0;
    scrollWheel(delta);
    event->accept();
}

void PMTextField::focusInEvent(QFocusEvent* event) {
    PMGlobalHelper::sharedInstance().setMaybeFirstResponder(this);
    QLineEdit::focusInEvent(event);
}
