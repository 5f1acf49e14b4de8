/*
 * Turns a chart readout into items of styled text and shows them as a wrapping box or as one
 * scrolling line. ChartLegend builds the items from the controller and hands them to LegendLine,
 * which measures and paints them. Data, theme and metric changes all lead to refresh, which stops
 * early when the items are equal, so the changed signal marks a real difference. Wrapped height
 * and painting share itemRects and therefore agree on the line breaks. The controller is held by
 * reference and must outlive the legend.
 */
#include "features/training/ui/parts/chart_legend.h"

#include "design/scroll_fade.h"
#include "design/styles.h"
#include "kline/chart/chart_controller.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

constexpr double kItemGap = 8;
constexpr double kLineGap = 2;
// The padding belongs to the full box only; the compact form takes its left margin from its
// layout.
constexpr double kPadX = 8;
constexpr double kPadY = 2;

double runWidth(const LegendRun& r, double scale) { return QFontMetricsF(r.style.font(scale)).horizontalAdvance(r.text); }

}  // namespace

LegendLine::LegendLine(bool wrap, QWidget* parent) : QWidget(parent), wrap_(wrap) {
    setAttribute(Qt::WA_TransparentForMouseEvents, wrap);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(wrap);
    setSizePolicy(sp);
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

void LegendLine::setItems(std::vector<LegendItem> items) {
    if (items == items_) return;
    items_ = std::move(items);
    updateGeometry();
    update();
}

// One height serves every item, whatever fonts its runs use; paintEvent centres each run within
// it.
double LegendLine::lineHeight() const {
    return std::ceil(QFontMetricsF(VtTextStyle(12).font(vtTextScale(this))).height());
}

double LegendLine::itemWidth(const LegendItem& item) const {
    const double scale = vtTextScale(this);
    double w = 0;
    for (const LegendRun& r : item.runs) w += runWidth(r, scale);
    // Rounds up once per item, not per run: runs of 10.3 and 5.4 give 16.
    return std::ceil(w);
}

std::vector<QRectF> LegendLine::itemRects(double width) const {
    std::vector<QRectF> out;
    const double lh = lineHeight();
    double x = 0;
    double y = 0;
    for (const LegendItem& item : items_) {
        const double w = itemWidth(item);
        if (wrap_ && x > 0 && x + w > width) {
            x = 0;
            y += lh + kLineGap;
        }
        out.emplace_back(x, y, w, lh);
        x += w + kItemGap;
    }
    return out;
}

double LegendLine::naturalWidth() const {
    double w = 0;
    for (const LegendItem& item : items_) w += itemWidth(item) + kItemGap;
    // Takes off the gap after the last item, and avoids a negative width when there are no items.
    return items_.empty() ? 0 : w - kItemGap;
}

QSize LegendLine::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(naturalWidth())), static_cast<int>(lineHeight()));
}

int LegendLine::heightForWidth(int width) const {
    const auto rects = itemRects(width);
    // Rows only grow downwards, so the last item's bottom is the full height: two lines of 15 with
    // a gap of 2 give 32.
    return rects.empty() ? 0 : static_cast<int>(std::ceil(rects.back().bottom()));
}

void LegendLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const VtPalette& pal = vtPalette(this);
    const double scale = vtTextScale(this);
    const auto rects = itemRects(width());
    // A single line is centred in the height it was given; wrapped lines start at the top.
    const double top = wrap_ ? 0 : (height() - lineHeight()) / 2;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        double x = rects[i].left();
        for (const LegendRun& r : items_[i].runs) {
            const QFont f = r.style.font(scale);
            p.setFont(f);
            p.setPen(r.style.resolve(pal));
            const QFontMetricsF fm(f);
            // drawText places the baseline at the point, hence the ascent: a font 13 high with
            // ascent 10 in a line of 15 is drawn 1 + 10 = 11 below the line's top.
            p.drawText(QPointF(x, top + rects[i].top() + (rects[i].height() - fm.height()) / 2 + fm.ascent()), r.text);
            x += fm.horizontalAdvance(r.text);
        }
    }
}

