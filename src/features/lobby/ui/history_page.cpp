/*
 * Shows the player's past games with filters, paging and a managing mode for archive and delete.
 * attach() builds the fixed frame and a HistoryFeedController, whose change callback is refresh();
 * that picks skeleton, failure, empty text or list for the body. When the list only grew,
 * appendRows() extends it; otherwise rebuildList() draws it anew, and rowFor() makes single rows
 * on demand. Clicks go to the controller, not to the widgets, and those that lead to a redraw are
 * put off until the click is over, because a redraw deletes the widget that was clicked.
 */
#include "features/lobby/ui/history_page.h"

#include "app/app_scope.h"
#include "app/back_button.h"
#include "app/router/router.h"
#include "core/net/failure_policy.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/option_chip.h"
#include "design/pull_refresh.h"
#include "design/lazy_rows.h"
#include "design/sheet.h"
#include "design/skeleton.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/lobby/state/history_feed.h"
#include "features/lobby/state/lobby_locations.h"
#include "features/lobby/ui/record_tile.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr int kRowGap = 8;

// Becomes the host's layout and is owned by it, so the host must not have a layout yet.
QVBoxLayout* bareColumn(QWidget* host, int spacing = 0) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// `error` must hold an exception, since rethrowing a null pointer is undefined. An ApiException
// gives its own message, and whatever else was thrown gets the general one.
QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("出错了，请稍后重试");
}

// A text button with an icon of its own in front (so the icon can carry its own key).
class IconTextButton final : public VtStatefulButton {
public:
    IconTextButton(char32_t glyph, const QString& text, const QString& iconKey, QWidget* parent) : VtStatefulButton(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 6, 10, 6);
        row->setSpacing(4);
        icon_ = new VtIcon(glyph, 18, VtColor::textMuted, this);
        icon_->setObjectName(iconKey);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        label_ = new VtText(text, VtTextStyle(14, 500, VtColor::textMuted), this);
        // Kept on one line because the button has a fixed size taken from its layout.
        label_->setWordWrap(false);
        row->addWidget(label_, 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(text);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QString label() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Icon and label are child widgets that paint themselves, so only the hover and press tint
        // is left to draw here.
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }

private:
    VtIcon* icon_;
    VtText* label_;
};

// The menu's face: the chosen mode in 12 px muted text.
class ModeMenuButton final : public VtStatefulButton {
public:
    // The face is set once. A change of mode reloads the list, and the redraw that follows makes a
    // new button with the new face.
    ModeMenuButton(const QString& face, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("history-mode"));
        setToolTip(QStringLiteral("按品类筛选"));
        setAccessibleName(QStringLiteral("按品类筛选"));
        auto* row = new QHBoxLayout(this);
        // On a narrow screen, margins of 14 around the 16 px icon give a touch height of at least
        // 44; otherwise margins of 4 give at least 24.
        const int v = VtLayout::of(parent).narrow ? 14 : 4;
        row->setContentsMargins(8, v, 4, v);
        row->setSpacing(2);
        auto* text = new VtText(face, VtTextStyle(12, 400, VtColor::textMuted), this);
        text->setObjectName(QStringLiteral("history-mode-face"));
        text->setWordWrap(false);
        row->addWidget(text, 0, Qt::AlignVCenter);
        row->addWidget(new VtIcon(icons::expandMore, 16, VtColor::textMuted, this), 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }
};

// Placeholder for the list while the first page loads. It is filled at the first resize, because
// the number and height of its blocks depend on the width.
class HistorySkeleton final : public VtSkeletonScope {
public:
    explicit HistorySkeleton(QWidget* parent = nullptr) : VtSkeletonScope(nullptr, parent) {
        setObjectName(QStringLiteral("history-skeleton"));
        layout()->setContentsMargins(0, 8, 0, 0);
        static_cast<QVBoxLayout*>(layout())->setSpacing(16);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        VtSkeletonScope::resizeEvent(e);
        // Wide from 736 px of its own width on, as 736 + 24 = 760.
        const bool wide = width() + 24 >= 760;
        // Rebuilds only when the width crosses that limit, so dragging a window edge does not
        // recreate the blocks at each step.
        if (built_ && wide == wide_) return;
        built_ = true;
        wide_ = wide;
        vtClearLayout(layout());
        auto* card = new VtSkeletonCard({0.3}, wide ? 48 : 58, this);
        card->setObjectName(QStringLiteral("sk-hist-filters"));
        layout()->addWidget(card);
        // Six blocks of 47 px when wide, four of 78 px when narrow.
        for (int i = 0; i < (wide ? 6 : 4); ++i) {
            auto* block = new VtSkeletonBlock(wide ? 47 : 78, 4, this);
            if (i == 0) block->setObjectName(QStringLiteral("sk-hist-row"));
            layout()->addWidget(block);
        }
        static_cast<QVBoxLayout*>(layout())->addStretch(1);
    }

private:
    bool built_ = false;
    bool wide_ = false;
};

