/*
 * Builds the strings and /training locations of the review page from one game's view, with no
 * widget and no stored state. The title and the suggested next game each pick the first case that
 * fits from an ordered chain, so the order of the tests decides what a game with several traits is
 * called and offered. A suggestion takes two steps: reviewNextStep gathers the choices as JSON,
 * then reviewNextLocation marks them as a new game and encodes them.
 */
#include "features/training/ui/review_page_texts.h"

#include "app/router/locations.h"
#include "core/net/api_path.h"
#include "features/training/model/session_view.h"

#include <algorithm>

namespace vt {

namespace {

bool set(const std::optional<QString>& s) { return s && !s->isEmpty(); }

// Earlier tests win: a replay of a custom game reads "重打", not "指定". A pattern without a name
// falls back to "形态".
QString reviewKind(const SessionView& g) {
    if (g.replayOf) return QStringLiteral("重打");
    if (g.pattern) return g.patternName.value_or(QStringLiteral("形态"));
    if (g.goal) return QStringLiteral("带着任务");
    if (g.custom) return QStringLiteral("指定");
    return QStringLiteral("随机");
}

QString trainingLocation(const VtQuery& query) { return QStringLiteral("/training?") + query.encode(); }

}  // namespace

QString reviewPageTitle(const SessionView* game) {
    if (!game) return QStringLiteral("复盘");
    return game->modeLabel + QStringLiteral(" · ") + reviewKind(*game);
}

// A negative time is shown as 0:00, and minutes never roll over into hours: 3661 seconds give
// "61:01".
QString reviewElapsedText(int seconds) {
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString reviewInfoText(const SessionView& game) {
    return QStringLiteral("%1 根 · ").arg(game.cursor) + reviewElapsedText(game.elapsedSec);
}

ReviewDeadTexts reviewDeadTexts(ReviewDeadReason reason) {
    if (reason == ReviewDeadReason::notFound) {
        return {QStringLiteral("404 · 这一局不在了"), QStringLiteral("服务端里找不到这个局号。"),
                QStringLiteral("链接过期、这一局已被清理，或者它是在别的账号下打的。")};
    }
    return {QStringLiteral("404 · 链接里没有对局号"), QStringLiteral("这个地址里没有指明是哪一局。"),
            QStringLiteral("旧链接失效或参数拼错了。局还在你的记录里。")};
}

// One trait at most narrows the next game, tried as pattern, then goal, then strategy; an empty id
// counts as absent. The mode always goes into the query.
ReviewNextStep reviewNextStep(const SessionView& g) {
    ReviewNextStep s;
    s.query["mode"] = g.mode.toStdString();
    if (set(g.pattern)) {
        s.query["pattern"] = g.pattern->toStdString();
        s.hint = QStringLiteral("同一类形态，换一段别的行情 —— 双盲局不会是同一段走势");
        s.label = QStringLiteral("再练一局同样的形态");
    } else if (set(g.goal)) {
        s.query["goal"] = g.goal->toStdString();
        s.hint = QStringLiteral("还是「") + g.goalTitle.value_or(*g.goal) + QStringLiteral("」这个任务，换一段行情再练");
        s.label = QStringLiteral("带同一个任务再来一局");
    } else if (g.strategy && !g.strategy->id.isEmpty()) {
        s.query["strategy"] = g.strategy->id.toStdString();
        s.hint = QStringLiteral("还是「") + g.strategy->name + QStringLiteral("」这条战法，换一段行情再练");
        s.label = QStringLiteral("按同一个战法再练一局");
    } else {
        s.hint = QStringLiteral("还是") + g.modeLabel + QStringLiteral("，换一段行情再练");
        s.label = QStringLiteral("同品类再来一局");
        // Set in this branch alone, so it tells callers that nothing but the mode was carried
        // over.
        s.sameMode = true;
    }
    return s;
}

QString reviewNextLocation(const ReviewNextStep& step) {
    // Works on a copy, so the caller's step stays equal to what reviewNextStep returned.
    nlohmann::ordered_json query = step.query;
    query["new"] = true;
    return trainingLocation(trainingQuery(query));
}

QString reviewNewGameLocation(const QString& mode) {
    return trainingLocation(VtQuery{{QStringLiteral("mode"), mode}, {QStringLiteral("new"), QStringLiteral("1")}});
}

std::optional<QString> reviewReplayLocation(const QString& sessionId) {
    if (!isValidPathId(sessionId)) return std::nullopt;
    return trainingLocation(VtQuery{{QStringLiteral("session"), sessionId}});
}

}  // namespace vt
