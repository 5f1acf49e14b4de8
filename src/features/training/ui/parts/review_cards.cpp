/*
 * Turns the review of a finished game into framed cards and links. The card functions share one
 * frame: reviewCard() builds the box and hands out its column, and the caller appends rows in
 * display order. Most cards are built once from the data passed in, while the profile link and the
 * data recipe card watch a provider and swap their content when it changes. Links that lead to
 * another page go through openFromReview(), which closes a surrounding sheet before it pushes.
 */
#include "features/training/ui/parts/review_cards.h"

#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/box.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/auth/api.h"
#include "features/training/state/review_providers.h"
#include "features/training/ui/parts/pattern_verdict_line.h"
#include "features/training/ui/parts/rule_trade_line.h"
#include "features/training/ui/parts/strategy_execution_lines.h"
#include "features/training/ui/review_block_texts.h"
#include "services/auth_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

// An empty key leaves the object name unset, so only texts given a key can be found by name.
VtText* vtext(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle small(VtColor role = VtColor::text) { return VtTextStyle(12, 400, role); }

// Zero is neither gain nor loss and gets the muted colour: 1.5 gives up, -0.2 gives down, 0 gives
// textMuted. NaN fails both comparisons and ends up muted too.
VtColor trendRole(double v) { return v > 0 ? VtColor::up : v < 0 ? VtColor::down : VtColor::textMuted; }

// A label with its hint under it, the percentage at the right.
QWidget* attributionLine(const QString& key, const QString& label, double value, const QString& hint, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setObjectName(key);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    col->addWidget(vtext(label, VtTextStyle(14), line, QStringLiteral("attr-label")));
    col->addWidget(vtext(hint, small(VtColor::textSubtle), line, QStringLiteral("attr-hint")));
    // The stretch gives the spare width to the label and hint, which pushes the percentage to the
    // right edge.
    row->addLayout(col, 1);
    auto* v = vtext(attributionValue(value), VtTextStyle(14, 700, trendRole(value)).withTabular(), line, QStringLiteral("attr-value"));
    // Without wrapping off, a long label could squeeze the percentage onto a second line.
    v->setWordWrap(false);
    row->addWidget(v, 0, Qt::AlignTop);
    return line;
}

// A tappable area whose look comes from its children and the press overlay.
class TapArea final : public VtStatefulButton {
public:
    explicit TapArea(QWidget* parent) : VtStatefulButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    // The size comes from the child layout, not from a button text. A layout has to be installed
    // before anything asks for the size, because layout() is used here without a null check.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Only the overlay is drawn; the child widgets paint themselves above it.
        paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }
};

// "看训练画像 →" for a signed-in player, else the login prompt.
class ProfileLink final : public QWidget {
public:
    ProfileLink(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        // The column above must exist by now, since refresh() clears and fills layout(). The
        // direct call after the watch builds the first content without waiting for a change of the
        // sign-in state.
        watch_ = scope_.watch(authControllerProvider, [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const bool signedIn = scope_.read(authControllerProvider).status == AuthStatus::authenticated;
        // shown_ starts empty, and an empty optional equals neither true nor false, so the first
        // call gets past this check. Later calls rebuild only when the signed-in state flips;
        // other changes of the auth state leave the widgets alone.
        if (shown_ == signedIn) return;
        shown_ = signedIn;
        vtClearLayout(layout());
        if (signedIn) {
            auto* link = new ReviewLink(QStringLiteral("to-profile"), QStringLiteral("看训练画像 →"), QStringLiteral("/profile"), 700, this);
            auto* row = new QHBoxLayout;
            row->addWidget(link);
            row->addStretch(1);
            // The cast holds because the constructor installs a QVBoxLayout and nothing replaces
            // it; vtClearLayout() is only asked to empty it.
            static_cast<QVBoxLayout*>(layout())->addLayout(row);
            return;
        }
        auto* login = new TapArea(this);
        login->setObjectName(QStringLiteral("to-profile-login"));
        auto* l = new QVBoxLayout(login);
        l->setContentsMargins(0, 2, 0, 2);
        auto* t = vtext(QStringLiteral("登录后看训练画像（这一局会并进你的账号）"), VtTextStyle(12, 700, VtColor::accent), login);
        t->setMaxLines(2);
        l->addWidget(t);
        // The button is also the context object, so the connection ends with it when a sign-in
        // replaces the prompt by the link.
        QObject::connect(login, &QAbstractButton::clicked, login, [login] { showLoginDialog(login); });
        layout()->addWidget(login);
    }

    state::Scope& scope_;
    std::optional<bool> shown_;
    state::Watch watch_;
};

// A vertical layout centres a child that may not grow, which ReviewLink with its Maximum width
// policy may not. The trailing stretch takes the spare width and keeps the child at the left. The
// box has no parent yet; the layout it is added to gives it one.
QWidget* leftAligned(QWidget* child) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(child, 0);
    row->addStretch(1);
    return box;
}

}  // namespace

