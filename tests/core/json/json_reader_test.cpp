/*
 * Checks the strict, typed reading of JSON replies into plain structs. A text is parsed into a
 * Json document, Obj wraps it, and readers such as readGame ask for keys by type; nested objects
 * and lists pass an Obj to a further reader, which is how error paths like "bars[3].c" grow. A
 * wrong type stops the whole read with a FormatError naming the path, while flag and the tolerant
 * calls accept other types. The first tests go through the small Game reader, and the later ones
 * call Obj directly.
 */
#include "core/errors.h"
#include "core/json/reader.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using vt::json::Json;
using vt::json::Obj;

struct Bar {
    int i;
    double c;
    double v;
};

Bar readBar(const Obj& r) {
    // Braces evaluate left to right, so i is checked before c, and {"i": 0} fails with "bars[0].c:
    // missing". Only v may be absent; it then reads as 0.
    return {r.req<int>("i"), r.req<double>("c"), r.opt<double>("v", 0)};
}

// A small model reader in the shape the feature readers take.
struct Game {
    QString id;
    int cursor;
    int lotSize;
    double leverage;
    QString unit;
    bool daily;
    std::optional<QString> note;
    std::optional<bool> counted;
    std::vector<Bar> bars;
    std::optional<Bar> last;
    std::vector<QString> tags;
    bool minute;
};

// Keys are read in this order and the first failure ends the read, so a reply with two faults
// reports the one met first. Keys that are not asked for, such as unknown_key, are ignored.
Game readGame(const Obj& r) {
    Game g;
    g.id = r.req<QString>("session_id");
    g.cursor = r.req<int>("cursor");
    // The default replaces only an absent or null value; a wrong type still throws, so "lot_size":
    // true does not become 100.
    g.lotSize = r.opt<int>("lot_size", 100);
    g.leverage = r.opt<double>("max_leverage", 1);
    g.unit = r.opt<QString>("unit", QStringLiteral("股"));
    g.daily = r.opt<bool>("daily", false);
    g.note = r.maybe<QString>("note");
    g.counted = r.maybe<bool>("counted");
    // Checked for type but not kept: null or absence passes, while "at_end": "yes" fails the read.
    r.dropped<bool>("at_end");
    r.dropped<Obj>("prev");
    // Elements go through readBar with their index in the path. An absent or null list is empty,
    // but a null element is an error.
    g.bars = r.list("bars", readBar);
    g.last = r.maybe("last", readBar);
    g.tags = r.list<QString>("tags");
    // Unlike opt<bool>, flag does not throw: 1 or "true" reads as false here, where daily would
    // fail the reply.
    g.minute = r.flag("minute");
    (void)r.tolerant("strategy");
    return g;
}

Game readGame(std::string_view text) {
    const Json doc = vt::json::parse(text);
    return readGame(Obj(doc));
}

// Gives the error text of a read, or a marker that no expected message equals, so a read that
// wrongly succeeds shows up as a mismatch. Errors other than FormatError pass through and fail the
// test.
std::string failure(std::string_view text) {
    try {
        readGame(text);
    } catch (const vt::FormatError& e) {
        return e.what();
    }
    return "(read fine)";
}

TEST(JsonReader, ReadsRequiredOptionalAndNestedKeys) {
    const Game g = readGame(R"({
        "session_id": "s1", "cursor": 12.9, "lot_size": 200, "max_leverage": 2,
        "unit": "张", "daily": true, "note": "看好", "counted": false, "at_end": null,
        "prev": {"x": 1}, "bars": [{"i": 0, "c": 10}, {"i": 1.0, "c": 10.5, "v": 3e3}],
        "last": {"i": -1, "c": 9.5}, "tags": ["a", "b"], "minute": true,
        "strategy": "anything", "unknown_key": [1, 2]})");
    EXPECT_EQ(g.id, "s1");
    EXPECT_EQ(g.cursor, 12);
    EXPECT_EQ(g.lotSize, 200);
    EXPECT_DOUBLE_EQ(g.leverage, 2.0);
    EXPECT_EQ(g.unit, QStringLiteral("张"));
    EXPECT_TRUE(g.daily);
    EXPECT_EQ(g.note, QStringLiteral("看好"));
    // Holds only if the optional is set and false; an empty optional does not equal false.
    EXPECT_EQ(g.counted, false);
    ASSERT_EQ(g.bars.size(), 2u);
    EXPECT_EQ(g.bars[1].i, 1);
    EXPECT_DOUBLE_EQ(g.bars[1].c, 10.5);
    EXPECT_DOUBLE_EQ(g.bars[1].v, 3000.0);
    EXPECT_DOUBLE_EQ(g.bars[0].v, 0.0);
    ASSERT_TRUE(g.last);
    EXPECT_EQ(g.last->i, -1);
    EXPECT_EQ(g.tags, (std::vector<QString>{"a", "b"}));
    EXPECT_TRUE(g.minute);
}

