// Evidence, operation cards, families, notes and abilities read from reply texts.

#include "features/profile/model/train_note.h"
#include "features/profile/model/train_profile.h"
#include "features/training/reading.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::readAs;
using test::readError;

// Hands one evidence object straight to tryParse with no habit around it, so an empty result means
// the evidence itself was refused. The texts have to be well-formed JSON, because the checks here
// concern what happens after parsing.
std::optional<HabitEvidence> evidence(const char* text) {
    const json::Json doc = json::parse(text);
    return HabitEvidence::tryParse(json::Value(doc, "evidence"));
}

// Evidence that can't be used is dropped without an exception, which is what lets a habit survive
// it. A missing unit, an empty list or a negative count drops it. So does a contradiction, such as
// 11 hits out of 10 or a low bound of 0.6 over a high one of 0.5. Two oddities are kept: an
// unknown tone, and progress that has passed its goal (have 7, need 5).
TEST(HabitEvidence, EachKindReadsOrIsDropped) {
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        // split
        {R"({"type": "split", "parts": [], "unit": "局"})", false},
        {R"({"type": "split", "parts": [{"label": "a", "n": -1}], "unit": "局"})", false},
        {R"({"type": "split", "parts": [{"label": "a", "n": 3}]})", false},
        {R"({"type": "split", "parts": [{"label": "a", "n": "3"}], "unit": "局"})", false},
        {R"({"type": "split", "parts": [{"label": "a", "n": 3, "tone": "loud"}], "unit": "局"})", true},
        // bars
        {R"({"type": "bars", "items": [{"label": "a", "value": 1, "text": "1"}], "signed": true})", false},
        {R"({"type": "bars", "items": [{"label": "a", "value": 1, "text": "1"}], "signed": true, "unit": "%"})", true},
        {R"({"type": "bars", "items": [], "signed": true, "unit": "%"})", false},
        // rate
        {R"({"type": "rate", "range_text": "r", "n": 10, "hits": 11, "lo": 0, "hi": 1, "label": "l", "unit": "u"})", false},
        {R"({"type": "rate", "range_text": "r", "n": 10, "hits": 4, "lo": 0, "hi": 1, "label": "l", "unit": "u"})", true},
        {R"({"type": "rate", "range_text": "r", "n": 10, "hits": 4, "lo": 0.6, "hi": 0.5, "label": "l", "unit": "u"})", false},
        {R"({"type": "rate", "range_text": "r", "n": 0, "hits": 0, "lo": 0, "hi": 1, "label": "l", "unit": "u"})", false},
        {R"({"type": "rate", "range_text": "r", "n": 10, "hits": 4, "lo": 0, "hi": 1, "unit": "u"})", false},
        // progress
        {R"({"type": "progress", "need": 0, "have": 1, "unit": "局"})", false},
        {R"({"type": "progress", "need": 5, "have": 7, "unit": "局"})", true},
        {R"({"type": "progress", "need": 5, "have": -1, "unit": "局"})", false},
        // hist
        {R"({"type": "hist", "series": ["a", "b", "c"], "edges": ["0"], "bins": [{"label": "x", "a": 1, "b": 1, "text": "t"}, {"label": "y", "a": 1, "b": 1, "text": "t"}]})", false},
        {R"({"type": "hist", "series": ["a", "b"], "edges": ["0", "1"], "bins": [{"label": "x", "a": 1, "b": 1, "text": "t"}]})", false},
        {R"({"type": "hist", "series": ["a", "b"], "edges": [], "bins": []})", false},
        {R"({"type": "hist", "series": ["a", "b"], "edges": ["0"], "bins": [{"label": "x", "a": -1, "b": 1, "text": "t"}, {"label": "y", "a": 1, "b": 1, "text": "t"}]})", false},
        {R"({"type": "hist", "series": ["a", "b"], "edges": ["0"], "bins": [{"a": 1, "b": 1, "text": "t"}, {"label": "y", "a": 1, "b": 1, "text": "t"}]})", false},
        // the kind itself
        {R"({"type": "pie"})", false},
        {R"({"parts": []})", false},
        {R"({"type": 3})", false},
        {R"([1])", false},
        {R"("split")", false},
    };
    // The text goes into the failure message, since the rows carry no name of their own.
    for (const auto& c : cases) EXPECT_EQ(evidence(c.text).has_value(), c.read) << c.text;
}

