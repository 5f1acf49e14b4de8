#pragma once
// The /review page: the full review of one finished game with its own chart, the note
// field and the ways on (the suggested next game, the lesson, a replay, a fresh game,
// back to the history), or a dead-link page when the link names no game or the server
// knows none.

#include "features/training/ui/review_page_texts.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vt {

class ReviewBody;
class VtButton;

class ReviewPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    ReviewPage(QString session, std::optional<QString> lesson, state::Scope* scope = nullptr, QWidget* parent = nullptr);

    const QString& session() const { return session_; }
    const std::optional<QString>& lesson() const { return lesson_; }
    // Why the link is dead; none while the game loads, once it has, and on other failures.
    std::optional<ReviewDeadReason> deadReason() const;
    ReviewBody* body() const { return body_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void attach(state::Scope& scope);
    void refresh();

    QString session_;
    std::optional<QString> lesson_;
    state::Scope* scope_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    std::optional<std::optional<ReviewDeadReason>> shown_;
    ReviewBody* body_ = nullptr;
    state::Watch game_;
};

// The exits under the review: the suggestion, the lesson, replay, a new game, back.
class ReviewExits : public QWidget {
    Q_OBJECT
public:
    ReviewExits(state::Scope& scope, QString session, std::optional<QString> lesson, QWidget* parent = nullptr);
    bool busy() const { return busy_; }

private:
    void refresh();
    QCoro::Task<> replay();
    void setBusy(bool busy);

    state::Scope& scope_;
    QString session_;
    std::optional<QString> lesson_;
    bool busy_ = false;
    std::vector<VtButton*> guarded_;  // disabled while busy
    VtButton* replayButton_ = nullptr;
    QString shownKey_;
    state::Watch game_;
    state::Watch course_;
    state::Watch links_;
};

}  // namespace vt
