// Big lists read straight from the text: numbers as the full parser reads them, and a
// split parse whose outcome is always the full parser's.

#include "core/errors.h"
#include "core/json/split_parse.h"
#include "core/json/text_cursor.h"

#include "number_lists.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

namespace {

using vt::json::Json;
using vt::json::OnInvalid;
using vt::json::TextCursor;
using vt::json::TextNumber;
using vt::test::NumberLists;

// == would call 0.0 and -0.0 equal; comparing the bits tells them apart.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Read by the cursor and by the full parser: when the cursor takes the text, both agree
// to the bit and on integer versus real.
std::optional<TextNumber> readBoth(const std::string& text) {
    TextCursor c(text);
    TextNumber n;
    // A refusal is no failure here: the caller decides whether the text had to be taken. Past this
    // point the two readings must match.
    if (!c.number(n)) return std::nullopt;
    EXPECT_TRUE(c.atEnd()) << text;
    const Json doc = Json::parse(text);
    // The kind matters apart from the value: "1e5" is real although it is whole. It also decides
    // the sign of zero, as the integer "-0" gives 0.0 while "-0.0" keeps its minus.
    EXPECT_EQ(n.integer, doc.is_number_integer()) << text;
    EXPECT_TRUE(sameBits(n.asDouble(), doc.get<double>())) << text << ": " << n.asDouble() << " vs " << doc.get<double>();
    return n;
}

TEST(TextCursor, NumbersReadAsTheFullParserReadsThem) {
    // Several of these are hard to round. 9007199254740993.0 is 2^53 + 1, which no double holds,
    // so it must become 9007199254740992; 1e22 is the largest power of ten a double holds exactly,
    // and 1e23 must be rounded.
    for (const char* text :
         {"0", "-0", "7", "-12", "123456789012345678", "-123456789012345678", "0.0", "-0.0", "1.5", "-2.75", "0.1",
          "0.30000000000000004", "10.42", "1234567.89", "9.950000000000001", "1e5", "1E+2", "2.5e-3", "-1.25E-7",
          "123.456e-7", "1e22", "1e23", "9007199254740993.0", "9007199254740993e-3", "1.7976931348623157e308",
          "0.000001234", "2.2250738585072014e-308", "0e999999", "123456789012345678901234567890.5", "0.1e1"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(readBoth(text)) << "refused";
    }
}

TEST(TextCursor, RandomNumbersReadAsTheFullParserReadsThem) {
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> len(0, 12);
    // readBoth adds no failure when the cursor refuses, so accepted texts are counted; otherwise a
    // cursor that refused everything would pass.
    int taken = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        if (round % 2 == 0) {
            // Any double, written shortest or with all seventeen digits.
            double v;
            // Drawing raw bits spreads the exponents over the whole range; patterns that mean
            // infinity or NaN are drawn again.
            do v = std::bit_cast<double>(rng()); while (!std::isfinite(v));
            char buf[64];
            if (round % 4 == 0) {
                text.assign(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
            } else {
                std::snprintf(buf, sizeof buf, "%.17g", v);
                text = buf;
            }
            if (text.find_first_of("in") != std::string::npos) continue;
        } else {
            // Decimal texts of every length, the kind prices and volumes come in.
            if (rng() % 3 == 0) text += '-';
            const int whole = 1 + len(rng);
            // The first digit is 1 to 9, a drawn 9 wrapping to 1. A 0 before further digits would
            // end the number after one byte and fail the atEnd check.
            text += static_cast<char>('1' + digit(rng) % 9);
            for (int i = 1; i < whole; ++i) text += static_cast<char>('0' + digit(rng));
            if (rng() % 2) {
                text += '.';
                for (int i = 0, n = 1 + len(rng); i < n; ++i) text += static_cast<char>('0' + digit(rng));
            }
            if (rng() % 4 == 0) text += "e" + std::to_string(static_cast<int>(rng() % 60) - 30);
        }
        SCOPED_TRACE(text);
        if (readBoth(text)) ++taken;
    }
    EXPECT_GT(taken, 15000);  // refusals are for the rare long integers and the extremes
}

TEST(TextCursor, TextsOutsideTheGrammarOrTheRangeAreRefused) {
    // Besides broken grammar, this holds valid JSON numbers: overflow, underflow, and integers of
    // nineteen digits or more. A refusal therefore does not prove the text wrong:
    // 1234567890123456789 would fit 64 bits and is refused all the same.
    for (const char* text : {"", "-", "+1", ".5", "1.", "1.e3", "1e", "1e+", "-a", "a", "1e400", "-1e400", "1e-400",
                             "1234567890123456789", "18446744073709551616", "-9223372036854775809"}) {
        SCOPED_TRACE(text);
        TextCursor c(text);
        TextNumber n;
        EXPECT_FALSE(c.number(n));
    }
    // The grammar ends a number at its first stray byte; what follows is the caller's.
    TextCursor c("01");
    TextNumber n;
    ASSERT_TRUE(c.number(n));
    // Only the 0 is taken. In a list, the 1 left over stands where a comma or bracket must be, so
    // [1,02] is still not valid.
    EXPECT_EQ(c.offset(), 1u);
}

TEST(TextCursor, IntKeepsTheIntegerPartWithinRange) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // The fraction is cut before the range is applied, so -2147483648.9 fits and -2147483649 does
    // not. The smallest int is written as a difference because 2147483648 alone is too big for
    // int.
    const Case cases[] = {
        {"3", 3},
        {"3.9", 3},
        {"-3.9", -3},
        {"-0.5", 0},
        {"1e2", 100},
        {"2147483647", 2147483647},
        {"2147483647.9", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483648.9", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"1e10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextCursor cur(c.text);
        TextNumber n;
        ASSERT_TRUE(cur.number(n));
        int v = 0;
        EXPECT_EQ(n.toInt(v) ? std::optional<int>(v) : std::nullopt, c.expected);
    }
}

TEST(TextCursor, PlainStringsOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> inside;
    };
    // A plain string is one whose bytes are its value: escapes, control bytes and non-ASCII text
    // are refused. Leading spaces are skipped, and a missing end quote refuses the text.
    const Case cases[] = {
        {R"("2024-01-02")", "2024-01-02"},
        {R"("a")", "a"},
        {R"("")", ""},
        {R"(  "2024-01-02 09:31")", "2024-01-02 09:31"},
        {R"("a\nb")", std::nullopt},
        {R"("\"")", std::nullopt},
        {"\"日\"", std::nullopt},
        {"\"a\x01\"", std::nullopt},
        {R"("abc)", std::nullopt},
        {R"(")", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextCursor cur(c.text);
        std::string_view inside;
        EXPECT_EQ(cur.plainString(inside) ? std::optional<std::string>(inside) : std::nullopt, c.inside);
    }
}

// ---- the split parse ----

// The full parser's document with the lists under `within` named in keys emptied.
Json expectedDoc(const std::string& text, const std::string& within, const std::vector<std::string>& keys) {
    Json doc = vt::json::parse(text);
    // An empty within means the top of the document. holder must be a reference, or the emptied
    // lists would go into a copy. Assigning to a key that exists leaves it in its place, which the
    // dump comparisons rely on.
    Json& holder = within.empty() ? doc : doc[within];
    for (const auto& k : keys) holder[k] = Json::array();
    return doc;
}

TEST(SplitParse, TakenListsLeaveEmptyListsInTheirPlace) {
    // Holds traps for a scan that counts brackets: the string "s" contains closing ones and an
    // escaped quote, and nested has a bars of its own, one level too deep to be taken.
    const std::string text = R"({"success":true,"data":{"a":1,"bars":[1,2.5,-3],"s":"x]}\"{","nested":{"bars":[9]},
        "z":[{"q":[1,2]},"]"], "warmup" : [ ] ,"tail":null},"after":[1]})";
    NumberLists taker({"bars", "warmup"});
    const Json doc = vt::json::parseTaking(text, taker, "data");
    // Keys keep their order, and everything not taken is the full parser's.
    EXPECT_EQ(doc.dump(), expectedDoc(text, "data", {"bars", "warmup"}).dump());
    // An empty list is reported too, so warmup has an entry with no numbers.
    EXPECT_EQ(taker.lists, (std::map<std::string, std::vector<double>>{{"bars", {1, 2.5, -3}}, {"warmup", {}}}));

    // Straight at the top, and spread over lines.
    const std::string top = "{\n\t\"bars\" :\r\n [ 4 ,\n 5 ] ,\n \"k\": {\"bars\": [6]}\n}\n";
    NumberLists atTop({"bars"});
    EXPECT_EQ(vt::json::parseTaking(top, atTop).dump(), expectedDoc(top, "", {"bars"}).dump());
    EXPECT_EQ(atTop.lists, (std::map<std::string, std::vector<double>>{{"bars", {4, 5}}}));
}

