/*
 * Joins a fixed table of looks with the mode data, pool and profile to give each mode card its
 * texts, order and game count. Readiness is checked first in most texts: a closed mode shows its
 * reason and never its pool. A mode id missing from the table still gets a card, just without
 * accent or blurb.
 */
#include "features/lobby/model/mode_catalog.h"

#include "core/format/number_text.h"
#include "features/profile/model/train_profile.h"

#include <algorithm>
#include <array>

namespace vt {

namespace {

struct ModeLook {
    const char* id;
    std::uint32_t accent;
    const char* blurb;
};

// The ids are compared as Latin-1 and must stay ASCII, while the blurbs are decoded as UTF-8. The
// array size has to change with the number of rows.
constexpr std::array<ModeLook, 9> kModes{{
    {"blind_a", 0x4A7DFF, "隐去名称与日期，纯看量价"},
    {"limit_up", 0xE8A33D, "开局最后一根就是涨停板"},
    {"index", 0xE0518C, "宽基择时，不选股"},
    {"etf", 0x2BB98A, "行业与宽基轮动"},
    {"cb", 0x9B6BE8, "债底保护下的博弈"},
    {"futures", 0x3FB6D8, "商品与股指，练方向也练止损"},
    {"hk", 0xE87A4A, "港股通标的"},
    {"us", 0x6C8CD5, "美股大盘股，不设涨跌停"},
    {"minute", 0x7BC96F, "日内节奏，一局四个交易日"},
}};

const ModeLook* lookOf(const QString& mode) {
    for (const ModeLook& m : kModes)
        if (mode == QLatin1String(m.id)) return &m;
    return nullptr;
}

}  // namespace

std::optional<std::uint32_t> modeAccent(const QString& mode) {
    if (const ModeLook* m = lookOf(mode)) return m->accent;
    return std::nullopt;
}

std::optional<QString> modeBlurb(const QString& mode) {
    if (const ModeLook* m = lookOf(mode)) return QString::fromUtf8(m->blurb);
    return std::nullopt;
}

QStringList modeRules(const TrainMode& mode) {
    QStringList rules;
    if (mode.allowShort) rules << QStringLiteral("可做空");
    if (!mode.tPlusOne) rules << QStringLiteral("T+0");
    // A leverage of 1 is ordinary trading and adds no rule; 5 gives "5× 杠杆".
    if (mode.maxLeverage > 1) rules << fmt::fixed(mode.maxLeverage, 0) + QStringLiteral("× 杠杆");
    return rules;
}

std::vector<TrainMode> modesInCardOrder(const std::vector<TrainMode>& modes) {
    std::vector<TrainMode> out = modes;
    // Two modes of equal readiness compare false both ways, which the sort requires and which
    // leaves them in their incoming order.
    std::stable_sort(out.begin(), out.end(), [](const TrainMode& a, const TrainMode& b) { return a.ready && !b.ready; });
    return out;
}

QString modeCardBlurb(const TrainMode& mode) {
    if (!mode.ready) return mode.reason;
    return modeBlurb(mode.mode).value_or(QString());
}

QString modePoolLine(const TrainMode& mode, const ModePool* pool) {
    if (!mode.ready) return QStringLiteral("暂未开放");
    // A given pool wins over mode.poolSize even when it has no candidates, and then the line is a
    // dash.
    if (pool) return pool->countLabel();
    const QString size = mode.poolSize ? poolCountText(*mode.poolSize) : fmt::dash();
    return size + QStringLiteral(" 可出题");
}

std::optional<QString> modeCoverageLine(const TrainMode& mode, const ModePool* pool) {
    if (!mode.ready || !pool) return std::nullopt;
    return pool->coverage();
}

QString modeCardLabel(const TrainMode& mode, bool enabled) {
    if (!enabled) return mode.label + QStringLiteral("，暂未开放：") + mode.reason;
    QStringList parts{mode.label, modeCardBlurb(mode)};
    parts << modeRules(mode);
    // A ready mode without a blurb would otherwise leave an empty part and two commas in a row.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("，"));
}

ModeGames modeGamesOf(const std::optional<TrainProfile>& profile) {
    ModeGames out;
    if (!profile) return out;
    for (const ModeStat& row : profile->byMode) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == row.mode; });
        // A repeated mode overwrites the count but keeps its first position: rows a=3, b=1, a=5
        // give a=5, b=1.
        if (it != out.end())
            it->second = row.games;
        else
            out.emplace_back(row.mode, row.games);
    }
    return out;
}

// None means the profile has no row for the mode, which differs from a row with 0 games.
std::optional<int> modeGamesFor(const ModeGames& games, const QString& mode) {
    for (const auto& [id, n] : games)
        if (id == mode) return n;
    return std::nullopt;
}

}  // namespace vt
