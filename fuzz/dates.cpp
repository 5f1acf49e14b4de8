// Server date-times, and the history's day labels made from them.

#include "core/format/iso_date.h"
#include "features/training/model/record_when.h"
#include "harness.h"

#include <QTimeZone>

using namespace vt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Whichever zone is passed in, a parsed result must come out valid and in UTC; text that does
    // not parse is fine.
    for (const auto zone : {Qt::UTC, Qt::LocalTime}) {
        const auto when = fmt::parseIsoDateTime(text, zone);
        if (when) fuzz::require(when->isValid() && when->timeSpec() == Qt::UTC, "a date-time that is not a UTC instant");
    }
    // Fixed, so the day count does not hang on the clock of the run. It is half an hour before
    // Berlin's clocks jump from 02:00 to 03:00.
    const QDateTime now(QDate(2026, 3, 29), QTime(1, 30), QTimeZone("Europe/Berlin"));
    for (const auto& status : {QStringLiteral("finished"), QStringLiteral("active")}) {
        // One text fills both date arguments. No count is accepted, but a negative one aborts,
        // even for a date after now.
        const auto days = recordDaysAgo(text, text, now, status);
        if (days) fuzz::require(*days >= 0, "a game played on a later day");
        (void)recordWhenLabel(text, std::nullopt, now, status);
    }
    return 0;
}
