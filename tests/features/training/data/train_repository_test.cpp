// What the repository sends and how it reads the answers, over a recording transport.

#include "core/net/api_client.h"
#include "core/net/failure_policy.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_record.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_mode.h"
#include "features/training/reading.h"
#include "support/async.h"

#include <QUrlQuery>

#include <map>

namespace vt {
namespace {

using json::Json;

// Only the data part; envelope() wraps it. It has enough fields to be read as a SessionView,
// whereas session_id alone is refused in the last test.
constexpr const char* kGame = R"({"session_id": "s1", "mode": "blind_a", "cursor": 1, "total_bars": 60,
    "initial_cash": 100000, "cash": 100000, "equity": 100000})";

struct Sent {
    QByteArray method;
    QString path;
    QString query;
    std::optional<QByteArray> body;
};

// Stands in for the network: it records each request, then answers from replies or with the
// default game. A reply is not used up, so it serves every matching request until the same key is
// set again.
class RecordingTransport : public net::Transport {
public:
    // Grows through the whole test and is not cleared, so checks look at the last entry, or at
    // emptiness when nothing may be sent.
    std::vector<Sent> sent;
    // By "METHOD /path"; anything else answers with a game.
    std::map<std::string, std::pair<int, std::string>> replies;

    QCoro::Task<net::HttpResponse> send(net::HttpRequest request) override {
        const QString path = request.url.path();
        // Recorded before the lookup, so requests answered with an error are kept too. The query
        // is stored decoded, which lets tests compare plain text.
        sent.push_back({request.method, path, QUrlQuery(request.url).toString(QUrl::FullyDecoded), request.body});
        // The key includes the /vt prefix from the base URL but not the query, so "GET
        // /vt/api/train/reasons" answers with and without short=true.
        const auto it = replies.find(request.method.toStdString() + " " + path.toStdString());
        if (it == replies.end()) co_return net::HttpResponse{200, envelope(kGame)};
        co_return net::HttpResponse{it->second.first, QByteArray::fromStdString(it->second.second)};
    }
    void close() override {}

    // The data is pasted in as it is, so it must already be valid JSON text.
    static QByteArray envelope(const std::string& data) {
        return QByteArray::fromStdString(R"({"success": true, "data": )" + data + "}");
    }
    // Below 400 the data is wrapped in the success envelope; from 400 up it is sent bare, as in
    // {"detail": "boom"} with 500.
    void reply(const std::string& key, const std::string& data, int status = 200) {
        replies[key] = {status, status < 400 ? envelope(data).toStdString() : data};
    }
    // "(none)" for a request without a body or with an empty one.
    std::string lastBody() const {
        // The emptiness check comes first because back() on an empty vector is undefined.
        if (sent.empty() || !sent.back().body || sent.back().body->isEmpty()) return "(none)";
        return sent.back().body->toStdString();
    }
};

QCoro::Task<bool> noRefresh() { co_return false; }

// Uses the real ApiClient and TrainRepository and replaces only the transport, so the tests see
// paths, queries and bodies as the client would send them. Each test gets its own fixture object
// and so starts with nothing recorded.
class TrainRepositoryTest : public ::testing::Test {
protected:
    TrainRepositoryTest() {
        ApiClient::Callbacks callbacks;
        callbacks.token = [] { return QString(); };
        callbacks.revision = [] { return 0; };
        callbacks.guestId = [] { return QStringLiteral("guest-1"); };
        callbacks.refresh = [] { return noRefresh(); };
        callbacks.onUnauthorized = [] {};
        // Nothing connects to this address because the transport is swapped before the first call.
        // Its /vt path still matters: it leads every recorded path.
        client_ = std::make_shared<ApiClient>(ApiConfig{QStringLiteral("http://127.0.0.1:9/vt")}, callbacks);
        // transport_ already exists here, since member initialisers run before the constructor
        // body. The client and the fixture share it, which lets tests add replies later.
        client_->setDebugTransport(transport_);
        repo_ = std::make_unique<TrainRepository>(client_);
    }

    // Waits for the task to finish and lets its exception out to the caller, which the
    // EXPECT_THROW checks rely on.
    template <class T>
    T run(QCoro::Task<T>&& task) {
        return test::await(std::move(task));
    }

    std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
    std::shared_ptr<ApiClient> client_;
    std::unique_ptr<TrainRepository> repo_;
};

