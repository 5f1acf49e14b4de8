#pragma once
// Shared helpers of the state holder tests: a fake server whose answers the test hands
// out one by one, so every interleaving of async computations is written down.

#include "state/state.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt::state::harness {

struct ServerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class FakeServer {
public:
    FakeServer() = default;
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;
    // Calls the test left open end as failures, so the computations that wait on them
    // finish and free themselves (the scope that started them may be gone already).
    ~FakeServer() {
        for (const auto& call : calls)
            if (!call->done) {
                call->error = std::make_exception_ptr(ServerError("the test ended"));
                finish(*call);
            }
    }

    struct Call {
        std::string what;
        std::coroutine_handle<> waiting;
        std::optional<int> value;
        std::exception_ptr error;
        bool done = false;
    };

    // co_await server.fetch("x"): parks until answer() or fail().
    auto fetch(std::string what = {}) {
        auto call = std::make_shared<Call>();
        call->what = std::move(what);
        calls.push_back(call);
        struct Awaiter {
            std::shared_ptr<Call> call;
            bool await_ready() const { return call->done; }
            void await_suspend(std::coroutine_handle<> h) { call->waiting = h; }
            int await_resume() const {
                if (call->error) std::rethrow_exception(call->error);
                return *call->value;
            }
        };
        return Awaiter{call};
    }

    void answer(std::size_t i, int value) {
        calls.at(i)->value = value;
        finish(*calls.at(i));
    }
    void fail(std::size_t i, const std::string& message = "boom") {
        calls.at(i)->error = std::make_exception_ptr(ServerError(message));
        finish(*calls.at(i));
    }
    std::size_t count() const { return calls.size(); }

    std::vector<std::shared_ptr<Call>> calls;

private:
    static void finish(Call& call) {
        call.done = true;
        if (auto h = std::exchange(call.waiting, {})) h.resume();
    }
};

// Every build reaches the test's server through this holder; each test overrides it.
inline const auto serverProvider = Provider<FakeServer*>::mustOverride("serverProvider is set by the test");

inline std::string errorText(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace vt::state::harness

namespace vt::state {

template <class T>
void PrintTo(const Async<T>& a, std::ostream* os) {
    *os << "{value=";
    if (a.value) {
        *os << ::testing::PrintToString(*a.value);
    } else {
        *os << "none";
    }
    *os << ", error=" << (a.error ? harness::errorText(a.error) : "none") << ", loading=" << a.loading << "}";
}

}  // namespace vt::state
