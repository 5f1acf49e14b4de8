/*
 * Runs the dependency graph behind a Scope. A change marks dependents dirty and those further down
 * stale, and queues work for one flush on the event loop. The flush recomputes, resumes waiting
 * coroutines, calls listeners, repeats while new work appears, and last disposes what nobody uses.
 * Refs and handles reach a node through its Life, whose pointer is cleared when the node goes and
 * whose generation rises with each computation.
 */
#include "state/state.h"

#include "core/error_text.h"
#include "core/time/clock.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace vt::state {

Q_LOGGING_CATEGORY(lcState, "vt.state")

namespace {

// Work that a listener adds while the turn settles is settled in the same turn; a
// listener that keeps changing what it listens to is cut off here.
constexpr int kMaxRounds = 100;

// Keeps one failing callback from stopping the rest of a flush or a disposal; the exception is
// logged and dropped.
template <class F>
void guarded(const char* what, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        qCCritical(lcState).noquote() << what << "failed:" << errorText(e);
    } catch (...) {
        qCCritical(lcState) << what << "failed";
    }
}

}  // namespace

// ---- handles ----

bool Ref::alive() const {
    // A per-build ref from generation 3 dies when a rebuild moves the count to 4, though the
    // holder lives on. An owner ref ignores the generation.
    return life_ && life_->node && (!perBuild_ || life_->generation == generation_);
}

detail::Core& Ref::scope() const {
    if (!life_ || !life_->node) throw ProgramError("a state holder's ref was used after the holder was disposed");
    return life_->node->core();
}

detail::Core& Ref::current() const {
    if (!alive()) throw ProgramError("a state holder's ref was used after its computation was replaced or disposed");
    return life_->node->core();
}

void Ref::onDispose(std::function<void()> fn) const {
    current().onDispose(*this, std::move(fn));
}

KeepAliveLink Ref::keepAlive() const {
    const auto id = current().keepAlive(*this);
    return KeepAliveLink(life_, id);
}

void Subscription::close() {
    // Copies share the id, so a second close through another copy finds no such listener and does
    // nothing.
    if (target_ && target_->node) target_->node->core().removeListener(*target_->node, id_);
    target_.reset();
}

bool Subscription::active() const {
    return target_ && target_->node && target_->node->core().hasListener(*target_->node, id_);
}

void KeepAliveLink::close() {
    if (target_ && target_->node) target_->node->core().releaseKeepAlive(*target_->node, id_);
    target_.reset();
}

// ---- scope ----

Scope::Scope() : self_(std::make_shared<Scope* const>(this)), core_(std::make_unique<detail::Core>()) {}

Scope::~Scope() {
    self_.reset();  // work that waited finds no scope, also while the holders are disposed
    // Closes while the scope's members still exist, because disposal runs user callbacks; core()
    // throws for them by then.
    core_->close();
}

void Scope::setRetry(RetryRule rule) { core().setRetry(std::move(rule)); }

void Scope::flush() { core().flush(); }

detail::Core& Scope::core() const {
    if (core_->closing()) throw ProgramError("the state scope is closed");
    return *core_;
}

namespace detail {

bool Key::operator==(const Key& other) const {
    if (id.get() != other.id.get()) return false;
    // Two keys without arguments are equal; a family member never equals a key without one.
    if (!arg || !other.arg) return !arg && !other.arg;
    return arg->equals(*other.arg);
}

std::size_t KeyHash::operator()(const Key& key) const {
    const std::size_t h = std::hash<const void*>{}(key.id.get());
    // Members of a family share the recipe pointer, so the argument is mixed in to spread them
    // over the table.
    return key.arg ? h ^ (key.arg->hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)) : h;
}

// ---- node ----

NodeBase::NodeBase(Core& core, Key key, Options options)
    : core_(&core), key_(std::move(key)), options_(std::move(options)), life_(std::make_shared<Life>()) {
    life_->node = this;
}

NodeBase::~NodeBase() {
    // Handles may outlive the node, so their shared Life must not keep pointing at it.
    if (life_->node == this) life_->node = nullptr;
}

