#pragma once
// The texts of one history row: the result against holding, the sub line, when it was
// played, how it came about and where it stands.

#include "features/training/model/session_record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vt {

// How the game came about: "重打", "指定", "今日题" or "自选", with its key prefix.
struct RecordEdition {
    QString text;
    QString kind;  // "record-replay", "record-custom", "record-daily", "record-self"
    bool operator==(const RecordEdition&) const = default;
};

enum class RecordTone { accent, muted, subtle };

struct RecordStatusChip {
    QString text;
    RecordTone tone = RecordTone::muted;
    std::optional<QString> tooltip;
    bool operator==(const RecordStatusChip&) const = default;
};

// How the head is coloured: by the beat flag, or by the sign of the return.
struct RecordHead {
    QString text;
    std::optional<bool> beat;  // none: coloured by the return's trend
    double returnPct = 0;
    bool operator==(const RecordHead&) const = default;
};

std::optional<RecordHead> recordHead(const SessionRecord& r);
std::optional<QString> recordSub(const SessionRecord& r);
QString recordSubLine(const SessionRecord& r);
// The when cell; none leaves it empty.
std::optional<QString> recordWhen(const SessionRecord& r, const QDateTime& now);
RecordEdition recordEdition(const SessionRecord& r);
RecordStatusChip recordStatusChip(const SessionRecord& r, bool parked);
// "持仓 38%" or "空仓"; none without a numeric holding rate.
std::optional<QString> recordHoldText(const SessionRecord& r);
// The "计分" badge shows for a finished game that counts.
bool recordScoredBadge(const SessionRecord& r);
// A non-empty note or a running game: the tile can unfold.
bool recordHasMore(const SessionRecord& r);

}  // namespace vt
