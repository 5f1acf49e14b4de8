/*
 * Lays out the training modes as cards in one or more columns, and draws a placeholder for them
 * while they load. In both widgets one place() routine serves measuring and arranging:
 * heightForWidth() calls it with apply off, resizeEvent() with apply on, so the height promised to
 * the parent and the geometry given to the children come from the same arithmetic. The grid's
 * column count comes from measuring the blurbs. With one column the cards are as tall as their
 * content needs; with more they switch to a compact form of one shared height.
 */
#include "features/lobby/ui/mode_grid.h"

#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/measure.h"
#include "design/skeleton.h"
#include "design/text.h"
#include "design/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

constexpr double kGap = 12;
constexpr double kInset = 16;

VtTextStyle small(VtColor role = VtColor::textSubtle) { return VtTextStyle(12, 400, role); }

// Lines the text needs at this width in this font.
int linesNeeded(const QString& text, const QFont& font, double width) {
    // An empty text takes no line and so fits at any width.
    if (text.isEmpty()) return 0;
    QTextLayout tl(text, font);
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    tl.setTextOption(opt);
    tl.beginLayout();
    int lines = 0;
    for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
        // The width must be set before the next createLine(), since it decides where this line
        // ends. Counting stops at 3, because the caller asks only whether two lines are enough.
        line.setLineWidth(width);
        if (++lines > 2) break;
    }
    tl.endLayout();
    return lines;
}

VtText* textOf(const QString& text, const VtTextStyle& style, int maxLines, const QString& key, QWidget* parent) {
    auto* t = new VtText(text, style, parent);
    t->setMaxLines(maxLines);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

}  // namespace

// Shared height of the tiles when there are several columns: one title line, one pool line, three
// coverage lines, two blurb lines and one rules line, plus 42 px. The 42 equals the card's fixed
// space in that form: 26 of margins and gaps of 8, 2, 4 and 2. Changing those in ModeCard calls
// for the same change here.
double modeTileHeight(const QWidget* context) {
    return vtLinesHeight(context, VtTextStyle(14, 600), 1) + vtLinesHeight(context, small(), 1) +
           vtLinesHeight(context, small(), 3) + vtLinesHeight(context, small(), 2) + vtLinesHeight(context, small(), 1) +
           42;
}

// Begins with the fewest columns whose tiles are at most 260 px wide, then drops columns until a
// tile has at least 252 px and every blurb fits in two lines. At width 1000, 1012 / 272 rounds up
// to 4; four tiles would be (1000 - 36) / 4 = 241 px, too narrow, so three are tried at 325.3 px.
// One column needs no test, as a card in the list may show four blurb lines.
int modeColumns(const QWidget* context, const QStringList& blurbs, double width) {
    int c = static_cast<int>(std::ceil((width + kGap) / 272));
    const QFont font = small().font(vtTextScale(context));
    while (c > 1) {
        const double tile = (width - kGap * (c - 1)) / c;
        if (tile < 252) {
            --c;
            continue;
        }
        // The tile less the card's two 13 px margins is the width the blurb gets.
        const bool fits = std::all_of(blurbs.begin(), blurbs.end(),
                                      [&](const QString& b) { return linesNeeded(b, font, tile - 26) <= 2; });
        if (fits) return c;
        --c;
    }
    return 1;
}

