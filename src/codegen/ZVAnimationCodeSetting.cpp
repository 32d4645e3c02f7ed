/*
 * Keeps the option records of one animation and reports changes to them. The list is built on
 * first read, replaced by a setter or restored from an archive, and each of these ends in
 * observeRecords, which ties the current records to the notification. Reads by code go from the
 * code to a title and from the title to a record, so a code whose title has no record reads as
 * off. An infinite duration masks the options read through guarded without altering the stored
 * choices.
 */
#include "codegen/ZVAnimationCodeSetting.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"

#include <cmath>

namespace {

// Indexed by option code minus one, so the order is fixed by the codes used in the header;
// inserting a title would shift those after it.
const char* const kOptionTitles[] = {"reverseAnimation", "progressAnimation", "animationDuration",
                                     "completionBlock",  "beginTime",         "endTime",
                                     "resetLayerProperties"};
// The same index as kOptionTitles but other words for codes 2 and 3: "progress" and
// "totalDuration". Code 7 has no entry, hence the smaller limit in varTitlesForProperty.
const char* const kVarTitles[] = {"reverseAnimation", "progress", "totalDuration", "completionBlock", "beginTime",
                                  "endTime"};

QString optionTitle(int code) {
    return code >= 1 && code <= 7 ? QString::fromLatin1(kOptionTitles[code - 1]) : QString();
}

} // namespace

NS_DEFINE_CLASS(ZVAnimationCodeOption, ns::Object) {
    // Archived as plain dictionaries inside the setting, never on its own.
    cls.abstract();
    cls.property("title", &ZVAnimationCodeOption::title, &ZVAnimationCodeOption::setTitle);
    cls.property("enabled", &ZVAnimationCodeOption::enabled, &ZVAnimationCodeOption::setEnabled);
    cls.property("cannotSelect", &ZVAnimationCodeOption::cannotSelect, &ZVAnimationCodeOption::setCannotSelect);
}

ns::Dictionary ZVAnimationCodeOption::dictionary() const {
    return {{QStringLiteral("title"), title_},
            {QStringLiteral("enabled"), enabled_},
            {QStringLiteral("cannotSelect"), cannotSelect_}};
}

NS_DEFINE_CLASS(ZVAnimationCodeSetting, ns::Object) {}

ZVAnimationCodeSetting::ZVAnimationCodeSetting(ns::NotificationCenter* center)
    : center_(center ? center : &ns::NotificationCenter::defaultCenter()) {}

ZVAnimationCodeSetting::~ZVAnimationCodeSetting() = default;

const QStringList& ZVAnimationCodeSetting::allBooleanProperties() {
    static const QStringList list = {"reverseAnimation", "animationDuration", "beginTime", "endTime",
                                     "resetLayerProperties"};
    return list;
}

const QStringList& ZVAnimationCodeSetting::removeProps() {
    static const QStringList list = {"beginTime"};
    return list;
}

// Filters the full list in its own order, giving reverseAnimation, animationDuration, endTime and
// resetLayerProperties. This is also the row order of a new setting.
QStringList ZVAnimationCodeSetting::availableProperties() {
    QStringList list;
    for (const QString& t : allBooleanProperties())
        if (!removeProps().contains(t))
            list.append(t);
    return list;
}

QString ZVAnimationCodeSetting::varTitlesForProperty(int code) {
    return code >= 1 && code <= 6 ? QString::fromLatin1(kVarTitles[code - 1]) : QString();
}

const std::vector<std::shared_ptr<ZVAnimationCodeOption>>& ZVAnimationCodeSetting::properties() {
    // A flag and not a test for an empty list: a list deliberately set to empty must stay empty
    // instead of being refilled with the defaults.
    if (!built_) {
        built_ = true;
        for (const QString& t : availableProperties())
            properties_.push_back(std::make_shared<ZVAnimationCodeOption>(t, false, false));
        observeRecords();
    }
    return properties_;
}

void ZVAnimationCodeSetting::setProperties(std::vector<std::shared_ptr<ZVAnimationCodeOption>> records) {
    built_ = true;
    properties_ = std::move(records);
    observeRecords();
}

