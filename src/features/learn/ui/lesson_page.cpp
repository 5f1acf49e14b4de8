/*
 * Loads one lesson by its key and keeps it on screen while its data reloads. The page watches the
 * lesson provider from its first show; each refresh hands the value to `learnAsync`, which reuses
 * the body already shown when the key matches and otherwise takes a new one. A body fills three
 * holders (header, blocks, tail) inside a scroll area, turns scroll bar signals into a progress
 * value and sends one read mark when the end is near. In wide layouts a rail stands beside the
 * scroll area and follows the course provider by itself; its rows replace the route with another
 * lesson's. The scope is looked up when it is needed and may be null, in which case the step is
 * skipped.
 */
#include "features/learn/ui/lesson_page.h"

#include "app/app_scope.h"
#include "app/heading.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/learn_bits.h"
#include "features/learn/ui/learn_blocks.h"
#include "features/learn/ui/learn_practice.h"
#include "features/learn/ui/learn_quiz.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace vt {

// ---- logic ----

double learnReadingProgress(double maxExtent, double offset) {
    if (maxExtent <= 0) return 1;
    if (maxExtent - offset <= kLearnReadSlack) return 1;
    // With an extent of 1000, offset 460 gives 0.46. Values close to 1 don't occur here: at offset
    // 920 the 80 px left already returned 1 above. The clamp catches a negative offset.
    return std::clamp(offset / maxExtent, 0.0, 1.0);
}

std::optional<QString> learnStageTarget(const LearnStage& stage, const LearnCourse& course) {
    // The fallback, filled in the same pass. With a (read), b (not ready) and c (unread) the
    // result is c; once c is read too, it is a again.
    std::optional<QString> first;
    for (const LearnLessonItem& l : stage.lessons) {
        if (!l.ready) continue;
        if (!first) first = l.key;
        if (!course.progressOf(l.key).read) return l.key;
    }
    return first;
}

QString learnLessonTitle(const std::optional<LearnLesson>& lesson) {
    // Both gaps end in the fallback title: no lesson has arrived yet, or the lesson belongs to no
    // stage.
    if (lesson && lesson->stage) return learnStageName(lesson->stage->n, lesson->stage->title);
    return QStringLiteral("学习路线");
}

