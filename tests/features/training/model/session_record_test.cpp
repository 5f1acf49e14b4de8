/*
 * Pins the stored session row, from reading JSON through derived getters to writing it back, along
 * with the date label and benchmark sentences shown with such a row. The row tests start from one
 * valid reply, kRow, and add, remove or replace a key, so a result can be traced to that change.
 * The date tests pass the current time in as an argument, which keeps them independent of the
 * clock and the machine's own zone.
 */
#include "features/training/model/benchmark_copy.h"
#include "features/training/model/record_when.h"
#include "features/training/model/session_record.h"
#include "features/training/reading.h"

#include <QHash>
#include <QTimeZone>

namespace vt {
namespace {

using test::readAs;
using test::readError;

// Holds just the required keys, so adding or erasing one key tests that key alone. The cursor is
// written as 120.0 to show that a whole number in decimal form is accepted.
constexpr const char* kRow = R"({"session_id": "s1", "mode": "blind_a", "mode_label": "A股盲盒",
    "status": "finished", "total_bars": 120, "cursor": 120.0, "created_at": "2024-05-01T09:00:00Z"})";

std::string withKey(const char* extra) {
    std::string s = kRow;
    // Takes off the closing brace so that the extra text can follow as the last member. It may
    // repeat a key of kRow, as the "cursor": "5" case does, and that case relies on the later
    // value being the one that is read.
    s.pop_back();
    return s + ", " + extra + "}";
}

TEST(SessionRecord, RequiredKeysAndDefaults) {
    const auto r = readAs<SessionRecord>(kRow);
    EXPECT_EQ(r.cursor, 120);
    // A row that doesn't mention counted is counted; the other flags default to false.
    EXPECT_TRUE(r.counted);
    EXPECT_FALSE(r.daily || r.custom || r.hasOrders || r.archived);
    EXPECT_FALSE(r.score);
    EXPECT_FALSE(r.note);
    EXPECT_TRUE(r.isFinished());

    for (const char* key : {"session_id", "mode", "mode_label", "status", "total_bars", "cursor", "created_at"}) {
        const json::Json doc = json::parse(kRow);
        json::Json without = doc;
        without.erase(key);
        const auto err = readError<SessionRecord>(without.dump());
        ASSERT_TRUE(err) << key;
        // The message names the erased key, which proves the read failed for that key and not for
        // another.
        EXPECT_EQ(*err, std::string(key) + ": missing");
    }
    // Optional means the key may be missing, not that its type is free: a wrong type still fails
    // the read.
    for (const char* extra : {R"("score": [])", R"("counted": 1)", R"("note": 3)", R"("cursor": "5")",
                              R"("finished_at": false)", R"("pattern_name": {})"})
        EXPECT_TRUE(readError<SessionRecord>(withKey(extra))) << extra;
}

// The rows rank the evidence for a position. A numeric open_count decides, so 0 beats a holding
// rate of 0.4; a missing or text count falls back to the holding rate; without a score, has_orders
// decides.
TEST(SessionRecord, ScoreGetters) {
    struct Case {
        const char* score;
        bool hasOrders;
        bool hasPosition;
    } const cases[] = {
        {R"({"open_count": 0, "holding_rate": 0.4})", false, false},
        {R"({"holding_rate": 0.4})", false, true},
        {R"({"open_count": "2", "holding_rate": 0.1})", false, true},
        {"null", false, false},
        {"null", true, true},
    };
    for (const auto& c : cases) {
        const auto r = readAs<SessionRecord>(withKey(
            (std::string(R"("has_orders": )") + (c.hasOrders ? "true" : "false") + R"(, "score": )" + c.score).c_str()));
        EXPECT_EQ(r.hasPosition(), c.hasPosition) << c.score;
    }
    const auto r = readAs<SessionRecord>(
        withKey(R"("score": {"return_pct": 3, "benchmark_return_pct": "1.5", "beat_benchmark": "true"})"));
    EXPECT_EQ(r.returnPct(), 3.0);
    // Inside the score a number or flag sent as text reads as absent, while a score that is itself
    // an array fails the whole row.
    EXPECT_FALSE(r.benchmarkReturnPct());
    EXPECT_FALSE(r.beatBenchmark());
}

TEST(SessionRecord, Progress) {
    SessionRecord r;
    r.cursor = 30;
    // totalBars is still 0 here, so progress must answer before it divides.
    EXPECT_EQ(r.progress(), 0.0);
    r.totalBars = 120;
    r.cursor = 130;
    // The ratio is held between 0 and 1: 130 of 120 gives 1, and -5 gives 0.
    EXPECT_EQ(r.progress(), 1.0);
    r.cursor = 30;
    EXPECT_EQ(r.progress(), 0.25);
    r.cursor = -5;
    EXPECT_EQ(r.progress(), 0.0);
}

