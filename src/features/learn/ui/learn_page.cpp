/*
 * Builds the learning course page: a header with progress, a search field, and below it either
 * search results or the review, continue and stage cards. The page watches the course provider and
 * hands each loaded course to one body widget that it keeps reusing. The body rebuilds its header
 * and the part under the field when the course differs, but never the field itself, so a typed
 * search survives new data. The part under the field follows the trimmed search text and, without
 * a search, the wide layout flag. The functions at the top work out hits, counts and texts from
 * the course alone.
 */
#include "features/learn/ui/learn_page.h"

#include "app/app_scope.h"
#include "app/heading.h"
#include "app/router/router.h"
#include "design/async_view.h"
#include "design/box.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/pull_refresh.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/state/learn_providers.h"
#include "features/learn/ui/learn_bits.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <set>

namespace vt {

// ---- logic ----

std::vector<LearnSearchHit> learnSearch(const LearnCourse& course, const QString& text) {
    // Hits are index pairs into course.stages and that stage's lessons, so they hold only for the
    // course they were made from; searchResults resolves them straight away.
    std::vector<LearnSearchHit> hits;
    // Needle and lesson texts are both lowered, so case does not matter. A search of blanks only
    // trims to nothing and finds nothing, rather than matching every lesson.
    const QString needle = text.trimmed().toLower();
    if (needle.isEmpty()) return hits;
    // A lesson that two stages list is found once, with the first of them.
    std::set<QString> seen;
    for (std::size_t s = 0; s < course.stages.size(); ++s) {
        const auto& lessons = course.stages[s].lessons;
        for (std::size_t l = 0; l < lessons.size(); ++l) {
            const LearnLessonItem& item = lessons[l];
            if (!item.title.toLower().contains(needle) && !item.gist.toLower().contains(needle)) continue;
            // The key is recorded only after the text has matched, so a copy that does not match
            // cannot hide a matching one in a later stage.
            if (!seen.insert(item.key).second) continue;
            hits.push_back({s, l});
        }
    }
    return hits;
}

LearnStageCount learnStageCount(const LearnStage& stage, const LearnCourse& course) {
    // Read lessons are counted among the ready ones only, which keeps read at or below ready. A
    // stage of 5 lessons with 3 ready, 2 of them read, gives 2 of 3; a lesson marked read but not
    // ready adds to neither number.
    LearnStageCount c;
    for (const LearnLessonItem& l : stage.lessons) {
        if (!l.ready) continue;
        ++c.ready;
        if (course.progressOf(l.key).read) ++c.read;
    }
    return c;
}

double learnFraction(int part, int whole) {
    // An empty whole gives 0 instead of a division by zero, and the clamp keeps a bar within its
    // track: 3 of 4 is 0.75, while 5 of 4 is held at 1.
    if (whole <= 0) return 0;
    return std::clamp(static_cast<double>(part) / whole, 0.0, 1.0);
}

QString learnCourseProgressLine(const LearnCourse& course) {
    // The number of ready lessons is told only while it is below the total: with 12 ready of 20
    // the line names the 12, with 20 of 20 it has just the short ending.
    const int ready = course.readyCount();
    const QString tail = ready < course.total ? QStringLiteral(" · 已上线 %1 课，可以跳着学").arg(ready)
                                              : QStringLiteral("，可以跳着学");
    return learnProgressCount(course.done, course.total) + tail;
}

QString learnReviewCardText(int due) {
    // Uses the same threshold as learnReviewCardButton, so sentence and button agree; a negative
    // count reads as none due.
    if (due < 1) return QStringLiteral("错题本：暂无到期错题，答错的题隔天会出现在这里");
    return QStringLiteral("错题本：有 %1 道之前答错的题，该再做一遍了").arg(due);
}

QString learnReviewCardButton(int due) { return due < 1 ? QStringLiteral("查看") : QStringLiteral("去复习"); }

QString learnAllDoneText(const LearnCourse& course) {
    // Lessons still to come are the total less the ready ones: 20 and 12 give the longer text with
    // 12 and 8. When nothing is left over, the short text is used, so it never speaks of 0 lessons
    // in the making.
    const int ready = course.readyCount();
    if (course.total - ready < 1) return QStringLiteral("路线上的 %1 课都读完了。").arg(ready);
    return QStringLiteral("已上线的 %1 课都读完了；另有 %2 课还在制作中，做好了会出现在这里。").arg(ready).arg(course.total - ready);
}

// ---- small views ----

namespace {

QVBoxLayout* column(QWidget* w, int gap = 0, QMargins margins = {}) {
    // The layout is installed on w, which must not have one yet. Its spacing defaults to 0 because
    // most callers place their own gaps with addSpacing, which lets a gap go away together with an
    // optional text.
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(margins);
    col->setSpacing(gap);
    return col;
}

void push(const QWidget* from, const QString& location) {
    // Does nothing in a window without a router.
    if (VtRouter* router = VtRouter::of(from)) router->push(location);
}

VtTextStyle titleStyle() { return vtThemeData().textTheme.titleMedium; }

// A row that pushes a lesson when tapped, with a hover wash in small corners.
class TapRow : public VtStatefulButton {
public:
    TapRow(QString location, bool tappable, QWidget* parent) : VtStatefulButton(parent), location_(std::move(location)) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Needed besides the heightForWidth() override: a parent layout reads this flag to learn
        // that the row grows taller when its text wraps.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        if (tappable) {
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [this] { push(this, location_); });
        } else {
            // A lesson that can't be opened keeps the row's look and place, but gets no click
            // handler and no pointing hand.
            setEnabled(false);
        }
    }
    // The sizes come from the row's child layout, not from the button's own text. The builder must
    // therefore install a layout on the row before anything asks for its size, since layout() is
    // used here without a null check.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the wash is painted here; title, pill and texts are child widgets that draw
        // themselves on top.
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }

