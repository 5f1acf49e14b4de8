#pragma once
// The navigation shell around every page: a side rail on wide windows, a bottom bar
// under the top-level pages on narrow ones.

#include <QPixmap>
#include <QStackedWidget>
#include <QWidget>

#include <array>
#include <optional>

namespace vt {

class VtRouter;

enum class VtTab { home, learn, practice, strategy, history, profile, download };

struct VtTabInfo {
    VtTab tab;
    const char* key;  // "home", … (object names "vt-nav-<key>")
    QString path;
    QString label;
    char32_t icon;
    char32_t selectedIcon;
};

const std::array<VtTabInfo, 7>& vtTabs();
const VtTabInfo& vtTabInfo(VtTab tab);
// The path is a tab's own path.
bool vtTabIsTop(const QString& path);
// The tab whose path is `path`; home when none is.
VtTab vtTabForPath(const QString& path);
// The tab a page belongs to, or none (wallet, login, saved runs, …).
std::optional<VtTab> vtTabParentOf(const QString& path);

// Marks the page area as one region apart from the navigation.
class VtNavSemantics : public QWidget {
    Q_OBJECT
public:
    explicit VtNavSemantics(QWidget* child, QWidget* parent = nullptr);
};

// Shows the router's pages, the top one in front.
class VtNavigatorView : public QStackedWidget {
    Q_OBJECT
public:
    explicit VtNavigatorView(VtRouter* router, QWidget* parent = nullptr);
    void sync();

private:
    VtRouter* router_;
    QPixmap before_;  // the page shown before a change, for the fade
};

class VtNavBarWidget;

class VtNavShell : public QWidget {
    Q_OBJECT
public:
    explicit VtNavShell(VtRouter* router, QWidget* parent = nullptr);

    QString path() const { return path_; }
    bool railShown() const;
    bool barShown() const;
    // The highlighted tab, none when the page belongs to no tab.
    std::optional<VtTab> selected() const { return vtTabParentOf(path_); }
    // What choosing a tab does: nothing on that tab's own page, else the stack becomes its page.
    void choose(VtTab tab);
    VtNavigatorView* navigator() const { return navigator_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void sync();
    void relayout();

    VtRouter* router_;
    QString path_;
    bool outside_ = false;  // the page stands outside the shell (no route matched)
    VtNavigatorView* navigator_;
    VtNavSemantics* content_;
    VtNavBarWidget* rail_;
    VtNavBarWidget* bar_;
    QWidget* divider_;
};

}  // namespace vt
