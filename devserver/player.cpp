// Everything around the games of one player: history, active game, notes and focus,
// daily question, weekly theme, suggestion, standing goal, tier, wallet, achievements,
// leaderboard and strategies.

#include "game.h"

#include "auth.h"
#include "http.h"
#include "patterns.h"
#include "rng.h"
#include "strategy.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

namespace vtdev {

namespace {

json pct(double v) { return json(roundTo(v, 4)); }

std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// ISO week of a local date, as (year, week).
std::pair<int, int> isoWeek(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof(buf), "%G %V", &tm);
    int y = 0, w = 0;
    std::sscanf(buf, "%d %d", &y, &w);
    return {y, w};
}

std::string nicknameOf(const std::string& owner) {
    if (owner.rfind("u:", 0) == 0) return owner.substr(2);
    return "游客" + owner.substr(2, 4);
}

}  // namespace

std::string GameStore::todayKey() const { return Market::dateText(Market::todayDate()); }

// ---- single games --------------------------------------------------------

json GameStore::saveNote(const std::string& owner, const std::string& id, std::optional<std::string> note) {
    Game& g = own(owner, id);
    if (note) {
        *note = trim(*note);
        if (codePoints(*note) > 60) throw ruleRefusal("笔记最多 60 个字", "note_too_long");
        if (note->empty()) note.reset();
    }
    g.note = note;
    return json{{"note", note ? json(*note) : json()}};
}

json GameStore::pin(const std::string& owner, const std::string& id) {
    Game& g = own(owner, id);
    if (!g.note || g.note->empty()) throw ruleRefusal("这一局还没写笔记，写了才能钉住", "no_note");
    player(owner).focusSession = g.id;
    return focus(owner);
}

json GameStore::focus(const std::string& owner) {
    Player& me = player(owner);
    if (!me.focusSession) return json::object();
    auto it = games_.find(*me.focusSession);
    if (it == games_.end() || it->second.owner != owner || !it->second.note) return json::object();
    const Game& g = it->second;
    int since = 0;
    for (const Game* other : gamesOf(owner))
        if (other->status == "finished" && other->finishedAt > std::max(g.finishedAt, g.createdAt)) ++since;
    const bool finished = g.status == "finished";
    const Instrument& in = market_.instrument(g.instrument);
    return json{{"session_id", g.id}, {"note", *g.note}, {"display_name", finished ? json(in.name) : json()},
                {"ts_code", finished ? json(in.code) : json()}, {"since_games", since}};
}

void GameStore::clearFocus(const std::string& owner) { player(owner).focusSession.reset(); }

void GameStore::setArchived(const std::string& owner, const std::string& id, bool archived) { own(owner, id).archived = archived; }

void GameStore::remove(const std::string& owner, const std::string& id) {
    own(owner, id);
    games_.erase(id);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    Player& me = player(owner);
    if (me.focusSession == id) me.focusSession.reset();
}

json GameStore::activePointer(const std::string& owner) {
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "active" || g->archived) continue;
        return json{{"session", {{"session_id", g->id}, {"mode", g->mode->id}, {"mode_label", g->mode->label},
                                 {"cursor", g->cursor}, {"total_bars", g->total}, {"played_bars", g->cursor - g->context}}}};
    }
    return json{{"session", nullptr}};
}

int GameStore::adopt(const std::string& fromOwner, const std::string& toOwner) {
    int moved = 0;
    for (auto& [id, g] : games_)
        if (g.owner == fromOwner) {
            g.owner = toOwner;
            ++moved;
        }
    return moved;
}

// ---- lists ---------------------------------------------------------------

json GameStore::history(const std::string& owner, int limit, int offset, const std::optional<std::string>& mode,
                        const std::string& filter, bool includeArchived) {
    std::vector<const Game*> rows;
    json modes = json::array();
    std::set<std::string> seenModes;
    for (const Game* g : gamesOf(owner)) {
        if (g->archived && !includeArchived) continue;
        if (seenModes.insert(g->mode->id).second) modes.push_back(json{{"mode", g->mode->id}, {"label", g->mode->label}});
        if (mode && g->mode->id != *mode) continue;
        if (filter == "scored" && !(g->counted && g->status == "finished")) continue;
        if (filter == "held") {
            const bool orders = std::any_of(g->fills.begin(), g->fills.end(), [](const Fill& f) { return f.kind != "seeded"; });
            if (!orders && !(g->score && (*g->score)["open_count"].get<int>() > 0)) continue;
        }
        rows.push_back(g);
    }
    json items = json::array();
    for (int i = offset; i < int(rows.size()) && i < offset + limit; ++i) items.push_back(recordJson(*rows[std::size_t(i)]));
    return json{{"items", items}, {"total", int(rows.size())}, {"offset", offset}, {"modes", modes}};
}

