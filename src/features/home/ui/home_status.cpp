/*
 * Shows what a player can go on with: an unfinished game, recent training, and the modes that are
 * ready to start. ResumeStrip and RecentEntry are plain views of the values given to them and hide
 * when there is nothing to show. HomeStatusRow and HomeModesCard watch their holders, and each
 * change leads to refresh(), which works out what to show, compares it with what is on screen and
 * rebuilds the content only if it has to. Both install their column layout before the first
 * refresh(), which clears and fills that layout.
 */
#include "features/home/ui/home_status.h"

#include "design/async_view.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/skeleton.h"
#include "design/text.h"
#include "features/home/model/home_texts.h"
#include "features/home/ui/home_parts.h"
#include "features/lobby/api.h"
#include "features/training/state/training_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace {

QString resumeLocation(const QString& sessionId) { return actionLocation(json::Json{{"session_id", sessionId.toStdString()}}); }

// A tappable row of one ready mode.
LobbyCard* modeRow(const TrainMode& mode, const ModePool* pool, bool narrow, QWidget* parent) {
    // `mode` is an element of a list local to the caller's refresh(), so the tap action below
    // takes its own copy of the id.
    auto* row = new LobbyCard(parent);
    row->setObjectName(QStringLiteral("home-mode-") + mode.mode);
    row->setTransparentFill(true);
    row->setOutline(VtColor::surface);
    row->column()->setContentsMargins(6, 6, 6, 6);
    row->setAction([row, id = mode.mode] { homePush(row, modeStartLocation(id)); });
    if (narrow) row->setMinimumHeight(44);
    auto* line = homeRow(0);
    auto* dotBox = new QWidget(row);
    auto* dl = homeColumn(dotBox);
    auto* dot = new LobbyDot(8, dotBox);
    const auto accent = modeAccent(mode.mode);
    // QColor ignores the alpha part of a QRgb, so the dot is opaque; a mode without an accent gets
    // the muted text colour.
    dot->setColor(accent ? std::optional<QColor>(QColor(QRgb(*accent))) : std::nullopt, VtColor::textMuted);
    dl->addWidget(dot, 0, Qt::AlignVCenter);
    line->addWidget(dotBox, 0, Qt::AlignVCenter);
    line->addSpacing(8);
    auto* texts = new QWidget(row);
    auto* tl = homeRow(0);
    texts->setLayout(tl);
    auto* label = homeText(mode.label, VtTextStyle(14, 600), texts, QStringLiteral("home-mode-label-") + mode.mode, 1);
    label->setWordWrap(false);
    tl->addWidget(label, 0, Qt::AlignVCenter);
    const QString blurb = modeBlurb(mode.mode).value_or(QString());
    if (!blurb.isEmpty()) {
        tl->addSpacing(8);
        auto* b = homeText(blurb, VtTextStyle(12, 400, VtColor::textMuted), texts, QStringLiteral("home-mode-blurb-") + mode.mode, 1);
        b->setWordWrap(false);
        // With its own width ignored, the blurb takes only the space left over, so a long one is
        // cut short before it can squeeze the label or the pool text.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tl->addWidget(b, 1, Qt::AlignVCenter);
    } else {
        // Without a blurb the stretch takes the spare width and keeps the label at the start.
        tl->addStretch(1);
    }
    line->addWidget(texts, 1);
    line->addSpacing(8);
    auto* poolText = homeText(modePoolLine(mode, pool), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), row,
                              QStringLiteral("home-mode-pool-") + mode.mode);
    poolText->setWordWrap(false);
    line->addWidget(poolText, 0, Qt::AlignVCenter);
    line->addSpacing(4);
    line->addWidget(new VtIcon(icons::chevronRight, 16, VtColor::textSubtle, row), 0, Qt::AlignVCenter);
    row->column()->addLayout(line);
    return row;
}

}  // namespace

// ---- resume strip and recent entry ----

ResumeStrip::ResumeStrip(const std::optional<ActivePointer>& unfinished, QMargins padding, QWidget* parent) : QWidget(parent) {
    auto* outer = homeColumn(this);
    // The return comes before the padding is set, and a hidden widget takes no room in its
    // parent's layout, so no gap is left behind.
    if (!unfinished) {
        setVisible(false);
        return;
    }
    outer->setContentsMargins(padding);
    auto* card = homeCard(QStringLiteral("home-resume"), this);
    card->column()->setContentsMargins(12, 10, 12, 10);
    // The id is copied into the action, because `unfinished` is only a reference to the caller's
    // value and the tap comes later.
    card->setAction([card, id = unfinished->sessionId] { homePush(card, resumeLocation(id)); });
    auto* row = homeRow(8);
    row->addWidget(new VtIcon(icons::playCircleOutline, 18, VtColor::textMuted, card), 0, Qt::AlignVCenter);
    auto* texts = new QWidget(card);
    auto* col = homeColumn(texts, 2);
    col->addWidget(homeText(resumeTitle(*unfinished), VtTextStyle(14), texts, QStringLiteral("home-resume-title"), 2));
    col->addWidget(homeText(resumeProgress(*unfinished), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), texts,
                            QStringLiteral("home-resume-progress"), 2));
    row->addWidget(texts, 1);
    auto* go = homeText(QStringLiteral("继续 →"), VtTextStyle(14, 600), card);
    go->setWordWrap(false);
    row->addWidget(go, 0, Qt::AlignVCenter);
    card->column()->addLayout(row);
    outer->addWidget(card);
}

