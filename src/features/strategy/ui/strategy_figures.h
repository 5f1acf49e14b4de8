#pragma once
// The strategy page's two figures: a historical example with its curve, and the ruler
// that marks where the rule buys and sells in a stretch of closes.

#include "features/strategy/model/strategy_texts.h"

#include <QWidget>

#include <optional>

namespace vt {

class StrategyExampleCard : public QWidget {
    Q_OBJECT
public:
    explicit StrategyExampleCard(const StrategyExample& example, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

class StrategyRulerCard : public QWidget {
    Q_OBJECT
public:
    explicit StrategyRulerCard(const StrategyRuler& ruler, QWidget* parent = nullptr);

    // The ruler is there and can be drawn (sound indices, a close on every bar).
    static bool ok(const std::optional<StrategyRuler>& ruler);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
};

}  // namespace vt
