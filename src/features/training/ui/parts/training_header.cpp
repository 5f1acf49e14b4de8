/*
 * Builds the bar above a training game out of small chips and lines, and replaces them only when
 * something other than the progress text changes. setState() keeps a slim copy of the view,
 * attach() supplies the state scope, and both end in rebuild(), as does a resize. rebuild() asks
 * trainingHeaderPlan() what to show, compares the answer with the last built Shown, and on a
 * difference makes a fresh content widget through buildWide() or buildCompact(). When nothing
 * differs it only rewrites the progress text. The daily slot also watches a provider of its own
 * and refills itself.
 */
#include "features/training/ui/parts/training_header.h"

#include "app/back_button.h"
#include "app/glossary.h"
#include "app/router/locations.h"
#include "app/router/router.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/measure.h"
#include "design/text.h"
#include "features/training/model/catalog.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/parts/fit_line.h"
#include "features/training/ui/parts/hotkey_sheet.h"
#include "features/training/ui/parts/pattern_facts_sheet.h"
#include "features/training/ui/training_hotkeys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

const VtTextStyle kChipText(12, 400, VtColor::textMuted);
const VtTextStyle kTitle(17, 700);

// With wrapping off the label asks for the full width of its text, so a chip with a fixed size
// policy is as wide as its words. PrevLine also uses it with an ignored width policy, where the
// text gives way instead.
VtText* chipText(const QString& text, const VtTextStyle& style, QWidget* parent) {
    auto* t = new VtText(text, style, parent);
    t->setWordWrap(false);
    return t;
}

// What the header reads of a game: everything but the bars and the account.
SessionView headerFactsOf(const SessionView& v) {
    // Fields not copied here keep their defaults, so whatever trainingHeaderPlan() or the builders
    // come to read of the view has to be added to this list too. The copy lets rebuild() run on a
    // later resize, when the caller's view may be gone.
    SessionView h;
    h.sessionId = v.sessionId;
    h.modeLabel = v.modeLabel;
    h.custom = v.custom;
    h.replayOf = v.replayOf;
    h.daily = v.daily;
    h.pattern = v.pattern;
    h.patternName = v.patternName;
    h.signalName = v.signalName;
    h.patternFacts = v.patternFacts;
    h.goalTitle = v.goalTitle;
    h.goalProgress = v.goalProgress;
    h.goalOnTrack = v.goalOnTrack;
    h.prev = v.prev;
    h.cursor = v.cursor;
    h.totalBars = v.totalBars;
    return h;
}

// The arguments come by value because the coroutine outlives the click that starts it: its frame
// then owns the facts, the name and the id while the sheet is open. The QPointer covers the chip,
// which a rebuild of the header can delete; a chip already gone opens no sheet.
QCoro::Task<> openPatternFacts(QPointer<QWidget> from, PatternFacts facts, QString name, std::optional<QString> id) {
    if (!from) co_return;
    co_await showPatternFactsSheet(from, std::move(facts), std::move(name), std::move(id));
}

// The compact bar's title: tappable, with only the press and hover shade behind it.
class TitleButton final : public VtStatefulButton {
public:
    // The row is left empty here; buildCompact() adds the title to it through layout(). With tab
    // focus only, a mouse click does not move the focus to the title.
    explicit TitleButton(QWidget* parent) : VtStatefulButton(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces the button's own painting, so no background or border appears. The title is a child
    // widget and draws itself over this shade.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }
};

}  // namespace

// ---- chips ----

