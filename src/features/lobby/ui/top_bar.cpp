/*
 * Builds the row of top bar buttons with its overflow menu, and shows a notice when a signed-in
 * session ends with a message. Clicks start coroutines through small run functions, which open
 * dialogs or change shared state through the scope. The row follows theme and window width through
 * refresh(), whereas the menu is made on each click and reads the sign-in state at that moment.
 */
#include "features/lobby/ui/top_bar.h"

#include "app/glossary.h"
#include "app/router/router.h"
#include "app/theme_mode.h"
#include "core/links/links.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/styles.h"
#include "services/auth_controller.h"
#include "features/auth/api.h"
#include "features/community/api.h"
#include "features/update/api.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>

namespace vt {

namespace {

// The system setting has no brightness of its own, so it is resolved against the platform's at the
// time of the call.
bool isDark(VtThemeMode mode) {
    return mode == VtThemeMode::dark || (mode == VtThemeMode::system && vtSystemBrightness() == VtBrightness::dark);
}

bool wideWindow(const QWidget* w) { return VtLayout::of(w).width >= kVtWideBreakpoint; }

// These are free functions because a coroutine copies its parameters into its own frame, while the
// captures of a lambda coroutine stay in the closure and can be gone after a suspension. The click
// handlers drop the returned task; a QCoro task starts at once and runs on without it.
QCoro::Task<> runSignOut(state::Scope* scope) { co_await scope->notifier(authControllerProvider).signOut(); }
QCoro::Task<> runLogin(QWidget* context) { co_await showLoginDialog(context); }
QCoro::Task<> runCommunity(QWidget* context) { co_await showCommunitySheet(context); }
QCoro::Task<> runUpdateCheck(QWidget* context) { co_await checkForUpdatesInteractive(context); }
QCoro::Task<> runGlossary(QWidget* context) { co_await showGlossarySheet(context); }
QCoro::Task<> runTheme(state::Scope* scope, VtThemeMode mode) { co_await scope->notifier(themeModeProvider).set(mode); }

QAction* entry(QMenu* menu, const QString& text, const char* key) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(key));
    return a;
}

}  // namespace

QString quantSitePage() { return quantSiteBase() + QStringLiteral("/quant/"); }

QCoro::Task<> openQuantSite(QWidget* context) {
    // The widget may be destroyed while the browser is being opened, so it is held by a QPointer
    // and checked after the wait. A failure is reported only if the widget is still on screen, and
    // success stays silent.
    const QPointer<QWidget> shown = context;
    const QString page = quantSitePage();
    const bool opened = co_await openExternal(page);
    if (!opened && shown && shown->isVisible()) showVtNotice(shown, QStringLiteral("打不开浏览器，请手动访问 ") + page);
}

VtMoreMenu::VtMoreMenu(state::Scope& scope, QWidget* parent)
    : VtIconButton(icons::moreVert, QStringLiteral("更多"), parent), scope_(scope) {
    setObjectName(QStringLiteral("lobby-more"));
    setIconSize(20);
    connect(this, &QAbstractButton::clicked, this, &VtMoreMenu::open);
}

// Filling a new menu on each click means the sign-in entry needs no updating; WA_DeleteOnClose
// disposes of the menu once it closes.
void VtMoreMenu::open() {
    if (menu_) menu_->deleteLater();
    auto* menu = new QMenu(this);
    menu_ = menu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:36px;padding:6px 16px;}"));
    QAction* version = menu->addAction(QStringLiteral("版本 %1+%2").arg(QStringLiteral(VT_VERSION)).arg(VT_BUILD_NUMBER));
    // Disabled because it is there to be read, not chosen.
    version->setEnabled(false);
    connect(entry(menu, QStringLiteral("检查更新"), "more-check-update"), &QAction::triggered, this,
            [this] { runUpdateCheck(this); });
    menu->addSeparator();
    connect(entry(menu, QStringLiteral("岚序数据 · 行情/资金/选股"), "more-quant"), &QAction::triggered, this,
            [this] { openQuantSite(this); });
    connect(entry(menu, QStringLiteral("名词解释 · 双盲/量比/预热段…"), "more-glossary"), &QAction::triggered, this, [this] {
        // The sheet opens over this button's window, so a choice that arrives when the button is
        // no longer visible is ignored.
        if (isVisible()) runGlossary(this);
    });
    menu->addSeparator();
    // A single read is enough for such a short-lived menu. Any status other than authenticated
    // offers the login.
    if (scope_.read(authControllerProvider).status == AuthStatus::authenticated) {
        connect(entry(menu, QStringLiteral("退出登录"), "more-logout"), &QAction::triggered, this,
                [this] { runSignOut(&scope_); });
    } else {
        connect(entry(menu, QStringLiteral("登录（保存练习记录）"), "more-login"), &QAction::triggered, this, [this] {
            if (isVisible()) runLogin(this);
        });
    }
    // Lines up the right edges and opens below the button: a button 40 px wide and a menu 240 px
    // wide give x = -200. The size hint is asked last because it depends on the entries and the
    // style sheet. popup() returns at once, so the choice arrives through the connections above.
    menu->popup(mapToGlobal(QPoint(width() - menu->sizeHint().width(), height())));
}

