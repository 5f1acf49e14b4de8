#include "core/json/split_parse.h"

#include "core/json/depth.h"
#include "core/json/text_cursor.h"

#include <string>
#include <vector>

namespace vt::json {

namespace {

struct Span {
    std::size_t begin;
    std::size_t end;
};

// Walks the members of the object whose '{' was just read, handing the taken lists to
// the taker. False sends the whole text the usual way. The walk trusts the structure
// it skips: whatever it passes over is parsed by the full parser afterwards, and a text
// the walk misreads is one that parser rejects.
bool takeMembers(TextCursor& c, std::string_view bytes, ListTaker& taker, std::vector<Span>& spans) {
    if (c.eat('}')) return true;
    std::vector<std::string_view> seen;
    do {
        std::string_view key;
        if (!c.rawKey(key) || !c.eat(':')) return false;
        if (!taker.takes(key)) {
            if (!c.skipValue()) return false;
        } else {
            // The document keeps the last of equal keys; rather than follow that here,
            // such a reply goes the usual way.
            for (const auto& k : seen)
                if (k == key) return false;
            seen.push_back(key);
            if (c.peek() != '[') {
                if (!c.skipValue()) return false;
                continue;
            }
            const std::size_t at = c.offset();
            const std::size_t n = taker.take(key, bytes.substr(at));
            if (n == 0) return false;
            spans.push_back({at, at + n});
            c.advance(n);
        }
    } while (c.eat(','));
    return c.eat('}');
}

bool findTaken(std::string_view bytes, ListTaker& taker, std::string_view within, std::vector<Span>& spans) {
    TextCursor c(bytes);
    if (!c.eat('{')) return false;
    if (within.empty()) return takeMembers(c, bytes, taker, spans);
    if (c.eat('}')) return true;
    bool found = false;
    do {
        std::string_view key;
        if (!c.rawKey(key) || !c.eat(':')) return false;
        if (key != within) {
            if (!c.skipValue()) return false;
        } else {
            if (found) return false;
            found = true;
            if (c.peek() != '{') {
                if (!c.skipValue()) return false;
            } else {
                c.eat('{');
                if (!takeMembers(c, bytes, taker, spans)) return false;
            }
        }
    } while (c.eat(','));
    return c.eat('}');
}

Json parseWhole(std::string_view bytes, OnInvalid onInvalid) {
    if (onInvalid == OnInvalid::fail) return parse(bytes);
    return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

}  // namespace

Json parseTaking(std::string_view bytes, ListTaker& taker, std::string_view within, OnInvalid onInvalid) {
    taker.reset();
    requireDepth(bytes);
    std::vector<Span> spans;
    if (!findTaken(bytes, taker, within, spans) || spans.empty()) {
        taker.reset();
        return parseWhole(bytes, onInvalid);
    }
    std::string rest;
    std::size_t size = bytes.size();
    for (const Span& s : spans) size -= s.end - s.begin;
    rest.reserve(size + 2 * spans.size());
    std::size_t from = 0;
    for (const Span& s : spans) {
        rest.append(bytes.substr(from, s.begin - from));
        rest.append("[]");
        from = s.end;
    }
    rest.append(bytes.substr(from));
    Json doc = Json::parse(rest.begin(), rest.end(), nullptr, false);
    if (doc.is_discarded()) {
        // The taken lists were sound, so the fault lies elsewhere and the whole text is
        // just as invalid; it is parsed again only for the message of the usual path.
        taker.reset();
        return parseWhole(bytes, onInvalid);
    }
    return doc;
}

}  // namespace vt::json