namespace {

constexpr int kRailWidth = 328;
// The widest the lesson column gets without a rail, and also the width the fixed size hints below
// report.
constexpr double kNarrowMeasure = 720;

// Installs the layout on `w`, which then owns it. `w` must not have a layout yet, since Qt refuses
// a second one. The holders built with this are later cast back to QVBoxLayout.
QVBoxLayout* column(QWidget* w, int gap = 0, QMargins margins = {}) {
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(margins);
    col->setSpacing(gap);
    return col;
}

QScrollArea* scrollOf(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership here, so callers pass content made without a parent.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches the content's background fill on; done earlier it
    // would be undone.
    content->setAutoFillBackground(false);
    return scroll;
}

// A missing lesson: what the server said, and the way back to the course.
QWidget* notFoundView(const QString& message) {
    auto* column = new QWidget;
    // Qualified because the local `column` hides the function of that name.
    auto* col = vt::column(column, 0, QMargins(0, 32, 0, 32));
    auto* icon = new VtIcon(icons::searchOff, 40, VtColor::textMuted, column);
    col->addWidget(icon, 0, Qt::AlignLeft);
    col->addSpacing(12);
    col->addWidget(learnText(message.isEmpty() ? QStringLiteral("没有这一课") : message, VtTextStyle(17, 700), column,
                        QStringLiteral("learn-lesson-not-found-message")));
    col->addSpacing(6);
    col->addWidget(learnText(QStringLiteral("回学习路线看看别的课 —— 路线图上标着哪些课已经能学。"),
                        VtTextStyle(14, 400, VtColor::textMuted).withHeight(1.5), column));
    col->addSpacing(16);
    auto* back = new VtButton(QStringLiteral("回学习路线"), VtButtonKind::filled, column);
    back->setObjectName(QStringLiteral("learn-lesson-not-found-back"));
    back->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    // The router is looked up at the click, because the view has no parent yet while it is being
    // built. With `back` as context the connection ends with the button.
    QObject::connect(back, &QAbstractButton::clicked, back, [back] {
        if (VtRouter* router = VtRouter::of(back)) router->go(QStringLiteral("/learn"));
    });
    col->addWidget(back, 0, Qt::AlignLeft);
    col->addStretch(1);
    auto* frame = new VtPageFrame(column, 720, Qt::AlignTop | Qt::AlignHCenter);
    auto* scroll = scrollOf(frame);
    scroll->setObjectName(QStringLiteral("learn-lesson-not-found"));
    return scroll;
}

// The lesson's column and its frame. Their size hints are only ever asked by the scroll
// view, which gives them the viewport's width anyway: fixed hints spare laying the whole
// lesson out once more at other widths.
class LessonColumn final : public QWidget {
public:
    QSize sizeHint() const override { return {static_cast<int>(kNarrowMeasure), 400}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

class LessonFrame final : public VtPageFrame {
public:
    using VtPageFrame::VtPageFrame;
    QSize sizeHint() const override { return {static_cast<int>(kNarrowMeasure), 400}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

void replaceWith(const QWidget* from, const QString& key) {
    // Replaced, not pushed: back returns to where the chain of lessons began.
    if (VtRouter* router = VtRouter::of(from)) router->replace(learnLessonLocation(key));
}

// A row of the rail: the current lesson framed, the others leading to themselves.
class RailRow final : public VtStatefulButton {
public:
    RailRow(const LearnLessonItem& lesson, bool current, const LearnProgress& progress, QWidget* parent)
        : VtStatefulButton(parent), key_(lesson.key), current_(current) {
        setObjectName(QStringLiteral("learn-rail-") + lesson.key);
        // The current lesson is excluded even when ready, so a tap can't replace the page with
        // itself. It still gets its icon below, which depends on `ready` alone.
        const bool tappable = !current && lesson.ready;
        // The reading state is otherwise shown by the icon alone, so rows that can be opened also
        // say it in words for screen readers.
        setAccessibleName(tappable ? lesson.title + (progress.read ? QStringLiteral("，已读完") : QStringLiteral("，还没读"))
                                   : lesson.title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        const VtTextStyle style = current ? VtTextStyle(14, 700) : VtTextStyle(14, 400, lesson.ready ? VtColor::textMuted : VtColor::textSubtle);
        row->addWidget(learnText(lesson.title, style.withHeight(1.4), this, QStringLiteral("learn-rail-title")), 1);
        if (lesson.ready) {
            auto* icon = new VtIcon(progress.read ? icons::checkCircle : icons::radioButtonUnchecked, 16,
                                    progress.read ? VtColor::accent : VtColor::textSubtle, this);
            icon->setObjectName(QStringLiteral("learn-rail-icon"));
            row->addWidget(icon, 0, Qt::AlignVCenter);
        }
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A long title wraps, so the row's height depends on its width. This flag and the
        // overrides below pass on what the inner layout needs.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        if (tappable) {
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [this] { replaceWith(this, key_); });
        } else {
            // Keeps Tab from stopping on a row that leads nowhere.
            setFocusPolicy(Qt::NoFocus);
        }
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double radius = vtOf(this).brSm();
        if (current_) {
            const VtPalette& pal = vtPalette(this);
            p.setBrush(pal.surfaceHigh);
            p.setPen(QPen(pal.border, 1));
            // The inset of half a pixel puts the 1 px pen fully inside the widget: in a row 300
            // wide the outline runs from 0.5 to 299.5. On the bare rect half of the line would be
            // cut off.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        } else {
            paintOverlay(p, QRectF(rect()), radius, *vtThemeData(this).textButton.overlay);
        }
    }

private:
    QString key_;
    bool current_;
};

// A stage below the rail's own: its name and reading count, leading to its next lesson.
class StageJumpRow final : public VtStatefulButton {
public:
    StageJumpRow(const LearnStage& stage, const LearnCourse& course, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("learn-rail-stage-") + stage.key);
        // Only ready lessons count, on both sides of the fraction. A stage of 5 lessons with 3
        // ready and 1 of those read shows 1/3.
        int ready = 0, done = 0;
        for (const LearnLessonItem& l : stage.lessons) {
            if (!l.ready) continue;
            ++ready;
            if (course.progressOf(l.key).read) ++done;
        }
        // Empty exactly when `ready` is 0. The row then shows 0/0, has no chevron and takes
        // neither clicks nor focus.
        target_ = learnStageTarget(stage, course);
        const QString name = learnStageName(stage.n, stage.title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        row->addWidget(learnText(name, VtTextStyle(13, 400, target_ ? VtColor::textMuted : VtColor::textSubtle), this,
                            QStringLiteral("learn-rail-stage-name")), 1);
        auto* count = learnText(QStringLiteral("%1/%2").arg(done).arg(ready), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), this,
                           QStringLiteral("learn-rail-stage-count"));
        count->setWordWrap(false);
        row->addWidget(count, 0, Qt::AlignVCenter);
        if (target_) {
            row->addWidget(new VtIcon(icons::chevronRight, 18, VtColor::textSubtle, this), 0, Qt::AlignVCenter);
            setAccessibleName(QStringLiteral("%1，已读完 %2 课，共 %3 课，去看下一课").arg(name).arg(done).arg(ready));
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [this] { replaceWith(this, *target_); });
        } else {
            setAccessibleName(name);
            setFocusPolicy(Qt::NoFocus);
        }
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        // Skips only the overlay; the name and the count are child widgets and paint themselves.
        if (!target_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }

private:
    std::optional<QString> target_;
};

}  // namespace

// ---- stage rail ----

LearnStageRail::LearnStageRail(const LearnLesson& lesson, QWidget* parent) : QWidget(parent), lesson_(lesson) {
    setObjectName(QStringLiteral("learn-stage-rail-column"));
    // The rail's width is fixed, so widening the window gives all the extra room to the lesson
    // beside it.
    setFixedWidth(kRailWidth);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("learn-stage-rail-list"));
    column(list, 0, QMargins(0, 16, 12, 16));
    scroll_ = scrollOf(list);
    scroll_->setObjectName(QStringLiteral("learn-stage-rail"));
    column(this)->addWidget(scroll_);
}

void LearnStageRail::setLesson(const LearnLesson& lesson) {
    if (lesson == lesson_) return;
    lesson_ = lesson;
    // refresh() compares only the course, which may well be unchanged; without this reset the old
    // lesson would stay framed.
    built_ = false;
    refresh();
}

void LearnStageRail::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Showing again after a hide must not start a second watch. If no scope was found the watch
    // stays inactive and the next show tries again.
    if (watch_.active()) return;
    if (auto* scope = vtScopeOf(this)) {
        watch_ = scope->watch(learnCourseProvider, [this] { refresh(); });
        // Fills the rail from what the provider holds now instead of waiting for its first change.
        refresh();
    }
}