VtTopBarActions::VtTopBarActions(state::Scope& scope, bool backtest, QWidget* parent) : QWidget(parent), scope_(scope) {
    // The window's width decides which buttons show, and this row's own size need not change with
    // it, so the window is watched.
    new VtWindowResizeWatch(this, [this] { refresh(); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* quant = new VtButton(QStringLiteral("岚序数据 ↗"), VtButtonKind::text, this);
    quant->setObjectName(QStringLiteral("lobby-quant"));
    quant->setGlyph(icons::waves);
    quant->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c); });
    connect(quant, &QAbstractButton::clicked, this, [this] { openQuantSite(this); });
    row->addWidget(quant);
    quant_ = quant;

    auto* glossary = new VtButton(QStringLiteral("名词"), VtButtonKind::text, this);
    glossary->setObjectName(QStringLiteral("topbar-glossary"));
    glossary->setGlyph(icons::helpOutline);
    glossary->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c); });
    connect(glossary, &QAbstractButton::clicked, this, [this] { runGlossary(this); });
    row->addWidget(glossary);
    glossary_ = glossary;

    auto* community = new VtIconButton(icons::groups, QStringLiteral("加群"), this);
    community->setObjectName(QStringLiteral("lobby-community"));
    community->setIconSize(20);
    connect(community, &QAbstractButton::clicked, this, [this] { runCommunity(this); });
    row->addWidget(community);
    // Left out altogether when the flag is off, so refresh() has nothing to hide.
    if (backtest) {
        auto* lab = new VtIconButton(icons::science, QStringLiteral("形态回测"), this);
        lab->setObjectName(QStringLiteral("lobby-backtest"));
        lab->setIconSize(20);
        connect(lab, &QAbstractButton::clicked, this, [this] {
            // Without a router around this widget the click does nothing.
            if (auto* r = VtRouter::of(this)) r->push(QStringLiteral("/backtest"));
        });
        row->addWidget(lab);
    }
    // Icon and tip are provisional; refresh() sets both before the constructor ends.
    theme_ = new VtIconButton(icons::darkMode, QString(), this);
    theme_->setObjectName(QStringLiteral("lobby-theme"));
    theme_->setIconSize(20);
    // With the setting on system and a dark platform, the first click chooses light and the next
    // one dark; this button does not lead back to system.
    connect(theme_, &QAbstractButton::clicked, this, [this] {
        // A system setting becomes an explicit one.
        runTheme(&scope_, isDark(scope_.read(themeModeProvider)) ? VtThemeMode::light : VtThemeMode::dark);
    });
    row->addWidget(theme_);
    row->addWidget(new VtMoreMenu(scope_, this));
    row->addSpacing(8);

    mode_ = scope_.watch(themeModeProvider, [this] { refresh(); });
    // Comes last because refresh() uses theme_, quant_ and glossary_, which must all exist by
    // then.
    refresh();
}

// Icon and tip name the mode a click leads to, not the one in force. The tip doubles as the
// accessible name, since the button has no text. Hidden buttons take no room in the row, so the
// others close up in a narrow window.
void VtTopBarActions::refresh() {
    const bool dark = isDark(scope_.read(themeModeProvider));
    theme_->setGlyph(dark ? icons::lightMode : icons::darkMode);
    const QString tip = dark ? QStringLiteral("切到复盘（亮）") : QStringLiteral("切到终端（暗）");
    theme_->setToolTip(tip);
    theme_->setAccessibleName(tip);
    const bool wide = wideWindow(this);
    quant_->setVisible(wide);
    glossary_->setVisible(wide);
}

// The caller has to hold on to the returned watch for as long as it wants to listen.
state::Watch listenLoginExpired(QWidget* screen, state::Scope& scope) {
    const QPointer<QWidget> shown = screen;
    return scope.watch(authControllerProvider, [shown](const AuthState& prev, const AuthState& next) {
        // Only a step from authenticated to another status that carries a message counts. A start
        // without a login, or a sign-out without a message, shows nothing.
        if (prev.status != AuthStatus::authenticated || next.status == AuthStatus::authenticated || !next.message) return;
        if (!shown || !shown->isVisible()) return;
        // Older notices go first, so this one does not have to share the screen with them.
        clearVtNotices(shown);
        QWidget* notice = showVtNotice(shown, *next.message + QStringLiteral("。可以继续当游客练，记录和画像要重新登录才看得到"), 8000,
                                       VtNoticeAction{QStringLiteral("去登录"), [shown] {
                                                          // The notice can still be up when the screen is
                                                          // gone, so the pointer is checked again at the
                                                          // click.
                                                          if (shown) runLogin(shown);
                                                      }});
        // The notice keeps its own object name, by which the window finds and replaces it.
        if (notice) notice->setProperty("vtKey", QStringLiteral("lobby-login-expired"));
    });
}

}  // namespace vt
