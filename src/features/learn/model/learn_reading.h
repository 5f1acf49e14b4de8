#pragma once
// The reading rules every lesson reply follows, over core/json/reader.h. A wrong type
// fails the whole reply with FormatError; nothing is repaired.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt::learnread {

// Absent or null: empty; a string as is; anything else fails.
inline QString text(const json::Obj& r, std::string_view key) { return r.opt<QString>(key, QString()); }
// Absent or null: none.
inline std::optional<QString> optText(const json::Obj& r, std::string_view key) { return r.maybe<QString>(key); }

// Absent or null: 0; any number gives its integer part; anything else fails.
inline int count(const json::Obj& r, std::string_view key) { return r.opt<int>(key, 0); }
inline std::optional<int> optCount(const json::Obj& r, std::string_view key) { return r.maybe<int>(key); }

// The integer part of a number, held inside int's range. Never fails.
int intPart(const json::Json& number);

// A number gives its integer part; anything else gives none. Never fails.
std::optional<int> looseCount(const json::Obj& r, std::string_view key);

// A finite number as a real; anything else none. Never fails.
std::optional<double> finite(const json::Json& j);

// A list cell shown as text: null empty, a string as is, anything else its JSON text.
QString cellText(const json::Json& j);

// A value that is not a list reads as empty; each entry goes through tryFrom(const
// json::Value&) and the entries it rejects are skipped.
template <class F>
auto listOf(const json::Obj& r, std::string_view key, F&& tryFrom)
    -> std::vector<typename std::invoke_result_t<F&, const json::Value&>::value_type> {
    std::vector<typename std::invoke_result_t<F&, const json::Value&>::value_type> out;
    const auto v = r.tolerant(key);
    if (!v || !v->isList()) return out;
    const json::Json& list = v->raw();
    out.reserve(list.size());
    std::size_t i = 0;
    for (const json::Json& e : list) {
        const json::Value entry(e, v->path() + '[' + std::to_string(i++) + ']');
        if (auto got = std::invoke(tryFrom, entry)) out.push_back(std::move(*got));
    }
    return out;
}

}  // namespace vt::learnread
