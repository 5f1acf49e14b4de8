/*
 * Builds a lesson from its JSON and decides where its links may lead. LearnLesson::fromJson reads
 * the plain fields and hands nested values to their own tryFrom; LearnBlock::tryFrom picks the
 * block's record by its "type". A nested part that gives none is left empty or out, and the lesson
 * still loads. LearnLink stores its href unjudged: the checks run when siteUrl or appRoute is
 * called, so navigation has to use their results, not the href.
 */
#include "features/learn/model/learn_lesson.h"

#include "core/links/links.h"
#include "features/learn/model/learn_key.h"
#include "features/learn/model/learn_reading.h"

#include <QRegularExpression>
#include <QUrl>

#include <array>

namespace vt {

using namespace learnread;

namespace {

using json::Json;

json::Obj objOf(const json::Value& v) { return json::Obj(v.raw(), v.path()); }

// Null means the key is absent; a key holding a JSON null still gives a pointer. The pointer leads
// into obj and must not outlive it.
const Json* member(const Json& obj, std::string_view key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::vector<QString> cellsOf(const Json& list) {
    std::vector<QString> out;
    out.reserve(list.size());
    // One cell per element, with nothing skipped, because quiz answers and table columns refer to
    // cells by position.
    for (const Json& e : list) out.push_back(cellText(e));
    return out;
}

std::optional<json::Value> valueAt(const json::Obj& r, std::string_view key) { return r.tolerant(key); }

// An https address on exactly this host, judged on the parsed address.
bool isHttpsOn(const QString& address, const char* host) {
    const QUrl url(address, QUrl::StrictMode);
    // The whole parsed host must match, so a longer name that merely starts with it fails, and so
    // does an address with a user part. Port -1 means that none was written, which for https is
    // the same as 443.
    return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() &&
           (url.port() == -1 || url.port() == 443) && url.host() == QLatin1String(host);
}

// Lesson content may lead only to these pages ("/" only to itself).
bool isAllowedAppPath(const QString& path) {
    static const std::array<QLatin1String, 11> prefixes{
        QLatin1String("/learn"),   QLatin1String("/practice"), QLatin1String("/training"), QLatin1String("/review"),
        QLatin1String("/history"), QLatin1String("/strategy"), QLatin1String("/backtest"), QLatin1String("/profile"),
        QLatin1String("/stats"),   QLatin1String("/wallet"),   QLatin1String("/download"),
    };
    if (path == QLatin1String("/")) return true;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString& s : segments) {
        // Decoded before the comparison, so "/learn/%2e%2e/wallet" is refused just like
        // "/learn/../wallet".
        const QString decoded = QUrl::fromPercentEncoding(s.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..")) return false;
    }
    // A prefix must be the whole path or end at a slash: "/learn" and "/learn/abc" pass,
    // "/learning" does not.
    for (const auto& p : prefixes)
        if (path == p || path.startsWith(p + QLatin1Char('/'))) return true;
    return false;
}

std::optional<LearnVideo> video(const json::Obj& r) {
    // Every key is read (and type-checked) before validity is judged.
    (void)r.maybe<double>("aspect");
    LearnVideo v;
    v.bvid = text(r, "bvid");
    v.title = text(r, "title");
    v.series = text(r, "series");
    v.up = text(r, "up");
    v.note = text(r, "note");
    v.pageUrl = text(r, "page_url");
    v.playerUrl = text(r, "player_url");
    v.p = count(r, "p");
    v.parts = count(r, "parts");
    v.start = count(r, "start");
    v.duration = count(r, "duration");
    // Parts are numbered from 1, so 0 drops the video, while parts, start and duration may stay 0.
    if (v.bvid.isEmpty() || v.title.isEmpty() || v.p <= 0) return std::nullopt;
    // Both addresses must pass; one on another host drops the whole video.
    if (!isHttpsOn(v.pageUrl, kLearnVideoSiteHost) || !isHttpsOn(v.playerUrl, kLearnVideoPlayerHost)) return std::nullopt;
    return v;
}

}  // namespace

// ---- small records ----

std::optional<LearnStageRef> LearnStageRef::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnStageRef s;
    s.title = text(r, "title");
    // Only the title is required; the key may be empty and is not held to the lesson-key rule.
    if (s.title.isEmpty()) return std::nullopt;
    s.key = text(r, "key");
    s.n = count(r, "n");
    return s;
}

std::optional<LearnRef> LearnRef::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnRef ref{text(r, "key"), text(r, "title")};
    if (ref.key.isEmpty() || ref.title.isEmpty() || !isLearnLessonKey(ref.key)) return std::nullopt;
    return ref;
}

