/*
 * Turns clicks and slider moves into orders on the running game. The buttons stop playback and
 * hand the shared order size to the send routines, which add the picked reason and call the
 * session controller. The slider writes its value to the size holder, and the holder's watch then
 * refreshes the percentage, the thumb and the quantity preview, so sizes set elsewhere take the
 * same path. Each view update decides which buttons are usable and whether the focus note shows.
 */
#include "features/training/ui/parts/order_actions.h"

#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"
#include "features/training/model/catalog.h"
#include "features/training/state/playback.h"
#include "features/training/state/reason_pick.h"
#include "features/training/state/session_controller.h"
#include "features/training/state/training_holders.h"
#include "features/training/ui/parts/action_button.h"
#include "features/training/ui/training_hotkeys.h"
#include "features/training/ui/training_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vt {

// Opening orders (buy, short) carry the open reason and closing ones (sell, cover) the close
// reason. The pick is read before the await, so a change made while the order is under way does
// not alter it.
QCoro::Task<> sendOrder(state::Scope* scope, TradeSide side, std::optional<double> pct, std::optional<int> qty) {
    const ReasonPick pick = scope->read(reasonPickProvider);
    const bool opens = side == TradeSide::buy || side == TradeSide::shortSell;
    const std::optional<QString> reason = opens ? pick.openId : pick.closeId;
    // The scope may be gone when the order returns, so it is held weakly across the await and
    // looked up again afterwards.
    const state::WeakScope weak = scope->weak();
    co_await scope->notifier(sessionControllerProvider).order(pct, side, qty, reason);
    // A reason goes with one order only, whether it went through or not.
    if (state::Scope* s = weak.get()) s->notifier(reasonPickProvider).clear();
}

// The sign of the held quantity chooses the side: -300 is covered, 300 is sold. Returns without
// waiting for the order.
void sendClose(state::Scope* scope, const SessionView& view, double fraction) {
    const TradeSide side = view.qty < 0 ? TradeSide::cover : TradeSide::sell;
    // A rounded-up close goes out as an explicit quantity with no fraction, because the fraction
    // alone would not say that the quantity was raised. Otherwise only the fraction is sent.
    if (view.closeRoundedUp(fraction)) {
        sendOrder(scope, side, std::nullopt, view.closeQtyFor(fraction));
    } else {
        sendOrder(scope, side, fraction);
    }
}

namespace {

// Null until the controller has a view. The pointer leads into the controller's state, so use it
// at once and do not keep it past a state change.
const SessionView* shownView(state::Scope& scope) {
    const auto& st = scope.notifier(sessionControllerProvider).state();
    return st.view ? &*st.view : nullptr;
}

}  // namespace

