/*
 * Covers the small helpers around user defaults: seeding a key fills it in only when nothing is
 * stored yet, a remembered number comes back as text, and one shared formatter writes numbers in
 * its current locale.
 */
#include "foundation/UserDefaultsHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(UserDefaultsHelpers, FirstLaunchValuesNeverOverwrite) {
    ns::UserDefaults defaults;
    defaults.setBool(true, QStringLiteral("ZVAutosaveEnabled"));
    saveDefaultBool(false, QStringLiteral("ZVAutosaveEnabled"), &defaults);
    saveDefaultBool(false, QStringLiteral("ZVTimelineInOutSelect"), &defaults);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ZVAutosaveEnabled")));
    // A plain read of false would say little on its own; the presence check shows that the seed
    // was really stored.
    EXPECT_TRUE(defaults.hasPersistentValueForKey(QStringLiteral("ZVTimelineInOutSelect")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ZVTimelineInOutSelect")));
}

TEST(UserDefaultsHelpers, RememberedNumbersAsText) {
    ns::UserDefaults defaults;
    EXPECT_EQ(rememberedValueForKey(QStringLiteral("zoom"), &defaults), QString());
    rememberPropertyForKey(QStringLiteral("zoom"), 1.5, &defaults);
    EXPECT_EQ(rememberedValueForKey(QStringLiteral("zoom"), &defaults), QStringLiteral("1.5"));
}

TEST(UserDefaultsHelpers, SharedFormatterFollowsItsLocale) {
    ZTShareNumberFormatter& f = ZTShareNumberFormatter::sharedNumberFormater();
    EXPECT_EQ(&f, &ZTShareNumberFormatter::sharedNumberFormater());
    // The formatter is one shared object, so its locale is saved here and put back at the end, or
    // German commas would leak into later tests.
    const QLocale before = f.locale();
    f.setLocale(QLocale(QLocale::German));
    EXPECT_EQ(f.localizedStringFromNumber(2.5), QStringLiteral("2,5"));
    f.setLocale(before);
}

} // namespace