json GameStore::notes(const std::string& owner, int limit) {
    json items = json::array();
    for (const Game* g : gamesOf(owner)) {
        if (!g->note || int(items.size()) >= limit) continue;
        const bool finished = g->status == "finished";
        const Instrument& in = market_.instrument(g->instrument);
        items.push_back(json{{"session_id", g->id}, {"note", *g->note},
                             {"display_name", finished ? json(in.name) : json()}, {"ts_code", finished ? json(in.code) : json()},
                             {"return_pct", g->score ? (*g->score)["return_pct"] : json()},
                             {"benchmark_return_pct", g->score ? (*g->score)["benchmark_return_pct"] : json()},
                             {"beat_benchmark", g->score ? (*g->score)["beat_benchmark"] : json()},
                             {"at", isoTime(finished ? g->finishedAt : g->createdAt)}});
    }
    return json{{"items", items}};
}

// ---- catalogue with live numbers -----------------------------------------

json GameStore::modes(const std::string&) {
    json list = json::array();
    const json facts = poolFacts()["pools"];
    for (const ModeConfig& m : catalogue_.modes()) {
        json item = m.reply;
        const int size = facts.contains(m.id) ? facts[m.id]["candidates"].get<int>() : 0;
        item["pool_size"] = size;
        item["backtest_pool_size"] = item.value("can_backtest", false) ? json(size) : json();
        list.push_back(std::move(item));
    }
    return json{{"modes", list}};
}

json GameStore::poolFacts() {
    json pools = json::object();
    const auto& days = market_.days();
    const std::string first = Market::dateText(days.front()), last = Market::dateText(days.back());
    for (const ModeConfig& m : catalogue_.modes()) {
        const auto pool = market_.pool(poolFromName(m.pool));
        int candidates = int(pool.size());
        // The app writes "{n} 个{unit}", so a unit is a noun that reads after "个".
        std::string unit = "标的";
        if (m.eventSampled) {
            if (const PatternConfig* p = catalogue_.pattern(m.eventPattern)) candidates = int(eventsOf(*p).size());
            unit = "涨停样本";
        } else if (m.pool == "cn_index") {
            unit = "指数";
        } else if (m.pool == "futures") {
            unit = "品种";
        }
        pools[m.id] = json{{"candidates", candidates}, {"unit", unit}, {"first_date", first}, {"last_date", last},
                           {"updated_at", last + "T15:30:00Z"}, {"total", candidates}};
    }
    return json{{"pools", pools}};
}

json GameStore::patterns() {
    json items = json::array();
    for (const PatternConfig& p : catalogue_.patterns()) {
        json item = p.reply;
        item["pool_size"] = int(eventsOf(p).size());
        items.push_back(std::move(item));
    }
    return json{{"items", items}};
}

// ---- daily question, week, suggestion, standing goal ----------------------

json GameStore::daily(const std::string& owner) {
    const ModeConfig& m = dailyMode();
    const std::string today = todayKey();
    struct Entry {
        std::string owner;
        double excess;
    };
    std::vector<Entry> board;
    std::set<std::string> joined;
    const Game* mine = nullptr;
    for (const auto& id : order_) {
        const Game& g = games_.at(id);
        if (!g.daily || g.dailyDay != today) continue;
        if (g.owner == owner) mine = &g;
        if (g.status != "finished" || !g.score) continue;
        joined.insert(g.owner);
        if (g.counted)
            board.push_back({g.owner, (*g.score)["return_pct"].get<double>() - (*g.score)["benchmark_return_pct"].get<double>()});
    }
    std::stable_sort(board.begin(), board.end(), [](const Entry& a, const Entry& b) { return a.excess > b.excess; });
    json rows = json::array();
    json myRank;
    for (std::size_t i = 0; i < board.size(); ++i) {
        const bool me = board[i].owner == owner;
        if (me) myRank = int(i + 1);
        rows.push_back(json{{"rank", int(i + 1)}, {"nickname", nicknameOf(board[i].owner)}, {"excess_pct", pct(board[i].excess)}, {"is_me", me}});
    }
    // Days in a row with a finished daily question, counting back from today.
    std::set<std::string> playedDays;
    for (const Game* g : gamesOf(owner))
        if (g->daily && g->status == "finished") playedDays.insert(g->dailyDay);
    const bool playedToday = playedDays.count(today) > 0;
    int streak = 0;
    const auto& days = market_.days();
    std::vector<std::string> calendar;
    for (auto it = days.rbegin(); it != days.rend() && calendar.size() < 400; ++it) calendar.push_back(Market::dateText(*it));
    if (playedToday) ++streak;
    for (const auto& d : calendar) {
        if (d >= today) continue;
        if (!playedDays.count(d)) break;
        ++streak;
    }
    return json{{"day", today},
                {"mode", m.id},
                {"mode_label", m.label},
                {"play_bars", m.play},
                {"played", mine && mine->status == "finished"},
                {"session_id", mine ? json(mine->id) : json()},
                {"my_rank", myRank},
                {"board", rows},
                {"joined", int(joined.size())},
                {"streak", {{"days", streak}, {"played_today", playedToday}}}};
}

