// The login page and the login dialog on the offscreen platform: what each phase shows,
// where back and skip lead, the copyable address when the browser fails, the two
// layouts, the dialog's closing, and a whole login from a login-only page and back.

#include "login_fixture.h"

#include "app/app_root.h"
#include "app/nav_shell.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app/router/routes.h"
#include "design/icons.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/auth/ui/login_body.h"
#include "features/auth/ui/login_dialog.h"
#include "features/auth/ui/login_page.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vt {
namespace {

using namespace std::chrono_literals;
using test::LoginEnv;

// A window with the app's routes in the navigation shell, the test's scope attached
// and the login redirect run again on every change of the account state.
struct Screen {
    // The login page; every other location is an empty page.
    static std::vector<VtRouteDef> routes() {
        // The page gets the from value out of the matched query, so a test picks the back and skip
        // targets just by its start location.
        return {{QStringLiteral("/login"), [](const VtRouteMatch& m) -> QWidget* {
                     return new LoginPage(m.query.value(QStringLiteral("from")));
                 }}};
    }

    // The order of these members matters. They are built from the top, so the router's redirect
    // can read env, and destroyed from the bottom, so the watch and the window go while the router
    // and the scope they use still stand.
    LoginEnv env;
    VtRouter router;
    QWidget window;
    state::Watch authWatch;

    explicit Screen(const QString& start, bool withServer = false, QSize size = QSize(1280, 800))
        : env(withServer), router(routes(), [](const VtRouteMatch&) { return new QWidget; }, [this](const QString& l) {
              const AuthState a = env.auth();
              std::optional<bool> signedIn;
              // While the account state is unknown the optional stays empty, which lets the
              // redirect tell "not known yet" from "signed out".
              if (a.status != AuthStatus::unknown) signedIn = a.status == AuthStatus::authenticated;
              return vtAuthRedirectFor(signedIn, l);
          }, start) {
        // Must be set before the window is shown, since showing the page starts the flow. With no
        // ticket queued, a request that is not held would throw and the flow would not stay in
        // loading.
        if (!withServer) env.scripted->holdTickets = true;
        VtThemeHost::instance().install(VtThemeBuilder::light());
        // With animations off a closed dialog is gone after one settle instead of after some real
        // time.
        vtSetAnimationsEnabled(false);
        vtAttachScope(&window, &env.scope);
        router.attachTo(&window);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new VtNavShell(&router));
        authWatch = env.scope.watch(authControllerProvider, [this] { router.refresh(); });
        window.resize(size);
        window.show();
        // Lets the show and layout events run, so a test finds the page laid out and its flow
        // started.
        LoginEnv::settle();
    }
    ~Screen() {
        // The watch goes first because its callback refreshes the router. The animation switch
        // reaches beyond this window, so it is turned on again for the tests that follow.
        authWatch.reset();
        vtSetAnimationsEnabled(true);
    }

