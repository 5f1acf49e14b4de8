#pragma once
// The chat groups the community sheet invites players into, as the server lists them.

#include "core/json/reader.h"

#include <QString>

#include <optional>

namespace vt {

// Where the community web site is when the server names none.
inline constexpr const char* kBuiltInCommunitySite = "https://community.vantle.app";

struct CommunityGroup {
    QString title;
    QString qr;  // address of the group's QR image
    QString note;
    std::optional<QString> group;  // the group number, as text whatever JSON type it came as

    // "qq" when the group has a number, else "wechat": the word in the card's keys.
    QString cardWord() const { return group ? QStringLiteral("qq") : QStringLiteral("wechat"); }

    static CommunityGroup fromJson(const json::Obj& r);
    bool operator==(const CommunityGroup&) const = default;
};

struct AppCommunity {
    CommunityGroup wechat;
    CommunityGroup qq;
    QString site = QString::fromLatin1(kBuiltInCommunitySite);

    // A wrong type under any key but "group" fails the whole reply.
    static AppCommunity fromJson(const json::Obj& r);
    bool operator==(const AppCommunity&) const = default;
};

}  // namespace vt
