#pragma once
// Driving the clients' reply handling without a network: a transport that answers every
// request at once with the status and body it holds, and a wait for a coroutine that
// hands back its value or its error.

#include "core/net/transport.h"

#include <QCoreApplication>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace vt::fuzz {

class CannedTransport final : public net::Transport {
public:
    net::HttpResponse reply;
    QCoro::Task<net::HttpResponse> send(net::HttpRequest) override { co_return reply; }
    void close() override {}
};

// The statuses each reply is tried with: success, the one that asks for a refresh, a
// refusal under a rule and a server error.
inline constexpr int kStatuses[] = {200, 401, 422, 503};

// Needed by Qt types the clients use; made once per process.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "vt_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

// The canned transport never suspends, so the task is done when this returns.
template <class T>
std::optional<T> run(QCoro::Task<T>&& task, std::exception_ptr& error) {
    std::optional<T> value;
    error = nullptr;
    QCoro::waitFor(settle(std::move(task), &value, &error));
    return value;
}

}  // namespace vt::fuzz
