/*
 * Feeds fixed paths, queries and ids to the routing functions and compares the exact routes,
 * titles and locations that come back. The first tests start from a path or location and check
 * what is decided about it: its pattern, whether it needs a login, its title, where to redirect.
 * The later ones go the other way, from values to an encoded query or location, and some parse the
 * result again to show that nothing was lost. Expected locations are compared as whole strings, so
 * a change in escaping or parameter order fails here even when the meaning stays the same. The
 * tests share no fixture and can run in any order.
 */
#include "app/router/location.h"
#include "app/router/locations.h"
#include "app/router/routes.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace vt {
namespace {

using Json = nlohmann::ordered_json;

// A literal segment beats a parameter, so /learn/review does not become /learn/:key with key
// "review". A trailing slash is ignored and an empty path counts as the root. A pattern has to
// cover the whole path: /training/extra gets no route rather than falling back to /training.
TEST(Routes, RouteOfPicksTheMostLiteralPattern) {
    const struct {
        const char* path;
        std::optional<QString> want;
    } cases[] = {
        {"/learn/review", QStringLiteral("/learn/review")},
        {"/learn/abc", QStringLiteral("/learn/:key")},
        {"/learn/", QStringLiteral("/learn")},
        {"/", QStringLiteral("/")},
        {"", QStringLiteral("/")},
        {"/backtest/runs/42", QStringLiteral("/backtest/runs/:id")},
        {"/strategy/7", QStringLiteral("/strategy/:id")},
        {"/_design", QStringLiteral("/_design")},
        {"/x/y/z", std::nullopt},
        {"/training/extra", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(vtRouteOf(QString::fromUtf8(c.path)), c.want) << c.path;
    // Parameters come back percent-decoded: the segment a%20b gives "a b".
    EXPECT_EQ(vtRouteParams(QStringLiteral("/learn/:key"), QStringLiteral("/learn/a%20b")).value("key"),
              QStringLiteral("a b"));
}

// The rule follows the matched area, not just the first segment: /backtest is open while
// /backtest/runs and the runs below it need a login. The trailing slash in /strategy/ must not
// open a page that /strategy keeps closed.
TEST(Routes, LoginOnlyPaths) {
    const struct {
        const char* path;
        bool want;
    } cases[] = {
        {"/history", true},     {"/wallet", true},       {"/profile", true},         {"/stats", true},
        {"/strategy", true},    {"/strategy/abc", true}, {"/review", true},          {"/backtest/runs", true},
        {"/backtest/runs/9", true}, {"/training", false}, {"/", false},              {"/practice", false},
        {"/backtest", false},   {"/learn/abc", false},   {"/strategy/", true},      {"/login", false},
    };
    for (const auto& c : cases) EXPECT_EQ(vtRequiresLogin(QString::fromUtf8(c.path)), c.want) << c.path;
}

// Titles are looked up from a full location, so the query of /training must not get in the way. An
// unknown path still gets a title, the one for a page that does not exist.
TEST(Routes, PageTitles) {
    const struct {
        const char* location;
        const char* want;
    } cases[] = {
        {"/training?mode=blind_a&session=3", "训练 · Vantle"},
        {"/", "我的训练 · Vantle"},
        {"/learn/review", "错题本 · Vantle"},
        {"/backtest/runs/7", "已保存的报告 · Vantle"},
        {"/nowhere", "页面不存在 · Vantle"},
        {"/_chart", "图表预览 · Vantle"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vtPageTitle(QString::fromUtf8(c.location)), QString::fromUtf8(c.want)) << c.location;
}

// An empty result means "stay where you are". The wanted location travels as one escaped value: in
// /review?session=12 the ? and = become %3F and %3D, so session stays part of from instead of
// turning into a parameter of /login.
TEST(Routes, AuthRedirect) {
    // Three states, not two: while the sign-in state is unknown nothing redirects, neither away
    // from /history nor away from /login.
    const std::optional<bool> unknown, in = true, out = false;
    const struct {
        std::optional<bool> signedIn;
        const char* location;
        std::optional<QString> want;
    } cases[] = {
        {out, "/strategy/abc", QStringLiteral("/login?from=%2Fstrategy%2Fabc")},
        {out, "/strategy", QStringLiteral("/login?from=%2Fstrategy")},
        {out, "/backtest/runs/9", QStringLiteral("/login?from=%2Fbacktest%2Fruns%2F9")},
        {out, "/review?session=12", QStringLiteral("/login?from=%2Freview%3Fsession%3D12")},
        {out, "/training?mode=blind_a&session=3", std::nullopt},
        {out, "/login", std::nullopt},
        {in, "/login?from=%2Fhistory", QStringLiteral("/history")},
        {in, "/login?from=history", QStringLiteral("/")},
        {in, "/login?from=%2F%2Fevil.example", QStringLiteral("/")},
        {in, "/login?from=%252", QStringLiteral("/")},
        {in, "/login", QStringLiteral("/")},
        {in, "/history", std::nullopt},
        {unknown, "/history", std::nullopt},
        {unknown, "/login?from=%2Fhistory", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vtAuthRedirectFor(c.signedIn, QString::fromUtf8(c.location)), c.want) << c.location;
}

// Only a path with a single leading slash is accepted; everything else gives "/". Two leading
// slashes would name another host. An escaped target is decoded first, so %2Fhistory becomes
// /history, while a cut-off escape (%A) or a byte that is not valid UTF-8 (%FF) falls back to the
// root.
TEST(Routes, SafeReturnTarget) {
    const struct {
        std::optional<QString> from;
        const char* want;
    } cases[] = {
        {std::nullopt, "/"},
        {QStringLiteral(""), "/"},
        {QStringLiteral("/history"), "/history"},
        {QStringLiteral("/training?mode=blind_a&session=12"), "/training?mode=blind_a&session=12"},
        {QStringLiteral("%2Fhistory"), "/history"},
        {QStringLiteral("history"), "/"},
        {QStringLiteral("//evil.example/x"), "/"},
        {QStringLiteral("https://evil.example"), "/"},
        {QStringLiteral("/%E0%A4%A"), "/"},
        {QStringLiteral("/%FF"), "/"},
    };
    // The label keeps a missing target apart from an empty one in a failure message, since both
    // expect "/".
    for (const auto& c : cases) EXPECT_EQ(vtSafeReturnTo(c.from), QString::fromUtf8(c.want)) << c.from.value_or("<none>").toStdString();
}

TEST(Location, QueryEncodingRoundTrips) {
    // A space is written as + and a real plus as %2B, so "a b+c" becomes a+b%2Bc and the two can
    // be told apart when parsed. Other scripts are escaped as their UTF-8 bytes.
    const VtQuery q{{QStringLiteral("from"), QStringLiteral("/practice?open=strategy-picker")},
                    {QStringLiteral("setup"), QStringLiteral("a b+c")},
                    {QStringLiteral("名"), QStringLiteral("值")}};
    const QString encoded = q.encode();
    EXPECT_EQ(encoded, QStringLiteral("from=%2Fpractice%3Fopen%3Dstrategy-picker&setup=a+b%2Bc&%E5%90%8D=%E5%80%BC"));
    EXPECT_EQ(VtQuery::parse(encoded), q);
    // The last value of a repeated key wins; a malformed escape stays as written.
    const VtQuery odd = VtQuery::parse(u"a=1&a=2&b=%zz");
    EXPECT_EQ(odd.value("a"), QStringLiteral("2"));
    EXPECT_EQ(odd.value("b"), QStringLiteral("%zz"));
    // The fragment is dropped on parsing and does not come back in toString().
    EXPECT_EQ(VtLocation::parse(QStringLiteral("/training?mode=blind_a#x")).toString(), QStringLiteral("/training?mode=blind_a"));
}

TEST(Locations, TrainingQueryFromAServerMap) {
    // Server names are mapped to the shorter query names: session_id to session, pattern to pat,
    // hold_pnl to hpnl. True becomes 1, a false flag is left out, an empty string such as goal
    // stays as "goal=", and a key the query does not know is dropped.
    const Json server = Json::parse(R"({"session_id":12,"mode":"blind_a","pattern":"hammer","setup":"up",
        "goal":"","hold":"1","hold_pnl":"loss","strategy":"s1","new":true,"daily":false,"lesson":"k-1",
        "sub":"macd","overlay":"boll","period":"week","ignored":1})");
    EXPECT_EQ(trainingQuery(server).encode(),
              QStringLiteral("session=12&mode=blind_a&pat=hammer&setup=up&goal=&hold=1&hpnl=loss&strategy=s1&new=1"
                             "&lesson=k-1&sub=macd&overlay=boll&period=week"));
    // False, the text "0" and null all count as unset, so not even an empty parameter is left.
    EXPECT_TRUE(trainingQuery(Json::parse(R"({"hold":false,"new":"0","daily":null})")).isEmpty());
    // A number that is not whole keeps its fraction instead of being cut to 2.
    EXPECT_EQ(trainingQuery(Json::parse(R"({"session_id":2.5})")).value("session"), QStringLiteral("2.5"));
}

TEST(Locations, FiltersToAndFromQuery) {
    TrainFilters f;
    f.yearFrom = 2012;
    f.excludeSt = true;
    // This sets the optional to an empty string, which differs from leaving it unset: it is
    // written as "setup=" and survives the round trip.
    f.setup = QString();
    f.holdPnl = QStringLiteral("profit");
    EXPECT_EQ(trainFiltersToQuery(f).encode(), QStringLiteral("from=2012&nost=1&setup=&hpnl=profit"));
    EXPECT_EQ(trainFiltersFromQuery(trainFiltersToQuery(f)), f);

    // Values that cannot be used are dropped one by one without spoiling their neighbours: 20x is
    // not a year and "even" is no accepted result, yet to=2019 is still read. The flag nost needs
    // 1, so "true" leaves it off.
    const TrainFilters odd = trainFiltersFromQuery(VtQuery::parse(u"from=20x&to=2019&hpnl=even&nost=true&hold=1"));
    EXPECT_FALSE(odd.yearFrom.has_value());
    EXPECT_EQ(odd.yearTo, 2019);
    EXPECT_FALSE(odd.holdPnl.has_value());
    EXPECT_FALSE(odd.excludeSt);
    EXPECT_TRUE(odd.hold);
    // With no setup parameter the optional stays unset, unlike the "setup=" case above.
    EXPECT_FALSE(odd.setup.has_value());
}

TEST(Locations, RunningGameAndOtherBuilders) {
    TrainingSessionArgs a;
    a.session = QStringLiteral("12");
    a.mode = QStringLiteral("limit_up");
    a.pattern = QStringLiteral("hammer");
    a.goal = QString();  // empty: left out
    a.lesson = QStringLiteral("k-1");
    a.filters.yearTo = 2020;
    a.noHint = true;
    // The nested filters are flattened into the same query, yearTo becoming to=2020, and session
    // and mode come last.
    EXPECT_EQ(trainingSessionLocation(a),
              QStringLiteral("/training?pat=hammer&lesson=k-1&to=2020&nohint=1&session=12&mode=limit_up"));
    EXPECT_EQ(backtestQuery(QStringLiteral("hammer")).encode(), QStringLiteral("pattern=hammer"));
    EXPECT_EQ(backtestJobLocation(QStringLiteral("j 1/2")), QStringLiteral("/backtest?job=j+1%2F2"));
    EXPECT_EQ(reviewQuery(QStringLiteral("12")).encode(), QStringLiteral("session=12"));
}

// An id that could change the shape of the location (a slash, "..", ?, & or nothing at all) is
// refused, not escaped, and the builder returns the list page instead. Letters of other scripts
// are allowed and escaped.
TEST(Locations, IdsAreCheckedAndEncoded) {
    const struct {
        const char* id;
        const char* strategy;
        const char* run;
        const char* training;  // a new game under the strategy, in mode blind_a
    } cases[] = {
        {"abc-12", "/strategy/abc-12", "/backtest/runs/abc-12", "/training?mode=blind_a&strategy=abc-12&new=1"},
        {"战法1", "/strategy/%E6%88%98%E6%B3%951", "/backtest/runs/%E6%88%98%E6%B3%951",
         "/training?mode=blind_a&strategy=%E6%88%98%E6%B3%951&new=1"},
        {"../login", "/strategy", "/backtest/runs", "/strategy"},
        {"a/b", "/strategy", "/backtest/runs", "/strategy"},
        {"..", "/strategy", "/backtest/runs", "/strategy"},
        {"", "/strategy", "/backtest/runs", "/strategy"},
        {"x?y=1", "/strategy", "/backtest/runs", "/strategy"},
        {"s1&new=0", "/strategy", "/backtest/runs", "/strategy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strategyDetailLocation(QString::fromUtf8(c.id)), QString::fromUtf8(c.strategy)) << c.id;
        EXPECT_EQ(VtRoute::savedRun(QString::fromUtf8(c.id)), QString::fromUtf8(c.run)) << c.id;
        // A refused id leads to /strategy here too, so no game starts without the strategy it was
        // meant for.
        EXPECT_EQ(strategyTrainingLocation(QString::fromUtf8(c.id), QStringLiteral("blind_a")), QString::fromUtf8(c.training))
            << c.id;
    }
}

TEST(Locations, StrategyGameLeavesOutAMissingMode) {
    // A missing mode and an empty one give the same location, without a "mode=" parameter.
    EXPECT_EQ(strategyTrainingLocation(QStringLiteral("s1"), std::nullopt), QStringLiteral("/training?strategy=s1&new=1"));
    EXPECT_EQ(strategyTrainingLocation(QStringLiteral("s1"), QString()), QStringLiteral("/training?strategy=s1&new=1"));
    // The page reads back what the location carries.
    const VtLocation back = VtLocation::parse(strategyTrainingLocation(QStringLiteral("s 1"), QStringLiteral("us")));
    EXPECT_EQ(back.query.value(QStringLiteral("strategy")), std::nullopt);  // a space is no id
    // A dot inside an id is fine, although ".." alone is refused.
    const VtLocation ok = VtLocation::parse(strategyTrainingLocation(QStringLiteral("s.1"), QStringLiteral("us")));
    EXPECT_EQ(ok.query.value(QStringLiteral("strategy")), QStringLiteral("s.1"));
    EXPECT_EQ(ok.query.value(QStringLiteral("new")), QStringLiteral("1"));
}

}  // namespace
}  // namespace vt
