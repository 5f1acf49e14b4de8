/*
 * Draws loading placeholders and drives their shimmer. While a scope is shown, a timer chain
 * derives its phase from the application clock and repaints the bars below it; while painting, a
 * bar looks up the nearest scope and shifts its gradient by that phase. Bars under one scope
 * therefore stay in step without timers of their own. Blocks and cards paint still surfaces, and
 * the column is a scope whose children scroll.
 */
#include "design/skeleton.h"

#include "core/time/clock.h"
#include "design/modal.h"
#include "design/styles.h"
#include "design/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr qint64 kCycleMs = 1200;
// About 75 frames to a cycle of 1200 ms.
constexpr auto kFrame = std::chrono::milliseconds(16);

// Blends `top` over `base` into an opaque colour; base's own alpha is ignored. A channel of 1.0 at
// alpha 0.08 over 0.2 gives 0.08 + 0.184 = 0.264.
QColor over(const QColor& top, const QColor& base) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + base.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + base.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + base.blueF() * (1 - a)));
}

}  // namespace

VtSkeletonScope::VtSkeletonScope(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // VtSkeletonColumn passes null and adds its scroll area to this layout afterwards.
    if (child) l->addWidget(child);
}

// Defined here because the header only declares TimerHandle, and unique_ptr needs the complete
// type to delete it.
VtSkeletonScope::~VtSkeletonScope() = default;

double VtSkeletonScope::phaseOf(const QWidget* w) {
    // The search starts at the parent, so a scope asking about itself gets the phase of an outer
    // one.
    for (auto* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* s = qobject_cast<const VtSkeletonScope*>(p)) return s->phase();
    return 0;
}

void VtSkeletonScope::showEvent(QShowEvent*) { start(); }
void VtSkeletonScope::hideEvent(QHideEvent*) { stop(); }

void VtSkeletonScope::start() {
    // Motion switched off: the shimmer stands still.
    if (timer_ || !vtAnimationsEnabled()) return;
    // Dates the start back so the shimmer goes on from the phase it stopped at: 0.25 puts the
    // start 300 ms in the past.
    startMs_ = appClock().nowMs() - static_cast<qint64>(phase_ * kCycleMs);
    timer_ = appClock().schedule(kFrame, [this] { tick(); });
}

void VtSkeletonScope::stop() { timer_.reset(); }

void VtSkeletonScope::tick() {
    // Cleared before the animation check, so that running() turns false when motion is switched
    // off and a later show can start a new chain.
    timer_.reset();
    if (!vtAnimationsEnabled()) return;
    // Read from the clock rather than counted in ticks, so a late tick jumps ahead instead of
    // slowing the cycle. 1500 ms after the start leaves 300, a phase of 0.25.
    const double phase = static_cast<double>((appClock().nowMs() - startMs_) % kCycleMs) / kCycleMs;
    if (phase != phase_) {
        phase_ = phase;
        // The search is recursive and also reaches bars in nested scopes, which still paint with
        // their own scope's phase.
        for (auto* bar : findChildren<VtSkeletonBar*>()) bar->update();
    }
    timer_ = appClock().schedule(kFrame, [this] { tick(); });
}

VtSkeletonBar::VtSkeletonBar(double widthFactor, int height, QWidget* parent) : QWidget(parent), factor_(widthFactor) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double VtSkeletonBar::shiftFor(double phase) { return phase * (1 + 2.2) - 2.2; }

void VtSkeletonBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double w = width() * std::clamp(factor_, 0.0, 1.0);
    const QRectF bar(0, 0, w, height());
    const QColor base = pal.surfaceHigh;
    const QColor highlight = over(vtWithAlpha(pal.text, 0.08), base);
    // For a 100 px bar the gradient spans -220 to -120 at phase 0, -60 to 40 at 0.5 and 100 to 200
    // at 1. The highlight is outside the bar at both ends, so the wrap from 1 to 0 shows no jump.
    const double dx = w * shiftFor(VtSkeletonScope::phaseOf(this));
    QLinearGradient g(dx, 0, dx + w, 0);
    g.setColorAt(0, base);
    g.setColorAt(0.35, base);
    g.setColorAt(0.5, highlight);
    g.setColorAt(0.65, base);
    g.setColorAt(1, base);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(bar, 2, 2);
}

VtSkeletonBlock::VtSkeletonBlock(int height, double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VtSkeletonBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(vtPalette(this).surfaceHigh);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

VtSkeletonCard::VtSkeletonCard(std::vector<double> lines, std::optional<int> height, QWidget* parent)
    : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(10);
    // With the matching stretch after the lines, this centres them when the card is taller than
    // they need.
    l->addStretch(1);
    for (double f : lines) l->addWidget(new VtSkeletonBar(f));
    l->addStretch(1);
    if (height) setFixedHeight(*height);
    setSizePolicy(QSizePolicy::Expanding, height ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

void VtSkeletonCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    vtPaintDecoration(p, QRectF(rect()), vtCard(this));
}

VtSkeletonColumn::VtSkeletonColumn(std::vector<QWidget*> children, QMargins padding, int gap, QWidget* parent)
    : VtSkeletonScope(nullptr, parent) {
    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(padding);
    cl->setSpacing(gap);
    for (auto* c : children) cl->addWidget(c);
    // Spare height goes here, which keeps the children together at the top.
    cl->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    layout()->addWidget(scroll);
}

}  // namespace vt
