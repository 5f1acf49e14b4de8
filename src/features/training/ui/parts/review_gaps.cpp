/*
 * Builds two blocks of the review: the gap list and the comparison with the usual games. GapList
 * makes one row per gap and, when interactive, gives it a tap that toggles the gap in
 * focusedGapProvider. The row does not light itself up: a watch on that provider calls follow,
 * which sets the flag on each row from the shared state. ReviewGapRow measures and places its
 * texts in one method, so the height it reports and the layout it applies agree. The comparison
 * can end in a drill button that leaves the current sheet or page before opening a new game.
 */
#include "features/training/ui/parts/review_gaps.h"

#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/box.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/training/model/review_hints.h"
#include "features/training/state/training_holders.h"
#include "features/training/ui/review_block_texts.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr int kPadX = 8;
constexpr int kPadY = 6;
constexpr int kGap = 8;

// The key becomes the object name, and an empty key leaves the name unset. With a null parent the
// caller must hand the text to an owner afterwards.
VtText* vtext(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle small(VtColor role = VtColor::text) { return VtTextStyle(12, 400, role); }

}  // namespace

// An empty onTap gives a passive row: no focus, no hand cursor, no click connection, and
// paintEvent leaves out the overlay. The texts are built once from the gap, which is not kept, so
// a changed gap needs a new row.
ReviewGapRow::ReviewGapRow(const ReviewGap& gap, int index, std::function<void()> onTap, QWidget* parent)
    : VtStatefulButton(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("gap-row-%1").arg(index));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // TabFocus takes the keyboard focus by tabbing but not by a mouse click.
    setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
    }
    range_ = vtext(gapRangeText(gap), small(VtColor::textSubtle).withTabular(), this, QStringLiteral("gap-range"));
    // Range and impact stay unwrapped, because oneLineAt and place take their size hints as fixed
    // widths and let only the presence text give way.
    range_->setWordWrap(false);
    presence_ = vtext(gapPresenceText(gap), small(), this, QStringLiteral("gap-presence"));
    // Only an impact above zero is accented; zero and negative values are muted.
    impact_ = vtext(gapImpactText(gap), VtTextStyle(12, 700, gap.impactPct > 0 ? VtColor::accent : VtColor::textMuted).withTabular(),
                   this, QStringLiteral("gap-impact"));
    impact_->setWordWrap(false);
    // Without a kind cause_ stays null, and place then adds no line for it.
    if (gap.kind) cause_ = vtext(gapCauseText(gap), small(VtColor::textMuted), this, QStringLiteral("gap-cause-%1").arg(index));
}

// This flag is the marked state set from outside, not Qt's keyboard focus. Setting the same value
// again costs no repaint, so follow can call it on each row at every change.
void ReviewGapRow::setFocused(bool focused) {
    if (focused_ == focused) return;
    focused_ = focused;
    update();
}

// Compares the unwrapped widths of the three texts plus two gaps with the space inside the
// padding. With texts of 80, 100 and 40 the sum is 236, so a width of 252 is the first that fits.
bool ReviewGapRow::oneLineAt(int width) const {
    // Measured on every layout: the text scale may have changed since the last one.
    const int inner = width - 2 * kPadX;
    return range_->sizeHint().width() + kGap + presence_->sizeHint().width() + kGap + impact_->sizeHint().width() <= inner;
}

