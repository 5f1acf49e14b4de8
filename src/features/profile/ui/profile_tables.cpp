/*
 * Builds the reason, goal, pattern and mode views and the list of the player's notes. Table rows
 * use their own layout, which switches between one line and a stacked form by width and text
 * scale. Reason tiles share their looks and drill links with the habit tiles through verdictStyle
 * and profileDrillChip. The note list is the one live part: it watches a provider and rebuilds its
 * content on each change, while the other builders turn the data they are given into widgets once.
 */
#include "features/profile/ui/profile_tables.h"

#include "core/format/number_text.h"
#include "design/placed_layout.h"
#include "design/box.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/profile/state/profile_locations.h"
#include "features/profile/ui/profile_results.h"
#include "features/profile/ui/profile_texts.h"
#include "features/profile/ui/profile_widgets.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

// The width from which a row fits on one line at text scale 1.
constexpr double kOneLine = 336;

int heightAt(QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// The two forms of a table row (see ProfileTableRow).
class TableRowLayout final : public VtPlacedLayout {
public:
    // `widths` has one entry for each cell, in cell order and at text scale 1; place() multiplies
    // them by the current scale.
    TableRowLayout(QWidget* parent, std::vector<double> widths) : VtPlacedLayout(parent), widths_(std::move(widths)) {}
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    // The limit grows with the text: at scale 1.5 a row needs 336 × 1.5 = 504 before it stays on
    // one line.
    bool oneLine(int w) const { return w >= kOneLine * vtTextScale(parentWidget()); }

private:
    // Items: the label, one per cell, then the trailing part.
    int place(const QRect& r, bool apply) const override {
        // A row needs at least its label and trailing part. This also keeps the unsigned
        // subtraction below from wrapping round to a huge cell count.
        if (items().size() < 2) return 0;
        const double s = vtTextScale(parentWidget());
        const std::size_t cells = items().size() - 2;
        QLayoutItem* label = items().front();
        QLayoutItem* trailing = items().back();
        double fixed = 0;
        for (std::size_t i = 0; i < cells; ++i) fixed += widths_[i] * s;
        if (oneLine(r.width())) {
            // The label and the trailing part share equally what the fixed cells leave. In the
            // pattern table at scale 1, a width of 400 leaves 400 - 48 - 104 = 248, so each gets
            // 124. If the cells need more than the row has, this stops at 0.
            const int flex = static_cast<int>(std::max(0.0, (r.width() - fixed) / 2));
            int h = heightAt(label, flex);
            // Each part is measured at the width it will get, and the tallest sets the height that
            // all of them receive.
            for (std::size_t i = 0; i < cells; ++i) h = std::max(h, heightAt(items()[i + 1], static_cast<int>(widths_[i] * s)));
            h = std::max(h, heightAt(trailing, flex));
            if (apply) {
                int x = r.left();
                label->setGeometry(QRect(x, r.top(), flex, h));
                x += flex;
                for (std::size_t i = 0; i < cells; ++i) {
                    const int w = static_cast<int>(widths_[i] * s);
                    items()[i + 1]->setGeometry(QRect(x, r.top(), w, h));
                    x += w;
                }
                // The trailing part runs to the row's right edge, which takes up the pixels lost
                // by cutting widths to whole numbers. The + 1 is there because QRect::right() is
                // the last pixel inside the rectangle.
                trailing->setGeometry(QRect(x, r.top(), r.right() + 1 - x, h));
            }
            return h;
        }
        // Stacked form for narrow rows: the label over the full width, the cells side by side at
        // their fixed widths, then the trailing part over the full width. The height is the sum of
        // these three.
        int y = r.top();
        const int lh = heightAt(label, r.width());
        if (apply) label->setGeometry(QRect(r.left(), y, r.width(), lh));
        y += lh;
        int ch = 0;
        for (std::size_t i = 0; i < cells; ++i) ch = std::max(ch, heightAt(items()[i + 1], static_cast<int>(widths_[i] * s)));
        if (apply) {
            int x = r.left();
            for (std::size_t i = 0; i < cells; ++i) {
                const int w = static_cast<int>(widths_[i] * s);
                items()[i + 1]->setGeometry(QRect(x, y, w, ch));
                x += w;
            }
        }
        y += ch;
        const int th = heightAt(trailing, r.width());
        if (apply) trailing->setGeometry(QRect(r.left(), y, r.width(), th));
        return y + th - r.top();
    }
    std::vector<double> widths_;
};

// Shared body of the entry and exit reason tiles. An absent `rate` or a null `drill` leaves that
// part out, and `rateKey` is then unused. The callers set the object name of the returned row.
QWidget* reasonLikeTile(const QString& verdict, const QString& reason, const std::optional<QString>& rate, const QString& rateKey,
                        const QString& detail, const QString& detailKey, QWidget* drill) {
    const VerdictLook look = verdictStyle(verdict);
    QWidget* row = profileRow(10);
    profileBox(row)->addWidget(new VtIcon(look.icon, 18, look.role), 0, Qt::AlignTop);
    QWidget* col = profileColumn(2);
    auto* first = new QWidget;
    auto* flow = new VtFlowLayout(first, 8, 0);
    auto* name = profileText(reason, VtTextStyle(14, 400, VtColor::text));
    name->setWordWrap(false);
    flow->addWidget(name);
    if (rate) {
        auto* r = profileText(*rate, profileCaption(), rateKey);
        r->setWordWrap(false);
        flow->addWidget(r);
    }
    profileBox(col)->addWidget(first);
    profileBox(col)->addWidget(profileText(detail, VtTextStyle(12, 400, VtColor::textSubtle), detailKey));
    if (drill) profileBox(col)->addWidget(drill, 0, Qt::AlignLeft);
    profileBox(row)->addWidget(col, 1);
    return row;
}

class GoalDots final : public QWidget {
public:
    explicit GoalDots(std::vector<std::optional<bool>> recent, QWidget* parent = nullptr) : QWidget(parent), recent_(std::move(recent)) {
        setObjectName(QStringLiteral("goal-dots"));
        const int n = static_cast<int>(recent_.size());
        // Each dot is 13 wide with 3 between, so 5 dots take 5 × 13 + 4 × 3 = 77. Without dots the
        // width is 0; the formula alone would give -3.
        setFixedSize(n > 0 ? n * 13 + (n - 1) * 3 : 0, 13);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        for (std::size_t i = 0; i < recent_.size(); ++i) {
            // The step of 16 is the 13 px dot plus its 3 px gap and must agree with the fixed size
            // set in the constructor, or the last dots are cut off.
            const QRectF box(i * 16.0, 0, 13, 13);
            const auto& r = recent_[i];
            // An entry has three states: true is a goal met, false a goal missed, and an empty
            // optional gets the neutral icon. The pointer-like test has to come before the value
            // is read.
            if (r && *r) vtPaintIcon(p, box, icons::checkCircle, pal.up, 13);
            else if (r) vtPaintIcon(p, box, icons::cancel, pal.down, 13);
            else vtPaintIcon(p, box, icons::removeCircleOutline, pal.textSubtle, 13);
        }
    }

private:
    std::vector<std::optional<bool>> recent_;
};

// An excess of 0 or more gets the accent; a negative or missing one is muted. The value and the
// note under it are both right-aligned, so they line up down the table.
QWidget* excessCell(std::optional<double> excess, const QString& note, const QString& noteKey) {
    QWidget* col = profileColumn(0);
    auto* value = profileText(excessCellText(excess), profileCaption(excess && *excess >= 0 ? VtColor::accent : VtColor::textMuted));
    value->setAlignment(Qt::AlignRight);
    profileBox(col)->addWidget(value);
    if (!note.isEmpty()) {
        auto* n = profileText(note, VtTextStyle(12, 400, VtColor::textSubtle), noteKey);
        n->setAlignment(Qt::AlignRight);
        profileBox(col)->addWidget(n);
    }
    return col;
}

// Cells have a fixed width, so their text is kept on one line.
VtText* cellText(const QString& text, VtTextStyle style) {
    auto* t = profileText(text, style);
    t->setWordWrap(false);
    return t;
}

// A note: its text, then the day, name and code with the game's result; opens its review.
class NoteTile final : public VtStatefulButton {
public:
    explicit NoteTile(const TrainNote& n, QWidget* parent = nullptr) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("note-") + n.sessionId);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(4);
        col->addWidget(profileText(n.note, VtTextStyle(14, 400, VtColor::text)));
        QWidget* line = profileRow(8);
        profileBox(line)->addWidget(profileText(noteMeta(n), profileCaption(VtColor::textSubtle)), 1);
        // `returnPct` is read without a test of its own, which relies on noteResult giving a text
        // only when that value is set. Keep the two in step when changing noteResult.
        if (const auto result = noteResult(n)) {
            const double r = *n.returnPct;
            auto* t = profileText(*result, VtTextStyle(12, 600, r > 0 ? VtColor::up : r < 0 ? VtColor::down : VtColor::textMuted).withTabular());
            t->setWordWrap(false);
            profileBox(line)->addWidget(t);
        }
        col->addWidget(line);
        const QString location = noteReviewLocation(n.sessionId);
        // The location is copied into the handler because `n` belongs to the provider's list,
        // which can be replaced while this tile is still on screen.
        connect(this, &QAbstractButton::clicked, this, [this, location] { profilePush(this, location); });
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The tile takes its height from the inner layout, so a long note that wraps makes the whole
    // button taller.
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        // Half a pixel inwards keeps the 1 px border sharp and stops its outer half from being cut
        // off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        p.drawRoundedRect(r, pal.radius, pal.radius);
        // The overlay goes on after the background fill, which would otherwise cover it.
        paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
    }
};

}  // namespace

