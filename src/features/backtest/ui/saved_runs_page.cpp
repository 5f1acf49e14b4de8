/*
 * Lists the saved back-test reports, deletes one after a confirmation, and shows a single one in
 * full. Each page takes its state scope from the constructor or looks it up when it is shown, then
 * watches a provider there and redraws in refresh() when told of a change. Buttons on the list
 * call the controller, and the result comes back through that watch. A delete runs from the row
 * through confirm() to the repository, and reaches the controller only when the repository call
 * succeeds. The pages can go away while a coroutine waits, so it checks a QPointer before it
 * touches the page again.
 */
#include "features/backtest/ui/saved_runs_page.h"

#include "app/app_bar.h"
#include "app/app_scope.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "core/net/failure_policy.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/backtest/data/backtest_runs_repository.h"
#include "features/backtest/model/run_manifest.h"
#include "features/backtest/state/saved_runs_state.h"
#include "features/backtest/ui/backtest_result.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle muted(double size = 13) { return VtTextStyle(size, 400, VtColor::textMuted); }

// Needs a non-null pointer, since rethrowing an empty one is undefined. Only an ApiException has
// its own message shown; other errors become one general sentence, so that internal wording does
// not reach the screen.
QString messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("出错了，请稍后重试");
    }
}

// Falls back from the entry's name to its pattern, and to a fixed phrase when the run has neither.
QString titleOf(const SavedBacktestRunSummary& s) {
    if (s.entryName) return *s.entryName;
    if (s.entryPattern) return *s.entryPattern;
    return QStringLiteral("未记名的形态");
}

// Joins what is known with dots and leaves out what is missing. A trade count of 0 has its own
// wording, while an absent count adds nothing, so "no trades" and "not recorded" stay apart.
QString metaOf(const SavedBacktestRunSummary& s) {
    QStringList parts;
    parts << savedAtLabel(s.savedAtUtc);
    if (s.market) parts << *s.market;
    if (s.tradeCount) parts << (*s.tradeCount == 0 ? QStringLiteral("零成交") : QStringLiteral("成交 %1 笔").arg(*s.tradeCount));
    const QString range = requestedRangeLabel(s.requestedStart, s.requestedEnd);
    // Matches the text that the range helper returns for an unknown range. If that wording changes
    // there, it has to change here too, or the unknown range would appear in the line.
    if (range != QLatin1String("未知")) parts << range;
    return parts.join(QStringLiteral(" · "));
}

// Wraps a column in a page frame and a scroll area. The scroll area owns the frame, but is itself
// returned without a parent, so the caller has to place it.
QScrollArea* scrolling(QWidget* column, const QString& key) {
    auto* frame = new VtPageFrame(column, 1040, Qt::AlignTop | Qt::AlignLeft);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    // The frame follows the width of the viewport, so text wraps to it, which matters because
    // there is no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(frame);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns the background fill of its widget on.
    frame->setAutoFillBackground(false);
    return scroll;
}

class SurfaceBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        vtPaintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
    }
};

// One saved report: the whole card opens it; its delete button starts the delete.
class RunRow final : public VtStatefulButton {
public:
    RunRow(const SavedBacktestRunSummary& s, std::function<void()> onDelete, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("saved-run-") + s.id);
        // The button draws its text through child widgets and has none of its own, so a screen
        // reader needs this name.
        setAccessibleName(titleOf(s));
        // A button's own policy would hold the row to the width of its one-line text.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(4);
        auto* title = new VtText(titleOf(s), VtTextStyle(15, 600), this);
        title->setWordWrap(false);
        title->setMaxLines(1);
        // With its width hint ignored, a long one-line title takes the room there is instead of
        // widening the row.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Clicks on the title and the meta line fall through to the card and open it. The delete
        // button keeps its mouse events, so pressing it does not open the report as well.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(title);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* meta = new VtText(metaOf(s), muted(12).withTabular(), this);
        meta->setMaxLines(2);
        meta->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(meta, 1);
        auto* del = new VtButton(QStringLiteral("删除"), VtButtonKind::outlined, this);
        del->setObjectName(QStringLiteral("saved-run-delete-") + s.id);
        del->setStyleFn([](const QWidget* w) { return vtChipButton(w).merge(vtTapTarget(w)); });
        // The callback is called without a check, so a row has to be given one that is not empty.
        connect(del, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
        row->addWidget(del, 0, Qt::AlignVCenter);
        col->addLayout(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        vtPaintDecoration(p, r, VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
        paintOverlay(p, r, vtOf(this).brSm(), [](const VtStates& st) -> std::optional<QColor> {
            // Pressed is tested first because a pressed row is usually hovered too, and the weaker
            // tint would win otherwise.
            if (st.pressed) return QColor(127, 127, 127, 40);
            if (st.hovered || st.focused) return QColor(127, 127, 127, 20);
            return std::nullopt;
        });
    }
};

// Gives true only for the confirming button. An invalid answer counts as no, so a dialog that ends
// without a choice deletes nothing. Nothing after the wait uses the context widget, which may be
// gone by then.
QCoro::Task<bool> confirm(QWidget* context) {
    auto* body = new VtText(QStringLiteral("删的是「我存下来的这一份」—— 报告里那些数字是当时那一次的产物，不会因为删了它而改变。\n这一下不可撤销。"),
                            VtTextStyle(14, 400, VtColor::textMuted));
    auto* cancel = new VtButton(QStringLiteral("再想想"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("saved-run-delete-cancel"));
    auto* ok = new VtButton(QStringLiteral("删掉"), VtButtonKind::filled);
    ok->setObjectName(QStringLiteral("saved-run-delete-ok"));
    auto* frame = new DialogFrame(QStringLiteral("删掉这份报告？"), body, {cancel, ok});
    frame->setObjectName(QStringLiteral("saved-run-delete-confirm"));
    // With the frame as context, both connections end together with the dialog.
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, false); });
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    const QVariant answer = co_await showVtDialog(context, frame);
    co_return answer.isValid() && answer.toBool();
}

