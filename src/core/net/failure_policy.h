#pragma once
// The one error type of server calls and how screens and holders classify it.

#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace vt {

// A failed server call. `message` is Chinese text meant for the player; `status` is the
// HTTP status (none for a transport failure); `reason` is the server's machine reason.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> status = std::nullopt,
                          std::optional<QString> reason = std::nullopt);

    const QString& message() const noexcept { return message_; }
    std::optional<int> status() const noexcept { return status_; }
    const std::optional<QString>& reason() const noexcept { return reason_; }

    // "ApiException({status}, {reason}): {message}", "null" for what is absent.
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::optional<int> status_;
    std::optional<QString> reason_;
    std::string what_;
};

// The login identity changed while a request was under way; its answer was dropped.
class StaleSessionException : public ApiException {
public:
    StaleSessionException();
};

// The client stopped waiting for a reply. The request may have reached the server all the
// same, and be carried out after anything the app reads meanwhile.
class TimedOutException : public ApiException {
public:
    explicit TimedOutException(QString message);
};

// True for an ApiException with status 401.
bool needsLogin(const std::exception& error);
bool needsLogin(const std::exception_ptr& error);

// Short code shown beside a failure: "网络", "登录 · 401", "请求 · 404", "服务端 · 503", "未知错误".
QString apiErrorCode(const std::exception& error);
QString apiErrorCode(const std::exception_ptr& error);

// True for faults of the code itself (logic errors, bad casts, wrong JSON types):
// retrying them cannot help.
bool isProgramError(const std::exception_ptr& error);

// The app-wide retry rule: transport failures and server errors are tried again after
// 300, 600 and 1200 ms; 4xx, a stale identity and program errors are final.
std::optional<std::chrono::milliseconds> vtRetryPolicy(int retryCount, const std::exception_ptr& error);

}  // namespace vt