// Bodies are compared as exact text, so the order of the keys and the form 100000.0 are part of
// what is checked.
TEST_F(TrainRepositoryTest, OpeningBodies) {
    TrainFilters filters;
    filters.yearFrom = 2012;
    filters.hold = true;
    OpenOptions all;
    all.daily = true;
    all.filters = filters;
    all.goal = QStringLiteral("cut_loss");
    all.parkActive = true;
    all.pattern = QStringLiteral("w_bottom");
    all.redraw = true;
    all.strategyId = QStringLiteral("st1");
    OpenOptions parkFalse;
    // An explicit false is expected to leave park_active out of the body, just like an unset
    // value; only true is written.
    parkFalse.parkActive = false;

    // Absent and empty are different things: createRedrawSession with an empty goal sends
    // "goal":"", while the nullopt before it adds no key. A default TrainFilters adds none either.
    struct Case {
        std::function<QCoro::Task<SessionView>()> call;
        const char* body;
    } const cases[] = {
        {[&] { return repo_->open(QStringLiteral("blind_a"), true); },
         R"({"mode":"blind_a","initial_cash":100000.0,"resume_active":true})"},
        {[&] { return repo_->open(QStringLiteral("blind_a"), false, parkFalse); },
         R"({"mode":"blind_a","initial_cash":100000.0,"resume_active":false})"},
        {[&] { return repo_->open(QStringLiteral("etf"), true, all); },
         R"({"mode":"etf","initial_cash":100000.0,"resume_active":true,"park_active":true,"daily":true,)"
         R"("redraw":true,"strategy_id":"st1","pattern":"w_bottom","goal":"cut_loss","year_from":2012,"hold":true})"},
        {[&] { return repo_->createDailySession(QStringLiteral("blind_a")); },
         R"({"mode":"blind_a","initial_cash":100000.0,"resume_active":false,"park_active":true,"daily":true})"},
        {[&] { return repo_->createRedrawSession(QStringLiteral("blind_a"), TrainFilters{}, std::nullopt, QString()); },
         R"({"mode":"blind_a","initial_cash":100000.0,"resume_active":false,"redraw":true,"goal":""})"},
        {[&] {
             // The last argument becomes strategy_id and "flag" becomes pattern, although the body
             // lists them the other way round. Both nullopt values leave no key.
             return repo_->createStrategyRedrawSession(QStringLiteral("blind_a"), std::nullopt,
                                                       QStringLiteral("flag"), std::nullopt, QStringLiteral("st2"));
         },
         R"({"mode":"blind_a","initial_cash":100000.0,"resume_active":false,"redraw":true,"strategy_id":"st2",)"
         R"("pattern":"flag"})"},
    };
    // Each case holds a function, so its request is made only in this loop and the last recorded
    // entry belongs to the case being checked.
    for (const auto& c : cases) {
        // No reply is registered, so the default game answers, and "s1" shows that it was read.
        EXPECT_EQ(run(c.call()).sessionId, "s1");
        ASSERT_FALSE(transport_->sent.empty());
        EXPECT_EQ(transport_->sent.back().method, "POST");
        EXPECT_EQ(transport_->sent.back().path, "/vt/api/train/sessions");
        EXPECT_EQ(transport_->lastBody(), c.body);
    }
}

TEST_F(TrainRepositoryTest, GameCallsAndTheirBodies) {
    const QString id = QStringLiteral("s1");
    // With neither a quantity nor a share set, only the side goes into the body.
    OrderRequest sell;
    sell.side = TradeSide::sell;
    const OrderRequest buy{TradeSide::buy, 300, 0.5, QStringLiteral("breakout")};
    // Order bodies omit unset fields, but setBracket writes both as null to clear them. It takes
    // the stop first while the body lists take_profit first, so (9.5, 12.0) gives 12.0 and then
    // 9.5.
    struct Case {
        std::function<QCoro::Task<SessionView>()> call;
        const char* method;
        const char* path;
        const char* body;
    } const cases[] = {
        {[&] { return repo_->getSession(id); }, "GET", "/vt/api/train/sessions/s1", "(none)"},
        {[&] { return repo_->step(id, 5); }, "POST", "/vt/api/train/sessions/s1/step", R"({"steps":5})"},
        {[&] { return repo_->order(id, sell); }, "POST", "/vt/api/train/sessions/s1/order",
         R"({"side":"sell"})"},
        {[&] { return repo_->order(id, buy); }, "POST",
         "/vt/api/train/sessions/s1/order", R"({"side":"buy","qty":300,"pct":0.5,"reason":"breakout"})"},
        {[&] { return repo_->setBracket(id, std::nullopt, std::nullopt); }, "POST",
         "/vt/api/train/sessions/s1/bracket", R"({"take_profit":null,"stop_loss":null})"},
        {[&] { return repo_->setBracket(id, 9.5, 12.0); }, "POST", "/vt/api/train/sessions/s1/bracket",
         R"({"take_profit":12.0,"stop_loss":9.5})"},
        {[&] { return repo_->finish(id); }, "POST", "/vt/api/train/sessions/s1/finish", "(none)"},
        {[&] { return repo_->replay(id); }, "POST", "/vt/api/train/sessions/s1/replay", "(none)"},
    };
    for (const auto& c : cases) {
        run(c.call());
        // The reference stays valid because nothing is sent until the next round; another send
        // could move the vector's contents.
        const Sent& s = transport_->sent.back();
        EXPECT_EQ(s.method, c.method) << c.path;
        EXPECT_EQ(s.path, c.path);
        EXPECT_EQ(transport_->lastBody(), c.body) << c.path;
    }
}

