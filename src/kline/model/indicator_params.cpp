/*
 * Turns a set of indicator periods into comma-joined text and back, and also copies and hashes it.
 * Encoding and hashing share one flattened array, and decoding repeats that array's order by hand
 * when it rebuilds the fields, so the two orders must change together. Decoding is all or nothing:
 * one bad field gives the full defaults, not a partly read set.
 */
#include "kline/model/indicator_params.h"

#include <QHashFunctions>
#include <QStringList>

#include <limits>

namespace vt {

namespace {

constexpr int kFieldCount = 19;

// The order here is the stored format; moving an entry would load saved texts into the wrong
// indicators.
std::array<int, kFieldCount> flatten(const VtIndicatorParams& p) {
    return {p.ma[0],   p.ma[1],   p.ma[2],   p.ema[0], p.ema[1],  p.ema[2],  p.boll,
            p.rsi[0],  p.rsi[1],  p.kdj,     p.atr,    p.cci,     p.wr,      p.bias[0],
            p.bias[1], p.bias[2], p.macd[0], p.macd[1], p.macd[2]};
}

// An optional sign and decimal digits that fit an int; nothing else (no blanks).
std::optional<int> parseInt(QStringView field) {
    if (field.isEmpty()) return std::nullopt;
    qsizetype at = 0;
    bool negative = false;
    if (field[0] == u'+' || field[0] == u'-') {
        negative = field[0] == u'-';
        at = 1;
    }
    // A lone sign has no digits and is refused.
    if (at == field.size()) return std::nullopt;
    long long value = 0;
    for (; at < field.size(); ++at) {
        const char16_t ch = field[at].unicode();
        if (ch < u'0' || ch > u'9') return std::nullopt;
        value = value * 10 + (ch - u'0');
        // Checked after each digit, so a long run of digits cannot overflow the long long. The
        // extra 1 lets 2147483648 through for the sake of -2147483648; without a minus it fails
        // the range check below.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

const VtIndicatorParams& VtIndicatorParams::defaults() {
    static const VtIndicatorParams kDefaults{};
    return kDefaults;
}

VtIndicatorParams VtIndicatorParams::copyWith(const Changes& c) const {
    VtIndicatorParams p = *this;
    if (c.ma) p.ma = *c.ma;
    if (c.ema) p.ema = *c.ema;
    if (c.boll) p.boll = *c.boll;
    if (c.rsi) p.rsi = *c.rsi;
    if (c.kdj) p.kdj = *c.kdj;
    if (c.atr) p.atr = *c.atr;
    if (c.cci) p.cci = *c.cci;
    if (c.wr) p.wr = *c.wr;
    if (c.bias) p.bias = *c.bias;
    if (c.macd) p.macd = *c.macd;
    return p;
}

QString VtIndicatorParams::encode() const {
    QString text;
    for (int v : flatten(*this)) {
        if (!text.isEmpty()) text += u',';
        text += QString::number(v);
    }
    return text;
}

VtIndicatorParams VtIndicatorParams::decode(QStringView text) {
    if (text.isEmpty()) return defaults();
    const auto fields = text.split(u',');
    // Empty parts count as fields, so a trailing comma makes 20 and is refused.
    if (fields.size() != kFieldCount) return defaults();
    std::array<int, kFieldCount> v{};
    for (int i = 0; i < kFieldCount; ++i) {
        const auto parsed = parseInt(fields[i]);
        if (!parsed || *parsed < 1) return defaults();
        v[i] = *parsed;
    }
    return VtIndicatorParams{{v[0], v[1], v[2]},    {v[3], v[4], v[5]},     v[6],  {v[7], v[8]},
                             v[9],                  v[10],                  v[11], v[12],
                             {v[13], v[14], v[15]}, {v[16], v[17], v[18]}};
}

std::size_t qHash(const VtIndicatorParams& params, std::size_t seed) noexcept {
    const auto v = flatten(params);
    return qHashRange(v.begin(), v.end(), seed);
}

}  // namespace vt
