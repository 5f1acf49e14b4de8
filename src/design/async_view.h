#pragma once
// Shows an asynchronous load: its data, a failure card with retry (or login), or a
// loading view.

#include "state/async.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace vt {

class TimerHandle;

class VtAsyncView : public QWidget {
    Q_OBJECT
public:
    enum class Shows { loading, data, error };

    struct Options {
        std::function<void()> onRetry;
        std::optional<QString> what;  // names what is fetched in the failure line
        std::function<QWidget*()> loading;  // none: a small centred spinner
        std::optional<QString> note;
        bool scrollable = false;
    };

    explicit VtAsyncView(Options options, QWidget* parent = nullptr);

    void showLoading();
    // Takes `view`; the previous view goes.
    void showData(QWidget* view);
    // `retrying`: a retry is in flight (the button says so).
    void showError(std::exception_ptr error, bool retrying);

    template <class T, class Build>
    void setValue(const state::Async<T>& v, Build buildData) {
        if (v.value) {
            showData(buildData(*v.value));
        } else if (v.error) {
            showError(v.error, v.loading);
        } else {
            showLoading();
        }
    }

    Shows shows() const { return shows_; }
    QWidget* current() const { return current_; }

    // Where "去登录" leads; the app installs one that goes to "/login".
    static void setLoginHandler(std::function<void(QWidget* from)> handler);

private:
    void place(QWidget* view, bool wrapped);

    Options options_;
    Shows shows_ = Shows::loading;
    QPointer<QWidget> current_;
    QVBoxLayout* layout_;
};

// The uniform failure card (object names "async-error-…").
class VtFailureCard : public QWidget {
    Q_OBJECT
public:
    VtFailureCard(std::exception_ptr error, const std::optional<QString>& what, const std::optional<QString>& note,
                  bool retrying, std::function<void()> onRetry, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A small spinner (stroke 2) in the accent colour.
class VtSpinner : public QWidget {
    Q_OBJECT
public:
    explicit VtSpinner(int size = 24, QWidget* parent = nullptr);
    ~VtSpinner() override;
    void setStroke(double width);
    QSize sizeHint() const override { return QSize(size_, size_); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void tick();
    int size_;
    double stroke_ = 2;
    double angle_ = 0;
    std::unique_ptr<TimerHandle> timer_;
};

}  // namespace vt
