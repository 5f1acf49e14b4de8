/*
 * Shows a session's result, liquidation price, figures, fills, playback and brackets as a column
 * of blocks. LedgerTier::setView is where the data enters: it asks ledgerBlocks which blocks to
 * show and then fills them from the same SessionView. The blocks mostly lay out and colour texts
 * prepared by helper functions. Changes travel the other way through the scope: a click on the
 * bracket row opens a sheet in a coroutine, and its adopt signal sends a stop loss to the session
 * controller. locked_ and editing_ hold these actions back.
 */
#include "features/training/ui/parts/ledger_tier.h"

#include "design/icons.h"
#include "design/layout.h"
#include "design/measure.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/state/session_controller.h"
#include "features/training/ui/parts/bracket_sheet.h"
#include "features/training/ui/parts/fit_line.h"
#include "features/training/ui/parts/fold.h"
#include "features/training/ui/parts/playback_row.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// StatCell draws with these two styles and StatGrid::cellExtent derives the fixed cell height from
// them, so a cell with a larger style of its own would be cut.
const VtTextStyle kLabel(12, 400, VtColor::textMuted);
const VtTextStyle kCellValue = VtTextStyle(15, 600).withTabular();

// The text starts empty and is filled by the owning widget's setter; a null key leaves the object
// without a name.
VtText* line(const VtTextStyle& style, QWidget* parent, const char* key = nullptr) {
    auto* t = new VtText(QString(), style, parent);
    if (key) t->setObjectName(QString::fromLatin1(key));
    return t;
}

// A box on the ordinary surface with a 1 px border, behind its layout.
void paintCell(QWidget* w) {
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(w);
    vtPaintDecoration(p, QRectF(w->rect()), VtDecoration{pal.surface, VtSide{1, pal.border}, pal.radius});
}

class StatCell final : public QWidget {
public:
    StatCell(const StatPair& pair, QWidget* parent) : QWidget(parent) {
        auto* col = new QVBoxLayout(this);
        // StatGrid::cellExtent counts these margins and the spacing again, so change them
        // together.
        col->setContentsMargins(10, 9, 10, 9);  // 8 inside the 1 px border
        col->setSpacing(2);
        label_ = new FitLine({{pair.label, kLabel}}, Qt::AlignLeft, this);
        value_ = new FitLine({{pair.value, kCellValue}}, Qt::AlignLeft, this);
        value_->setObjectName(QStringLiteral("stat-value"));
        col->addWidget(label_);
        col->addWidget(value_);
        col->addStretch(1);
    }
    // Swaps the texts in place, which lets StatGrid refresh its figures without building new
    // cells.
    void set(const StatPair& pair) {
        label_->setText(pair.label, kLabel);
        value_->setText(pair.value, kCellValue);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintCell(this); }

private:
    FitLine* label_;
    FitLine* value_;
};

