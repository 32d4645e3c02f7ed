#pragma once
// A widget cannot be the target of a model binding itself, so it owns a BindingReceiver: a
// plain observable object whose bindings (bind / infoForBinding) carry the widget's binding
// information, and whose bound keys hand every pushed value to the widget.
#include "platform/ns/Object.h"

#include <functional>

class BindingReceiver : public ns::Object {
public:
    using Handler = std::function<void(const QString& binding, const ns::Value& value)>;

    explicit BindingReceiver(Handler handler) : handler_(std::move(handler)) {}

    // The widget is going away: no value reaches it any more.
    void detach() { handler_ = nullptr; }

    ns::Value valueForUndefinedKey(const QString&) const override { return {}; }
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override {
        if (handler_)
            handler_(key, value);
    }

private:
    Handler handler_;
};
