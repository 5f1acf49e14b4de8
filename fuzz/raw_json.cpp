// Server objects kept as sent: equality ignores key order and number kinds, and the hash
// agrees with it.

#include "features/training/model/json_value.h"
#include "harness.h"

using namespace vt;
using json::Json;

namespace {

// The same value with every object's keys in reverse order.
Json reversed(const Json& j) {
    if (j.is_object()) {
        Json out = Json::object();
        for (auto it = j.rbegin(); it != j.rend(); ++it) out[it.key()] = reversed(it.value());
        return out;
    }
    if (j.is_array()) {
        Json out = Json::array();
        for (const auto& e : j) out.push_back(reversed(e));
        return out;
    }
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json doc;
    try {
        doc = json::parse(fuzz::bytesOf(data, size));
    } catch (const FormatError&) {
        return 0;
    }
    const Json other = reversed(doc);
    fuzz::require(jsonDeepEqual(doc, doc), "a value differs from itself");
    fuzz::require(jsonDeepEqual(doc, other) && jsonDeepEqual(other, doc), "key order changes equality");
    fuzz::require(jsonHash(doc) == jsonHash(other), "key order changes the hash");
    const RawObject kept = makeRawObject(doc);
    fuzz::require(rawEqual(kept, makeRawObject(other)), "a kept object differs from its copy");
    fuzz::require(rawHash(kept) == rawHash(makeRawObject(other)), "a kept object hashes unlike its copy");
    return 0;
}
