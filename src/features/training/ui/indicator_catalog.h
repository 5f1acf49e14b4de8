#pragma once
// Which overlays and sub-charts a game offers, in pane order and under their chip
// labels, and the texts of the indicator bar built from them.

#include "kline/model/vt_period.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

template <class E>
struct CatalogEntry {
    QString label;
    E value;
    bool operator==(const CatalogEntry&) const = default;
};

std::vector<CatalogEntry<VtOverlay>> overlayCatalog(bool hasBenchmark);
// The extra metric's chip (under its own label) only when the game has one.
std::vector<CatalogEntry<VtSubIndicator>> subCatalog(const std::optional<QString>& extraLabel);

// The labels of the chosen entries the catalog offers, in catalog order: "无", one
// label, or the first label with " +" and the count of the others.
template <class E>
QString catalogSummary(const std::vector<CatalogEntry<E>>& catalog, const std::vector<E>& chosen);

// A copy without the value when it is in, else with it added at the end.
template <class E>
std::vector<E> toggledIn(const std::vector<E>& set, E value);

// The note under the bar when chosen sub-charts or the volume pane did not fit;
// empty when everything fits.
QString subTruncationNote(int chosenSubs, int hiddenSubCount, bool volumeHidden);

// Chosen sub-charts the catalog offers.
int chosenSubCount(const std::vector<CatalogEntry<VtSubIndicator>>& catalog, const std::vector<VtSubIndicator>& subs);

}  // namespace vt