// The card is open only if the mode is ready and a callback was given. enabled_ is settled in the
// initialiser, before onTap is moved into the action.
ModeCard::ModeCard(const TrainMode& mode, std::function<void()> onTap, const ModePool* pool, std::optional<int> played,
                   bool listLayout, QWidget* parent)
    : LobbyCard(parent), mode_(mode), enabled_(mode.ready && onTap) {
    setObjectName(QStringLiteral("mode-card-") + mode.mode);
    setFill(VtColor::surfaceHigh);
    if (enabled_) setAction(std::move(onTap));
    setAccessibleName(modeCardLabel(mode, enabled_));

    // The contents go in this inner widget so that dimming a closed card leaves the card's own
    // fill and outline at full strength.
    content_ = new QWidget(this);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    column()->addWidget(content_);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    auto* dot = new LobbyDot(7, content_);
    dot->setObjectName(QStringLiteral("mode-dot-") + mode.mode);
    auto* label = textOf(mode.label, VtTextStyle(14, 600), 1, QStringLiteral("mode-label-") + mode.mode, content_);
    label->setWordWrap(false);
    title->addWidget(dot, 0, Qt::AlignVCenter);
    title->addWidget(label, 1);
    col->addLayout(title);
    // The accent is made readable on the card's fill; a closed card's dot takes the border colour.
    const auto accent = modeAccent(mode.mode);
    // The colour is worked out inside the hook because it depends on the palette's surfaceHigh. A
    // mode without an accent falls back to textMuted.
    vtOnThemeChange(dot, [this, dot, accent] {
        const VtPalette& p = vtPalette(this);
        if (!enabled_) {
            dot->setColor(std::nullopt, VtColor::border);
            return;
        }
        const QColor base = accent ? QColor(QRgb(*accent)) : p.textMuted;
        dot->setColor(vtReadableColor(base, p.surfaceHigh), VtColor::border);
    });

    col->addSpacing(8);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(0);
    // Zero games or a closed mode show no count, and the pool line then has the whole row.
    if (enabled_ && played && *played > 0) {
        auto* n = textOf(QStringLiteral("打过 %1 局 · ").arg(*played), VtTextStyle(12, 600, VtColor::accent).withTabular(), 1,
                         QStringLiteral("mode-played-") + mode.mode, content_);
        n->setWordWrap(false);
        facts->addWidget(n, 0, Qt::AlignTop);
    }
    facts->addWidget(textOf(modePoolLine(mode, pool), small().withTabular(), 2, QStringLiteral("mode-pool-") + mode.mode, content_), 1,
                     Qt::AlignTop);
    col->addLayout(facts);

    if (const auto coverage = modeCoverageLine(mode, pool)) {
        col->addSpacing(2);
        col->addWidget(textOf(*coverage, small().withTabular(), 3, QStringLiteral("mode-pool-cov-") + mode.mode, content_));
    }
    col->addSpacing(4);
    // The column is built in its list form: 4 blurb lines, a 4 px gap before the rules and the
    // weight on the last stretch. setListLayout finds both stretches and that gap by position, so
    // new items must not come between them and the blurb, the rules or the end.
    blurb_ = textOf(modeCardBlurb(mode), small(VtColor::textMuted), 4, QStringLiteral("mode-blurb-") + mode.mode, content_);
    col->addWidget(blurb_);

    const QStringList rules = modeRules(mode);
    // In the grid the rules sit at the bottom of the row; in a list the card is as short as it can be.
    col->addStretch(0);
    if (!rules.isEmpty()) {
        col->addSpacing(4);
        rules_ = new QWidget(content_);
        auto* wrap = new VtFlowLayout(rules_, 8, 2);
        for (const QString& rule : rules) {
            auto* r = textOf(rule, small(), 1, QStringLiteral("mode-rule-%1-%2").arg(mode.mode, rule), rules_);
            r->setWordWrap(false);
            wrap->addWidget(r);
        }
        col->addWidget(rules_);
    }
    col->addStretch(1);
    if (!enabled_) {
        dim_ = new QGraphicsOpacityEffect(content_);
        dim_->setOpacity(0.45);
        content_->setGraphicsEffect(dim_);
    }
    setListLayout(listLayout);
}

