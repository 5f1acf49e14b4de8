#pragma once
// The run manifest card as data: its summary lines and its labelled sections, every
// value already worded, so the card only lays them out.

#include "features/backtest/model/run_manifest.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt::manifest_text {

// A value that is none or blank shows "未知".
QString orUnknown(const std::optional<QString>& text);
QString direction(const json::Json& value);
QString range(const std::optional<QString>& a, const std::optional<QString>& b);
QString count(const std::optional<int>& value);
QString count(const json::Json& value);
// Trailing zeros after a decimal point go, then a trailing point.
QString trimZeros(const QString& text);
QString pct(std::optional<double> fraction);
QString times(double value);
QString money(std::optional<double> amount);
// An ISO-8601 instant as "{date} {hh:mm} UTC"; a time without an offset is UTC.
QString utc(const std::optional<QString>& text);
QString exitLine(const json::Json& exit);
int unknownStrategyKeys(const json::Json& strategy);
QString sides(const std::optional<RunManifestStampTax>& tax);
QString stampRates(const std::optional<RunManifestStampTax>& tax);
// The entry pattern's name, else its id; none without a reference.
std::optional<QString> entryName(const RunManifest& m);

struct Kv {
    QString label;
    QString value;
    std::optional<QString> sub;
    QString valueKey;
};

struct CodeList {
    QString label;
    std::optional<std::vector<QString>> codes;
};

struct Section {
    QString title;
    QString key;
    std::vector<Kv> rows;
    std::vector<CodeList> codeLists;  // after the rows
    std::vector<Kv> after;            // after the code lists
    std::optional<QString> note;      // the data note
};

struct Summary {
    QString head;
    QString range;
    QString counts;
    QString disclaimer;
};

Summary summary(const RunManifest& m, const std::optional<QString>& market);
std::vector<Section> sections(const RunManifest& m, const std::optional<QString>& market);
// The message of a manifest in another format version.
QString unsupportedMessage(const std::optional<int>& version);

}  // namespace vt::manifest_text
