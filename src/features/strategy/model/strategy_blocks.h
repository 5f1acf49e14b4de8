#pragma once
// The server's catalogue of entry blocks (indicator entries) and exit blocks (rule exits)
// a strategy is built from, each with named presets of parameters.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

struct BlockPreset {
    json::Json params = json::Json::object();  // number entries only, in the server's order
    QString label;
    QString text;

    static BlockPreset fromJson(const json::Obj& r);
    // The map holds exactly these parameters; numbers compare by value (20 equals 20.0).
    bool sameParams(const json::Json& map) const;
};

struct EntryBlock {
    QString id;
    QString name;
    QString why;
    std::vector<BlockPreset> presets;
    int defaultIndex = 0;

    static EntryBlock fromJson(const json::Obj& r);
    // {"kind": "indicator", "id", "params"}; params always present (empty without a preset).
    json::Json entryJson(int index) const;
};

struct ExitBlock {
    QString rule;
    QString name;
    QString why;
    std::vector<BlockPreset> presets;
    int defaultIndex = 0;

    static ExitBlock fromJson(const json::Obj& r);
    bool isHold() const { return rule == QLatin1String("hold"); }
    // {"kind": "rule", "rule", "params"}; params only when the preset has any.
    json::Json exitJson(int index) const;
};

struct StrategyBlocks {
    std::vector<ExitBlock> exits;
    std::vector<EntryBlock> entries;

    static StrategyBlocks fromJson(const json::Obj& r);

    const ExitBlock* block(const QString& rule) const;
    const EntryBlock* entryBlock(const QString& id) const;
    // The block and preset a spec's exit object uses; none for the hold exit, a pattern
    // exit, an unknown block or params of no preset. Params of the wrong type fail.
    std::optional<std::pair<const ExitBlock*, int>> find(const std::optional<json::Json>& exit) const;
    std::optional<std::pair<const EntryBlock*, int>> findEntry(const std::optional<json::Json>& entry) const;
};

}  // namespace vt
