#pragma once
// The card of a lesson video: what the video is, and a tap that opens its page on the
// video platform in the browser. The app plays no video itself.

#include "features/learn/model/learn_lesson.h"

#include <QWidget>

namespace vt {

// The title alone for a video of fewer than 2 parts, else "<series> · 第 <p> 集 <title>".
QString learnVideoHead(const LearnVideo& video);
// "B 站 · <up> · <length>[ · 从 <start> 看起] · 版权归原作者".
QString learnVideoMeta(const LearnVideo& video);
// "<minutes>:<seconds>", the seconds always two digits; minutes go on past 59.
QString learnVideoMmss(int seconds);

class LearnVideoCard : public QWidget {
    Q_OBJECT
public:
    explicit LearnVideoCard(const LearnVideo& video, QWidget* parent = nullptr);

    const LearnVideo& video() const { return video_; }
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LearnVideo video_;
};

}  // namespace vt
