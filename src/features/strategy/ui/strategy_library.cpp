/*
 * Lays out the strategy library as two titled groups of tiles and paints each tile. A
 * StrategyLibraryBody turns the shared book into one factory per strategy, and the lazy grids run
 * those factories as tiles are needed. A StrategyTile draws the card and gives its whole area to
 * one StrategyTileFace, which measures and paints the texts and places real child buttons. The
 * busy flag lives in the body: it is applied to a tile when it is made and to living tiles on
 * every change. The face caches its height, so a change that alters its size must clear that cache
 * first.
 */
#include "features/strategy/ui/strategy_library.h"

#include "design/button.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/tile_grid.h"
#include "features/strategy/model/local_strategies.h"
#include "features/strategy/ui/strategy_stat_line.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace vt {

namespace {

// contentHeight(), paintEvent() and placeButtons() each work out their own offsets, so they agree
// only while they share these paddings.
constexpr int kPad = 12;
constexpr int kGap = 4;

// Every tile has the same few buttons: their sizes are measured once per label, look,
// text scale and window width class.
QSize sharedSizeHint(const VtButton* b) {
    // Shared by all tiles for the whole run: entries are added and never dropped, so anything that
    // changes a button's size has to be part of the key.
    static QHash<QString, QSize> kept;
    // A button named strategy-train-42 is cut to strategy-train here, so tiles with different ids
    // share one entry. The object name must therefore be set before the button is first measured.
    const QString key = b->text() + QLatin1Char('|') + b->objectName().section(QLatin1Char('-'), 0, 1) + QLatin1Char('|') +
                        QString::number(vtTextScale(b)) + QLatin1Char('|') + QString::number(VtLayout::of(b).narrow);
    auto it = kept.find(key);
    if (it == kept.end()) it = kept.insert(key, b->sizeHint());
    return *it;
}

VtButton* tileButton(const QString& label, const QString& key, bool tonal, QWidget* parent) {
    auto* b = new VtButton(label, tonal ? VtButtonKind::filled : VtButtonKind::text, parent);
    b->setObjectName(key);
    if (tonal) {
        b->setStyleFn([](const QWidget* w) { return vtTonalButton(w).merge(vtTapTarget(w)); });
    } else {
        b->setStyleFn(vtTapTarget);
    }
    return b;
}

// Reports the grid through the out pointer. With no tiles the empty text takes the grid's place
// and the pointer is set to null, so callers must test it. The tiles come in as factories, not as
// widgets.
QWidget* group(const QString& title, const QString& subtitle, const QString& emptyText, const QString& emptyKey,
               std::vector<std::function<QWidget*()>> tiles, QWidget* parent, VtLazyTileGrid** grid) {
    auto* g = new QWidget(parent);
    auto* col = new QVBoxLayout(g);
    col->setContentsMargins(0, 24, 0, 0);
    col->setSpacing(0);
    col->addWidget(new VtText(title, vtThemeData(g).textTheme.titleMedium, g));
    col->addSpacing(2);
    col->addWidget(new VtText(subtitle, VtTextStyle(12, 400, VtColor::textSubtle), g));
    col->addSpacing(8);
    if (tiles.empty()) {
        auto* empty = new VtText(emptyText, VtTextStyle(14, 400, VtColor::textMuted), g);
        empty->setObjectName(emptyKey);
        col->addWidget(empty);
        *grid = nullptr;
    } else {
        // Taken before the lambda below moves the vector away: the order in which arguments are
        // evaluated is not fixed, so calling size() among them could see an empty vector.
        const int count = static_cast<int>(tiles.size());
        *grid = new VtLazyTileGrid(
            count, [tiles = std::move(tiles)](int i) { return tiles[static_cast<std::size_t>(i)](); }, 260, 460, 5, 12, g);
        col->addWidget(*grid);
    }
    return g;
}

}  // namespace

// The painted inside of a tile: the whole card is one tap target, its buttons take their
// own taps. Everything but the buttons is drawn here, so a long list stays cheap.
class StrategyTileFace final : public VtStatefulButton {
public:
    // A memo of blanks only and a missing sameAsName both become empty text blocks, which
    // measuring and painting then skip together with their gap.
    StrategyTileFace(const TrainStrategy& s, std::optional<int> minN, const std::optional<QString>& sameAsName,
                     QWidget* parent)
        : VtStatefulButton(parent),
          name_(s.name, VtTextStyle(15, 600)),
          badge_(s.isBuiltin() ? QStringLiteral("内置") : QStringLiteral("我的"), VtTextStyle(11, 400, VtColor::textSubtle), 1, false),
          memo_(s.memo.trimmed().isEmpty() ? QString() : s.memo, VtTextStyle(12, 400, VtColor::textMuted)),
          stats_(s, minN, false),
          sameAs_(sameAsName ? QStringLiteral("这条的规则与内置『%1』相同").arg(*sameAsName) : QString(),
                  VtTextStyle(12, 400, VtColor::textSubtle)) {
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(s.name);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        // A new theme can change the measured sizes, so they are dropped before a new layout is
        // requested; otherwise heightForWidth() would answer with the old height.
        vtOnThemeChange(this, [this] {
            forget();
            updateGeometry();
        });
    }