std::optional<QString> LearnPractice::route() const {
    const auto it = action.find("route");
    // No route is a normal answer here: the action then describes something other than a page.
    if (it == action.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get_ref<const std::string&>());
}

std::optional<LearnPractice> LearnPractice::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const Json* action = member(value.raw(), "action");
    // Tested on the raw value before any text is read, so a practice that leads nowhere is dropped
    // whatever its label holds.
    if (!action || !action->is_object() || action->empty()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnPractice p;
    p.label = text(r, "label");
    p.doneWhen = text(r, "done_when");
    // The action is copied whole, including keys that nothing here reads.
    p.action = *action;
    return p;
}

std::optional<LearnQuestion> LearnQuestion::tryFrom(const json::Value& value, std::string_view questionKey) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnQuestion q;
    q.q = text(r, questionKey);
    // Anything but a list leaves the options empty, and the size test below then drops the
    // question.
    if (const Json* options = member(value.raw(), "options"); options && options->is_array()) q.options = cellsOf(*options);
    const auto answer = optCount(r, "answer");
    // With three options the answers 0 to 2 pass and 3 drops the question, so a kept answer can
    // index options directly.
    if (q.q.isEmpty() || q.options.size() < 2 || !answer || *answer < 0 ||
        *answer >= static_cast<int>(q.options.size()))
        return std::nullopt;
    q.answer = *answer;
    q.why = text(r, "why");
    return q;
}

LearnQuizResult LearnQuizResult::fromJson(const json::Obj& r) {
    const LearnProgress progress = LearnProgress::fromJson(valueAt(r, "progress"));
    LearnQuizResult q;
    q.correct = count(r, "correct");
    q.total = count(r, "total");
    q.best = optCount(r, "best");
    // The reply's own best wins; the best stays none only when the progress has none either.
    if (!q.best) q.best = progress.quizBest;
    return q;
}

// ---- blocks ----

QString learnNoteKindName(LearnNoteKind kind) {
    // These names are also what learnNoteKindTryParse compares with, so changing one changes which
    // notes are given a kind.
    switch (kind) {
    case LearnNoteKind::tip: return QStringLiteral("tip");
    case LearnNoteKind::warn: return QStringLiteral("warn");
    case LearnNoteKind::myth: return QStringLiteral("myth");
    case LearnNoteKind::rule: return QStringLiteral("rule");
    }
    return {};
}

QString learnNoteKindLabel(LearnNoteKind kind) {
    switch (kind) {
    case LearnNoteKind::tip: return QStringLiteral("小贴士");
    case LearnNoteKind::warn: return QStringLiteral("注意");
    case LearnNoteKind::myth: return QStringLiteral("误区");
    case LearnNoteKind::rule: return QStringLiteral("规则");
    }
    return {};
}

std::optional<LearnNoteKind> learnNoteKindTryParse(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& s = value.get_ref<const std::string&>();
    // A new kind must be added to this list as well, or its name will never parse. The match is
    // case-sensitive: "Tip" gives none.
    for (auto k : {LearnNoteKind::tip, LearnNoteKind::warn, LearnNoteKind::myth, LearnNoteKind::rule})
        if (learnNoteKindName(k).toStdString() == s) return k;
    return std::nullopt;
}

