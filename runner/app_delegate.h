#pragma once

#include <QObject>

namespace vt::runner {

// The application's answers to the platform: its names, and that closing the last
// window ends the process. Construct after the QApplication.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    static bool shouldTerminateAfterLastWindowClosed() { return true; }
};

}  // namespace vt::runner
