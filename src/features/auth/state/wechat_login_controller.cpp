/*
 * Drives a QR login from ticket to signed-in account. start() fetches a ticket and arms a timer;
 * each poll either arms the next one or ends the flow as expired, failed or confirmed, and a
 * confirmed one hands its tokens to GuestGamesAdoption. Every start() raises flow_, and code
 * resuming after an await compares its saved number before touching the state, so late replies
 * cannot disturb a newer ticket.
 */
#include "features/auth/state/wechat_login_controller.h"

#include "core/error_text.h"
#include "core/links/links.h"
#include "core/net/failure_policy.h"
#include "core/time/clock.h"
#include "features/auth/data/wechat_login_repository.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/playback.h"
#include "features/training/state/training_providers.h"
#include "services/api_providers.h"
#include "services/auth_controller.h"

#include <QLoggingCategory>

namespace vt {

namespace {

Q_LOGGING_CATEGORY(lcLogin, "vt.auth.login")

// The error for the debug console: kind, status and reason, never the server's text, a
// ticket or a token.
QString describe(const std::exception_ptr& error) { return errorText(error); }

}  // namespace

const QString WechatLoginController::kUnavailable = QStringLiteral("登录服务暂时不可用，请稍后重试");
const QString WechatLoginController::kBrowserFailed = QStringLiteral("打不开浏览器，请手动复制链接");

const state::Provider<std::shared_ptr<WechatLoginRepository>> wechatLoginRepositoryProvider =
    state::Provider<std::shared_ptr<WechatLoginRepository>>::make(
        [](state::Ref& ref) { return std::make_shared<WechatLoginRepository>(ref.watch(apiClientProvider)); });

const state::NotifierProvider<WechatLoginController> wechatLoginControllerProvider =
    state::NotifierProvider<WechatLoginController>::make().autoDispose();

const state::NotifierProvider<GuestGamesAdoption> guestGamesAdoptionProvider =
    state::NotifierProvider<GuestGamesAdoption>::make();

// An absent hint means "keep", so this cannot clear one; states that must drop old fields are
// built from a fresh WechatLoginState instead.
WechatLoginState WechatLoginState::copyWith(std::optional<QString> hint, std::optional<LoginPhase> phase) const {
    WechatLoginState next = *this;
    if (hint) next.hint = std::move(hint);
    if (phase) next.phase = *phase;
    return next;
}

// Constructor and destructor are defined here because the header only forward-declares
// TimerHandle, and the unique_ptr needs the full type to delete it.
WechatLoginController::WechatLoginController() = default;
WechatLoginController::~WechatLoginController() = default;

WechatLoginState WechatLoginController::build(state::Ref& ref) {
    ref.onDispose([this] { stopPolling(); });
    return WechatLoginState{};
}

QCoro::Task<> WechatLoginController::start() {
    resuming_ = false;
    stopPolling();
    const quint64 flow = ++flow_;
    // Back to loading with no ticket or address, so nothing of the previous flow stays on show
    // while the new ticket is fetched.
    setState(WechatLoginState{});
    const state::Ref ref = this->ref();
    std::exception_ptr failure;
    try {
        const auto repo = ref.read(wechatLoginRepositoryProvider);
        const WechatQr qr = co_await repo->createQr(false);
        // ref is a local copy and is asked first: once the notifier is released, the member flow_
        // must not be read.
        if (!ref.alive() || flow != flow_) co_return;
        const qint64 now = appClock().nowMs();
        startedAtMs_ = now;
        // A lifetime of 300 seconds puts the deadline 300000 ms after now.
        deadlineMs_ = now + std::chrono::milliseconds(qr.expiresIn).count();
        WechatLoginState ready;
        ready.phase = LoginPhase::ready;
        ready.authorizeUrl = qr.authorizeUrl;
        ready.ticket = qr.ticket;
        ready.appId = qr.appId;
        ready.redirectUri = qr.redirectUri;
        // The state must hold the ticket before a poll runs, as poll() reads it from there and
        // stops when there is none.
        setState(std::move(ready));
        schedule();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer start() owns the state now; its own outcome is what the player sees.
    if (!ref.alive() || flow != flow_) co_return;
    WechatLoginState failed;
    failed.phase = LoginPhase::failed;
    failed.hint = messageFor(failure);
    setState(std::move(failed));
}

void WechatLoginController::ensureStarted() {
    if (!resuming_) start();
}

// Arms one poll at a time; poll() calls this again after a reply, so requests of one flow do not
// overlap. At 10 seconds into the flow the wait is 1.5 seconds; from exactly 30 seconds on it is
// 3.
void WechatLoginController::schedule() {
    timer_.reset();
    const bool fast = startedAtMs_ && appClock().nowMs() - *startedAtMs_ < kFastPhase.count();
    timer_ = appClock().schedule(fast ? kFastPoll : kSlowPoll, [this] { onTimer(); });
}

// The task is not awaited: a QCoro task starts at once and runs on without its handle, and poll()
// catches request errors itself.
void WechatLoginController::onTimer() { poll(); }

// Drops the timer only. A request already sent still finishes, and its reply is sorted out by the
// checks in poll().
void WechatLoginController::stopPolling() { timer_.reset(); }

QCoro::Task<> WechatLoginController::poll() {
    const std::optional<QString> ticket = state().ticket;
    if (!ticket) co_return;
    // The local deadline ends the flow even if the server keeps answering pending or cannot be
    // reached.
    if (deadlineMs_ && appClock().nowMs() > *deadlineMs_) {
        stopPolling();
        setState(state().copyWith(std::nullopt, LoginPhase::expired));
        co_return;
    }
    // Each poll belongs to the ticket it asked about: after a restart its reply is
    // dropped instead of steering the new ticket's flow.
    const quint64 flow = flow_;
    const state::Ref ref = this->ref();
    std::exception_ptr failure;
    try {
        const auto repo = ref.read(wechatLoginRepositoryProvider);
        const WechatQrResult result = co_await repo->pollStatus(*ticket);
        if (!ref.alive() || flow != flow_) co_return;
        switch (result.status) {
        case WechatQrStatus::pending:
            schedule();
            co_return;
        case WechatQrStatus::expired:
            stopPolling();
            setState(state().copyWith(std::nullopt, LoginPhase::expired));
            co_return;
        case WechatQrStatus::confirmed:
            break;
        }
        stopPolling();
        if (!result.token || result.token->isEmpty()) {
            // Confirmed without a token: nobody can be signed in, and the ticket is spent.
            qCWarning(lcLogin) << "登录确认里没有 token";
            WechatLoginState failed;
            failed.phase = LoginPhase::failed;
            failed.hint = kUnavailable;
            setState(std::move(failed));
            co_return;
        }
        setState(state().copyWith(std::nullopt, LoginPhase::success));
        // The last two arguments have the same type, so the compiler would not notice a swap:
        // vtToken comes first, then refreshToken.
        co_await ref.notifier(guestGamesAdoptionProvider).signInAndAdopt(*result.token, result.vtToken, result.refreshToken);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!ref.alive() || flow != flow_) co_return;
    qCWarning(lcLogin).noquote() << QStringLiteral("轮询登录状态失败（将继续重试）：") + describe(failure);
    // A failed request does not end the flow; polling goes on until a final answer or the
    // deadline.
    schedule();
}

QCoro::Task<bool> WechatLoginController::openAuthorizePage() {
    const std::optional<QString> url = state().authorizeUrl;
    if (!url || url->isEmpty()) co_return false;
    const quint64 flow = flow_;
    const state::Ref ref = this->ref();
    bool opened = false;
    try {
        opened = co_await openExternal(*url);
    } catch (...) {
        qCWarning(lcLogin).noquote() << QStringLiteral("打开授权页失败: ") + describe(std::current_exception());
    }
    // The hint is set only while the flow that supplied the address is current; otherwise it would
    // appear beside a newer ticket. An exception from the opener counts as not opened.
    if (!opened && ref.alive() && flow == flow_) setState(state().copyWith(kBrowserFailed));
    co_return opened;
}

// Rethrows to sort the error by type, so the pointer must hold an exception. An ApiException with
// a blank message falls through to the fixed text, like any other kind.
QString WechatLoginController::messageFor(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        const QString message = e.message().trimmed();
        if (!message.isEmpty()) return clamp(message);
    } catch (...) {
    }
    qCWarning(lcLogin).noquote() << QStringLiteral("微信登录失败（未归类）: ") + describe(error);
    return kUnavailable;
}

// Counts code points, not QChars, so a surrogate pair is never cut in half: 120 emoji stay whole
// although they take 240 QChars, while 121 become 120 plus the ellipsis.
QString WechatLoginController::clamp(const QString& text) {
    constexpr qsizetype kMax = 120;
    const QList<uint> points = text.toUcs4();
    if (points.size() <= kMax) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kMax) + QStringLiteral("…");
}