PillChip::PillChip(VtColor border, std::optional<VtColor> fill, QWidget* parent)
    : VtStatefulButton(parent), border_(border), fill_(fill) {
    // The padding belongs to the layout, so the layout's size hint is the height of the whole
    // pill. paintEvent() relies on that.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 3, 9, 3);
    row->setSpacing(3);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The cast holds because the constructor installs a QHBoxLayout; another kind of layout would
// break each caller that adds to the row.
QHBoxLayout* PillChip::row() const { return static_cast<QHBoxLayout*>(layout()); }

// Changes the focus, the cursor and the hover shade, but connects nothing: the caller has to
// connect clicked itself. A chip that is not tappable stays out of the tab order.
void PillChip::setTappable(bool tappable) {
    tappable_ = tappable;
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PillChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    // The pill keeps its own height in a taller tap area.
    const double h = std::min<double>(height(), layout()->sizeHint().height());
    // A 22 px row in a chip stretched to 44 px starts at (44 - 22) / 2 = 11. The half pixel taken
    // off each side centres the 1 px pen on the pixel grid and keeps the border inside the widget.
    // That leaves a height of 21 and a radius of 10.5, which makes the ends full half circles.
    const QRectF r = QRectF(0, (height() - h) / 2, width(), h).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    p.setPen(QPen(pal.color(border_), 1));
    p.setBrush(fill_ ? QBrush(pal.color(*fill_)) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(r, radius, radius);
    if (tappable_) paintOverlay(p, r, radius, *vtThemeData(this).textButton.overlay);
}

// row_ has to exist before the first refresh(), which reads its count and fills it. The direct
// call fills the slot at once; later changes of the question arrive through the watch.
TrainingDailySlot::TrainingDailySlot(state::Scope& scope, bool gameIsDaily, QWidget* parent)
    : QWidget(parent), scope_(scope), daily_(gameIsDaily) {
    setObjectName(QStringLiteral("training-daily-slot"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    question_ = scope_.watch(dailyQuestionProvider, [this] { refresh(); });
    refresh();
}

void TrainingDailySlot::refresh() {
    const auto q = scope_.read(dailyQuestionProvider);
    // A provider without a value is treated like one that holds no question.
    const std::optional<DailyQuestion> question = q.value ? *q.value : std::nullopt;
    const DailySlotKind kind = dailySlotFor(daily_, question);
    const std::optional<QString> todo = kind == DailySlotKind::todo ? std::optional<QString>(dailyCtaRoute(*question)) : std::nullopt;
    // The same kind and target keep the chip, and with it its focus. The count check is for the
    // first run: kind_ starts as none, so a first answer of none would otherwise return here
    // before the slot is hidden.
    if (kind == kind_ && todo == todoLocation_ && row_->count() > 0) return;
    kind_ = kind;
    todoLocation_ = todo;
    vtClearLayout(row_);
    if (kind == DailySlotKind::none) {
        hide();
        return;
    }
    auto* chip = new PillChip(VtColor::textMuted, std::nullopt, this);
    if (kind == DailySlotKind::today) {
        chip->setObjectName(QStringLiteral("training-daily-chip"));
        chip->row()->addWidget(chipText(QStringLiteral("今日"), kChipText, chip));
    } else {
        chip->setObjectName(QStringLiteral("training-daily-todo"));
        chip->row()->addWidget(chipText(QStringLiteral("今天的一题 →"), kChipText, chip));
        chip->setTappable(true);
        // A finger's height in a narrow window.
        if (VtLayout::of(this).narrow) chip->setMinimumHeight(44);
        // The target is read at the click, and the click does nothing when there is no target or
        // the widget stands outside a router.
        connect(chip, &QAbstractButton::clicked, this, [this] {
            if (!todoLocation_) return;
            if (auto* router = VtRouter::of(this)) router->push(*todoLocation_);
        });
    }
    row_->addWidget(chip, 0, Qt::AlignVCenter);
    // The gap after the chip lives inside the slot, so a hidden slot leaves no hole between its
    // neighbours in the header.
    row_->addSpacing(8);
    show();
}

GoalLine::GoalLine(const QString& title, std::optional<QString> progress, std::optional<bool> onTrack, int maxLines,
                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("goal-line"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Top alignment keeps the flag and the progress beside the first line when the title runs to
    // more than one.
    row->addWidget(new VtIcon(icons::outlinedFlag, 13, VtColor::accent, this), 0, Qt::AlignTop);
    row->addSpacing(2);
    title_ = new VtText(goalLineText(title), VtTextStyle(12, 400, VtColor::accent), this);
    title_->setObjectName(QStringLiteral("goal-title"));
    title_->setMaxLines(maxLines);
    // An ignored width lets the title shrink below its text and take what the row has left, so a
    // long goal cannot widen the header. The progress keeps its natural width.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    if (progress) {
        row->addSpacing(8);
        // Digits of equal width keep the figure from jittering as it changes. goalProgressColor()
        // has to cope with an empty onTrack, which is passed on as it is.
        auto* p = chipText(*progress, VtTextStyle(12, 600, goalProgressColor(onTrack)).withTabular(), this);
        p->setObjectName(QStringLiteral("goal-progress"));
        row->addWidget(p, 0, Qt::AlignTop);
    }
}

void GoalLine::setMaxLines(int lines) { title_->setMaxLines(lines); }

PrevLine::PrevLine(const TrainPrev& prev, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("prev-line"));
    const PrevLineText t = prevLineText(prev);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new VtIcon(icons::replay, 13, VtColor::textMuted, this), 0, Qt::AlignVCenter);
    row->addSpacing(2);
    // The result comes first in its own colour, and the dot follows only when there is detail to
    // separate. With no result the line is the detail alone.
    if (t.result) {
        auto* r = chipText(*t.result, VtTextStyle(12, 600, t.resultColor).withTabular(), this);
        r->setObjectName(QStringLiteral("prev-result"));
        row->addWidget(r, 0, Qt::AlignVCenter);
        if (!t.detail.isEmpty()) row->addWidget(chipText(QStringLiteral(" · "), VtTextStyle(12, 400, VtColor::textSubtle), this));
    }
    auto* detail = chipText(t.detail, VtTextStyle(12, 400, VtColor::textMuted), this);
    detail->setObjectName(QStringLiteral("prev-detail"));
    detail->setMaxLines(1);
    // Like the goal title, the detail gives way when the row is short, while the result keeps its
    // full width.
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(detail, 1, Qt::AlignVCenter);
}

// ---- the header ----

TrainingHeader::TrainingHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("training-header"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
    // Set here so that isWide() can answer before the first rebuild(). The content itself comes
    // only with attach(), setState() or a resize.
    wide_ = trainingHeaderIsWide(VtLayout::of(this).width);
}

// The scope is kept by pointer and must outlive the header. A bar built before the scope was known
// has no daily slot, and Shown does not record the scope, so built_ is dropped to force a new
// build.
void TrainingHeader::attach(state::Scope& scope) {
    scope_ = &scope;
    built_.reset();
    rebuild();
}

// A null view stands for no game: the stored copy is dropped and the builders leave out the
// progress chip. The caller keeps ownership of the view, which is not needed after this call.
void TrainingHeader::setState(const SessionView* view, bool noHint) {
    if (view) {
        viewFacts_ = headerFactsOf(*view);
    } else {
        viewFacts_.reset();
    }
    noHint_ = noHint;
    rebuild();
}

// Gathers what decides which widgets exist and what they say. A new input that the builders read
// has to be added here as well, or the bar would stay as it was when that input changes.
TrainingHeader::Shown TrainingHeader::shownFor(const SessionView* v) const {
    Shown s;
    const double width = VtLayout::of(this).width;
    s.plan = trainingHeaderPlan(v, noHint_, width, hasHardwareKeyboard());
    // A step that changes only the progress text must compare equal to built_. Left in, the text
    // would tear down the whole bar at each step, along with the focus inside it.
    s.plan.progress.reset();  // set in place on every step
    if (v) {
        s.goalTitle = v->goalTitle;
        s.goalProgress = v->goalProgress;
        s.goalOnTrack = v->goalOnTrack;
        s.prev = v->prev;
        s.daily = v->daily;
    }
    s.narrow = VtLayout::of(this).narrow;
    // The measuring reads wide_, so rebuild() has to settle that before it calls here.
    s.goalLines = measureGoalLines();
    return s;
}

int TrainingHeader::measureGoalLines() const {
    // Only the compact form gives the goal a row of its own, so a wide bar, no game or a game
    // without a goal gives 0.
    if (wide_ || !viewFacts_ || !viewFacts_->goalTitle) return 0;
    const VtTextStyle style(12);
    const double titleW = vtWidestText(this, {goalLineText(*viewFacts_->goalTitle)}, style);
    std::optional<double> progressW;
    if (viewFacts_->goalProgress) progressW = vtWidestText(this, {*viewFacts_->goalProgress}, style);
    // The header's own width counts once it has one; until then the layout's width stands in. The
    // result is part of Shown, so a resize that changes the number of lines rebuilds the bar.
    return goalChipLines(width() > 0 ? width() : VtLayout::of(this).width, titleW, progressW);
}

void TrainingHeader::rebuild() {
    const SessionView* v = viewFacts_ ? &*viewFacts_ : nullptr;
    // wide_ and plan_ come first because the measuring and the builders read them. plan_ is
    // renewed even when nothing is rebuilt, since it carries the progress text that Shown leaves
    // out.
    wide_ = trainingHeaderIsWide(VtLayout::of(this).width);
    plan_ = trainingHeaderPlan(v, noHint_, VtLayout::of(this).width, hasHardwareKeyboard());
    const Shown shown = shownFor(v);
    if (!built_ || !(*built_ == shown) || !content_) {
        built_ = shown;
        goalLines_ = shown.goalLines;
        if (content_) {
            // Hidden at once so that the layout gives it no room beside the new content, but
            // deleted later because a rebuild can be reached from a handler of one of its own
            // children.
            content_->hide();
            content_->deleteLater();
        }
        // It pointed into the old content. Without a game no new progress chip is made, so it has
        // to be null here or the setText() below would use a dead label.
        progress_ = nullptr;
        content_ = new QWidget(this);
        content_->setObjectName(wide_ ? QStringLiteral("training-header-row") : QStringLiteral("training-app-bar"));
        col_->addWidget(content_);
        if (wide_) {
            buildWide();
        } else {
            buildCompact();
        }
        // Shown now, because the layout would show it only on a later turn of the event loop and
        // leave the bar blank until then.
        content_->show();
    }
    if (progress_) progress_->setText(plan_.progress.value_or(QString()));
}

// Leaves its label in progress_, which is how rebuild() reaches it on later steps without building
// anything.
QWidget* TrainingHeader::progressChip() {
    auto* chip = new PillChip(VtColor::border, VtColor::surface, content_);
    chip->setObjectName(QStringLiteral("training-progress-chip"));
    progress_ = chipText(plan_.progress.value_or(QString()), VtTextStyle(12, 500, VtColor::textMuted).withTabular(), chip);
    progress_->setObjectName(QStringLiteral("training-progress"));
    chip->row()->addWidget(progress_);
    return chip;
}

QWidget* TrainingHeader::patternChip(const PatternChipSpec& spec, double maxWidth) {
    auto* chip = new PillChip(VtColor::accent, std::nullopt, content_);
    chip->setObjectName(spec.signal ? QStringLiteral("hint-signal-chip") : QStringLiteral("pattern-chip"));
    auto* label = new VtText(spec.label, VtTextStyle(12, 500, VtColor::accent), chip);
    label->setObjectName(QStringLiteral("pattern-chip-label"));
    label->setMaxLines(2);
    // The cap comes from the plan; a longer label wraps inside it, to two lines at most.
    label->setMaximumWidth(static_cast<int>(maxWidth));
    chip->row()->addWidget(label);
    if (spec.tappable()) {
        chip->row()->addWidget(new VtIcon(icons::infoOutline, 12, VtColor::accent, chip), 0, Qt::AlignVCenter);
        chip->setTappable(true);
        // spec refers into plan_, which rebuild() overwrites, so the handler keeps its own copy.
        // tappable() has to imply that facts is set, since it is read here without a check.
        connect(chip, &QAbstractButton::clicked, chip, [chip, spec] {
            openPatternFacts(chip, *spec.facts, spec.label, spec.patternId);
        });
    }
    return chip;
}

void TrainingHeader::buildWide() {
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(8, 4, 12, 4);
    row->setSpacing(0);
    row->addWidget(new VtBackButton(QStringLiteral("/"), 20.0, content_), 0, Qt::AlignVCenter);
    row->addSpacing(4);
    auto* title = new FitLine({{plan_.title, kTitle}}, Qt::AlignLeft, content_);
    title->setObjectName(QStringLiteral("training-title"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addSpacing(16);
    const SessionView* v = viewFacts_ ? &*viewFacts_ : nullptr;
    // The plan was made from this same view and must name a goal or previous-game line only when
    // the view holds one: both optionals are read unchecked.
    if (plan_.line == HeaderLineKind::goal) {
        row->addWidget(new GoalLine(*v->goalTitle, v->goalProgress, v->goalOnTrack, 1, content_), 1, Qt::AlignVCenter);
    } else if (plan_.line == HeaderLineKind::prev) {
        row->addWidget(new PrevLine(*v->prev, content_), 1, Qt::AlignVCenter);
    } else {
        // One item has to take the free width. With no line to do so, this stretch keeps the chips
        // at the right edge.
        row->addStretch(1);
    }
    row->addSpacing(16);
    if (plan_.customChip) {
        auto* chip = new PillChip(VtColor::textMuted, std::nullopt, content_);
        chip->setObjectName(QStringLiteral("custom-chip"));
        chip->row()->addWidget(chipText(*plan_.customChip, kChipText, chip));
        row->addWidget(chip, 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    // Without a scope there is nothing to watch, so the slot waits for attach(). A null view
    // counts as a game that is not the daily one.
    if (scope_) row->addWidget(new TrainingDailySlot(*scope_, v && v->daily, content_), 0, Qt::AlignVCenter);
    if (plan_.pattern) {
        row->addWidget(patternChip(*plan_.pattern, plan_.patternMaxWidth), 0, Qt::AlignVCenter);
        row->addSpacing(8);
    }
    if (v) row->addWidget(progressChip(), 0, Qt::AlignVCenter);
    auto* help = new VtIconButton(icons::helpOutline, QStringLiteral("名词解释"), content_);
    help->setObjectName(QStringLiteral("training-glossary"));
    help->setIconSize(20);
    help->setMinimumSize(28, 28);
    connect(help, &QAbstractButton::clicked, help, [help] { showGlossarySheet(help); });
    row->addSpacing(4);
    row->addWidget(help, 0, Qt::AlignVCenter);
    if (plan_.keysButton) {
        auto* keys = new VtIconButton(icons::keyboard, QStringLiteral("快捷键"), content_);
        keys->setObjectName(QStringLiteral("training-hotkeys"));
        keys->setIconSize(20);
        keys->setMinimumSize(28, 28);
        connect(keys, &QAbstractButton::clicked, keys, [keys] { showHotkeySheet(keys); });
        row->addWidget(keys, 0, Qt::AlignVCenter);
    }
}

// This form has no separate help or key button; the title opens the glossary instead. The first
// row holds the title and the chips, and at most one box, for the goal or the previous game,
// follows below it.
void TrainingHeader::buildCompact() {
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 8, 2);
    bar->setSpacing(0);
    bar->addWidget(new VtBackButton(QStringLiteral("/"), std::nullopt, content_), 0, Qt::AlignVCenter);
    bar->addSpacing(4);

    // The title explains the words the game uses, starting with what blind means.
    auto* titleButton = new TitleButton(content_);
    titleButton->setObjectName(QStringLiteral("training-title-button"));
    titleButton->setToolTip(QStringLiteral("名词解释"));
    titleButton->setMinimumHeight(44);
    titleButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* title = new FitLine({{plan_.title, kTitle}}, Qt::AlignLeft, titleButton);
    title->setObjectName(QStringLiteral("training-title"));
    titleButton->layout()->addWidget(title);
    connect(titleButton, &QAbstractButton::clicked, titleButton,
            [titleButton] { showGlossarySheet(titleButton, QStringLiteral("blind")); });
    // This is the only stretch in the row, so the title gets all the width that the back button
    // and the chips leave.
    bar->addWidget(titleButton, 1, Qt::AlignVCenter);
    bar->addSpacing(8);

    const SessionView* v = viewFacts_ ? &*viewFacts_ : nullptr;
    if (plan_.customChip) {
        auto* chip = new PillChip(VtColor::textMuted, std::nullopt, content_);
        chip->setObjectName(QStringLiteral("custom-chip"));
        chip->row()->addWidget(chipText(*plan_.customChip, kChipText, chip));
        bar->addWidget(chip, 0, Qt::AlignVCenter);
        bar->addSpacing(8);
    }
    if (scope_) bar->addWidget(new TrainingDailySlot(*scope_, v && v->daily, content_), 0, Qt::AlignVCenter);
    if (plan_.pattern) {
        bar->addWidget(patternChip(*plan_.pattern, plan_.patternMaxWidth), 0, Qt::AlignVCenter);
        bar->addSpacing(8);
    }
    if (v) {
        bar->addWidget(progressChip(), 0, Qt::AlignVCenter);
        bar->addSpacing(8);
    }
    col->addLayout(bar);

    if (plan_.line == HeaderLineKind::goal) {
        auto* box = new QWidget(content_);
        box->setObjectName(QStringLiteral("goal-chip"));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(16, 0, 16, 8);
        auto* goal = new GoalLine(*v->goalTitle, v->goalProgress, v->goalOnTrack, goalLines_, box);
        l->addWidget(goal);
        // The 8 is the box's bottom margin: with goalLines_ at 2 the height is two lines of size
        // 12 text plus 8. Rounding up keeps a fraction of a pixel from clipping the last line.
        box->setFixedHeight(static_cast<int>(std::ceil(vtLinesHeight(this, VtTextStyle(12), goalLines_) + 8)));
        col->addWidget(box);
    } else if (plan_.line == HeaderLineKind::prev) {
        auto* box = new QWidget(content_);
        box->setObjectName(QStringLiteral("prev-chip"));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(16, 0, 16, 8);
        l->addWidget(new PrevLine(*v->prev, box));
        // Of the 30 px, 8 are the bottom margin, which leaves 22 for the single line.
        box->setFixedHeight(30);
        col->addWidget(box);
    }
}

void TrainingHeader::resizeEvent(QResizeEvent*) {
    // The form follows the window; the goal chip's lines follow the bar's width.
    rebuild();
}

void TrainingHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The border lies on the last row of pixels; at height() it would fall outside the widget and
    // not be seen.
    p.setPen(vtPalette(this).border);
    p.drawLine(0, height() - 1, width(), height() - 1);
}

}  // namespace vt