class FillRowView final : public QWidget {
public:
    // last is fixed for the life of a row, which works because FillList::rebuild makes new rows
    // whenever the fills or the fold state change.
    FillRowView(const FillRow& r, bool last, QWidget* parent) : QWidget(parent), last_(last) {
        setObjectName(QStringLiteral("fill-row"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(8);
        auto* number = new VtText(r.number, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this);
        number->setWordWrap(false);
        row->addWidget(number);
        auto* side = new VtText(r.side, VtTextStyle(12, 700, r.sideColor), this);
        side->setObjectName(QStringLiteral("fill-side-%1").arg(r.barIndex));
        side->setWordWrap(false);
        row->addWidget(side);
        // The stretch takes the spare width, keeping number and side on the left and the amount at
        // the right edge.
        row->addStretch(1);
        auto* amount = new VtText(r.amount, VtTextStyle(12, 500).withTabular(), this);
        amount->setWordWrap(false);
        row->addWidget(amount);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The line separates a row from the next one, so the last row has none.
        if (last_) return;
        QPainter p(this);
        p.setPen(QPen(vtPalette(this).border, 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }

private:
    bool last_;
};

class FooterButton final : public VtStatefulButton {
public:
    // The Tab key can reach the button, but a click does not move the focus to it.
    explicit FooterButton(QWidget* parent) : VtStatefulButton(parent) { setFocusPolicy(Qt::TabFocus); }
    QSize sizeHint() const override {
        // The button's content is a child layout, so its hint is passed on from here. In a narrow
        // window the height is raised to at least 44: a layout 28 high becomes 44, one of 50 stays
        // 50.
        QSize s = layout() ? layout()->sizeHint() : QSize(0, 28);
        if (VtLayout::of(this).narrow) s.setHeight(std::max(s.height(), 44));
        return s;
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }
};

// Wraps the asynchronous call so that an ordinary slot can start it. A QCoro task starts running
// when called and carries on after the returned Task is dropped. The scope pointer is read before
// the first suspension.
QCoro::Task<> sendBracket(state::Scope* scope, std::optional<double> stopLoss, std::optional<double> takeProfit) {
    co_await scope->notifier(sessionControllerProvider).setBracket(stopLoss, takeProfit);
}

// The sheet stays open across suspensions, and the ledger may be destroyed meanwhile. So tier is a
// QPointer that turns null, the scope is held weakly, and the view is taken by value, which gives
// the coroutine its own copy while the session's state may move on.
QCoro::Task<> editAndApply(QPointer<LedgerTier> tier, state::WeakScope scope, SessionView view, bool* editing) {
    // Named before it is awaited: a temporary argument of an awaited call may be destroyed twice.
    BracketApply apply = [scope](BracketChoice c) { return applyBracket(scope, c); };
    co_await showBracketSheet(tier, std::move(view), std::move(apply));
    // editing points at a member of the tier, so it may be written only while the tier exists.
    // Clearing it lets editBrackets open the sheet again.
    if (tier) *editing = false;
}

}  // namespace

// ---- result card ----

PnlCard::PnlCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnl-card"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(new VtText(QStringLiteral("本局盈亏"), kLabel, this));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(8);
    pnl_ = line(VtTextStyle(24, 700).withTabular(), this, "pnl-value");
    pnl_->setWordWrap(false);
    // Both figures sit on the bottom edge, so the small percentage lines up with the foot of the
    // large amount.
    figures->addWidget(pnl_, 0, Qt::AlignBottom);
    pct_ = line(VtTextStyle(13, 600).withTabular(), this, "pnl-pct");
    pct_->setWordWrap(false);
    figures->addWidget(pct_, 0, Qt::AlignBottom);
    figures->addStretch(1);
    col->addLayout(figures);
    unrealized_ = line(VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this, "pnl-unrealized");
    col->addWidget(unrealized_);

    hold_ = new QWidget(this);
    hold_->setObjectName(QStringLiteral("hold-compare"));
    auto* hr = new QHBoxLayout(hold_);
    hr->setContentsMargins(0, 0, 0, 0);
    // Lead and verdict are separate texts because the verdict has its own weight and colour; with
    // no spacing they read as one sentence.
    hr->setSpacing(0);
    holdLead_ = line(VtTextStyle(12, 400, VtColor::textMuted).withTabular(), hold_);
    holdLead_->setWordWrap(false);
    holdVerdict_ = line(VtTextStyle(12, 700).withTabular(), hold_, "hold-verdict");
    holdVerdict_->setWordWrap(false);
    hr->addWidget(holdLead_);
    hr->addWidget(holdVerdict_);
    hr->addStretch(1);
    col->addWidget(hold_);

    seeded_ = new QWidget(this);
    seeded_->setObjectName(QStringLiteral("seeded-note"));
    auto* sr = new QHBoxLayout(seeded_);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(4);
    sr->addWidget(new VtIcon(icons::inventory, 14, VtColor::accent, seeded_), 0, Qt::AlignTop);
    seededText_ = line(VtTextStyle(12, 500, VtColor::accent).withTabular(), seeded_);
    sr->addWidget(seededText_, 1);
    col->addWidget(seeded_);
}

// Takes texts and colours from pnlCardText. An optional part without a value is hidden, so the
// column closes up over it.
void PnlCard::setView(const SessionView& view) {
    const PnlCardText t = pnlCardText(view);
    pnl_->setText(t.pnl);
    // The style is set anew with each view because the colour is part of it; size and weight have
    // to repeat those in the constructor.
    pnl_->setTextStyle(VtTextStyle(24, 700, t.color).withTabular());
    pct_->setText(t.pct);
    pct_->setTextStyle(VtTextStyle(13, 600, t.color).withTabular());
    unrealized_->setText(t.unrealized.value_or(QString()));
    unrealized_->setVisible(t.unrealized.has_value());
    // Without a comparison the old texts stay in place, which does not show because hold_ is
    // hidden below.
    if (t.hold) {
        holdLead_->setText(t.hold->lead);
        holdVerdict_->setText(t.hold->verdict);
        holdVerdict_->setTextStyle(VtTextStyle(12, 700, t.hold->verdictColor).withTabular());
    }
    hold_->setVisible(t.hold.has_value());
    seededText_->setText(t.seeded.value_or(QString()));
    seeded_->setVisible(t.seeded.has_value());
}

// ---- liquidation ----

LiquidationBar::LiquidationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("liquidation-bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    label_ = line(kLabel, this, "liquidation-label");
    label_->setWordWrap(false);
    price_ = line(VtTextStyle(13, 700).withTabular(), this, "liquidation-price");
    price_->setWordWrap(false);
    distance_ = new FitLine({}, Qt::AlignRight, this);
    distance_->setObjectName(QStringLiteral("liquidation-distance"));
    row->addWidget(label_);
    row->addWidget(price_);
    // The distance takes the width left over by the label and the price, and its text is aligned
    // to the right edge.
    row->addWidget(distance_, 1);
}

void LiquidationBar::setText(const LiquidationText& t) {
    // Kept for paintEvent, which chooses fill and border from near and warning; that is also why
    // this method ends in update().
    text_ = t;
    // Label and distance share this ink. When near is set the warning colour replaces the muted
    // one, and the label turns bold as well.
    const VtColor ink = t.near ? t.warning : VtColor::textMuted;
    label_->setText(t.label);
    label_->setTextStyle(VtTextStyle(12, t.near ? 700 : 400, ink));
    price_->setText(t.price);
    price_->setTextStyle(VtTextStyle(13, 700, t.near ? t.warning : VtColor::text).withTabular());
    distance_->setText(t.distance, VtTextStyle(12, 500, ink).withTabular());
    update();
}

void LiquidationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    if (!text_.near) {
        vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.surface, VtSide{1, pal.border}, pal.radius});
        return;
    }
    // One warning colour serves twice: at 8 % opacity as the fill and at full strength as the
    // border.
    const QColor warn = pal.color(text_.warning);
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{vtWithAlpha(warn, 0.08), VtSide{1, warn}, pal.radius});
}

