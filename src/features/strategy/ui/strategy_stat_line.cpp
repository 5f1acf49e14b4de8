/*
 * Lays out and paints a strategy's record line, and shows its detailed form in a dialog. The
 * layout turns the plan from strategyStatPlan into text blocks once; place() then wraps them for a
 * given width, and height() and paint() both call it, so measuring and drawing agree while they
 * use the same offsets. The widget holds one layout and adds the scope note as a child below the
 * painted part. The dialog puts that widget in a scroll area sized to its content.
 */
#include "features/strategy/ui/strategy_stat_line.h"

#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/theme.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/strategy/model/strategy_stat_texts.h"
#include "features/strategy/ui/strategy_win_rate_bar.h"

#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr double kTop = 4;
constexpr double kCellGap = 12;
constexpr double kRunGap = 2;
constexpr QSizeF kBar(64, 8);

VtTextStyle cellStyle(bool muted) { return VtTextStyle(12, 400, muted ? VtColor::textMuted : VtColor::text).withTabular(); }

// A scroll area as tall as its content, so a dialog shrinks it only when the window is short.
class FittedScroll final : public QScrollArea {
public:
    explicit FittedScroll(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        // setWidget takes ownership of the content and switches its autoFillBackground on, so the
        // call that switches it off has to come after.
        setWidget(content);
        // The dialog's surface shows through.
        content->setAutoFillBackground(false);
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return widget()->heightForWidth(w); }
};

}  // namespace

StrategyStatLineLayout::StrategyStatLineLayout(const TrainStrategy& strategy, std::optional<int> minN, bool detailed)
    : plan_(strategyStatPlan(strategy, minN, detailed)) {
    for (const StrategyStatCell& c : plan_.cells) cells_.emplace_back(c.text, cellStyle(c.muted));
    if (plan_.vsHold) vsHold_.emplace(*plan_.vsHold, VtTextStyle(12, 400, VtColor::textMuted));
    for (const QString& d : plan_.details) details_.emplace_back(d, cellStyle(true));
}

// Fills runs from left to right, with the bar last. At width 200, cells 100 and 80 wide share a
// run (100 + 12 + 80 = 192); a bar 64 wide would end at 204 + 64 = 268, so it starts the next run.
// rowHeight receives the height of all runs and must not be null.
std::vector<StrategyStatLineLayout::Placed> StrategyStatLineLayout::place(double width, double* rowHeight) const {
    struct Item {
        int cell;
        double w, h;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        const double w = std::min(cells_[i].naturalWidth(), width);
        items.push_back({static_cast<int>(i), w, cells_[i].height(w)});
    }
    if (plan_.bar) items.push_back({-1, std::min(kBar.width(), width), kBar.height()});
    // Runs first, then each item centred on its run's height.
    std::vector<std::vector<Item>> runs(1);
    double x = 0;
    for (const Item& it : items) {
        // x already includes the gap after the previous item. Testing x > 0 keeps the first item
        // of a run where it is, so no empty run opens before it.
        if (x > 0 && x + it.w > width) {
            runs.emplace_back();
            x = 0;
        }
        runs.back().push_back(it);
        x += it.w + kCellGap;
    }
    std::vector<Placed> out;
    double y = 0;
    for (const auto& run : runs) {
        if (run.empty()) continue;
        double h = 0;
        for (const Item& it : run) h = std::max(h, it.h);
        double rx = 0;
        for (const Item& it : run) {
            out.push_back({it.cell, QRectF(rx, y + (h - it.h) / 2, it.w, it.h)});
            rx += it.w + kCellGap;
        }
        // Every run adds a gap, and the one after the last run is taken off below: two runs 16
        // high give 36 - 2 = 34.
        y += h + kRunGap;
    }
    *rowHeight = out.empty() ? 0 : y - kRunGap;
    return out;
}

double StrategyStatLineLayout::height(double width) const {
    double rows = 0;
    place(width, &rows);
    double h = kTop + rows;
    if (vsHold_) h += 2 + vsHold_->height(width);
    if (!details_.empty()) {
        h += 8;
        for (const VtTextBlock& d : details_) h += d.height(width);
    }
    // Rounded up so that the widget's conversion to int can't cut a fraction off the last line.
    return std::ceil(h);
}

