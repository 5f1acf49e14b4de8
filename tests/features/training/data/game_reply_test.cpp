// A game reply read with its bar lists taken straight from the text gives the very view,
// or the very failure, that reading it through the document gives.

#include "core/json/split_parse.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/session_view.h"
#include "features/training/mutations.h"
#include "features/training/reading.h"
#include "kline/model/kline_bar_list.h"
#include "support/async.h"
#include "support/devserver.h"

#include <bit>
#include <random>

namespace vt {
namespace {

using json::Json;

// The edits below search for pieces of this text letter by letter, so changing a number or a space
// here can break them. Bars, fills and warm-up stand in this order, and both bar lists are filled
// so that each can be damaged.
constexpr const char* kReply = R"({"session_id":"s1","daily":false,"mode":"blind_a","mode_label":"A股盲盒",
"status":"active","cursor":3,"total_bars":60,"context_bars":1,"initial_cash":100000.0,"cash":49000.5,"qty":100,
"avg_cost":10.1,"sellable":100,"equity":100020.0,"lot_size":100,"warmup_bars":2,
"bars":[{"i":0,"o":10.0,"h":10.5,"l":9.8,"c":10.2,"v":1000.0,"a":10200.0,"d":null,"x":1.0,"g":3,"e":null},
{"i":1,"o":10.2,"h":10.4,"l":10.1,"c":10.3,"v":900.0,"a":9270.0,"d":null,"x":1.000213,"g":0,"e":null},
{"i":2,"o":10.3,"h":10.9,"l":10.3,"c":10.8,"v":1500.0,"a":16200.0,"d":null,"x":0.99871,"g":1,"e":null}],
"fills":[{"bar_index":1,"side":"buy","qty":100,"price":10.1,"fee":5.0,"forced":false,"kind":"manual"}],
"warmup":[{"i":-2,"o":9.7,"h":9.9,"l":9.6,"c":9.8,"v":800.0,"a":7840.0,"d":null,"x":null,"g":0,"e":null},
{"i":-1,"o":9.8,"h":10.1,"l":9.7,"c":10.0,"v":850.0,"a":8500.0,"d":null,"x":null,"g":4,"e":null}],
"score":null,"at_end":false,"holding_days":2,"liquidation_count":0,"has_benchmark":true,"elapsed_sec":40,
"max_buy_qty":4800,"hold_return_pct":1.2,"played_bars":2,"new_achievements":[{"title":"首胜","id":"a","n":2}],
"pattern_facts":{"cond":"c","vars":{"b":2,"a":1},"labels":{"a":"甲","b":"乙"}},"strategy":{"id":"st","name":"n"}})";

// Holds either the view or the message of the failure, so that two ways of reading can be compared
// whichever way they end.
struct Read {
    std::optional<SessionView> view;
    std::string error;
};

// The reference reading: the complete document is built first and the view is read from it.
// FormatError alone is caught, so broken JSON has to surface as that type too.
Read throughDocument(std::string_view text) {
    Read r;
    try {
        const Json doc = json::parse(text);
        r.view = SessionView::fromJson(json::Obj(doc));
    } catch (const FormatError& e) {
        r.error = e.what();
    }
    return r;
}

// What the game calls do, less the envelope.
Read takingBars(std::string_view text) {
    Read r;
    try {
        // The lists go through both steps: parseTaking() fills them from the text, and fromJson()
        // takes the bars out of them. They must therefore outlive the parse and be handed to the
        // view's reader.
        auto lists = SessionView::barLists();
        const Json doc = json::parseTaking(text, lists);
        r.view = SessionView::fromJson(json::Obj(doc), &lists);
    } catch (const FormatError& e) {
        r.error = e.what();
    }
    return r;
}

// Whether the bars come from the text rather than through the document.
bool barsTaken(std::string_view text) {
    // Uses lists of its own, because release() hands the bars over and would leave nothing for a
    // later reader.
    auto lists = SessionView::barLists();
    try {
        (void)json::parseTaking(text, lists);
    } catch (const FormatError&) {
        // Broken JSON counts as not taken, even if the bars before the fault were fine.
        return false;
    }
    return lists.release("bars").has_value();
}

