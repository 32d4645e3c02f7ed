/*
 * Reads and writes small preferences through the given defaults object or the standard one.
 * Writing direction and the formatter's locale both come from one lookup of the system's first UI
 * language, so they agree.
 */
#include "foundation/UserDefaultsHelpers.h"

#include <QStringList>

namespace {
ns::UserDefaults& orStandard(ns::UserDefaults* defaults) {
    return defaults ? *defaults : *ns::UserDefaults::standardUserDefaults();
}

QLocale firstPreferredLocale() {
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QLocale::system() : QLocale(languages.front());
}
} // namespace

void saveDefaultBool(bool value, const QString& key, ns::UserDefaults* defaults) {
    ns::UserDefaults& d = orStandard(defaults);
    // Tests the stored object, not its boolean, because a missing key and a stored false would
    // look alike as booleans.
    if (d.objectForKey(key).isNil())
        d.setBool(value, key);
}

void rememberPropertyForKey(const QString& key, double value, ns::UserDefaults* defaults) {
    orStandard(defaults).setString(ns::Value(value).description(), key);
}

QString rememberedValueForKey(const QString& key, ns::UserDefaults* defaults) {
    return orStandard(defaults).stringForKey(key);
}

bool isDeviceLanguageLeftToRight() { return firstPreferredLocale().textDirection() == Qt::LeftToRight; }

ZTShareNumberFormatter& ZTShareNumberFormatter::sharedNumberFormater() {
    static ZTShareNumberFormatter formatter;
    return formatter;
}

void ZTShareNumberFormatter::updateFormatterLocaleForCurrentLanguage() { locale_ = firstPreferredLocale(); }

QString ZTShareNumberFormatter::localizedStringFromNumber(double value) const {
    // With a comma locale 1.5 becomes "1,5"; the C locale set initially keeps the point until the
    // locale is changed.
    QString text = stringFromNumber(value);
    return text.replace(u'.', locale_.decimalPoint());
}
