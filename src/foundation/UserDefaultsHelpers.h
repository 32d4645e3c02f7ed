#pragma once
// User-defaults helpers: first-launch values that never overwrite the user's, remembered
// numbers under explicit keys, the shared number formatter that follows the user's language,
// and the writing direction of that language.
#include "platform/ns/NumberFormatter.h"
#include "platform/ns/UserDefaults.h"

#include <QLocale>
#include <QString>

#include <memory>

// Stores the boolean only when the defaults answer no value for the key (an existing value,
// also one the user set, stays). The standard defaults when none are given.
void saveDefaultBool(bool value, const QString& key, ns::UserDefaults* defaults = nullptr);

// A number remembered as its text form under the key, and read back as text (empty when
// nothing is stored).
void rememberPropertyForKey(const QString& key, double value, ns::UserDefaults* defaults = nullptr);
QString rememberedValueForKey(const QString& key, ns::UserDefaults* defaults = nullptr);

// Whether the user's first preferred language is written left to right.
bool isDeviceLanguageLeftToRight();

// The process's one number formatter for numbers shown to the user, in the locale of the
// user's first preferred language.
class ZTShareNumberFormatter : public ns::NumberFormatter {
public:
    // Made once on first use (safe if two threads ask at once).
    static ZTShareNumberFormatter& sharedNumberFormater();

    const QLocale& locale() const { return locale_; }
    void setLocale(const QLocale& locale) { locale_ = locale; }
    void updateFormatterLocaleForCurrentLanguage();
    // The formatter's text with the locale's decimal separator.
    QString localizedStringFromNumber(double value) const;

private:
    QLocale locale_ = QLocale::c();
};