private:
    QString location_;
};

// A wrapping line of widgets, vertically centred.
QWidget* wrapLine(QWidget* parent, int gap, std::initializer_list<QWidget*> items) {
    auto* line = new QWidget(parent);
    auto* flow = new VtFlowLayout(line, gap, 4);
    for (QWidget* w : items) {
        // Null items are skipped, so callers can write an optional piece in place as a
        // conditional. The others are moved under the line, so they may be created without a
        // parent.
        if (!w) continue;
        w->setParent(line);
        flow->addWidget(w);
    }
    return line;
}

VtText* oneLine(const QString& s, const VtTextStyle& style, const QString& key = {}) {
    auto* t = learnText(s, style, nullptr, key);
    // Unwrapped, the text keeps to one line and the flow layout moves it as a whole.
    t->setWordWrap(false);
    return t;
}

QWidget* searchRow(const LearnStage& stage, const LearnLessonItem& lesson, QWidget* parent) {
    // Search also finds lessons that are not ready; their row is shown but disabled.
    auto* row = new TapRow(learnLessonLocation(lesson.key), lesson.ready, parent);
    row->setObjectName(QStringLiteral("learn-search-row-") + lesson.key);
    row->setAccessibleName(lesson.title);
    auto* col = column(row, 0, QMargins(0, 8, 0, 8));
    auto* title = learnText(lesson.title, lesson.ready ? VtTextStyle(14, 600) : VtTextStyle(14, 400, VtColor::textSubtle), nullptr,
                       QStringLiteral("learn-search-title"));
    title->setWordWrap(false);
    // The pill names the stage of a ready lesson, since results from all stages stand in one list.
    // For a lesson that is not ready, the notice takes that place.
    auto* pill = new LearnPill(lesson.ready ? learnStageName(stage.n, stage.title) : QStringLiteral("制作中"), false);
    col->addWidget(wrapLine(row, 8, {title, pill}));
    if (!lesson.gist.isEmpty()) {
        col->addSpacing(2);
        col->addWidget(learnText(lesson.gist, VtTextStyle(12, 400, VtColor::textMuted).withHeight(1.45), row));
    }
    return row;
}