// Walks down the row with y and returns the total height. With apply false it only measures, and
// with apply true it also moves the texts. Both modes must go through the same arithmetic, or the
// layout would reserve a height that the placed texts do not fill.
int ReviewGapRow::place(int width, bool apply) const {
    const int inner = std::max(0, width - 2 * kPadX);
    const QSize r = range_->sizeHint();
    const QSize i = impact_->sizeHint();
    int y = kPadY;
    if (oneLineAt(width)) {
        // The presence text takes what the other two leave. At width 300 with a range of 80 and an
        // impact of 40, inner is 284 and pw is 284 - 80 - 40 - 16 = 148, so the presence spans 96
        // to 244 and the impact starts at 252.
        const int pw = inner - r.width() - i.width() - 2 * kGap;
        const int ph = presence_->heightForWidth(pw);
        const int h = std::max({r.height(), i.height(), ph});
        if (apply) {
            range_->setGeometry(kPadX, y, r.width(), r.height());
            presence_->setGeometry(kPadX + r.width() + kGap, y, pw, ph);
            impact_->setGeometry(kPadX + inner - i.width(), y, i.width(), i.height());
        }
        y += h;
    } else {
        // Both are cut to the inner width, so that a very narrow row does not place them past its
        // right padding.
        const int rw = std::min(r.width(), inner);
        const int iw = std::min(i.width(), inner);
        // The impact stays beside the range if both fit, else it drops below. With widths 80 and
        // 40 they need 128: an inner width of 150 keeps them side by side, one of 100 stacks them.
        const bool side = rw + kGap + iw <= inner;
        if (apply) {
            range_->setGeometry(kPadX, y, rw, r.height());
            impact_->setGeometry(side ? kPadX + rw + kGap : kPadX, side ? y : y + r.height() + 2, iw, i.height());
        }
        y += side ? std::max(r.height(), i.height()) : r.height() + 2 + i.height();
        y += 2;
        const int ph = presence_->heightForWidth(inner);
        if (apply) presence_->setGeometry(kPadX, y, inner, ph);
        y += ph;
    }
    if (cause_) {
        y += 2;
        const int ch = cause_->heightForWidth(inner);
        if (apply) cause_->setGeometry(kPadX, y, inner, ch);
        y += ch;
    }
    return y + kPadY;
}

// The hinted width is just what oneLineAt needs, so the height that goes with it is that of the
// one-line form.
QSize ReviewGapRow::sizeHint() const {
    const int w = 2 * kPadX + range_->sizeHint().width() + kGap + presence_->sizeHint().width() + kGap + impact_->sizeHint().width();
    return QSize(w, heightForWidth(w));
}

// The row may shrink to the range text plus padding; the other texts then wrap or are clamped by
// place. The height is left at 0 because it depends on the width.
QSize ReviewGapRow::minimumSizeHint() const { return QSize(2 * kPadX + range_->sizeHint().width(), 0); }

int ReviewGapRow::heightForWidth(int width) const { return place(width, false); }

void ReviewGapRow::resizeEvent(QResizeEvent*) { place(width(), true); }

// Paints only the background, since the texts are child widgets drawn on top of it. The overlay
// comes after the focus fill so that it stays visible on a marked row.
void ReviewGapRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = QRectF(rect());
    if (focused_) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.surfaceHigh);
        p.drawRoundedRect(r, pal.radius, pal.radius);
    }
    if (tappable()) paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
}

