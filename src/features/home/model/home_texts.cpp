/*
 * Turns plain values and records into the wording and small choices of the home cards, with no
 * widget and no stored state apart from one constant table. The guide functions take the stage the
 * caller has already worked out, and the status row functions read the recent games and the
 * pointer to the unfinished one. For the daily question, dailyCardState picks the state first and
 * dailyCtaLabel then words the button for it. Counts are clamped or tested before they are shown,
 * so odd input still gives a sensible line.
 */
#include "features/home/model/home_texts.h"

#include "core/format/number_text.h"
#include "features/training/model/catalog.h"
#include "features/training/model/session_record.h"
#include "features/training/model/train_mode.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vt {

// ---- guide ----

std::vector<GuideStep> guideSteps(GuideStage stage, bool signedIn, int need) {
    // The stage's value doubles as the index of the step to highlight: firstGame 0, login 1,
    // notEnough 2. Reordering the enum or the list below would light the wrong step, and the cap
    // at 2 keeps the index inside the three steps.
    const int active = std::min(static_cast<int>(stage), 2);
    // The first step counts as done once the stage has moved on and the second follows the login
    // alone. The third is never ticked here.
    std::vector<GuideStep> steps{
        {QStringLiteral("打一局体验局"), QStringLiteral("随机一段真实历史 K 线，两三分钟走到头自动揭晓"), stage != GuideStage::firstGame},
        {QStringLiteral("登录，记录留下来"), QStringLiteral("微信扫码；不登录也能练，但换台设备就没了"), signedIn},
        {QStringLiteral("打满 %1 局").arg(need), QStringLiteral("这里会出你的画像：哪类进场赚、哪类出场早，还有成就"), false},
    };
    steps[static_cast<std::size_t>(active)].active = true;
    return steps;
}

GuideCta guideCta(GuideStage stage, bool signedIn, int games, int need) {
    switch (stage) {
    case GuideStage::firstGame:
        return {QStringLiteral("先打一局体验局 →"),
                signedIn ? QStringLiteral("两三分钟看到揭晓") : QStringLiteral("两三分钟看到揭晓 · 不用登录"),
                QStringLiteral("home-first-game"), std::nullopt, QString()};
    case GuideStage::login:
        return {QStringLiteral("再打一局 →"), QStringLiteral("一段新的真实行情，走到头自动揭晓"), QStringLiteral("home-next-game"),
                QStringLiteral("微信登录，把记录留下来"), QStringLiteral("home-login")};
    case GuideStage::notEnough: break;
    }
    // At least one game is always asked for: need 5 with 3 played gives 2, while 7 played gives 1
    // instead of -2.
    const int left = std::clamp(need - games, 1, 999);
    return {QStringLiteral("再打一局 →"), QStringLiteral("还差 %1 局").arg(left), QStringLiteral("home-next-game"),
            QStringLiteral("换个品类"), QStringLiteral("home-secondary")};
}

double guideProgress(int games, int need) {
    // Tested before the division, so a need of zero reads as full.
    if (need <= 0) return 1;
    return std::clamp(static_cast<double>(games) / need, 0.0, 1.0);
}

QString guideProgressCount(int games, int need) { return QStringLiteral("已打 %1 / %2 局").arg(games).arg(need); }

QString guideProgressNote(int need) { return QStringLiteral("打完的局才算。画像要 %1 局才说得上「习惯」。").arg(need); }

const std::array<double, 20>& guideDemoCloses() {
    static const std::array<double, 20> closes{10.0, 9.8,  9.9,  9.6,  9.4,  9.7,  9.9,  10.3, 10.2, 10.6,
                                               10.9, 11.3, 11.1, 11.6, 12.0, 11.7, 11.4, 11.8, 12.3, 12.6};
    return closes;
}

