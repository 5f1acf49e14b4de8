/*
 * Draws the card for a lesson's video and opens its page in the browser on a tap. Three text
 * helpers turn the video's fields into a heading and a meta line, which a tappable row shows
 * beside a play badge. The card puts an optional note under that row and passes its click to a
 * coroutine, which reports a failed opening in a notice. Row and card take their heights from
 * their layouts, so both can follow the width they are given.
 */
#include "features/learn/ui/learn_video_card.h"

#include "core/links/links.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/ui/learn_bits.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

// A video with fewer than two parts shows its bare title. Part 2 of 3 with series A and title B
// gives "A · 第 2 集 B".
QString learnVideoHead(const LearnVideo& video) {
    if (video.parts < 2) return video.title;
    return QStringLiteral("%1 · 第 %2 集 %3").arg(video.series).arg(video.p).arg(video.title);
}

// Minutes are not carried into hours: 3725 seconds give 62:05. Seconds are padded to two digits,
// and a negative length counts as 0:00.
QString learnVideoMmss(int seconds) {
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString learnVideoMeta(const LearnVideo& video) {
    QStringList parts{QStringLiteral("B 站"), video.up, learnVideoMmss(video.duration)};
    // A start of 0 means the beginning and adds nothing; a start of 90 adds "从 1:30 看起".
    if (video.start >= 1) parts << QStringLiteral("从 %1 看起").arg(learnVideoMmss(video.start));
    parts << QStringLiteral("版权归原作者");
    return parts.join(QStringLiteral(" · "));
}

namespace {

// The round badge with the play icon.
class PlayBadge final : public QWidget {
public:
    // The fixed square makes the ellipse drawn over the whole rectangle a circle.
    explicit PlayBadge(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.text);
        p.drawEllipse(QRectF(rect()));
        vtPaintIcon(p, QRectF(rect()), icons::playArrow, pal.bg, 26);
    }
};

// The tappable row: badge, heading over the meta line, and the open-in-new icon.
class PlayRow final : public VtStatefulButton {
public:
    PlayRow(const LearnVideo& video, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("learn-video-play"));
        setCursor(Qt::PointingHandCursor);
        const QString head = learnVideoHead(video);
        // The button has no text of its own, as its words sit in child widgets, so a screen reader
        // needs the heading given here.
        setAccessibleName(head);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new PlayBadge(this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* h = new VtText(head, VtTextStyle(14, 700), this);
        h->setObjectName(QStringLiteral("learn-video-head"));
        texts->addWidget(h);
        auto* meta = new VtText(learnVideoMeta(video), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), this);
        meta->setObjectName(QStringLiteral("learn-video-meta"));
        texts->addWidget(meta);
        row->addLayout(texts, 1);
        row->addWidget(new VtIcon(icons::openInNew, 18, VtColor::textSubtle, this), 0, Qt::AlignVCenter);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    // Size and height are all read from the row's layout, which the constructor must therefore
    // have set before anything asks.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Drawn half a pixel inside each edge, so a 300 by 68 row gets an overlay of 299 by 67.
        // The theme's text button style must have an overlay, since it is dereferenced unchecked.
        paintOverlay(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }
};

// The page address is the one the server sent, already checked when the lesson was read.
QCoro::Task<> play(QPointer<QWidget> from, QString url) {
    // Both parameters are taken by value because the caller's may be gone once this resumes. The
    // widget may be deleted in the meantime too, in which case a failure goes unreported.
    const bool opened = co_await openExternal(url);
    if (!opened && from) showVtNotice(from, QStringLiteral("打不开浏览器，请手动访问 ") + url);
}

}  // namespace

LearnVideoCard::LearnVideoCard(const LearnVideo& video, QWidget* parent) : QWidget(parent), video_(video) {
    setObjectName(QStringLiteral("learn-video"));
    auto* col = new QVBoxLayout(this);
    // Keeps the children one pixel inside the edge, so they do not cover the outermost line of the
    // decoration painted beneath them.
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    auto* row = new PlayRow(video_, this);
    connect(row, &QAbstractButton::clicked, this, [this] { play(this, video_.pageUrl); });
    col->addWidget(row);
    // An empty note adds no box, and the card then ends at the row.
    if (!video_.note.isEmpty()) {
        auto* note = new VtText(video_.note, learnBodyStyle(), this);
        note->setObjectName(QStringLiteral("learn-video-note"));
        auto* box = new QWidget(this);
        auto* bl = new QVBoxLayout(box);
        // No top margin, as the row above already ends with 12 pixels of its own.
        bl->setContentsMargins(12, 0, 12, 12);
        bl->addWidget(note);
        col->addWidget(box);
    }
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

bool LearnVideoCard::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int LearnVideoCard::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

void LearnVideoCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The card style is looked up at each paint, so a repaint picks up the theme then in force.
    vtPaintDecoration(p, QRectF(rect()), vtCard(this));
}

}  // namespace vt
