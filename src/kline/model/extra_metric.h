#pragma once
// The game's optional third per-bar metric (open interest in futures games, for example).

#include <QString>

namespace vt {

namespace json {
class Obj;
}

struct VtExtraMetric {
    QString key;
    QString label;
    QString unit;
    int precision = 2;

    // Summed when bars merge into a group; open interest instead keeps the last value.
    bool additive() const { return key != QLatin1String("oi"); }

    // Strict: a value of the wrong kind fails with FormatError; missing keys take defaults.
    static VtExtraMetric fromJson(const json::Obj& json);

    bool operator==(const VtExtraMetric&) const = default;
};

}  // namespace vt
