/*
 * Reads the community reply into two groups and a site address. A missing group becomes an empty
 * one and missing text becomes empty, so the sheet can still draw both cards. The site falls back
 * to the built-in address.
 */
#include "features/community/model/app_community.h"

namespace vt {

namespace {

CommunityGroup groupOf(const json::Obj& r, std::string_view key) {
    if (const auto o = r.maybe<json::Obj>(key)) return CommunityGroup::fromJson(*o);
    return CommunityGroup{};
}

}  // namespace

CommunityGroup CommunityGroup::fromJson(const json::Obj& r) {
    CommunityGroup g;
    g.title = r.opt<QString>("title", QString());
    g.qr = r.opt<QString>("qr", QString());
    g.note = r.opt<QString>("note", QString());
    // Group numbers may come as a JSON string or a bare number. A string is taken without its
    // quotes and anything else is dumped as text, so 12345 and "12345" both give 12345.
    if (const auto v = r.tolerant("group")) {
        const json::Json& j = v->raw();
        g.group = j.is_string() ? QString::fromStdString(j.get_ref<const std::string&>()) : QString::fromStdString(j.dump());
    }
    return g;
}

AppCommunity AppCommunity::fromJson(const json::Obj& r) {
    AppCommunity c;
    c.wechat = groupOf(r, "wechat");
    c.qq = groupOf(r, "qq");
    c.site = r.opt<QString>("site", QString::fromLatin1(kBuiltInCommunitySite));
    return c;
}

}  // namespace vt