json GameStore::week(const std::string& owner) {
    std::vector<const PatternConfig*> themes;
    for (const PatternConfig& p : catalogue_.patterns())
        if (p.ready && p.trainable && p.side == "entry" && p.detector != "limit_up") themes.push_back(&p);
    const std::time_t now = std::time(nullptr);
    const auto [year, weekNo] = isoWeek(now);
    const auto [lastYear, lastWeekNo] = isoWeek(now - 7 * 24 * 3600);
    auto themeOf = [&](int y, int w) { return themes[std::size_t((y * 53 + w) % int(themes.size()))]; };
    auto playedIn = [&](const PatternConfig* p, int y, int w) {
        int n = 0;
        for (const Game* g : gamesOf(owner))
            if (g->pattern == p->id && isoWeek(std::time_t(g->createdAt)) == std::make_pair(y, w)) ++n;
        return n;
    };
    auto themeJson = [&](const PatternConfig* p) {
        return json{{"id", p->id}, {"name", p->name}, {"hint", p->reply.value("hint", "")},
                    {"pool_size", int(eventsOf(*p).size())}, {"unit", p->reply.value("unit", "")}};
    };
    const PatternConfig* current = themeOf(year, weekNo);
    const PatternConfig* previous = themeOf(lastYear, lastWeekNo);
    json last = themeJson(previous);
    last["mine"] = json{{"played", playedIn(previous, lastYear, lastWeekNo)}};
    char weekText[16];
    std::snprintf(weekText, sizeof(weekText), "%04d-W%02d", year, weekNo);
    return json{{"week", weekText}, {"theme", themeJson(current)}, {"mine", {{"played", playedIn(current, year, weekNo)}}}, {"last", last}};
}

json GameStore::suggestion(const std::string& owner) {
    const std::string today = todayKey();
    int swapped = 0;
    for (const Game* g : gamesOf(owner))
        if (g->status == "abandoned" && isoTime(g->createdAt).substr(0, 10) == today) ++swapped;
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "active" || g->archived || g->daily) continue;
        return json{{"kind", "resume"},
                    {"title", "接着打完上一局"},
                    {"reason", g->mode->label + "还剩 " + std::to_string(g->total - g->cursor) + " 根没走完"},
                    {"action", {{"session_id", g->id}, {"mode", g->mode->id}}},
                    {"today_swapped", swapped}};
    }
    const json d = daily(owner);
    if (!d["played"].get<bool>())
        return json{{"kind", "daily"},
                    {"title", "今天的每日一题"},
                    {"reason", "每天一道，和大家打同一段行情"},
                    {"action", {{"mode", d["mode"]}, {"daily", true}}},
                    {"today_swapped", swapped}};
    const json w = week(owner);
    return json{{"kind", "pattern"},
                {"title", "练一练「" + w["theme"]["name"].get<std::string>() + "」"},
                {"reason", "本周主题，打几局看看它灵不灵"},
                {"action", {{"pattern", w["theme"]["id"]}, {"mode", "blind_a"}}},
                {"today_swapped", swapped}};
}

json GameStore::settings(const std::string& owner) {
    Player& me = player(owner);
    if (!me.standingGoal) return json{{"standing_goal", nullptr}, {"standing_goal_title", nullptr}, {"standing_goal_record", nullptr}};
    const json* goal = catalogue_.goal(*me.standingGoal);
    int done = 0, judged = 0, streak = 0;
    bool streakOpen = true;
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "finished" || g->goal != me.standingGoal) continue;
        const json progress = goalProgress(*g, true);
        if (progress["done"].is_null()) continue;
        ++judged;
        const bool ok = progress["done"].get<bool>();
        done += ok;
        if (streakOpen && ok) ++streak;
        else streakOpen = false;
    }
    return json{{"standing_goal", *me.standingGoal},
                {"standing_goal_title", goal ? (*goal)["title"] : json()},
                {"standing_goal_record", {{"done", done}, {"judged", judged}, {"streak", streak}}}};
}

