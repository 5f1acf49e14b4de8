/*
 * Shows the wallet: a bar with the title, then the balance, the earning rules and the latest
 * entries. The page is built once by attach, with the scope passed to the constructor or else the
 * one found when the page is shown. From then on each change of the provider goes through refresh
 * to the async view, along with ledger as the builder for loaded data. ledger makes a new scroll
 * area from one summary, and none of its widgets refer to that summary afterwards.
 */
#include "features/home/ui/wallet_page.h"

#include "app/app_scope.h"
#include "app/back_button.h"
#include "app/router/router.h"
#include "core/format/iso_date.h"
#include "design/async_view.h"
#include "design/box.h"
#include "design/button.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/home/state/home_providers.h"
#include "features/home/ui/home_parts.h"
#include "features/lobby/api.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <limits>

namespace vt {

namespace {

// A small filled dot in the accent, before each rule.
class RuleDot final : public QWidget {
public:
    explicit RuleDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(vtPalette(this).accent);
        p.drawEllipse(QRectF(rect()));
    }
};

// Builds the balance card from the summary. Like the other builders here it returns a widget
// without a parent, which becomes owned when it is added to a layout that has one.
QWidget* balanceCard(const WalletSummary& w) {
    auto* box = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::medium);
    box->setObjectName(QStringLiteral("wallet-balance-card"));
    auto* col = homeColumn(box, 4);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(homeText(QStringLiteral("余额"), vtNoteStyle(box), box));
    auto* line = homeRow(6);
    auto* balance = homeText(QString::number(w.balance), vtNum(box, 27).withWeight(700).withRole(VtColor::accent), box,
                             QStringLiteral("wallet-balance"));
    balance->setWordWrap(false);
    line->addWidget(balance, 0, Qt::AlignBottom);
    auto* unit = homeText(QStringLiteral("爆竹"), VtTextStyle(12, 400, VtColor::accent), box);
    unit->setWordWrap(false);
    // The unit sits on the figure's baseline.
    unit->setContentsMargins(0, 0, 0, 5);
    line->addWidget(unit, 0, Qt::AlignBottom);
    line->addStretch(1);
    col->addLayout(line);
    col->addWidget(homeText(walletAwardsLine(w.awards), vtNoteStyle(box), box, QStringLiteral("wallet-awards")));
    // The divider belongs to the rules, so without any rules the card ends after the awards line.
    if (!w.rules.isEmpty()) {
        col->addSpacing(8);
        col->addWidget(new LobbyDivider(box));
        col->addSpacing(4);
        // The index goes into the object name, so the rows stay distinct even if two rules have
        // the same text.
        for (int i = 0; i < w.rules.size(); ++i) {
            auto* row = new QWidget(box);
            row->setObjectName(QStringLiteral("wallet-rule-%1").arg(i));
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(0, 0, 0, 0);
            rl->setSpacing(8);
            // The dot sits in a box of its own so that it stays by the first line when the rule
            // wraps. A top margin of 6 plus half the dot's 6 pixels puts its centre 9 pixels down,
            // and the stretch below keeps it there.
            auto* dotBox = new QWidget(row);
            auto* dl = homeColumn(dotBox);
            dl->setContentsMargins(0, 6, 0, 0);
            dl->addWidget(new RuleDot(dotBox));
            dl->addStretch(1);
            rl->addWidget(dotBox, 0, Qt::AlignTop);
            rl->addWidget(homeText(w.rules[i], VtTextStyle(12, 400, VtColor::textSubtle), row), 1);
            col->addWidget(row);
        }
    }
    return box;
}

// One entry of the ledger: label over time on the left, the change on the right. The texts take
// the spare width, so a long label wraps before it pushes the figure out.
QWidget* logTile(const WalletLogRow& r, int index) {
    auto* box = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::medium);
    box->setObjectName(walletRowKey(index));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    auto* texts = new QWidget(box);
    auto* col = homeColumn(texts, 2);
    col->addWidget(homeText(r.label(), VtTextStyle(14), texts, QStringLiteral("wallet-row-label")));
    col->addWidget(homeText(fmt::savedAtLabel(r.at), vtNoteStyle(texts).withTabular(), texts, QStringLiteral("wallet-row-at")));
    row->addWidget(texts, 1);
    // Zero counts with the gains and gets the accent; a negative change has the ordinary text
    // colour.
    auto* delta = homeText(walletDeltaText(r.delta),
                           vtNum(box, 17).withWeight(700).withRole(r.delta >= 0 ? VtColor::accent : VtColor::text), box,
                           QStringLiteral("wallet-row-delta"));
    delta->setWordWrap(false);
    row->addWidget(delta, 0, Qt::AlignVCenter);
    return box;
}