// Checks the values inside evidence that was accepted, including what replaces an unknown tone or
// a missing label.
TEST(HabitEvidence, ValuesOfEachKind) {
    const auto split = evidence(R"({"type": "split", "unit": "局",
        "parts": [{"label": "a", "n": 3, "tone": "good"}, {"label": "b", "n": 5.9, "tone": "loud"}, {"label": "c", "n": 0, "tone": "bad"}]})");
    // The as call gives a pointer that is null for another kind, so the assertion has to stop the
    // test before the dereference below.
    ASSERT_TRUE(split && split->as<SplitEvidence>());
    const SplitEvidence& s = *split->as<SplitEvidence>();
    // The fraction is cut before summing: 3 + 5 + 0 = 8, where rounding 5.9 up would give 9.
    EXPECT_EQ(s.total(), 8);
    EXPECT_EQ(s.parts[0].tone, EvidenceTone::good);
    // "loud" is no known tone, and it falls back to neutral while the part keeps its count.
    EXPECT_EQ(s.parts[1].tone, EvidenceTone::neutral);
    EXPECT_EQ(s.parts[2].tone, EvidenceTone::bad);

    const auto progress = evidence(R"({"type": "progress", "need": 5, "have": 7, "unit": "局"})");
    ASSERT_TRUE(progress && progress->as<ProgressEvidence>());
    // The label is optional for progress, unlike for rate, where leaving it out drops the
    // evidence.
    EXPECT_EQ(progress->as<ProgressEvidence>()->label, "");
    EXPECT_EQ(progress->as<ProgressEvidence>()->have, 7);

    // The %1 is filled in by QString::arg. The percent signs in the edge labels are left alone
    // because no digit follows them.
    const char* hist3 = R"({"type": "hist", "series": ["你", "一直拿着"], "edges": ["-5%", "0", "5%"], "zero": %1,
        "bins": [{"label": "a", "a": 0, "b": 0, "text": "t"}, {"label": "b", "a": 0, "b": 0, "text": "t"},
                 {"label": "c", "a": 0, "b": 0, "text": "t"}, {"label": "d", "a": 0, "b": 0, "text": "t"}]})";
    // 4 bins over 3 edges; zero must name an edge.
    EXPECT_FALSE(evidence(QString::fromUtf8(hist3).arg(3).toUtf8().constData()));
    // Zero is an index into the edges, so with three edges 0 to 2 are valid and the 3 above is one
    // past the end. Index 1 picks the edge labelled "0". The temporary byte array lives until the
    // call returns, which keeps the pointer valid.
    const auto hist = evidence(QString::fromUtf8(hist3).arg(1).toUtf8().constData());
    ASSERT_TRUE(hist && hist->as<HistEvidence>());
    EXPECT_EQ(hist->as<HistEvidence>()->zero, 1);
    // With all bins at zero the peak is 0, so code that scales bars by it has to expect a zero
    // divisor.
    EXPECT_EQ(hist->as<HistEvidence>()->peak(), 0);
    EXPECT_EQ(hist->as<HistEvidence>()->series.second, "一直拿着");
}

