#include "core/errors.h"
#include "core/net/api_client.h"
#include "core/net/failure_policy.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vt {
namespace {

using namespace std::chrono_literals;
using net::TransportFailure;

template <class E>
std::exception_ptr ptr(E e) {
    return std::make_exception_ptr(std::move(e));
}

TEST(FailurePolicy, ApiExceptionText) {
    EXPECT_EQ(ApiException(QStringLiteral("没找到"), 404, QStringLiteral("gone")).toString(),
              QStringLiteral("ApiException(404, gone): 没找到"));
    EXPECT_EQ(ApiException(QStringLiteral("网络超时，请重试")).toString(),
              QStringLiteral("ApiException(null, null): 网络超时，请重试"));
    const StaleSessionException stale;
    EXPECT_EQ(stale.message(), QStringLiteral("登录状态变了，正在按新的登录态重取"));
    EXPECT_EQ(stale.status(), 409);
    EXPECT_FALSE(stale.reason());
}

TEST(FailurePolicy, NeedsLoginAndErrorCode) {
    struct Case {
        std::exception_ptr error;
        bool login;
        QString code;
    };
    const Case cases[] = {
        {ptr(ApiException(QStringLiteral("x"), 401)), true, QStringLiteral("登录 · 401")},
        {ptr(ApiException(QStringLiteral("x"))), false, QStringLiteral("网络")},
        {ptr(ApiException(QStringLiteral("x"), 404)), false, QStringLiteral("请求 · 404")},
        {ptr(ApiException(QStringLiteral("x"), 499)), false, QStringLiteral("请求 · 499")},
        {ptr(ApiException(QStringLiteral("x"), 500)), false, QStringLiteral("服务端 · 500")},
        {ptr(StaleSessionException()), false, QStringLiteral("请求 · 409")},
        {ptr(std::runtime_error("boom")), false, QStringLiteral("未知错误")},
        {ptr(FormatError("bad")), false, QStringLiteral("未知错误")},
        {std::exception_ptr(), false, QStringLiteral("未知错误")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(needsLogin(c.error), c.login) << c.code.toStdString();
        EXPECT_EQ(apiErrorCode(c.error), c.code);
    }
}

TEST(FailurePolicy, RetryRule) {
    const auto server = ptr(ApiException(QStringLiteral("x"), 503));
    const auto network = ptr(ApiException(QStringLiteral("网络超时，请重试")));
    EXPECT_EQ(vtRetryPolicy(0, server), 300ms);
    EXPECT_EQ(vtRetryPolicy(1, server), 600ms);
    EXPECT_EQ(vtRetryPolicy(2, server), 1200ms);
    EXPECT_EQ(vtRetryPolicy(3, server), std::nullopt);
    EXPECT_EQ(vtRetryPolicy(0, network), 300ms);
    EXPECT_EQ(vtRetryPolicy(2, network), 1200ms);
    EXPECT_EQ(vtRetryPolicy(0, ptr(std::runtime_error("any other failure"))), 300ms);

    // Final at once, whatever the count.
    const std::exception_ptr finals[] = {
        ptr(ApiException(QStringLiteral("x"), 404)),
        ptr(ApiException(QStringLiteral("x"), 401)),
        ptr(StaleSessionException()),
        ptr(ProgramError("assert")),
        ptr(FormatError("wrong type")),
        ptr(std::out_of_range("range")),
        ptr(nlohmann::json::type_error::create(302, "type must be string", nullptr)),
    };
    for (const auto& error : finals) EXPECT_EQ(vtRetryPolicy(0, error), std::nullopt) << apiErrorCode(error).toStdString();
}

TEST(FailurePolicy, NetworkMessages) {
    const QString base = QStringLiteral("https://api.example.test/vt");
    struct Case {
        TransportFailure type;
        QString baseUrl;
        QString message;
        QString expected;
    };
    const Case cases[] = {
        {TransportFailure::connectTimeout, base, {}, QStringLiteral("网络超时，请重试（https://api.example.test/vt）")},
        {TransportFailure::sendTimeout, base, {}, QStringLiteral("网络超时，请重试（https://api.example.test/vt）")},
        {TransportFailure::receiveTimeout, base, {}, QStringLiteral("网络超时，请重试（https://api.example.test/vt）")},
        {TransportFailure::receiveTimeout, {}, {}, QStringLiteral("网络超时，请重试")},
        {TransportFailure::connection, base, {}, QStringLiteral("连不上服务器：https://api.example.test/vt")},
        {TransportFailure::connection, QStringLiteral("no-scheme"), {}, QStringLiteral("连不上服务器，检查网络后重试")},
        {TransportFailure::cancelled, base, {}, QStringLiteral("请求已取消")},
        {TransportFailure::cancelled, {}, {}, QStringLiteral("请求已取消")},
        {TransportFailure::other, base, QStringLiteral("Connection closed"), QStringLiteral("网络异常：Connection closed")},
        {TransportFailure::other, base, {}, QStringLiteral("网络异常：未知")},
    };
    for (const auto& c : cases) EXPECT_EQ(ApiClient::networkMessageFor(c.type, c.baseUrl, c.message), c.expected);
}

}  // namespace
}  // namespace vt
