#pragma once
// When a game in the history was played: whole calendar days ago and a short label.

#include <QDateTime>
#include <QString>

#include <optional>

namespace vt {

// The game's moment is finishedAt, or createdAt for a running game or one without an end;
// a text without a zone is UTC. "Local time" is the time zone of `now`, so callers pass
// QDateTime::currentDateTime() and tests any zone they like.
//
// Days are counted between calendar dates, so a day that daylight saving shortens to 23
// hours still counts as one. None when no moment can be read or it lies on a later day.
std::optional<int> recordDaysAgo(const QString& createdAt, const std::optional<QString>& finishedAt,
                                 const QDateTime& now, const QString& status);

// "今天 HH:MM", "昨天 HH:MM", "M-D" in the year of now, else "Y-M-D".
std::optional<QString> recordWhenLabel(const QString& createdAt, const std::optional<QString>& finishedAt,
                                       const QDateTime& now, const QString& status);

}  // namespace vt
