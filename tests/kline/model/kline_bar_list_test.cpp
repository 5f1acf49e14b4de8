// Bar lists read straight from their text give exactly what the bar reader gives, or
// are left to it.

#include "core/errors.h"
#include "kline/model/kline_bar_list.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>

namespace vt {
namespace {

using json::Json;

// Gives the expected answer: the text goes through the full JSON parser and its elements through
// KlineBar::fromJson, so tests compare the direct reader with the bar reader itself and not with
// values typed by hand.
std::vector<KlineBar> readThroughDocument(const std::string& text) {
    const Json doc = json::parse(text);
    return json::Value(doc, "bars").list(KlineBar::fromJson);
}

// Plain == holds for -0.0 and 0.0 although their bits differ, so the comparison is made on the
// 64-bit patterns.
bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
// Two empty optionals count as the same; the !a test keeps an empty pair from being dereferenced.
bool sameBits(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || sameBits(*a, *b));
}

// Equal, and equal to the bit: a -0 where the reader has +0 would show as "-0.00".
void expectSameBars(const std::vector<KlineBar>& got, const std::vector<KlineBar>& want) {
    // Has to be fatal: if the sizes differed, the loop below would index past the end of want. It
    // returns from this helper only, so the calling test goes on to its next case.
    ASSERT_EQ(got, want);
    for (std::size_t i = 0; i < got.size(); ++i) {
        const KlineBar& a = got[i];
        const KlineBar& b = want[i];
        EXPECT_TRUE(sameBits(a.open, b.open) && sameBits(a.high, b.high) && sameBits(a.low, b.low) &&
                    sameBits(a.close, b.close) && sameBits(a.volume, b.volume) && sameBits(a.amount, b.amount) &&
                    sameBits(a.benchmark, b.benchmark) && sameBits(a.extra, b.extra))
            << "bar " << i;
    }
}

TEST(KlineBarList, PlainListsReadAsTheBarReaderReadsThem) {
    // The edges sit in the details. An index of 2147483647.5 is accepted here while 2147483648 is
    // refused in the next test, so a fraction alone does not put it out of range. With repeated
    // keys the last one decides: null then 0 is fine for "i", while 1 then null for "c" is refused
    // below.
    const char* cases[] = {
        // The server's own form.
        R"([{"i":0,"o":10.0,"h":10.5,"l":9.8,"c":10.2,"v":1000.0,"a":10200.0,"d":"2020-01-02","x":1.000213,"g":3,"e":null},)"
        R"({"i":1,"o":10.2,"h":10.4,"l":10.1,"c":10.3,"v":900.0,"a":9270.0,"d":null,"x":null,"g":0,"e":1.5}])",
        "[\n  {\n    \"i\" : -3 ,\t\"o\": 1, \"h\": 2, \"l\": 0.5, \"c\": 1.5\r\n  } ,\n {\"c\":4,\"l\":3,\"h\":5,\"o\":4,\"i\":-2}\n]",
        R"([{"i":-4.9,"o":1,"h":2,"l":0.5,"c":1.5,"d":null,"x":null,"g":4.7}])",
        R"([{"i":2147483647.5,"o":1.2e5,"h":3E-2,"l":-1.25e+1,"c":0.30000000000000004,"v":9.950000000000001,"a":123456789012345678}])",
        R"([{"i":-2147483648,"o":-0,"h":-0.0,"l":0e5,"c":0,"g":-1}])",
        R"([{"i":0,"o":1,"o":2,"h":1,"l":1,"c":1,"v":5,"v":null,"x":1,"x":null,"d":"a","d":null,"g":3,"g":null}])",
        R"([{"i":null,"i":0,"o":null,"o":1,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"zz":"t","k":true,"f":false,"q":null,"n":-12.5,"extra":"2024-01-02"}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"d":"2024-01-02 09:31","":1," ":"~"}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"d":""}])",
        "[]",
        " [ ] ",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        std::vector<KlineBar> bars;
        // More text follows the list, as it would inside a larger message, so the reader must stop
        // at the list's own bracket rather than at the end of its input.
        const std::string tail = ",\"after\":[1]}";
        // The result is the offset just past the closing bracket. It is worked out from the text
        // without the tail, because the tail has a bracket of its own. For " [ ] " the bracket is
        // at 3, so 4 is expected and the trailing space is not counted.
        EXPECT_EQ(readKlineBarList(std::string(text) + tail, bars), std::string(text).find_last_of(']') + 1);
        expectSameBars(bars, readThroughDocument(text));
    }
}

// A result of 0 means the list was not read. It cannot be mistaken for an empty list, since
// reading "[]" gives 2.
TEST(KlineBarList, AnythingElseIsLeftToTheBarReader) {
    const char* cases[] = {
        // The bar reader refuses these.
        R"([{"i":0,"o":"1","h":1,"l":1,"c":1}])",
        R"([{"i":"0","o":1,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"v":true}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"d":5}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"x":[1]}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"g":"1"}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"e":{}}])",
        R"([{"i":0,"o":1,"h":1,"l":1}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":null}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"c":null}])",
        R"([{}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1},7])",
        R"([null])",
        R"([[]])",
        R"([{"i":2147483648,"o":1,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"g":1e10}])",
        // The bar reader takes these, but they need the full parser.
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"d":"2024\/01"}])",
        R"([{"\u0069":0,"o":1,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"d":"二〇二四"}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"k":{"a":1}}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"k":[1]}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"v":12345678901234567890}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"v":1e-400}])",
        // Not JSON at all.
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1},])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c"1}])",
        R"([{"i":0,"o":01,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":1.,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"v":1e400}])",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1,"d":"x)",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1})",
        R"([{"i":0,"o":1,"h":1,"l":1,"c":1} {"i":1,"o":1,"h":1,"l":1,"c":1}])",
        R"([{"i":0,"o":nul,"h":1,"l":1,"c":1}])",
        R"({"i":0,"o":1,"h":1,"l":1,"c":1})",
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Starts with one bar, so that clearing the vector or leaving half-read bars in it would
        // change the size.
        std::vector<KlineBar> bars(1);
        EXPECT_EQ(readKlineBarList(text, bars), 0u);
        EXPECT_EQ(bars.size(), 1u);  // left as it was
    }
}

