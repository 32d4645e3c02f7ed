/*
 * Ties widgets to key paths of model objects, through a holder object that hangs as a child on
 * each bound control. A model change comes from the receiver to the holder, which looks up the
 * show function stored under the binding's name and runs it on the widget. A user's change comes
 * from the widget's signal, goes through the holder's write and on to the receiver. Both
 * directions share a counter that is above zero while a value is being shown, so showing a value
 * does not write it back.
 */
#include "inspector/InspectorBindings.h"

#include "foundation/ui/BindingReceiver.h"
#include "foundation/ui/PMTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "platform/ns/KeyValueCoding.h"
#include "platform/ns/ValueTransformer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QSlider>

#include <cmath>

namespace {

const char* const kHolderName = "kelvaneControlBinding";

// Escape in a bound text field puts the bound value back instead of leaving the edit in place.
class RevertOnEscape : public QObject {
public:
    // The field is both parent and watched object, so the filter lives exactly as long as the
    // field needs it.
    RevertOnEscape(PMTextField* field, std::function<void()> revert) : QObject(field), revert_(std::move(revert)) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            revert_();
            // Swallows the key, so Escape reaches neither the field nor, through it, an enclosing
            // dialog that would close.
            return true;
        }
        return false;
    }

private:
    std::function<void()> revert_;
};

} // namespace

ControlBinding::ControlBinding(QWidget* control)
    : QObject(control), receiver_(std::make_shared<BindingReceiver>([this](const QString& binding, const ns::Value& v) {
          auto it = shows_.find(binding);
          if (it == shows_.end() || !it->second)
              return;
          // A counter rather than a flag: if one show sets off another, the inner one's end must
          // not reopen writing while the outer still runs. A show must not unbind its own binding,
          // as that would destroy the function being run.
          ++showing_;
          it->second(v);
          --showing_;
      })) {
    setObjectName(QString::fromLatin1(kHolderName));
}

// The receiver's callback captures this holder, so the tie is cut before the holder's members go.
ControlBinding::~ControlBinding() { receiver_->detach(); }

ControlBinding* ControlBinding::of(QWidget* control) {
    if (ControlBinding* existing = find(control))
        return existing;
    return new ControlBinding(control);
}

