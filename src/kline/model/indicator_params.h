#pragma once
// The periods of every indicator, with the one-line text kept as a preference.

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace vt {

struct VtIndicatorParams {
    using Triple = std::array<int, 3>;
    using Pair = std::array<int, 2>;

    Triple ma{5, 10, 20};
    Triple ema{5, 10, 20};
    int boll = 20;
    Pair rsi{6, 12};
    int kdj = 9;
    int atr = 14;
    int cci = 14;
    int wr = 14;
    Triple bias{6, 12, 24};
    Triple macd{12, 26, 9};  // fast, slow, signal

    // Fields to replace in copyWith, by designated initialisers; unset ones are kept.
    struct Changes {
        std::optional<Triple> ma{};
        std::optional<Triple> ema{};
        std::optional<int> boll{};
        std::optional<Pair> rsi{};
        std::optional<int> kdj{};
        std::optional<int> atr{};
        std::optional<int> cci{};
        std::optional<int> wr{};
        std::optional<Triple> bias{};
        std::optional<Triple> macd{};
    };

    static const VtIndicatorParams& defaults();

    VtIndicatorParams copyWith(const Changes& changes) const;

    // The 19 integers joined by "," in field order.
    QString encode() const;
    // Never fails: a null, empty or malformed text, or any value below 1, gives the defaults.
    static VtIndicatorParams decode(QStringView text);

    // Field equality is the same as equality of the encoded text.
    bool operator==(const VtIndicatorParams&) const = default;
};

std::size_t qHash(const VtIndicatorParams& params, std::size_t seed = 0) noexcept;

}  // namespace vt

template <>
struct std::hash<vt::VtIndicatorParams> {
    std::size_t operator()(const vt::VtIndicatorParams& p) const noexcept { return vt::qHash(p); }
};
