/*
 * Defines the exceptions of server calls and sorts failures for login prompts, short codes and
 * retries. The classifiers work from the exception's dynamic type and its status, where no status
 * means that no HTTP status was obtained. The exception_ptr overloads rethrow to get at the object
 * and then defer to the reference versions; a null pointer gets the neutral answer.
 */
#include "core/net/failure_policy.h"

#include "core/errors.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <typeinfo>
#include <variant>

namespace vt {

namespace {

QString orNull(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }

}  // namespace

// what_ is built by toString() from the other three members, so it must stay declared after them.
ApiException::ApiException(QString message, std::optional<int> status, std::optional<QString> reason)
    : message_(std::move(message)), status_(status), reason_(std::move(reason)), what_(toString().toStdString()) {}

QString ApiException::toString() const {
    return QStringLiteral("ApiException(%1, %2): %3").arg(orNull(status_), orNull(reason_), message_);
}

// The 409 places this below 500, so vtRetryPolicy() gives up on it and apiErrorCode() shows "请求 ·
// 409".
StaleSessionException::StaleSessionException()
    : ApiException(QStringLiteral("登录状态变了，正在按新的登录态重取"), 409) {}

TimedOutException::TimedOutException(QString message) : ApiException(std::move(message)) {}

bool needsLogin(const std::exception& error) {
    const auto* api = dynamic_cast<const ApiException*>(&error);
    return api && api->status() == 401;
}

bool needsLogin(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return needsLogin(e);
    } catch (...) {
        return false;
    }
}

QString apiErrorCode(const std::exception& error) {
    const auto* api = dynamic_cast<const ApiException*>(&error);
    if (!api) return QStringLiteral("未知错误");
    if (!api->status()) return QStringLiteral("网络");
    const int s = *api->status();
    // 401 is tested first because the range below would also take it.
    if (s == 401) return QStringLiteral("登录 · %1").arg(s);
    if (s < 500) return QStringLiteral("请求 · %1").arg(s);
    return QStringLiteral("服务端 · %1").arg(s);
}

QString apiErrorCode(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("未知错误");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return apiErrorCode(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool isProgramError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::logic_error&) {  // vt::ProgramError and the standard logic errors
        // The JSON library's exceptions and the bad_ types below do not derive from logic_error,
        // so they need their own handlers. Its parse_error is not listed and therefore may be
        // retried.
        return true;
    } catch (const nlohmann::json::type_error&) {
        return true;
    } catch (const nlohmann::json::out_of_range&) {
        return true;
    } catch (const nlohmann::json::invalid_iterator&) {
        return true;
    } catch (const std::bad_cast&) {
        return true;
    } catch (const std::bad_optional_access&) {
        return true;
    } catch (const std::bad_variant_access&) {
        return true;
    } catch (const std::bad_function_call&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<std::chrono::milliseconds> vtRetryPolicy(int retryCount, const std::exception_ptr& error) {
    if (!error || isProgramError(error)) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // An ApiException without a status is a transport failure and goes on to the delay, as do
        // exceptions of other types.
        if (e.status() && *e.status() < 500) return std::nullopt;
    } catch (...) {
    }
    // Counts 0, 1 and 2 give 300, 600 and 1200 ms. The bounds also keep the shift below valid, as
    // a negative count would be undefined.
    if (retryCount < 0 || retryCount >= 3) return std::nullopt;
    return std::chrono::milliseconds(300 << retryCount);
}

}  // namespace vt
