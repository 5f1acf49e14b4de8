/*
 * Reads saved back-test runs strictly: a bad required field throws an exception that carries a
 * message and the field's name, while optional labels and the trade count are simply left unset. A
 * page and a detail both rely on the summary reader for the fields they share. The detail keeps
 * the report as raw JSON and builds the typed report on request, and a last helper words the saved
 * time for display.
 */
#include "features/backtest/model/saved_runs.h"

#include "core/format/iso_date.h"

#include <QRegularExpression>

#include <climits>

namespace vt {

namespace {

const QRegularExpression& lowerHex32Pattern() {
    static const QRegularExpression rx(QStringLiteral("^[0-9a-f]{32}$"));
    return rx;
}

const QRegularExpression& uuidPattern() {
    static const QRegularExpression rx(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return rx;
}

// The groups are read by number later: 1 to 6 are year to second, 7 the fraction, 8 the zone.
// Adding a capturing group would shift them. Seconds are optional, the zone is not.
const QRegularExpression& isoInstantPattern() {
    static const QRegularExpression rx(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(\.\d+)?)?([Zz]|[+-]\d{2}:?\d{2})$)"));
    return rx;
}

// $ also matches before a final line break; the patterns are meant for the whole text.
bool matchesWhole(const QRegularExpression& rx, const QString& s) {
    if (s.endsWith(QLatin1Char('\n'))) return false;
    return rx.match(s).hasMatch();
}

[[noreturn]] void refuse(const QString& message, const QString& field) { throw SavedRunParseException(message, field); }

const json::Json& member(const json::Json& j, const char* key) {
    static const json::Json null;
    const auto it = j.find(key);
    return it == j.end() ? null : *it;
}

// None for a non-string or a blank text; otherwise the text is kept with its outer spaces.
std::optional<QString> label(const json::Json& v) {
    if (!v.is_string()) return std::nullopt;
    QString s = QString::fromStdString(v.get_ref<const std::string&>());
    if (s.trimmed().isEmpty()) return std::nullopt;
    return s;
}

QString requiredLabel(const json::Json& j, const char* key) {
    const auto v = label(member(j, key));
    if (!v) refuse(QStringLiteral("%1 必须是非空字符串").arg(QLatin1String(key)), QLatin1String(key));
    return *v;
}

// month must be 1 to 12, as it indexes the table. Century years are leap only when divisible by
// 400: February has 28 days in 1900 and 29 in 2000.
int daysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Returns the text as received, not converted to UTC; offsets other than zero are accepted. Shape,
// calendar ranges and offset are checked in turn, and the parsed instant is then compared with the
// written digits.
QString requiredUtcInstant(const json::Json& j) {
    const QString field = QStringLiteral("saved_at_utc");
    const QString text = requiredLabel(j, "saved_at_utc");
    const QString notZoned = QStringLiteral("saved_at_utc 必须是带时区的 UTC ISO8601");
    const QString notReal = QStringLiteral("saved_at_utc 不是存在的日历时刻");
    if (text.endsWith(QLatin1Char('\n'))) refuse(notZoned, field);
    const auto m = isoInstantPattern().match(text);
    if (!m.hasMatch()) refuse(notZoned, field);
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // The month is tested before the day, since the short-circuit keeps daysInMonth from indexing
    // outside its table. A second of 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        refuse(notReal, field);
    const QString zone = m.captured(8);
    int offsetMinutes = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        QString digits = zone.mid(1);
        // Both written forms reduce to four digits: "+05:30" and "+0530" become "0530", so 5 hours
        // and 30 minutes give 330.
        digits.remove(QLatin1Char(':'));
        const int oh = digits.left(2).toInt(), om = digits.mid(2, 2).toInt();
        if (oh > 23 || om > 59) refuse(QStringLiteral("saved_at_utc 的时区偏移不合法"), field);
        offsetMinutes = (zone.startsWith(QLatin1Char('+')) ? 1 : -1) * (oh * 60 + om);
    }
    const auto instant = fmt::parseIsoDateTime(text);
    if (!instant) refuse(notZoned, field);
    // Adding the offset back must reproduce the written clock time: 08:30+08:00 parses to 00:30
    // UTC, and 480 minutes later is 08:30 again. A parser that shifted or rolled over a field
    // would be caught by the comparison below.
    const QDateTime local = instant->toUTC().addSecs(qint64(offsetMinutes) * 60);
    const QDate d = local.date();
    const QTime t = local.time();
    if (d.year() != year || d.month() != month || d.day() != day || t.hour() != hour || t.minute() != minute ||
        t.second() != second)
        refuse(notReal, field);
    return text;
}

// Only a JSON integer counts: 20.0 is refused.
int boundedInt(const json::Json& j, const char* key, int lo, int hi) {
    const json::Json& v = member(j, key);
    const QString field = QLatin1String(key);
    if (!v.is_number_integer()) refuse(QStringLiteral("%1 必须是整数").arg(field), field);
    long long value = 0;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // Clamped so that a huge unsigned value fails the range test instead of turning negative
        // in the conversion.
        value = u > std::uint64_t(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    } else {
        value = v.get<std::int64_t>();
    }
    if (value < lo || value > hi) refuse(QStringLiteral("%1 超出范围 %2..%3").arg(field).arg(lo).arg(hi), field);
    return static_cast<int>(value);
}

}  // namespace