ControlBinding* ControlBinding::find(const QWidget* control) {
    // Looks at direct children only, so a holder belonging to a control nested inside this one is
    // not mistaken for its own.
    return control ? control->findChild<ControlBinding*>(QString::fromLatin1(kHolderName), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void ControlBinding::bind(const QString& binding, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                          const ns::Dictionary& options, Show show) {
    // Stored before the receiver binds, because binding reads the current value and a value
    // without a show function is dropped.
    shows_[binding] = std::move(show);
    receiver_->bind(binding, object, keyPath, options);
}

void ControlBinding::unbind(const QString& binding) {
    receiver_->unbind(binding);
    shows_.erase(binding);
}

std::optional<ns::BindingInfo> ControlBinding::infoForBinding(const QString& binding) const {
    return receiver_->infoForBinding(binding);
}

ns::Value ControlBinding::boundValue(const QString& binding) const {
    const auto info = infoForBinding(binding);
    // The record holds the object weakly; once the object is gone the answer is nil, as for a
    // missing binding.
    std::shared_ptr<ns::Object> object = info ? info->observedObject.lock() : nullptr;
    if (!object)
        return {};
    ns::Value v = object->valueForKeyPath(info->keyPath);
    if (auto it = info->options.find(ns::kValueTransformerNameBindingOption); it != info->options.end())
        if (auto transformer = ns::ValueTransformer::valueTransformerForName(it->second.toString()))
            v = transformer->transformedValue(v);
    return v;
}

void ControlBinding::write(const QString& binding, const ns::Value& value) {
    // Nil stands for a mixed selection, so writing it would flatten layers that differ.
    if (showing_ > 0 || value.isNil())
        return;
    receiver_->setValueThroughBinding(value, binding);
}

namespace InspectorBinders {

void bindCheckBox(QCheckBox* box, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                  const ns::Dictionary& options) {
    ControlBinding* holder = ControlBinding::of(box);
    // Asked before the bind below creates the record. Binding again over a standing binding thus
    // adds no second connection, which would write each click twice.
    if (!holder->infoForBinding(kValue))
        QObject::connect(box, &QCheckBox::clicked, holder, [holder, box](bool checked) {
            // A click on a partly checked box moves it to checked, so a mixed selection becomes
            // true everywhere. Leaving tristate keeps later clicks between on and off.
            box->setTristate(false);
            holder->write(kValue, ns::Value(checked));
        });
    holder->bind(kValue, object, keyPath, options, [box](const ns::Value& v) {
        if (v.isNilOrNull()) {
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
        } else {
            box->setTristate(false);
            box->setChecked(v.toBool());
        }
    });
}

void bindPopUpIndex(QComboBox* popup, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                    const ns::Dictionary& options) {
    ControlBinding* holder = ControlBinding::of(popup);
    if (!holder->infoForBinding(kSelectedIndex))
        QObject::connect(popup, &QComboBox::activated, holder,
                         [holder](int index) { holder->write(kSelectedIndex, ns::Value(index)); });
    holder->bind(kSelectedIndex, object, keyPath, options, [popup](const ns::Value& v) {
        popup->setCurrentIndex(v.isNumber() ? int(v.toInteger()) : -1);
    });
}

void bindPopUpValue(QComboBox* popup, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                    const ns::Dictionary& options) {
    ControlBinding* holder = ControlBinding::of(popup);
    if (!holder->infoForBinding(kSelectedValue))
        QObject::connect(popup, &QComboBox::activated, holder,
                         [holder, popup](int index) { holder->write(kSelectedValue, ns::Value(popup->itemText(index))); });
    holder->bind(kSelectedValue, object, keyPath, options, [popup](const ns::Value& v) {
        // A text that no item has gives -1 from findText, so the pop-up shows no selection, just
        // as for nil.
        popup->setCurrentIndex(v.isNilOrNull() ? -1 : popup->findText(v.toString()));
    });
}

void bindSlider(QSlider* slider, const std::shared_ptr<ns::Object>& object, const QString& keyPath, double scale,
                const ns::Dictionary& options) {
    ControlBinding* holder = ControlBinding::of(slider);
    if (!holder->infoForBinding(kValue))
        QObject::connect(slider, &QSlider::valueChanged, holder,
                         [holder, scale](int value) { holder->write(kValue, ns::Value(value * scale)); });
    holder->bind(kValue, object, keyPath, options, [slider, scale](const ns::Value& v) {
        // A value that is no number leaves the slider where it stands. The scale divides here, so
        // it must not be zero.
        if (v.isNumber())
            slider->setValue(int(std::lround(v.toDouble() / scale)));
    });
}

void bindTextField(PMTextField* field, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                   const ns::Dictionary& options) {
    ControlBinding* holder = ControlBinding::of(field);
    // Numbers are shown with up to 15 significant digits, which hides binary rounding: 0.1 + 0.2
    // reads as 0.3.
    auto show = [field](const ns::Value& v) {
        if (!field->hasFocus() || !field->isModified())
            field->setText(v.isNilOrNull() ? QString() : v.isNumber() ? QString::number(v.toDouble(), 'g', 15) : v.toString());
        field->setModified(false);
    };
    if (!holder->infoForBinding(kValue)) {
        QObject::connect(field, &QLineEdit::editingFinished, holder, [holder, field] {
            // Editing also finishes when the user merely tabs through. Without this test, passing
            // through an empty field of a mixed selection would write its empty text.
            if (!field->isModified())
                return;
            // Cleared before writing, so another editingFinished for the same text writes nothing.
            field->setModified(false);
            holder->write(kValue, ns::Value(field->text()));
        });
        new RevertOnEscape(field, [holder, field] {
            field->setModified(false);
            const ns::Value v = holder->boundValue(kValue);
            field->setText(v.isNilOrNull() ? QString() : v.toString());
        });
    }
    holder->bind(kValue, object, keyPath, options, show);
}

void bindColorWell(ZTGradientColorWell* well, const QString& binding, const std::shared_ptr<ns::Object>& object,
                   const QString& keyPath, const ns::Dictionary& options) {
    // Bound so already: the binding follows the key path by itself, and binding again would
    // read the value once more (through the proxy, from every selected layer).
    if (const ControlBinding* existing = ControlBinding::find(well))
        if (const auto info = existing->infoForBinding(binding);
            info && info->observedObject.lock() == object && info->keyPath == keyPath && info->options == options)
            return;
    // One way, model to well: a well edits nothing itself; its action writes the model.
    ControlBinding::of(well)->bind(binding, object, keyPath, options, [well](const ns::Value& v) {
        // Any other kind, nil included, leaves the well with the colour it last showed.
        if (v.kind() == ns::ValueKind::Color)
            well->setColor(v.toColor());
    });
}

} // namespace InspectorBinders
