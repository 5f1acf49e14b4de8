#pragma once
// Lists of bars read straight from a reply's text (core/json/split_parse.h): a game
// reply's thousands of bars never become a document.

#include "core/json/split_parse.h"
#include "kline/model/kline_bar.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Reads the list that starts at text[0] ('[') into out, each bar as KlineBar::fromJson
// reads it. Returns the bytes the list spans, or 0 when it holds anything KlineBar::fromJson
// would refuse or that needs the full parser (escapes, non-ASCII text, nested values,
// numbers beyond 18 digits or out of range); out is then left as it was.
std::size_t readKlineBarList(std::string_view text, std::vector<KlineBar>& out);

// The lists last read under each key. A game reply carries every bar the last one carried
// and one more: the bars whose text repeats the last list's byte for byte are copied from
// it instead of being read again.
class KlineBarListMemory {
public:
    // As readKlineBarList, and remembers the list for the next read under key.
    std::size_t read(std::string_view key, std::string_view text, std::vector<KlineBar>& out);

private:
    struct Entry {
        std::string key;
        std::string text;               // the list as last read
        std::vector<std::size_t> ends;  // where each of its bars ends in text
        std::vector<KlineBar> bars;
    };
    std::vector<Entry> entries_;
};

class KlineBarLists final : public json::ListTaker {
public:
    // With a memory, lists are read through it.
    KlineBarLists(std::initializer_list<std::string_view> keys, std::shared_ptr<KlineBarListMemory> memory = nullptr);

    bool takes(std::string_view key) const override;
    std::size_t take(std::string_view key, std::string_view text) override;
    void reset() override;

    // The bars read under key, moved out; none when that list was left to the document.
    std::optional<std::vector<KlineBar>> release(std::string_view key);

private:
    struct Entry {
        std::string key;
        std::optional<std::vector<KlineBar>> bars;
    };
    Entry* find(std::string_view key);

    std::vector<Entry> entries_;
    std::shared_ptr<KlineBarListMemory> memory_;
};

}  // namespace vt
