#pragma once
// The app on its own window against the local training server, for the home page and
// the wallet: a guest or a signed-in player, games played through the repository, and
// other players on the server when a test asks for them.

#include "design/modal.h"
#include "design/text.h"
#include "features/home/ui/home_page.h"
#include "features/home/ui/wallet_page.h"

#include "support/app_window.h"

#include <QAbstractButton>
#include <QTest>

namespace vt::test {

struct HomeApp : AppWindow {
    explicit HomeApp(int width = 1280, int height = 800, const QVariantMap& stored = {})
        : AppWindow(routes(), R"({"total_bars": 12, "warmup_bars": 40, "context_bars": 6})", stored) {
        window.resize(width, height);
    }

    // Shows the app at "/".
    void open() { show(window.width(), window.height()); }

    // The home page and the wallet; every page they lead to stands in as an empty page.
    static std::shared_ptr<const VtRouteTable> routes() {
        return routesOf({{QStringLiteral("/"), [](const VtRouteMatch&) -> QWidget* { return new HomePage; }},
                         {QStringLiteral("/wallet"), [](const VtRouteMatch&) -> QWidget* { return new WalletPage; }}},
                        {"/training", "/review", "/backtest", "/login", "/strategy", "/history", "/practice", "/profile",
                         "/learn", "/learn/:key"});
    }

    void signIn(const std::string& user = "home-player") { AppWindow::signIn(user); }
    // A game played to its end with one purchase.
    QString finished(const QString& mode = QStringLiteral("blind_a")) { return AppWindow::finished(mode); }
    QString running(const QString& mode = QStringLiteral("blind_a")) { return AppWindow::running(mode); }
    // Other players, each with `games` finished games and today's daily question.
    static void crowd(int players, int games) {
        DevServer::shared().request("POST", "/__dev/crowd",
                                    QStringLiteral(R"({"players": %1, "games": %2, "daily": true})").arg(players).arg(games).toStdString());
    }
    // The next requests of the profile answer with this profile.
    static void serveProfile(const char* profile, int count = 20) {
        DevServer::shared().addFault({{"path", "/api/train/profile"},
                                      {"count", count},
                                      {"status", 200},
                                      {"body", {{"success", true}, {"data", nlohmann::ordered_json::parse(profile)}}}});
    }

    template <class T = QWidget>
    T* find(const QString& name) { return window.findChild<T*>(name); }
    bool shown(const QString& name) {
        auto* w = find(name);
        return w && w->isVisibleTo(&window);
    }
    bool waitFor(const QString& name) { return spinUntil([&] { return shown(name); }); }
    // The shown one of that name (a replaced view lingers until it is deleted).
    QString text(const QString& name) {
        const auto all = window.findChildren<VtText*>(name);
        for (VtText* t : all)
            if (t->isVisibleTo(&window)) return t->text();
        return all.isEmpty() ? QStringLiteral("<missing %1>").arg(name) : all.first()->text();
    }
    QWidget* modal() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void click(const QString& name) { click(find(name)); }
};

}  // namespace vt::test

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }
