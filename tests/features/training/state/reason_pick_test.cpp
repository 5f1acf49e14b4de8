/*
 * Checks a pick that holds one reason id for opening and one for closing; withPick returns a new
 * value the caller has to keep, and the notifier holds the current one in its scope until cleared.
 */
#include "features/training/model/catalog.h"
#include "features/training/state/reason_pick.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TrainReason reason(const char* id, const char* side) {
    TrainReason r;
    r.id = QString::fromLatin1(id);
    r.side = QString::fromLatin1(side);
    return r;
}

TEST(ReasonPick, Toggles) {
    const auto open = reason("breakout", "open");
    const auto close = reason("stop", "close");
    const auto both = reason("plan", "both");

    ReasonPick p;
    p = p.withPick(open);
    EXPECT_EQ(p.openId, QString("breakout"));
    p = p.withPick(close);
    EXPECT_EQ(p, (ReasonPick{QString("breakout"), QString("stop")}));
    p = p.withPick(open);
    EXPECT_EQ(p, (ReasonPick{std::nullopt, QString("stop")}));

    // A two-sided reason takes both slots, pushing out the "stop" left in the close slot; picked
    // again while it fills both, it empties both.
    p = p.withPick(both);
    EXPECT_EQ(p, (ReasonPick{QString("plan"), QString("plan")}));
    p = p.withPick(both);
    EXPECT_EQ(p, ReasonPick{});
    // Only one slot holding it: the second toggle fills both again.
    p = ReasonPick{QString("plan"), QString("stop")}.withPick(both);
    EXPECT_EQ(p, (ReasonPick{QString("plan"), QString("plan")}));
}

TEST(ReasonPick, NotifierClears) {
    state::Scope scope;
    auto& n = scope.notifier(reasonPickProvider);
    n.toggle(reason("breakout", "open"));
    EXPECT_TRUE(scope.read(reasonPickProvider).openId);
    n.clear();
    EXPECT_EQ(scope.read(reasonPickProvider), ReasonPick{});
}

}  // namespace
}  // namespace vt