// A drill link needs both a title and an action; with only one of them the tile has no link. The
// link is made with `flush` false, so it gets its own padding here.
QWidget* profileReasonTile(const ReasonStat& r, bool narrow) {
    QWidget* drill = r.drillTitle && r.drillAction ? profileDrillChip(r.id, *r.drillTitle, *r.drillAction, false, narrow) : nullptr;
    QWidget* tile = reasonLikeTile(r.verdict, r.reason, reasonRate(r), QStringLiteral("reason-rate-") + r.id, r.detail,
                                   QStringLiteral("reason-detail-") + r.id, drill);
    tile->setObjectName(QStringLiteral("reason-") + r.id);
    return tile;
}

// Works like profileReasonTile, but with "exit-" object names, so an entry and an exit reason with
// the same id have distinct tile names.
QWidget* profileExitReasonTile(const ExitReasonStat& r, bool narrow) {
    QWidget* drill = r.drillTitle && r.drillAction ? profileDrillChip(r.id, *r.drillTitle, *r.drillAction, false, narrow) : nullptr;
    QWidget* tile = reasonLikeTile(r.verdict, r.reason, exitRate(r), QStringLiteral("exit-reason-rate-") + r.id, r.detail,
                                   QStringLiteral("exit-reason-detail-") + r.id, drill);
    tile->setObjectName(QStringLiteral("exit-reason-") + r.id);
    return tile;
}