TEST_F(TrainRepositoryTest, IdsAreCheckedAndEncodedBeforeAnythingIsSent) {
    // Put into a path unescaped, these could change which address is reached: ".." climbs, "a/b"
    // adds a segment, "s1?x=1" starts a query and "%2e%2e" decodes to "..".
    for (const char* bad : {"", "..", "a/b", "s1?x=1", "s 1", "%2e%2e"}) {
        const QString id = QString::fromUtf8(bad);
        // A plain try block lets the status be checked too. The 404 is produced locally, without a
        // request, so callers see the same status as for a missing game.
        try {
            run(repo_->getSession(id));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.status(), 404) << bad;
        }
        // These two build longer paths around the id, and they must refuse it as well.
        EXPECT_THROW(run(repo_->archiveSession(id, true)), ApiException) << bad;
        EXPECT_THROW(run(repo_->step(id, 1)), ApiException) << bad;
    }
    // Six ids through three calls each, and none of the 18 reached the transport.
    EXPECT_TRUE(transport_->sent.empty());

    // Text outside ASCII is a valid id. The recorded path is decoded, so this shows that the id
    // survives encoding unchanged, not how it looks when encoded.
    run(repo_->getSession(QStringLiteral("局-7")));
    EXPECT_EQ(transport_->sent.back().path, "/vt/api/train/sessions/局-7");
}

TEST_F(TrainRepositoryTest, HistoryQueries) {
    transport_->reply("GET /vt/api/train/history", R"({"items": [], "total": 0})");
    // The fields are filter, includeArchived, mode and offset. The values "all", false and nullopt
    // add nothing to the query, while the offset is written even when it is 0.
    struct Case {
        HistoryQuery q;
        const char* query;
    } const cases[] = {
        {{QStringLiteral("all"), false, std::nullopt, 24}, "limit=12&offset=24"},
        {{QStringLiteral("scored"), true, QStringLiteral("etf"), 0},
         "limit=12&offset=0&mode=etf&filter=scored&include_archived=true"},
    };
    for (const auto& c : cases) {
        run(repo_->historyPage(c.q));
        EXPECT_EQ(transport_->sent.back().query, c.query);
    }
    // Without a query object only the limit is sent, with no offset.
    run(repo_->history());
    EXPECT_EQ(transport_->sent.back().query, "limit=12");
}

TEST_F(TrainRepositoryTest, SmallCallsSendWhatTheServerExpects) {
    transport_->reply("GET /vt/api/train/sessions/s1/intraday", R"({"available": false})");
    EXPECT_FALSE(run(repo_->fetchIntraday(QStringLiteral("s1"), 17)).available);
    EXPECT_EQ(transport_->sent.back().query, "row=17");

    // The reply differs from what is sent, which shows that saveNote returns the server's text and
    // not its own argument. A missing note is sent as null.
    transport_->reply("PUT /vt/api/train/sessions/s1/note", R"({"note": "稳住"})");
    EXPECT_EQ(run(repo_->saveNote(QStringLiteral("s1"), std::nullopt)), "稳住");
    EXPECT_EQ(transport_->lastBody(), R"({"note":null})");

    transport_->reply("POST /vt/api/train/sessions/s1/archive", "{}");
    transport_->reply("DELETE /vt/api/train/sessions/s1/archive", "{}");
    // The flag picks the method on one shared path: true archives with POST, false undoes it with
    // DELETE.
    run(repo_->archiveSession(QStringLiteral("s1"), true));
    EXPECT_EQ(transport_->sent.back().method, "POST");
    run(repo_->archiveSession(QStringLiteral("s1"), false));
    EXPECT_EQ(transport_->sent.back().method, "DELETE");

    transport_->reply("PUT /vt/api/train/settings/standing-goal", "{}");
    run(repo_->setStandingGoal(std::nullopt));
    EXPECT_EQ(transport_->lastBody(), R"({"goal":null})");

    // A count written as 3.0 is read as the integer 3, and a reply without moved counts as 0.
    transport_->reply("POST /vt/api/train/adopt", R"({"moved": 3.0})");
    EXPECT_EQ(run(repo_->adoptGuestSessions()), 3);
    transport_->reply("POST /vt/api/train/adopt", "{}");
    EXPECT_EQ(run(repo_->adoptGuestSessions()), 0);

    transport_->reply("GET /vt/api/train/reasons", R"({"items": [{"id": "r1", "side": "open"}]})");
    EXPECT_EQ(run(repo_->listReasons(true)).size(), 1u);
    EXPECT_EQ(transport_->sent.back().query, "short=true");
    // False leaves the query empty instead of sending short=false.
    run(repo_->listReasons(false));
    EXPECT_EQ(transport_->sent.back().query, "");
}

