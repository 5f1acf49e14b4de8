#pragma once
// The sheet that unveils a finished game: the instrument and its dates, whether the
// game counted, the verdict against holding, the score and what changed for the
// player, and the next steps.

#include "features/training/model/session_view.h"
#include "state/state.h"

#include <QWidget>

#include <optional>

namespace vt {

class NoteField;
class VtText;

// Opens the sheet over the window of `context`; completes when it closes.
QCoro::Task<> showRevealSheet(QWidget* context, SessionView view, std::optional<QString> lesson);

// The sheet's scrolled content, built from the view it was opened with.
class RevealBody : public QWidget {
    Q_OBJECT
public:
    RevealBody(state::Scope& scope, SessionView view, QWidget* parent = nullptr);
    NoteField* noteField() const { return noteField_; }

private:
    state::Scope& scope_;
    SessionView view_;
    NoteField* noteField_ = nullptr;
    bool noteFocusRequested_ = false;
};

// The fixed footer: the daily nudge and the next steps.
class RevealFooter : public QWidget {
    Q_OBJECT
public:
    // `lesson`: the key of the lesson the game was started from, if any.
    RevealFooter(state::Scope& scope, SessionView view, std::optional<QString> lesson = std::nullopt,
                 QWidget* parent = nullptr);

private:
    QCoro::Task<> replay();

    state::Scope& scope_;
    SessionView view_;
    bool replaying_ = false;
    QWidget* replayButton_ = nullptr;
};

}  // namespace vt