QWidget* profileGoalTile(const GoalStat& g) {
    QWidget* col = profileColumn(4);
    col->setObjectName(QStringLiteral("goal-") + g.title);
    auto* first = new QWidget;
    auto* flow = new VtFlowLayout(first, 8, 2);
    QWidget* title = profileRow(4);
    profileBox(title)->addWidget(new VtIcon(icons::outlinedFlag, 14, VtColor::accent), 0, Qt::AlignVCenter);
    auto* name = profileText(g.title, VtTextStyle(14, 400, VtColor::text));
    name->setMaxLines(2);
    profileBox(title)->addWidget(name);
    flow->addWidget(title);
    // With no game judged yet the result is set in the subtle colour, so it does not read as a
    // score.
    auto* result = profileText(goalResult(g), VtTextStyle(12, 600, g.judged < 1 ? VtColor::textSubtle : VtColor::text).withTabular(),
                               QStringLiteral("goal-result"));
    result->setWordWrap(false);
    flow->addWidget(result);
    profileBox(col)->addWidget(first);
    QWidget* row = profileRow(8);
    if (!g.recent.empty()) profileBox(row)->addWidget(new GoalDots(g.recent), 0, Qt::AlignVCenter);
    // The text about unjudged games fills the rest of the row. When there is none, the stretch
    // takes that space and keeps the dots at the left.
    if (const auto more = goalUnjudged(g)) profileBox(row)->addWidget(profileText(*more, VtTextStyle(12, 400, VtColor::textSubtle)), 1);
    else profileBox(row)->addStretch(1);
    profileBox(col)->addWidget(row);
    return col;
}

