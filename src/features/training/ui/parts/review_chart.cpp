/*
 * Feeds one candle chart and the notes under it from the review providers of a single game.
 * Changes of the game, review, picked gap, framed bar or strategy book all run refresh(), which
 * gathers the content and passes it to load(); that reloads the controller only if the content
 * differs. Indicator preferences take a shorter path through applyPrefs() and touch no data. After
 * a load, and whenever the controller reports changed data, pinReadoutRow() puts the readout back
 * on the end of the frame unless the player is pointing elsewhere.
 */
#include "features/training/ui/parts/review_chart.h"

#include "design/async_view.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/strategy/model/strategy_levels.h"
#include "features/training/model/strategy_execution.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/review_providers.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/parts/advance_row.h"
#include "features/training/ui/training_body.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"
#include "kline/chart/reveal_source.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* vtext(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle muted12() { return VtTextStyle(12, 400, VtColor::textMuted); }

// "只看到第 n 根 …" on the accent at 12 %, and "看全部" that ends the framing.
class HindsightBanner final : public QWidget {
public:
    explicit HindsightBanner(std::function<void()> onClear, QWidget* parent) : QWidget(parent), onClear_(std::move(onClear)) {
        setObjectName(QStringLiteral("hindsight-banner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 2, 12, 2);
        row->setSpacing(4);
        row->addWidget(new VtIcon(icons::history, 13, VtColor::accent, this), 0, Qt::AlignVCenter);
        text_ = vtext(QString(), VtTextStyle(12, 400, VtColor::accent), this, QStringLiteral("hindsight-text"));
        text_->setMaxLines(1);
        row->addWidget(text_, 1, Qt::AlignVCenter);
        auto* clear = vtext(QStringLiteral("看全部"), VtTextStyle(12, 700, VtColor::accent), this, QStringLiteral("hindsight-clear"));
        clear->setWordWrap(false);
        clear->setCursor(Qt::PointingHandCursor);
        // The clear text is a plain text widget without a click signal, so its mouse events are
        // caught by this filter.
        clear->installEventFilter(this);
        clear_ = clear;
        row->addWidget(clear, 0, Qt::AlignVCenter);
    }
    void setFrameBar(int bar) { text_->setText(hindsightBannerText(bar)); }
    QWidget* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), vtWithAlpha(vtPalette(this).accent, 0.12));
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only a left-button release on the clear text ends the framing, and it is consumed here;
        // other events take the normal path.
        if (watched == clear_ && e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            onClear_();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }

private:
    std::function<void()> onClear_;
    VtText* text_;
    QWidget* clear_;
};

// A letter on a small box of its colour, then its caption.
QWidget* markChip(const QString& letter, VtColor color, const QString& caption, QWidget* parent) {
    // The box keeps the colour role and resolves it at paint time, so it is drawn from the palette
    // in force at that moment.
    class Letter final : public QWidget {
    public:
        Letter(const QString& letter, VtColor color, QWidget* parent) : QWidget(parent), color_(color) {
            auto* l = new QHBoxLayout(this);
            l->setContentsMargins(3, 1, 3, 1);
            auto* t = vtext(letter, VtTextStyle(12, 700, VtColor::onFill), this);
            t->setWordWrap(false);
            l->addWidget(t);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(vtPalette(this).color(color_));
            p.drawRoundedRect(QRectF(rect()), 2, 2);
        }

    private:
        VtColor color_;
    };
    auto* chip = new QWidget(parent);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new Letter(letter, color, chip), 0, Qt::AlignVCenter);
    auto* t = vtext(caption, muted12(), chip);
    t->setWordWrap(false);
    row->addWidget(t, 0, Qt::AlignVCenter);
    // Fixed in both directions, the chip keeps its natural size in the flow layout and wraps to
    // the next line as a whole.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

}  // namespace

