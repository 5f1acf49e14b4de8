/*
 * Draws the play button and speed chips, and turns clicks into calls on the playback controller.
 * No click handler touches the widgets: the controller's state changes, the watch fires, and
 * refresh() copies that state onto button and chips. Geometry is worked out by hand in place(),
 * which serves both measuring and moving. PlaybackSummary follows the same provider but shows just
 * the current speed.
 */
#include "features/training/ui/parts/playback_row.h"

#include "design/measure.h"
#include "design/text.h"
#include "features/training/ui/parts/action_button.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

constexpr int kChipGap = 4;
constexpr int kButtonWidth = 84;
constexpr int kChipHeight = 30;

// Shared by chipWidth() and paintEvent(), so the measured text and the drawn text use the same
// base style.
VtTextStyle chipText() { return VtTextStyle(12, 600).withTabular(); }

// Fire and forget: the controller reports its own failures.
QCoro::Task<> setSpeedOf(PlaybackController* c, PlaySpeed speed, PlaybackController::Tick tick) {
    // tick is a by-value parameter, so it lives in the coroutine's frame while the call is
    // suspended.
    co_await c->setSpeed(speed, std::move(tick));
}

}  // namespace

SpeedChip::SpeedChip(const QString& label, int width, QWidget* parent) : QAbstractButton(parent), width_(width) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SpeedChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize SpeedChip::sizeHint() const { return QSize(width_, kChipHeight); }

void SpeedChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    // A 1 px pen is centred on its path; the half-pixel inset keeps the whole stroke inside the
    // widget and sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = pal.radius;
    p.setBrush(selected_ ? vtWithAlpha(pal.accent, 0.14) : QColor(Qt::transparent));
    p.setPen(QPen(selected_ ? pal.accent : pal.border, 1));
    p.drawRoundedRect(r, radius, radius);
    VtTextStyle ts = chipText();
    // The heavier weight changes the text alone: the chip's size is fixed, so selecting one never
    // shifts its neighbours.
    if (selected_) ts = ts.withWeight(700);
    p.setFont(ts.font(vtTextScale(this)));
    p.setPen(selected_ ? pal.accent : pal.textMuted);
    p.drawText(rect(), Qt::AlignCenter, text());
}

int PlaybackRow::chipWidth(const QWidget* context) {
    QStringList labels;
    for (PlaySpeed s : kPlaySpeeds) labels << playSpeedLabel(s);
    // Rounded up so that a fraction of a pixel is not cut: a widest label of 41.3 gives 42 + 18 =
    // 60.
    return static_cast<int>(std::ceil(vtWidestText(context, labels, chipText()))) + 18;
}

PlaybackRow::PlaybackRow(state::Scope& scope, PlaybackController::Tick tick, QWidget* parent)
    : QWidget(parent), scope_(scope), tick_(std::move(tick)) {
    setObjectName(QStringLiteral("playback-row"));
    play_ = new ActionButton(QStringLiteral("▶ 自动"), true, std::nullopt, this);
    play_->setObjectName(QStringLiteral("btn-autoplay"));
    play_->setKeycap(QStringLiteral("A"));
    connect(play_, &QAbstractButton::clicked, this, [this] {
        // The controller's state is asked at the moment of the click, so the choice does not
        // depend on the button's label.
        auto& c = scope_.notifier(playbackProvider);
        if (c.state().playing) {
            c.stop();
        } else {
            c.start(tick_);
        }
    });
    const int w = chipWidth(this);
    for (PlaySpeed s : kPlaySpeeds) {
        auto* chip = new SpeedChip(playSpeedLabel(s), w, this);
        chip->setObjectName(QStringLiteral("speed-chip-%1").arg(playSpeedName(s)));
        connect(chip, &QAbstractButton::clicked, this,
                [this, s] { setSpeedOf(&scope_.notifier(playbackProvider), s, tick_); });
        // Chips are stored in the order of kPlaySpeeds; refresh() pairs the two by index.
        chips_.push_back(chip);
    }
    // This comes after the button and chips exist, because refresh() uses both.
    watch_ = scope_.watch(playbackProvider, [this] { refresh(); });
    refresh();
}

void PlaybackRow::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    refresh();
}

void PlaybackRow::refresh() {
    const PlaybackState st = scope_.read(playbackProvider);
    play_->setLabel(st.playing ? QStringLiteral("‖ 暂停") : QStringLiteral("▶ 自动"));
    play_->setSecondary(!st.playing);
    play_->setColor(VtColor::accent);
    // A request in flight must not keep the player from pausing.
    play_->setEnabled(!busy_ || st.playing);
    for (std::size_t i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(kPlaySpeeds[i] == st.speed);
}

// The 16 is four gaps of 4 between five chips, the 92 is the button's 84 plus a gap of 8. Chips 60
// wide need 300 + 16 + 92 = 408. sizeHint() and place() repeat this sum, so all three must change
// together.
bool PlaybackRow::oneLine() const { return width() >= 5 * chipWidth(this) + 16 + 92; }

QSize PlaybackRow::sizeHint() const {
    const int w = 5 * chipWidth(this) + 16 + 92;
    return QSize(w, heightForWidth(w));
}

int PlaybackRow::heightForWidth(int width) const { return place(width, false); }

void PlaybackRow::resizeEvent(QResizeEvent*) { place(width(), true); }

// Returns the height needed at this width. With apply false it moves nothing, which lets
// heightForWidth() use it; resizeEvent() passes true to set the geometry by the same arithmetic.
int PlaybackRow::place(int width, bool apply) const {
    const int cw = chipWidth(this);
    const bool one = width >= 5 * cw + 16 + 92;
    const int bh = ActionButton::kHeight;
    if (apply) play_->setGeometry(0, 0, kButtonWidth, bh);
    if (one) {
        // The chips fill the rest of the line, centred on the button's height.
        const int x0 = kButtonWidth + 8;
        const int y = (bh - kChipHeight) / 2;
        if (apply)
            for (std::size_t i = 0; i < chips_.size(); ++i)
                chips_[i]->setGeometry(x0 + static_cast<int>(i) * (cw + kChipGap), y, cw, kChipHeight);
        return bh;
    }
    int x = 0;
    int y = bh + 8;
    for (SpeedChip* chip : chips_) {
        // The test on x keeps the first chip of a line in place even when it is wider than the
        // row. With chips of 60 and a width of 200 they start at 0, 64 and 128; the fourth would
        // end at 252 and wraps.
        if (x > 0 && x + cw > width) {
            x = 0;
            y += kChipHeight + kChipGap;
        }
        if (apply) chip->setGeometry(x, y, cw, kChipHeight);
        x += cw + kChipGap;
    }
    // y is the top of the last chip line. Two lines below the button come to bh + 8 + 30 + 4 + 30.
    return y + kChipHeight;
}

PlaybackSummary::PlaybackSummary(state::Scope& scope, QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    label_ = new VtText(QString(), VtTextStyle(12, 600, VtColor::textMuted).withTabular(), this);
    label_->setObjectName(QStringLiteral("playback-summary"));
    label_->setWordWrap(false);
    l->addWidget(label_);
    // The scope is captured by reference and must outlive the subscription that uses it.
    auto update = [this, &scope] { label_->setText(playSpeedLabel(scope.read(playbackProvider).speed)); };
    watch_ = scope.watch(playbackProvider, update);
    update();
}

QString PlaybackSummary::text() const { return label_->text(); }

}  // namespace vt