QWidget* readyRow(const LearnLessonItem& lesson, const LearnProgress& progress, bool next, QWidget* parent) {
    auto* row = new TapRow(learnLessonLocation(lesson.key), true, parent);
    row->setObjectName(QStringLiteral("learn-lesson-") + lesson.key);
    row->setAccessibleName(lesson.title);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 8, 0, 8);
    rl->setSpacing(8);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    auto* title = oneLine(lesson.title, VtTextStyle(14, 600), QStringLiteral("learn-lesson-title"));
    // The pill marks the lesson to go on with; for other lessons the null is dropped by wrapLine.
    col->addWidget(wrapLine(row, 8, {title, next ? new LearnPill(QStringLiteral("接着学"), true) : nullptr}));
    if (!lesson.gist.isEmpty()) {
        col->addSpacing(2);
        col->addWidget(learnText(lesson.gist, VtTextStyle(12, 400, VtColor::textMuted).withHeight(1.45), row));
    }
    col->addSpacing(4);
    // Empty when there is no duration to show; the marks then move to the start of the line.
    const auto minutes = learnMinutes(lesson.minutes);
    col->addWidget(wrapLine(row, 12,
                            {minutes ? oneLine(*minutes, VtTextStyle(12, 400, VtColor::textSubtle)) : nullptr,
                             new LearnProgressMarks(progress, lesson.hasQuiz, lesson.hasPractice)}));
    // The stretch gives the text column all the width the chevron leaves, which holds the chevron
    // at the right edge.
    rl->addLayout(col, 1);
    rl->addWidget(new VtIcon(icons::chevronRight, 20, VtColor::textSubtle, row), 0, Qt::AlignVCenter);
    return row;
}

QWidget* plannedRow(const LearnLessonItem& lesson, QWidget* parent) {
    // A plain widget, not a TapRow, so it has no hover wash and takes no tap. It shares the object
    // name pattern of readyRow, so a lesson's row is found by its key whether the lesson is ready
    // or not.
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("learn-lesson-") + lesson.key);
    auto* col = column(row, 0, QMargins(0, 8, 0, 8));
    auto* title = oneLine(lesson.title, VtTextStyle(14, 400, VtColor::textSubtle), QStringLiteral("learn-lesson-title"));
    col->addWidget(wrapLine(row, 8, {title, new LearnPill(QStringLiteral("制作中"), false)}));
    if (!lesson.gist.isEmpty()) {
        col->addSpacing(2);
        col->addWidget(learnText(lesson.gist, VtTextStyle(12, 400, VtColor::textSubtle).withHeight(1.45), row));
    }
    return row;
}

QWidget* card(QWidget* parent, bool alt = false) {
    return new VtBox(alt ? VtColor::surfaceHigh : VtColor::surface, VtColor::border, VtBox::Corners::small, parent);
}

QWidget* reviewCard(const LearnCourse& course, QWidget* parent) {
    auto* box = card(parent, true);
    box->setObjectName(QStringLiteral("learn-review-card"));
    auto* l = column(box, 0, QMargins(16, 10, 12, 10));
    auto* t = learnText(learnReviewCardText(course.reviewDue), VtTextStyle(14).withTabular(), nullptr, QStringLiteral("learn-review-text"));
    auto* open = new VtButton(learnReviewCardButton(course.reviewDue), VtButtonKind::text);
    open->setObjectName(QStringLiteral("learn-review-open"));
    open->setStyleFn([](const QWidget* c) { return vtTapTarget(c); });
    // The button stays usable with nothing due; only its label changes. It is also the
    // connection's context, so the handler goes away with it.
    QObject::connect(open, &QAbstractButton::clicked, open, [open] { push(open, QStringLiteral("/learn/review")); });
    l->addWidget(wrapLine(box, 12, {t, open}));
    return box;
}

