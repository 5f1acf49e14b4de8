/*
 * Runs a lesson's quiz, from the picks to the submitted score. A tap on an option goes through its
 * question card to LearnQuiz::pick(), which records it in LearnQuizState and hands it back to the
 * card with setPick(); the card then redraws its options and verdict. The area below the questions
 * is rebuilt from the same state and shows the number left, the submit button or the result.
 * Submitting is a coroutine that may outlive the widget, so it checks for that before touching
 * members again. An earlier attempt that still fits the questions is restored as a finished quiz.
 */
#include "features/learn/ui/learn_quiz.h"

#include "app/app_scope.h"
#include "app/heading.h"
#include "core/format/iso_date.h"
#include "core/time/clock.h"
#include "design/placed_layout.h"
#include "design/box.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/learn_bits.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vt {

// ---- logic ----

LearnOptionState learnOptionState(const LearnQuestion& question, std::optional<int> pick, int option) {
    // The right answer is tested before the pick, so it is marked even when the reader chose
    // another. With answer 2 and pick 0, option 0 is wrong, option 2 is correct and option 1 is
    // other; with pick 2 nothing is marked wrong.
    if (!pick) return LearnOptionState::open;
    if (option == question.answer) return LearnOptionState::correct;
    if (option == *pick) return LearnOptionState::wrong;
    return LearnOptionState::other;
}

// Checks that a stored attempt still fits the present questions: one pick for each, and each pick
// an index into that question's options. Four stored picks for three questions fail, and so does a
// pick of 3 where only three options exist. Callers may index with the picks once this returns
// true.
bool learnUsablePicks(const std::optional<LearnAttempt>& attempt, const std::vector<LearnQuestion>& questions) {
    if (!attempt || attempt->picks.size() != questions.size()) return false;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const int pick = attempt->picks[i];
        if (pick < 0 || pick >= static_cast<int>(questions[i].options.size())) return false;
    }
    return true;
}

// Compares calendar dates, not elapsed time: an attempt one minute before midnight already shows
// its month and day one minute after. Both times must be in the same time zone, which
// learnLastAttemptLabel() sees to.
QString learnLastAttemptStamp(const QDateTime& at, const QDateTime& now) {
    const QString clock = at.toString(QStringLiteral("HH:mm"));
    if (at.date() == now.date()) return QStringLiteral("今天 ") + clock;
    return at.toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + clock;
}

// A missing or unreadable time gives the bare label instead of an error. Both times are turned to
// local time first, so that "today" means the reader's day.
QString learnLastAttemptLabel(const std::optional<QString>& at, const QDateTime& now) {
    if (!at) return QStringLiteral("上一次交卷");
    const auto when = fmt::parseIsoDateTime(*at);
    if (!when) return QStringLiteral("上一次交卷");
    return QStringLiteral("上一次交卷 · ") + learnLastAttemptStamp(when->toLocalTime(), now.toLocalTime());
}

QString learnQuizReviewHint(int wrong) {
    return QStringLiteral("答错的 %1 道明天会进错题本，学习路线页上会提醒。").arg(wrong);
}

// picks runs parallel to the questions, one empty entry for each. The rest of the quiz indexes
// both with the same number, so the sizes must stay equal.
LearnQuizState LearnQuizState::fresh(std::size_t questions) {
    LearnQuizState s;
    s.picks.assign(questions, std::nullopt);
    return s;
}

// An attempt that no longer fits is dropped as a whole, and the quiz starts empty. Otherwise the
// score is taken as stored, not counted again from the picks, and the best score comes from the
// progress. Because result is set, the quiz opens on its result and not on the submit button.
LearnQuizState LearnQuizState::restore(const std::vector<LearnQuestion>& questions, const LearnProgress& progress) {
    LearnQuizState s = fresh(questions.size());
    if (!learnUsablePicks(progress.lastAttempt, questions)) return s;
    const LearnAttempt& a = *progress.lastAttempt;
    for (std::size_t i = 0; i < a.picks.size(); ++i) s.picks[i] = a.picks[i];
    s.result = LearnQuizResult{a.correct, a.total, progress.quizBest};
    s.restored = true;
    s.restoredAt = a.at;
    return s;
}

