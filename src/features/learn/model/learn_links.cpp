/*
 * Reads the lesson links out of a JSON reply and answers which lesson fits a game or a strategy.
 * fromJson fills four key-to-lesson tables through tableOf, which passes each entry to
 * LearnLessonRef::tryFrom and leaves out the rejected ones. forSession and forStrategy search
 * those tables with learnRefIn. The reason that forSession attaches to a hit becomes the opening
 * words of learnRefFact and learnRefLabel.
 */
#include "features/learn/model/learn_links.h"

#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_reading.h"

namespace vt {

using namespace learnread;

namespace {

LearnRefTable tableOf(const json::Obj& r, std::string_view key) {
    LearnRefTable out;
    const auto table = r.tolerantObj(key);
    if (!table) return out;
    table->each([&](const std::string& k, const json::Value& v) {
        if (auto ref = LearnLessonRef::tryFrom(v)) out.emplace_back(QString::fromStdString(k), std::move(*ref));
    });
    return out;
}

// An empty string counts as absent, so forSession does not look it up; for a strategy it would
// otherwise reach the userStrategy fallback.
bool given(const std::optional<QString>& s) { return s && !s->isEmpty(); }

}  // namespace

std::optional<LearnLessonRef> LearnLessonRef::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r(value.raw(), value.path());
    LearnLessonRef ref;
    ref.key = text(r, "key");
    ref.title = text(r, "title");
    // A num that is missing or not a number becomes 0 and is rejected below. Fractions are cut
    // first: 2.9 counts as lesson 2, while 0.5 becomes 0 and drops the entry.
    ref.num = looseCount(r, "num").value_or(0);
    if (ref.key.isEmpty() || ref.num <= 0 || ref.title.isEmpty() || !isLearnLessonKey(ref.key)) return std::nullopt;
    return ref;
}

LearnLinks LearnLinks::fromJson(const json::Obj& r) {
    LearnLinks l;
    l.patterns = tableOf(r, "patterns");
    l.goals = tableOf(r, "goals");
    l.strategies = tableOf(r, "strategies");
    l.modes = tableOf(r, "modes");
    if (const auto v = r.tolerant("user_strategy")) l.userStrategy = LearnLessonRef::tryFrom(*v);
    return l;
}

// Scans in table order, so the first of two equal keys wins. The pointer refers into the table and
// is valid until that table changes or goes away.
const LearnLessonRef* learnRefIn(const LearnRefTable& table, const QString& key) {
    for (const auto& [k, ref] : table)
        if (k == key) return &ref;
    return nullptr;
}

std::optional<LearnSessionRef> LearnLinks::forSession(const std::optional<QString>& goal,
                                                      const std::optional<QString>& mode,
                                                      const std::optional<QString>& pattern,
                                                      const std::optional<QString>& strategy) const {
    // The search order differs from the parameter order. All four parameters share one type, so
    // swapped arguments would still compile.
    if (given(pattern))
        if (const auto* ref = learnRefIn(patterns, *pattern)) return LearnSessionRef{*ref, QStringLiteral("这个形态")};
    if (given(goal))
        if (const auto* ref = learnRefIn(goals, *goal)) return LearnSessionRef{*ref, QStringLiteral("这个任务")};
    // Once userStrategy is set, a non-empty strategy always ends the search here and the mode is
    // not consulted.
    if (given(strategy))
        if (auto ref = forStrategy(*strategy)) return LearnSessionRef{std::move(*ref), QStringLiteral("这类战法")};
    if (given(mode)) {
        if (const auto* ref = learnRefIn(modes, *mode)) {
            const bool practice = *mode == QStringLiteral("blind_a") || *mode == QStringLiteral("minute");
            return LearnSessionRef{*ref, practice ? QStringLiteral("这种练法") : QStringLiteral("这个品种")};
        }
    }
    return std::nullopt;
}

std::optional<LearnLessonRef> LearnLinks::forStrategy(const QString& id, const std::optional<QString>& sameAsId) const {
    if (const auto* ref = learnRefIn(strategies, id)) return *ref;
    if (sameAsId)
        if (const auto* ref = learnRefIn(strategies, *sameAsId)) return *ref;
    return userStrategy;
}

QString learnRefFact(const QString& reason, const LearnLessonRef& ref) {
    return reason + QStringLiteral("在学习路线第 ") + QString::number(ref.num) + QStringLiteral(" 课讲过");
}

QString learnRefLabel(const QString& reason, const LearnLessonRef& ref) {
    return learnRefFact(reason, ref) + QStringLiteral(" ·「") + ref.title + QStringLiteral("」");
}

QString learnBackLabel(const LearnLessonItem& lesson) {
    return learnBackShortLabel(lesson) + QStringLiteral("「") + lesson.title + QStringLiteral("」");
}

QString learnBackShortLabel(const LearnLessonItem& lesson) {
    return QStringLiteral("回到第 ") + QString::number(lesson.num) + QStringLiteral(" 课");
}

}  // namespace vt