// The texts of one question. `kind` is not shown; it goes into the object names of the dialog and
// its buttons.
struct Confirm {
    QString kind;
    QString title;
    QString body;
    QString ok;
};

// Takes the texts by value, as a coroutine's reference parameter could dangle during the wait. The
// answer is true only after the confirming button; a dialog closed without a value counts as no.
QCoro::Task<bool> confirmDialog(QWidget* context, Confirm c) {
    auto* body = new VtText(c.body, VtTextStyle(14, 400, VtColor::textMuted));
    auto* cancel = new VtButton(QStringLiteral("再想想"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("record-confirm-%1-cancel").arg(c.kind));
    cancel->setStyleFn([](const QWidget* w) { return vtTertiaryButton(w).merge(vtTapTarget(w)); });
    auto* ok = new VtButton(c.ok, VtButtonKind::filled);
    ok->setObjectName(QStringLiteral("record-confirm-%1-ok").arg(c.kind));
    ok->setStyleFn([](const QWidget* w) { return vtTapTarget(w); });
    auto* frame = new DialogFrame(c.title, body, {cancel, ok});
    frame->setObjectName(QStringLiteral("record-confirm-") + c.kind);
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, false); });
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    const QVariant r = co_await showVtDialog(context, frame);
    co_return r.isValid() && r.toBool();
}

// Runs one server action after the player agreed: "改好了" and a fresh first page on
// success, the failure's own message otherwise.
QCoro::Task<> act(QPointer<HistoryPage> page, Confirm confirm, std::function<QCoro::Task<>(HistoryFeedController*)> call) {
    // The page is checked again after the dialog, because it may have been destroyed while the
    // question was open.
    if (!page || !co_await confirmDialog(page, confirm) || !page) co_return;
    // The notice goes to the window, held by its own pointer and fetched now, while the page is
    // known to exist.
    const QPointer<QWidget> host = page->window();
    try {
        co_await call(page->controller());
    } catch (...) {
        const QString message = messageOf(std::current_exception());
        // A failure is told only while the page still exists, and the list stays as drawn, since
        // no load follows.
        if (page && host) showVtNotice(host, message);
        co_return;
    }
    if (!page) co_return;
    if (host) showVtNotice(host, QStringLiteral("改好了"));
    // The controller has noted the action's revision as its own and skips it, so this load is what
    // brings the changed list to the screen.
    co_await page->controller()->loadFirst();
}

}  // namespace

// Without a scope the page stays unbuilt until it is first shown and can look one up.
HistoryPage::HistoryPage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("history-page"));
    if (scope) attach(*scope);
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A page that has a scope is not attached again, since attach() would build the whole page a
    // second time.
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
    if (back_) {
        // Asked at each show, because whether there is a page to go back to can differ from one
        // show to the next.
        auto* router = VtRouter::of(this);
        back_->setVisible(router && router->canPop());
    }
    if (scope_ && !firstShown_) {
        // Set before the load is queued, so that showing the page again keeps the list instead of
        // loading it once more.
        firstShown_ = true;
        // The first page after the first frame.
        QMetaObject::invokeMethod(this, [this] { controller_->loadFirst(); }, Qt::QueuedConnection);
    }
}