// Moves the spare height. In a list it goes below the rules; in the grid it goes between blurb and
// rules, which pushes the rules to the bottom edge of the tile.
void ModeCard::setListLayout(bool list) {
    if (list == listLayout_ && blurb_->maxLines() != 0) return;
    listLayout_ = list;
    blurb_->setMaxLines(list ? 4 : 2);
    auto* col = static_cast<QVBoxLayout*>(content_->layout());
    // The item right after the blurb is the first stretch; the last item of the column is the
    // second.
    const int before = col->indexOf(blurb_) + 1;
    col->setStretch(before, list ? 0 : 1);
    col->setStretch(col->count() - 1, list ? 1 : 0);
    if (rules_) {
        // The gap before the rules: 4 px in a list, 2 px in the grid.
        const int at = col->indexOf(rules_) - 1;
        if (auto* spacer = at >= 0 ? col->itemAt(at)->spacerItem() : nullptr) {
            spacer->changeSize(0, list ? 4 : 2, QSizePolicy::Minimum, QSizePolicy::Fixed);
            // changeSize() does not tell the layout, which would otherwise go on using its cached
            // sizes.
            col->invalidate();
        }
    }
    updateGeometry();
}

ModeGrid::ModeGrid(const std::vector<TrainMode>& modes, const ModeGames& games, const ModePools& pools,
                   std::function<void(const QString&)> start, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("lobby-mode-grid"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    for (const TrainMode& m : modesInCardOrder(modes)) {
        std::function<void()> tap;
        // start and the id are copied into the tap, so the card does not depend on the list it was
        // built from. A mode that is not ready gets an empty function, which leaves its card
        // inert.
        if (m.ready && start) tap = [start, id = m.mode] { start(id); };
        auto* card = new ModeCard(m, std::move(tap), pools.find(m.mode), modeGamesFor(games, m.mode), true, this);
        cards_.push_back(card);
        blurbs_ << modeCardBlurb(m);
    }
}

// 600 is just a width to measure at; a parent that honours height-for-width asks again with the
// real one.
QSize ModeGrid::sizeHint() const { return QSize(600, heightForWidth(600)); }

int ModeGrid::heightForWidth(int width) const { return place(width, false); }

void ModeGrid::resizeEvent(QResizeEvent*) { place(width(), true); }

bool ModeGrid::event(QEvent* e) {
    // The column rule measures text, so a new font scale lays the grid out again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) updateGeometry();
    return QWidget::event(e);
}

// columns_ is updated while measuring too, so it tells the count for the width asked about last.
// Without cards the height is 0 and columns_ keeps its value.
int ModeGrid::place(int width, bool apply) const {
    if (cards_.empty()) return 0;
    const int cols = modeColumns(this, blurbs_, width);
    columns_ = cols;
    if (cols <= 1) {
        int y = 0;
        for (ModeCard* card : cards_) {
            if (apply) card->setListLayout(true);
            const int h = card->heightForWidth(width);
            if (apply) card->setGeometry(0, y, width, h);
            y += h + static_cast<int>(kGap);
        }
        // The loop adds a gap after each card, so the last one is taken off.
        return y - static_cast<int>(kGap);
    }
    const int rowH = static_cast<int>(std::ceil(modeTileHeight(this)));
    const double tile = (width - kGap * (cols - 1)) / cols;
    // Rounds up: 7 cards in 3 columns make (7 + 2) / 3 = 3 rows.
    const int rows = static_cast<int>((cards_.size() + cols - 1) / cols);
    if (apply) {
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            const int r = static_cast<int>(i) / cols, c = static_cast<int>(i) % cols;
            // Both edges are rounded rather than the width, so rounding errors do not add up along
            // the row. At width 1000 with 3 columns a tile is 325.33 px, and the cards run from 0
            // to 325, 337 to 663 and 675 to 1000.
            const int x = static_cast<int>(std::round(c * (tile + kGap)));
            const int x2 = static_cast<int>(std::round(c * (tile + kGap) + tile));
            cards_[i]->setListLayout(false);
            cards_[i]->setGeometry(x, r * (rowH + static_cast<int>(kGap)), x2 - x, rowH);
        }
    }
    return rows * rowH + (rows - 1) * static_cast<int>(kGap);
}