void ZVAnimationCodeSetting::observeRecords() {
    // Earlier observations go first, so that a record kept in the new list is not observed twice.
    observations_.clear();
    // Title and choice changes regenerate the code; greying out (set before every run) does not,
    // and neither does a set that leaves the value as it was (every set is announced).
    for (const auto& record : properties_)
        for (const QString& key : {QStringLiteral("title"), QStringLiteral("enabled")})
            observations_.push_back(record->observe(key, ns::ObservingOptionOld | ns::ObservingOptionNew,
                                                    [this](const QString&, ns::Object*, const ns::Change& change) {
                                                        if (!change.oldValue.isEqual(change.newValue))
                                                            recordDidChange();
                                                    }));
}

void ZVAnimationCodeSetting::recordDidChange() {
    // The canvas of the main window is the one whose generator answers (others ignore it).
    ns::Dictionary info;
    info[QStringLiteral("UUID")] = PMGlobalHelper::sharedInstance().mainPathViewUUID();
    center_->postNotificationName(QStringLiteral("ZVAnimationSettingValueChangedNotf"), {}, info);
}

bool ZVAnimationCodeSetting::propertyValue(int code) {
    const QString title = optionTitle(code);
    if (title.isEmpty())
        return false;
    // Going through properties() builds the defaults if needed, so a read works before anything
    // was set.
    for (const auto& record : properties())
        if (record->title() == title)
            return record->enabled() && !record->cannotSelect();
    return false;
}

void ZVAnimationCodeSetting::setPropertyValue(int code, bool enabled) {
    const QString title = optionTitle(code);
    if (title.isEmpty())
        return;
    // A code without a record changes nothing. A real change goes through the record's setter and
    // so reaches recordDidChange.
    for (const auto& record : properties())
        if (record->title() == title)
            record->setEnabled(enabled);
}

void ZVAnimationCodeSetting::setCannotSelect(bool cannotSelect, const QString& title) {
    for (const auto& record : properties())
        if (record->title() == title)
            record->setCannotSelect(cannotSelect);
}

bool ZVAnimationCodeSetting::guarded(int code) {
    // Only positive infinity counts as never ending, the value ZVCodeGenerator's
    // setupAnimationSettings puts here. The reset option bypasses this check and stays readable.
    if (std::isinf(tempAnimationDuration_) && tempAnimationDuration_ > 0)
        return false;
    return propertyValue(code);
}

std::shared_ptr<ns::Object> ZVAnimationCodeSetting::copy() const {
    // shared_from_this needs this object to be owned by a shared_ptr already. The archive holds
    // the records alone, so the temporary duration does not travel with the copy.
    auto self = std::const_pointer_cast<ns::Object>(shared_from_this());
    return ns::KeyedArchiver::copyThroughArchive(self);
}

void ZVAnimationCodeSetting::encodeWithCoder(ns::KeyedArchiver& coder) const {
    // The cast is needed because properties() may still have to build the list; a setting that was
    // never read is thus archived with its defaults.
    auto* self = const_cast<ZVAnimationCodeSetting*>(this);
    ns::Array records;
    for (const auto& record : self->properties())
        records.push_back(record->dictionary());
    coder.encodeObject(records, kArchiveKey);
}

bool ZVAnimationCodeSetting::initWithCoder(ns::KeyedUnarchiver& coder) {
    QStringList remaining = availableProperties();
    std::vector<std::shared_ptr<ZVAnimationCodeOption>> records;
    const ns::Value stored = coder.decodeObject(kArchiveKey);
    if (stored.kind() == ns::ValueKind::Array) {
        for (const ns::Value& element : stored.toArray()) {
            if (element.kind() != ns::ValueKind::Dictionary)
                continue;
            const ns::Dictionary d = element.toDictionary();
            const auto title = d.find(QStringLiteral("title"));
            if (title == d.end() || title->second.kind() != ns::ValueKind::String)
                continue;
            const QString t = title->second.toString();
            // The list of titles still to come is both filter and duplicate check. From a stored
            // endTime (on), beginTime, endTime (off), the first endTime is kept on; beginTime is
            // not in the list and the second endTime no longer is. The other three titles follow,
            // disabled.
            if (!remaining.removeOne(t))
                continue;
            const auto enabled = d.find(QStringLiteral("enabled"));
            // A missing "enabled" entry counts as off, and greying is reset whatever was stored.
            records.push_back(std::make_shared<ZVAnimationCodeOption>(
                t, enabled != d.end() && enabled->second.toBool(), false));
        }
    }
    for (const QString& t : remaining)
        records.push_back(std::make_shared<ZVAnimationCodeOption>(t, false, false));
    built_ = true;
    properties_ = std::move(records);
    observeRecords();
    return true;
}
