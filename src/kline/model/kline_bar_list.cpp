#include "kline/model/kline_bar_list.h"

#include "core/json/text_cursor.h"

#include <algorithm>

namespace vt {

namespace {

using json::TextCursor;
using json::TextNumber;

enum class Got { value, null, refused };

Got number(TextCursor& c, TextNumber& n) {
    const char next = c.peek();
    if (next == 'n') return c.word("null") ? Got::null : Got::refused;
    if (next == '-' || (next >= '0' && next <= '9')) return c.number(n) ? Got::value : Got::refused;
    return Got::refused;
}

// A key the reader does not know may hold anything; here only a plain scalar.
bool skipScalar(TextCursor& c) {
    switch (c.peek()) {
    case '"': {
        std::string_view s;
        return c.plainString(s);
    }
    case 'n': return c.word("null");
    case 't': return c.word("true");
    case 'f': return c.word("false");
    default: {
        TextNumber n;
        return c.number(n);
    }
    }
}

// {"i":0,"o":0,"h":0,"l":0,"c":0} and a comma: no bar the reader takes is shorter.
constexpr std::size_t kShortestBar = 32;
// Room reserved up front at most: 16 years of daily bars many times over.
constexpr std::size_t kMaxReservedBars = std::size_t(1) << 16;

// The prices that must be there, as bits of `present`.
constexpr unsigned kIndex = 1, kOpen = 2, kHigh = 4, kLow = 8, kClose = 16;
constexpr unsigned kRequired = kIndex | kOpen | kHigh | kLow | kClose;

bool required(TextCursor& c, double& field, unsigned bit, unsigned& present) {
    TextNumber n;
    switch (number(c, n)) {
    case Got::value: field = n.asDouble(); present |= bit; return true;
    case Got::null: present &= ~bit; return true;  // null is absent, also after a value
    case Got::refused: break;
    }
    return false;
}

bool withDefault(TextCursor& c, double& field) {
    TextNumber n;
    switch (number(c, n)) {
    case Got::value: field = n.asDouble(); return true;
    case Got::null: field = 0; return true;
    case Got::refused: break;
    }
    return false;
}

bool optional(TextCursor& c, std::optional<double>& field) {
    TextNumber n;
    switch (number(c, n)) {
    case Got::value: field = n.asDouble(); return true;
    case Got::null: field.reset(); return true;
    case Got::refused: break;
    }
    return false;
}

bool integer(TextCursor& c, int& field, unsigned bit, unsigned& present) {
    TextNumber n;
    switch (number(c, n)) {
    case Got::value:
        if (!n.toInt(field)) return false;
        present |= bit;
        return true;
    case Got::null: field = 0; present &= ~bit; return true;
    case Got::refused: break;
    }
    return false;
}

bool text(TextCursor& c, std::optional<std::string>& field) {
    if (c.peek() == 'n') {
        if (!c.word("null")) return false;
        field.reset();
        return true;
    }
    std::string_view s;
    if (!c.plainString(s)) return false;
    field.emplace(s);
    return true;
}

// Equal keys overwrite one another, as in the document, where the last one stands.
bool readBar(TextCursor& c, KlineBar& b) {
    if (!c.eat('{')) return false;
    unsigned present = 0;
    if (c.peek() != '}') {
        do {
            std::string_view key;
            if (!c.plainString(key) || !c.eat(':')) return false;
            bool ok = true;
            if (key.size() != 1) {
                ok = skipScalar(c);
            } else {
                switch (key[0]) {
                case 'i': ok = integer(c, b.index, kIndex, present); break;
                case 'o': ok = required(c, b.open, kOpen, present); break;
                case 'h': ok = required(c, b.high, kHigh, present); break;
                case 'l': ok = required(c, b.low, kLow, present); break;
                case 'c': ok = required(c, b.close, kClose, present); break;
                case 'v': ok = withDefault(c, b.volume); break;
                case 'a': ok = withDefault(c, b.amount); break;
                case 'd': ok = text(c, b.date); break;
                case 'x': ok = optional(c, b.benchmark); break;
                case 'g': {
                    unsigned ignored = 0;
                    ok = integer(c, b.groups, 0, ignored);
                    break;
                }
                case 'e': ok = optional(c, b.extra); break;
                default: ok = skipScalar(c); break;
                }
            }
            if (!ok) return false;
        } while (c.eat(','));
    }
    // A missing price is the document reader's to report.
    return c.eat('}') && present == kRequired;
}

// Room for the bars of a list of flat records, counted by their opening braces up to the
// first closing bracket, so that a list takes one allocation (a string holding a bracket
// only makes the count short). A long list is rounded up: the next reply, a bar longer,
// then asks for the same size and takes the block this one frees, not fresh memory.
// The count comes from the server, so it is held to the bars the text could hold (the
// shortest bar a list can carry, with its comma) and to a fixed ceiling; a longer list
// grows as vectors do.
std::size_t countBars(std::string_view text) {
    const std::size_t end = std::min(text.find(']'), text.size());
    const auto braces = static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '{'));
    const std::size_t n = std::min(braces, end / kShortestBar + 1);
    constexpr std::size_t kLong = 1024, kStep = 256;
    return std::min(n < kLong ? n : (n + kStep - 1) / kStep * kStep, kMaxReservedBars);
}