LobbySkeleton::LobbySkeleton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lobby-skeleton"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    auto* scope = new VtSkeletonScope(nullptr, this);
    scope->setAttribute(Qt::WA_TransparentForMouseEvents);
    tilesGroup_ = new QWidget(scope);
    tilesGroup_->setObjectName(QStringLiteral("sk-lobby-tiles"));
    // place() counts rows and loops with the same 9, so a new number has to go in there as well.
    for (int i = 0; i < 9; ++i) tiles_.push_back(new VtSkeletonBlock(92, 2, tilesGroup_));
    head_ = new VtSkeletonBar(1.0, 12, scope);
    head_->setObjectName(QStringLiteral("sk-lobby-phead"));
    chips_ = new QWidget(scope);
    chips_->setObjectName(QStringLiteral("sk-lobby-chips"));
    auto* wrap = new VtFlowLayout(chips_, 8, 8);
    for (int w : {136, 122, 161}) {
        auto* chip = new VtSkeletonBlock(49, 2);
        chip->setFixedWidth(w);
        wrap->addWidget(chip);
    }
    scope->show();
}

QSize LobbySkeleton::sizeHint() const { return QSize(600, heightForWidth(600)); }

int LobbySkeleton::heightForWidth(int width) const { return place(width, false); }

void LobbySkeleton::resizeEvent(QResizeEvent*) {
    // The scope is in no layout, so it is sized by hand to cover the widget.
    if (auto* scope = findChild<VtSkeletonScope*>(QString(), Qt::FindDirectChildrenOnly)) scope->setGeometry(rect());
    place(width(), true);
}

// The layout's width picks the form, while the width argument only sizes the blocks. Nine tiles
// take 2 rows at 5 columns, 3 rows at 4 and 9 rows at 1; the last is 9 * 92 + 8 * 12 = 924 px
// high.
int LobbySkeleton::place(int width, bool apply) const {
    const bool wide = VtLayout::of(this).width >= kVtWideBreakpoint;
    const int cols = !wide ? 1 : (vtTextScale(this) <= 1.01 ? 5 : 4);
    const int tileH = wide ? static_cast<int>(std::ceil(modeTileHeight(this))) : 92;
    const double inner = width - 2 * kInset;
    const double tileW = wide ? (inner - kGap * (cols - 1)) / cols : inner;
    const int rows = (9 + cols - 1) / cols;
    const int tilesH = rows * tileH + (rows - 1) * static_cast<int>(kGap);
    if (apply) {
        tilesGroup_->setGeometry(static_cast<int>(kInset), 0, static_cast<int>(inner), tilesH);
        for (int i = 0; i < 9; ++i) {
            const int r = i / cols, c = i % cols;
            const int x = static_cast<int>(std::round(c * (tileW + kGap)));
            // The fixed height moves first, since setGeometry() would be clamped to an older one.
            tiles_[static_cast<std::size_t>(i)]->setFixedHeight(tileH);
            tiles_[static_cast<std::size_t>(i)]->setGeometry(x, r * (tileH + static_cast<int>(kGap)),
                                                             static_cast<int>(std::round(tileW)), tileH);
        }
    }
    // The pattern header and its cards below the grid: 16 px apart, a 16 px gap, a
    // 26 px row with an 86 px bar, 8 px, then the wrap of three blocks.
    int y = tilesH + 16 + 16;
    // (26 - 12) / 2 = 7 centres the 12 px bar in its 26 px row.
    if (apply) head_->setGeometry(static_cast<int>(kInset), y + 7, 86, 12);
    y += 26 + 8;
    // The height depends on how the chips wrap: widths of 136, 122 and 161 with two 8 px gaps need
    // 435 px to stay on one line.
    const int chipsH = chips_->layout()->heightForWidth(static_cast<int>(inner));
    if (apply) chips_->setGeometry(static_cast<int>(kInset), y, static_cast<int>(inner), chipsH);
    return y + chipsH;
}

}  // namespace vt
