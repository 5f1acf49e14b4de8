/*
 * Keeps a stack of entries, each with its match, its page and the pending result of a push. A
 * navigation resolves redirects, matches the final location to a route, builds the page and
 * changes the stack, with aboutToChange() before and changed() after; an in-place update emits
 * only changed(). The stack holds at least one entry from construction on, which current() and
 * replace() rely on. Removed entries go through drop(), which settles their result and releases
 * the page.
 */
#include "app/router/router.h"

#include "app/router/routes.h"
#include "design/modal.h"
#include "state/listenable.h"

#include <QLoggingCategory>
#include <QWidget>

namespace vt {

Q_LOGGING_CATEGORY(lcRouter, "vt.router")

namespace {

constexpr const char* kRouterProperty = "vtRouter";
constexpr int kMaxRedirects = 8;

QString normalise(const QString& location) { return VtLocation::parse(location).toString(); }

}  // namespace

VtRouter::VtRouter(std::vector<VtRouteDef> routes, VtPageBuilder notFound, Redirect redirect, const QString& initial,
                   QObject* parent)
    : QObject(parent), routes_(std::move(routes)), notFound_(std::move(notFound)), redirect_(std::move(redirect)) {
    // This first page is built while the stack is still empty, so its builder must not ask for
    // current() or currentPage().
    stack_.push_back(make(resolve(initial)));
}

VtRouter::~VtRouter() {
    // Stop listening first, so a signal can't start a navigation while the entries are being
    // dropped.
    setRefreshListenable(nullptr);
    for (auto& e : stack_) drop(e);
}

void VtRouter::setRefreshListenable(Listenable* signal) {
    refreshListener_ = signal ? signal->listen([this] { refresh(); }) : ListenerHandle();
}

// The router is stored as a property of the top-level window, so this gives null for a widget not
// yet placed in a window that attachTo() was called on.
VtRouter* VtRouter::of(const QWidget* w) {
    if (!w) return nullptr;
    return qobject_cast<VtRouter*>(w->window()->property(kRouterProperty).value<QObject*>());
}

void VtRouter::attachTo(QWidget* window) { window->setProperty(kRouterProperty, QVariant::fromValue<QObject*>(this)); }

VtRouteMatch VtRouter::match(const QString& location) const {
    const VtLocation loc = VtLocation::parse(location);
    VtRouteMatch m;
    m.location = loc.toString();
    m.path = loc.path;
    m.query = loc.query;
    // Registered routes only; title-map entries without a route stay unmatched.
    const auto pattern = vtRouteOf(loc.path);
    if (pattern) {
        for (const auto& r : routes_) {
            if (r.pattern == *pattern) {
                m.pattern = pattern;
                m.params = vtRouteParams(*pattern, loc.path);
                break;
            }
        }
    }
    return m;
}

// Both sides are normalised before comparing, so a redirect to the same place spelled differently,
// such as "/a?" for "/a", ends the chain.
QString VtRouter::resolve(const QString& location) const {
    QString loc = normalise(location);
    for (int i = 0; i < kMaxRedirects && redirect_; ++i) {
        const auto next = redirect_(loc);
        if (!next) return loc;
        const QString n = normalise(*next);
        if (n == loc) return loc;
        loc = n;
    }
    // Asks once more after the last allowed step, so a chain that needs exactly eight and then
    // gives none isn't reported.
    if (redirect_ && redirect_(loc)) qCWarning(lcRouter) << "redirects did not settle; staying at the last one";
    return loc;
}

const VtRouteDef* VtRouter::routeFor(const VtRouteMatch& m) const {
    if (!m.pattern) return nullptr;
    for (const auto& r : routes_)
        if (r.pattern == *m.pattern) return &r;
    return nullptr;
}

// A location without a route uses notFound_. With an empty builder the entry has a null page,
// which pages() skips.
VtRouter::Entry VtRouter::make(const QString& location) const {
    Entry e;
    e.match = match(location);
    const VtRouteDef* route = routeFor(e.match);
    const VtPageBuilder& build = route ? route->build : notFound_;
    if (build) e.page = build(e.match);
    return e;
}

// deleteLater() matters because the page's own click handler may have started the navigation. The
// page pointer is null if the page was destroyed elsewhere.
void VtRouter::drop(Entry& e, const QVariant& result) {
    e.result.complete(result);
    if (e.page) {
        e.page->hide();
        e.page->deleteLater();
    }
}

QList<QWidget*> VtRouter::pages() const {
    QList<QWidget*> out;
    for (const auto& e : stack_)
        if (e.page) out << e.page;
    return out;
}

void VtRouter::go(const QString& location) {
    emit aboutToChange();
    Entry next = make(resolve(location));
    // The new entry is in place before the old ones are dropped, so whatever their results wake
    // finds the new stack.
    std::vector<Entry> old;
    old.swap(stack_);
    stack_.push_back(std::move(next));
    for (auto& e : old) drop(e);
    emit changed();
}

QCoro::Task<QVariant> VtRouter::push(QString location) {
    emit aboutToChange();
    stack_.push_back(make(resolve(location)));
    // Taken out of the entry before waiting, since later navigation can move or remove that entry.
    VtPending<QVariant> result = stack_.back().result;
    emit changed();
    co_return co_await result.wait();
}

void VtRouter::replace(const QString& location) {
    const VtRouteMatch target = match(resolve(location));
    Entry& top = stack_.back();
    const VtRouteDef* route = routeFor(target);
    // Keeping the page takes an updater, a live page, the same pattern and the updater's consent;
    // if it returns false the page is rebuilt below.
    if (route && route->update && top.page && top.match.pattern == target.pattern && route->update(top.page, target)) {
        top.match = target;
        emit changed();
        return;
    }
    emit aboutToChange();
    Entry next = make(resolve(location));
    Entry old = std::move(stack_.back());
    stack_.back() = std::move(next);
    drop(old);
    emit changed();
}

// The bottom page stays. The entry leaves the stack before its result is delivered, so the page
// beneath is already current by then.
void VtRouter::pop(const QVariant& result) {
    if (!canPop()) return;
    emit aboutToChange();
    Entry old = std::move(stack_.back());
    stack_.pop_back();
    drop(old, result);
    emit changed();
}

// Checks only the top location. If the redirect leaves it alone the stack is untouched; otherwise
// go() replaces every page, not just the top one.
void VtRouter::refresh() {
    const QString here = location();
    const QString target = resolve(here);
    if (target != here) go(target);
}

bool VtRouter::isTopRoute(const QWidget* page) const {
    // The null check matters: without it a null argument would equal a top entry that has no page.
    if (!page || page != currentPage()) return false;
    const VtModalStack* modals = VtModalStack::find(page);
    return !modals || !modals->top();
}

}  // namespace vt
