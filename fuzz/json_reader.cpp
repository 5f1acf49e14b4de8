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

template <class T>
void tryAs(const json::Value& v) {
    fuzz::refusable([&] { (void)v.as<T>(); });
    fuzz::refusable([&] { (void)v.list<T>(); });
}

void everyRead(const json::Obj& o, const std::string& key) {
    fuzz::require(o.has(key) == (plainFind(o.raw(), key) != nullptr), "has() and a plain search disagree");
    fuzz::refusable([&] { (void)o.req<int>(key); });
    fuzz::refusable([&] { (void)o.req<long long>(key); });
    fuzz::refusable([&] { (void)o.req<short>(key); });
    fuzz::refusable([&] { (void)o.opt<double>(key, 0); });
    fuzz::refusable([&] { (void)o.maybe<bool>(key); });
    fuzz::refusable([&] { (void)o.maybe<QString>(key); });
    fuzz::refusable([&] { (void)o.opt<std::string>(key, {}); });
    fuzz::refusable([&] { (void)o.obj(key); });
    fuzz::refusable([&] { (void)o.list<int>(key); });
    fuzz::refusable([&] { (void)o.list<QString>(key); });
    fuzz::refusable([&] { (void)o.list(key, [](const json::Obj& e) { return e.has("x"); }); });
    fuzz::refusable([&] { o.dropped<double>(key); });
    (void)o.flag(key);
    if (const auto v = o.tolerant(key)) {
        fuzz::require(&v->raw() == plainFind(o.raw(), key), "tolerant() found another value");
        (void)v->isTrue();
        tryAs<int>(*v);
        tryAs<double>(*v);
        tryAs<bool>(*v);
        tryAs<QString>(*v);
        fuzz::refusable([&] { (void)v->obj(); });
    }
    (void)o.tolerantObj(key);
}

void visit(const Json& j, int depth) {
    if (depth > 6) return;
    if (j.is_object()) {
        const json::Obj o(j, "r");
        // Keys in the reply's order, then backwards, then some that are not there: the
        // search starts wherever the last one ended.
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
        for (const auto& k : keys) everyRead(o, k);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) everyRead(o, *it);
        for (const auto& k : keys) everyRead(o, k + "_");
        everyRead(o, "");
    }
    if (j.is_object() || j.is_array())
        for (const auto& child : j) visit(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Json doc;
    try {
        doc = json::parse(fuzz::bytesOf(data, size));
    } catch (const FormatError&) {
        return 0;
    }
    visit(doc, 0);
    return 0;
}
