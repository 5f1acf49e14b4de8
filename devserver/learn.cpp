// The lesson endpoints under "/api/train/learn": the course of data/learn_course.json
// with each player's progress, lessons, quizzes, the review book of questions answered
// wrong, and the links from patterns, tasks, strategies and modes to lessons.
//
// Progress is kept per caller (account or guest). A lesson's practice counts as done
// from the games the caller finished here: a game of the practice's mode (and pattern,
// when it names one); a "strategy" practice once the caller saved a strategy of their
// own; a "profile" practice after any finished game.

#include "app.h"

#include "auth.h"
#include "catalogue.h"
#include "game_store.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace vtdev {

namespace {

// The pattern is compiled once, on first use. A key that breaks it, say one with capitals or
// longer than 32 characters, is treated in indexOf() like an unknown lesson.
const std::regex& lessonKeyRule() {
    static const std::regex re("^[a-z0-9-]{1,32}$");
    return re;
}

// `best` is kept across submissions, while the other fields describe the latest attempt and are
// replaced by the next one. `picks` holds one chosen option per question, in quiz order.
struct QuizRecord {
    int best = 0;
    int total = 0;
    std::vector<int> picks;
    int correct = 0;
    std::string at;
};

// The lesson key and the question's position in that lesson's quiz identify an entry, and
// addToReview() keeps at most one per pair. `wrong` counts the misses, starting at 1.
struct ReviewEntry {
    std::string lesson;
    int index = 0;
    int wrong = 0;
};

// One caller's state, held in memory only. A default-made Learner is a valid newcomer, which is
// why lookups may create one freely.
struct Learner {
    std::set<std::string> read;
    std::map<std::string, QuizRecord> quiz;
    std::vector<ReviewEntry> review;  // oldest first; all due at once
};

// `source` and `stage` point into the catalogue's course document and own nothing, so that
// document must stay where it is for as long as the store lives.
struct Lesson {
    const json* source = nullptr;
    std::string key;
    int num = 0;
    bool ready = false;
    const json* stage = nullptr;
};

// The lesson list is fixed at construction and only the learners change afterwards. Both
// references must outlive the store.
class LearnStore {
public:
    // Flattens the stages into one list and numbers the lessons straight through: if the first
    // stage has three, the second starts at 4. Lessons that are not ready take a number too, so
    // publishing one later does not renumber the rest. A missing "stages", "lessons" or "key"
    // throws here.
    LearnStore(const Catalogue& cat, GameStore& games) : cat_(cat), games_(games) {
        int num = 0;
        for (const json& stage : cat.file("learn_course").at("stages"))
            for (const json& l : stage.at("lessons"))
                lessons_.push_back({&l, l.at("key").get<std::string>(), ++num, l.value("ready", false), &stage});
    }

    void clear() { learners_.clear(); }

    // The owner may be empty, since the GET route asks for no identity. The calls that write
    // progress do require one, so an anonymous caller sees no reads, quiz results or review
    // entries.
    json course(const std::string& owner) {
        // operator[] adds an empty record for a new owner. The reference survives the further
        // lookups in progressOf(), because inserting into a std::map moves no existing element.
        const Learner& me = learners_[owner];
        json stages = json::array();
        json progress = json::object();
        std::string next;
        int done = 0;
        for (const json& stage : cat_.file("learn_course").at("stages")) {
            json items = json::array();
            for (const Lesson& l : lessons_) {
                // Stages are matched by address, not by key. This works only while the catalogue
                // hands out the same document object that the constructor walked.
                if (l.stage != &stage) continue;
                const json& s = *l.source;
                items.push_back(json{{"key", l.key},
                                     {"num", l.num},
                                     {"title", s.at("title")},
                                     {"gist", s.value("gist", "")},
                                     {"ready", l.ready},
                                     {"minutes", s.value("minutes", json())},
                                     {"has_quiz", !s.value("quiz", json::array()).empty()},
                                     {"has_practice", s.contains("practice")}});
                progress[l.key] = progressOf(owner, l);
                // `done` counts the lessons marked read; quiz and practice play no part. `next` is
                // the first ready lesson not yet read: with lesson 1 read and lesson 2 not ready,
                // it is lesson 3.
                if (me.read.count(l.key)) ++done;
                if (next.empty() && l.ready && !me.read.count(l.key)) next = l.key;
            }
            json out = Catalogue::publicView(stage);
            // The full lessons are swapped for the short items built above. Erasing first also
            // moves the key to the end, as ordered_json keeps insertion order.
            out.erase("lessons");
            out["lessons"] = items;
            stages.push_back(out);
        }
        return json{{"stages", stages}, {"progress", progress}, {"next", next.empty() ? json() : json(next)},
                    {"done", done},     {"total", int(lessons_.size())}, {"review_due", int(me.review.size())}};
    }

