#pragma once
// The server's analysis of a finished game, and where its data came from.

#include "core/json/reader.h"
#include "kline/model/kline_bar.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace vt {

// What the review sheet's entry note reads from a trip or an open lot.
struct EntryJudged {
    std::optional<double> entryPct;      // move over the first bars after the entry
    std::optional<double> entryBasePct;  // the same for a random entry
    int entryBars = 0;
    bool entrySeeded = false;  // the position was handed over at the start

    bool operator==(const EntryJudged&) const = default;
};

struct ReviewTrip : EntryJudged {
    QString side = QStringLiteral("long");
    int openI = 0;
    int closeI = 0;
    int qty = 0;
    double openPrice = 0;
    double closePrice = 0;
    double pnl = 0;
    double pnlPct = 0;
    int holdBars = 0;
    QString exit = QStringLiteral("manual");
    std::optional<QString> openReason;
    std::optional<QString> closeReason;
    std::optional<double> afterPct;
    std::optional<double> bestPct;
    int afterBars = 0;
    std::optional<QString> exitVerdict;
    std::optional<QString> causeLabel;
    std::optional<QString> why;

    // "还能拿", "走对了", "差不多", or none for another verdict.
    std::optional<QString> exitLabel() const;

    static ReviewTrip fromJson(const json::Obj& r);
    bool operator==(const ReviewTrip&) const = default;
};

struct ReviewOpenLot : EntryJudged {
    QString side = QStringLiteral("long");
    int openI = 0;
    int qty = 0;
    double openPrice = 0;
    double lastPrice = 0;
    double pnl = 0;
    double pnlPct = 0;
    int holdBars = 0;
    std::optional<QString> openReason;
    std::optional<QString> causeLabel;
    std::optional<QString> why;

    static ReviewOpenLot fromJson(const json::Obj& r);
    bool operator==(const ReviewOpenLot&) const = default;
};

struct ReviewWave {
    int fromI = 0;
    int toI = 0;
    double pct = 0;
    int heldBars = 0;
    QString heldNote;

    static ReviewWave fromJson(const json::Obj& r);
    bool operator==(const ReviewWave&) const = default;
};

struct MissedSplit {
    double upPct = 0;
    double downPct = 0;
    int runs = 0;
    bool canShort = false;
    QString verdict = QStringLiteral("flat");  // "both", "missed", "dodged", ...

    static MissedSplit fromJson(const json::Obj& r);
    bool operator==(const MissedSplit&) const = default;
};

struct ReviewRepeatGame {
    QString sessionId;
    QString kind;
    double impactPct = 0;
    std::optional<int> fromI;

    static ReviewRepeatGame fromJson(const json::Obj& r);
    bool operator==(const ReviewRepeatGame&) const = default;
};

// The same kind of gap in earlier games.
struct ReviewRepeat {
    QString kind;
    QString label;
    int count = 0;
    int of = 0;
    std::vector<ReviewRepeatGame> games;

    static ReviewRepeat fromJson(const json::Obj& r);
    bool operator==(const ReviewRepeat&) const = default;
};

// A stretch where the player and the rule differ.
struct ReviewGap {
    int fromI = 0;
    int toI = 0;
    int bars = 0;
    bool youIn = false;
    double impactPct = 0;  // positive when the player did better
    std::optional<QString> kind;
    std::optional<int> refI;
    std::optional<int> yourI;
    std::optional<ReviewRepeat> repeat;

    static ReviewGap fromJson(const json::Obj& r);
    bool operator==(const ReviewGap&) const = default;
};

std::size_t qHash(const ReviewRepeatGame& g, std::size_t seed = 0) noexcept;
std::size_t qHash(const ReviewRepeat& r, std::size_t seed = 0) noexcept;
std::size_t qHash(const ReviewGap& g, std::size_t seed = 0) noexcept;

struct ReviewRuleAction {
    int i = 0;
    QString action;  // "buy", any other word is drawn as a sale
    double price = 0;

    static ReviewRuleAction fromJson(const json::Obj& r);
    bool operator==(const ReviewRuleAction&) const = default;
};

struct ReviewGoal {
    QString title;
    std::optional<bool> done;  // met, missed, or not judged
    QString detail;