    template <class W = QWidget>
    W* find(const char* name) const {
        // Gives null when no widget has the name or when it is not a W. text() dereferences the
        // result unchecked, so it is for widgets that are known to exist.
        return window.findChild<W*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const {
        auto* w = find(name);
        // Asks whether the widget would show if the window did, so a hidden parent counts as
        // hidden too. A widget that does not exist counts as not shown, which lets one check serve
        // both the page and the dialog.
        return w && w->isVisibleTo(&window);
    }
    QString text(const char* name) const { return find<VtText>(name)->text(); }
    void click(const char* name) {
        auto* b = find<QAbstractButton>(name);
        // A failed ASSERT leaves this function only; the calling test goes on with its next line.
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        LoginEnv::settle();
    }
    // Puts a phase straight into the controller without any reply from the repository. The ticket
    // request stays held meanwhile, so nothing comes in to replace the state. Something must be
    // showing the flow, as the page or the dialog does.
    void setState(const WechatLoginState& s) {
        env.scope.notifier(wechatLoginControllerProvider).setState(s);
        LoginEnv::settle();
    }
};

WechatLoginState stateOf(LoginPhase phase, std::optional<QString> hint = std::nullopt) {
    WechatLoginState s;
    s.phase = phase;
    s.hint = std::move(hint);
    // These phases come after a ticket has arrived, so they carry one with its address; loading
    // and failed have neither.
    if (phase == LoginPhase::ready || phase == LoginPhase::success || phase == LoginPhase::expired) {
        s.ticket = QStringLiteral("T1");
        s.authorizeUrl = QStringLiteral("https://open.example.com/authorize?state=T1");
    }
    return s;
}

// One window goes through all five phases in a row, once as page and once as dialog, so a line
// left standing from the phase before would be caught.
TEST(LoginScreen, EachPhaseShowsItsTextsAndControls) {
    const QString hint = QStringLiteral("登录服务维护中");
    const struct {
        LoginPhase phase;
        std::optional<QString> hint;
        const char* status;
        VtColor statusRole;
        char32_t glyph;  // 0: the spinner
        bool readyLine, successLine, hintLine, retry;
    } cases[] = {
        {LoginPhase::loading, std::nullopt, "正在获取二维码…", VtColor::textMuted, 0, false, false, false, false},
        {LoginPhase::ready, std::nullopt, "授权完成后会自动登录，无需返回操作", VtColor::textMuted, icons::qrCode, true,
         false, false, false},
        {LoginPhase::success, std::nullopt, "登录成功", VtColor::accent, icons::checkCircle, false, true, false, false},
        {LoginPhase::expired, std::nullopt, "授权链接已过期", VtColor::textMuted, icons::linkOff, false, false, false, true},
        {LoginPhase::failed, hint, "没拿到授权链接", VtColor::text, icons::linkOff, false, false, true, true},
    };
    for (const bool inDialog : {false, true}) {
        // The dialog is opened over "/", not over the login page, so there is a single flow and
        // the count of ticket requests below holds for both.
        Screen s(inDialog ? QStringLiteral("/") : QStringLiteral("/login"));
        if (inDialog) {
            openLoginDialog(&s.window);
            LoginEnv::settle();
            ASSERT_TRUE(s.find<LoginDialog>("login-dialog"));
        }
        EXPECT_EQ(s.env.state().phase, LoginPhase::loading);  // started once shown
        EXPECT_EQ(s.env.scripted->ticketCalls.size(), 1u);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(inDialog ? "dialog, " : "page, ") + c.status);
            s.setState(stateOf(c.phase, c.hint));
            EXPECT_EQ(s.text("login-status"), QString::fromUtf8(c.status));
            EXPECT_EQ(s.find<VtText>("login-status")->textStyle().role, c.statusRole);
            // Glyph 0 means the spinner takes the icon's place, so the icon is checked in the
            // other phases only.
            EXPECT_EQ(s.shown("login-spinner"), c.glyph == 0);
            if (c.glyph) {
                EXPECT_EQ(s.find<VtIcon>("login-qr-icon")->glyph(), c.glyph);
            }
            EXPECT_EQ(s.shown("login-ready-line"), c.readyLine);
            // This button belongs to the dialog. The page has its own one, login-wechat, which is
            // checked below in every phase.
            EXPECT_EQ(s.shown("login-open-wechat"), inDialog && c.readyLine);
            EXPECT_EQ(s.shown("login-success-line"), c.successLine);
            EXPECT_EQ(s.shown("login-hint"), c.hintLine);
            if (c.hintLine) {
                EXPECT_EQ(s.text("login-hint"), *c.hint);
            }
            EXPECT_EQ(s.shown("login-retry"), c.retry);
            // A hint by itself does not bring up the address row: the failed case has a hint but
            // no address, and its text is not the one for a browser that did not open.
            EXPECT_FALSE(s.shown("login-link-row"));
            EXPECT_EQ(s.shown("login-card"), !inDialog);
            EXPECT_EQ(s.shown("login-wechat"), !inDialog);
            if (inDialog) {
                // The dialog grows and shrinks with the phase's lines, up to its cap.
                const auto* dialog = s.find<LoginDialog>("login-dialog");
                EXPECT_EQ(dialog->height(), dialog->heightForWidth(dialog->width()));
            }
        }
    }
}

TEST(LoginScreen, RetryFetchesAFreshTicket) {
    Screen s(QStringLiteral("/login"));
    s.setState(stateOf(LoginPhase::expired));
    s.click("login-retry");
    // The first request is still out when the expired state is put in, so the retry has to send a
    // second one rather than wait for the old reply.
    EXPECT_EQ(s.env.scripted->ticketCalls.size(), 2u);
    EXPECT_EQ(s.env.state().phase, LoginPhase::loading);
}

