#pragma once
// Strict reader for server replies over ordered_json.
//
// A reply of the wrong shape fails as a whole with vt::FormatError, whose message names
// the key path ("bars[3].c: expected number") and never the value, which may be secret.
// An absent key and a null value mean the same everywhere. Obj and Value are views:
// they point into the parsed document, which must outlive them.
//
// Field types: any signed integer type takes any JSON number and keeps its integer part
// (3.9 -> 3, -3.9 -> -3; out of the type's range fails); double takes any number; bool
// only true/false; QString and std::string only strings; Obj only objects; Value anything.
//
//     vt::json::Obj r(doc);
//     id      = r.req<QString>("session_id");
//     lotSize = r.opt<int>("lot_size", 100);
//     note    = r.maybe<QString>("note");
//     r.dropped<bool>("at_end");
//     bars    = r.list("bars", KlineBar::fromJson);      // fn(const Obj&)
//     score   = r.maybe("score", Scorecard::fromJson);   // std::optional<Scorecard>

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt::json {

using Json = nlohmann::ordered_json;

// Parses a reply body. Invalid JSON, numbers too large for a double and nesting deeper
// than kMaxDepth (core/json/depth.h) throw FormatError (the message carries the byte
// offset only, never the text).
Json parse(std::string_view bytes);
Json parse(const QByteArray& bytes);
inline Json parse(const char* text) { return parse(std::string_view(text)); }

class Obj;
class Value;

namespace detail {

// Where a value sits, turned into text only when something fails.
struct Where {
    std::string_view parent;
    std::string_view key;
    std::size_t index = npos;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::string str() const;
};

[[noreturn]] void fail(const Where& at, const char* what);

template <class T>
concept Integer = std::signed_integral<T> && !std::same_as<T, bool>;

template <class T>
T toInteger(const Json& j, const Where& at) {
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(L::max())) fail(at, "number out of range");
        return static_cast<T>(u);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < static_cast<std::int64_t>(L::min()) || v > static_cast<std::int64_t>(L::max()))
            fail(at, "number out of range");
        return static_cast<T>(v);
    }
    if (j.is_number_float()) {
        const double t = std::trunc(j.get<double>());
        // min is -2^(n-1), exact in a double, and -min is one past max.
        const double lo = static_cast<double>(L::min());
        if (!(t >= lo && t < -lo)) fail(at, "number out of range");
        return static_cast<T>(t);
    }
    fail(at, "expected number");
}

template <class T>
T convert(const Json& j, const Where& at);

}  // namespace detail

// Any JSON value with its path.
class Value {
public:
    Value(const Json& j, std::string path) : j_(&j), path_(std::move(path)) {}
    Value(Json&&, std::string) = delete;

    const Json& raw() const { return *j_; }
    const std::string& path() const { return path_; }

    bool isNull() const { return j_->is_null(); }
    bool isBool() const { return j_->is_boolean(); }
    bool isNumber() const { return j_->is_number(); }
    bool isString() const { return j_->is_string(); }
    bool isObject() const { return j_->is_object(); }
    bool isList() const { return j_->is_array(); }
    // Exactly the JSON true; anything else, of any type, is false.
    bool isTrue() const { return j_->is_boolean() && j_->get<bool>(); }

    template <class T>
    T as() const {
        return detail::convert<T>(*j_, {path_, {}});
    }
    Obj obj() const;

    // The elements of a list, each converted strictly (a null element fails too).
    template <class T>
    std::vector<T> list() const;
    // A list of records: every element must be an object, read by fn(const Obj&).
    template <class F>
    auto list(F&& fn) const -> std::vector<std::invoke_result_t<F&, const Obj&>>;

private:
    const Json* j_;
    std::string path_;
};

// A JSON object with its path; every read below goes through one.
class Obj {
public:
    // Fails unless j is an object. An empty path stands for the whole reply.
    explicit Obj(const Json& j, std::string path = {});
    Obj(Json&&, std::string = {}) = delete;

    const Json& raw() const { return *j_; }
    const std::string& path() const { return path_; }

    // Present and not null.
    bool has(std::string_view key) const { return find(key) != nullptr; }

    // Must be present, not null, and of type T.
    template <class T>
    T req(std::string_view key) const {
        const Json* v = find(key);
        if (!v) detail::fail(at(key), "missing");
        return detail::convert<T>(*v, at(key));
    }

    // def when absent or null; otherwise must be of type T. T is always written out, so a
    // default like 1 cannot quietly make a double field an int.
    template <class T>
    T opt(std::string_view key, std::type_identity_t<T> def) const {
        static_assert(!std::is_same_v<T, Obj> && !std::is_same_v<T, Value>, "use maybe()");
        const Json* v = find(key);
        return v ? detail::convert<T>(*v, at(key)) : std::move(def);
    }