// Compares bit patterns because == treats 0.0 and -0.0 as equal, and the two readings must agree
// on the sign as well.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Messages are compared before the views, since a failure has to name the same field by the same
// path in both readings.
void expectSame(const Read& got, const Read& want) {
    EXPECT_EQ(got.error, want.error);
    ASSERT_EQ(got.view.has_value(), want.view.has_value());
    // When both readings failed there is nothing more to compare.
    if (!got.view) return;
    EXPECT_TRUE(*got.view == *want.view);
    const auto bits = [](const std::vector<KlineBar>& a, const std::vector<KlineBar>& b) {
        // Bounded by both sizes because the equality check above does not stop the test when it
        // fails, and the lists may then differ in length.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (!sameBits(a[i].open, b[i].open) || !sameBits(a[i].close, b[i].close) || !sameBits(a[i].low, b[i].low) ||
                !sameBits(a[i].high, b[i].high))
                return false;
        return true;
    };
    EXPECT_TRUE(bits(got.view->bars, want.view->bars) && bits(got.view->warmup, want.view->warmup));
}

// The text with `from` replaced by `to` once.
std::string edited(const std::string& from, const std::string& to, std::string s = kReply) {
    // A piece that is not found is reported here, so an edit cannot silently leave the text
    // unchanged.
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
}

