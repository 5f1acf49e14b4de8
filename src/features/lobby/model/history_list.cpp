/*
 * Keeps the paged rows of the history in step with the replies that arrive, and works out from
 * them what the list shows. A load begins with startFirst or startMore, and its request comes back
 * to apply or fail, where the generation decides whether the reply still counts and the offset
 * sets where the next page begins. Changing a criterion loads nothing and keeps the generation, so
 * startFirst must follow it before startMore continues from the old offset. The visible rows, the
 * fold count and the texts are recomputed on every call and need no refresh.
 */
#include "features/lobby/model/history_list.h"

#include <algorithm>

namespace vt {

namespace {

// Each row's mode with the label of its first row, in row order.
std::vector<std::pair<QString, QString>> modesOf(const std::vector<SessionRecord>& rows) {
    std::vector<std::pair<QString, QString>> out;
    for (const SessionRecord& r : rows) {
        const bool known = std::any_of(out.begin(), out.end(), [&](const auto& e) { return e.first == r.mode; });
        if (!known) out.emplace_back(r.mode, r.modeLabel);
    }
    return out;
}

}  // namespace

const std::vector<HistoryFilterChip>& historyFilterChips() {
    static const std::vector<HistoryFilterChip> chips{
        {"all", QStringLiteral("全部")}, {"scored", QStringLiteral("只看计分")}, {"held", QStringLiteral("打过仓")}};
    return chips;
}

HistoryPageRequest HistoryList::startFirst() {
    ++generation_;
    loading_ = true;
    // A further page still on its way now belongs to an older generation, so its reply returns
    // early and would never clear this flag; left set, it would block startMore.
    loadingMore_ = false;
    error_ = nullptr;
    // The old rows stay held until the reply arrives, so a failed first page leaves them in place.
    return {generation_, false, criteria_, 0};
}

std::optional<HistoryPageRequest> HistoryList::startMore() {
    if (loading_ || loadingMore_ || !canLoadMore()) return std::nullopt;
    loadingMore_ = true;
    return HistoryPageRequest{generation_, true, criteria_, nextOffset_};
}

bool HistoryList::apply(const HistoryPageRequest& request, const HistoryFeed& feed) {
    if (request.generation != generation_) return false;
    // A first page replaces everything. heldIds_ must be emptied together with rows_, or sessions
    // seen before would be skipped as repeats and go missing.
    if (!request.more) {
        rows_.clear();
        heldIds_.clear();
        nextOffset_ = 0;
        exhausted_ = false;
    }
    const std::size_t before = rows_.size();
    for (const SessionRecord& r : feed.records) {
        if (heldIds_.contains(r.sessionId)) continue;
        heldIds_.insert(r.sessionId);
        rows_.push_back(r);
    }
    // The server's offset moves past every row it sent, repeats included, so a page
    // that repeats rows cannot be asked for again.
    nextOffset_ = request.offset + static_cast<int>(feed.records.size());
    // A further page of nothing but repeats ends the paging. With 38 rows held and a total of 40,
    // canLoadMore would otherwise stay true and pages could be requested without end.
    if (request.more && rows_.size() == before) exhausted_ = true;
    total_ = feed.total;
    // The fallback is built from all rows held, not just this page, so modes from earlier pages
    // keep their labels.
    labels_ = feed.modeLabels.empty() ? modesOf(rows_) : feed.modeLabels;
    loading_ = false;
    loadingMore_ = false;
    return true;
}

bool HistoryList::fail(const HistoryPageRequest& request, std::exception_ptr error) {
    if (request.generation != generation_) return false;
    // A failed further page leaves error_ and nextOffset_ alone, so the next startMore asks for
    // the same page again.
    if (request.more) {
        loadingMore_ = false;
        return true;
    }
    loading_ = false;
    loadingMore_ = false;
    error_ = std::move(error);
    return true;
}

bool HistoryList::canLoadMore() const { return !exhausted_ && static_cast<int>(rows_.size()) < total_; }

bool HistoryList::untouched(const SessionRecord& r) { return !r.counted && !r.isActive() && !r.hasOrders; }

// The pointers lead into rows_ and go stale once apply changes it. The criteria are applied here
// to the rows already held, so a new filter takes effect before its own page arrives.
std::vector<const SessionRecord*> HistoryList::visible() const {
    std::vector<const SessionRecord*> out;
    out.reserve(rows_.size());
    const bool scored = criteria_.filter == QLatin1String("scored");
    const bool held = criteria_.filter == QLatin1String("held");
    for (const SessionRecord& r : rows_) {
        if (!showUntouched_ && untouched(r)) continue;
        if (scored && !r.counted) continue;
        if (held && !r.hasPosition()) continue;
        if (criteria_.mode && r.mode != *criteria_.mode) continue;
        out.push_back(&r);
    }
    return out;
}

// Counts the untouched rows whether or not they are currently shown, so the button that folds them
// away again does not vanish after unfolding.
int HistoryList::foldableCount() const {
    if (criteria_.filter != QLatin1String("all")) return 0;
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [&](const SessionRecord& r) {
        return untouched(r) && (!criteria_.mode || r.mode == *criteria_.mode);
    }));
}