// ---- figures ----

StatGrid::StatGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stat-grid"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(8);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
}

int StatGrid::cellExtent() const {
    // Every cell has the same two one-line styles: label over value with 2 between, 8
    // inside above and below, and the 1 px border.
    const double tallest = vtLinesHeight(this, kLabel, 1) + vtLinesHeight(this, kCellValue, 1);
    // The 2 is the gap between the lines, 16 the padding and the last 2 the borders: 20 in all,
    // the same as StatCell's margins of 9 + 9 plus its spacing of 2. Line heights of 16.2 and 20.3
    // give ceil(56.5) = 57.
    return static_cast<int>(std::ceil(tallest + 2 + 16 + 2));
}

void StatGrid::setPairs(const std::vector<StatPair>& pairs) {
    // With an unchanged number of pairs the cells are reused and just their texts change. The
    // static_cast below depends on this method putting nothing but StatCells into the grid.
    const bool same = pairs.size() == pairs_.size() && grid_->count() == static_cast<int>(pairs.size());
    pairs_ = pairs;
    if (same) {
        for (int i = 0; i < grid_->count(); ++i)
            static_cast<StatCell*>(grid_->itemAt(i)->widget())->set(pairs_[static_cast<std::size_t>(i)]);
        return;
    }
    vtClearLayout(grid_);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        auto* cell = new StatCell(pairs_[i], this);
        cell->setObjectName(QStringLiteral("stat-cell-%1").arg(i));
        // Fills two columns row by row: index 2 goes to row 1, column 0, and index 3 to row 1,
        // column 1.
        grid_->addWidget(cell, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    // New cells have no fixed height yet. The reuse path above can return without this because its
    // cells were placed when they were made.
    place();
}

void StatGrid::place() {
    const int h = cellExtent();
    for (int i = 0; i < grid_->count(); ++i) grid_->itemAt(i)->widget()->setFixedHeight(h);
}

void StatGrid::changeEvent(QEvent* e) {
    // The heights are fixed numbers derived from the fonts, so they have to be worked out again
    // when the font or style changes, or larger text would be cut.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) place();
    QWidget::changeEvent(e);
}

DayStrip::DayStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("day-strip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i] = new FitLine({}, Qt::AlignHCenter, this);
        items_[i]->setObjectName(QStringLiteral("day-item-%1").arg(i));
        // Equal stretch gives the items equal shares of the width, whatever the length of their
        // texts.
        row->addWidget(items_[i], 1);
    }
}