// Two levels of strictness meet here. An element that isn't an object or has no title is skipped,
// but a wrong type in a field of a titled card fails the whole profile.
TEST(OpsCards, SkipUnnamedElementsAndFailOnWrongTypes) {
    // Four elements give two cards: "a" lacks a title and 3 isn't an object. Card "c" survives its
    // unknown evidence type and the number among its lines.
    const auto p = readAs<TrainProfile>(R"({"ops": {"cards": [{"id": "a"}, {"id": "b", "title": "止损"}, 3,
        {"id": "c", "title": "追高", "n": 4.5, "headline": 7, "lines": ["x", 1, "y"], "evidence": {"type": "nope"}}]}})");
    ASSERT_EQ(p.ops.size(), 2u);
    EXPECT_EQ(p.ops[0].id, "b");
    // Card "b" carries just an id and a title, so the following values are the defaults.
    EXPECT_EQ(p.ops[0].n, 0);
    EXPECT_EQ(p.ops[0].unit, "局");
    EXPECT_FALSE(p.ops[0].headline || p.ops[0].evidence);
    EXPECT_TRUE(p.ops[0].lines.empty());
    EXPECT_EQ(p.ops[1].n, 4);
    // The number between the two strings is left out, and the order of the rest is kept.
    EXPECT_EQ(p.ops[1].lines, (std::vector<QString>{"x", "y"}));
    // A wrong container, for ops itself or for its cards, counts as having no cards and is no
    // error.
    for (const char* ops : {R"({"ops": []})", R"({"ops": {"cards": {}}})", R"({"ops": 3})"})
        EXPECT_TRUE(readAs<TrainProfile>(ops).ops.empty()) << ops;
    // These cards have a title, so they are past the point of being skipped and their wrong types
    // are reported.
    for (const char* bad : {R"({"ops": {"cards": [{"id": "a", "title": "t", "lines": "x"}]}})",
                            R"({"ops": {"cards": [{"id": "a", "title": "t", "n": "3"}]}})",
                            R"({"ops": {"cards": [{"id": "a", "title": "t", "unit": 1}]}})"})
        EXPECT_TRUE(readError<TrainProfile>(bad)) << bad;
}

// One bad entry empties the whole list, even when the entries before it were fine, so the page
// never shows a partial set of families. The profile itself still reads.
TEST(ProfileFamilies, AllOrNothing) {
    const auto p = readAs<TrainProfile>(R"({"families": [{"id": "stock", "label": "股票", "open": true, "games": 3.7}]})");
    ASSERT_EQ(p.families.size(), 1u);
    // The third member was not in the text and stays empty; 3.7 games are cut to 3.
    EXPECT_EQ(p.families[0], (ProfileFamily{"stock", "股票", "", true, 3}));
    for (const char* text : {R"({"families": [{"id": "stock", "label": "股票"}, {"id": 3, "label": "x"}]})",
                             R"({"families": [{"id": "stock"}]})", R"({"families": [{"id": "a", "label": "b"}, 1]})",
                             R"({"families": {"id": "a"}})"})
        EXPECT_TRUE(readAs<TrainProfile>(text).families.empty()) << text;
}

// Notes are stricter than families: a wrong type in one of them throws for the whole list, while
// missing fields are fine.
TEST(TrainNotes, ReadStrictlyWithTheDay) {
    const auto notes = [](const char* text) {
        const json::Json doc = json::parse(text);
        return TrainNote::listFrom(json::Obj(doc));
    };
    const auto list = notes(R"({"items": [{"session_id": "s1", "note": "追高了", "mode_label": "A股", "return_pct": 2,
        "benchmark_return_pct": 3.5, "beat_benchmark": false, "at": "2026-05-01T09:30:00Z"}, {"at": "2026-05-0"}, {}]})");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].day(), "2026-05-01");
    EXPECT_EQ(list[0].returnPct, 2.0);
    EXPECT_EQ(list[0].beatBenchmark, false);
    // "2026-05-0" is one character short of a full date, and day() then gives an empty text, not
    // the fragment.
    EXPECT_EQ(list[1].day(), "");
    EXPECT_EQ(list[2].day(), "");
    // A null list reads as an empty one.
    EXPECT_TRUE(notes(R"({"items": null})").empty());
    for (const char* bad : {R"({"items": [3]})", R"({"items": [{"note": 1}]})", R"({"items": [{"mode_label": 1}]})",
                            R"({"items": [{"beat_benchmark": "no"}]})"}) {
        const json::Json doc = json::parse(bad);
        EXPECT_THROW(TrainNote::listFrom(json::Obj(doc)), FormatError) << bad;
    }
}

