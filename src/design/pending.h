#pragma once
// A one-shot result that a coroutine can await: a modal's or a pushed page's answer.

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace vt {

template <class T>
class VtPending {
public:
    // Completes once; later calls are ignored. The waiter resumes from the event
    // loop, never inside the caller that completed it.
    void complete(T value) {
        if (state_->value) return;
        state_->value = std::move(value);
        if (auto h = std::exchange(state_->waiter, {})) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
    bool done() const { return state_->value.has_value(); }

    struct Awaiter {
        std::shared_ptr<typename VtPending::State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
        T await_resume() { return *state->value; }
    };
    // co_await pending.wait()
    Awaiter wait() const { return Awaiter{state_}; }

    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vt