void NodeBase::changed() { core_->changed(*this); }

Ref NodeBase::makeRef() { return Ref(life_, life_->generation, true); }

// The 0 is not compared, as perBuild is false.
Ref NodeBase::ownerRef() const { return Ref(life_, 0, false); }

// ---- core ----

Core::Core() : context_(std::make_unique<QObject>()) {}

Core::~Core() { close(); }

NodeBase* Core::find(const Key& key) const {
    const auto it = nodes_.find(key);
    return it == nodes_.end() ? nullptr : it->second.get();
}

NodeBase* Core::bySeq(std::uint64_t seq) const {
    const auto it = order_.find(seq);
    return it == order_.end() ? nullptr : it->second;
}

NodeBase& Core::adopt(std::unique_ptr<NodeBase> node) {
    if (closing_) throw ProgramError("the state scope is closed");
    // Taken before the move below: nodes_ owns the object, while order_ keeps a plain pointer to
    // it.
    NodeBase& adopted = *node;
    adopted.seq_ = ++nextSeq_;
    order_.emplace(adopted.seq_, &adopted);
    nodes_.emplace(adopted.key_, std::move(node));
    maybeUnused(adopted);  // made by a plain read: gone again unless someone watches it
    return adopted;
}

// obtain() asks for overrides when it makes a holder, so one set later does not touch a holder
// that already exists.
void Core::setOverride(const Key& key, std::shared_ptr<const void> recipe) { overrides_[key] = std::move(recipe); }

std::shared_ptr<const void> Core::overrideFor(const Key& key) const {
    const auto it = overrides_.find(key);
    return it == overrides_.end() ? nullptr : it->second;
}

// Dirty means recompute; stale means something upstream may have changed. Say C watches B and B
// watches A: with A dirty, reading C walks up to A and recomputes it. If A comes out equal, no
// change is reported and neither B nor C is rebuilt.
void Core::ensureFresh(NodeBase& node) {
    if (node.building_) throw ProgramError("state holders depend on each other in a cycle");
    if (node.stale_ && !node.dirty_) {
        node.stale_ = false;
        // Recomputing a dependency runs user code, so the walk uses a copy that holds Lives:
        // changes to deps_ don't disturb it, and a holder that has gone is skipped.
        std::vector<std::shared_ptr<Life>> deps;
        deps.reserve(node.deps_.size());
        for (NodeBase* dep : node.deps_) deps.push_back(dep->life_);
        // A dependency that recomputes to a new value marks this holder dirty.
        for (const auto& life : deps) {
            if (life->node) ensureFresh(*life->node);
        }
    }
    if (node.dirty_) rebuild(node, false);
}

void Core::rebuild(NodeBase& node, bool retry) {
    if (node.building_) throw ProgramError("state holders depend on each other in a cycle");
    // Runs before the generation moves, so cleanup callbacks still find the old computation's ref
    // alive.
    release(node, node.build_);
    // Dependencies are collected anew by each computation, so one that is no longer watched stops
    // triggering this node.
    dropDeps(node);
    node.retryTimer_.reset();
    // A retry keeps the count, so the retry rule sees it grow; any other computation starts from
    // 0.
    if (!retry) node.retryCount_ = 0;
    // From here refs of the previous computation are dead, and an async result still under way for
    // it is dropped by drive().
    ++node.life_->generation;
    // Cleared before compute(), so a change that arrives during it can mark the node dirty again.
    node.dirty_ = false;
    node.stale_ = false;
    node.retrying_ = retry;
    Ref ref = node.makeRef();
    // Catches a cycle that leads back here, protects the node from disposal, and makes what the
    // computation attaches belong to this build.
    node.building_ = true;
    try {
        node.compute(ref);
    } catch (...) {
        // Left set, it would make later reads report a cycle.
        node.building_ = false;
        node.retrying_ = false;
        throw;
    }
    node.building_ = false;
    node.retrying_ = false;
}

void Core::invalidate(NodeBase& node) { markDirty(node); }