int GuestGamesAdoption::build(state::Ref&) { return 0; }

QCoro::Task<> GuestGamesAdoption::signInAndAdopt(QString token, std::optional<QString> vtToken,
                                                 std::optional<QString> refreshToken) {
    const state::Ref ref = this->ref();
    // Sign-in comes first because the games move into the account it opens; if it throws, adopt()
    // is not reached and the error goes to the caller.
    co_await ref.notifier(authControllerProvider).signIn(token, vtToken, refreshToken);
    if (!ref.alive()) co_return;
    co_await adopt();
}

// Catches its own errors, so a failed move cannot make signInAndAdopt fail after a good sign-in.
QCoro::Task<> GuestGamesAdoption::adopt() {
    const state::Ref ref = this->ref();
    try {
        const auto repo = ref.read(trainRepositoryProvider);
        const int moved = co_await repo->adoptGuestSessions();
        // Nothing moved: the count stays and the lists of games are not told to reload.
        if (moved <= 0) co_return;
        qCInfo(lcLogin).noquote() << QStringLiteral("已把 %1 局练习并入账号").arg(moved);
        if (!ref.alive()) co_return;
        setState(state() + moved);
        // Lists of games loaded at sign-in may have missed the moved ones.
        ref.notifier(sessionsRevisionProvider).bump();
    } catch (...) {
        qCWarning(lcLogin).noquote() << QStringLiteral("并入游客练习失败（不影响登录）：") + describe(std::current_exception());
    }
}

}  // namespace vt