// The first pick for a question stands: a second one, or an index beyond the questions, returns
// false and changes nothing. The option itself isn't checked here, so callers must pass an index
// into that question's options.
bool LearnQuizState::pick(std::size_t question, int option) {
    if (question >= picks.size() || picks[question]) return false;
    picks[question] = option;
    return true;
}

int LearnQuizState::left() const {
    return static_cast<int>(std::count(picks.begin(), picks.end(), std::nullopt));
}

// An unanswered question becomes -1, which keeps the positions in step with the questions.
// learnUsablePicks() turns such a value down if it ever comes back in a stored attempt.
std::vector<int> LearnQuizState::answers() const {
    std::vector<int> out;
    for (const auto& p : picks) out.push_back(p.value_or(-1));
    return out;
}

// The result is tested first because the picks remain filled after submitting; the other way
// round, the submit button would come back in place of the score.
LearnQuizState::Under LearnQuizState::under() const {
    if (result) return Under::result;
    return allPicked() ? Under::submit : Under::left;
}

// ---- option ----

namespace {

// Measuring and painting share these sizes. The 8 px between icon and text is written out in
// lines(), sizeHint() and paintEvent(), so a change to it has to be made in all three.
constexpr double kOptionIcon = 17;
constexpr double kOptionPadX = 12;
constexpr double kOptionPadY = 10;

// One style for measuring and painting; if they differed, the lines would break in other places
// than the height allows for.
VtTextStyle optionStyle() { return VtTextStyle(14).withHeight(1.4); }

}  // namespace

// The state is fixed for the life of the option: LearnQuestionCard makes new options when the pick
// changes. Only an open option reacts to clicks and can take the focus.
LearnOption::LearnOption(const QString& text, LearnOptionState state, std::function<void()> onTap, QWidget* parent)
    : VtStatefulButton(parent), state_(state) {
    setText(text);
    setAccessibleName(text);
    // The verdict is otherwise shown only by icon and colour, so it is also given in words for
    // screen readers.
    if (state == LearnOptionState::correct) setAccessibleDescription(QStringLiteral("正确答案"));
    if (state == LearnOptionState::wrong) setAccessibleDescription(QStringLiteral("你选的，不对"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    if (state == LearnOptionState::open) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap) onTap();
        });
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    // The height is worked out from the font, so a theme change asks for a new layout as well as a
    // repaint.
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

// Breaks the text for a given width: 300 px leaves 300 - 24 - 17 - 8 = 251 for the words. The
// floor of 1 keeps the line width positive when the widget is narrower than its padding. The
// result always has at least one entry, so an empty option still gets the height of a line.
QStringList LearnOption::lines(double width) const {
    const double room = std::max(1.0, width - 2 * kOptionPadX - kOptionIcon - 8);
    QStringList out;
    QTextLayout tl(text(), optionStyle().font(vtTextScale(this)));
    QTextOption opt;
    // Breaks at word boundaries where possible, but inside a word when it alone is wider than the
    // room, so long runs without spaces don't spill over the edge.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    tl.beginLayout();
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(room);
        out << text().mid(line.textStart(), line.textLength());
    }
    tl.endLayout();
    if (out.isEmpty()) out << QString();
    return out;
}

// Two lines of 20 px give 2 * 20 + 20 = 60. A single one would give 40 and is raised to 44, the
// smallest height an option has.
int LearnOption::heightForWidth(int width) const {
    const double scale = vtTextScale(this);
    const VtTextStyle style = optionStyle();
    const double lineH = style.lineHeight(style.font(scale), scale);
    return std::max(44, static_cast<int>(std::ceil(lines(width).size() * lineH + 2 * kOptionPadY)));
}

QSize LearnOption::sizeHint() const {
    const QFontMetricsF fm(optionStyle().font(vtTextScale(this)));
    // Wide enough for the whole text on one line. Rounding up matters: a text of 100.4 px needs
    // 149.4 in all, and 149 would be too narrow for it.
    const int w = static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 2 * kOptionPadX + kOptionIcon + 8));
    return {w, heightForWidth(w)};
}

QSize LearnOption::minimumSizeHint() const { return {0, 44}; }

void LearnOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double radius = vtOf(this).brSm();
    // A 1 px pen is centred on its path, so the half-pixel inset puts the stroke on whole pixels
    // and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (state_ == LearnOptionState::open) paintOverlay(p, r, radius, *vtThemeData(this).textButton.overlay);
    const bool correct = state_ == LearnOptionState::correct;
    // Only the right answer gets the accent border. A wrong pick differs from the remaining
    // options by its icon alone, since both have muted text.
    p.setPen(QPen(correct ? pal.accent : pal.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);

    // These starting values are those of an open option; the cases below change only what differs.
    // An option neither picked nor right keeps the empty circle.
    char32_t glyph = icons::radioButtonUnchecked;
    QColor iconColor = pal.textSubtle;
    QColor textColor = pal.text;
    switch (state_) {
    case LearnOptionState::open: break;
    case LearnOptionState::correct:
        glyph = icons::checkCircle;
        iconColor = pal.accent;
        break;
    case LearnOptionState::wrong:
        glyph = icons::highlightOff;
        iconColor = pal.textMuted;
        textColor = pal.textMuted;
        break;
    case LearnOptionState::other: textColor = pal.textMuted; break;
    }
    const double scale = vtTextScale(this);
    const VtTextStyle style = optionStyle();
    const QFont f = style.font(scale);
    const double lineH = style.lineHeight(f, scale);
    const QStringList ls = lines(width());
    const double textH = ls.size() * lineH;
    // The block of lines is centred in the height. One line of 20 px in a 44 px option starts at
    // 12, and the 17 px icon at 12 + 1.5 = 13.5.
    double y = (height() - textH) / 2;
    // The icon sits on the first line.
    vtPaintIcon(p, QRectF(kOptionPadX, y + (lineH - kOptionIcon) / 2, kOptionIcon, kOptionIcon), glyph, iconColor, kOptionIcon);
    p.setFont(f);
    p.setPen(textColor);
    const double x = kOptionPadX + kOptionIcon + 8;
    for (const QString& line : ls) {
        // The text was already broken by lines(), so each piece is drawn as a single line in its
        // own rectangle and isn't wrapped a second time.
        p.drawText(QRectF(x, y, width() - x - kOptionPadX, lineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += lineH;
    }
}

// ---- question card ----

namespace {

constexpr int kOptionGap = 4;
constexpr double kTwoColumns = 720;

// Options in one column, or two from 720 px; rows 4 px apart, items top-aligned.
class OptionsLayout final : public VtPlacedLayout {
public:
    explicit OptionsLayout(QWidget* parent) : VtPlacedLayout(parent) {}
    // The width of the widest option, with the height the options take at that width; two columns
    // don't double the wanted width.
    QSize sizeHint() const override {
        int w = 0;
        for (QLayoutItem* i : items()) w = std::max(w, i->sizeHint().width());
        return {w, heightForWidth(w)};
    }

private:
    // Measures and places in one pass, so the two can't disagree: with apply false no item is
    // moved and only the height is returned. At a width of 720 each column gets (720 - 4) / 2 =
    // 358 and the second starts 362 px from the left.
    int place(const QRect& r, bool apply) const override {
        const bool two = r.width() >= kTwoColumns;
        const int w = two ? (r.width() - kOptionGap) / 2 : r.width();
        int y = r.y();
        for (std::size_t k = 0; k < items().size(); k += two ? 2 : 1) {
            int rowH = 0;
            // The upper bound is cut to the number of items, so an odd last option stands alone in
            // its row, still one column wide.
            for (std::size_t j = k; j < std::min(items().size(), k + (two ? 2 : 1)); ++j) {
                const int h = items()[j]->heightForWidth(w);
                rowH = std::max(rowH, h);
                if (apply) items()[j]->setGeometry(QRect(r.x() + static_cast<int>(j - k) * (w + kOptionGap), y, w, h));
            }
            y += rowH + kOptionGap;
        }
        // Takes off the gap added after the last row and the starting position. Two options of 44
        // and 60 in one column bring y to 112 from 0, so the height is 108. Without options no gap
        // was added, hence the separate 0.
        return items().empty() ? 0 : y - kOptionGap - r.y();
    }
};

}  // namespace

LearnQuestionCard::LearnQuestionCard(int position, const LearnQuestion& question, std::optional<int> pick,
                                     std::function<void(int)> onPick, std::optional<QString> heading,
                                     std::function<void()> onHeading, QWidget* parent)
    : QWidget(parent), position_(position), question_(question), pick_(pick), onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("learn-question-%1").arg(position));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small, this);
    outer->addWidget(card);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(14, 12, 14, 14);
    col->setSpacing(0);
    // The heading is a link only when both a text and an action are given. A text alone becomes a
    // plain caption; without one the question's number is shown, counted from 1 while position
    // counts from 0.
    if (heading && onHeading) {
        auto* link = new VtButton(*heading, VtButtonKind::text, card);
        link->setObjectName(QStringLiteral("learn-heading-%1").arg(position));
        link->setGlyph(icons::school);
        link->setStyleFn([](const QWidget* c) {
            VtButtonStyle s = vtTertiaryButton(c).merge(vtTapTarget(c));
            s.textStyle = VtTextStyle(12, 500);
            s.padding = QMarginsF(4, 4, 8, 4);
            return s;
        });
        connect(link, &QAbstractButton::clicked, this, [onHeading = std::move(onHeading)] { onHeading(); });
        col->addWidget(link, 0, Qt::AlignLeft);
    } else {
        col->addWidget(learnText(heading.value_or(QStringLiteral("第 %1 题").arg(position + 1)),
                            VtTextStyle(12, 400, VtColor::textSubtle), card, QStringLiteral("learn-question-heading")));
    }
    col->addSpacing(2);
    col->addWidget(learnText(question.q, VtTextStyle(14, 600).withHeight(1.5), card, QStringLiteral("learn-question-text")));
    col->addSpacing(8);
    options_ = new QWidget(card);
    new OptionsLayout(options_);
    col->addWidget(options_);
    column_ = col;
    card_ = card;
    // Has to come last, as it fills options_ and uses column_ and card_ for the verdict.
    rebuildAnswer();
}