void Core::markDirty(NodeBase& node) {
    if (node.dirty_) return;
    node.dirty_ = true;
    for (const auto& d : node.dependents_) markStale(*d.node);
    // With no subscriber nothing is queued: the node stays dirty until someone reads it.
    if (node.subscribers() > 0) {
        // Queued by number, not pointer, so a node disposed before the flush is simply not found.
        rebuildQueue_.insert(node.seq_);
        scheduleFlush();
    }
}

// Queues nothing. A stale node is computed when a read or a real change of a dependency calls for
// it, and the early return ends the walk at branches already marked.
void Core::markStale(NodeBase& node) {
    if (node.stale_ || node.dirty_) return;
    node.stale_ = true;
    for (const auto& d : node.dependents_) markStale(*d.node);
}

void Core::changed(NodeBase& node) {
    const auto dependents = node.dependents_;  // filters run the callers' derive functions
    for (const auto& d : dependents) {
        // It will recompute anyway and set up new filters, so its present one need not run.
        if (d.node->dirty_) continue;
        bool counts = true;
        if (d.changed) {
            try {
                counts = d.changed();
            } catch (...) {
                // A derive function that fails on the new value: let the dependant see it.
            }
        }
        if (counts) markDirty(*d.node);
    }
    // Listeners are queued, not called, so several changes in a turn reach them together with the
    // latest value.
    if (!node.listeners_.empty()) {
        notifyQueue_.insert(node.seq_);
        scheduleFlush();
    }
}

void Core::depend(const Ref& dependent, NodeBase& dependency, std::function<bool()> changed) {
    NodeBase& self = *dependent.life_->node;
    if (&self == &dependency) throw ProgramError("a state holder watches itself");
    // Each watch or select adds its own edge with its own filter, while deps_ lists the dependency
    // once; dropDeps() removes all edges of the pair together.
    dependency.dependents_.push_back({&self, std::move(changed)});
    if (std::find(self.deps_.begin(), self.deps_.end(), &dependency) == self.deps_.end()) {
        self.deps_.push_back(&dependency);
    }
}

std::uint64_t Core::addListener(NodeBase& node, std::function<void()> notify) {
    const auto id = ++nextId_;
    node.listeners_.push_back({id, std::move(notify)});
    return id;
}

void Core::removeListener(NodeBase& node, std::uint64_t id) {
    auto& ls = node.listeners_;
    const auto it = std::find_if(ls.begin(), ls.end(), [id](const auto& l) { return l.id == id; });
    if (it == ls.end()) return;
    ls.erase(it);
    maybeUnused(node);
}

bool Core::hasListener(const NodeBase& node, std::uint64_t id) const {
    return std::any_of(node.listeners_.begin(), node.listeners_.end(), [id](const auto& l) { return l.id == id; });
}

// A controller's ref is not per build, yet what it attaches inside build() must go with that
// build; building_ tells the two cases apart. Outside build() it goes to the holder's lifetime.
bool Core::ownedByBuild(const Ref& ref, NodeBase& node) const { return ref.perBuild_ || node.building_; }

// The listener sits on the target; this note with the owner lets release() remove it later.
void Core::own(const Ref& owner, const std::shared_ptr<Life>& target, std::uint64_t listenerId) {
    NodeBase& node = *owner.life_->node;
    (ownedByBuild(owner, node) ? node.build_ : node.lifetime_).listens.emplace_back(target, listenerId);
}

void Core::onDispose(const Ref& owner, std::function<void()> fn) {
    NodeBase& node = *owner.life_->node;
    (ownedByBuild(owner, node) ? node.build_ : node.lifetime_).cleanups.push_back(std::move(fn));
}

std::uint64_t Core::keepAlive(const Ref& owner) {
    NodeBase& node = *owner.life_->node;
    const auto id = ++nextId_;
    (ownedByBuild(owner, node) ? node.build_ : node.lifetime_).keepAlives.push_back(id);
    return id;
}

