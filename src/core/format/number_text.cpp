#include "core/format/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vt::fmt {

namespace {

constexpr int kMaxDecimals = 20;

// |v| rounded to `decimals` places, halves away from zero, as plain digits with a point.
// Sets *negative when the rounded text is not zero and v is below zero.
std::string roundedDigits(double v, int decimals, bool* negative) {
    // Shortest round-trip form, e.g. "-2.675e+00": digits and a decimal exponent.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));

    const bool neg = sci.front() == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(neg ? 1 : 0, ePos - (neg ? 1 : 0)))
        if (c != '.') digits += c;
    int exp = 0;
    std::from_chars(sci.data() + ePos + (sci[ePos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);

    // Digit i of `digits` has weight 10^(exp - i). Lay out every place from the
    // integer part down to one past the last kept decimal.
    const int intLen = std::max(exp + 1, 1);
    const int len = intLen + decimals + 1;
    std::string out(static_cast<std::size_t>(len), '0');
    for (int p = 0; p < len; ++p) {
        const int i = exp - (intLen - 1 - p);
        if (i >= 0 && i < static_cast<int>(digits.size())) out[static_cast<std::size_t>(p)] = digits[static_cast<std::size_t>(i)];
    }
    const bool roundUp = out.back() >= '5';
    out.pop_back();
    if (roundUp) {
        int p = static_cast<int>(out.size()) - 1;
        for (; p >= 0; --p) {
            if (out[static_cast<std::size_t>(p)] == '9') {
                out[static_cast<std::size_t>(p)] = '0';
            } else {
                ++out[static_cast<std::size_t>(p)];
                break;
            }
        }
        if (p < 0) out.insert(out.begin(), '1');
    }
    *negative = neg && out.find_first_not_of('0') != std::string::npos;
    if (decimals > 0) out.insert(out.size() - static_cast<std::size_t>(decimals), 1, '.');
    return out;
}

QString format(double v, int decimals, bool plus) {
    if (!std::isfinite(v)) return dash();
    bool negative = false;
    const std::string digits = roundedDigits(v, std::clamp(decimals, 0, kMaxDecimals), &negative);
    QString s = QString::fromLatin1(digits);
    if (negative) s.prepend(QLatin1Char('-'));
    else if (plus) s.prepend(QLatin1Char('+'));
    return s;
}

}  // namespace

QString fixed(double v, int decimals) { return format(v, decimals, false); }

QString fixed(std::optional<double> v, int decimals) { return v ? format(*v, decimals, false) : dash(); }

QString signedFixed(double v, int decimals) { return format(v, decimals, true); }

QString signedFixed(std::optional<double> v, int decimals) { return v ? format(*v, decimals, true) : dash(); }

QString percent(std::optional<double> v, int decimals) {
    if (!v || !std::isfinite(*v)) return dash();
    return format(*v, decimals, false) + QLatin1Char('%');
}

QString signedPercent(std::optional<double> v, int decimals) {
    if (!v || !std::isfinite(*v)) return dash();
    return format(*v, decimals, true) + QLatin1Char('%');
}

double roundedTo(double v, int decimals) {
    if (!std::isfinite(v)) return v;
    bool negative = false;
    const std::string digits = roundedDigits(v, std::clamp(decimals, 0, kMaxDecimals), &negative);
    double out = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), out);
    // Keeps the sign of a value that rounds to zero, as std::round does.
    return std::signbit(v) ? -out : out;
}

}  // namespace vt::fmt