// Rounding up shows a candle as soon as t leaves zero: 0.01 gives 1, 0.52 gives 11, and the clamp
// holds anything past 1 at 20.
int guideDemoCount(double t) { return std::clamp(static_cast<int>(std::ceil(20 * t)), 0, 20); }

// ---- status row ----

QString resumeTitle(const ActivePointer& p) { return QStringLiteral("有一局没打完 · ") + p.modeLabel; }

QString resumeProgress(const ActivePointer& p) { return QStringLiteral("第 %1 / %2 根").arg(p.cursor).arg(p.totalBars); }

RecentSummary recentSummary(const std::vector<SessionRecord>& recent, const std::optional<ActivePointer>& unfinished) {
    RecentSummary out;
    if (recent.empty()) return out;
    const int active = static_cast<int>(std::count_if(recent.begin(), recent.end(), [](const SessionRecord& r) { return r.isActive(); }));
    // The unfinished game may also be among the recent ones. It is then left out of the count, so
    // two active games with one of them listed read as one more.
    const bool listed = unfinished && std::any_of(recent.begin(), recent.end(), [&](const SessionRecord& r) {
                            return r.sessionId == unfinished->sessionId;
                        });
    if (active > (listed ? 1 : 0)) {
        out.headline = listed ? QStringLiteral("另有 %1 局没打完").arg(active - 1) : QStringLiteral("有 %1 局没打完").arg(active);
    } else {
        out.headline = QStringLiteral("打过 %1 局").arg(recent.size());
    }
    // The newest-listed finished game is preferred; without one the first entry stands in, which
    // exists because an empty list has already returned.
    const auto finished = std::find_if(recent.begin(), recent.end(), [](const SessionRecord& r) { return r.isFinished(); });
    const SessionRecord& game = finished != recent.end() ? *finished : recent.front();
    QStringList parts;
    if (game.displayName && !game.displayName->isEmpty()) parts << *game.displayName;
    if (const auto ret = game.returnPct()) parts << fmt::signedFixed(*ret, 2) + QStringLiteral("%");
    const QString summary = parts.isEmpty() ? game.modeLabel : game.modeLabel + QStringLiteral(" · ") + parts.join(QLatin1Char(' '));
    // The wording depends on whether any recent game is active, even when the headline left the
    // listed one out.
    out.detail = active == 0 ? QStringLiteral("最近：") + summary : QStringLiteral("点进去接着打，或回看已完成的 · ") + summary;
    return out;
}

// ---- daily question ----

DailyCardState dailyCardState(const DailyQuestion& q, bool signedIn) {
    // A rank alone is not enough: a guest, or a board with fewer than three players, falls through
    // to the choice by whether the question was played.
    if (signedIn && q.myRank && q.joined >= 3) return DailyCardState::ranked;
    return q.played ? DailyCardState::crowd : DailyCardState::start;
}

QString dailyCrowdLine(const DailyQuestion& q) {
    return q.joined > 0 ? QStringLiteral("今天已有 %1 人打了").arg(q.joined) : QStringLiteral("今天还没人上榜");
}

QString dailyRankLine(int rank, int joined) { return QStringLiteral("今日第 %1 / %2").arg(rank).arg(joined); }

std::optional<QString> dailyBoardRest(int joined) {
    // The first three places are not counted, so 5 joined gives 2 and 3 joined gives no line.
    if (joined <= 3) return std::nullopt;
    return QStringLiteral("榜上还有 %1 人").arg(joined - 3);
}

QString dailyExcessText(double excessPct) { return fmt::signedFixed(excessPct, 2) + QStringLiteral("pp"); }

QString dailyCtaLabel(DailyCardState state, const DailyQuestion& q) {
    if (state == DailyCardState::start) return QStringLiteral("开始今日一题 →");
    // Only crowd and ranked get here; a known session leads back to that game, otherwise the offer
    // is another try.
    return q.sessionId ? QStringLiteral("回到今天这一局 →") : QStringLiteral("再打一次 →");
}

}  // namespace vt
