/*
 * Turns the course reply into plain records and answers lookups on them. LearnCourse::fromJson
 * reads the stages through LearnStage::tryFrom, which reads its lessons through
 * LearnLessonItem::tryFrom, and collects progress separately under lesson keys. The tryFrom
 * readers give none for an entry that cannot be used, while the fromJson readers fall back to
 * defaults. Lessons and progress meet only when progressOf is asked for a key, so progress may be
 * held for a lesson that no stage lists.
 */
#include "features/learn/model/learn_course.h"

#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_reading.h"

#include <QHashFunctions>
#include <QStringList>

namespace vt {

using namespace learnread;

namespace {

QString nullable(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }
QString nullable(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Reads the shared fields once the entry is known to be an object.
json::Obj objOf(const json::Value& v) { return json::Obj(v.raw(), v.path()); }

}  // namespace

// ---- attempt ----

std::optional<LearnAttempt> LearnAttempt::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    const auto picks = r.tolerant("picks");
    if (!picks || !picks->isList() || picks->raw().empty()) return std::nullopt;
    LearnAttempt a;
    a.picks.reserve(picks->raw().size());
    // One bad pick rejects the whole attempt: a pick's position tells its question, so skipping
    // one would shift the later picks onto the wrong questions.
    for (const json::Json& e : picks->raw()) {
        // An index written with a fraction (1.0) is not an integer here.
        if (!e.is_number_integer()) return std::nullopt;
        const int pick = intPart(e);
        // Comparing the int with the original number exposes a lossy conversion: 4294967296 can
        // equal no 32-bit int, so it ends here.
        if (json::Json(pick) != e) return std::nullopt;  // beyond int: not an option index
        a.picks.push_back(pick);
    }
    a.correct = count(r, "correct");
    a.total = count(r, "total");
    a.at = optText(r, "at");
    return a;
}

QString LearnAttempt::toString() const {
    QStringList p;
    for (int v : picks) p << QString::number(v);
    // The server's own text is filled in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("LearnAttempt(picks: [%1], correct: %2/%3, at: %4)")
        .arg(p.join(QStringLiteral(", ")))
        .arg(correct)
        .arg(total)
        .arg(nullable(at));
}

std::size_t qHash(const LearnAttempt& a, std::size_t seed) noexcept {
    for (int v : a.picks) seed = qHashMulti(seed, v);
    // Mixing in has_value lets a missing time and an empty one hash differently, as they also
    // compare unequal.
    return qHashMulti(seed, a.correct, a.total, a.at.value_or(QString()), a.at.has_value());
}

// ---- progress ----

LearnProgress LearnProgress::fromJson(const json::Value& value) {
    if (!value.isObject()) return defaults();
    const json::Obj r = objOf(value);
    LearnProgress p;
    p.read = r.flag("read");
    p.quizBest = optCount(r, "quiz_best");
    p.quizTotal = count(r, "quiz_total");
    p.practiced = r.flag("practiced");
    // An unusable attempt leaves lastAttempt empty; the rest of the progress is kept.
    if (const auto a = r.tolerant("last_attempt")) p.lastAttempt = LearnAttempt::tryFrom(*a);
    return p;
}

LearnProgress LearnProgress::fromJson(const std::optional<json::Value>& value) {
    return value ? fromJson(*value) : defaults();
}

const LearnProgress& LearnProgress::defaults() {
    // Built once and kept until the program ends, so progressOf can return a reference to it.
    static const LearnProgress d;
    return d;
}

QString LearnProgress::toString() const {
    return QStringLiteral("LearnProgress(read: %1, quiz: %2/%3, practiced: %4, lastAttempt: %5)")
        .arg(boolText(read), nullable(quizBest))
        .arg(quizTotal)
        .arg(boolText(practiced), lastAttempt ? lastAttempt->toString() : QStringLiteral("null"));
}

std::size_t qHash(const LearnProgress& p, std::size_t seed) noexcept {
    // The -1 only fills the slot of a missing score; has_value keeps it distinct from a real
    // value.
    seed = qHashMulti(seed, p.read, p.quizBest.value_or(-1), p.quizBest.has_value(), p.quizTotal, p.practiced);
    return p.lastAttempt ? qHash(*p.lastAttempt, seed) : qHashMulti(seed, 0);
}

// ---- course map ----

std::optional<LearnLessonItem> LearnLessonItem::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnLessonItem l;
    l.key = text(r, "key");
    l.title = text(r, "title");
    // Judged before the other fields are read, so their types do not matter for an entry that is
    // dropped.
    if (l.key.isEmpty() || l.title.isEmpty() || !isLearnLessonKey(l.key)) return std::nullopt;
    l.num = looseCount(r, "num").value_or(0);
    l.gist = text(r, "gist");
    l.ready = r.flag("ready");
    l.minutes = looseCount(r, "minutes");
    l.hasQuiz = r.flag("has_quiz");
    l.hasPractice = r.flag("has_practice");
    return l;
}