// In these texts the taker ends up with nothing: the list is refused, missing or in another place,
// or its key or holder comes twice or escaped. The document must then carry the full parser's
// content, with the numbers still in it.
TEST(SplitParse, AnythingUnusualGoesTheUsualWay) {
    const char* cases[] = {
        R"({"data":{"bars":[1,"2"]}})",                      // the taker refuses the list
        R"({"data":{"bars":[1,02]}})",                       // nor a list that is not JSON, which fails below
        R"({"data":{"bars":[1],"bars":[2]}})",               // the document keeps the last
        R"({"data":{"bars":[1],"bars":null}})",
        R"({"data":{"bars":[1],"b\u0061rs":[2]}})",          // the same key, escaped
        R"({"data":{"bars":[1]},"data":{"bars":[2]}})",
        R"({"d\u0061ta":{"bars":[1]}})",
        "\xEF\xBB\xBF{\"data\":{\"bars\":[1]}}",             // a byte-order mark
        R"({"data":{"bars":null}})",
        R"({"data":{"bars":{"0":1}}})",
        R"({"data":{"bars":"[1]"}})",
        R"({"data":[{"bars":[1]}]})",
        R"([{"data":{"bars":[1]}}])",
        R"({"data":{"x":{"bars":[1]}}})",
        R"({"data":{}})",
        R"({})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        NumberLists taker({"bars"});
        // Stands for an earlier use, so a taker that parseTaking left untouched fails the
        // emptiness check below.
        taker.lists["stale"] = {1};
        std::optional<Json> doc;
        std::string failure;
        try {
            doc = vt::json::parseTaking(text, taker, "data");
        } catch (const vt::FormatError& e) {
            failure = e.what();
        }
        EXPECT_TRUE(taker.lists.empty());
        if (doc) {
            EXPECT_EQ(doc->dump(), vt::json::parse(text).dump());
        } else {
            // The split parse may fail only where the full parser fails too, as with 02.
            EXPECT_THROW((void)vt::json::parse(text), vt::FormatError);
        }
    }
}