void LearnStageRail::refresh() {
    auto* scope = vtScopeOf(this);
    if (!scope) return;
    const auto course = scope->read(learnCourseProvider).value;
    // `shown_` starts empty, so an absent course would look already drawn on the first call;
    // `built_` tells the two apart.
    if (built_ && course == shown_) return;
    built_ = true;
    shown_ = course;
    QWidget* list = scroll_->widget();
    // The cast holds because the constructor gave the list its layout through column().
    auto* col = static_cast<QVBoxLayout*>(list->layout());
    learnClearLayoutLater(col);
    // The lesson's stage is matched by key against the course, whose entry lists the lessons to
    // show. The pointer leads into the local `course` and must not outlive this call.
    const LearnStage* stage = nullptr;
    if (course && lesson_.stage) {
        for (const LearnStage& s : course->stages)
            if (s.key == lesson_.stage->key) {
                stage = &s;
                break;
            }
    }
    // No course yet, a lesson without a stage, or a stage the course doesn't list: the rail stays
    // blank but keeps its width.
    if (!stage) {
        col->addStretch(1);
        return;
    }
    int ready = 0, done = 0;
    for (const LearnLessonItem& l : stage->lessons) {
        if (!l.ready) continue;
        ++ready;
        if (course->progressOf(l.key).read) ++done;
    }
    auto* head = new QWidget(list);
    auto* hl = column(head, 2, QMargins(10, 0, 10, 8));
    hl->addWidget(learnText(QStringLiteral("第 %1 阶段 · %2").arg(stage->n).arg(stage->title), VtTextStyle(14, 700), head,
                       QStringLiteral("learn-rail-heading")));
    hl->addWidget(learnText(QStringLiteral("本阶段 %1 课 · 已读完 %2").arg(ready).arg(done), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(),
                       head, QStringLiteral("learn-rail-count")));
    col->addWidget(head);
    // Lessons that aren't ready get a row as well, though the count in the heading leaves them
    // out.
    for (const LearnLessonItem& l : stage->lessons) col->addWidget(new RailRow(l, l.key == lesson_.key, course->progressOf(l.key), list));
    if (course->stages.size() > 1) {
        col->addSpacing(8);
        col->addWidget(new LearnDivider(list));
        col->addSpacing(8);
        // Comparing addresses is enough here, since `stage` points into this same vector.
        for (const LearnStage& s : course->stages)
            if (&s != stage) col->addWidget(new StageJumpRow(s, *course, list));
    }
    col->addStretch(1);
}