RecentEntry::RecentEntry(const std::vector<SessionRecord>& recent, const std::optional<ActivePointer>& unfinished,
                         QMargins padding, QWidget* parent)
    : QWidget(parent) {
    auto* outer = homeColumn(this);
    // An empty list hides the entry, so recentSummary() below gets at least one record.
    if (recent.empty()) {
        setVisible(false);
        return;
    }
    outer->setContentsMargins(padding);
    const RecentSummary s = recentSummary(recent, unfinished);
    auto* card = homeCard(QStringLiteral("home-recent"), this);
    card->setOutline(VtColor::surface);
    card->column()->setContentsMargins(12, 10, 12, 10);
    card->setAction([card] { homePush(card, QStringLiteral("/history")); });
    auto* row = homeRow(8);
    auto* texts = new QWidget(card);
    auto* col = homeColumn(texts, 2);
    col->addWidget(homeText(QStringLiteral("最近训练"), VtTextStyle(12, 400, VtColor::textSubtle), texts));
    col->addWidget(homeText(s.headline, vtThemeData(this).textTheme.titleMedium.withTabular(), texts, QStringLiteral("home-recent-headline")));
    col->addWidget(homeText(s.detail, VtTextStyle(12, 400, VtColor::textMuted), texts, QStringLiteral("home-recent-detail"), 3));
    row->addWidget(texts, 1);
    row->addWidget(new VtIcon(icons::chevronRight, 18, VtColor::textSubtle, card), 0, Qt::AlignVCenter);
    card->column()->addLayout(row);
    outer->addWidget(card);
}

// ---- status row ----

HomeStatusRow::HomeStatusRow(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    // The arrangement depends on the window's width as well as on the data, so a resize runs the
    // same refresh() as a change in either holder.
    new VtWindowResizeWatch(this, [this] { refresh(); });
    homeColumn(this);
    active_ = scope_.watch(activePointerProvider, [this] { refresh(); });
    history_ = scope_.watch(historyProvider, [this] { refresh(); });
    // Fills the row from what the holders have now, without waiting for a first change.
    refresh();
}

// Reads both holders and the window layout, picks one of three arrangements and rebuilds the row
// if the arrangement or the data differ from what is shown. A holder that has no value yet, or has
// failed, counts as having nothing to show.
void HomeStatusRow::refresh() {
    const auto active = scope_.read(activePointerProvider);
    // The pointer leads into `active`, so that local has to live until the value has been copied
    // on the next line; the history below works the same way.
    const auto* pointer = loadedData(active);
    std::optional<ActivePointer> unfinished = pointer ? *pointer : std::nullopt;
    const auto history = scope_.read(historyProvider);
    const auto* list = loadedData(history);
    std::vector<SessionRecord> recent = list ? *list : std::vector<SessionRecord>{};
    const VtLayout layout = VtLayout::of(this);
    // Two columns need both cards and at least 600 px. At 599 px, or with only one of the two
    // present, the cards stack and a lone card gets the full width; from 600 px on, `wide` decides
    // between the fixed side column and equal halves.
    const Form form = layout.width < 600 || !unfinished || recent.empty() ? Form::stacked : layout.wide ? Form::wide : Form::half;
    if (form_ == form && unfinished_ == unfinished && recent_ == recent) return;
    form_ = form;
    // The locals are empty or unspecified after these moves, so the code below builds from the
    // members.
    unfinished_ = std::move(unfinished);
    recent_ = std::move(recent);

    // The cast relies on homeColumn() in the constructor having installed a QVBoxLayout.
    auto* l = static_cast<QVBoxLayout*>(this->layout());
    vtClearLayout(l);
    if (form == Form::stacked) {
        setObjectName(QStringLiteral("home-status"));
        // Each card carries its own margins here, so a hidden one takes its gap away with it.
        l->addWidget(new ResumeStrip(unfinished_, QMargins(16, 0, 16, 12), this));
        l->addWidget(new RecentEntry(recent_, unfinished_, QMargins(16, 0, 16, 16), this));
        return;
    }
    auto* row = new QWidget(this);
    row->setObjectName(form == Form::wide ? QStringLiteral("home-status-2col") : QStringLiteral("home-status-half"));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(16, 0, 16, 16);
    rl->setSpacing(form == Form::wide ? 16 : 0);
    if (form == Form::wide) {
        rl->addWidget(new ResumeStrip(unfinished_, QMargins(), row), 1, Qt::AlignTop);
        auto* recentBox = new RecentEntry(recent_, unfinished_, QMargins(), row);
        // This is the width of HomeGrid's side column, so the cards line up with it. In a row of
        // 1200 px the strip gets 1200 - 32 - 16 - 336 = 816 px.
        recentBox->setFixedWidth(336);
        rl->addWidget(recentBox, 0, Qt::AlignTop);
    } else {
        // The two inner margins of 8 px make the 16 px gap, which is why the spacing is 0 in this
        // form. In a row of 700 px each half is 334 px and its card 326 px.
        rl->addWidget(new ResumeStrip(unfinished_, QMargins(0, 0, 8, 0), row), 1, Qt::AlignTop);
        rl->addWidget(new RecentEntry(recent_, unfinished_, QMargins(8, 0, 0, 0), row), 1, Qt::AlignTop);
    }
    l->addWidget(row);
}

