#pragma once
// State holders.
//
// A description is declared once, at namespace scope, next to what it provides:
//
//   inline const auto tokenStoreProvider =
//       Provider<std::shared_ptr<TokenStore>>::mustOverride("tokenStoreProvider 必须在 main() 里 override");
//   inline const auto sessionsRevisionProvider = NotifierProvider<SessionsRevision>::make();
//   inline const auto trainModesProvider = AsyncProvider<QList<TrainMode>>::make(
//       [](Ref& ref) -> QCoro::Task<QList<TrainMode>> { ... });
//   inline const auto reviewProvider = Family<QString, AsyncProvider<SessionReview>>::make(
//       [](Ref& ref, QString id) -> QCoro::Task<SessionReview> { ... }).autoDispose();
//
// A Scope holds one holder per description (per argument for a family), made on first
// use. Builds reach other holders through their Ref: watch (recompute me when it
// changes), select (only when a derived value changes), read (once), listen.
//
// How changes settle: a change marks the holders that watch it dirty. Dirty holders that
// someone watches or listens to recompute on the next turn of the event loop (or on
// Scope::flush()), in creation order, once however many of their dependencies changed;
// then listeners and Watch callbacks hear of the new values; then auto-dispose holders
// that nobody uses any more are disposed. A dirty holder that nobody watches recomputes
// when next read. A read never sees a stale value: it recomputes first.
//
// Everything runs on one thread. Build coroutines must not capture (take Ref& and
// arguments as parameters); after every co_await check ref.alive().

#include "core/errors.h"
#include "state/async.h"
#include "state/core.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

namespace vt::state {

template <class T>
class Provider;
template <class C>
class NotifierProvider;
template <class T>
class AsyncProvider;
template <class Arg, class P>
class Family;
class Scope;

namespace detail {
template <class V>
class ValueNode;
template <class T>
class ProviderNode;
template <class C>
class NotifierNode;
template <class T>
class AsyncNode;
template <class T>
class FutureAwaiter;
}  // namespace detail

// A listener made through a Ref. Closes on close(), and anyway when the computation
// that made it is replaced or its holder disposed. Copies share the one listener.
class Subscription {
public:
    Subscription() = default;
    void close();
    bool active() const;

private:
    friend class Ref;
    friend class Scope;
    friend class Watch;
    Subscription(std::shared_ptr<detail::Life> target, std::uint64_t id) : target_(std::move(target)), id_(id) {}
    std::shared_ptr<detail::Life> target_;
    std::uint64_t id_ = 0;
};

// A listener that lives as long as this handle; a widget keeps one per holder it shows.
class Watch {
public:
    Watch() = default;
    ~Watch() { reset(); }
    Watch(Watch&& other) noexcept : sub_(std::exchange(other.sub_, {})) {}
    Watch& operator=(Watch&& other) noexcept {
        if (this != &other) {
            reset();
            sub_ = std::exchange(other.sub_, {});
        }
        return *this;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    void reset() { sub_.close(); }
    bool active() const { return sub_.active(); }

private:
    friend class Scope;
    explicit Watch(Subscription sub) : sub_(std::move(sub)) {}
    Subscription sub_;
};

// Keeps an auto-dispose holder alive until closed or until its next computation.
class KeepAliveLink {
public:
    KeepAliveLink() = default;
    void close();

private:
    friend class Ref;
    KeepAliveLink(std::shared_ptr<detail::Life> target, std::uint64_t id) : target_(std::move(target)), id_(id) {}
    std::shared_ptr<detail::Life> target_;
    std::uint64_t id_ = 0;
};

// A holder's way to the rest of the scope. Cheap to copy; copy it before a wait and
// check alive() after it. An async holder's ref stops being alive when a newer
// computation starts; a controller's ref lives as long as its holder.
class Ref {
public:
    Ref() = default;

    bool alive() const;

    // The value, and recompute this holder when it changes.
    template <class P>
    typename P::Value watch(const P& p) const;
    // derive(value), and recompute this holder only when that changes (operator==).
    template <class P, class D>
    auto select(const P& p, D derive) const;
    // co_await ref.watchFuture(p): p's settled data (or its final error, thrown), and
    // recompute this holder when p starts a new computation.
    template <class T>
    detail::FutureAwaiter<T> watchFuture(const AsyncProvider<T>& p) const;
    // onChange(), onChange(next) or onChange(prev, next) on each change, from the
    // event loop. Not called for the current value.
    template <class P, class F>
    Subscription listen(const P& p, F onChange) const;

