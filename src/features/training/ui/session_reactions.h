#pragma once
// What the training page does when the session state changes, decided without any
// widget: the page feeds the previous and the next state in and carries the returned
// reactions out in order. Also the page's other small decisions (what fills the
// screen, whether a route change restarts the game, whether the game id goes into
// the location), so each can be checked from a table.

#include "features/training/ui/training_route.h"

#include <QString>

#include <optional>
#include <vector>

namespace vt {

// The parts of one game the page reacts to.
struct PlanFill {
    bool isAuto = false;
    QString sideLabel{};
    bool operator==(const PlanFill&) const = default;
};

struct PlanGame {
    QString id{};
    int redraws = 0;
    int cursor = 0;
    int totalBars = 0;
    bool finished = false;
    bool named = false;  // the server has revealed the instrument
    int playedBars = 0;
    std::vector<PlanFill> fills{};

    bool atEnd() const { return cursor >= totalBars; }
    bool operator==(const PlanGame&) const = default;
};

struct PlanState {
    std::optional<PlanGame> view{};
    std::optional<QString> error{};
    bool errorNeedsLogin = false;
    bool errorIsNotFound = false;
    std::optional<QString> ruleHint{};
    bool operator==(const PlanState&) const = default;
};

// What the page remembers between changes, and what it knows of its surroundings.
struct PageFacts {
    std::optional<QString> revealedId{};
    std::optional<QString> finishAskedId{};
    bool guestRetried = false;
    bool routeNamesSession = false;
    bool authenticated = false;
    bool howToPlayShown = false;
    bool operator==(const PageFacts&) const = default;
};

enum class ReactionKind {
    bindChartParams,   // fit the link's chart choice to this game
    writeSessionUrl,   // put the game id into the location
    stopPlayback,
    clearNotices,
    showNotice,        // text; loginAction: keep it with "去登录" until used
    retryAsGuest,      // start the current mode again after the frame
    clearRuleHint,
    openReveal,        // the reveal sheet of the game `id`
    finish,            // ask the controller to settle the game `id`
    howToPlayCheck,    // playedBars
    dismissHowToPlay,
};

struct Reaction {
    ReactionKind kind{};
    QString text{};  // showNotice
    bool loginAction = false;
    QString id{};  // bindChartParams, writeSessionUrl, openReveal, finish
    int playedBars = 0;

    bool operator==(const Reaction&) const = default;
};

std::vector<Reaction> planSessionReactions(const PlanState& prev, const PlanState& next, const PageFacts& facts);

// The facts after the page carried `reactions` out.
PageFacts afterReactions(PageFacts facts, const std::vector<Reaction>& reactions);

enum class TrainingContent { notFound, error, prep, loading, body };

TrainingContent trainingContentFor(const PlanState& state, bool prep);

struct RouteChange {
    bool adoptNoHint = false;
    bool restart = false;
    bool operator==(const RouteChange&) const = default;
};

// The page got new route fields while it stays on screen. `shownId` is the game on screen.
RouteChange routeChangeFor(const TrainingPageArgs& before, const TrainingPageArgs& after,
                           const std::optional<QString>& shownId);

// Whether the game id goes into the location now.
bool shouldWriteSessionUrl(const QString& id, const std::optional<QString>& writtenId, const TrainingPageArgs& route,
                           bool underRouter, bool topRoute);

// Resume the player's unfinished game instead of drawing: only for a plain link.
bool resumeActiveFor(const TrainingPageArgs& route);

}  // namespace vt
