#pragma once
// The history list as values: the criteria, the rows held and how they were paged in,
// and the row classes and texts worked out from them. Every load carries the generation
// it was started under, and a reply of an older generation is dropped, so a slow reply
// for old criteria never replaces the rows of newer ones.

#include "features/lobby/model/history_feed.h"
#include "features/training/model/session_record.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace vt {

// "all", "scored" or "held".
struct HistoryCriteria {
    QString filter = QStringLiteral("all");
    std::optional<QString> mode;
    bool managing = false;  // archived games are included
    bool operator==(const HistoryCriteria&) const = default;
};

// The filter chips, in their order.
struct HistoryFilterChip {
    const char* key;
    QString label;
};
const std::vector<HistoryFilterChip>& historyFilterChips();

// One request of a page.
struct HistoryPageRequest {
    std::uint64_t generation = 0;
    bool more = false;
    HistoryCriteria criteria;
    int offset = 0;
    bool operator==(const HistoryPageRequest&) const = default;
};

class HistoryList {
public:
    const HistoryCriteria& criteria() const { return criteria_; }
    const std::vector<SessionRecord>& rows() const { return rows_; }
    int total() const { return total_; }
    const std::vector<std::pair<QString, QString>>& modeLabels() const { return labels_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    std::exception_ptr error() const { return error_; }
    bool showUntouched() const { return showUntouched_; }
    int nextOffset() const { return nextOffset_; }

    void setFilter(const QString& filter) { criteria_.filter = filter; }
    void setMode(std::optional<QString> mode) { criteria_.mode = std::move(mode); }
    void setManaging(bool on) { criteria_.managing = on; }
    void toggleUntouched() { showUntouched_ = !showUntouched_; }

    // A first page under the current criteria: a new generation, so every reply still
    // on its way (first page or further page) is dropped when it arrives.
    HistoryPageRequest startFirst();
    // The next page, or none while one loads, while a first page loads, or when the end
    // has been reached.
    std::optional<HistoryPageRequest> startMore();
    // False, and nothing changes, for a request of an older generation.
    bool apply(const HistoryPageRequest& request, const HistoryFeed& feed);
    bool fail(const HistoryPageRequest& request, std::exception_ptr error);

    // Fewer rows held than the total, and the last further page added something.
    bool canLoadMore() const;

    // Row classes, worked out afresh from the rows.
    std::vector<const SessionRecord*> visible() const;
    int foldableCount() const;
    QSet<QString> parkedIds() const;

    // "品类：全部", or the chosen mode's label (its key when no label is known).
    QString modeMenuFace() const;
    // Shown when nothing is visible or foldable under a narrowing criterion.
    std::optional<QString> noMatchText() const;
    // The fold button's text, none when nothing folds.
    std::optional<QString> hiddenNoteText() const;
    // "已加载 … / 共 … 条", none while the total is 0.
    std::optional<QString> loadedNote() const;
    // No rows at all under "all" without a mode.
    bool isEmptyHistory() const;

    static bool untouched(const SessionRecord& r);

private:
    std::optional<QString> labelOf(const QString& mode) const;

    HistoryCriteria criteria_;
    bool showUntouched_ = false;
    std::vector<SessionRecord> rows_;
    QSet<QString> heldIds_;  // the rows' session ids, so a page checks its repeats without a pass over every row
    int total_ = 0;
    std::vector<std::pair<QString, QString>> labels_;
    bool loading_ = true;
    bool loadingMore_ = false;
    std::exception_ptr error_;
    std::uint64_t generation_ = 0;
    int nextOffset_ = 0;
    bool exhausted_ = false;
};

}  // namespace vt