    // A lesson that is not ready gets the same 404 as one that does not exist. The position is
    // kept, not just the lesson, because neighbour() walks the list from it.
    json lesson(const std::string& owner, const std::string& key) {
        const std::size_t at = indexOf(key);
        const Lesson& l = lessons_[at];
        const json& s = *l.source;
        json blocks = json::array();
        for (const json& b : s.value("blocks", json::array())) blocks.push_back(blockOut(b));
        json out{{"key", l.key}, {"num", l.num}, {"title", s.at("title")}, {"gist", s.value("gist", "")},
                 {"minutes", s.value("minutes", json())},
                 {"stage", json{{"key", l.stage->at("key")}, {"n", l.stage->value("n", 0)}, {"title", l.stage->at("title")}}},
                 {"blocks", blocks}, {"quiz", s.value("quiz", json::array())}, {"web_url", nullptr}};
        // The key is left out altogether when the lesson has no practice, unlike `prev` and
        // `next`, which are null when there is nothing to point to.
        if (s.contains("practice")) out["practice"] = s["practice"];
        out["prev"] = neighbour(at, -1);
        out["next"] = neighbour(at, +1);
        out["progress"] = progressOf(owner, l);
        return out;
    }

    json markRead(const std::string& owner, const std::string& key) {
        const Lesson& l = lessons_[indexOf(key)];
        // `read` is a set, so marking a lesson twice changes nothing.
        learners_[owner].read.insert(l.key);
        return json{{"progress", progressOf(owner, l)}};
    }

    // Grades one attempt and files each missed question for review. With right answers 0, 2, 1 and
    // picks 0, 1, 1 the result is 2 of 3, and question index 1 goes to the review book. A right
    // answer here does not take an older entry out; only answerReview() does that.
    json submitQuiz(const std::string& owner, const std::string& key, const json& body) {
        const Lesson& l = lessons_[indexOf(key)];
        const json quiz = l.source->value("quiz", json::array());
        if (quiz.empty()) throw notFound("这一课没有测验");
        const auto it = body.find("answers");
        // The count must match exactly, as the loop below pairs answers with questions by
        // position. This is checked before the learner's record is touched.
        if (it == body.end() || !it->is_array() || it->size() != quiz.size())
            throw invalidField("answers", "answers 应是每题一个选项的列表", "value_error.list");
        Learner& me = learners_[owner];
        QuizRecord& rec = me.quiz[l.key];
        rec.picks.clear();
        rec.correct = 0;
        for (std::size_t i = 0; i < quiz.size(); ++i) {
            const json& a = (*it)[i];
            if (!a.is_number_integer()) throw invalidField("answers", "选项应为整数", "type_error.integer");
            const int pick = a.get<int>();
            rec.picks.push_back(pick);
            if (pick == quiz[i].at("answer").get<int>()) {
                ++rec.correct;
            } else {
                addToReview(me, l.key, int(i));
            }
        }
        rec.total = int(quiz.size());
        // A worse attempt leaves the best score alone: after a 3, a 2 still reports 3.
        rec.best = std::max(rec.best, rec.correct);
        rec.at = isoTime(nowEpochSeconds());
        return json{{"correct", rec.correct}, {"total", rec.total}, {"best", rec.best}, {"progress", progressOf(owner, l)}};
    }

    // Returns the oldest entries first, at most kBatch of them, while `total` counts the whole
    // book. With 25 entries the reply holds 20 items and a total of 25.
    json review(const std::string& owner) {
        const Learner& me = learners_[owner];
        json items = json::array();
        for (const ReviewEntry& e : me.review) {
            if (items.size() >= kBatch) break;
            const Lesson& l = lessons_[indexOf(e.lesson)];
            // The index was stored by submitQuiz() while looping over this same quiz, so it is in
            // range as long as the course document is unchanged.
            const json& q = l.source->at("quiz").at(std::size_t(e.index));
            items.push_back(json{{"lesson", l.key}, {"lesson_title", l.source->at("title")}, {"index", e.index},
                                 {"question", q.at("q")}, {"options", q.at("options")}, {"answer", q.at("answer")},
                                 {"why", q.value("why", "")}, {"wrong_n", e.wrong}});
        }
        return json{{"items", items}, {"total", int(me.review.size())}};
    }