std::optional<LearnStage> LearnStage::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnStage s;
    s.key = text(r, "key");
    s.title = text(r, "title");
    if (s.key.isEmpty() || s.title.isEmpty()) return std::nullopt;
    // A stage whose list gives no lessons is still kept.
    s.lessons = listOf(r, "lessons", LearnLessonItem::tryFrom);
    s.n = count(r, "n");
    s.level = text(r, "level");
    s.intro = text(r, "intro");
    return s;
}

LearnCourse LearnCourse::fromJson(const json::Obj& r) {
    LearnCourse c;
    c.stages = listOf(r, "stages", LearnStage::tryFrom);
    if (const auto p = r.tolerantObj("progress")) {
        p->each([&](const std::string& key, const json::Value& v) {
            const LearnProgress progress = LearnProgress::fromJson(v);
            const QString k = QString::fromStdString(key);
            if (isLearnLessonKey(k)) c.progress.emplace_back(k, progress);
        });
    }
    c.next = optText(r, "next");
    // Only the form of the key is checked, not that a stage lists it, so lessonByKey(next) can
    // still give none.
    if (c.next && (c.next->isEmpty() || !isLearnLessonKey(*c.next))) c.next.reset();
    c.done = count(r, "done");
    c.total = count(r, "total");
    c.reviewDue = count(r, "review_due");
    return c;
}

// The pointers hold only while this course lives and its stages stay unchanged.
std::optional<LearnCourse::Located> LearnCourse::locate(const std::optional<QString>& key) const {
    if (!key) return std::nullopt;
    for (const LearnStage& s : stages)
        for (const LearnLessonItem& l : s.lessons)
            if (l.key == *key) return Located{&l, &s};
    return std::nullopt;
}

std::optional<LearnLessonItem> LearnCourse::lessonByKey(const std::optional<QString>& key) const {
    const auto at = locate(key);
    if (!at) return std::nullopt;
    // A copy, so unlike the result of locate it may outlive the course.
    return *at->lesson;
}

std::vector<LearnLessonItem> LearnCourse::lessons() const {
    std::vector<LearnLessonItem> out;
    for (const LearnStage& s : stages) out.insert(out.end(), s.lessons.begin(), s.lessons.end());
    return out;
}

int LearnCourse::readyCount() const {
    int n = 0;
    // Counted from the lessons actually kept, independently of the server's done and total.
    for (const LearnStage& s : stages)
        for (const LearnLessonItem& l : s.lessons) n += l.ready ? 1 : 0;
    return n;
}

const LearnProgress& LearnCourse::progressOf(const QString& key) const {
    for (const auto& [k, p] : progress)
        if (k == key) return p;
    // The reference points either into this course or to the shared default, so a caller cannot
    // tell a missing entry from a default one.
    return LearnProgress::defaults();
}

}  // namespace vt