void openFromReview(QWidget* from, const QString& location) {
    // The router is looked up first because the search starts at `from`, which may sit in the
    // sheet that is about to close. After close() the widget is not used for another lookup.
    // Without a router the sheet still closes, but nothing is pushed.
    VtRouter* router = VtRouter::of(from);
    if (auto* route = VtModalRoute::of(from)) route->close();
    if (router) router->push(location);
}

ReviewLink::ReviewLink(const QString& key, const QString& label, QString location, int weight, QWidget* parent)
    : VtStatefulButton(parent), location_(std::move(location)) {
    setObjectName(key);
    // The button text is not painted by this class: paintEvent() draws the overlay alone, and the
    // words on screen come from the child label below.
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Maximum keeps the link, and with it the clickable area, from growing past its label, while
    // still letting it shrink in a narrow row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    auto* t = vtext(label, VtTextStyle(12, weight, VtColor::accent), this, QStringLiteral("review-link-text"));
    t->setMaxLines(1);
    row->addWidget(t);
    connect(this, &QAbstractButton::clicked, this, [this] { openFromReview(this, location_); });
}

QSize ReviewLink::sizeHint() const { return layout()->sizeHint(); }

// The width may shrink to 24 pixels so that a long label does not force its row wider; the label
// is held to one line. The height stays that of the full layout.
QSize ReviewLink::minimumSizeHint() const { return QSize(24, layout()->sizeHint().height()); }

void ReviewLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
}

// `content` must point to a valid pointer, as it is written unconditionally. The column it
// receives already holds the title and an 8 pixel gap and has no spacing of its own, so callers
// add the gaps between their rows themselves. It is the box's own layout: widgets added to it
// become children of the box.
VtBox* reviewCard(const QString& title, QWidget* parent, QVBoxLayout** content) {
    auto* box = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small, parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);
    col->addWidget(vtext(title, vtThemeData(box).textTheme.titleMedium, box, QStringLiteral("review-card-title")));
    col->addSpacing(8);
    *content = col;
    return box;
}

QWidget* reviewAttributionCard(const SessionReview& r, QWidget* parent) {
    QVBoxLayout* col = nullptr;
    VtBox* card = reviewCard(QStringLiteral("这一下跑赢／跑输从哪来"), parent, &col);
    card->setObjectName(QStringLiteral("review-attr-card"));
    bool any = false;
    // `any` puts the 10 pixel gap between lines and never before the first. With bars both in and
    // out of the market and no value after quitting, the column gets line, gap, line.
    auto add = [&](QWidget* w) {
        if (any) col->addSpacing(10);
        col->addWidget(w);
        any = true;
    };
    if (r.inBars > 0) add(attributionLine(QStringLiteral("attr-in"), attributionInLabel(r), r.caughtPct, r.caughtHint(), card));
    if (r.outBars > 0) add(attributionLine(QStringLiteral("attr-out"), attributionOutLabel(r), r.missedPct, r.missedHint(), card));
    // This tests whether a value is present, not its size, so a result of exactly 0 still gets its
    // line, in the muted colour.
    if (r.afterQuitPct) {
        add(attributionLine(QStringLiteral("attr-after"), attributionAfterLabel(r), *r.afterQuitPct, r.afterQuitHint(), card));
    }
    // The waves stand a little apart from the lines above them.
    if (any && (r.bestWave || r.worstWave)) col->addSpacing(14);
    if (r.bestWave) col->addWidget(vtext(waveLineText(*r.bestWave, true), small(VtColor::textMuted).withTabular(), card, QStringLiteral("attr-wave-up")));
    if (r.bestWave && r.worstWave) col->addSpacing(4);
    if (r.worstWave) {
        col->addWidget(vtext(waveLineText(*r.worstWave, false), small(VtColor::textMuted).withTabular(), card, QStringLiteral("attr-wave-down")));
    }
    return card;
}

QWidget* reviewStrategyCard(const SessionView& record, const std::vector<ExecutionLine>& lines,
                            const std::optional<ReviewByRule>& byRule, QWidget* parent) {
    QVBoxLayout* col = nullptr;
    VtBox* card = reviewCard(QStringLiteral("这一局的战法"), parent, &col);
    card->setObjectName(QStringLiteral("review-strategy-card"));
    // A record without a strategy falls back to a default-constructed one, so the name and the
    // link below can be built without a further check.
    const SessionStrategy strategy = record.strategy.value_or(SessionStrategy{});
    col->addWidget(vtext(QStringLiteral("战法 · ") + strategy.name, small(), card, QStringLiteral("review-strategy-card-name")));
    addExecutionRows(col, lines, 6, card);
    // ruleTradeLine() may return null, in which case the card gets no row for it.
    if (QWidget* rule = ruleTradeLine(byRule, card)) col->addWidget(rule);
    col->addSpacing(8);
    col->addWidget(leftAligned(new ReviewLink(QStringLiteral("review-strategy-card-link"), QStringLiteral("看这个战法的规则与历史例子 ›"),
                                              strategyDetailLocation(strategy.id), 400)));
    return card;
}

