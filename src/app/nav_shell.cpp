/*
 * Frames the router's pages with navigation: a rail at the left of a wide window, a bar below the
 * top pages of a narrow one, or neither. A click goes to the router and changes nothing here
 * directly; the router's change signal then drives the shell, which swaps the page, marks the
 * destination and lays everything out again. A resize repeats just the layout. The tab table at
 * the top feeds the path lookups as well as both sets of destinations.
 */
#include "app/nav_shell.h"

#include "app/router/router.h"
#include "design/button.h"
#include "design/cross_fade.h"
#include "design/modal.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/scroll_fade.h"
#include "design/theme.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr int kRailWidth = 64;
// Has to equal the rail's width: the accent bar finds the rail's left edge from this slot, and in
// a wider rail it would sit away from the edge.
constexpr int kRailSlot = 64;
constexpr int kRailItemHeight = 64;
constexpr int kBarHeight = 64;

// Gives the page area a pane role with a fixed name. Null for other classes lets Qt ask the next
// factory.
QAccessibleInterface* semanticsFactory(const QString& cls, QObject* o) {
    if (cls == QLatin1String("vt::VtNavSemantics") && o && o->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(o), QAccessible::Pane, QStringLiteral("页面"));
    return nullptr;
}

}  // namespace

// The order of the entries is the order on screen and has to follow the values of VtTab, since
// vtTabInfo uses them as indexes. The keys must differ, because select() recognises a destination
// by its key.
const std::array<VtTabInfo, 7>& vtTabs() {
    // The regular icon set has no outlined house, cap, chart, book, clock or arrow;
    // those tabs show one glyph and tell selection by colour and indicator.
    static const std::array<VtTabInfo, 7> tabs{{
        {VtTab::home, "home", QStringLiteral("/"), QStringLiteral("首页"), icons::home, icons::home},
        {VtTab::learn, "learn", QStringLiteral("/learn"), QStringLiteral("学习"), icons::school, icons::school},
        {VtTab::practice, "practice", QStringLiteral("/practice"), QStringLiteral("练习"), icons::candlestickChart,
         icons::candlestickChart},
        {VtTab::strategy, "strategy", QStringLiteral("/strategy"), QStringLiteral("战法"), icons::menuBook,
         icons::menuBook},
        {VtTab::history, "history", QStringLiteral("/history"), QStringLiteral("记录"), icons::history, icons::history},
        {VtTab::profile, "profile", QStringLiteral("/profile"), QStringLiteral("画像"), icons::personOutline,
         icons::person},
        {VtTab::download, "download", QStringLiteral("/download"), QStringLiteral("下载"), icons::download,
         icons::download},
    }};
    return tabs;
}

// No search and no range check: the value of `tab` is the position in the table.
const VtTabInfo& vtTabInfo(VtTab tab) { return vtTabs()[static_cast<size_t>(tab)]; }

// Compares whole paths, so "/learn" is a top page and "/learn/" is not.
bool vtTabIsTop(const QString& path) {
    for (const auto& t : vtTabs())
        if (t.path == path) return true;
    return false;
}

// An unknown path also gives home, so a caller that must tell the two apart asks vtTabIsTop first,
// as vtTabParentOf does.
VtTab vtTabForPath(const QString& path) {
    for (const auto& t : vtTabs())
        if (t.path == path) return t.tab;
    return VtTab::home;
}

// Names the tab a page belongs to, also for pages that are not below the tab's own path: "/review"
// gives history. A path that fits no rule gives nothing.
std::optional<VtTab> vtTabParentOf(const QString& path) {
    if (path == QStringLiteral("/training") || path == QStringLiteral("/backtest")) return VtTab::practice;
    if (path == QStringLiteral("/review")) return VtTab::history;
    if (path == QStringLiteral("/stats")) return VtTab::profile;
    // The trailing slash keeps "/strategy" itself out; it is matched as a top page further down.
    if (path.startsWith(QStringLiteral("/strategy/"))) return VtTab::strategy;
    if (path.startsWith(QStringLiteral("/learn/"))) return VtTab::learn;
    if (vtTabIsTop(path)) return vtTabForPath(path);
    return std::nullopt;
}

