// The history list as values: generations, paging, repeats, the row classes and texts.

#include "features/lobby/model/history_list.h"
#include "features/lobby/model/record_texts.h"
#include "features/training/reading.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::readAs;

// A row: id, mode, status, then flags as "c" counted, "o" has orders, "a" archived.
SessionRecord row(const char* id, const char* mode, const char* status, const char* flags = "c") {
    // A row with neither "c" nor "o" is an untouched one, the class the list folds away. The
    // default is counted, so plain rows stay visible.
    const std::string f = flags;
    // The label is the mode plus "名", which lets a test tell a label taken from the rows from one
    // sent with the reply.
    json::Json j{{"session_id", id}, {"mode", mode}, {"mode_label", std::string(mode) + "名"}, {"status", status},
                 {"total_bars", 120}, {"cursor", 30}, {"created_at", "2026-05-01T01:00:00Z"},
                 {"counted", f.find('c') != std::string::npos}, {"has_orders", f.find('o') != std::string::npos},
                 {"archived", f.find('a') != std::string::npos}};
    return SessionRecord::fromJson(json::Obj(j));
}

// Without a total the feed claims to be complete, with as many rows as it holds. Pass a larger
// total to leave further pages to load.
HistoryFeed feed(std::vector<SessionRecord> rows, std::optional<int> total = std::nullopt,
                 std::vector<std::pair<QString, QString>> labels = {}) {
    HistoryFeed f;
    // The size has to be read before the rows are moved out on the next line; afterwards the
    // vector can no longer be relied on for it.
    f.total = total.value_or(static_cast<int>(rows.size()));
    f.records = std::move(rows);
    f.modeLabels = std::move(labels);
    return f;
}

// Reads visible(), not rows(), so folded untouched rows and rows outside the filter are missing
// from the result.
QStringList ids(const HistoryList& list) {
    QStringList out;
    for (const SessionRecord* r : list.visible()) out << r->sessionId;
    return out;
}