void DayStrip::setItems(const std::array<DayItem, 4>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DayItem& d = items[i];
        // Three runs on one line, so that the number can have its own weight and colour. The
        // spaces belong to the label and unit runs.
        items_[i]->setRuns({{d.label + QStringLiteral(" "), kLabel},
                            {d.number, VtTextStyle(13, 700, d.color).withTabular()},
                            {QStringLiteral(" ") + d.unit, kLabel}});
    }
}

void DayStrip::paintEvent(QPaintEvent*) { paintCell(this); }

// ---- fills ----

FillList::FillList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fill-list"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The rows live in a widget of their own, apart from the footer, so rebuild can clear rows_
    // without losing the footer, and rowCount does not count it.
    auto* rows = new QWidget(this);
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    col->addWidget(rows);
    footer_ = new FooterButton(this);
    footer_->setObjectName(QStringLiteral("fill-more"));
    auto* fr = new QHBoxLayout(footer_);
    fr->setContentsMargins(0, 6, 0, 6);
    footerText_ = new VtText(QString(), VtTextStyle(12, 500, VtColor::textMuted), footer_);
    footerText_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    fr->addWidget(footerText_);
    col->addWidget(footer_);
    connect(footer_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void FillList::setFills(const std::vector<TrainFill>& fills) {
    // The count test matters for an empty list: it equals the initial fills_, yet rebuild still
    // has to run to settle the footer's text and visibility. Once rows exist, an equal list keeps
    // its widgets.
    if (fills == fills_ && rows_->count() > 0) return;
    // expanded_ is left as it is, so a list the user has opened stays open when new fills arrive.
    fills_ = fills;
    rebuild();
}

void FillList::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    rebuild();
}

// Counts the rows chosen by fillRows for the current fold state, not the entries in fills_.
int FillList::rowCount() const { return rows_->count(); }

void FillList::rebuild() {
    // The rows are made anew each time, because the divider of a row depends on whether it is the
    // last: of 5 rows the one with index 4 goes without.
    vtClearLayout(rows_);
    const auto rows = fillRows(fills_, expanded_);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows_->addWidget(new FillRowView(rows[i], i + 1 == rows.size(), rows_->parentWidget()));
    // The footer is decided by the full number of fills and the fold state; when there is no text
    // for it, the button is hidden.
    const auto footer = fillFooter(static_cast<int>(fills_.size()), expanded_);
    footerText_->setText(footer.value_or(QString()));
    footer_->setVisible(footer.has_value());
    updateGeometry();
}

// ---- brackets ----

