/*
 * Converts a bar from and to JSON, prints it for logs and hashes it. The date, the benchmark and
 * the extra value may be absent, and that absence is carried through each conversion: as null in
 * the JSON and the log text, as 0 in the hash. A field added to the bar needs a place in all four
 * functions.
 */
#include "kline/model/kline_bar.h"

#include "core/json/reader.h"

#include <QHashFunctions>

#include <nlohmann/json.hpp>

namespace vt {

namespace {

// Gives the fewest digits that still read back as the same double, so 0.1 prints as 0.1.
QString numberText(double v) {
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString optionalText(const std::optional<double>& v) {
    return v ? numberText(*v) : QStringLiteral("null");
}

nlohmann::ordered_json optionalJson(const std::optional<double>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// Keys are read in wire order, which is also the order the reader finds them fastest.
KlineBar KlineBar::fromJson(const json::Obj& j) {
    KlineBar b;
    b.index = j.req<int>("i");
    b.open = j.req<double>("o");
    b.high = j.req<double>("h");
    b.low = j.req<double>("l");
    b.close = j.req<double>("c");
    b.volume = j.opt<double>("v", 0);
    b.amount = j.opt<double>("a", 0);
    // Kept optional instead of defaulting to 0, so that a missing value stays distinct from a real
    // zero.
    b.date = j.maybe<std::string>("d");
    b.benchmark = j.maybe<double>("x");
    b.groups = j.opt<int>("g", 0);
    b.extra = j.maybe<double>("e");
    return b;
}

nlohmann::ordered_json KlineBar::toJson() const {
    // The ordered variant keeps keys as inserted; the plain nlohmann type would sort them.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["i"] = index;
    j["o"] = open;
    j["h"] = high;
    j["l"] = low;
    j["c"] = close;
    j["v"] = volume;
    j["a"] = amount;
    j["d"] = date ? nlohmann::ordered_json(*date) : nlohmann::ordered_json(nullptr);
    j["x"] = optionalJson(benchmark);
    j["g"] = groups;
    j["e"] = optionalJson(extra);
    return j;
}

QString KlineBar::toString() const {
    // The first call fills the nine lowest markers, and the second fills %10 and %11, the lowest
    // ones left.
    return QStringLiteral("KlineBar(index: %1, open: %2, high: %3, low: %4, close: %5, volume: %6, "
                          "amount: %7, date: %8, benchmark: %9, groups: %10, extra: %11)")
        .arg(QString::number(index), numberText(open), numberText(high), numberText(low),
             numberText(close), numberText(volume), numberText(amount),
             date ? QString::fromStdString(*date) : QStringLiteral("null"), optionalText(benchmark))
        .arg(QString::number(groups), optionalText(extra));
}

std::size_t qHash(const KlineBar& bar, std::size_t seed) noexcept {
    QtPrivate::QHashCombine combine;
    // The added 1 keeps a present value whose hash is 0 apart from an absent one.
    const auto opt = [](const std::optional<double>& v) { return v ? ::qHash(*v) + 1 : std::size_t{0}; };
    seed = combine(seed, bar.index);
    seed = combine(seed, bar.open);
    seed = combine(seed, bar.high);
    seed = combine(seed, bar.low);
    seed = combine(seed, bar.close);
    seed = combine(seed, bar.volume);
    seed = combine(seed, bar.amount);
    seed = combine(seed, bar.date ? ::qHash(QByteArrayView(*bar.date)) + 1 : std::size_t{0});
    seed = combine(seed, opt(bar.benchmark));
    seed = combine(seed, bar.groups);
    seed = combine(seed, opt(bar.extra));
    return seed;
}

}  // namespace vt
