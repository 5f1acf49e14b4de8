/*
 * Builds the play area and keeps it arranged: the chart panel, the order column, and above both an
 * optional banner and first-game strip. Game state enters through setState, which keeps the
 * session id and periods and passes the view on to the order panel. The top-level geometry is
 * computed by hand in relayout, after a resize and after changes to the banner, strip, pinned tier
 * or preferences. The minute line of a day is fetched by a coroutine and laid over the chart, and
 * a request counter shared with setState discards answers that come too late.
 */
#include "features/training/ui/training_body.h"

#include "app/router/router.h"
#include "core/net/failure_policy.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/notice.h"
#include "design/scroll_fade.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/data/train_repository.h"
#include "features/training/model/catalog.h"
#include "features/training/state/indicator_prefs.h"
#include "features/training/state/reason_pick.h"
#include "features/training/state/session_controller.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/parts/how_to_play_strip.h"
#include "features/training/ui/parts/intraday_panel.h"
#include "features/training/ui/parts/order_panel.h"
#include "features/training/ui/parts/order_tier.h"
#include "features/training/ui/training_measures.h"
#include "kline/chart/candle_chart.h"
#include "kline/chart/chart_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

constexpr int kNoticeMs = 1920;
constexpr int kPanelMargin = 12;

// The rounded frame of the chart panel, drawn over its content so the chart's square
// corners are covered by the page colour.
class PanelEdge final : public QWidget {
public:
    // Mouse events pass through to the chart underneath, and no background is painted, so the
    // chart stays visible inside the frame.
    explicit PanelEdge(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const double r = vtOf(this).brMd();
        // The half-pixel inset centres the 1 px pen on whole pixels: in a width of 100 the box
        // runs from 0.5 to 99.5, so the left stroke covers exactly 0 to 1.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addRoundedRect(box, r, r);
        p.fillPath(outside.subtracted(inside), pal.bg);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, r, r);
    }
};

class LoggedOutBanner final : public QWidget {
public:
    explicit LoggedOutBanner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("logged-out-banner"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 8, 6);
        row->setSpacing(4);
        row->addWidget(new VtIcon(icons::lock, 14, VtColor::up, this), 0, Qt::AlignVCenter);
        auto* text = new VtText(QStringLiteral("登录已失效 —— 这一局还在，但走一步、下单都会被拒"), VtTextStyle(12, 400, VtColor::up), this);
        text->setMaxLines(2);
        row->addWidget(text, 1, Qt::AlignVCenter);
        auto* login = new VtButton(QStringLiteral("去登录"), VtButtonKind::text, this);
        login->setObjectName(QStringLiteral("logged-out-login"));
        // The style is a function of the widget, so the colour is looked up when the style is
        // evaluated and not fixed at construction.
        login->setStyleFn([](const QWidget* c) {
            VtButtonStyle s;
            s.foreground = vtAll(vtPalette(c).up);
            s.minHeight = 32;
            s.padding = QMarginsF(12, 6, 12, 6);
            return s;
        });
        login->setMinimumWidth(44);
        connect(login, &QAbstractButton::clicked, this, [this] {
            if (auto* router = VtRouter::of(this)) router->go(QStringLiteral("/login"));
        });
        row->addWidget(login, 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), vtWithAlpha(vtPalette(this).up, 0.12));
    }
};

// The drill hint strip on the raised surface.
class DrillHintStrip final : public QWidget {
public:
    // Takes over a text created without a parent. syncDrillHint later climbs from this text
    // through the strip to the box around it, so the nesting must stay as it is.
    explicit DrillHintStrip(VtText* text, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("drill-span-hint"));
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(10, 5, 10, 5);
        text->setParent(this);
        l->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        vtPaintDecoration(p, rect(), VtDecoration{vtPalette(this).surfaceHigh, vtOf(this).panelBorder(), vtOf(this).brSm()});
    }
};

// The preferences hold sequences while the chart takes sets, so order and duplicates are dropped
// here.
std::set<VtOverlay> overlaySet(const IndicatorPrefs& p) { return {p.overlays.begin(), p.overlays.end()}; }
std::set<VtSubIndicator> subSet(const IndicatorPrefs& p) { return {p.subs.begin(), p.subs.end()}; }

}  // namespace

