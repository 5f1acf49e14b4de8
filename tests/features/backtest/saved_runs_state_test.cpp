// The paged list of saved reports and the repository's argument checks.

#include "features/backtest/data/backtest_runs_repository.h"
#include "features/backtest/state/saved_runs_state.h"

#include "core/net/failure_policy.h"
#include "scripted_wire.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

// The number is padded with zeros to twelve decimal digits, so uuid(1) ends in 000000000001 and
// the result passes the strict id check.
QString uuid(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

Json row(int n) {
    return Json{{"id", uuid(n).toStdString()}, {"source_job_id", "0123456789abcdef0123456789abcdef"},
                {"saved_at_utc", "2024-05-01T08:30:00Z"}};
}

// Each id becomes one row, and repeats are kept on purpose, so that a test can send the same
// report twice.
Json page(std::vector<int> ids, bool more, int offset = 0) {
    Json items = Json::array();
    for (int n : ids) items.push_back(row(n));
    return Json{{"items", items}, {"limit", 20}, {"offset", offset}, {"has_more", more}};
}

struct Env : test::WireEnv {
    // The watch keeps the list's state alive for the whole test. It also starts the first load,
    // which is why it is made with the environment and not in each test.
    state::Watch keep = scope.watch(savedRunsControllerProvider, [] {});
    SavedRunsController& c() { return scope.notifier(savedRunsControllerProvider); }
    SavedRunsState s() { return scope.read(savedRunsControllerProvider); }
    std::vector<QString> ids() {
        std::vector<QString> out;
        for (const auto& r : s().items) out.push_back(r.id);
        return out;
    }
    // Lets the first request reach the wire, so a test begins with one request waiting for its
    // answer.
    Env() { test::drainEvents(); }
};

TEST(SavedRunsList, PagesWithoutRepeatsAndKeepsRowsOnALaterFailure) {
    Env env;
    EXPECT_TRUE(env.s().loading);
    ASSERT_EQ(env.wire->pending(), 1);
    EXPECT_EQ(env.wire->open()->query, QStringLiteral("limit=20&offset=0"));
    // Report 2 comes twice in one page and must be listed once.
    env.wire->answer(page({1, 2, 2}, true));
    EXPECT_EQ(env.ids(), (std::vector<QString>{uuid(1), uuid(2)}));
    EXPECT_TRUE(env.s().hasMore);

    env.c().loadMore();
    test::drainEvents();
    EXPECT_TRUE(env.s().loadingMore);
    // The next offset is the number of rows held, 2. It is neither the page size of 20 nor the 3
    // rows received.
    EXPECT_EQ(env.wire->open()->query, QStringLiteral("limit=20&offset=2"));
    env.c().refresh();  // refused while a page loads
    env.c().loadMore();
    test::drainEvents();
    EXPECT_EQ(env.wire->pending(), 1);
    env.wire->fail(500);
    // A failed later page sets its own error and leaves the rows and the "more" flag alone, so the
    // same page can be asked for again.
    EXPECT_FALSE(env.s().loadingMore);
    EXPECT_TRUE(env.s().moreError);
    EXPECT_TRUE(env.s().hasMore);
    EXPECT_EQ(env.ids().size(), 2u);

    env.c().loadMore();
    test::drainEvents();
    EXPECT_FALSE(env.s().moreError);
    // This page overlaps the first one: report 2 is already listed and is skipped, and only 3 is
    // added.
    env.wire->answer(page({2, 3}, false, 2));
    EXPECT_EQ(env.ids(), (std::vector<QString>{uuid(1), uuid(2), uuid(3)}));
    env.c().loadMore();  // nothing more
    test::drainEvents();
    EXPECT_EQ(env.wire->pending(), 0);
}

TEST(SavedRunsList, FirstPageFailureAndMalformedReply) {
    Env env;
    // One bad item spoils the entire page, and the parser's exception reaches the state unchanged,
    // so its field can be read below.
    env.wire->answer(Json{{"items", Json::array({3})}, {"limit", 20}, {"offset", 0}, {"has_more", false}});
    EXPECT_FALSE(env.s().loading);
    ASSERT_TRUE(env.s().error);
    try {
        std::rethrow_exception(env.s().error);
    } catch (const SavedRunParseException& e) {
        EXPECT_EQ(e.field(), QStringLiteral("items[0]"));
    }
    env.c().refresh();
    test::drainEvents();
    // A refresh clears the old error as soon as it starts, before any answer is there.
    EXPECT_TRUE(env.s().loading);
    EXPECT_FALSE(env.s().error);
}

TEST(SavedRunsList, DeletedRowsLeaveAtOnceEvenDuringALoad) {
    Env env;
    env.wire->answer(page({1, 2, 3}, false));
    // A reload is now under way while the three rows stay visible.
    env.c().refresh();
    test::drainEvents();
    EXPECT_EQ(env.wire->pending(), 1);
    env.c().forget(uuid(2));
    EXPECT_EQ(env.ids(), (std::vector<QString>{uuid(1), uuid(3)}));
    env.c().refresh();  // refused: the load above still runs
    test::drainEvents();
    env.wire->answer(page({1, 2, 3}, false));  // answered before the delete reached it
    // The late answer still contains report 2. The list has to remember what was forgotten during
    // the load, or the deleted row would come back.
    EXPECT_EQ(env.ids(), (std::vector<QString>{uuid(1), uuid(3)}));
}

TEST(SavedRunsList, ALoginChangeReloadsForTheNewLogin) {
    Env env;
    // Keeps hold of the old login's request, so that it can be answered after the new one has been
    // sent.
    const auto first = env.wire->open();
    test::await(env.scope.notifier(authControllerProvider).signIn(QStringLiteral("token"), std::nullopt, std::nullopt));
    test::drainEvents();
    ASSERT_EQ(env.wire->pending(), 2);
    env.wire->answer(first, page({9}, false));  // the old login's page
    // The old request is still open and does get its answer, but the list ignores it. Otherwise
    // one login would see another's reports.
    EXPECT_TRUE(env.ids().empty());
    env.wire->answer(page({1}, false));
    EXPECT_EQ(env.ids(), std::vector<QString>{uuid(1)});
}

TEST(SavedRunDetailHolder, AMalformedReportIsRefusedOnceAndAServerErrorIsRetried) {
    Env env;
    // Answers the list's own request first, so that the detail requests below are the only ones
    // waiting.
    env.wire->answer(page({}, false));
    env.scope.setRetry(vtRetryPolicy);
    Json detail = row(1);
    detail["report"] = Json{{"overall", Json::object()}, {"scope", Json::object()}, {"curve", Json::array()}};
    const state::Watch watch = env.scope.watch(savedRunDetailProvider(uuid(1)), [] {});
    test::drainEvents();
    // Counted after the detail request went out; any repeat would raise the number.
    const auto before = env.wire->calls.size();
    env.wire->answer(detail);
    env.tick(10000);
    EXPECT_EQ(env.wire->calls.size(), before);  // not asked again
    const auto v = env.scope.read(savedRunDetailProvider(uuid(1)));
    ASSERT_TRUE(v.error);
    try {
        std::rethrow_exception(v.error);
    } catch (const SavedRunParseException& e) {
        EXPECT_EQ(e.field(), QStringLiteral("report.curve"));
    }

    const state::Watch other = env.scope.watch(savedRunDetailProvider(uuid(2)), [] {});
    test::drainEvents();
    const auto asked = env.wire->calls.size();
    env.wire->fail(503);
    env.tick(1000);
    EXPECT_EQ(env.wire->calls.size(), asked + 1);  // a server failure is asked again
}

TEST(BacktestRunsRepository, RefusesBadArgumentsWithoutARequest) {
    test::WireEnv env;
    const auto repo = env.scope.read(backtestRunsRepositoryProvider);
    // Takes any of the repository's tasks, whatever its result type. If nothing is thrown the pair
    // stays empty, so a missing refusal fails the comparison.
    auto status = [](auto task) -> std::pair<std::optional<int>, QString> {
        try {
            test::await(std::move(task));
        } catch (const ApiException& e) {
            return {e.status(), e.message()};
        }
        return {};
    };
    // Offsets run from 0 to 10000, the same range the page parser accepts. The refusal looks like
    // a server's 422, so callers handle both alike.
    EXPECT_EQ(status(repo->list(-1)), std::make_pair(std::optional<int>(422), QStringLiteral("翻页位置超出范围")));
    EXPECT_EQ(status(repo->list(10001)).second, QStringLiteral("翻页位置超出范围"));
    EXPECT_EQ(status(repo->save(QStringLiteral("ABC"))).second, QStringLiteral("作业编号格式不正确"));
    EXPECT_EQ(status(repo->detail(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"))).second, QStringLiteral("报告编号格式不正确"));
    EXPECT_EQ(status(repo->remove(QStringLiteral("../x"))).second, QStringLiteral("报告编号格式不正确"));
    // Nothing was sent for any of these calls. This needs the plain environment, because the other
    // one in this file loads the list by itself.
    EXPECT_TRUE(env.wire->calls.empty());
}

}  // namespace
}  // namespace vt
