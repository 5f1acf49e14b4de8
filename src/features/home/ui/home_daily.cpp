/*
 * Builds the home page's daily question card and rebuilds it whole when its inputs change. Two
 * watches, on the question and on whether the player is signed in, both lead to refresh(), which
 * reads both values afresh and ends in one of three results: hidden, a failure card with retry, or
 * the full card. The last question and sign-in state shown are kept, so a notification that
 * changes neither leaves the widgets alone. The helpers above the class draw the capsule label and
 * one leaderboard row.
 */
#include "features/home/ui/home_daily.h"

#include "app/router/locations.h"
#include "design/layout.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/home/model/home_texts.h"
#include "features/home/ui/home_parts.h"
#include "features/lobby/api.h"
#include "features/training/state/training_providers.h"
#include "services/auth_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// A rounded outline (or a tinted fill) around a short text.
class Pill final : public QWidget {
public:
    // Takes over `text` by reparenting it, so callers may create it without a parent. With
    // wrapping off and a fixed size policy, the pill stays as wide as its one line plus the
    // margins.
    Pill(VtText* text, VtColor role, bool filled, QWidget* parent) : QWidget(parent), role_(role), filled_(filled) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(8, 2, 8, 2);
        text->setParent(this);
        text->setWordWrap(false);
        l->addWidget(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = vtPalette(this).color(role_);
        // The half pixel inset centres the 1 px pen on whole pixels and keeps the outline inside
        // the widget. A radius of half the height makes the ends semicircles.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c, 1));
        p.setBrush(filled_ ? vtWithAlpha(c, 0.15) : QColor(Qt::transparent));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    VtColor role_;
    bool filled_;
};

// Lays out rank, name and excess from left to right. The name cell alone has stretch, so it
// absorbs the width that the other two leave.
QWidget* boardRow(const DailyBoardRow& r, QWidget* parent) {
    auto* row = new QWidget(parent);
    if (r.isMe) row->setObjectName(QStringLiteral("daily-board-me"));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(0);
    auto* rank = homeText(QString::number(r.rank), VtTextStyle(12, 700, r.rank <= 3 ? VtColor::accent : VtColor::textSubtle).withTabular(), row);
    rank->setWordWrap(false);
    // The width follows the text scale and is rounded up, so at a scale of 1.12 the column is 23
    // px, from 22.4. It doesn't depend on the digits, which keeps the names of all rows aligned.
    rank->setFixedWidth(static_cast<int>(std::ceil(20 * vtTextScale(row))));
    l->addWidget(rank, 0, Qt::AlignVCenter);
    auto* name = homeText(r.nickname, VtTextStyle(14), row, QStringLiteral("daily-board-name"), 1);
    // Ignored drops the name's own width hint, so a long nickname can't widen the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* nameRow = new QWidget(row);
    auto* nl = homeRow(0);
    nameRow->setLayout(nl);
    nl->addWidget(name, 1);
    if (r.isMe) {
        // The player's own mark stays whole; the name gives way.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Takes back the stretch given above; the trailing stretch now holds the slack, so the
        // mark sits right after the name instead of at the far edge.
        nl->setStretch(0, 0);
        auto* me = homeText(QStringLiteral(" · 你"), VtTextStyle(14, 400, VtColor::accent), nameRow);
        me->setWordWrap(false);
        nl->addWidget(me, 0);
        nl->addStretch(1);
    }
    l->addWidget(nameRow, 1, Qt::AlignVCenter);
    l->addSpacing(8);
    auto* excess = homeText(dailyExcessText(r.excessPct),
                            VtTextStyle(14, 400, r.excessPct > 0 ? VtColor::accent : VtColor::textMuted).withTabular(), row,
                            QStringLiteral("daily-board-excess"));
    excess->setWordWrap(false);
    l->addWidget(excess, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

HomeDailyCard::HomeDailyCard(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    auto* l = homeColumn(this);
    l->setContentsMargins(16, 0, 16, 16);
    daily_ = scope_.watch(dailyQuestionProvider, [this] { refresh(); });
    auth_ = scope_.watch(authControllerProvider, [](const AuthState& s) { return s.status == AuthStatus::authenticated; },
                         [this](bool) { refresh(); });
    // Builds the first content. The column layout must already be installed, since refresh() casts
    // layout() and uses it unchecked.
    refresh();
}

void HomeDailyCard::refresh() {
    const auto value = scope_.read(dailyQuestionProvider);
    const auto* loaded = loadedData(value);
    // Empty both when nothing is loaded and when the loaded value itself holds no question; the
    // branch below treats the two alike.
    const std::optional<DailyQuestion> q = loaded ? *loaded : std::nullopt;
    const bool signedIn = scope_.read(authControllerProvider).status == AuthStatus::authenticated;
    auto* l = static_cast<QVBoxLayout*>(layout());
    if (!q) {
        // Forgetting the shown question makes the next one rebuild the card, even if it equals the
        // one just cleared.
        shown_.reset();
        failed_ = static_cast<bool>(value.error);
        vtClearLayout(l);
        // Without an error there is nothing to show, so the card hides.
        setVisible(failed_);
        if (!failed_) return;
        auto* card = homeCard(QStringLiteral("home-daily-card"), this);
        card->column()->setContentsMargins(0, 0, 0, 0);
        card->column()->addWidget(new VtFailureCard(value.error, QStringLiteral("今日一题"), std::nullopt, value.loading,
                                                    [this] { scope_.invalidate(dailyQuestionProvider); }, card));
        l->addWidget(card);
        return;
    }
    // Sign-in is compared as well because dailyCardState() depends on it: the same question can
    // need another card after signing in.
    if (shown_ == q && shownSignedIn_ == signedIn && !failed_) return;
    shown_ = q;
    shownSignedIn_ = signedIn;
    failed_ = false;
    vtClearLayout(l);
    setVisible(true);

    const DailyQuestion& d = *q;
    const DailyCardState state = dailyCardState(d, signedIn);
    auto* card = homeCard(QStringLiteral("home-daily-card"), this);
    card->setProperty("dailyState", static_cast<int>(state));
    auto* col = card->column();
    auto* head = homeRow(8);
    head->addWidget(new VtIcon(icons::today, 20, VtColor::textMuted, card), 0, Qt::AlignVCenter);
    head->addWidget(homeHeading(QStringLiteral("今日一题"), card), 1, Qt::AlignVCenter);
    if (!d.modeLabel.isEmpty()) {
        auto* mode = homeText(d.modeLabel, VtTextStyle(12, 400, VtColor::textMuted), nullptr, QStringLiteral("daily-mode"));
        head->addWidget(new Pill(mode, VtColor::textMuted, false, card), 0, Qt::AlignVCenter);
    }
    col->addLayout(head);
    col->addSpacing(4);
    col->addWidget(homeText(QStringLiteral("全网同一题 —— 今天所有人打的是同一段行情。打完看你在今天排第几。"),
                            VtTextStyle(12, 400, VtColor::textMuted), card));
    col->addSpacing(12);
    if (state == DailyCardState::ranked) {
        // Dereferencing myRank relies on dailyCardState() giving `ranked` only when a rank is
        // present.
        auto* rank = homeText(dailyRankLine(*d.myRank, d.joined), VtTextStyle(14, 700, VtColor::accent).withTabular(), nullptr,
                              QStringLiteral("daily-rank-text"));
        auto* pill = new Pill(rank, VtColor::accent, true, card);
        pill->setObjectName(QStringLiteral("daily-my-rank"));
        col->addWidget(homeLeading(pill, card));
        // The board is three rows or none: two entries show no board, five show the first three.
        // This check also keeps the loop's indexes in range.
        if (d.board.size() >= 3) {
            col->addSpacing(8);
            auto* board = new QWidget(card);
            board->setObjectName(QStringLiteral("daily-board"));
            auto* bl = homeColumn(board);
            for (std::size_t i = 0; i < 3; ++i) bl->addWidget(boardRow(d.board[i], board));
            col->addWidget(board);
        }
        if (const auto rest = dailyBoardRest(d.joined)) {
            col->addSpacing(4);
            col->addWidget(homeText(*rest, VtTextStyle(12, 400, VtColor::textSubtle), card, QStringLiteral("daily-board-rest")));
        }
    } else {
        col->addWidget(homeText(dailyCrowdLine(d), VtTextStyle(14, 400, VtColor::textMuted), card, QStringLiteral("daily-empty")));
    }
    col->addSpacing(12);
    auto* cta = new VtButton(dailyCtaLabel(state, d), state == DailyCardState::start ? VtButtonKind::filled : VtButtonKind::text, card);
    cta->setObjectName(QStringLiteral("daily-cta"));
    if (state == DailyCardState::start) {
        cta->setStyleFn([](const QWidget* c) { return vtFocusButton(c); });
    } else {
        cta->setStyleFn([](const QWidget* c) { return vtTapTarget(c); });
    }
    // The route is copied into the click handler because `d` refers to a local that is gone once
    // refresh() returns.
    const QString to = dailyCtaRoute(d);
    connect(cta, &QAbstractButton::clicked, this, [this, to] { homePush(this, to); });
    col->addWidget(homeLeading(cta, card));
    l->addWidget(card);
}

}  // namespace vt