// Reads the preferences once and does not follow them. The watch in the TrainingBody constructor
// calls it again on each change while a game is on screen.
void pushPrefsToChart(state::Scope& scope, VtChartController& chart, const std::vector<VtPeriod>& offered) {
    const IndicatorPrefs prefs = scope.read(indicatorPrefsProvider);
    chart.applyPrefs(prefs.candleStyle, prefs.mode, overlaySet(prefs), prefs.params, prefs.periodFor(offered),
                     prefs.priceAxis, subSet(prefs));
}

TrainingBody::TrainingBody(state::Scope& scope, QWidget* parent)
    : QWidget(parent), scope_(scope), chartController_(scope.read(chartControllerProvider)) {
    setObjectName(QStringLiteral("training-body"));
    banner_ = new LoggedOutBanner(this);
    banner_->hide();

    chartPanel_ = new QWidget(this);
    chartPanel_->setObjectName(QStringLiteral("chart-panel"));
    chartColumn_ = new QWidget(chartPanel_);
    auto* col = new QVBoxLayout(chartColumn_);
    // The 1 px margin leaves room for the border that PanelEdge draws on top.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto* hintText = new VtText(QString(), VtTextStyle(12, 400, VtColor::textMuted));
    hintText->setWordWrap(false);
    hintText->setMaxLines(1);
    // The Ignored width policy keeps a long hint from forcing a minimum width on the chart column.
    hintText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    drillHint_ = hintText;
    auto* strip = new DrillHintStrip(hintText, chartColumn_);
    auto* stripBox = new QWidget(chartColumn_);
    auto* sl = new QVBoxLayout(stripBox);
    sl->setContentsMargins(8, 8, 8, 4);
    sl->addWidget(strip);
    stripBox->hide();
    col->addWidget(stripBox);
    chart_ = new VtCandleChart(*chartController_, chartColumn_);
    chart_->setObjectName(QStringLiteral("training-chart"));
    chart_->onOpenIntraday = [this](int row) { openIntraday(row); };
    chart_->onDrillToDay = [this](int row) { drillToDay(row); };
    col->addWidget(chart_, 1);
    // No pointer is kept: relayout finds the edge among the children of chartPanel_, sizes it and
    // raises it.
    new PanelEdge(chartPanel_);

    orderColumn_ = new QWidget(this);
    orderColumn_->setObjectName(QStringLiteral("order-column"));
    auto* oc = new QVBoxLayout(orderColumn_);
    oc->setContentsMargins(0, 0, 0, 0);
    oc->setSpacing(12);
    scroll_ = new QScrollArea(orderColumn_);
    scroll_->setObjectName(QStringLiteral("order-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panel_ = new OrderPanel(scope_, chartController_);
    // setWidget makes the scroll area the owner of the panel. It also switches the panel's
    // background fill on, so the call that switches it off has to come afterwards.
    scroll_->setWidget(panel_);
    scroll_->viewport()->setAutoFillBackground(false);
    panel_->setAutoFillBackground(false);
    pinned_ = new QWidget(orderColumn_);
    pinned_->setObjectName(QStringLiteral("pinned-tier"));
    auto* pl = new QVBoxLayout(pinned_);
    pl->setContentsMargins(0, 0, 0, 0);
    pinned_->hide();
    oc->addWidget(new VtScrollFade(scroll_, VtColor::bg, 24, Qt::Vertical, orderColumn_), 1);
    oc->addWidget(pinned_, 0);
    connect(panel_, &OrderPanel::tier1PinChanged, this, [this](bool pinned) { placeTier1(pinned); });

    drill_ = chartController_->drillHint().listen([this] { syncDrillHint(); });
    prefs_ = scope_.watch(indicatorPrefsProvider, [this] {
        // Before the first setState there is no session and periods_ is empty, so there is nothing
        // to match the preferences against.
        if (sessionId_) pushPrefsToChart(scope_, *chartController_, periods_);
        relayout();  // a sub-chart changes the stacked chart's height
    });
    intradayRequest_ = scope_.watch(intradayRequestProvider, [this](const std::optional<int>& row) {
        // An empty value means that nothing is requested. A real request is cleared before it is
        // acted on.
        if (!row) return;
        scope_.notifier(intradayRequestProvider).clear();
        openIntraday(*row);
    });
}

TrainingBody::~TrainingBody() = default;

// The session check must come before sessionId_ is overwritten. On the first call there is no
// earlier game, so nothing is closed.
void TrainingBody::setState(const SessionView& view, bool busy, bool needsLogin, bool noHint) {
    (void)noHint;
    // Another game: the minute line of the old one goes, and so do its pending answers.
    if (sessionId_ && *sessionId_ != view.sessionId) {
        // A fetch still waiting holds the older number and drops its answer when it resumes.
        ++requests_;
        closeIntraday();
    }
    sessionId_ = view.sessionId;
    periods_ = view.periods();
    busy_ = busy;
    if (needsLogin != needsLogin_) {
        needsLogin_ = needsLogin;
        banner_->setVisible(needsLogin);
        relayout();
    }
    // Comes after relayout because that may change tall_ and wide_, and the panel must end up with
    // this view and the current flags.
    panel_->setView(view, busy, tall_, !wide_);
}

void TrainingBody::setHowToPlay(std::optional<int> barsToPlay, std::function<void()> onDismiss) {
    // An unchanged bar count keeps the existing strip together with the callback it already has.
    if (barsToPlay == stripBars_) return;
    stripBars_ = barsToPlay;
    if (strip_) {
        strip_->hide();
        // deleteLater keeps the old strip alive until control is back in the event loop, so this
        // method can run from inside the strip's own callback.
        strip_->deleteLater();
        strip_ = nullptr;
    }
    if (barsToPlay) {
        strip_ = new HowToPlayStrip(*barsToPlay, std::move(onDismiss), this);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        strip_->show();
    }
    relayout();
}

void TrainingBody::resizeEvent(QResizeEvent*) { relayout(); }

QSize TrainingBody::minimumSizeHint() const {
    // The smallest chart and the smallest order area under it still fit.
    return QSize(0, static_cast<int>(std::ceil(kMinStackedBody)));
}

// Works from top to bottom: banner, strip, then the remaining height h, which decides the tall
// flag and is divided between chart and orders.
void TrainingBody::relayout() {
    const int w = width();
    int y = 0;
    // isHidden reflects only an explicit hide, whereas isVisible would also be false while the
    // window itself is not yet shown.
    if (!banner_->isHidden()) {
        // heightForWidth is -1 when the height does not depend on the width; the size hint is used
        // then.
        const int bh = banner_->heightForWidth(w) > 0 ? banner_->heightForWidth(w) : banner_->sizeHint().height();
        banner_->setGeometry(0, 0, w, bh);
        y = bh;
    }
    if (strip_) {
        const int sh = strip_->heightForWidth(w);
        strip_->setGeometry(0, y, w, sh);
        y += sh;
    }
    const int h = height() - y;
    // Width is judged by the whole window, but height by what is left here: a body of 540 under a
    // banner of 50 leaves 490, which is below 500 and so not tall.
    const bool wide = trainingBodyIsWide(window()->width());
    const bool tall = h >= kTallBody;
    const bool changed = wide != wide_ || tall != tall_;
    // The flags are stored before setView is called, so a nested relayout through placeTier1 would
    // find nothing changed and would not repeat the call.
    wide_ = wide;
    tall_ = tall;
    if (changed && sessionId_) {
        const auto& st = scope_.notifier(sessionControllerProvider).state();
        if (st.view) panel_->setView(*st.view, busy_, tall_, !wide_);
    }

    QRect chartRect;
    QRect orderRect;
    if (wide_) {
        const int cw = static_cast<int>(std::round(orderColumnWidth(vtTextScale(this))));
        chartRect = QRect(0, y, std::max(0, w - cw - kPanelMargin), h);
        // With w = 1200 and a text scale of 1 the column is 328 wide, the chart gets 1200 - 328 -
        // 12 = 860, and the column spans 860 to 1188.
        orderRect = QRect(w - cw - kPanelMargin, y + kPanelMargin, cw, h - 2 * kPanelMargin);
    } else {
        const bool subs = !scope_.read(indicatorPrefsProvider).subs.empty();
        const int ch = static_cast<int>(std::round(stackedChartHeight(h, subs)));
        chartRect = QRect(0, y, w, ch);
        // With h = 600 and a sub-indicator the chart takes 348, which leaves 600 - 348 - 12 = 240
        // for the orders.
        orderRect = QRect(kPanelMargin, y + ch, std::max(0, w - 2 * kPanelMargin), std::max(0, h - ch - kPanelMargin));
    }
    chartPanel_->setGeometry(chartRect);
    // Children are placed relative to chartPanel_, so the box starts from (0, 0) and not from
    // chartRect's position.
    const QRect box = QRect(QPoint(0, 0), chartRect.size()).adjusted(kPanelMargin, kPanelMargin, -kPanelMargin, -kPanelMargin);
    chartColumn_->setGeometry(box);
    for (QObject* c : chartPanel_->children())
        if (auto* edge = dynamic_cast<PanelEdge*>(c)) {
            edge->setGeometry(box);
            edge->raise();
        }
    // The minute line goes above the chart, then the edge is raised again so that the rounded
    // corners cover it too.
    if (intraday_) {
        intraday_->setGeometry(box.adjusted(1, 1, -1, -1));
        intraday_->raise();
        for (QObject* c : chartPanel_->children())
            if (auto* edge = dynamic_cast<PanelEdge*>(c)) edge->raise();
    }

    orderColumn_->setGeometry(orderRect);
}

// Pinning moves the tier out of the scrolled panel into the box below it. Unpinning only hides
// that box and leaves the tier's parent alone.
void TrainingBody::placeTier1(bool pinned) {
    OrderTier* tier = panel_->tier1();
    if (pinned) {
        tier->setParent(pinned_);
        pinned_->layout()->addWidget(tier);
        // setParent hides a widget, so the tier has to be shown again.
        tier->show();
        pinned_->show();
    } else {
        pinned_->hide();
    }
    relayout();
}

void TrainingBody::syncDrillHint() {
    const auto& hint = chartController_->drillHint().value();
    drillHint_->setText(hint.value_or(QString()));
    // Two steps up from the text is the outer box; hiding that also removes the margins around the
    // strip.
    drillHint_->parentWidget()->parentWidget()->setVisible(hint.has_value());
}

void TrainingBody::toast(const QString& text) { showVtNotice(this, text, kNoticeMs); }

void TrainingBody::openIntraday(int row) { fetchIntraday(row); }

// Taking a number first makes the newest request win: even one that returns early for lack of a
// bar or session invalidates those before it. The session id is copied because the member may
// change during the wait.
QCoro::Task<> TrainingBody::fetchIntraday(int row) {
    const int mine = ++requests_;
    const auto bar = chartController_->sessionRowOf(row);
    if (!bar || !sessionId_) co_return;
    const QString game = *sessionId_;
    const QPointer<TrainingBody> alive(this);
    const auto repo = scope_.read(trainRepositoryProvider);
    std::optional<IntradayView> day;
    QString failure;
    // Exceptions become text here because openIntraday discards the task and nobody would receive
    // them. The text is shown only after the check that this widget still exists.
    try {
        day = co_await repo->fetchIntraday(game, *bar);
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("出错了，请稍后重试");
    }
    // The pointer is tested first, since requests_ belongs to the object that may be gone.
    if (!alive || mine != requests_) co_return;  // closed, or a newer request won
    if (!day) {
        toast(failure);
    } else if (!day->available) {
        toast(day->reason && !day->reason->isEmpty() ? *day->reason : QStringLiteral("这一天的分钟线看不了"));
    } else if (day->bars.size() < 2) {
        toast(QStringLiteral("这一天的分钟线取回来是空的"));
    } else {
        closeIntraday();
        intraday_ = new IntradayPanel(*day, [this] { closeIntraday(); }, chartPanel_);
        // The covered chart must not react to the mouse; closeIntraday lifts this again.
        chartColumn_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        intraday_->show();
        relayout();
    }
}

// Does nothing when no panel is open, and leaves requests_ alone, so a pending fetch may still
// open a panel. Deletion is deferred because the panel's own callback leads here.
void TrainingBody::closeIntraday() {
    if (!intraday_) return;
    intraday_->hide();
    intraday_->deleteLater();
    intraday_ = nullptr;
    chartColumn_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TrainingBody::drillToDay(int row) {
    // The span is set while row still refers to the chart as displayed. setPeriod then reaches the
    // chart through the preferences watch and pushPrefsToChart.
    chartController_->setDrillSpan(row);
    scope_.notifier(indicatorPrefsProvider).setPeriod(VtPeriod::day);
}

}  // namespace vt
