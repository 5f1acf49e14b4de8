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
#include "features/training/ui/parts/chart_legend.h"
#include "features/training/ui/parts/chart_settings_sheet.h"
#include "features/training/ui/parts/how_to_play_strip.h"
#include "features/training/ui/parts/indicator_bar.h"
#include "features/training/ui/parts/intraday_panel.h"
#include "features/training/ui/parts/order_panel.h"
#include "features/training/ui/parts/order_tier.h"
#include "features/training/ui/parts/ref_line_tools.h"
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
// From this chart width on the legend lies over the chart.
constexpr int kLegendOverChart = 700;

// The rounded frame of the chart panel, drawn over its content so the chart's square
// corners are covered by the page colour.
class PanelEdge final : public QWidget {
public:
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

std::set<VtOverlay> overlaySet(const IndicatorPrefs& p) { return {p.overlays.begin(), p.overlays.end()}; }
std::set<VtSubIndicator> subSet(const IndicatorPrefs& p) { return {p.subs.begin(), p.subs.end()}; }

}  // namespace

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
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto* hintText = new VtText(QString(), VtTextStyle(12, 400, VtColor::textMuted));
    hintText->setWordWrap(false);
    hintText->setMaxLines(1);
    hintText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    drillHint_ = hintText;
    auto* strip = new DrillHintStrip(hintText, chartColumn_);
    auto* stripBox = new QWidget(chartColumn_);
    auto* sl = new QVBoxLayout(stripBox);
    sl->setContentsMargins(8, 8, 8, 4);
    sl->addWidget(strip);
    stripBox->hide();
    col->addWidget(stripBox);
    compactLegend_ = new ChartLegend(*chartController_, std::nullopt, true, chartColumn_);
    compactLegend_->hide();
    col->addWidget(compactLegend_);
    chartStack_ = new QWidget(chartColumn_);
    chartStack_->setObjectName(QStringLiteral("chart-stack"));
    chartStack_->installEventFilter(this);
    chart_ = new VtCandleChart(*chartController_, chartStack_);
    chart_->setObjectName(QStringLiteral("training-chart"));
    chart_->onOpenIntraday = [this](int row) { openIntraday(row); };
    chart_->onDrillToDay = [this](int row) { drillToDay(row); };
    fullLegend_ = new ChartLegend(*chartController_, std::nullopt, false, chartStack_);
    connect(fullLegend_, &ChartLegend::changed, this, [this] { placeChartStack(); });
    refTools_ = new RefLineToolsOverlay(*chartController_, chartStack_);
    col->addWidget(chartStack_, 1);
    auto* divider = new QWidget(chartColumn_);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("indicator-divider"));
    vtOnThemeChange(divider, [divider] {
        QPalette qp = divider->palette();
        qp.setColor(QPalette::Window, vtPalette(divider).border);
        divider->setPalette(qp);
        divider->setAutoFillBackground(true);
    });
    col->addWidget(divider);
    bar_ = new IndicatorBar(chartColumn_);
    bar_->onPeriod = [this](VtPeriod p) { scope_.notifier(indicatorPrefsProvider).setPeriod(p); };
    bar_->onOverlays = [this](std::vector<VtOverlay> o) { scope_.notifier(indicatorPrefsProvider).setOverlays(std::move(o)); };
    bar_->onSub = [this](VtSubIndicator x) { scope_.notifier(indicatorPrefsProvider).setSub(x); };
    bar_->onSettings = [this] { openChartSettings(); };
    col->addWidget(bar_);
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
    chartData_ = chartController_->dataChanges().listen([this] { syncBar(); });
    prefs_ = scope_.watch(indicatorPrefsProvider, [this] {
        if (sessionId_) pushPrefsToChart(scope_, *chartController_, periods_);
        syncBar();
        relayout();  // a sub-chart changes the stacked chart's height
    });
    intradayRequest_ = scope_.watch(intradayRequestProvider, [this](const std::optional<int>& row) {
        if (!row) return;
        scope_.notifier(intradayRequestProvider).clear();
        openIntraday(*row);
    });
}

