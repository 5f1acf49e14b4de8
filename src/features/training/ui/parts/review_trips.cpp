#include "features/training/ui/parts/review_trips.h"

#include "design/box.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/training/state/training_holders.h"
#include "design/flow_layout.h"
#include "features/training/ui/review_block_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* vtext(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtText* oneLine(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = vtext(s, style, parent, key);
    t->setWordWrap(false);
    return t;
}

VtTextStyle small(VtColor role = VtColor::text) { return VtTextStyle(12, 400, role); }

// The side word on a small pill in the border colour.
class SidePill final : public QWidget {
public:
    SidePill(const QString& word, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(6, 1, 6, 1);
        row->addWidget(oneLine(word, small(VtColor::textMuted), this, QStringLiteral("trip-side")));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(vtPalette(this).border);
        const double r = vtPalette(this).radius / 2;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
};

// A wrapping line of the children, on the raised surface.
class CauseRow final : public VtBox {
public:
    CauseRow(int index, const QString& prefix, const QString& side, const QString& hold, const QString& result,
             VtColor resultRole, const std::optional<QString>& cause, const std::optional<QString>& why, QWidget* parent)
        : VtBox(VtColor::surfaceHigh, std::nullopt, Corners::small, parent) {
        setObjectName(QStringLiteral("%1-%2").arg(prefix).arg(index));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(10, 8, 10, 8);
        col->setSpacing(4);
        auto* line = new QWidget(this);
        auto* flow = new VtFlowLayout(line, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->addWidget(oneLine(tripSideWord(side), small(), line));
        flow->addWidget(oneLine(hold, small(VtColor::textMuted).withTabular(), line));
        flow->addWidget(oneLine(result, VtTextStyle(12, 700, resultRole).withTabular(), line, QStringLiteral("cause-result")));
        if (cause && !cause->isEmpty()) {
            auto* chip = new VtBox(VtColor::surface, VtColor::border, Corners::small, line);
            chip->setObjectName(QStringLiteral("cause-chip-%1").arg(index));
            auto* cl = new QHBoxLayout(chip);
            cl->setContentsMargins(6, 1, 6, 1);
            cl->addWidget(oneLine(*cause, VtTextStyle(12, 700, VtColor::text), chip));
            chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            flow->addWidget(chip);
        }
        col->addWidget(line);
        if (why && !why->isEmpty())
            col->addWidget(vtext(*why, small(VtColor::textMuted), this, QStringLiteral("%1-why-%2").arg(prefix).arg(index)));
    }
};

VtColor resultRole(double pnl) { return pnl > 0 ? VtColor::up : pnl < 0 ? VtColor::down : VtColor::textMuted; }

}  // namespace

ReviewTripRow::ReviewTripRow(Content c, std::function<void()> onTap, QWidget* parent)
    : VtStatefulButton(parent), onTap_(std::move(onTap)) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new SidePill(c.side, this), 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(vtext(c.title, small().withTabular(), this, QStringLiteral("trip-title")));
    col->addWidget(vtext(c.sub, small(VtColor::textSubtle), this, QStringLiteral("trip-sub")));
    if (c.entryNote) col->addWidget(vtext(*c.entryNote, small(VtColor::textSubtle).withTabular(), this, QStringLiteral("entry-note")));
    if (c.exitNote) {
        col->addWidget(vtext(*c.exitNote, small(c.exitAccent ? VtColor::accent : VtColor::textSubtle).withTabular(), this,
                            QStringLiteral("exit-note")));
    }
    row->addLayout(col, 1);
    auto* result = new QVBoxLayout;
    result->setSpacing(2);
    const VtColor role = resultRole(c.pnl);
    auto* pnl = oneLine(tripPnlText(c.pnl), VtTextStyle(14, 700, role).withTabular(), this, QStringLiteral("trip-pnl"));
    pnl->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* pct = oneLine(tripPnlPctText(c.pnlPct), small(role).withTabular(), this, QStringLiteral("trip-pnl-pct"));
    pct->setAlignment(Qt::AlignRight | Qt::AlignTop);
    result->addWidget(pnl, 0, Qt::AlignRight);
    result->addWidget(pct, 0, Qt::AlignRight);
    result->addStretch(1);
    row->addLayout(result);
}

void ReviewTripRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QSize ReviewTripRow::sizeHint() const { return layout()->sizeHint(); }
QSize ReviewTripRow::minimumSizeHint() const { return layout()->minimumSize(); }
int ReviewTripRow::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void ReviewTripRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(selected_ ? QPen(pal.accent, 1) : Qt::NoPen);
    p.setBrush(pal.surface);
    p.drawRoundedRect(r, pal.radius, pal.radius);
    if (tappable()) paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
}

