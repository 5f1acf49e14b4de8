#pragma once
// ISO-8601 date-times from the server.

#include <QDateTime>
#include <QStringView>

#include <optional>

namespace vt::fmt {

// Reads "YYYY-MM-DD", optionally followed by "T" (or "t", or a blank) and "hh:mm",
// ":ss" and a fraction (kept to the millisecond), and by a zone "Z", "z", "±hh",
// "±hh:mm" or "±hhmm". The instant comes back in UTC. A text without a zone is taken
// in `noZone` (UTC unless a caller asks for local time); a date alone is midnight there.
// Anything else, or a date or time that does not exist, gives no value.
std::optional<QDateTime> parseIsoDateTime(QStringView text, Qt::TimeSpec noZone = Qt::UTC);

// A server time as "YYYY-MM-DD hh:mm UTC". A date-time that can be read is converted to
// UTC first (one without a zone already is UTC); other text keeps its first "T" as a
// blank and its first 16 characters.
QString savedAtLabel(const QString& at);

}  // namespace vt::fmt
