/*
 * Shows one game of the history as a tile, partly with widgets and partly with paint. The
 * constructor works out the cell texts once into cells_, and build() makes the name line, the fold
 * toggle and the unfolded lines for the layout in force, leaving blanks for the rest. paintEvent()
 * then finds those widgets' positions and paints the remaining cells around them, so the widths
 * reserved in build() and those used for painting must agree. Crossing the width limit or folding
 * runs build() again, while cells() filters the stored texts down to what the current layout
 * paints.
 */
#include "features/lobby/ui/record_tile.h"

#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// Shared by build(), which reserves the room, and paintEvent(), which draws into it. Changing a
// width or the order of the cells in one place only would put painted text over the name line.
constexpr int kGap = 12;
constexpr int kScoreW = 118, kJudgeW = 92, kHoldW = 76;
constexpr int kCompactJudgeW = 78, kEditionW = 64;
constexpr int kLeadH = 20;

VtTextStyle small(VtColor role = VtColor::textSubtle) { return VtTextStyle(12, 400, role); }

// The subtle case leaves the switch for the final return, which also gives a value outside the
// enumerators a defined result.
VtColor roleOf(RecordTone tone) {
    switch (tone) {
    case RecordTone::accent: return VtColor::accent;
    case RecordTone::muted: return VtColor::textMuted;
    case RecordTone::subtle: break;
    }
    return VtColor::textSubtle;
}

// Wrapping is off so that the flow layout moves a whole text to the next line instead of breaking
// inside it.
VtText* line(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    t->setWordWrap(false);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// A 3 px track with the played share filled.
class ProgressLine final : public QWidget {
public:
    ProgressLine(double value, QWidget* parent) : QWidget(parent), value_(value) { setFixedHeight(3); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        p.fillRect(rect(), pal.grid);
        p.fillRect(QRectF(0, 0, width() * value_, height()), pal.accent);
    }

private:
    double value_;
};

// A badge as LobbyBadge draws it, at x, centred on cy; gives its width.
int paintBadge(QPainter& p, const QWidget* w, int x, int cy, const QString& text, VtColor role) {
    const QFont f = VtTextStyle(10, 600).font(vtTextScale(w));
    const QFontMetricsF fm(f);
    // Rounding up keeps the last glyph inside, and the 12 leaves 6 px on each side: a text 23.4 px
    // wide gives a badge of 24 + 12 = 36. The caller adds the gap to a following badge itself. The
    // painter keeps the font, pen and brush set here, so later drawing has to set its own.
    const int bw = static_cast<int>(std::ceil(fm.horizontalAdvance(text))) + 12;
    const int bh = static_cast<int>(std::ceil(fm.height())) + 4;
    const QColor c = vtPalette(w).color(role);
    const QRectF box(x, cy - bh / 2.0, bw, bh);
    p.setPen(Qt::NoPen);
    p.setBrush(vtWithAlpha(c, 0.14));
    p.drawRoundedRect(box, 3, 3);
    p.setFont(f);
    p.setPen(c);
    p.drawText(box, Qt::AlignCenter, text);
    return bw;
}

}  // namespace