VtNavSemantics::VtNavSemantics(QWidget* child, QWidget* parent) : QWidget(parent) {
    static const bool registered = (QAccessible::installFactory(semanticsFactory), true);
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("vt-nav-content"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
}

VtNavigatorView::VtNavigatorView(VtRouter* router, QWidget* parent) : QStackedWidget(parent), router_(router) {
    setObjectName(QStringLiteral("vt-navigator"));
    connect(router_, &VtRouter::aboutToChange, this, [this] {
        // The picture has to be taken before the router changes, while the old page is still on
        // show. sync() then fades from it.
        if (isVisible() && vtAnimationsEnabled()) before_ = grab();
    });
    sync();
}

// Adds the router's new pages to the stack and shows its current one. The shell calls this on each
// change, as the view itself listens only for the moment before.
void VtNavigatorView::sync() {
    QWidget* shown = currentWidget();
    for (QWidget* page : router_->pages())
        if (indexOf(page) < 0) addWidget(page);
    // With no current page the stack keeps what it shows.
    if (QWidget* top = router_->currentPage()) setCurrentWidget(top);
    // The pointers tell whether the visible page really changed; a change that leaves the same
    // page on top does not fade.
    if (currentWidget() != shown) vtCrossFade(this, before_, 150);
    // Dropped even when no fade ran, so an old picture cannot turn up in a later change.
    before_ = QPixmap();
}

// One destination of the rail or the bar.
class VtNavDestination final : public VtStatefulButton {
public:
    VtNavDestination(const VtTabInfo& tab, bool rail, QWidget* parent) : VtStatefulButton(parent), tab_(tab), rail_(rail) {
        setObjectName(QStringLiteral("vt-nav-") + QLatin1String(tab.key));
        setText(tab.label);
        setAccessibleName(tab.label);
        setCheckable(true);
        // The shell sets the marks through select(), which also needs a state with none checked.
        setAutoExclusive(false);
    }

    QSize sizeHint() const override { return rail_ ? QSize(kRailSlot, kRailItemHeight) : QSize(56, kBarHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtThemeData& t = vtThemeData(this);
        const VtNavTheme& nav = rail_ ? t.navigationRail : t.navigationBar;
        const bool on = isChecked();
        const double iconPx = rail_ ? 20 : nav.iconSize;
        const double indW = 56;
        const double indH = rail_ ? 32 : 30;
        // The indicator is centred across the width and starts 6 px down; the icon is painted into
        // the same rectangle.
        const QRectF area((width() - indW) / 2, 6, indW, indH);
        const double r = nav.indicatorRadius;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(nav.indicator);
            p.drawRoundedRect(area, r, r);
            if (rail_) {
                // The accent bar sits on the left edge of the rail's 64 px slot.
                const double x = area.left() - std::max(0.0, (kRailSlot - area.width()) / 2);
                // In the 64 px rail the area starts at (64 - 56) / 2 = 4, and the same 4 is taken
                // off again, so x is 0.
                p.setBrush(t.palette.accent);
                p.drawRect(QRectF(x, area.top(), 2, area.height()));
            }
        }
        // Painted after the indicator and before the icon, so the overlay tints the one without
        // covering the other.
        paintOverlay(p, area, r, nav.overlay);
        vtPaintIcon(p, area, on ? tab_.selectedIcon : tab_.icon, on ? nav.selectedIcon : nav.unselectedIcon, iconPx);
        const VtTextStyle& ls = on ? nav.selectedLabel : nav.unselectedLabel;
        const QFont f = ls.font(vtTextScale(this));
        p.setFont(f);
        p.setPen(ls.resolve(t.palette));
        const QFontMetricsF fm(f);
        // The label starts 3 px below the indicator: 6 + 32 + 3 = 41 in the rail, 6 + 30 + 3 = 39
        // in the bar.
        const QRectF label(0, area.bottom() + 3, width(), fm.height());
        // Eliding to 4 px less than the width keeps a long label 2 px from either side.
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(text(), Qt::ElideRight, width() - 4));
    }

private:
    VtTabInfo tab_;
    bool rail_;
};

class VtNavBarWidget final : public QWidget {
public:
    // Builds either form from the same table. Clicks go to the shell by tab value, so the
    // destinations know nothing of the router.
    VtNavBarWidget(bool rail, VtNavShell* shell, QWidget* parent) : QWidget(parent), rail_(rail) {
        setObjectName(rail ? QStringLiteral("vt-nav-rail") : QStringLiteral("vt-nav-bar"));
        auto* column = new QWidget;
        QBoxLayout* l = rail ? static_cast<QBoxLayout*>(new QVBoxLayout(column))
                             : static_cast<QBoxLayout*>(new QHBoxLayout(column));
        l->setContentsMargins(0, rail ? 12 : 1, 0, rail ? 12 : 0);
        l->setSpacing(rail ? 4 : 0);
        for (const auto& tab : vtTabs()) {
            auto* d = new VtNavDestination(tab, rail, column);
            const VtTab which = tab.tab;
            connect(d, &QAbstractButton::clicked, shell, [shell, which] { shell->choose(which); });
            destinations_.push_back(d);
            // In the bar the destinations share the width equally; in the rail they keep their
            // height and the stretch added after the loop takes the rest.
            l->addWidget(d, rail ? 0 : 1);
        }
        if (rail) l->addStretch(1);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        if (rail) {
            // Scrolls when the window is too short for all seven.
            auto* scroll = new QScrollArea;
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidget(column);
            scroll->viewport()->setAutoFillBackground(false);
            // Has to follow setWidget, which turns the fill on; otherwise the column would cover
            // the background painted below.
            column->setAutoFillBackground(false);
            outer->addWidget(new VtScrollFade(scroll, VtColor::surface));
        } else {
            outer->addWidget(column);
        }
        vtOnThemeChange(this, [this] { update(); });
    }