// The room reserved up front comes from counting braces in text the server sent: it is
// held to what the text could hold and to a ceiling, never to the count alone.
TEST(KlineBarList, RoomReservedUpFrontIsBoundedByTheText) {
    // This is 31 characters, 32 with a comma, the least text one bar can take. Dividing the text
    // length by 32 therefore bounds how many bars it can hold.
    const std::string shortest = R"({"i":0,"o":0,"h":0,"l":0,"c":0})";
    struct Case {
        const char* what;
        std::string text;
        std::size_t atMost;
    };
    // In the first case 200000 / 32 is 6250, and the next multiple of 256 is 25 * 256 = 6400. In
    // the second, 4000000 / 32 is 125000, which is over 65536, so the ceiling decides.
    const Case cases[] = {
        {"braces only", "[" + std::string(200000, '{'), 6400},  // 200000 / 32, rounded up to 256
        {"more braces than the ceiling", "[" + std::string(4000000, '{'), std::size_t(1) << 16},
    };
    for (const auto& c : cases) {
        std::vector<KlineBar> bars;
        EXPECT_EQ(readKlineBarList(c.text, bars), 0u) << c.what;
        // Capacity is what tells here: the read fails and adds no bars, but room reserved before
        // the failure still shows.
        EXPECT_LE(bars.capacity(), c.atMost) << c.what;
    }
    // A list of the shortest bars still gets all its room at once.
    std::string list = "[" + shortest;
    for (int i = 1; i < 3000; ++i) list += "," + shortest;
    list += "]";
    std::vector<KlineBar> bars;
    ASSERT_EQ(readKlineBarList(list, bars), list.size());
    EXPECT_EQ(bars.size(), 3000u);
    // 3000 rounded up to a multiple of 256 is 12 * 256 = 3072. Growth by doubling from one bar
    // would have ended at 4096, so this figure also shows that the room came from the reservation.
    EXPECT_EQ(bars.capacity(), 3072u);
}