TEST_F(TrainRepositoryTest, ListsAndEmptyReplies) {
    // A missing modes key means an empty list, but a modes value that is not an array is an error.
    transport_->reply("GET /vt/api/train/modes", R"({"other": 1})");
    EXPECT_TRUE(run(repo_->listModes()).empty());
    transport_->reply("GET /vt/api/train/modes", R"({"modes": {"mode": "a"}})");
    EXPECT_THROW(run(repo_->listModes()), FormatError);
    transport_->reply("GET /vt/api/train/modes", R"({"modes": [{"mode": "a", "label": "A"}]})");
    // at() throws on an empty list, so a failed read shows up as a test failure and not as
    // undefined behaviour.
    EXPECT_EQ(run(repo_->listModes()).at(0).label, "A");

    // An empty object means that no game is in focus.
    transport_->reply("GET /vt/api/train/focus", "{}");
    EXPECT_FALSE(run(repo_->focus()));
    // The spaces around the note are trimmed when it is read.
    transport_->reply("GET /vt/api/train/focus", R"({"session_id": "s1", "note": " 慢 "})");
    EXPECT_EQ(run(repo_->focus())->note, "慢");
    // A note of the wrong type still throws although session_id is missing too, so a malformed
    // reply is not taken for an empty focus.
    transport_->reply("GET /vt/api/train/focus", R"({"note": 5})");
    EXPECT_THROW(run(repo_->focus()), FormatError);
}

// These reads give an empty result both for an HTTP error and for a 200 whose data cannot be read,
// so callers cannot tell a failure from nothing being there.
TEST_F(TrainRepositoryTest, OptionalReadsSwallowEveryFailure) {
    struct Case {
        const char* data;
        int status;
    };
    for (const Case& c : {Case{R"({"detail": "boom"})", 500}, Case{R"({"kind": 3})", 200}}) {
        transport_->reply("GET /vt/api/train/suggestion", c.data, c.status);
        EXPECT_FALSE(run(repo_->suggestion())) << c.data;
    }
    // The two 200 replies fail differently: one session lacks its session_id, the other is text
    // instead of an object.
    for (const Case& c : {Case{R"({"detail": "boom"})", 503}, Case{R"({"session": {"mode": "a"}})", 200},
                          Case{R"({"session": "none"})", 200}}) {
        transport_->reply("GET /vt/api/train/active-session", c.data, c.status);
        EXPECT_FALSE(run(repo_->activePointer())) << c.data;
    }
    for (const Case& c : {Case{R"({"detail": "boom"})", 500}, Case{R"({"items": [1]})", 200}}) {
        transport_->reply("GET /vt/api/train/reasons", c.data, c.status);
        EXPECT_TRUE(run(repo_->listReasons(false)).empty()) << c.data;
    }
    // A well-formed reply on the same path gives a pointer, so the empty results above come from
    // the bad replies.
    transport_->reply("GET /vt/api/train/active-session",
                      R"({"session": {"session_id": "s9", "mode": "etf", "cursor": 3, "total_bars": 60}})");
    EXPECT_EQ(run(repo_->activePointer())->sessionId, "s9");
}

// Game calls, unlike the optional reads, let both kinds of failure out: the server's status as an
// ApiException and unreadable data as a FormatError.
TEST_F(TrainRepositoryTest, ServerErrorsAndBadRepliesPassThrough) {
    transport_->reply("POST /vt/api/train/sessions/s1/step", R"({"detail": "已经到头了"})", 422);
    try {
        run(repo_->step(QStringLiteral("s1"), 1));
        // Reached only if step did not throw. FAIL records the failure and returns from the test,
        // so the catch below does not hide it.
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status(), 422);
    }
    // Replaces the default game for this path with one that has only its id, and the missing
    // fields make the read fail.
    transport_->reply("GET /vt/api/train/sessions/s1", R"({"session_id": "s1"})");
    EXPECT_THROW(run(repo_->getSession(QStringLiteral("s1"))), FormatError);
}

}  // namespace
}  // namespace vt
