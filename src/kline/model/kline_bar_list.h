#pragma once
// Lists of bars read straight from a reply's text (core/json/split_parse.h): a game
// reply's thousands of bars never become a document.

#include "core/json/split_parse.h"
#include "kline/model/kline_bar.h"

#include <cstddef>
#include <initializer_list>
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

class KlineBarLists final : public json::ListTaker {
public:
    KlineBarLists(std::initializer_list<std::string_view> keys);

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
};

}  // namespace vt