OrderActions::OrderActions(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("order-actions"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    focusLine_ = new QWidget(this);
    focusLine_->setObjectName(QStringLiteral("focus-line"));
    auto* fl = new QHBoxLayout(focusLine_);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(4);
    fl->addWidget(new VtIcon(icons::pushPin, 14, VtColor::accent, focusLine_), 0, Qt::AlignTop);
    focusText_ = new VtText(QString(), VtTextStyle(12, 500, VtColor::accent), focusLine_);
    focusText_->setMaxLines(2);
    fl->addWidget(focusText_, 1);
    focusLine_->hide();
    col->addWidget(focusLine_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    buy_ = new ActionButton(QStringLiteral("买入"), false, VtColor::up, this);
    buy_->setObjectName(QStringLiteral("order-buy"));
    buy_->setKeycap(QStringLiteral("B"));
    sell_ = new ActionButton(QStringLiteral("卖出"), false, VtColor::down, this);
    sell_->setObjectName(QStringLiteral("order-sell"));
    sell_->setKeycap(QStringLiteral("S"));
    short_ = new ActionButton(QStringLiteral("做空"), true, std::nullopt, this);
    short_->setObjectName(QStringLiteral("order-short"));
    short_->setKeycap(QStringLiteral("D"));
    for (ActionButton* b : {buy_, sell_, short_}) row->addWidget(b, 1);
    col->addLayout(row);

    // Used by each of the three buttons before its order goes out, so the game does not play on by
    // itself while the player trades.
    auto stopPlayback = [this] { scope_.notifier(playbackProvider).stop(); };
    connect(buy_, &QAbstractButton::clicked, this, [this, stopPlayback] {
        stopPlayback();
        sendOrder(&scope_, TradeSide::buy, scope_.read(orderPctProvider));
    });
    // Without a view the side cannot be told, so the click does nothing and leaves playback
    // running.
    connect(sell_, &QAbstractButton::clicked, this, [this, stopPlayback] {
        const SessionView* view = shownView(scope_);
        if (!view) return;
        stopPlayback();
        sendClose(&scope_, *view, scope_.read(orderPctProvider));
    });
    connect(short_, &QAbstractButton::clicked, this, [this, stopPlayback] {
        stopPlayback();
        sendOrder(&scope_, TradeSide::shortSell, scope_.read(orderPctProvider));
    });
    focus_ = scope_.watch(focusProvider, [this] { refreshFocus(); });
}

// Buying needs a flat or long position and shorting a flat or short one, so neither button can
// turn a position around. With 300 held, buy may be on and short is off; with -300 it is the other
// way round, and the middle button covers.
void OrderActions::setView(const SessionView& v, bool busy) {
    finished_ = v.isFinished();
    // At the last bar the order buttons lock even if the game is not marked finished yet.
    const bool locked = busy || v.isFinished() || v.cursor >= v.totalBars;
    // The server said nothing can be bought: an order would only be refused.
    buy_->setEnabled(!locked && v.qty >= 0 && v.maxBuyQty > 0);
    sell_->setLabel(v.qty < 0 ? QStringLiteral("平空") : QStringLiteral("卖出"));
    // A short position can be covered whatever sellable says; a long one needs something sellable.
    sell_->setEnabled(!locked && (v.qty < 0 || v.sellable > 0));
    short_->setVisible(v.allowShort);
    short_->setEnabled(!locked && v.qty <= 0);
    refreshFocus();
}

// Called by the focus watch and by setView, which must set finished_ first. Because finished_
// starts true, the line stays hidden until a running game is shown.
void OrderActions::refreshFocus() {
    QString note;
    if (!finished_) {
        const auto focus = scope_.read(focusProvider);
        // Either level of the optional may be empty, and a note of blanks only trims to nothing;
        // all of these hide the line.
        if (focus.value && *focus.value) note = (*focus.value)->note.trimmed();
    }
    focusText_->setText(note);
    focusLine_->setVisible(!note.isEmpty());
}

// Asks for the line's own hidden flag, so the answer holds even while a parent widget is not on
// screen.
bool OrderActions::focusLineShown() const { return !focusLine_->isHidden(); }

// ---- size slider ----

namespace {

constexpr double kThumb = 14;

// Eleven stops in rising order: 0.05, then 0.1 to 1.0. Dividing by 10.0 avoids the rounding error
// that adding 0.1 repeatedly would build up.
std::vector<double> stops() {
    std::vector<double> s{SizeSlider::kMin};
    for (int i = 1; i <= 10; ++i) s.push_back(i / 10.0);
    return s;
}

}  // namespace

SizeSlider::SizeSlider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("order-pct-slider"));
    setCursor(Qt::PointingHandCursor);
    // With a fixed vertical policy, the height from sizeHint is the height the layout gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Maps a fraction to its place from 0 to 1 along the track: 0.05 gives 0, 0.075 gives 0.05, and
// from 0.1 upwards the place equals the fraction, so 0.5 sits at 0.5.
double SizeSlider::positionOf(double f) {
    f = std::clamp(f, kMin, 1.0);
    // The first tenth of the track holds 5 % … 10 %, the rest 10 % … 100 %.
    if (f <= 0.1) return (f - kMin) / (0.1 - kMin) * 0.1;
    return 0.1 + (f - 0.1) / 0.9 * 0.9;
}

double SizeSlider::stopNear(double position) {
    double best = kMin;
    // Larger than any distance between two places on a track of length 1, so the first stop is
    // taken. On a tie the smaller stop wins, since only a strictly nearer one replaces it.
    double bestD = 2;
    for (double s : stops()) {
        const double d = std::abs(positionOf(s) - position);
        if (d < bestD) {
            bestD = d;
            best = s;
        }
    }
    return best;
}

// Does not emit changed, so a refresh from the size holder cannot loop back into it. The value
// need not be a stop.
void SizeSlider::setValue(double f) {
    if (f == value_) return;
    value_ = f;
    update();
}

QSize SizeSlider::sizeHint() const {
    const bool compact = VtLayout::of(this).sizeClass == VtSizeClass::compact;
    return QSize(160, compact ? 44 : 28);
}

QRectF SizeSlider::track() const {
    // Thumb radius 7 plus half of its 2-pixel outline, so the thumb is not cut off at either end.
    const double pad = kThumb / 2 + 1;
    // The width is kept at 1 or more because pick divides by it.
    return QRectF(pad, height() / 2.0 - 2, std::max(1.0, width() - 2 * pad), 4);
}

void SizeSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF t = track();
    const QColor active = isEnabled() ? pal.accent : pal.textSubtle;
    p.setPen(Qt::NoPen);
    p.setBrush(pal.grid);
    p.drawRoundedRect(t, 2, 2);
    const double x = t.left() + positionOf(value_) * t.width();
    p.setBrush(active);
    p.drawRoundedRect(QRectF(t.left(), t.top(), x - t.left(), t.height()), 2, 2);
    // Stop marks, so the 10 % grid reads at a glance.
    p.setBrush(vtWithAlpha(pal.textMuted, 0.5));
    for (double s : stops()) {
        const double sx = t.left() + positionOf(s) * t.width();
        // Marks beneath the filled part or right at the thumb's centre are left out.
        if (sx > x + 2) p.drawEllipse(QPointF(sx, t.center().y()), 1.2, 1.2);
    }
    p.setBrush(active);
    p.setPen(QPen(pal.bg, 2));
    p.drawEllipse(QPointF(x, t.center().y()), kThumb / 2, kThumb / 2);
}

