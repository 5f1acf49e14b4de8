#pragma once
// The untyped half of the state holders: the holder graph, its bookkeeping and the
// event-loop turn that settles it. Nothing here is used directly by app code; see
// state/state.h.

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <vector>

class QObject;

namespace vt {
class TimerHandle;
}

namespace vt::state {

// (retries made so far, error) -> delay before the next try, or none to stop.
using RetryRule =
    std::function<std::optional<std::chrono::milliseconds>(int retryCount, std::exception_ptr error)>;

// Thrown into a wait on a holder that went away before it settled.
class DisposedError : public std::runtime_error {
public:
    DisposedError() : std::runtime_error("state holder disposed") {}
};

class Ref;

namespace detail {

class Core;
class NodeBase;

// A family argument, compared by value.
struct ArgKey {
    virtual ~ArgKey() = default;
    virtual std::size_t hash() const = 0;
    virtual bool equals(const ArgKey& other) const = 0;
};

// A holder's identity: its description's recipe (held, so its address is not reused
// while a holder or an override refers to it), and the argument of a family member.
struct Key {
    std::shared_ptr<const void> id;
    std::shared_ptr<const ArgKey> arg;
    bool operator==(const Key& other) const;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const;
};

struct Options {
    bool autoDispose = false;
    std::optional<RetryRule> retry;  // unset: the scope's rule; an empty rule: never
};

// Outlives its holder so refs and handles can tell that it is gone.
struct Life {
    NodeBase* node = nullptr;  // null once disposed
    std::uint64_t generation = 0;
};

// A coroutine parked until a holder settles.
struct WaitSlot {
    std::coroutine_handle<> handle;  // cleared when the waiting frame goes first
};

// What a holder keeps until its next computation, or until it is disposed.
struct Holdings {
    std::vector<std::function<void()>> cleanups;
    std::vector<std::pair<std::shared_ptr<Life>, std::uint64_t>> listens;
    std::vector<std::uint64_t> keepAlives;
};

class NodeBase {
public:
    NodeBase(Core& core, Key key, Options options);
    virtual ~NodeBase();
    NodeBase(const NodeBase&) = delete;
    NodeBase& operator=(const NodeBase&) = delete;

    Core& core() const { return *core_; }
    const Key& key() const { return key_; }
    const Options& options() const { return options_; }
    const std::shared_ptr<Life>& life() const { return life_; }
    bool retrying() const { return retrying_; }
    int retryCount() const { return retryCount_; }

    // Typed holders call this whenever their value changed.
    void changed();

protected:
    // One computation: a sync holder stores its value (or error), an async one starts.
    virtual void compute(Ref& ref) = 0;
    // The ref handed to a computation; notifiers hand out one ref for their whole life.
    virtual Ref makeRef();
    // A ref that stays alive for the holder's whole life.
    Ref ownerRef() const;
    // Called once the holder is gone (before it is destroyed).
    virtual void disposed() {}

private:
    friend class Core;
    friend class vt::state::Ref;

    struct Dependent {
        NodeBase* node;
        std::function<bool()> changed;  // empty: every change counts
    };
    struct Listener {
        std::uint64_t id;
        std::function<void()> notify;
    };

    int subscribers() const { return static_cast<int>(listeners_.size() + dependents_.size()); }

    Core* core_;
    Key key_;
    Options options_;
    std::shared_ptr<Life> life_;
    std::uint64_t seq_ = 0;
    bool dirty_ = true;   // must compute before anyone sees the value
    bool stale_ = false;  // something it depends on is dirty
    bool building_ = false;
    bool retrying_ = false;
    int retryCount_ = 0;
    std::unique_ptr<TimerHandle> retryTimer_;
    std::vector<NodeBase*> deps_;
    std::vector<Dependent> dependents_;
    std::vector<Listener> listeners_;
    Holdings build_;     // released before the next computation
    Holdings lifetime_;  // released on dispose
};

class Core {
public:
    Core();
    ~Core();

    NodeBase* find(const Key& key) const;
    NodeBase& adopt(std::unique_ptr<NodeBase> node);
    void setOverride(const Key& key, std::shared_ptr<const void> recipe);
    std::shared_ptr<const void> overrideFor(const Key& key) const;
    void setRetry(RetryRule rule) { retry_ = std::move(rule); }

    // Recomputes first when the holder or anything it depends on is out of date.
    void ensureFresh(NodeBase& node);
    void invalidate(NodeBase& node);
    void depend(const Ref& dependent, NodeBase& dependency, std::function<bool()> changed);
    std::uint64_t addListener(NodeBase& node, std::function<void()> notify);
    void removeListener(NodeBase& node, std::uint64_t id);
    void own(const Ref& owner, const std::shared_ptr<Life>& target, std::uint64_t listenerId);
    void onDispose(const Ref& owner, std::function<void()> fn);
    std::uint64_t keepAlive(const Ref& owner);
    void releaseKeepAlive(NodeBase& node, std::uint64_t id);

    // Async holders: the delay before the next try, scheduling it, parked waits.
    std::optional<std::chrono::milliseconds> retryDelay(NodeBase& node, std::exception_ptr error);
    void scheduleRetry(NodeBase& node, std::chrono::milliseconds delay);
    void resumeLater(std::shared_ptr<WaitSlot> slot);

    bool hasListener(const NodeBase& node, std::uint64_t id) const;
    void changed(NodeBase& node);
    void flush();
    // Disposes every holder, newest first; parked waits end with DisposedError.
    void close();
    bool closing() const { return closing_; }

private:
    void rebuild(NodeBase& node, bool retry);
    void markDirty(NodeBase& node);
    void markStale(NodeBase& node);
    void release(NodeBase& node, Holdings& holdings);
    void dropDeps(NodeBase& node);
    void maybeUnused(NodeBase& node);
    bool disposable(const NodeBase& node) const;
    void dispose(NodeBase& node);
    void scheduleFlush();
    NodeBase* bySeq(std::uint64_t seq) const;
    bool ownedByBuild(const Ref& ref, NodeBase& node) const;

    std::unordered_map<Key, std::unique_ptr<NodeBase>, KeyHash> nodes_;
    std::map<std::uint64_t, NodeBase*> order_;  // creation order
    std::unordered_map<Key, std::shared_ptr<const void>, KeyHash> overrides_;
    RetryRule retry_;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t nextId_ = 0;
    std::set<std::uint64_t> rebuildQueue_;  // creation order
    std::set<std::uint64_t> notifyQueue_;
    std::vector<std::uint64_t> unused_;  // auto-dispose candidates
    std::vector<std::shared_ptr<WaitSlot>> resumes_;
    std::unique_ptr<QObject> context_;  // queued flushes die with the scope
    bool flushScheduled_ = false;
    bool flushing_ = false;
    bool flushAgain_ = false;
    bool closing_ = false;
};

}  // namespace detail
}  // namespace vt::state
