#pragma once
// The one line a player keeps from a finished game: typed here, saved on the training
// server, and, once saved, offered as the focus of the games that follow. Guests see a
// notice with a login button instead.
//
// A typed line is never dropped: it is saved by the button and the done key, when the
// field loses the keyboard focus, and when the field goes away with its sheet or page.
// A save that fails keeps the text with the failure and a retry.

#include "state/state.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;

namespace vt {

class TrainRepository;
class VtButton;
class VtText;

class NoteField : public QWidget {
    Q_OBJECT
public:
    NoteField(state::Scope& scope, QString sessionId, std::optional<QString> note, int maxLength,
              QWidget* parent = nullptr);
    // Saves what was typed and not saved yet; a failure then shows as a notice with a retry.
    ~NoteField() override;

    // A different game or stored note replaces the text and clears the last outcome.
    void setInputs(QString sessionId, std::optional<QString> note, int maxLength);
    // Moves the keyboard focus into the text field (and scrolls it into view).
    void requestFocus();

    // Saves the text as typed; ignored while a save runs.
    QCoro::Task<> save();

    QString text() const;
    bool saving() const { return saving_; }
    std::optional<QString> saved() const { return saved_; }
    std::optional<QString> error() const { return error_; }
    // The stored note: the last saved one, else the one the field was given.
    QString stored() const { return saved_.value_or(note_.value_or(QString())); }
    // Typed and not yet stored.
    bool dirty() const;
    QLineEdit* input() const { return input_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void sync();
    bool signedIn() const;

    state::Scope& scope_;
    std::shared_ptr<TrainRepository> repo_;  // kept: a save may outlive the field
    QString sessionId_;
    std::optional<QString> note_;
    int maxLength_;
    std::optional<QString> saved_;
    std::optional<QString> error_;
    bool saving_ = false;
    bool signedIn_ = false;

    QWidget* guest_;
    QWidget* editor_;
    QLineEdit* input_;
    VtButton* button_;
    QWidget* statusRow_;
    VtText* status_;
    VtButton* retry_;
    QWidget* pinSlot_;
    QWidget* pinRow_ = nullptr;
    state::Watch authWatch_;
};

}  // namespace vt
