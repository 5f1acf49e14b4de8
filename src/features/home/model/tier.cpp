/*
 * Reads tiers, the player's standing and a tier move from JSON, and words them for the page.
 * TierView::fromJson is the shared piece: the current tier, the next one, the ladder and both ends
 * of a move go through it.
 */
#include "features/home/model/tier.h"

namespace vt {

TierView TierView::fromJson(const json::Obj& r) {
    TierView t;
    r.dropped<QString>("key");
    t.label = r.opt<QString>("label", {});
    t.level = r.opt<int>("level", 0);
    t.require = r.maybe<QString>("require");
    return t;
}

TierStatus TierStatus::fromJson(const json::Obj& r) {
    TierStatus s;
    // Without a tier the standing falls back to an empty label at level 0, which tierRungOf then
    // compares against.
    s.tier = r.maybe("tier", TierView::fromJson).value_or(TierView{});
    s.isProtected = r.opt<bool>("protected", false);
    s.games = r.opt<int>("games", 0);
    // Without a window both of its counts keep their zero.
    if (const auto window = r.maybe<json::Obj>("window")) {
        s.windowN = window->opt<int>("n", 0);
        s.windowNet = window->opt<int>("net", 0);
    }
    if (const auto next = r.tolerantObj("next")) s.next = TierView::fromJson(*next);
    s.tiers = r.list("tiers", TierView::fromJson);
    return s;
}

std::optional<TierChange> TierChange::fromJson(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = value.obj();
    const auto from = r.tolerantObj("from");
    const auto to = r.tolerantObj("to");
    // A move needs both ends; with one missing there is nothing to show.
    if (!from || !to) return std::nullopt;
    TierChange c;
    c.from = TierView::fromJson(*from);
    c.to = TierView::fromJson(*to);
    const auto dir = r.tolerant("direction");
    // A direction that is absent or not a string becomes an empty word, which matches neither test
    // below and leads to the neutral wording.
    const QString word = dir && dir->isString() ? dir->as<QString>() : QString();
    c.up = word == QLatin1String("up");
    c.down = word == QLatin1String("down");
    return c;
}

QString tierChangeText(const TierChange& change) {
    const QString head = change.up     ? QStringLiteral("升段")
                         : change.down ? QStringLiteral("降段")
                                       : QStringLiteral("段位变动");
    return head + QStringLiteral(" · ") + change.from.label + QStringLiteral(" → ") + change.to.label;
}

QString tierSheetLine(const TierStatus& s) {
    QString line = QStringLiteral("近 %1 局净胜 ").arg(s.windowN);
    // Zero gets a plus too, while a negative number carries its own minus: 3 reads +3 and -2 stays
    // -2.
    if (s.windowNet >= 0) line += QLatin1Char('+');
    line += QString::number(s.windowNet) + QStringLiteral(" 局");
    if (s.isProtected) line += QStringLiteral(" · 保护期：再低一次就降");
    if (s.next) line += QStringLiteral(" · 下一段「") + s.next->label + QStringLiteral("」：") + s.next->require.value_or(QString());
    return line;
}

TierRung tierRungOf(const TierView& entry, const TierStatus& status) {
    // Levels decide, not labels, so two entries of equal level would both count as current.
    if (entry.level == status.tier.level) return TierRung::current;
    return entry.level > status.tier.level ? TierRung::above : TierRung::below;
}

}  // namespace vt
