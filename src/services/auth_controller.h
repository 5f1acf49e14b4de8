#pragma once
// Who is signed in, as the router, the pages and the server-reading holders see it.

#include "state/state.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vt {

class TokenStore;

enum class AuthStatus { unknown, authenticated, unauthenticated };

struct AuthState {
    AuthStatus status = AuthStatus::unknown;  // unknown until the token store is loaded
    std::optional<QString> message;           // why the login ended, for the player
    int revision = 0;                         // the token store's identity revision
    bool operator==(const AuthState&) const = default;
};

size_t qHash(const AuthState& state, size_t seed = 0) noexcept;

// The forced logout's text.
inline constexpr const char* kLoginExpiredMessage = "登录已过期，请重新扫码";

class AuthController final : public state::Notifier<AuthState> {
public:
    AuthState build(state::Ref& ref) override;

    // A new login; the product session token is sent as bearer when one came.
    QCoro::Task<> signIn(QString token, std::optional<QString> vtToken, std::optional<QString> refreshToken);
    QCoro::Task<> signOut();
    // After a 401 that no refresh could cure. Only the first of many calls acts: the
    // identity moves and the tokens are forgotten at once, the secure store follows.
    QCoro::Task<> markUnauthorized();

private:
    std::shared_ptr<TokenStore> store_;
};

inline const auto authControllerProvider = state::NotifierProvider<AuthController>::make();

}  // namespace vt
