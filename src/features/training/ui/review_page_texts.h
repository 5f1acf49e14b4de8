#pragma once
// The words and choices of the review page: its title, the game's time, why a link is
// dead, and the next game it suggests.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace vt {

struct SessionView;

// "复盘" without the game; else "{mode_label} · {kind}", the kind by what the game was.
QString reviewPageTitle(const SessionView* game);
// Whole minutes, ":", seconds in two digits: 75 -> "1:15".
QString reviewElapsedText(int seconds);
// "{cursor} 根 · {m:ss}".
QString reviewInfoText(const SessionView& game);

enum class ReviewDeadReason { noId, notFound };

struct ReviewDeadTexts {
    QString first;
    QString headline;
    QString explanation;
};
ReviewDeadTexts reviewDeadTexts(ReviewDeadReason reason);

// The next game the page suggests.
struct ReviewNextStep {
    nlohmann::ordered_json query = nlohmann::ordered_json::object();  // training choices
    QString hint;
    bool sameMode = false;  // just another game of the same mode
    QString label;
    bool operator==(const ReviewNextStep&) const = default;
};
ReviewNextStep reviewNextStep(const SessionView& game);

// The /training location that starts the suggested game.
QString reviewNextLocation(const ReviewNextStep& step);
// A new game of the mode, started by the training page itself.
QString reviewNewGameLocation(const QString& mode);
// The replayed game, by the id the server gave it; none for an id unfit for a location.
std::optional<QString> reviewReplayLocation(const QString& sessionId);

}  // namespace vt