TEST(KlineBarList, AMemoryReadsEachListAsAFreshReadWould) {
    const std::string a = R"({"i":0,"o":10.0,"h":10.5,"l":9.8,"c":10.2,"v":1000.0,"d":null,"x":1.0,"g":0,"e":null})";
    const std::string b = R"({"i":1,"o":10.2,"h":10.4,"l":10.1,"c":10.3,"v":900.0,"d":null,"x":null,"g":1,"e":1.5})";
    // Differs from b in one digit of the close and has the same length, so a memory that compared
    // only lengths would hand back the old bar.
    const std::string b2 = R"({"i":1,"o":10.2,"h":10.4,"l":10.1,"c":10.4,"v":900.0,"d":null,"x":null,"g":1,"e":1.5})";
    const std::string c = R"({"i":2,"o":10.3,"h":10.9,"l":10.0,"c":10.8,"v":1200.0,"d":"2024-03-01","x":1.01,"g":2,"e":null})";
    // Leaves out the optional fields, so values carried over from a bar remembered earlier would
    // show up in it.
    const std::string d = R"({"i":3,"o":10.8,"h":11.0,"l":10.6,"c":10.7})";
    // Read in this order through one memory; each after the one before it.
    const struct {
        const char* name;
        std::string text;
        bool read;
    } steps[] = {
        {"first", "[" + a + "," + b + "]", true},
        {"the same again", "[" + a + "," + b + "]", true},
        {"one more bar", "[" + a + "," + b + "," + c + "]", true},
        {"a bar changed inside", "[" + a + "," + b2 + "," + c + "]", true},
        {"the last bar gone", "[" + a + "," + b2 + "]", true},
        {"a first bar that differs", "[" + b + "," + c + "]", true},
        {"spaced", "[ " + b + " ,\n " + c + " , " + d + " ]", true},
        {"spaced, then one more", "[ " + b + " ,\n " + c + " , " + d + " , " + a + " ]", true},
        {"a repeated start, then a bar the reader refuses", "[ " + b + " ,\n " + c + R"( , {"i":"9","o":1,"h":1,"l":1,"c":1}])", false},
        {"after a refusal", "[" + a + "," + b + "]", true},
        {"a repeated start, then no closing bracket", "[" + a + "," + b + "," + c, false},
        {"empty", "[]", true},
        {"after an empty one", "[" + a + "]", true},
    };
    KlineBarListMemory memory;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string tail = ",\"after\":[1]}";
        // Both vectors are new in each step, so whatever they hold came from this read.
        std::vector<KlineBar> fresh;
        std::vector<KlineBar> remembered;
        const std::size_t want = readKlineBarList(step.text + tail, fresh);
        // Checks the table itself. Without it, a plain reader that refused everything would agree
        // with a memory that did the same, and the step would prove nothing.
        EXPECT_EQ(want > 0, step.read);
        EXPECT_EQ(memory.read("bars", step.text + tail, remembered), want);
        expectSameBars(remembered, fresh);
        // Another key keeps its own list.
        std::vector<KlineBar> other;
        // The added 2 is for the brackets. This read falls between two reads of "bars" in each
        // round, so keeping one list for both keys would upset the next step.
        EXPECT_EQ(memory.read("warmup", "[" + d + "]", other), d.size() + 2);
        expectSameBars(other, readThroughDocument("[" + d + "]"));
    }
}

// Follows a list from take, which parses and holds it, to release, which gives it up. Only the
// names given to the constructor take part.
TEST(KlineBarList, ATakerHandsEachListOverOnce) {
    KlineBarLists lists{"bars", "warmup"};
    EXPECT_TRUE(lists.takes("bars"));
    EXPECT_FALSE(lists.takes("fills"));
    const std::string text = R"([{"i":0,"o":1,"h":1,"l":1,"c":1}])";
    EXPECT_EQ(lists.take("bars", text), text.size());
    // A refused list leaves nothing held, which is why releasing "warmup" comes back empty below.
    EXPECT_EQ(lists.take("warmup", "[1]"), 0u);
    // The text is good, but the name was not given at construction, so the result is 0 as for a
    // refusal.
    EXPECT_EQ(lists.take("fills", text), 0u);
    EXPECT_FALSE(lists.release("warmup"));
    const auto bars = lists.release("bars");
    // Fatal because the next line dereferences the result.
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->size(), 1u);
    EXPECT_FALSE(lists.release("bars"));
    (void)lists.take("bars", text);
    // Drops a list that was taken but not yet released, so that it cannot turn up in a later
    // round.
    lists.reset();
    EXPECT_FALSE(lists.release("bars"));
}

}  // namespace
}  // namespace vt