// Builds the parts that stay for the page's whole life: top bar, scroll area and the empty body
// column. Must run only once.
void HistoryPage::attach(state::Scope& scope) {
    scope_ = &scope;
    auto* page = bareColumn(this);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("history-top-bar"));
    bar->setMinimumHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 12, 4);
    barRow->setSpacing(4);
    auto* back = new VtBackButton(QStringLiteral("/"), 20.0, bar);
    // Hidden until showEvent() has asked the router.
    back->hide();
    back_ = back;
    barRow->addWidget(back, 0, Qt::AlignVCenter);
    barRow->addSpacing(4);
    auto* title = new VtText(QStringLiteral("训练记录"), VtTextStyle(21, 600), bar);
    title->setObjectName(QStringLiteral("page-title"));
    title->setWordWrap(false);
    title->setMaxLines(1);
    // With its own width ignored, a long title gives way instead of pushing the manage button out
    // of the bar.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(title, 1, Qt::AlignVCenter);
    manage_ = new VtIconButton(icons::editNote, QStringLiteral("管理记录"), bar);
    manage_->setObjectName(QStringLiteral("history-manage"));
    manage_->setIconSize(20);
    manage_->setCheckable(true);
    // Listens to clicked and not toggled: refresh() calls setChecked(), which emits toggled and
    // would switch managing back again.
    connect(manage_, &QAbstractButton::clicked, this, [this] { controller_->toggleManaging(); });
    barRow->addWidget(manage_, 0, Qt::AlignVCenter);
    page->addWidget(bar);

    auto* content = new QWidget;
    body_ = bareColumn(content);
    auto* frame = new VtPageFrame(content, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
    // The task is returned to the pull gesture, so it can tell when the reload has ended.
    scroll_ = new VtPullRefresh([this] { return controller_->loadFirst(); }, this);
    scroll_->setObjectName(QStringLiteral("history-content"));
    scroll_->setWidget(frame);
    page->addWidget(scroll_, 1);

    // Comes after the widgets because its callback, refresh(), writes to manage_ and body_.
    controller_ = std::make_unique<HistoryFeedController>(scope, [this] { refresh(); });
    // Draws the state the list has before anything was loaded.
    refresh();
}

// Gives the tiles of the rows made so far, which can be fewer than the rows counted; empty while
// no list is drawn.
std::vector<RecordTile*> HistoryPage::tiles() const {
    std::vector<RecordTile*> out;
    if (!rows_) return out;
    for (QWidget* w : rows_->madeRows()) {
        auto* tile = qobject_cast<RecordTile*>(w);
        // In managing mode a row is a box that holds the tile above its buttons, so the tile is
        // looked up inside it.
        if (!tile) tile = w->findChild<RecordTile*>();
        if (tile) out.push_back(tile);
    }
    return out;
}

// Decides the row form for the whole list from the width left inside a tile. Before the scroll
// area exists, the page's own width stands in for the list's.
bool HistoryPage::desktopRows() const {
    // The tile's content width: the list's width less the tile's border and padding.
    const int listWidth = scroll_ ? scroll_->viewport()->width() - 2 * static_cast<int>(VtLayout::of(this).gutter) : width();
    return listWidth - RecordTile::kInsets >= RecordTile::kDesktopWidth;
}

void HistoryPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Only a change of row form needs new rows. rebuildList() keeps openIds_, so opened games stay
    // open across it.
    if (shown_ == Body::list && desktopRows() != drawnDesktop_) rebuildList();
}