    static ReviewGoal fromJson(const json::Obj& r);
    bool operator==(const ReviewGoal&) const = default;
};

struct SessionLesson {
    QString text;

    static SessionLesson fromJson(const json::Obj& r);
    bool operator==(const SessionLesson&) const = default;
};

struct VsUsualItem {
    QString label;
    QString unit;
    double thisValue = 0;
    double usual = 0;

    // No decimals for a whole number, else one; then " 笔" or "%".
    static QString fmt(const QString& unit, double value);

    static VsUsualItem fromJson(const json::Obj& r);
    bool operator==(const VsUsualItem&) const = default;
};

struct ReviewDrill {
    QString title;
    QString why;
    json::Json action = json::Json::object();  // turned into a new game by the review page

    static ReviewDrill fromJson(const json::Obj& r);
    bool operator==(const ReviewDrill&) const = default;
};

struct ReviewVsUsual {
    std::optional<bool> thisBeat;
    std::optional<int> usualWins;
    std::optional<int> usualN;
    int n = 0;
    int min = 5;
    std::vector<VsUsualItem> items;
    std::optional<QString> headline;
    std::optional<ReviewDrill> drill;

    bool enough() const { return n >= min && !items.empty(); }

    static ReviewVsUsual fromJson(const json::Obj& r);
    bool operator==(const ReviewVsUsual&) const = default;
};

struct ReviewByRule {
    QString text;

    static ReviewByRule fromJson(const json::Obj& r);
    bool operator==(const ReviewByRule&) const = default;
};

struct SessionReview {
    std::vector<ReviewTrip> trips;
    std::vector<ReviewOpenLot> openLots;
    double caughtPct = 0;
    double missedPct = 0;
    int inBars = 0;
    int outBars = 0;
    std::optional<double> avgExposure;
    bool hadShort = false;
    std::optional<ReviewWave> bestWave;
    std::optional<ReviewWave> worstWave;
    std::optional<double> afterQuitPct;
    int afterQuitBars = 0;
    std::optional<MissedSplit> missedSplit;
    int afterQuitSide = 0;  // negative short, 0 flat, positive long
    std::optional<QString> afterQuitVerdict;
    std::optional<QString> afterQuitExitVerdict;
    int exitWindowBars = 0;
    int exitJudged = 0;
    int exitEarly = 0;
    std::vector<double> equityCurve;
    std::vector<double> holdCurve;
    std::vector<double> ruleCurve;
    std::vector<KlineBar> tailBars;
    std::vector<ReviewRuleAction> ruleActions;
    std::vector<ReviewGap> gaps;  // by impact, as the server orders them
    int gapTotal = 0;
    double gapHiddenPp = 0;
    std::optional<ReviewGoal> goal;
    QString unit = QStringLiteral("股");
    std::optional<SessionLesson> lesson;
    std::optional<ReviewVsUsual> vsUsual;
    std::optional<ReviewByRule> byRule;

    static SessionReview fromJson(const json::Obj& r);
    bool operator==(const SessionReview&) const = default;

    std::optional<double> inShare() const;
    bool hasCurves() const;
    bool hasRule() const;
    bool gapComparable() const { return hasRule() && hasCurves(); }

    // The sentences under the review's figures.
    QString afterQuitHint() const;
    QString missedHint() const;
    QString caughtHint() const;
    QString gapEmptyHint() const;
    QString gapTitle() const;
    QString gapNote() const;
};

// How a game's data was drawn. Odd values inside count as absent.
struct DataRecipe {
    QString tsCode;
    QString windowStart;
    QString windowEnd;
    QString digest;
    std::optional<double> adjAnchor;

    // None unless an object with non-empty "ts_code" and "digest". Never fails.
    static std::optional<DataRecipe> tryParse(const json::Json& value);

    QString shortDigest() const;
    std::optional<QString> windowLabel() const;

    bool operator==(const DataRecipe&) const = default;
};

struct DataRecipeView {
    std::optional<DataRecipe> dataRecipe;
    std::optional<bool> consistent;
    std::optional<QString> note;

    // Fails only when the reply is not an object.
    static DataRecipeView fromJson(const json::Json& value);

    // The provenance sentence.
    QString verdict() const;

    bool operator==(const DataRecipeView&) const = default;
};

}  // namespace vt
