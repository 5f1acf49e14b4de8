// Where the login page's back and skip lead for a given "from", and which sentence it shows.

#include "features/auth/ui/login_from_line.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Runs the functions that read the login page's from value through tables of inputs. The first
// test gives the same value to all four of them, so kind, back, skip and sentence are checked
// against one another. The second pins how the sentences begin, and the last goes the other way
// and packs a location into a login address. They work on plain values: no scope, clock or window
// is set up, and no state passes between cases.
TEST(LoginFromLine, BackSkipAndSentenceFollowWhereThePlayerCameFrom) {
    const QString history = QStringLiteral("训练记录要跟着账号走 —— 登录之后，你在这台设备上打过的局都会并进来。");
    const QString savedRun = QStringLiteral("这条报告存在你的账号下 —— 登录之后才看得到它。");
    const struct {
        std::optional<QString> from;
        LoginFromKind kind;
        QString back;
        QString skip;
        std::optional<QString> line;
    } cases[] = {
        {QStringLiteral("/practice"), LoginFromKind::publicPage, "/practice", "/practice", std::nullopt},
        {QStringLiteral("/training?mode=blind_a&session=12"), LoginFromKind::publicPage,
         "/training?mode=blind_a&session=12", "/training?mode=blind_a&session=12", std::nullopt},
        {QStringLiteral("/learn/abc"), LoginFromKind::publicPage, "/learn/abc", "/learn/abc", std::nullopt},
        {QStringLiteral("/"), LoginFromKind::publicPage, "/", "/", std::nullopt},
        {QStringLiteral("/login"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {QStringLiteral("/login?from=/practice"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {QStringLiteral("/history"), LoginFromKind::notPublicPage, "/", "/practice", history},
        {QStringLiteral("/history?x=1#top"), LoginFromKind::notPublicPage, "/", "/practice", history},
        {QStringLiteral("/backtest/runs/7"), LoginFromKind::notPublicPage, "/", "/practice", savedRun},
        {QStringLiteral("/strategy/7"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {QStringLiteral("/nowhere"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        // Nothing that could lead out of the app counts.
        {QStringLiteral("//x/y"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {QStringLiteral("https://example.com/practice"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {QStringLiteral("practice"), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {QStringLiteral(""), LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
        {std::nullopt, LoginFromKind::notPublicPage, "/", "/practice", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(loginFromKind(c.from), c.kind);
        // A public page comes back whole, query included; the other values fall back to "/" here
        // and to "/practice" for skip.
        EXPECT_EQ(loginBackTarget(c.from), c.back);
        EXPECT_EQ(loginSkipTarget(c.from), c.skip);
        // The kind alone does not settle the sentence: "/history" and "/strategy/7" are both not
        // public, yet the second has none.
        EXPECT_EQ(loginFromLine(c.from), c.line);
    }
    // Two leading slashes would make the next part a host name, so the value is refused, while
    // "/stats" passes unchanged.
    EXPECT_FALSE(loginFromLocation(QStringLiteral("//evil.example/")));
    EXPECT_EQ(loginFromLocation(QStringLiteral("/stats")), QStringLiteral("/stats"));
}

TEST(LoginFromLine, EverySentenceBelongsToItsPage) {
    const struct {
        const char* from;
        const char* start;
    } cases[] = {
        {"/profile", "训练画像要够局数"},   {"/strategy", "战法是你自己的交易体系"},
        {"/stats", "数据报表是把散在各处"}, {"/review?session=3", "这一局的复盘"},
        {"/backtest/runs", "保存过的回测报告"}, {"/wallet", "爆竹挂在账号下"},
    };
    for (const auto& c : cases) {
        const auto line = loginFromLine(QString::fromUtf8(c.from));
        // Stops here when there is no sentence, because the next line dereferences it.
        ASSERT_TRUE(line) << c.from;
        EXPECT_TRUE(line->startsWith(QString::fromUtf8(c.start))) << c.from;
    }
}

TEST(LoginFromLine, LoginLocationCarriesTheWholeLocationAsOneQueryValue) {
    EXPECT_EQ(loginLocationFor(QStringLiteral("/practice?open=strategy-picker")),
              QStringLiteral("/login?from=%2Fpractice%3Fopen%3Dstrategy-picker"));
    // The inner & must become %26; left bare, x=1 would be read as a second parameter of the login
    // address. The space turns into +.
    EXPECT_EQ(loginLocationFor(QStringLiteral("/backtest?job=a b&x=1")),
              QStringLiteral("/login?from=%2Fbacktest%3Fjob%3Da+b%26x%3D1"));
}

}  // namespace
}  // namespace vt
