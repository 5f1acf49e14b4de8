/*
 * Turns typed calls into requests under /api/train, with release and community under /api/app, and
 * reads the replies into model structs. Request methods copy client_ into the coroutine frame
 * before the first co_await, so a call in flight does not need the repository to stay alive. Game
 * views go through gameGet and gamePost, which share one bar-list memory; other replies are read
 * as plain Json. Errors reach the caller when it awaits the Task, except in activePointer,
 * listReasons and suggestion, which turn them into an empty result.
 */
#include "features/training/data/train_repository.h"

#include "core/json/reader.h"
#include "core/net/api_client.h"
#include "core/net/api_path.h"
#include "core/net/failure_policy.h"
#include "features/community/model/app_community.h"
#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_links.h"
#include "features/learn/model/learn_review.h"
#include "features/lobby/model/history_feed.h"
#include "features/lobby/model/train_suggestion.h"
#include "features/profile/model/train_profile.h"
#include "features/stats/model/train_report.h"
#include "features/strategy/model/strategy_blocks.h"
#include "features/strategy/model/train_strategy.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_record.h"
#include "features/training/model/session_review.h"
#include "features/training/model/session_view.h"
#include "features/training/model/train_mode.h"
#include "features/training/model/train_week.h"
#include "features/update/model/app_release.h"
#include "kline/model/kline_bar_list.h"