// Both texts give values to the two required keys only, once leaving the rest out and once writing
// null. Null in a required key counts as missing, not as a wrong type.
TEST(JsonReader, AbsentAndNullReadTheSame) {
    for (const char* text : {R"({"session_id": "s", "cursor": 0})",
                             R"({"session_id": "s", "cursor": 0, "lot_size": null, "max_leverage": null,
                                 "unit": null, "daily": null, "note": null, "counted": null, "at_end": null,
                                 "prev": null, "bars": null, "last": null, "tags": null, "minute": null,
                                 "strategy": null})"}) {
        SCOPED_TRACE(text);
        const Game g = readGame(text);
        EXPECT_EQ(g.lotSize, 100);
        EXPECT_DOUBLE_EQ(g.leverage, 1.0);
        EXPECT_EQ(g.unit, QStringLiteral("股"));
        EXPECT_FALSE(g.daily);
        EXPECT_FALSE(g.note);
        EXPECT_FALSE(g.counted);
        EXPECT_TRUE(g.bars.empty());
        EXPECT_FALSE(g.last);
        EXPECT_TRUE(g.tags.empty());
        EXPECT_FALSE(g.minute);
    }
    EXPECT_EQ(failure(R"({"session_id": null, "cursor": 0})"), "session_id: missing");
}