// Builds a block of fixed height in which the chart column and the status view take turns, and the
// notes below it. Listeners are attached once all the widgets they touch exist, and the closing
// refresh() shows the current state without waiting for a change.
ReviewChart::ReviewChart(state::Scope& scope, QString sessionId, QWidget* parent)
    : QWidget(parent), scope_(scope), id_(std::move(sessionId)), controller_(std::make_unique<VtChartController>()) {
    setObjectName(QStringLiteral("review-chart"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    block_ = new QWidget(this);
    block_->setObjectName(QStringLiteral("review-chart-block"));
    auto* bl = new QVBoxLayout(block_);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    chartColumn_ = new QWidget(block_);
    auto* cc = new QVBoxLayout(chartColumn_);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(0);
    // The banner does not hide itself. Clearing the provider triggers the hindsight watch, and
    // refresh() then hides the banner and loads the chart without the frame.
    auto* banner = new HindsightBanner([this] { scope_.notifier(hindsightProvider(id_)).clear(); }, chartColumn_);
    banner->hide();
    banner_ = banner;
    cc->addWidget(banner_);
    chart_ = new VtCandleChart(*controller_, chartColumn_);
    cc->addWidget(chart_, 1);
    bl->addWidget(chartColumn_, 1);
    VtAsyncView::Options o;
    o.what = QStringLiteral("图");
    o.onRetry = [this] { scope_.invalidate(reviewSessionProvider(id_)); };
    status_ = new VtAsyncView(std::move(o), block_);
    bl->addWidget(status_, 1);
    col->addWidget(block_);
    notes_ = new QWidget(this);
    notes_->setObjectName(QStringLiteral("review-chart-notes"));
    auto* nl = new QVBoxLayout(notes_);
    nl->setContentsMargins(0, 4, 0, 0);
    nl->setSpacing(2);
    notes_->hide();
    col->addWidget(notes_);

    // Attached before the first refresh(), so data changes raised by the first load are already
    // heard.
    pin_ = std::make_unique<ListenerHandle>(controller_->dataChanges().listen([this] { pinReadoutRow(); }));
    prefs_ = scope_.watch(indicatorPrefsProvider, [this] { applyPrefs(); });
    game_ = scope_.watch(reviewSessionProvider(id_), [this] { refresh(); });
    review_ = scope_.watch(reviewProvider(id_), [this] { refresh(); });
    gap_ = scope_.watch(focusedGapProvider(id_), [this] { refresh(); });
    hindsight_ = scope_.watch(hindsightProvider(id_), [this] { refresh(); });
    book_ = scope_.watch(strategyBookProvider, [this] { refresh(); });
    fitHeight();
    refresh();
}

ReviewChart::~ReviewChart() {
    // The readout pin goes first, then the view, then the controller it draws.
    pin_.reset();
    // The view draws from *controller_ by reference. Left to Qt's parent ownership it would be
    // deleted in ~QWidget, after the members, the controller among them, are gone. Deleting it
    // here also takes it out of its parent's children, so it is not deleted twice.
    delete chart_;
    chart_ = nullptr;
    controller_->dispose();
}

QSize ReviewChart::sizeHint() const { return QSize(720, layout()->sizeHint().height()); }

void ReviewChart::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitHeight();
}

// The height depends on the layout width, the text scale and whether a frame is loaded, as the
// banner takes room in the block. It reads loaded_, which is why refresh() calls it after load().
void ReviewChart::fitHeight() {
    const int h = reviewChartHeight(VtLayout::of(this).width, vtTextScale(this), loaded_ && loaded_->frameBar.has_value());
    // Setting the height causes another layout pass, so it is skipped once it fits; this keeps
    // resizeEvent() from feeding itself. The minimum is checked as well because a block may happen
    // to be h pixels high without being fixed there: height 480 with minimum 0 still needs the
    // call.
    if (block_->height() != h || block_->minimumHeight() != h) block_->setFixedHeight(h);
}

void ReviewChart::refresh() {
    const auto game = scope_.read(reviewSessionProvider(id_));
    const auto review = scope_.read(reviewProvider(id_));
    // A game value wins over an error or a running reload, so the chart stays up while newer data
    // is fetched. The review and the strategy book are optional and passed on as null while they
    // have no value.
    if (game.value) {
        const auto book = scope_.read(strategyBookProvider);
        std::vector<VtStrategyMark> marks;
        for (const StrategyLevel& level : sessionStrategyLevels(*game.value, book.value ? &*book.value : nullptr))
            marks.push_back(VtStrategyMark{level.price, level.label});
        const std::optional<int> frame = scope_.read(hindsightProvider(id_));
        // view_ has to be set before load(), because the pinning done there reads the bars of the
        // new game from it.
        view_ = game.value;
        load(reviewChartContent(*game.value, review.value ? &*review.value : nullptr, scope_.read(focusedGapProvider(id_)),
                                marks, frame));
        banner_->setVisible(frame.has_value());
        // The cast holds because the constructor creates banner_ as a HindsightBanner.
        if (frame) static_cast<HindsightBanner*>(banner_)->setFrameBar(*frame);
        chartColumn_->show();
        status_->hide();
    } else {
        chartColumn_->hide();
        status_->show();
        if (game.error && review.error) {
            // The body says what failed.
            if (status_->shows() != VtAsyncView::Shows::data) status_->showData(new QWidget);
        } else if (game.error) {
            status_->showError(game.error, game.loading);
        } else if (status_->shows() != VtAsyncView::Shows::loading) {
            status_->showLoading();
        }
    }
    fitHeight();

    // The notes, once there is a game.
    std::optional<ReviewChartNotes> notes;
    if (game.value) notes = reviewChartNotes(review.value ? &*review.value : nullptr, *game.value, scope_.read(hindsightProvider(id_)));
    // Equal notes keep their widgets. On the first pass without a game both sides are empty and
    // the notes stay hidden, as the constructor left them.
    if (notes == shownNotes_) return;
    shownNotes_ = notes;
    vtClearLayout(notes_->layout());
    notes_->setVisible(notes && !notes->empty());
    if (!notes || notes->empty()) return;
    auto* nl = static_cast<QVBoxLayout*>(notes_->layout());
    if (notes->tailCaption) nl->addWidget(vtext(*notes->tailCaption, muted12(), notes_, QStringLiteral("review-tail-caption")));
    if (notes->tailNone) nl->addWidget(vtext(*notes->tailNone, muted12(), notes_, QStringLiteral("review-tail-none")));
    // The legend is made only if it will hold at least one chip; an empty one would still take up
    // a row's spacing.
    if (notes->fillChips || notes->ruleChip) {
        auto* legend = new QWidget(notes_);
        legend->setObjectName(QStringLiteral("review-mark-legend"));
        auto* flow = new VtFlowLayout(legend, 12, 2);
        flow->setContentsMargins(0, 0, 0, 0);
        if (notes->fillChips) {
            flow->addWidget(markChip(QStringLiteral("B"), VtColor::up, QStringLiteral("你的买入"), legend));
            flow->addWidget(markChip(QStringLiteral("S"), VtColor::down, QStringLiteral("你的卖出"), legend));
        }
        if (notes->ruleChip) flow->addWidget(markChip(QStringLiteral("标"), VtColor::accent, *notes->ruleChip, legend));
        nl->addWidget(legend);
    }
    if (notes->ruleNone) nl->addWidget(vtext(*notes->ruleNone, muted12(), notes_, QStringLiteral("review-rule-none")));
}

void ReviewChart::load(ReviewChartContent content) {
    // Only what is shown counts: the same game and review arriving again reload nothing.
    if (loaded_ == content) return;
    // A picked trip or gap reloads the same game: what the player drew on it stays.
    loadReviewChart(*controller_, content, loaded_ && loaded_->sessionId == content.sessionId);
    // Stored before the two calls at the end, since both applyPrefs() and pinReadoutRow() work
    // from loaded_ and return early without it.
    loaded_ = std::move(content);
    ++loads_;
    pinnedRow_.reset();
    applyPrefs();
    pinReadoutRow();
}

void ReviewChart::applyPrefs() {
    // Preferences may change before a game has arrived; nothing is pushed then, and load() calls
    // this again once there is content.
    if (!loaded_) return;
    pushPrefsToChart(scope_, *controller_, controller_->settings().periods);
    const bool levels = scope_.read(indicatorPrefsProvider).showStrategyLevels;
    // Hiding the levels sends an empty list while loaded_ keeps the marks, so switching them back
    // on needs no reload.
    controller_->setStrategyMarks(levels ? loaded_->strategyMarks : std::vector<VtStrategyMark>{});
}

// Finds the chart row where the frame ends: the framed bar if there is one, else the game's last
// bar. Gives nothing when there are no bars or the rows stop before the target.
std::optional<int> ReviewChart::frameEndRow() const {
    if (!view_ || view_->bars.empty()) return std::nullopt;
    // The clamp keeps a frame outside the game on a real bar: with 100 bars, frame 30 takes
    // bars[30] and frame 250 takes bars[99]. It needs n to be at least 1, which the check above
    // ensures.
    const int n = static_cast<int>(view_->bars.size());
    const int target = loaded_ && loaded_->frameBar ? view_->bars[std::size_t(std::clamp(*loaded_->frameBar, 0, n - 1))].index
                                                    : view_->bars.back().index;
    const RevealDataSource& source = controller_->source();
    // An upper bound for the walk that leaves room for the warm-up bars: 100 bars and 40 warm-up
    // bars give at most 140 rows. A null bar ends it sooner.
    const int rows = n + static_cast<int>(view_->warmup.size());
    for (int row = 0; row < rows; ++row) {
        const KlineBar* bar = source.barAtRow(row);
        if (!bar) break;
        // The first row at or past the target wins, so a target without a row of its own still
        // finds one: with row indexes 4, 9 and 14, target 7 gives row 1.
        if (bar->index >= target) return row;
    }
    return std::nullopt;
}

void ReviewChart::pinReadoutRow() {
    if (!loaded_) return;
    const auto row = frameEndRow();
    if (!row) return;
    // The player is pointing at another row: the readout follows the pointer.
    const auto hovered = controller_->hoverRow();
    // A hover row equal to the last pin was set here and may be moved. If the last pin was 139 and
    // the frame now ends at row 27, a hover on 139 moves to 27, while a hover on 100 is left to
    // the player.
    if (hovered && hovered != pinnedRow_) return;
    // Recorded before the hover changes, so a call that comes back here during setHoverRow()
    // recognises the row as its own pin.
    pinnedRow_ = row;
    if (hovered != row) controller_->setHoverRow(row);
}

}  // namespace vt