// Brings the page in line with the controller's list. It runs after each reported change and
// compares against what was drawn last, so it may be called when nothing visible has changed.
void HistoryPage::refresh() {
    const HistoryList& list = controller_->list();
    const bool managing = list.criteria().managing;
    // Set from the list and not left to the button's own toggling, so button and criteria cannot
    // drift apart.
    manage_->setChecked(managing);
    manage_->setGlyph(managing ? icons::check : icons::editNote);
    manage_->setToolTip(managing ? QStringLiteral("完成") : QStringLiteral("管理记录"));
    manage_->setColorRole(managing ? VtColor::accent : VtColor::text);

    // The order of the checks matters: loading wins over an error, and both win over empty, so a
    // list still waiting for its reply is not called empty.
    Body body = Body::list;
    if (list.loading())
        body = Body::skeleton;
    else if (list.error())
        body = Body::failure;
    else if (list.isEmptyHistory())
        body = Body::empty;

    if (body == Body::list && shown_ == Body::list) {
        // A further page appends; anything else draws the list again.
        const auto visible = list.visible();
        // Appending is right only if the drawn games are still the first ones, in the same order
        // and row form. With a, b, c drawn, a visible list of a, b, c, d, e adds from index 3,
        // while a, c, d draws the list again.
        bool prefix = visible.size() >= drawnIds_.size() && desktopRows() == drawnDesktop_;
        for (std::size_t i = 0; prefix && i < drawnIds_.size(); ++i) prefix = visible[i]->sessionId == drawnIds_[i];
        // Filter, mode and the two flags in one string. A filter f without a mode, managing on and
        // untouched games folded, gives "f||10".
        const QString key = list.criteria().filter + QLatin1Char('|') + list.criteria().mode.value_or(QString()) +
                            QLatin1Char('|') + QString::number(list.criteria().managing) + QString::number(list.showUntouched());
        if (prefix && key == drawnKey_) {
            // With no new games this adds no rows but still renews the footer, as when a further
            // page starts loading.
            appendRows(drawnIds_.size());
            return;
        }
        rebuildList();
        return;
    }
    shown_ = body;
    vtClearLayout(body_);
    // The widgets went with the cleared body, so the pointers must not outlive them; tiles()
    // relies on rows_ being null here.
    list_ = nullptr;
    rows_ = nullptr;
    footer_ = nullptr;
    drawnIds_.clear();
    drawnRows_.clear();
    // Forgotten here but not in rebuildList(): a reload through the skeleton starts with closed
    // rows, while a mere redraw keeps them open.
    openIds_.clear();
    switch (body) {
    case Body::skeleton: body_->addWidget(new HistorySkeleton); break;
    case Body::failure: {
        auto* card = new VtFailureCard(list.error(), QStringLiteral("训练记录"), std::nullopt, false,
                                       [this] { controller_->loadFirst(); });
        body_->addWidget(card);
        body_->addStretch(1);
        break;
    }
    case Body::empty: {
        auto* empty = new VtText(QStringLiteral("还没有训练记录，回大厅挑一个品类开始吧"), VtTextStyle(14, 400, VtColor::textMuted));
        empty->setObjectName(QStringLiteral("history-empty"));
        empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        body_->addSpacing(48);
        body_->addWidget(empty);
        body_->addStretch(1);
        break;
    }
    case Body::list:
    case Body::none: rebuildList(); break;
    }
}