namespace {

// "看这 N 局" / "收起"; in a narrow window the tap area is at least 44 square.
class RepeatToggle final : public VtStatefulButton {
public:
    // Takes over a label made without a parent, so the label lives and dies with its tap area.
    RepeatToggle(VtText* label, QWidget* parent) : VtStatefulButton(parent), label_(label) {
        setObjectName(QStringLiteral("review-repeat-tap"));
        label_->setObjectName(QStringLiteral("review-repeat-toggle"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        label_->setParent(this);
    }
    void setNarrow(bool narrow) {
        if (narrow_ == narrow) return;
        narrow_ = narrow;
        // The size hint depends on narrow_, so the layout has to be told to ask for it again.
        updateGeometry();
    }
    QSize sizeHint() const override {
        const QSize s = label_->sizeHint();
        // Each side grows on its own: a label of 60 by 16 gives a tap area of 60 by 44, one of 30
        // by 16 gives 44 by 44.
        return narrow_ ? s.expandedTo(QSize(44, 44)) : s;
    }

    // The label sits at the top right of its tap area.
    void refit() {
        // With a 30 wide label in a 44 wide area the label starts at x = 14. The label has no
        // layout of its own, so this must run after each change of its text or of the area.
        const QSize s = label_->sizeHint();
        label_->setGeometry(width() - s.width(), 0, s.width(), s.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { refit(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }

private:
    VtText* label_;
    bool narrow_ = false;
};

}  // namespace

// Keeps its own copy of the repeat, because toggle needs the game count long after the
// constructor. Without games only the sentence is built, and toggle_, toggleText_ and items_ stay
// null.
ReviewRepeatLine::ReviewRepeatLine(const ReviewRepeat& repeat, QWidget* parent) : QWidget(parent), repeat_(repeat) {
    setObjectName(QStringLiteral("review-repeat"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(vtext(repeatText(repeat_), small(VtColor::textMuted).withTabular(), this, QStringLiteral("review-repeat-text")), 1,
                     Qt::AlignTop);
    if (!repeat_.games.empty()) {
        // Made without a parent because RepeatToggle adopts it on the next step.
        toggleText_ = vtext(repeatToggleText(false, int(repeat_.games.size())), small(VtColor::textSubtle), nullptr);
        toggleText_->setWordWrap(false);
        auto* tap = new RepeatToggle(toggleText_, this);
        connect(tap, &QAbstractButton::clicked, this, [this] { toggle(); });
        toggle_ = tap;
        first->addWidget(toggle_, 0, Qt::AlignTop | Qt::AlignRight);
    }
    col->addLayout(first);
    if (!repeat_.games.empty()) {
        items_ = new QWidget(this);
        items_->setObjectName(QStringLiteral("review-repeat-items"));
        auto* il = new QVBoxLayout(items_);
        il->setContentsMargins(0, 0, 0, 0);
        il->setSpacing(2);
        for (std::size_t i = 0; i < repeat_.games.size(); ++i) {
            il->addWidget(vtext(repeatItemText(repeat_.games[i]), small(VtColor::textSubtle).withTabular(), items_,
                               QStringLiteral("review-repeat-item-%1").arg(i)));
        }
        // An explicit hide keeps the list folded when the parent is shown; Qt would otherwise show
        // the child along with it.
        items_->hide();
        col->addWidget(items_);
    }
}

// Reached only through the click connection, which exists only when there are games, so the three
// pointers are set here.
void ReviewRepeatLine::toggle() {
    open_ = !open_;
    toggleText_->setText(repeatToggleText(open_, int(repeat_.games.size())));
    items_->setVisible(open_);
    // The new wording may have another width. The layout is asked to measure again, and refit
    // places the label at once, since no resize event comes if the tap area keeps its size.
    toggle_->updateGeometry();
    static_cast<RepeatToggle*>(toggle_)->refit();
}

void ReviewRepeatLine::resizeEvent(QResizeEvent*) { relayout(); }

void ReviewRepeatLine::relayout() {
    // No toggle was built for a repeat without games.
    if (!toggle_) return;
    // The cast holds because toggle_ is only ever given a RepeatToggle. The narrow flag is read at
    // each resize, so it follows the window.
    static_cast<RepeatToggle*>(toggle_)->setNarrow(VtLayout::of(this).narrow);
}

namespace {

class GapList final : public QWidget {
public:
    GapList(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive, QWidget* parent)
        : QWidget(parent), scope_(scope), sessionId_(sessionId) {
        setObjectName(QStringLiteral("gap-list"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        col->addWidget(vtext(gapListTitle(review.gapTitle(), interactive), small(VtColor::textMuted), this, QStringLiteral("gap-title")));
        const QString note = review.gapNote();
        if (!note.isEmpty()) col->addWidget(vtext(note, small(VtColor::textSubtle), this, QStringLiteral("gap-note")));
        for (std::size_t i = 0; i < review.gaps.size(); ++i) {
            const ReviewGap& gap = review.gaps[i];
            std::function<void()> tap;
            // The gap is captured by value because the review is only borrowed during
            // construction. The tap changes the shared state and nothing else; the highlight comes
            // back through the watch.
            if (interactive) tap = [this, gap] { scope_.notifier(focusedGapProvider(sessionId_)).toggle(gap); };
            auto* row = new ReviewGapRow(gap, int(i), std::move(tap), this);
            col->addWidget(row);
            rows_.emplace_back(row, gap);
        }
        // The repeat line is added only when bestRepeat finds one among the gaps.
        if (const auto repeat = bestRepeat(review.gaps)) {
            col->addSpacing(4);
            col->addWidget(new ReviewRepeatLine(*repeat, this));
        }
        if (interactive) {
            watch_ = scope_.watch(focusedGapProvider(sessionId_), [this] { follow(); });
            // The watch covers later changes; this call marks a gap that is already focused when
            // the list is built.
            follow();
        }
    }

private:
    void follow() {
        const std::optional<ReviewGap> focused = scope_.read(focusedGapProvider(sessionId_));
        // An empty optional equals no gap, so clearing the focus unmarks every row. Gaps are
        // compared by value, so equal ones are marked together.
        for (auto& [row, gap] : rows_) row->setFocused(focused == gap);
    }

    state::Scope& scope_;
    QString sessionId_;
    std::vector<std::pair<ReviewGapRow*, ReviewGap>> rows_;
    state::Watch watch_;
};

// Closes the sheet or leaves the page the drill sits in, then starts the suggested game.
void startDrill(QWidget* from, const ReviewDrill& drill) {
    VtRouter* router = VtRouter::of(from);
    // Works on a copy, so the drill keeps its action as given. The action must be a JSON object
    // here, which reviewVsUsual checks before it makes the button.
    nlohmann::ordered_json action = drill.action;
    action["new"] = true;
    // The address is built before closing or popping, which may destroy the button and the drill
    // stored in its click handler. After that step only the router and this string are used.
    const QString location = QStringLiteral("/training?") + trainingQuery(action).encode();
    // A sheet is closed as a route of its own; only outside one is the page popped, and only if
    // there is a page to go back to.
    if (auto* route = VtModalRoute::of(from)) {
        route->close();
    } else if (router && router->canPop()) {
        router->pop();
    }
    if (router) router->push(location);
}

}  // namespace

QWidget* reviewGapList(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive,
                       QWidget* parent) {
    return new GapList(scope, review, sessionId, interactive, parent);
}

// With too few games for a comparison, a single line with the count and the minimum replaces the
// whole box.
QWidget* reviewVsUsual(const ReviewVsUsual& vs, QWidget* parent) {
    if (!vs.enough()) return vtext(vsUsualThinText(vs.n, vs.min), small(VtColor::textSubtle), parent, QStringLiteral("review-vs-usual-thin"));
    auto* box = new VtBox(VtColor::surfaceHigh, std::nullopt, VtBox::Corners::small, parent);
    box->setObjectName(QStringLiteral("review-vs-usual"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    col->addWidget(vtext(vsUsualTitle(vs.n), vtThemeData(box).textTheme.titleMedium, box, QStringLiteral("review-vs-usual-title")));
    if (vs.headline) col->addWidget(vtext(*vs.headline, VtTextStyle(14), box, QStringLiteral("review-vs-usual-headline")));
    for (std::size_t i = 0; i < vs.items.size(); ++i) {
        auto* line = new QWidget(box);
        line->setObjectName(QStringLiteral("review-vs-usual-item-%1").arg(i));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* label = vtext(vs.items[i].label, small(VtColor::textMuted), line);
        label->setWordWrap(false);
        row->addWidget(label);
        // The values take the stretch and wrap in the remaining width, while the label keeps to
        // one line.
        row->addWidget(vtext(vsUsualValues(vs.items[i]), small().withTabular(), line, QStringLiteral("review-vs-usual-values")), 1);
        col->addWidget(line);
    }
    if (const auto beat = vsUsualBeat(vs)) col->addWidget(vtext(*beat, small(VtColor::textSubtle), box, QStringLiteral("review-vs-usual-beat")));
    // A drill without a usable action gets neither its reason nor its button.
    if (vs.drill && vs.drill->action.is_object() && !vs.drill->action.empty()) {
        // Copied because the click handler outlives the borrowed comparison.
        const ReviewDrill drill = *vs.drill;
        col->addSpacing(4);
        col->addWidget(vtext(drill.why, small(VtColor::textSubtle), box, QStringLiteral("review-drill-why")));
        auto* button = new VtButton(drill.title + QStringLiteral(" →"), VtButtonKind::filled, box);
        button->setObjectName(QStringLiteral("review-drill"));
        button->setGlyph(icons::flag);
        button->setStyleFn([](const QWidget* c) { return vtTonalButton(c); });
        QObject::connect(button, &QAbstractButton::clicked, button, [button, drill] { startDrill(button, drill); });
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        col->addLayout(row);
    }
    return box;
}

}  // namespace vt