bool isLowerHex32(const QString& s) { return matchesWhole(lowerHex32Pattern(), s); }

bool isCanonicalUuid(const QString& s) { return matchesWhole(uuidPattern(), s); }

// The base is initialised before the members, so the text is composed while message and field
// still hold their values; the moves come afterwards.
SavedRunParseException::SavedRunParseException(QString message, QString field)
    : FormatError(QStringLiteral("SavedRunParseException(%1): %2").arg(field, message).toStdString()),
      message_(std::move(message)),
      field_(std::move(field)) {}

SavedBacktestRunSummary SavedBacktestRunSummary::fromJson(const json::Json& j) {
    SavedBacktestRunSummary s;
    s.id = requiredLabel(j, "id");
    if (!isCanonicalUuid(s.id)) refuse(QStringLiteral("id 必须是小写规范 UUID"), QStringLiteral("id"));
    // The job id is required and checked but not stored in the summary.
    if (!isLowerHex32(requiredLabel(j, "source_job_id")))
        refuse(QStringLiteral("source_job_id 必须是 32 位小写 hex"), QStringLiteral("source_job_id"));
    s.savedAtUtc = requiredUtcInstant(j);
    s.entryPattern = label(member(j, "entry_pattern"));
    s.entryName = label(member(j, "entry_name"));
    s.market = label(member(j, "market"));
    const json::Json& count = member(j, "trade_count");
    // Lenient, unlike the ids: a missing, negative, fractional or too large count leaves
    // tradeCount at its default without refusing the run. Both tests compare in 64 bits before
    // narrowing to int.
    if (count.is_number_unsigned() && count.get<std::uint64_t>() <= std::uint64_t(INT_MAX))
        s.tradeCount = int(count.get<std::uint64_t>());
    else if (count.is_number_integer() && count.get<std::int64_t>() >= 0 && count.get<std::int64_t>() <= INT_MAX)
        s.tradeCount = int(count.get<std::int64_t>());
    s.requestedStart = label(member(j, "requested_start"));
    s.requestedEnd = label(member(j, "requested_end"));
    return s;
}

BacktestReport SavedBacktestRunDetail::toReport() const {
    static const json::Json empty = json::Json::object();
    // Without a stored report an empty object is parsed in its place. The typed report is rebuilt
    // on each call.
    return BacktestReport::fromJson(json::Obj(report ? *report : empty, "report"));
}

SavedBacktestRunDetail SavedBacktestRunDetail::fromJson(const json::Json& j) {
    const json::Json& report = member(j, "report");
    if (!report.is_object()) refuse(QStringLiteral("report 必须是一个 JSON 对象"), QStringLiteral("report"));
    // Checked before the summary, so a broken report is the error raised even when the id is bad
    // as well.
    for (const char* key : {"overall", "scope", "curve"}) {
        if (!member(report, key).is_object())
            refuse(QStringLiteral("report.%1 必须是 JSON 对象").arg(QLatin1String(key)),
                   QStringLiteral("report.") + QLatin1String(key));
    }
    SavedBacktestRunDetail d;
    d.summary = SavedBacktestRunSummary::fromJson(j);
    // The JSON is copied once into shared, constant storage, so copies of the detail refer to the
    // same report.
    d.report = std::make_shared<const json::Json>(report);
    return d;
}

SavedBacktestRunPage SavedBacktestRunPage::fromJson(const json::Json& j) {
    const json::Json& items = member(j, "items");
    if (!items.is_array()) refuse(QStringLiteral("items 必须是数组"), QStringLiteral("items"));
    SavedBacktestRunPage page;
    std::size_t i = 0;
    for (const json::Json& e : items) {
        if (!e.is_object()) {
            const QString field = QStringLiteral("items[%1]").arg(i);
            refuse(field + QStringLiteral(" 必须是 JSON 对象"), field);
        }
        // One bad entry refuses the whole page. An error raised in here names the entry's own
        // field, such as "id", without its index.
        page.items.push_back(SavedBacktestRunSummary::fromJson(e));
        ++i;
    }
    // limit and offset are validated and then dropped; the page keeps its items and hasMore.
    boundedInt(j, "limit", 1, 50);
    boundedInt(j, "offset", 0, 10000);
    const json::Json& more = member(j, "has_more");
    if (!more.is_boolean()) refuse(QStringLiteral("has_more 必须是布尔"), QStringLiteral("has_more"));
    page.hasMore = more.get<bool>();
    return page;
}

QString savedAtLabel(const QString& iso) {
    static const QRegularExpression offset(QStringLiteral(R"([+-]\d{2}:?\d{2}$)"));
    // A numeric offset needs real conversion: "2024-03-01T08:30:00+08:00" becomes "2024-03-01
    // 00:30 UTC". If parsing fails, the text is cut as below.
    if (offset.match(iso).hasMatch()) {
        if (const auto instant = fmt::parseIsoDateTime(iso))
            return instant->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
    }
    QString s = iso;
    const qsizetype t = s.indexOf(QLatin1Char('T'));
    if (t >= 0) s[t] = QLatin1Char(' ');
    // Sixteen characters reach to the minute: "2024-03-01T08:30:00Z" becomes "2024-03-01 08:30"
    // before the suffix. Shorter text is kept whole.
    if (s.size() > 16) s.truncate(16);
    return s + QStringLiteral(" UTC");
}

}  // namespace vt
