/*
 * Turns recipes into live, typed nodes in a Core. obtain() looks a node up by key or makes it, and
 * fresh() has the core bring it up to date, which runs its compute(). That ends in setValue() or
 * setError(), and both report to the core through changed(), so dependents and listeners hear of
 * it. An async node first shows a loading state, then drive() awaits the recipe and hands the
 * outcome to complete(), which wakes parked coroutines once no retry is due.
 */
#pragma once
// The typed half of the holders: values, listeners, async computations. Nothing here is
// used directly by app code; see state/state.h.

#include "core/errors.h"
#include "state/async.h"
#include "state/ref.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace vt::state {

template <class State>
class Notifier;

namespace detail {

template <class Arg>
std::size_t hashArg(const Arg& arg) {
    // std::hash wins where both exist; the fallback needs a qHash that takes a seed.
    if constexpr (requires { std::hash<Arg>{}(arg); }) {
        return std::hash<Arg>{}(arg);
    } else {
        return static_cast<std::size_t>(qHash(arg, 0));  // a struct's own qHash, found by ADL
    }
}

template <class Arg>
struct ArgKeyOf final : ArgKey {
    explicit ArgKeyOf(Arg v) : value(std::move(v)) {}
    std::size_t hash() const override { return hashArg(value); }
    bool equals(const ArgKey& other) const override {
        // Keys with another argument type compare unequal here instead of being misread.
        const auto* o = dynamic_cast<const ArgKeyOf*>(&other);
        return o && o->value == value;
    }
    Arg value;
};

template <class Arg>
const Arg& argOf(const ArgKey* key) {
    // The cast is unchecked: Arg must be the very type the key was made with.
    return static_cast<const ArgKeyOf<Arg>*>(key)->value;
}

template <class T>
struct ProviderRecipe {
    std::function<T(Ref&, const ArgKey*)> build;
    Options options;
};

template <class C>
struct NotifierRecipe {
    std::function<std::unique_ptr<C>(const ArgKey*)> create;
    Options options;
};

template <class T>
struct AsyncRecipe {
    std::function<QCoro::Task<T>(Ref&, const ArgKey*)> build;
    Options options;
};

// Calls a listener with what it takes: nothing, the new value, or the old and the new.
template <class F, class V>
void deliver(F& fn, const V* prev, const V& next) {
    // The widest form is tried first, so a generic callback that accepts two values gets two. With
    // no previous value, such as the first one after an error, a (prev, next) listener is skipped.
    if constexpr (std::is_invocable_v<F&, const V&, const V&>) {
        if (prev) fn(*prev, next);
    } else if constexpr (std::is_invocable_v<F&, const V&>) {
        fn(next);
    } else {
        static_assert(std::is_invocable_v<F&>, "a listener takes (), (next) or (prev, next)");
        fn();
    }
}

template <class V>
class ValueNode : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool hasValue() const { return value_ != nullptr; }
    // The value, or the error of the last computation thrown.
    const V& peek() const {
        // A node holds a value or an error, not both, since each setter clears the other. With
        // neither, it has not been computed yet.
        if (value_) return *value_;
        if (error_) std::rethrow_exception(error_);
        throw ProgramError("state holder read before it was built");
    }
    // The value itself, for listeners that keep what they last saw: a big state is
    // shared with them, never copied.
    const std::shared_ptr<const V>& shared() const {
        // Called for its throw alone, so the pointer returned is not null.
        peek();
        return value_;
    }
    void setValue(V next) {
        if constexpr (std::equality_comparable<V>) {
            // An equal value stops here: setting 3 over 3 wakes nobody, which also ends a chain of
            // recomputations early. Types without operator== count as changed each time.
            if (value_ && *value_ == next) return;
        }
        // A new object replaces the old one instead of being assigned into it, because listeners
        // may still share the old one as their previous value.
        value_ = std::make_shared<const V>(std::move(next));
        error_ = nullptr;
        changed();
    }
    void setError(std::exception_ptr error) {
        // Errors are not compared, so a repeated failure is reported again.
        value_.reset();
        error_ = std::move(error);
        changed();
    }

protected:
    std::shared_ptr<const V> value_;
    std::exception_ptr error_;
};

