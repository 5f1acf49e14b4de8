#include "core/error_text.h"

#include "core/net/failure_policy.h"
#include "core/net/transport.h"
#include "core/platform/host_abi.h"

namespace vt {

QString errorText(const std::exception& error) {
    if (dynamic_cast<const StaleSessionException*>(&error)) return QStringLiteral("StaleSessionException");
    if (const auto* api = dynamic_cast<const ApiException*>(&error)) {
        return QStringLiteral("ApiException(%1, %2)")
            .arg(api->status() ? QString::number(*api->status()) : QStringLiteral("null"),
                 api->reason() ? *api->reason() : QStringLiteral("null"));
    }
    if (const auto* transport = dynamic_cast<const net::TransportError*>(&error))
        return QStringLiteral("TransportError(%1)").arg(QLatin1String(net::transportFailureName(transport->kind())));
    if (const auto* channel = dynamic_cast<const platform::ChannelError*>(&error))
        return QStringLiteral("ChannelError(%1)").arg(channel->code());
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace vt