// ---- body ----

LessonBody::LessonBody(const LearnLesson& lesson, QWidget* parent) : QWidget(parent), lesson_(lesson) {
    setObjectName(QStringLiteral("learn-body-") + lesson.key);
    outer_ = column(this);

    auto* bar = new LearnBar(QStringLiteral("learn-reading-bar-fill"), 0, this);
    bar->setObjectName(QStringLiteral("learn-reading-bar"));
    readingBar_ = bar;
    // Only the bar hears of the progress, so scrolling repaints 4 px and not the lesson.
    progressBar_ = progress_.listen([this, bar] { bar->setFraction(progress_.value()); });
    outer_->addWidget(bar);

    // The row the scroll view and, in wide windows, the rail stand in. Everything is made
    // in its place: moving a built lesson to another parent styles all of it again.
    row_ = new QWidget(this);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(12);
    outer_->addWidget(row_, 1);

    scroll_ = new QScrollArea(row_);
    scroll_->setObjectName(QStringLiteral("learn-lesson-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The stretch of 1 against the rail's 0 gives the scroll area whatever width the rail leaves.
    rowLayout_->addWidget(scroll_, 1);

    content_ = new LessonColumn;
    content_->setObjectName(QStringLiteral("learn-lesson-content"));
    frame_ = new LessonFrame(content_, kNarrowMeasure, Qt::AlignTop | Qt::AlignHCenter);
    frame_->setAutoFillBackground(false);
    scroll_->setWidget(frame_);
    auto* col = column(content_, 0, QMargins(0, 16, 0, 40));
    // Three holders with a layout each, so that a reload can redo one part and leave the others,
    // and their place in the column, untouched.
    header_ = new QWidget(content_);
    header_->setObjectName(QStringLiteral("learn-lesson-header"));
    column(header_);
    col->addWidget(header_);
    blocks_ = new QWidget(content_);
    column(blocks_);
    col->addWidget(blocks_);
    tail_ = new QWidget(content_);
    column(tail_);
    col->addWidget(tail_);
    // Takes up the spare height under a lesson shorter than the viewport, so its parts stay
    // together at the top.
    col->addStretch(1);

    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    // The range changes through layout or resizing, not through reading, so this moves the bar but
    // marks nothing as read.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        const QScrollBar* v = scroll_->verticalScrollBar();
        progress_.setValue(learnReadingProgress(v->maximum(), v->value()));
    });
    // The first frame is the first time the lesson's column is painted.
    frame_->installEventFilter(this);

    wide_ = learnIsWideLayout(this);
    // Needs the frame and the row made above. resizeEvent() calls it only when the width class
    // changes, so the first arrangement has to happen here.
    arrange();
    build();
}

// This runs before the members go and before QWidget deletes its children, so the notifier is
// disposed while the bar its listener writes to still exists.
LessonBody::~LessonBody() { progress_.dispose(); }

void LessonBody::build() {
    rebuildHeader();
    rebuildBlocks();
    rebuildTail();
}

// Meant for a newer state of the same lesson: the object name and `marking_` are not reset, so
// another key needs a new body. LessonPage checks the key before calling.
void LessonBody::setLesson(const LearnLesson& lesson) {
    if (lesson == lesson_) return;
    // A copy, because `lesson_` is overwritten before the blocks are compared.
    const LearnLesson before = lesson_;
    lesson_ = lesson;
    rebuildHeader();
    // The blocks are the long part and carry no reading state. A reload that changes only the
    // progress redraws the header and the tail and leaves them standing.
    if (lesson.blocks != before.blocks) rebuildBlocks();
    rebuildTail();
    // The cast gives null in narrow layouts, where there is no rail.
    if (auto* rail = qobject_cast<LearnStageRail*>(rail_)) rail->setLesson(lesson_);
}

