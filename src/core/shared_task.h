#pragma once
// One running task whose result any number of coroutines can await. The first caller
// starts it; later callers join the same run and see the same result or error.

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

template <class T>
class SharedTask {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        std::function<void()> onDone;
    };

public:
    SharedTask() = default;

    // Starts `task` at once. `onDone` runs when it ends, before any waiter resumes.
    static SharedTask start(QCoro::Task<T> task, std::function<void()> onDone = {}) {
        SharedTask shared;
        shared.state_ = std::make_shared<State>();
        shared.state_->onDone = std::move(onDone);
        drive(shared.state_, std::move(task));  // runs on by itself; the state keeps the result
        return shared;
    }

    bool valid() const { return state_ != nullptr; }
    bool done() const { return state_ && state_->done; }
    bool sameRun(const SharedTask& other) const { return state_ == other.state_; }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        T await_resume() const {
            if (state->error) std::rethrow_exception(state->error);
            return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    static QCoro::Task<> drive(std::shared_ptr<State> state, QCoro::Task<T> task) {
        try {
            state->value = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        if (auto onDone = std::move(state->onDone)) onDone();
        auto waiters = std::move(state->waiters);
        for (auto h : waiters) h.resume();
    }

    std::shared_ptr<State> state_;
};

}  // namespace vt
