/*
 * Reads patterns, the daily question, intraday bars, order reasons, goals and the focus note from
 * JSON into plain structs, and words a pattern's backtest verdict. Most missing keys get a default
 * through opt or stay empty through maybe, so a sparse reply still gives a usable struct. In a
 * verdict, direction combines the size of t with the sign of the edge, and tagFor and lineFor both
 * choose their text from it, so tag and sentence agree.
 */
#include "features/training/model/catalog.h"

#include "core/format/number_text.h"
#include "features/training/model/read_helpers.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace vt {

namespace {

// Inside a verdict only the two edge keys are checked; the rest fall back quietly.
int looseInt(const json::Obj& r, std::string_view key) {
    // A missing key, a non-number and a number that as<int> refuses all give 0, so a 0 in these
    // fields may also mean unknown.
    const auto v = r.tolerant(key);
    if (!v || !v->isNumber()) return 0;
    try {
        return v->as<int>();
    } catch (const FormatError&) {
        return 0;
    }
}

QString looseText(const json::Obj& r, std::string_view key) {
    const auto v = r.tolerant(key);
    return v && v->isString() ? v->as<QString>() : QString();
}

}  // namespace

// Both edge values are required, because direction needs one for its sign and the other for
// significance; without either there is no verdict at all. Nothing here catches an exception from
// reading them, so it passes on to the caller.
std::optional<PatternVerdict> PatternVerdict::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = value.obj();
    const auto pp = r.maybe<double>("edge_local_pp");
    const auto t = r.maybe<double>("edge_local_t");
    if (!pp || !t) return std::nullopt;
    PatternVerdict v;
    v.edgeLocalPp = *pp;
    v.edgeLocalT = *t;
    v.nTrades = looseInt(r, "n_trades");
    v.holdBars = looseInt(r, "hold_bars");
    v.universeN = looseInt(r, "universe_n");
    v.yearFrom = looseInt(r, "year_from");
    v.measuredAt = looseText(r, "measured_at");
    v.market = readers::looseTrimmedText(r, "market");
    return v;
}

// The limit is inclusive and ignores the sign: 2.0 and -2.0 count, 1.99 does not. A NaN compares
// false and so is not significant.
bool PatternVerdict::significant() const { return std::abs(edgeLocalT) >= 2.0; }

int PatternVerdict::direction() const {
    if (!significant()) return 0;
    return edgeLocalPp > 0 ? 1 : -1;
}

// On the exit side the edge measures holding on after the signal, so a positive one argues against
// selling and the tag says to hold.
QString PatternVerdict::tagFor(bool exitSide) const {
    switch (direction()) {
    case 1: return exitSide ? QStringLiteral("回测该拿") : QStringLiteral("回测跑赢");
    case -1: return exitSide ? QStringLiteral("回测该卖") : QStringLiteral("回测跑输");
    default: return QStringLiteral("分不出");
    }
}

// The words for earning less already carry the minus, so an edge of -0.82 prints as 0.82 there,
// while the undecided lines keep the sign. The choice uses the unrounded t: 1.96 prints as 2.0 but
// still gets the undecided wording.
QString PatternVerdict::lineFor(bool exitSide) const {
    const QString e = fmt::fixed(edgeLocalPp, 2);
    const QString absE = fmt::fixed(std::abs(edgeLocalPp), 2);
    const QString t = fmt::fixed(edgeLocalT, 1);
    const int dir = direction();
    if (exitSide) {
        const QString head = QStringLiteral("回测：这根之后不卖、再拿 %1 根，").arg(holdBars);
        if (dir == 1) return head + QStringLiteral("每笔比随机多赚 %1 个点（t=%2）—— 信号偏假，该拿").arg(absE, t);
        if (dir == -1) return head + QStringLiteral("每笔比随机少赚 %1 个点（t=%2）—— 该卖").arg(absE, t);
        return head + QStringLiteral("跟同期随机分不出差别（%1 个点，t=%2）").arg(e, t);
    }
    if (dir == 1) return QStringLiteral("回测：剥掉择时后每笔多赚 %1 个点（t=%2）").arg(e, t);
    if (dir == -1) return QStringLiteral("回测：剥掉择时后每笔少赚 %1 个点（t=%2）").arg(absE, t);
    return QStringLiteral("回测：跟同期随机入场分不出差别（%1 个点，t=%2）").arg(e, t);
}

// The market is left out when missing or blank, without leaving a double separator; the other
// parts are always written, a 0 from looseInt included.
QString PatternVerdict::rulerLine() const {
    QStringList parts;
    parts << QString::number(yearFrom) + QStringLiteral(" 年起");
    if (market && !market->trimmed().isEmpty()) parts << *market;
    parts << QString::number(universeN) + QStringLiteral(" 只");
    parts << QStringLiteral("持 ") + QString::number(holdBars) + QStringLiteral(" 根");
    parts << QString::number(nTrades) + QStringLiteral(" 笔");
    parts << measuredAt;
    return parts.join(QStringLiteral(" · "));
}