BracketRow::BracketRow(QWidget* parent) : VtStatefulButton(parent) {
    setObjectName(QStringLiteral("bracket-row"));
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(8);
    auto* title = new VtText(QStringLiteral("止盈止损"), VtTextStyle(13, 500), this);
    title->setWordWrap(false);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->setSpacing(6);
    hint_ = new FitLine({}, Qt::AlignLeft, this);
    hint_->setObjectName(QStringLiteral("bracket-row-hint"));
    // With an ignored width a long text does not widen the row; it gets what the other items
    // leave. The values line below is set up the same way, as setView shows one of the two in this
    // space.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(hint_, 1, Qt::AlignVCenter);
    values_ = new FitLine({}, Qt::AlignLeft, this);
    values_->setObjectName(QStringLiteral("bracket-row-values"));
    values_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(values_, 1, Qt::AlignVCenter);
    adopt_ = new VtButton(QStringLiteral("一键采纳"), VtButtonKind::text, this);
    adopt_->setObjectName(QStringLiteral("bracket-adopt-quick"));
    adopt_->setStyleFn([](const QWidget* c) {
        VtButtonStyle s;
        // Looked up whenever the style function runs, so the same function serves both window
        // widths.
        const bool narrow = VtLayout::of(c).narrow;
        s.minHeight = narrow ? 44 : 28;
        s.padding = QMarginsF(6, narrow ? 8 : 2, 6, narrow ? 8 : 2);
        s.textStyle = VtTextStyle(12, 600);
        return s;
    });
    adopt_->hide();
    row->addWidget(adopt_, 0, Qt::AlignVCenter);
    row->addWidget(new VtIcon(icons::tune, 18, VtColor::textMuted, this), 0, Qt::AlignVCenter);
    connect(adopt_, &QAbstractButton::clicked, this, [this] {
        // This button lies inside the row, which is a button itself. It takes its own mouse press,
        // so the row's clicked signal, which opens the sheet, is not emitted as well.
        if (!locked_) emit adopt();
    });
}

QAbstractButton* BracketRow::adoptButton() const { return adopt_; }

// isHidden reflects the choice made in setView even when the row as a whole is not on screen;
// isVisible would be false for both lines then.
QString BracketRow::shownText() const { return hint_->isHidden() ? values_->text() : hint_->text(); }

void BracketRow::setView(const SessionView& view, bool locked) {
    locked_ = locked;
    const BracketRowText t = bracketRowText(view);
    // Shows either the hint or the two values. The line that is not filled here keeps its old
    // text, but it is hidden below.
    if (t.hint) {
        hint_->setText(*t.hint, VtTextStyle(12, 400, VtColor::textMuted));
    } else {
        const VtTextStyle label(12, 400, VtColor::textMuted);
        const VtTextStyle tabular = VtTextStyle(13, 600).withTabular();
        // A level that is set gets its own colour, up for the take profit and down for the stop
        // loss; one that is not set is drawn muted.
        values_->setRuns({{QStringLiteral("盈 "), label},
                          {t.takeProfit, t.takeSet ? tabular.withRole(VtColor::up) : tabular.withRole(VtColor::textMuted)},
                          {QStringLiteral("   损 "), label},
                          {t.stopLoss, t.stopSet ? tabular.withRole(VtColor::down) : tabular.withRole(VtColor::textMuted)}});
    }
    hint_->setVisible(t.hint.has_value());
    values_->setVisible(!t.hint.has_value());
    // Offered only when there is a suggestion and the row is not locked, so the button does not
    // show where its click would be ignored.
    adopt_->setVisible(t.suggest && !locked);
    // The row reacts only while the game can take a bracket.
    setEnabled(!locked);
    update();
}

void BracketRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surface);
    p.drawRoundedRect(r, pal.radius, pal.radius);
    paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
}

// ---- the ledger ----

