#include "features/training/ui/parts/ledger_tier.h"

#include "core/format/number_text.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/training/state/session_controller.h"
#include "design/dialog_frame.h"
#include "features/training/ui/parts/fold.h"
#include "features/training/ui/parts/playback_row.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vt {

namespace {

// A price field: digits and one point only; empty means no bracket on that side.
QLineEdit* priceField(const QString& name, std::optional<double> price, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(QStringLiteral("留空 = 不挂"));
    f->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), f));
    if (price) f->setText(fmt::fixed(*price, 2));
    f->setMinimumHeight(36);
    return f;
}

std::optional<double> readPrice(const QLineEdit* f, bool* bad) {
    const QString t = f->text().trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) *bad = true;
    return ok ? std::optional<double>(v) : std::nullopt;
}

class BracketRowButton final : public VtStatefulButton {
public:
    explicit BracketRowButton(QWidget* parent) : VtStatefulButton(parent) { setFocusPolicy(Qt::TabFocus); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        p.drawRoundedRect(r, pal.radius, pal.radius);
        paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
    }
};

QCoro::Task<> applyBrackets(QPointer<LedgerTier> tier, state::Scope* scope, SessionView view, bool* editing) {
    const auto choice = co_await showBracketSheet(tier, view);
    if (tier) *editing = false;
    if (choice) co_await scope->notifier(sessionControllerProvider).setBracket(choice->stopLoss, choice->takeProfit);
}

}  // namespace

QCoro::Task<std::optional<BracketChoice>> showBracketSheet(QWidget* context, SessionView view) {
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const double base = view.avgCost > 0 ? view.avgCost : view.lastClose;
    col->addWidget(new VtText(QStringLiteral("成本 %1 · 现价 %2%3")
                                  .arg(fmt::fixed(base, 2), fmt::fixed(view.lastClose, 2),
                                       view.qty < 0 ? QStringLiteral("（持空，方向相反）") : QString()),
                              VtTextStyle(12, 400, VtColor::textMuted)));
    col->addWidget(new VtText(QStringLiteral("止盈价"), VtTextStyle(12, 500, VtColor::up)));
    auto* tp = priceField(QStringLiteral("bracket-take"), view.takeProfit, body);
    col->addWidget(tp);
    col->addWidget(new VtText(QStringLiteral("止损价"), VtTextStyle(12, 500, VtColor::down)));
    auto* sl = priceField(QStringLiteral("bracket-stop"), view.stopLoss, body);
    col->addWidget(sl);
    auto* error = new VtText(QString(), VtTextStyle(12, 400, VtColor::down), body);
    error->setObjectName(QStringLiteral("bracket-error"));
    error->hide();
    col->addWidget(error);

    auto* clear = new VtButton(QStringLiteral("撤单"), VtButtonKind::text);
    clear->setObjectName(QStringLiteral("bracket-clear"));
    clear->setEnabled(view.takeProfit || view.stopLoss);
    auto* cancel = new VtButton(QStringLiteral("取消"), VtButtonKind::text);
    auto* ok = new VtButton(QStringLiteral("确定"), VtButtonKind::filled);
    ok->setObjectName(QStringLiteral("bracket-ok"));
    auto* frame = new DialogFrame(QStringLiteral("止盈 / 止损"), body, {clear, cancel, ok}, 380);
    frame->setObjectName(QStringLiteral("bracket-dialog"));
    QObject::connect(clear, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, QStringLiteral("clear")); });
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, QVariant()); });
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame, tp, sl, error] {
        bool badTp = false;
        bool badSl = false;
        const auto take = readPrice(tp, &badTp);
        const auto stop = readPrice(sl, &badSl);
        if (badTp || badSl) {
            error->setText(badTp ? QStringLiteral("止盈价填的不是数字") : QStringLiteral("止损价填的不是数字"));
            error->show();
            return;
        }
        DialogFrame::close(frame, QVariantList{stop ? QVariant(*stop) : QVariant(), take ? QVariant(*take) : QVariant()});
    });
    const QVariant r = co_await showVtDialog(context, frame);
    if (!r.isValid()) co_return std::nullopt;
    if (r.typeId() == QMetaType::QString) co_return BracketChoice{};
    const QVariantList v = r.toList();
    BracketChoice c;
    if (v.value(0).isValid()) c.stopLoss = v.value(0).toDouble();
    if (v.value(1).isValid()) c.takeProfit = v.value(1).toDouble();
    co_return c;
}