namespace vt {

namespace {

using json::Json;

const QString kTrain = QStringLiteral("/api/train");

// Every id reaches the path checked and percent-encoded as one segment.
QString sessionPath(const QString& id, const QString& tail = {}) {
    // The tail is appended as it stands, so it has to be a fixed suffix with its own slash: id 42
    // with /step gives /api/train/sessions/42/step.
    return kTrain + QStringLiteral("/sessions/") + pathSegment(id) + tail;
}

std::string utf8(const QString& s) { return s.toStdString(); }

// A missing value becomes an explicit null instead of a left-out key. saveNote and
// setStandingGoal, and setBracket through number, need that null to clear what is stored.
Json text(const std::optional<QString>& s) { return s ? Json(utf8(*s)) : Json(nullptr); }
Json number(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// The reply's "items": absent is empty, anything but a list of objects fails.
template <class F>
auto itemsOf(const Json& reply, std::string_view key, F fn) {
    // The key is the caller's choice: listModes reads "modes", while the other lists here read
    // "items".
    return json::Obj(reply).list(key, fn);
}

// Game calls: the bar lists, nearly all of a reply, go from its text straight into bars,
// and those the last reply carried already are copied from it.
QCoro::Task<SessionView> gameGet(std::shared_ptr<ApiClient> client, std::shared_ptr<KlineBarListMemory> memory,
                                 QString path) {
    // Each request gets its own lists, while the memory behind them is shared by all game calls of
    // one repository. The same lists object goes first to the client and then to fromJson, so it
    // has to live across the suspension.
    const auto lists = std::make_shared<KlineBarLists>(SessionView::barLists(std::move(memory)));
    ApiQuery none;  // GCC 12 mishandles a braced list inside a co_await expression
    const Json reply = co_await client->get(std::move(path), std::move(none), lists);
    // The bars were taken out of the reply text on the way in, so reply alone is not enough to
    // build the view.
    co_return SessionView::fromJson(json::Obj(reply), lists.get());
}

// The POST twin of gameGet. finish and replay pass nullopt as the body because the path already
// says everything.
QCoro::Task<SessionView> gamePost(std::shared_ptr<ApiClient> client, std::shared_ptr<KlineBarListMemory> memory,
                                  QString path, std::optional<Json> body) {
    const auto lists = std::make_shared<KlineBarLists>(SessionView::barLists(std::move(memory)));
    const Json reply = co_await client->post(std::move(path), std::move(body), lists);
    co_return SessionView::fromJson(json::Obj(reply), lists.get());
}

// A lesson key reaches the path only when it passes the lesson-key rule.
QString lessonPath(const QString& key, const QString& tail = {}) {
    // Unlike ids, the key goes into the path without percent-encoding, so this check has to come
    // before the concatenation.
    if (!isLearnLessonKey(key)) throw ApiException(QStringLiteral("没有这一课"), 404);
    return kTrain + QStringLiteral("/learn/lessons/") + key + tail;
}

}  // namespace

// The bar memory is created here and never replaced, so the game calls can pass it on without a
// null check. The client is dereferenced unchecked by the request methods, so it must not be null.
TrainRepository::TrainRepository(std::shared_ptr<ApiClient> client)
    : client_(std::move(client)), barMemory_(std::make_shared<KlineBarListMemory>()) {}

// ---- games ----

QCoro::Task<SessionView> TrainRepository::getSession(QString id) const {
    const auto client = client_;
    // The path and the copy of barMemory_ are made before anything suspends. A bad id throws
    // inside this coroutine, so it shows up when the Task is awaited, not at the call.
    co_return co_await gameGet(client, barMemory_, sessionPath(id));
}

// The create methods below fill OpenOptions and forward to this one. Mode, cash and resume_active
// are written every time, the other keys only when set, so an unset option is absent and not false
// or null. For example, createDailySession sends mode, initial_cash, resume_active false,
// park_active true and daily true.
QCoro::Task<SessionView> TrainRepository::open(QString mode, bool resumeActive, OpenOptions options) const {
    const auto client = client_;
    Json body = Json::object();
    body["mode"] = utf8(mode);
    body["initial_cash"] = 100000.0;
    body["resume_active"] = resumeActive;
    if (options.parkActive) body["park_active"] = true;
    if (options.daily) body["daily"] = true;
    if (options.redraw) body["redraw"] = true;
    if (options.strategyId) body["strategy_id"] = utf8(*options.strategyId);
    if (options.pattern) body["pattern"] = utf8(*options.pattern);
    if (options.goal) body["goal"] = utf8(*options.goal);
    if (options.filters) {
        // Kept in a named object because begin and end must come from the same one; two toJson
        // calls would give unrelated iterators.
        const Json f = options.filters->toJson();
        // Filter keys are merged into the top level of the body, not nested. They are assigned
        // last, so one that matched a key set above would replace it; keep the names apart when
        // adding either.
        for (auto it = f.begin(); it != f.end(); ++it) body[it.key()] = it.value();
    }
    co_return co_await gamePost(client, barMemory_, kTrain + QStringLiteral("/sessions"), std::move(body));
}

// Not a coroutine itself: it returns open's Task directly. This works because open takes its
// parameters by value, so the contents of the local o move into open's frame before o is
// destroyed.
QCoro::Task<SessionView> TrainRepository::createRedrawSession(QString mode, std::optional<TrainFilters> filters,
                                                              std::optional<QString> pattern,
                                                              std::optional<QString> goal) const {
    OpenOptions o;
    o.redraw = true;
    o.filters = std::move(filters);
    o.pattern = std::move(pattern);
    o.goal = std::move(goal);
    return open(std::move(mode), false, std::move(o));
}

// Like createRedrawSession, but strategyId is a plain QString, so the optional in o is always
// filled and strategy_id is sent even when the text is empty.
QCoro::Task<SessionView> TrainRepository::createStrategyRedrawSession(QString mode, std::optional<TrainFilters> filters,
                                                                      std::optional<QString> pattern,
                                                                      std::optional<QString> goal,
                                                                      QString strategyId) const {
    OpenOptions o;
    o.redraw = true;
    o.filters = std::move(filters);
    o.pattern = std::move(pattern);
    o.goal = std::move(goal);
    o.strategyId = std::move(strategyId);
    return open(std::move(mode), false, std::move(o));
}

// Takes only the mode, so a daily game cannot carry filters, a pattern, a goal or a strategy.
QCoro::Task<SessionView> TrainRepository::createDailySession(QString mode) const {
    OpenOptions o;
    o.parkActive = true;
    o.daily = true;
    return open(std::move(mode), false, std::move(o));
}

// n is sent as given, with no range check on this side: 5 goes out as steps 5.
QCoro::Task<SessionView> TrainRepository::step(QString id, int n) const {
    const auto client = client_;
    Json body = Json::object();
    body["steps"] = n;
    co_return co_await gamePost(client, barMemory_, sessionPath(id, QStringLiteral("/step")), std::move(body));
}

// qty and pct are independent: each is sent only if the caller filled it, and nothing here demands
// exactly one. pct is a fraction, so half is 0.5 and not 50.
QCoro::Task<SessionView> TrainRepository::order(QString id, OrderRequest request) const {
    const auto client = client_;
    Json body = Json::object();
    body["side"] = utf8(wireWord(request.side));
    if (request.qty) body["qty"] = *request.qty;
    if (request.pct) body["pct"] = *request.pct;
    if (request.reason) body["reason"] = utf8(*request.reason);
    co_return co_await gamePost(client, barMemory_, sessionPath(id, QStringLiteral("/order")), std::move(body));
}

QCoro::Task<SessionView> TrainRepository::setBracket(QString id, std::optional<double> stopLoss,
                                                     std::optional<double> takeProfit) const {
    const auto client = client_;
    Json body = Json::object();
    // Both keys go out on every call, and null clears. To move one bracket and keep the other,
    // pass the other's current value again: a stopLoss of 9.5 with no takeProfit sets the stop and
    // clears the target.
    body["take_profit"] = number(takeProfit);
    body["stop_loss"] = number(stopLoss);
    co_return co_await gamePost(client, barMemory_, sessionPath(id, QStringLiteral("/bracket")), std::move(body));
}

QCoro::Task<SessionView> TrainRepository::finish(QString id) const {
    const auto client = client_;
    co_return co_await gamePost(client, barMemory_, sessionPath(id, QStringLiteral("/finish")), std::nullopt);
}

QCoro::Task<SessionView> TrainRepository::replay(QString id) const {
    const auto client = client_;
    co_return co_await gamePost(client, barMemory_, sessionPath(id, QStringLiteral("/replay")), std::nullopt);
}

// Calls the client directly, since the result is not a SessionView and the shared bar memory plays
// no part. dataRecipe and fetchIntraday do the same.
QCoro::Task<SessionReview> TrainRepository::review(QString id) const {
    const auto client = client_;
    const Json reply = co_await client->get(sessionPath(id, QStringLiteral("/review")));
    co_return SessionReview::fromJson(json::Obj(reply));
}

QCoro::Task<DataRecipeView> TrainRepository::dataRecipe(QString id) const {
    const auto client = client_;
    const Json reply = co_await client->get(sessionPath(id, QStringLiteral("/data-recipe")));
    co_return DataRecipeView::fromJson(reply);
}

QCoro::Task<IntradayView> TrainRepository::fetchIntraday(QString id, int row) const {
    const auto client = client_;
    // GCC 12 mishandles a braced list inside a co_await expression: build it first.
    ApiQuery query{{QStringLiteral("row"), QString::number(row)}};
    const Json reply = co_await client->get(sessionPath(id, QStringLiteral("/intraday")), std::move(query));
    co_return IntradayView::fromJson(json::Obj(reply));
}

// The note key is always present. An empty string is sent as an empty string, not as null, so only
// a missing note asks for a clear. The result comes from the reply, not from the argument.
QCoro::Task<std::optional<QString>> TrainRepository::saveNote(QString id, std::optional<QString> note) const {
    const auto client = client_;
    Json body = Json::object();
    body["note"] = text(note);
    const Json reply = co_await client->put(sessionPath(id, QStringLiteral("/note")), std::move(body));
    co_return json::Obj(reply).maybe<QString>("note");
}

QCoro::Task<TrainFocus> TrainRepository::pinNote(QString id) const {
    const auto client = client_;
    const Json reply = co_await client->put(sessionPath(id, QStringLiteral("/pin")));
    co_return TrainFocus::fromJson(json::Obj(reply));
}

// One address, two verbs: POST archives and DELETE takes it back. The path is built before the
// branch, so a bad id fails the same way in both cases.
QCoro::Task<void> TrainRepository::archiveSession(QString id, bool archived) const {
    const auto client = client_;
    const QString path = sessionPath(id, QStringLiteral("/archive"));
    if (archived)
        co_await client->post(path);
    else
        co_await client->del(path);
}

QCoro::Task<void> TrainRepository::deleteSession(QString id) const {
    const auto client = client_;
    co_await client->del(sessionPath(id));
}

// No session in the reply, an unreadable reply and a failed request all read as none. Callers
// cannot tell them apart, so none is no proof that there is no active game.
QCoro::Task<std::optional<ActivePointer>> TrainRepository::activePointer() const {
    const auto client = client_;
    try {
        const Json reply = co_await client->get(kTrain + QStringLiteral("/active-session"));
        const auto session = json::Obj(reply).tolerantObj("session");
        if (!session) co_return std::nullopt;
        co_return ActivePointer::fromJson(*session);
    } catch (const std::exception&) {
        // Optional data: a failure of any kind reads as none.
        co_return std::nullopt;
    }
}

// A reply without "moved" counts as 0. Failures are not swallowed here, so a 0 means the request
// itself succeeded.
QCoro::Task<int> TrainRepository::adoptGuestSessions() const {
    const auto client = client_;
    const Json reply = co_await client->post(kTrain + QStringLiteral("/adopt"));
    co_return json::Obj(reply).opt<int>("moved", 0);
}

// ---- catalogue and player data ----

QCoro::Task<std::vector<TrainMode>> TrainRepository::listModes() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/modes"));
    co_return itemsOf(reply, "modes", TrainMode::fromJson);
}

QCoro::Task<std::vector<TrainPattern>> TrainRepository::listPatterns() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/patterns"));
    co_return itemsOf(reply, "items", TrainPattern::fromJson);
}