LedgerTier::LedgerTier(state::Scope& scope, PlaybackController::Tick tick, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("ledger"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    pnl_ = new PnlCard(this);
    liquidation_ = new LiquidationBar(this);
    stats_ = new StatGrid(this);
    days_ = new DayStrip(this);
    fills_ = new FillList;
    fillsFold_ = new Fold(fillsFoldLabel(0), fills_, nullptr, this);
    fillsFold_->setObjectName(QStringLiteral("fold-fills"));
    playbackRow_ = new PlaybackRow(scope_, std::move(tick));
    playback_ = new Fold(QStringLiteral("自动播放 · 速度"), playbackRow_, new PlaybackSummary(scope_), this);
    playback_->setObjectName(QStringLiteral("fold-playback"));
    bracket_ = new BracketRow(this);
    // The order of this list is the order on screen, from top to bottom.
    for (QWidget* w : {static_cast<QWidget*>(pnl_), static_cast<QWidget*>(liquidation_), static_cast<QWidget*>(stats_),
                       static_cast<QWidget*>(days_), static_cast<QWidget*>(fillsFold_), static_cast<QWidget*>(playback_),
                       static_cast<QWidget*>(bracket_)})
        col->addWidget(w);
    connect(bracket_, &QAbstractButton::clicked, this, [this] { editBrackets(); });
    connect(bracket_, &BracketRow::adopt, this, [this] { adoptSuggestion(); });
}

// The callers use the result without a null check, so a new block needs a case here as well as an
// entry in the lists in shownBlocks and setView.
QWidget* LedgerTier::blockWidget(LedgerBlock block) const {
    switch (block) {
    case LedgerBlock::pnl: return pnl_;
    case LedgerBlock::liquidation: return liquidation_;
    case LedgerBlock::stats: return stats_;
    case LedgerBlock::days: return days_;
    case LedgerBlock::fills: return fillsFold_;
    case LedgerBlock::playback: return playback_;
    case LedgerBlock::brackets: return bracket_;
    }
    return nullptr;
}

std::vector<LedgerBlock> LedgerTier::shownBlocks() const {
    std::vector<LedgerBlock> out;
    // Tests isHidden and not isVisible, so the answer holds even while the ledger itself is not on
    // screen. The result follows the column's order.
    for (LedgerBlock b : {LedgerBlock::pnl, LedgerBlock::liquidation, LedgerBlock::stats, LedgerBlock::days,
                          LedgerBlock::fills, LedgerBlock::playback, LedgerBlock::brackets})
        if (!blockWidget(b)->isHidden()) out.push_back(b);
    return out;
}

void LedgerTier::setView(const SessionView& v, bool busy, bool locked) {
    locked_ = locked;
    playbackRow_->setBusy(busy);
    const auto blocks = ledgerBlocks(v);
    const auto shown = [&](LedgerBlock b) { return std::find(blocks.begin(), blocks.end(), b) != blocks.end(); };
    // Each block is set one way or the other, so a block that the new view no longer lists
    // disappears.
    for (LedgerBlock b : {LedgerBlock::pnl, LedgerBlock::liquidation, LedgerBlock::stats, LedgerBlock::days,
                          LedgerBlock::fills, LedgerBlock::playback, LedgerBlock::brackets})
        blockWidget(b)->setVisible(shown(b));

    pnl_->setView(v);
    // When there is no liquidation text the bar keeps its last one. The other blocks are filled
    // even while hidden, so they are current when they next appear.
    if (const auto liq = liquidationText(v)) liquidation_->setText(*liq);
    stats_->setPairs(ledgerStats(v));
    days_->setItems(ledgerDays(v));
    // The label gets the number of fills in the view, whether or not the list below it is
    // expanded.
    fillsFold_->setLabel(fillsFoldLabel(static_cast<int>(v.fills.size())));
    fills_->setFills(v.fills);
    bracket_->setView(v, locked);
}

void LedgerTier::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Tap targets are a finger high in a narrow window only.
    const bool narrow = VtLayout::of(this).narrow;
    // Resize events come in quick succession, so the geometry is refreshed only when the window
    // crosses between narrow and wide. Layouts cache size hints, and updateGeometry makes them ask
    // these widgets again.
    if (narrow == narrow_) return;
    narrow_ = narrow;
    fills_->footer()->updateGeometry();
    bracket_->adoptButton()->updateGeometry();
    bracket_->updateGeometry();
}

void LedgerTier::editBrackets() {
    const auto& st = scope_.notifier(sessionControllerProvider).state();
    // editing_ stops a second sheet from opening over the first; without a view there is nothing
    // to edit.
    if (!st.view || locked_ || editing_) return;
    // Set before the coroutine starts, because its body runs at once up to its first suspension
    // and later clears this flag through the pointer it is given.
    editing_ = true;
    // The sheet judges prices against the price it opened with: the game holds still.
    scope_.notifier(playbackProvider).stop();
    // The view is copied into the coroutine here, so later changes of the state that st refers to
    // do not reach the open sheet.
    editAndApply(this, scope_.weak(), *st.view, &editing_);
}

void LedgerTier::adoptSuggestion() {
    const auto& st = scope_.notifier(sessionControllerProvider).state();
    // Judged again on the current state and not on what the row last showed, since the session may
    // have moved on between the drawing of the button and the click.
    if (!st.view || locked_ || !bracketSuggests(*st.view)) return;
    sendBracket(&scope_, suggestedStop(*st.view), std::nullopt);
}

}  // namespace vt