// The listener behind Watch and listen: hands the user callback the changes it has
// not seen. Its state is shared so a callback may drop its own Watch.
template <class V, class F>
std::function<void()> valueListener(ValueNode<V>& node, F fn) {
    struct State {
        std::shared_ptr<const V> last;
        F fn;
    };
    // Starts from the value present now, so the first call compares with what the caller could
    // already read. Notifications are batched: going 1, 2, 1 within one turn compares 1 with 1 and
    // calls nothing.
    auto st = std::make_shared<State>(State{node.hasValue() ? node.shared() : nullptr, std::move(fn)});
    // The node is held by reference, so this must not run after the node is gone; the core looks
    // the node up before each call.
    return [&node, st] {
        if (!node.hasValue()) {
            // An error has no value to pass, so only a callback callable without arguments hears
            // of it. Forgetting the last value makes a recovery to that same value count as a
            // change.
            st->last.reset();
            if constexpr (std::is_invocable_v<F&>) st->fn();
            return;
        }
        std::shared_ptr<const V> next = node.shared();
        if constexpr (std::equality_comparable<V>) {
            if (st->last && (st->last == next || *st->last == *next)) return;
        }
        // The new value is recorded before the callback runs, and prev keeps the old one alive
        // during it. If the callback throws, the change still counts as seen.
        const std::shared_ptr<const V> prev = std::exchange(st->last, next);
        deliver(st->fn, prev.get(), *next);
    };
}

template <class V, class D>
using Derived = std::decay_t<std::invoke_result_t<D&, const V&>>;

template <class V, class D, class F>
std::function<void()> selectListener(ValueNode<V>& node, D derive, F fn) {
    using R = Derived<V, D>;
    static_assert(std::equality_comparable<R>, "a selected value is compared with operator==");
    struct State {
        std::optional<R> last;
        D derive;
        F fn;
    };
    auto st = std::make_shared<State>(State{std::nullopt, std::move(derive), std::move(fn)});
    // derive runs once here, in the caller's context, so an exception from it reaches whoever sets
    // up the listener.
    if (node.hasValue()) st->last = st->derive(node.peek());
    return [&node, st] {
        if (!node.hasValue()) {
            st->last.reset();
            if constexpr (std::is_invocable_v<F&>) st->fn();
            return;
        }
        R next = st->derive(node.peek());
        // With a derive that takes x / 10, going from 12 to 17 stays at 1 and is ignored, while 21
        // delivers 1 and 2.
        if (st->last && *st->last == next) return;
        std::optional<R> prev = std::exchange(st->last, next);
        deliver(st->fn, prev ? &*prev : nullptr, next);
    };
}

// A dependency edge that counts a change only when the derived value moved.
template <class V, class D>
std::function<bool()> selectFilter(ValueNode<V>& node, D derive) {
    using R = Derived<V, D>;
    static_assert(std::equality_comparable<R>, "a selected value is compared with operator==");
    struct State {
        std::optional<R> last;
        D derive;
    };
    auto st = std::make_shared<State>(State{std::nullopt, std::move(derive)});
    if (node.hasValue()) st->last = st->derive(node.peek());
    // Core::changed() runs this at once on a change, unlike a listener, which waits for the flush.
    // True means the dependent must recompute.
    return [&node, st] {
        if (!node.hasValue()) {
            // Losing the value counts as a change, so the dependent recomputes and meets the error
            // itself.
            st->last.reset();
            return true;
        }
        R now = st->derive(node.peek());
        if (st->last && *st->last == now) return false;
        st->last = std::move(now);
        return true;
    };
}

template <class T>
class ProviderNode final : public ValueNode<T> {
public:
    ProviderNode(Core& core, Key key, Options options, std::shared_ptr<const ProviderRecipe<T>> recipe)
        : ValueNode<T>(core, std::move(key), std::move(options)), recipe_(std::move(recipe)) {}

private:
    void compute(Ref& ref) override {
        // The result is kept aside so that setValue() runs outside the try block: an exception
        // raised while spreading the change is not stored as a build error.
        std::optional<T> next;
        try {
            next.emplace(recipe_->build(ref, this->key().arg.get()));
        } catch (...) {
            this->setError(std::current_exception());
            return;
        }
        this->setValue(std::move(*next));
    }

    std::shared_ptr<const ProviderRecipe<T>> recipe_;
};

// The meeting point of a waiting coroutine and the node it waits for. Both share it, so either may
// go first; value or error is filled in before the coroutine is resumed.
template <class T>
struct FutureSlot final : WaitSlot {
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T>
QCoro::Task<> drive(Ref ref, std::shared_ptr<Life> life, std::shared_ptr<const AsyncRecipe<T>> recipe,
                    std::shared_ptr<const ArgKey> arg);

template <class T>
class AsyncNode final : public ValueNode<Async<T>> {
public:
    AsyncNode(Core& core, Key key, Options options, std::shared_ptr<const AsyncRecipe<T>> recipe)
        : ValueNode<Async<T>>(core, std::move(key), std::move(options)), recipe_(std::move(recipe)) {}

