/*
 * Turns a player's profile into a verdict card and a list of bars into a chart card. The verdict
 * card is filled once in its constructor from HomeVerdict, and its trend line is recoloured
 * through a theme callback. A chart finds one scale for all its bars and makes a row for each. A
 * row has no layout: place() both measures it and positions its children, so the height reported
 * to the parent layout and the geometry set on resize come from the same arithmetic.
 */
#include "features/home/ui/home_report_views.h"

#include "design/measure.h"
#include "design/mini_line_chart.h"
#include "design/text.h"
#include "features/home/ui/home_parts.h"
#include "features/home/ui/tier_views.h"
#include "features/lobby/api.h"
#include "features/profile/model/train_profile.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

constexpr int kLabelWidth = 96;
constexpr int kAreaHeight = 16;

// Both the value text and the width test in oneLineAt() use this style; if they differed, the test
// would measure another text than the one shown.
VtTextStyle valueStyle(VtColor role) { return VtTextStyle(12, 600, role).withTabular(); }

// Where the bar lies and in which colour; signed bars grow from a centre axis.
class BarArea final : public QWidget {
public:
    BarArea(double value, double fraction, bool isSigned, VtColor role, QWidget* parent)
        : QWidget(parent), value_(value), f_(fraction), signed_(isSigned), role_(role) {
        setObjectName(QStringLiteral("home-bar-area"));
        setFixedHeight(kAreaHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const QColor c = pal.color(role_);
        const double barH = 10;
        const double top = (height() - barH) / 2;
        p.setPen(Qt::NoPen);
        if (!signed_) {
            if (f_ > 0) {
                p.setBrush(c);
                p.drawRoundedRect(QRectF(0, top, width() * f_, barH), 3, 3);
            }
            return;
        }
        // The 1 px axis takes the middle and each side gets half of the rest. At width 201, half
        // is 100 and the axis covers 100 to 101; with a fraction of 0.5 a negative bar runs from
        // 50 to 100 and a positive one from 101 to 151.
        const double half = (width() - 1) / 2.0;
        p.fillRect(QRectF(half, 0, 1, height()), pal.border);
        // The axis is already drawn here, so a zero bar still shows where the centre is.
        if (f_ <= 0 || value_ == 0) return;
        p.setBrush(c);
        const double w = half * f_;
        if (value_ < 0) {
            p.drawRoundedRect(QRectF(half - w, top, w, barH), 3, 3);
        } else {
            p.drawRoundedRect(QRectF(half + 1, top, w, barH), 3, 3);
        }
    }

private:
    double value_;
    double f_;
    bool signed_;
    VtColor role_;
};

// The accent flag makes a difference only for negative values, since zero and positive ones get
// the accent colour anyway.
VtColor barRole(const HomeBar& b) {
    if (b.accent) return VtColor::accent;
    return b.value >= 0 ? VtColor::accent : VtColor::textMuted;
}

}  // namespace

// ---- verdict ----

HomeVerdictCard::HomeVerdictCard(state::Scope& scope, const TrainProfile& profile, QWidget* parent) : QWidget(parent) {
    const HomeVerdict v = HomeVerdict::of(profile);
    auto* outer = homeColumn(this);
    auto* card = homeCard(QStringLiteral("home-verdict-card"), this);
    card->setProperty("tone", v.tone);
    auto* col = card->column();
    auto* head = homeRow(8);
    const VtColor tone = v.tone > 0 ? VtColor::accent : v.tone < 0 ? VtColor::textMuted : VtColor::text;
    auto* big = homeText(v.big, VtTextStyle(44, 700, tone).withTabular(), card, QStringLiteral("home-big"));
    big->setWordWrap(false);
    head->addWidget(big, 1, Qt::AlignBottom);
    auto* badgeBox = new QWidget(card);
    auto* bl = homeColumn(badgeBox);
    // Both widgets in the head row are aligned to its bottom; this margin lifts the badge 4 px
    // above the bottom edge of the big text.
    bl->setContentsMargins(0, 0, 0, 4);
    bl->addWidget(new TierBadge(scope, badgeBox));
    head->addWidget(badgeBox, 0, Qt::AlignBottom);
    col->addLayout(head);
    col->addSpacing(2);
    col->addWidget(homeText(v.caption, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), card, QStringLiteral("home-caption")));
    col->addSpacing(12);
    col->addWidget(homeText(v.text, VtTextStyle(15), card, QStringLiteral("home-verdict")));
    // The chart appears from exactly minTrendGames points on: with a minimum of 10, nine points
    // show none and ten do.
    if (static_cast<int>(profile.trend.size()) >= profile.minTrendGames) {
        col->addSpacing(12);
        auto* chart = new MiniLineChart(card);
        chart->setObjectName(QStringLiteral("home-trend"));
        chart->setChartHeight(64);
        // The callback can run after `profile` is gone, so it holds its own copy of the points.
        // Sharing that copy lets a theme change build a new series in the new colours without
        // copying the points again.
        auto values = std::make_shared<const std::vector<double>>(profile.trend);
        vtOnThemeChange(chart, [chart, values] {
            const VtPalette& pal = vtPalette(chart);
            chart->setSeries({MiniSeries(values, pal.accent, 2)});
            chart->setBaseline(0, pal.textSubtle);
        });
        col->addWidget(chart);
        col->addSpacing(4);
        col->addWidget(homeText(QStringLiteral("每局跑赢 +1、跑输 −1 累加；向上 = 最近赢得多。不看幅度。"),
                                VtTextStyle(12, 400, VtColor::textSubtle), card));
    }
    outer->addWidget(card);
}

