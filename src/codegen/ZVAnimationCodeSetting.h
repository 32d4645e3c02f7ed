#pragma once
// ZVAnimationCodeSetting: the code options of one named animation, kept as the animation's
// external object and archived with it. They decide which optional parameters the animation's
// generated add method takes (reversed play, total duration, end time) and whether it resets
// the layers first. The code window edits them as a table bound to `properties`.
//
// Options are addressed by code: 1 reverseAnimation, 2 progressAnimation, 3 animationDuration,
// 4 completionBlock, 5 beginTime, 6 endTime, 7 resetLayerProperties; only the available
// ones (1, 3, 6, 7) have a record, so 2, 4 and 5 always read NO.
#include "platform/ns/Object.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ns {
class NotificationCenter;
}

// One row of the option table: its title, the user's choice and whether it is greyed out.
class ZVAnimationCodeOption : public ns::Object {
    NS_DECLARE_CLASS(ZVAnimationCodeOption)
public:
    ZVAnimationCodeOption() = default;
    ZVAnimationCodeOption(const QString& title, bool enabled, bool cannotSelect)
        : title_(title), enabled_(enabled), cannotSelect_(cannotSelect) {}

    const QString& title() const { return title_; }
    void setTitle(const QString& v) { setProperty(title_, v, QStringLiteral("title")); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool v) { setProperty(enabled_, v, QStringLiteral("enabled")); }
    bool cannotSelect() const { return cannotSelect_; }
    void setCannotSelect(bool v) { setProperty(cannotSelect_, v, QStringLiteral("cannotSelect")); }

    // {"title", "enabled", "cannotSelect"}.
    ns::Dictionary dictionary() const;

private:
    QString title_;
    bool enabled_ = false;
    bool cannotSelect_ = false;
};

class ZVAnimationCodeSetting : public ns::Object {
    NS_DECLARE_CLASS(ZVAnimationCodeSetting)
public:
    static inline const QString kArchiveKey = QStringLiteral("ZVAnimationProperties");

    // Changes of a record's title or choice are posted as "ZVAnimationSettingValueChangedNotf"
    // on `center` (the default centre when null).
    explicit ZVAnimationCodeSetting(ns::NotificationCenter* center = nullptr);
    ~ZVAnimationCodeSetting() override;

    static const QStringList& allBooleanProperties();
    static const QStringList& removeProps();
    static QStringList availableProperties();
    // The variable title of an option code (the name of its parameter in generated code);
    // empty for 7 and codes outside 1 to 6.
    static QString varTitlesForProperty(int code);

    // The option list, built with the defaults on first read.
    const std::vector<std::shared_ptr<ZVAnimationCodeOption>>& properties();
    void setProperties(std::vector<std::shared_ptr<ZVAnimationCodeOption>> records);

    // enabled AND NOT cannotSelect of the record with the code's title; NO without one.
    bool propertyValue(int code);
    void setPropertyValue(int code, bool enabled);
    void setCannotSelect(bool cannotSelect, const QString& title);

    // Each NO while the animation never ends.
    bool reverseAnimation() { return guarded(1); }
    bool progressAnimation() { return guarded(2); }
    bool animationDuration() { return guarded(3); }
    bool completionBlock() { return guarded(4); }
    bool beginTime() { return guarded(5); }
    bool endTime() { return guarded(6); }
    bool resetLayerProperties() { return propertyValue(7); }
    void setReverseAnimation(bool v) { setPropertyValue(1, v); }
    void setProgressAnimation(bool v) { setPropertyValue(2, v); }
    void setAnimationDuration(bool v) { setPropertyValue(3, v); }
    void setCompletionBlock(bool v) { setPropertyValue(4, v); }
    void setBeginTime(bool v) { setPropertyValue(5, v); }
    void setEndTime(bool v) { setPropertyValue(6, v); }
    void setResetLayerProperties(bool v) { setPropertyValue(7, v); }

    double tempAnimationDuration() const { return tempAnimationDuration_; }
    void setTempAnimationDuration(double v) { tempAnimationDuration_ = v; }

    // A copy through the archive.
    std::shared_ptr<ns::Object> copy() const override;
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    // Stored order and choices survive; unknown, repeated and removed titles are dropped,
    // options added since are appended disabled, and nothing comes back greyed.
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    bool guarded(int code);
    void observeRecords();
    void recordDidChange();

    ns::NotificationCenter* center_;
    double tempAnimationDuration_ = 0;
    bool built_ = false;
    std::vector<std::shared_ptr<ZVAnimationCodeOption>> properties_;
    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
};
