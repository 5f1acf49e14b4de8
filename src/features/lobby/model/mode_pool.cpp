/*
 * Reads the pool of each mode from the server's facts and words its size and date coverage. Absent
 * data is tolerated at the outer level, where it yields an empty set, while the fields inside a
 * pool are read strictly. The count wording at the end is shared, so a change there also reaches
 * cards outside this model.
 */
#include "features/lobby/model/mode_pool.h"

#include "core/format/number_text.h"

namespace vt {

namespace {

// A date cut to its day; an empty text counts as absent.
std::optional<QString> day(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return std::nullopt;
    // Ten characters hold an ISO day: "2024-03-05T08:00:00" becomes "2024-03-05".
    return text->left(10);
}

}  // namespace

ModePool ModePool::fromJson(const json::Obj& r) {
    ModePool p;
    p.candidates = r.maybe<int>("candidates");
    r.dropped<double>("total");
    // Trimming makes a unit of blanks empty, which patternPoolLabel treats as no unit.
    p.unit = r.opt<QString>("unit", {}).trimmed();
    p.firstDate = r.maybe<QString>("first_date");
    p.lastDate = r.maybe<QString>("last_date");
    p.updatedAt = r.maybe<QString>("updated_at");
    return p;
}

QString ModePool::countLabel() const {
    if (!candidates) return fmt::dash();
    return patternPoolLabel(*candidates, unit);
}

std::optional<QString> ModePool::coverage() const {
    QStringList parts;
    const auto first = day(firstDate);
    const auto last = day(lastDate);
    // The range needs both ends; with only one known it is left out, and the update day can still
    // show.
    if (first && last) parts << QStringLiteral("覆盖 ") + *first + QStringLiteral(" ~ ") + *last;
    if (const auto updated = day(updatedAt)) parts << QStringLiteral("更新 ") + *updated;
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

// The pointer leads into entries, so it holds only while that vector is unchanged.
const ModePool* ModePools::find(const QString& mode) const {
    for (const auto& [id, pool] : entries)
        if (id == mode) return &pool;
    return nullptr;
}

ModePools ModePools::fromFacts(const json::Json& data) {
    ModePools out;
    if (!data.is_object()) return out;
    const auto pools = data.find("pools");
    if (pools == data.end() || !pools->is_object()) return out;
    for (auto it = pools->begin(); it != pools->end(); ++it) {
        if (!it.value().is_object()) continue;
        // The path passed along places a read failure under its own pool's key.
        out.entries.emplace_back(QString::fromStdString(it.key()),
                                 ModePool::fromJson(json::Obj(it.value(), "pools." + it.key())));
    }
    return out;
}

QString poolCountText(int count) {
    // 9999 stays in full, and 10000 is the first count to switch, giving "1.0 万".
    if (count < 10000) return QString::number(count);
    return fmt::fixed(count / 10000.0, 1) + QStringLiteral(" 万");
}

QString patternPoolLabel(int count, const QString& unit) {
    const QString number = poolCountText(count);
    if (unit.isEmpty()) return number;
    // The "万" form already has a space before its last character, so only plain digits need one
    // before "个".
    const QString gap = number.endsWith(QStringLiteral("万")) ? QString() : QStringLiteral(" ");
    return number + gap + QStringLiteral("个") + unit;
}

}  // namespace vt