// Repeats the vertical steps of height(): kTop, the rows, 2 before the edge line, 8 before the
// details. A change to one needs the same change in the other, or the drawing no longer fits the
// reported height.
void StrategyStatLineLayout::paint(QPainter& p, const QPointF& at, double width, const QWidget* context) const {
    const VtPalette& pal = vtPalette(context);
    double rows = 0;
    for (const Placed& pl : place(width, &rows)) {
        const QRectF r = pl.rect.translated(at + QPointF(0, kTop));
        if (pl.cell >= 0) {
            cells_[static_cast<std::size_t>(pl.cell)].paint(p, r.topLeft(), r.width(), pal);
        } else {
            // The bar painter draws from (0, 0), so the origin moves to the bar's corner and is
            // restored for the next item.
            p.save();
            p.translate(r.topLeft());
            StrategyWinRateBarPainter{plan_.bar->rate, plan_.bar->lo, plan_.bar->hi, pal.border,
                                      vtWithAlpha(pal.textMuted, 0.45), pal.text, pal.textSubtle}
                .paint(p, r.width(), r.height());
            p.restore();
        }
    }
    double y = at.y() + kTop + rows;
    if (vsHold_) {
        y += 2;
        vsHold_->paint(p, QPointF(at.x(), y), width, pal);
        y += vsHold_->height(width);
    }
    if (!details_.empty()) {
        y += 8;
        for (const VtTextBlock& d : details_) {
            d.paint(p, QPointF(at.x(), y), width, pal);
            y += d.height(width);
        }
    }
}

StrategyStatLine::StrategyStatLine(const TrainStrategy& strategy, std::optional<int> minN, bool detailed, QWidget* parent)
    : QWidget(parent), layout_(strategy, minN, detailed) {
    if (layout_.plan().bar) {
        const StrategyWinRate& b = *layout_.plan().bar;
        setAccessibleDescription(QStringLiteral("胜率 %1，区间 %2 到 %3")
                                     .arg(strategyPercent(b.rate), strategyPercent(b.lo), strategyPercent(b.hi)));
    }
    if (layout_.plan().scopeNote) {
        scopeNote_ = new VtText(QString::fromUtf8(kStrategyScopeNote), VtTextStyle(12, 400, VtColor::textSubtle), this);
        scopeNote_->setObjectName(QStringLiteral("strategy-scope-note"));
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Colours are looked up in each paint, so a repaint picks up the new palette without
    // rebuilding layout_.
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

int StrategyStatLine::heightForWidth(int width) const {
    const double own = layout_.height(width);
    // The 8 is the gap above the note; resizeEvent uses the same value to place it.
    return static_cast<int>(own + (scopeNote_ ? 8 + scopeNote_->heightForWidth(width) : 0));
}

QSize StrategyStatLine::sizeHint() const {
    const int w = 360;
    return QSize(w, heightForWidth(w));
}

void StrategyStatLine::resizeEvent(QResizeEvent*) {
    if (!scopeNote_) return;
    const int top = static_cast<int>(layout_.height(width())) + 8;
    scopeNote_->setGeometry(0, top, width(), scopeNote_->heightForWidth(width()));
}

void StrategyStatLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    layout_.paint(p, QPointF(0, 0), width(), this);
}

QCoro::Task<> showStrategyStatDetails(QWidget* context, TrainStrategy strategy, std::optional<int> minN) {
    auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
    close->setObjectName(QStringLiteral("strategy-details-close"));
    auto* frame = new DialogFrame(strategy.name, new FittedScroll(new StrategyStatLine(strategy, minN, true)), {close});
    frame->setObjectName(QStringLiteral("strategy-details"));
    // With frame as the context object, the connection ends when the frame is destroyed, so the
    // lambda can't run on a dangling pointer.
    QObject::connect(close, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    co_await showVtDialog(context, frame);
}

}  // namespace vt
