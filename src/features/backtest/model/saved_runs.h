#pragma once
// Saved back-test reports: a list row, one stored report and a page of rows, read by a
// strict parser that refuses a whole reply for one bad field and says which.

#include "core/errors.h"
#include "core/json/reader.h"
#include "features/backtest/model/backtest_report.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

// "^[0-9a-f]{32}$": a back-test job id.
bool isLowerHex32(const QString& s);
// "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$": a saved report id.
bool isCanonicalUuid(const QString& s);

// A reply that breaks a rule. A reply of the wrong shape is never retried like a
// server failure, so this is a format error.
class SavedRunParseException : public FormatError {
public:
    SavedRunParseException(QString message, QString field);
    const QString& message() const { return message_; }
    const QString& field() const { return field_; }

private:
    QString message_;
    QString field_;
};

struct SavedBacktestRunSummary {
    QString id;
    QString savedAtUtc;  // as received
    std::optional<QString> entryPattern;
    std::optional<QString> entryName;
    std::optional<QString> market;
    std::optional<int> tradeCount;
    std::optional<QString> requestedStart;
    std::optional<QString> requestedEnd;

    static SavedBacktestRunSummary fromJson(const json::Json& j);
    bool operator==(const SavedBacktestRunSummary&) const = default;
};

struct SavedBacktestRunDetail {
    SavedBacktestRunSummary summary;
    std::shared_ptr<const json::Json> report;  // the stored report, never changed

    // The report read afresh on every call; fails as the report reader does.
    BacktestReport toReport() const;

    static SavedBacktestRunDetail fromJson(const json::Json& j);
};

struct SavedBacktestRunPage {
    std::vector<SavedBacktestRunSummary> items;
    bool hasMore = false;

    static SavedBacktestRunPage fromJson(const json::Json& j);
};

// "2024-05-01T08:30:00Z" -> "2024-05-01 08:30 UTC". A time with an offset is turned into
// UTC first, so the label tells the truth.
QString savedAtLabel(const QString& iso);

}  // namespace vt