    // Sets the mark on each destination, so the old one is cleared in the same pass. Without a tab
    // they all end up unchecked.
    void select(std::optional<VtTab> tab) {
        for (auto* d : destinations_) {
            // `tab` is tested first, as reading an empty optional is undefined.
            const bool on = tab && d->objectName() == QStringLiteral("vt-nav-") + QLatin1String(vtTabInfo(*tab).key);
            d->setChecked(on);
            d->update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtThemeData& t = vtThemeData(this);
        p.fillRect(rect(), (rail_ ? t.navigationRail : t.navigationBar).background);
        if (!rail_) p.fillRect(QRect(0, 0, width(), 1), t.palette.border);
    }

private:
    bool rail_;
    std::vector<VtNavDestination*> destinations_;
};

VtNavShell::VtNavShell(VtRouter* router, QWidget* parent) : QWidget(parent), router_(router) {
    setObjectName(QStringLiteral("vt-nav-shell"));
    navigator_ = new VtNavigatorView(router);
    content_ = new VtNavSemantics(navigator_, this);
    rail_ = new VtNavBarWidget(true, this, this);
    bar_ = new VtNavBarWidget(false, this, this);
    divider_ = new QWidget(this);
    divider_->setObjectName(QStringLiteral("vt-nav-divider"));
    connect(router_, &VtRouter::changed, this, &VtNavShell::sync);
    vtOnThemeChange(this, [this] {
        divider_->setStyleSheet(QStringLiteral("background:%1;").arg(vtPalette(this).border.name()));
        update();
    });
    // Shows the router's present location at once; it has to come last because it uses all the
    // widgets made above.
    sync();
}

// isHidden() reflects what relayout() chose; isVisible() would also be false while the window is
// not shown yet.
bool VtNavShell::railShown() const { return !rail_->isHidden(); }
bool VtNavShell::barShown() const { return !bar_->isHidden(); }

void VtNavShell::choose(VtTab tab) {
    const VtTabInfo& info = vtTabInfo(tab);
    // On a tab's own top page a click on that tab does nothing. From a page beneath it, such as
    // "/review" under history, it leads back to "/history".
    if (vtTabIsTop(path_) && vtTabParentOf(path_) == tab) return;
    router_->go(info.path);
}

// The path and the outside flag are stored first because relayout() reads them. The page is
// swapped before the layout runs.
void VtNavShell::sync() {
    path_ = router_->current().path;
    // A location without a pattern counts as outside the tabs and gets neither rail nor bar.
    outside_ = !router_->current().pattern.has_value();
    navigator_->sync();
    rail_->select(selected());
    bar_->select(selected());
    relayout();
}

void VtNavShell::resizeEvent(QResizeEvent*) { relayout(); }

void VtNavShell::relayout() {
    // The window's width decides, not the shell's own.
    const bool wide = window()->width() >= kVtWideBreakpoint;
    const bool top = vtTabIsTop(path_);
    const bool rail = !outside_ && wide;
    // On a narrow window, pages below a tab get the full height.
    const bool bar = !outside_ && !wide && top;
    rail_->setVisible(rail);
    divider_->setVisible(rail);
    bar_->setVisible(bar);
    const QRect all = rect();
    if (rail) {
        rail_->setGeometry(0, 0, kRailWidth, all.height());
        divider_->setGeometry(kRailWidth, 0, 1, all.height());
        // In a shell 1000 px wide the rail takes 0 to 63, the divider 64, and the content starts
        // at 65 with 935 px.
        content_->setGeometry(kRailWidth + 1, 0, all.width() - kRailWidth - 1, all.height());
    } else if (bar) {
        // In a shell 700 px high the content gets 636 and the bar starts right below it.
        content_->setGeometry(0, 0, all.width(), all.height() - kBarHeight);
        bar_->setGeometry(0, all.height() - kBarHeight, all.width(), kBarHeight);
    } else {
        content_->setGeometry(all);
    }
    // Set on each pass, also to 0, so the space kept for the bar goes when the bar does.
    setVtNoticeBottomInset(window(), bar ? kBarHeight : 0);
}

void VtNavShell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), vtPalette(this).bg);
}

}  // namespace vt