namespace {

// Loads the recipe for one session and shows it through a VtAsyncView. Both the watch and the
// constructor lead to refresh(), which hands the provider's whole state to the view, so loading
// and failure are shown in the card's own place with a retry.
class DataRecipeCard final : public QWidget {
public:
    DataRecipeCard(state::Scope& scope, QString sessionId, QWidget* parent)
        : QWidget(parent), scope_(scope), id_(std::move(sessionId)) {
        setObjectName(QStringLiteral("review-recipe"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        VtAsyncView::Options o;
        o.what = QStringLiteral("这一局的凭据");
        // Retry only invalidates the provider; the new state reaches the view through the watch
        // set up below.
        o.onRetry = [this] { scope_.invalidate(dataRecipeProvider(id_)); };
        view_ = new VtAsyncView(std::move(o), this);
        col->addWidget(view_);
        watch_ = scope_.watch(dataRecipeProvider(id_), [this] { refresh(); });
        refresh();
    }

private:
    void refresh() {
        const auto v = scope_.read(dataRecipeProvider(id_));
        // An equal recipe is skipped only while the view is showing data. If it is showing loading
        // or an error, the same value must still be handed over to bring the card back. A state
        // without a value always goes through.
        if (v.value && shown_ == v.value && view_->shows() == VtAsyncView::Shows::data) return;
        shown_ = v.value;
        view_->setValue(v, [](const DataRecipeView& r) { return body(r); });
    }

    static QWidget* body(const DataRecipeView& r) {
        QVBoxLayout* col = nullptr;
        VtBox* card = reviewCard(QStringLiteral("这一局的凭据"), nullptr, &col);
        card->setObjectName(QStringLiteral("review-recipe-card"));
        col->setSpacing(0);
        // Without a recipe the window, the digest and the closing explanation are left out, and
        // the card shows its title and the verdict alone.
        if (r.dataRecipe) {
            col->addWidget(vtext(recipeWindowText(*r.dataRecipe), vtNum(card, 14), card, QStringLiteral("review-recipe-window")));
            col->addSpacing(2);
            col->addWidget(vtext(recipeDigestText(*r.dataRecipe), small(VtColor::textSubtle).withTabular(), card,
                                QStringLiteral("review-recipe-digest")));
            col->addSpacing(8);
        }
        // Only a definite false counts as changed and gets the stronger text colour; otherwise the
        // verdict stays muted.
        const bool changed = r.consistent == false;
        col->addWidget(vtext(r.verdict(), small(changed ? VtColor::text : VtColor::textMuted), card, QStringLiteral("review-recipe-verdict")));
        if (r.dataRecipe) {
            col->addSpacing(6);
            col->addWidget(vtext(kRecipeWhy, small(VtColor::textSubtle), card, QStringLiteral("review-recipe-why")));
        }
        return card;
    }

    state::Scope& scope_;
    QString id_;
    VtAsyncView* view_;
    std::optional<DataRecipeView> shown_;
    state::Watch watch_;
};

}  // namespace

QWidget* reviewDataRecipeCard(state::Scope& scope, const QString& sessionId, QWidget* parent) {
    return new DataRecipeCard(scope, sessionId, parent);
}

// `record` may be null: the card then holds just the exit line and the profile link. The pattern
// verdict needs a pattern, and the backtest link has its own condition on top.
QWidget* reviewToProfile(state::Scope& scope, const SessionReview& review, const SessionView* record, QWidget* parent) {
    auto* box = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small, parent);
    box->setObjectName(QStringLiteral("to-profile-card"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(8);
    col->addWidget(vtext(toProfileLine(review.exitJudged, review.exitEarly), small(VtColor::textMuted), box, QStringLiteral("to-profile-line")));
    col->addWidget(new ProfileLink(scope, box));
    if (record && record->pattern) {
        auto* verdict = new PatternVerdictLine(scope, *record->pattern, 700, box);
        verdict->setObjectName(QStringLiteral("review-verdict"));
        col->addWidget(verdict);
    }
    if (record && record->patternCanBacktest()) {
        // value_or() evaluates its argument even when patternName is set, so this block relies on
        // patternCanBacktest() being true only for a record that has a pattern.
        const QString name = record->patternName.value_or(*record->pattern);
        const QString location = QStringLiteral("/backtest?") + backtestQuery(*record->pattern).encode();
        col->addWidget(leftAligned(new ReviewLink(QStringLiteral("to-backtest"), backtestLinkLabel(name), location)));
    }
    return box;
}

}  // namespace vt
