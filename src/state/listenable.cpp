/*
 * Keeps a list of callbacks per object and calls them on each notification; merge() makes one
 * object out of several. Handles from listen() reach their object through a weak link, so
 * resetting a handle after the object has died does nothing. Callbacks may add or remove listeners
 * while a round is running.
 */
#include "state/listenable.h"

#include <algorithm>

namespace vt {

void ListenerHandle::reset() {
    if (const auto target = target_.lock()) (*target)->removeListener(id_);
    target_.reset();
    id_ = 0;
}

ListenerHandle Listenable::listen(std::function<void()> fn) {
    if (!self_) self_ = std::make_shared<Listenable*>(this);
    const ListenerId id = addListener(std::move(fn));
    return ListenerHandle(self_, id);
}

Listenable::ListenerId Listenable::addListener(std::function<void()> fn) {
    const auto id = ++nextId_;
    // After dispose() an id is still returned but matches nothing, so removing it has no effect.
    // The shared pointer lets a listener remove itself without destroying the function that is
    // running.
    if (!disposed_) listeners_.push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

void Listenable::dispose() {
    disposed_ = true;
    listeners_.clear();
}

void Listenable::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void Listenable::notifyListeners() {
    // A listener may remove others, itself, or destroy this object's owner's state.
    const auto snapshot = listeners_;
    // With listeners 1, 2 and 3, if 1 removes 2 and adds 4, then 2 is skipped, 3 still runs and 4
    // waits for the next round.
    for (const auto& l : snapshot) {
        const bool stillThere =
            std::any_of(listeners_.begin(), listeners_.end(), [&l](const Listener& x) { return x.id == l.id; });
        if (stillThere) (*l.fn)();
    }
}

namespace {

// Forwards every listener to each part; removing it removes it from each part.
class MergedListenable final : public Listenable {
public:
    // The parts are borrowed: none may be null, and each must outlive this object, whose
    // destructor calls into them.
    explicit MergedListenable(std::vector<Listenable*> parts) : parts_(std::move(parts)) {}
    ~MergedListenable() override {
        for (const auto& [id, ids] : forwarded_) {
            for (std::size_t i = 0; i < parts_.size(); ++i) parts_[i]->removeListener(ids[i]);
        }
    }

    ListenerId addListener(std::function<void()> fn) override {
        const auto id = ++nextId_;
        auto shared = std::make_shared<std::function<void()>>(std::move(fn));
        std::vector<ListenerId> ids;
        ids.reserve(parts_.size());
        // ids[i] belongs to parts_[i], an order both removals rely on. The parts share one
        // callable, so a change in two parts calls it twice.
        for (auto* part : parts_) ids.push_back(part->addListener([shared] { (*shared)(); }));
        forwarded_.emplace_back(id, std::move(ids));
        return id;
    }

    void removeListener(ListenerId id) override {
        const auto it = std::find_if(forwarded_.begin(), forwarded_.end(), [id](const auto& f) { return f.first == id; });
        if (it == forwarded_.end()) return;
        for (std::size_t i = 0; i < parts_.size(); ++i) parts_[i]->removeListener(it->second[i]);
        forwarded_.erase(it);
    }

private:
    std::vector<Listenable*> parts_;
    std::vector<std::pair<ListenerId, std::vector<ListenerId>>> forwarded_;
    ListenerId nextId_ = 0;
};

}  // namespace

std::unique_ptr<Listenable> Listenable::merge(std::vector<Listenable*> parts) {
    return std::make_unique<MergedListenable>(std::move(parts));
}

}  // namespace vt