// Draws filter bar, rows and footer from nothing and records what was drawn, so that refresh() can
// compare later. Scrolled content is replaced as a whole, so prefer appendRows() where it fits.
void HistoryPage::rebuildList() {
    const HistoryList& list = controller_->list();
    shown_ = Body::list;
    vtClearLayout(body_);
    // One moment for the whole drawing, so rows made later by scrolling use the same time as the
    // first ones.
    now_ = QDateTime::currentDateTime();
    drawnDesktop_ = desktopRows();
    // Must be put together exactly as in refresh(); if the two differ, each further page redraws
    // the list instead of appending.
    drawnKey_ = list.criteria().filter + QLatin1Char('|') + list.criteria().mode.value_or(QString()) + QLatin1Char('|') +
                QString::number(list.criteria().managing) + QString::number(list.showUntouched());
    drawnIds_.clear();
    drawnRows_.clear();

    list_ = new QWidget;
    auto* col = bareColumn(list_, 12);
    col->setContentsMargins(0, 8, 0, 24);

    // The filter bar.
    auto* filters = new QWidget(list_);
    filters->setObjectName(QStringLiteral("history-filters"));
    auto* fl = new VtFlowLayout(filters, 6, 6);
    for (const HistoryFilterChip& c : historyFilterChips()) {
        const QString key = QString::fromLatin1(c.key);
        auto* chip = new VtOptionChip(c.label, list.criteria().filter == key, [this, key] {
            // Every tap loads the first page again, the selected chip's too.
            vtLater(this, [this, key] { controller_->setFilter(key); });
        }, filters);
        chip->setObjectName(QStringLiteral("history-filter-") + key);
        fl->addWidget(chip);
    }
    auto* modeButton = new ModeMenuButton(list.modeMenuFace(), filters);
    // The menu is made anew for each click and deletes itself on closing.
    connect(modeButton, &QAbstractButton::clicked, this, [this, modeButton] {
        auto* menu = new QMenu(modeButton);
        menu->setObjectName(QStringLiteral("history-mode-menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:36px;padding:6px 16px;}"));
        QAction* all = menu->addAction(QStringLiteral("品类：全部"));
        all->setObjectName(QStringLiteral("history-mode-all"));
        // The choice reloads the list, which deletes this menu: never while it is still in its click.
        connect(all, &QAction::triggered, this, [this] { vtLater(this, [this] { controller_->setMode(std::nullopt); }); });
        // Read from the controller at the click, so the entries match the list at that moment.
        for (const auto& [mode, label] : controller_->list().modeLabels()) {
            // A menu reads "&" as a shortcut mark; the server's label is shown as written.
            QAction* a = menu->addAction(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")));
            a->setObjectName(QStringLiteral("history-mode-") + mode);
            connect(a, &QAction::triggered, this, [this, mode] { vtLater(this, [this, mode] { controller_->setMode(mode); }); });
        }
        // popup() returns at once, so the choice arrives through the actions' signals.
        menu->popup(modeButton->mapToGlobal(QPoint(0, modeButton->height())));
    });
    fl->addWidget(modeButton);
    col->addWidget(filters);

    if (const auto noMatch = list.noMatchText()) {
        auto* t = new VtText(*noMatch, VtTextStyle(14, 400, VtColor::textMuted), list_);
        t->setObjectName(QStringLiteral("history-no-match"));
        col->addWidget(t);
    }
    // Rows are asked for by index, which rowFor() resolves through drawnRows_; the count must
    // therefore not exceed that vector's size.
    rows_ = new VtLazyRows(kRowGap, [this](int i) { return rowFor(i); }, list_);
    rows_->setObjectName(QStringLiteral("history-rows"));
    col->addWidget(rows_);
    footer_ = new QWidget(list_);
    bareColumn(footer_, 8);
    col->addWidget(footer_);
    col->addStretch(1);
    body_->addWidget(list_);
    // Fills the empty drawing. rows_ and footer_ must be set by now, since appendRows() uses both.
    appendRows(0);
}

// Makes the widget for one drawn row: the bare tile, or in managing mode a box with the tile and
// its actions.
QWidget* HistoryPage::rowFor(int index) {
    const HistoryList& list = controller_->list();
    // Goes from the row to an index in the full list, because hidden games are skipped. With
    // drawnRows_ holding 0, 2, 3, row 1 shows rows()[2].
    const SessionRecord& record = list.rows()[drawnRows_[static_cast<std::size_t>(index)]];
    const bool parked = parked_.contains(record.sessionId);
    const bool managing = list.criteria().managing;
    // Stays empty for a game that has no location to open.
    std::function<void()> tap;
    if (const auto location = recordTapLocation(record)) {
        tap = [this, l = *location] {
            if (auto* r = VtRouter::of(this)) r->push(l);
        };
    }
    auto* tile = new RecordTile(record, std::move(tap), parked, now_, drawnDesktop_);
    // Restored before the callback is set, so it is not reported back as a change by the player.
    if (openIds_.contains(record.sessionId)) tile->setOpen(true);
    // Remembered by game id and not by row, as row numbers shift when the list is drawn again.
    tile->setOnOpenChanged([this, id = record.sessionId](bool open) {
        if (open)
            openIds_.insert(id);
        else
            openIds_.remove(id);
    });
    if (!managing) return tile;
    auto* box = new QWidget;
    auto* l = bareColumn(box, 6);
    l->addWidget(tile);
    auto* actions = new QWidget(box);
    actions->setObjectName(QStringLiteral("record-actions-") + record.sessionId);
    auto* al = new VtFlowLayout(actions, 8, 4);
    if (record.archived) {
        auto* note = new VtText(QStringLiteral("已收起"), vtNoteStyle(this), actions);
        note->setObjectName(QStringLiteral("record-archived-") + record.sessionId);
        note->setWordWrap(false);
        al->addWidget(note);
    }
    auto* archive = new VtButton(record.archived ? QStringLiteral("放回来") : QStringLiteral("收起"), VtButtonKind::outlined, actions);
    archive->setObjectName(QStringLiteral("record-archive-") + record.sessionId);
    archive->setStyleFn(vtChipButton);
    // Captures a copy of the record: the reference into the list may no longer hold when the
    // button is clicked.
    connect(archive, &QAbstractButton::clicked, this, [this, record] { setArchived(record, !record.archived); });
    al->addWidget(archive);
    auto* del = new VtButton(QStringLiteral("删除"), VtButtonKind::outlined, actions);
    del->setObjectName(QStringLiteral("record-delete-") + record.sessionId);
    del->setStyleFn(vtChipButton);
    connect(del, &QAbstractButton::clicked, this, [this, record] { remove(record); });
    al->addWidget(del);
    l->addWidget(actions);
    return box;
}

// Extends the drawing with the visible games from index `from` on. drawnIds_ and drawnRows_ grow
// in step, and entries before `from` are left untouched.
void HistoryPage::appendRows(std::size_t from) {
    const HistoryList& list = controller_->list();
    const auto visible = list.visible();
    parked_ = list.parkedIds();
    for (std::size_t i = from; i < visible.size(); ++i) {
        drawnIds_.push_back(visible[i]->sessionId);
        // Visible entries point into the list's storage, so the difference is the record's index
        // there. An index stays good when that storage moves as a page is added; a pointer would
        // not.
        drawnRows_.push_back(static_cast<std::size_t>(visible[i] - list.rows().data()));
    }
    // Takes the total number of rows, not the number just added.
    rows_->setCount(static_cast<int>(drawnRows_.size()));
    syncFooter();
}

// Clears and refills the footer each time, since its texts and buttons depend on the list's
// current state.
void HistoryPage::syncFooter() {
    const HistoryList& list = controller_->list();
    auto* l = static_cast<QVBoxLayout*>(footer_->layout());
    vtClearLayout(l);
    if (const auto hidden = list.hiddenNoteText()) {
        auto* b = new IconTextButton(list.showUntouched() ? icons::expandLess : icons::expandMore, *hidden,
                                     QStringLiteral("history-hidden-note-icon"), footer_);
        b->setObjectName(QStringLiteral("history-hidden-note"));
        connect(b, &QAbstractButton::clicked, this, [this] {
            // Put off because the toggle draws the list again and deletes this very button.
            vtLater(this, [this] { controller_->toggleUntouched(); });
        });
        l->addWidget(b, 0, Qt::AlignLeft);
    }
    if (const auto loaded = list.loadedNote()) {
        auto* note = new VtText(*loaded, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), footer_);
        note->setObjectName(QStringLiteral("history-loaded-note"));
        l->addWidget(note);
        // The button appears only below the note on how much is loaded; without that note there is
        // none.
        if (list.canLoadMore()) {
            auto* more = new VtButton(list.loadingMore() ? QStringLiteral("加载中…") : QStringLiteral("加载更多"), VtButtonKind::text,
                                      footer_);
            more->setObjectName(QStringLiteral("history-load-more"));
            // Stays visible but cannot be pressed again while a page is on its way.
            more->setEnabled(!list.loadingMore());
            more->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c, c->isEnabled()).merge(vtTapTarget(c)); });
            connect(more, &QAbstractButton::clicked, this, [this] {
                vtLater(this, [this] { controller_->loadMore(); });
            });
            l->addWidget(more, 0, Qt::AlignLeft);
        }
    }
}