TEST(LoginScreen, BackAndSkipFollowTheFromQuery) {
    const struct {
        const char* start;
        bool fromLine;
        const char* back;
        const char* skip;
    } cases[] = {
        {"/login?from=%2Fhistory", true, "/", "/practice"},
        {"/login?from=%2Ftraining%3Fmode%3Dblind_a%26session%3D12", false, "/training?mode=blind_a&session=12",
         "/training?mode=blind_a&session=12"},
        {"/login?from=https%3A%2F%2Fexample.com%2F", false, "/", "/practice"},
        {"/login", false, "/", "/practice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // A click leaves the login page, so each button needs a window of its own.
        for (const char* button : {"login-back", "login-skip"}) {
            Screen s(QString::fromUtf8(c.start));
            ASSERT_TRUE(dynamic_cast<LoginPage*>(s.router.currentPage()));
            // Of these starts only "/history" has a sentence; the training page is public and the
            // other two lead nowhere in the app.
            EXPECT_EQ(s.shown("login-from-line"), c.fromLine);
            s.click(button);
            EXPECT_EQ(s.router.location(), QString::fromUtf8(button == std::string("login-back") ? c.back : c.skip));
            // The target takes the login page's place instead of being stacked on it, so going
            // back from there does not return to the login.
            EXPECT_EQ(s.router.depth(), 1);
        }
    }
}

TEST(LoginScreen, TheWechatButtonOpensTheBrowserOrOffersTheAddressToCopy) {
    Screen s(QStringLiteral("/login"));
    EXPECT_TRUE(s.find<QAbstractButton>("login-wechat")->isEnabled());
    s.click("login-wechat");  // nothing to open yet
    // In the loading phase the button is enabled but has no address, so the click launches nothing
    // and is not reported as a browser failure either.
    EXPECT_TRUE(s.env.platform.launchedUrls.isEmpty());
    EXPECT_FALSE(s.env.state().hint);

    const WechatLoginState ready = stateOf(LoginPhase::ready);
    s.setState(ready);
    s.click("login-wechat");
    ASSERT_EQ(s.env.platform.launchedUrls.size(), 1);
    EXPECT_FALSE(s.shown("login-hint"));

    // From here the launcher reports failure. The page must then show the hint and the address in
    // a read-only field to copy.
    s.env.platform.launcherOpens = false;
    s.click("login-wechat");
    EXPECT_TRUE(s.shown("login-hint"));
    EXPECT_EQ(s.text("login-hint"), WechatLoginController::kBrowserFailed);
    ASSERT_TRUE(s.shown("login-link-row"));
    auto* link = s.find<QLineEdit>("login-link");
    EXPECT_EQ(link->text(), *ready.authorizeUrl);
    EXPECT_TRUE(link->isReadOnly());
    // Emptied first, so that the text read below can only have come from the copy button.
    QGuiApplication::clipboard()->clear();
    s.click("login-copy-link");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *ready.authorizeUrl);
    EXPECT_TRUE(currentVtNotice(&s.window));
    // A browser that did not open does not end the flow: the phase is still ready, and the player
    // can authorise through the copied address.
    EXPECT_EQ(s.text("login-status"), QStringLiteral("授权完成后会自动登录，无需返回操作"));
}

TEST(LoginScreen, AnAddressThatCannotBeOpenedIsNotOfferedForCopying) {
    Screen s(QStringLiteral("/login"));
    // The hint is the same as after a real browser failure. Only the javascript: address differs,
    // so the missing row must come from the check of the address.
    WechatLoginState odd = stateOf(LoginPhase::ready, WechatLoginController::kBrowserFailed);
    odd.authorizeUrl = QStringLiteral("javascript:alert(1)");
    s.setState(odd);
    EXPECT_TRUE(s.shown("login-hint"));
    EXPECT_FALSE(s.shown("login-link-row"));
}