QCoro::Task<std::vector<TrainGoal>> TrainRepository::listGoals() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/goals"));
    co_return itemsOf(reply, "items", TrainGoal::fromJson);
}

// short=true is added only for the short side; otherwise the query stays empty and short=false is
// not sent. An empty result may also mean a failed request, so the caller has to cope without
// reasons.
QCoro::Task<std::vector<TrainReason>> TrainRepository::listReasons(bool shortSide) const {
    const auto client = client_;
    ApiQuery query;
    if (shortSide) query.append({QStringLiteral("short"), QStringLiteral("true")});
    try {
        const Json reply = co_await client->get(kTrain + QStringLiteral("/reasons"), std::move(query));
        co_return itemsOf(reply, "items", TrainReason::fromJson);
    } catch (const std::exception&) {
        // Optional data: a failure of any kind reads as none.
        co_return std::vector<TrainReason>{};
    }
}

QCoro::Task<DailyQuestion> TrainRepository::daily() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/daily"));
    co_return DailyQuestion::fromJson(json::Obj(reply));
}

QCoro::Task<std::optional<TrainSuggestion>> TrainRepository::suggestion() const {
    const auto client = client_;
    try {
        const Json reply = co_await client->get(kTrain + QStringLiteral("/suggestion"));
        // Parsing sits inside the try together with the request, so a reply that TrainSuggestion
        // cannot read also ends as none.
        co_return TrainSuggestion::fromJson(json::Obj(reply));
    } catch (const std::exception&) {
        // Optional data: a failure of any kind reads as none.
        co_return std::nullopt;
    }
}

