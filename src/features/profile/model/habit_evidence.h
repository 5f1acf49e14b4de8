#pragma once
// The small figure of numbers behind a habit or an operation card, in one of five kinds.
// Read loosely: evidence of a wrong shape is dropped, never failing the profile.

#include "core/json/reader.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vt {

enum class EvidenceTone { good, bad, neutral };

// The tone named exactly by the value; anything else (absent, a number, another text) is neutral.
EvidenceTone evidenceToneParse(const std::optional<json::Value>& value);

struct SplitPart {
    QString label;
    int n = 0;
    EvidenceTone tone = EvidenceTone::neutral;
    bool operator==(const SplitPart&) const = default;
};

// Counts split into toned parts.
struct SplitEvidence {
    std::vector<SplitPart> parts;
    QString unit;

    int total() const;
    static SplitEvidence fromJson(const json::Obj& r);
    bool operator==(const SplitEvidence&) const = default;
};

struct BarsItem {
    QString label;
    QString text;
    double value = 0;
    bool operator==(const BarsItem&) const = default;
};

// Labelled bars; signed ones grow both ways from a middle line.
struct BarsEvidence {
    std::vector<BarsItem> items;
    bool isSigned = false;

    static BarsEvidence fromJson(const json::Obj& r);
    bool operator==(const BarsEvidence&) const = default;
};

// Hits out of n with an interval of the rate.
struct RateEvidence {
    QString rangeText;
    int n = 0;
    int hits = 0;
    double lo = 0;
    double hi = 0;
    QString label;
    QString unit;

    static RateEvidence fromJson(const json::Obj& r);
    bool operator==(const RateEvidence&) const = default;
};

// Have out of need; have may exceed need.
struct ProgressEvidence {
    int need = 0;
    int have = 0;
    QString unit;
    QString label;

    static ProgressEvidence fromJson(const json::Obj& r);
    bool operator==(const ProgressEvidence&) const = default;
};

struct HistBin {
    int a = 0;  // count of the first series
    int b = 0;  // count of the second series
    QString text;  // shown when the bin is pointed at
    bool operator==(const HistBin&) const = default;
};

// Two series counted over common bins; edges are the ticks between neighbouring bins.
struct HistEvidence {
    std::pair<QString, QString> series;
    std::vector<QString> edges;
    std::vector<HistBin> bins;
    std::optional<int> zero;  // index in edges of the zero line

    // The largest count of either series, 0 at least.
    int peak() const;
    static HistEvidence fromJson(const json::Obj& r);
    bool operator==(const HistEvidence&) const = default;
};

struct HabitEvidence {
    using Kind = std::variant<SplitEvidence, BarsEvidence, RateEvidence, ProgressEvidence, HistEvidence>;
    Kind kind;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&kind);
    }
    // None for anything but an object whose "type" names a kind and whose keys read and
    // pass that kind's checks. Never fails.
    static std::optional<HabitEvidence> tryParse(const std::optional<json::Value>& value);
    bool operator==(const HabitEvidence&) const = default;
};

}  // namespace vt
