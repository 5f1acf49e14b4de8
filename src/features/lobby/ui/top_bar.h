#pragma once
// The top bars of the entry pages (home and lobby): the actions at their right end, the
// "更多" menu, the quant-data link and the notice shown when a login expires.

#include "design/button.h"
#include "state/state.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <QMenu>

namespace vt {

// Opens the maker's quant-data page in the browser; when that fails and `context` is
// still shown, a 4 s notice names the address.
QCoro::Task<> openQuantSite(QWidget* context);
// The address it opens.
QString quantSitePage();

// The "更多" button and its menu, whose entries are built when it opens.
class VtMoreMenu : public VtIconButton {
    Q_OBJECT
public:
    explicit VtMoreMenu(state::Scope& scope, QWidget* parent = nullptr);
    // The menu while it is open (tests).
    QMenu* menu() const { return menu_; }
    void open();

private:
    state::Scope& scope_;
    QPointer<QMenu> menu_;
};

// The actions, in the bar's order: the web site (on windows at least 600 wide),
// community, back-test (when asked for), theme, the more menu and an 8 px gap.
class VtTopBarActions : public QWidget {
    Q_OBJECT
public:
    VtTopBarActions(state::Scope& scope, bool backtest, QWidget* parent = nullptr);

private:
    void refresh();

    state::Scope& scope_;
    QWidget* quant_;
    QWidget* glossary_;
    VtIconButton* theme_;
    state::Watch mode_;
};

// For as long as the returned handle lives: when a signed-in player is signed out with a
// message (an expired login) and `screen` is still shown, an 8 s notice that stays until
// dismissed offers "去登录".
[[nodiscard]] state::Watch listenLoginExpired(QWidget* screen, state::Scope& scope);

}  // namespace vt
