/*
 * Builds the lists of overlays and sub-charts a game can offer, and works out summaries and counts
 * by matching the chosen values against them. The catalog's order rules the texts, while the
 * chosen list keeps the order of toggling. Nothing is stored here: toggledIn returns a new list,
 * which the caller must keep for the change to last.
 */
#include "features/training/ui/indicator_catalog.h"

#include <algorithm>

namespace vt {

std::vector<CatalogEntry<VtOverlay>> overlayCatalog(bool hasBenchmark) {
    std::vector<CatalogEntry<VtOverlay>> out{{QStringLiteral("MA"), VtOverlay::ma},
                                             {QStringLiteral("EMA"), VtOverlay::ema},
                                             {QStringLiteral("BOLL"), VtOverlay::boll},
                                             {QStringLiteral("SAR"), VtOverlay::sar}};
    if (hasBenchmark) out.push_back({QStringLiteral("大盘"), VtOverlay::benchmark});
    return out;
}

std::vector<CatalogEntry<VtSubIndicator>> subCatalog(const std::optional<QString>& extraLabel) {
    std::vector<CatalogEntry<VtSubIndicator>> out{{QStringLiteral("MACD"), VtSubIndicator::macd},
                                                  {QStringLiteral("KDJ"), VtSubIndicator::kdj},
                                                  {QStringLiteral("RSI"), VtSubIndicator::rsi}};
    // The extra metric belongs between RSI and WR; adding it last would change the order that
    // catalogSummary follows.
    if (extraLabel) out.push_back({*extraLabel, VtSubIndicator::extra});
    out.push_back({QStringLiteral("WR"), VtSubIndicator::wr});
    out.push_back({QStringLiteral("CCI"), VtSubIndicator::cci});
    out.push_back({QStringLiteral("BIAS"), VtSubIndicator::bias});
    out.push_back({QStringLiteral("ATR"), VtSubIndicator::atr});
    return out;
}

template <class E>
QString catalogSummary(const std::vector<CatalogEntry<E>>& catalog, const std::vector<E>& chosen) {
    QStringList labels;
    // Walks the catalog, not the choice, so a chosen value the game does not offer is left out.
    // SAR, MA and a benchmark that is not offered give "MA +1".
    for (const auto& e : catalog)
        if (std::find(chosen.begin(), chosen.end(), e.value) != chosen.end()) labels << e.label;
    if (labels.isEmpty()) return QStringLiteral("无");
    if (labels.size() == 1) return labels.front();
    return labels.front() + QStringLiteral(" +") + QString::number(labels.size() - 1);
}

template <class E>
std::vector<E> toggledIn(const std::vector<E>& set, E value) {
    std::vector<E> out = set;
    // Only the first match goes, which is enough while the set holds no duplicates. Toggling MA
    // off and on again in MA, EMA leaves EMA, MA.
    const auto it = std::find(out.begin(), out.end(), value);
    if (it != out.end()) {
        out.erase(it);
    } else {
        out.push_back(value);
    }
    return out;
}

// The template bodies live in this file, so another enum type needs its own instantiation here, or
// callers elsewhere fail to link.
template QString catalogSummary(const std::vector<CatalogEntry<VtOverlay>>&, const std::vector<VtOverlay>&);
template QString catalogSummary(const std::vector<CatalogEntry<VtSubIndicator>>&, const std::vector<VtSubIndicator>&);
template std::vector<VtOverlay> toggledIn(const std::vector<VtOverlay>&, VtOverlay);
template std::vector<VtSubIndicator> toggledIn(const std::vector<VtSubIndicator>&, VtSubIndicator);

int chosenSubCount(const std::vector<CatalogEntry<VtSubIndicator>>& catalog, const std::vector<VtSubIndicator>& subs) {
    // Counting catalog entries rather than subs counts a repeated value once.
    return static_cast<int>(std::count_if(catalog.begin(), catalog.end(), [&](const auto& e) {
        return std::find(subs.begin(), subs.end(), e.value) != subs.end();
    }));
}

QString subTruncationNote(int chosenSubs, int hiddenSubCount, bool volumeHidden) {
    QStringList parts;
    // hiddenSubCount is a part of chosenSubs: 4 chosen with 1 hidden reads as 3 drawn.
    if (hiddenSubCount >= 1)
        parts << QStringLiteral("副图选了 %1 格，图不够高只画出 %2 格").arg(chosenSubs).arg(chosenSubs - hiddenSubCount);
    if (volumeHidden) parts << QStringLiteral("量图让了位");
    if (parts.isEmpty()) return {};
    // When only the volume pane gave way, no sub-chart has been mentioned yet, so the advice names
    // 副图 itself.
    return parts.join(QStringLiteral("，")) + QStringLiteral(" —— ") +
           (hiddenSubCount >= 1 ? QStringLiteral("关掉几个") : QStringLiteral("关掉几个副图")) +
           QStringLiteral("，或把窗口拉高");
}

}  // namespace vt
