#pragma once
// The binders of the inspector's controls: each ties one binding of a control (the platform's
// binding names: "value", "selectedIndex", "selectedValue", "color", "cgColor") to a key path
// of a controller ("selectedPathContainer.<key>"), so the control shows every value the key
// takes and writes what the user does back through the binding (reverse-transformed by the
// binding's value transformer). A nil value — a multiple selection whose layers differ — shows
// as the control's empty or mixed state and is never written back.
//
// A control cannot be an observable model object itself; its ControlBinding (a child object
// of the control, gone with it) holds the binding records.
#include "platform/ns/Object.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class BindingReceiver;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QSlider;
class QWidget;
class PMTextField;
class ZTGradientColorWell;

class ControlBinding : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const ns::Value&)>;

    // The control's binding holder, made on first use.
    static ControlBinding* of(QWidget* control);
    static ControlBinding* find(const QWidget* control);
    ~ControlBinding() override;

    // Binding a name again replaces its earlier binding.
    void bind(const QString& binding, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
              const ns::Dictionary& options, Show show);
    void unbind(const QString& binding);
    std::optional<ns::BindingInfo> infoForBinding(const QString& binding) const;
    // The bound value as the control shows it (transformed); nil without a binding.
    ns::Value boundValue(const QString& binding) const;
    // Writes through the binding; nothing while the control is being shown a value.
    void write(const QString& binding, const ns::Value& value);
    bool isShowing() const { return showing_ > 0; }

private:
    explicit ControlBinding(QWidget* control);

    std::shared_ptr<BindingReceiver> receiver_;
    std::map<QString, Show> shows_;
    int showing_ = 0;
};

namespace InspectorBinders {

inline const QString kValue = QStringLiteral("value");
inline const QString kSelectedIndex = QStringLiteral("selectedIndex");
inline const QString kSelectedValue = QStringLiteral("selectedValue");
inline const QString kColor = QStringLiteral("color");
inline const QString kCGColor = QStringLiteral("cgColor");

// A check box's "value": checked for YES; a mixed value shows partly checked.
void bindCheckBox(QCheckBox* box, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                  const ns::Dictionary& options = {});
// A pop-up's "selectedIndex" (no item for a mixed value) or "selectedValue" (its title).
void bindPopUpIndex(QComboBox* popup, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                    const ns::Dictionary& options = {});
void bindPopUpValue(QComboBox* popup, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                    const ns::Dictionary& options = {});
// A slider's "value"; its integer steps are `scale` units of the bound number.
void bindSlider(QSlider* slider, const std::shared_ptr<ns::Object>& object, const QString& keyPath, double scale = 1,
                const ns::Dictionary& options = {});
// A text field's "value" as text: shown as it changes, written when editing ends (Return or
// leaving the field); Escape puts the bound value back.
void bindTextField(PMTextField* field, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                   const ns::Dictionary& options = {});
// A well's "color" or "cgColor": shown by the well, written when the panel feeds the well.
void bindColorWell(ZTGradientColorWell* well, const QString& binding, const std::shared_ptr<ns::Object>& object,
                   const QString& keyPath, const ns::Dictionary& options = {});

} // namespace InspectorBinders
