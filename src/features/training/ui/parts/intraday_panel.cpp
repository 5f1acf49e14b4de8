#include "features/training/ui/parts/intraday_panel.h"

#include "core/format/number_text.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vt {

namespace {

constexpr int kHead = 36;

}  // namespace

IntradayPanel::IntradayPanel(IntradayView view, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
    setObjectName(QStringLiteral("intraday-panel"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* close = new VtIconButton(icons::close, QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("intraday-close"));
    close->setIconSize(18);
    connect(close, &QAbstractButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
    close_ = close;
}

void IntradayPanel::resizeEvent(QResizeEvent*) {
    const QSize s = close_->sizeHint();
    close_->setGeometry(width() - s.width() - 4, (kHead - s.height()) / 2, s.width(), s.height());
}

void IntradayPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    p.fillRect(rect(), pal.surface);
    const double scale = vtTextScale(this);
    p.setFont(VtTextStyle(13, 600).font(scale));
    p.setPen(pal.text);
    const QString title = view_.scaleLabel.isEmpty() ? QStringLiteral("分时") : QStringLiteral("分时 · ") + view_.scaleLabel;
    p.drawText(QRectF(12, 0, width() - 60, kHead), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setPen(QPen(pal.border, 1));
    p.drawLine(QPointF(0, kHead - 0.5), QPointF(width(), kHead - 0.5));

    const std::vector<double> closes = view_.closes();
    const std::vector<double> avgs = view_.hasAvg() ? view_.avgs() : std::vector<double>{};
    if (closes.size() < 2) return;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double c : closes) lo = std::min(lo, c), hi = std::max(hi, c);
    for (double a : avgs)
        if (std::isfinite(a)) lo = std::min(lo, a), hi = std::max(hi, a);
    if (view_.prevClose) lo = std::min(lo, *view_.prevClose), hi = std::max(hi, *view_.prevClose);
    if (hi <= lo) hi = lo + 1;
    const QRectF area = QRectF(rect()).adjusted(56, kHead + 12, -16, -24);
    const double n = static_cast<double>(closes.size() - 1);
    auto pt = [&](std::size_t i, double v) {
        return QPointF(area.left() + area.width() * static_cast<double>(i) / n,
                       area.bottom() - (v - lo) / (hi - lo) * area.height());
    };
    p.setFont(VtTextStyle(11).withTabular().font(scale));
    p.setPen(pal.textMuted);
    p.drawText(QRectF(0, area.top() - 8, 50, 16), Qt::AlignRight | Qt::AlignVCenter, fmt::fixed(hi, 2));
    p.drawText(QRectF(0, area.bottom() - 8, 50, 16), Qt::AlignRight | Qt::AlignVCenter, fmt::fixed(lo, 2));
    for (const IntradayTick& t : view_.ticks) {
        if (t.at < 0 || static_cast<std::size_t>(t.at) >= closes.size()) continue;
        const double x = pt(static_cast<std::size_t>(t.at), lo).x();
        p.drawText(QRectF(x - 40, area.bottom() + 4, 80, 16), Qt::AlignCenter, t.label);
    }
    if (view_.prevClose) {
        p.setPen(QPen(pal.textSubtle, 1, Qt::DashLine));
        const double y = pt(0, *view_.prevClose).y();
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    auto line = [&](const std::vector<double>& values, const QColor& color) {
        QPainterPath path;
        bool started = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!std::isfinite(values[i])) continue;
            if (!started) {
                path.moveTo(pt(i, values[i]));
                started = true;
            } else {
                path.lineTo(pt(i, values[i]));
            }
        }
        p.setPen(QPen(color, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    line(closes, pal.text);
    if (!avgs.empty()) line(avgs, pal.accent);
}

}  // namespace vt
