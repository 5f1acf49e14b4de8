#include "app_routes.h"

#include "app/not_found_page.h"
#include "features/auth/ui/login_page.h"
#include "features/backtest/ui/backtest_page.h"
#include "features/backtest/ui/saved_runs_page.h"
#include "features/download/ui/download_page.h"
#include "features/home/ui/home_page.h"
#include "features/home/ui/wallet_page.h"
#include "features/learn/ui/learn_page.h"
#include "features/learn/ui/learn_review_page.h"
#include "features/learn/ui/lesson_page.h"
#include "features/lobby/ui/history_page.h"
#include "features/lobby/ui/lobby_page.h"
#include "features/profile/ui/profile_page.h"
#include "features/stats/ui/stats_page.h"
#include "features/strategy/ui/strategy_detail_page.h"
#include "features/strategy/ui/strategy_page.h"
#include "features/training/ui/review_page.h"
#include "features/training/ui/training_page.h"

namespace vt {

namespace {

template <class Page>
VtPageBuilder plain() {
    return [](const VtRouteMatch&) -> QWidget* { return new Page; };
}

QString param(const VtRouteMatch& m, const char* name) { return m.params.value(QString::fromLatin1(name)); }

}  // namespace

std::vector<VtRouteDef> vtAppRoutes() {
    return {
        {QStringLiteral("/login"),
         [](const VtRouteMatch& m) -> QWidget* { return new LoginPage(m.query.value(QStringLiteral("from"))); }},
        {QStringLiteral("/"), plain<HomePage>()},
        {QStringLiteral("/learn"), plain<LearnPage>()},
        {QStringLiteral("/learn/review"), plain<LearnReviewPage>()},
        {QStringLiteral("/learn/:key"), [](const VtRouteMatch& m) -> QWidget* { return new LessonPage(param(m, "key")); }},
        {QStringLiteral("/practice"), plain<LobbyPage>()},
        {QStringLiteral("/history"), plain<HistoryPage>()},
        {QStringLiteral("/profile"), [](const VtRouteMatch&) -> QWidget* { return new ProfilePage(QStringLiteral("all")); }},
        {QStringLiteral("/wallet"), plain<WalletPage>()},
        {QStringLiteral("/download"), plain<DownloadPage>()},
        {QStringLiteral("/backtest"),
         [](const VtRouteMatch& m) -> QWidget* {
             return new BacktestPage(m.query.value(QStringLiteral("pattern")), m.query.value(QStringLiteral("job")));
         },
         // The page writes its job into its own location and keeps its state meanwhile.
         [](QWidget* page, const VtRouteMatch& m) {
             auto* backtest = qobject_cast<BacktestPage*>(page);
             if (backtest) backtest->setLocationArgs(m.query.value(QStringLiteral("pattern")), m.query.value(QStringLiteral("job")));
             return backtest != nullptr;
         }},
        {QStringLiteral("/backtest/runs"), plain<SavedRunsPage>()},
        {QStringLiteral("/backtest/runs/:id"),
         [](const VtRouteMatch& m) -> QWidget* { return new SavedRunDetailPage(param(m, "id")); }},
        {QStringLiteral("/strategy"), plain<StrategyPage>()},
        {QStringLiteral("/strategy/:id"),
         [](const VtRouteMatch& m) -> QWidget* { return new StrategyDetailPage(param(m, "id")); }},
        {QStringLiteral("/stats"), plain<StatsPage>()},
        {QStringLiteral("/review"),
         [](const VtRouteMatch& m) -> QWidget* {
             return new ReviewPage(m.query.valueOr(QStringLiteral("session"), QString()), m.query.value(QStringLiteral("lesson")));
         }},
        {QStringLiteral("/training"),
         [](const VtRouteMatch& m) -> QWidget* { return new TrainingPage(trainingPageArgs(m.query)); },
         [](QWidget* page, const VtRouteMatch& m) {
             auto* training = qobject_cast<TrainingPage*>(page);
             if (training) training->updateArgs(trainingPageArgs(m.query));
             return training != nullptr;
         }},
    };
}

QWidget* vtBuildNotFoundPage(const VtRouteMatch&) { return new VtNotFoundPage; }

std::shared_ptr<const VtRouteTable> vtAppRouteTable() {
    return std::make_shared<const VtRouteTable>(VtRouteTable{vtAppRoutes(), vtBuildNotFoundPage});
}

}  // namespace vt