TEST(LoginScreen, TheCardStandsBesideTheQrColumnOnWideWindowsAndAboveItOnNarrowOnes) {
    // 761 and 760 stand on either side of the switch between the layouts; 1280 and 500 are well
    // inside each.
    for (const int width : {1280, 761, 760, 500}) {
        SCOPED_TRACE(width);
        Screen s(QStringLiteral("/login?from=%2Fhistory"), false, QSize(width, 800));
        s.setState(stateOf(LoginPhase::ready));
        const QWidget* card = s.find("login-card");
        const QWidget* side = s.find("login-side");
        // Both rectangles are mapped to the window, because the card and the column may have
        // different parents and their own positions could not be compared.
        const QRect c(card->mapTo(&s.window, QPoint(0, 0)), card->size());
        const QRect d(side->mapTo(&s.window, QPoint(0, 0)), side->size());
        if (width > 760) {
            EXPECT_EQ(d.width(), 296);
            // QRect's right() is the last pixel inside, hence the extra 1: a card from 0 to 99 and
            // a column starting at 132 give 132 - 99 - 1 = 32. The narrow layout measures its gap
            // from bottom() in the same way.
            EXPECT_EQ(d.left() - c.right() - 1, 32);
            EXPECT_EQ(c.top(), d.top());
        } else {
            EXPECT_EQ(c.width(), d.width());
            EXPECT_EQ(d.top() - c.bottom() - 1, 32);
        }
        // The column must end inside the window, which matters most at 500.
        EXPECT_GE(s.window.width(), d.right());
    }
}

// Takes the dialog through both of its ends in one window, so the second opening also shows that
// nothing of the first flow is left to be reused.
TEST(LoginDialog, ClosesByItsButtonAndOnSignIn) {
    Screen s(QStringLiteral("/"));
    openLoginDialog(&s.window);
    LoginEnv::settle();
    auto* dialog = s.find<LoginDialog>("login-dialog");
    ASSERT_TRUE(dialog);
    EXPECT_LE(dialog->width(), LoginDialog::kMaxWidth);
    EXPECT_LE(dialog->height(), LoginDialog::kMaxHeight);
    EXPECT_TRUE(dialog->body()->embedded());
    EXPECT_EQ(s.text("login-dialog-title"), QStringLiteral("微信扫码登录"));
    s.click("login-dialog-close");  // closed and gone (no animation in tests)
    EXPECT_FALSE(s.find<LoginDialog>("login-dialog"));
    EXPECT_FALSE(s.env.scope.exists(wechatLoginControllerProvider));  // its flow went with it

    openLoginDialog(&s.window);
    LoginEnv::settle();
    ASSERT_TRUE(s.find<LoginDialog>("login-dialog"));
    EXPECT_EQ(s.env.scripted->ticketCalls.size(), 2u);  // a fresh flow
    // Signs in past the login flow, straight at the account controller, so the dialog has to close
    // on the account state and not on its own success phase.
    test::await(s.env.scope.notifier(authControllerProvider).signIn(QStringLiteral("tok"), std::nullopt, std::nullopt));
    LoginEnv::settle();
    EXPECT_FALSE(s.find<LoginDialog>("login-dialog"));
}

// The dialog comes back when three things hold together: the flag is "1", the ticket is not empty
// and nobody is signed in. Each failing case breaks just one of them.
TEST(LoginDialog, OpensAgainOnlyForAParkedLoginWhileNobodyIsSignedIn) {
    const struct {
        const char* name;
        std::optional<QString> flag;
        std::optional<QString> ticket;
        bool signedIn;
        bool opens;
    } cases[] = {
        {"parked", QStringLiteral("1"), QStringLiteral("abc"), false, true},
        {"empty ticket", QStringLiteral("1"), QString(), false, false},
        {"no ticket", QStringLiteral("1"), std::nullopt, false, false},
        {"flag not set", QStringLiteral("0"), QStringLiteral("abc"), false, false},
        {"signed in", QStringLiteral("1"), QStringLiteral("abc"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(QStringLiteral("/"));
        // The parked values and the sign-in must be in place before maybeResumeLogin runs, since
        // it decides from what it finds then.
        if (c.flag) test::await(s.env.prefs->setString(QStringLiteral("vt.pending_login_redirect"), *c.flag));
        if (c.ticket) test::await(s.env.prefs->setString(QStringLiteral("vt.pending_login_ticket"), *c.ticket));
        if (c.signedIn) test::await(s.env.scope.notifier(authControllerProvider).signIn(QStringLiteral("t"), {}, {}));
        // Called with the page at "/", so a dialog found afterwards can only have been opened by
        // this call.
        maybeResumeLogin(s.router.currentPage(), &s.env.scope);
        LoginEnv::settle();
        EXPECT_EQ(s.find<LoginDialog>("login-dialog") != nullptr, c.opens);
        // The parked keys are left as they are.
        EXPECT_EQ(s.env.prefs->getString(QStringLiteral("vt.pending_login_ticket")), c.ticket);
    }
}

}  // namespace
}  // namespace vt
