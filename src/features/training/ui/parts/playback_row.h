#pragma once
// Automatic play: the play/pause button with its five speeds, and the speed label
// shown on the closed fold.

#include "features/training/state/playback.h"
#include "state/state.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace vt {

class ActionButton;
class VtText;

class SpeedChip : public QAbstractButton {
    Q_OBJECT
public:
    SpeedChip(const QString& label, int width, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int width_;
    bool selected_ = false;
};

class PlaybackRow : public QWidget {
    Q_OBJECT
public:
    // tick: one step of the game, run on every beat while playing.
    PlaybackRow(state::Scope& scope, PlaybackController::Tick tick, QWidget* parent = nullptr);

    void setBusy(bool busy);
    ActionButton* playButton() const { return play_; }
    const std::vector<SpeedChip*>& chips() const { return chips_; }
    // The chips share one line with the button.
    bool oneLine() const;
    // Every chip's width: the widest speed label plus 18.
    static int chipWidth(const QWidget* context);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    int place(int width, bool apply) const;

    state::Scope& scope_;
    PlaybackController::Tick tick_;
    state::Watch watch_;
    ActionButton* play_;
    std::vector<SpeedChip*> chips_;
    bool busy_ = false;
};

class PlaybackSummary : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackSummary(state::Scope& scope, QWidget* parent = nullptr);
    QString text() const;

private:
    state::Watch watch_;
    VtText* label_;
};

}  // namespace vt