TEST(JsonReader, AWrongTypeAnywhereFailsTheWholeReplyNamingThePath) {
    // Each case adds its keys after these two. A case that repeats cursor relies on the later of
    // two equal keys being kept, so the 1 here is replaced.
    const std::string ok = R"("session_id": "s", "cursor": 1)";
    struct Case {
        std::string extra;
        std::string message;
    };
    // Indexes count from zero and name the failing element: in the four-bar list only the last has
    // "c": "1", hence bars[3].c. 2147483648 is one above the largest int.
    const Case cases[] = {
        {R"("cursor": "1")", "cursor: expected number"},
        {R"("lot_size": true)", "lot_size: expected number"},
        {R"("max_leverage": "2")", "max_leverage: expected number"},
        {R"("unit": 5)", "unit: expected string"},
        {R"("daily": 1)", "daily: expected bool"},
        {R"("daily": "true")", "daily: expected bool"},
        {R"("counted": 0)", "counted: expected bool"},
        {R"("note": ["x"])", "note: expected string"},
        {R"("at_end": "yes")", "at_end: expected bool"},
        {R"("prev": "x")", "prev: expected object"},
        {R"("prev": [])", "prev: expected object"},
        {R"("bars": {})", "bars: expected list"},
        {R"("bars": [{"i": 0, "c": 1}, 7])", "bars[1]: expected object"},
        {R"("bars": [{"i": 0, "c": 1}, null])", "bars[1]: expected object"},
        {R"("bars": [{"i": 0, "c": 1}, {"i": 1, "c": 1}, {"i": 2, "c": 1}, {"i": 3, "c": "1"}])",
         "bars[3].c: expected number"},
        {R"("bars": [{"i": 0}])", "bars[0].c: missing"},
        {R"("bars": [{"i": 0, "c": 1, "v": false}])", "bars[0].v: expected number"},
        {R"("last": {"i": 0, "c": null})", "last.c: missing"},
        {R"("last": 3)", "last: expected object"},
        {R"("tags": ["a", 1])", "tags[1]: expected string"},
        {R"("tags": ["a", null])", "tags[1]: expected string"},
        {R"("cursor": 2147483648)", "cursor: number out of range"},
        {R"("cursor": -2147483649)", "cursor: number out of range"},
        {R"("cursor": 1e12)", "cursor: number out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        EXPECT_EQ(failure("{" + ok + ", " + c.extra + "}"), c.message);
    }
    // A missing required key, and a reply that is not an object at all.
    EXPECT_EQ(failure(R"({"session_id": "s"})"), "cursor: missing");
    // With no root path given, the reply itself is called "reply", though keys inside it get no
    // such prefix.
    EXPECT_EQ(failure("[]"), "reply: expected object");
}

TEST(JsonReader, FailureIsAFinalProgramErrorThatNeverQuotesTheValue) {
    const Json doc = vt::json::parse(R"({"token": {"secret": "tk-123456"}})");
    try {
        (void)Obj(doc).req<QString>("token");
        FAIL() << "read a wrong type";
    } catch (const vt::ProgramError& e) {
        // Caught as ProgramError to show that a reading failure is one. The message gives only the
        // path and the expected type.
        EXPECT_EQ(std::string(e.what()), "token: expected string");
    }
    try {
        (void)vt::json::parse(R"({"token": "tk-123456")");
        FAIL() << "parsed a broken reply";
    } catch (const vt::FormatError& e) {
        // The parser library's own message quotes the last text it read, so it must not be handed
        // on unchanged.
        EXPECT_EQ(std::string(e.what()).find("tk-"), std::string::npos) << e.what();
    }
}

// The cut is toward zero, so -3.9 gives -3 where floor would give -4. The range applies to the cut
// value: 2147483647.9 still fits int.
TEST(JsonReader, IntKeepsTheIntegerPartOfAnyNumber) {
    struct Case {
        const char* number;
        qint64 expected;
    };
    const Case cases[] = {
        {"3", 3},       {"3.9", 3},     {"-3.9", -3},         {"-0.5", 0},
        {"1e2", 100},   {"7.0", 7},     {"2147483647", 2147483647}, {"-2147483648", -2147483648LL},
        {"2147483647.9", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const Json doc = vt::json::parse(std::string(R"({"n": )") + c.number + "}");
        EXPECT_EQ(Obj(doc).req<int>("n"), c.expected);
        EXPECT_EQ(Obj(doc).req<qint64>("n"), c.expected);
    }
    // b and e are the ends of qint64. c is 2^63, one too many for qint64 but exact as a double, so
    // it fails as the first and reads as the second.
    const Json big = vt::json::parse(R"({"a": 1e12, "b": 9223372036854775807, "c": 9223372036854775808,
                                         "d": 1e19, "e": -9223372036854775808})");
    const Obj r(big);
    EXPECT_EQ(r.req<qint64>("a"), 1'000'000'000'000LL);
    EXPECT_EQ(r.req<qint64>("b"), std::numeric_limits<qint64>::max());
    EXPECT_THROW((void)r.req<qint64>("c"), vt::FormatError);
    EXPECT_THROW((void)r.req<qint64>("d"), vt::FormatError);
    EXPECT_EQ(r.req<qint64>("e"), std::numeric_limits<qint64>::min());
    EXPECT_DOUBLE_EQ(r.req<double>("c"), 9223372036854775808.0);
}

TEST(JsonReader, NumbersBeyondADoubleAndNonFiniteValuesFail) {
    EXPECT_THROW((void)vt::json::parse(R"({"n": 1e400})"), vt::FormatError);
    // JSON text has no NaN or infinity, so the document is built by hand. Converting either to int
    // would be undefined, so the check has to come before the cast.
    Json doc = Json::object();
    doc["n"] = std::numeric_limits<double>::quiet_NaN();
    doc["inf"] = std::numeric_limits<double>::infinity();
    const Obj r(doc);
    EXPECT_THROW((void)r.req<double>("n"), vt::FormatError);
    EXPECT_THROW((void)r.req<int>("n"), vt::FormatError);
    EXPECT_THROW((void)r.req<double>("inf"), vt::FormatError);
}

TEST(JsonReader, FlagIsTrueOnlyForTheJsonTrueAndNeverFails) {
    const Json doc = vt::json::parse(R"({"t": true, "f": false, "one": 1, "text": "true",
                                         "obj": {}, "list": [true], "nul": null})");
    const Obj r(doc);
    EXPECT_TRUE(r.flag("t"));
    for (const char* key : {"f", "one", "text", "obj", "list", "nul", "absent"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(r.flag(key));
    }
}

TEST(JsonReader, TolerantKeysAcceptAnything) {
    const Json doc = vt::json::parse(R"({"s": "x", "n": 1, "l": [1, "a"], "o": {"k": 1}, "nul": null})");
    const Obj r(doc);
    EXPECT_TRUE(r.tolerant("s"));
    EXPECT_TRUE(r.tolerant("l"));
    EXPECT_FALSE(r.tolerant("nul"));
    EXPECT_FALSE(r.tolerant("absent"));
    // tolerantObj is empty for these non-objects too, where tolerant is empty only for null or an
    // absent key.
    for (const char* key : {"s", "n", "l", "nul", "absent"}) EXPECT_FALSE(r.tolerantObj(key)) << key;
    ASSERT_TRUE(r.tolerantObj("o"));
    EXPECT_EQ(r.tolerantObj("o")->req<int>("k"), 1);
    // What is read inside a tolerant value is strict again, with its path.
    EXPECT_TRUE(r.tolerant("s")->isString());
    try {
        (void)r.tolerant("l")->list<double>();
        FAIL();
    } catch (const vt::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "l[1]: expected number");
    }
}

