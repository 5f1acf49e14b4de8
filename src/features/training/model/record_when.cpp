/*
 * Turns a game's stored timestamps into a day count and a short label. stampOf picks the start or
 * end text, parses it and moves it to the zone of now; only then are calendar dates compared,
 * since the same instant can fall on different dates in different zones. recordWhenLabel relies on
 * recordDaysAgo to reject unreadable and future moments before it formats anything.
 */
#include "features/training/model/record_when.h"

#include "core/format/iso_date.h"
#include "features/training/model/wire_words.h"

#include <QTimeZone>


namespace vt {

namespace {

std::optional<QDateTime> parseStamp(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return fmt::parseIsoDateTime(text, Qt::UTC);
}

// The instant seen on the same clock as `now`.
QDateTime inZoneOf(const QDateTime& utc, const QDateTime& now) {
    switch (now.timeSpec()) {
    case Qt::LocalTime: return utc.toLocalTime();
    case Qt::UTC: return utc.toUTC();
    default: return utc.toTimeZone(now.timeZone());
    }
}

std::optional<QDateTime> stampOf(const QString& createdAt, const std::optional<QString>& finishedAt,
                                 const QDateTime& now, const QString& status) {
    // A status read as active wins even if an end time is present.
    const bool useCreated = gameStatusOf(status) == GameStatus::active || !finishedAt;
    const QString& chosen = useCreated ? createdAt : *finishedAt;
    auto parsed = parseStamp(chosen);
    // An unreadable end time falls back to the start; when the start was already chosen, a second
    // try would be pointless.
    if (!parsed && !useCreated) parsed = parseStamp(createdAt);
    if (!parsed) return std::nullopt;
    return inZoneOf(*parsed, now);
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }


}  // namespace

std::optional<int> recordDaysAgo(const QString& createdAt, const std::optional<QString>& finishedAt,
                                 const QDateTime& now, const QString& status) {
    const auto stamp = stampOf(createdAt, finishedAt, now, status);
    if (!stamp) return std::nullopt;
    // Calendar dates, not 24-hour spans: local midnights can be 23 or 25 hours apart.
    const qint64 days = stamp->date().daysTo(now.date());
    // Only a later date is refused. A moment later today still gives 0 days.
    if (days < 0) return std::nullopt;
    return static_cast<int>(days);
}

std::optional<QString> recordWhenLabel(const QString& createdAt, const std::optional<QString>& finishedAt,
                                       const QDateTime& now, const QString& status) {
    const auto days = recordDaysAgo(createdAt, finishedAt, now, status);
    if (!days) return std::nullopt;
    // Same inputs as the call above, so the label shows the very moment the days were counted
    // from.
    const auto stamp = stampOf(createdAt, finishedAt, now, status);
    if (!stamp) return std::nullopt;
    const QTime t = stamp->time();
    const QString hm = twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute());
    if (*days == 0) return QStringLiteral("今天 ") + hm;
    if (*days == 1) return QStringLiteral("昨天 ") + hm;
    const QDate d = stamp->date();
    // Reached only from two days back on, so on 1 January the day before still reads as yesterday,
    // while 30 December gets its year. Month and day are not padded: 3-5.
    if (d.year() == now.date().year()) return QStringLiteral("%1-%2").arg(d.month()).arg(d.day());
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

}  // namespace vt
