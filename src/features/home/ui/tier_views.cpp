/*
 * Shows the player's tier as a pill and, on a tap, a sheet with the whole ladder. The badge builds
 * its icons and label once; each refresh copies the loaded tier into shown_ and recolours and
 * refills them. Size, painting and the tap all read that copy, so it is set before anything else
 * is updated. The sheet gets a copy of its own and marks each rung as reached, current or above.
 */
#include "features/home/ui/tier_views.h"

#include "design/icons.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/home/state/home_providers.h"
#include "features/home/ui/home_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>


namespace vt {

namespace {

constexpr double kIcon = 14;

VtTextStyle labelStyle(VtColor role) { return VtTextStyle(12, 700, role); }

// One rung of the ladder: its dot, its label and what it takes.
QWidget* ladderRow(const TierView& entry, const TierStatus& status, QWidget* parent) {
    // The rung decides the look of the whole row: the current one has the checked icon and bold
    // text, one above is muted, and the others have the plain icon with normal text.
    const TierRung rung = tierRungOf(entry, status);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("tier-rung-%1").arg(entry.level));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 4, 0, 4);
    l->setSpacing(10);
    // Rungs up to the current one use the badge colour of their own level, not the player's. A
    // player on level 3 sees level 1 muted, level 2 in the text colour and level 3 in the accent.
    const VtColor dot = rung == TierRung::above ? VtColor::border : tierBadgeColor(entry.level);
    l->addWidget(new VtIcon(rung == TierRung::current ? icons::radioChecked : icons::radioUnchecked, 18, dot, row), 0, Qt::AlignTop);
    auto* texts = new QWidget(row);
    auto* col = homeColumn(texts, 2);
    const VtColor role = rung == TierRung::above ? VtColor::textMuted : VtColor::text;
    col->addWidget(homeText(entry.label, VtTextStyle(14, rung == TierRung::current ? 700 : 500, role), texts));
    // The line on what a tier takes is left out when the entry has none, and the row is then one
    // line high.
    if (entry.require) col->addWidget(homeText(*entry.require, VtTextStyle(12, 400, VtColor::textSubtle), texts));
    l->addWidget(texts, 1);
    return row;
}

QWidget* sheetBody(const TierStatus& s) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("tier-sheet-body"));
    auto* col = homeColumn(body);
    col->addWidget(homeText(QStringLiteral("段位 · ") + s.tier.label, VtTextStyle(21, 700), body, QStringLiteral("tier-sheet-title")));
    col->addSpacing(8);
    col->addWidget(homeText(QStringLiteral("按近 20 局跑赢「一直拿着」的净胜局定，与判词、榜同一把尺；不看局数、不看绝对收益。"
                                           "升段立刻生效；降段要连续两次判定都掉才降（一局翻车不掉段）。"),
                            VtTextStyle(13, 400, VtColor::textSubtle), body));
    col->addSpacing(12);
    col->addWidget(homeText(tierSheetLine(s), VtTextStyle(14, 400, VtColor::textMuted).withTabular(), body, QStringLiteral("tier-sheet-me")));
    col->addSpacing(12);
    // The ladder follows the order of s.tiers and is not sorted here.
    for (const TierView& entry : s.tiers) col->addWidget(ladderRow(entry, s, body));
    col->addStretch(1);
    return body;
}

}  // namespace

// Unknown levels fall to the nearest end: 0 or less looks like level 1, and anything over 3 looks
// like 3.
VtColor tierBadgeColor(int level) {
    if (level <= 1) return VtColor::textMuted;
    if (level == 2) return VtColor::text;
    return VtColor::accent;
}

// The children are made empty, as refresh gives them their text and colours. They must all exist
// before the refresh at the end, which uses the three pointers without checking them.
TierBadge::TierBadge(state::Scope& scope, QWidget* parent) : VtStatefulButton(parent), scope_(scope) {
    setObjectName(QStringLiteral("home-tier"));
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions makes a surrounding layout give the pill exactly its sizeHint, so
    // it hugs its text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    medal_ = new VtIcon(icons::militaryTech, kIcon, VtColor::textMuted, this);
    label_ = homeText(QString(), labelStyle(VtColor::textMuted), this, QStringLiteral("home-tier-label"));
    label_->setWordWrap(false);
    shield_ = new VtIcon(icons::shield, kIcon, VtColor::textMuted, this);
    shield_->setObjectName(QStringLiteral("home-tier-protected"));
    row->addWidget(medal_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(shield_, 0, Qt::AlignVCenter);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (shown_) showTierSheet(this, *shown_);
    });
    watch_ = scope_.watch(tierProvider, [this] { refresh(); });
    refresh();
}

void TierBadge::refresh() {
    const auto tier = scope_.read(tierProvider);
    const TierStatus* s = loadedData(tier);
    // The copy outlives the value read here and is emptied when the tier is not loaded, which
    // turns off painting and the tap as well.
    shown_ = s ? std::optional<TierStatus>(*s) : std::nullopt;
    setVisible(s != nullptr);
    if (!s) return;
    const VtColor role = tierBadgeColor(s->tier.level);
    medal_->setRole(role);
    shield_->setRole(role);
    // A hidden child takes no room in the row, so the pill is narrower when the tier is not
    // protected.
    shield_->setVisible(s->isProtected);
    label_->setText(s->tier.label);
    label_->setTextStyle(labelStyle(role));
    setAccessibleName(QStringLiteral("段位 ") + s->tier.label);
    // The size comes from the label and the shield, so the parent layout must be told to ask
    // again. The border and fill are painted by hand and need their own repaint, for instance when
    // just the level has changed.
    updateGeometry();
    update();
}

// Without a tier the layout would still ask for its margins, at least 16 by 6 pixels, so the size
// is set to zero here. minimumSizeHint follows along.
QSize TierBadge::sizeHint() const { return shown_ ? layout()->sizeHint() : QSize(0, 0); }

void TierBadge::paintEvent(QPaintEvent*) {
    if (!shown_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = vtPalette(this).color(tierBadgeColor(shown_->tier.level));
    // Moving in by half a pixel puts the middle of the 1 pixel pen on pixel centres, so the border
    // is sharp and not clipped. A pill 24 high gives a rectangle 23 high and a radius of 11.5,
    // which makes the ends round.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c, 1));
    p.setBrush(vtWithAlpha(c, 0.12));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The overlay comes last so that it lies over the fill, and it takes the same shape so that it
    // does not stick out at the ends.
    paintOverlay(p, r, r.height() / 2, *vtThemeData(this).textButton.overlay);
}

// The status is taken by value, since the badge starts this without awaiting it and may replace
// shown_ while the sheet is open.
QCoro::Task<> showTierSheet(QWidget* context, TierStatus status) {
    std::function<QWidget*()> build = [status] {
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(0, 8, 0, 0);
        fl->addStretch(1);
        auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
        close->setObjectName(QStringLiteral("tier-sheet-close"));
        // The route is looked up at the click, because the button is not inside any sheet while it
        // is being built.
        QObject::connect(close, &QAbstractButton::clicked, close, [close] {
            if (auto* route = VtModalRoute::of(close)) route->close();
        });
        fl->addWidget(close);
        auto* sheet = new VtSheet(sheetBody(status), footer, 0.86);
        sheet->setObjectName(QStringLiteral("tier-sheet"));
        return sheet;
    };
    co_await showVtSheet(context, std::move(build));
}

}  // namespace vt
