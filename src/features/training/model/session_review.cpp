/*
 * Turns the server's JSON review of a finished game into value structs and words some of the
 * results for display. SessionReview::fromJson is the root and hands nested lists and objects to
 * the fromJson of their own types; scalars get a default or stay an empty optional. DataRecipe and
 * DataRecipeView take a separate path: they check the types in the raw Json themselves, so odd
 * content inside the object becomes absent instead of an error.
 */
#include "features/training/model/session_review.h"

#include "core/format/number_text.h"
#include "features/training/model/read_helpers.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Takes the shared base, so a trip and an open lot read these keys alike. The keys lie flat in the
// trip's or lot's own object.
void readEntry(EntryJudged& e, const json::Obj& r) {
    e.entryPct = r.maybe<double>("entry_pct");
    e.entryBasePct = r.maybe<double>("entry_base_pct");
    e.entryBars = r.opt<int>("entry_bars", 0);
    e.entrySeeded = r.opt<bool>("entry_seeded", false);
}

// A curve is kept only when it is a list; a list holding a non-number fails.
std::vector<double> curve(const json::Obj& r, std::string_view key) {
    // The list check comes before the typed read. A missing curve or one of another type gives an
    // empty vector, which makes hasCurves() or hasRule() false.
    const auto v = r.tolerant(key);
    if (!v || !v->isList()) return {};
    return v->list<double>();
}

// The :: is needed: inside vt the overloads of this namespace hide Qt's, and an int brings no
// namespace of its own to the lookup. Absent gives 0, a present value is hashed with the fixed
// seed 1; the caller's seed comes in through qHashMulti.
std::size_t optHash(const std::optional<int>& v) { return v ? ::qHash(*v, 1) : 0; }
std::size_t optHash(const std::optional<QString>& v) { return v ? ::qHash(*v, 1) : 0; }

}  // namespace

// An unknown word stays in exitVerdict and still counts in operator==; it merely has no label,
// just like a trip without a verdict.
std::optional<QString> ReviewTrip::exitLabel() const {
    if (!exitVerdict) return std::nullopt;
    if (*exitVerdict == QLatin1String("early")) return QStringLiteral("还能拿");
    if (*exitVerdict == QLatin1String("good")) return QStringLiteral("走对了");
    if (*exitVerdict == QLatin1String("flat")) return QStringLiteral("差不多");
    return std::nullopt;
}

// The fallbacks repeat the member initialisers in the header, so a trip read from an empty object
// equals a default-built one. Change both together.
ReviewTrip ReviewTrip::fromJson(const json::Obj& r) {
    ReviewTrip t;
    t.side = r.opt<QString>("side", QStringLiteral("long"));
    t.openI = r.opt<int>("open_i", 0);
    t.closeI = r.opt<int>("close_i", 0);
    t.qty = r.opt<int>("qty", 0);
    t.openPrice = r.opt<double>("open_price", 0);
    t.closePrice = r.opt<double>("close_price", 0);
    t.pnl = r.opt<double>("pnl", 0);
    t.pnlPct = r.opt<double>("pnl_pct", 0);
    t.holdBars = r.opt<int>("hold_bars", 0);
    t.exit = r.opt<QString>("exit", QStringLiteral("manual"));
    t.openReason = r.maybe<QString>("open_reason");
    t.closeReason = r.maybe<QString>("close_reason");
    t.afterPct = r.maybe<double>("after_pct");
    t.bestPct = r.maybe<double>("best_pct");
    t.afterBars = r.opt<int>("after_bars", 0);
    t.exitVerdict = r.maybe<QString>("exit_verdict");
    readEntry(t, r);
    // Names the key and its type without storing a value; only causeLabel is kept, so later code
    // cannot branch on the cause itself.
    r.dropped<QString>("cause");
    t.causeLabel = r.maybe<QString>("cause_label");
    t.why = r.maybe<QString>("why");
    return t;
}

ReviewOpenLot ReviewOpenLot::fromJson(const json::Obj& r) {
    ReviewOpenLot l;
    l.side = r.opt<QString>("side", QStringLiteral("long"));
    l.openI = r.opt<int>("open_i", 0);
    l.qty = r.opt<int>("qty", 0);
    l.openPrice = r.opt<double>("open_price", 0);
    l.lastPrice = r.opt<double>("last_price", 0);
    l.pnl = r.opt<double>("pnl", 0);
    l.pnlPct = r.opt<double>("pnl_pct", 0);
    l.holdBars = r.opt<int>("hold_bars", 0);
    l.openReason = r.maybe<QString>("open_reason");
    readEntry(l, r);
    r.dropped<QString>("cause");
    l.causeLabel = r.maybe<QString>("cause_label");
    l.why = r.maybe<QString>("why");
    return l;
}

ReviewWave ReviewWave::fromJson(const json::Obj& r) {
    ReviewWave w;
    w.fromI = r.opt<int>("from_i", 0);
    w.toI = r.opt<int>("to_i", 0);
    w.pct = r.opt<double>("pct", 0);
    w.heldBars = r.opt<int>("held_bars", 0);
    w.heldNote = r.opt<QString>("held_note", {});
    return w;
}

MissedSplit MissedSplit::fromJson(const json::Obj& r) {
    MissedSplit m;
    m.upPct = r.opt<double>("up_pct", 0);
    m.downPct = r.opt<double>("down_pct", 0);
    m.runs = r.opt<int>("runs", 0);
    m.canShort = r.flag("can_short");
    m.verdict = r.opt<QString>("verdict", QStringLiteral("flat"));
    return m;
}

ReviewRepeatGame ReviewRepeatGame::fromJson(const json::Obj& r) {
    ReviewRepeatGame g;
    g.sessionId = r.opt<QString>("session_id", {});
    g.kind = r.opt<QString>("kind", {});
    g.impactPct = r.opt<double>("impact_pct", 0);
    g.fromI = r.maybe<int>("from_i");
    return g;
}

ReviewRepeat ReviewRepeat::fromJson(const json::Obj& r) {
    ReviewRepeat x;
    x.kind = r.opt<QString>("kind", {});
    x.label = r.opt<QString>("label", {});
    x.count = r.opt<int>("count", 0);
    x.of = r.opt<int>("of", 0);
    if (const auto games = r.tolerant("games")) {
        // Entries are taken as bare values first, so one that is not an object is skipped and the
        // rest stay. count is stored as sent and can be larger than games.size().
        for (const json::Value& g : games->list<json::Value>())
            if (g.isObject()) x.games.push_back(ReviewRepeatGame::fromJson(g.obj()));
    }
    return x;
}

ReviewGap ReviewGap::fromJson(const json::Obj& r) {
    ReviewGap g;
    g.fromI = r.opt<int>("from_i", 0);
    g.toI = r.opt<int>("to_i", 0);
    g.bars = r.opt<int>("bars", 0);
    g.youIn = r.flag("you_in");
    g.impactPct = r.opt<double>("impact_pct", 0);
    g.kind = r.maybe<QString>("kind");
    g.refI = r.maybe<int>("ref_i");
    g.yourI = r.maybe<int>("your_i");
    g.repeat = readers::tolerantRecord(r, "repeat", ReviewRepeat::fromJson);
    return g;
}

// Equal games must hash alike, so only members that operator== compares may go in here. The same
// holds for the two overloads below.
std::size_t qHash(const ReviewRepeatGame& g, std::size_t seed) noexcept {
    return qHashMulti(seed, g.sessionId, g.kind, g.impactPct, optHash(g.fromI));
}

std::size_t qHash(const ReviewRepeat& r, std::size_t seed) noexcept {
    seed = qHashMulti(seed, r.kind, r.label, r.count, r.of);
    // Each game's hash seeds the next, so the order of the games matters, as it does when
    // operator== compares the vectors.
    for (const auto& g : r.games) seed = qHash(g, seed);
    return seed;
}

std::size_t qHash(const ReviewGap& g, std::size_t seed) noexcept {
    seed = qHashMulti(seed, g.fromI, g.toI, g.bars, g.youIn, g.impactPct, optHash(g.kind), optHash(g.refI),
                      optHash(g.yourI));
    // The + 1 moves the seed away from the value that a gap without a repeat returns.
    return g.repeat ? qHash(*g.repeat, seed + 1) : seed;
}

ReviewRuleAction ReviewRuleAction::fromJson(const json::Obj& r) {
    ReviewRuleAction a;
    a.i = r.opt<int>("i", 0);
    a.action = r.opt<QString>("action", {});
    a.price = r.opt<double>("price", 0);
    return a;
}

ReviewGoal ReviewGoal::fromJson(const json::Obj& r) {
    ReviewGoal g;
    r.dropped<QString>("id");
    g.title = r.opt<QString>("title", {});
    g.done = r.maybe<bool>("done");
    g.detail = r.opt<QString>("detail", {});
    return g;
}

SessionLesson SessionLesson::fromJson(const json::Obj& r) {
    r.dropped<QString>("key");
    return {r.opt<QString>("text", {})};
}