RecordTile::RecordTile(const SessionRecord& record, std::function<void()> onTap, bool parked, const QDateTime& now,
                       bool desktop, QWidget* parent)
    : LobbyCard(parent), record_(record), parked_(parked), now_(now) {
    setObjectName(QStringLiteral("record-") + record.sessionId);
    setMinimumHeight(47);
    // Left and right margins add up to 26, which is kInsets; resizeEvent() subtracts that
    // constant, so the two must change together.
    column()->setContentsMargins(13, 9, 13, 9);
    // Has to come before the cells are filled, because the icon below depends on hasAction().
    if (onTap) setAction(std::move(onTap));
    if (record.gameStatus() == GameStatus::abandoned) {
        // An effect on the tile covers its child widgets as well as its own painting, so the whole
        // row fades evenly. The widget takes ownership of the effect.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }

    Cells& c = cells_;
    // These texts are not worked out again later: a changed record or a new day needs a new tile.
    c.when = recordWhen(record, now);
    c.status = recordStatusChip(record, parked);
    c.scoredBadge = recordScoredBadge(record);
    c.head = recordHead(record);
    if (hasAction()) c.icon = record.isActive() ? icons::playArrow : icons::chevronRight;
    // Needs all three: no result to show, an icon and so a tap action, and a game still running. A
    // running game that cannot be opened gets no such text.
    c.continueText = !c.head && c.icon && record.isActive();
    c.hold = recordHoldText(record);
    c.edition = recordEdition(record);
    c.sub = recordSub(record);
    QStringList said{record.modeLabel, c.when.value_or(QString()), c.status.text, c.head ? c.head->text : QString()};
    // Missing parts were put in as empty strings; dropping them avoids doubled separators in the
    // spoken name.
    said.removeAll(QString());
    setAccessibleName(said.join(QStringLiteral("，")));
    build(desktop);
}

// Works on a copy, so what one layout leaves out is still in cells_ when the tile changes to the
// other.
RecordTile::Cells RecordTile::cells() const {
    Cells c = cells_;
    if (desktop_) {
        c.sub.reset();  // the desktop row shows it in the name line
    } else {
        c.scoredBadge = false;
        c.hold.reset();
    }
    return c;
}

// A known comparison with holding decides first; without one the colour follows the return. With
// no result the colour is invalid, and paintEvent() asks for it only when there is one.
QColor RecordTile::headColor() const {
    if (!cells_.head) return {};
    const VtPalette& pal = vtPalette(this);
    if (cells_.head->beat) return *cells_.head->beat ? pal.accent : pal.textMuted;
    return vtOf(this).trend(cells_.head->returnPct);
}

// build() reserves this width and paintEvent() draws into it. In the desktop layout a text
// measuring 70.2 px gives 71 + 1 = 72 instead of the base 64.
int RecordTile::whenWidth() const {
    const int base = desktop_ ? 64 : 56;
    if (!cells_.when) return base;
    // A wide CJK face needs a little more than the cell's width for "今天 18:26"; the cell grows rather than clip it.
    const QFontMetricsF fm(small().withTabular().font(vtTextScale(this)));
    return std::max(base, static_cast<int>(std::ceil(fm.horizontalAdvance(*cells_.when))) + 1);
}

QRect RecordTile::contentRect() const { return rect().marginsRemoved(column()->contentsMargins()); }

void RecordTile::resizeEvent(QResizeEvent* e) {
    LobbyCard::resizeEvent(e);
    // The limit applies to the content, so the desktop row starts at a tile width of 760 + 26 =
    // 786. Rebuilding only on a change of layout keeps ordinary resizing cheap.
    const bool desktop = width() - kInsets >= kDesktopWidth;
    if (desktop != desktop_) build(desktop);
}

void RecordTile::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    build(desktop_);
    // Told last, when the tile already has its new state and widgets. It also runs when code, not
    // a click, changes the fold.
    if (onOpen_) onOpen_(open_);
}

