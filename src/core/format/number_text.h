#pragma once
// Number text: fixed decimals, halves rounded away from zero, "—" for a missing value.
//
// Rounding works on the shortest decimal text that reads back as the same double, so
// what is rounded is the number as written: 2.675 -> "2.68", 1.005 -> "1.01",
// -0.5 at 0 decimals -> "-1". A result that prints as zero never carries a minus sign.
// No thousands separators. Decimals outside 0..20 are clamped into that range.

#include <QString>

#include <optional>

namespace vt::fmt {

// The text shown for a missing or non-finite value.
inline QString dash() { return QStringLiteral("—"); }

// 12.3 at 2 -> "12.30"; -0.004 at 2 -> "0.00"; NaN or infinity -> "—".
QString fixed(double v, int decimals);
QString fixed(std::optional<double> v, int decimals);

// As fixed, with "+" in front of every text that is not negative: 0 -> "+0.00",
// -0.004 -> "+0.00" (it prints as zero), -1.5 -> "-1.50". Missing or non-finite -> "—".
QString signedFixed(double v, int decimals);
QString signedFixed(std::optional<double> v, int decimals);

// fixed / signedFixed followed by "%": 12.5 -> "12.50%", "+3.20%". Missing -> "—" alone.
QString percent(std::optional<double> v, int decimals = 2);
QString signedPercent(std::optional<double> v, int decimals = 2);

// The value that fixed(v, decimals) shows, as a number (2.675 at 2 -> 2.68).
// Non-finite values come back unchanged.
double roundedTo(double v, int decimals);

}  // namespace vt::fmt
