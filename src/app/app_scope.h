#pragma once
// The scope of state holders that the views of a window read from. Pages are built
// before they sit in a window, so they look it up once they are shown.

class QWidget;

namespace vt {

namespace state {
class Scope;
}

void vtAttachScope(QWidget* window, state::Scope* scope);
// The scope of the window `w` is in, or null.
state::Scope* vtScopeOf(const QWidget* w);

}  // namespace vt