QWidget* continueCard(const LearnCourse& course, QWidget* parent) {
    auto* box = card(parent);
    auto* l = column(box, 0, QMargins(16, 16, 16, 16));
    // No lesson found for course.next is taken as everything ready having been read, and the card
    // turns into the closing message with its own object name.
    const auto found = course.locate(course.next);
    if (!found) {
        box->setObjectName(QStringLiteral("learn-all-done"));
        l->addWidget(new VtHeading(QStringLiteral("全部学完了"), titleStyle(), box));
        l->addSpacing(4);
        l->addWidget(learnText(learnAllDoneText(course), VtTextStyle(14, 400, VtColor::textMuted).withHeight(1.5), box,
                          QStringLiteral("learn-all-done-text")));
        return box;
    }
    box->setObjectName(QStringLiteral("learn-continue-card"));
    // A reference into the course, used only while the card is being built.
    const LearnLessonItem& lesson = *found->lesson;
    l->addWidget(learnText(QStringLiteral("接着学 · ") + learnStageName(found->stage->n, found->stage->title),
                      VtTextStyle(12, 400, VtColor::textSubtle), box, QStringLiteral("learn-continue-stage")));
    l->addSpacing(4);
    l->addWidget(new VtHeading(lesson.title, titleStyle(), box));
    if (!lesson.gist.isEmpty()) {
        l->addSpacing(4);
        l->addWidget(learnText(lesson.gist, VtTextStyle(14, 400, VtColor::textMuted).withHeight(1.5), box));
    }
    if (const auto minutes = learnMinutes(lesson.minutes)) {
        l->addSpacing(4);
        l->addWidget(learnText(*minutes, VtTextStyle(12, 400, VtColor::textSubtle), box));
    }
    l->addSpacing(12);
    // The wording depends on the number of lessons read, not on which lesson is next: with none
    // read it invites to start, even if the next one is not the first in the list.
    auto* go = new VtButton(course.done == 0 ? QStringLiteral("从第一课开始") : QStringLiteral("接着学这一课"), VtButtonKind::filled, box);
    go->setObjectName(QStringLiteral("learn-continue"));
    go->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    // Captures a copy of the key, because the course the lesson belongs to may be replaced while
    // the button is still there.
    QObject::connect(go, &QAbstractButton::clicked, go, [go, key = lesson.key] { push(go, learnLessonLocation(key)); });
    l->addWidget(go, 0, Qt::AlignLeft);
    return box;
}

QWidget* searchResults(const LearnCourse& course, const QString& trimmed, QWidget* parent) {
    const auto hits = learnSearch(course, trimmed);
    if (hits.empty()) {
        // The message repeats the search as typed, without the outer blanks but with its case
        // kept.
        auto* box = new QWidget(parent);
        column(box, 0, QMargins(0, 24, 0, 24))
            ->addWidget(learnText(QStringLiteral("没找到含「%1」的课。").arg(trimmed), VtTextStyle(14, 400, VtColor::textMuted), box,
                             QStringLiteral("learn-search-empty")));
        return box;
    }
    auto* box = card(parent);
    box->setObjectName(QStringLiteral("learn-search-results"));
    auto* l = column(box, 0, QMargins(16, 12, 16, 8));
    l->addWidget(learnText(QStringLiteral("找到 %1 节课").arg(hits.size()), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), box,
                      QStringLiteral("learn-search-count")));
    l->addSpacing(4);
    for (std::size_t i = 0; i < hits.size(); ++i) {
        // Dividers go between rows only, so 3 hits get 2 of them.
        if (i > 0) l->addWidget(new LearnDivider(box));
        // The indices must be resolved against the very course that learnSearch was given.
        const LearnStage& stage = course.stages[hits[i].stage];
        l->addWidget(searchRow(stage, stage.lessons[hits[i].lesson], box));
    }
    return box;
}

}  // namespace

// ---- stage card ----

