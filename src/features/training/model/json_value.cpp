/*
 * Compares and hashes raw JSON by content, so models that hold server objects can be compared and
 * used as hash keys. Both walks recurse through objects and lists and must agree: whatever
 * jsonDeepEqual calls equal has to get the same jsonHash. A change to one therefore needs the
 * matching change in the other.
 */
#include "features/training/model/json_value.h"

#include "features/training/model/read_helpers.h"

#include <functional>
#include <string>

namespace vt {

namespace {

std::size_t mix(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

// Copies the value, so the model does not depend on the lifetime of the parsed reply.
RawObject makeRawObject(const json::Json& j) { return std::make_shared<const json::Json>(j); }

bool jsonDeepEqual(const json::Json& a, const json::Json& b) {
    if (a.is_number() && b.is_number()) return a == b;  // nlohmann compares across number kinds
    // Comes after the number test because 1 and 1.0 have different JSON types yet count as equal.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            // Looking up a's keys in b is enough: keys are unique and the sizes already match.
            const auto other = b.find(it.key());
            if (other == b.end() || !jsonDeepEqual(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!jsonDeepEqual(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

bool rawEqual(const RawObject& a, const RawObject& b) {
    if (!a || !b) return !a && !b;
    return a == b || jsonDeepEqual(*a, *b);
}

std::size_t jsonHash(const json::Json& j, std::size_t seed) {
    if (j.is_number()) {
        // Integers go through double so that 1 and 1.0 hash alike. Large integers may collide,
        // which equality then sorts out.
        double d = j.get<double>();
        if (d == 0) d = 0;  // -0.0 and 0.0 are equal
        return mix(mix(seed, 3), std::hash<double>{}(d));
    }
    if (j.is_object()) {
        // Order-free: a sum of per-entry hashes.
        std::size_t sum = 0;
        for (auto it = j.begin(); it != j.end(); ++it)
            sum += jsonHash(it.value(), std::hash<std::string>{}(it.key()));
        return mix(mix(seed, 5), sum);
    }
    if (j.is_array()) {
        // Each element's hash seeds the next, so order counts here, unlike in objects.
        std::size_t h = mix(seed, 4);
        for (const auto& e : j) h = jsonHash(e, h);
        return h;
    }
    if (j.is_string()) return mix(mix(seed, 2), std::hash<std::string>{}(j.get_ref<const std::string&>()));
    if (j.is_boolean()) return mix(mix(seed, 1), j.get<bool>() ? 1 : 0);
    return mix(seed, 0);
}

// The 7 keeps a missing object apart from a JSON null, which mixes in 0.
std::size_t rawHash(const RawObject& o, std::size_t seed) { return o ? jsonHash(*o, seed) : mix(seed, 7); }

namespace readers {

QString plainText(const json::Json& j) {
    if (j.is_null()) return {};
    if (j.is_string()) return QString::fromStdString(j.get_ref<const std::string&>());
    return QString::fromStdString(j.dump());
}

}  // namespace readers

}  // namespace vt