// Replaces the whole content of the column, so nameCell_ and lead_ are set anew on each run;
// pointers kept from an earlier build must not be used afterwards.
void RecordTile::build(bool desktop) {
    desktop_ = desktop;
    vtClearLayout(column());
    const SessionRecord& r = record_;
    const QString id = r.sessionId;

    auto* body = new QWidget(this);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    column()->addWidget(body);

    // The name cell: the fold toggle (or a blank in its place) and the wrapping name line.
    nameCell_ = new QWidget(body);
    nameCell_->setObjectName(QStringLiteral("hrow-name"));
    auto* nameRow = new QHBoxLayout(nameCell_);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    if (recordHasMore(r)) {
        auto* b = new VtIconButton(open_ ? icons::expandLess : icons::expandMore,
                                   open_ ? QStringLiteral("收起") : QStringLiteral("看笔记与进度"), nameCell_);
        b->setObjectName(QStringLiteral("record-more-") + id);
        b->setIconSize(18);
        b->setColorRole(VtColor::textMuted);
        b->setFixedSize(24, 24);
        // setOpen() rebuilds the row this button stands in, so it goes through vtLater instead of
        // running straight inside the button's own signal. The fold is read when the call runs,
        // not when the click is made.
        connect(b, &QAbstractButton::clicked, this, [this] { vtLater(this, [this] { setOpen(!open_); }); });
        nameRow->addWidget(b, 0, Qt::AlignTop);
    } else {
        // The toggle's place; a layout puts no spacing beside a blank, so it takes that too.
        nameRow->addSpacing(24 + nameRow->spacing());
    }
    auto* names = new QWidget(nameCell_);
    auto* wrap = new VtFlowLayout(names, 8, 2);
    wrap->addWidget(line(r.modeLabel, VtTextStyle(14, 600), names, QStringLiteral("record-mode-") + id));
    if (r.patternName) wrap->addWidget(line(*r.patternName, small(VtColor::accent), names, QStringLiteral("record-pattern-") + id));
    // Edition and status trade places between the layouts: the desktop name line holds the edition
    // while the status is painted, and the compact form does the reverse.
    const QString tag = desktop ? cells_.edition.text : cells_.status.text;
    auto* badge = new LobbyBadge(tag, desktop ? VtColor::textMuted : roleOf(cells_.status.tone), names);
    badge->setObjectName(desktop ? cells_.edition.kind + QLatin1Char('-') + id : QStringLiteral("record-status-") + id);
    if (!desktop && cells_.status.tooltip) badge->setToolTip(*cells_.status.tooltip);
    wrap->addWidget(badge);
    wrap->addWidget(line(recordSubLine(r), small().withTabular(), names, QStringLiteral("record-subline-") + id));
    if (desktop && cells_.sub) wrap->addWidget(line(*cells_.sub, small().withTabular(), names, QStringLiteral("record-sub-") + id));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The name line gets taller as it wraps in a narrower tile, and the policy declares that to
    // the layout.
    sp.setHeightForWidth(true);
    names->setSizePolicy(sp);
    nameRow->addWidget(names, 1);

    // The painted cells stand in the layout as fixed blanks.
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addSpacing(whenWidth());
    row->addSpacing(desktop ? kGap : 8);
    row->addWidget(nameCell_, 1);
    // Comes to 12 + 118 + 12 + 92 + 12 + 76 = 322 px, the same stretch paintEvent() measures back
    // from the right edge.
    if (desktop) row->addSpacing(kGap + kScoreW + kGap + kJudgeW + kGap + kHoldW);
    col->addLayout(row);
    // The desktop row has no second line; null tells paintEvent() so.
    lead_ = nullptr;
    if (!desktop) {
        lead_ = new QWidget(body);
        lead_->setFixedHeight(kLeadH);
        // It only marks a place for painting, so clicks there must reach the tile beneath.
        lead_->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(lead_);
    }

    if (open_) {
        if (r.isActive()) {
            auto* bar = new ProgressLine(r.progress(), body);
            bar->setObjectName(QStringLiteral("record-progress-") + id);
            col->addWidget(bar);
        }
        if (r.note && !r.note->isEmpty()) {
            auto* noteRow = new QHBoxLayout;
            noteRow->setSpacing(6);
            noteRow->addWidget(new VtIcon(icons::editNote, 13, VtColor::accent, body), 0, Qt::AlignTop);
            auto* note = new VtText(*r.note, small(VtColor::text), body);
            note->setObjectName(QStringLiteral("record-note-") + id);
            noteRow->addWidget(note, 1);
            col->addLayout(noteRow);
        }
    }
    // The fold or layout may have changed the height, which the parent layout must learn; the
    // painted cells are no widgets and need the repaint asked for separately.
    updateGeometry();
    update();
}