TrainingBody::~TrainingBody() = default;

void TrainingBody::setState(const SessionView& view, bool busy, bool needsLogin, bool noHint) {
    // Another game: the minute line of the old one goes, and so do its pending answers.
    if (sessionId_ && *sessionId_ != view.sessionId) closeIntraday();
    noHint_ = noHint;
    view_ = view;
    compactLegend_->setExtraMetric(view.extraMetric);
    fullLegend_->setExtraMetric(view.extraMetric);
    refTools_->setExtraMetric(view.extraMetric);
    refTools_->setRefPrice(view.lastClose);
    sessionId_ = view.sessionId;
    periods_ = view.periods();
    busy_ = busy;
    if (needsLogin != needsLogin_) {
        needsLogin_ = needsLogin;
        banner_->setVisible(needsLogin);
        relayout();
    }
    panel_->setView(view, busy, tall_, !wide_);
    syncBar();
}

ChartLegend* TrainingBody::legend() const { return compactLegend_->isVisible() ? compactLegend_ : fullLegend_; }

void TrainingBody::syncBar() {
    if (!view_) return;
    const IndicatorPrefs prefs = scope_.read(indicatorPrefsProvider);
    IndicatorBarInputs in;
    in.availableHeight = chartColumn_->height();
    in.periods = periods_.empty() ? chartController_->settings().periods : periods_;
    in.period = chartController_->period();
    in.hasBenchmark = view_->hasBenchmark;
    if (view_->extraMetric) in.extraLabel = view_->extraMetric->label;
    in.overlays = prefs.overlays;
    in.subs = prefs.subs;
    in.hiddenSubCount = chartController_->hiddenSubCount();
    in.volumeHidden = chartController_->volumeHiddenForRoom();
    if (in == bar_->inputs()) return;
    bar_->setInputs(in);
}

void TrainingBody::placeChartStack() {
    const QSize s = chartStack_->size();
    chart_->setGeometry(QRect(QPoint(0, 0), s));
    const bool over = chartColumn_->width() >= kLegendOverChart;
    compactLegend_->setVisible(!over);
    fullLegend_->setVisible(over && !fullLegend_->items().empty());
    if (over) {
        // Beside the drawing tools at rest, so that a legend of several lines wraps before
        // it reaches them and the newest bars on the right stay in sight.
        const int toolsRoom = 66 + refTools_->row()->widestWidth() + 8;
        const int maxW = std::max(0, s.width() - 8 - std::max(70, toolsRoom));
        const int w = std::min(maxW, fullLegend_->sizeHint().width());
        fullLegend_->setGeometry(8, 4, w, fullLegend_->heightForWidth(w));
        fullLegend_->raise();
    }
    refTools_->setHomeTop(over ? 24 : 4);
    refTools_->rebuild();
}

bool TrainingBody::eventFilter(QObject* watched, QEvent* e) {
    if (watched == chartStack_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) placeChartStack();
    return QWidget::eventFilter(watched, e);
}

QCoro::Task<> TrainingBody::openChartSettings() {
    if (!view_) co_return;
    const QPointer<TrainingBody> alive(this);
    auto& prefs = scope_.notifier(indicatorPrefsProvider);
    ChartSettingsInputs in;
    in.current = prefs.chartSettings();
    in.choices = view_->indicatorChoices();
    if (view_->extraMetric) in.extraLabel = view_->extraMetric->label;
    in.hasBenchmark = view_->hasBenchmark;
    in.hasStrategy = view_->strategy.has_value() && !noHint_;
    const auto result = co_await showChartSettingsSheet(this, std::move(in));
    if (!alive || !result) co_return;
    const bool saved = co_await applyChartSettings(scope_.notifier(indicatorPrefsProvider), *result);
    if (alive && !saved) toast(QStringLiteral("K线设置没能存下来，这次先按新设置显示"));
}

