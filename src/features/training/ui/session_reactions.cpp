/*
 * Decides what the training page does after a state change, as pure functions over plain values.
 * planSessionReactions compares the previous and next state and lists reactions, and
 * afterReactions folds that list into the facts for the next call. Those remembered facts keep
 * one-time reactions from repeating, so the two must be used in turn. The remaining functions pick
 * the screen content and settle route, location and resume questions.
 */
#include "features/training/ui/session_reactions.h"

namespace vt {

// The list is ordered: clearNotices comes right before its showNotice, so of several notices in
// one pass the last stands, a rule hint after an error after a fill. Finishing needs an earlier
// state of the same game short of its end, so a game first seen at its last bar gets no finish
// here.
std::vector<Reaction> planSessionReactions(const PlanState& prev, const PlanState& next, const PageFacts& facts) {
    std::vector<Reaction> out;
    const auto& view = next.view;

    // Planned on each change that has a game id, not just on a new one; shouldWriteSessionUrl is
    // the test for whether a write is still due.
    if (view && !view->id.isEmpty()) {
        out.push_back({.kind = ReactionKind::bindChartParams, .id = view->id});
        out.push_back({.kind = ReactionKind::writeSessionUrl, .id = view->id});
    }

    if (next.error || (view && (view->atEnd() || view->finished))) out.push_back({.kind = ReactionKind::stopPlayback});

    // Fills the server made on its own since the last state of the same game: a stop, a
    // take or a liquidation pauses play and says so. Another game's fills are its history.
    const bool sameGame = view && prev.view && prev.view->id == view->id;
    // Fills are taken as append-only within a game, so the old count is the index of the first new
    // fill.
    const std::size_t seen = sameGame ? prev.view->fills.size() : 0;
    if (sameGame && view->fills.size() > seen) {
        for (std::size_t i = seen; i < view->fills.size(); ++i) {
            if (!view->fills[i].isAuto) continue;
            out.push_back({.kind = ReactionKind::stopPlayback});
            out.push_back({.kind = ReactionKind::clearNotices});
            out.push_back({.kind = ReactionKind::showNotice, .text = view->fills[i].sideLabel + QStringLiteral("成交，已暂停")});
            // One notice covers the whole step: with 2 fills seen and 4 now, where the last two
            // are both automatic, only the third is announced.
            break;
        }
    }

    // Limited to one try by guestRetried, which afterReactions sets. A route that names a session
    // is left out, as is a player who is logged in.
    if (next.errorNeedsLogin && !view && !facts.guestRetried && !facts.routeNamesSession && !facts.authenticated)
        out.push_back({.kind = ReactionKind::retryAsGuest});

    // A notice needs a game on screen; without one trainingContentFor fills the page with the
    // error. Comparing with the previous error keeps an unchanged message from being shown again.
    if (next.error && next.error != prev.error && view) {
        out.push_back({.kind = ReactionKind::clearNotices});
        out.push_back({.kind = ReactionKind::showNotice, .text = *next.error, .loginAction = next.errorNeedsLogin});
    }

    if (next.ruleHint && next.ruleHint != prev.ruleHint) {
        out.push_back({.kind = ReactionKind::clearNotices});
        out.push_back({.kind = ReactionKind::showNotice, .text = *next.ruleHint});
        // Removes the hint from the state once it is shown, so the same text can count as new when
        // it comes up later.
        out.push_back({.kind = ReactionKind::clearRuleHint});
    }

    if (view && view->named && facts.revealedId != view->id) out.push_back({.kind = ReactionKind::openReveal, .id = view->id});

    // Settle exactly once, on the step that reaches the last bar of the game on screen.
    if (view && !view->finished && view->atEnd() && prev.view && prev.view->id == view->id && !prev.view->atEnd() &&
        facts.finishAskedId != view->id)
        out.push_back({.kind = ReactionKind::finish, .id = view->id});

    // Tied to the first view after none, so moving from one game directly to another does not
    // trigger the check.
    if (!prev.view && view && !view->finished)
        out.push_back({.kind = ReactionKind::howToPlayCheck, .playedBars = view->playedBars});

    if (facts.howToPlayShown && view && (view->playedBars >= 1 || view->finished))
        out.push_back({.kind = ReactionKind::dismissHowToPlay});

    return out;
}

// Takes the facts by value and returns the changed copy. Reactions that leave nothing to remember
// fall to the default case.
PageFacts afterReactions(PageFacts facts, const std::vector<Reaction>& reactions) {
    for (const Reaction& r : reactions) {
        switch (r.kind) {
        case ReactionKind::openReveal: facts.revealedId = r.id; break;
        case ReactionKind::finish: facts.finishAskedId = r.id; break;
        case ReactionKind::retryAsGuest: facts.guestRetried = true; break;
        case ReactionKind::dismissHowToPlay: facts.howToPlayShown = false; break;
        default: break;
        }
    }
    return facts;
}

// Errors outrank the preparation screen, and "not found" is tested before the general error
// because both may be set. Once a view exists an error no longer replaces the content.
TrainingContent trainingContentFor(const PlanState& state, bool prep) {
    if (!state.view && state.errorIsNotFound) return TrainingContent::notFound;
    if (!state.view && state.error) return TrainingContent::error;
    if (prep) return TrainingContent::prep;
    if (!state.view) return TrainingContent::loading;
    return TrainingContent::body;
}

RouteChange routeChangeFor(const TrainingPageArgs& before, const TrainingPageArgs& after,
                           const std::optional<QString>& shownId) {
    // noHint is adopted separately and is not part of the comparison below, so a change in it
    // alone does not restart the game.
    RouteChange c;
    c.adoptNoHint = before.noHint != after.noHint;
    // The page's own write of the game id into the location.
    if (after.session != before.session && after.session && shownId && *after.session == *shownId) return c;
    const bool same = before.mode == after.mode && before.session == after.session && before.filters == after.filters &&
                      before.pat == after.pat && before.goal == after.goal && before.strategy == after.strategy &&
                      before.isNew == after.isNew && before.daily == after.daily;
    c.restart = !same;
    return c;
}

bool shouldWriteSessionUrl(const QString& id, const std::optional<QString>& writtenId, const TrainingPageArgs& route,
                           bool underRouter, bool topRoute) {
    // A second write of the same id is skipped, as is one the route already holds.
    if (writtenId == id) return false;
    if (route.daily) return false;  // a daily game never names itself in the location
    if (route.session == id) return false;
    return underRouter && topRoute;
}

// A year range, a setup, a pattern, a goal or the new-game mark asks for a particular draw, which
// an unfinished game might not match. Mode and strategy do not prevent resuming.
bool resumeActiveFor(const TrainingPageArgs& route) {
    const bool drawFilters = route.filters.yearFrom || route.filters.yearTo || route.filters.setup;
    return !route.isNew && !drawFilters && !route.pat && !route.goal;
}

}  // namespace vt
