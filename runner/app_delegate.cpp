/*
 * Sets the process-wide names, from which Qt derives default settings and data paths, and the
 * last-window quit rule.
 */
#include "app_delegate.h"

#include <QApplication>

namespace vt::runner {

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {
    QCoreApplication::setOrganizationName(QStringLiteral("Vantle"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantle"));
    QGuiApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed());
}

}  // namespace vt::runner
