/*
 * Fixes the text that numbers are shown as: a set count of decimals, an optional plus or percent
 * sign, and a dash where there is no number. Rounding works on the shortest decimal form of a
 * double, not on its exact binary value, and the sign is chosen after rounding. The signed and
 * percent forms follow the same rules, and roundedTo gives the rounded value back as a number.
 */
#include "core/format/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vt::fmt;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
    double v;
    int decimals;
    const char* text;
};

// 2.675 is stored slightly below 2.675, so rounding the stored value would give 2.67; the expected
// 2.68 comes from the digits as written. Halves go away from zero, so 2.5 gives 3 where rounding
// to even would give 2.
TEST(NumberText, FixedRoundsHalvesAwayFromZeroOnTheWrittenNumber) {
    const Case cases[] = {
        {12.3, 2, "12.30"},      {0.5, 3, "0.500"},        {-1, 2, "-1.00"},
        {2.675, 2, "2.68"},      {1.005, 2, "1.01"},       {-2.675, 2, "-2.68"},
        {0.125, 2, "0.13"},      {0.5, 0, "1"},            {1.5, 0, "2"},
        {2.5, 0, "3"},           {-0.5, 0, "-1"},          {-2.5, 0, "-3"},
        {0.45, 1, "0.5"},        {0.44999, 1, "0.4"},      {9.995, 2, "10.00"},
        {999.95, 1, "1000.0"},   {9999.99, 1, "10000.0"},  {-9.5, 0, "-10"},
        {0, 2, "0.00"},          {0, 0, "0"},              {7, 0, "7"},
        {1234567.891, 2, "1234567.89"},
        {0.001, 2, "0.00"},      {0.005, 2, "0.01"},       {1e-7, 3, "0.000"},
        {5e-324, 2, "0.00"},
        {123456789, 0, "123456789"},
        {1e21, 2, "1000000000000000000000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " at " << c.decimals);
        EXPECT_EQ(fixed(c.v, c.decimals), QString::fromUtf8(c.text));
    }
    // The shortest digits are 15, followed by 299 zeros to make the 301 digits of 1.5e300. The
    // exact binary value would have other digits there.
    EXPECT_EQ(fixed(-1.5e300, 0), QStringLiteral("-15") + QString(299, QLatin1Char('0')));
    EXPECT_EQ(fixed(std::numeric_limits<double>::max(), 0).size(), 309);
}

TEST(NumberText, NegativeZeroAndTinyNegativesPrintAsZero) {
    // -0.004 rounds to zero and loses its minus, but -0.005 rounds to -0.01 and keeps it.
    const Case cases[] = {
        {-0.0, 2, "0.00"}, {-0.004, 2, "0.00"}, {-0.4, 0, "0"}, {-1e-12, 3, "0.000"}, {-0.005, 2, "-0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " at " << c.decimals);
        EXPECT_EQ(fixed(c.v, c.decimals), QString::fromUtf8(c.text));
    }
}

// The plus depends on the rounded text, not on the input, so -0.004 at two decimals is "+0.00".
TEST(NumberText, SignedPutsAPlusOnEveryTextThatIsNotNegative) {
    const Case cases[] = {
        {3.2, 2, "+3.20"}, {0, 2, "+0.00"},   {-0.0, 2, "+0.00"}, {-0.004, 2, "+0.00"},
        {-12.5, 2, "-12.50"}, {0.5, 0, "+1"}, {-0.5, 0, "-1"},    {1e21, 0, "+1000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " at " << c.decimals);
        EXPECT_EQ(signedFixed(c.v, c.decimals), QString::fromUtf8(c.text));
    }
}

TEST(NumberText, MissingOrNonFiniteIsADash) {
    const QString dashText = QStringLiteral("—");
    EXPECT_EQ(dash(), dashText);
    for (double v : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(fixed(v, 2), dashText);
        EXPECT_EQ(signedFixed(v, 2), dashText);
        // The dash stands alone, without a percent sign or a plus.
        EXPECT_EQ(percent(v), dashText);
        EXPECT_EQ(signedPercent(v), dashText);
    }
    EXPECT_EQ(fixed(std::optional<double>(), 2), dashText);
    EXPECT_EQ(signedFixed(std::optional<double>(), 2), dashText);
    EXPECT_EQ(percent(std::nullopt), dashText);
    EXPECT_EQ(signedPercent(std::nullopt), dashText);
    EXPECT_EQ(fixed(std::optional<double>(1.25), 1), QStringLiteral("1.3"));
}

TEST(NumberText, Percentages) {
    EXPECT_EQ(signedPercent(3.2), QStringLiteral("+3.20%"));
    EXPECT_EQ(signedPercent(0), QStringLiteral("+0.00%"));
    EXPECT_EQ(signedPercent(-12.5), QStringLiteral("-12.50%"));
    EXPECT_EQ(signedPercent(10.04, 1), QStringLiteral("+10.0%"));
    EXPECT_EQ(percent(12.5), QStringLiteral("12.50%"));
    // The input already counts in percent: 66.6 becomes 67%, not 6660%.
    EXPECT_EQ(percent(66.6, 0), QStringLiteral("67%"));
}

TEST(NumberText, DecimalsOutsideTheUsableRangeAreClamped) {
    EXPECT_EQ(fixed(2.5, -3), QStringLiteral("3"));
    // 40 is cut to 20 decimals, as -3 above is raised to 0. The tail is zeros because 0.1 is
    // written out from its shortest digits.
    EXPECT_EQ(fixed(0.1, 40), QStringLiteral("0.10000000000000000000"));
}

TEST(NumberText, RoundedToGivesTheNumberTheTextShows) {
    EXPECT_DOUBLE_EQ(roundedTo(2.675, 2), 2.68);
    EXPECT_DOUBLE_EQ(roundedTo(1.005, 2), 1.01);
    EXPECT_DOUBLE_EQ(roundedTo(-2.5, 0), -3.0);
    EXPECT_DOUBLE_EQ(roundedTo(10.0 * 0.95, 2), 9.5);
    EXPECT_DOUBLE_EQ(roundedTo(12.344, 2), 12.34);
    // NaN comes back as NaN, since a number has no dash to show; it equals nothing, hence isnan.
    EXPECT_TRUE(std::isnan(roundedTo(kNaN, 2)));
}

}  // namespace
