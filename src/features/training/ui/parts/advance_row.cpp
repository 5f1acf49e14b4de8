/*
 * Builds the row of buttons that moves a training game on and asks before a game is settled early.
 * Clicks start coroutines on the session controller without waiting for them, while setView caches
 * the end flag, the mode and the bars left that the click handlers read later. An early settlement
 * runs from settleEarly through the dialog to finish, with one flag on the row keeping a second
 * question from opening meanwhile. The intraday chip works apart from this: it follows the chart
 * controller and on a click writes a chart row into a provider.
 */
#include "features/training/ui/parts/advance_row.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/state/playback.h"
#include "features/training/state/session_controller.h"
#include "features/training/state/training_holders.h"
#include "features/training/ui/parts/action_button.h"
#include "design/dialog_frame.h"
#include "features/training/ui/training_texts.h"
#include "kline/chart/chart_controller.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

QCoro::Task<bool> confirmSettleEarly(QWidget* context, int barsLeft) {
    // The bar count ends its own line: run on, the two sentences overflow the dialog by a
    // word and leave it alone on a second line.
    QString text = settleConfirmText(barsLeft);
    const auto stop = text.indexOf(QChar(u'。'));
    // Breaks after the first full stop only, and only when text follows it: "A。B" has stop = 1 and
    // size 3, so it becomes two lines, while "A。" stays as it is.
    if (stop >= 0 && stop + 1 < text.size()) text.insert(stop + 1, QLatin1Char('\n'));
    auto* body = new VtText(text, VtTextStyle(14));
    auto* cancel = new VtButton(QStringLiteral("继续打"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("settle-early-cancel"));
    auto* confirm = new VtButton(QStringLiteral("结算"), VtButtonKind::filled);
    confirm->setObjectName(QStringLiteral("settle-early-confirm"));
    auto* frame = new DialogFrame(QStringLiteral("现在结算？"), body, {cancel, confirm});
    frame->setObjectName(QStringLiteral("settle-early-dialog"));
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, false); });
    QObject::connect(confirm, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    const QVariant answer = co_await showVtDialog(context, frame);
    // An invalid answer carries no decision and counts as no, so the game is settled only on an
    // explicit confirmation.
    co_return answer.isValid() && answer.toBool();
}

namespace {

// Fire and forget: the controller turns every failure into its state.
QCoro::Task<> runStep(state::Scope* scope, int n) { co_await scope->notifier(sessionControllerProvider).step(n); }
QCoro::Task<> runFinish(state::Scope* scope) { co_await scope->notifier(sessionControllerProvider).finish(); }
QCoro::Task<> runNewGame(state::Scope* scope, QString mode) {
    co_await scope->notifier(sessionControllerProvider).newGame(mode);
}

// The row and the scope may both end while the question is open, so neither is held by reference
// across the wait. They are checked separately: a confirmed settlement still runs when only the
// row is gone.
QCoro::Task<> settleAfterAsking(QPointer<AdvanceRow> row, state::WeakScope scope, int barsLeft, bool* confirming) {
    const bool yes = co_await confirmSettleEarly(row, barsLeft);
    // The flag is a member of the row, so the pointer is valid only while the row lives. It is
    // released on either answer, before the settlement itself starts.
    if (row) *confirming = false;
    state::Scope* s = scope.get();
    if (yes && s) co_await runFinish(s);
}

}  // namespace

IntradayEntry::IntradayEntry(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent)
    : QAbstractButton(parent), scope_(scope), chart_(std::move(chart)) {
    setObjectName(QStringLiteral("btn-intraday"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    data_ = chart_->dataChanges().listen([this] { refresh(); });
    selected_ = chart_->selectedRow().listen([this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The provider gets the chart row, not the session bar number shown in the label.
        if (row_) scope_.notifier(intradayRequestProvider).set(*row_);
    });
    refresh();
}

IntradayEntry::~IntradayEntry() = default;

// Keeps row_ set exactly while the chip is visible: a drill row without intraday data counts as no
// row, and the chip hides.
void IntradayEntry::refresh() {
    const auto row = chart_->drillRow();
    row_ = row && chart_->hasIntradayAt(*row) ? row : std::nullopt;
    if (row_) {
        const auto bar = chart_->sessionRowOf(*row_);
        // Session rows count from zero and the label from one, so row 11 reads "#12"; a chart row
        // that has no session row reads "#?".
        setText(QStringLiteral("看分时 #") + (bar ? QString::number(*bar + 1) : QStringLiteral("?")));
    }
    setVisible(row_.has_value());
    // The size policy is fixed, so the layout has to ask for the hint again when the label changes
    // length.
    updateGeometry();
    update();
}

QSize IntradayEntry::sizeHint() const {
    const QFontMetricsF fm(VtTextStyle(12, 500).withTabular().font(vtTextScale(this)));
    // The 36 pixels match paintEvent, where the text starts at 28 and its box ends 4 before the
    // edge. A text 60.2 wide gives 97, which leaves a box of 65. Change the two together, and keep
    // the same font in both.
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 16 + 16 + 4)), ActionButton::kHeight);
}

void IntradayEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(underMouse() ? vtWithAlpha(pal.text, 0.06) : QColor(Qt::transparent));
    p.drawRoundedRect(r, pal.radius, pal.radius);
    vtPaintIcon(p, QRectF(8, 0, 16, height()), icons::showChart, pal.textMuted, 16);
    p.setFont(VtTextStyle(12, 500).withTabular().font(vtTextScale(this)));
    p.setPen(pal.text);
    p.drawText(QRectF(28, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

AdvanceRow::AdvanceRow(state::Scope& scope, std::shared_ptr<VtChartController> chart, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("advance-row"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    advance_ = new ActionButton(QStringLiteral("观望 →"), true, std::nullopt, this);
    advance_->setObjectName(QStringLiteral("btn-next-bar"));
    step5_ = new ActionButton(QStringLiteral("+5"), true, std::nullopt, this);
    step5_->setObjectName(QStringLiteral("btn-step5"));
    settle_ = new ActionButton(QStringLiteral("结算"), true, std::nullopt, this);
    settle_->setObjectName(QStringLiteral("btn-settle-early"));
    intraday_ = new IntradayEntry(scope, std::move(chart), this);
    newGame_ = new ActionButton(QStringLiteral("换一局"), true, std::nullopt, this);
    newGame_->setObjectName(QStringLiteral("btn-new-game"));
    // The stretch factors give the advance button twice the share of the other action buttons; the
    // chip has 0 and keeps its own width.
    row->addWidget(advance_, 2);
    row->addWidget(step5_, 1);
    row->addWidget(settle_, 1);
    row->addWidget(intraday_, 0);
    row->addWidget(newGame_, 1);
    col->addLayout(row);
    note_ = new VtText(QStringLiteral("结算 = 按现价立刻结束本局并揭晓，不可逆"), VtTextStyle(12, 400, VtColor::textSubtle), this);
    note_->setObjectName(QStringLiteral("order-acthint"));
    note_->hide();
    col->addWidget(note_);

    auto stopPlayback = [this] { scope_.notifier(playbackProvider).stop(); };
    connect(advance_, &QAbstractButton::clicked, this, [this, stopPlayback] {
        stopPlayback();
        // One button has two jobs: once the last setView reported the end there is no bar left to
        // step to, so the click finishes the game.
        if (atEnd_) {
            runFinish(&scope_);
        } else {
            runStep(&scope_, 1);
        }
    });
    connect(step5_, &QAbstractButton::clicked, this, [this, stopPlayback] {
        stopPlayback();
        runStep(&scope_, 5);
    });
    connect(settle_, &QAbstractButton::clicked, this, [this] { settleEarly(); });
    connect(newGame_, &QAbstractButton::clicked, this, [this, stopPlayback] {
        stopPlayback();
        runNewGame(&scope_, mode_);
    });
}

// With 60 bars in total, cursor 57 leaves 3 and all moves stay open. At cursor 60 the advance
// button remains enabled to finish the game, while +5 is disabled and early settling hidden, so
// the dialog is not opened with a count of zero or less.
void AdvanceRow::setView(const SessionView& v, bool busy) {
    const bool atEnd = v.cursor >= v.totalBars;
    atEnd_ = atEnd;
    mode_ = v.mode;
    barsLeft_ = v.totalBars - v.cursor;
    const bool locked = busy || v.isFinished();
    advance_->setLabel(advanceLabel(v));
    advance_->setKeycap(atEnd ? std::nullopt : std::optional<QString>(QStringLiteral("H")));
    advance_->setEnabled(!locked);
    step5_->setKeycap(atEnd ? std::nullopt : std::optional<QString>(QStringLiteral("N")));
    step5_->setEnabled(!locked && !atEnd);
    settle_->setVisible(!atEnd && v.playedBars > 0);
    settle_->setEnabled(!locked);
    // A finished game locks the other actions but must not lock this one; only a busy controller
    // does.
    newGame_->setEnabled(!busy);
    note_->setVisible(atEnd || v.playedBars > 0);
}

void AdvanceRow::settleEarly() {
    if (confirming_) return;
    // Set before the call because a QCoro task starts running at once; set afterwards, it could
    // overwrite the release done by the coroutine. The bar count is passed by value, so the
    // question keeps the number from the moment of the click.
    confirming_ = true;
    settleAfterAsking(this, scope_.weak(), barsLeft_, &confirming_);
}

}  // namespace vt