void RecordTile::paintEvent(QPaintEvent* e) {
    LobbyCard::paintEvent(e);
    if (!nameCell_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRect content = contentRect();
    // The first line: the name cell's own height, in this tile's coordinates.
    const QRect nameRect(nameCell_->mapTo(this, QPoint(0, 0)), nameCell_->size());
    const int top = nameRect.top();
    const int lineH = std::max(nameRect.height(), 24);
    // Badges centre on the whole name cell, even when it wraps: a top of 9 and a height of 40 give
    // 29. The time below stays at the top, beside the first line.
    const int cy = top + lineH / 2;
    const Cells c = cells();

    if (c.when) {
        p.setFont(small().withTabular().font(vtTextScale(this)));
        p.setPen(pal.textSubtle);
        const QFontMetricsF fm(p.font());
        p.drawText(QRectF(content.left(), top + 2, whenWidth(), fm.height()), Qt::AlignLeft | Qt::AlignTop, *c.when);
    }

    // The result and its icon, right-aligned in their cell.
    auto paintJudge = [&](const QRect& cell) {
        // QRect::right() is the last pixel inside, so 1 is added to get the outer edge. The icon
        // then takes 16 px plus a gap of 2, leaving 74 of the 92 px desktop cell for text.
        int right = cell.right() + 1;
        if (c.icon) {
            const QRect box(right - 16, cell.center().y() - 8, 16, 16);
            vtPaintIcon(p, box, *c.icon, c.icon == icons::playArrow ? pal.accent : pal.textSubtle, 16);
            right -= 18;
        }
        if (c.head) {
            double size = 15;
            QFont f = VtTextStyle(size, 700).withTabular().font(vtTextScale(this));
            const int room = right - cell.left();
            // Shrinks the result in half steps until it fits or reaches 8. A text 80 px wide at 15
            // with 74 px of room ends near 13.5.
            while (size > 8 && QFontMetricsF(f).horizontalAdvance(c.head->text) > room)
                f = VtTextStyle(size -= 0.5, 700).withTabular().font(vtTextScale(this));
            p.setFont(f);
            p.setPen(headColor());
            p.drawText(QRect(cell.left(), cell.top(), room, cell.height()), Qt::AlignRight | Qt::AlignVCenter, c.head->text);
        } else if (c.continueText) {
            p.setFont(VtTextStyle(14, 600).font(vtTextScale(this)));
            p.setPen(pal.accent);
            p.drawText(QRect(cell.left(), cell.top(), right - cell.left(), cell.height()), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("继续"));
        }
    };

    if (desktop_) {
        // Cells are placed from the right edge inwards: with that edge at 900, holding starts at
        // 824, the result at 720 and the badges at 590.
        const int holdX = content.right() + 1 - kHoldW;
        const int judgeX = holdX - kGap - kJudgeW;
        const int scoreX = judgeX - kGap - kScoreW;
        int x = scoreX;
        // Without this badge the status starts at the left of the cell; with it, the status moves
        // right by the badge's width plus 4.
        if (c.scoredBadge) x += paintBadge(p, this, x, cy, QStringLiteral("计分"), VtColor::accent) + 4;
        paintBadge(p, this, x, cy, c.status.text, roleOf(c.status.tone));
        paintJudge(QRect(judgeX, top, kJudgeW, lineH));
        if (c.hold) paintBadge(p, this, holdX, cy, *c.hold, VtColor::textMuted);
        return;
    }
    if (!lead_) return;
    const QRect lead(lead_->mapTo(this, QPoint(0, 0)), lead_->size());
    const int ly = lead.center().y();
    paintBadge(p, this, content.left(), ly, c.edition.text, VtColor::textMuted);
    paintJudge(QRect(content.left() + kEditionW, lead.top(), kCompactJudgeW, lead.height()));
    if (c.sub) {
        // The sub gets what is left after 64 + 78 + 8 = 150 px, so content 300 px wide leaves it
        // 150. It is cut with an ellipsis because this line has a fixed height and cannot wrap.
        const int x = content.left() + kEditionW + kCompactJudgeW + 8;
        p.setFont(small().withTabular().font(vtTextScale(this)));
        p.setPen(pal.textSubtle);
        const QRect box(x, lead.top(), content.right() + 1 - x, lead.height());
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(p.font()).elidedText(*c.sub, Qt::ElideRight, box.width()));
    }
}

}  // namespace vt