    // Only a question already in the caller's book can be answered. A right answer removes it; a
    // wrong one raises its count and leaves it in place.
    json answerReview(const std::string& owner, const json& body) {
        const auto lesson = optString(body, "lesson");
        const auto index = optInt(body, "index");
        const auto answer = optInt(body, "answer");
        if (!lesson || !index || !answer) throw invalidField("", "需要 lesson、index 和 answer");
        const Lesson& l = lessons_[indexOf(*lesson)];
        Learner& me = learners_[owner];
        const auto entry = std::find_if(me.review.begin(), me.review.end(),
                                        [&](const ReviewEntry& e) { return e.lesson == l.key && e.index == *index; });
        // This test must come before the quiz lookup: a matching entry is what shows that the
        // index sent by the client is a real question.
        if (entry == me.review.end()) throw notFound("这道题不在错题本里");
        const json& q = l.source->at("quiz").at(std::size_t(*index));
        const bool correct = *answer == q.at("answer").get<long long>();
        if (correct) {
            // Erasing invalidates `entry`, so nothing after this may use it. `q` belongs to the
            // course document and stays valid for the reply.
            me.review.erase(entry);
        } else {
            ++entry->wrong;
        }
        return json{{"correct", correct}, {"answer", q.at("answer")}, {"why", q.value("why", "")}, {"left", int(me.review.size())}};
    }

    // Turns lesson keys into short references that a client can show. The result is the same for
    // every caller.
    json links() const {
        const json& src = cat_.file("learn_links");
        json out = json::object();
        for (const char* table : {"patterns", "goals", "strategies", "modes"}) {
            json t = json::object();
            // A named copy is needed because items() only refers to its object; called on the
            // temporary from value(), it would dangle during the loop. A missing table gives an
            // empty object.
            const json entries = src.value(table, json::object());
            for (const auto& [key, lesson] : entries.items()) t[key] = refOf(lesson.get<std::string>());
            out[table] = t;
        }
        out["user_strategy"] = src.contains("user_strategy") ? refOf(src["user_strategy"].get<std::string>()) : json();
        return out;
    }

private:
    static constexpr std::size_t kBatch = 20;

    // The gate for every lesson key that comes from a request: it returns a position in lessons_
    // or throws a 404, and so callers need no check of their own.
    std::size_t indexOf(const std::string& key) const {
        if (!std::regex_match(key, lessonKeyRule())) throw notFound("没有这一课");
        for (std::size_t i = 0; i < lessons_.size(); ++i)
            if (lessons_[i].key == key && lessons_[i].ready) return i;
        throw notFound("没有这一课");
    }

    // Unlike indexOf() this also finds lessons that are not ready, and an unknown key gives null
    // instead of an error.
    json refOf(const std::string& key) const {
        for (const Lesson& l : lessons_)
            if (l.key == key) return json{{"key", l.key}, {"num", l.num}, {"title", l.source->at("title")}};
        return json();
    }

    // The nearest published lesson before or after, across stages.
    json neighbour(std::size_t at, int step) const {
        // The counter is signed so that stepping back from the first lesson gives -1 and ends the
        // loop; the reply is then null.
        for (long i = long(at) + step; i >= 0 && i < long(lessons_.size()); i += step) {
            const Lesson& l = lessons_[std::size_t(i)];
            if (l.ready) return json{{"key", l.key}, {"title", l.source->at("title")}};
        }
        return json();
    }

    // A statistics block lists patterns by id; its rows come from their back-test verdicts.
    json blockOut(const json& b) const {
        if (b.value("type", "") != "stat" || !b.contains("_patterns")) return Catalogue::publicView(b);
        json rows = json::array();
        for (const json& id : b["_patterns"]) {
            const PatternConfig* p = cat_.pattern(id.get<std::string>());
            // A pattern that the catalogue does not know, or one without a verdict, loses its row;
            // the rest of the block is still shown.
            if (!p || !p->reply.contains("verdict")) continue;
            const json& v = p->reply["verdict"];
            const double edge = v.value("edge_local_pp", 0.0);
            const double t = v.value("edge_local_t", 0.0);
            // The t value decides first: below 2 in size, the edge is not called either way,
            // however large. An edge of 3 with t 1.5 gets the undecided text; an edge of -1.2 with
            // t -2.4 gets the losing one.
            const char* say = std::abs(t) < 2 ? "样本里分不出好坏" : edge > 0 ? "回测里跑赢了持有" : "回测里跑输了持有";
            rows.push_back(json{{"pattern", p->id}, {"name", p->name}, {"side", p->side}, {"edge_pp", edge}, {"t", t},
                                {"n", v.value("n_trades", 0)}, {"say", say}});
        }
        json out = Catalogue::publicView(b);
        out["rows"] = rows;
        return out;
    }