// A title, a line under it and one button that leads to `target`, centred: the empty
// list and the missing report read alike.
QWidget* centredNotice(const QString& key, const QString& title, const QString& note, const QString& action,
                       const QString& actionKey, const QString& target, QWidget* owner) {
    // Made without a parent: the view or layout that shows it takes it over.
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 48, 16, 32);
    col->setSpacing(8);
    auto* head = text(title, VtTextStyle(16, 600), box);
    head->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(head);
    auto* line = text(note, muted(), box);
    line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    col->addWidget(line);
    col->addSpacing(8);
    auto* go = new VtButton(action, VtButtonKind::filled, box);
    go->setObjectName(actionKey);
    go->setStyleFn([](const QWidget* w) { return vtFocusButton(w).merge(vtTapTarget(w)); });
    // The router is looked up through the owner at the time of the click, and the connection ends
    // if the owner is destroyed first.
    QObject::connect(go, &QAbstractButton::clicked, owner, [owner, target] {
        if (VtRouter* r = VtRouter::of(owner)) r->go(target);
    });
    col->addWidget(go, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return box;
}

}  // namespace

SavedRunsPage::SavedRunsPage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("回测报告"), std::nullopt, this);
    col->addWidget(bar_);
    VtAsyncView::Options o;
    o.what = QStringLiteral("已保存的回测报告");
    o.scrollable = true;
    o.onRetry = [this] {
        // The view exists before a scope is attached, so a retry has to allow for none.
        if (scope_) scope_->notifier(savedRunsControllerProvider).refresh();
    };
    async_ = new VtAsyncView(o, this);
    async_->setObjectName(QStringLiteral("saved-runs-page"));
    col->addWidget(async_, 1);
    if (scope) attach(*scope);
}

void SavedRunsPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A page can be shown many times, but attaches once; a scope given to the constructor also
    // stops the lookup here.
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
    // The arrow only when there is a page to go back to.
    VtRouter* router = VtRouter::of(this);
    if (router && router->canPop()) {
        auto* back = new VtIconButton(icons::arrowBack, QStringLiteral("返回"));
        back->setObjectName(QStringLiteral("saved-runs-back"));
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (VtRouter* r = VtRouter::of(this)) r->pop();
        });
        bar_->setLeading(back);
    }
}

// The scope is stored first because refresh() reads through it. The direct call to refresh() draws
// the state as it is now, without waiting for a change.
void SavedRunsPage::attach(state::Scope& scope) {
    scope_ = &scope;
    list_ = scope.watch(savedRunsControllerProvider, [this] { refresh(); });
    refresh();
}

