#pragma once
// The grid of training modes: its column rule, the card with its fixed row height, and
// the grid's skeleton.

#include "features/lobby/model/mode_catalog.h"
#include "features/lobby/ui/lobby_parts.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;

namespace vt {

class VtText;
class VtFlowLayout;

// The row height of the grid at the current text scale.
double modeTileHeight(const QWidget* context);

// Columns for the blurbs across `width`: start from ceil((width + 12) / 272) and drop
// one while a tile would be narrower than 252 or a blurb would need a third line.
int modeColumns(const QWidget* context, const QStringList& blurbs, double width);

class ModeCard : public LobbyCard {
    Q_OBJECT
public:
    ModeCard(const TrainMode& mode, std::function<void()> onTap, const ModePool* pool, std::optional<int> played,
             bool listLayout, QWidget* parent = nullptr);

    const TrainMode& mode() const { return mode_; }
    bool enabledCard() const { return enabled_; }
    bool listLayout() const { return listLayout_; }
    void setListLayout(bool list);

private:
    TrainMode mode_;
    bool enabled_;
    bool listLayout_ = true;
    QWidget* content_;
    VtText* blurb_;
    QWidget* rules_ = nullptr;
    QGraphicsOpacityEffect* dim_ = nullptr;
};

class ModeGrid : public QWidget {
    Q_OBJECT
public:
    // `start` opens a new game of a ready mode.
    ModeGrid(const std::vector<TrainMode>& modes, const ModeGames& games, const ModePools& pools,
             std::function<void(const QString& mode)> start, QWidget* parent = nullptr);

    int columns() const { return columns_; }
    const std::vector<ModeCard*>& cards() const { return cards_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    int place(int width, bool apply) const;

    std::vector<ModeCard*> cards_;
    QStringList blurbs_;
    mutable int columns_ = 1;
};

// The placeholder of the grid while the mode list loads.
class LobbySkeleton : public QWidget {
    Q_OBJECT
public:
    explicit LobbySkeleton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    int place(int width, bool apply) const;

    std::vector<QWidget*> tiles_;
    QWidget* tilesGroup_;
    QWidget* head_;
    QWidget* chips_;
};

}  // namespace vt