// Sends the limit of 12 and no offset, and keeps only the items. historyPage reads the same
// endpoint page by page and hands the whole reply to HistoryFeed.
QCoro::Task<std::vector<SessionRecord>> TrainRepository::history() const {
    const auto client = client_;
    ApiQuery query{{QStringLiteral("limit"), QString::number(kHistoryLimit)}};
    const Json reply = co_await client->get(kTrain + QStringLiteral("/history"), std::move(query));
    co_return itemsOf(reply, "items", SessionRecord::fromJson);
}

// Default choices are left out: neither filter=all nor include_archived=false is sent, while limit
// and offset always are. With pages of 12 the second starts at offset 12, so held games on that
// page, archived ones included, go out as limit=12, offset=12, filter=held, include_archived=true.
QCoro::Task<HistoryFeed> TrainRepository::historyPage(HistoryQuery q) const {
    const auto client = client_;
    ApiQuery query{{QStringLiteral("limit"), QString::number(kHistoryLimit)},
                   {QStringLiteral("offset"), QString::number(q.offset)}};
    if (q.mode) query.append({QStringLiteral("mode"), *q.mode});
    if (q.filter != QLatin1String("all")) query.append({QStringLiteral("filter"), q.filter});
    if (q.includeArchived) query.append({QStringLiteral("include_archived"), QStringLiteral("true")});
    const Json reply = co_await client->get(kTrain + QStringLiteral("/history"), std::move(query));
    co_return HistoryFeed::fromJson(json::Obj(reply));
}

