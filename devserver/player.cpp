// Everything around the games of one player: history, notes and focus, daily question,
// weekly theme, suggestion, standing goal, tier, wallet, achievements and leaderboard.

#include "player.h"

#include "auth.h"
#include "http.h"
#include "rng.h"
#include "scoring.h"
#include "stretch.h"
#include "view.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

namespace vtdev {

namespace {

json pct(double v) { return json(roundTo(v, 4)); }

// ISO week of a local date, as (year, week).
std::pair<int, int> isoWeek(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[16];
    // %G is the year the ISO week belongs to, which can differ from the calendar year: 30 December
    // 2024 gives 2025 and week 1. With %Y the pair would name the wrong week around New Year.
    std::strftime(buf, sizeof(buf), "%G %V", &tm);
    int y = 0, w = 0;
    std::sscanf(buf, "%d %d", &y, &w);
    return {y, w};
}

// "YYYY-MM-DD hh:mm:ss" in the server's local time.
std::string spacedTime(long long epoch) {
    std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof(buf), "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// An account owner is "u:" plus its name; other owners lose their first two characters and keep up
// to four more in a guest name. substr throws if such an owner has fewer than two characters.
std::string nicknameOf(const std::string& owner) {
    if (owner.rfind("u:", 0) == 0) return owner.substr(2);
    return "游客" + owner.substr(2, 4);
}

}  // namespace

// An id the catalogue doesn't know falls back to the first mode, so the catalogue must hold at
// least one.
const ModeConfig& dailyMode(const Catalogue& catalogue) {
    const std::string id = catalogue.file("daily").value("mode", "blind_a");
    const ModeConfig* m = catalogue.mode(id);
    return m ? *m : catalogue.modes().front();
}

json PlayerRecords::goalProgress(const Game& g, bool final) const { return scorer_.goalProgress(g, final); }

// ---- after a game --------------------------------------------------------

void PlayerRecords::settle(Game& g, bool signedIn) {
    // For a signed-in player g.score must be set already. The tier and achievement steps count
    // from gamesOf, so g has to be stored as finished to count in its own settlement. Run this
    // once per game, as each call for a signed-in player pays the wallet.
    Player& me = player(g.owner);
    settleTier(g, me);
    if (signedIn) {
        const bool beat = (*g.score)["beat_benchmark"].get<bool>();
        // Three for finishing and two more for beating the benchmark: a balance of 10 becomes 13
        // or 15.
        const int delta = 3 + (beat ? 2 : 0);
        const int before = me.wallet;
        me.wallet += delta;
        me.walletLog.push_back(json{{"delta", delta}, {"biz_type", "settle"}, {"biz_id", g.id}, {"at", isoTime(g.finishedAt)},
                                    {"before", before}, {"after", me.wallet},
                                    {"label", beat ? "打完一局 · 跑赢一直拿着" : "打完一局"}});
        g.walletChange = json{{"delta", delta}, {"balance", me.wallet}};
    }
    settleAchievements(g, me);
}

// Tier: net wins against holding over the last 20 counted games.
void PlayerRecords::settleTier(Game& g, Player& me) {
    const json& ladder = catalogue_.file("tiers");
    // The last rung whose _min_net is reached wins, so the ladder must be listed from lowest to
    // highest threshold. A net below all of them gives level 0.
    auto levelFor = [&](int net) {
        int level = 0;
        for (const auto& t : ladder)
            if (net >= t.value("_min_net", 0)) level = t.value("level", 0);
        return level;
    };
    int net = 0, n = 0;
    for (const Game* other : gamesOf(g.owner)) {
        if (other->status != "finished" || !other->counted || !other->score) continue;
        // The skip above comes first, so only qualifying games use up the window. The 21st ends
        // the loop, which leaves the latest 20 only as long as gamesOf yields newest first. Twelve
        // wins and eight losses give a net of 4.
        if (n++ >= 20) break;
        net += (*other->score)["beat_benchmark"].get<bool>() ? 1 : -1;
    }
    const int level = levelFor(net);
    if (level != me.tierLevel) {
        auto view = [&](int lv) {
            for (const auto& t : ladder)
                if (t.value("level", -1) == lv) return Catalogue::publicView(t);
            return json::object();
        };
        g.tierChange = json{{"from", view(me.tierLevel)}, {"to", view(level)}, {"direction", level > me.tierLevel ? "up" : "down"}};
        me.tierLevel = level;
    }
}

void PlayerRecords::settleAchievements(Game& g, Player& me) {
    const auto metrics = metricsOf(g.owner);
    for (const auto& series : catalogue_.file("achievements")) {
        for (const auto& node : series["nodes"]) {
            const std::string key = node.value("node", "");
            const auto it = metrics.find(node.value("_metric", ""));
            if (it == metrics.end() || it->second < node.value("need", 1)) continue;
            // A node already held is skipped, so the game and time of its first award stay in
            // earned and it isn't announced again.
            if (std::find(me.achievements.begin(), me.achievements.end(), key) != me.achievements.end()) continue;
            me.achievements.push_back(key);
            me.earned[key] = Player::Earned{g.id, g.finishedAt};
            g.newAchievements.push_back(json{{"icon", series.value("icon", "")}, {"title", node.value("title", "")}});
        }
    }
}

std::map<std::string, int> PlayerRecords::metricsOf(const std::string& owner) const {
    // Each metric starts at zero so that settleAchievements and achievements find it even for a
    // player without games. A node whose _metric isn't one of these four names can't be earned.
    std::map<std::string, int> m{{"finished", 0}, {"beats", 0}, {"disciplined", 0}, {"daily", 0}};
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "finished" || !g->counted || !g->score) continue;
        ++m["finished"];
        if ((*g->score)["beat_benchmark"].get<bool>()) ++m["beats"];
        if (g->openCount > 0 && g->stopOnEveryOpen) ++m["disciplined"];
        if (g->daily) ++m["daily"];
    }
    return m;
}

