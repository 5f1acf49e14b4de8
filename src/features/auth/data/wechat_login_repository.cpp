/*
 * Talks to the two QR login endpoints and turns their JSON replies into plain values. createQr
 * yields the ticket that pollStatus is later called with; the repository itself remembers neither
 * ticket nor progress, so pacing and expiry are up to the caller.
 */
#include "features/auth/data/wechat_login_repository.h"

#include "core/errors.h"
#include "core/json/reader.h"
#include "core/net/api_client.h"
#include "core/net/api_path.h"

namespace vt {

namespace {

// Built outside the coroutine: GCC 12 cannot lower a braced JSON literal inside one.
nlohmann::ordered_json qrBody(bool web) { return nlohmann::ordered_json{{"web", web}}; }

}  // namespace

WechatQr WechatQr::fromJson(const nlohmann::ordered_json& data) {
    const json::Obj r(data);
    WechatQr qr;
    qr.ticket = r.req<QString>("ticket");
    qr.authorizeUrl = r.req<QString>("authorize_url");
    // A reply without a lifetime counts as valid for 300 seconds.
    qr.expiresIn = std::chrono::seconds(r.opt<int>("expires_in", 300));
    qr.appId = r.opt<QString>("app_id", QString());
    qr.redirectUri = r.opt<QString>("redirect_uri", QString());
    return qr;
}

WechatQrResult WechatQrResult::fromJson(const nlohmann::ordered_json& data) {
    const json::Obj r(data);
    WechatQrResult result;
    // A missing or unknown status leaves the default, pending, so a caller that polls while
    // pending simply asks again.
    const QString status = r.opt<QString>("status", QString());
    if (status == QStringLiteral("confirmed")) {
        result.status = WechatQrStatus::confirmed;
    } else if (status == QStringLiteral("expired")) {
        result.status = WechatQrStatus::expired;
    }
    result.token = r.maybe<QString>("token");
    result.refreshToken = r.maybe<QString>("refresh_token");
    result.vtToken = r.maybe<QString>("vt_token");
    return result;
}

WechatLoginRepository::WechatLoginRepository(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

WechatLoginRepository::~WechatLoginRepository() = default;

QCoro::Task<WechatQr> WechatLoginRepository::createQr(bool web) {
    if (!client_) throw ProgramError("login repository without a client");
    // The coroutine holds its own reference, which keeps the client alive across the await even if
    // the repository is destroyed meanwhile.
    auto client = client_;
    const auto data = co_await client->post(QStringLiteral("/api/auth/wechat/qr"), qrBody(web));
    co_return WechatQr::fromJson(data);
}

// The ticket is taken by value so that it lives in the coroutine frame, not with the caller.
QCoro::Task<WechatQrResult> WechatLoginRepository::pollStatus(QString ticket) {
    if (!client_) throw ProgramError("login repository without a client");
    auto client = client_;
    // The ticket came from the server; it still goes into the path as one checked segment.
    const auto data = co_await client->get(QStringLiteral("/api/auth/wechat/qr/") + pathSegment(ticket));
    co_return WechatQrResult::fromJson(data);
}

}  // namespace vt
