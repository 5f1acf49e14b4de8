#include "core/links/links.h"

#include "support/async.h"
#include "support/memory_platform.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(Links, OpensOnlyHttpsOrLoopbackHttp) {
    test::MemoryPlatform platform;
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://open.weixin.example/connect?x=1", true},
        {"http://127.0.0.1:8080/__dev/", true},
        {"http://localhost/x", true},
        {"http://example.com/x", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://user:pw@example.com/", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(test::await(openExternal(QString::fromUtf8(c.url))), c.opened) << c.url;
    EXPECT_EQ(platform.launchedUrls.size(), 3);

    // Nothing took the address: the launcher's answer is the result.
    platform.launcherOpens = false;
    EXPECT_FALSE(test::await(openExternal(QStringLiteral("https://example.com/"))));
}

TEST(Links, WithoutALauncherItAnswersFalse) {
    test::MemoryPlatform platform({QString::fromLatin1(platform::kUrlLauncherChannel)});
    EXPECT_FALSE(test::await(openExternal(QStringLiteral("https://example.com/"))));
}

TEST(Links, QuantPageOnlyForRevealingModesWithACode) {
    const QString base = quantSiteBase();
    const struct {
        const char* mode;
        std::optional<QString> code;
        std::optional<QString> want;
    } cases[] = {
        {"blind_a", QStringLiteral("600000"), base + "/s/600000"},
        {"limit_up", QStringLiteral("000001.SZ"), base + "/s/000001.SZ"},
        {"minute", QStringLiteral("300750"), base + "/s/300750"},
        {"etf", QStringLiteral("600000"), std::nullopt},
        {"blind_a", QStringLiteral(""), std::nullopt},
        {"blind_a", std::nullopt, std::nullopt},
        {"blind_a", QStringLiteral("../admin"), std::nullopt},
        {"blind_a", QStringLiteral("60/00"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(quantPageFor(QString::fromUtf8(c.mode), c.code), c.want) << c.mode;
}

TEST(Links, QuantSiteSettingAcceptsOnlyHttps) {
    qputenv("VT_QUANT_SITE", "https://quant.example.org/");
    EXPECT_EQ(quantSiteBase(), QStringLiteral("https://quant.example.org"));
    qputenv("VT_QUANT_SITE", "ftp://quant.example.org");
    EXPECT_EQ(quantSiteBase(), QString::fromLatin1(kBuiltInQuantSite));
    qunsetenv("VT_QUANT_SITE");
    EXPECT_EQ(quantSiteBase(), QString::fromLatin1(kBuiltInQuantSite));
}

}  // namespace
}  // namespace vt