// Picks one view from the state, in order: loading, error, empty, list. An earlier case hides the
// later ones, so items are not drawn while the state is loading or holds an error. The list is
// made anew each time, so its widgets keep nothing between calls.
void SavedRunsPage::refresh() {
    const SavedRunsState s = scope_->read(savedRunsControllerProvider);
    if (s.loading) {
        async_->showLoading();
        return;
    }
    if (s.error) {
        async_->showError(s.error, false);
        return;
    }
    if (s.items.empty()) {
        QWidget* empty = centredNotice(QStringLiteral("saved-runs-empty"), QStringLiteral("还没有保存过报告"),
                                       QStringLiteral("回测跑完之后，报告顶上有一颗「保存这份报告」—— 存下来的都在这里。"),
                                       QStringLiteral("去跑一次回测"), QStringLiteral("saved-runs-empty-go"),
                                       QStringLiteral("/backtest"), this);
        async_->showData(empty);
        return;
    }
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 8, 0, 32);
    col->setSpacing(8);
    auto* reload = new VtButton(QStringLiteral("刷新"), VtButtonKind::text, column);
    reload->setObjectName(QStringLiteral("saved-runs-refresh"));
    reload->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
    connect(reload, &QAbstractButton::clicked, this, [this] { scope_->notifier(savedRunsControllerProvider).refresh(); });
    col->addWidget(reload, 0, Qt::AlignLeft);
    for (const SavedBacktestRunSummary& summary : s.items) {
        QPointer<SavedRunsPage> self(this);
        // The callback takes the summary by value, since the state it comes from is a local copy
        // that is gone before any click.
        auto* row = new RunRow(summary, [self, summary] {
            // The returned task is dropped on purpose: a QCoro task starts at once and runs on
            // without its handle.
            if (self) self->confirmDelete(summary);
        }, column);
        const QString id = summary.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (VtRouter* r = VtRouter::of(this)) r->push(VtRoute::savedRun(id));
        });
        col->addWidget(row);
    }
    // A failure to fetch a further page leaves the loaded rows in place and is reported below
    // them.
    if (s.moreError) {
        auto* e = text(messageOf(s.moreError), VtTextStyle(13, 400, VtColor::down), column, QStringLiteral("saved-runs-more-error"));
        e->setMaxLines(3);
        col->addWidget(e);
    }
    // The button shows in more cases than it works in. While a page is on its way it stays visible
    // but disabled, with other wording; after a failed page it is enabled again if there is more
    // to fetch, and so serves as the retry.
    const bool canMore = s.hasMore && !s.loadingMore && !s.loading;
    if (canMore || s.loadingMore || s.moreError) {
        auto* more = new VtButton(s.loadingMore ? QStringLiteral("取下一页…") : QStringLiteral("加载更多"), VtButtonKind::text, column);
        more->setObjectName(QStringLiteral("saved-runs-more"));
        more->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
        more->setEnabled(canMore);
        connect(more, &QAbstractButton::clicked, this, [this] { scope_->notifier(savedRunsControllerProvider).loadMore(); });
        col->addWidget(more, 0, Qt::AlignLeft);
    }
    col->addStretch(1);
    async_->showData(scrolling(column, QStringLiteral("saved-runs-scroll")));
}

// The summary is a value because a coroutine keeps its own copy of it across the waits; a
// reference could dangle by the time the dialog is answered.
QCoro::Task<> SavedRunsPage::confirmDelete(SavedBacktestRunSummary summary) {
    QPointer<SavedRunsPage> self(this);
    const bool yes = co_await confirm(this);
    // The page may have been destroyed while the dialog was open, so self has to be tested before
    // scope_, which is a member.
    if (!self || !yes || !scope_) co_return;
    state::Scope* scope = scope_;
    const auto repo = scope->read(backtestRunsRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repo->remove(summary.id);
    } catch (...) {
        // The error is kept instead of being reported in the handler, so that one check of self
        // below covers success and failure alike.
        failure = std::current_exception();
    }
    // The request may outlast the page, and both the notices and the list update below belong to a
    // living page.
    if (!self) co_return;
    if (failure) {
        showVtNotice(this, messageOf(failure));
        co_return;
    }
    SavedRunsController& list = scope->notifier(savedRunsControllerProvider);
    // Reached only when the repository call did not throw, so a failed delete leaves the list as
    // it was.
    list.forget(summary.id);
    list.refresh();
    showVtNotice(this, QStringLiteral("删掉了"));
}

SavedRunDetailBody::SavedRunDetailBody(const SavedBacktestRunDetail& detail, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 32);
    col->setSpacing(12);
    auto* header = new SurfaceBox(this);
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(12, 12, 12, 12);
    hl->setSpacing(4);
    hl->addWidget(text(titleOf(detail.summary), VtTextStyle(15, 600), header, QStringLiteral("saved-run-title")));
    hl->addWidget(text(QStringLiteral("保存于 ") + savedAtLabel(detail.summary.savedAtUtc), muted().withTabular(), header,
                       QStringLiteral("saved-run-saved-at")));
    hl->addWidget(text(QStringLiteral("下面是保存当时的那份报告，行情与样本没有冻结：今天重跑一遍，数字可能与它不完全一样。"), muted(), header,
                       QStringLiteral("saved-run-frozen-note")));
    col->addWidget(header);
    // The report is decoded and built before addWidget() runs, so an unreadable one adds nothing
    // to the column. The header above and the way back below are shown in either case.
    try {
        col->addWidget(new BacktestResult(detail.toReport(), this));
    } catch (const FormatError&) {
        // Stored in a shape this version cannot read: say so instead of showing half of it.
        col->addWidget(text(QStringLiteral("这份报告存的内容这一版读不了，没法显示。"), muted(), this, QStringLiteral("saved-run-unreadable")));
    }
    col->addSpacing(4);
    auto* back = new VtButton(QStringLiteral("← 回测报告"), VtButtonKind::text, this);
    back->setObjectName(QStringLiteral("saved-run-back"));
    back->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (VtRouter* r = VtRouter::of(this)) r->go(QStringLiteral("/backtest/runs"));
    });
    col->addWidget(back, 0, Qt::AlignLeft);
    col->addStretch(1);
}

