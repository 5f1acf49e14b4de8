#pragma once
// Our small router: a stack of pages built from locations, a redirect that runs on
// every navigation and on refresh, pushes that can be awaited until popped.

#include "app/router/location.h"
#include "design/pending.h"
#include "state/listenable.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vt {

struct VtRouteMatch {
    QString location;                 // path and query, normalised
    QString path;
    VtQuery query;
    std::optional<QString> pattern;   // none: no route matches
    QHash<QString, QString> params;   // decoded path parameters
};

using VtPageBuilder = std::function<QWidget*(const VtRouteMatch&)>;

// Takes a new match into the page in place; false when the page cannot.
using VtPageUpdater = std::function<bool(QWidget* page, const VtRouteMatch&)>;

struct VtRouteDef {
    QString pattern;
    VtPageBuilder build;
    // When set, replacing the location with another one of the same route keeps the
    // page and hands it the new match, so a page that rewrites its own location
    // keeps its state.
    VtPageUpdater update = {};
};

class VtRouter : public QObject {
    Q_OBJECT
public:
    using Redirect = std::function<std::optional<QString>(const QString& location)>;

    VtRouter(std::vector<VtRouteDef> routes, VtPageBuilder notFound, Redirect redirect,
             const QString& initial = QStringLiteral("/"), QObject* parent = nullptr);
    ~VtRouter() override;

    // The router serving the window `w` is in (see attachTo).
    static VtRouter* of(const QWidget* w);
    void attachTo(QWidget* window);

    VtRouteMatch match(const QString& location) const;

    const VtRouteMatch& current() const { return stack_.back().match; }
    QString location() const { return current().location; }
    QWidget* currentPage() const { return stack_.back().page; }
    int depth() const { return static_cast<int>(stack_.size()); }
    QList<QWidget*> pages() const;
    bool canPop() const { return stack_.size() > 1; }

    // The stack becomes this one page.
    void go(const QString& location);
    // Adds a page; resolves with the value it is popped with (invalid when it is
    // removed any other way).
    QCoro::Task<QVariant> push(QString location);
    // Swaps the top page without adding history (or updates it in place, see VtRouteDef).
    void replace(const QString& location);
    void pop(const QVariant& result = {});
    // Runs the redirect again on the current location (the account state changed).
    void refresh();
    // Every change of `signal` runs refresh(), until another signal or none is set.
    void setRefreshListenable(Listenable* signal);

    // The page is the top of the stack and no sheet or dialog covers it.
    bool isTopRoute(const QWidget* page) const;

signals:
    // Before the stack changes (the old page is still shown), then after.
    void aboutToChange();
    void changed();

private:
    struct Entry {
        VtRouteMatch match;
        QPointer<QWidget> page;
        VtPending<QVariant> result;
    };
    QString resolve(const QString& location) const;
    Entry make(const QString& location) const;
    const VtRouteDef* routeFor(const VtRouteMatch& m) const;
    void drop(Entry& e, const QVariant& result = {});

    std::vector<VtRouteDef> routes_;
    VtPageBuilder notFound_;
    Redirect redirect_;
    std::vector<Entry> stack_;
    ListenerHandle refreshListener_;
};

}  // namespace vt