// The bars list may be complete before the fault is met, as with "t":tru after it, so the taker
// has to be empty again at the end. The message must equal the full parser's.
TEST(SplitParse, InvalidTextFailsAsTheFullParserFails) {
    const char* cases[] = {
        R"({"data":{"bars":[1,2]},})",
        R"({"data":{"bars":[1,,2]}})",
        R"({"data":{"bars":[1,2)",
        R"({"data":{"bars":[1,2]})",
        R"({"data":{"bars":[1,2]}}x)",
        R"({"data":{"bars":[1,2]}} {})",
        R"({"data":{"bars":[1,2]]}})",
        R"({"data":{"bars":[1,2],"s":"a)" "\x01" R"("}})",
        "{\"data\":{\"bars\":[1,2],\"s\":\"\xC3\x28\"}}",
        R"({"data":{"bars":[1,2],"n":1e400}})",
        R"({"data":{"bars"[1,2]}})",
        R"({"data":{"bars":[1,2],"t":tru}})",
        R"({"data":{"bars":[1,2],"k":"unterminated}})",
        R"({"data" {"bars":[1,2]}})",
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            (void)vt::json::parse(text);
        } catch (const vt::FormatError& e) {
            expected = e.what();
        }
        // An empty message means the full parser took the text, so the case would prove nothing.
        ASSERT_FALSE(expected.empty()) << "a valid case";

        NumberLists taker({"bars"});
        try {
            (void)vt::json::parseTaking(text, taker, "data");
            ADD_FAILURE() << "parsed";
        } catch (const vt::FormatError& e) {
            EXPECT_EQ(e.what(), expected);
        }
        EXPECT_TRUE(taker.lists.empty());
        // With discard, broken syntax comes back as a discarded value in place of an exception.
        // Text nested too deep still throws.
        EXPECT_TRUE(vt::json::parseTaking(text, taker, "data", OnInvalid::discard).is_discarded());
        EXPECT_TRUE(taker.lists.empty());
    }
}

TEST(SplitParse, EveryParseStartsFromAnEmptyTaker) {
    NumberLists taker({"bars", "warmup"});
    (void)vt::json::parseTaking(R"({"bars":[1],"warmup":[2]})", taker);
    // Both lists must be there first, or the next check would not show that warmup was removed.
    ASSERT_EQ(taker.lists.size(), 2u);
    (void)vt::json::parseTaking(R"({"bars":[3]})", taker);
    EXPECT_EQ(taker.lists, (std::map<std::string, std::vector<double>>{{"bars", {3}}}));
}

}  // namespace
