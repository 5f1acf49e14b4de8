#pragma once
// The /history screen: the player's games twelve at a time, narrowed by a filter and a
// mode, untouched games folded away, and a manage mode that archives, restores or
// deletes single games.

#include "state/state.h"

#include <QDateTime>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class QVBoxLayout;

namespace vt {

class HistoryFeedController;
class RecordTile;
class VtIconButton;
class VtPullRefresh;
class VtLazyRows;
struct SessionRecord;

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    // scope: the app's holders; found through the window when none is given.
    explicit HistoryPage(state::Scope* scope = nullptr, QWidget* parent = nullptr);
    ~HistoryPage() override;

    HistoryFeedController* controller() const { return controller_.get(); }
    VtPullRefresh* scroll() const { return scroll_; }
    // The tiles made, in order: the rows on screen and those near it. Rows far from the
    // view are not widgets, so a long history costs what the screen shows.
    std::vector<RecordTile*> tiles() const;

    // Asks first, then archives or restores the game.
    QCoro::Task<> setArchived(SessionRecord record, bool archived);
    // Asks first, then deletes the game.
    QCoro::Task<> remove(SessionRecord record);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    enum class Body { none, skeleton, failure, empty, list };

    void attach(state::Scope& scope);
    void refresh();
    void rebuildList();
    void appendRows(std::size_t from);
    void syncFooter();
    QWidget* rowFor(int index);
    bool desktopRows() const;

    state::Scope* scope_ = nullptr;
    std::unique_ptr<HistoryFeedController> controller_;
    VtPullRefresh* scroll_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    VtIconButton* manage_ = nullptr;
    QWidget* back_ = nullptr;
    Body shown_ = Body::none;
    bool firstShown_ = false;

    // The list as last drawn, so a further page only appends.
    QWidget* list_ = nullptr;
    VtLazyRows* rows_ = nullptr;
    QWidget* footer_ = nullptr;
    std::vector<QString> drawnIds_;
    // The drawn rows' places in the list's rows, and which of them are parked.
    std::vector<std::size_t> drawnRows_;
    QSet<QString> parked_;
    // Games whose tile is unfolded; a tile made again for a row keeps it.
    QSet<QString> openIds_;
    QString drawnKey_;
    bool drawnDesktop_ = false;
    QDateTime now_;
};

}  // namespace vt
