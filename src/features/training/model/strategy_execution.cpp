/*
 * Judges a game's fills against its strategy's written rules and gives the strategy's price
 * levels. The session functions look the strategy up in the book and pass its spec on with the
 * warm-up bars. strategyExecutionFor picks one entry and one exit fill, then adds the entry, stop
 * and hold lines in that order, leaving out a line whose data is missing. The stop step must run
 * before the hold step, because its touched flag excuses an early exit there. Channel, band and
 * swing levels are measured on the warm-up bars, not on the played ones.
 */
#include "features/training/model/strategy_execution.h"

#include "core/format/number_text.h"
#include "features/strategy/model/strategy_levels.h"
#include "features/strategy/model/train_strategy.h"
#include "features/training/model/session_view.h"
#include "kline/model/kline_bar.h"

#include <charconv>
#include <cmath>

namespace vt {

namespace {

QString price2(double v) { return fmt::fixed(v, 2); }

// 5 -> "5", 2.5 -> "2.5": the shortest text that reads back as the same number.
QString shortestNumber(double v) {
    // The shortest form of a double takes at most 24 characters, so 64 cannot overflow and the
    // error code needs no check.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<int>(res.ptr - buf));
}

// None without a book, without a strategy in the session, or when the book does not know the id;
// callers pass that on as "nothing to judge".
std::optional<StrategySpec> specFor(const SessionView& session, const StrategyBook* book) {
    if (!book || !session.strategy) return std::nullopt;
    const TrainStrategy* s = book->find(session.strategy->id);
    if (!s) return std::nullopt;
    return s->spec;
}

// wantsAbove tells which side of the level keeps the rule: true for breakouts, which must be
// bought at or above it, false where the buy must not chase past it.
struct EntryLevel {
    std::optional<double> level;
    QString label;
    bool wantsAbove = true;
};

// An entry id without a branch here gives no level, and the entry line is then left out. The same
// happens when a parameter is missing.
EntryLevel entryLevelOf(const StrategySpec& spec, std::span<const KlineBar> warmup) {
    const QString id = spec.entryId.value_or(QString());
    const auto& p = spec.entryParams;
    if (id == QLatin1String("donchian_high_break") || id == QLatin1String("high60_vol"))
        return {highestHighOf(warmup, intParamOf(p, QStringLiteral("n"))), QStringLiteral("突破线"), true};
    if (id == QLatin1String("boll_break_upper")) {
        const auto n = intParamOf(p, QStringLiteral("n"));
        const auto k = paramOf(p, QStringLiteral("k"));
        return {n && k ? bollUpperOf(warmup, *n, *k) : std::nullopt, QStringLiteral("上轨"), true};
    }
    if (id == QLatin1String("sperandeo_123_reversal"))
        return {highestHighOf(warmup, intParamOf(p, QStringLiteral("swing"))), QStringLiteral("前高"), false};
    return {};
}

struct StopLine {
    std::optional<double> stop;
    QString label;
};

// A low-based exit rule wins over the percentage: if its level cannot be computed, there is no
// stop at all and stopPct is not tried. The percentage counts down from the actual buy price, so
// an entry at 20 with stopPct 5 gives 19.
StopLine stopOf(const StrategySpec& spec, std::span<const KlineBar> warmup, double entryPrice) {
    const QString rule = spec.exitRule.value_or(QString());
    if (rule == QLatin1String("donchian_low_break"))
        return {lowestLowOf(warmup, intParamOf(spec.exitParams, QStringLiteral("n"))), QStringLiteral("止损线")};
    if (rule == QLatin1String("swing_low_break"))
        return {lowestLowOf(warmup, intParamOf(spec.exitParams, QStringLiteral("swing"))),
                QStringLiteral("止损线（前低）")};
    if (!spec.stopPct) return {};
    return {entryPrice * (1 - *spec.stopPct / 100),
            QStringLiteral("止损线（\u2212") + shortestNumber(*spec.stopPct) + QStringLiteral("%）")};
}

}  // namespace

QString ExecutionLine::toString() const {
    const QString v = verdict.value_or(QStringLiteral("null"));
    const QString o = ok ? (*ok ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null");
    return QStringLiteral("ExecutionLine(%1, %2, %3, ok: %4)").arg(title, detail, v, o);
}

std::vector<StrategyLevel> sessionStrategyLevels(const SessionView& session, const StrategyBook* book) {
    if (!session.strategy || session.strategy->id.isEmpty()) return {};
    return strategyLevelsFor(specFor(session, book), session.warmup);
}

std::vector<ExecutionLine> sessionExecutionLines(const SessionView& session, const StrategyBook* book) {
    if (!session.strategy) return {};
    return strategyExecutionFor(session.bars, session.fills, specFor(session, book), session.warmup);
}

std::vector<ExecutionLine> strategyExecutionFor(std::span<const KlineBar> bars, std::span<const TrainFill> fills,
                                                const std::optional<StrategySpec>& spec,
                                                std::span<const KlineBar> warmup) {
    // The first buy is the entry and the last sell is the exit, so added buys and partial sells in
    // between do not move either end. Both pointers refer into the caller's fills.
    std::vector<ExecutionLine> lines;
    const TrainFill* entry = nullptr;
    const TrainFill* exit = nullptr;
    for (const auto& f : fills) {
        if (f.tradeSide() == TradeSide::buy && !entry) entry = &f;
        if (f.tradeSide() == TradeSide::sell) exit = &f;
    }
    if (!spec || spec->side != QLatin1String("long") || !entry) return lines;

    const EntryLevel level = entryLevelOf(*spec, warmup);
    if (level.level) {
        const double lv = *level.level;
        // A price exactly on the level keeps the rule in both directions.
        const bool ok = level.wantsAbove ? entry->price >= lv : entry->price <= lv;
        QString verdict;
        if (level.wantsAbove) {
            verdict = ok ? QStringLiteral("在") + level.label + QStringLiteral("之上进的")
                         : QStringLiteral("还没到") + level.label + QStringLiteral("就买了");
        } else {
            verdict = ok ? QStringLiteral("没追过") + level.label
                         : QStringLiteral("追过") + level.label + QStringLiteral("才买的");
        }
        lines.push_back({QStringLiteral("进场位"),
                         QStringLiteral("买价 ") + price2(entry->price) + QStringLiteral(" · ") + level.label +
                             QLatin1Char(' ') + price2(lv),
                         verdict, ok});
    }

    const StopLine stop = stopOf(*spec, warmup, entry->price);
    // The bars from entry to exit, both included; without an exit it runs to the last bar given.
    std::vector<const KlineBar*> window;
    if (stop.stop) {
        for (const auto& b : bars)
            if (b.index >= entry->barIndex && (!exit || b.index <= exit->barIndex)) window.push_back(&b);
    }
    bool touched = false;
    if (stop.stop && !window.empty()) {
        double lowest = window.front()->low;
        for (const auto* b : window) lowest = std::min(lowest, b->low);
        // Touching the line counts, not only falling through it.
        touched = lowest <= *stop.stop;
        ExecutionLine line{
            QStringLiteral("规则止损"),
            stop.label + QLatin1Char(' ') + price2(*stop.stop) + QStringLiteral(" · 期间最低 ") + price2(lowest),
            {},
            {}};
        if (!exit) {
            line.verdict = touched ? QStringLiteral("破线后没走") : QStringLiteral("期间没碰到止损线");
            // With no exit and no touch, ok stays none: the stop was never put to the test.
            if (touched) line.ok = false;
        } else if (exit->price < *stop.stop) {
            // The exit price decides before the lows do. With a stop of 19, a sale at 18.5 breaks
            // the rule, while a sale at 19 after a low of 18.8 keeps it.
            line.verdict = QStringLiteral("破线了才走");
            line.ok = false;
        } else if (touched) {
            line.verdict = QStringLiteral("触线当根走了");
            line.ok = true;
        } else {
            line.verdict = QStringLiteral("离在止损线上方");
        }
        lines.push_back(std::move(line));
    }

    // Without this check, bars.back() below would be undefined for an open position.
    if (bars.empty()) return lines;
    // Bar indices come from the server: their distance is taken wide.
    const qint64 endBar = exit ? exit->barIndex : bars.back().index;
    // A difference of indices, so the entry bar itself is not counted: bought at 10 and sold at 15
    // is 5 held.
    const qint64 held = endBar - entry->barIndex;
    const int rule = spec->holdBars;
    ExecutionLine hold{
        QStringLiteral("拿根数"), QStringLiteral("实际 %1 根 · 规则拿满 %2 根").arg(held).arg(rule), {}, {}};
    if (!exit) {
        if (held < rule) {
            // The bars ran out before the rule could be met, so ok stays none instead of counting
            // as a failure.
            hold.verdict = QStringLiteral("拿到最后一根，共 %1 根").arg(held);
        } else {
            hold.verdict = QStringLiteral("拿到最后一根，够 %1 根").arg(rule);
            hold.ok = true;
        }
    } else if (held >= rule) {
        hold.verdict = QStringLiteral("拿满了 %1 根").arg(rule);
        // This line judges only the holding time: a sale below the stop is marked broken on the
        // stop line, yet the touch still excuses the short hold here.
        hold.ok = true;
    } else if (stop.stop && touched) {
        hold.verdict = QStringLiteral("第 %1 根触线离场").arg(qint64(exit->barIndex) - entry->barIndex);
        // With takePct 20 and an entry at 10, the target is 12, so a sale at 12.5 is an accepted
        // early exit.
        hold.ok = true;
    } else if (spec->takePct && exit->price >= entry->price * (1 + *spec->takePct / 100)) {
        hold.verdict = QStringLiteral("到止盈走了");
        hold.ok = true;
    } else {
        hold.verdict = QStringLiteral("提前走了（规则是拿满 %1 根）").arg(rule);
        hold.ok = false;
    }
    lines.push_back(std::move(hold));
    return lines;
}

}  // namespace vt
