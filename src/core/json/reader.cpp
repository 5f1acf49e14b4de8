#include "core/json/reader.h"

#include "core/errors.h"

namespace vt::json {

namespace detail {

std::string Where::str() const {
    std::string s(parent);
    if (index != npos) {
        s += '[';
        s += std::to_string(index);
        s += ']';
    } else if (!key.empty()) {
        if (!s.empty()) s += '.';
        s += key;
    }
    return s;
}

void fail(const Where& at, const char* what) {
    std::string path = at.str();
    if (path.empty()) path = "reply";
    throw FormatError(path + ": " + what);
}

}  // namespace detail

Json parse(std::string_view bytes) {
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() quotes the text it choked on; only the offset goes out.
        throw FormatError("reply: invalid JSON at byte " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        throw FormatError("reply: invalid JSON (number out of range)");
    }
}

Json parse(const QByteArray& bytes) {
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Obj::Obj(const Json& j, std::string path) : j_(&j), path_(std::move(path)) {
    if (!j.is_object()) detail::fail({path_, {}}, "expected object");
}

const Json* Obj::find(std::string_view key) const {
    const auto it = j_->find(key);
    if (it == j_->end() || it->is_null()) return nullptr;
    return &*it;
}

Obj Obj::obj(std::string_view key) const {
    return req<Obj>(key);
}

std::optional<Value> Obj::tolerant(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    return Value(*v, at(key).str());
}

std::optional<Obj> Obj::tolerantObj(std::string_view key) const {
    const Json* v = find(key);
    if (!v || !v->is_object()) return std::nullopt;
    return Obj(*v, at(key).str());
}

}  // namespace vt::json
