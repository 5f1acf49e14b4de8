#pragma once
// A slim strip above the chart of a player's first game: what the game is, how to move
// and how it is won; closed by its button, the first bar or the end of the game.

#include <QWidget>

#include <functional>

namespace vt {

class HowToPlayStrip : public QWidget {
    Q_OBJECT
public:
    HowToPlayStrip(int barsToPlay, std::function<void()> onDismiss, QWidget* parent = nullptr);
    QString text() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* text_;
};

}  // namespace vt