TrainPattern TrainPattern::fromJson(const json::Obj& r) {
    TrainPattern p;
    p.id = r.opt<QString>("id", {});
    p.name = r.opt<QString>("name", {});
    p.hint = r.opt<QString>("hint", {});
    p.poolSize = r.opt<int>("pool_size", 0);
    p.unit = readers::trimmedText(r, "unit");
    p.ready = r.opt<bool>("ready", false);
    p.trainable = r.opt<bool>("trainable", true);
    if (const auto v = r.tolerant("verdict")) p.verdict = PatternVerdict::tryFrom(*v);
    const auto side = r.tolerant("side");
    // Only the exact word "exit" gives the exit side; a missing, non-text or unknown side counts
    // as entry.
    p.side = side && side->isString() && side->as<QString>() == QLatin1String("exit") ? Side::exit : Side::entry;
    return p;
}

DailyBoardRow DailyBoardRow::fromJson(const json::Obj& r) {
    DailyBoardRow row;
    row.rank = r.opt<int>("rank", 0);
    row.nickname = r.opt<QString>("nickname", {});
    row.excessPct = r.opt<double>("excess_pct", 0);
    row.isMe = r.opt<bool>("is_me", false);
    return row;
}

DailyStreak DailyStreak::fromJson(const json::Obj& r) {
    DailyStreak s;
    s.days = r.opt<int>("days", 0);
    s.playedToday = r.opt<bool>("played_today", false);
    return s;
}

DailyQuestion DailyQuestion::fromJson(const json::Obj& r) {
    DailyQuestion q;
    r.dropped<QString>("day");
    q.mode = r.opt<QString>("mode", {});
    q.modeLabel = r.opt<QString>("mode_label", {});
    // Kept optional, like sessionId and myRank below, so that a missing value stays distinct from
    // 0 or an empty text.
    q.playBars = r.maybe<int>("play_bars");
    q.played = r.opt<bool>("played", false);
    q.sessionId = r.maybe<QString>("session_id");
    q.myRank = r.maybe<int>("my_rank");
    q.board = r.list("board", DailyBoardRow::fromJson);
    q.joined = r.opt<int>("joined", 0);
    q.streak = readers::tolerantRecord(r, "streak", DailyStreak::fromJson);
    return q;
}

IntradayBar IntradayBar::fromJson(const json::Obj& r) {
    IntradayBar b;
    b.t = r.opt<QString>("t", {});
    b.o = r.maybe<double>("o");
    b.h = r.maybe<double>("h");
    b.l = r.maybe<double>("l");
    // The one field read with req: closes needs a real number for every bar, while the other
    // prices may be missing.
    b.c = r.req<double>("c");
    b.v = r.opt<double>("v", 0);
    b.avg = r.maybe<double>("avg");
    return b;
}

IntradayTick IntradayTick::fromJson(const json::Obj& r) {
    IntradayTick t;
    t.at = r.opt<int>("at", 0);
    t.label = r.opt<QString>("label", {});
    return t;
}

IntradayView IntradayView::fromJson(const json::Obj& r) {
    IntradayView v;
    v.available = r.opt<bool>("available", false);
    v.reason = r.maybe<QString>("reason");
    r.dropped<int>("bar_index");
    v.scaleLabel = r.opt<QString>("scale_label", {});
    v.ticks = r.list("ticks", IntradayTick::fromJson);
    v.prevClose = r.maybe<double>("prev_close");
    v.bars = r.list("bars", IntradayBar::fromJson);
    return v;
}

std::vector<double> IntradayView::closes() const {
    std::vector<double> out;
    out.reserve(bars.size());
    for (const auto& b : bars) out.push_back(b.c);
    return out;
}

// A missing average becomes NaN instead of being skipped, so index i still matches bars[i] and
// closes()[i]. Averages of 10.1, none and 10.3 give 10.1, NaN, 10.3, and hasAvg is then false.
std::vector<double> IntradayView::avgs() const {
    std::vector<double> out;
    out.reserve(bars.size());
    for (const auto& b : bars) out.push_back(b.avg.value_or(std::numeric_limits<double>::quiet_NaN()));
    return out;
}

// One gap is enough for false, and so is an empty list, which the loop alone would report as true.
bool IntradayView::hasAvg() const {
    if (bars.empty()) return false;
    for (const auto& b : bars)
        if (!b.avg) return false;
    return true;
}

// "both" satisfies this and forClose. An unknown word satisfies neither, while a missing side is
// read as "both" in fromJson.
bool TrainReason::forOpen() const { return side == QLatin1String("open") || side == QLatin1String("both"); }
bool TrainReason::forClose() const { return side == QLatin1String("close") || side == QLatin1String("both"); }

TrainReason TrainReason::fromJson(const json::Obj& r) {
    TrainReason x;
    x.id = r.opt<QString>("id", {});
    x.label = r.opt<QString>("label", {});
    x.hint = r.opt<QString>("hint", {});
    x.side = r.opt<QString>("side", QStringLiteral("both"));
    return x;
}

TrainGoal TrainGoal::fromJson(const json::Obj& r) {
    TrainGoal g;
    g.id = r.opt<QString>("id", {});
    g.title = r.opt<QString>("title", {});
    g.why = r.opt<QString>("why", {});
    return g;
}

TrainFocus TrainFocus::fromJson(const json::Obj& r) {
    TrainFocus f;
    f.sessionId = r.opt<QString>("session_id", {});
    f.note = readers::trimmedText(r, "note");
    r.dropped<QString>("display_name");
    r.dropped<QString>("ts_code");
    r.dropped<double>("since_games");
    return f;
}

}  // namespace vt
