#include "core/net/api_config.h"
#include "core/net/api_path.h"
#include "core/net/failure_policy.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(ApiConfig, BaseOverrideAcceptsOnlyHttpsOrLoopbackHttp) {
    struct Case {
        const char* value;
        const char* accepted;  // empty: refused
    };
    const Case cases[] = {
        {"https://train.example.test/vt", "https://train.example.test/vt"},
        {"https://train.example.test/vt/", "https://train.example.test/vt"},
        {"  http://127.0.0.1:8123/vt  ", "http://127.0.0.1:8123/vt"},
        {"http://127.0.0.9:80/vt", "http://127.0.0.9:80/vt"},
        {"http://localhost:9000/vt", "http://localhost:9000/vt"},
        {"http://[::1]:9000/vt", "http://[::1]:9000/vt"},
        {"http://192.168.1.2:8000/vt", ""},
        {"http://example.test/vt", ""},
        {"http://127.0.0.1.example.test/vt", ""},
        {"ftp://127.0.0.1/vt", ""},
        {"file:///etc/passwd", ""},
        {"https://user:secret@train.example.test/vt", ""},
        {"https:///vt", ""},
        {"127.0.0.1:8000/vt", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApiConfig::acceptBaseOverride(QString::fromUtf8(c.value)), QString::fromUtf8(c.accepted)) << c.value;
}

TEST(ApiConfig, ResolveFallsBackToTheBuiltInAddress) {
    const QByteArray saved = qgetenv("VT_API_BASE");
    qputenv("VT_API_BASE", "http://10.0.0.5/vt");
    EXPECT_EQ(ApiConfig::resolve().baseUrl, QString::fromLatin1(kBuiltInApiBase));
    qputenv("VT_API_BASE", "http://127.0.0.1:7000/vt");
    EXPECT_EQ(ApiConfig::resolve().baseUrl, QStringLiteral("http://127.0.0.1:7000/vt"));
    qunsetenv("VT_API_BASE");
    EXPECT_EQ(ApiConfig::resolve().baseUrl, QString::fromLatin1(kBuiltInApiBase));
    EXPECT_TRUE(ApiConfig::resolve().baseUrl.startsWith(QStringLiteral("https://")));
    if (!saved.isNull()) qputenv("VT_API_BASE", saved);
}

TEST(ApiConfig, TextForm) {
    EXPECT_EQ(ApiConfig{QStringLiteral("https://a.test/vt")}.toString(), QStringLiteral("ApiConfig(baseUrl: https://a.test/vt)"));
    EXPECT_EQ(ApiConfig{}.toString(), QStringLiteral("ApiConfig(baseUrl: <同源>)"));
}

TEST(ApiPath, SegmentsAreCheckedAndEncoded) {
    EXPECT_EQ(pathSegment(QStringLiteral("s_123-abc.X~")), QStringLiteral("s_123-abc.X~"));
    EXPECT_EQ(pathSegment(QStringLiteral("均线")), QStringLiteral("%E5%9D%87%E7%BA%BF"));
    EXPECT_EQ(pathSegment(QString(128, QLatin1Char('a'))).size(), 128);

    const QString refused[] = {
        QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("../admin"),
        QStringLiteral("a%2Fb"), QStringLiteral("a?b=1"), QStringLiteral("a#b"), QStringLiteral("a b"),
        QStringLiteral("a\\b"), QStringLiteral("a\nb"), QString(129, QLatin1Char('a')),
    };
    for (const auto& id : refused) {
        EXPECT_FALSE(isValidPathId(id)) << id.toStdString();
        try {
            pathSegment(id);
            ADD_FAILURE() << "accepted " << id.toStdString();
        } catch (const ApiException& e) {
            EXPECT_EQ(e.status(), 404);
            EXPECT_EQ(e.message(), QStringLiteral("请求失败（404）"));
        }
    }
}

}  // namespace
}  // namespace vt
