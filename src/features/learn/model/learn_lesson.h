#pragma once
// One lesson: its content blocks, quiz, practice action, neighbours and the player's
// progress on it; the reply to handing in a quiz.

#include "core/json/reader.h"
#include "features/learn/model/learn_chart_data.h"
#include "features/learn/model/learn_course.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vt {

// The hosts a lesson video's two addresses must have.
inline constexpr const char* kLearnVideoSiteHost = "www.bilibili.com";
inline constexpr const char* kLearnVideoPlayerHost = "player.bilibili.com";

struct LearnStageRef {
    QString key;
    int n = 0;
    QString title;  // never empty

    static std::optional<LearnStageRef> tryFrom(const json::Value& value);
    bool operator==(const LearnStageRef&) const = default;
};

// A neighbouring lesson.
struct LearnRef {
    QString key;    // passes the lesson-key rule
    QString title;  // never empty

    static std::optional<LearnRef> tryFrom(const json::Value& value);
    bool operator==(const LearnRef&) const = default;
};

// Where a lesson's practice leads: a page ("route") or else a game.
struct LearnPractice {
    QString label;
    QString doneWhen;
    json::Json action = json::Json::object();  // never empty

    std::optional<QString> route() const;

    static std::optional<LearnPractice> tryFrom(const json::Value& value);
    bool operator==(const LearnPractice&) const = default;
};

struct LearnQuestion {
    QString q;                     // never empty
    std::vector<QString> options;  // at least two
    int answer = 0;                // an index into options
    QString why;

    // The question text is read from `questionKey` ("q" in a lesson, "question" in the
    // review book).
    static std::optional<LearnQuestion> tryFrom(const json::Value& value, std::string_view questionKey = "q");
    bool operator==(const LearnQuestion&) const = default;
};

struct LearnQuizResult {
    int correct = 0;
    int total = 0;
    std::optional<int> best;  // the reply's, else its progress's best

    static LearnQuizResult fromJson(const json::Obj& r);
    bool operator==(const LearnQuizResult&) const = default;
};

enum class LearnNoteKind { tip, warn, myth, rule };

QString learnNoteKindName(LearnNoteKind kind);
// "小贴士", "注意", "误区", "规则".
QString learnNoteKindLabel(LearnNoteKind kind);
// The kind whose name is exactly the value; none for anything else. Never fails.
std::optional<LearnNoteKind> learnNoteKindTryParse(const json::Json& value);

struct LearnPara {
    QString text;
    bool operator==(const LearnPara&) const = default;
};

struct LearnPoints {
    QString title;
    std::vector<QString> items;  // at least one, none empty
    bool operator==(const LearnPoints&) const = default;
};

struct LearnNote {
    std::optional<LearnNoteKind> kind;
    QString title;
    QString text;
    bool operator==(const LearnNote&) const = default;
};

struct LearnTable {
    QString title;
    std::vector<QString> header;             // not empty
    std::vector<std::vector<QString>> rows;  // each as long as the header
    bool operator==(const LearnTable&) const = default;
};

struct LearnFigure {
    QString caption;
    std::shared_ptr<const LearnChartData> chart;  // never null; shared by copies of the lesson
    bool operator==(const LearnFigure& o) const {
        return caption == o.caption && (chart == o.chart || (chart && o.chart && *chart == *o.chart));
    }
};

struct LearnStatRow {
    QString pattern;
    QString name;  // never empty
    QString side;
    double edge = 0;  // percentage points
    double t = 0;
    int n = 0;
    QString say;

    bool isExit() const { return side == QStringLiteral("exit"); }
    static std::optional<LearnStatRow> tryFrom(const json::Value& value);
    bool operator==(const LearnStatRow&) const = default;
};

struct LearnStat {
    std::vector<LearnStatRow> rows;  // at least one
    QString note;
    bool operator==(const LearnStat&) const = default;
};

struct LearnLink {
    QString text;  // never empty
    QString href;  // never empty

    // A path on the maker's web site that stays on it once joined to its origin.
    bool isSitePath() const;
    // The site address of a site path; none otherwise.
    std::optional<QString> siteUrl() const;
    // "vt:" followed by an in-app location on the allow-list; none otherwise.
    std::optional<QString> appRoute() const;
    bool operator==(const LearnLink&) const = default;
};

// One part of a video on the video platform ("B 站"); the app opens its page, no more.
struct LearnVideo {
    QString bvid;
    int p = 1;
    int parts = 0;
    int start = 0;  // seconds into the part
    QString title;
    QString series;
    QString up;
    int duration = 0;  // seconds
    QString note;
    QString pageUrl;    // https on kLearnVideoSiteHost
    QString playerUrl;  // https on kLearnVideoPlayerHost
    bool operator==(const LearnVideo&) const = default;
};

// One content block; the set of kinds is closed.
struct LearnBlock {
    std::variant<LearnPara, LearnPoints, LearnNote, LearnTable, LearnFigure, LearnStat, LearnLink, LearnVideo> value;

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }

    // None for an unknown kind or an entry not valid for its kind.
    static std::optional<LearnBlock> tryFrom(const json::Value& value);
    // Not a list: no blocks.
    static std::vector<LearnBlock> listFrom(const json::Obj& lesson, std::string_view key = "blocks");
    bool operator==(const LearnBlock&) const = default;
};

struct LearnLesson {
    QString key;  // empty when absent or when it breaks the lesson-key rule
    std::optional<LearnStageRef> stage;
    QString title;
    QString gist;
    std::optional<int> minutes;
    std::vector<LearnBlock> blocks;
    std::vector<LearnQuestion> quiz;
    std::optional<LearnPractice> practice;
    std::optional<LearnRef> prev;
    std::optional<LearnRef> next;
    LearnProgress progress;

    static LearnLesson fromJson(const json::Obj& r);
    bool operator==(const LearnLesson&) const = default;
};

// The maker's web-site address of a path: the site's origin followed by the path, none
// when the result does not stay on that origin.
std::optional<QString> learnSiteUrl(const QString& path);

}  // namespace vt
