#pragma once
// Renews or refreshes login tokens on a connection of its own, outside ApiClient's
// guarded path (no identity headers, no 401 handling). Never throws: every failure
// gives no result and a debug line with the error's kind.

#include "core/net/api_config.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vt {

namespace net {
class Transport;
}

struct TokenRefreshResult {
    std::optional<QString> vtToken;       // the product session token, when one came
    std::optional<QString> refreshToken;  // the next refresh token, when one came
    QString token;                        // the site token; never empty
    bool operator==(const TokenRefreshResult&) const = default;
};

class TokenRefreshClient {
public:
    explicit TokenRefreshClient(ApiConfig config);
    ~TokenRefreshClient();
    TokenRefreshClient(const TokenRefreshClient&) = delete;
    TokenRefreshClient& operator=(const TokenRefreshClient&) = delete;

    const ApiConfig& config() const;

    // POST "/api/auth/wechat/refresh" with {"refresh_token": ...}.
    QCoro::Task<std::optional<TokenRefreshResult>> refresh(QString refreshToken);
    // POST "/api/auth/wechat/vt-session/renew" with the token as bearer: a new product token.
    QCoro::Task<std::optional<QString>> renew(QString token);

    static constexpr std::chrono::milliseconds kConnectTimeout{8000};
    static constexpr std::chrono::milliseconds kReceiveTimeout{8000};
    static constexpr std::chrono::milliseconds kTotalTimeout{30000};
    static constexpr qint64 kMaxReplyBytes = qint64(1) << 20;  // a reply holds three tokens

#ifdef VT_TEST_HOOKS
    void setDebugTransport(std::shared_ptr<net::Transport> transport);
#endif

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vt
