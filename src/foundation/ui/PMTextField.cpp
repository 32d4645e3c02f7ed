#include "foundation/ui/PMTextField.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/ns/Object.h"

#include <QWheelEvent>

#include <cmath>

PMTextField::PMTextField(QWidget* parent) : QLineEdit(parent) {}

void PMTextField::bindValue(const std::shared_ptr<ns::Object>& object, const QString& keyPath) {
    boundObject_ = object;
    boundKeyPath_ = keyPath;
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
    if (auto object = boundObject())
        object->setValueForKeyPath(value, boundKeyPath_);
    lastUpdateVal_ = value;
    setText(value.isNumber() ? QString::number(value.toDouble(), 'g', 15) : value.toString());
}

std::shared_ptr<ns::Object> PMTextField::observedObject() const {
    auto object = boundObject();
    const qsizetype dot = boundKeyPath_.lastIndexOf(u'.');
    if (!object || dot < 0)
        return nullptr;
    return object->valueForKeyPath(boundKeyPath_.left(dot)).toObject();
}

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
