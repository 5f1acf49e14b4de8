/*
 * Draws one day's minute line and reports the minute under the pointer. view_ and hover_ are the
 * shared state: setView replaces the view, drops the hover and runs sync, which refills the title,
 * chart, axis and readout. Pointer events go through point and clear, which touch just the readout
 * and the pointer line. The chart, readout and axis let mouse events through, so the panel handles
 * them in its own coordinates. The axis keeps a pointer to view_, so a changed view has to be
 * followed by sync.
 */
#include "features/training/ui/parts/intraday_panel.h"

#include "design/button.h"
#include "design/mini_line_chart.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/training/ui/intraday_texts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// Line height as a multiple of the 12 px text. The widget's height and the painting both use it;
// at scale 1 two lines need 12 * 1.2 * 2 = 28.8, rounded up to 29.
constexpr double kLineHeight = 1.2;

// A fixed colour: unlike the other colours set in sync it does not come from the palette, so a
// theme change leaves it alone.
QColor averageBlue() { return QColor(91, 184, 212); }

}  // namespace

// Two lines of styled runs, cut with an ellipsis when they do not fit.
class IntradayReadoutView final : public QWidget {
public:
    explicit IntradayReadoutView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("intraday-readout"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        vtOnThemeChange(this, [this] {
            // Room for two lines is kept even when the runs need one, so the chart below does not
            // jump as the readout changes.
            setFixedHeight(static_cast<int>(std::ceil(12 * vtTextScale(this) * kLineHeight * 2)));
            update();
        });
    }
    void setRuns(std::vector<IntradayRun> runs) {
        runs_ = std::move(runs);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        const double s = vtTextScale(this);
        const double lh = 12 * s * kLineHeight;
        double x = 0;
        int line = 0;
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const QFont f = runs_[i].style.font(s);
            const QFontMetricsF fm(f);
            QString text = runs_[i].text;
            double w = fm.horizontalAdvance(text);
            // A run moves to the next line whole. In a width of 200, runs of 120, 60 and 50 put
            // the third on the second line, since 180 + 50 > 200. The x > 0 test keeps a run wider
            // than the widget from leaving an empty line before it; such a run is drawn where it
            // stands.
            if (x > 0 && x + w > width()) {
                if (line == 1) {
                    // There is no third line, so an ellipsis takes the place of this run and those
                    // after it, moved left if needed to stay inside.
                    text = fm.elidedText(QStringLiteral("…"), Qt::ElideRight, width());
                    p.setFont(f);
                    p.setPen(pal.textSubtle);
                    p.drawText(QPointF(std::min(x, width() - fm.horizontalAdvance(text)), line * lh + (lh + fm.ascent() - fm.descent()) / 2), text);
                    return;
                }
                ++line;
                x = 0;
            }
            p.setFont(f);
            p.setPen(runs_[i].style.resolve(pal));
            // drawText wants the baseline, and this one centres the font in its line: a line
            // height of 14.4 with ascent 11 and descent 3 puts it 11.2 below the line's top.
            p.drawText(QPointF(x, line * lh + (lh + fm.ascent() - fm.descent()) / 2), text);
            x += w;
        }
    }

private:
    std::vector<IntradayRun> runs_;
};

