/*
 * Checks that a token counts only when its middle part, of three split by dots, is base64url text
 * of a UTF-8 JSON object. Payloads are encoded by the helpers and read back through jwtPayload,
 * while isVtToken also looks at the issuer. Malformed input gives an empty result or false, not an
 * exception.
 */
#include "core/net/jwt.h"

#include "net_test_util.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vt {
namespace {

TEST(Jwt, PayloadOfAWellFormedToken) {
    const QString token = test::makeJwt({{"iss", "vt"}, {"exp", 1700000000}, {"name", "玩家"}});
    const auto payload = jwtPayload(token);
    ASSERT_TRUE(payload);
    EXPECT_EQ((*payload)["exp"], 1700000000);
    EXPECT_EQ((*payload)["name"], "玩家");
    EXPECT_TRUE(isVtToken(token));
}

TEST(Jwt, PaddingIsRestored) {
    // Payload lengths 1, 2 and 3 modulo 3 give encodings that need 2, 1 and 0 "=".
    for (const std::string filler : {"a", "ab", "abc"}) {
        // With "a" the payload is 21 bytes and needs no padding; "ab" makes 22 and lacks two
        // signs, "abc" makes 23 and lacks one.
        const QString token = test::makeJwt({{"iss", "web"}, {"f", filler}});
        ASSERT_TRUE(jwtPayload(token)) << filler;
        EXPECT_FALSE(isVtToken(token));
    }
}

TEST(Jwt, AnythingElseHasNoPayload) {
    const QString good = test::makeJwt({{"iss", "vt"}});
    // These 12 payload bytes encode to exactly 16 characters. The last case makes them 17, and no
    // base64 text has a length of 4n + 1.
    const QString middle = good.section(QLatin1Char('.'), 1, 1);
    const QString cases[] = {
        QString(),
        QStringLiteral("not-a-token"),
        QStringLiteral("a.b"),
        QStringLiteral("h.") + middle + QStringLiteral(".s.extra"),
        QStringLiteral("h.!!!.s"),                                           // not base64
        QStringLiteral("h.") + test::base64Url("[1,2]") + QStringLiteral(".s"),  // JSON but not an object
        QStringLiteral("h.") + test::base64Url("{\"a\":") + QStringLiteral(".s"),  // cut JSON
        QStringLiteral("h.") + test::base64Url("{\"a\":\"\xff\xfe\"}") + QStringLiteral(".s"),  // bad UTF-8
        QStringLiteral("h.") + middle + QStringLiteral("A.s"),  // one character too many
    };
    for (const auto& token : cases) {
        EXPECT_FALSE(jwtPayload(token)) << token.toStdString();
        EXPECT_FALSE(isVtToken(token)) << token.toStdString();
    }
}

TEST(Jwt, IssuerMustBeTheTextVt) {
    EXPECT_FALSE(isVtToken(test::makeJwt({{"iss", "VT"}})));
    EXPECT_FALSE(isVtToken(test::makeJwt({{"iss", nullptr}})));
    EXPECT_FALSE(isVtToken(test::makeJwt({{"sub", "vt"}})));
}

TEST(Jwt, APayloadNestedTooDeepHasNoPayload) {
    // The brackets balance, so this is well-formed JSON with the right issuer: the depth alone
    // must refuse it, without exhausting the stack.
    std::string deep = R"({"iss":"vt","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const QString token = test::base64Url(R"({"alg":"none"})") + QLatin1Char('.') + test::base64Url(deep) + QStringLiteral(".s");
    EXPECT_FALSE(jwtPayload(token));
    EXPECT_FALSE(isVtToken(token));
}

}  // namespace
}  // namespace vt
