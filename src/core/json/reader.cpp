/*
 * Turns reply bytes into a document and looks up keys in its objects. Parsing checks the depth
 * first, then rewrites the library's exceptions as FormatError. Lookups go through find, which
 * remembers where it stopped, and the path text named in errors is put together by Where.
 */
#include "core/json/reader.h"

#include "core/errors.h"
#include "core/json/depth.h"

#include <charconv>
#include <cstring>

namespace vt::json {

namespace detail {

// Runs once for every list element read, so it builds the text in one go.
std::string Where::str() const {
    // A 64-bit index has at most 20 digits, so to_chars cannot run out of room.
    char digits[24];
    std::size_t n = 0;
    if (index != npos) n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, index).ptr - digits);
    std::string s;
    // The 2 covers the brackets around an index; a dot before a key needs one.
    s.reserve(parent.size() + key.size() + n + 2);
    s.append(parent);
    if (index != npos) {
        s += '[';
        s.append(digits, n);
        s += ']';
    } else if (!key.empty()) {
        if (!s.empty()) s += '.';
        s.append(key);
    }
    return s;
}

void fail(const Where& at, const char* what) {
    std::string path = at.str();
    // The root has an empty path, so its errors read "reply: expected object".
    if (path.empty()) path = "reply";
    throw FormatError(path + ": " + what);
}

}  // namespace detail

Json parse(std::string_view bytes) {
    // Stays outside the try: its FormatError already has the final wording.
    requireDepth(bytes);
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.what() quotes the text it choked on; only the offset goes out.
        throw FormatError("reply: invalid JSON at byte " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        // Must follow the parse_error handler, since this base type would catch that too. A number
        // such as 1e999 ends up here.
        throw FormatError("reply: invalid JSON (number out of range)");
    }
}

Json parse(const QByteArray& bytes) {
    return parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

Obj::Obj(const Json& j, std::string path) : j_(&j), path_(std::move(path)) {
    // Reads path_, because the parameter has been moved from by now.
    if (!j.is_object()) detail::fail({path_, {}}, "expected object");
}

const Json* Obj::find(std::string_view key) const {
    // Parsed objects hold each key once, so the first match from any start is the match.
    const auto& entries = j_->get_ref<const Json::object_t&>();
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Wraps round: with 5 entries and next_ at 3 the order is 3, 4, 0, 1, 2. A key that is
        // absent costs the full lap and leaves next_ alone.
        std::size_t i = next_ + k;
        if (i >= n) i -= n;
        const auto& [name, value] = *(entries.begin() + static_cast<std::ptrdiff_t>(i));
        if (name.size() != key.size() || (!key.empty() && name[0] != key[0])) continue;
        if (key.size() > 1 && std::memcmp(name.data() + 1, key.data() + 1, key.size() - 1) != 0) continue;
        // Moves on even when the value is null. This write happens in const reads, so threads must
        // not share one Obj without locking.
        next_ = i + 1 < n ? i + 1 : 0;
        return value.is_null() ? nullptr : &value;
    }
    return nullptr;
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
