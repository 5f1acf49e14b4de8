#pragma once
// The QR login flow: fetch a ticket, let the player authorise it in the browser, poll it
// until the server confirms or it runs out, then sign in and move the guest's games
// into the account. The login page and dialog watch its state; it is released with
// the last of them, and its polling with it.

#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace vt {

class ApiClient;
class TimerHandle;
class WechatLoginRepository;

enum class LoginPhase { loading, ready, success, expired, failed };

struct WechatLoginState {
    LoginPhase phase = LoginPhase::loading;
    std::optional<QString> authorizeUrl;
    // Never shown or logged: it is the player's login in the making.
    std::optional<QString> ticket;
    // A line for the player: why no ticket came, or that the browser did not open.
    std::optional<QString> hint;
    QString appId;
    QString redirectUri;

    // Absent arguments keep the old value.
    WechatLoginState copyWith(std::optional<QString> hint = std::nullopt,
                              std::optional<LoginPhase> phase = std::nullopt) const;
    bool operator==(const WechatLoginState&) const = default;
};

// Rebuilt with the API client.
extern const state::Provider<std::shared_ptr<WechatLoginRepository>> wechatLoginRepositoryProvider;

class WechatLoginController final : public state::Notifier<WechatLoginState> {
public:
    // Fixed texts the player sees.
    static const QString kUnavailable;      // "登录服务暂时不可用，请稍后重试"
    static const QString kBrowserFailed;    // "打不开浏览器，请手动复制链接"

    static constexpr std::chrono::milliseconds kFastPoll{1500};
    static constexpr std::chrono::milliseconds kSlowPoll{3000};
    static constexpr std::chrono::milliseconds kFastPhase{30000};

    WechatLoginController();
    ~WechatLoginController() override;

    WechatLoginState build(state::Ref& ref) override;

    // Fetches a fresh ticket and starts polling it; the retry button calls it.
    QCoro::Task<> start();
    // Every opening of the login page or dialog starts a fresh flow.
    void ensureStarted();
    // Opens the authorisation page in the browser; false (with a hint for the player)
    // when there is no address yet or the browser did not open it.
    QCoro::Task<bool> openAuthorizePage();

    // A server message trimmed and cut to 120 characters plus "…", else the fixed text.
    static QString messageFor(const std::exception_ptr& error);
    static QString clamp(const QString& text);

private:
    void schedule();
    QCoro::Task<> poll();
    void stopPolling();
    void onTimer();

    std::unique_ptr<TimerHandle> timer_;
    std::optional<qint64> startedAtMs_;
    std::optional<qint64> deadlineMs_;
    bool resuming_ = false;
    // Moves with every start(): a reply that belongs to an earlier ticket is dropped.
    quint64 flow_ = 0;
};

extern const state::NotifierProvider<WechatLoginController> wechatLoginControllerProvider;

// Signs the player in with a confirmed ticket's tokens, then moves the guest's games
// into the account and tells every list of games. It lives for the whole run, so the
// move ends even when the login page that asked for it is gone by then.
class GuestGamesAdoption final : public state::Notifier<int> {
public:
    // The state: games moved into an account during this run.
    int build(state::Ref& ref) override;
    // Fails when the sign-in fails; a failed move is logged and the login stands.
    QCoro::Task<> signInAndAdopt(QString token, std::optional<QString> vtToken, std::optional<QString> refreshToken);

private:
    QCoro::Task<> adopt();
};

extern const state::NotifierProvider<GuestGamesAdoption> guestGamesAdoptionProvider;

}  // namespace vt
