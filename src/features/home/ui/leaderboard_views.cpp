/*
 * Shows the season's board in two places, a card on the home page and a sheet with the full list.
 * The card watches the provider and keeps a copy of the loaded board in shown_; with anything but
 * loaded data it clears and hides itself. It rebuilds its tiles when the board or the number of
 * rows that fit has changed. A tap hands that copy to the sheet, so an open sheet keeps its rows
 * while the card moves on. The sheet builds a painted table and a list of tiles from the same rows
 * and swaps them by width.
 */
#include "features/home/ui/leaderboard_views.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/home/state/home_providers.h"
#include "features/home/ui/home_parts.h"
#include "features/lobby/api.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// Ranks 1 to 3 stand out in the accent and 4 onwards are subtle; the table and the tiles share
// this so a rank looks the same in both.
VtColor rankColor(int rank) { return rank <= 3 ? VtColor::accent : VtColor::textSubtle; }
// The mark for the player's own row goes after the name, so it is the first thing lost when a
// narrow table column cuts the text at its right end.
QString nameOf(const LeaderRow& r) { return r.me ? r.name + QStringLiteral(" · 你") : r.name; }

// One line of the wide table, painted: rank, name, tier, achievements, games, net wins.
class TableLine final : public QWidget {
public:
    // An empty row makes the heading line of the table. The parameter has been moved into row_ by
    // the time the body runs, so the body must test row_ and not row.
    TableLine(std::optional<LeaderRow> row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
        if (row_ && row_->me) setObjectName(QStringLiteral("leader-row-me"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The vertical policy is fixed, so the height set here is what the layout uses. It depends
        // on the font and the text scale and is therefore worked out again in the theme callback.
        vtOnThemeChange(this, [this] { setFixedHeight(lineHeight()); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const double s = vtTextScale(this);
        if (row_ && row_->me) {
            p.setPen(Qt::NoPen);
            p.setBrush(vtWithAlpha(pal.accent, 0.08));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        // Column widths grow with the text.
        const double rank = 44 * s, tier = 72 * s, ach = 72 * s, games = 72 * s, net = 96 * s;
        const double pad = 4;
        // The name gets what is left over. The floor of 0 stops a negative width from moving x
        // backwards and drawing later columns over earlier ones.
        const double name = std::max(0.0, width() - 2 * pad - rank - tier - ach - games - net);
        double x = pad;
        // Draws one cell at x and then moves x on by the full width, so the order of the calls is
        // the order of the columns. The text box is 6 pixels narrower than the column, which keeps
        // a right-aligned figure apart from what follows it.
        auto cell = [&](double w, const QString& text, const VtTextStyle& style, Qt::Alignment align) {
            const QFont f = style.font(s);
            p.setFont(f);
            p.setPen(style.resolve(pal));
            const QRectF box(x, 0, w - 6, height());
            p.drawText(box, align | Qt::AlignVCenter, QFontMetricsF(f).elidedText(text, Qt::ElideRight, box.width()));
            x += w;
        };
        // The heading uses the same widths as the rows, so titles stand over their figures. It
        // must return here, because row_ is empty and is dereferenced just below.
        if (!row_) {
            const VtTextStyle h(12, 400, VtColor::textSubtle);
            cell(rank, QStringLiteral("名次"), h, Qt::AlignLeft);
            cell(name, QStringLiteral("玩家"), h, Qt::AlignLeft);
            cell(tier, QStringLiteral("段位"), h, Qt::AlignLeft);
            cell(ach, QStringLiteral("成就"), h, Qt::AlignRight);
            cell(games, QStringLiteral("局数"), h, Qt::AlignRight);
            cell(net, QStringLiteral("净胜局"), h, Qt::AlignRight);
            return;
        }
        const LeaderRow& r = *row_;
        // Tabular digits have equal widths, so figures line up from one line to the next although
        // each line is a widget of its own.
        const VtTextStyle muted = VtTextStyle(14, 400, VtColor::textMuted).withTabular();
        cell(rank, QString::number(r.rank), VtTextStyle(14, 700, rankColor(r.rank)).withTabular(), Qt::AlignLeft);
        cell(name, nameOf(r), VtTextStyle(14, 400, r.me ? VtColor::accent : VtColor::text), Qt::AlignLeft);
        cell(tier, r.tierLabel.value_or(QStringLiteral("—")), muted, Qt::AlignLeft);
        // A missing count shows a dash, while a count of zero is still printed as 0, so the two
        // can be told apart.
        cell(ach, r.achievements ? QString::number(*r.achievements) : QStringLiteral("—"), muted, Qt::AlignRight);
        cell(games, QString::number(r.games), muted, Qt::AlignRight);
        cell(net, signedCount(r.netWins) + QStringLiteral(" 局"), VtTextStyle(14, 700, netWinsColor(r.netWins)).withTabular(),
             Qt::AlignRight);
    }

private:
    // The font's height is rounded up and 12 pixels are added as air: a height of 18.4 gives 19 +
    // 12 = 31. The font size must match the one used in painting, 12 for the heading and 14 for a
    // row, or the text would be cut or sit loose.
    int lineHeight() const {
        return static_cast<int>(std::ceil(QFontMetricsF(VtTextStyle(row_ ? 14 : 12).font(vtTextScale(this))).height())) + 12;
    }
    std::optional<LeaderRow> row_;
};

// The rows of the sheet: the table from a width of 640, else row tiles with second lines.
class SheetRows final : public QWidget {
public:
    // Both forms are built at once from the same rows, so a change of width needs just a change of
    // visibility. The list starts hidden to match the table being the starting form, which
    // resizeEvent relies on when it compares states.
    SheetRows(const std::vector<LeaderRow>& rows, QWidget* parent) : QWidget(parent) {
        auto* col = homeColumn(this);
        table_ = new QWidget(this);
        table_->setObjectName(QStringLiteral("leaderboard-table"));
        auto* tl = homeColumn(table_);
        tl->addWidget(new TableLine(std::nullopt, table_));
        tl->addWidget(new LobbyDivider(table_));
        for (const LeaderRow& r : rows) tl->addWidget(new TableLine(r, table_));
        list_ = new QWidget(this);
        list_->setObjectName(QStringLiteral("leaderboard-list"));
        auto* ll = homeColumn(list_);
        for (const LeaderRow& r : rows) ll->addWidget(new LeaderRowTile(r, false, false, list_));
        col->addWidget(table_);
        col->addWidget(list_);
        list_->hide();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const bool table = width() >= 640;
        // Leaves early when the right form is already chosen: 640 keeps the table, 639 changes to
        // the tiles. isHidden reads the widget's own flag, so the test also works before the sheet
        // is on screen, and layout passes caused by the swap end here.
        if (table_->isHidden() == !table) return;
        table_->setVisible(table);
        list_->setVisible(!table);
    }

private:
    QWidget* table_;
    QWidget* list_;
};

// Fills the sheet from top to bottom and returns it without a parent; showLeaderboardSheet hands
// it to the VtSheet. The board is read while building and no reference to it is kept.
QWidget* sheetBody(const Leaderboard& b) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("leaderboard-sheet-body"));
    auto* col = homeColumn(body);
    col->addWidget(homeText(QStringLiteral("本赛季 · 近 %1 天净胜局榜").arg(b.windowDays), VtTextStyle(21, 700), body,
                            QStringLiteral("leaderboard-sheet-title")));
    col->addSpacing(8);
    col->addWidget(homeText(QStringLiteral("每局跑赢「一直拿着」+1、跑输 −1 累加；并列先看平均超额再看局数。打满 %1 局才上榜，"
                                           "不看绝对收益 —— 抽到什么票不是本事。每打完一局就刷新。")
                                .arg(b.minGames),
                            VtTextStyle(12, 400, VtColor::textSubtle), body));
    col->addSpacing(12);
    col->addWidget(new SheetRows(b.rows, body));
    if (const auto rest = leaderRestLine(b)) {
        col->addSpacing(8);
        col->addWidget(homeText(*rest, VtTextStyle(12, 400, VtColor::textSubtle), body, QStringLiteral("leaderboard-sheet-rest")));
    }
    // This line is for a player who has an entry but no rank. Without an entry there is nothing to
    // tell, and with a rank the line is left out.
    if (b.me && !b.me->rank) {
        col->addSpacing(8);
        col->addWidget(homeText(leaderMeLine(b), VtTextStyle(12, 400, VtColor::textMuted), body, QStringLiteral("leaderboard-sheet-me")));
    }
    // Takes up spare height, so a short board stays at the top instead of being spread over the
    // sheet.
    col->addStretch(1);
    return body;
}

}  // namespace

VtColor netWinsColor(int n) { return n < 1 ? VtColor::textMuted : VtColor::accent; }

// The card asks for compact and large, the sheet for neither. Everything shown is copied into the
// labels here, and me_ is the one thing kept, since painting needs it later.
LeaderRowTile::LeaderRowTile(const LeaderRow& row, bool compact, bool large, QWidget* parent) : QWidget(parent), me_(row.me) {
    if (row.me) setObjectName(QStringLiteral("leader-row-me"));
    auto* l = new QHBoxLayout(this);
    const int v = compact ? 2 : 4;
    l->setContentsMargins(4, v, 4, v);
    l->setSpacing(0);
    auto* rank = homeText(QString::number(row.rank), VtTextStyle(large ? 14 : 12, 700, rankColor(row.rank)).withTabular(), this);
    rank->setWordWrap(false);
    // A fixed width makes the names start at the same place whether the rank has one digit or two.
    // It follows the text scale and is rounded up: scale 1.25 gives 35 pixels.
    rank->setFixedWidth(static_cast<int>(std::ceil(vtTextScale(this) * 28)));
    l->addWidget(rank, 0, Qt::AlignTop);
    auto* middle = new QWidget(this);
    auto* mc = homeColumn(middle, 2);
    mc->addWidget(homeText(nameOf(row), VtTextStyle(large ? 15 : 14, 400, row.me ? VtColor::accent : VtColor::text), middle,
                           QStringLiteral("leader-name"), 2));
    if (!compact) mc->addWidget(homeText(leaderRowDetail(row), VtTextStyle(12, 400, VtColor::textSubtle), middle, QStringLiteral("leader-detail")));
    // The middle takes the spare width and the rank and net wins keep theirs, so a long name gives
    // way and not the figures.
    l->addWidget(middle, 1);
    l->addSpacing(8);
    auto* net = homeText(signedCount(row.netWins) + QStringLiteral(" 局"),
                         VtTextStyle(large ? 17 : 14, 700, netWinsColor(row.netWins)).withTabular(), this, QStringLiteral("leader-net"));
    net->setWordWrap(false);
    l->addWidget(net, 0, Qt::AlignTop);
}

// Tints the player's own row with the same alpha and corner radius as TableLine, so it looks alike
// in the table and the tiles. The labels are child widgets and are drawn over the tint.
void LeaderRowTile::paintEvent(QPaintEvent*) {
    if (!me_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(vtWithAlpha(vtPalette(this).accent, 0.08));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
}

// The number of rows depends on the window's width, so a resize leads to refresh just as new data
// does. The layout has to exist before the refresh at the end, which clears it and adds the card
// to it.
LeaderboardCard::LeaderboardCard(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    new VtWindowResizeWatch(this, [this] { refresh(); });
    homeColumn(this);
    watch_ = scope_.watch(leaderboardProvider, [this] { refresh(); });
    refresh();
}

// Brings the card in line with the provider. It is called for data changes and window resizes
// alike, so it must be cheap when nothing has changed.
void LeaderboardCard::refresh() {
    const auto value = scope_.read(leaderboardProvider);
    const Leaderboard* b = loadedData(value);
    // Forgetting shown_ matters as much as hiding: when the same board comes back later, the
    // comparison below fails and the card is built again.
    if (!b) {
        if (shown_) vtClearLayout(layout());
        shown_.reset();
        setVisible(false);
        return;
    }
    // The width sets how many rows may be shown and the board how many there are. With room for 5
    // and a board of 3 this gives 3, which keeps the loop below inside b->rows.
    const int rows = std::min(leaderCardRows(VtLayout::of(this).width), static_cast<int>(b->rows.size()));
    // The row count is compared too, because a resize can change it while the board stays equal.
    // Without this test each resize step would throw away and rebuild the whole card.
    if (shown_ && *shown_ == *b && rows == rows_) return;
    shown_ = *b;
    rows_ = rows;
    vtClearLayout(layout());
    setVisible(true);

    auto* card = homeCard(QStringLiteral("home-leaderboard"), this);
    // The action reads shown_ at the time of the tap and does not capture b, which is a local
    // pointer of this call.
    card->setAction([this] {
        if (shown_) showLeaderboardSheet(this, *shown_);
    });
    auto* col = card->column();
    auto* head = homeRow(8);
    head->addWidget(new VtIcon(icons::leaderboard, 20, VtColor::accent, card), 0, Qt::AlignVCenter);
    auto* title = homeText(QStringLiteral("本赛季 · 近 %1 天").arg(b->windowDays), vtThemeData(this).textTheme.titleMedium, card,
                           QStringLiteral("leaderboard-title"));
    title->setWordWrap(false);
    head->addWidget(title, 0, Qt::AlignVCenter);
    head->addStretch(1);
    auto* total = homeText(QStringLiteral("%1 人上榜").arg(b->total), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), card,
                           QStringLiteral("leaderboard-total"));
    total->setWordWrap(false);
    head->addWidget(total, 0, Qt::AlignVCenter);
    head->addWidget(new VtIcon(icons::chevronRight, 20, VtColor::textSubtle, card), 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(4);
    col->addWidget(homeText(QStringLiteral("每打完一局就刷新"), VtTextStyle(12, 400, VtColor::textSubtle), card,
                            QStringLiteral("leaderboard-refresh-note")));
    col->addSpacing(2);
    // The board's own note takes the place of the standard sentence when it has one.
    col->addWidget(homeText(b->note.value_or(QStringLiteral("按各自抽到的题比 —— 只有「今日一题」是全网同一道")),
                            VtTextStyle(12, 400, VtColor::textSubtle), card, QStringLiteral("leaderboard-scope-note")));
    col->addSpacing(8);
    // With no rows to list, a sentence naming the number of games needed stands in for them; the
    // player's own line below is shown in both cases.
    if (rows > 0) {
        for (int i = 0; i < rows; ++i) col->addWidget(new LeaderRowTile(b->rows[static_cast<std::size_t>(i)], true, true, card));
    } else {
        col->addWidget(homeText(QStringLiteral("还没有人打满 %1 局。").arg(b->minGames), VtTextStyle(12, 400, VtColor::textMuted), card,
                                QStringLiteral("leaderboard-empty")));
    }
    col->addSpacing(8);
    col->addWidget(homeText(leaderMeLine(*b), VtTextStyle(14, 400, VtColor::textMuted), card, QStringLiteral("home-leaderboard-me")));
    layout()->addWidget(card);
}

// The board is taken by value because the card starts this task without awaiting it, and refresh
// may replace or clear shown_ while the sheet is open. The builder holds its own copy for the same
// reason.
QCoro::Task<> showLeaderboardSheet(QWidget* context, Leaderboard board) {
    std::function<QWidget*()> build = [board] {
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(0, 8, 0, 0);
        fl->addStretch(1);
        auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
        close->setObjectName(QStringLiteral("leaderboard-sheet-close"));
        // The route is looked up at the click, since the button belongs to no sheet yet while it
        // is being made. With the button as context object, the connection ends when the button is
        // destroyed.
        QObject::connect(close, &QAbstractButton::clicked, close, [close] {
            if (auto* route = VtModalRoute::of(close)) route->close();
        });
        fl->addWidget(close);
        auto* sheet = new VtSheet(sheetBody(board), footer, 0.86);
        sheet->setObjectName(QStringLiteral("leaderboard-sheet"));
        return sheet;
    };
    co_await showVtSheet(context, std::move(build));
}

}  // namespace vt
