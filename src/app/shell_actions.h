#pragma once
// Dialogs that the top bars of the entry pages open but that belong to features the
// shell cannot see (the glossary, the community sheet, the interactive update check).
// The table of routes installs them at start; a dialog not installed has no control.

#include <functional>

class QWidget;

namespace vt {

struct VtShellActions {
    std::function<void(QWidget* context)> glossary;         // no term highlighted
    std::function<void(QWidget* context)> community;
    std::function<void(QWidget* context)> checkForUpdates;  // the interactive check
};

const VtShellActions& vtShellActions();
void vtSetShellActions(VtShellActions actions);

}  // namespace vt
