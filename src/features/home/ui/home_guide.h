#pragma once
// The onboarding card of the home page: what the game is (with a small candle demo),
// the three steps, progress towards a profile and the call to action.

#include "features/home/model/home_texts.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace vt {

// The demo: candles appear one by one, then the verdict badge shows.
class GuideDemoChart : public QWidget {
    Q_OBJECT
public:
    explicit GuideDemoChart(QWidget* parent = nullptr);
    void setProgress(double t);
    double progress() const { return t_; }
    int candles() const { return guideDemoCount(t_); }
    double badgeOpacity() const { return badge_; }
    QSize sizeHint() const override { return QSize(320, 120); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double t_ = 0;
    double badge_ = 0;
    QVariantAnimation* fade_ = nullptr;
};

class HomeGuide : public QWidget {
    Q_OBJECT
public:
    struct Params {
        GuideStage stage = GuideStage::firstGame;
        bool signedIn = false;
        bool showCta = true;
        int games = 0;
        int need = 5;
        bool operator==(const Params&) const = default;
    };

    explicit HomeGuide(Params params, QWidget* parent = nullptr);
    const Params& params() const { return params_; }
    GuideDemoChart* demo() const { return demo_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void startGame();
    Params params_;
    GuideDemoChart* demo_ = nullptr;
    QVariantAnimation* ctrl_ = nullptr;
    std::optional<bool> motionOff_;  // the window's flag as last seen
};

}  // namespace vt