// An unchanged pick returns early, which avoids making all the options anew. An empty pick is
// allowed too: it opens the options again and hides the verdict.
void LearnQuestionCard::setPick(std::optional<int> pick) {
    if (pick == pick_) return;
    pick_ = pick;
    rebuildAnswer();
}

void LearnQuestionCard::rebuildAnswer() {
    // This can run inside the click of one of these options, by way of onPick_ and setPick(), so
    // the clicked option must not be destroyed on the spot.
    learnClearLayoutLater(options_->layout());
    for (int i = 0; i < static_cast<int>(question_.options.size()); ++i) {
        auto* o = new LearnOption(question_.options[static_cast<std::size_t>(i)], learnOptionState(question_, pick_, i),
                                  [this, i] {
                                      // The card doesn't record the pick itself; it reports it and
                                      // waits for its owner to call setPick(). Once a pick is
                                      // there, further clicks are ignored.
                                      if (!pick_ && onPick_) onPick_(i);
                                  },
                                  options_);
        o->setObjectName(QStringLiteral("learn-option-%1-%2").arg(position_).arg(i));
        options_->layout()->addWidget(o);
    }
    // The verdict's box is made with the first pick.
    if (pick_ && !answer_) {
        answer_ = new QWidget(card_);
        auto* al = new QVBoxLayout(answer_);
        al->setContentsMargins(0, 8, 0, 0);
        al->setSpacing(2);
        column_->addWidget(answer_);
    }
    if (!answer_) return;
    learnClearLayoutLater(answer_->layout());
    // The box is kept for the next pick but hidden without one, so its 8 px top margin takes no
    // room under the options.
    answer_->setVisible(pick_.has_value());
    if (pick_) {
        const bool right = *pick_ == question_.answer;
        answer_->layout()->addWidget(learnText(right ? QStringLiteral("答对了") : QStringLiteral("这题答错了"),
                                          VtTextStyle(14, 600, right ? VtColor::accent : VtColor::text), answer_,
                                          QStringLiteral("learn-verdict-%1").arg(position_)));
        if (!question_.why.isEmpty())
            answer_->layout()->addWidget(learnText(question_.why, learnBodyStyle(), answer_, QStringLiteral("learn-why-%1").arg(position_)));
    }
}

// ---- quiz ----

