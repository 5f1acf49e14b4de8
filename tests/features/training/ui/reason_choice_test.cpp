/*
 * Checks the rules behind the reason chips without any widget: which reasons are offered, which
 * count as selected, and which hint goes with a pick. One small list with opening, closing and
 * two-sided reasons runs through all of them.
 */
#include "features/training/model/catalog.h"
#include "features/training/state/reason_pick.h"
#include "features/training/ui/reason_choice.h"

#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// The label repeats the id, since these checks compare ids and sides.
TrainReason reason(const char* id, const char* side) {
    TrainReason r;
    r.id = QString::fromLatin1(id);
    r.label = r.id;
    r.side = QString::fromLatin1(side);
    return r;
}

QStringList ids(const std::vector<TrainReason>& rs) {
    QStringList out;
    for (const auto& r : rs) out << r.id;
    return out;
}

TEST(ReasonChoice, WhatIsShownAndPicked) {
    const std::vector<TrainReason> all{reason("breakout", "open"), reason("stop", "close"), reason("gut", "both"),
                                       reason("trend", "open")};
    // Flat: an order can only open, so close-only reasons stay hidden; in the server's order.
    EXPECT_EQ(ids(shownReasons(all, false)), (QStringList{"breakout", "gut", "trend"}));
    EXPECT_EQ(ids(shownReasons(all, true)), (QStringList{"breakout", "stop", "gut", "trend"}));

    // A pick has an opening slot and a closing slot, either of which may be empty. One filled slot
    // is enough to change the hint.
    const struct {
        const char* name;
        ReasonPick pick;
        QStringList selected;
        QString hint;
    } cases[] = {
        {"nothing picked", {}, {}, "选个理由，或者直接买"},
        {"an opening reason", {QStringLiteral("breakout"), std::nullopt}, {"breakout"}, "已记下 —— 会进复盘与画像"},
        {"a closing reason", {std::nullopt, QStringLiteral("stop")}, {"stop"}, "已记下 —— 会进复盘与画像"},
        {"a reason for both, in both slots", {QStringLiteral("gut"), QStringLiteral("gut")}, {"gut"},
         "已记下 —— 会进复盘与画像"},
        {"one in each slot", {QStringLiteral("trend"), QStringLiteral("stop")}, {"stop", "trend"},
         "已记下 —— 会进复盘与画像"},
    };
    for (const auto& c : cases) {
        // Collected in list order, not slot order: "trend" to open and "stop" to close give
        // {"stop", "trend"}. A reason in both slots is listed once.
        QStringList selected;
        for (const auto& r : all)
            if (reasonSelected(r, c.pick)) selected << r.id;
        EXPECT_EQ(selected, c.selected) << c.name;
        EXPECT_EQ(reasonTierHint(c.pick), c.hint) << c.name;
    }
    EXPECT_EQ(reasonChipVPad(true), 13);
    EXPECT_EQ(reasonChipVPad(false), 4);
}

}  // namespace
}  // namespace vt
