/*
 * Supplies the lines of the first-game guide and keeps one stored flag that records whether it was
 * seen, with store failures ending as "seen" or as a log entry.
 */
#include "features/training/state/how_to_play.h"

#include "core/error_text.h"
#include "core/storage/prefs.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcHowToPlay, "vt.training.howtoplay")

const QString kSeenKey = QStringLiteral("vt.how_to_play_seen");

}  // namespace

std::vector<std::pair<QString, QString>> howToPlayLines(int barsToPlay) {
    return {
        {QStringLiteral("这是什么"), QStringLiteral("真实历史行情，隐去了名字和日期。")},
        {QStringLiteral("怎么走"), QStringLiteral("点「观望 →」往前走一根，看好就买入。")},
        {QStringLiteral("怎么算赢"), QStringLiteral("走完 %1 根自动揭晓，看你跑没跑赢「一直拿着」。").arg(barsToPlay)},
    };
}

bool howToPlaySeen(const Prefs* prefs) {
    if (!prefs) return true;
    try {
        // Absence is tested apart, because an empty result from getBool below has to mean a key
        // that is present but holds no readable bool.
        if (!prefs->containsKey(kSeenKey)) return false;
        return prefs->getBool(kSeenKey).value_or(true);
    } catch (...) {
        return true;
    }
}

QCoro::Task<> markHowToPlaySeen(std::shared_ptr<Prefs> prefs) {
    if (!prefs) co_return;
    try {
        co_await prefs->setBool(kSeenKey, true);
    } catch (...) {
        qCWarning(lcHowToPlay).noquote() << "could not store that the strip was seen:" << errorText(std::current_exception());
    }
}

}  // namespace vt
