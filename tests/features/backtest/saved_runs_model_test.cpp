// The strict parser of saved reports, the id tests and the saved-at label.

#include "core/json/reader.h"
#include "core/net/failure_policy.h"
#include "features/backtest/model/saved_runs.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Both ids are well formed. Tests that need a bad one replace it, so a refusal can be traced to
// that single change.
const char* kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char* kJob = "0123456789abcdef0123456789abcdef";

// The smallest saved report that parses: two ids and the time of saving. Everything else is
// optional.
json::Json row(const char* savedAt = "2024-05-01T08:30:00Z") {
    return json::Json{{"id", kId}, {"source_job_id", kJob}, {"saved_at_utc", savedAt}};
}

// The field and message a reader refuses with; empty when it reads.
template <class F>
std::pair<QString, QString> refusal(F read) {
    // Only the parser's own exception is turned into a result. Any other type escapes and fails
    // the test, so a wrong kind of error cannot pass for a refusal.
    try {
        read();
    } catch (const SavedRunParseException& e) {
        return {e.field(), e.message()};
    }
    return {};
}

TEST(SavedRunIds, Patterns) {
    EXPECT_TRUE(isLowerHex32(QString::fromLatin1(kJob)));
    EXPECT_TRUE(isCanonicalUuid(QString::fromLatin1(kId)));
    // The case with a trailing newline matters because "$" in a regular expression also matches
    // just before a final newline. The whole string has to match. The other cases have upper case,
    // one digit too few, a leading space or no text.
    for (const char* bad : {"0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcde", " 0123456789abcdef0123456789abcdef",
                            "0123456789abcdef0123456789abcdef\n", ""})
        EXPECT_FALSE(isLowerHex32(QString::fromLatin1(bad))) << bad;
    // Common UUID readers accept upper case, missing hyphens or braces. Here one spelling is
    // allowed, so equal ids are also equal as text.
    for (const char* bad : {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5bd9cb469fa16570867728950e",
                            "0f8fad5b-d9cb-469f-a165-70867728950e\n", "{0f8fad5b-d9cb-469f-a165-70867728950e}"})
        EXPECT_FALSE(isCanonicalUuid(QString::fromLatin1(bad))) << bad;
}