LearnStageCard::LearnStageCard(const LearnStage& stage, const LearnCourse& course, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("learn-stage-") + stage.key);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    auto* outer = column(this);
    auto* box = card(this);
    outer->addWidget(box);
    auto* l = column(box, 0, QMargins(16, 14, 16, 8));
    // Counted once, so the summary, its accessible name and the bar can't disagree.
    const LearnStageCount count = learnStageCount(stage, course);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    if (!stage.level.isEmpty()) head->addWidget(new LearnPill(stage.level, false, box), 0, Qt::AlignVCenter);
    head->addWidget(new VtHeading(learnStageName(stage.n, stage.title), titleStyle(), box), 1, Qt::AlignVCenter);
    // A stage without ready lessons shows neither summary nor bar, which avoids a "0/0". It also
    // means the comparison for a finished stage below never sees 0 >= 0.
    if (count.ready > 0) {
        auto* summary = new QWidget(box);
        summary->setObjectName(QStringLiteral("learn-stage-summary"));
        summary->setAccessibleName(QStringLiteral("这一阶段读完 %1 / %2 课").arg(count.read).arg(count.ready));
        auto* sl = new QHBoxLayout(summary);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(2);
        const bool all = count.read >= count.ready;
        if (all) sl->addWidget(new VtIcon(icons::checkCircle, 14, VtColor::accent, summary), 0, Qt::AlignVCenter);
        auto* t = learnText(QStringLiteral("读完 %1/%2").arg(count.read).arg(count.ready),
                       VtTextStyle(12, 400, all ? VtColor::text : VtColor::textMuted).withTabular(), summary,
                       QStringLiteral("learn-stage-progress"));
        t->setWordWrap(false);
        sl->addWidget(t, 0, Qt::AlignVCenter);
        // A fixed size keeps the summary at its content's width; the heading, with stretch 1,
        // takes what remains.
        summary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        head->addWidget(summary, 0, Qt::AlignVCenter);
    }
    l->addLayout(head);
    if (count.ready > 0) {
        l->addSpacing(4);
        auto* bar = new LearnBar(QString(), 4, box);
        bar->setObjectName(QStringLiteral("learn-stage-bar-") + stage.key);
        // Measured against the ready lessons, not all that are listed: 2 read of 3 ready fills two
        // thirds, even in a stage of 5.
        bar->setFraction(learnFraction(count.read, count.ready), true);
        l->addWidget(bar);
    }
    if (!stage.intro.isEmpty()) {
        l->addSpacing(4);
        l->addWidget(learnText(stage.intro, VtTextStyle(12, 400, VtColor::textMuted).withHeight(1.5), box, QStringLiteral("learn-stage-intro")));
    }
    l->addSpacing(8);
    for (std::size_t i = 0; i < stage.lessons.size(); ++i) {
        const LearnLessonItem& lesson = stage.lessons[i];
        if (i > 0) l->addWidget(new LearnDivider(box));
        // The mark for the next lesson goes by key, so a lesson listed in two stages carries it in
        // both cards.
        l->addWidget(lesson.ready ? readyRow(lesson, course.progressOf(lesson.key), course.next == lesson.key, box)
                                  : plannedRow(lesson, box));
    }
    // When the grid makes a card taller than its content, the spare height gathers under the last
    // row instead of spreading the rows apart.
    l->addStretch(1);
}

// ---- body ----

namespace {

// The search field: icon, text, and a clear button while there is text.
class SearchBox final : public QWidget {
public:
    SearchBox(QLineEdit* field, QWidget* clear, QWidget* parent) : QWidget(parent), field_(field) {
        setObjectName(QStringLiteral("learn-search-box"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 2, 4, 2);
        row->setSpacing(6);
        row->addWidget(new VtIcon(icons::search, 20, VtColor::textSubtle, this), 0, Qt::AlignVCenter);
        row->addWidget(field, 1);
        row->addWidget(clear, 0, Qt::AlignVCenter);
        // The frame is drawn by this box but the focus belongs to the field inside it, so the box
        // has to hear of the field's focus changes to repaint.
        field->installEventFilter(this);
        setMinimumHeight(40);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The event is only observed: the base result is returned, so the field still handles its
        // own focus.
        if (o == field_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) update();
        return QWidget::eventFilter(o, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const bool focus = field_->hasFocus();
        const double w = focus ? 1.5 : 1;
        // Inset by half the pen width, so the stroke lies wholly inside the widget. The focused
        // frame of 1.5 px moves in by 0.75 on each side.
        const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.setBrush(pal.surface);
        p.setPen(QPen(focus ? pal.focus : pal.border, w));
        p.drawRoundedRect(r, vtOf(this).brSm(), vtOf(this).brSm());
    }

private:
    QLineEdit* field_;
};

void styleField(QLineEdit* field) {
    const VtPalette& pal = vtPalette(field);
    // The colours are written into the style sheet as fixed values, so this has to run again after
    // a theme change. HexArgb keeps the alpha part, which a plain name() would lose.
    field->setStyleSheet(QStringLiteral("QLineEdit#learn-search{background:transparent;border:none;padding:6px 0;color:%1;}")
                             .arg(pal.text.name(QColor::HexArgb)));
    QPalette qp = field->palette();
    // The style sheet sets only the colour of typed text; the placeholder takes its colour from
    // the palette.
    qp.setColor(QPalette::PlaceholderText, pal.textSubtle);
    qp.setColor(QPalette::Text, pal.text);
    field->setPalette(qp);
    field->setFont(VtTextStyle(14).font(vtTextScale(field)));
}

}  // namespace

LearnCourseBody::LearnCourseBody(const LearnCourse& course, QWidget* parent) : QWidget(parent), course_(course) {
    setObjectName(QStringLiteral("learn-page-content"));
    auto* l = column(this, 0, QMargins(0, 16, 0, 16));
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("learn-header"));
    column(header_);
    l->addWidget(header_);
    l->addSpacing(12);

