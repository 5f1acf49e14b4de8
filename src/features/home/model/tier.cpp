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

std::optional<TierChange> TierChange::fromJson(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = value.obj();
    const auto from = r.tolerantObj("from");
    const auto to = r.tolerantObj("to");
    if (!from || !to) return std::nullopt;
    TierChange c;
    c.from = TierView::fromJson(*from);
    c.to = TierView::fromJson(*to);
    const auto dir = r.tolerant("direction");
    c.up = dir && dir->isString() && dir->as<QString>() == QLatin1String("up");
    return c;
}

}  // namespace vt
