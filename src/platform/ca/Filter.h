#pragma once
// A named filter of a layer's `filters` or `backgroundFilters` ("gaussianBlur" …). Its inputs
// are plain keys ("inputRadius", "inputAmount"), so key paths such as
// "backgroundFilters.<name>.inputRadius" read, set and animate them.
#include "platform/ns/Object.h"

namespace ca {

class Filter : public ns::Object {
    NS_DECLARE_CLASS(Filter)
public:
    Filter() = default;
    Filter(QString type, QString name) : type_(std::move(type)), name_(std::move(name)) {}
    static std::shared_ptr<Filter> filterWithType(const QString& type, const QString& name = {}) {
        return std::make_shared<Filter>(type, name.isEmpty() ? type : name);
    }

    QString type() const { return type_; }
    void setType(const QString& v) { setProperty(type_, v, QStringLiteral("type")); }
    QString name() const { return name_; }
    void setName(const QString& v) { setProperty(name_, v, QStringLiteral("name")); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool v) { setProperty(enabled_, v, QStringLiteral("enabled")); }
    const ns::Dictionary& inputs() const { return inputs_; }
    double inputDouble(const QString& key, double fallback = 0) const;

    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;
    std::shared_ptr<ns::Object> copy() const override;

private:
    QString type_;
    QString name_;
    bool enabled_ = true;
    ns::Dictionary inputs_;
};

} // namespace ca