    // Created without a parent; the SearchBox below takes it in through its layout.
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("learn-search"));
    field_->setPlaceholderText(QStringLiteral("搜索课名或关键词"));
    field_->setFrame(false);
    auto* clear = new VtIconButton(icons::close, QStringLiteral("清空"));
    clear->setObjectName(QStringLiteral("learn-search-clear"));
    clear->setIconSize(18);
    clear->setColorRole(VtColor::textSubtle);
    // The field starts empty, and the button is shown again from the textChanged handler.
    clear->hide();
    clear_ = clear;
    // Clearing the field emits textChanged, so hiding the button and bringing the cards back need
    // no code here.
    connect(clear, &QAbstractButton::clicked, this, [this] { field_->clear(); });
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
        clear_->setVisible(!t.isEmpty());
        // Every change rebuilds what stands under the field, unless the search is the same.
        if (t.trimmed() != shownSearch_) rebuildRest();
    });
    l->addWidget(new SearchBox(field_, clear, this));
    vtOnThemeChange(field_, [this] { styleField(field_); });

    rest_ = new QWidget(this);
    column(rest_);
    l->addWidget(rest_);
    l->addStretch(1);
    // Both rebuilds come last: they need header_ and rest_ with their layouts in place, and
    // rebuildRest also reads the field.
    rebuildHeader();
    rebuildRest();
}

void LearnCourseBody::setCourse(const LearnCourse& course) {
    // An equal course leaves all widgets as they are, so a reload without news rebuilds nothing.
    if (course == course_) return;
    course_ = course;
    rebuildHeader();
    rebuildRest();
}

void LearnCourseBody::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // wide_ is unset until stage cards have been built once. During a search the results don't
    // depend on the width, so nothing is rebuilt; clearing the search runs rebuildRest, which
    // reads the width anew and so catches a change made meanwhile.
    if (wide_ && *wide_ != VtLayout::of(this).wide && field_->text().trimmed().isEmpty()) rebuildRest();
}

void LearnCourseBody::rebuildHeader() {
    // The cast holds because the constructor gave header_ its layout through column().
    auto* l = static_cast<QVBoxLayout*>(header_->layout());
    // The new bar grows from where the old one stood; read it before clearing deletes it.
    const double before = bar_ ? bar_->fraction() : 0;
    vtClearLayout(l);
    // Must not outlive the clearing, as the next rebuild reads the old fraction through this
    // pointer.
    bar_ = nullptr;
    l->addWidget(learnText(QStringLiteral("从认识市场到自己的战法，一共 %1 课").arg(course_.total), VtTextStyle(15), header_,
                      QStringLiteral("learn-headline")));
    l->addSpacing(2);
    l->addWidget(learnText(learnCourseProgressLine(course_), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), header_,
                      QStringLiteral("learn-progress")));
    l->addSpacing(8);
    bar_ = new LearnBar(QStringLiteral("learn-progress-bar"), 4, header_);
    bar_->setAccessibleName(QStringLiteral("学习进度，已读完 %1 / %2 课").arg(course_.done).arg(course_.total));
    // First put at the old value, then sent to the new one. Going from 4 to 5 lessons read of 20,
    // the bar starts at 0.2 and ends at 0.25; on the first build it starts at 0.
    bar_->setFraction(before);
    bar_->setFraction(learnFraction(course_.done, course_.total), true);
    l->addWidget(bar_);
}

