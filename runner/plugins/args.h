#pragma once
// Reading a call's arguments; a missing or mistyped one is the caller's fault.

#include "core/platform/host_abi.h"

#include <QVariantMap>

namespace vt::runner {

inline platform::ChannelError badArgs(const QString& why) { return {QStringLiteral("bad-args"), why}; }

inline platform::ChannelError unknownMethod(const QString& channel, const QString& method) {
    return {QStringLiteral("unknown-method"), QStringLiteral("%1 has no method %2").arg(channel, method)};
}

inline QString stringArg(const QVariantMap& args, const char* name) {
    const QVariant v = args.value(QLatin1String(name));
    if (v.typeId() != QMetaType::QString) throw badArgs(QStringLiteral("%1 must be text").arg(QLatin1String(name)));
    return v.toString();
}

}  // namespace vt::runner
