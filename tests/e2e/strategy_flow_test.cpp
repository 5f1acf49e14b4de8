// A strategy's life on the screens against the local training server: written in the
// editor from blocks, opened on its page, changed, practised and archived; a failed save
// keeps what was typed.

#include "app_routes.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/text.h"
#include "features/strategy/ui/strategy_detail_page.h"
#include "features/strategy/ui/strategy_page.h"
#include "features/training/state/session_controller.h"

#include "support/app_window.h"
#include "support/async.h"
#include "support/devserver.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::DevServer;
using test::spinUntil;
using json = nlohmann::ordered_json;

DevServer& server() { return DevServer::shared(); }

struct App : test::AppWindow {
    std::vector<std::pair<std::string, std::string>> bearer;

    App() : AppWindow(vtAppRouteTable(), R"({"total_bars":24,"warmup_bars":60,"context_bars":8})") {
        bearer = DevServer::bearerHeader(signIn("strategist").token);
        show(1280, 800);
    }

    QWidget* sheet() {
        auto* stack = VtModalStack::find(&window);
        return stack && stack->top() ? stack->top()->content() : nullptr;
    }
    // The shown control of that key: a closed dialog lingers until its deferred deletion.
    template <class W = QWidget>
    W* find(const QString& key) {
        for (W* w : window.findChildren<W*>(key))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Waits for the control, then taps it and lets the screen settle.
    bool tap(const QString& key) {
        if (!spinUntil([&] { return find<QAbstractButton>(key) && find<QAbstractButton>(key)->isEnabled(); })) return false;
        find<QAbstractButton>(key)->click();
        test::drainEvents();
        return true;
    }
    void type(const QString& key, const QString& text) {
        auto* f = find<QLineEdit>(key);
        ASSERT_NE(f, nullptr) << key.toStdString();
        f->selectAll();
        f->insert(text);
        test::drainEvents();
    }
    QString notice() {
        QWidget* n = currentVtNotice(&window);
        auto* t = n ? n->findChild<VtText*>() : nullptr;
        return t ? t->text() : QString();
    }
    json mine() {
        json out = json::array();
        const json book = server().apiData("GET", "/api/train/strategies", nullptr, bearer);
        for (const json& s : book["items"])
            if (s["source"] != "builtin") out.push_back(s);
        return out;
    }
};

TEST(StrategyFlow, WriteOpenChangePractiseArchive) {
    App app;
    app.router().go(QStringLiteral("/strategy"));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("strategy-empty-mine")) != nullptr; }));

    // Write one from blocks. The first save fails on the server: the sheet stays with
    // everything typed and chosen.
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-new")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("st-ind-donchian_high_break")) != nullptr; }));
    EXPECT_EQ(app.find<VtText>(QStringLiteral("st-blocked"))->text(), QStringLiteral("先给这个战法起个名字"));
    EXPECT_FALSE(app.find<QAbstractButton>(QStringLiteral("st-save"))->isEnabled());
    app.type(QStringLiteral("st-name"), QStringLiteral("  突破五十五\n"));
    app.type(QStringLiteral("st-memo"), QStringLiteral("等它站上去"));
    EXPECT_EQ(app.find<QLineEdit>(QStringLiteral("st-name"))->text(), QStringLiteral("  突破五十五"));  // no line break
    ASSERT_TRUE(app.tap(QStringLiteral("st-ind-donchian_high_break")));
    ASSERT_TRUE(app.tap(QStringLiteral("st-ind-preset-1")));
    ASSERT_TRUE(app.tap(QStringLiteral("st-exit-ma_break")));
    app.type(QStringLiteral("st-stop"), QStringLiteral("6"));
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("st-save"))->isEnabled());

    server().addFault({{"path", "/api/train/strategies"}, {"method", "POST"}, {"count", 1}, {"status", 422},
                       {"body", {{"success", false}, {"message", "名字太像了"}, {"detail", "名字太像了"}}}});
    ASSERT_TRUE(app.tap(QStringLiteral("st-save")));
    ASSERT_TRUE(spinUntil([&] { return app.notice() == QStringLiteral("名字太像了"); }));
    ASSERT_NE(app.sheet(), nullptr);
    EXPECT_EQ(app.find<QLineEdit>(QStringLiteral("st-name"))->text(), QStringLiteral("  突破五十五"));
    EXPECT_TRUE(app.mine().empty());

    // Saved; the reload after it fails, which does not undo the save: the new page opens.
    server().addFault({{"path", "/api/train/strategies"}, {"method", "GET"}, {"count", 1}, {"status", 422}, {"body", "x"}});
    ASSERT_TRUE(app.tap(QStringLiteral("st-save")));
    ASSERT_TRUE(spinUntil([&] { return app.router().location().startsWith(QStringLiteral("/strategy/st_")); }));
    EXPECT_EQ(app.sheet(), nullptr);
    const json made = app.mine();
    ASSERT_EQ(made.size(), 1u);
    const QString id = QString::fromStdString(made[0]["id"].get<std::string>());
    EXPECT_EQ(made[0]["name"], "突破五十五");
    EXPECT_EQ(made[0]["memo"], "等它站上去");
    EXPECT_EQ(made[0]["spec"]["entry"].dump(), R"({"kind":"indicator","id":"donchian_high_break","params":{"n":55}})");
    EXPECT_EQ(made[0]["spec"]["exit"].dump(), R"({"kind":"rule","rule":"ma_break","params":{"ma":60}})");
    EXPECT_EQ(made[0]["spec"]["risk"]["stop_pct"], 6.0);

    // Its page, from the copy kept in this run even before the list reloads.
    auto* page = qobject_cast<StrategyDetailPage*>(app.router().currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("strategy-examples")) != nullptr; }));
    EXPECT_EQ(page->title(), QStringLiteral("突破五十五"));
    EXPECT_NE(app.find(QStringLiteral("strategy-cond")), nullptr);
    EXPECT_NE(app.find(QStringLiteral("strategy-ruler-mark-entry")), nullptr);
    EXPECT_NE(app.find(QStringLiteral("strategy-detail-stats-") + id), nullptr);
    ASSERT_TRUE(app.find<QAbstractButton>(QStringLiteral("strategy-detail-edit"))->isVisible());

    // Change it: the editor opens on the saved blocks and sends only what changed.
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-detail-edit")));
    ASSERT_TRUE(spinUntil([&] { return app.find(QStringLiteral("st-ind-preset-1")) != nullptr; }));
    EXPECT_EQ(app.find<QLineEdit>(QStringLiteral("st-name"))->text(), QStringLiteral("突破五十五"));
    app.type(QStringLiteral("st-name"), QStringLiteral("突破五十五 · 改"));
    ASSERT_TRUE(app.tap(QStringLiteral("st-save")));
    ASSERT_TRUE(spinUntil([&] { return app.sheet() == nullptr && page->title() == QStringLiteral("突破五十五 · 改"); }));
    const json changed = app.mine();
    EXPECT_EQ(changed[0]["spec"]["entry"], made[0]["spec"]["entry"]);
    EXPECT_EQ(changed[0]["spec"]["exit"], made[0]["spec"]["exit"]);

    // Practise it: a new game under the strategy, in its mode.
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-detail-train")));
    ASSERT_TRUE(spinUntil([&] {
        return app.router().location() == QStringLiteral("/training?mode=blind_a&strategy=") + id + QStringLiteral("&new=1") ||
               app.router().location().contains(QStringLiteral("session="));
    }));
    auto& game = app.scope->notifier(sessionControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return game.state().view.has_value(); }));
    ASSERT_TRUE(game.state().view->strategy);
    EXPECT_EQ(game.state().view->strategy->id, id);
    // The screen has put the game into its location before the player leaves it.
    ASSERT_TRUE(spinUntil([&] { return app.router().location().contains(QStringLiteral("session=")); }));

    // Archive it from the library: thinking twice sends nothing.
    app.router().go(QStringLiteral("/strategy"));
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-archive-") + id));
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-archive-cancel")));
    EXPECT_EQ(server().requestCount("/vt/api/train/strategies/" + id.toStdString() + "/archive"), 0);
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-archive-") + id));
    ASSERT_TRUE(app.tap(QStringLiteral("strategy-archive-confirm")));
    ASSERT_TRUE(spinUntil([&] { return app.notice() == QStringLiteral("已归档 · 突破五十五 · 改"); }));
    EXPECT_EQ(app.find(QStringLiteral("strategy-") + id), nullptr);
    EXPECT_NE(app.find(QStringLiteral("strategy-empty-mine")), nullptr);
    EXPECT_TRUE(app.mine().empty());
}

}  // namespace
}  // namespace vt