QString VsUsualItem::fmt(const QString& unit, double value) {
    // A tolerance instead of ==, so 2.9999999999, which is 1e-10 away from 3, is shown without
    // decimals. 12.5 is 0.5 away from 13 and gets one.
    const bool whole = std::abs(value - std::round(value)) <= 1e-9;
    const QString number = fmt::fixed(value, whole ? 0 : 1);
    // Only 笔 is told apart; any other unit, even an empty one, is shown as a percentage.
    return number + (unit == QStringLiteral("笔") ? QStringLiteral(" 笔") : QStringLiteral("%"));
}

VsUsualItem VsUsualItem::fromJson(const json::Obj& r) {
    VsUsualItem i;
    r.dropped<QString>("key");
    i.label = r.opt<QString>("label", {});
    i.unit = r.opt<QString>("unit", {});
    i.thisValue = r.opt<double>("this", 0);
    i.usual = r.opt<double>("usual", 0);
    return i;
}

ReviewDrill ReviewDrill::fromJson(const json::Obj& r) {
    ReviewDrill d;
    r.dropped<QString>("goal");
    d.title = r.opt<QString>("title", {});
    d.why = r.opt<QString>("why", {});
    // Without an action object the member keeps its initial empty object, so it is an object
    // either way.
    if (const auto a = r.tolerantObj("action")) d.action = a->raw();
    return d;
}

ReviewVsUsual ReviewVsUsual::fromJson(const json::Obj& r) {
    ReviewVsUsual v;
    if (const auto beat = r.tolerantObj("beat")) {
        v.thisBeat = beat->maybe<bool>("this");
        v.usualWins = beat->maybe<int>("usual_wins");
        v.usualN = beat->maybe<int>("usual_n");
    }
    v.n = r.opt<int>("n", 0);
    // enough() measures n against this. With neither key sent, n is 0 and min is 5, so enough() is
    // false whatever the items hold.
    v.min = r.opt<int>("min", 5);
    v.items = r.list("items", VsUsualItem::fromJson);
    v.headline = r.maybe<QString>("headline");
    v.drill = readers::tolerantRecord(r, "drill", ReviewDrill::fromJson);
    return v;
}

ReviewByRule ReviewByRule::fromJson(const json::Obj& r) {
    ReviewByRule b;
    b.text = r.opt<QString>("text", {});
    r.dropped<double>("return_pct");
    r.dropped<QString>("exit_kind");
    return b;
}

// No line uses a value read before it, and fields are not checked against each other here. Curves
// of unequal length are stored as sent; hasCurves() and hasRule() must be asked before comparing
// them.
SessionReview SessionReview::fromJson(const json::Obj& r) {
    SessionReview s;
    s.trips = r.list("trips", ReviewTrip::fromJson);
    s.openLots = r.list("open_lots", ReviewOpenLot::fromJson);
    s.caughtPct = r.opt<double>("caught_pct", 0);
    s.missedPct = r.opt<double>("missed_pct", 0);
    s.inBars = r.opt<int>("in_bars", 0);
    s.outBars = r.opt<int>("out_bars", 0);
    s.avgExposure = r.maybe<double>("avg_exposure");
    s.hadShort = r.flag("had_short");
    s.bestWave = r.maybe("best_wave", ReviewWave::fromJson);
    s.worstWave = r.maybe("worst_wave", ReviewWave::fromJson);
    s.afterQuitPct = r.maybe<double>("after_quit_pct");
    s.afterQuitBars = r.opt<int>("after_quit_bars", 0);
    s.missedSplit = r.maybe("missed_split", MissedSplit::fromJson);
    s.afterQuitSide = r.opt<int>("after_quit_side", 0);
    r.dropped<double>("after_quit_side_pct");
    s.afterQuitVerdict = r.maybe<QString>("after_quit_verdict");
    s.afterQuitExitVerdict = r.maybe<QString>("after_quit_exit_verdict");
    s.exitWindowBars = r.opt<int>("exit_window_bars", 0);
    s.exitJudged = r.opt<int>("exit_judged", 0);
    s.exitEarly = r.opt<int>("exit_early", 0);
    s.equityCurve = curve(r, "equity_curve");
    s.holdCurve = curve(r, "hold_curve");
    s.ruleCurve = curve(r, "rule_curve");
    s.tailBars = r.list("tail_bars", KlineBar::fromJson);
    s.ruleActions = r.list("rule_actions", ReviewRuleAction::fromJson);
    s.gaps = r.list("gaps", ReviewGap::fromJson);
    s.gapTotal = r.opt<int>("gap_total", 0);
    s.gapHiddenPp = r.opt<double>("gap_hidden_pp", 0);
    s.goal = r.maybe("goal", ReviewGoal::fromJson);
    s.unit = r.opt<QString>("unit", QStringLiteral("股"));
    s.lesson = readers::tolerantRecord(r, "lesson", SessionLesson::fromJson);
    s.vsUsual = readers::tolerantRecord(r, "vs_usual", ReviewVsUsual::fromJson);
    s.byRule = readers::tolerantRecord(r, "by_rule", ReviewByRule::fromJson);
    return s;
}

