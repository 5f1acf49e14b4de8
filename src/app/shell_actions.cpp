#include "app/shell_actions.h"

namespace vt {

namespace {

VtShellActions& installed() {
    static VtShellActions actions;
    return actions;
}

}  // namespace

const VtShellActions& vtShellActions() { return installed(); }

void vtSetShellActions(VtShellActions actions) { installed() = std::move(actions); }

}  // namespace vt