// Asks first, then archives or restores through act(). Both questions share the kind "archive", so
// their dialogs carry the same object names.
QCoro::Task<> HistoryPage::setArchived(SessionRecord record, bool archived) {
    const Confirm confirm = archived
                                ? Confirm{QStringLiteral("archive"), QStringLiteral("收起这一局？"),
                                          QStringLiteral("它从默认列表里收起来 —— 画像、榜、成就的数字一点不变。随时能放回来。"),
                                          QStringLiteral("收起")}
                                : Confirm{QStringLiteral("archive"), QStringLiteral("放回这一局？"),
                                          QStringLiteral("放回来，它就回到默认列表。"), QStringLiteral("放回来")};
    const QString id = record.sessionId;
    // Only the id and the flag are captured, and the controller is passed in at the call, after
    // the player has agreed.
    return act(this, confirm, [id, archived](HistoryFeedController* c) { return c->setArchived(id, archived); });
}

// Follows the same path as setArchived(): question, server call, notice, reload. The dialog is the
// only step between the button and the deletion.
QCoro::Task<> HistoryPage::remove(SessionRecord record) {
    const Confirm confirm{QStringLiteral("delete"), QStringLiteral("删掉这一局？"),
                          QStringLiteral("记录、画像、成就都不再算这一局，成交与复盘一起删。\n"
                                         "爆竹账本上那一笔留着 —— 删了它，同一局的奖能再发一次。\n"
                                         "这一下不可撤销。"),
                          QStringLiteral("删掉")};
    const QString id = record.sessionId;
    return act(this, confirm, [id](HistoryFeedController* c) { return c->remove(id); });
}

}  // namespace vt