TEST(SavedRunSummary, SavedAtInstantRules) {
    struct Row {
        const char* text;
        const char* message;  // empty: accepted
    };
    // The shape is judged apart from the values. A space, a small z, fractions and an offset
    // without a colon are fine, but a zone is required. Then the moment must exist: 29 February
    // passes in 2024 and not in 2023, and second 60 and hour 24 are refused. Offsets have their
    // own limits, so +24:00 and +08:60 get a separate message.
    const Row rows[] = {
        {"2024-02-29T10:00:00Z", ""},
        {"2024-05-01 08:30z", ""},
        {"2024-05-01T08:30:00.123456+08:00", ""},
        {"2024-05-01T08:30:00-0530", ""},
        {"2023-02-29T10:00:00Z", "saved_at_utc 不是存在的日历时刻"},
        {"2024-05-01T08:30:60Z", "saved_at_utc 不是存在的日历时刻"},
        {"2024-13-01T08:30:00Z", "saved_at_utc 不是存在的日历时刻"},
        {"2024-05-01T24:00:00Z", "saved_at_utc 不是存在的日历时刻"},
        {"2024-05-01T08:30:00", "saved_at_utc 必须是带时区的 UTC ISO8601"},
        {"2024-05-01T08:30:00Zx", "saved_at_utc 必须是带时区的 UTC ISO8601"},
        {"2024-05-01", "saved_at_utc 必须是带时区的 UTC ISO8601"},
        {"2024-05-01T08:30:00+24:00", "saved_at_utc 的时区偏移不合法"},
        {"2024-05-01T08:30:00+08:60", "saved_at_utc 的时区偏移不合法"},
        {"  ", "saved_at_utc 必须是非空字符串"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto [field, message] = refusal([&] { SavedBacktestRunSummary::fromJson(row(r.text)); });
        EXPECT_EQ(message, QString::fromUtf8(r.message));
        // An accepted row yields an empty field as well, so the field name is checked only where a
        // message is expected.
        if (*r.message) {
            EXPECT_EQ(field, QStringLiteral("saved_at_utc"));
        }
    }
    // The text is stored exactly as it came, with fraction and offset; converting it is left to
    // the label.
    EXPECT_EQ(SavedBacktestRunSummary::fromJson(row("2024-05-01T08:30:00.123456+08:00")).savedAtUtc,
              QStringLiteral("2024-05-01T08:30:00.123456+08:00"));
}

TEST(SavedRunSummary, RequiredAndOptionalFields) {
    struct Row {
        const char* key;
        json::Json value;
        const char* field;
        const char* message;
    };
    const Row rows[] = {
        {"id", "0F8FAD5B-D9CB-469F-A165-70867728950E", "id", "id 必须是小写规范 UUID"},
        {"id", "0f8fad5bd9cb469fa16570867728950e", "id", "id 必须是小写规范 UUID"},
        {"id", 5, "id", "id 必须是非空字符串"},
        {"source_job_id", "0123456789ABCDEF0123456789abcdef", "source_job_id", "source_job_id 必须是 32 位小写 hex"},
        {"source_job_id", nullptr, "source_job_id", "source_job_id 必须是非空字符串"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        // A new valid row each time, so that one bad value does not carry over into the next case.
        json::Json j = row();
        j[r.key] = r.value;
        const auto [field, message] = refusal([&] { SavedBacktestRunSummary::fromJson(j); });
        EXPECT_EQ(field, QString::fromUtf8(r.field));
        EXPECT_EQ(message, QString::fromUtf8(r.message));
    }
    // Optional fields are lenient: a negative count, blank text or a wrong type makes the field
    // absent and does not refuse the report. Text with content keeps its outer spaces, because
    // trimming serves only to detect blanks.
    json::Json j = row();
    j["trade_count"] = -1;
    j["entry_name"] = "  ";
    j["market"] = 3;
    j["requested_start"] = " 2015 ";
    EXPECT_FALSE(SavedBacktestRunSummary::fromJson(j).tradeCount);
    EXPECT_FALSE(SavedBacktestRunSummary::fromJson(j).entryName);
    EXPECT_FALSE(SavedBacktestRunSummary::fromJson(j).market);
    EXPECT_EQ(SavedBacktestRunSummary::fromJson(j).requestedStart, QStringLiteral(" 2015 "));
    j["trade_count"] = "7";
    EXPECT_FALSE(SavedBacktestRunSummary::fromJson(j).tradeCount);
    // Zero is a real count and must stay distinct from an absent one.
    j["trade_count"] = 0;
    EXPECT_EQ(SavedBacktestRunSummary::fromJson(j).tradeCount, 0);
}

TEST(SavedRunPage, RefusesWholePageForOneBadField) {
    const json::Json none = json::Json::array();
    // Takes raw JSON for each part, so that a case can put a wrong type in any place.
    auto page = [](json::Json items, json::Json limit, json::Json offset, json::Json more) {
        return json::Json{{"items", std::move(items)}, {"limit", std::move(limit)}, {"offset", std::move(offset)}, {"has_more", std::move(more)}};
    };
    const json::Json ok = row();
    struct Row {
        json::Json reply;
        const char* field;
        const char* message;
    };
    // An item that is not an object is named by its index, here items[2]. An object with a bad
    // field reports that field's own name without the index. Limits are inclusive, 1 to 50 and 0
    // to 10000, and a number written as 20.0 is refused although it is whole.
    const Row rows[] = {
        {page(json::Json::object(), 20, 0, false), "items", "items 必须是数组"},
        {page(json::Json::array({ok, ok, 3, ok}), 20, 0, false), "items[2]", "items[2] 必须是 JSON 对象"},
        {page(json::Json::array({ok, json::Json{{"id", "x"}}}), 20, 0, false), "id", "id 必须是小写规范 UUID"},
        {page(none, 0, 0, false), "limit", "limit 超出范围 1..50"},
        {page(none, 51, 0, false), "limit", "limit 超出范围 1..50"},
        {page(none, 20.5, 0, false), "limit", "limit 必须是整数"},
        {page(none, 20.0, 0, false), "limit", "limit 必须是整数"},
        {page(none, 20, 10001, false), "offset", "offset 超出范围 0..10000"},
        {page(none, 20, -1, false), "offset", "offset 超出范围 0..10000"},
        {page(none, 20, 0, "true"), "has_more", "has_more 必须是布尔"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        const auto [field, message] = refusal([&] { SavedBacktestRunPage::fromJson(r.reply); });
        EXPECT_EQ(field, QString::fromUtf8(r.field));
        EXPECT_EQ(message, QString::fromUtf8(r.message));
    }
    const SavedBacktestRunPage p = SavedBacktestRunPage::fromJson(page(json::Json::array({ok}), 20, 0, true));
    EXPECT_EQ(p.items.size(), 1u);
    EXPECT_TRUE(p.hasMore);
}

TEST(SavedRunDetail, ChecksTheReportFirstAndKeepsItUnchanged) {
    json::Json j = row();
    // The id is wrong too, yet the error names the report: the report is checked before the
    // summary fields. An array for the curve is refused even when empty.
    j["id"] = "bad";
    j["report"] = {{"overall", json::Json::object()}, {"scope", json::Json::object()}, {"curve", json::Json::array()}};
    EXPECT_EQ(refusal([&] { SavedBacktestRunDetail::fromJson(j); }).first, QStringLiteral("report.curve"));
    j["report"] = "x";
    EXPECT_EQ(refusal([&] { SavedBacktestRunDetail::fromJson(j); }).second, QStringLiteral("report 必须是一个 JSON 对象"));
    j = row();
    j["report"] = {{"overall", {{"n", 3}}}, {"scope", json::Json::object()}, {"curve", json::Json::object()}};
    const SavedBacktestRunDetail d = SavedBacktestRunDetail::fromJson(j);
    // The stored report can still be turned into the typed one, and the count inside it survives.
    EXPECT_EQ(d.toReport().overall.n, 3);
    // A reply of the wrong shape is not a server failure: the retry rule leaves it alone.
    try {
        SavedBacktestRunPage::fromJson(json::Json::object());
        FAIL();
    } catch (const FormatError& e) {
        // Catching the base type shows that general handlers for malformed data catch this error
        // as well. Its text carries both the field and the message.
        EXPECT_EQ(std::string(e.what()), "SavedRunParseException(items): items 必须是数组");
    }
    // No delay means no further attempt, already at the first failure. The same malformed reply
    // would most likely come back.
    EXPECT_EQ(vtRetryPolicy(0, std::make_exception_ptr(SavedRunParseException(QStringLiteral("x"), QStringLiteral("id")))),
              std::nullopt);
}

// Labels stop at the minute, and a bare date stays a date. Offsets are applied and not just cut
// off: 08:30 at +08:00 becomes 00:30, and 01:30 at -0200 becomes 03:30.
TEST(SavedAtLabel, CutsUtcAndConvertsOffsets) {
    EXPECT_EQ(savedAtLabel(QStringLiteral("2024-05-01T08:30Z")), QStringLiteral("2024-05-01 08:30 UTC"));
    EXPECT_EQ(savedAtLabel(QStringLiteral("2024-05-01T08:30:00Z")), QStringLiteral("2024-05-01 08:30 UTC"));
    EXPECT_EQ(savedAtLabel(QStringLiteral("2024-05-01")), QStringLiteral("2024-05-01 UTC"));
    EXPECT_EQ(savedAtLabel(QStringLiteral("2024-05-01T08:30:00.5+08:00")), QStringLiteral("2024-05-01 00:30 UTC"));
    EXPECT_EQ(savedAtLabel(QStringLiteral("2024-05-01T01:30:00-0200")), QStringLiteral("2024-05-01 03:30 UTC"));
}

}  // namespace
}  // namespace vt
