/*
 * Builds the state of a training game from the server's JSON and derives figures and order sizes
 * from it. SessionView::fromJson reads the whole reply and passes nested objects to the smaller
 * types. The two bar lists can come ready-made: barLists() names them, and fromJson moves them out
 * of the lists it is given instead of reading them again. Profit, remaining bars and quantities
 * are not stored but computed from the fields on each call.
 */
#include "features/training/model/session_view.h"

#include "features/training/model/indicator_choices.h"
#include "features/training/model/read_helpers.h"
#include "kline/model/kline_bar_list.h"

#include <algorithm>
#include <cmath>

namespace vt {

Scorecard Scorecard::fromJson(const json::Obj& r) {
    Scorecard s;
    s.returnPct = r.req<double>("return_pct");
    s.benchmarkReturnPct = r.maybe<double>("benchmark_return_pct");
    s.ruleReturnPct = r.maybe<double>("rule_return_pct");
    s.beatBenchmark = r.maybe<bool>("beat_benchmark");
    s.maxDrawdownPct = r.opt<double>("max_drawdown_pct", 0);
    s.benchmarkDrawdownPct = r.opt<double>("benchmark_drawdown_pct", 0);
    s.feePct = r.maybe<double>("fee_pct");
    s.feeFlipped = r.opt<bool>("fee_flipped", false);
    s.winTrips = r.opt<int>("win_trips", 0);
    s.winRateLo = r.maybe<double>("win_rate_lo");
    s.winRateHi = r.maybe<double>("win_rate_hi");
    s.openCount = r.opt<int>("open_count", 0);
    s.roundTrips = r.opt<int>("round_trips", 0);
    s.winRate = r.opt<double>("win_rate", 0);
    s.profitFactor = r.opt<double>("profit_factor", 0);
    s.holdingRate = r.opt<double>("holding_rate", 0);
    s.heavyRate = r.opt<double>("heavy_rate", 0);
    s.totalFee = r.opt<double>("total_fee", 0);
    s.playedBars = r.opt<int>("played_bars", 0);
    r.dropped<double>("final_equity");
    s.holdingDays = r.opt<int>("holding_days", 0);
    s.lookDays = r.opt<int>("look_days", 0);
    s.heavyDays = r.opt<int>("heavy_days", 0);
    s.liquidationCount = r.opt<int>("liquidation_count", 0);
    s.busted = r.opt<bool>("busted", false);
    return s;
}

// A kind that was sent wins even if forced is set too; the flag decides only without one. isAuto()
// and both labels go through here, so they agree on a fill.
FillKind TrainFill::effectiveKind() const {
    if (kind) return fillKindOf(*kind);
    return forced ? FillKind::forced : FillKind::manual;
}

TradeSide TrainFill::tradeSide() const { return tradeSideOf(side); }

// Buying back a short is a purchase too, so cover counts along with buy. An unknown side answers
// false, and a manual fill with one is marked S.
bool TrainFill::isBuySide() const {
    const TradeSide s = tradeSide();
    return s == TradeSide::buy || s == TradeSide::cover;
}

bool TrainFill::isAuto() const {
    switch (effectiveKind()) {
    case FillKind::stop:
    case FillKind::take:
    case FillKind::liq:
    case FillKind::forced: return true;
    default: return false;
    }
}

// The side matters only when the kind has no mark of its own: a stop that sells is marked 损, not
// S, while a manual cover gives B.
QString TrainFill::markLabel() const {
    switch (effectiveKind()) {
    case FillKind::stop: return QStringLiteral("损");
    case FillKind::take: return QStringLiteral("盈");
    case FillKind::liq:
    case FillKind::forced: return QStringLiteral("强");
    case FillKind::seeded: return QStringLiteral("接");
    default: return isBuySide() ? QStringLiteral("B") : QStringLiteral("S");
    }
}

QString TrainFill::sideLabel() const {
    switch (effectiveKind()) {
    case FillKind::stop: return QStringLiteral("止损");
    case FillKind::take: return QStringLiteral("止盈");
    case FillKind::liq:
    case FillKind::forced: return QStringLiteral("强平");
    case FillKind::seeded: return QStringLiteral("接手");
    default: break;
    }
    switch (tradeSide()) {
    case TradeSide::buy: return QStringLiteral("买入");
    case TradeSide::sell: return QStringLiteral("卖出");
    case TradeSide::shortSell: return QStringLiteral("做空");
    case TradeSide::cover: return QStringLiteral("平空");
    case TradeSide::other: break;
    }
    // Reached for TradeSide::other: the server's word is shown as it came.
    return side;
}

TrainFill TrainFill::fromJson(const json::Obj& r) {
    TrainFill f;
    f.barIndex = r.req<int>("bar_index");
    f.side = r.req<QString>("side");
    f.qty = r.req<int>("qty");
    f.price = r.req<double>("price");
    r.dropped<double>("fee");
    f.forced = r.opt<bool>("forced", false);
    f.kind = r.maybe<QString>("kind");
    return f;
}

// Tests presence, not size, so a previous return of 0 or 0 openings still counts. A note of blanks
// does not, and playedBars alone is not enough.
bool TrainPrev::hasAnything() const {
    return returnPct || openCount || maxDrawdownPct || (note && !note->trimmed().isEmpty());
}

TrainPrev TrainPrev::fromJson(const json::Obj& r) {
    TrainPrev p;
    r.dropped<QString>("session_id");
    p.returnPct = r.maybe<double>("return_pct");
    r.dropped<double>("benchmark_return_pct");
    p.openCount = r.maybe<int>("open_count");
    p.maxDrawdownPct = r.maybe<double>("max_drawdown_pct");
    p.playedBars = r.maybe<int>("played_bars");
    p.note = r.maybe<QString>("note");
    r.dropped<QString>("display_name");
    r.dropped<QString>("ts_code");
    return p;
}

std::optional<WalletChange> WalletChange::fromJson(const std::optional<json::Value>& value) {
    if (!value || !value->isObject()) return std::nullopt;
    const json::Obj r = value->obj();
    const auto delta = r.tolerant("delta");
    const auto balance = r.tolerant("balance");
    if (!delta || !balance || !delta->isNumber() || !balance->isNumber()) return std::nullopt;
    // isNumber() says nothing about the range, so as<int>() can still fail. Caught here, it costs
    // only the wallet change and not the whole view.
    try {
        return WalletChange{delta->as<int>(), balance->as<int>()};
    } catch (const FormatError&) {
        return std::nullopt;  // beyond int: as odd as any other shape here
    }
}

SeededEntry SeededEntry::fromJson(const json::Obj& r) {
    // Filled by position. Bar index and quantity are both ints, so swapping them would still
    // compile.
    return {r.opt<int>("bar_index", 0), r.opt<double>("price", 0), r.opt<int>("qty", 0)};
}

SessionStrategy SessionStrategy::fromJson(const json::Obj& r) {
    return {r.opt<QString>("id", {}), r.opt<QString>("name", {})};
}

PatternFacts PatternFacts::fromJson(const json::Obj& r) {
    PatternFacts p;
    p.cond = r.opt<QString>("cond", {});
    const auto vars = r.maybe<json::Obj>("vars");
    const auto labels = r.maybe<json::Obj>("labels");
    if (!vars) return p;
    vars->each([&](const std::string& key, const json::Value& value) {
        if (value.isNull()) return;  // null is absent
        // Converted before the labels are consulted, so a variable that is not a number fails even
        // when it has no label to be shown under.
        const double v = value.as<double>();
        if (!labels) return;
        const auto label = labels->tolerant(key);
        // Only variables with a text label become facts. With a = 1.5, b = 2, c = null and the one
        // label a = "Gap", the result is the single fact ("Gap", 1.5).
        if (label && label->isString()) p.facts.emplace_back(label->as<QString>(), v);
    });
    return p;
}

namespace {

TextMap textMap(const json::Obj& r) {
    TextMap m;
    m.reserve(r.raw().size());
    r.each([&](const std::string& key, const json::Value& v) {
        m.emplace_back(QString::fromStdString(key), readers::plainText(v.raw()));
    });
    return m;
}

// An element that is not a boolean becomes false rather than being skipped, which would shift
// those after it: true, null, 1 gives true, false, false. An empty list gives an empty vector, not
// none.
std::optional<std::vector<bool>> minuteDaysOf(const std::optional<json::Value>& v) {
    if (!v || !v->isList()) return std::nullopt;
    std::vector<bool> out;
    out.reserve(v->raw().size());
    for (const auto& e : v->raw()) out.push_back(e.is_boolean() && e.get<bool>());
    return out;
}

// A list already collected under this key is moved out of taken. With a null taken, or nothing
// held under the key, the bars are read from r.
std::vector<KlineBar> barsOf(const json::Obj& r, std::string_view key, KlineBarLists* taken) {
    if (taken) {
        if (auto bars = taken->release(key)) return std::move(*bars);
    }
    return r.list(key, KlineBar::fromJson);
}

}  // namespace

// These names must match the keys that fromJson passes to barsOf().
KlineBarLists SessionView::barLists(std::shared_ptr<KlineBarListMemory> memory) {
    return KlineBarLists({"bars", "warmup"}, std::move(memory));
}

// Seven keys are read with req: id, mode, cursor, total bars, initial cash, cash and equity. The
// others have a default or stay empty. taken may be null; when given, its bars are moved into the
// view.
SessionView SessionView::fromJson(const json::Obj& r, KlineBarLists* taken) {
    SessionView s;
    s.sessionId = r.req<QString>("session_id");
    s.daily = r.opt<bool>("daily", false);
    s.novelty = r.maybe<QString>("novelty");
    s.counted = r.maybe<bool>("counted");
    s.mode = r.req<QString>("mode");
    s.modeLabel = r.opt<QString>("mode_label", {});
    // A reply without a status is taken as a running game.
    s.status = r.opt<QString>("status", wireWord(GameStatus::active));
    s.cursor = r.req<int>("cursor");
    s.totalBars = r.req<int>("total_bars");
    s.contextBars = r.opt<int>("context_bars", 0);
    s.initialCash = r.req<double>("initial_cash");
    s.cash = r.req<double>("cash");
    s.qty = r.opt<int>("qty", 0);
    s.avgCost = r.opt<double>("avg_cost", 0);
    s.sellable = r.opt<int>("sellable", 0);
    s.equity = r.req<double>("equity");
    s.marginUsed = r.opt<double>("margin_used", 0);
    s.available = r.maybe<double>("available");
    s.maxLeverage = r.opt<double>("max_leverage", 1);
    s.lastClose = r.opt<double>("last_close", 0);
    // The defaults from here on describe daily share trading: lots of 100, 股 and 天 as units, no
    // shorts, T+1 on. Another kind of game has to send its own values.
    s.lotSize = r.opt<int>("lot_size", 100);
    s.unit = r.opt<QString>("unit", QStringLiteral("股"));
    s.barUnit = r.opt<QString>("bar_unit", QStringLiteral("天"));
    s.barFreq = r.opt<QString>("bar_freq", QStringLiteral("daily"));
    s.warmupBars = r.opt<int>("warmup_bars", 250);
    s.allowShort = r.opt<bool>("allow_short", false);
    s.tPlusOne = r.opt<bool>("t_plus_one", true);
    s.bars = barsOf(r, "bars", taken);
    s.fills = r.list("fills", TrainFill::fromJson);
    s.warmup = barsOf(r, "warmup", taken);
    s.tsCode = r.maybe<QString>("ts_code");
    s.displayName = r.maybe<QString>("display_name");
    s.score = r.maybe("score", Scorecard::fromJson);
    r.dropped<bool>("at_end");
    s.holdingDays = r.opt<int>("holding_days", 0);
    s.lookDays = r.opt<int>("look_days", 0);
    s.heavyDays = r.opt<int>("heavy_days", 0);
    s.openCount = r.opt<int>("open_count", 0);
    r.dropped<int>("liquidation_count");
    s.liquidationPrice = r.maybe<double>("liquidation_price");
    s.takeProfit = r.maybe<double>("take_profit");
    s.stopLoss = r.maybe<double>("stop_loss");
    s.hasBenchmark = r.opt<bool>("has_benchmark", false);
    s.elapsedSec = r.opt<int>("elapsed_sec", 0);
    s.maxBuyQty = r.opt<int>("max_buy_qty", 0);
    s.extraMetric = r.maybe("extra_metric", VtExtraMetric::fromJson);
    s.holdReturnPct = r.opt<double>("hold_return_pct", 0);
    s.playedBars = r.opt<int>("played_bars", 0);
    s.trial = r.opt<bool>("trial", false);
    if (const auto tier = r.tolerant("tier_change")) s.tierChange = TierChange::fromJson(*tier);
    s.walletChange = WalletChange::fromJson(r.tolerant("wallet_change"));
    s.newAchievements = r.list("new_achievements", textMap);
    s.custom = r.opt<bool>("custom", false);
    s.pattern = r.maybe<QString>("pattern");
    s.patternName = r.maybe<QString>("pattern_name");
    s.signalName = r.maybe<QString>("signal_name");
    s.patternSide = r.maybe<QString>("pattern_side");
    s.goal = r.maybe<QString>("goal");
    s.goalTitle = r.maybe<QString>("goal_title");
    s.replayOf = r.maybe<QString>("replay_of");
    s.prev = r.maybe("prev", TrainPrev::fromJson);
    s.note = r.maybe<QString>("note");
    s.noteMax = r.opt<int>("note_max", 60);
    s.goalProgress = r.maybe<QString>("goal_progress");
    s.goalOnTrack = r.maybe<bool>("goal_on_track");
    s.patternFacts = r.maybe("pattern_facts", PatternFacts::fromJson);
    s.startEquity = r.opt<double>("start_equity", 0);
    s.redraws = r.maybe<int>("redraws");
    s.minuteDays = minuteDaysOf(r.tolerant("minute_days"));
    s.strategy = readers::tolerantRecord(r, "strategy", SessionStrategy::fromJson);
    s.seededEntry = r.maybe("seeded_entry", SeededEntry::fromJson);
    return s;
}

std::vector<VtPeriod> SessionView::periods() const {
    if (isMinute()) return {VtPeriod::min1, VtPeriod::min5, VtPeriod::min15, VtPeriod::min30};
    return {VtPeriod::day, VtPeriod::week, VtPeriod::month};
}

VtIndicatorChoices SessionView::indicatorChoices() const { return VtIndicatorChoices::forWarmup(warmupBars); }

// An optional without a value is unequal to any value, so a pattern whose side was not sent can be
// tested too.
bool SessionView::patternCanBacktest() const { return pattern && patternSide != QStringLiteral("exit"); }

namespace {

// start_equity is 0 when not sent, and the initial cash then serves as base. pnl() and pnlPct()
// share this, so both refer to the same start.
double baseOf(const SessionView& v) { return v.startEquity > 0 ? v.startEquity : v.initialCash; }

}  // namespace

double SessionView::pnl() const { return equity - baseOf(*this); }

double SessionView::pnlPct() const {
    const double base = baseOf(*this);
    // Written this way round to catch NaN along with 0 and negatives. A base of 100000 and an
    // equity of 110000 give (1.1 - 1) * 100 = 10.
    if (!(base > 0)) return 0;
    return (equity / base - 1) * 100;
}

double SessionView::excessPct() const { return pnlPct() - holdReturnPct; }

int SessionView::remaining() const {
    // Widened first, since subtracting a negative cursor can exceed int. Of 250 bars, cursor 200
    // leaves 50, 260 leaves 0 and -3 leaves 250.
    const long long left = static_cast<long long>(totalBars) - cursor;
    return static_cast<int>(std::max<long long>(0, std::min<long long>(left, totalBars)));
}

std::optional<double> SessionView::liquidationDistance() const {
    if (!liquidationPrice || !(lastClose > 0)) return std::nullopt;
    // A share of the last close without a sign, so it fits long and short: close 100 with
    // liquidation at 80 or 120 gives 0.2. A price of 250 would give 1.5 and is held at 1.
    return std::clamp(std::abs(lastClose - *liquidationPrice) / lastClose, 0.0, 1.0);
}

namespace {

// A short has a negative qty and can be bought back whole; otherwise sellable is the limit.
// Widening comes before the minus, as the smallest int has no positive counterpart.
long long closableBase(const SessionView& v) { return v.qty < 0 ? -static_cast<long long>(v.qty) : v.sellable; }

}  // namespace

int SessionView::qtyFor(bool buy, double fraction) const {
    const long long base = buy ? maxBuyQty : closableBase(*this);
    if (base <= 0 || lotSize <= 0) return 0;
    const double lots = std::trunc(static_cast<double>(base) * fraction / lotSize);
    // A fraction that is not a number, or absurdly large, gives no order rather than garbage.
    if (!std::isfinite(lots) || std::abs(lots) * lotSize > 2e9) return 0;
    // The limit of 2e9 lies below the largest int, 2147483647, so the cast and the product both
    // fit.
    return lotSize * static_cast<int>(lots);
}

// A close that rounds to nothing is raised to one lot if that much can be closed: 350 at 0.25 with
// lots of 100 is 0.875 lots, so 100 instead of 0. With only 50 closable it stays 0.
int SessionView::closeQtyFor(double fraction) const {
    const int q = qtyFor(false, fraction);
    if (q > 0) return q;
    return lotSize >= 1 && closableBase(*this) >= lotSize ? lotSize : 0;
}

// Tells whether closeQtyFor() had to raise the quantity: true for 350 at 0.25, false at 0.5, where
// 1.75 lots already give 100.
bool SessionView::closeRoundedUp(double fraction) const {
    return qtyFor(false, fraction) == 0 && closeQtyFor(fraction) > 0;
}

}  // namespace vt