    // Moves when a computation starts that is not a retry.
    std::uint64_t loadEpoch() const { return epoch_; }
    // A final error is settled too. An error with loading still set means a retry is coming, so
    // waiters stay parked.
    bool settled() const { return this->value_ && !this->value_->loading; }
    void fill(FutureSlot<T>& slot) const {
        // The error is tested first because a failed reload keeps the older data beside it. Call
        // only when settled(), as value_ is read unchecked.
        if (this->value_->error) {
            slot.error = this->value_->error;
        } else {
            slot.value = this->value_->value;
        }
    }
    void park(std::shared_ptr<FutureSlot<T>> slot) { waiters_.push_back(std::move(slot)); }

    void complete(std::optional<T> value, std::exception_ptr error) {
        // Starts from the data held so far, so a failure does not blank what is shown: with 5
        // loaded, a failed reload that will be retried gives value 5, the error, and loading true.
        Async<T> next{this->value_ ? this->value_->value : std::nullopt, nullptr, false};
        if (value) {
            next.value = std::move(value);
            this->setValue(std::move(next));
            settle();
            return;
        }
        // Asked before the state is published, because the answer decides whether it still says
        // loading.
        const auto delay = this->core().retryDelay(*this, error);
        next.error = error;
        next.loading = delay.has_value();
        this->setValue(std::move(next));
        if (delay) {
            this->core().scheduleRetry(*this, *delay);
        } else {
            settle();
        }
    }

private:
    void compute(Ref& ref) override {
        // A retry continues the same load, so those who follow the epoch are not restarted by it.
        if (!this->retrying()) ++epoch_;
        Async<T> next = this->value_ ? *this->value_ : Async<T>{};
        next.loading = true;
        // Published before drive() starts: a recipe that finishes without suspending calls
        // complete() at once, and its result must not be overwritten by the loading state.
        this->setValue(std::move(next));
        drive<T>(ref, this->life(), recipe_, this->key().arg);
    }

    void settle() {
        // The list is emptied first, and resumption goes through the core's queue, so no waiting
        // coroutine runs inside this call.
        for (auto& slot : std::exchange(waiters_, {})) {
            fill(*slot);
            this->core().resumeLater(std::move(slot));
        }
    }

    void disposed() override {
        for (auto& slot : std::exchange(waiters_, {})) {
            // Waiters get an error instead of staying suspended for good.
            slot->error = std::make_exception_ptr(DisposedError());
            this->core().resumeLater(std::move(slot));
        }
    }

    std::shared_ptr<const AsyncRecipe<T>> recipe_;
    std::uint64_t epoch_ = 0;
    std::vector<std::shared_ptr<FutureSlot<T>>> waiters_;
};

// Runs one computation of an async holder to its end; a result that comes after the
// holder was disposed or recomputed is dropped.
template <class T>
QCoro::Task<> drive(Ref ref, std::shared_ptr<Life> life, std::shared_ptr<const AsyncRecipe<T>> recipe,
                    std::shared_ptr<const ArgKey> arg) {
    std::optional<T> value;
    std::exception_ptr error;
    try {
        // ref, recipe and arg are by-value parameters and live in the coroutine frame, so they
        // stay valid across the wait even if the node goes.
        value.emplace(co_await recipe->build(ref, arg.get()));
    } catch (...) {
        error = std::current_exception();
    }
    // Must precede the cast below: an alive ref means that life->node is set and that no newer
    // computation has begun.
    if (!ref.alive()) co_return;
    static_cast<AsyncNode<T>*>(life->node)->complete(std::move(value), error);
}

// co_await: the holder's settled data, or its final error thrown.
template <class T>
class FutureAwaiter {
public:
    // Holds the node's Life, not the node, so disposal before the wait starts is noticed.
    explicit FutureAwaiter(AsyncNode<T>& node) : life_(node.life()), slot_(std::make_shared<FutureSlot<T>>()) {}
    FutureAwaiter(FutureAwaiter&&) noexcept = default;
    FutureAwaiter& operator=(FutureAwaiter&&) = delete;
    ~FutureAwaiter() {
        if (slot_) slot_->handle = {};  // a frame destroyed while parked must not be resumed
    }