    // No value when absent or null; otherwise must be of type T.
    template <class T>
    std::optional<T> maybe(std::string_view key) const {
        const Json* v = find(key);
        if (!v) return std::nullopt;
        return detail::convert<T>(*v, at(key));
    }

    // A nested record: no value when absent or null, else an object read by fn(const Obj&).
    template <class F>
    auto maybe(std::string_view key, F&& fn) const -> std::optional<std::invoke_result_t<F&, const Obj&>>;

    // A nested object that must be there.
    Obj obj(std::string_view key) const;

    // A key whose value is not kept but must still have the right type.
    template <class T>
    void dropped(std::string_view key) const {
        (void)maybe<T>(key);
    }

    // True only for the JSON true; never fails.
    bool flag(std::string_view key) const {
        const Json* v = find(key);
        return v && v->is_boolean() && v->get<bool>();
    }

    // Accepts anything; no value when absent or null. Never fails.
    std::optional<Value> tolerant(std::string_view key) const;
    // Accepts anything; a value only when it is an object. Never fails.
    std::optional<Obj> tolerantObj(std::string_view key) const;

    // Absent or null is an empty list; otherwise must be a list of T.
    template <class T>
    std::vector<T> list(std::string_view key) const {
        const Json* v = find(key);
        if (!v) return {};
        return Value(*v, at(key).str()).list<T>();
    }
    // Absent or null is an empty list; otherwise a list of objects, each read by fn.
    template <class F>
    auto list(std::string_view key, F&& fn) const -> std::vector<std::invoke_result_t<F&, const Obj&>> {
        const Json* v = find(key);
        if (!v) return {};
        return Value(*v, at(key).str()).list(std::forward<F>(fn));
    }

    // Every entry in the reply's order, null values included: fn(const std::string&, const Value&).
    template <class F>
    void each(F&& fn) const {
        for (auto it = j_->begin(); it != j_->end(); ++it)
            fn(it.key(), Value(it.value(), at(it.key()).str()));
    }

private:
    const Json* find(std::string_view key) const;
    detail::Where at(std::string_view key) const { return {path_, key}; }

    const Json* j_;
    std::string path_;
    // Readers mostly ask for keys in the reply's own order: each search starts after the
    // last key found, which makes reading a record one pass instead of one scan per key.
    mutable std::size_t next_ = 0;
};

namespace detail {

template <class T>
T convert(const Json& j, const Where& at) {
    if constexpr (Integer<T>) {
        return toInteger<T>(j, at);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!j.is_number()) fail(at, "expected number");
        const double d = j.get<double>();
        // Parsed replies never hold these; a hand-built document might.
        if (!std::isfinite(d)) fail(at, "number out of range");
        return d;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) fail(at, "expected bool");
        return j.get<bool>();
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!j.is_string()) fail(at, "expected string");
        return QString::fromStdString(j.get_ref<const std::string&>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) fail(at, "expected string");
        return j.get<std::string>();
    } else if constexpr (std::is_same_v<T, Obj>) {
        if (!j.is_object()) fail(at, "expected object");
        return Obj(j, at.str());
    } else if constexpr (std::is_same_v<T, Value>) {
        return Value(j, at.str());
    } else {
        static_assert(sizeof(T) == 0, "no reader for this type");
    }
}

}  // namespace detail

inline Obj Value::obj() const { return as<Obj>(); }

template <class T>
std::vector<T> Value::list() const {
    if (!j_->is_array()) detail::fail({path_, {}}, "expected list");
    std::vector<T> out;
    out.reserve(j_->size());
    std::size_t i = 0;
    for (const Json& e : *j_) out.push_back(detail::convert<T>(e, {path_, {}, i++}));
    return out;
}

template <class F>
auto Value::list(F&& fn) const -> std::vector<std::invoke_result_t<F&, const Obj&>> {
    if (!j_->is_array()) detail::fail({path_, {}}, "expected list");
    std::vector<std::invoke_result_t<F&, const Obj&>> out;
    out.reserve(j_->size());
    std::size_t i = 0;
    for (const Json& e : *j_) {
        const Obj o = detail::convert<Obj>(e, {path_, {}, i++});
        out.push_back(std::invoke(fn, o));
    }
    return out;
}

template <class F>
auto Obj::maybe(std::string_view key, F&& fn) const -> std::optional<std::invoke_result_t<F&, const Obj&>> {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    const Obj o = detail::convert<Obj>(*v, at(key));
    return std::invoke(fn, o);
}

}  // namespace vt::json