namespace {

// The trip rows of an interactive body follow the frame bar of the page's chart.
class TripRows final : public QWidget {
public:
    TripRows(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive, QWidget* parent)
        : QWidget(parent), scope_(scope), sessionId_(sessionId) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(6);
        for (const ReviewTrip& t : review.trips) {
            ReviewTripRow::Content c{tripSideWord(t.side), tripTitle(t, review.unit), tripSubLine(t), t.pnl, t.pnlPct,
                                     entryNote(t), exitNote(t), t.exitVerdict == QStringLiteral("early")};
            std::function<void()> tap;
            if (interactive) {
                const int bar = t.openI;
                tap = [this, bar] { scope_.notifier(hindsightProvider(sessionId_)).toggle(bar); };
            }
            auto* row = new ReviewTripRow(std::move(c), std::move(tap), this);
            row->setObjectName(QStringLiteral("trip-%1").arg(t.openI));
            col->addWidget(row);
            if (interactive) rows_.emplace_back(row, t.openI);
        }
        for (const ReviewOpenLot& l : review.openLots) {
            ReviewTripRow::Content c{tripSideWord(l.side), openLotTitle(l, review.unit), openLotSubLine(l), l.pnl, l.pnlPct,
                                     entryNote(l), std::nullopt, false};
            auto* row = new ReviewTripRow(std::move(c), {}, this);
            row->setObjectName(QStringLiteral("open-lot-%1").arg(l.openI));
            col->addWidget(row);
        }
        if (interactive) {
            watch_ = scope_.watch(hindsightProvider(sessionId_), [this] { follow(); });
            follow();
        }
    }

private:
    void follow() {
        const std::optional<int> bar = scope_.read(hindsightProvider(sessionId_));
        for (auto& [row, openI] : rows_) row->setSelected(bar == openI);
    }

    state::Scope& scope_;
    QString sessionId_;
    std::vector<std::pair<ReviewTripRow*, int>> rows_;
    state::Watch watch_;
};

}  // namespace

QWidget* reviewTripList(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive,
                        QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("review-trips"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(oneLine(QStringLiteral("逐笔"), vtThemeData(box).textTheme.titleMedium, box), 0, Qt::AlignBottom);
    if (interactive) {
        header->addWidget(oneLine(QStringLiteral("（点一下回到那一刻）"), small(VtColor::textSubtle), box, QStringLiteral("trip-hint")), 0,
                          Qt::AlignBottom);
    }
    if (const auto summary = exitSummary(review.exitJudged, review.exitEarly)) {
        auto* t = vtext(summary->text, small(summary->accent ? VtColor::accent : VtColor::textSubtle), box, QStringLiteral("exit-summary"));
        t->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        header->addWidget(t, 1, Qt::AlignBottom);
    } else {
        header->addStretch(1);
    }
    col->addLayout(header);
    if (review.trips.empty() && review.openLots.empty()) {
        col->addWidget(vtext(QStringLiteral("这一局一笔都没做"), small(VtColor::textSubtle), box, QStringLiteral("trips-none")));
    } else {
        col->addWidget(new TripRows(scope, review, sessionId, interactive, box));
    }
    return box;
}

QWidget* reviewTripCauses(const SessionReview& review, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("review-causes"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(vtext(tripCauseSummary(review.trips, review.openLots), small(VtColor::textMuted).withTabular(), box,
                        QStringLiteral("cause-summary")));
    for (std::size_t i = 0; i < review.trips.size(); ++i) {
        const ReviewTrip& t = review.trips[i];
        col->addWidget(new CauseRow(int(i), QStringLiteral("cause-row"), t.side, QStringLiteral("持 %1 根").arg(t.holdBars),
                                    tripResultText(t.pnl, t.pnlPct), t.pnl >= 0 ? VtColor::up : VtColor::down, t.causeLabel,
                                    t.why, box));
    }
    for (std::size_t i = 0; i < review.openLots.size(); ++i) {
        const ReviewOpenLot& l = review.openLots[i];
        col->addWidget(new CauseRow(int(i), QStringLiteral("cause-lot"), l.side, QStringLiteral("未平仓"),
                                    openLotResultText(l.openPrice), VtColor::textMuted, l.causeLabel, l.why, box));
    }
    return box;
}

}  // namespace vt
