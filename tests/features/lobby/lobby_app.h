#pragma once
// The app on its own window against the local training server, for the lobby and history
// screens: a signed-in player or a guest, games played through the repository.

#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "features/lobby/ui/history_page.h"
#include "features/lobby/ui/lobby_page.h"

#include "support/app_window.h"

#include <QAbstractButton>
#include <QTest>

namespace vt::test {

struct LobbyApp : AppWindow {
    explicit LobbyApp(int width = 1280, int height = 800)
        : AppWindow(routes(), R"({"total_bars": 12, "warmup_bars": 40, "context_bars": 6})") {
        show(width, height);
    }

    // The lobby's own pages; every page they lead to stands in as an empty page.
    static std::shared_ptr<const VtRouteTable> routes() {
        return routesOf({{QStringLiteral("/practice"), [](const VtRouteMatch&) -> QWidget* { return new LobbyPage; }},
                         {QStringLiteral("/history"), [](const VtRouteMatch&) -> QWidget* { return new HistoryPage; }}},
                        {"/", "/training", "/review", "/backtest", "/login", "/strategy"});
    }

    void signIn(const std::string& user = "lobby-player") { AppWindow::signIn(user); }

    template <class T = QWidget>
    T* find(const QString& name) { return window.findChild<T*>(name); }
    bool waitFor(const QString& name) { return spinUntil([&] { return find(name) != nullptr; }); }
    // The dialog or sheet on top, if any.
    QWidget* modal() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    QString notice() {
        QWidget* n = currentVtNotice(&window);
        auto* text = n ? n->findChild<VtText*>(QStringLiteral("vt-notice-text")) : nullptr;
        return text ? text->text() : QString();
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

}  // namespace vt::test
