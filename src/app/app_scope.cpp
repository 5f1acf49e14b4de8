/*
 * Stores the scope as a bare pointer in a window property, without owning it, so null must be
 * attached before the scope dies.
 */
#include "app/app_scope.h"

#include <QVariant>
#include <QWidget>

namespace vt {

namespace {
constexpr const char* kScopeProperty = "_vt_scope";
}  // namespace

void vtAttachScope(QWidget* window, state::Scope* scope) {
    window->setProperty(kScopeProperty, QVariant::fromValue(static_cast<void*>(scope)));
}

state::Scope* vtScopeOf(const QWidget* w) {
    if (!w) return nullptr;
    // An unset property converts to null.
    return static_cast<state::Scope*>(w->window()->property(kScopeProperty).value<void*>());
}

}  // namespace vt
