// The back-test screens' parts on their own: the manifest card, the report view, the
// equity chart, the request form and the save bar.

#include "design/text.h"
#include "features/backtest/ui/backtest_form.h"
#include "features/backtest/ui/backtest_page.h"
#include "features/backtest/ui/backtest_result.h"
#include "features/backtest/ui/nav_chart.h"
#include "features/backtest/ui/run_manifest_card.h"
#include "features/strategy/api.h"

#include "support/async.h"

#include <QAbstractButton>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace vt {
namespace {

// Builds the back-test widgets one at a time, with data passed to their constructors and no
// controller behind them, and looks at them through the object names of their parts. A missing
// name is as telling as a found one, since cards, buttons and details come and go with the data.
// Clicks are followed by draining events before the next look, as parts may be replaced. The form
// gives its request to a callback, and the equity chart is checked through its painter and the
// pixels it draws.
BacktestReport report(const char* text) {
    const json::Json doc = json::parse(text);
    return BacktestReport::fromJson(json::Obj(doc));
}

// Searches the whole tree below root by object name and gives null if no widget of type W has it.
// The absence checks rest on that null; the default W accepts a widget of any type.
template <class W = QWidget>
W* child(QWidget& root, const char* key) {
    return root.findChild<W*>(QString::fromUtf8(key));
}

// The three types are tried in turn, because a key does not tell which kind of widget holds the
// text. A missing widget gives an empty string, so comparing with a non-empty text also proves
// that it exists.
QString textOf(QWidget& root, const char* key) {
    if (auto* t = child<VtText>(root, key)) return t->text();
    if (auto* l = child<QLabel>(root, key)) return l->text();
    if (auto* e = child<QTextEdit>(root, key)) return e->toPlainText();
    return {};
}

TEST(RunManifestCardView, VersionsSummaryAndDetails) {
    // A manifest of another version is still readable as a value, but the card shows a note in
    // place of the details and offers no toggle.
    RunManifestCard v2(*RunManifest::tryFromJson(json::parse(R"({"schema_version": 2})")), std::nullopt, false);
    EXPECT_EQ(textOf(v2, "rm-unsupported"), QStringLiteral("清单格式版本 2，本界面未按当前格式解读 —— 报告其余部分不受影响。"));
    EXPECT_EQ(child(v2, "run-manifest-toggle"), nullptr);

    json::Json codes = json::Json::array();
    // Gives 600010 to 600029. The shared start "6000" is what the count of pills filters on later.
    for (int i = 0; i < 20; ++i) codes.push_back("6000" + std::to_string(10 + i));
    json::Json m = json::parse(R"({"schema_version": 1, "data": {"frozen": true}, "universe": {"traded_count": 20}})");
    m["universe"]["traded_codes"] = codes;
    // 64 characters, the length of a SHA-256 in hex, with no place where a line would break by
    // itself.
    const std::string sha(64, 'a');
    m["universe"]["scanned_codes_sha256"] = sha;
    RunManifestCard card(*RunManifest::tryFromJson(m), QStringLiteral("A股"), false);
    // The manifest has no entry pattern and no dates, so the first two parts fall back to their
    // unknown texts. The category comes from the second constructor argument.
    EXPECT_EQ(textOf(card, "rm-summary-head"), QStringLiteral("入场形态未知 · 未知 · 品类 A股"));
    EXPECT_EQ(textOf(card, "rm-disclaimer"), QStringLiteral("数据已冻结，重跑结果不变"));
    // The detail sections do not exist until the toggle is clicked.
    EXPECT_EQ(child(card, "rm-universe"), nullptr);
    child<QAbstractButton>(card, "run-manifest-toggle")->click();
    test::drainEvents();
    // An assert rather than an expect, because the loops below use the universe section without a
    // null check.
    ASSERT_TRUE(card.isOpen());
    for (const char* key : {"rm-effective", "rm-coverage", "rm-universe", "rm-engine", "rm-times", "rm-data", "rm-hashes"})
        EXPECT_NE(child(card, key), nullptr) << key;
    EXPECT_EQ(textOf(card, "rm-traded-count"), QStringLiteral("20 只"));
    EXPECT_EQ(textOf(card, "rm-hash-exit"), QStringLiteral("无出场形态"));
    // A fingerprint is one long word: it breaks rather than hold a narrow window wide.
    EXPECT_EQ(textOf(card, "rm-universe-hash"), QString::fromStdString(sha));
    EXPECT_LT(card.minimumSizeHint().width(), 300);
    QStringList pills;
    for (QLabel* l : child(card, "rm-universe")->findChildren<QLabel*>()) pills << l->text();
    // Of the 20 codes, 8 get a pill of their own and one more pill stands for the remaining 12.
    EXPECT_TRUE(pills.contains(QStringLiteral("其余 12 只")));
    EXPECT_EQ(pills.filter(QStringLiteral("6000")).size(), 8);
    bool headed = false;
    // The heading is a VtText and is searched for apart from the pills. It gives the full count of
    // 20, not the 8 on show.
    for (VtText* t : child(card, "rm-universe")->findChildren<VtText*>()) headed |= t->text() == QStringLiteral("成交清单（20）");
    EXPECT_TRUE(headed);
}

TEST(BacktestResultView, CardsFollowWhatTheReportHas) {
    // With no trades the empty notice takes the place of the headline, but the warnings and the
    // manifest are still shown.
    BacktestResult none(report(R"({"overall": {"n": 0}, "warnings": ["少"], "run_manifest": {"schema_version": 1}})"));
    EXPECT_NE(child(none, "bt-empty"), nullptr);
    EXPECT_NE(child(none, "bt-warnings"), nullptr);
    EXPECT_NE(child(none, "run-manifest-card"), nullptr);
    EXPECT_EQ(child(none, "bt-edge-headline"), nullptr);

    // A baseline with n = 0 counts as no baseline, so its card is left out although the key is
    // present.
    BacktestResult some(report(R"({"overall": {"n": 7, "expectancy": 1.2, "exit_mix": {"hold": 7}}, "baseline": {"n": 0},
        "scope": {"edge_local_pp": 0.5, "edge_local_t": 2.5}, "curve": {"nav": [1.0, 1.2, 0.9], "dates": ["a", "b", "c"]}})"));
    EXPECT_EQ(child(some, "bt-empty"), nullptr);
    EXPECT_EQ(child(some, "bt-warnings"), nullptr);
    EXPECT_EQ(child(some, "bt-baseline-card"), nullptr);
    EXPECT_NE(child(some, "bt-edge-headline"), nullptr);
    EXPECT_NE(child(some, "nav-chart"), nullptr);
    // The caption names the band's colour: the fall colour.
    EXPECT_EQ(textOf(some, "bt-drawdown-caption"), QStringLiteral("绿底是最大回撤那一段"));

    // The two baselines are judged separately: the general one has 7 samples and gets its verdict,
    // the local one has none, so its timing line and run-up row are missing.
    BacktestResult local(report(R"({"overall": {"n": 7, "expectancy": 1.2}, "baseline": {"n": 7}, "baseline_local": {"n": 0}})"));
    EXPECT_NE(child(local, "bt-baseline-verdict"), nullptr);
    EXPECT_EQ(child(local, "bt-baseline-timing"), nullptr);
    EXPECT_EQ(child(local, "runup-同期另一天买"), nullptr);
}

TEST(NavChartView, RepaintRuleAndNarrowBox) {
    auto series = std::make_shared<const NavSeries>(NavSeries{{QStringLiteral("a"), QStringLiteral("b")}, {1.0, 1.1}});
    const NavPainterColors colors{Qt::red, Qt::red, Qt::green, Qt::gray, Qt::gray};
    // The series is compared by pointer and not by content. Passing on the same shared pointer
    // avoids a repaint, while a copy with equal points causes one; the colours are compared by
    // value.
    const NavPainter a(series, colors);
    EXPECT_FALSE(NavPainter(series, colors).shouldRepaint(a));
    EXPECT_TRUE(NavPainter(std::make_shared<const NavSeries>(*series), colors).shouldRepaint(a));  // an equal copy
    NavPainterColors other = colors;
    other.line = Qt::blue;
    EXPECT_TRUE(NavPainter(series, other).shouldRepaint(a));

    NavChart chart(series);
    // The spoken name takes the first and last values, with two decimals.
    EXPECT_EQ(chart.accessibleName(), QStringLiteral("净值曲线，从 1.00 到 1.10"));
    chart.resize(83, NavChart::kHeight);
    // grab() renders the widget without showing it, which is enough to run the paint code.
    chart.grab();  // paints the narrow text without a plot; nothing to assert beyond not failing
}

TEST(NavChartView, ADenseSeriesKeepsItsHighAndLowPoints) {
    // Far more points than pixels: a lone spike and a lone dip must still reach the top and the bottom.
    std::vector<double> nav(5000, 1.0);
    // 5000 points on 344 pixels are about 14 to a column, so a curve thinned by picking one point
    // per column could easily miss these two.
    nav[2501] = 2.0;
    nav[3707] = 0.5;
    auto series = std::make_shared<const NavSeries>(NavSeries{std::vector<QString>(nav.size(), QStringLiteral("d")), nav});
    // One colour is red and the others are transparent, so that red pixels can be put down to that
    // one colour.
    const NavPainter painter(series, {Qt::red, Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent});
    QImage image(344, NavChart::kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the QPainter before the pixels are read.
        QPainter p(&image);
        painter.paint(p, QSizeF(image.size()));
    }
    // White has full green and fails the second test. A red edge blended into white passes once it
    // covers a little over half the pixel: at 0.6 green is about 102, at 0.5 about 127.
    auto inked = [&](int y) {
        for (int x = 0; x < 300; ++x)
            if (qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 120) return true;
        return false;
    };
    EXPECT_TRUE(inked(9));                       // the spike at 2.0
    EXPECT_TRUE(inked(NavChart::kHeight - 9));   // the dip at 0.5
}

// Gives a mode that is ready and open to back-tests, so the tests vary just the id and whether
// shorting is allowed.
TrainMode mode(const char* id, bool allowShort) {
    TrainMode m;
    m.mode = QString::fromUtf8(id);
    m.label = m.mode;
    m.ready = true;
    m.canBacktest = true;
    m.allowShort = allowShort;
    return m;
}

// The id doubles as the name, and a pattern is an entry unless asked otherwise.
TrainPattern pattern(const char* id, bool exit = false) {
    TrainPattern p;
    p.id = QString::fromUtf8(id);
    p.name = p.id;
    p.side = exit ? TrainPattern::Side::exit : TrainPattern::Side::entry;
    return p;
}

TEST(BacktestFormView, TapsChangeTheRequest) {
    std::optional<json::Json> sent;
    // The previous request fills the form: entry b, exit x and a stop of 8. It names no mode, and
    // the form opens on one without short selling.
    const json::Json last = json::parse(R"({"entry_pattern": "b", "stop_loss_pct": 8, "exit_pattern": "x"})");
    BacktestForm form({pattern("a"), pattern("b"), pattern("x", true)}, {mode("blind", false), mode("fut", true)}, false,
                      [&](json::Json r) { sent = r; }, last, std::nullopt);
    form.resize(900, 2000);
    // The button is looked up anew for each tap, since an earlier tap may have replaced it. The
    // assert leaves just the lambda, so the test itself runs on after a missing key.
    auto tap = [&](const char* key) {
        auto* b = child<QAbstractButton>(form, key);
        ASSERT_NE(b, nullptr) << key;
        b->click();
        test::drainEvents();
    };
    EXPECT_EQ(child<QLineEdit>(form, "bt-stop")->text(), QStringLiteral("8"));
    EXPECT_EQ(child(form, "bt-dir-short"), nullptr);
    tap("bt-mode-fut");
    tap("bt-dir-short");
    tap("bt-slots-20");
    // An emptied stop field drops stop_loss_pct from the request; it is not sent as 0 or null.
    child<QLineEdit>(form, "bt-stop")->clear();
    tap("bt-run");
    ASSERT_TRUE(sent);
    // Entry and exit come from the previous request, mode, direction and slots from the taps, and
    // hold_bars 10 and universe_n 400 from the form's own defaults.
    EXPECT_EQ(*sent, json::parse(R"({"entry_pattern": "b", "mode": "fut", "direction": "short", "hold_bars": 10,
        "exit_pattern": "x", "universe_n": 400, "max_concurrent": 20})"));
    // Back to a mode without shorting: the direction cards go, and so does the key.
    tap("bt-mode-blind");
    EXPECT_EQ(child(form, "bt-dir-short"), nullptr);
    for (SpecOptionCard* card : form.findChildren<SpecOptionCard*>())
        if (card->objectName().isEmpty()) card->click();  // the exit picker's "none" card
    test::drainEvents();
    tap("bt-run");
    EXPECT_FALSE(sent->contains("direction"));
    EXPECT_FALSE(sent->contains("exit_pattern"));
    EXPECT_FALSE(sent->contains("stop_loss_pct"));
}

TEST(BacktestFormView, BlockedRunButton) {
    // The flag says that the modes are still loading. That alone blocks the run button, and the
    // form gives the reason in words.
    BacktestForm loading({pattern("a")}, {}, true, [](json::Json) {}, std::nullopt, std::nullopt);
    EXPECT_FALSE(child<QAbstractButton>(loading, "bt-run")->isEnabled());
    EXPECT_EQ(textOf(loading, "bt-run-blocked"), QStringLiteral("品类清单还在取 —— 取到了才知道在什么上面跑"));
    EXPECT_EQ(textOf(loading, "bt-mode-empty"), QStringLiteral("正在取品类清单…"));
    // Here the modes are present but there is no entry pattern, so the blocking reason is a
    // different one.
    BacktestForm empty({}, {mode("blind", false)}, false, [](json::Json) {}, std::nullopt, std::nullopt);
    EXPECT_EQ(textOf(empty, "bt-run-blocked"), QStringLiteral("先在上面挑一个入场形态"));
}

TEST(BacktestSaveBarView, ButtonByStatus) {
    struct Row {
        SaveRunStatus status;
        bool needsLogin;
        const char* key;
        const char* label;
        bool enabled;
    };
    // The button's key changes with its role, so finding it by key proves which one was built. A
    // failed save appears twice because the login flag decides between retry and login.
    const Row rows[] = {
        {SaveRunStatus::idle, false, "bt-save", "保存这份报告", true},
        {SaveRunStatus::saving, false, "bt-save", "保存中…", false},
        {SaveRunStatus::failed, false, "bt-save-retry", "重试", true},
        {SaveRunStatus::failed, true, "bt-save-login", "去登录", true},
        {SaveRunStatus::saved, false, "bt-save-open", "看详情 →", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        // The id and the error text are passed for every status, yet the error may show up in the
        // failed rows only.
        BacktestSaveBar bar(r.status, QStringLiteral("id"), QStringLiteral("请先登录"), r.needsLogin, {});
        auto* b = child<QAbstractButton>(bar, r.key);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(r.label));
        EXPECT_EQ(b->isEnabled(), r.enabled);
        EXPECT_EQ(child(bar, "bt-save-error") != nullptr, r.status == SaveRunStatus::failed);
    }
}

}  // namespace
}  // namespace vt