// Each case damages or respells the reply in one or two places. It then checks two things: that
// both readings agree, and whether the direct way was really used. Without the second check a
// reader that fell back to the document each time would still pass.
TEST(GameReply, TakenBarsGiveTheSameViewOrTheSameFailure) {
    struct Case {
        const char* name;
        std::string text;
        bool taken;  // the bars come from the text rather than through the document
    };
    // Has to equal the first bar of kReply exactly. Edits that replace it along with the opening
    // of the list turn the remaining bars into a list under another key, which keeps the JSON
    // valid.
    const std::string bar0 = R"({"i":0,"o":10.0,"h":10.5,"l":9.8,"c":10.2,"v":1000.0,"a":10200.0,"d":null,"x":1.0,"g":3,"e":null})";
    // Just the start of the third bar, so the fields from "v" on stay in place after an edit.
    const std::string bar2 = R"("i":2,"o":10.3,"h":10.9,"l":10.3,"c":10.8)";
    const std::string warm0 = R"("i":-2,"o":9.7)";
    const std::string pretty = Json::parse(kReply).dump(2);
    // False in the last column does not mean that the reply is refused: a date with an escape
    // still reads well, but through the document. Among the limits, 2147483648 is one more than an
    // int can hold, and 1e400 is beyond a double. -0 is there for the bit comparison. A bad cursor
    // leaves the bars taken, because the failure arises later, in the view's reader.
    const Case cases[] = {
        {"as the server writes it", kReply, true},
        {"spread over lines", pretty, true},
        {"no bars", edited(R"("bars":[)" + bar0 + ",", R"("bars_gone":[)" + bar0 + ","), false},
        {"bars null", edited(R"("bars":[)" + bar0 + ",", R"("bars":null,"b":[)" + bar0 + ","), false},
        {"empty warm-up", edited(R"("warmup":[)", R"("warmup":[],"w":[)"), true},
        {"ints written as reals, reals as ints", edited(bar2, R"("i":2.0,"o":10,"h":11,"l":10.3e0,"c":1.08E1,"g":1.9)"), true},
        {"huge and tiny numbers", edited(bar2, R"("i":2,"o":1e300,"h":-1e-300,"l":123456789012345678,"c":-0)"), true},
        {"numbers the text cannot take", edited(bar2, R"("i":2,"o":12345678901234567890,"h":4.9e-324,"l":1,"c":1)"), false},
        {"unknown keys in a bar", edited(bar2, bar2 + R"(,"new":"x","flag":true)"), true},
        {"a date with an escape", edited(bar2, bar2 + R"(,"d":"2024\/01\/02")"), false},
        {"an escaped key", edited(bar2, R"("\u0069":2,"o":10.3,"h":10.9,"l":10.3,"c":10.8)"), false},
        {"a price that is text", edited(bar2, R"("i":2,"o":10.3,"h":10.9,"l":10.3,"c":"10.8")"), false},
        {"a missing price", edited(bar2, R"("i":2,"o":10.3,"h":10.9,"l":10.3,"c":null)"), false},
        {"an index beyond int", edited(bar2, R"("i":2147483648,"o":10.3,"h":10.9,"l":10.3,"c":10.8)"), false},
        {"an index as a big real", edited(bar2, R"("i":1e10,"o":10.3,"h":10.9,"l":10.3,"c":10.8)"), false},
        {"a warm-up index that is text", edited(warm0, R"("i":"-2","o":9.7)"), false},
        {"a bar that is null", edited(R"("bars":[)" + bar0, R"("bars":[null)"), false},
        {"bars as an object", edited(R"("bars":[)" + bar0 + ",", R"("bars":{"a":1},"b":[)" + bar0 + ","), false},
        // Whichever the reader meets first names the reply: bars come before fills, fills before warm-up.
        {"a bad cursor", edited(R"("cursor":3)", R"("cursor":"3")"), true},
        {"a bad cursor and a bad bar", edited(R"("cursor":3)", R"("cursor":"3")", edited(R"("i":2,"o":10.3)", R"("i":"2","o":10.3)")), false},
        {"a bad bar and bad fills", edited(R"("bar_index":1)", R"("bar_index":"1")", edited(R"("i":2,"o":10.3)", R"("i":"2","o":10.3)")), false},
        {"bad fills and a bad warm-up", edited(R"("bar_index":1)", R"("bar_index":"1")", edited(warm0, R"("i":[],"o":9.7)")), false},
        {"a number beyond a double", edited(bar2, R"("i":2,"o":1e400,"h":10.9,"l":10.3,"c":10.8)"), false},
        {"broken JSON after the lists", edited(R"("score":null)", R"("score":nul)"), false},
        {"equal bar keys", edited(R"("fills":)", R"("bars":[],"fills":)"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reading parses the text for itself, so neither can borrow a result from the other.
        expectSame(takingBars(c.text), throughDocument(c.text));
        EXPECT_EQ(barsTaken(c.text), c.taken);
    }
    // The failures above are the reader's own, path and all.
    EXPECT_EQ(takingBars(edited(bar2, R"("i":2,"o":10.3,"h":10.9,"l":10.3,"c":"10.8")")).error,
              "bars[2].c: expected number");
    EXPECT_EQ(takingBars(edited(warm0, R"("i":"-2","o":9.7)")).error, "warmup[0].i: expected number");
    // Both the cursor and a bar are bad here, and the cursor is named because the reader meets it
    // first.
    EXPECT_EQ(takingBars(edited(R"("cursor":3)", R"("cursor":"3")", edited(R"("i":2,"o":10.3)", R"("i":"2","o":10.3)"))).error,
              "cursor: expected number");
    // With a bad bar and a bad fill the bar is reported; the next check, with a bad fill and a bad
    // warm-up bar, reports the fill.
    EXPECT_EQ(takingBars(edited(R"("bar_index":1)", R"("bar_index":"1")", edited(R"("i":2,"o":10.3)", R"("i":"2","o":10.3)"))).error,
              "bars[2].i: expected number");
    EXPECT_EQ(takingBars(edited(R"("bar_index":1)", R"("bar_index":"1")", edited(warm0, R"("i":[],"o":9.7)"))).error,
              "fills[0].bar_index: expected number");
}

// Covers combinations that the table does not think of: random changes to the sample reply, each
// read both ways.
TEST(GameReply, MutatedRepliesReadTheSameEitherWay) {
    // The fixed seed makes the rounds repeat from run to run, so a failing text can be produced
    // again.
    std::mt19937 rng(20240611);
    const Json sample = json::parse(kReply);
    int failures = 0;
    for (int round = 0; round < 800; ++round) {
        // Starts from the intact sample each round; otherwise the damage would pile up and soon no
        // reply would be readable.
        Json doc = sample;
        // Applies one, two or three changes in turn: round 0 gets 1, round 1 gets 2, round 2 gets
        // 3, and round 3 gets 1 again.
        for (int m = 0, n = 1 + round % 3; m < n; ++m) test::mutate(doc, rng);
        // Rounds 0, 4, 8 and so on are spread over lines, so the scan of the text also meets white
        // space.
        const std::string text = round % 4 == 0 ? doc.dump(1) : doc.dump();
        SCOPED_TRACE(text);
        const Read want = throughDocument(text);
        if (!want.view) ++failures;
        expectSame(takingBars(text), want);
        // Stops at the first mismatch, so its trace is not buried under hundreds of others.
        if (HasFailure()) break;
    }
    // Both outcomes must occur. If each round failed, or none did, one half of the comparison
    // would go untested.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 800);
}

// ---- through the repository ----

class GameTransport final : public net::Transport {
public:
    QByteArray body;
    int status = 200;
    // Answers each request with the current body and status and does not look at the request, so
    // one answer() serves several calls in a row.
    QCoro::Task<net::HttpResponse> send(net::HttpRequest) override { co_return net::HttpResponse{status, body}; }
    void close() override {}
};

QCoro::Task<bool> noRefresh() { co_return false; }

// Puts the real repository and client on top of a transport that replies from memory, so the
// envelope and the error handling are the ones the app uses.
class GameCalls : public ::testing::Test {
protected:
    GameCalls() {
        ApiClient::Callbacks callbacks;
        callbacks.token = [] { return QString(); };
        callbacks.revision = [] { return 0; };
        callbacks.guestId = [] { return QStringLiteral("guest-1"); };
        callbacks.refresh = [] { return noRefresh(); };
        callbacks.onUnauthorized = [] {};
        client_ = std::make_shared<ApiClient>(ApiConfig{QStringLiteral("http://127.0.0.1:9/vt")}, callbacks);
        // Replaces the network before the repository exists; no call in these tests reaches the
        // address configured above.
        client_->setDebugTransport(transport_);
        repo_ = std::make_unique<TrainRepository>(client_);
    }
    // The envelope is an unfinished object: it has to end with the data key and its colon, since
    // the data and one closing brace are appended to it.
    void answer(const std::string& data, int status = 200, const char* envelope = R"({"success":true,"data":)") {
        transport_->status = status;
        transport_->body = QByteArray::fromStdString(envelope + data + "}");
    }

    // Shared with the client, so a test can change the reply after the client was built. It is
    // created before the constructor's body runs, which already passes it on.
    std::shared_ptr<GameTransport> transport_ = std::make_shared<GameTransport>();
    std::shared_ptr<ApiClient> client_;
    std::unique_ptr<TrainRepository> repo_;
};

// Every game call reads the same way; a few stand for all.
TEST_F(GameCalls, ReadTheGameWithItsBars) {
    // The expected view comes from the document reading, so the calls are not checked against the
    // very path they use.
    const SessionView want = *throughDocument(kReply).view;
    // Makes sure that there are bars and warm-up bars to lose; two empty lists would compare equal
    // too.
    ASSERT_EQ(want.bars.size(), 3u);
    ASSERT_EQ(want.warmup.size(), 2u);
    answer(kReply);
    EXPECT_EQ(test::await(repo_->step(QStringLiteral("s1"), 1)), want);
    EXPECT_EQ(test::await(repo_->getSession(QStringLiteral("s1"))), want);
    EXPECT_EQ(test::await(repo_->order(QStringLiteral("s1"), {TradeSide::buy, 100, {}, {}})), want);
    EXPECT_EQ(test::await(repo_->open(QStringLiteral("blind_a"), true)), want);
}

TEST_F(GameCalls, FailLikeEveryOtherCall) {
    // Damages the close of the third bar, which makes the direct reading give way to the document.
    const std::string badBar = edited(R"("i":2,"o":10.3,"h":10.9,"l":10.3,"c":10.8)", R"("i":2,"o":10.3,"h":10.9,"l":10.3,"c":"x")");
    answer(badBar);
    try {
        (void)test::await(repo_->step(QStringLiteral("s1"), 1));
        FAIL() << "read a bad bar";
    } catch (const FormatError& e) {
        // The path starts at the game and not at the envelope: it says bars, without "data." in
        // front.
        EXPECT_STREQ(e.what(), "bars[2].c: expected number");
    }

    // A refusal is the server's word, whatever shape its data has.
    answer(badBar, 200, R"({"success":false,"message":"对局已结束","data":)");
    try {
        (void)test::await(repo_->finish(QStringLiteral("s1")));
        FAIL() << "a refusal read as a game";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("对局已结束"));
    }

    // The extra comma ends up before the closing brace of the envelope, so the game itself is
    // intact and the text around it is not valid JSON. Here the caller gets the general
    // ApiException and not a FormatError.
    answer(std::string(kReply) + ",", 200);
    try {
        (void)test::await(repo_->replay(QStringLiteral("s1")));
        FAIL() << "broken JSON read as a game";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("服务返回了非预期内容"));
    }

    // A bad id is refused before anything is sent, as before.
    EXPECT_THROW((void)test::await(repo_->step(QStringLiteral("../x"), 1)), ApiException);
}

// ---- the local training server's own replies ----

class GameRepliesFromTheServer : public ::testing::Test {
protected:
    // Resets the server first, since it is shared and may still hold games from other tests. The
    // shape then asks for short games with warm-up bars, so that both lists have something in
    // them.
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
        server().request("POST", "/__dev/game-shape", R"({"total_bars": 40, "warmup_bars": 60, "context_bars": 5})");
    }
    // The shape lives in the shared server, so it is removed again; otherwise later tests would
    // get games of this size.
    void TearDown() override { server().request("DELETE", "/__dev/game-shape"); }
    static test::DevServer& server() { return test::DevServer::shared(); }

    // Sends the same guest id with each call, so a session opened by one call belongs to the guest
    // of the next. A wrong status is reported with its path and body, and the body is returned all
    // the same.
    std::string call(const std::string& method, const std::string& path, const std::string& body = {}) {
        const auto reply = server().request(method, "/vt/api/train" + path, body,
                                            {{"X-VT-Guest", "0123456789abcdef0123456789abcdef"}});
        EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
        return reply.body;
    }
};

// Whatever the mode, the server writes its bars in the plain form, so no game call pays
// for a document of its bars.
TEST_F(GameRepliesFromTheServer, TakeTheirBarsStraightFromTheText) {
    // Collects the replies to opening, stepping, finishing and fetching one game in each mode,
    // then reads each reply both ways.
    for (const char* mode : {"blind_a", "futures", "minute"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> replies;
        replies.push_back(call("POST", "/sessions", Json{{"mode", mode}, {"resume_active", false}}.dump()));
        // The later paths need the id from the opening reply, which sits under data in the
        // envelope.
        const std::string id = Json::parse(replies.back())["data"]["session_id"];
        replies.push_back(call("POST", "/sessions/" + id + "/step", R"({"steps": 3})"));
        replies.push_back(call("POST", "/sessions/" + id + "/finish"));
        replies.push_back(call("GET", "/sessions/" + id));
        for (const std::string& text : replies) {
            auto lists = SessionView::barLists();
            // These are complete replies with their envelope, so the lists have to be looked for
            // under "data" instead of at the top.
            const Json body = json::parseTaking(text, lists, "data", json::OnInvalid::discard);
            const Json data = body["data"];
            const SessionView fast = SessionView::fromJson(json::Obj(data), &lists);
            // Without these two checks, a game that has no bars would pass the next one for the
            // wrong reason.
            EXPECT_FALSE(fast.bars.empty());
            EXPECT_FALSE(fast.warmup.empty());
            // Lists taken from the text are left empty in the document, so any bar found here
            // means that it was read through the document after all.
            EXPECT_TRUE(data["bars"].empty() && data["warmup"].empty()) << "went the usual way";
            // Parses the same text again in full, because the first document no longer holds the
            // bars to compare with.
            const Json whole = json::parse(text);
            EXPECT_EQ(fast, SessionView::fromJson(json::Obj(whole["data"])));
        }
    }
}

}  // namespace
}  // namespace vt