void GameStore::setStandingGoal(const std::string& owner, const std::optional<std::string>& goal) {
    if (goal && !catalogue_.goal(*goal)) throw ruleRefusal("没有这个任务", "unknown_goal");
    player(owner).standingGoal = goal;
}

// ---- tier, wallet, achievements, leaderboard ------------------------------

json GameStore::tier(const std::string& owner) {
    const json& ladder = catalogue_.file("tiers");
    int net = 0, n = 0, games = 0;
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "finished" || !g->counted || !g->score) continue;
        ++games;
        if (n >= 20) continue;
        ++n;
        net += (*g->score)["beat_benchmark"].get<bool>() ? 1 : -1;
    }
    const int level = player(owner).tierLevel;
    json current = json::object(), next;
    json tiers = json::array();
    for (const auto& t : ladder) {
        const json view = Catalogue::publicView(t);
        tiers.push_back(view);
        if (t.value("level", -1) == level) current = view;
        if (t.value("level", -1) == level + 1) next = view;
    }
    return json{{"tier", current}, {"protected", false}, {"games", games}, {"window", {{"n", n}, {"net", net}}},
                {"next", next}, {"tiers", tiers}};
}

json GameStore::wallet(const std::string& owner, int limit) {
    Player& me = player(owner);
    json log = json::array();
    for (auto it = me.walletLog.rbegin(); it != me.walletLog.rend() && int(log.size()) < limit; ++it) log.push_back(*it);
    return json{{"balance", me.wallet}, {"awards", int(me.walletLog.size())}, {"log", log},
                {"rules", json::array({"打完一局计分局 +3 爆竹", "跑赢一直拿着再 +2 爆竹"})}};
}

json GameStore::achievements(const std::string& owner) {
    Player& me = player(owner);
    const auto metrics = metricsOf(owner);
    json series = json::array();
    int earned = 0, total = 0;
    for (const auto& s : catalogue_.file("achievements")) {
        json out = Catalogue::publicView(s);
        json nodes = json::array();
        for (const auto& node : s["nodes"]) {
            json n = Catalogue::publicView(node);
            const std::string key = node.value("node", "");
            const bool got = std::find(me.achievements.begin(), me.achievements.end(), key) != me.achievements.end();
            n["session_id"] = nullptr;
            n["earned_at"] = nullptr;
            const auto metric = metrics.find(node.value("_metric", ""));
            n["done"] = metric == metrics.end() ? 0 : std::min(metric->second, node.value("need", 1));
            if (got) ++earned;
            ++total;
            nodes.push_back(std::move(n));
        }
        out["nodes"] = std::move(nodes);
        series.push_back(std::move(out));
    }
    return json{{"series", series}, {"earned", earned}, {"total", total}};
}

json GameStore::leaderboard(const std::string& owner) {
    constexpr int kMinGames = 5;
    struct Row {
        std::string owner;
        int games = 0, net = 0;
    };
    std::map<std::string, Row> byOwner;
    const long long since = nowEpochSeconds() - 30LL * 24 * 3600;
    for (const auto& [id, g] : games_) {
        if (g.owner.rfind("u:", 0) != 0 || g.status != "finished" || !g.counted || !g.score || g.finishedAt < since) continue;
        Row& r = byOwner[g.owner];
        r.owner = g.owner;
        ++r.games;
        r.net += (*g.score)["beat_benchmark"].get<bool>() ? 1 : -1;
    }
    std::vector<Row> rows;
    for (const auto& [o, r] : byOwner)
        if (r.games >= kMinGames) rows.push_back(r);
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.net != b.net ? a.net > b.net : a.games > b.games; });
    json list = json::array();
    json myRank;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool me = rows[i].owner == owner;
        if (me) myRank = int(i + 1);
        list.push_back(json{{"rank", int(i + 1)}, {"name", nicknameOf(rows[i].owner)}, {"games", rows[i].games},
                            {"net_wins", rows[i].net}, {"tier", nullptr},
                            {"achievements", int(player(rows[i].owner).achievements.size())}, {"me", me}});
    }
    const Row mine = byOwner.count(owner) ? byOwner[owner] : Row{};
    return json{{"window_days", 30}, {"min_games", kMinGames}, {"rows", list}, {"total", int(rows.size())},
                {"note", "近 30 天、至少 5 局计分局的玩家"},
                {"me", {{"rank", myRank}, {"games", mine.games}, {"net_wins", mine.net}, {"min_games", kMinGames}}}};
}