// The bar counts come from the server: summed wide, and the share held to what a share can be.
std::optional<double> SessionReview::inShare() const {
    const qint64 sum = qint64(inBars) + outBars;
    // Tests the divisor, so -5 and 5 end here too. 30 bars in and 90 out give 30 / 120 = 0.25; 10
    // in and -5 out would give 2 and are held at 1.
    if (sum == 0) return std::nullopt;
    return std::clamp(static_cast<double>(inBars) / static_cast<double>(sum), 0.0, 1.0);
}

// Equal lengths let one index walk both curves. Two empty curves also match in length, so the
// minimum of two points is what turns them down.
bool SessionReview::hasCurves() const { return equityCurve.size() >= 2 && holdCurve.size() == equityCurve.size(); }

// Compares with the equity curve alone and can be true without a holdCurve. gapComparable() adds
// hasCurves(), which puts all three at one length.
bool SessionReview::hasRule() const { return ruleCurve.size() == equityCurve.size() && ruleCurve.size() >= 2; }

// ---- data recipe ----

namespace {

// Trimmed text; blank or not a string counts as absent.
QString recipeText(const json::Json& o, const char* key) {
    // is_string() is tested before get_ref, which demands that exact type. Callers need only
    // isEmpty() to detect a missing, odd or blank text.
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get_ref<const std::string&>()).trimmed();
}

}  // namespace

std::optional<DataRecipe> DataRecipe::tryParse(const json::Json& value) {
    if (!value.is_object()) return std::nullopt;
    DataRecipe d;
    d.tsCode = recipeText(value, "ts_code");
    d.digest = recipeText(value, "digest");
    if (d.tsCode.isEmpty() || d.digest.isEmpty()) return std::nullopt;
    const auto window = value.find("window");
    // Start and end are taken one by one, so a half-filled window keeps its one text;
    // windowLabel() then returns none.
    if (window != value.end() && window->is_object()) {
        d.windowStart = recipeText(*window, "start");
        d.windowEnd = recipeText(*window, "end");
    }
    const auto anchor = value.find("adj_anchor");
    // Whole numbers and fractions pass, a number sent as text does not. An empty adjAnchor means
    // not given, which is not 0.
    if (anchor != value.end() && anchor->is_number()) d.adjAnchor = anchor->get<double>();
    return d;
}

QString DataRecipe::shortDigest() const { return digest.size() <= 8 ? digest : digest.left(8); }

std::optional<QString> DataRecipe::windowLabel() const {
    // Trimmed again because the members are public and can be filled without tryParse().
    const QString start = windowStart.trimmed();
    const QString end = windowEnd.trimmed();
    if (start.isEmpty() || end.isEmpty()) return std::nullopt;
    return start + QStringLiteral(" ~ ") + end;
}

DataRecipeView DataRecipeView::fromJson(const json::Json& value) {
    if (!value.is_object()) throw FormatError("数据配方：响应不是一个对象");
    DataRecipeView v;
    const auto recipe = value.find("data_recipe");
    if (recipe != value.end()) v.dataRecipe = DataRecipe::tryParse(*recipe);
    const auto consistent = value.find("consistent");
    // Anything but a boolean leaves this empty. It must not become false, since verdict() would
    // then say that the data has changed.
    if (consistent != value.end() && consistent->is_boolean()) v.consistent = consistent->get<bool>();
    const QString note = recipeText(value, "note");
    if (!note.isEmpty()) v.note = note;
    return v;
}

// The first test that holds decides, so without a recipe the value of consistent is not looked at.
// !consistent asks whether an answer exists, *consistent what it is. The note is used in the first
// and last case and ignored in the two between.
QString DataRecipeView::verdict() const {
    if (!dataRecipe) {
        return note ? *note + QStringLiteral(" —— 原盘面无法完整重建")
                    : QStringLiteral("这一局没存下数据配方 —— 原盘面无法完整重建");
    }
    if (!consistent) return QStringLiteral("配方里没有可比的那一份 —— 原盘面无法完整重建");
    if (*consistent) return QStringLiteral("与存档一致 —— 这份数字就是当时那份");
    return QStringLiteral("※ ") + (note ? *note : QStringLiteral("原始盘面已变更 —— 图与数字可能已不是当时那份"));
}

}  // namespace vt
