#pragma once
// The server's whole state of one game, as every game call returns it.

#include "core/json/reader.h"
#include "features/home/model/tier.h"
#include "features/training/model/wire_words.h"
#include "kline/model/extra_metric.h"
#include "kline/model/kline_bar.h"
#include "kline/model/vt_period.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

class KlineBarListMemory;
class KlineBarLists;
struct VtIndicatorChoices;

struct Scorecard {
    double returnPct = 0;
    std::optional<double> benchmarkReturnPct;
    std::optional<double> ruleReturnPct;
    std::optional<bool> beatBenchmark;
    double maxDrawdownPct = 0;
    double benchmarkDrawdownPct = 0;
    std::optional<double> feePct;
    bool feeFlipped = false;
    int winTrips = 0;
    std::optional<double> winRateLo;
    std::optional<double> winRateHi;
    int openCount = 0;
    int roundTrips = 0;
    double winRate = 0;
    double profitFactor = 0;
    double holdingRate = 0;
    double heavyRate = 0;
    double totalFee = 0;
    int playedBars = 0;
    int holdingDays = 0;
    int lookDays = 0;
    int heavyDays = 0;
    int liquidationCount = 0;
    bool busted = false;

    static Scorecard fromJson(const json::Obj& r);
    bool operator==(const Scorecard&) const = default;
};

struct TrainFill {
    int barIndex = 0;
    QString side;  // as sent; see tradeSide()
    int qty = 0;
    double price = 0;
    bool forced = false;
    std::optional<QString> kind;  // as sent; see effectiveKind()

    TradeSide tradeSide() const;
    // kind, else forced for a forced fill, else manual.
    FillKind effectiveKind() const;
    bool isBuySide() const;
    bool isAuto() const;      // the server made it on its own
    QString markLabel() const;  // one letter on the chart
    QString sideLabel() const;  // the fill list's word

    static TrainFill fromJson(const json::Obj& r);
    bool operator==(const TrainFill&) const = default;
};

// The previous game on the same data.
struct TrainPrev {
    std::optional<double> returnPct;
    std::optional<int> openCount;
    std::optional<double> maxDrawdownPct;
    std::optional<int> playedBars;
    std::optional<QString> note;

    bool hasAnything() const;

    static TrainPrev fromJson(const json::Obj& r);
    bool operator==(const TrainPrev&) const = default;
};

struct WalletChange {
    int delta = 0;
    int balance = 0;

    // Any value; none unless an object with numbers under "delta" and "balance".
    static std::optional<WalletChange> fromJson(const std::optional<json::Value>& value);
    bool operator==(const WalletChange&) const = default;
};

// The position handed over at the start of a hold game.
struct SeededEntry {
    int barIndex = 0;
    double price = 0;
    int qty = 0;

    static SeededEntry fromJson(const json::Obj& r);
    bool operator==(const SeededEntry&) const = default;
};

struct SessionStrategy {
    QString id;
    QString name;

    static SessionStrategy fromJson(const json::Obj& r);
    bool operator==(const SessionStrategy&) const = default;
};

// The facts behind a pattern call: labelled numbers in the server's order.
struct PatternFacts {
    QString cond;
    std::vector<std::pair<QString, double>> facts;

    static PatternFacts fromJson(const json::Obj& r);
    bool operator==(const PatternFacts&) const = default;
};

// An object whose values were turned into text, in the server's order.
using TextMap = std::vector<std::pair<QString, QString>>;

struct SessionView {
    QString sessionId;
    bool daily = false;
    std::optional<QString> novelty;
    std::optional<bool> counted;
    QString mode;
    QString modeLabel;
    QString status = QStringLiteral("active");  // as sent; see gameStatus()
    int cursor = 0;
    int totalBars = 0;
    int contextBars = 0;
    double initialCash = 0;
    double cash = 0;
    int qty = 0;  // positive long, negative short
    double avgCost = 0;
    int sellable = 0;
    double equity = 0;
    double marginUsed = 0;
    std::optional<double> available;
    double maxLeverage = 1;
    double lastClose = 0;
    int lotSize = 100;
    QString unit = QStringLiteral("股");
    QString barUnit = QStringLiteral("天");
    QString barFreq = QStringLiteral("daily");
    int warmupBars = 250;
    bool allowShort = false;
    bool tPlusOne = true;
    std::vector<KlineBar> bars;
    std::vector<TrainFill> fills;
    std::vector<KlineBar> warmup;
    std::optional<QString> tsCode;
    std::optional<QString> displayName;
    std::optional<Scorecard> score;
    int holdingDays = 0;
    int lookDays = 0;
    int heavyDays = 0;
    int openCount = 0;
    std::optional<double> liquidationPrice;
    std::optional<double> takeProfit;
    std::optional<double> stopLoss;
    bool hasBenchmark = false;
    int elapsedSec = 0;
    int maxBuyQty = 0;
    std::optional<VtExtraMetric> extraMetric;
    double holdReturnPct = 0;
    int playedBars = 0;
    bool trial = false;
    std::optional<TierChange> tierChange;
    std::optional<WalletChange> walletChange;
    std::vector<TextMap> newAchievements;
    bool custom = false;
    std::optional<QString> pattern;
    std::optional<QString> patternName;
    std::optional<QString> signalName;
    std::optional<QString> patternSide;
    std::optional<QString> goal;
    std::optional<QString> goalTitle;
    std::optional<QString> replayOf;
    std::optional<TrainPrev> prev;
    std::optional<QString> note;
    int noteMax = 60;
    std::optional<QString> goalProgress;
    std::optional<bool> goalOnTrack;
    std::optional<PatternFacts> patternFacts;
    double startEquity = 0;
    std::optional<int> redraws;
    std::optional<std::vector<bool>> minuteDays;
    std::optional<SessionStrategy> strategy;
    std::optional<SeededEntry> seededEntry;

    // The reply's bar lists, for reading them straight from its text (json::parseTaking),
    // through the memory of the last reply's lists when given.
    static KlineBarLists barLists(std::shared_ptr<KlineBarListMemory> memory = nullptr);
    // Lists found in `taken` come from there; the document then holds them empty.
    static SessionView fromJson(const json::Obj& r, KlineBarLists* taken = nullptr);
    bool operator==(const SessionView&) const = default;

    bool isMinute() const { return barFreq == QLatin1String("minute"); }
    GameStatus gameStatus() const { return gameStatusOf(status); }
    bool isFinished() const { return gameStatus() == GameStatus::finished; }
    std::vector<VtPeriod> periods() const;
    // The indicator periods this game's warm-up can seed (features/training/model/indicator_choices.h).
    VtIndicatorChoices indicatorChoices() const;
    bool patternCanBacktest() const;

    double pnl() const;
    double pnlPct() const;  // unrounded
    double excessPct() const;
    int remaining() const;
    std::optional<double> liquidationDistance() const;

    // Whole lots only.
    int qtyFor(bool buy, double fraction) const;
    // A fraction too small for a lot still closes one, when one can be closed.
    int closeQtyFor(double fraction) const;
    bool closeRoundedUp(double fraction) const;
};

}  // namespace vt