    bool await_ready() {
        auto* node = this->node();
        if (!node) {
            slot_->error = std::make_exception_ptr(DisposedError());
            return true;
        }
        if (!node->settled()) return false;
        node->fill(*slot_);
        return true;
    }
    void await_suspend(std::coroutine_handle<> handle) {
        slot_->handle = handle;
        // node() is not null here, because await_ready() has just found it and returned false.
        node()->park(slot_);
    }
    T await_resume() {
        slot_->handle = {};
        if (slot_->error) std::rethrow_exception(slot_->error);
        // Moves the value out, so a slot yields its result once.
        return std::move(*slot_->value);
    }

private:
    AsyncNode<T>* node() const { return static_cast<AsyncNode<T>*>(life_->node); }
    std::shared_ptr<Life> life_;
    std::shared_ptr<FutureSlot<T>> slot_;
};

// keep is a parameter so that it sits in the coroutine frame: the listener it holds stays until
// the task is done, and an auto-dispose holder is not dropped during the wait.
template <class T>
QCoro::Task<T> awaitSettled([[maybe_unused]] Watch keep, FutureAwaiter<T> awaiter) {
    co_return co_await std::move(awaiter);
}

// As a coroutine it puts the exception into the returned task instead of throwing at the call. One
// of the two arguments must be set.
template <class V>
QCoro::Task<V> settledTask(std::optional<V> value, std::exception_ptr error) {
    if (error) std::rethrow_exception(error);
    co_return std::move(*value);
}

// The shared half of every description: its recipe (identity) and, for a family
// member, its argument.
template <class Self, class R>
class Description {
public:
    using Recipe = R;
    // Identity is the recipe's address, so two descriptions built from the same function are still
    // two holders.
    Key key() const { return {recipe_, arg_}; }
    const std::shared_ptr<const R>& recipe() const { return recipe_; }

    // Holders are disposed once nothing watches or listens to them (from the event
    // loop, so one re-watched in the same turn stays).
    Self autoDispose() const {
        return edited([](Options& o) { o.autoDispose = true; });
    }

protected:
    Description(std::shared_ptr<const R> recipe, std::shared_ptr<const ArgKey> arg)
        : recipe_(std::move(recipe)), arg_(std::move(arg)) {}
    template <class Edit>
    Self edited(Edit edit) const {
        if (arg_) throw ProgramError("options belong to the family, not to one member");
        // The copy has a new address and so a new key: p and p.autoDispose() name different
        // holders. Apply options once and keep the result.
        auto recipe = std::make_shared<R>(*recipe_);
        edit(recipe->options);
        return Self(std::move(recipe), nullptr);
    }

    std::shared_ptr<const R> recipe_;
    std::shared_ptr<const ArgKey> arg_;
};

// Tests that the member exists, not what it holds.
template <class P>
concept Retrying = requires { P::retries; };

template <class P>
typename P::Node& obtain(Core& core, const P& p) {
    const Key key = p.key();
    if (NodeBase* node = core.find(key)) return static_cast<typename P::Node&>(*node);
    auto recipe = p.recipe();
    // An override swaps the recipe but keeps the key, so everyone who asks for p gets the
    // replacement. It must have been stored as this same Recipe type, since the cast does not
    // check.
    if (auto replaced = core.overrideFor(key)) recipe = std::static_pointer_cast<const typename P::Recipe>(replaced);
    // Options come from p's own recipe, even when an override supplies the build.
    auto node = std::make_unique<typename P::Node>(core, key, p.recipe()->options, std::move(recipe));
    return static_cast<typename P::Node&>(core.adopt(std::move(node)));
}

template <class P>
typename P::Node& fresh(Core& core, const P& p) {
    auto& node = obtain(core, p);
    core.ensureFresh(node);
    return node;
}

template <class C>
class NotifierNode final : public ValueNode<typename C::StateType> {
    using State = typename C::StateType;

public:
    NotifierNode(Core& core, Key key, Options options, std::shared_ptr<const NotifierRecipe<C>> recipe)
        : ValueNode<State>(core, std::move(key), std::move(options)), recipe_(std::move(recipe)) {}

    C& controller() {
        // After a failed create this rethrows that error; before the first computation it throws
        // ProgramError.
        if (!controller_) this->peek();  // throws why there is none
        return *controller_;
    }

private:
    // The controller outlives single computations and stores its ref, so it gets one that no new
    // generation invalidates.
    Ref makeRef() override { return this->ownerRef(); }
    void compute(Ref& ref) override {
        std::optional<State> next;
        try {
            // The controller is made once and build() runs again on the same object, so its fields
            // survive a recompute. If create throws, the next computation tries again.
            if (!controller_) {
                controller_ = recipe_->create(this->key().arg.get());
                // Both links are set before build() runs, so the controller can use them there.
                controller_->node_ = this;
                controller_->ref_ = ref;
            }
            next.emplace(controller_->build(ref));
        } catch (...) {
            this->setError(std::current_exception());
            return;
        }
        this->setValue(std::move(*next));
    }

    std::shared_ptr<const NotifierRecipe<C>> recipe_;
    std::unique_ptr<C> controller_;
};

}  // namespace detail
}  // namespace vt::state