TEST(SessionRecord, EqualityHashAndWriting) {
    const auto a = readAs<SessionRecord>(withKey(R"("score": {"return_pct": 1, "trips": [1, {"x": 2}]})"));
    // Key order and the spelling 1 or 1.0 make no difference, so the hash must ignore both as
    // well. The order of array elements does count, which sets c apart.
    const auto b = readAs<SessionRecord>(withKey(R"("score": {"trips": [1.0, {"x": 2}], "return_pct": 1.0})"));
    const auto c = readAs<SessionRecord>(withKey(R"("score": {"trips": [{"x": 2}, 1], "return_pct": 1})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
    EXPECT_NE(a, readAs<SessionRecord>(kRow));

    const json::Json out = a.toJson();
    // Absent values are written as null instead of being left out, so the key count stays fixed,
    // and reading the output back must give an equal record.
    ASSERT_EQ(out.size(), 19u);
    EXPECT_EQ(out.begin().key(), "session_id");
    EXPECT_EQ((--out.end()).key(), "note");
    EXPECT_TRUE(out["note"].is_null());
    EXPECT_EQ(out["counted"], true);
    EXPECT_EQ(SessionRecord::fromJson(json::Obj(out)), a);
    EXPECT_TRUE(a.toString().startsWith("SessionRecord(sessionId: s1, mode: blind_a, modeLabel: "));
    EXPECT_TRUE(a.toString().endsWith(", archived: false, note: null)"));
}

TEST(SessionRecord, AStatusNotKnownHereIsKeptAsSent) {
    std::string row = kRow;
    // The 8 is the length of "finished", the word being replaced.
    row.replace(row.find("finished"), 8, "paused");
    const auto r = readAs<SessionRecord>(row);
    EXPECT_EQ(r.gameStatus(), GameStatus::other);
    EXPECT_FALSE(r.isActive());
    EXPECT_FALSE(r.isFinished());
    // The raw status text is stored next to its enum reading, so writing the row back doesn't turn
    // an unknown status into "other".
    EXPECT_EQ(r.toJson()["status"], "paused");
    EXPECT_EQ(readAs<SessionRecord>(kRow).gameStatus(), GameStatus::finished);
}

// Berlin keeps daylight saving, so its spring day has 23 hours.
const QTimeZone kBerlin("Europe/Berlin");

QDateTime berlin(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kBerlin); }

// An empty days or label means the row can't be dated, which is different from 0 days, meaning
// today.
struct WhenCase {
    const char* name;
    QString createdAt;
    std::optional<QString> finishedAt;
    QString status;
    QDateTime now;
    std::optional<int> days;
    std::optional<QString> label;
};

TEST(RecordWhen, DaysAndLabels) {
    // The zone comes from the platform's time zone data; without it every expected label below
    // would be meaningless.
    ASSERT_TRUE(kBerlin.isValid());
    const QString fin = QStringLiteral("finished");
    const WhenCase cases[] = {
        {"active game dated by its start, no zone is UTC", "2024-05-01T09:05:00", QStringLiteral("2024-05-02T10:00:00Z"),
         "active", berlin(2024, 5, 1, 20, 0), 0, QStringLiteral("今天 11:05")},
        {"finished game dated by its end", "2024-05-01T09:05:00Z", QStringLiteral("2024-05-02T10:00:00+08:00"), fin,
         berlin(2024, 5, 3, 8, 0), 1, QStringLiteral("昨天 04:00")},
        {"end that is not a date falls back to the start", "2024-05-01T09:05:00Z", QStringLiteral("soon"), fin,
         berlin(2024, 5, 1, 12, 0), 0, QStringLiteral("今天 11:05")},
        {"no stamp at all", "", std::nullopt, fin, berlin(2024, 5, 1, 12, 0), std::nullopt, std::nullopt},
        {"stamp in the future", "2024-05-02T09:05:00Z", std::nullopt, fin, berlin(2024, 5, 1, 12, 0), std::nullopt,
         std::nullopt},
        {"23:59 yesterday seen at 00:01", "2024-05-01T21:59:00Z", std::nullopt, fin, berlin(2024, 5, 2, 0, 1), 1,
         QStringLiteral("昨天 23:59")},
        {"another year", "2024-12-30T10:00:00Z", std::nullopt, fin, berlin(2025, 1, 2, 9, 0), 3,
         QStringLiteral("2024-12-30")},
        {"same year, older", "2025-03-07T10:00:00Z", std::nullopt, fin, berlin(2025, 5, 2, 9, 0), 56,
         QStringLiteral("3-7")},
        // 30 March 2025 has 23 hours in Berlin: midnight to midnight is still one day.
        {"across the spring clock change", "2025-03-29T23:30:00Z", std::nullopt, fin, berlin(2025, 3, 31, 0, 10), 1,
         QStringLiteral("昨天 00:30")},
        {"across the autumn clock change", "2025-10-25T22:30:00Z", std::nullopt, fin, berlin(2025, 10, 27, 0, 10), 1,
         QStringLiteral("昨天 00:30")},
    };
    for (const auto& c : cases) {
        // Days are calendar days in the zone of now, not blocks of 24 hours. 21:59 UTC is 23:59 in
        // Berlin, so two minutes later it is already yesterday. In the spring case only 22 hours
        // and 40 minutes pass, and the answer is still 1.
        EXPECT_EQ(recordDaysAgo(c.createdAt, c.finishedAt, c.now, c.status), c.days) << c.name;
        EXPECT_EQ(recordWhenLabel(c.createdAt, c.finishedAt, c.now, c.status), c.label) << c.name;
    }
}

TEST(BenchmarkCopy, Sentences) {
    EXPECT_EQ(beatBenchmarkHeadline(false, -3.2, 1.05), "跑输 4.25pp");
    EXPECT_EQ(beatBenchmarkHeadline(true, 5, 1.5), "跑赢 3.50pp");
    // The word follows the flag, not the sign of the difference: 2.0 minus 2.004 is slightly
    // negative, yet the text says ahead by 0.00.
    EXPECT_EQ(beatBenchmarkLine(true, 2.0, 2.004), "跑赢一直拿着 0.00pp");
    EXPECT_EQ(beatBenchmarkLine(false, 1, 2), "跑输一直拿着 1.00pp");
}

}  // namespace
}  // namespace vt