    const StrategyStatLineLayout& stats() const { return stats_; }
    QString sameAsText() const { return sameAs_.text(); }
    // Buttons are laid out in the order they are added. Clearing the kept sizes makes the next
    // height query count the new one.
    void addButton(VtButton* b) {
        buttons_.push_back(b);
        forget();
    }
    // Hidden buttons take no height, so the cache is cleared before the layout is told. The
    // explicit placeButtons() covers the case where the tile's size stays the same and no resize
    // event comes.
    void setButtonsShown(bool shown) {
        if (shown == shown_) return;
        shown_ = shown;
        for (VtButton* b : buttons_) b->setVisible(shown);
        forget();
        updateGeometry();
        placeButtons();
    }

    bool hasHeightForWidth() const override { return true; }
    // Asked again and again while a grid settles: kept for the last width.
    int heightForWidth(int w) const override {
        // A kept width of -1 means nothing is kept, since a real width is not negative.
        if (w == keptWidth_) return keptHeight_;
        const double buttons = buttonsHeight(w - 2 * kPad);
        keptWidth_ = w;
        // The two extra gaps exist only when there are buttons. With content 80 high and button
        // rows of 66 the tile needs 80 + 8 + 66 + 12 = 166; with the buttons hidden it needs 80 +
        // 12 = 92.
        keptHeight_ = static_cast<int>(std::ceil(contentHeight(w) + (buttons > 0 ? 2 * kGap + buttons : 0) + kPad));
        return keptHeight_;
    }
    QSize sizeHint() const override { return QSize(260, heightForWidth(260)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const VtPalette& pal = vtPalette(this);
        // Drawn first, so that the hover and press overlay lies beneath the texts.
        paintOverlay(p, QRectF(rect()), vtOf(this).brMd(), *vtThemeData(this).textButton.overlay);
        const double inner = width() - 2 * kPad;
        const QSizeF badge = badgeSize();
        const QRectF badgeRect(width() - kPad - badge.width(), kPad, badge.width(), badge.height());
        vtPaintDecoration(p, badgeRect, VtDecoration{Qt::transparent, VtSide{1, pal.border}, vtOf(this).brSm()});
        badge_.paint(p, badgeRect.topLeft() + QPointF(6, 1), badge.width() - 12, pal);
        double y = kPad;
        // The name keeps clear of the badge by 8. In a tile 260 wide with a badge of 34, inner is
        // 236 and the name gets 194; the floor of 1 keeps the width positive in a very narrow
        // tile.
        const double nameW = std::max(1.0, inner - badge.width() - 8);
        name_.paint(p, QPointF(kPad, y), nameW, pal);
        // Moves on by the taller of the two, so the next line clears the badge even beside a short
        // name.
        y += std::max(name_.height(nameW), badge.height());
        if (!memo_.isEmpty()) {
            y += kGap;
            memo_.paint(p, QPointF(kPad, y), inner, pal);
            y += memo_.height(inner);
        }
        y += kGap;
        stats_.paint(p, QPointF(kPad, y), inner, this);
        y += stats_.height(inner);
        if (!sameAs_.isEmpty()) {
            y += kGap;
            sameAs_.paint(p, QPointF(kPad, y), inner, pal);
        }
    }
    void resizeEvent(QResizeEvent*) override { placeButtons(); }

private:
    // Adds 6 at each side and 1 above and below the text; paintEvent() draws the text at that same
    // offset of (6, 1).
    QSizeF badgeSize() const { return QSizeF(badge_.naturalWidth() + 12, badge_.height(100) + 2); }

    // Height from the tile's top edge to the end of the last text, with the top padding but
    // without the bottom one, which heightForWidth() adds. The steps mirror paintEvent() and must
    // change with it, or the texts and the buttons would overlap.
    double contentHeight(int w) const {
        const double inner = w - 2 * kPad;
        const QSizeF badge = badgeSize();
        const double nameW = std::max(1.0, inner - badge.width() - 8);
        double y = kPad + std::max(name_.height(nameW), badge.height());
        if (!memo_.isEmpty()) y += kGap + memo_.height(inner);
        y += kGap + stats_.height(inner);
        if (!sameAs_.isEmpty()) y += kGap + sameAs_.height(inner);
        return y;
    }

    void forget() {
        keptWidth_ = -1;
        buttonSizes_.clear();
    }

    // The buttons wrap in rows 8 apart, 2 between rows; returns the rows' height.
    double buttonsHeight(double inner, std::vector<QRect>* out = nullptr) const {
        if (!shown_ || buttons_.empty()) return 0;
        // The counts differ after forget() or when a button was added, and only then are the sizes
        // fetched again. The members are mutable because this runs inside the const height query.
        if (buttonSizes_.size() != buttons_.size()) {
            buttonSizes_.clear();
            for (VtButton* b : buttons_) buttonSizes_.push_back(sharedSizeHint(b));
        }
        double x = 0, y = 0, rowH = 0;
        for (const QSize& s : buttonSizes_) {
            // A button wider than the row is cut to the row's width instead of running out of the
            // tile.
            const double w = std::min<double>(s.width(), inner);
            // The test for x > 0 keeps the first button of a row from wrapping and leaving an
            // empty row. With inner 236 and buttons 100, 80 and 90 wide, all 32 high, the third
            // would end at 196 + 90 = 286, so it starts a new row at y = 34 and the total is 66.
            if (x > 0 && x + w > inner) {
                x = 0;
                y += rowH + 2;
                rowH = 0;
            }
            if (out) out->push_back(QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), s.height()));
            x += w + 8;
            rowH = std::max<double>(rowH, s.height());
        }
        return y + rowH;
    }

    void placeButtons() {
        std::vector<QRect> rects;
        const double h = buttonsHeight(width() - 2 * kPad, &rects);
        // Rows are anchored to the bottom edge, so a tile made taller than it needs has its spare
        // space between texts and buttons. With height 200 and rows of 66 they start at 200 - 12 -
        // 66 = 122.
        const int top = static_cast<int>(height() - kPad - h);
        // The rectangles come in the order of buttons_, so the indexes match; hidden buttons give
        // no rectangles and nothing is moved.
        for (std::size_t i = 0; i < rects.size(); ++i) buttons_[i]->setGeometry(rects[i].translated(kPad, top));
    }

    VtTextBlock name_;
    VtTextBlock badge_;
    VtTextBlock memo_;
    StrategyStatLineLayout stats_;
    VtTextBlock sameAs_;
    std::vector<VtButton*> buttons_;
    bool shown_ = true;
    mutable std::vector<QSize> buttonSizes_;
    mutable int keptWidth_ = -1;
    mutable int keptHeight_ = 0;
};

