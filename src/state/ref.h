#pragma once
// A holder's way to the rest of its scope, and the handles of listeners and keep-alive
// links. See state/state.h.

#include "state/core.h"

#include <utility>

namespace vt::state {

template <class C>
class NotifierProvider;
template <class T>
class AsyncProvider;
class Scope;

namespace detail {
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

}  // namespace vt::state