std::optional<LearnStatRow> LearnStatRow::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const json::Obj r = objOf(value);
    LearnStatRow row;
    row.name = text(r, "name");
    const Json* edge = member(value.raw(), "edge_pp");
    const Json* t = member(value.raw(), "t");
    const Json* n = member(value.raw(), "n");
    // All three figures must be present and numeric; otherwise the row is dropped rather than
    // shown with zeros in their place.
    if (row.name.isEmpty() || !edge || !t || !n || !edge->is_number() || !t->is_number() || !n->is_number())
        return std::nullopt;
    row.pattern = text(r, "pattern");
    row.side = text(r, "side");
    row.edge = edge->get<double>();
    row.t = t->get<double>();
    row.n = intPart(*n);
    row.say = text(r, "say");
    return row;
}

// Derived from siteUrl, so the two cannot disagree.
bool LearnLink::isSitePath() const { return siteUrl().has_value(); }

std::optional<QString> LearnLink::siteUrl() const {
    // Exactly one leading slash is wanted, since "//" begins a reference that names its own host.
    if (href.startsWith(QLatin1String("vt:")) || !href.startsWith(QLatin1Char('/')) ||
        href.startsWith(QLatin1String("//")))
        return std::nullopt;
    return learnSiteUrl(href);
}

std::optional<QString> LearnLink::appRoute() const {
    if (!href.startsWith(QLatin1String("vt:"))) return std::nullopt;
    const QString route = href.mid(3);
    if (!route.startsWith(QLatin1Char('/')) || route.startsWith(QLatin1String("//"))) return std::nullopt;
    // Backslashes, white space and control characters are refused anywhere in the route, including
    // its query and fragment.
    for (const QChar c : route)
        if (c == QLatin1Char('\\') || c.isSpace() || c.category() == QChar::Other_Control) return std::nullopt;
    // Only the path is held against the allow-list, but the full route is returned:
    // "vt:/learn?x=1" is judged as "/learn" and gives "/learn?x=1". Left uncut, "/learn?x=1" would
    // match no prefix.
    const qsizetype end = route.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (!isAllowedAppPath(end < 0 ? route : route.left(end))) return std::nullopt;
    return route;
}