QCoro::Task<TrainWeek> TrainRepository::fetchWeek() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/week"));
    co_return TrainWeek::fromJson(json::Obj(reply));
}

QCoro::Task<TrainProfile> TrainRepository::profile() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/profile"));
    co_return TrainProfile::fromJson(json::Obj(reply));
}

QCoro::Task<TrainReport> TrainRepository::fetchReport() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/report"));
    co_return TrainReport::fromJson(json::Obj(reply));
}

QCoro::Task<StandingGoalSettings> TrainRepository::settings() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/settings"));
    co_return StandingGoalSettings::fromJson(json::Obj(reply));
}

// The goal key is written even without a goal, as null. The reply is not read, so a caller that
// wants the stored state has to ask settings.
QCoro::Task<void> TrainRepository::setStandingGoal(std::optional<QString> goal) const {
    const auto client = client_;
    Json body = Json::object();
    body["goal"] = text(goal);
    co_await client->put(kTrain + QStringLiteral("/settings/standing-goal"), std::move(body));
}

QCoro::Task<std::optional<TrainFocus>> TrainRepository::focus() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/focus"));
    // Has to come before fromJson: TrainFocus gives missing keys defaults, so an empty object
    // would otherwise become a focus with an empty sessionId.
    if (reply.is_object() && reply.empty()) co_return std::nullopt;
    co_return TrainFocus::fromJson(json::Obj(reply));
}

QCoro::Task<void> TrainRepository::clearFocus() const {
    const auto client = client_;
    co_await client->del(kTrain + QStringLiteral("/focus"));
}

// ---- strategies ----

QCoro::Task<StrategyBook> TrainRepository::listStrategies() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/strategies"));
    co_return StrategyBook::fromJson(json::Obj(reply));
}

namespace {

// An "item" that is an object wins; if it is missing, null or of another type, the whole reply is
// read as the strategy. reply.end() marks not found, also for a reply that is no object, so it is
// compared before item is dereferenced.
TrainStrategy storedStrategy(const Json& reply) {
    const auto item = reply.is_object() ? reply.find("item") : reply.end();
    if (item != reply.end() && item->is_object()) return TrainStrategy::fromJson(json::Obj(*item, "item"));
    return TrainStrategy::fromJson(json::Obj(reply));
}

QString strategyPath(const QString& id, const QString& tail = {}) {
    return kTrain + QStringLiteral("/strategies/") + pathSegment(id) + tail;
}

}  // namespace

QCoro::Task<TrainStrategy> TrainRepository::createStrategy(StrategyDraft draft) const {
    const auto client = client_;
    const Json reply = co_await client->post(kTrain + QStringLiteral("/strategies"), draft.toJson());
    co_return storedStrategy(reply);
}

// Sent as PATCH, yet name, memo and spec all go out every time, so the caller has to pass the
// current values of the fields it does not mean to change.
QCoro::Task<TrainStrategy> TrainRepository::updateStrategy(QString id, QString name, QString memo, StrategySpec spec) const {
    const auto client = client_;
    const QString path = strategyPath(id);
    // Filled by position. name and memo are both QString, so swapping them would still compile.
    const StrategyDraft body{std::move(name), std::move(memo), std::move(spec)};
    const Json reply = co_await client->patch(path, body.toJson());
    co_return storedStrategy(reply);
}

QCoro::Task<void> TrainRepository::archiveStrategy(QString id) const {
    const auto client = client_;
    const QString path = strategyPath(id, QStringLiteral("/archive"));
    co_await client->post(path);
}

QCoro::Task<StrategyBlocks> TrainRepository::strategyBlocks() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/strategy-blocks"));
    co_return StrategyBlocks::fromJson(json::Obj(reply));
}

