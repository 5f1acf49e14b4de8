#pragma once
// The one client of the training endpoints: a method per endpoint, each one call on the
// shared ApiClient and its reply read into a model. No state, no cache.

#include "features/training/model/train_filters.h"
#include "features/training/model/wire_words.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace vt {

class ApiClient;
struct AppCommunity;
struct AppRelease;
class KlineBarListMemory;
struct ActivePointer;
struct DailyQuestion;
struct DataRecipeView;
struct HistoryFeed;
struct IntradayView;
struct SessionRecord;
struct SessionReview;
struct SessionView;
struct StandingGoalSettings;
struct TrainFocus;
struct TrainGoal;
struct TrainMode;
struct TrainProfile;
struct TrainPattern;
struct TrainReason;
struct TrainReport;
struct TrainSuggestion;
struct TrainWeek;
struct StrategyBlocks;
struct StrategyBook;
struct StrategyDraft;
struct StrategyExamples;
struct StrategySpec;
struct TrainStrategy;
struct StrategyPractice;
struct LearnCourse;
struct LearnLesson;
struct LearnLinks;
struct LearnProgress;
struct LearnQuizResult;
struct LearnReviewBatch;
struct LearnReviewResult;

// What a new game is opened with besides its mode.
struct OpenOptions {
    bool daily = false;
    std::optional<TrainFilters> filters;  // none: no filter keys at all
    std::optional<QString> goal;
    bool parkActive = false;
    std::optional<QString> pattern;
    bool redraw = false;
    std::optional<QString> strategyId;
};

struct OrderRequest {
    TradeSide side = TradeSide::buy;
    std::optional<int> qty;
    std::optional<double> pct;  // a fraction of the base
    std::optional<QString> reason;
};

struct HistoryQuery {
    QString filter = QStringLiteral("all");  // "all", "scored" or "held"
    bool includeArchived = false;
    std::optional<QString> mode;
    int offset = 0;
};

class TrainRepository {
public:
    explicit TrainRepository(std::shared_ptr<ApiClient> client);

    const std::shared_ptr<ApiClient>& client() const { return client_; }

    // Games. Every id goes into its path checked and encoded; a bad one fails with
    // ApiException 404 and nothing is sent.
    QCoro::Task<SessionView> getSession(QString id) const;
    QCoro::Task<SessionView> open(QString mode, bool resumeActive, OpenOptions options = {}) const;
    QCoro::Task<SessionView> createRedrawSession(QString mode, std::optional<TrainFilters> filters,
                                                 std::optional<QString> pattern, std::optional<QString> goal) const;
    QCoro::Task<SessionView> createStrategyRedrawSession(QString mode, std::optional<TrainFilters> filters,
                                                         std::optional<QString> pattern, std::optional<QString> goal,
                                                         QString strategyId) const;
    QCoro::Task<SessionView> createDailySession(QString mode) const;
    QCoro::Task<SessionView> step(QString id, int n) const;
    QCoro::Task<SessionView> order(QString id, OrderRequest request) const;
    // No value clears that bracket.
    QCoro::Task<SessionView> setBracket(QString id, std::optional<double> stopLoss,
                                        std::optional<double> takeProfit) const;
    QCoro::Task<SessionView> finish(QString id) const;
    QCoro::Task<SessionView> replay(QString id) const;
    QCoro::Task<SessionReview> review(QString id) const;
    QCoro::Task<DataRecipeView> dataRecipe(QString id) const;
    QCoro::Task<IntradayView> fetchIntraday(QString id, int row) const;
    // No note clears it; the saved note comes back.
    QCoro::Task<std::optional<QString>> saveNote(QString id, std::optional<QString> note) const;
    QCoro::Task<TrainFocus> pinNote(QString id) const;
    QCoro::Task<void> archiveSession(QString id, bool archived) const;
    QCoro::Task<void> deleteSession(QString id) const;
    // Every failure gives none: the pointer is an optional hint.
    QCoro::Task<std::optional<ActivePointer>> activePointer() const;
    // Games moved from the guest to the account.
    QCoro::Task<int> adoptGuestSessions() const;

    // Catalogue and player data.
    QCoro::Task<std::vector<TrainMode>> listModes() const;
    QCoro::Task<std::vector<TrainPattern>> listPatterns() const;
    QCoro::Task<std::vector<TrainGoal>> listGoals() const;
    // Every failure gives an empty list.
    QCoro::Task<std::vector<TrainReason>> listReasons(bool shortSide) const;
    QCoro::Task<DailyQuestion> daily() const;
    // Every failure gives none.
    QCoro::Task<std::optional<TrainSuggestion>> suggestion() const;
    QCoro::Task<std::vector<SessionRecord>> history() const;
    QCoro::Task<HistoryFeed> historyPage(HistoryQuery query) const;
    QCoro::Task<TrainWeek> fetchWeek() const;
    QCoro::Task<TrainProfile> profile() const;
    QCoro::Task<TrainReport> fetchReport() const;
    QCoro::Task<StandingGoalSettings> settings() const;
    // No goal clears it.
    QCoro::Task<void> setStandingGoal(std::optional<QString> goal) const;
    // None when nothing is pinned (an empty reply).
    QCoro::Task<std::optional<TrainFocus>> focus() const;
    QCoro::Task<void> clearFocus() const;

    // Strategies.
    QCoro::Task<StrategyBook> listStrategies() const;
    // The stored strategy comes back, inside "item" or as the whole reply.
    QCoro::Task<TrainStrategy> createStrategy(StrategyDraft draft) const;
    QCoro::Task<TrainStrategy> updateStrategy(QString id, QString name, QString memo, StrategySpec spec) const;
    QCoro::Task<void> archiveStrategy(QString id) const;
    QCoro::Task<StrategyBlocks> strategyBlocks() const;
    QCoro::Task<StrategyExamples> strategyExamples(QString id) const;
    // The pattern goes into the query only when given.
    QCoro::Task<StrategyPractice> strategyPractice(QString mode, std::optional<QString> pattern,
                                                   QString strategyId) const;

    // Lessons. A lesson key that breaks the lesson-key rule fails with ApiException
    // "没有这一课" (404) and nothing is sent.
    QCoro::Task<LearnCourse> fetchLearnCourse() const;
    QCoro::Task<LearnLesson> fetchLearnLesson(QString key) const;
    QCoro::Task<LearnProgress> markLearnRead(QString key) const;
    // answers: the option picked per question, in question order.
    QCoro::Task<LearnQuizResult> submitLearnQuiz(QString key, std::vector<int> answers) const;
    QCoro::Task<LearnReviewBatch> fetchLearnReview() const;
    QCoro::Task<LearnReviewResult> submitLearnReview(QString lesson, int index, int answer) const;
    QCoro::Task<LearnLinks> fetchLearnLinks() const;

    // The app's release manifest and community groups.
    QCoro::Task<AppRelease> release() const;
    QCoro::Task<AppCommunity> community() const;

    static constexpr int kHistoryLimit = 12;

private:
    std::shared_ptr<ApiClient> client_;
    std::shared_ptr<KlineBarListMemory> barMemory_;  // the last game reply's bar lists
};

}  // namespace vt