void Core::releaseKeepAlive(NodeBase& node, std::uint64_t id) {
    // The id alone does not tell which of the two lists it was put in.
    for (auto* ids : {&node.build_.keepAlives, &node.lifetime_.keepAlives}) {
        const auto it = std::find(ids->begin(), ids->end(), id);
        if (it != ids->end()) {
            ids->erase(it);
            maybeUnused(node);
            return;
        }
    }
}

void Core::release(NodeBase& node, Holdings& holdings) {
    // Moved out first, so a callback that registers something new does not alter the list being
    // walked.
    Holdings held = std::exchange(holdings, {});
    for (auto& fn : held.cleanups) guarded("onDispose callback", fn);
    for (const auto& [target, id] : held.listens) {
        if (target->node) removeListener(*target->node, id);
    }
    if (!held.keepAlives.empty()) maybeUnused(node);
}

void Core::dropDeps(NodeBase& node) {
    for (NodeBase* dep : std::exchange(node.deps_, {})) {
        auto& ds = dep->dependents_;
        ds.erase(std::remove_if(ds.begin(), ds.end(), [&node](const auto& d) { return d.node == &node; }), ds.end());
        // This only queues the dependency. If the coming computation watches it again, the check
        // at the end of the flush keeps it.
        maybeUnused(*dep);
    }
}

bool Core::disposable(const NodeBase& node) const {
    // A cleared life_->node means disposal has begun, which stops the releases inside dispose()
    // from queuing the node again.
    return node.options_.autoDispose && node.life_->node && !node.building_ && node.subscribers() == 0 &&
           node.build_.keepAlives.empty() && node.lifetime_.keepAlives.empty();
}

void Core::maybeUnused(NodeBase& node) {
    if (!disposable(node)) return;
    // A node may be queued more than once; later entries find it gone or in use.
    unused_.push_back(node.seq_);
    scheduleFlush();
}

void Core::dispose(NodeBase& node) {
    node.life_->node = nullptr;  // refs and handles see it gone from here on
    node.retryTimer_.reset();
    // Only a closing scope disposes a holder that others still depend on.
    for (const auto& d : node.dependents_) {
        auto& deps = d.node->deps_;
        // Otherwise the dependents would later call back into a node that no longer exists.
        deps.erase(std::remove(deps.begin(), deps.end(), &node), deps.end());
    }
    node.dependents_.clear();
    node.listeners_.clear();
    release(node, node.build_);
    release(node, node.lifetime_);
    dropDeps(node);
    node.disposed();
    order_.erase(node.seq_);
    rebuildQueue_.erase(node.seq_);
    notifyQueue_.erase(node.seq_);
    const auto it = nodes_.find(node.key_);
    // Ownership moves to a local so that the map entry is gone before the destructor runs at the
    // end of this function.
    const std::unique_ptr<NodeBase> owned = std::move(it->second);
    nodes_.erase(it);
}

std::optional<std::chrono::milliseconds> Core::retryDelay(NodeBase& node, std::exception_ptr error) {
    // The holder's own rule comes before the scope's. An own rule that is set but empty turns
    // retries off for this holder.
    const RetryRule& rule = node.options_.retry ? *node.options_.retry : retry_;
    if (!rule) return std::nullopt;
    std::optional<std::chrono::milliseconds> delay;
    // A rule that throws leaves delay empty, which means no retry.
    guarded("retry rule", [&] { delay = rule(node.retryCount_, std::move(error)); });
    if (delay && delay->count() < 0) delay = std::chrono::milliseconds(0);
    return delay;
}

void Core::scheduleRetry(NodeBase& node, std::chrono::milliseconds delay) {
    node.retryTimer_ = appClock().schedule(delay, [this, life = node.life_, generation = node.life_->generation] {
        NodeBase* n = life->node;
        // Any computation since then has moved the generation, so this timer no longer applies.
        if (!n || life->generation != generation) return;
        // Already due for a fresh computation: that one starts the count again.
        const bool retry = !n->dirty_;
        // The first failure asks the rule with 0; the count becomes 1 before the retry runs, so a
        // second failure asks with 1.
        if (retry) ++n->retryCount_;
        guarded("retry", [&] { rebuild(*n, retry); });
    });
}

