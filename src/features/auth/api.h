#pragma once
// What other features use of the login: the QR login dialog over their page.

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace vt {

namespace state {
class Scope;
}
class VtModalRoute;

// Opens the login dialog over the window of `context`; a tap outside closes it, and so
// does a sign-in.
VtModalRoute* openLoginDialog(QWidget* context);
// Same, and ends when the dialog is closed.
QCoro::Task<> showLoginDialog(QWidget* context);

// "/login?from=…" that returns to `location` after sign-in.
QString loginLocationFor(const QString& location);

// Opens the dialog when a login was parked in the preferences and nobody is signed in.
QCoro::Task<> maybeResumeLogin(QWidget* context, state::Scope* scope);

}  // namespace vt
