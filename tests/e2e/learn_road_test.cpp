// A lesson from end to end against the local training server: read it, hand in its
// quiz, start its practice game, play that game out and come back to the lesson by the
// link in the reveal.

#include "design/text.h"
#include "features/learn/ui/learn_link_views.h"
#include "features/learn/model/learn_course.h"
#include "features/learn/model/learn_lesson.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/ui/lesson_page.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/session_lesson_memory.h"
#include "features/training/state/training_providers.h"

#include "app_fixture.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::App;
using test::spinUntil;

template <class W = QWidget>
W* shown(QWidget& window, const QString& key) {
    for (W* w : window.findChildren<W*>(key))
        if (w->isVisibleTo(&window)) return w;
    return nullptr;
}

bool click(QWidget& window, const QString& key) {
    auto* b = shown<QAbstractButton>(window, key);
    if (!b) return false;
    b->click();
    return true;
}

LessonBody* lessonBody(QWidget& window) {
    for (LessonBody* b : window.findChildren<LessonBody*>())
        if (b->isVisibleTo(&window)) return b;
    return nullptr;
}

TEST(LearnRoad, ReadQuizPractiseAndComeBack) {
    App app({{"total_bars", 24}, {"warmup_bars", 60}, {"context_bars", 8}});
    app.router().go(QStringLiteral("/learn/candle"));
    ASSERT_TRUE(spinUntil([&] { return lessonBody(app.window) && lessonBody(app.window)->lesson().key == "candle"; }));
    LessonBody* body = lessonBody(app.window);

    // Read to the end.
    QScrollBar* bar = body->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(spinUntil([&] { return body->lesson().progress.read; }));

    // The quiz: one right, one wrong, handed in.
    ASSERT_TRUE(click(app.window, QStringLiteral("learn-option-0-1")));
    ASSERT_TRUE(click(app.window, QStringLiteral("learn-option-1-0")));
    test::drainEvents();
    ASSERT_TRUE(click(app.window, QStringLiteral("learn-quiz-submit")));
    ASSERT_TRUE(spinUntil([&] { return shown(app.window, QStringLiteral("learn-quiz-result")) != nullptr; }));
    EXPECT_EQ(shown<VtText>(app.window, QStringLiteral("learn-quiz-score"))->text(), "答对 1 / 2（最好 1）");

    // The practice opens a new game that carries the lesson.
    ASSERT_TRUE(click(app.window, QStringLiteral("learn-practice-go")));
    EXPECT_EQ(app.router().depth(), 2);
    ASSERT_TRUE(spinUntil([&] { return app.page() && app.game().view && !app.game().busy; }));
    const QString id = app.game().view->sessionId;
    EXPECT_EQ(app.scope->read(sessionLessonMemoryProvider).lessonOf(id), "candle");
    for (int guard = 0; guard < 20 && !app.game().view->isFinished(); ++guard) {
        app.key(Qt::Key_N);
        ASSERT_TRUE(app.settled());
    }
    ASSERT_TRUE(spinUntil([&] { return app.game().view->isFinished(); }));
    ASSERT_TRUE(spinUntil([&] { return app.revealSheet() != nullptr; }));

    // The reveal leads back to the lesson once the course has come.
    ASSERT_TRUE(spinUntil([&] {
        auto* link = app.revealSheet()->findChild<LearnBackLinkFor*>(QStringLiteral("reveal-learn"));
        return link && link->link() && link->isVisibleTo(app.revealSheet());
    }));
    LearnBackLink* back = app.revealSheet()->findChild<LearnBackLinkFor*>(QStringLiteral("reveal-learn"))->link();
    EXPECT_EQ(back->text(), "回到第 1 课「一根 K 线说了什么」");
    back->click();
    ASSERT_TRUE(spinUntil([&] { return app.sheet() == nullptr; }));
    EXPECT_EQ(app.router().location(), "/learn/candle");
    ASSERT_TRUE(spinUntil([&] {
        LessonBody* b = lessonBody(app.window);
        return b && b->lesson().key == "candle" && b->lesson().progress.practiced;
    }));
    auto* practised = shown(app.window, QStringLiteral("learn-mark-practice"));
    ASSERT_NE(practised, nullptr);
    EXPECT_EQ(practised->accessibleName(), "练过：已完成");
    EXPECT_NE(shown(app.window, QStringLiteral("learn-practice-done")), nullptr);
    // The quiz comes back as it was handed in.
    ASSERT_TRUE(spinUntil([&] { return shown(app.window, QStringLiteral("learn-quiz-last-attempt")) != nullptr; }));
}

// Every lesson of the course the local server serves: its practice leads somewhere, and
// a practice game starts, as the lesson's button would start it, with what it names.
TEST(LearnRoad, EveryPracticeOfTheCourseStartsWhatItNames) {
    App app({{"total_bars", 24}, {"warmup_bars", 60}, {"context_bars", 8}});
    const auto repo = app.scope->read(trainRepositoryProvider);
    const LearnCourse course = test::await(repo->fetchLearnCourse());
    int games = 0;
    QString shownId;
    for (const LearnStage& stage : course.stages) {
        for (const LearnLessonItem& item : stage.lessons) {
            if (!item.hasPractice) continue;
            SCOPED_TRACE(item.key.toStdString());
            const LearnLesson lesson = test::await(repo->fetchLearnLesson(item.key));
            ASSERT_TRUE(lesson.practice.has_value());
            const json::Json& action = lesson.practice->action;
            const std::optional<QString> location = learnPracticeLocation(action, item.key);
            ASSERT_TRUE(location.has_value()) << action.dump();
            if (lesson.practice->route()) continue;
            app.router().go(*location);
            ASSERT_TRUE(spinUntil([&] {
                const auto& g = app.game();
                return !g.busy && (g.error || g.ruleHint || (g.view && g.view->sessionId != shownId));
            })) << location->toStdString();
            const auto& g = app.game();
            ASSERT_FALSE(g.error) << g.error->toStdString();
            ASSERT_FALSE(g.ruleHint) << g.ruleHint->toStdString();
            shownId = g.view->sessionId;
            EXPECT_EQ(g.view->mode.toStdString(), action.value("mode", "blind_a"));
            if (action.contains("pattern")) {
                EXPECT_EQ(g.view->pattern, QString::fromStdString(action["pattern"].get<std::string>()));
            }
            ++games;
        }
    }
    EXPECT_GT(games, 0);
}

}  // namespace
}  // namespace vt
