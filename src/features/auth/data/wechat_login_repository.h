#pragma once
// The QR login endpoints: ask for a ticket, poll it. Both go through ApiClient, so the
// guest header is sent and failures arrive as ApiException; a reply of the wrong shape
// fails with FormatError.

#include <QString>
#include <qcoro/qcorotask.h>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <optional>

namespace vt {

class ApiClient;

struct WechatQr {
    QString ticket;
    QString authorizeUrl;  // the authorisation page, opened in the browser
    std::chrono::seconds expiresIn{300};
    QString appId;        // "" when the server gives none
    QString redirectUri;  // "" when the server gives none

    static WechatQr fromJson(const nlohmann::ordered_json& data);
    bool operator==(const WechatQr&) const = default;
};

enum class WechatQrStatus { pending, confirmed, expired };

struct WechatQrResult {
    WechatQrStatus status = WechatQrStatus::pending;
    std::optional<QString> token;
    std::optional<QString> refreshToken;
    std::optional<QString> vtToken;

    static WechatQrResult fromJson(const nlohmann::ordered_json& data);
    bool operator==(const WechatQrResult&) const = default;
};

class WechatLoginRepository {
public:
    explicit WechatLoginRepository(std::shared_ptr<ApiClient> client);
    virtual ~WechatLoginRepository();
    WechatLoginRepository(const WechatLoginRepository&) = delete;
    WechatLoginRepository& operator=(const WechatLoginRepository&) = delete;

    // POST "/api/auth/wechat/qr" with {"web": web}; this app always sends false.
    virtual QCoro::Task<WechatQr> createQr(bool web);
    // GET "/api/auth/wechat/qr/{ticket}".
    virtual QCoro::Task<WechatQrResult> pollStatus(QString ticket);

protected:
    WechatLoginRepository() = default;  // test doubles that answer without a server

private:
    std::shared_ptr<ApiClient> client_;
};

}  // namespace vt
