#pragma once
// The reasons the order panel picked for the next opening and the next closing order.

#include "state/state.h"

#include <QString>

#include <optional>

namespace vt {

struct TrainReason;

struct ReasonPick {
    std::optional<QString> openId;
    std::optional<QString> closeId;

    // A reason for both sides fills (or clears) both slots; others toggle their own slot.
    ReasonPick withPick(const TrainReason& reason) const;

    bool operator==(const ReasonPick&) const = default;
};

class ReasonPickNotifier : public state::Notifier<ReasonPick> {
public:
    ReasonPick build(state::Ref&) override { return {}; }
    void toggle(const TrainReason& reason) { setState(state().withPick(reason)); }
    void clear() { setState({}); }
};

inline const auto reasonPickProvider = state::NotifierProvider<ReasonPickNotifier>::make();

}  // namespace vt