// The time labels under the chart, each centred under its minute and kept inside.
class IntradayTickAxis final : public QWidget {
public:
    explicit IntradayTickAxis(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("intraday-ticks"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setView(const IntradayView* view) {
        // Not a copy: the view must stay alive and at the same address while this widget paints.
        // The panel passes its own member.
        view_ = view;
        // With fewer than two bars the strip collapses to nothing; otherwise it is ceil(16.2) = 17
        // high at scale 1.
        setFixedHeight(view->bars.size() < 2 ? 0 : static_cast<int>(std::ceil(12 * vtTextScale(this) * 1.35)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!view_) return;
        QPainter p(this);
        p.setFont(VtTextStyle(12).withTabular().font(vtTextScale(this)));
        p.setPen(vtPalette(this).textMuted);
        // Centres each label on b.left + 36, the middle of a box 72 wide; the extra 100 on either
        // side only gives long labels room. For b.left = 40 the rectangle runs from -60 to 212,
        // with its centre at 76.
        for (const IntradayTickBox& b : intradayTickBoxes(*view_, width()))
            p.drawText(QRectF(b.left - 100, 0, 72 + 200, height()), Qt::AlignCenter | Qt::TextDontClip, b.label);
    }

private:
    const IntradayView* view_ = nullptr;
};

IntradayPanel::IntradayPanel(IntradayView view, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
    setObjectName(QStringLiteral("intraday-panel"));
    // Tells Qt that paintEvent covers the whole widget, so the fill there must not be dropped or
    // made translucent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a mouse button is held.
    setMouseTracking(true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 8, 12, 12);
    col->setSpacing(0);

    header_ = new QWidget(this);
    auto* hl = new QHBoxLayout(header_);
    hl->setContentsMargins(0, 0, 0, 0);
    title_ = new VtText(QString(), VtTextStyle(12, 600), header_);
    title_->setMaxLines(1);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    hl->addWidget(title_, 1, Qt::AlignVCenter);
    auto* back = new VtButton(QStringLiteral("返回日线"), VtButtonKind::text, header_);
    back->setObjectName(QStringLiteral("intraday-back"));
    back->setStyleFn([](const QWidget* c) {
        VtButtonStyle st = vtTertiaryButton(c);
        st.padding = QMarginsF(8, 4, 8, 4);
        st.minHeight = 32;
        return st;
    });
    connect(back, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    hl->addWidget(back, 0, Qt::AlignVCenter);
    col->addWidget(header_);
    col->addSpacing(4);
    readout_ = new IntradayReadoutView(this);
    col->addWidget(readout_);
    col->addSpacing(8);
    chartBox_ = new QWidget(this);
    chartBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chart_ = new MiniLineChart(chartBox_);
    chart_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line_ = new MiniPointLine(chartBox_);
    // The box has no layout of its own, so the filter is what gives the chart and the pointer line
    // their size.
    chartBox_->installEventFilter(this);
    col->addWidget(chartBox_, 1);
    col->addSpacing(4);
    axis_ = new IntradayTickAxis(this);
    col->addWidget(axis_);
    // Registered last because sync uses the widgets made above.
    vtOnThemeChange(this, [this] { sync(); });
}

void IntradayPanel::setView(IntradayView view) {
    // An equal view leaves the pointed minute alone, so repeated updates do not disturb the
    // readout.
    if (view == view_) return;
    view_ = std::move(view);
    // The index belongs to the old bars, so it has to go before sync reads it.
    hover_.reset();
    sync();
}

QString IntradayPanel::readoutText() const { return intradayReadoutText(view_, hover_); }

void IntradayPanel::sync() {
    const VtPalette& pal = vtPalette(this);
    title_->setText(QStringLiteral("这一天 · ") + view_.scaleLabel);
    std::vector<MiniSeries> series;
    if (view_.hasAvg()) series.emplace_back(view_.avgs(), averageBlue(), 2.0);
    series.emplace_back(view_.closes(), pal.text, 1.6);
    chart_->setSeries(std::move(series));
    chart_->setBaseline(intradayBaseline(view_), vtWithAlpha(pal.textMuted, 0.5));
    line_->setColor(pal.textSubtle);
    axis_->setView(&view_);
    readout_->setRuns(intradayReadout(view_, hover_));
    placeLine();
    update();
}

void IntradayPanel::placeLine() { line_->setPoint(hover_, static_cast<int>(view_.bars.size())); }

bool IntradayPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == chartBox_ && e->type() == QEvent::Resize) {
        // The chart and the pointer line fill the box the column gives.
        const QRect r(QPoint(0, 0), chartBox_->size());
        chart_->setChartHeight(r.height());
        chart_->setGeometry(r);
        line_->setGeometry(r);
    }
    return QWidget::eventFilter(watched, e);
}

void IntradayPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), vtPalette(this).surface);
}

void IntradayPanel::point(QPointF position) {
    const int n = static_cast<int>(view_.bars.size());
    if (n < 2) return;
    const QRect box = chartBox_->geometry();
    if (box.width() <= 0) return;
    // QRect::bottom() is the last row inside, so + 1 is the edge below it: a header at y 8 with
    // height 32 has bottom 39, and any y up to 40 clears the hover.
    if (position.y() <= header_->geometry().bottom() + 1) {
        clear();
        return;
    }
    // The position is in panel coordinates, so the box's left edge is taken off first. Moves
    // within the same minute stop at the next line without a repaint.
    const auto index = miniIndexAt(position.x() - box.left(), box.width(), n);
    if (!index || index == hover_) return;
    hover_ = index;
    readout_->setRuns(intradayReadout(view_, hover_));
    placeLine();
}

void IntradayPanel::clear() {
    if (!hover_) return;
    hover_.reset();
    readout_->setRuns(intradayReadout(view_, hover_));
    placeLine();
}

void IntradayPanel::mouseMoveEvent(QMouseEvent* e) { point(e->position()); }
// A press counts like a move, so a tap with no move before it picks a minute too.
void IntradayPanel::mousePressEvent(QMouseEvent* e) { point(e->position()); }
void IntradayPanel::leaveEvent(QEvent*) { clear(); }

}  // namespace vt
