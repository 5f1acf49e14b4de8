#pragma once
// The back-test request form without widgets: where its choices start, the picks made
// as the catalogues arrive, what blocks the run button and the request it sends.

#include "core/json/reader.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_mode.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

struct BacktestFormState {
    std::optional<QString> mode;
    QString direction = QStringLiteral("long");
    std::optional<QString> entryPattern;
    std::optional<QString> exitPattern;
    int hold = 10;
    std::optional<double> stopLossPct;
    std::optional<double> takeProfitPct;
    int universe = 400;
    int slotCount = 5;
    std::optional<int> yearFrom;

    // The previous request, when the page has one; wrong types count as absent.
    static BacktestFormState fromLast(const std::optional<json::Json>& last);

    static std::vector<TrainPattern> entries(const std::vector<TrainPattern>& patterns);
    static std::vector<TrainPattern> exits(const std::vector<TrainPattern>& patterns);
    static std::vector<TrainMode> backtestable(const std::vector<TrainMode>& modes);
    // Modes that cannot be back-tested and say why.
    static std::vector<TrainMode> blocked(const std::vector<TrainMode>& modes);
    static QString whyNoBacktest(const TrainMode& mode);
    std::optional<TrainMode> current(const std::vector<TrainMode>& modes) const;

    // Run before every showing: fills what is still unset, and drops a choice the
    // reloaded catalogues no longer offer, so nothing hidden is ever sent.
    void settle(const std::vector<TrainPattern>& patterns, const std::vector<TrainMode>& modes,
                const std::optional<json::Json>& last, const std::optional<QString>& initialPattern);

    // None when the run button may be pressed.
    std::optional<QString> whyBlocked(bool modesLoading) const;
    json::Json request() const;

    bool operator==(const BacktestFormState&) const = default;
};

}  // namespace vt
