/*
 * Decides which lesson keys are well formed and converts loosely typed JSON values without failing
 * on an unexpected type.
 */
#include "features/learn/model/learn_reading.h"

#include "features/learn/model/learn_key.h"

#include <cmath>
#include <limits>

namespace vt {

bool isLearnLessonKey(const QString& key) {
    if (key.isEmpty() || key.size() > 32) return false;
    // Upper case, underscores and slashes are refused, so an accepted key can go into a path as it
    // stands.
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')) return false;
    }
    return true;
}

namespace learnread {

int intPart(const json::Json& number) {
    using L = std::numeric_limits<int>;
    // is_number_integer is also true for unsigned values, so this test comes first; a value beyond
    // int64 would otherwise be misread as signed.
    if (number.is_number_unsigned()) {
        const auto u = number.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(L::max()) ? L::max() : static_cast<int>(u);
    }
    if (number.is_number_integer()) {
        const auto v = number.get<std::int64_t>();
        return v > L::max() ? L::max() : v < L::min() ? L::min() : static_cast<int>(v);
    }
    const double t = std::trunc(number.get<double>());
    // The negated comparison also catches NaN, which gives int's minimum. Casting NaN or an
    // out-of-range double to int is undefined behaviour.
    if (!(t > L::min())) return L::min();
    if (!(t < L::max())) return L::max();
    return static_cast<int>(t);
}

std::optional<int> looseCount(const json::Obj& r, std::string_view key) {
    const auto v = r.tolerant(key);
    if (!v || !v->isNumber()) return std::nullopt;
    return intPart(v->raw());
}

std::optional<double> finite(const json::Json& j) {
    if (!j.is_number()) return std::nullopt;
    const double d = j.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

QString cellText(const json::Json& j) {
    if (j.is_null()) return {};
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
    return QString::fromStdString(j.dump());
}

}  // namespace learnread
}  // namespace vt