    // Nothing is stored for practice: the answer is worked out from the caller's games and
    // strategies on each call. course() asks once per lesson, so each lesson with a practice reads
    // the history again.
    bool practiced(const std::string& owner, const Lesson& l) {
        const json& s = *l.source;
        if (!s.contains("practice")) return false;
        const json& action = s["practice"].at("action");
        const json history = games_.players().history(owner, 1000, 0, std::nullopt, "all", true);
        const auto finished = [&](const json& g) { return g.value("status", "") == "finished"; };
        // A route takes precedence over mode and pattern. Any route other than the two handled
        // here leaves the practice undone.
        if (action.contains("route")) {
            const std::string route = action.value("route", "");
            if (route == "profile") return std::any_of(history["items"].begin(), history["items"].end(), finished);
            if (route == "strategy") {
                const json book = games_.strategies().list(owner, true);
                return std::any_of(book["items"].begin(), book["items"].end(),
                                   [](const json& st) { return st.value("source", "") == "user"; });
            }
            return false;
        }
        const std::string mode = action.value("mode", "");
        const std::string pattern = action.value("pattern", "");
        // With no pattern named, `p` stays null and the mode alone decides.
        const PatternConfig* p = pattern.empty() ? nullptr : cat_.pattern(pattern);
        return std::any_of(history["items"].begin(), history["items"].end(), [&](const json& g) {
            if (!finished(g) || g.value("mode", "") != mode) return false;
            // History items are compared by the pattern's name, not its id. A game without a name
            // yields null here, which does not match.
            return !p || g.value("pattern_name", json()) == json(p->name);
        });
    }

    // Builds the progress object shared by all the lesson replies. Before the first attempt
    // `quiz_best` is null, which keeps "not tried" apart from a score of 0.
    json progressOf(const std::string& owner, const Lesson& l) {
        const Learner& me = learners_[owner];
        json p{{"read", me.read.count(l.key) > 0}, {"quiz_best", nullptr}, {"quiz_total", 0},
               {"practiced", practiced(owner, l)}, {"last_attempt", nullptr}};
        const auto q = me.quiz.find(l.key);
        if (q != me.quiz.end()) {
            p["quiz_best"] = q->second.best;
            p["quiz_total"] = q->second.total;
            p["last_attempt"] = json{{"picks", q->second.picks}, {"correct", q->second.correct},
                                     {"total", q->second.total}, {"at", q->second.at}};
        }
        return p;
    }

    // A repeated miss raises the count but does not move the entry, so the book stays in order of
    // first miss.
    static void addToReview(Learner& me, const std::string& lesson, int index) {
        for (ReviewEntry& e : me.review)
            if (e.lesson == lesson && e.index == index) {
                ++e.wrong;
                return;
            }
        me.review.push_back({lesson, index, 1});
    }

    const Catalogue& cat_;
    GameStore& games_;
    // In course order, which neighbour() and the choice of `next` rely on.
    std::vector<Lesson> lessons_;
    // Keyed by Identity::owner(), whose "u:" and "g:" prefixes keep an account and a guest with
    // the same id apart.
    std::map<std::string, Learner> learners_;
};

}  // namespace

void registerLearnRoutes(App& app) {
    // Each handler and the reset hook hold a share of the store, which keeps it alive after this
    // function returns.
    auto store = std::make_shared<LearnStore>(*app.catalogue, *app.games);
    app.resetHooks.push_back([store] { store->clear(); });
    Router& r = app.api;
    // The single group is the lesson key, read by the handlers as param(0).
    const std::string L = "/api/train/learn/lessons/([^/]+)";
    r.add("GET", "/api/train/learn/course", [store](Call& c) -> json { return store->course(c.who.owner()); });
    r.add("GET", "/api/train/learn/links", [store](Call&) -> json { return store->links(); });
    r.add("GET", L, [store](Call& c) -> json { return store->lesson(c.who.owner(), c.param(0)); });
    // Calls that change progress go through requireKnown(), so a caller with neither account nor
    // guest id gets a 401 before the store is touched.
    r.add("POST", L + "/read", [store](Call& c) -> json { return store->markRead(c.requireKnown().owner(), c.param(0)); });
    r.add("POST", L + "/quiz", [store](Call& c) -> json {
        return store->submitQuiz(c.requireKnown().owner(), c.param(0), c.body);
    });
    r.add("GET", "/api/train/learn/review", [store](Call& c) -> json { return store->review(c.who.owner()); });
    r.add("POST", "/api/train/learn/review", [store](Call& c) -> json {
        return store->answerReview(c.requireKnown().owner(), c.body);
    });
}

}  // namespace vtdev
