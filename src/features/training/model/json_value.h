#pragma once
// Raw JSON objects kept in models: read-only sharing, deep equality and hashing.

#include "core/json/reader.h"

#include <cstddef>
#include <memory>

namespace vt {

// A server object kept as sent. Shared and never changed after reading.
using RawObject = std::shared_ptr<const json::Json>;

RawObject makeRawObject(const json::Json& j);

// Equal when both hold the same keys with equal values, whatever the key order; numbers
// compare by value (1 equals 1.0), lists element by element.
bool jsonDeepEqual(const json::Json& a, const json::Json& b);
bool rawEqual(const RawObject& a, const RawObject& b);

// Consistent with jsonDeepEqual.
std::size_t jsonHash(const json::Json& j, std::size_t seed = 0);
std::size_t rawHash(const RawObject& o, std::size_t seed = 0);

}  // namespace vt
