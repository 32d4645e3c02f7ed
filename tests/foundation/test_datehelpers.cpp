/*
 * Checks calendar differences and pattern-based text for dates, and the routing of warnings
 * through a replaceable presenter. Dates are built in local time because day boundaries depend on
 * it. The presenter is shared state, so the test that swaps it puts the earlier one back.
 */
#include "foundation/DateHelpers.h"
#include "foundation/WarningAlert.h"

#include <gtest/gtest.h>

namespace {

ns::Date local(int y, int m, int d, int h, int min) {
    return dateFromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime));
}

TEST(DateHelpers, DayAndHourDifferencesUseStartsOfDay) {
    // Just one hour apart, but midnight lies between them, so the difference is a full day. The
    // sign follows the first argument.
    EXPECT_EQ(daysSinceDate(local(2024, 1, 16, 0, 30), local(2024, 1, 15, 23, 30)), 1);
    EXPECT_EQ(daysSinceDate(local(2024, 1, 15, 23, 30), local(2024, 1, 16, 0, 30)), -1);
    // Hours are also measured between starts of day: 22 hours within one day give 0, while two
    // hours across midnight give 24.
    EXPECT_EQ(hoursSinceDate(local(2024, 1, 15, 23, 0), local(2024, 1, 15, 1, 0)), 0);
    EXPECT_EQ(hoursSinceDate(local(2024, 1, 16, 1, 0), local(2024, 1, 15, 23, 0)), 24);
}

TEST(DateHelpers, TextWithUnicodePatterns) {
    const auto date = dateFromString(QStringLiteral("2024-03-05 14:07:09"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(date);
    EXPECT_EQ(stringFromDate(*date, QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2024-03-05 14:07:09"));
    // 14:07 becomes 2:07 PM with the 12-hour pattern, and the single d and h print no leading
    // zero.
    EXPECT_EQ(stringFromDate(*date, QStringLiteral("EEE d MMM, h:mm a")), QStringLiteral("Tue 5 Mar, 2:07 PM"));
    EXPECT_EQ(dateFromString(QStringLiteral("not a date"), QStringLiteral("yyyy-MM-dd")), std::nullopt);
    EXPECT_EQ(dateFromString(QString(), QStringLiteral("yyyy")), std::nullopt);
    // The half second must survive the trip through QDateTime, which keeps milliseconds.
    EXPECT_EQ(dateFromDateTime(dateTimeFromDate(ns::Date{12.5})).secondsSinceReferenceDate, 12.5);
}

// Stores each warning as "message|information" so that a test can compare what would have been
// shown.
struct RecordingPresenter : AlertPresenter {
    void showWarning(const QString& m, const QString& i) override { shown.append(m + u'|' + i); }
    QStringList shown;
};

TEST(WarningAlert, GoesThroughTheInstalledPresenter) {
    auto recorder = std::make_shared<RecordingPresenter>();
    // The setter answers the presenter it replaces, which is needed to restore it below.
    auto previous = setAlertPresenter(recorder);
    showWarningText(QStringLiteral("No object(s) to export."));
    setAlertPresenter(previous);
    // The text passed in arrives as the information part, with "Warning" supplied as the message.
    EXPECT_EQ(recorder->shown, QStringList{QStringLiteral("Warning|No object(s) to export.")});
    showWarningText(QStringLiteral("logged only")); // the logging default never blocks
}

} // namespace
