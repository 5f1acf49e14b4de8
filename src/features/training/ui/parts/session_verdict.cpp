/*
 * Builds two cards for a finished game: the verdict, which paints its own frame, and the
 * comparison with the previous game, which sits inside a VtBox. Both are filled once in their
 * constructors with texts from helpers such as verdictTexts and prevRows and have no update path,
 * so new data needs a new widget. Their height methods pass the question on to the layout
 * installed in the constructor, so that layout has to exist before any size is asked for.
 */
#include "features/training/ui/parts/session_verdict.h"

#include "design/box.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/ui/reveal_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

VtText* text(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// One comparison row: label, the previous figure, an arrow and this game's figure.
class Row final : public QWidget {
public:
    Row(const PrevRow& row, int index, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("prev-row-%1").arg(index));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 8);
        h->setSpacing(0);
        auto* label = text(row.label, VtTextStyle(12, 400, VtColor::textMuted), this);
        label->setMaxLines(1);
        label->setWordWrap(false);
        // A fixed label width, scaled with the text, makes the previous figures start at the same
        // x in each row; at scale 1 it is 68, at 1.25 it is 85.
        label->setFixedWidth(static_cast<int>(std::round(68 * vtTextScale(this))));
        h->addWidget(label, 0, Qt::AlignVCenter);
        auto* before = text(row.before, VtTextStyle(14, 400, VtColor::textSubtle).withTabular(), this,
                            QStringLiteral("prev-before"));
        before->setWordWrap(false);
        h->addWidget(before, 0, Qt::AlignVCenter);
        h->addSpacing(8);
        h->addWidget(new VtIcon(icons::arrowForward, 16, VtColor::textSubtle, this), 0, Qt::AlignVCenter);
        h->addSpacing(8);
        // The optional has three outcomes: unset keeps the plain text colour, true takes the
        // accent and false is muted. It has to be tested before it is dereferenced.
        const VtColor role = !row.better ? VtColor::text : *row.better ? VtColor::accent : VtColor::textMuted;
        auto* now = text(row.now, VtTextStyle(14, 600, role).withTabular(), this, QStringLiteral("prev-now"));
        now->setWordWrap(false);
        // The stretch gives this label the leftover width, so the items before it stay packed to
        // the left.
        h->addWidget(now, 1, Qt::AlignVCenter);
    }
};

}  // namespace

SessionVerdict::SessionVerdict(const Scorecard& score, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("session-verdict"));
    const VerdictTexts t = verdictTexts(score);
    // Kept for paintEvent(), which picks the frame from it after the texts are gone.
    beat_ = t.beat;
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(4);
    auto* line = new QWidget(this);
    auto* flow = new VtFlowLayout(line, 12, 4);
    // The headline colour follows the sign of returnPct alone, while the tag and the frame follow
    // beat. A return of -2 with beat set therefore shows a down-coloured headline inside an accent
    // frame; exactly 0 is muted.
    auto* head = new VtText(t.headline, VtTextStyle(32, 600).withTabular().withLetterSpacing(-0.5)
                                            .withRole(score.returnPct > 0 ? VtColor::up : score.returnPct < 0 ? VtColor::down : VtColor::textMuted),
                            line);
    head->setObjectName(QStringLiteral("verdict-headline"));
    head->setWordWrap(false);
    auto* tag = new VtText(t.tag, VtTextStyle(14, 700, t.beat ? VtColor::accent : VtColor::textMuted), line);
    tag->setObjectName(QStringLiteral("verdict-tag"));
    tag->setWordWrap(false);
    flow->addWidget(head);
    flow->addWidget(tag);
    col->addWidget(line);
    auto* sentence = new VtText(t.sentence, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this);
    sentence->setObjectName(QStringLiteral("verdict-sentence"));
    col->addWidget(sentence);
}

bool SessionVerdict::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int SessionVerdict::heightForWidth(int w) const { return vtLayoutHeight(layout(), w); }
QSize SessionVerdict::sizeHint() const { return QSize(320, heightForWidth(320)); }

void SessionVerdict::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    // Painted on the widget itself, so the fill and border lie behind the child texts; the 16
    // margins of the column keep those clear of the border.
    vtPaintDecoration(p, rect(), VtDecoration{pal.surface, beat_ ? VtSide{1.5, pal.accent} : VtSide{1, pal.border}, vtOf(this).brMd()});
}

PrevCompare::PrevCompare(const TrainPrev& prev, const PrevNow& now, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("prev-compare"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The outer layout is installed before this early return because hasHeightForWidth()
    // dereferences it on an empty card too. An explicit hide() also survives the parent being
    // shown later.
    if (!prev.hasAnything()) {
        hide();
        return;
    }
    auto* card = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::medium, this);
    outer->addWidget(card);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new VtIcon(icons::replay, 16, VtColor::textMuted, card), 0, Qt::AlignVCenter);
    auto* title = text(QStringLiteral("这次 vs 上次"), VtTextStyle(14, 600), card);
    title->setWordWrap(false);
    head->addWidget(title, 0, Qt::AlignVCenter);
    auto* window = text(prevWindowNote(prev, now), VtTextStyle(12, 400, VtColor::textSubtle), card, QStringLiteral("prev-window"));
    window->setWordWrap(false);
    window->setMaxLines(1);
    head->addWidget(window, 1, Qt::AlignVCenter);
    col->addLayout(head);

    const std::vector<PrevRow> rows = prevRows(prev, now);
    // The gap under the title is added only when rows follow; without rows the note block brings
    // its own.
    if (!rows.empty()) col->addSpacing(12);
    for (std::size_t i = 0; i < rows.size(); ++i) col->addWidget(new Row(rows[i], static_cast<int>(i), card));

    const QString note = prev.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        // Both cases leave 12 above the note: each row already ends in a bottom margin of 8, so
        // only 4 is added after rows, against the full 12 when there are none.
        col->addSpacing(rows.empty() ? 12 : 4);
        auto* box = new VtBox(VtColor::surfaceHigh, std::nullopt, VtBox::Corners::small, card);
        box->setObjectName(QStringLiteral("prev-note"));
        auto* bc = new QVBoxLayout(box);
        bc->setContentsMargins(12, 12, 12, 12);
        bc->setSpacing(2);
        bc->addWidget(text(QStringLiteral("上次你记下"), VtTextStyle(12, 400, VtColor::textSubtle), box));
        bc->addWidget(text(note, VtTextStyle(14), box, QStringLiteral("prev-note-text")));
        col->addWidget(box);
    }
}

// Nothing in the comparison wraps unless it carries a note: without one, the parent
// layout must take the size hint, not ask the layout for a height it does not have.
bool PrevCompare::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
// isHidden() reads the widget's own hidden state, not whether it is on screen, so a hidden
// ancestor alone does not turn the height into 0.
int PrevCompare::heightForWidth(int w) const { return isHidden() ? 0 : vtLayoutHeight(layout(), w); }
QSize PrevCompare::sizeHint() const { return QSize(320, heightForWidth(320)); }

}  // namespace vt