TEST(JsonReader, ListElementsAreExactlyTrueWhenAskedAsValues) {
    const Json doc = vt::json::parse(R"({"days": [true, false, 1, "true", null]})");
    std::vector<bool> days;
    // Asked for as Value, elements arrive without a type check, so the null that list<QString>
    // would refuse is kept and the result has five places.
    for (const auto& v : Obj(doc).list<vt::json::Value>("days")) days.push_back(v.isTrue());
    EXPECT_EQ(days, (std::vector<bool>{true, false, false, false, false}));
}

TEST(JsonReader, KeepsTheOrderOfKeys) {
    // The keys are out of alphabetical order, so a sorted map would give a, b, m, z and fail.
    const Json doc = vt::json::parse(R"({"vars": {"z": 1, "a": 2, "m": null, "b": 3}})");
    const Obj vars = Obj(doc).obj("vars");
    std::vector<std::string> keys;
    std::vector<std::string> paths;
    vars.each([&](const std::string& key, const vt::json::Value& v) {
        keys.push_back(key);
        paths.push_back(v.path());
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "b"}));
    EXPECT_EQ(paths.front(), "vars.z");
    EXPECT_EQ(vars.raw().dump(), R"({"z":1,"a":2,"m":null,"b":3})");
}

TEST(JsonReader, RootPathPrefixesEveryMessage) {
    const Json doc = vt::json::parse(R"({"session": {"cursor": "x"}, "items": [{"id": 1}]})");
    const Obj r(doc, "data");
    try {
        (void)r.obj("session").req<int>("cursor");
        FAIL();
    } catch (const vt::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "data.session.cursor: expected number");
    }
    try {
        (void)r.list("items", [](const Obj& o) { return o.req<QString>("id"); });
        FAIL();
    } catch (const vt::FormatError& e) {
        EXPECT_EQ(std::string(e.what()), "data.items[0].id: expected string");
    }
}

}  // namespace

// The keys are asked for out of order, a and cc twice, so a lookup that only moved forward from
// its last hit would miss some. c and cc share a prefix, so names must match in full.
TEST(JsonReaderOrder, KeysAreFoundInAnyOrderOfAsking) {
    const Json doc = vt::json::parse(R"({"a": 1, "b": null, "c": 3, "cc": 4, "d": "x"})");
    const Obj r(doc);
    EXPECT_EQ(r.req<int>("cc"), 4);
    EXPECT_EQ(r.req<int>("a"), 1);
    EXPECT_FALSE(r.has("b"));
    EXPECT_FALSE(r.has("zz"));
    EXPECT_EQ(r.req<int>("c"), 3);
    EXPECT_EQ(r.req<std::string>("d"), "x");
    EXPECT_EQ(r.req<int>("a"), 1);
    EXPECT_FALSE(r.has(""));
    EXPECT_EQ(r.req<int>("cc"), 4);
}
