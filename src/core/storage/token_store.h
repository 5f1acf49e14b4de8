#pragma once
// The login tokens, in memory and in the system's secure store, with the revision that
// counts every change of login identity. Memory changes at once; the secure store
// follows through one chain of writes, in order, and a write queued under an identity
// that has since changed is skipped.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class TokenStore {
public:
    static constexpr const char* kAuthTokenKey = "vt.auth_token";
    static constexpr const char* kRefreshTokenKey = "vt.refresh_token";

    TokenStore();
    ~TokenStore();
    TokenStore(const TokenStore&) = delete;
    TokenStore& operator=(const TokenStore&) = delete;

    const std::optional<QString>& token() const;
    const std::optional<QString>& refreshToken() const;
    bool loaded() const;
    int revision() const;

    // Reads both tokens; a failed read leaves both absent (logged out). Then loaded.
    QCoro::Task<> load();
    // Keeps renewed tokens of identity `rev`; does nothing when the identity changed.
    // An empty `refresh` keeps the refresh token there is. `siteToken` is not kept.
    QCoro::Task<> save(QString token, int rev, std::optional<QString> refresh = std::nullopt,
                       std::optional<QString> siteToken = std::nullopt);
    // Logs out: a new revision, no tokens.
    QCoro::Task<> clear();
    // A new login: a new revision and these tokens (an empty refresh token is none).
    QCoro::Task<> replaceIdentity(QString token, std::optional<QString> refreshToken,
                                  std::optional<QString> siteToken = std::nullopt);

    // Ends when every write queued so far has run or been skipped.
    QCoro::Task<> settled() const;

    // Called once per run, at the first write the secure store refused: the tokens in
    // memory hold for this run only, and the player should hear so.
    void setOnWriteFailed(std::function<void()> onWriteFailed);

    struct Impl;

private:
    std::shared_ptr<Impl> d_;
};

}  // namespace vt