// ---- focus ---------------------------------------------------------------

json PlayerRecords::pin(const std::string& owner, const Game& g) {
    if (!g.note || g.note->empty()) throw ruleRefusal("这一局还没写笔记，写了才能钉住", "no_note");
    player(owner).focusSession = g.id;
    return focus(owner);
}

json PlayerRecords::focus(const std::string& owner) {
    Player& me = player(owner);
    if (!me.focusSession) return json::object();
    const Game* pinned = games_.find(*me.focusSession);
    // The stored id can outlive what it points to, so a vanished game, another owner or a removed
    // note reads as no focus. The id itself is left as it is.
    if (!pinned || pinned->owner != owner || !pinned->note) return json::object();
    const Game& g = *pinned;
    // Counts games finished after the pinned one. The later of its two times is used, so a pinned
    // game with no later finish time counts from its creation; the strict comparison keeps the
    // pinned game itself out.
    int since = 0;
    for (const Game* other : gamesOf(owner))
        if (other->status == "finished" && other->finishedAt > std::max(g.finishedAt, g.createdAt)) ++since;
    // Name and code stay null until the game is finished, since they would tell the player which
    // instrument is being played.
    const bool finished = g.status == "finished";
    const Instrument& in = market_.instrument(g.instrument);
    return json{{"session_id", g.id}, {"note", *g.note}, {"display_name", finished ? json(in.name) : json()},
                {"ts_code", finished ? json(in.code) : json()}, {"since_games", since}};
}

void PlayerRecords::clearFocus(const std::string& owner) { player(owner).focusSession.reset(); }

void PlayerRecords::forgetGame(const std::string& owner, const std::string& id) {
    Player& me = player(owner);
    if (me.focusSession == id) me.focusSession.reset();
}

// ---- lists ---------------------------------------------------------------