void TrainingBody::setHowToPlay(std::optional<int> barsToPlay, std::function<void()> onDismiss) {
    if (barsToPlay == stripBars_) return;
    stripBars_ = barsToPlay;
    if (strip_) {
        strip_->hide();
        strip_->deleteLater();
        strip_ = nullptr;
    }
    if (barsToPlay) {
        strip_ = new HowToPlayStrip(*barsToPlay, std::move(onDismiss), this);
        strip_->show();
    }
    relayout();
}

void TrainingBody::resizeEvent(QResizeEvent*) { relayout(); }

QSize TrainingBody::minimumSizeHint() const {
    // The smallest chart and the smallest order area under it still fit.
    return QSize(0, static_cast<int>(std::ceil(kMinStackedBody)));
}

void TrainingBody::relayout() {
    const int w = width();
    int y = 0;
    if (!banner_->isHidden()) {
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
    const bool wide = trainingBodyIsWide(window()->width());
    const bool tall = h >= kTallBody;
    const bool changed = wide != wide_ || tall != tall_;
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
        orderRect = QRect(w - cw - kPanelMargin, y + kPanelMargin, cw, h - 2 * kPanelMargin);
    } else {
        const bool subs = !scope_.read(indicatorPrefsProvider).subs.empty();
        const int ch = static_cast<int>(std::round(stackedChartHeight(h, subs)));
        chartRect = QRect(0, y, w, ch);
        orderRect = QRect(kPanelMargin, y + ch, std::max(0, w - 2 * kPanelMargin), std::max(0, h - ch - kPanelMargin));
    }
    chartPanel_->setGeometry(chartRect);
    const QRect box = QRect(QPoint(0, 0), chartRect.size()).adjusted(kPanelMargin, kPanelMargin, -kPanelMargin, -kPanelMargin);
    chartColumn_->setGeometry(box);
    for (QObject* c : chartPanel_->children())
        if (auto* edge = dynamic_cast<PanelEdge*>(c)) {
            edge->setGeometry(box);
            edge->raise();
        }
    if (intraday_) {
        intraday_->setGeometry(box.adjusted(1, 1, -1, -1));
        intraday_->raise();
        for (QObject* c : chartPanel_->children())
            if (auto* edge = dynamic_cast<PanelEdge*>(c)) edge->raise();
    }

    orderColumn_->setGeometry(orderRect);
    syncBar();
}

void TrainingBody::placeTier1(bool pinned) {
    OrderTier* tier = panel_->tier1();
    if (pinned) {
        tier->setParent(pinned_);
        pinned_->layout()->addWidget(tier);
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
    drillHint_->parentWidget()->parentWidget()->setVisible(hint.has_value());
}

void TrainingBody::toast(const QString& text) { showVtNotice(this, text, kNoticeMs); }

void TrainingBody::openIntraday(int row) { fetchIntraday(row); }

QCoro::Task<> TrainingBody::fetchIntraday(int row) {
    const int mine = requests_.start();
    const auto bar = chartController_->sessionRowOf(row);
    if (!bar || !sessionId_) co_return;
    const QString game = *sessionId_;
    const QPointer<TrainingBody> alive(this);
    const auto repo = scope_.read(trainRepositoryProvider);
    std::optional<IntradayView> day;
    QString failure;
    try {
        day = co_await repo->fetchIntraday(game, *bar);
    } catch (const ApiException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("出错了，请稍后重试");
    }
    if (!alive || !requests_.isCurrent(mine)) co_return;  // closed, or a newer request won
    const IntradayVerdict verdict = day ? classifyIntraday(*day) : IntradayVerdict{false, failure};
    if (!verdict.open) {
        toast(verdict.message);
    } else {
        closeIntraday();
        intraday_ = new IntradayPanel(*day, [this] { closeIntraday(); }, chartPanel_);
        chartColumn_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        intraday_->show();
        relayout();
    }
}

void TrainingBody::closeIntraday() {
    requests_.cancel();
    if (!intraday_) return;
    intraday_->hide();
    intraday_->deleteLater();
    intraday_ = nullptr;
    chartColumn_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TrainingBody::drillToDay(int row) {
    chartController_->setDrillSpan(row);
    scope_.notifier(indicatorPrefsProvider).setPeriod(VtPeriod::day);
}

}  // namespace vt