LearnQuiz::LearnQuiz(const QString& lessonKey, const std::vector<LearnQuestion>& questions, const LearnProgress& progress,
                     QWidget* parent)
    : QWidget(parent), key_(lessonKey), questions_(questions), state_(LearnQuizState::restore(questions, progress)) {
    setObjectName(QStringLiteral("learn-quiz"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    heading_ = new VtHeading(QString(), vtThemeData(this).textTheme.titleMedium, this);
    heading_->setObjectName(QStringLiteral("learn-quiz-heading"));
    col->addWidget(heading_);
    col->addSpacing(4);
    col->addWidget(learnText(QStringLiteral("点一个选项就会讲为什么；全部答完交卷，记下你的最好成绩。"),
                        VtTextStyle(12, 400, VtColor::textMuted), this, QStringLiteral("learn-quiz-note")));
    col->addSpacing(12);
    cardsBox_ = new QWidget(this);
    auto* cl = new QVBoxLayout(cardsBox_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(12);
    col->addWidget(cardsBox_);
    col->addSpacing(12);
    under_ = new QWidget(this);
    auto* ul = new QVBoxLayout(under_);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->setSpacing(4);
    col->addWidget(under_);
    // Needs heading_, cardsBox_ and under_ with their layouts in place, so it runs after all of
    // them are made.
    rebuild();
}

// New progress for the same lesson leaves the reader's picks, result and any submission under way
// as they are. Another lesson key or another number of questions starts over from the stored
// progress.
void LearnQuiz::setInputs(const QString& lessonKey, const std::vector<LearnQuestion>& questions, const LearnProgress& progress) {
    // Compared before the members are overwritten. The count matters as well as the key, because
    // state_.picks is indexed by question and must have the same length.
    const bool startOver = lessonKey != key_ || questions.size() != questions_.size();
    key_ = lessonKey;
    questions_ = questions;
    if (!startOver) return;
    state_ = LearnQuizState::restore(questions_, progress);
    rebuild();
}

void LearnQuiz::rebuild() {
    heading_->setText(QStringLiteral("小测验 · %1 题").arg(questions_.size()));
    learnClearLayoutLater(cardsBox_->layout());
    // The list holds plain pointers to cards the layout has just given up, so it is emptied at
    // once and filled again in question order; pick() finds a card by its question's index.
    cards_.clear();
    for (std::size_t i = 0; i < questions_.size(); ++i) {
        auto* card = new LearnQuestionCard(static_cast<int>(i), questions_[i], state_.picks[i],
                                           [this, i](int option) { pick(i, option); }, std::nullopt, {}, cardsBox_);
        cardsBox_->layout()->addWidget(card);
        cards_.push_back(card);
    }
    rebuildUnder();
}

// Rebuilds only the area under the questions, so the cards stay untouched when the number left or
// the submission changes.
void LearnQuiz::rebuildUnder() {
    learnClearLayoutLater(under_->layout());
    // under_ was given a QVBoxLayout in the constructor. The cast is needed for addWidget() with
    // an alignment, which the base QLayout doesn't offer.
    auto* ul = static_cast<QVBoxLayout*>(under_->layout());
    switch (state_.under()) {
    case LearnQuizState::Under::left:
        ul->addWidget(learnText(QStringLiteral("还有 %1 题没答").arg(state_.left()), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(),
                           under_, QStringLiteral("learn-quiz-left")));
        break;
    case LearnQuizState::Under::submit: {
        auto* submitButton = new VtButton(state_.submitting ? QStringLiteral("交卷中…") : QStringLiteral("交卷"),
                                          VtButtonKind::filled, under_);
        submitButton->setObjectName(QStringLiteral("learn-quiz-submit"));
        submitButton->setStyleFn([](const QWidget* c) { return vtTonalButton(c).merge(vtTapTarget(c)); });
        // The button stays visible but disabled while the reply is awaited, which stops a second
        // click. After a failure it is enabled again with the message below it.
        submitButton->setEnabled(!state_.submitting);
        connect(submitButton, &QAbstractButton::clicked, this, [this] { submit(); });
        ul->addWidget(submitButton, 0, Qt::AlignLeft);
        if (state_.error)
            ul->addWidget(learnText(QStringLiteral("交卷没成功：") + *state_.error, VtTextStyle(12, 400, VtColor::textMuted), under_,
                               QStringLiteral("learn-quiz-error")));
        break;
    }
    case LearnQuizState::Under::result: {
        // under() returns this case only when result holds a value, so it can be dereferenced
        // here.
        const LearnQuizResult& r = *state_.result;
        auto* bar = new VtBox(VtColor::surfaceHigh, VtColor::border, VtBox::Corners::small, under_);
        bar->setObjectName(QStringLiteral("learn-quiz-result"));
        auto* bl = new QVBoxLayout(bar);
        bl->setContentsMargins(14, 10, 14, 12);
        bl->setSpacing(2);
        auto* line = new QWidget(bar);
        auto* flow = new VtFlowLayout(line, 12, 4);
        // With 3 of 5 right and a best of 4 the line reads 答对 3 / 5（最好 4）, and the hint below
        // counts 5 - 3 = 2 wrong answers. Without a stored best the bracket is left out, and
        // without mistakes the hint is.
        QString score = QStringLiteral("答对 %1 / %2").arg(r.correct).arg(r.total);
        if (r.best) score += QStringLiteral("（最好 %1）").arg(*r.best);
        auto* scoreText = learnText(score, VtTextStyle(15, 600, VtColor::accent).withTabular(), line, QStringLiteral("learn-quiz-score"));
        scoreText->setWordWrap(false);
        flow->addWidget(scoreText);
        auto* again = new VtButton(QStringLiteral("再做一遍"), VtButtonKind::text, line);
        again->setObjectName(QStringLiteral("learn-quiz-again"));
        again->setStyleFn([](const QWidget* c) { return vtTapTarget(c); });
        connect(again, &QAbstractButton::clicked, this, [this] { reset(); });
        flow->addWidget(again);
        bl->addWidget(line);
        if (r.total - r.correct > 0)
            bl->addWidget(learnText(learnQuizReviewHint(r.total - r.correct), VtTextStyle(12, 400, VtColor::textMuted).withHeight(1.5),
                               bar, QStringLiteral("learn-quiz-review-hint")));
        // The time is shown only for a result brought back from an earlier visit. One submitted
        // just now leaves restored false.
        if (state_.restored)
            bl->addWidget(learnText(learnLastAttemptLabel(state_.restoredAt, appClock().now()), VtTextStyle(12, 400, VtColor::textSubtle),
                               bar, QStringLiteral("learn-quiz-last-attempt")));
        ul->addWidget(bar);
        break;
    }
    }
}

// A refused pick changes nothing on screen. An accepted one is stored first, so that
// rebuildUnder() counts it; the last missing answer turns the count into the submit button.
void LearnQuiz::pick(std::size_t question, int option) {
    if (!state_.pick(question, option)) return;
    cards_[question]->setPick(option);
    rebuildUnder();
}

QCoro::Task<> LearnQuiz::submit() {
    if (!state_.canSubmit()) co_return;
    state::Scope* scope = vtScopeOf(this);
    // Checked before anything is changed, so a quiz without a scope isn't left with a disabled
    // submit button.
    if (!scope) co_return;
    state_.submitting = true;
    state_.error.reset();
    rebuildUnder();
    // The quiz can be destroyed while the reply is awaited, and the coroutine would go on with a
    // dangling this. What is needed after the wait is therefore kept in locals, and no member is
    // touched until self has been checked.
    const QPointer<LearnQuiz> self(this);
    const LearnActions actions = scope->read(learnActionsProvider);
    // The outcome is held here and applied after the check on self; writing to state_ inside the
    // try or catch would come too early for that.
    std::optional<LearnQuizResult> result;
    std::exception_ptr failure;
    try {
        result = co_await actions.submitQuiz(key_, state_.answers());
    } catch (...) {
        failure = std::current_exception();
    }
    // Late replies are dropped once the quiz has left the screen.
    if (!self) co_return;
    // A result moves the area below to the score. A failure leaves result empty and the picks in
    // place, so the submit button returns with the message and the same answers can be sent again.
    if (result) state_.result = *result;
    if (failure) state_.error = learnFailureMessage(failure);
    // Cleared for success and failure alike, and before the rebuild, which reads it for the
    // button's text and enabled state.
    state_.submitting = false;
    rebuildUnder();
}

// Starts from an empty state instead of restoring, or the last attempt would come straight back.
// The whole quiz is rebuilt, since the cards have to lose their verdicts too.
void LearnQuiz::reset() {
    state_ = LearnQuizState::fresh(questions_.size());
    rebuild();
}

}  // namespace vt
