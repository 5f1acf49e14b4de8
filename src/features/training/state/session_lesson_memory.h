#pragma once
// Which lesson each game was started from, kept in the preference "vt.session_lesson"
// so a game's review can lead back to that lesson.

#include "state/state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

namespace vt {

// Game id to lesson key, oldest first.
using SessionLessons = std::vector<std::pair<QString, QString>>;

// Anything unreadable gives an empty map; entries without a non-empty text key or a
// text value are skipped.
SessionLessons decodeSessionLessons(const std::optional<QString>& text);
// The pair moved to the newest place; the oldest dropped beyond 50 entries.
SessionLessons withSessionLesson(SessionLessons map, const QString& sessionId, const QString& lessonKey);

class SessionLessonMemory {
public:
    static constexpr int kMaxEntries = 50;

    explicit SessionLessonMemory(state::Ref ref) : ref_(std::move(ref)) {}

    // Never fails; does nothing unless both texts are non-empty.
    QCoro::Task<> remember(QString sessionId, std::optional<QString> lessonKey) const;
    std::optional<QString> lessonOf(const QString& sessionId) const;

    bool operator==(const SessionLessonMemory&) const { return true; }

private:
    state::Ref ref_;
};

// A lesson key carried by the screen's location wins over the remembered one.
std::optional<QString> resolveSessionLesson(const QString& sessionId, const SessionLessonMemory& memory,
                                            const std::optional<QString>& fromUrl);

inline const auto sessionLessonMemoryProvider =
    state::Provider<SessionLessonMemory>::make([](state::Ref& ref) { return SessionLessonMemory(ref); });

}  // namespace vt
