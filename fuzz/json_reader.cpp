// The strict reply reader: every kind of read on every key of every object, against a
// plain search of the document. Reads fail with FormatError alone, and a key is found
// exactly where a plain search finds it, whatever the reader read before.

#include "harness.h"

#include <QString>

#include <string>

using namespace vt;
using json::Json;

namespace {

const Json* plainFind(const Json& object, const std::string& key) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() == key) return it.value().is_null() ? nullptr : &it.value();
    return nullptr;
}

// Every conversion of a value, each either a value or a FormatError.
void everyConversion(const json::Value& v) {
    (void)v.isTrue();
    fuzz::refusable([&] { (void)v.as<int>(); });
    fuzz::refusable([&] { (void)v.as<short>(); });
    fuzz::refusable([&] { (void)v.as<long long>(); });
    fuzz::refusable([&] { (void)v.as<double>(); });
    fuzz::refusable([&] { (void)v.as<bool>(); });
    fuzz::refusable([&] { (void)v.as<QString>(); });
    if (v.isObject()) (void)v.obj();
    if (v.isList()) {
        fuzz::refusable([&] { (void)v.list<int>(); });
        fuzz::refusable([&] { (void)v.list<double>(); });
        fuzz::refusable([&] { (void)v.list<QString>(); });
        fuzz::refusable([&] { (void)v.list([](const json::Obj& e) { return e.has("x"); }); });
    }
}

// The reads by key, each type once: the same answers as the conversions of the value.
void everyRead(const json::Obj& o, const std::string& key) {
    const Json* plain = plainFind(o.raw(), key);
    fuzz::require(o.has(key) == (plain != nullptr), "has() and a plain search disagree");
    const auto v = o.tolerant(key);
    fuzz::require(v ? &v->raw() == plain : plain == nullptr, "tolerant() found another value");
    fuzz::require(o.flag(key) == (plain && plain->is_boolean() && plain->get<bool>()), "flag() is not exactly true");
    fuzz::require(o.tolerantObj(key).has_value() == (plain && plain->is_object()), "tolerantObj() took a non-object");
    if (!plain) {
        fuzz::require(o.opt<int>(key, 7) == 7 && !o.maybe<QString>(key) && o.list<int>(key).empty(),
                      "an absent key read as present");
        return;
    }
    fuzz::refusable([&] { (void)o.req<int>(key); });
    fuzz::refusable([&] { (void)o.opt<double>(key, 0); });
    fuzz::refusable([&] { (void)o.maybe<QString>(key); });
    fuzz::refusable([&] { (void)o.obj(key); });
    fuzz::refusable([&] { o.dropped<bool>(key); });
    everyConversion(*v);
}

// Reads are slow where they fail (an exception each), so an input gets a bounded number.
constexpr int kMaxObjects = 24;
constexpr std::size_t kMaxKeys = 24;

void visit(const Json& j, int depth, int& objects) {
    if (depth > 6 || objects >= kMaxObjects) return;
    if (j.is_object()) {
        ++objects;
        const json::Obj o(j, "r");
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end() && keys.size() < kMaxKeys; ++it) keys.push_back(it.key());
        // Each key read once, then searched for backwards and beside: the search starts
        // wherever the last one ended.
        for (const auto& k : keys) everyRead(o, k);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            fuzz::require(o.has(*it) == (plainFind(j, *it) != nullptr), "a search backwards missed");
        for (const auto& k : keys) fuzz::require(o.has(k + "_") == (plainFind(j, k + "_") != nullptr), "a search found a key not there");
        fuzz::require(o.has("") == (plainFind(j, "") != nullptr), "the empty key");
    }
    if (j.is_object() || j.is_array())
        for (const auto& child : j) visit(child, depth + 1, objects);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json doc;
    try {
        doc = json::parse(fuzz::bytesOf(data, size));
    } catch (const FormatError&) {
        return 0;
    }
    int objects = 0;
    visit(doc, 0, objects);
    return 0;
}