json PlayerRecords::history(const std::string& owner, int limit, int offset, const std::optional<std::string>& mode,
                        const std::string& filter, bool includeArchived) {
    std::vector<const Game*> rows;
    json modes = json::array();
    std::set<std::string> seenModes;
    for (const Game* g : gamesOf(owner)) {
        if (g->archived && !includeArchived) continue;
        // Collected before the mode and filter checks, so the list of modes stays complete
        // whichever one the caller has chosen.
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
    // Only the rows of the requested page are converted, while total counts all matches: offset 20
    // and limit 10 on 25 rows give 5 items and a total of 25. offset must not be negative.
    for (int i = offset; i < int(rows.size()) && i < offset + limit; ++i) items.push_back(recordJson(*rows[std::size_t(i)], market_, catalogue_));
    return json{{"items", items}, {"total", int(rows.size())}, {"offset", offset}, {"modes", modes}};
}

json PlayerRecords::notes(const std::string& owner, int limit) {
    json items = json::array();
    for (const Game* g : gamesOf(owner)) {
        if (!g->note || int(items.size()) >= limit) continue;
        // As in focus, an unfinished game keeps its instrument hidden; it is dated by its creation
        // instead of its finish.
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

// ---- daily question, week, suggestion, standing goal ----------------------

json PlayerRecords::daily(const std::string& owner) {
    const ModeConfig& m = dailyMode(catalogue_);
    const std::string today = todayKey();
    struct Entry {
        std::string owner;
        double excess;
    };
    std::vector<Entry> board;
    std::set<std::string> joined;
    const Game* mine = nullptr;
    for (const auto& id : games_.creationOrder()) {
        const Game& g = *games_.find(id);
        if (!g.daily || g.dailyDay != today) continue;
        // Set before the check on status, so a daily game still in play gives its session_id with
        // played false. If the player has several today, the last in creation order is taken.
        if (g.owner == owner) mine = &g;
        if (g.status != "finished" || !g.score) continue;
        // joined takes each player with a scored finish once, even when the game isn't counted;
        // the board takes counted games only.
        joined.insert(g.owner);
        if (g.counted)
            board.push_back({g.owner, (*g.score)["return_pct"].get<double>() - (*g.score)["benchmark_return_pct"].get<double>()});
    }
    // Largest lead over the benchmark first. Equal leads keep the order in which the games were
    // created, because the sort is stable.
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
    // Newest first and capped at 400 trading days, which limits the streak to 401 with today.
    // Walking trading days instead of dates lets a weekend pass without breaking the run.
    for (auto it = days.rbegin(); it != days.rend() && calendar.size() < 400; ++it) calendar.push_back(Market::dateText(*it));
    // Today is counted here because the calendar may not hold it yet, and the loop skips it to
    // avoid counting it twice. Not having played today leaves the run intact: finishing on the
    // last three trading days but not today still gives 3.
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

json PlayerRecords::week(const std::string& owner) {
    // This list must not end up empty, as themeOf takes a remainder by its size. Adding or
    // removing a qualifying pattern also shifts which theme a week gets.
    std::vector<const PatternConfig*> themes;
    for (const PatternConfig& p : catalogue_.patterns())
        if (p.ready && p.trainable && p.side == "entry" && p.detector != "limit_up") themes.push_back(&p);
    const std::time_t now = std::time(nullptr);
    const auto [year, weekNo] = isoWeek(now);
    const auto [lastYear, lastWeekNo] = isoWeek(now - 7 * 24 * 3600);
    // Successive weeks step through the list: with 7 themes, week 10 of 2025 gives (2025 * 53 +
    // 10) % 7 = 4 and week 11 gives 5. After a year of 52 weeks one step is skipped, as the next
    // year starts at (y + 1) * 53 + 1.
    auto themeOf = [&](int y, int w) { return themes[std::size_t((y * 53 + w) % int(themes.size()))]; };
    auto playedIn = [&](const PatternConfig* p, int y, int w) {
        int n = 0;
        for (const Game* g : gamesOf(owner))
            if (g->pattern == p->id && isoWeek(std::time_t(g->createdAt)) == std::make_pair(y, w)) ++n;
        return n;
    };
    auto themeJson = [&](const PatternConfig* p) {
        return json{{"id", p->id}, {"name", p->name}, {"hint", p->reply.value("hint", "")},
                    {"pool_size", int(events_.of(*p).size())}, {"unit", p->reply.value("unit", "")}};
    };
    const PatternConfig* current = themeOf(year, weekNo);
    const PatternConfig* previous = themeOf(lastYear, lastWeekNo);
    json last = themeJson(previous);
    last["mine"] = json{{"played", playedIn(previous, lastYear, lastWeekNo)}};
    char weekText[16];
    std::snprintf(weekText, sizeof(weekText), "%04d-W%02d", year, weekNo);
    return json{{"week", weekText}, {"theme", themeJson(current)}, {"mine", {{"played", playedIn(current, year, weekNo)}}}, {"last", last}};
}

json PlayerRecords::suggestion(const std::string& owner) {
    const std::string today = todayKey();
    // Counts abandoned games by the day they were created, not the day they were given up.
    int swapped = 0;
    for (const Game* g : gamesOf(owner))
        if (g->status == "abandoned" && isoTime(g->createdAt).substr(0, 10) == today) ++swapped;
    // Order of preference: an open game, then today's question, then the weekly theme. An open
    // game of today's question is passed over here; daily() reports it as not played, so the next
    // step offers it.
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

json PlayerRecords::settings(const std::string& owner) {
    Player& me = player(owner);
    if (!me.standingGoal) return json{{"standing_goal", nullptr}, {"standing_goal_title", nullptr}, {"standing_goal_record", nullptr}};
    const json* goal = catalogue_.goal(*me.standingGoal);
    int done = 0, judged = 0, streak = 0;
    bool streakOpen = true;
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "finished" || g->goal != me.standingGoal) continue;
        // Each past game is judged again as final here. A null done means no verdict, and the game
        // counts neither for nor against.
        const json progress = goalProgress(*g, true);
        if (progress["done"].is_null()) continue;
        ++judged;
        const bool ok = progress["done"].get<bool>();
        done += ok;
        // Counts successes from the first game listed until the first miss. Done, done, missed,
        // done gives a streak of 2, with 3 done out of 4 judged.
        if (streakOpen && ok) ++streak;
        else streakOpen = false;
    }
    return json{{"standing_goal", *me.standingGoal},
                {"standing_goal_title", goal ? (*goal)["title"] : json()},
                {"standing_goal_record", {{"done", done}, {"judged", judged}, {"streak", streak}}}};
}

void PlayerRecords::setStandingGoal(const std::string& owner, const std::optional<std::string>& goal) {
    // An unknown goal is refused before anything changes; an empty optional passes and clears the
    // goal.
    if (goal && !catalogue_.goal(*goal)) throw ruleRefusal("没有这个任务", "unknown_goal");
    player(owner).standingGoal = goal;
}

// ---- tier, wallet, achievements, leaderboard ------------------------------

json PlayerRecords::tier(const std::string& owner) {
    const json& ladder = catalogue_.file("tiers");
    int net = 0, n = 0, games = 0;
    for (const Game* g : gamesOf(owner)) {
        if (g->status != "finished" || !g->counted || !g->score) continue;
        ++games;
        // The same window as in settleTier, but the loop goes on past 20 so that games covers the
        // full record.
        if (n >= 20) continue;
        ++n;
        net += (*g->score)["beat_benchmark"].get<bool>() ? 1 : -1;
    }
    // The level shown is the stored one that settleTier updates, not one derived from net here.
    // next stays null when the ladder has no level above it.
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

json PlayerRecords::wallet(const std::string& owner, int limit) {
    Player& me = player(owner);
    json log = json::array();
    // The log is appended to, so walking it backwards gives the newest entries first. awards
    // counts the whole log, not only the entries returned.
    for (auto it = me.walletLog.rbegin(); it != me.walletLog.rend() && int(log.size()) < limit; ++it) log.push_back(*it);
    return json{{"balance", me.wallet}, {"awards", int(me.walletLog.size())}, {"log", log},
                {"rules", json::array({"打完一局计分局 +3 爆竹", "跑赢一直拿着再 +2 爆竹"})}};
}

json PlayerRecords::achievements(const std::string& owner) {
    Player& me = player(owner);
    const auto metrics = metricsOf(owner);
    json series = json::array();
    int earnedCount = 0, total = 0;
    for (const auto& s : catalogue_.file("achievements")) {
        json out = Catalogue::publicView(s);
        json nodes = json::array();
        for (const auto& node : s["nodes"]) {
            json n = Catalogue::publicView(node);
            const std::string key = node.value("node", "");
            // Earned state comes from the stored award, not from the current metrics, so a node
            // stays earned even if its metric later drops.
            const auto got = me.earned.find(key);
            const bool earned = got != me.earned.end();
            n["session_id"] = earned ? json(got->second.session) : json();
            n["earned_at"] = earned ? json(spacedTime(got->second.at)) : json();
            const auto metric = metrics.find(node.value("_metric", ""));
            // Progress is capped at the need: a metric of 12 against a need of 10 shows 10.
            n["done"] = metric == metrics.end() ? 0 : std::min(metric->second, node.value("need", 1));
            if (earned) ++earnedCount;
            ++total;
            nodes.push_back(std::move(n));
        }
        out["nodes"] = std::move(nodes);
        series.push_back(std::move(out));
    }
    return json{{"series", series}, {"earned", earnedCount}, {"total", total}};
}

json PlayerRecords::leaderboard(const std::string& owner) {
    constexpr int kMinGames = 5;
    struct Row {
        std::string owner;
        int games = 0, net = 0;
        double excess = 0;  // summed, points
    };
    std::map<std::string, Row> byOwner;
    const long long since = nowEpochSeconds() - 30LL * 24 * 3600;
    for (const auto& [id, g] : games_.byId()) {
        if (g.owner.rfind("u:", 0) != 0 || g.status != "finished" || !g.counted || !g.score || g.finishedAt < since) continue;
        Row& r = byOwner[g.owner];
        r.owner = g.owner;
        ++r.games;
        r.net += (*g.score)["beat_benchmark"].get<bool>() ? 1 : -1;
        r.excess += (*g.score)["return_pct"].get<double>() - (*g.score)["benchmark_return_pct"].get<double>();
    }
    std::vector<Row> rows;
    // Players below the minimum stay in byOwner, which is read again at the end for the caller's
    // own line.
    for (const auto& [o, r] : byOwner)
        if (r.games >= kMinGames) rows.push_back(r);
    // Net wins, then the average excess, then the games.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.net != b.net) return a.net > b.net;
        // Each row has at least kMinGames games, so the division can't be by zero. With equal net
        // wins, 10 points over 5 games average 2 and rank above 12 over 8, which average 1.5.
        const double ea = a.excess / a.games, eb = b.excess / b.games;
        if (ea != eb) return ea > eb;
        return a.games > b.games;
    });
    const json& ladder = catalogue_.file("tiers");
    auto tierOf = [&](const std::string& who) -> json {
        const int level = player(who).tierLevel;
        for (const auto& t : ladder)
            if (t.value("level", -1) == level) return json{{"label", t.value("label", "")}};
        return json();
    };
    json list = json::array();
    json myRank;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool me = rows[i].owner == owner;
        if (me) myRank = int(i + 1);
        list.push_back(json{{"rank", int(i + 1)}, {"name", nicknameOf(rows[i].owner)}, {"games", rows[i].games},
                            {"net_wins", rows[i].net}, {"avg_excess_pct", pct(rows[i].excess / rows[i].games)}, {"tier", tierOf(rows[i].owner)},
                            {"achievements", int(player(rows[i].owner).achievements.size())}, {"me", me}});
    }
    // A caller with fewer than five games has no row in the list but still gets games and
    // net_wins, with a null rank. Without any games in the window the empty Row supplies zeros.
    const Row mine = byOwner.count(owner) ? byOwner[owner] : Row{};
    return json{{"window_days", 30}, {"min_games", kMinGames}, {"rows", list}, {"total", int(rows.size())},
                {"note", "近 30 天、至少 5 局计分局的玩家"},
                // Only accounts are ranked; a guest has no standing of its own.
                {"me", owner.rfind("u:", 0) == 0 ? json{{"rank", myRank}, {"games", mine.games}, {"net_wins", mine.net}, {"min_games", kMinGames}}
                                                 : json()}};
}

}  // namespace vtdev
