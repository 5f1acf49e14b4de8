#pragma once
// How deep a JSON text nests, counted before it is parsed. The parser itself does not
// recurse, but copying or printing a parsed value does: a reply nested a hundred
// thousand deep would run the stack out there. Nothing the server sends goes near it.

#include <string_view>

namespace vt::json {

inline constexpr int kMaxDepth = 64;

// False when lists and objects in `text` nest deeper than `limit` (brackets inside
// strings do not count). Says nothing else about the text being valid.
bool nestsWithin(std::string_view text, int limit = kMaxDepth);

// Throws vt::FormatError when `text` nests deeper than kMaxDepth.
void requireDepth(std::string_view text);

}  // namespace vt::json