// ---- strategies ----------------------------------------------------------

namespace {
constexpr int kStrategyMinN = 5;  // games before a record counts
}  // namespace

const json* GameStore::strategyFor(const std::string& owner, const std::string& id) const {
    if (const json* builtin = catalogue_.builtinStrategy(id)) return builtin;
    auto it = players_.find(owner);
    if (it == players_.end()) return nullptr;
    for (const auto& s : it->second.strategies)
        if (s["id"] == id && !s.value("_archived", false)) return &s;
    return nullptr;
}

json GameStore::strategies(const std::string& owner, bool signedIn) {
    json items = json::array();
    auto withStats = [&](const json& s) {
        json out = Catalogue::publicView(s);
        if (!out.contains("entry_text")) out.update(strategyRuleTexts(catalogue_, s["spec"]));
        std::vector<const Game*> played;
        for (const Game* g : gamesOf(owner))
            if (g->strategyId == s["id"] && g->status == "finished") played.insert(played.begin(), g);
        out["stats"] = strategyStats(played, kStrategyMinN);
        if (s.value("source", "") == "builtin") out["backtest"] = strategyBacktest(market_, catalogue_, s);
        return out;
    };
    for (const auto& s : catalogue_.file("strategies")) items.push_back(withStats(s));
    if (signedIn)
        for (const auto& s : player(owner).strategies)
            if (!s.value("_archived", false)) items.push_back(withStats(s));
    return json{{"items", items}, {"strategy_min_n", kStrategyMinN}};
}

namespace {

json validStrategyBody(const json& body) {
    const auto name = optString(body, "name");
    if (!name || trim(*name).empty()) throw invalidField("name", "战法要有名字");
    if (codePoints(trim(*name)) > 24) throw invalidField("name", "名字最多 24 个字");
    const auto memo = optString(body, "memo").value_or("");
    if (codePoints(memo) > 200) throw invalidField("memo", "备注最多 200 个字");
    if (!body.contains("spec") || !body["spec"].is_object()) throw invalidField("spec", "spec 应是对象");
    return json{{"name", trim(*name)}, {"memo", memo}, {"spec", body["spec"]}};
}

}  // namespace

json GameStore::createStrategy(const std::string& owner, const json& body) {
    json fields = validStrategyBody(body);
    Player& me = player(owner);
    // Archived ones are kept too (old games still name them), so all of them count.
    if (me.strategies.size() >= kMaxStrategies)
        throw ruleRefusal("最多存 " + std::to_string(kMaxStrategies) + " 个战法", "too_many_strategies");
    char id[24];
    std::snprintf(id, sizeof(id), "st_%012llx",
                  static_cast<unsigned long long>(hashCombine(hashText(owner), me.strategies.size() + 1) & 0xffffffffffffULL));
    json s = {{"id", id}, {"name", fields["name"]}, {"memo", fields["memo"]}, {"source", "user"}, {"spec", fields["spec"]}};
    me.strategies.push_back(s);
    json out = s;
    out.update(strategyRuleTexts(catalogue_, s["spec"]));
    out["stats"] = strategyStats({}, kStrategyMinN);
    return json{{"item", out}};
}

json GameStore::updateStrategy(const std::string& owner, const std::string& id, const json& body) {
    json fields = validStrategyBody(body);
    for (auto& s : player(owner).strategies) {
        if (s["id"] != id || s.value("_archived", false)) continue;
        s["name"] = fields["name"];
        s["memo"] = fields["memo"];
        s["spec"] = fields["spec"];
        json out = Catalogue::publicView(s);
        out.update(strategyRuleTexts(catalogue_, s["spec"]));
        return json{{"item", out}};
    }
    throw notFound("没有这个战法");
}

json GameStore::archiveStrategy(const std::string& owner, const std::string& id) {
    for (auto& s : player(owner).strategies) {
        if (s["id"] != id || s.value("_archived", false)) continue;
        s["_archived"] = true;
        return json{{"id", id}, {"archived", true}};
    }
    throw notFound("没有这个战法");
}

}  // namespace vtdev