// An ability that is no object is treated as absent. Once it is an object, errors inside it fail
// the document, so a half-read score can't appear.
TEST(TrainAbility, LeftOutOnlyWhenNotAnObject) {
    EXPECT_FALSE(readAs<TrainProfile>(R"({"ability": []})").ability);
    EXPECT_FALSE(readAs<TrainProfile>(R"({"ability": "x"})").ability);
    const auto empty = readAs<TrainProfile>(R"({"ability": {}})").ability;
    ASSERT_TRUE(empty);
    // An empty object is still an ability, equal to a default one, and differs from having none.
    EXPECT_EQ(*empty, TrainAbility{});
    // Null is refused as a threshold value too, not taken as a missing threshold.
    for (const char* bad : {R"({"ability": {"thresholds": {"good": null}}})", R"({"ability": {"items": [1]}})",
                            R"({"ability": {"total": "7"}})", R"({"ability": {"thresholds": []}})",
                            R"({"ability": {"coverage": {"total": "x"}}})", R"({"ability": {"goals": {"judged": "x"}}})"})
        EXPECT_TRUE(readError<TrainProfile>(bad)) << bad;
}

TEST(TrainAbility, ItemsCountsMapsCoverageAndVerdicts) {
    // The ability is taken out of a temporary profile, so it has to be held by value here.
    const auto a = *readAs<TrainProfile>(R"({"ability": {"min_games": 5, "total": 6,
        "items": [{"key": "stop"}, {"key": "a", "measured": true}, {"key": "b", "measured": true, "counted": false},
                  {"key": "c", "measured": false, "counted": false, "facets": [{"key": "f"}]}],
        "thresholds": {"good": 7, "risk_pct": 2.5}, "threshold_names": {"good": 7, "x": "叫法"},
        "coverage": {"scored": 4}, "goals": {"with_goal": 3, "judged": 2}, "verdicts": [{"text": "t"}]}})").ability;
    EXPECT_EQ(a.total, 6.0);
    // Without a name the key is shown, and the facet below falls back to its key in the same way.
    EXPECT_EQ(a.items[0].name, "stop");
    EXPECT_FALSE(a.items[0].measured);
    EXPECT_TRUE(a.items[0].counted);
    // A score needs both flags, which leaves "a". "stop" is counted by default but not measured.
    // "b" is measured but not counted, so it is the one coverage-only item, and "c" is neither.
    EXPECT_EQ(a.scoredCount(), 1);
    EXPECT_EQ(a.coverageOnlyCount(), 1);
    EXPECT_EQ(a.items[3].facets[0].label, "f");
    EXPECT_EQ(a.thresholds, (std::vector<std::pair<QString, double>>{{"good", 7.0}, {"risk_pct", 2.5}}));
    // A number given as a name is turned into text, unlike a number in a card's unit, which fails.
    EXPECT_EQ(a.thresholdNames, (std::vector<std::pair<QString, QString>>{{"good", "7"}, {"x", "叫法"}}));
    // The text has "scored" but no "counted", and the former fills in. When both are present, as
    // further down, "counted" wins with 3 over 4.
    EXPECT_EQ(a.coverage->counted, 4);
    EXPECT_EQ(a.goals->withGoal, 3);
    EXPECT_EQ(a.verdicts[0].level, "info");
    const auto both = readAs<TrainProfile>(R"({"ability": {"coverage": {"counted": 3, "scored": 4}, "goals": 1}})").ability;
    EXPECT_EQ(both->coverage->counted, 3);
    // Goals that are no object are dropped, whereas a wrong type inside a goals object fails the
    // document.
    EXPECT_FALSE(both->goals);
}

// A rate with n 0 is refused, yet the habit stays in the list with its evidence empty. The second
// habit shows that a label keeps its trailing space.
TEST(TrainProfile, HabitEvidenceNeverFailsTheHabit) {
    const auto p = readAs<TrainProfile>(R"({"habits": [{"title": "a", "evidence": {"type": "rate", "n": 0}},
        {"title": "b", "evidence": {"type": "progress", "need": 3, "have": 1, "unit": "局", "label": "止损 "}}]})");
    EXPECT_FALSE(p.habits[0].evidence);
    ASSERT_TRUE(p.habits[1].evidence);
    EXPECT_EQ(p.habits[1].evidence->as<ProgressEvidence>()->label, "止损 ");
}

}  // namespace
}  // namespace vt