void LessonBody::rebuildHeader() {
    auto* l = static_cast<QVBoxLayout*>(header_->layout());
    vtClearLayout(l);
    auto* title = new VtHeading(lesson_.title, VtTextStyle(22, 700).withHeight(1.35), header_);
    title->setObjectName(QStringLiteral("learn-lesson-title"));
    l->addWidget(title);
    if (!lesson_.gist.isEmpty()) {
        l->addSpacing(6);
        l->addWidget(learnText(lesson_.gist, VtTextStyle(14, 400, VtColor::textMuted).withHeight(1.5), header_, QStringLiteral("learn-lesson-gist")));
    }
    l->addSpacing(8);
    auto* line = new QWidget(header_);
    // A flow layout lets the marks wrap below the minutes when the line is too narrow for both.
    auto* flow = new VtFlowLayout(line, 12, 4);
    // No value means no label at all, so the marks then begin the line.
    if (const auto minutes = learnMinutes(lesson_.minutes)) {
        auto* t = learnText(*minutes, VtTextStyle(12, 400, VtColor::textSubtle), line, QStringLiteral("learn-lesson-minutes"));
        t->setWordWrap(false);
        flow->addWidget(t);
    }
    // The marks are told whether the lesson has a quiz and a practice, as a lesson may lack
    // either.
    flow->addWidget(new LearnProgressMarks(lesson_.progress, !lesson_.quiz.empty(), lesson_.practice.has_value(), line));
    l->addWidget(line);
}

void LessonBody::rebuildBlocks() {
    auto* l = static_cast<QVBoxLayout*>(blocks_->layout());
    learnClearLayoutLater(l);
    for (const LearnBlock& b : lesson_.blocks) {
        // The gap goes before each block, so the first one is also set off from the header.
        l->addSpacing(16);
        l->addWidget(learnBlockView(b, blocks_));
    }
}

void LessonBody::rebuildTail() {
    auto* l = static_cast<QVBoxLayout*>(tail_->layout());
    // The quiz keeps its state across reloads of the same lesson; the rest is redrawn.
    if (quiz_) l->removeWidget(quiz_);
    // The quiz was taken out of the layout just above, so this clear doesn't reach it. It remains
    // a child of `tail_` and is added again below.
    learnClearLayoutLater(l);
    if (!lesson_.quiz.empty()) {
        if (quiz_) {
            // The existing widget gets the new data in place; a fresh one would lose the answers
            // in progress.
            quiz_->setInputs(lesson_.key, lesson_.quiz, lesson_.progress);
        } else {
            quiz_ = new LearnQuiz(lesson_.key, lesson_.quiz, lesson_.progress, tail_);
        }
        quiz_->setObjectName(QStringLiteral("learn-quiz-") + lesson_.key);
        l->addSpacing(32);
        l->addWidget(quiz_);
    } else if (quiz_) {
        // Hidden at once because deleteLater() waits for the event loop, and until then the quiz,
        // now in no layout, would stay painted at its old place.
        quiz_->hide();
        quiz_->deleteLater();
        // The QPointer would clear itself only on the actual deletion; a rebuild before that would
        // take the dying quiz for a live one.
        quiz_ = nullptr;
    }
    if (lesson_.practice) {
        l->addSpacing(32);
        l->addWidget(new LearnPracticeCard(*lesson_.practice, lesson_.progress.practiced, lesson_.key, tail_));
    }
    // One neighbour is enough, so the first and the last lesson of a chain still get their single
    // link.
    if (lesson_.prev || lesson_.next) {
        l->addSpacing(24);
        l->addWidget(new LearnLessonNav(lesson_.prev, lesson_.next, tail_));
    }
}

void LessonBody::arrange() {
    // Infinity lifts the limit: beside the rail the column fills the room it is given instead of
    // stopping at 720.
    frame_->setMaxWidth(wide_ ? std::numeric_limits<double>::infinity() : kNarrowMeasure);
    row_->setObjectName(wide_ ? QStringLiteral("learn-lesson-wide") : QString());
    // Each branch also checks `rail_`, so a repeated call neither adds a second rail nor removes
    // one twice.
    if (wide_ && !rail_) {
        rail_ = new LearnStageRail(lesson_, row_);
        rowLayout_->addWidget(rail_, 0);
    } else if (!wide_ && rail_) {
        // A hidden widget takes no room in the layout, so the lesson widens now and not when the
        // deletion runs. Clearing the pointer lets a quick widening make a new rail.
        rail_->hide();
        rail_->deleteLater();
        rail_ = nullptr;
    }
}

void LessonBody::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool wide = learnIsWideLayout(this);
    // Resizing sends many events; only crossing the limit between narrow and wide changes the
    // arrangement.
    if (wide != wide_) {
        wide_ = wide;
        arrange();
    }
}