// ---- modes card ----

HomeModesCard::HomeModesCard(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    homeColumn(this);
    modesWatch_ = scope_.watch(trainModesProvider, [this] { refresh(); });
    poolsWatch_ = scope_.watch(modePoolsProvider, [this] { refresh(); });
    refresh();
}

// Derives one of four states from the list of modes and rebuilds the card for it. The pools only
// add to the rows: while they have no value an empty set is used, and the modes are listed all the
// same.
void HomeModesCard::refresh() {
    const auto modes = scope_.read(trainModesProvider);
    const auto* list = loadedData(modes);
    std::vector<TrainMode> ready;
    if (list)
        for (const TrainMode& m : *list)
            if (m.ready) ready.push_back(m);
    const ModePools pools = scope_.read(modePoolsProvider).value.value_or(ModePools{});
    // A loaded list wins, even when none of its modes is ready; without one, an error shows the
    // failure card and anything else the skeleton.
    const Shows shows = list ? (ready.empty() ? Shows::empty : Shows::modes) : modes.error ? Shows::failure : Shows::skeleton;
    // A failure is rebuilt each time, because its error or its loading flag may have changed while
    // the state stayed the same. The list is rebuilt only when the ready modes or their pools
    // differ, and the other states look the same every time.
    if (shows == shows_ && shows != Shows::failure && (shows != Shows::modes || (ready == modes_ && pools == pools_))) return;
    shows_ = shows;
    modes_ = ready;
    pools_ = pools;
    vtClearLayout(layout());
    // This also brings the card back when modes become ready after an empty list had hidden it.
    setVisible(shows != Shows::empty);
    switch (shows) {
    case Shows::none:
    case Shows::empty: return;
    case Shows::failure: {
        auto* card = homeCard(QStringLiteral("home-modes"), this);
        // Drops the 16 px that homeCard() sets, so the failure card fills the frame up to its
        // border.
        card->column()->setContentsMargins(0, 0, 0, 0);
        card->column()->addWidget(new VtFailureCard(modes.error, QStringLiteral("品类清单"), std::nullopt, modes.loading,
                                                    [this] { scope_.invalidate(trainModesProvider); }, card));
        layout()->addWidget(card);
        return;
    }
    case Shows::skeleton: {
        auto* card = homeCard(QStringLiteral("home-modes"), this);
        card->column()->addWidget(homeHeading(QStringLiteral("能练什么"), card));
        card->column()->addSpacing(12);
        auto* lines = new QWidget;
        auto* ll = homeColumn(lines, 10);
        for (const double f : {0.86, 0.86, 0.62, 0.86, 0.86}) ll->addWidget(new VtSkeletonLine(f, 12));
        card->column()->addWidget(new VtSkeletonScope(lines, card));
        layout()->addWidget(card);
        return;
    }
    case Shows::modes: break;
    }
    auto* card = homeCard(QStringLiteral("home-modes"), this);
    auto* col = card->column();
    col->addWidget(homeHeading(QStringLiteral("能练什么"), card));
    col->addSpacing(2);
    // The count covers the ready modes alone, so it matches the number of rows below.
    col->addWidget(homeText(QStringLiteral("%1 个品类，都是真实历史行情；点一个就开一局。").arg(ready.size()),
                            VtTextStyle(12, 400, VtColor::textMuted), card, QStringLiteral("home-modes-count")));
    col->addSpacing(8);
    const bool narrow = VtLayout::of(this).narrow;
    for (const TrainMode& m : ready) col->addWidget(modeRow(m, pools.find(m.mode), narrow, card));
    layout()->addWidget(card);
}

}  // namespace vt
