#pragma once
// State holders.
//
// Descriptions are declared once, at namespace scope, next to what they provide; a
// Scope holds one holder per description (per argument for a family), made on first
// use.
//
//   inline const auto prefsProvider =
//       Provider<std::shared_ptr<Prefs>>::mustOverride("prefsProvider 必须在 main() 里 override");
//
//   class SessionsRevision final : public Notifier<int> {
//   public:
//       int build(Ref&) override { return 0; }
//       int bump() { setState(state() + 1); return state(); }
//   };
//   inline const auto sessionsRevisionProvider = NotifierProvider<SessionsRevision>::make();
//
//   inline const auto trainModesProvider = AsyncProvider<QList<TrainMode>>::make(
//       [](Ref& ref) -> QCoro::Task<QList<TrainMode>> {
//           refetchOnAuthChange(ref);                           // ref.select(auth, pair)
//           auto repo = ref.watch(trainRepositoryProvider);
//           co_return co_await repo->listModes();
//       });
//
//   inline const auto reviewProvider = Family<QString, AsyncProvider<SessionReview>>::make(
//       [](Ref& ref, QString id) -> QCoro::Task<SessionReview> { ... }).autoDispose();
//   inline const auto dailyQuestionProvider = AsyncProvider<...>::make(...).autoDispose().retry(nullptr);
//
// main():
//   Scope scope;
//   scope.overrideWith(prefsProvider, prefs);
//   scope.setRetry(vtRetryPolicy);    // (retryCount, error) -> delay or none
//
// A widget keeps one Watch per holder it shows and updates itself in one refresh():
//   modes_ = scope.watch(trainModesProvider, [this] { refresh(); });
//   auto modes = scope.read(trainModesProvider);     // Async: value, error, loading
//   co_await scope.refresh(trainModesProvider);       // pull to refresh: new value or error
//
// Inside a build, through its Ref: watch (recompute me when it changes), select (only
// when a derived value changes), co_await watchFuture (an async holder's settled value),
// read (once), listen, invalidate, exists, onDispose, keepAlive. After every co_await,
// check ref.alive(): it turns false when the holder is disposed or, for async builds,
// when a newer computation started (whose result wins; older results are dropped).
//
// How changes settle: a change marks the holders that watch it dirty. Dirty holders that
// someone watches or listens to recompute on the next turn of the event loop (or on
// Scope::flush()), in creation order, once however many of their dependencies changed;
// then listeners and Watch callbacks hear of the new values; then auto-dispose holders
// that nobody uses any more are disposed. A dirty holder that nobody watches recomputes
// when next read. A read never sees a stale value: it recomputes first.
//
// Failed async computations ask the retry rule (the holder's own, else the scope's)
// with the retries made so far and the error; a delay schedules one more try through
// vt::appClock(), the holder meanwhile loading with its last error.
//
// Everything runs on one thread. Build coroutines must not capture: they take Ref& and
// their argument as parameters.

#include "core/errors.h"
#include "state/nodes.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace vt::state {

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

class Scope;

// A scope that may end while work waits (a dialog, a request): get() is null once the
// scope has begun to close. Take it before the wait, ask it after.
class WeakScope {
public:
    WeakScope() = default;
    Scope* get() const;

private:
    friend class Scope;
    explicit WeakScope(std::weak_ptr<Scope* const> self) : self_(std::move(self)) {}
    std::weak_ptr<Scope* const> self_;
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

    WeakScope weak() const { return WeakScope(self_); }

private:
    detail::Core& core() const;
    std::shared_ptr<Scope* const> self_;
    std::unique_ptr<detail::Core> core_;
};

inline Scope* WeakScope::get() const {
    const auto self = self_.lock();
    return self ? *self : nullptr;
}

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