// ---- bars ----

HomeBarRow::HomeBarRow(const HomeBar& bar, double maxAbs, bool isSigned, QWidget* parent)
    : QWidget(parent), bar_(bar), maxAbs_(maxAbs), signed_(isSigned) {
    setObjectName(QStringLiteral("home-bar"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The labels wrap and the row may stack, so its height follows from its width; layouts get it
    // through heightForWidth().
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    const VtColor role = barRole(bar);
    label_ = homeText(bar.label, VtTextStyle(12), this, QStringLiteral("home-bar-label"), 2);
    if (bar.sub) sub_ = homeText(*bar.sub, VtTextStyle(12, 400, VtColor::textSubtle), this, QStringLiteral("home-bar-sub"), 2);
    value_ = homeText(bar.text, valueStyle(role), this, QStringLiteral("home-bar-value"));
    value_->setWordWrap(false);
    area_ = new BarArea(bar.value, homeBarFraction(bar.value, maxAbs), isSigned, role, this);
}

// The 192 px stand for the 96 px label, two gaps of 8 px and 80 px left for the bar. At width 360
// a value may take up to 168 px, so one of 40 px fits; at width 220 only 28 px remain and the same
// value makes the row stack. A sub-line taller than two text lines in the 96 px column also makes
// it stack.
bool HomeBarRow::oneLineAt(int width) const {
    const double valueW = QFontMetricsF(valueStyle(VtColor::text).font(vtTextScale(this))).horizontalAdvance(bar_.text);
    if (valueW > width - 192) return false;
    if (sub_ && sub_->heightForWidth(kLabelWidth) > std::ceil(vtLinesHeight(this, VtTextStyle(12), 2))) return false;
    return true;
}

// Returns the height needed at `width`, and moves the children only when `apply` is true. Any
// change to a size or gap has to count in both uses, or the row gets a height its children do not
// match.
int HomeBarRow::place(int width, bool apply) const {
    const int valueW = value_->sizeHint().width();
    const int valueH = value_->sizeHint().height();
    if (oneLineAt(width)) {
        const int labelW = width >= 600 ? 150 : kLabelWidth;
        const int labelH = label_->heightForWidth(labelW);
        const int subH = sub_ ? sub_->heightForWidth(labelW) : 0;
        const int leftH = labelH + (sub_ ? 2 + subH : 0);
        // The tallest part sets the height and the others are centred in it: a label and a
        // sub-line of 16 px each make 34 px, so the 16 px bar area starts at 9.
        const int h = std::max({leftH, valueH, kAreaHeight});
        if (apply) {
            const int top = (h - leftH) / 2;
            label_->setGeometry(0, top, labelW, labelH);
            if (sub_) sub_->setGeometry(0, top + labelH + 2, labelW, subH);
            const int areaX = labelW + 8;
            // What the label, the value and both gaps leave over goes to the bar: at width 360
            // with a 40 px value that is 360 - 104 - 8 - 40 = 208 px.
            const int areaW = std::max(0, width - areaX - 8 - valueW);
            area_->setGeometry(areaX, (h - kAreaHeight) / 2, areaW, kAreaHeight);
            value_->setGeometry(width - valueW, (h - valueH) / 2, valueW, valueH);
        }
        return h;
    }
    // Stacked, the label shares the first line with the value and the bar gets the full width
    // below. At width 220 with a 40 px value the label has 172 px; if that line is 16 px high, the
    // bar lies from 18 to 34 and a sub-line starts at 34.
    const int labelW = std::max(0, width - 8 - valueW);
    const int labelH = label_->heightForWidth(labelW);
    const int topH = std::max(labelH, valueH);
    int y = topH + 2;
    if (apply) {
        label_->setGeometry(0, 0, labelW, labelH);
        value_->setGeometry(width - valueW, 0, valueW, valueH);
        area_->setGeometry(0, y, width, kAreaHeight);
    }
    y += kAreaHeight;
    if (sub_) {
        const int subH = sub_->heightForWidth(width);
        if (apply) sub_->setGeometry(0, y, width, subH);
        y += subH;
    }
    return y;
}

void HomeBarRow::resizeEvent(QResizeEvent*) { place(width(), true); }

bool HomeBarRow::event(QEvent* e) {
    // A new font or style changes the text sizes, so the parent layout has to drop the height it
    // remembers and ask again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) updateGeometry();
    return QWidget::event(e);
}

HomeBarChart::HomeBarChart(const HomeChart& chart, QWidget* parent) : QWidget(parent) {
    auto* outer = homeColumn(this);
    auto* card = homeCard(chart.key, this);
    auto* col = card->column();
    col->addWidget(homeHeading(chart.title, card));
    col->addSpacing(2);
    col->addWidget(homeText(chart.note, VtTextStyle(12, 400, VtColor::textSubtle), card));
    col->addSpacing(8);
    // The largest absolute value is taken over all bars before any row is made, so the bar lengths
    // can be compared within the chart.
    const double maxAbs = homeBarsMaxAbs(chart.bars);
    for (const HomeBar& b : chart.bars) {
        col->addWidget(new HomeBarRow(b, maxAbs, chart.isSigned, card));
        col->addSpacing(8);
    }
    if (chart.footnote) col->addWidget(homeText(*chart.footnote, VtTextStyle(12, 400, VtColor::textSubtle), card));
    outer->addWidget(card);
}

}  // namespace vt
