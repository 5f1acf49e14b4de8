#pragma once
// Plain change notification without QObject: the chart's data changes, small value
// holders that widgets listen to.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vt {

class Listenable;

// Keeps one listener on a listenable for as long as it lives: going, reset() or being
// assigned another removes it. The listenable may go first, disposed or destroyed;
// the handle then has nothing left to remove.
class ListenerHandle {
public:
    ListenerHandle() = default;
    ~ListenerHandle() { reset(); }
    ListenerHandle(ListenerHandle&& other) noexcept
        : target_(std::exchange(other.target_, {})), id_(std::exchange(other.id_, 0)) {}
    ListenerHandle& operator=(ListenerHandle&& other) noexcept {
        if (this != &other) {
            reset();
            target_ = std::exchange(other.target_, {});
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ListenerHandle(const ListenerHandle&) = delete;
    ListenerHandle& operator=(const ListenerHandle&) = delete;

    void reset();

private:
    friend class Listenable;
    ListenerHandle(std::weak_ptr<Listenable*> target, std::uint64_t id) : target_(std::move(target)), id_(id) {}

    std::weak_ptr<Listenable*> target_;
    std::uint64_t id_ = 0;
};

// Tells its listeners that it changed. Listeners added while it notifies hear from the
// next change on; listeners removed while it notifies are not called any more.
class Listenable {
public:
    using ListenerId = std::uint64_t;

    Listenable() = default;
    virtual ~Listenable() = default;
    Listenable(const Listenable&) = delete;
    Listenable& operator=(const Listenable&) = delete;

    // A listener that stays until the handle goes.
    [[nodiscard]] ListenerHandle listen(std::function<void()> fn);

    virtual ListenerId addListener(std::function<void()> fn);
    virtual void removeListener(ListenerId id);

    // Drops every listener for good: listeners added later are never called. For
    // owners that go away while others may still hold a reference.
    virtual void dispose();
    bool disposed() const { return disposed_; }

    // One listenable that notifies whenever any of the parts does. The parts must
    // outlive it.
    static std::unique_ptr<Listenable> merge(std::vector<Listenable*> parts);

protected:
    void notifyListeners();

private:
    struct Listener {
        ListenerId id;
        std::shared_ptr<std::function<void()>> fn;
    };
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 0;
    bool disposed_ = false;
    // What handles hold on to; it goes with this object, so they see it gone.
    std::shared_ptr<Listenable*> self_;
};

// A value others read and listen to; only its owner, through a ValueNotifier, sets it.
template <class T>
class ValueListenable : public Listenable {
public:
    const T& value() const { return value_; }

protected:
    explicit ValueListenable(T initial) : value_(std::move(initial)) {}
    T value_;
};

// A value that notifies its listeners when it is set to something different.
template <class T>
class ValueNotifier : public ValueListenable<T> {
public:
    explicit ValueNotifier(T initial = T()) : ValueListenable<T>(std::move(initial)) {}

    void setValue(T next) {
        if (this->value_ == next) return;
        this->value_ = std::move(next);
        this->notifyListeners();
    }
};

}  // namespace vt
