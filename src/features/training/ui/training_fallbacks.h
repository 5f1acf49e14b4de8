#pragma once
// What the training screen shows when no game is on it: drawing one, a game that
// is gone, or a failure.

#include <QWidget>

#include <functional>

namespace vt {

class TrainingLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit TrainingLoadingView(QWidget* parent = nullptr);
};

class TrainingNotFoundView : public QWidget {
    Q_OBJECT
public:
    TrainingNotFoundView(std::function<void()> onNewGame, std::function<void()> onHome, QWidget* parent = nullptr);
};

class TrainingErrorView : public QWidget {
    Q_OBJECT
public:
    // needsLogin: the button leads to the login page instead of retrying.
    TrainingErrorView(const QString& error, bool needsLogin, std::function<void()> onRetry,
                      std::function<void()> onLogin, QWidget* parent = nullptr);
};

}  // namespace vt
