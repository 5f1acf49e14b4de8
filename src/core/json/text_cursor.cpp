/*
 * Reads strings, keys, numbers and fixed words straight from JSON text at a moving position, and
 * skips values nobody needs. Each reader answers false for input outside the plain form it
 * handles, so that the caller can fall back on the full parser. After a false the position may be
 * in the middle of a token, so the walk cannot simply go on from there.
 */
#include "core/json/text_cursor.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vt::json {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Exact powers of ten: a mantissa below 2^53 times or over one of these is a single
// rounding, so it gives the correctly rounded value the full parser's strtod gives.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Up to here every whole number is exact in a double; 2^53 + 1 is the first that is not.
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

}  // namespace

// Follows the same rules as toInteger in reader.h, so a number gives the same int whether read
// from text or from the document: 3.9 gives 3. On false, out is untouched.
bool TextNumber::toInt(int& out) const {
    using L = std::numeric_limits<int>;
    if (integer) {
        if (i < L::min() || i > L::max()) return false;
        out = static_cast<int>(i);
        return true;
    }
    const double t = std::trunc(d);
    const double lo = static_cast<double>(L::min());
    // With a 32-bit int, 2147483647.5 truncates to the maximum and passes, while 2147483648.0
    // equals -lo and fails. NaN fails both comparisons.
    if (!(t >= lo && t < -lo)) return false;
    out = static_cast<int>(t);
    return true;
}

// On success inside is a view into the source text, without the quotes, and lives only as long as
// that text.
bool TextCursor::longString(std::string_view& inside) {
    if (!eat('"')) return false;
    const char* s = p_;
    for (; p_ < end_; ++p_) {
        // Unsigned, or bytes from 0x80 up would be negative where char is signed and be taken for
        // control characters.
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            inside = std::string_view(s, static_cast<std::size_t>(p_ - s));
            ++p_;
            return true;
        }
        if (c == '\\' || c < 0x20 || c >= 0x80) return false;
    }
    return false;
}

bool TextCursor::rawKey(std::string_view& inside) {
    if (!eat('"')) return false;
    const char* s = p_;
    for (; p_ < end_; ++p_) {
        if (*p_ == '"') {
            inside = std::string_view(s, static_cast<std::size_t>(p_ - s));
            ++p_;
            return true;
        }
        if (*p_ == '\\') return false;
    }
    return false;
}

// Scans with a local pointer and moves p_ past the number only on success. Digits are gathered
// into one whole mantissa with a power of ten beside it, which settles whether the quick exact
// arithmetic applies.
bool TextCursor::number(TextNumber& out) {
    skipSpace();
    const char* p = p_;
    const char* const start = p;
    const bool negative = p < end_ && *p == '-';
    if (negative) ++p;
    if (p == end_) return false;

    // Every digit goes into the mantissa; past 19 of them it wraps and is not used.
    std::uint64_t mantissa = 0;
    long long digits = 0;
    // JSON allows nothing but a point or exponent after a leading 0, so for 012 the number ends at
    // the 0. That 0 is not counted in digits.
    if (*p == '0') {
        ++p;
    } else if (isDigit(*p)) {
        do {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++digits;
            ++p;
        } while (p < end_ && isDigit(*p));
    } else {
        return false;
    }
    bool integer = true;
    long long fraction = 0;
    if (p < end_ && *p == '.') {
        ++p;
        if (p == end_ || !isDigit(*p)) return false;
        integer = false;
        const char* f = p;
        do {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        } while (p < end_ && isDigit(*p));
        fraction = p - f;
        digits += fraction;
    }
    long long exponent = 0;
    if (p < end_ && (*p == 'e' || *p == 'E')) {
        ++p;
        integer = false;
        bool down = false;
        if (p < end_ && (*p == '+' || *p == '-')) down = *p++ == '-';
        if (p == end_ || !isDigit(*p)) return false;
        while (p < end_ && isDigit(*p)) {
            // Stops growing after seven digits, so an endless exponent cannot overflow, yet stays
            // far beyond the range of a double.
            if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (down) exponent = -exponent;
    }
    // The largest 19-digit number, 10^19 - 1, still fits in 64 unsigned bits; 20 digits may not.
    const bool exact = digits <= 19;

    out.integer = integer;
    if (integer) {
        // Longer integers take the full parser's unsigned or overflow-to-double paths.
        if (digits > 18) return false;
        // At most 18 digits fit in int64 with either sign, so neither the cast nor the negation
        // overflows.
        out.i = negative ? -static_cast<std::int64_t>(mantissa) : static_cast<std::int64_t>(mantissa);
        p_ = p;
        return true;
    }
    // 12.34e5 has mantissa 1234, exponent 5 and fraction 2, so e10 is 3 and the value is 1234 *
    // 1000.
    const long long e10 = exponent - fraction;
    // Zero needs no scaling whatever its exponent, as in 0e500, but -0.0 keeps its sign.
    if (exact && mantissa == 0) {
        out.d = negative ? -0.0 : 0.0;
    } else if (exact && mantissa <= kExactMantissa && e10 >= -22 && e10 <= 22) {
        const double m = static_cast<double>(mantissa);
        const double v = e10 >= 0 ? m * kPow10[e10] : m / kPow10[-e10];
        out.d = negative ? -v : v;
    } else {
        // Also correctly rounded; overflow and underflow are left to the full parser.
        double v = 0;
        const auto [end, ec] = std::from_chars(start, p, v);
        if (ec != std::errc() || end != p || !std::isfinite(v)) return false;
        out.d = v;
    }
    p_ = p;
    return true;
}

bool TextCursor::word(std::string_view w) {
    skipSpace();
    // The length test comes first so that the comparison cannot read past the end.
    if (static_cast<std::size_t>(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
}

// Expects the opening quote to be read already, and ends just after the closing one.
bool TextCursor::skipString() {
    while (p_ < end_) {
        const char c = *p_++;
        if (c == '"') return true;
        if (c == '\\') {
            if (p_ == end_) return false;
            ++p_;
        }
    }
    return false;
}

// Finds where a value ends without checking that it is valid: both bracket kinds share one
// counter, and bare words are not looked at.
bool TextCursor::skipValue() {
    const char c = peek();
    if (c == '"') {
        ++p_;
        return skipString();
    }
    if (c == '{' || c == '[') {
        // The opening bracket is still unread, so the loop counts it first: {"a":[1]} goes 1, 2,
        // 1, 0 and stops after the last brace.
        long long depth = 0;
        while (p_ < end_) {
            const char ch = *p_++;
            if (ch == '"') {
                if (!skipString()) return false;
            } else if (ch == '{' || ch == '[') {
                ++depth;
            } else if (ch == '}' || ch == ']') {
                if (--depth == 0) return true;
            }
        }
        return false;
    }
    const char* s = p_;
    while (p_ < end_) {
        const char ch = *p_;
        if (ch == ',' || ch == '}' || ch == ']' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') break;
        ++p_;
    }
    // Nothing before the delimiter means the value is absent, as in {"a":,}.
    return p_ != s;
}

}  // namespace vt::json