// Each callback that is set becomes a button, and an unset one leaves its button out. The handlers
// capture their own copy of the strategy, so they do not depend on the caller's object.
StrategyTile::StrategyTile(const TrainStrategy& s, std::optional<int> minN, std::optional<QString> sameAsName,
                           const StrategyTileActions& actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("strategy-") + s.id);
    face_ = new StrategyTileFace(s, minN, sameAsName, this);
    face_->setObjectName(QStringLiteral("strategy-open-") + s.id);
    if (actions.onOpen) connect(face_, &QAbstractButton::clicked, face_, [onOpen = actions.onOpen, s] { onOpen(s); });
    auto add = [&](const QString& label, const QString& key, bool tonal, std::function<void()> fn) {
        auto* b = tileButton(label, key + s.id, tonal, face_);
        connect(b, &QAbstractButton::clicked, b, std::move(fn));
        face_->addButton(b);
    };
    // Neither onOpen nor onDetails counts here: opening belongs to the face itself, and the
    // details button only joins a row that another action has started.
    const bool any = actions.onTrain || actions.onCopy || actions.onEdit || actions.onArchive;
    if (any) {
        if (actions.onTrain) add(QStringLiteral("按这个战法练"), QStringLiteral("strategy-train-"), true, [f = actions.onTrain, s] { f(s); });
        // The details button needs a record that counts as reliable for this minN, besides the
        // callback.
        if (s.standing(minN).reliable && actions.onDetails)
            add(QStringLiteral("细项"), QStringLiteral("strategy-details-"), false, [f = actions.onDetails, s, minN] { f(s, minN); });
        if (actions.onCopy) add(QStringLiteral("以它为模板新建"), QStringLiteral("strategy-copy-"), false, [f = actions.onCopy, s] { f(s); });
        if (actions.onEdit) add(QStringLiteral("改"), QStringLiteral("strategy-edit-"), false, [f = actions.onEdit, s] { f(s); });
        if (actions.onArchive) add(QStringLiteral("归档"), QStringLiteral("strategy-archive-"), false, [f = actions.onArchive, s] { f(s); });
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void StrategyTile::setActionsShown(bool shown) { face_->setButtonsShown(shown); }

const StrategyStatPlan& StrategyTile::statPlan() const { return face_->stats().plan(); }

QString StrategyTile::sameAsText() const { return face_->sameAsText(); }

// The face fills the tile exactly, as resizeEvent() sets it, so its height for a width is the
// tile's too.
int StrategyTile::heightForWidth(int width) const { return face_->heightForWidth(width); }

QSize StrategyTile::sizeHint() const { return face_->sizeHint(); }

void StrategyTile::resizeEvent(QResizeEvent*) { face_->setGeometry(rect()); }

// Only the card's surface and border; the face is a child widget and paints over them.
void StrategyTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brMd()});
}

