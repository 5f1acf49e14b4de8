#include "features/strategy/ui/strategy_stat_line.h"

#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/flow_layout.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/strategy/model/strategy_stat_texts.h"
#include "features/strategy/ui/strategy_win_rate_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* cell(const QString& text, bool muted, QWidget* parent) {
    auto* t = new VtText(text, VtTextStyle(12, 400, muted ? VtColor::textMuted : VtColor::text).withTabular(), parent);
    return t;
}

// A scroll area as tall as its content, so a dialog shrinks it only when the window is short.
class FittedScroll final : public QScrollArea {
public:
    explicit FittedScroll(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setWidget(content);
    }
    QSize sizeHint() const override { return widget()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return widget()->heightForWidth(w); }
};

}  // namespace

StrategyStatLine::StrategyStatLine(const TrainStrategy& strategy, std::optional<int> minN, bool detailed, QWidget* parent)
    : QWidget(parent) {
    const StrategyStatPlan plan = strategyStatPlan(strategy, minN, detailed);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(0);
    auto* wrap = new QWidget(this);
    auto* flow = new VtFlowLayout(wrap, 12, 2);
    for (const StrategyStatCell& c : plan.cells) flow->addWidget(cell(c.text, c.muted, wrap));
    if (plan.bar) flow->addWidget(new StrategyWinRateBar(plan.bar->rate, plan.bar->lo, plan.bar->hi, wrap));
    col->addWidget(wrap);
    if (plan.vsHold) {
        col->addSpacing(2);
        auto* vs = new VtText(*plan.vsHold, VtTextStyle(12, 400, VtColor::textMuted), this);
        vs->setObjectName(QStringLiteral("strategy-vs-hold"));
        col->addWidget(vs);
    }
    if (!plan.details.empty() || plan.scopeNote) col->addSpacing(8);
    for (const QString& d : plan.details) col->addWidget(cell(d, true, this));
    if (plan.scopeNote) {
        col->addSpacing(8);
        auto* note = new VtText(QString::fromUtf8(kStrategyScopeNote), VtTextStyle(12, 400, VtColor::textSubtle), this);
        note->setObjectName(QStringLiteral("strategy-scope-note"));
        col->addWidget(note);
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int StrategyStatLine::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize StrategyStatLine::sizeHint() const { return layout()->totalSizeHint(); }

QCoro::Task<> showStrategyStatDetails(QWidget* context, TrainStrategy strategy, std::optional<int> minN) {
    auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
    close->setObjectName(QStringLiteral("strategy-details-close"));
    auto* frame = new DialogFrame(strategy.name, new FittedScroll(new StrategyStatLine(strategy, minN, true)), {close});
    frame->setObjectName(QStringLiteral("strategy-details"));
    QObject::connect(close, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    co_await showVtDialog(context, frame);
}

}  // namespace vt