// The first active row of a mode in row order is its current game, and later active ones are
// parked. Being based on visible(), a row the criteria hide cannot take the current place.
QSet<QString> HistoryList::parkedIds() const {
    QSet<QString> parked;
    QSet<QString> modesWithCurrent;
    for (const SessionRecord* r : visible()) {
        if (!r->isActive()) continue;
        if (modesWithCurrent.contains(r->mode))
            parked.insert(r->sessionId);
        else
            modesWithCurrent.insert(r->mode);
    }
    return parked;
}

std::optional<QString> HistoryList::labelOf(const QString& mode) const {
    for (const auto& [key, label] : labels_)
        if (key == mode) return label;
    return std::nullopt;
}

QString HistoryList::modeMenuFace() const {
    if (!criteria_.mode) return QStringLiteral("品类：全部");
    return labelOf(*criteria_.mode).value_or(*criteria_.mode);
}

std::optional<QString> HistoryList::noMatchText() const {
    const bool narrowed = criteria_.filter != QLatin1String("all") || criteria_.mode;
    // When only untouched rows match the chosen mode, the fold note already tells the player about
    // them, so this text stays away.
    if (!narrowed || !visible().empty() || foldableCount() > 0) return std::nullopt;
    QStringList parts;
    for (const HistoryFilterChip& chip : historyFilterChips())
        if (criteria_.filter == QLatin1String(chip.key) && criteria_.filter != QLatin1String("all")) parts << chip.label;
    if (criteria_.mode)
        if (const auto label = labelOf(*criteria_.mode)) parts << *label;
    return QStringLiteral("没有符合「") + parts.join(QStringLiteral(" · ")) +
           QStringLiteral("」的记录 —— 换一个筛选，或点「全部」。");
}

std::optional<QString> HistoryList::hiddenNoteText() const {
    const int n = foldableCount();
    if (n == 0) return std::nullopt;
    if (showUntouched_) return QStringLiteral("收起没打过的（不计分 · 0 笔成交）");
    return QStringLiteral("另有 %1 条没打过的（不计分 · 0 笔成交），点开看").arg(n);
}

std::optional<QString> HistoryList::loadedNote() const {
    if (total_ <= 0) return std::nullopt;
    // Counts the rows held, not the visible ones: 40 loaded with 15 passing the filter still reads
    // 40.
    return QStringLiteral("已加载 %1 / 共 %2 条").arg(rows_.size()).arg(total_);
}

// Also true before the first reply and after a first load that failed with no rows, so a caller
// tells these apart through loading() and error().
bool HistoryList::isEmptyHistory() const {
    return rows_.empty() && criteria_.filter == QLatin1String("all") && !criteria_.mode;
}

}  // namespace vt