ProfileTableRow::ProfileTableRow(QWidget* label, std::vector<std::pair<double, QWidget*>> cells, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    std::vector<double> widths;
    for (const auto& c : cells) widths.push_back(c.first);
    auto* l = new TableRowLayout(this, std::move(widths));
    // The order of these calls is what TableRowLayout reads back: first the label, last the
    // trailing part, and the cells between them in the same order as `widths`. An item added later
    // would be taken for the trailing part.
    l->addWidget(label);
    for (const auto& c : cells) l->addWidget(c.second);
    l->addWidget(trailing);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Answers for the width passed in, which need not be the row's current one. The cast holds because
// the constructor installs this layout.
bool ProfileTableRow::oneLine(int width) const { return static_cast<TableRowLayout*>(layout())->oneLine(width); }

QWidget* profilePatternTable(const std::vector<PatternStat>& rows) {
    QWidget* col = profileColumn(4);
    col->setObjectName(QStringLiteral("pattern-table"));
    for (const PatternStat& r : rows) {
        // Without a win rate the cell shows a dash. The interval bounds are handed on as they are,
        // so rateWithInterval has to deal with missing ones.
        const QString rate = r.winRate ? rateWithInterval(*r.winRate, r.winRateLo, r.winRateHi) : fmt::dash();
        auto* row = new ProfileTableRow(profileText(r.patternName, VtTextStyle(12, 400, VtColor::text)),
                                        {{48, cellText(QString::number(r.games) + QStringLiteral(" 局"), VtTextStyle(12, 400, VtColor::textSubtle))},
                                         {104, cellText(rate, profileCaption())}},
                                        excessCell(r.avgExcessPct, excessNote(r.games, r.excessT, r.avgExcessPct.has_value()),
                                                   QStringLiteral("excess-note-") + r.pattern));
        row->setObjectName(QStringLiteral("pattern-row-") + r.pattern);
        profileBox(col)->addWidget(row);
    }
    return col;
}

QWidget* profileModeTable(const std::vector<ModeStat>& rows) {
    QWidget* col = profileColumn(4);
    col->setObjectName(QStringLiteral("mode-table"));
    for (const ModeStat& r : rows) {
        // A missing average and an average of exactly 0 are both muted; only a real gain or loss
        // is coloured.
        const VtColor tone = !r.avgReturnPct ? VtColor::textMuted : *r.avgReturnPct > 0 ? VtColor::up : *r.avgReturnPct < 0 ? VtColor::down : VtColor::textMuted;
        auto* row = new ProfileTableRow(profileText(r.modeLabel, VtTextStyle(12, 400, VtColor::text)),
                                        {{52, cellText(QString::number(r.games) + QStringLiteral(" 局"), VtTextStyle(12, 400, VtColor::textSubtle))},
                                         {84, cellText(profilePct(r.avgReturnPct), VtTextStyle(12, 400, tone).withTabular())}},
                                        excessCell(r.avgExcessPct, excessNote(r.games, r.excessT, r.avgExcessPct.has_value()),
                                                   QStringLiteral("excess-note-") + r.mode));
        row->setObjectName(QStringLiteral("mode-row-") + r.mode);
        profileBox(col)->addWidget(row);
    }
    return col;
}

// The layout has to exist before refresh() runs, because refresh() adds to it. The explicit call
// fills the list at once, and the watch callback rebuilds it after later changes. `notes_` keeps
// what watch() returned.
ProfileNoteList::ProfileNoteList(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("profile-notes"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    notes_ = scope_.watch(trainNotesProvider, [this] { refresh(); });
    refresh();
}

void ProfileNoteList::refresh() {
    const auto notes = scope_.read(trainNotesProvider);
    // Deleting the holder also deletes its heading and note tiles and takes it out of the layout.
    // Clearing the pointer matters because of the early return below: the next refresh would
    // otherwise delete it a second time.
    delete list_;
    list_ = nullptr;
    // A value that is present while loading or after an error is not shown either. `value` is
    // tested first, since the last test reads through it.
    const bool shown = notes.value && !notes.loading && !notes.error && !notes.value->empty();
    // Hides the whole widget, so the page's layout gives it no room when there is nothing to list.
    setVisible(shown);
    if (!shown) return;
    list_ = profileColumn(8);
    // The space above the heading is part of the holder and so disappears along with it.
    profileBox(list_)->addSpacing(16);
    QWidget* head = profileRow(8);
    auto* title = profileText(QStringLiteral("你记下的"), vtThemeData(this).textTheme.titleMedium);
    title->setWordWrap(false);
    // The heading and the hint differ in text size, so they are aligned on their baselines.
    profileBox(head)->addWidget(title, 0, Qt::AlignBaseline);
    profileBox(head)->addWidget(profileText(QStringLiteral("点一条回到那一局"), VtTextStyle(12, 400, VtColor::textSubtle)), 1, Qt::AlignBaseline);
    profileBox(list_)->addWidget(head);
    for (const TrainNote& n : *notes.value) profileBox(list_)->addWidget(new NoteTile(n));
    layout()->addWidget(list_);
}

}  // namespace vt