// Reads the list at text[0] into out. Bars already in out from `before` on were copied from
// a list whose text is the same up to `resume`, just past the last of them: reading goes on
// from there. The end of each bar read goes into ends when given.
std::size_t readList(std::string_view text, std::vector<KlineBar>& out, std::size_t before, std::size_t resume,
                     std::vector<std::size_t>* ends) {
    TextCursor c(text);
    const auto refuse = [&] {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
        return std::size_t{0};
    };
    const auto next = [&] {
        if (!readBar(c, out.emplace_back())) return false;
        if (ends) ends->push_back(c.offset());
        return true;
    };
    if (resume > 0) {
        c.advance(resume);
    } else {
        if (!c.eat('[')) return 0;
        if (c.eat(']')) return c.offset();
        out.reserve(before + countBars(text));
        if (!next()) return refuse();
    }
    while (c.eat(','))
        if (!next()) return refuse();
    if (!c.eat(']')) return refuse();
    return c.offset();
}

}  // namespace

std::size_t readKlineBarList(std::string_view text, std::vector<KlineBar>& out) {
    return readList(text, out, out.size(), 0, nullptr);
}

std::size_t KlineBarListMemory::read(std::string_view key, std::string_view text, std::vector<KlineBar>& out) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) it = entries_.insert(entries_.end(), Entry{std::string(key), {}, {}, {}});
    Entry& last = *it;
    // The whole bars that the text repeats.
    const std::size_t common = std::min(text.size(), last.text.size());
    const auto same = static_cast<std::size_t>(
        std::mismatch(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(common), last.text.begin()).first - text.begin());
    const auto kept = static_cast<std::size_t>(std::upper_bound(last.ends.begin(), last.ends.end(), same) - last.ends.begin());
    const std::size_t before = out.size();
    if (kept > 0) {
        out.reserve(before + countBars(text));
        out.insert(out.end(), last.bars.begin(), last.bars.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    last.ends.resize(kept);
    const std::size_t n = readList(text, out, before, kept > 0 ? last.ends.back() : 0, &last.ends);
    if (n == 0) {
        last.text.clear();
        last.ends.clear();
        last.bars.clear();
        return 0;
    }
    last.text.assign(text.data(), n);
    // Room as the list got it, so that the copy too grows in steps and keeps its block.
    last.bars.reserve(out.capacity() - before);
    last.bars.assign(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
    return n;
}

KlineBarLists::KlineBarLists(std::initializer_list<std::string_view> keys, std::shared_ptr<KlineBarListMemory> memory)
    : memory_(std::move(memory)) {
    entries_.reserve(keys.size());
    for (const auto key : keys) entries_.push_back({std::string(key), std::nullopt});
}

KlineBarLists::Entry* KlineBarLists::find(std::string_view key) {
    for (auto& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

bool KlineBarLists::takes(std::string_view key) const {
    for (const auto& e : entries_)
        if (e.key == key) return true;
    return false;
}

std::size_t KlineBarLists::take(std::string_view key, std::string_view text) {
    Entry* e = find(key);
    if (!e) return 0;
    std::vector<KlineBar> bars;
    const std::size_t n = memory_ ? memory_->read(key, text, bars) : readKlineBarList(text, bars);
    if (n == 0) return 0;
    e->bars = std::move(bars);
    return n;
}

void KlineBarLists::reset() {
    for (auto& e : entries_) e.bars.reset();
}

std::optional<std::vector<KlineBar>> KlineBarLists::release(std::string_view key) {
    Entry* e = find(key);
    if (!e || !e->bars) return std::nullopt;
    std::optional<std::vector<KlineBar>> out = std::move(e->bars);
    e->bars.reset();
    return out;
}

}  // namespace vt
