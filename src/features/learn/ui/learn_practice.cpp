/*
 * Builds the end of a lesson page from plain values: a practice card with at most one button, and
 * links to the neighbouring lessons. The card works out its destination once, in the constructor,
 * and both the done line and the button depend on it. The two kinds of navigation differ: the
 * practice button pushes a page, while a lesson link replaces the current one. The lesson links
 * have no layout around them, so measuring and placing are two separate methods that must split
 * the width in the same way.
 */
#include "features/learn/ui/learn_practice.h"

#include "app/heading.h"
#include "app/router/router.h"
#include "design/box.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/ui/learn_bits.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

// An empty route compares unequal to each of these strings, so a practice without a route ends at
// the last line, as does a route not named here.
QString learnPracticeButton(const LearnPractice& practice) {
    const auto route = practice.route();
    if (route == QStringLiteral("strategy")) return QStringLiteral("去战法页");
    if (route == QStringLiteral("backtest")) return QStringLiteral("去形态回测");
    if (route == QStringLiteral("profile")) return QStringLiteral("去看画像");
    return QStringLiteral("去练");
}

// The practice's own condition is used only together with a route; otherwise the fixed sentence
// about playing a game stands in, provided there is somewhere to go. With neither, the card leaves
// the line out.
std::optional<QString> learnPracticeDoneLine(const LearnPractice& practice, bool hasDestination) {
    if (practice.route() && !practice.doneWhen.isEmpty()) return QStringLiteral("怎样算练过：") + practice.doneWhen;
    if (hasDestination) return QStringLiteral("怎样算练过：走过至少一根且下过单，或者走到头");
    return std::nullopt;
}

// destination_ is set before the body runs, because the done line and the button below both ask
// for it. The card has no setters, so a change of the practice or of practiced needs a new card.
LearnPracticeCard::LearnPracticeCard(const LearnPractice& practice, bool practiced, const QString& lessonKey, QWidget* parent)
    : QWidget(parent), destination_(learnPracticeLocation(practice.action, lessonKey)) {
    setObjectName(QStringLiteral("learn-practice"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small, this);
    outer->addWidget(card);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(6);
    col->addWidget(new VtHeading(QStringLiteral("练一局"), vtThemeData(this).textTheme.titleMedium, card));
    if (!practice.label.isEmpty()) col->addWidget(learnText(practice.label, VtTextStyle(14, 700), card, QStringLiteral("learn-practice-label")));
    if (const auto done = learnPracticeDoneLine(practice, destination_.has_value()))
        col->addWidget(learnText(*done, VtTextStyle(13, 400, VtColor::textMuted).withHeight(1.5), card, QStringLiteral("learn-practice-done-when")));
    if (practiced) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(new VtIcon(icons::checkCircle, 16, VtColor::accent, card), 0, Qt::AlignVCenter);
        auto* t = learnText(QStringLiteral("已经练过"), VtTextStyle(13), card, QStringLiteral("learn-practice-done"));
        // Wrapping is turned off so the short text stays on one line beside the icon; the stretch
        // after it takes the spare width and keeps both at the left.
        t->setWordWrap(false);
        row->addWidget(t, 0, Qt::AlignVCenter);
        row->addStretch(1);
        col->addLayout(row);
    }
    if (destination_) {
        col->addSpacing(4);
        auto* go = new VtButton(learnPracticeButton(practice), VtButtonKind::filled, card);
        go->setObjectName(QStringLiteral("learn-practice-go"));
        go->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
        // Connected only when destination_ holds a value, and nothing changes it after
        // construction, so it can be dereferenced here. The router is looked up at the click;
        // without one the click does nothing.
        connect(go, &QAbstractButton::clicked, this, [this] {
            // Pushed: the back button returns to the lesson.
            if (VtRouter* router = VtRouter::of(this)) router->push(*destination_);
        });
        col->addWidget(go, 0, Qt::AlignLeft);
        col->addSpacing(2);
    }
    col->addWidget(learnText(QStringLiteral("模拟练习，不构成投资建议"), VtTextStyle(12, 400, VtColor::textSubtle), card,
                        QStringLiteral("learn-practice-disclaimer")));
}

// ---- lesson links ----

