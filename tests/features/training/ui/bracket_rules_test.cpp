/*
 * Pins down the rules for putting a take-profit and a stop-loss on a position: which preset chips
 * can be used, when a stop is suggested, and how typed prices are read and judged. The rules are
 * built from a signed quantity, the cost, the current price, and the take-profit and stop already
 * set, in that order. A negative quantity is a short position, which swaps the sides of the price.
 * Typed text is filtered, read as a number and only then compared with the price.
 */
#include "features/training/ui/bracket_rules.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

// Writes one side's chips as a single line, take-profits for true and stops for false, so a table
// row can check labels, order and the disabled state together.
std::string presets(const BracketRules& r, bool profit) {
    std::string out;
    for (const BracketPreset& p : r.presets(profit)) {
        if (!out.empty()) out += " | ";
        out += p.label.toStdString() + (p.enabled ? "" : " (off)");
    }
    return out;
}

TEST(BracketRules, PresetsFollowTheSideAndThePrice) {
    // A chip is the cost moved by its percentage, or the current price moved when the cost is 0.
    // With cost 10 and price 10.60, 5% gives 10.50, which is already passed, so it is off. In the
    // last row 9.5244 × 1.05 = 10.0006 is written as 10.00, equal to the price, and is off too.
    const struct {
        const char* name;
        BracketRules rules;
        const char* take;
        const char* stop;
        bool takeNote, stopNote;
    } cases[] = {
        {"long, cost 10.00, price 10.60: the first two take-profits are passed",
         BracketRules(300, 10, 10.6, std::nullopt, std::nullopt),
         "3% · 10.30 (off) | 5% · 10.50 (off) | 8% · 10.80 | 15% · 11.50", "2% · 9.80 | 3% · 9.70 | 5% · 9.50 | 8% · 9.20",
         true, false},
        {"short, cost 10.00: the sides swap", BracketRules(-300, 10, 10, std::nullopt, std::nullopt),
         "3% · 9.70 | 5% · 9.50 | 8% · 9.20 | 15% · 8.50", "2% · 10.20 | 3% · 10.30 | 5% · 10.50 | 8% · 10.80", false,
         false},
        {"no cost: from the current price", BracketRules(300, 0, 20, std::nullopt, std::nullopt),
         "3% · 20.60 | 5% · 21.00 | 8% · 21.60 | 15% · 23.00", "2% · 19.60 | 3% · 19.40 | 5% · 19.00 | 8% · 18.40", false,
         false},
        // A chip is judged by the price it writes: 10.004 would be written as 10.00, the price itself.
        {"a preset that rounds onto the price is off", BracketRules(300, 9.5244, 10.0, std::nullopt, std::nullopt),
         "3% · 9.81 (off) | 5% · 10.00 (off) | 8% · 10.29 | 15% · 10.95", "2% · 9.33 | 3% · 9.24 | 5% · 9.05 | 8% · 8.76",
         true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(presets(c.rules, true), c.take) << c.name;
        EXPECT_EQ(presets(c.rules, false), c.stop) << c.name;
    }
    const BracketRules longOne(300, 10, 10.6, std::nullopt, std::nullopt);
    // Prices are written with two decimals, and a short position adds a remark in brackets that
    // the directions are reversed.
    EXPECT_EQ(longOne.headLine(), QStringLiteral("成本 10.00 · 现价 10.60"));
    EXPECT_EQ(longOne.presetNote(true), QStringLiteral("现价 10.60 已经过了灰掉的这几档 —— 止盈要挂在现价 10.60 之上"));
    EXPECT_EQ(BracketRules(-300, 10, 10, std::nullopt, std::nullopt).headLine(),
              QStringLiteral("成本 10.00 · 现价 10.00（持空，方向相反）"));
}

TEST(BracketRules, StopSuggestion) {
    // The suggestion is for a long position with neither price set, and needs the price strictly
    // above cost less 5%. With cost 10 that level is 9.50: a price of 9.6 shows it, 9.5 does not,
    // since a stop has to lie below the price.
    const struct {
        const char* name;
        BracketRules rules;
        bool shown;
    } cases[] = {
        {"long, price above the -5% level", BracketRules(300, 10, 9.6, std::nullopt, std::nullopt), true},
        {"long, price at the level", BracketRules(300, 10, 9.5, std::nullopt, std::nullopt), false},
        {"long, price under it", BracketRules(300, 10, 9.4, std::nullopt, std::nullopt), false},
        {"a stop already set", BracketRules(300, 10, 10.6, std::nullopt, 9.5), false},
        {"a take-profit already set", BracketRules(300, 10, 10.6, 11.0, std::nullopt), false},
        {"short", BracketRules(-300, 10, 10, std::nullopt, std::nullopt), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rules.showStopSuggestion(), c.shown) << c.name;
}

TEST(BracketRules, TypedPrices) {
    const BracketRules longOne(300, 10, 10.6, std::nullopt, std::nullopt);
    const BracketRules shortOne(-300, 10, 10, std::nullopt, std::nullopt);
    const QString tpAbove = QStringLiteral("止盈要挂在现价 10.60 之上");
    const QString slBelow = QStringLiteral("止损要挂在现价 10.60 之下");
    // The result is either a message or the choice to store. Mind the order: submit takes the
    // take-profit first, while BracketChoice holds the stop first, so 9.5 and 10.5 typed for the
    // short come back as 10.5, 9.5. Blank text means no price and is valid; a price equal to the
    // current one is refused. With two mistakes the take-profit is the one reported.
    const struct {
        const char* name;
        BracketRules rules;
        QString tp, sl;
        std::variant<QString, BracketChoice> expected;
    } cases[] = {
        {"both set on the right sides", longOne, "11.2", " 9.5 ", BracketChoice{9.5, 11.2}},
        {"both empty clears both", longOne, "", "  ", BracketChoice{}},
        {"only a stop", longOne, "", "9.8", BracketChoice{9.8, std::nullopt}},
        {"a point at the end reads as the number", longOne, "", "5.", BracketChoice{5.0, std::nullopt}},
        {"take-profit at the price", longOne, "10.60", "", tpAbove},
        {"take-profit under the price", longOne, "10.5", "", tpAbove},
        {"stop-loss above the price", longOne, "", "10.7", slBelow},
        {"two points", longOne, "1.2.3", "", QStringLiteral("止盈价填的不是数字")},
        {"a point alone", longOne, "", ".", QStringLiteral("止损价填的不是数字")},
        {"zero is no price", longOne, "", "0", QStringLiteral("止损价填的不是数字")},
        {"zero with decimals too", longOne, "0.00", "", QStringLiteral("止盈价填的不是数字")},
        {"take-profit reported first", longOne, "x", "y", QStringLiteral("止盈价填的不是数字")},
        {"a wrong take-profit before a wrong stop", longOne, "10", "11", tpAbove},
        {"short: take-profit below, stop above", shortOne, "9.5", "10.5", BracketChoice{10.5, 9.5}},
        {"short: take-profit above", shortOne, "10.5", "", QStringLiteral("止盈要挂在现价 10.00 之下")},
        {"short: stop below", shortOne, "", "9.9", QStringLiteral("止损要挂在现价 10.00 之上")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rules.submit(c.tp, c.sl), c.expected) << c.name;
}

TEST(BracketRules, InputFilterAndReading) {
    // The filter keeps digits and points and drops everything else, so a sign or an exponent
    // disappears: -3e5 becomes 35. It does not count the points, which is why 1.2.3 passes here
    // and is refused when read.
    EXPECT_EQ(bracketInputFiltered(QStringLiteral("1a2.5b")), QStringLiteral("12.5"));
    EXPECT_EQ(bracketInputFiltered(QStringLiteral("-3e5 元")), QStringLiteral("35"));
    EXPECT_EQ(bracketInputFiltered(QStringLiteral("1.2.3")), QStringLiteral("1.2.3"));
    // Reading wants at least one digit and at most one point, at either end if need be. Forms a
    // general number parser would take, such as 1e3 and inf, give no value.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"10.25", 10.25}, {"5.", 5.0}, {".5", 0.5}, {"007", 7.0}, {".", std::nullopt},
                 {"1.2.3", std::nullopt}, {"", std::nullopt}, {"1e3", std::nullopt}, {"inf", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(bracketPriceOf(QString::fromLatin1(c.text)), c.value) << c.text;
    EXPECT_EQ(BracketRules::priceText(9.5), QStringLiteral("9.50"));
    // No price gives empty text, which submit reads back as no price.
    EXPECT_EQ(BracketRules::priceText(std::nullopt), QString());
}

}  // namespace
}  // namespace vt
