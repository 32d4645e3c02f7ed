#pragma once
// Dates to and from text with a format pattern, and calendar-day and hour differences in the
// user's calendar and time zone.
#include "platform/ns/Value.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

QDateTime dateTimeFromDate(ns::Date date);
ns::Date dateFromDateTime(const QDateTime& dateTime);

// Unicode date patterns as the platform's date formatter reads them ("yyyy-MM-dd HH:mm:ss",
// "EEE, d MMM", "h:mm a", "SSS"), in the POSIX locale. nullopt when the text does not match.
std::optional<ns::Date> dateFromString(const QString& text, const QString& format);
QString stringFromDate(ns::Date date, const QString& format);

// Calendar days from the start of the other date's day to the start of the receiver's day.
std::int64_t daysSinceDate(ns::Date date, ns::Date other);
// Hours between the same two starts of day (23 or 25 across a clock change).
std::int64_t hoursSinceDate(ns::Date date, ns::Date other);