// Snaps the pointer to a stop and reports only real changes, so a drag within one stop stays
// silent. At width 160 the track starts at 8 and is 144 long: x = 50 gives 0.29 and picks 0.3.
void SizeSlider::pick(double x) {
    const QRectF t = track();
    const double pos = std::clamp((x - t.left()) / t.width(), 0.0, 1.0);
    const double f = stopNear(pos);
    if (f == value_) return;
    // Stored before the signal, so when the holder's refresh brings the same value back, setValue
    // returns early.
    value_ = f;
    update();
    emit changed(f);
}

void SizeSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pick(e->position().x());
}

void SizeSlider::mouseMoveEvent(QMouseEvent* e) {
    // A move event names no single button, so the held buttons are tested instead.
    if (e->buttons() & Qt::LeftButton) pick(e->position().x());
}

void SizeSlider::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
}

PositionSlider::PositionSlider(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("position-slider"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* title = new VtText(QStringLiteral("下单比例"), VtTextStyle(13, 500), this);
    title->setWordWrap(false);
    head->addWidget(title);
    if (hasHardwareKeyboard()) {
        auto* keys = new VtText(QStringLiteral("1234 快速切"), VtTextStyle(12, 400, VtColor::textSubtle), this);
        keys->setObjectName(QStringLiteral("order-pct-keys"));
        keys->setWordWrap(false);
        head->addWidget(keys);
    }
    head->addStretch(1);
    percent_ = new VtText(QString(), VtTextStyle(15, 600).withTabular(), this);
    percent_->setObjectName(QStringLiteral("order-pct"));
    percent_->setWordWrap(false);
    head->addWidget(percent_);
    col->addLayout(head);

    preview_ = new QWidget(this);
    preview_->setObjectName(QStringLiteral("qty-preview"));
    previewFlow_ = new VtFlowLayout(preview_, 12, 2);
    col->addWidget(preview_);

    slider_ = new SizeSlider(this);
    col->addWidget(slider_);
    connect(slider_, &SizeSlider::changed, this, [this](double f) { scope_.notifier(orderPctProvider).set(f); });
    // Without a view yet, this still updates the percentage and the thumb.
    pct_ = scope_.watch(orderPctProvider, [this] { refresh(shownView(scope_)); });
}

void PositionSlider::setView(const SessionView& v, bool enabled) {
    slider_->setEnabled(enabled);
    refresh(&v);
}

QString PositionSlider::percentText() const { return percent_->text(); }

// Runs on a size change and on each setView. A null view leaves the preview as it was.
void PositionSlider::refresh(const SessionView* view) {
    const double f = scope_.read(orderPctProvider);
    percent_->setText(orderPctText(f));
    slider_->setValue(f);
    if (!view) return;
    const auto items = qtyPreviewItems(*view, f);
    // This runs on every step of the game, which mostly changes the values: they are set in
    // place, and the items are built again only when their kinds, labels or looks change.
    QStringList now;
    // The bad flag is part of the key because it picks the text style at construction, which the
    // in-place update does not touch.
    for (const auto& i : items) now << i.id + i.label + (i.bad ? QStringLiteral("!") : QString());
    if (preview_->property("shown").toStringList() == now) {
        for (const auto& i : items)
            if (auto* value = preview_->findChild<VtText*>(i.id + QStringLiteral("-value"))) value->setText(i.value);
        return;
    }
    preview_->setProperty("shown", now);
    vtClearLayout(previewFlow_);
    for (const auto& i : items) {
        auto* item = new QWidget(preview_);
        item->setObjectName(i.id);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* label = new VtText(i.label, VtTextStyle(12, 400, VtColor::textMuted), item);
        label->setWordWrap(false);
        VtTextStyle vs = VtTextStyle(12, 600).withTabular();
        if (i.bad) vs = vs.withRole(VtColor::down);
        auto* value = new VtText(i.value, vs, item);
        value->setObjectName(i.id + QStringLiteral("-value"));
        value->setWordWrap(false);
        row->addWidget(label);
        row->addWidget(value);
        previewFlow_->addWidget(item);
    }
    preview_->setVisible(!items.empty());
    preview_->updateGeometry();
}

}  // namespace vt