// startFirst and startMore hand out a request that must be given back to apply or fail with its
// outcome. The list takes the outcome only if the request still belongs to its current generation,
// and returns false when it drops it.
TEST(HistoryList, AnOlderGenerationNeverReplacesANewerOne) {
    HistoryList list;
    const auto scoredReq = [&] {
        list.setFilter(QStringLiteral("scored"));
        return list.startFirst();
    }();
    list.setFilter(QStringLiteral("all"));
    const auto allReq = list.startFirst();
    // A request keeps the criteria it was started with, even after the list has moved on to
    // others.
    EXPECT_EQ(allReq.criteria.filter, "all");
    EXPECT_EQ(scoredReq.criteria.filter, "scored");

    // The newer reply lands first, then the slower one for the old filter arrives.
    EXPECT_TRUE(list.apply(allReq, feed({row("n1", "a", "finished"), row("n2", "a", "finished")}, 40)));
    EXPECT_FALSE(list.apply(scoredReq, feed({row("old", "a", "finished")}, 1)));
    // A late failure is dropped like a late reply. Otherwise an error from the old filter would
    // cover rows that loaded properly.
    EXPECT_FALSE(list.fail(scoredReq, std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(ids(list), QStringList({"n1", "n2"}));
    EXPECT_EQ(list.total(), 40);
    EXPECT_FALSE(list.error());

    // A further page started under the old criteria is dropped once the criteria change.
    const auto more = list.startMore();
    ASSERT_TRUE(more);
    EXPECT_TRUE(list.loadingMore());
    list.setMode(QStringLiteral("a"));
    const auto modeReq = list.startFirst();
    // Starting a new first page ends the wait for the further page at once, because that page's
    // reply will be dropped and could not clear the flag.
    EXPECT_FALSE(list.loadingMore());
    EXPECT_FALSE(list.apply(*more, feed({row("m1", "b", "finished")}, 40)));
    // The dropped page must not end the load that is still running for the new mode.
    EXPECT_TRUE(list.loading());
    EXPECT_TRUE(list.apply(modeReq, feed({row("k1", "a", "finished")})));
    EXPECT_EQ(ids(list), QStringList({"k1"}));
}

// The next offset counts rows received, not rows kept. Were it taken from the rows held, a page
// with repeats would make the next request ask again for rows the server has already sent.
TEST(HistoryList, PagingAdvancesByWhatTheServerSent) {
    HistoryList list;
    const auto first = list.startFirst();
    EXPECT_EQ(first.offset, 0);
    EXPECT_FALSE(list.startMore());  // not while the first page loads
    list.apply(first, feed({row("a", "m", "finished"), row("b", "m", "finished"), row("c", "m", "finished")}, 7));
    EXPECT_EQ(list.loadedNote(), QStringLiteral("已加载 3 / 共 7 条"));
    ASSERT_TRUE(list.canLoadMore());

    // A page that repeats a row held: the row is not added twice, yet the offset moves past it.
    auto more = list.startMore();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->offset, 3);
    EXPECT_FALSE(list.startMore());  // one further page at a time
    // Three rows arrive but just one is new: c is already held and d comes twice within the page.
    // Four rows are held, while the offset goes from 3 to 6.
    list.apply(*more, feed({row("c", "m", "finished"), row("d", "m", "finished"), row("d", "m", "finished")}, 7));
    EXPECT_EQ(ids(list), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(list.nextOffset(), 6);

    // A page that adds nothing new ends "加载更多", though fewer rows are held than the total.
    more = list.startMore();
    ASSERT_TRUE(more);
    list.apply(*more, feed({row("a", "m", "finished")}, 7));
    EXPECT_FALSE(list.canLoadMore());
    EXPECT_FALSE(list.startMore());

    // A fresh first page starts over.
    list.apply(list.startFirst(), feed({row("z", "m", "finished")}, 2));
    // One row out of a total of 2 leaves more to load, so the end reached under the previous first
    // page has been forgotten.
    EXPECT_EQ(list.nextOffset(), 1);
    EXPECT_TRUE(list.canLoadMore());
}

// A failed further page is mild: the rows and the total stay and error() remains empty. A failed
// first page sets the error, and the next successful first page clears it.
TEST(HistoryList, FailuresOfFirstAndFurtherPages) {
    HistoryList list;
    list.apply(list.startFirst(), feed({row("a", "m", "finished")}, 5));
    const auto more = list.startMore();
    list.fail(*more, std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_FALSE(list.error());
    EXPECT_FALSE(list.loadingMore());
    EXPECT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.total(), 5);

    const auto first = list.startFirst();
    EXPECT_TRUE(list.loading());
    list.fail(first, std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_TRUE(list.error());
    EXPECT_FALSE(list.loading());
    list.apply(list.startFirst(), feed({}));
    EXPECT_FALSE(list.error());
    // An empty reply under the default criteria means the player has no games, and there is then
    // no loaded note either.
    EXPECT_TRUE(list.isEmptyHistory());
    EXPECT_FALSE(list.loadedNote());
}

// Untouched rows are those neither counted nor with orders: idle and idle2. "scored" keeps counted
// rows and "held" those with orders, so free, uncounted but traded, appears just in the latter. A
// running game is parked when an earlier running row has the same mode: run2 stands behind run1,
// while run3 is the first of mode b.
TEST(HistoryList, RowClasses) {
    const std::vector<SessionRecord> rows{
        row("run1", "a", "active"),        row("fin", "a", "finished", "co"), row("run2", "a", "active"),
        row("idle", "a", "abandoned", ""), row("free", "b", "finished", "o"), row("idle2", "b", "finished", ""),
        row("run3", "b", "active"),
    };
    const struct {
        const char* filter;
        std::optional<const char*> mode;
        bool untouched;
        const char* visible;
        int foldable;
        const char* parked;
    } cases[] = {
        {"all", std::nullopt, false, "run1 fin run2 free run3", 2, "run2"},
        {"all", std::nullopt, true, "run1 fin run2 idle free idle2 run3", 2, "run2"},
        {"all", "b", false, "free run3", 1, ""},
        {"scored", std::nullopt, true, "run1 fin run2 run3", 0, "run2"},
        {"held", std::nullopt, false, "fin free", 0, ""},
    };
    for (const auto& c : cases) {
        HistoryList list;
        list.setFilter(QString::fromLatin1(c.filter));
        if (c.mode) list.setMode(QString::fromLatin1(*c.mode));
        if (c.untouched) list.toggleUntouched();
        // The feed delivers the same seven rows whatever was asked for, so the list itself has to
        // apply the filter and the mode.
        list.apply(list.startFirst(), feed(rows));
        EXPECT_EQ(ids(list).join(QLatin1Char(' ')), QString::fromLatin1(c.visible)) << c.filter << c.untouched;
        EXPECT_EQ(list.foldableCount(), c.foldable) << c.filter;
        // The parked ids come from an unordered set, so they are sorted before being compared as
        // text.
        QStringList parked = list.parkedIds().values();
        parked.sort();
        EXPECT_EQ(parked.join(QLatin1Char(' ')), QString::fromLatin1(c.parked)) << c.filter;
    }
}

TEST(HistoryList, TextsAndLabels) {
    HistoryList list;
    // The three rows are all untouched, and etf occurs twice. The menu must name it once, in order
    // of first appearance.
    list.apply(list.startFirst(), feed({row("x", "etf", "finished", ""), row("y", "blind_a", "finished", ""),
                                        row("z", "etf", "finished", "")}));
    // Without "modes" in the reply the menu offers the rows' own modes.
    ASSERT_EQ(list.modeLabels().size(), 2u);
    EXPECT_EQ(list.modeLabels()[0], std::make_pair(QStringLiteral("etf"), QStringLiteral("etf名")));
    EXPECT_EQ(list.modeMenuFace(), "品类：全部");
    // Folded rows do match the filter, so the list does not claim that nothing was found; the fold
    // button speaks for them.
    EXPECT_FALSE(list.noMatchText());
    EXPECT_EQ(list.hiddenNoteText(), QStringLiteral("另有 3 条没打过的（不计分 · 0 笔成交），点开看"));
    list.toggleUntouched();
    EXPECT_EQ(list.hiddenNoteText(), QStringLiteral("收起没打过的（不计分 · 0 笔成交）"));
    // Folded again, so that the next part starts from the default state.
    list.toggleUntouched();

    // Filter "all" with a mode whose rows are all untouched: the fold button, not the no-match line.
    list.setMode(QStringLiteral("etf"));
    // Here the reply brings its own labels, and they win: the menu reads "ETF", not the "etf名" of
    // the row.
    list.apply(list.startFirst(), feed({row("x", "etf", "finished", "")}, std::nullopt, {{QStringLiteral("etf"), QStringLiteral("ETF")}}));
    EXPECT_EQ(list.modeMenuFace(), "ETF");
    EXPECT_FALSE(list.noMatchText());
    EXPECT_EQ(list.foldableCount(), 1);

    list.setFilter(QStringLiteral("scored"));
    // The row is not counted, so "scored" shuts it out for good and no fold can reveal it. Now the
    // no-match text appears, naming the filter and the mode.
    list.apply(list.startFirst(), feed({row("x", "etf", "finished", "")}, std::nullopt, {{QStringLiteral("etf"), QStringLiteral("ETF")}}));
    EXPECT_EQ(list.noMatchText(), QStringLiteral("没有符合「只看计分 · ETF」的记录 —— 换一个筛选，或点「全部」。"));
    list.setMode(QStringLiteral("gone"));
    list.apply(list.startFirst(), feed({}));
    // A mode without a label shows its raw key on the menu, but the no-match sentence leaves it
    // out.
    EXPECT_EQ(list.modeMenuFace(), "gone");
    EXPECT_EQ(list.noMatchText(), QStringLiteral("没有符合「只看计分」的记录 —— 换一个筛选，或点「全部」。"));
    // No rows under a filter does not mean an empty history; the filters have to stay within
    // reach.
    EXPECT_FALSE(list.isEmptyHistory());
}

// The score is pasted in as raw JSON, so a test can pass null or a value of the wrong type. The
// extra text follows it inside the object and must therefore begin with a comma.
SessionRecord scored(const char* score, const char* status = "finished", const char* extra = "") {
    return readAs<SessionRecord>(std::string(R"({"session_id": "s1", "mode": "a", "mode_label": "A", "status": ")") + status +
                                 R"(", "total_bars": 120, "cursor": 30, "created_at": "2026-05-01T01:00:00Z", "score": )" + score +
                                 extra + "}");
}

// With a benchmark the head gives the gap without a sign, since the word carries the direction:
// 5.5 − 8.0 is −2.5, hence "跑输 2.50pp". Without one, a real boolean still decides the wording but
// no gap is given. Wrong types count as absent: "true" as text gives no verdict, and a return sent
// as text leaves neither head nor sub.
TEST(RecordTexts, HeadAndSub) {
    const struct {
        const char* score;
        std::optional<const char*> head;
        std::optional<bool> beat;
        std::optional<const char*> sub;
    } cases[] = {
        {R"({"return_pct": 5.5, "benchmark_return_pct": 8.0, "beat_benchmark": false})", "跑输 2.50pp", false,
         "+5.50% · 一直拿着 +8.00%"},
        {R"({"return_pct": -1.234})", "-1.23%", std::nullopt, "无对照"},
        {R"({"return_pct": 0})", "+0.00%", std::nullopt, "无对照"},
        {R"({"return_pct": 3, "beat_benchmark": true})", "跑赢一直拿着", true, "+3.00%"},
        {R"({"return_pct": 3, "beat_benchmark": "true"})", "+3.00%", std::nullopt, "无对照"},
        {R"({"return_pct": "3"})", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const SessionRecord r = scored(c.score);
        const auto head = recordHead(r);
        EXPECT_EQ(head.has_value(), c.head.has_value()) << c.score;
        // The line above does not stop the test, so both sides are checked before either is
        // dereferenced.
        if (head && c.head) {
            EXPECT_EQ(head->text, QString::fromUtf8(*c.head)) << c.score;
            EXPECT_EQ(head->beat, c.beat) << c.score;
        }
        EXPECT_EQ(recordSub(r), c.sub ? std::optional<QString>(QString::fromUtf8(*c.sub)) : std::nullopt) << c.score;
    }
}

// Several flags can be set at once, and the edition follows an order: a replay beats custom, and
// custom beats daily. A finished game without a name or code falls back to the bar line, and one
// with just a code shows the code alone. Parking changes the chip of a running game, and a
// finished game that does not count says so in place of "已完成".
TEST(RecordTexts, SubLineChipEditionHold) {
    const struct {
        const char* status;
        const char* extra;
        bool parked;
        const char* subLine;
        const char* chip;
        RecordTone tone;
        const char* edition;
    } cases[] = {
        {"active", "", false, "第 30 / 120 根", "进行中", RecordTone::accent, "自选"},
        {"active", R"(, "daily": true)", true, "第 30 / 120 根", "收着", RecordTone::muted, "今日题"},
        {"finished", R"(, "display_name": "平安银行", "ts_code": "000001.SZ", "custom": true, "daily": true)", false,
         "平安银行 000001.SZ · 120根", "已完成", RecordTone::muted, "指定"},
        {"finished", R"(, "counted": false, "replay_of": "s0", "custom": true)", false, "第 30 / 120 根", "不计分",
         RecordTone::subtle, "重打"},
        {"abandoned", R"(, "ts_code": "000001.SZ")", false, "000001.SZ · 打到第 30 根", "已放弃", RecordTone::subtle, "自选"},
    };
    for (const auto& c : cases) {
        const SessionRecord r = scored("null", c.status, c.extra);
        EXPECT_EQ(recordSubLine(r), QString::fromUtf8(c.subLine)) << c.status << c.extra;
        const auto chip = recordStatusChip(r, c.parked);
        EXPECT_EQ(chip.text, QString::fromUtf8(c.chip)) << c.status << c.extra;
        EXPECT_EQ(chip.tone, c.tone) << c.status << c.extra;
        EXPECT_EQ(recordEdition(r).text, QString::fromUtf8(c.edition)) << c.status << c.extra;
    }
    // The same text starts the object name of the edition tag, as in "record-self-r1", which the
    // tile test looks up.
    EXPECT_EQ(recordEdition(scored("null")).kind, "record-self");

    // A rate of 0 has its own word, 37.6 is rounded to 38, and a rate sent as text gives nothing.
    const struct {
        const char* score;
        std::optional<const char*> hold;
    } holds[] = {{R"({"holding_rate": 0})", "空仓"}, {R"({"holding_rate": 37.6})", "持仓 38%"}, {R"({"holding_rate": "37"})", std::nullopt}};
    for (const auto& h : holds)
        EXPECT_EQ(recordHoldText(scored(h.score)), h.hold ? std::optional<QString>(QString::fromUtf8(*h.hold)) : std::nullopt) << h.score;

    // A running game has more to show even without a note. A finished one needs a note, and an
    // empty note does not count.
    EXPECT_TRUE(recordHasMore(scored("null", "active")));
    EXPECT_FALSE(recordHasMore(scored("null", "finished", R"(, "note": "")")));
    EXPECT_TRUE(recordHasMore(scored("null", "finished", R"(, "note": "追高")")));
    // The record has no "counted" key at all here, so the badge also shows that a missing key is
    // read as counted.
    EXPECT_TRUE(recordScoredBadge(scored("null")));
    EXPECT_FALSE(recordScoredBadge(scored("null", "finished", R"(, "counted": false)")));
}

// The clock is passed in and fixed in UTC, so the result does not hang on the day the test is run.
// The game was created on 1 May at 01:00 UTC and now is 2 May, which makes it yesterday.
TEST(RecordTexts, WhenLabel) {
    const QDateTime now(QDate(2026, 5, 2), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(recordWhen(scored("null"), now), QStringLiteral("昨天 01:00"));
    SessionRecord unreadable = scored("null");
    unreadable.createdAt = QStringLiteral("soon");
    // createdAt is kept as text and may not parse as a time; the label is then left out.
    EXPECT_FALSE(recordWhen(unreadable, now));
}

}  // namespace
}  // namespace vt