    template <class P>
    typename P::Value read(const P& p) const;
    template <class C>
    C& notifier(const NotifierProvider<C>& p) const;
    template <class P>
    bool exists(const P& p) const;
    template <class P>
    void invalidate(const P& p) const;

    // Runs before the next computation of this holder, or when it is disposed (a
    // controller's callbacks made outside build run only on dispose).
    void onDispose(std::function<void()> fn) const;
    KeepAliveLink keepAlive() const;

private:
    friend class detail::Core;
    friend class detail::NodeBase;
    Ref(std::shared_ptr<detail::Life> life, std::uint64_t generation, bool perBuild)
        : life_(std::move(life)), generation_(generation), perBuild_(perBuild) {}
    // The holder for plain access: it must still exist.
    detail::Core& scope() const;
    // The holder for attaching to its current computation: the ref must be alive.
    detail::Core& current() const;

    std::shared_ptr<detail::Life> life_;
    std::uint64_t generation_ = 0;
    bool perBuild_ = false;
};

namespace detail {

template <class Arg>
std::size_t hashArg(const Arg& arg) {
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
        const auto* o = dynamic_cast<const ArgKeyOf*>(&other);
        return o && o->value == value;
    }
    Arg value;
};

template <class Arg>
const Arg& argOf(const ArgKey* key) {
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

    bool hasValue() const { return value_.has_value(); }
    // The value, or the error of the last computation thrown.
    const V& peek() const {
        if (value_) return *value_;
        if (error_) std::rethrow_exception(error_);
        throw ProgramError("state holder read before it was built");
    }
    void setValue(V next) {
        if constexpr (std::equality_comparable<V>) {
            if (value_ && *value_ == next) return;
        }
        value_ = std::move(next);
        error_ = nullptr;
        changed();
    }
    void setError(std::exception_ptr error) {
        value_.reset();
        error_ = std::move(error);
        changed();
    }

protected:
    std::optional<V> value_;
    std::exception_ptr error_;
};

// The listener behind Watch and listen: hands the user callback the changes it has
// not seen. Its state is shared so a callback may drop its own Watch.
template <class V, class F>
std::function<void()> valueListener(ValueNode<V>& node, F fn) {
    struct State {
        std::optional<V> last;
        F fn;
    };
    auto st = std::make_shared<State>(State{node.hasValue() ? std::optional<V>(node.peek()) : std::nullopt, std::move(fn)});
    return [&node, st] {
        if (!node.hasValue()) {
            st->last.reset();
            if constexpr (std::is_invocable_v<F&>) st->fn();
            return;
        }
        V next = node.peek();
        if constexpr (std::equality_comparable<V>) {
            if (st->last && *st->last == next) return;
        }
        std::optional<V> prev = std::exchange(st->last, next);
        deliver(st->fn, prev ? &*prev : nullptr, next);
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
    if (node.hasValue()) st->last = st->derive(node.peek());
    return [&node, st] {
        if (!node.hasValue()) {
            st->last.reset();
            if constexpr (std::is_invocable_v<F&>) st->fn();
            return;
        }
        R next = st->derive(node.peek());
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
    return [&node, st] {
        if (!node.hasValue()) {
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
    bool settled() const { return this->value_ && !this->value_->loading; }
    void fill(FutureSlot<T>& slot) const {
        if (this->value_->error) {
            slot.error = this->value_->error;
        } else {
            slot.value = this->value_->value;
        }
    }
    void park(std::shared_ptr<FutureSlot<T>> slot) { waiters_.push_back(std::move(slot)); }

    void complete(std::optional<T> value, std::exception_ptr error) {
        Async<T> next{this->value_ ? this->value_->value : std::nullopt, nullptr, false};
        if (value) {
            next.value = std::move(value);
            this->setValue(std::move(next));
            settle();
            return;
        }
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
        if (!this->retrying()) ++epoch_;
        Async<T> next = this->value_ ? *this->value_ : Async<T>{};
        next.loading = true;
        this->setValue(std::move(next));
        drive<T>(ref, this->life(), recipe_, this->key().arg);
    }

    void settle() {
        for (auto& slot : std::exchange(waiters_, {})) {
            fill(*slot);
            this->core().resumeLater(std::move(slot));
        }
    }

    void disposed() override {
        for (auto& slot : std::exchange(waiters_, {})) {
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
        value.emplace(co_await recipe->build(ref, arg.get()));
    } catch (...) {
        error = std::current_exception();
    }
    if (!ref.alive()) co_return;
    static_cast<AsyncNode<T>*>(life->node)->complete(std::move(value), error);
}

// co_await: the holder's settled data, or its final error thrown.
template <class T>
class FutureAwaiter {
public:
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
        node()->park(slot_);
    }
    T await_resume() {
        slot_->handle = {};
        if (slot_->error) std::rethrow_exception(slot_->error);
        return std::move(*slot_->value);
    }

private:
    AsyncNode<T>* node() const { return static_cast<AsyncNode<T>*>(life_->node); }
    std::shared_ptr<Life> life_;
    std::shared_ptr<FutureSlot<T>> slot_;
};

template <class T>
QCoro::Task<T> awaitSettled([[maybe_unused]] Watch keep, FutureAwaiter<T> awaiter) {
    co_return co_await std::move(awaiter);
}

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
    Key key() const { return {recipe_.get(), arg_}; }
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
        auto recipe = std::make_shared<R>(*recipe_);
        edit(recipe->options);
        return Self(std::move(recipe), nullptr);
    }

    std::shared_ptr<const R> recipe_;
    std::shared_ptr<const ArgKey> arg_;
};

template <class P>
concept Retrying = requires { P::retries; };

template <class P>
typename P::Node& obtain(Core& core, const P& p) {
    const Key key = p.key();
    if (NodeBase* node = core.find(key)) return static_cast<typename P::Node&>(*node);
    auto recipe = p.recipe();
    if (auto replaced = core.overrideFor(key)) recipe = std::static_pointer_cast<const typename P::Recipe>(replaced);
    auto node = std::make_unique<typename P::Node>(core, key, p.recipe()->options, std::move(recipe));
    return static_cast<typename P::Node&>(core.adopt(std::move(node)));
}

template <class P>
typename P::Node& fresh(Core& core, const P& p) {
    auto& node = obtain(core, p);
    core.ensureFresh(node);
    return node;
}

}  // namespace detail

// A controller: created once per holder lifetime, it survives recomputations and
// replaces its immutable state as a whole. Its holder owns it: a coroutine method that
// waits takes `auto ref = this->ref();` first and stops when `!ref.alive()` after.
template <class State>
class Notifier {
    static_assert(std::equality_comparable<State>, "a controller's state is compared with operator==");

public:
    using StateType = State;

    virtual ~Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // The state at creation and after every change of what it watches.
    virtual State build(Ref& ref) = 0;

    const State& state() const { return node().peek(); }
    // Watchers hear of it only when it differs from the current state.
    void setState(State next) { node().setValue(std::move(next)); }
    const Ref& ref() const { return ref_; }

protected:
    Notifier() = default;

private:
    template <class>
    friend class detail::NotifierNode;
    detail::ValueNode<State>& node() const {
        if (!node_) throw ProgramError("controller used outside its holder");
        return *node_;
    }
    detail::ValueNode<State>* node_ = nullptr;
    Ref ref_;
};

namespace detail {

template <class C>
class NotifierNode final : public ValueNode<typename C::StateType> {
    using State = typename C::StateType;

public:
    NotifierNode(Core& core, Key key, Options options, std::shared_ptr<const NotifierRecipe<C>> recipe)
        : ValueNode<State>(core, std::move(key), std::move(options)), recipe_(std::move(recipe)) {}

    C& controller() {
        if (!controller_) this->peek();  // throws why there is none
        return *controller_;
    }

private:
    Ref makeRef() override { return this->ownerRef(); }
    void compute(Ref& ref) override {
        std::optional<State> next;
        try {
            if (!controller_) {
                controller_ = recipe_->create(this->key().arg.get());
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

// A holder of a plain value: T build(Ref&).
template <class T>
class Provider : public detail::Description<Provider<T>, detail::ProviderRecipe<T>> {
    using Base = detail::Description<Provider<T>, detail::ProviderRecipe<T>>;

public:
    using Recipe = detail::ProviderRecipe<T>;
    using Value = T;
    using Result = T;
    using Node = detail::ProviderNode<T>;

    template <class F>
    static Provider make(F build) {
        static_assert(std::is_invocable_r_v<T, F&, Ref&>, "build is T(Ref&)");
        return Provider(std::make_shared<Recipe>(
                            Recipe{[build = std::move(build)](Ref& ref, const detail::ArgKey*) { return build(ref); }, {}}),
                        nullptr);
    }

    // Served only by an override (Scope::overrideWith); reading it otherwise throws
    // vt::UnimplementedError with this message.
    static Provider mustOverride(std::string message) {
        return Provider(std::make_shared<Recipe>(Recipe{[message = std::move(message)](Ref&, const detail::ArgKey*) -> T {
                                                            throw UnimplementedError(message);
                                                        },
                                                        {}}),
                        nullptr);
    }

private:
    friend Base;
    friend class Scope;
    template <class, class>
    friend class Family;
    Provider(std::shared_ptr<const Recipe> recipe, std::shared_ptr<const detail::ArgKey> arg)
        : Base(std::move(recipe), std::move(arg)) {}

    template <class Arg, class F>
    static std::shared_ptr<const Recipe> familyRecipe(F build) {
        static_assert(std::is_invocable_r_v<T, F&, Ref&, const Arg&>, "build is T(Ref&, Arg)");
        return std::make_shared<Recipe>(Recipe{
            [build = std::move(build)](Ref& ref, const detail::ArgKey* arg) { return build(ref, detail::argOf<Arg>(arg)); },
            {}});
    }
    template <class V>
    static std::shared_ptr<const Recipe> overridden(const Recipe& original, V with) {
        if constexpr (std::is_invocable_r_v<T, V&, Ref&>) {
            return std::make_shared<Recipe>(
                Recipe{[with = std::move(with)](Ref& ref, const detail::ArgKey*) { return with(ref); }, original.options});
        } else {
            return std::make_shared<Recipe>(
                Recipe{[value = T(std::move(with))](Ref&, const detail::ArgKey*) { return value; }, original.options});
        }
    }
};

// A holder whose value is a controller's state: C derives from Notifier<State>.
template <class C>
class NotifierProvider : public detail::Description<NotifierProvider<C>, detail::NotifierRecipe<C>> {
    using Base = detail::Description<NotifierProvider<C>, detail::NotifierRecipe<C>>;

public:
    using Recipe = detail::NotifierRecipe<C>;
    using Value = typename C::StateType;
    using Result = Value;
    using Node = detail::NotifierNode<C>;
    static_assert(std::is_base_of_v<Notifier<Value>, C>, "a controller derives from Notifier<State>");

    static NotifierProvider make() {
        return make([] { return std::make_unique<C>(); });
    }
    // factory: std::unique_ptr<C>()
    template <class F>
    static NotifierProvider make(F factory) {
        return NotifierProvider(
            std::make_shared<Recipe>(Recipe{[factory = std::move(factory)](const detail::ArgKey*) -> std::unique_ptr<C> {
                                                return factory();
                                            },
                                            {}}),
            nullptr);
    }

private:
    friend Base;
    friend class Scope;
    template <class, class>
    friend class Family;
    NotifierProvider(std::shared_ptr<const Recipe> recipe, std::shared_ptr<const detail::ArgKey> arg)
        : Base(std::move(recipe), std::move(arg)) {}

    // The controller is made from the argument when it has such a constructor.
    template <class Arg>
    static std::shared_ptr<const Recipe> familyRecipe() {
        return std::make_shared<Recipe>(Recipe{[](const detail::ArgKey* arg) -> std::unique_ptr<C> {
                                                   if constexpr (std::is_constructible_v<C, const Arg&>) {
                                                       return std::make_unique<C>(detail::argOf<Arg>(arg));
                                                   } else {
                                                       return std::make_unique<C>();
                                                   }
                                               },
                                               {}});
    }
    template <class Arg, class F>
    static std::shared_ptr<const Recipe> familyRecipe(F factory) {
        return std::make_shared<Recipe>(
            Recipe{[factory = std::move(factory)](const detail::ArgKey* arg) -> std::unique_ptr<C> {
                       return factory(detail::argOf<Arg>(arg));
                   },
                   {}});
    }
    // An override is a factory of the controller (a test double may derive from C).
    template <class F>
    static std::shared_ptr<const Recipe> overridden(const Recipe& original, F factory) {
        return std::make_shared<Recipe>(
            Recipe{[factory = std::move(factory)](const detail::ArgKey*) -> std::unique_ptr<C> { return factory(); },
                   original.options});
    }
};

// A holder of an asynchronous computation: QCoro::Task<T> build(Ref&); value Async<T>.
template <class T>
class AsyncProvider : public detail::Description<AsyncProvider<T>, detail::AsyncRecipe<T>> {
    using Base = detail::Description<AsyncProvider<T>, detail::AsyncRecipe<T>>;

public:
    using Recipe = detail::AsyncRecipe<T>;
    using Value = Async<T>;
    using Result = T;
    using Node = detail::AsyncNode<T>;
    static constexpr bool retries = true;

    template <class F>
    static AsyncProvider make(F build) {
        static_assert(std::is_invocable_r_v<QCoro::Task<T>, F&, Ref&>, "build is QCoro::Task<T>(Ref&)");
        return AsyncProvider(std::make_shared<Recipe>(Recipe{
                                 [build = std::move(build)](Ref& ref, const detail::ArgKey*) { return build(ref); }, {}}),
                             nullptr);
    }

    // This holder's own retry rule in place of the scope's; nullptr: never retried.
    AsyncProvider retry(RetryRule rule) const {
        return this->edited([&rule](detail::Options& o) { o.retry = std::move(rule); });
    }

private:
    friend Base;
    friend class Scope;
    template <class, class>
    friend class Family;
    AsyncProvider(std::shared_ptr<const Recipe> recipe, std::shared_ptr<const detail::ArgKey> arg)
        : Base(std::move(recipe), std::move(arg)) {}

    template <class Arg, class F>
    static std::shared_ptr<const Recipe> familyRecipe(F build) {
        static_assert(std::is_invocable_r_v<QCoro::Task<T>, F&, Ref&, const Arg&>,
                      "build is QCoro::Task<T>(Ref&, Arg)");
        return std::make_shared<Recipe>(Recipe{
            [build = std::move(build)](Ref& ref, const detail::ArgKey* arg) { return build(ref, detail::argOf<Arg>(arg)); },
            {}});
    }
    template <class V>
    static std::shared_ptr<const Recipe> overridden(const Recipe& original, V with) {
        if constexpr (std::is_invocable_r_v<QCoro::Task<T>, V&, Ref&>) {
            return std::make_shared<Recipe>(
                Recipe{[with = std::move(with)](Ref& ref, const detail::ArgKey*) { return with(ref); }, original.options});
        } else {
            return std::make_shared<Recipe>(Recipe{[value = T(std::move(with))](Ref&, const detail::ArgKey*) {
                                                       return detail::settledTask<T>(value, nullptr);
                                                   },
                                                   original.options});
        }
    }
};

// One holder per argument, arguments compared by value (Arg needs == and std::hash or
// an ADL qHash). family(arg) is the description of that argument's holder.
template <class Arg, class P>
class Family {
public:
    using Recipe = typename P::Recipe;

    // Provider: T(Ref&, Arg); AsyncProvider: QCoro::Task<T>(Ref&, Arg); NotifierProvider:
    // nothing (C(Arg) or C()) or a factory std::unique_ptr<C>(const Arg&).
    template <class... F>
    static Family make(F... build) {
        return Family(P::template familyRecipe<Arg>(std::move(build)...));
    }

    Family autoDispose() const {
        return edited([](detail::Options& o) { o.autoDispose = true; });
    }
    Family retry(RetryRule rule) const
        requires detail::Retrying<P>
    {
        return edited([&rule](detail::Options& o) { o.retry = std::move(rule); });
    }

    P operator()(Arg arg) const { return P(recipe_, std::make_shared<const detail::ArgKeyOf<Arg>>(std::move(arg))); }

private:
    explicit Family(std::shared_ptr<const Recipe> recipe) : recipe_(std::move(recipe)) {}
    template <class Edit>
    Family edited(Edit edit) const {
        auto recipe = std::make_shared<Recipe>(*recipe_);
        edit(recipe->options);
        return Family(std::move(recipe));
    }
    std::shared_ptr<const Recipe> recipe_;
};

// The app-wide container of holders (tests make their own). Destroying it disposes
// every holder, newest first.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Serves p from a value, or from a build of p's own shape (a controller factory for
    // a NotifierProvider), in this scope. Only before p is first used.
    template <class P, class V>
    void overrideWith(const P& p, V with) {
        if (core().find(p.key())) throw ProgramError("a state holder is overridden before its first use");
        core().setOverride(p.key(), P::overridden(*p.recipe(), std::move(with)));
    }
    // For every async holder without a rule of its own. Default: no retries.
    void setRetry(RetryRule rule);

    template <class P>
    typename P::Value read(const P& p) {
        return detail::fresh(core(), p).peek();
    }
    template <class C>
    C& notifier(const NotifierProvider<C>& p) {
        return detail::fresh(core(), p).controller();
    }
    template <class P>
    bool exists(const P& p) const {
        return core_->find(p.key()) != nullptr;
    }
    template <class P>
    void invalidate(const P& p) {
        if (auto* node = core().find(p.key())) core_->invalidate(*node);
    }
    // Invalidates p and waits for its new value; for an async holder, until it settled
    // (through its retries), throwing its final error.
    template <class P>
    QCoro::Task<typename P::Result> refresh(const P& p);

    // onChange(), onChange(next) or onChange(prev, next) after each change, from the
    // event loop, for as long as the returned handle lives.
    template <class P, class F>
    [[nodiscard]] Watch watch(const P& p, F onChange) {
        auto& node = detail::fresh(core(), p);
        const auto id = core_->addListener(node, detail::valueListener(node, std::move(onChange)));
        return Watch(Subscription(node.life(), id));
    }
    // Same, called only when derive(value) changes; the callback gets derived values.
    template <class P, class D, class F>
    [[nodiscard]] Watch watch(const P& p, D derive, F onChange) {
        auto& node = detail::fresh(core(), p);
        const auto id = core_->addListener(node, detail::selectListener(node, std::move(derive), std::move(onChange)));
        return Watch(Subscription(node.life(), id));
    }

    // Settles pending changes now instead of on the next turn of the event loop.
    void flush();

private:
    detail::Core& core() const;
    std::unique_ptr<detail::Core> core_;
};

template <class P>
QCoro::Task<typename P::Result> Scope::refresh(const P& p) {
    using R = typename P::Result;
    if constexpr (detail::Retrying<P>) {
        auto& node = detail::obtain(core(), p);
        Watch keep(Subscription(node.life(), core_->addListener(node, [] {})));
        core_->invalidate(node);
        core_->ensureFresh(node);
        return detail::awaitSettled<R>(std::move(keep), detail::FutureAwaiter<R>(node));
    } else {
        try {
            invalidate(p);
            return detail::settledTask<R>(read(p), nullptr);
        } catch (...) {
            return detail::settledTask<R>(std::nullopt, std::current_exception());
        }
    }
}

template <class P>
typename P::Value Ref::watch(const P& p) const {
    auto& core = current();
    auto& node = detail::fresh(core, p);
    core.depend(*this, node, {});
    return node.peek();
}

template <class P, class D>
auto Ref::select(const P& p, D derive) const {
    auto& core = current();
    auto& node = detail::fresh(core, p);
    core.depend(*this, node, detail::selectFilter(node, derive));
    return derive(node.peek());
}

template <class T>
detail::FutureAwaiter<T> Ref::watchFuture(const AsyncProvider<T>& p) const {
    auto& core = current();
    auto& node = detail::fresh(core, p);
    core.depend(*this, node, [&node, epoch = node.loadEpoch()] { return node.loadEpoch() != epoch; });
    return detail::FutureAwaiter<T>(node);
}

template <class P, class F>
Subscription Ref::listen(const P& p, F onChange) const {
    auto& core = current();
    auto& node = detail::fresh(core, p);
    const auto id = core.addListener(node, detail::valueListener(node, std::move(onChange)));
    core.own(*this, node.life(), id);
    return Subscription(node.life(), id);
}

template <class P>
typename P::Value Ref::read(const P& p) const {
    return detail::fresh(scope(), p).peek();
}

template <class C>
C& Ref::notifier(const NotifierProvider<C>& p) const {
    return detail::fresh(scope(), p).controller();
}

template <class P>
bool Ref::exists(const P& p) const {
    return scope().find(p.key()) != nullptr;
}

template <class P>
void Ref::invalidate(const P& p) const {
    auto& core = scope();
    if (auto* node = core.find(p.key())) core.invalidate(*node);
}

}  // namespace vt::state
