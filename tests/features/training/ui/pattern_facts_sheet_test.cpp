// The pattern-facts sheet: its figures by size ("—" for one that is not a finite
// number), the rule, and the lesson link once the local server's links name the pattern.

#include "design/modal.h"
#include "features/learn/api.h"
#include "design/text.h"
#include "features/training/ui/parts/fit_line.h"
#include "features/training/ui/parts/pattern_facts_sheet.h"

#include "features/training/ui/review_fixture.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cmath>

namespace vt {
namespace {

using test::ReviewEnv;

QWidget* sheet(ReviewEnv& env) {
    auto* stack = VtModalStack::find(&env.window);
    return stack && stack->top() ? stack->top()->content()->findChild<QWidget*>(QStringLiteral("pattern-facts")) : nullptr;
}

PatternFacts facts() {
    return PatternFacts{QStringLiteral("vol >= 2 * ma5_vol"),
                        {{QStringLiteral("成交量"), 25000}, {QStringLiteral("实体占比"), 0.5}, {QStringLiteral("量比"), std::nan("")}}};
}

TEST(PatternFactsSheet, FiguresRuleAndLessonLink) {
    ReviewEnv env(false);
    showPatternFactsSheet(&env.window, facts(), QStringLiteral("锤子线"), QStringLiteral("hammer_low"));
    ASSERT_NE(sheet(env), nullptr);
    QStringList values;
    for (FitLine* v : sheet(env)->findChildren<FitLine*>(QStringLiteral("pattern-fact-value"))) values << v->text();
    EXPECT_EQ(values, (QStringList{"2.50 万", "0.500", "—"}));
    EXPECT_EQ(sheet(env)->findChild<VtText*>(QStringLiteral("pattern-facts-title"))->text(), QStringLiteral("这一根凭什么算「锤子线」"));
    EXPECT_EQ(sheet(env)->findChild<VtText*>(QStringLiteral("pattern-facts-cond"))->text(), QStringLiteral("vol >= 2 * ma5_vol"));

    // The link comes once the lesson links are in.
    ASSERT_TRUE(test::spinUntil([&] { return sheet(env)->findChild<QAbstractButton*>(QStringLiteral("pattern-facts-learn")); }));
    EXPECT_TRUE(sheet(env)->findChild<QAbstractButton*>(QStringLiteral("pattern-facts-learn"))->text().startsWith(QStringLiteral("这个形态在学习路线第 ")));
}

TEST(PatternFactsSheet, NoLinkWithoutAPatternOrAnEntry) {
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(QStringLiteral("no_such"))}) {
        ReviewEnv env(false);
        showPatternFactsSheet(&env.window, facts(), QStringLiteral("锤子线"), id);
        ASSERT_NE(sheet(env), nullptr);
        // Long enough for the links to have come in.
        ASSERT_TRUE(test::spinUntil([&] { return env.scope.read(learnLinksProvider).hasValue() || !id; }));
        test::drainEvents();
        EXPECT_EQ(sheet(env)->findChild<QWidget*>(QStringLiteral("pattern-facts-learn")), nullptr);
        sheet(env)->window()->findChild<QAbstractButton*>(QStringLiteral("pattern-facts-ok"))->click();
        ASSERT_TRUE(test::spinUntil([&] { return sheet(env) == nullptr; }));
    }
}

}  // namespace
}  // namespace vt
