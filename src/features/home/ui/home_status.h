#pragma once
// Under the daily card: the unfinished game and the recent games; and the card of the
// modes that are open, each starting a new game.

#include "features/lobby/model/mode_pool.h"
#include "features/training/model/session_record.h"
#include "features/training/model/train_mode.h"
#include "state/state.h"

#include <QMargins>
#include <QWidget>

#include <optional>
#include <vector>

namespace vt {

// Nothing without an unfinished game; a tap resumes it.
class ResumeStrip : public QWidget {
    Q_OBJECT
public:
    ResumeStrip(const std::optional<ActivePointer>& unfinished, QMargins padding, QWidget* parent = nullptr);
};

// Nothing without recent games; a tap opens the history.
class RecentEntry : public QWidget {
    Q_OBJECT
public:
    RecentEntry(const std::vector<SessionRecord>& recent, const std::optional<ActivePointer>& unfinished, QMargins padding,
                QWidget* parent = nullptr);
};

class HomeStatusRow : public QWidget {
    Q_OBJECT
public:
    explicit HomeStatusRow(state::Scope& scope, QWidget* parent = nullptr);

private:
    enum class Form { stacked, half, wide };
    void refresh();

    state::Scope& scope_;
    std::optional<ActivePointer> unfinished_;
    std::vector<SessionRecord> recent_;
    std::optional<Form> form_;
    state::Watch active_;
    state::Watch history_;
};

// The ready modes with their pools; a skeleton while they load, a failure card with retry.
class HomeModesCard : public QWidget {
    Q_OBJECT
public:
    explicit HomeModesCard(state::Scope& scope, QWidget* parent = nullptr);

private:
    enum class Shows { none, empty, failure, skeleton, modes };
    void refresh();

    state::Scope& scope_;
    Shows shows_ = Shows::none;
    std::vector<TrainMode> modes_;
    ModePools pools_;
    state::Watch modesWatch_;
    state::Watch poolsWatch_;
};

}  // namespace vt