void Core::resumeLater(std::shared_ptr<WaitSlot> slot) {
    resumes_.push_back(std::move(slot));
    scheduleFlush();
}

void Core::scheduleFlush() {
    if (flushScheduled_ || closing_) return;
    flushScheduled_ = true;
    // Several changes share one queued call. With context_ as receiver, Qt drops a call still
    // pending when that object is destroyed.
    QMetaObject::invokeMethod(context_.get(), [this] { flush(); }, Qt::QueuedConnection);
}

void Core::flush() {
    // Called from within a callback, it only leaves a note, and another flush is scheduled once
    // this one ends.
    if (flushing_) {
        flushAgain_ = true;
        return;
    }
    if (closing_) return;
    flushing_ = true;
    flushScheduled_ = false;
    for (int round = 0; round < kMaxRounds; ++round) {
        // All recomputation comes first, so the coroutines and listeners below meet settled
        // values.
        while (!rebuildQueue_.empty()) {
            const auto seq = *rebuildQueue_.begin();
            rebuildQueue_.erase(rebuildQueue_.begin());
            // Not a forced rebuild: a node that a read has brought up to date since it was queued
            // is left alone.
            if (NodeBase* node = bySeq(seq)) guarded("recompute", [&] { ensureFresh(*node); });
        }
        for (const auto& slot : std::exchange(resumes_, {})) {
            // The handle is empty when the waiting frame was destroyed; taking it out prevents a
            // second resume.
            if (auto handle = std::exchange(slot->handle, {})) handle.resume();
        }
        // Changes made by the callbacks go into a new queue and are handled in the next round.
        for (const auto seq : std::exchange(notifyQueue_, {})) {
            NodeBase* node = bySeq(seq);
            if (!node) continue;
            // A snapshot of ids: listeners added by a callback wait for the next notification, and
            // removed ones are noticed by the lookup below.
            std::vector<std::uint64_t> ids;
            for (const auto& l : node->listeners_) ids.push_back(l.id);
            for (const auto id : ids) {
                node = bySeq(seq);
                if (!node) break;
                const auto& ls = node->listeners_;
                const auto it = std::find_if(ls.begin(), ls.end(), [id](const auto& l) { return l.id == id; });
                if (it == ls.end()) continue;  // dropped by an earlier callback
                const auto notify = it->notify;  // the callback may drop its own listener
                guarded("listener", notify);
            }
        }
        if (rebuildQueue_.empty() && resumes_.empty() && notifyQueue_.empty()) break;
        if (round + 1 == kMaxRounds) qCWarning(lcState) << "state changes keep coming; the rest waits for the next turn";
    }
    // Walks by index because dispose() can append: dropping B may leave the A it watched unused,
    // and A then goes in this same pass.
    for (std::size_t i = 0; i < unused_.size(); ++i) {
        NodeBase* node = bySeq(unused_[i]);
        // Checked again, since a node queued when it was made may be watched by now.
        if (node && disposable(*node)) dispose(*node);
    }
    unused_.clear();
    flushing_ = false;
    // Covers a flush asked for meanwhile, work left after the last round, and changes made by
    // disposal callbacks.
    if (std::exchange(flushAgain_, false) || !rebuildQueue_.empty() || !resumes_.empty() || !notifyQueue_.empty()) {
        scheduleFlush();
    }
}

void Core::close() {
    if (closing_) return;
    // Set first, so that adopt() refuses new holders and the loop below comes to an end.
    closing_ = true;
    while (!order_.empty()) dispose(*order_.rbegin()->second);
    // No flush will run any more, so coroutines still waiting are resumed here to receive their
    // DisposedError. The index copes with slots added by a resumed coroutine.
    for (std::size_t i = 0; i < resumes_.size(); ++i) {
        if (auto handle = std::exchange(resumes_[i]->handle, {})) handle.resume();
    }
    resumes_.clear();
}

}  // namespace detail
}  // namespace vt::state