LedgerTier::LedgerTier(state::Scope& scope, PlaybackController::Tick tick, QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("ledger"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* label = new VtText(QStringLiteral("本局盈亏"), VtTextStyle(12, 400, VtColor::textMuted), this);
    label->setWordWrap(false);
    head->addWidget(label, 0, Qt::AlignBottom);
    head->addStretch(1);
    pnl_ = new VtText(QString(), VtTextStyle(22, 600).withTabular(), this);
    pnl_->setObjectName(QStringLiteral("pnl-value"));
    pnl_->setWordWrap(false);
    head->addWidget(pnl_, 0, Qt::AlignBottom);
    pnlPct_ = new VtText(QString(), VtTextStyle(13, 600).withTabular(), this);
    pnlPct_->setObjectName(QStringLiteral("pnl-pct"));
    pnlPct_->setWordWrap(false);
    head->addWidget(pnlPct_, 0, Qt::AlignBottom);
    col->addLayout(head);

    position_ = new VtText(QString(), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this);
    position_->setObjectName(QStringLiteral("ledger-position"));
    col->addWidget(position_);

    playbackRow_ = new PlaybackRow(scope_, std::move(tick), this);
    playback_ = new Fold(QStringLiteral("自动播放 · 速度"), playbackRow_, new PlaybackSummary(scope_), this);
    playback_->setObjectName(QStringLiteral("fold-playback"));
    col->addWidget(playback_);

    bracket_ = new BracketRowButton(this);
    bracket_->setObjectName(QStringLiteral("bracket-row"));
    auto* br = new QHBoxLayout(bracket_);
    br->setContentsMargins(12, 8, 8, 8);
    br->setSpacing(8);
    auto* bl = new VtText(QStringLiteral("止盈止损"), VtTextStyle(13, 500), bracket_);
    bl->setWordWrap(false);
    br->addWidget(bl);
    bracketText_ = new VtText(QString(), VtTextStyle(12, 500, VtColor::textMuted).withTabular(), bracket_);
    bracketText_->setObjectName(QStringLiteral("bracket-row-values"));
    bracketText_->setWordWrap(false);
    bracketText_->setMaxLines(1);
    bracketText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    br->addWidget(bracketText_, 1);
    br->addWidget(new VtIcon(icons::tune, 18, VtColor::textMuted, bracket_));
    connect(bracket_, &QAbstractButton::clicked, this, [this] { editBrackets(); });
    col->addWidget(bracket_);
}

void LedgerTier::setView(const SessionView& v, bool busy, bool locked) {
    playbackRow_->setBusy(busy);
    locked_ = locked;
    const double pnl = v.pnl();
    pnl_->setText(fmt::signedFixed(pnl, 0));
    pnl_->setTextStyle(VtTextStyle(22, 600).withTabular().withRole(pnl > 0 ? VtColor::up : pnl < 0 ? VtColor::down : VtColor::textMuted));
    pnlPct_->setText(fmt::signedFixed(v.pnlPct(), 2) + QStringLiteral("%"));
    pnlPct_->setTextStyle(VtTextStyle(13, 600).withTabular().withRole(pnl > 0 ? VtColor::up : pnl < 0 ? VtColor::down : VtColor::textMuted));
    position_->setText(QStringLiteral("持仓 %1 %2 · 可用 %3 · 剩余 %4 根")
                           .arg(v.qty)
                           .arg(v.unit, fmt::fixed(v.available.value_or(v.cash), 0))
                           .arg(v.remaining()));
    playback_->setVisible(v.cursor < v.totalBars && !v.isFinished());
    bracket_->setVisible(v.qty != 0 && !v.isFinished());
    bracket_->setEnabled(!locked);
    if (!v.takeProfit && !v.stopLoss) {
        bracketText_->setText(QStringLiteral("未设置"));
    } else {
        bracketText_->setText(QStringLiteral("盈 %1 · 损 %2")
                                  .arg(v.takeProfit ? fmt::fixed(*v.takeProfit, 2) : fmt::dash(),
                                       v.stopLoss ? fmt::fixed(*v.stopLoss, 2) : fmt::dash()));
    }
}

void LedgerTier::editBrackets() {
    const auto& st = scope_.notifier(sessionControllerProvider).state();
    if (!st.view || locked_ || editing_) return;
    editing_ = true;
    applyBrackets(this, &scope_, *st.view, &editing_);
}

}  // namespace vt