StrategyLibraryBody::StrategyLibraryBody(std::shared_ptr<const StrategyBook> book, const StrategyTileActions& actions,
                                         bool busy, QWidget* parent)
    : QWidget(parent), busy_(busy) {
    setObjectName(QStringLiteral("strategy-body"));
    // Each group gets its own set of actions. Copying is left unset for the player's own
    // strategies, editing and archiving for the built-in ones, and that alone removes the buttons.
    StrategyTileActions builtinActions;
    builtinActions.onTrain = actions.onTrain;
    builtinActions.onCopy = actions.onCopy;
    builtinActions.onOpen = actions.onOpen;
    builtinActions.onDetails = actions.onDetails;
    StrategyTileActions mineActions;
    mineActions.onTrain = actions.onTrain;
    mineActions.onEdit = actions.onEdit;
    mineActions.onArchive = actions.onArchive;
    mineActions.onOpen = actions.onOpen;
    mineActions.onDetails = actions.onDetails;
    // Tiles are made when their row comes into view; each then reads the body's busy flag.
    std::vector<std::function<QWidget*()>> builtinTiles;
    std::vector<std::function<QWidget*()>> mineTiles;
    // One list of built-ins shared by the factories of the player's tiles. It is filled by the
    // first of them to run, so a book whose own tiles are never made does not pay for it.
    auto builtins = std::make_shared<std::optional<std::vector<TrainStrategy>>>();
    // The factories keep an index and the shared book instead of a reference, so the strategies
    // stay alive however late a tile is made.
    for (std::size_t i = 0; i < book->items.size(); ++i) {
        if (book->items[i].isBuiltin()) {
            builtinTiles.push_back([this, book, i, builtinActions] {
                return made(new StrategyTile(book->items[i], book->strategyMinN, std::nullopt, builtinActions));
            });
        } else {
            mineTiles.push_back([this, book, i, mineActions, builtins] {
                const TrainStrategy& s = book->items[i];
                if (!*builtins) *builtins = book->builtin();
                // A match already named in the strategy wins; the rules are compared with the
                // built-ins only when there is none.
                const auto same = s.sameAs ? std::optional<QString>(s.sameAs->name) : sameAsBuiltin(s, **builtins);
                return made(new StrategyTile(s, book->strategyMinN, same, mineActions));
            });
        }
    }
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(0);
    auto* intro = new VtText(QStringLiteral("战法就是一套写清楚的买卖规则。先看懂它，再照着练，最后写一套你自己的。"),
                             VtTextStyle(12, 400, VtColor::textMuted), this);
    intro->setObjectName(QStringLiteral("strategy-intro"));
    col->addWidget(intro);
    col->addWidget(group(QStringLiteral("内置名家战法"),
                         QStringLiteral("公开的、用了几十年的规则。点开看它怎么买、怎么卖、历史上赚不赚钱。"),
                         QStringLiteral("服务端没有给内置战法。"), QStringLiteral("strategy-empty-builtin"),
                         std::move(builtinTiles), this, &grids_[0]));
    col->addWidget(group(QStringLiteral("我的战法"), QStringLiteral("你自己写的规则。照它练的局会单独记成绩。"),
                         QStringLiteral("还没有自己的战法 —— 从上面挑一个「以它为模板新建」，或者点右上角那颗「写一个战法」。"),
                         QStringLiteral("strategy-empty-mine"), std::move(mineTiles), this, &grids_[1]));
    col->addSpacing(32);
    col->addStretch(1);
}

// Gives a tile made in the middle of an action the current busy state, since setBusy() reaches
// only the tiles that exist when it runs.
StrategyTile* StrategyLibraryBody::made(StrategyTile* tile) {
    tile->setActionsShown(!busy_);
    return tile;
}

// The flag is stored as well as applied, because tiles made later read it in made().
void StrategyLibraryBody::setBusy(bool busy) {
    busy_ = busy;
    for (StrategyTile* t : findChildren<StrategyTile*>()) t->setActionsShown(!busy);
}

// The entry of a group without tiles is null and is skipped.
void StrategyLibraryBody::makeAllTiles() {
    for (VtLazyTileGrid* g : grids_)
        if (g) g->makeAll();
}

}  // namespace vt