std::optional<QString> learnSiteUrl(const QString& path) {
    const QUrl origin(siteOrigin(), QUrl::StrictMode);
    // The join is plain text, so a path without a leading slash could run on into the host, add a
    // port or turn the origin's host into a user part. Comparing the parsed result with the origin
    // catches these cases.
    const QUrl url(siteOrigin() + path, QUrl::TolerantMode);
    if (!url.isValid() || !url.userInfo().isEmpty() || url.scheme() != origin.scheme() || url.host() != origin.host() ||
        url.port() != origin.port())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

std::optional<LearnBlock> LearnBlock::tryFrom(const json::Value& value) {
    if (!value.isObject()) return std::nullopt;
    const Json* typeValue = member(value.raw(), "type");
    if (!typeValue || !typeValue->is_string()) return std::nullopt;
    const std::string& type = typeValue->get_ref<const std::string&>();
    const json::Obj r = objOf(value);
    if (type == "para") {
        QString t = text(r, "text");
        if (t.isEmpty()) return std::nullopt;
        return LearnBlock{LearnPara{std::move(t)}};
    }
    if (type == "points") {
        LearnPoints p;
        if (const Json* items = member(value.raw(), "items"); items && items->is_array()) {
            // Entries that are not text, or are empty, are skipped and the others keep their
            // order. A title with no items left makes no block.
            for (const Json& e : *items)
                if (e.is_string() && !e.get_ref<const std::string&>().empty())
                    p.items.push_back(QString::fromStdString(e.get_ref<const std::string&>()));
        }
        if (p.items.empty()) return std::nullopt;
        p.title = text(r, "title");
        return LearnBlock{std::move(p)};
    }
    if (type == "note") {
        LearnNote n;
        n.text = text(r, "text");
        n.title = text(r, "title");
        if (n.text.isEmpty() && n.title.isEmpty()) return std::nullopt;
        // An unknown kind does not cost the reader the note; it is kept with no kind.
        if (const Json* kind = member(value.raw(), "kind")) n.kind = learnNoteKindTryParse(*kind);
        return LearnBlock{std::move(n)};
    }
    if (type == "table") {
        LearnTable t;
        if (const Json* header = member(value.raw(), "header"); header && header->is_array()) t.header = cellsOf(*header);
        // The header sets the width of the rows, so it has to be read and found non-empty first.
        if (t.header.empty()) return std::nullopt;
        if (const Json* rows = member(value.raw(), "rows"); rows && rows->is_array()) {
            for (const Json& row : *rows) {
                if (!row.is_array()) continue;
                // Sized by the header, not by the row: under three columns, a row of two gets an
                // empty third cell and a row of five loses its last two.
                std::vector<QString> cells(t.header.size());
                for (std::size_t i = 0; i < cells.size() && i < row.size(); ++i) cells[i] = cellText(row[i]);
                t.rows.push_back(std::move(cells));
            }
        }
        t.title = text(r, "title");
        return LearnBlock{std::move(t)};
    }
    if (type == "figure") {
        const auto chart = r.tolerant("chart");
        // A chart that cannot be drawn drops the figure, caption included; a FormatError raised
        // while reading the chart is not caught here.
        auto data = chart ? LearnChartData::tryFrom(*chart) : std::nullopt;
        if (!data) return std::nullopt;
        return LearnBlock{LearnFigure{text(r, "caption"), std::make_shared<const LearnChartData>(std::move(*data))}};
    }
    if (type == "stat") {
        LearnStat s;
        s.rows = listOf(r, "rows", LearnStatRow::tryFrom);
        if (s.rows.empty()) return std::nullopt;
        s.note = text(r, "note");
        return LearnBlock{std::move(s)};
    }
    if (type == "link") {
        LearnLink l;
        l.text = text(r, "text");
        l.href = text(r, "href");
        // The target is not judged here, so a link that neither siteUrl nor appRoute accepts still
        // becomes a block with its text.
        if (l.text.isEmpty() || l.href.isEmpty()) return std::nullopt;
        return LearnBlock{std::move(l)};
    }
    if (type == "video") {
        auto v = video(r);
        if (!v) return std::nullopt;
        return LearnBlock{std::move(*v)};
    }
    // A type not known here costs only this block, not the lesson.
    return std::nullopt;
}

std::vector<LearnBlock> LearnBlock::listFrom(const json::Obj& lesson, std::string_view key) {
    return listOf(lesson, key, [](const json::Value& v) { return LearnBlock::tryFrom(v); });
}

// ---- lesson ----

LearnLesson LearnLesson::fromJson(const json::Obj& r) {
    LearnLesson l;
    l.key = text(r, "key");
    // A bad key is cleared instead of failing the lesson, so users of the key must expect it to be
    // empty.
    if (!isLearnLessonKey(l.key)) l.key.clear();
    l.title = text(r, "title");
    l.gist = text(r, "gist");
    (void)looseCount(r, "num");
    if (const auto v = r.tolerant("stage")) l.stage = LearnStageRef::tryFrom(*v);
    if (const auto v = r.tolerant("prev")) l.prev = LearnRef::tryFrom(*v);
    if (const auto v = r.tolerant("next")) l.next = LearnRef::tryFrom(*v);
    if (const auto v = r.tolerant("practice")) l.practice = LearnPractice::tryFrom(*v);
    l.minutes = looseCount(r, "minutes");
    l.blocks = LearnBlock::listFrom(r);
    // The lambda supplies the default "q": a pointer to LearnQuestion::tryFrom would not carry its
    // default argument.
    l.quiz = listOf(r, "quiz", [](const json::Value& v) { return LearnQuestion::tryFrom(v); });
    r.dropped<QString>("web_url");
    // Missing progress takes the overload for an optional value and gives the defaults.
    l.progress = LearnProgress::fromJson(r.tolerant("progress"));
    return l;
}

}  // namespace vt