ChartLegend::ChartLegend(VtChartController& controller, std::optional<VtExtraMetric> extraMetric, bool compact,
                         QWidget* parent)
    : QWidget(parent), controller_(controller), extraMetric_(std::move(extraMetric)), compact_(compact) {
    line_ = new LegendLine(!compact);
    if (compact) {
        setObjectName(QStringLiteral("readout-scroll"));
        scroll_ = new QScrollArea;
        scroll_->setFrameShape(QFrame::NoFrame);
        // The line keeps the size that fitLine gives it; a resizable widget would be sized by the
        // scroll area instead.
        scroll_->setWidgetResizable(false);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        line_->setAutoFillBackground(false);
        scroll_->setWidget(line_);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(8, 0, 0, 0);
        fade_ = new VtScrollFade(scroll_, VtColor::bg, 24, Qt::Horizontal, this);
        l->addWidget(fade_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        setObjectName(QStringLiteral("chart-legend"));
        line_->setParent(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    vtOnThemeChange(this, [this] {
        refresh();
        // A changed text scale can leave the items equal, and refresh then returns before fitting
        // the line, so it is fitted here regardless.
        fitLine();
        update();
    });
    listener_ = controller_.dataChanges().listen([this] { refresh(); });
    refresh();
}

void ChartLegend::setExtraMetric(std::optional<VtExtraMetric> metric) {
    if (metric == extraMetric_) return;
    extraMetric_ = std::move(metric);
    refresh();
}

void ChartLegend::refresh() {
    auto items = chartLegendItems(controller_.readout(), controller_.legendEntries(vtPalette(this)), extraMetric_);
    if (items == line_->items()) return;
    line_->setItems(std::move(items));
    fitLine();
    updateGeometry();
    update();
    // Emitted last, so that a listener placing the legend again meets the new items and sizes.
    emit changed();
}

void ChartLegend::fitLine() {
    if (!compact_) return;
    // The height grows with the text scale, for example 27 at a scale of 1.5; sizeHint repeats
    // this formula and must match it.
    const int h = static_cast<int>(std::ceil(18 * vtTextScale(this)));
    line_->resize(static_cast<int>(std::ceil(line_->naturalWidth())), h);
    setFixedHeight(h);
}

QSize ChartLegend::sizeHint() const {
    // Asks for no width, so a long line scrolls instead of widening its parent.
    if (compact_) return QSize(0, static_cast<int>(std::ceil(18 * vtTextScale(this))));
    const QSize s = line_->sizeHint();
    return QSize(s.width() + static_cast<int>(2 * kPadX), s.height() + static_cast<int>(2 * kPadY));
}

int ChartLegend::heightForWidth(int width) const {
    if (compact_) return sizeHint().height();
    if (line_->items().empty()) return 0;
    // The line wraps inside the padding: a box 200 wide gives it 184 and adds 4 to its height.
    // resizeEvent uses the same insets.
    return line_->heightForWidth(width - static_cast<int>(2 * kPadX)) + static_cast<int>(2 * kPadY);
}

void ChartLegend::resizeEvent(QResizeEvent*) {
    if (!compact_) line_->setGeometry(QRect(QPoint(int(kPadX), int(kPadY)), QSize(width() - int(2 * kPadX), height() - int(2 * kPadY))));
}

void ChartLegend::paintEvent(QPaintEvent*) {
    // Without items the padded background would show as an empty patch over the chart.
    if (compact_ || line_->items().empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = vtOf(this).brSm();
    p.setPen(Qt::NoPen);
    p.setBrush(vtWithAlpha(vtPalette(this).bg, 0.72));
    p.drawRoundedRect(QRectF(rect()), r, r);
}

}  // namespace vt
