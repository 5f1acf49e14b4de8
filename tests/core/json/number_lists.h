#pragma once
// A list taker for tests: lists of plain numbers under chosen keys.

#include "core/json/split_parse.h"
#include "core/json/text_cursor.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vt::test {

class NumberLists final : public json::ListTaker {
public:
    explicit NumberLists(std::vector<std::string> keys) : keys_(std::move(keys)) {}

    std::map<std::string, std::vector<double>> lists;
    int resets = 0;

    bool takes(std::string_view key) const override {
        return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
    }
    std::size_t take(std::string_view key, std::string_view text) override {
        json::TextCursor c(text);
        std::vector<double> out;
        if (!c.eat('[')) return 0;
        if (!c.eat(']')) {
            do {
                json::TextNumber n;
                if (!c.number(n)) return 0;
                out.push_back(n.asDouble());
            } while (c.eat(','));
            if (!c.eat(']')) return 0;
        }
        lists[std::string(key)] = std::move(out);
        return c.offset();
    }
    void reset() override {
        lists.clear();
        ++resets;
    }

private:
    std::vector<std::string> keys_;
};

}  // namespace vt::test
