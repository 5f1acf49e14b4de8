#pragma once
// The machine-readable rules of a strategy: mode, side, entry, exit, risk, era.
// Read from the server and written back unchanged when a strategy is saved.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

// The numeric parameters of an entry or exit block, in the order the server sent them.
using StrategyParams = std::vector<std::pair<QString, double>>;

std::optional<double> paramOf(const StrategyParams& params, const QString& name);
// As an integer, truncated toward zero; a value outside int counts as missing.
std::optional<int> intParamOf(const StrategyParams& params, const QString& name);

// The editor's choices for StrategySpec::withForm.
struct StrategyForm {
    std::optional<json::Json> entryBlock;  // an indicator entry object
    std::optional<QString> entryPattern;
    std::optional<json::Json> exitBlock;  // a rule exit object
    std::optional<int> holdBars;
    std::optional<QString> mode;
    QString side = QStringLiteral("long");
    std::optional<double> stopPct;
    std::optional<double> takePct;
    std::optional<int> yearFrom;
};

struct StrategySpec {
    std::optional<QString> mode;
    QString side = QStringLiteral("long");
    std::optional<QString> entryId;
    int holdBars = 10;
    std::optional<QString> exitRule;  // none for the plain hold exit
    std::optional<double> stopPct;
    std::optional<double> takePct;
    std::optional<int> yearFrom;
    std::optional<int> yearTo;
    StrategyParams entryParams;
    StrategyParams exitParams;
    std::optional<json::Json> entry;  // copy of the entry object; none for a plain pattern entry
    std::optional<json::Json> exit;   // copy of the exit object; none for the hold exit
    std::optional<int> maxHoldBars;
    std::optional<int> maxOpens;

    static StrategySpec fromJson(const json::Obj& r);
    json::Json toJson() const;
    StrategySpec withForm(const StrategyForm& form) const;
};

}  // namespace vt