namespace {

// One lesson link: the caption over the title, an arrow before (back) or after (forward).
class NavCard final : public VtStatefulButton {
public:
    // forward decides the object name, the arrow, its side and the text alignment together. The
    // key is copied into the card, so the click doesn't depend on ref still existing.
    NavCard(const QString& caption, const LearnRef& ref, bool forward, QWidget* parent)
        : VtStatefulButton(parent), key_(ref.key) {
        setObjectName(forward ? QStringLiteral("learn-next") : QStringLiteral("learn-prev"));
        // The visible words sit in child labels and the button has no text of its own, so the name
        // for screen readers is put together here.
        setAccessibleName(caption + QStringLiteral("：") + ref.title);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        auto* arrow = new VtIcon(forward ? icons::arrowForward : icons::arrowBack, 18, VtColor::textSubtle, this);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const Qt::Alignment align = forward ? Qt::AlignRight : Qt::AlignLeft;
        auto* c = learnText(caption, VtTextStyle(12, 400, VtColor::textSubtle), this, QStringLiteral("learn-nav-caption"));
        c->setAlignment(align);
        auto* t = learnText(ref.title, VtTextStyle(14, 600).withHeight(1.4), this, QStringLiteral("learn-nav-title"));
        t->setAlignment(align);
        texts->addWidget(c);
        texts->addWidget(t);
        // The row shows its items in the order they are added, so the arrow goes in before the
        // texts for the previous lesson and after them for the next one.
        if (!forward) row->addWidget(arrow, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        if (forward) row->addWidget(arrow, 0, Qt::AlignVCenter);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // Replaces the lesson page: back returns to where the chain of lessons began.
            if (VtRouter* router = VtRouter::of(this)) router->replace(learnLessonLocation(key_));
        });
    }
    // These four pass size questions to the inner layout, since the height depends on how the
    // title wraps at a given width. LearnLessonNav relies on heightForWidth() to size the cards.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtDecoration card = vtCard(this);
        vtPaintDecoration(p, QRectF(rect()), card);
        // The overlay is drawn over the card but 1 px inside its edge, which leaves the border
        // visible.
        paintOverlay(p, QRectF(rect()).adjusted(1, 1, -1, -1), card.radius, *vtThemeData(this).textButton.overlay);
    }

private:
    QString key_;
};

constexpr int kNavGap = 8;

}  // namespace

// Previous goes in before next, so with two cards index 0 is the left or upper one. With a single
// card index 0 may be either, which is why code using fixed indices first checks for two.
LearnLessonNav::LearnLessonNav(const std::optional<LearnRef>& prev, const std::optional<LearnRef>& next, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learn-lesson-nav"));
    if (prev) cards_.push_back(new NavCard(QStringLiteral("上一课"), *prev, false, this));
    if (next) cards_.push_back(new NavCard(QStringLiteral("下一课"), *next, true, this));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// The choice follows the size class of the layout around the widget, not the widget's own width.
bool LearnLessonNav::wantsSideBySide() const {
    return cards_.size() == 2 && VtLayout::of(this).sizeClass != VtSizeClass::compact;
}

// Must use the same split as place(), or the cards won't fit the height given. For a width of 601
// the left card gets (601 - 8) / 2 = 296 and the right one the remaining 297, so the odd pixel
// isn't lost. The taller card sets the height of the row.
int LearnLessonNav::heightForWidth(int width) const {
    if (cards_.empty()) return 0;
    if (wantsSideBySide()) {
        const int half = (width - kNavGap) / 2;
        return std::max(cards_[0]->heightForWidth(half), cards_[1]->heightForWidth(width - kNavGap - half));
    }
    int h = 0;
    // The gap is added only once something is above the card: heights of 60 and 80 give 60 + 8 +
    // 80 = 148.
    for (QWidget* c : cards_) h += (h ? kNavGap : 0) + c->heightForWidth(width);
    return h;
}

// As wide as the widest card wants to be, with the height that follows from that width; without
// cards both are 0.
QSize LearnLessonNav::sizeHint() const {
    int w = 0;
    for (QWidget* c : cards_) w = std::max(w, c->sizeHint().width());
    return {w, heightForWidth(w)};
}

// A zero minimum lets a narrow page squeeze the cards, whose titles then wrap, instead of being
// forced wider by them.
QSize LearnLessonNav::minimumSizeHint() const { return {0, 0}; }

void LearnLessonNav::resizeEvent(QResizeEvent*) { place(); }

// Sets the cards' rectangles by hand. A switch between row and stack changes the height for the
// same width, so updateGeometry() asks the parent layout to measure again; sideBySide_ remembers
// the last arrangement so that this happens only on a switch.
void LearnLessonNav::place() {
    const bool side = wantsSideBySide();
    if (side != sideBySide_) {
        sideBySide_ = side;
        updateGeometry();
    }
    const int w = width();
    if (side) {
        const int half = (w - kNavGap) / 2;
        const int h = height();
        // Both cards take the full height of the row, so their frames line up even when one title
        // wraps to more lines.
        cards_[0]->setGeometry(0, 0, half, h);
        cards_[1]->setGeometry(half + kNavGap, 0, w - kNavGap - half, h);
        return;
    }
    int y = 0;
    for (QWidget* c : cards_) {
        const int h = c->heightForWidth(w);
        c->setGeometry(0, y, w, h);
        y += h + kNavGap;
    }
}

}  // namespace vt