// Stands in for the list when the log is empty, which can happen with any balance, since ledger
// looks at the log alone.
QWidget* emptyCard() {
    auto* box = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::medium);
    box->setObjectName(QStringLiteral("wallet-empty"));
    auto* col = homeColumn(box, 4);
    col->setContentsMargins(16, 16, 16, 12);
    col->addWidget(homeText(QStringLiteral("还没有爆竹收入"), VtTextStyle(15, 600), box));
    col->addWidget(homeText(QStringLiteral("打完一局就有；跑赢「一直拿着」再多一笔。"), vtNoteStyle(box), box));
    auto* practice = new VtButton(QStringLiteral("去练一局"), VtButtonKind::text, box);
    practice->setObjectName(QStringLiteral("wallet-practice"));
    practice->setStyleFn([](const QWidget* c) { return vtTapTarget(c); });
    // The button is both the sender and the context, so the connection goes when a new ledger
    // replaces this one. It also gives homeGo a widget from which to start.
    QObject::connect(practice, &QAbstractButton::clicked, practice, [practice] { homeGo(practice, QStringLiteral("/practice")); });
    col->addWidget(homeLeading(practice, box));
    return box;
}

// Puts the page's content together for one loaded summary. It is run again for new data, so
// nothing that has to outlast a refresh should be kept in these widgets.
QWidget* ledger(const WalletSummary& w) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("wallet-scroll"));
    // The content follows the width of the viewport, so long texts wrap. With the horizontal bar
    // switched off there would be no bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* col = homeColumn(content, 0);
    col->setContentsMargins(0, 8, 0, 24);
    col->addWidget(balanceCard(w));
    col->addSpacing(16);
    // The heading, the tiles and the note below belong together and are all left out for an empty
    // log.
    if (w.log.empty()) {
        col->addWidget(emptyCard());
    } else {
        col->addWidget(homeText(QStringLiteral("最近挣到的"), VtTextStyle(15, 600), content, QStringLiteral("wallet-log-heading")));
        col->addSpacing(8);
        for (std::size_t i = 0; i < w.log.size(); ++i) {
            col->addWidget(logTile(w.log[i], static_cast<int>(i)));
            col->addSpacing(8);
        }
        // A full list may have been cut, so the note appears from exactly kWalletLimit entries on;
        // with one entry fewer it is left out.
        if (static_cast<int>(w.log.size()) >= kWalletLimit)
            col->addWidget(homeText(QStringLiteral("只列了最近 %1 笔").arg(kWalletLimit), vtNoteStyle(content), content,
                                    QStringLiteral("wallet-more-note")));
    }
    // Keeps the cards at the top when they do not fill the height of the viewport.
    col->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

// With a scope the page is built at once. Without one it stays empty until showEvent, because the
// lookup needs the page to have its place in a window.
WalletPage::WalletPage(state::Scope* scope, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("wallet-page"));
    if (scope) attach(*scope);
}

// The lookup runs while scope_ is null, so a page gets attached once however often it is shown,
// and a lookup that finds nothing is tried again at the next show.
void WalletPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!scope_)
        if (state::Scope* s = vtScopeOf(this)) attach(*s);
    // back_ is null until attach has run. Whether there is a page to go back to can change between
    // two shows, so it is asked anew each time, after attach so that the first show is covered
    // too.
    if (back_) {
        auto* router = VtRouter::of(this);
        back_->setVisible(router && router->canPop());
    }
}

void WalletPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), vtPalette(this).bg);
}

// Must run once per page, as it installs the layout and makes the bar and the view. Both callers
// see to that: the constructor runs before any show, and showEvent checks scope_, which is set
// first here.
void WalletPage::attach(state::Scope& scope) {
    scope_ = &scope;
    auto* page = homeColumn(this);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("wallet-top-bar"));
    bar->setMinimumHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 12, 4);
    barRow->setSpacing(4);
    back_ = new VtBackButton(QStringLiteral("/"), 20.0, bar);
    // Hidden until showEvent has asked the router, so it does not appear on a page that has
    // nothing to go back to.
    back_->hide();
    barRow->addWidget(back_, 0, Qt::AlignVCenter);
    barRow->addSpacing(4);
    auto* title = new VtText(QStringLiteral("我的爆竹"), VtTextStyle(21, 600), bar);
    title->setObjectName(QStringLiteral("page-title"));
    title->setWordWrap(false);
    title->setMaxLines(1);
    // With its own width ignored and a stretch of 1, the title takes what the bar has left and
    // does not force the page to be as wide as its text.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(title, 1, Qt::AlignVCenter);
    page->addWidget(bar);

    VtAsyncView::Options options;
    options.what = QStringLiteral("爆竹账本");
    options.scrollable = true;
    // Retrying just invalidates the provider; the new state then arrives through the watch below.
    // The lambda can use scope_ without a check, since attach set it before the view was made.
    options.onRetry = [this] { scope_->invalidate(walletProvider); };
    view_ = new VtAsyncView(std::move(options));
    page->addWidget(new VtPageFrame(view_, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft), 1);

    // The watch comes after the view because refresh uses view_ unchecked. The direct call puts
    // the state the provider already has on screen.
    watch_ = scope.watch(walletProvider, [this] { refresh(); });
    refresh();
}

// Passes the provider's state on as it is, and the view calls the builder with a loaded summary;
// ledger does not have to deal with other states.
void WalletPage::refresh() {
    view_->setValue(scope_->read(walletProvider), [](const WalletSummary& w) { return ledger(w); });
}

}  // namespace vt