QCoro::Task<StrategyExamples> TrainRepository::strategyExamples(QString id) const {
    const auto client = client_;
    const QString path = strategyPath(id, QStringLiteral("/examples"));
    const Json reply = co_await client->get(path);
    co_return StrategyExamples::fromJson(json::Obj(reply));
}

// strategyId comes last here although it forms the path, while mode and pattern form the query.
// mode and strategyId are both QString, so swapped arguments would still compile.
QCoro::Task<StrategyPractice> TrainRepository::strategyPractice(QString mode, std::optional<QString> pattern,
                                                                QString strategyId) const {
    const auto client = client_;
    const QString path = strategyPath(strategyId, QStringLiteral("/practice"));
    ApiQuery query{{QStringLiteral("mode"), mode}};
    if (pattern) query.append({QStringLiteral("pattern"), *pattern});
    const Json reply = co_await client->get(path, query);
    co_return StrategyPractice::fromJson(json::Obj(reply));
}

// ---- lessons ----

QCoro::Task<LearnCourse> TrainRepository::fetchLearnCourse() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/learn/course"));
    co_return LearnCourse::fromJson(json::Obj(reply));
}

QCoro::Task<LearnLesson> TrainRepository::fetchLearnLesson(QString key) const {
    const auto client = client_;
    const QString path = lessonPath(key);
    const Json reply = co_await client->get(path);
    co_return LearnLesson::fromJson(json::Obj(reply));
}

QCoro::Task<LearnProgress> TrainRepository::markLearnRead(QString key) const {
    const auto client = client_;
    const QString path = lessonPath(key, QStringLiteral("/read"));
    const Json reply = co_await client->post(path);
    // Only "progress" is taken from the reply. tolerant may come back empty, and it is passed on
    // unchecked, so LearnProgress::fromJson has to handle that case.
    co_return LearnProgress::fromJson(json::Obj(reply).tolerant("progress"));
}

// Answers are matched by position, so leaving one out would shift those after it. The length is
// not checked here.
QCoro::Task<LearnQuizResult> TrainRepository::submitLearnQuiz(QString key, std::vector<int> answers) const {
    const auto client = client_;
    const QString path = lessonPath(key, QStringLiteral("/quiz"));
    Json body = Json::object();
    body["answers"] = answers;
    const Json reply = co_await client->post(path, std::move(body));
    co_return LearnQuizResult::fromJson(json::Obj(reply));
}

QCoro::Task<LearnReviewBatch> TrainRepository::fetchLearnReview() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/learn/review"));
    co_return LearnReviewBatch::fromJson(json::Obj(reply));
}

// The lesson key travels in the body, so lessonPath is called just for its exception and the path
// it builds is dropped. The POST goes to the address that fetchLearnReview reads.
QCoro::Task<LearnReviewResult> TrainRepository::submitLearnReview(QString lesson, int index, int answer) const {
    const auto client = client_;
    (void)lessonPath(lesson);  // the same key check as every lesson request
    Json body = Json::object();
    body["lesson"] = utf8(lesson);
    body["index"] = index;
    body["answer"] = answer;
    const Json reply = co_await client->post(kTrain + QStringLiteral("/learn/review"), std::move(body));
    co_return LearnReviewResult::fromJson(json::Obj(reply));
}

QCoro::Task<LearnLinks> TrainRepository::fetchLearnLinks() const {
    const auto client = client_;
    const Json reply = co_await client->get(kTrain + QStringLiteral("/learn/links"));
    co_return LearnLinks::fromJson(json::Obj(reply));
}

QCoro::Task<AppRelease> TrainRepository::release() const {
    const auto client = client_;
    const Json reply = co_await client->get(QStringLiteral("/api/app/release"));
    co_return AppRelease::fromJson(json::Obj(reply));
}

QCoro::Task<AppCommunity> TrainRepository::community() const {
    const auto client = client_;
    const Json reply = co_await client->get(QStringLiteral("/api/app/community"));
    co_return AppCommunity::fromJson(json::Obj(reply));
}

}  // namespace vt
