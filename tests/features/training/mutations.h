#pragma once
// Random damage to a reply document, for tests that feed readers mutated replies.

#include "core/json/reader.h"

#include <iterator>
#include <random>
#include <vector>

namespace vt::test {

inline const json::Json kReplacements[] = {
    nullptr, true, false, 0, -1, 7, 1.5, -2.75, 1e300, -1e300, 9223372036854775807LL, 18446744073709551615ULL,
    "", "x", "2024-01-01T00:00:00Z", json::Json::array(), json::Json::object(),
    json::Json::parse(R"([1, "a", null, {}])"), json::Json::parse(R"({"a": 1, "b": [true]})"),
};

// Every value in the tree, parents before children.
inline void collect(json::Json& j, std::vector<json::Json*>& out) {
    out.push_back(&j);
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) collect(v, out);
    } else if (j.is_array()) {
        for (auto& v : j) collect(v, out);
    }
}

// Drops a key, appends a copy of some value to a list, or replaces a value.
inline void mutate(json::Json& doc, std::mt19937& rng) {
    std::vector<json::Json*> nodes;
    collect(doc, nodes);
    json::Json* target = nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(rng)];
    const int how = std::uniform_int_distribution<int>(0, 9)(rng);
    if (how == 0 && target->is_object() && !target->empty()) {
        auto it = target->begin();
        std::advance(it, std::uniform_int_distribution<long>(0, static_cast<long>(target->size()) - 1)(rng));
        target->erase(it.key());
    } else if (how == 1 && target->is_array() && !target->empty()) {
        json::Json copy = *nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(rng)];
        target->push_back(std::move(copy));
    } else {
        const std::size_t n = std::size(kReplacements);
        *target = kReplacements[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)];
    }
}

}  // namespace vt::test
