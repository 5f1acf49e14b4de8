#pragma once
// The question pool of each training mode, and the count label shared by the mode,
// pattern and week cards.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

struct ModePool {
    std::optional<int> candidates;
    QString unit;
    std::optional<QString> firstDate;
    std::optional<QString> lastDate;
    std::optional<QString> updatedAt;

    // Strict: a string where a number belongs, or the reverse, fails.
    static ModePool fromJson(const json::Obj& r);

    // "—" without candidates, else patternPoolLabel(candidates, unit).
    QString countLabel() const;
    // "覆盖 first ~ last" and "更新 updated", joined with " · "; none when neither shows.
    std::optional<QString> coverage() const;

    bool operator==(const ModePool&) const = default;
};

// Mode id to pool, in the server's key order.
struct ModePools {
    std::vector<std::pair<QString, ModePool>> entries;

    const ModePool* find(const QString& mode) const;
    bool empty() const { return entries.empty(); }

    // The data of the pool-facts reply: its "pools" map. Entries whose value is not an
    // object are skipped; a wrongly typed key inside one fails the whole read.
    static ModePools fromFacts(const json::Json& data);

    bool operator==(const ModePools&) const = default;
};

// 1234 -> "1234"; 12345 -> "1.2 万".
QString poolCountText(int count);
// The count text, then " 个" + unit when there is a unit ("1234 个U", "2.3 万个U").
QString patternPoolLabel(int count, const QString& unit);

}  // namespace vt
