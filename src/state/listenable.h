#pragma once
// Plain change notification without QObject: the chart's data changes, small value
// holders that widgets listen to.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vt {

// Tells its listeners that it changed. Listeners added while it notifies hear from the
// next change on; listeners removed while it notifies are not called any more.
class Listenable {
public:
    using ListenerId = std::uint64_t;

    Listenable() = default;
    virtual ~Listenable() = default;
    Listenable(const Listenable&) = delete;
    Listenable& operator=(const Listenable&) = delete;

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
};

// A value that notifies its listeners when it is set to something different.
template <class T>
class ValueNotifier : public Listenable {
public:
    explicit ValueNotifier(T initial = T()) : value_(std::move(initial)) {}

    const T& value() const { return value_; }
    void setValue(T next) {
        if (value_ == next) return;
        value_ = std::move(next);
        notifyListeners();
    }

private:
    T value_;
};

}  // namespace vt
