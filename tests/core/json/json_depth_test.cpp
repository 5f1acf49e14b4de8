// Replies nested deeper than the app ever reads are refused before they are parsed:
// copying or printing such a value would run the stack out.

#include "core/errors.h"
#include "core/json/depth.h"
#include "core/json/reader.h"
#include "core/json/split_parse.h"

#include "number_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vt::json::kMaxDepth;
using vt::json::OnInvalid;

// `depth` lists inside each other around `core`, under {"data":{"x": ...}}, which adds two.
std::string nested(int depth, const std::string& core = "1") {
    return R"({"data":{"x":)" + std::string(static_cast<std::size_t>(depth), '[') + core +
           std::string(static_cast<std::size_t>(depth), ']') + "}}";
}

// n empty lists inside one.
std::string sideBySide(int n) {
    std::string s = "[[]";
    for (int i = 1; i < n; ++i) s += ",[]";
    return s + "]";
}

TEST(JsonDepth, CountsListsAndObjectsButNotBracketsInStrings) {
    struct Case {
        const char* what;
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {"at the limit", nested(kMaxDepth - 2), true},
        {"one beyond", nested(kMaxDepth - 1), false},
        {"objects count too", std::string(kMaxDepth + 1, '{'), false},
        {"side by side is not deeper", sideBySide(1000), true},
        {"brackets in a string", R"({"s":")" + std::string(500, '[') + R"("})", true},
        {"an escaped quote does not end the string", R"({"s":"\")" + std::string(500, '{') + R"("})", true},
        {"an escaped backslash does", R"({"s":"\\",)" + std::string(kMaxDepth, '[') + "}", false},
        {"a hundred thousand deep", nested(100000), false},
        {"empty", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(vt::json::nestsWithin(c.text), c.within) << c.what;
}

TEST(JsonDepth, ParsersRefuseTooDeepTextsWithAFormatError) {
    const std::string deep = nested(100000);
    EXPECT_THROW((void)vt::json::parse(deep), vt::FormatError);
    vt::test::NumberLists taker({"x"});
    EXPECT_THROW((void)vt::json::parseTaking(deep, taker, "data"), vt::FormatError);
    EXPECT_THROW((void)vt::json::parseTaking(deep, taker, "data", OnInvalid::discard), vt::FormatError);

    const std::string fits = nested(kMaxDepth - 2);
    EXPECT_TRUE(vt::json::parse(fits).is_object());
    EXPECT_TRUE(vt::json::parseTaking(fits, taker, "data").is_object());
}

}  // namespace