SavedRunDetailPage::SavedRunDetailPage(QString id, state::Scope* scope, QWidget* parent) : QWidget(parent), id_(std::move(id)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new VtAppBar(QStringLiteral("已保存的报告"), std::nullopt, this);
    col->addWidget(bar_);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("saved-run-detail-page"));
    // refresh() puts its content into this layout, so it has to exist before attach() runs at the
    // end of the constructor.
    auto* host = new QVBoxLayout(body_);
    host->setContentsMargins(0, 0, 0, 0);
    col->addWidget(body_, 1);
    if (scope) attach(*scope);
}

void SavedRunDetailPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
    VtRouter* router = VtRouter::of(this);
    if (router && router->canPop()) {
        auto* back = new VtIconButton(icons::arrowBack, QStringLiteral("返回"));
        back->setObjectName(QStringLiteral("saved-run-detail-back"));
        // To the list, whichever page opened this one.
        connect(back, &QAbstractButton::clicked, this, [this] {
            if (VtRouter* r = VtRouter::of(this)) r->go(QStringLiteral("/backtest/runs"));
        });
        bar_->setLeading(back);
    }
}

// Watches the provider for this page's id only, then draws the present state at once.
void SavedRunDetailPage::attach(state::Scope& scope) {
    scope_ = &scope;
    detail_ = scope.watch(savedRunDetailProvider(id_), [this] { refresh(); });
    refresh();
}

void SavedRunDetailPage::refresh() {
    const auto v = scope_->read(savedRunDetailProvider(id_));
    // 0 is the spinner, 1 the report, 2 a report that is not there and 3 any other failure. A
    // value is looked at before an error, so a report that is at hand is shown even if an error is
    // set too.
    int kind = 0;
    bool missing = false;
    if (v.value) {
        kind = 1;
    } else if (v.error) {
        try {
            std::rethrow_exception(v.error);
        } catch (const ApiException& e) {
            // Only a 404 counts as missing. Another status, or another type of exception, leaves
            // the flag false and becomes kind 3, which offers a retry.
            missing = e.status() == 404;
        } catch (...) {
        }
        kind = missing ? 2 : 3;
    }
    // A repeated notice of the same kind keeps the present widgets, and with them the scroll
    // position of a report. A failure is drawn again each time, because its error and its loading
    // flag may have changed: a retry under way is still kind 3.
    if (kind == shown_ && kind != 3) return;
    shown_ = kind;
    QWidget* next = nullptr;
    if (kind == 1) {
        auto* scroll = scrolling(new SavedRunDetailBody(*v.value), QStringLiteral("saved-run-detail-scroll"));
        next = scroll;
    } else if (kind == 2) {
        next = centredNotice(QStringLiteral("saved-run-missing"), QStringLiteral("这条记录不在（可能已被删掉，或者它不是你的）"),
                             QStringLiteral("它可能被删掉了，也可能它属于另一个账号 —— 这两种情况服务端不区分。"),
                             QStringLiteral("回测报告"), QStringLiteral("saved-run-missing-back"),
                             QStringLiteral("/backtest/runs"), this);
    } else if (kind == 3) {
        VtAsyncView::Options o;
        o.what = QStringLiteral("这份报告");
        o.note = QStringLiteral("刷新这一页不会改动任何东西。");
        o.scrollable = true;
        const QString id = id_;
        // Invalidating the provider makes it load again; the outcome returns through the watch set
        // up in attach().
        o.onRetry = [this, id] { scope_->invalidate(savedRunDetailProvider(id)); };
        auto* view = new VtAsyncView(o);
        view->showError(v.error, v.loading);
        next = view;
    } else {
        auto* wrap = new QWidget;
        auto* l = new QVBoxLayout(wrap);
        l->addWidget(new VtSpinner(24, wrap), 0, Qt::AlignCenter);
        next = wrap;
    }
    // The cast relies on the constructor having given body_ a QVBoxLayout.
    auto* host = static_cast<QVBoxLayout*>(body_->layout());
    if (current_) {
        host->removeWidget(current_);
        // Deletion waits for the event loop, because this call may come from a button inside the
        // old content, such as retry. Taking it out of the layout first keeps the two from sharing
        // the space meanwhile.
        current_->deleteLater();
    }
    current_ = next;
    // Adding it to the layout also gives the new widget its parent, as each branch above made it
    // without one.
    host->addWidget(current_, 1);
}

}  // namespace vt
