/*
 * Keeps a small map from game id to lesson key as one JSON object in a preference. Remembering a
 * pair decodes the stored text, moves the pair to the newest end and writes the whole object back,
 * while a lookup decodes the text afresh, so nothing is cached between calls. The ordered JSON
 * type preserves insertion order, which is how the oldest entry is known.
 */
#include "features/training/state/session_lesson_memory.h"

#include "services/storage_providers.h"

#include <nlohmann/json.hpp>

namespace vt {

namespace {

const QString kKey = QStringLiteral("vt.session_lesson");

QCoro::Task<> writeLessons(std::shared_ptr<Prefs> prefs, QString text) {
    try {
        co_await prefs->setString(kKey, std::move(text));
    } catch (...) {
        // The memory is a convenience: a failed write leaves it as it was.
    }
}

}  // namespace

SessionLessons decodeSessionLessons(const std::optional<QString>& text) {
    SessionLessons out;
    if (!text || text->isEmpty()) return out;
    const QByteArray bytes = text->toUtf8();
    // With exceptions turned off, bad text yields a discarded value. That is not an object, so the
    // next test returns the empty map.
    const auto doc = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object()) return out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key().empty() || !it.value().is_string()) continue;
        out.emplace_back(QString::fromStdString(it.key()),
                         QString::fromStdString(it.value().get_ref<const std::string&>()));
    }
    return out;
}

SessionLessons withSessionLesson(SessionLessons map, const QString& sessionId, const QString& lessonKey) {
    if (sessionId.isEmpty() || lessonKey.isEmpty()) return map;
    // Removing the id first keeps it unique and makes it the newest: with 50 entries a known id
    // goes to 49 and back to 50, and nothing is dropped.
    std::erase_if(map, [&](const auto& e) { return e.first == sessionId; });
    map.emplace_back(sessionId, lessonKey);
    while (map.size() > static_cast<std::size_t>(SessionLessonMemory::kMaxEntries)) map.erase(map.begin());
    return map;
}

QCoro::Task<> SessionLessonMemory::remember(QString sessionId, std::optional<QString> lessonKey) const {
    const QString lesson = lessonKey.value_or(QString());
    if (sessionId.isEmpty() || lesson.isEmpty()) co_return;
    std::shared_ptr<Prefs> prefs;
    QString text;
    try {
        prefs = ref_.read(prefsProvider);
        const auto map = withSessionLesson(decodeSessionLessons(prefs->getString(kKey)), sessionId, lesson);
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        for (const auto& [id, key] : map) doc[id.toStdString()] = key.toStdString();
        text = QString::fromStdString(doc.dump());
    } catch (...) {
        co_return;
    }
    co_await writeLessons(std::move(prefs), std::move(text));
}

std::optional<QString> SessionLessonMemory::lessonOf(const QString& sessionId) const {
    if (sessionId.isEmpty()) return std::nullopt;
    // A preference that cannot be read counts as no remembered lesson.
    try {
        for (const auto& [id, key] : decodeSessionLessons(ref_.read(prefsProvider)->getString(kKey)))
            if (id == sessionId) return key;
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QString> resolveSessionLesson(const QString& sessionId, const SessionLessonMemory& memory,
                                            const std::optional<QString>& fromUrl) {
    // An empty key counts as absent and falls back to the memory.
    if (fromUrl && !fromUrl->isEmpty()) return fromUrl;
    return memory.lessonOf(sessionId);
}

}  // namespace vt
