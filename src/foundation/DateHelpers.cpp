/*
 * Converts between ns::Date, which counts seconds from the start of 2001 in UTC, and QDateTime,
 * and builds text and calendar arithmetic on that. Both text functions translate the pattern with
 * qtFormatFor and use the C locale, so month and weekday names do not follow the user's language.
 * Text and day boundaries are in local time, while the stored value stays an absolute instant.
 */
#include "foundation/DateHelpers.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace {

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

// Unicode pattern letters to Qt's: runs of E (weekday), a (AM/PM) and S (fraction) differ;
// y, M, d, H, h, m, s and quoted text read the same.
QString qtFormatFor(const QString& pattern) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            // Quoted text is copied with its quotes so its letters are not translated; an unclosed
            // quote takes the rest of the pattern.
            const qsizetype stop = end < 0 ? pattern.size() : end + 1;
            out += pattern.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == u'E')
            out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        else if (c == u'a')
            out += QStringLiteral("AP");
        else if (c == u'S')
            out += QStringLiteral("zzz");
        else
            out += pattern.mid(i, run);
        i += run;
    }
    return out;
}

QDateTime startOfDay(ns::Date date) { return dateTimeFromDate(date).toLocalTime().date().startOfDay(); }

} // namespace

QDateTime dateTimeFromDate(ns::Date date) {
    // Rounds to the nearest millisecond: 1.2346 s becomes 1235 ms.
    const double ms = std::round(date.secondsSinceReferenceDate * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateUnixSeconds * 1000 + qint64(ms), Qt::UTC);
}

ns::Date dateFromDateTime(const QDateTime& dateTime) {
    return ns::Date{double(dateTime.toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000) / 1000.0};
}

std::optional<ns::Date> dateFromString(const QString& text, const QString& format) {
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QLocale::c().toDateTime(text, qtFormatFor(format));
    if (!parsed.isValid())
        return std::nullopt;
    return dateFromDateTime(parsed);
}

QString stringFromDate(ns::Date date, const QString& format) {
    return QLocale::c().toString(dateTimeFromDate(date).toLocalTime(), qtFormatFor(format));
}

std::int64_t daysSinceDate(ns::Date date, ns::Date other) {
    // Positive when date is the later one. From 23:30 to 00:30 the next day counts as 1, because
    // only the calendar dates matter.
    return startOfDay(other).date().daysTo(startOfDay(date).date());
}

std::int64_t hoursSinceDate(ns::Date date, ns::Date other) {
    return startOfDay(other).secsTo(startOfDay(date)) / 3600;
}
