#pragma once
// The library's loaded body: the intro line, the built-in group and the player's own,
// each strategy on a tile with its record and its buttons.

#include "features/strategy/model/train_strategy.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt {

class StrategyTileFace;
class VtLazyTileGrid;
struct StrategyStatPlan;

struct StrategyTileActions {
    std::function<void(const TrainStrategy&)> onTrain;
    std::function<void(const TrainStrategy&)> onCopy;
    std::function<void(const TrainStrategy&)> onEdit;
    std::function<void(const TrainStrategy&)> onArchive;
    std::function<void(const TrainStrategy&)> onOpen;
    std::function<void(const TrainStrategy&, std::optional<int>)> onDetails;
};

class StrategyTile : public QWidget {
    Q_OBJECT
public:
    // Built-in tiles offer practice and copy; the player's own practice, edit and archive.
    StrategyTile(const TrainStrategy& strategy, std::optional<int> minN, std::optional<QString> sameAsName,
                 const StrategyTileActions& actions, QWidget* parent = nullptr);

    // While the page is busy a tile has no buttons at all.
    void setActionsShown(bool shown);
    // What the tile paints (no widgets of their own).
    const StrategyStatPlan& statPlan() const;
    QString sameAsText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    StrategyTileFace* face_;
};

class StrategyLibraryBody : public QWidget {
    Q_OBJECT
public:
    // `book` is the server's list merged with the strategies kept in this run.
    StrategyLibraryBody(std::shared_ptr<const StrategyBook> book, const StrategyTileActions& actions, bool busy,
                        QWidget* parent = nullptr);

    void setBusy(bool busy);
    // Tiles are made as they come into view; this makes them all.
    void makeAllTiles();

private:
    StrategyTile* made(StrategyTile* tile);

    bool busy_;
    VtLazyTileGrid* grids_[2] = {nullptr, nullptr};
};

}  // namespace vt