void LearnCourseBody::rebuildRest() {
    auto* l = static_cast<QVBoxLayout*>(rest_->layout());
    learnClearLayoutLater(l);
    const QString trimmed = field_->text().trimmed();
    // Remembered for the textChanged handler: adding a blank after a word leaves the trimmed text
    // equal to this, and the results stay as they are.
    shownSearch_ = trimmed;
    // Results replace the cards altogether. The early return leaves wide_ at the value of the last
    // built stage cards.
    if (!trimmed.isEmpty()) {
        l->addSpacing(16);
        l->addWidget(searchResults(course_, trimmed, rest_));
        return;
    }
    l->addSpacing(16);
    l->addWidget(reviewCard(course_, rest_));
    l->addSpacing(12);
    l->addWidget(continueCard(course_, rest_));
    l->addSpacing(16);
    const bool wide = VtLayout::of(this).wide;
    // Kept so that resizeEvent rebuilds only when the layout crosses between wide and not wide,
    // not on each change of size.
    wide_ = wide;
    auto* stages = new QWidget(rest_);
    stages->setObjectName(QStringLiteral("learn-stages"));
    if (wide) {
        auto* grid = new QGridLayout(stages);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(16);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        // Fills row by row, two to a row: index 3 goes to row 1, column 1. With an odd number of
        // stages the last card stands alone on the left.
        for (std::size_t i = 0; i < course_.stages.size(); ++i)
            grid->addWidget(new LearnStageCard(course_.stages[i], course_, stages), static_cast<int>(i / 2), static_cast<int>(i % 2));
    } else {
        auto* col = column(stages, 16);
        for (const LearnStage& s : course_.stages) col->addWidget(new LearnStageCard(s, course_, stages));
    }
    l->addWidget(stages);
}

// ---- page ----

LearnPage::LearnPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("learn-page"));
    VtAsyncView::Options options;
    options.what = QStringLiteral("学习路线");
    options.onRetry = [this] {
        // The scope is looked up when retry is used, since the page may not have one yet while it
        // is being constructed.
        if (auto* scope = vtScopeOf(this)) scope->invalidate(learnCourseProvider);
    };
    view_ = new VtAsyncView(options);
    view_->setObjectName(QStringLiteral("learn-async"));
    auto* frame = new VtPageFrame(view_, std::numeric_limits<double>::infinity(), Qt::AlignTop | Qt::AlignLeft);
    // A guarded pointer, so a refresh that starts after the page has gone finds null and ends at
    // once. After the await the page is not touched.
    const QPointer<LearnPage> self(this);
    refresh_ = new VtPullRefresh([self]() -> QCoro::Task<> {
        state::Scope* scope = self ? vtScopeOf(self) : nullptr;
        if (!scope) co_return;
        try {
            // The new course is not taken from here: it arrives through the watch set up in
            // showEvent. A failure is logged and goes no further, so the coroutine ends normally
            // either way.
            co_await scope->refresh(learnCourseProvider);
        } catch (...) {
            // The page keeps the course it shows.
            learnLogFailure(QStringLiteral("刷新路线图"), std::current_exception());
        }
    });
    refresh_->setObjectName(QStringLiteral("learn-refresh"));
    refresh_->setWidget(frame);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // Added beside the refresh area rather than inside it, so the bar is not part of the content
    // being pulled.
    l->addWidget(new LearnTopBar(QStringLiteral("学习路线"), std::nullopt));
    l->addWidget(refresh_, 1);
}

LearnPage::~LearnPage() = default;

void LearnPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Showing the page again keeps the first watch instead of adding another. If no scope was
    // found, the watch is still inactive and the next show tries again.
    if (watch_.active()) return;
    if (auto* scope = vtScopeOf(this)) {
        watch_ = scope->watch(learnCourseProvider, [this] { refresh(); });
        // The watch tells of later changes; this call shows the state the provider already has.
        refresh();
    }
}

void LearnPage::refresh() {
    auto* scope = vtScopeOf(this);
    if (!scope) return;
    learnAsync(view_, scope->read(learnCourseProvider), [this](const LearnCourse& course, QWidget* shown) -> QWidget* {
        // Reusing the body is what keeps the search text and the field's focus across updates.
        // When something else is on show, or nothing, the cast gives null and a new body is made.
        if (auto* body = qobject_cast<LearnCourseBody*>(shown)) {
            body->setCourse(course);
            return body;
        }
        return new LearnCourseBody(course, view_);
    });
}

}  // namespace vt
