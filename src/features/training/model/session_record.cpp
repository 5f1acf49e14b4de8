/*
 * Holds one entry of the game history: read from the server's JSON, written back, printed,
 * compared and hashed. The score stays a raw JSON object, and the getters look up a key in it on
 * each call, giving none when the key is missing or has the wrong type. The field list is repeated
 * by hand in fromJson, toJson, toString, operator== and qHash, so a new field has to be added to
 * each of them.
 */
#include "features/training/model/session_record.h"

#include <QHashFunctions>

#include <algorithm>

namespace vt {

namespace {

// The pointer leads into the shared score object and is valid only while that object lives. A key
// holding JSON null is still found; the callers' type checks turn it into none.
const json::Json* scoreKey(const RawObject& score, const char* key) {
    if (!score) return nullptr;
    const auto it = score->find(key);
    return it == score->end() ? nullptr : &*it;
}

// Integers and fractions both pass; a number sent as a string gives none.
std::optional<double> scoreNumber(const RawObject& score, const char* key) {
    const json::Json* v = scoreKey(score, key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

json::Json text(const std::optional<QString>& s) { return s ? json::Json(s->toStdString()) : json::Json(nullptr); }

QString show(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }
QString show(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

SessionRecord SessionRecord::fromJson(const json::Obj& r) {
    SessionRecord s;
    s.sessionId = r.req<QString>("session_id");
    s.mode = r.req<QString>("mode");
    s.modeLabel = r.req<QString>("mode_label");
    s.patternName = r.maybe<QString>("pattern_name");
    s.status = r.req<QString>("status");
    s.totalBars = r.req<int>("total_bars");
    s.cursor = r.req<int>("cursor");
    s.createdAt = r.req<QString>("created_at");
    s.displayName = r.maybe<QString>("display_name");
    s.tsCode = r.maybe<QString>("ts_code");
    s.finishedAt = r.maybe<QString>("finished_at");
    // Keeps a copy of the whole object, including keys no getter knows, so toJson can write them
    // back.
    if (const auto score = r.maybe<json::Obj>("score")) s.score = makeRawObject(score->raw());
    // The one flag that defaults to true: a reply without it describes a game that counts.
    s.counted = r.opt<bool>("counted", true);
    s.daily = r.opt<bool>("daily", false);
    s.custom = r.opt<bool>("custom", false);
    s.replayOf = r.maybe<QString>("replay_of");
    s.hasOrders = r.opt<bool>("has_orders", false);
    s.archived = r.opt<bool>("archived", false);
    s.note = r.maybe<QString>("note");
    return s;
}

// Absent values are written as null, so the object has the same set of keys for each record.
json::Json SessionRecord::toJson() const {
    json::Json o = json::Json::object();
    o["session_id"] = sessionId.toStdString();
    o["mode"] = mode.toStdString();
    o["mode_label"] = modeLabel.toStdString();
    o["pattern_name"] = text(patternName);
    o["status"] = status.toStdString();
    o["total_bars"] = totalBars;
    o["cursor"] = cursor;
    o["created_at"] = createdAt.toStdString();
    o["display_name"] = text(displayName);
    o["ts_code"] = text(tsCode);
    o["finished_at"] = text(finishedAt);
    o["score"] = score ? *score : json::Json(nullptr);
    o["counted"] = counted;
    o["daily"] = daily;
    o["custom"] = custom;
    o["replay_of"] = text(replayOf);
    o["has_orders"] = hasOrders;
    o["archived"] = archived;
    o["note"] = text(note);
    return o;
}

// Texts are not quoted or escaped, and an absent one looks just like the text "null", so the
// output suits reading but not parsing.
QString SessionRecord::toString() const {
    const QString scoreText = score ? QString::fromStdString(score->dump()) : QStringLiteral("null");
    return QStringLiteral("SessionRecord(sessionId: ") + sessionId + QStringLiteral(", mode: ") + mode +
           QStringLiteral(", modeLabel: ") + modeLabel + QStringLiteral(", patternName: ") + show(patternName) +
           QStringLiteral(", status: ") + status + QStringLiteral(", totalBars: ") + QString::number(totalBars) +
           QStringLiteral(", cursor: ") + QString::number(cursor) + QStringLiteral(", createdAt: ") + createdAt +
           QStringLiteral(", displayName: ") + show(displayName) + QStringLiteral(", tsCode: ") + show(tsCode) +
           QStringLiteral(", finishedAt: ") + show(finishedAt) + QStringLiteral(", score: ") + scoreText +
           QStringLiteral(", counted: ") + show(counted) + QStringLiteral(", daily: ") + show(daily) +
           QStringLiteral(", custom: ") + show(custom) + QStringLiteral(", replayOf: ") + show(replayOf) +
           QStringLiteral(", hasOrders: ") + show(hasOrders) + QStringLiteral(", archived: ") + show(archived) +
           QStringLiteral(", note: ") + show(note) + QStringLiteral(")");
}

double SessionRecord::progress() const {
    // Guards the division below; a game without bars shows no progress.
    if (totalBars <= 0) return 0;
    // The cast avoids integer division, which would give 0 until the last bar: 30 of 120 is 0.25.
    // A cursor outside the range is held at 0 or 1.
    return std::clamp(static_cast<double>(cursor) / totalBars, 0.0, 1.0);
}

std::optional<double> SessionRecord::returnPct() const { return scoreNumber(score, "return_pct"); }

std::optional<double> SessionRecord::benchmarkReturnPct() const { return scoreNumber(score, "benchmark_return_pct"); }

// None means the result is unknown and must not be treated as a loss against the benchmark. Only a
// real JSON boolean counts, not 1 or "true".
std::optional<bool> SessionRecord::beatBenchmark() const {
    const json::Json* v = scoreKey(score, "beat_benchmark");
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// Asks the sources in order and stops at the first that can answer. A numeric open_count settles
// it even at 0, so with open_count 0 and holding_rate 0.4 the answer is false; the rate matters
// only when the count is missing or not a number.
bool SessionRecord::hasPosition() const {
    if (hasOrders) return true;
    if (const auto n = scoreNumber(score, "open_count")) return *n > 0;
    if (const auto rate = scoreNumber(score, "holding_rate")) return *rate > 0;
    return false;
}

// Written out because of the score: a defaulted comparison would compare the shared pointers, and
// two records read from the same reply would differ.
bool SessionRecord::operator==(const SessionRecord& o) const {
    return sessionId == o.sessionId && mode == o.mode && modeLabel == o.modeLabel && patternName == o.patternName &&
           status == o.status && totalBars == o.totalBars && cursor == o.cursor && createdAt == o.createdAt &&
           displayName == o.displayName && tsCode == o.tsCode && finishedAt == o.finishedAt &&
           rawEqual(score, o.score) && counted == o.counted && daily == o.daily && custom == o.custom &&
           replayOf == o.replayOf && hasOrders == o.hasOrders && archived == o.archived && note == o.note;
}

// Covers the same fields as operator==. Equal records must hash alike, or lookups in a hash
// container would miss them.
std::size_t qHash(const SessionRecord& r, std::size_t seed) noexcept {
    // An absent text contributes a fixed 0. Should a present one happen to hash the same,
    // operator== still tells them apart.
    const auto opt = [](const std::optional<QString>& s) { return s ? qHash(*s, 1) : std::size_t{0}; };
    seed = qHashMulti(seed, r.sessionId, r.mode, r.modeLabel, opt(r.patternName), r.status, r.totalBars, r.cursor,
                      r.createdAt, opt(r.displayName), opt(r.tsCode), opt(r.finishedAt));
    // Hashes the content, not the pointer, to match rawEqual. The running seed goes in and comes
    // out, so the fields before it still count.
    seed = rawHash(r.score, seed);
    return qHashMulti(seed, r.counted, r.daily, r.custom, opt(r.replayOf), r.hasOrders, r.archived, opt(r.note));
}

}  // namespace vt
