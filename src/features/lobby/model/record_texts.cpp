/*
 * Words one history row from its session record, each cell on its own and without shared state.
 * The head and the sub line are a pair: both need a return, and the sub line supplies what the
 * head leaves out. The edition and the status chip are chosen by the first test that matches, so
 * the order of those tests is part of the result.
 */
#include "features/lobby/model/record_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/benchmark_copy.h"
#include "features/training/model/record_when.h"

#include <cmath>

namespace vt {

namespace {

QString signedPct(double v) { return fmt::signedFixed(v, 2) + QStringLiteral("%"); }

std::optional<double> holdingRate(const SessionRecord& r) {
    if (!r.score) return std::nullopt;
    const auto it = r.score->find("holding_rate");
    // The number check comes before the conversion, which would throw on a string or null.
    if (it == r.score->end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

std::optional<RecordHead> recordHead(const SessionRecord& r) {
    const auto ret = r.returnPct();
    if (!ret) return std::nullopt;
    const auto beat = r.beatBenchmark();
    const auto bench = r.benchmarkReturnPct();
    RecordHead h;
    h.beat = beat;
    h.returnPct = *ret;
    // The wording falls back with the data: both returns give the full headline, the beat flag
    // alone gives a bare verdict, and without the flag the signed return itself is the head.
    if (beat && bench)
        h.text = beatBenchmarkHeadline(*beat, *ret, *bench);
    else if (beat)
        h.text = *beat ? QStringLiteral("跑赢一直拿着") : QStringLiteral("跑输一直拿着");
    else
        h.text = signedPct(*ret);
    return h;
}

std::optional<QString> recordSub(const SessionRecord& r) {
    const auto ret = r.returnPct();
    if (!ret) return std::nullopt;
    // Without a beat flag the head already shows the return, so it is not repeated here.
    if (!r.beatBenchmark()) return QStringLiteral("无对照");
    const auto bench = r.benchmarkReturnPct();
    // Here the head is only a verdict in words, so the sub line has to carry the return.
    if (!bench) return signedPct(*ret);
    return signedPct(*ret) + QStringLiteral(" · 一直拿着 ") + signedPct(*bench);
}

QString recordSubLine(const SessionRecord& r) {
    const QString bars = QStringLiteral("第 %1 / %2 根").arg(r.cursor).arg(r.totalBars);
    if (r.isActive()) return bars;
    // Trimming removes the joining space when the name or the code is missing, and leaves nothing
    // when both are.
    const QString instrument = (r.displayName.value_or(QString()) + QLatin1Char(' ') + r.tsCode.value_or(QString())).trimmed();
    if (instrument.isEmpty()) return bars;
    if (r.isFinished()) return instrument + QStringLiteral(" · %1根").arg(r.totalBars);
    return instrument + QStringLiteral(" · 打到第 %1 根").arg(r.cursor);
}

std::optional<QString> recordWhen(const SessionRecord& r, const QDateTime& now) {
    return recordWhenLabel(r.createdAt, r.finishedAt, now, r.status);
}

RecordEdition recordEdition(const SessionRecord& r) {
    // A game can carry several of these marks; a replay of a daily game reads "重打" because
    // replayOf is tested first.
    if (r.replayOf) return {QStringLiteral("重打"), QStringLiteral("record-replay")};
    if (r.custom) return {QStringLiteral("指定"), QStringLiteral("record-custom")};
    if (r.daily) return {QStringLiteral("今日题"), QStringLiteral("record-daily")};
    return {QStringLiteral("自选"), QStringLiteral("record-self")};
}

// The parked flag comes from the caller, as the record alone cannot tell whether a newer game of
// its mode is running. It matters only for an active game.
RecordStatusChip recordStatusChip(const SessionRecord& r, bool parked) {
    if (r.isActive() && parked)
        return {QStringLiteral("收着"), RecordTone::muted, QStringLiteral("同品类开了新局，这一局先收着 —— 点开还能接着打")};
    if (r.isActive()) return {QStringLiteral("进行中"), RecordTone::accent, std::nullopt};
    if (r.isFinished() && r.counted) return {QStringLiteral("已完成"), RecordTone::muted, std::nullopt};
    // Reached only by finished games that do not count, since the line before has taken the
    // counted ones.
    if (r.isFinished()) return {QStringLiteral("不计分"), RecordTone::subtle, std::nullopt};
    return {QStringLiteral("已放弃"), RecordTone::subtle, std::nullopt};
}

std::optional<QString> recordHoldText(const SessionRecord& r) {
    const auto rate = holdingRate(r);
    if (!rate) return std::nullopt;
    // A rate of 0 or below is a known result and reads "空仓", unlike a missing rate, which gives no
    // text.
    if (*rate > 0) return QStringLiteral("持仓 ") + fmt::fixed(*rate, 0) + QStringLiteral("%");
    return QStringLiteral("空仓");
}

// The same condition that gives the "已完成" chip, so the two have to change together.
bool recordScoredBadge(const SessionRecord& r) { return r.isFinished() && r.counted; }

bool recordHasMore(const SessionRecord& r) { return (r.note && !r.note->isEmpty()) || r.isActive(); }

}  // namespace vt