bool LessonBody::eventFilter(QObject* watched, QEvent* e) {
    if (watched == frame_ && e->type() == QEvent::Paint && !firstFrameDone_) {
        firstFrameDone_ = true;
        // The filter sees the paint event before the frame paints. Queuing lets that painting
        // finish first, and with `this` as context the call is dropped if the body is deleted
        // meanwhile.
        QMetaObject::invokeMethod(this, [this] { firstFrame(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, e);
}

void LessonBody::firstFrame() {
    const QScrollBar* v = scroll_->verticalScrollBar();
    progress_.setValue(learnReadingProgress(v->maximum(), v->value()));
    // A lesson that fits the window may never scroll, so onScroll() alone would never mark it. A
    // maximum of 60 counts as read right away; one of 500 waits for the reader.
    if (v->maximum() <= kLearnReadSlack) markRead();
}

void LessonBody::onScroll() {
    const QScrollBar* v = scroll_->verticalScrollBar();
    progress_.setValue(learnReadingProgress(v->maximum(), v->value()));
    // With a maximum of 500 this holds from value 420 on, and then for each further scroll step;
    // markRead() turns the repeats away.
    if (v->maximum() - v->value() <= kLearnReadSlack) markRead();
}

QCoro::Task<> LessonBody::markRead() {
    // `read` covers lessons finished before, `marking_` a request this body has already sent.
    if (marking_ || lesson_.progress.read) co_return;
    state::Scope* scope = vtScopeOf(this);
    // Leaves before `marking_` is set, so a missing scope doesn't use up the one attempt and a
    // later scroll can try again.
    if (!scope) co_return;
    // Set before the request and never cleared: one read mark per body.
    marking_ = true;
    const LearnActions actions = scope->read(learnActionsProvider);
    // The callers drop the task, so an exception leaving it would reach nobody. A failure is only
    // logged, and this body doesn't try again.
    try {
        // No member is used after this await, and `actions` lives in the coroutine's own frame.
        // Keep it so, because the page may be closed before the answer comes.
        co_await actions.markRead(lesson_.key);
    } catch (...) {
        learnLogFailure(QStringLiteral("记「读完」"), std::current_exception());
    }
}

// ---- page ----

LessonPage::LessonPage(QString key, QWidget* parent) : QWidget(parent), key_(std::move(key)) {
    setObjectName(QStringLiteral("lesson-page"));
    bar_ = new LearnTopBar(QStringLiteral("学习路线"), QStringLiteral("/learn"));
    VtAsyncView::Options options;
    options.what = QStringLiteral("这一课");
    options.onRetry = [this] {
        // Only invalidates; the new state comes back through the watch, which calls refresh().
        if (auto* scope = vtScopeOf(this)) scope->invalidate(learnLessonProvider(key_));
    };
    view_ = new VtAsyncView(options);
    view_->setObjectName(QStringLiteral("learn-lesson-async"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bar_);
    l->addWidget(view_, 1);
}

LessonPage::~LessonPage() = default;

void LessonPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The same guard as in the rail: one watch per page, retried on the next show while no scope
    // is found.
    if (watch_.active()) return;
    if (auto* scope = vtScopeOf(this)) {
        watch_ = scope->watch(learnLessonProvider(key_), [this] { refresh(); });
        refresh();
    }
}

void LessonPage::refresh() {
    auto* scope = vtScopeOf(this);
    if (!scope) return;
    const auto value = scope->read(learnLessonProvider(key_));
    // Runs for every state, so the bar shows the general title until a lesson is there and then
    // switches to its stage.
    bar_->setTitle(learnLessonTitle(value.value));
    // `shown` is the widget now standing in the view. Returning it keeps it; returning another
    // hands over a replacement. The last callback turns an API error into the not-found page with
    // the server's message.
    learnAsync(
        view_, value,
        [this](const LearnLesson& lesson, QWidget* shown) -> QWidget* {
            // The same lesson keeps its body (scroll position, quiz, read mark).
            if (auto* body = qobject_cast<LessonBody*>(shown); body && body->lesson().key == lesson.key) {
                body->setLesson(lesson);
                return body;
            }
            // Made where it will stand, so it is laid out for this window from the start.
            return new LessonBody(lesson, view_);
        },
        [](const ApiException& e) { return notFoundView(e.message()); });
}

}  // namespace vt
