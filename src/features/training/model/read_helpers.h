#pragma once
// Small reading rules shared by the training readers, on top of core/json/reader.h.

#include "core/errors.h"
#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vt::readers {

// A string field, trimmed; def when absent or null. A present non-string fails.
inline QString trimmedText(const json::Obj& r, std::string_view key, QString def = {}) {
    return r.opt<QString>(key, std::move(def)).trimmed();
}

// A text that is only kept when it is a string: anything else, blank text included,
// is none. Never fails.
inline std::optional<QString> looseTrimmedText(const json::Obj& r, std::string_view key) {
    const auto v = r.tolerant(key);
    if (!v || !v->isString()) return std::nullopt;
    QString s = v->as<QString>().trimmed();
    if (s.isEmpty()) return std::nullopt;
    return s;
}

// A key that accepts anything: an object is read by fn, and a reading failure inside
// it falls back to none like any other odd value, so the surrounding reply stays whole.
template <class F>
auto tolerantRecord(const json::Obj& r, std::string_view key, F&& fn)
    -> std::optional<std::invoke_result_t<F&, const json::Obj&>> {
    const auto o = r.tolerantObj(key);
    if (!o) return std::nullopt;
    try {
        return std::invoke(fn, *o);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

// JSON text of a value shown as-is (a number, a flag); strings unquoted, null empty.
QString plainText(const json::Json& j);

}  // namespace vt::readers
