#include "features/strategy/ui/strategy_library.h"

#include "design/button.h"
#include "design/flow_layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/tile_grid.h"
#include "features/strategy/model/local_strategies.h"
#include "features/strategy/ui/strategy_stat_line.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* passive(VtText* t, const QString& key = {}) {
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// The small bordered "内置" / "我的" badge.
class Badge final : public QWidget {
public:
    Badge(const QString& text, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(6, 1, 6, 1);
        auto* t = new VtText(text, VtTextStyle(11, 400, VtColor::textSubtle), this);
        t->setWordWrap(false);
        l->addWidget(t);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        vtPaintDecoration(p, QRectF(rect()),
                          VtDecoration{Qt::transparent, VtSide{1, vtPalette(this).border}, vtOf(this).brSm()});
    }
};

// The whole card is one tap target; its buttons take their own taps.
class TapArea final : public VtStatefulButton {
public:
    explicit TapArea(QWidget* parent) : VtStatefulButton(parent) {
        setFocusPolicy(Qt::TabFocus);
        // A button is fixed to its hint by default; the card's text wraps to its width.
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOverlay(p, QRectF(rect()), vtOf(this).brMd(), *vtThemeData(this).textButton.overlay);
    }
};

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

QWidget* group(const QString& title, const QString& subtitle, const QString& emptyText, const QString& emptyKey,
               const std::vector<StrategyTile*>& tiles, QWidget* parent) {
    auto* g = new QWidget(parent);
    auto* col = new QVBoxLayout(g);
    col->setContentsMargins(0, 24, 0, 0);
    col->setSpacing(0);
    auto* head = new VtText(title, vtThemeData(g).textTheme.titleMedium, g);
    col->addWidget(head);
    col->addSpacing(2);
    col->addWidget(new VtText(subtitle, VtTextStyle(12, 400, VtColor::textSubtle), g));
    col->addSpacing(8);
    if (tiles.empty()) {
        auto* empty = new VtText(emptyText, VtTextStyle(14, 400, VtColor::textMuted), g);
        empty->setObjectName(emptyKey);
        col->addWidget(empty);
    } else {
        auto* grid = new VtTileGrid(260, 460, 5, 12, g);
        for (StrategyTile* t : tiles) grid->addTile(t);
        col->addWidget(grid);
    }
    return g;
}

}  // namespace

StrategyTile::StrategyTile(const TrainStrategy& s, std::optional<int> minN, std::optional<QString> sameAsName,
                           const StrategyTileActions& actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("strategy-") + s.id);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* tap = new TapArea(this);
    tap->setObjectName(QStringLiteral("strategy-open-") + s.id);
    tap->setAccessibleName(s.name);
    outer->addWidget(tap);
    if (actions.onOpen) connect(tap, &QAbstractButton::clicked, tap, [onOpen = actions.onOpen, s] { onOpen(s); });

    auto* col = new QVBoxLayout(tap);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(passive(new VtText(s.name, VtTextStyle(15, 600), tap)), 1);
    top->addWidget(new Badge(s.isBuiltin() ? QStringLiteral("内置") : QStringLiteral("我的"), tap), 0, Qt::AlignTop);
    col->addLayout(top);
    if (!s.memo.trimmed().isEmpty()) col->addWidget(passive(new VtText(s.memo, VtTextStyle(12, 400, VtColor::textMuted), tap)));
    auto* stats = new StrategyStatLine(s, minN, false, tap);
    stats->setObjectName(QStringLiteral("strategy-stats-") + s.id);
    stats->setAttribute(Qt::WA_TransparentForMouseEvents);
    col->addWidget(stats);
    if (sameAsName) {
        col->addWidget(passive(new VtText(QStringLiteral("这条的规则与内置『%1』相同").arg(*sameAsName),
                                          VtTextStyle(12, 400, VtColor::textSubtle), tap),
                               QStringLiteral("strategy-same-as-") + s.id));
    }
    col->addStretch(1);

    const bool any = actions.onTrain || actions.onCopy || actions.onEdit || actions.onArchive;
    if (any) {
        buttons_ = new QWidget(tap);
        auto* flow = new VtFlowLayout(buttons_, 8, 2);
        auto add = [&](const QString& label, const QString& key, bool tonal,
                       const std::function<void(const TrainStrategy&)>& fn) {
            auto* b = tileButton(label, key + s.id, tonal, buttons_);
            connect(b, &QAbstractButton::clicked, b, [fn, s] { fn(s); });
            flow->addWidget(b);
        };
        if (actions.onTrain) add(QStringLiteral("按这个战法练"), QStringLiteral("strategy-train-"), true, actions.onTrain);
        if (s.standing(minN).reliable && actions.onDetails) {
            auto* b = tileButton(QStringLiteral("细项"), QStringLiteral("strategy-details-") + s.id, false, buttons_);
            connect(b, &QAbstractButton::clicked, b, [fn = actions.onDetails, s, minN] { fn(s, minN); });
            flow->addWidget(b);
        }
        if (actions.onCopy) add(QStringLiteral("以它为模板新建"), QStringLiteral("strategy-copy-"), false, actions.onCopy);
        if (actions.onEdit) add(QStringLiteral("改"), QStringLiteral("strategy-edit-"), false, actions.onEdit);
        if (actions.onArchive) add(QStringLiteral("归档"), QStringLiteral("strategy-archive-"), false, actions.onArchive);
        col->addSpacing(4);
        col->addWidget(buttons_);
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void StrategyTile::setActionsShown(bool shown) {
    if (buttons_) buttons_->setVisible(shown);
}

int StrategyTile::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

QSize StrategyTile::sizeHint() const { return layout()->totalSizeHint(); }

void StrategyTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brMd()});
}

StrategyLibraryBody::StrategyLibraryBody(const StrategyBook& book, const StrategyTileActions& actions, bool busy,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("strategy-body"));
    const std::vector<TrainStrategy> builtins = book.builtin();
    std::vector<StrategyTile*> builtinTiles;
    std::vector<StrategyTile*> mineTiles;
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
    for (const TrainStrategy& s : book.items) {
        if (s.isBuiltin()) {
            builtinTiles.push_back(new StrategyTile(s, book.strategyMinN, std::nullopt, builtinActions));
        } else {
            const auto same = s.sameAs ? std::optional<QString>(s.sameAs->name) : sameAsBuiltin(s, builtins);
            mineTiles.push_back(new StrategyTile(s, book.strategyMinN, same, mineActions));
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
                         QStringLiteral("服务端没有给内置战法。"), QStringLiteral("strategy-empty-builtin"), builtinTiles, this));
    col->addWidget(group(QStringLiteral("我的战法"), QStringLiteral("你自己写的规则。照它练的局会单独记成绩。"),
                         QStringLiteral("还没有自己的战法 —— 从上面挑一个「以它为模板新建」，或者点右上角那颗「写一个战法」。"),
                         QStringLiteral("strategy-empty-mine"), mineTiles, this));
    col->addSpacing(32);
    col->addStretch(1);
    tiles_ = builtinTiles;
    tiles_.insert(tiles_.end(), mineTiles.begin(), mineTiles.end());
    setBusy(busy);
}

void StrategyLibraryBody::setBusy(bool busy) {
    for (StrategyTile* t : tiles_) t->setActionsShown(!busy);
}

}  // namespace vt
