/*
 * Draws the achievements on the home page and in their sheet. AchievementStrip follows the
 * achievements provider and builds a card with the next goal, a streak hint, a progress track and
 * a shelf of medals; tapping the card opens showAchievementSheet with the same book. In the sheet
 * SeriesColumns makes its tiles in stages, each with a head and a flow of node chips. Medals and
 * dots are painted by static functions that the small widgets and the larger painted ones share.
 * Links inside the sheet go through leaveSheetFor, which closes it before moving on.
 */
#include "features/home/ui/achievement_views.h"

#include "design/layout.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/measure.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/home/state/home_locations.h"
#include "features/home/state/home_providers.h"
#include "features/home/ui/home_parts.h"
#include "features/lobby/api.h"
#include "features/training/state/training_providers.h"
#include "app/router/router.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace vt {

namespace {

constexpr int kShelfGap = 12;
constexpr int kShelfRowGap = 8;
// Used both for painting a slot and for AchievementShelf::slotHeight, so the two stay in step.
constexpr double kSlotMedal = 36;

// Paints what `paint` draws inside `area` from a picture kept under `key`, made the first
// time. Qt's raster engine hands every larger antialiased fill to its thread pool and waits
// for it; a medal's soft shadow alone is ten such fills and a chip's frame two, which made a
// sheet of them slow to paint, while a sheet holds only a few different medals and chips.
// The picture keeps where `area` falls within a device pixel, so the copy matches what
// `paint` would draw in place.
void paintThroughPicture(QPainter& p, const QRectF& area, const QString& key, const std::function<void(QPainter&, const QRectF&)>& paint) {
    // A stored picture can only be copied pixel for pixel under a move and an even, positive
    // scale. With rotation, shear, mirroring or uneven scaling the shapes are painted directly
    // instead.
    const QTransform dt = p.deviceTransform();
    if (dt.type() > QTransform::TxScale || dt.m11() != dt.m22() || dt.m11() <= 0) {
        p.save();
        paint(p, area);
        p.restore();
        return;
    }
    const double scale = dt.m11();
    const QPointF at = dt.map(area.topLeft());
    // Floor, not truncation, so the remainder lies from 0 up to 1 for negative positions too:
    // 10.25 splits into 10 and 0.25, -0.25 into -1 and 0.75.
    const QPoint whole(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    const QPointF part = at - QPointF(whole);
    // Offsets are told apart in steps of 1/64 pixel, 0.25 becoming 16, so tiny rounding
    // differences share one picture.
    const auto sub = [](double v) { return static_cast<int>(std::lround(v * 64)); };
    // Size, scale and offset are added here; whatever else changes the drawing, such as its
    // colours, must already be in the caller's key, or a wrong picture would be reused.
    const QString full = key + QStringLiteral(":%1:%2:%3:%4:%5").arg(area.width()).arg(area.height()).arg(scale).arg(sub(part.x())).arg(sub(part.y()));
    QPixmap picture;
    if (!QPixmapCache::find(full, &picture)) {
        // The offset needs room as well: 48 wide at scale 1.5 with an offset of 0.25 is 72.25, so
        // 73 pixels.
        QImage image(static_cast<int>(std::ceil(area.width() * scale + part.x())), static_cast<int>(std::ceil(area.height() * scale + part.y())),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        // The move comes before the scale because the offset is already in device pixels.
        ip.translate(part);
        ip.scale(scale, scale);
        paint(ip, QRectF(QPointF(0, 0), area.size()));
        // The painter must let go of the image before it is moved into the pixmap.
        ip.end();
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(full, picture);
    }
    p.save();
    // Undoes the device scaling and the current transform together, so one picture pixel lands on
    // one device pixel and `whole` can be used as it is.
    p.setWorldTransform(dt.inverted() * p.worldTransform());
    p.drawPixmap(whole, picture);
    p.restore();
}

// The medal's disc or ring, with the lit medal's shadow; its glyph is drawn apart.
void paintMedalFace(QPainter& p, const QRectF& c, bool lit, const VtPalette& pal) {
    p.setRenderHint(QPainter::Antialiasing);
    if (lit) {
        // The shadow goes first so that the disc covers its middle.
        vtPaintShadows(p, c, c.width() / 2, {VtShadow{QPointF(0, 2), 6, 0, vtWithAlpha(pal.accent, 0.35)}});
        p.setPen(QPen(pal.accent, 1.5));
        p.setBrush(pal.accent);
        // Inset by half the 1.5 pen, which keeps the outline within the box; the ring below does
        // the same with its pen of 1.
        p.drawEllipse(c.adjusted(0.75, 0.75, -0.75, -0.75));
    } else {
        p.setPen(QPen(pal.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// Weight and colour vary with the lit state but the size does not, which lets slotHeight measure
// the lit style for all slots.
VtTextStyle slotTitleStyle(bool lit) { return lit ? VtTextStyle(12, 600, VtColor::text) : VtTextStyle(12, 400, VtColor::textSubtle); }

// One medal of the shelf, painted whole: medal, title and node dots.
class ShelfSlot final : public VtStatefulButton {
public:
    ShelfSlot(const AchievementSeries& s, QWidget* parent)
        : VtStatefulButton(parent), icon_(s.icon), title_(s.title), lit_(s.lit()), earned_(s.earnedCount()),
          count_(static_cast<int>(s.nodes.size())) {
        setObjectName(QStringLiteral("shelf-") + s.key);
        setAccessibleName(s.title);
        setToolTip(s.title);
        // Without a practice to lead to, the slot takes no focus and lets the mouse through, so a
        // tap on it reaches the card below and opens the sheet.
        if (const auto to = achievementTrainLocation(s.action)) {
            setCursor(Qt::PointingHandCursor);
            connect(this, &QAbstractButton::clicked, this, [this, at = *to] { homePush(this, at); });
        } else {
            setFocusPolicy(Qt::NoFocus);
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double scale = vtTextScale(this);
        const double w = width();
        // The 2 above the medal and the gaps of 4 further down are the same numbers slotHeight
        // adds up; change them together.
        AchievementMedal::paint(p, QRectF((w - kSlotMedal) / 2, 2, kSlotMedal, kSlotMedal), icon_, lit_, this);
        const QFont font = slotTitleStyle(lit_).font(scale);
        const QFontMetricsF fm(font);
        const double y = 2 + kSlotMedal + 4;
        p.setFont(font);
        p.setPen(vtPalette(this).color(slotTitleStyle(lit_).role));
        // The name is cut to the slot's width; the tooltip and the accessible name hold it in
        // full.
        p.drawText(QRectF(0, y, w, fm.height()), Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(title_, Qt::ElideRight, w));
        const double dots = AchievementNodes::widthFor(count_, 6);
        AchievementNodes::paint(p, QPointF((w - dots) / 2, y + fm.height() + 4), earned_, count_, 6, this);
        // Slots that let the mouse through show no hover or press effect.
        if (isEnabled() && !testAttribute(Qt::WA_TransparentForMouseEvents))
            paintOverlay(p, QRectF(rect()), 6, *vtThemeData(this).textButton.overlay);
    }

private:
    QString icon_;
    QString title_;
    bool lit_;
    int earned_;
    int count_;
};

// ---- the sheet ----

// One node of a series, painted whole: a sheet of forty series holds a few hundred of them.
class NodeChip final : public VtStatefulButton {
public:
    // An empty onTap makes a chip that only informs. tappable_ is taken from it in the initializer
    // list, before the body moves it into the connection.
    NodeChip(const AchievementNode& n, const QString& seriesKey, std::function<void()> onTap, QWidget* parent)
        : VtStatefulButton(parent), earned_(n.earned()), tappable_(static_cast<bool>(onTap)), title_(n.title),
          line_(achievementNodeLine(n)) {
        setObjectName(QStringLiteral("ach-node-") + seriesKey + QLatin1Char('-') + n.node);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        if (tappable_) {
            setCursor(Qt::PointingHandCursor);
            setAccessibleName(title_ + QStringLiteral("，") + line_ + QStringLiteral("，看那一局"));
            connect(this, &QAbstractButton::clicked, this, std::move(onTap));
        } else {
            setFocusPolicy(Qt::NoFocus);
            setAccessibleName(title_ + QStringLiteral("，") + line_);
        }
    }
    // The chevron follows the lower line, so only that line is widened by it. With a title of 40
    // and a line of 60, a tappable chip needs max(40, 60 + 2 + 14) = 76 for the texts and 8 + 16 +
    // 6 + 76 + 10 = 116 in all.
    QSize sizeHint() const override {
        const Metrics& m = metrics();
        const double texts = std::max(m.titleWidth, m.lineWidth + (tappable_ ? kChevronGap + kChevron : 0.0));
        const double height = std::max<double>(kIcon, m.titleHeight + kLineGap + std::max(m.lineHeight, tappable_ ? kChevron : 0.0));
        return QSize(static_cast<int>(std::ceil(kLeft + kIcon + kIconGap + texts + kRight)),
                     static_cast<int>(std::ceil(kTop + height + kTop)));
    }
    // The hint is also the minimum, so a layout that respects it leaves room for the whole title.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor side = earned_ ? pal.accent : pal.border;
        const QColor fill = earned_ ? vtWithAlpha(pal.accent, 0.12) : QColor(Qt::transparent);
        // The two colours are the only things that vary besides the size, so they make up the key;
        // their alpha is part of it.
        paintThroughPicture(p, QRectF(rect()), QStringLiteral("vt-chip:%1:%2").arg(side.rgba()).arg(fill.rgba()), [&](QPainter& q, const QRectF& area) {
            q.setRenderHint(QPainter::Antialiasing);
            q.setPen(QPen(side, 1));
            q.setBrush(fill);
            q.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        });
        vtPaintIcon(p, QRectF(kLeft, kTop, kIcon, kIcon), earned_ ? icons::checkCircle : icons::radioUnchecked,
                    pal.color(earned_ ? VtColor::accent : VtColor::textSubtle), kIcon);
        const Metrics& m = metrics();
        const double x = kLeft + kIcon + kIconGap;
        const double textWidth = width() - x - kRight;
        p.setFont(m.titleFont);
        p.setPen(pal.color(titleStyle().role));
        // Cut only when the chip is narrower than its hint.
        p.drawText(QRectF(x, kTop, textWidth, m.titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(m.titleFont).elidedText(title_, Qt::ElideRight, textWidth));
        const double y = kTop + m.titleHeight + kLineGap;
        // Must follow the same rule as sizeHint, or the chevron would not sit centred on its line.
        const double lineHeight = std::max(m.lineHeight, tappable_ ? kChevron : 0.0);
        p.setFont(m.lineFont);
        p.setPen(pal.color(VtColor::textSubtle));
        // One pixel more than measured, so that rounding does not clip the last character.
        p.drawText(QRectF(x, y, m.lineWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line_);
        if (tappable_)
            vtPaintIcon(p, QRectF(x + m.lineWidth + kChevronGap, y + (lineHeight - kChevron) / 2, kChevron, kChevron),
                        icons::chevronRight, pal.color(VtColor::textSubtle), kChevron);
        if (tappable_) paintOverlay(p, r, 6, *vtThemeData(this).textButton.overlay);
    }

private:
    static constexpr double kLeft = 8, kRight = 10, kTop = 6, kIcon = 16, kIconGap = 6, kLineGap = 2, kChevron = 14, kChevronGap = 2;
    struct Metrics {
        QFont titleFont, lineFont;
        double titleWidth, titleHeight, lineWidth, lineHeight;
    };
    VtTextStyle titleStyle() const { return earned_ ? VtTextStyle(12, 600, VtColor::text) : VtTextStyle(12, 400, VtColor::textMuted); }
    // Measured once for each text scale: layouts ask for the size hint again and again.
    const Metrics& metrics() const {
        const double scale = vtTextScale(this);
        // The texts and the earned state are fixed for the chip's life, so the scale is the one
        // thing that has to match.
        if (metrics_ && metricsScale_ == scale) return *metrics_;
        Metrics m{titleStyle().font(scale), VtTextStyle(12, 400, VtColor::textSubtle).withTabular().font(scale), 0, 0, 0, 0};
        const QFontMetricsF tf(m.titleFont), lf(m.lineFont);
        m.titleWidth = tf.horizontalAdvance(title_);
        m.titleHeight = tf.height();
        m.lineWidth = lf.horizontalAdvance(line_);
        m.lineHeight = lf.height();
        metrics_ = std::move(m);
        metricsScale_ = scale;
        return *metrics_;
    }

    // Mutable because the const sizeHint fills it on first use.
    mutable std::optional<Metrics> metrics_;
    mutable double metricsScale_ = 0;
    bool earned_;
    bool tappable_;
    QString title_;
    QString line_;
};

// Closes the sheet around `inside`, then leads the app to `location`.
void leaveSheetFor(QWidget* inside, const QString& location) {
    // Looked up while `inside` still sits in the sheet; once the route is told to close, only the
    // router pointer is used.
    VtRouter* router = VtRouter::of(inside);
    if (auto* route = VtModalRoute::of(inside)) route->close();
    if (router) router->push(location);
}

// The top of a series tile, painted whole: medal, title with its node dots, and the
// description wrapped under them.
class SeriesHead final : public QWidget {
public:
    SeriesHead(const AchievementSeries& s, QWidget* parent)
        : QWidget(parent), icon_(s.icon), title_(s.title), desc_(s.desc), lit_(s.lit()), earned_(s.earnedCount()),
          count_(static_cast<int>(s.nodes.size())) {
        setObjectName(QStringLiteral("series-head"));
        setAccessibleName(desc_.isEmpty() ? title_ : title_ + QStringLiteral("，") + desc_);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The wrapped description makes the height depend on the width, so layouts have to ask for
        // it.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // The wrapped description is laid out once for each width and text scale.
    int heightForWidth(int width) const override {
        const double scale = vtTextScale(this);
        // The stored width starts at -1, so the first request measures.
        if (heightWidth_ != width || heightScale_ != scale) {
            // The texts stand beside the medal and the taller side wins. A title of 18 with a
            // description of 30 gives 18 + 2 + 30 = 50; a title alone leaves the medal's 36.
            const double texts = QFontMetricsF(titleFont()).height() + (desc_.isEmpty() ? 0 : kDescGap + descHeight(width - kTextX));
            height_ = static_cast<int>(std::ceil(std::max(kMedal, texts)));
            heightWidth_ = width;
            heightScale_ = scale;
        }
        return height_;
    }
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }
    // The height assumes 120 pixels for the text, since at the bare minimum width the description
    // would have no room and count as zero.
    QSize minimumSizeHint() const override { return QSize(kTextX, heightForWidth(kTextX + 120)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        AchievementMedal::paint(p, QRectF(0, 0, kMedal, kMedal), icon_, lit_, this);
        const double textWidth = std::max(0.0, width() - kTextX);
        const double dots = AchievementNodes::widthFor(count_, kDot);
        const QFontMetricsF tf(titleFont());
        // Room for the dots is set aside before the title is cut, so a long title shortens and
        // does not push them out.
        const QString title = tf.elidedText(title_, Qt::ElideRight, std::max(0.0, textWidth - (dots > 0 ? kDotGap + dots : 0)));
        const double titleWidth = tf.horizontalAdvance(title);
        p.setFont(titleFont());
        p.setPen(pal.color(VtColor::text));
        p.drawText(QRectF(kTextX, 0, titleWidth + 1, tf.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        // The dots follow the title as drawn, after any cut, and are centred on its line.
        if (dots > 0) AchievementNodes::paint(p, QPointF(kTextX + titleWidth + kDotGap, (tf.height() - kDot) / 2), earned_, count_, kDot, this);
        if (!desc_.isEmpty()) {
            p.setFont(descFont());
            p.setPen(pal.color(VtColor::textSubtle));
            p.drawText(QRectF(kTextX, tf.height() + kDescGap, textWidth, height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, desc_);
        }
    }

private:
    static constexpr double kMedal = 36, kTextX = 48, kDot = 7, kDotGap = 8, kDescGap = 2;
    QFont titleFont() const { return VtTextStyle(14, 600, VtColor::text).font(vtTextScale(this)); }
    QFont descFont() const { return VtTextStyle(12, 400, VtColor::textSubtle).font(vtTextScale(this)); }
    double descHeight(double width) const {
        // Without any width there is nothing to wrap the text to.
        if (width <= 0) return 0;
        // The huge height leaves the wrapping limited by the width alone; only the resulting
        // height is used.
        return QFontMetricsF(descFont()).boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::TextWordWrap, desc_).height();
    }

    mutable int height_ = 0;
    mutable int heightWidth_ = -1;
    mutable double heightScale_ = 0;
    QString icon_;
    QString title_;
    QString desc_;
    bool lit_;
    int earned_;
    int count_;
};

// Stacks the head, with a practice button where the action leads somewhere, above the chips of the
// series.
QWidget* seriesTile(const AchievementSeries& s, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("series-") + s.key);
    auto* col = homeColumn(tile, 8);
    auto* top = homeRow(12);
    top->addWidget(new SeriesHead(s, tile), 1);
    if (const auto to = achievementTrainLocation(s.action)) {
        auto* train = homeTextButton(QStringLiteral("去练 →"), QStringLiteral("train-") + s.key, tile);
        // The button is both the connection's context and the widget from which the sheet and the
        // router are found.
        QObject::connect(train, &QAbstractButton::clicked, train, [train, at = *to] { leaveSheetFor(train, at); });
        top->addWidget(train, 0, Qt::AlignTop);
    }
    col->addLayout(top);
    if (!s.nodes.empty()) {
        auto* chips = new QWidget(tile);
        auto* flow = new VtFlowLayout(chips, 8, 4);
        // Equals the text offset in SeriesHead, so the chips line up under the title and not under
        // the medal.
        flow->setContentsMargins(48, 0, 0, 0);
        for (const AchievementNode& n : s.nodes) {
            std::function<void()> onTap;
            // Only a node with a game behind it becomes tappable; the others pass an empty
            // function.
            if (n.sessionId) {
                // The location is worked out now and captured by value, so the tap does not need
                // the node any more.
                onTap = [chips, at = reviewLocation(*n.sessionId)] { leaveSheetFor(chips, at); };
            }
            flow->addWidget(new NodeChip(n, s.key, std::move(onTap), chips));
        }
        col->addWidget(chips);
    }
    return tile;
}

// One column of tiles, or two from a width of 720 with four tiles or more. The tiles are
// made when the columns first show: by then the sheet sits in its window, and a tree moved
// into another parent after the style sheet reached it is styled all over again. Only the
// tiles that can be on screen at first are made at once; the rest follow a turn later.
class SeriesColumns final : public QWidget {
public:
    // The parameter is empty after the move, so the tiles are counted from series_; that needs
    // series_ to stay declared before tiles_.
    SeriesColumns(std::vector<AchievementSeries> series, QWidget* parent)
        : QWidget(parent), series_(std::move(series)), tiles_(series_.size(), nullptr) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures without moving anything, and counts only the tiles made so far, so the height grows
    // once the rest exist.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(560, heightForWidth(560)); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void showEvent(QShowEvent*) override {
        // A widget can be shown more than once, but the tiles are started only the first time.
        if (started_) return;
        started_ = true;
        fill();
        arrange();
        updateGeometry();
        if (allMade()) return;
        // A zero timer runs after the pending events, and with `this` as its context it is dropped
        // if the columns are destroyed first.
        QTimer::singleShot(0, this, [this] {
            // Tiles already made at first show or by a resize in between are kept.
            for (std::size_t i = 0; i < tiles_.size(); ++i)
                if (!tiles_[i]) make(static_cast<int>(i));
            arrange();
            updateGeometry();
        });
    }
    void resizeEvent(QResizeEvent*) override {
        // A width that grew since the first tiles were made fits more of them on screen.
        if (started_ && !allMade() && fill()) updateGeometry();
        arrange();
    }

private:
    static constexpr int kGap = 16;
    // True for an empty list too, so no timer is started without series.
    bool allMade() const { return std::find(tiles_.begin(), tiles_.end(), nullptr) == tiles_.end(); }
    void make(int i) {
        tiles_[i] = seriesTile(series_[i], this);
        // A child added to a parent already on screen stays hidden until it is shown.
        tiles_[i]->show();
    }
    // Makes the tiles at the head of each column down to the window's foot, which the
    // columns cannot show past before the sheet is scrolled. True when it made any.
    bool fill() {
        // The distance from the top of the columns to the window's foot. With 600 left and tiles
        // of 150, tops fall at 0, 166, 332 and 498, so four are made and the fifth at 664 waits.
        const int reach = window()->height() - mapTo(window(), QPoint(0, 0)).y();
        const auto fillColumn = [&](std::size_t from, std::size_t to, int w) {
            bool made = false;
            int y = 0;
            for (std::size_t i = from; i < to && y < reach; ++i) {
                if (!tiles_[i]) {
                    make(static_cast<int>(i));
                    made = true;
                }
                // Tiles that already exist are counted as well, so a later call carries on below
                // them.
                y += tiles_[i]->heightForWidth(w) + kGap;
            }
            return made;
        };
        // The number of tiles in the left column, or none when a single column holds them all.
        const auto first = achievementFirstColumn(static_cast<int>(tiles_.size()), width());
        if (!first) return fillColumn(0, tiles_.size(), width());
        const int w = (width() - 24) / 2;
        // Kept in a variable so that the right column is filled in any case; putting this call
        // first in the `||` would skip the right one whenever the left made a tile.
        const bool left = fillColumn(0, static_cast<std::size_t>(*first), w);
        return fillColumn(static_cast<std::size_t>(*first), tiles_.size(), width() - w - 24) || left;
    }
    // Measures one column and, with `apply`, also places it, so the height reported and the layout
    // come from the same sums.
    int stack(std::size_t from, std::size_t to, int x, int w, bool apply) const {
        int y = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (!tiles_[i]) continue;
            const int h = tiles_[i]->heightForWidth(w);
            if (apply) tiles_[i]->setGeometry(x, y, w, h);
            // The gap goes between tiles and not after the last: heights of 100 and 120 give 100 +
            // 16 + 120 = 236.
            y += h + (i + 1 < to ? kGap : 0);
        }
        return y;
    }
    void arrange() {
        // The name tells which arrangement is in use and is renewed with each one.
        setObjectName(achievementFirstColumn(static_cast<int>(tiles_.size()), width()) ? QStringLiteral("achievement-columns-2")
                                                                                        : QStringLiteral("achievement-columns-1"));
        place(width(), true);
    }
    int place(int width, bool apply) const {
        const auto first = achievementFirstColumn(static_cast<int>(tiles_.size()), width);
        if (!first) return stack(0, tiles_.size(), 0, width, apply);
        const int w = (width - 24) / 2;
        const int left = stack(0, static_cast<std::size_t>(*first), 0, w, apply);
        // The right column takes what is left over: a width of 743 gives 359 on the left and 743 -
        // 359 - 24 = 360 here.
        const int right = stack(static_cast<std::size_t>(*first), tiles_.size(), w + 24, width - w - 24, apply);
        // The taller column sets the height of the whole.
        return std::max(left, right);
    }
    std::vector<AchievementSeries> series_;
    std::vector<QWidget*> tiles_;  // null until made
    bool started_ = false;
};

// Returned without a parent; the caller hands it to the sheet.
QWidget* sheetBody(const AchievementBook& book) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("achievement-sheet-body"));
    auto* col = homeColumn(body);
    col->addWidget(homeText(QStringLiteral("成就 %1 / %2").arg(book.earned).arg(book.total), VtTextStyle(21, 700).withTabular(), body,
                            QStringLiteral("achievement-sheet-title")));
    col->addSpacing(8);
    col->addWidget(homeText(QStringLiteral("按交易习惯分系列，每系列几个节点、由易到难。全部由打完的局算出来；重打的局不算。点「去练」直接开那种局。"),
                            VtTextStyle(12, 400, VtColor::textSubtle), body));
    col->addSpacing(16);
    col->addWidget(new SeriesColumns(book.series, body));
    // Spare height goes below the columns, so a short list stays at the top.
    col->addStretch(1);
    return body;
}

}  // namespace

// ---- medal and dots ----

AchievementMedal::AchievementMedal(const QString& icon, bool lit, double size, QWidget* parent)
    : QWidget(parent), icon_(icon), lit_(lit) {
    // Room for the lit medal's shadow below it.
    setFixedSize(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
}

void AchievementMedal::paint(QPainter& p, const QRectF& box, const QString& icon, bool lit, const QWidget* context) {
    const VtPalette& pal = vtPalette(context);
    const double d = std::min(box.width(), box.height());
    // The largest centred square of the box, so the face stays round in a box of any shape.
    const QRectF c(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
    constexpr double kShadowRoom = 6;
    // A lit face is drawn from the accent alone and an unlit one from the border colour alone, so
    // this colour and the lit flag are enough to tell the stored pictures apart.
    const QColor line = lit ? pal.accent : pal.border;
    paintThroughPicture(p, c.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom),
                        QStringLiteral("vt-medal:%1:%2").arg(lit).arg(line.rgba()), [&](QPainter& q, const QRectF& area) {
                            paintMedalFace(q, area.adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom), lit, pal);
                        });
    // Text drawn into a picture can be smoothed otherwise than in the window; the glyph is drawn in place.
    vtPaintIcon(p, c, achievementIcon(icon), lit ? pal.onAccent : vtWithAlpha(pal.textSubtle, 0.55), d * 0.55);
}

void AchievementMedal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), icon_, lit_, this);
}

AchievementNodes::AchievementNodes(int earned, int count, double size, QWidget* parent)
    : QWidget(parent), earned_(earned), count_(count), size_(size) {
    setFixedSize(static_cast<int>(std::ceil(widthFor(count, size))), static_cast<int>(std::ceil(size)));
}

// `at` is the top left corner of the first dot, and each dot starts its size plus 2 further on:
// with a size of 6 the third begins at 16. The first `earned` dots are filled, whichever nodes
// were earned.
void AchievementNodes::paint(QPainter& p, QPointF at, int earned, int count, double size, const QWidget* context) {
    const VtPalette& pal = vtPalette(context);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const QRectF dot(at.x() + i * (size + 2), at.y(), size, size);
        p.setPen(QPen(i < earned ? pal.accent : pal.border, 1));
        p.setBrush(i < earned ? pal.accent : QColor(Qt::transparent));
        p.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    p.restore();
}

void AchievementNodes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, 0), earned_, count_, size_, this);
}

// ---- shelf ----

AchievementShelf::AchievementShelf(const AchievementBook& book, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-achievements-shelf"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Slots keep the order of the series, which place() relies on when it deals them into rows.
    for (const AchievementSeries& s : book.series) slots_.push_back(new ShelfSlot(s, this));
}

double AchievementShelf::slotWidth() const { return vtTextScale(this) * 52; }

int AchievementShelf::slotHeight() const {
    // Top margin, medal, gap, one title line, gap and the dots of 6, in the order ShelfSlot paints
    // them.
    return static_cast<int>(std::ceil(2 + kSlotMedal + 4 + vtLinesHeight(this, slotTitleStyle(true), 1) + 4 + 6));
}

// The number of slots in each row; measuring and placing both use it, so they agree on where rows
// break.
std::vector<int> AchievementShelf::rowsAt(int width) const {
    const int n = static_cast<int>(slots_.size());
    return shelfRowsOf(n, shelfPerRow(width, slotWidth(), n));
}

int AchievementShelf::heightForWidth(int width) const {
    const auto rows = rowsAt(width);
    if (rows.empty()) return 0;
    // Gaps lie only between rows: two rows of 67 make 2 * 67 + 8 = 142.
    return static_cast<int>(rows.size()) * slotHeight() + (static_cast<int>(rows.size()) - 1) * kShelfRowGap;
}

QSize AchievementShelf::sizeHint() const { return QSize(320, heightForWidth(320)); }

void AchievementShelf::resizeEvent(QResizeEvent*) { place(); }

bool AchievementShelf::event(QEvent* e) {
    // The text scale changes the slots' size.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        updateGeometry();
        // Placed at once, because a shelf whose own size stays the same gets no resize event.
        place();
    }
    return QWidget::event(e);
}

void AchievementShelf::place() {
    const int w = static_cast<int>(std::round(slotWidth()));
    const int h = slotHeight();
    std::size_t i = 0;
    int y = 0;
    for (const int inRow : rowsAt(width())) {
        int x = 0;
        // Slots are taken in order across the rows, and the second test stops at the last one.
        for (int k = 0; k < inRow && i < slots_.size(); ++k, ++i) {
            slots_[i]->setGeometry(x, y, w, h);
            x += w + kShelfGap;
        }
        y += h + kShelfRowGap;
    }
}

// ---- streak hint ----

StreakHint::StreakHint(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("home-streak"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    icon_ = new VtIcon(icons::localFire, 14, VtColor::textSubtle, this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    text_ = homeText(QString(), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), this, QStringLiteral("home-streak-text"), 2);
    row->addWidget(text_, 1);
    // Either source can change the line. Both are watched only after the icon and the text exist,
    // since refresh() writes to them.
    daily_ = scope_.watch(dailyQuestionProvider, [this] { refresh(); });
    history_ = scope_.watch(historyProvider, [this] { refresh(); });
    refresh();
}

void StreakHint::refresh() {
    const auto daily = scope_.read(dailyQuestionProvider);
    std::optional<DailyStreak> streak;
    // Two tests are needed: the question may not have loaded, and a loaded one may be empty.
    if (daily.value && *daily.value) streak = (*daily.value)->streak;
    const auto history = scope_.read(historyProvider);
    // A lasting empty list lets the call below take a reference in both cases, without copying the
    // history; games that have not loaded then count as none.
    static const std::vector<SessionRecord> none;
    const auto* records = loadedData(history);
    const auto days = lastGamesDaysAgo(records ? *records : none, QDateTime::currentDateTime());
    const auto line = streakLine(days, streak);
    // With nothing to say the whole row disappears, flame included.
    setVisible(line.has_value());
    if (!line) return;
    const bool hot = streakIsHot(days, streak);
    icon_->setRole(hot ? VtColor::accent : VtColor::textSubtle);
    text_->setText(*line);
    text_->setTextStyle(VtTextStyle(12, hot ? 600 : 400, hot ? VtColor::accent : VtColor::textMuted).withTabular());
}

// ---- card ----

AchievementStrip::AchievementStrip(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    homeColumn(this);
    watch_ = scope_.watch(achievementsProvider, [this] { refresh(); });
    refresh();
}

void AchievementStrip::refresh() {
    const auto value = scope_.read(achievementsProvider);
    const AchievementBook* book = loadedData(value);
    // A total of zero hides the strip as well, which also keeps the progress division below from
    // dividing by zero.
    if (!book || book->total == 0) {
        if (shown_) vtClearLayout(layout());
        shown_.reset();
        setVisible(false);
        return;
    }
    // An equal book leaves the card standing, so a reload without news does not rebuild its
    // widgets.
    if (shown_ && *shown_ == *book) return;
    // The strip keeps its own copy, for the comparison above and for the card's action, which runs
    // long after `book` is gone.
    shown_ = *book;
    vtClearLayout(layout());
    setVisible(true);

    auto* card = homeCard(QStringLiteral("home-achievements"), this);
    card->setAction([this] {
        if (shown_) showAchievementSheet(this, *shown_);
    });
    card->setAccessibleName(QStringLiteral("成就 %1 / %2").arg(book->earned).arg(book->total));
    auto* col = card->column();
    col->setSpacing(0);
    // The next goal decides both the picture and the line: its series' medal, or the trophy once
    // none is left.
    const auto next = book->next();

    auto* head = homeRow(12);
    if (next) {
        const AchievementSeries& s = book->seriesOf(*next);
        head->addWidget(new AchievementMedal(s.icon, s.lit(), 40, card), 0, Qt::AlignTop);
    } else {
        auto* trophy = new VtIcon(icons::emojiEvents, 28, VtColor::accent, card);
        trophy->setObjectName(QStringLiteral("home-achievements-trophy"));
        head->addWidget(trophy, 0, Qt::AlignTop);
    }
    auto* texts = new QWidget(card);
    auto* tc = homeColumn(texts, 2);
    tc->addWidget(homeText(QStringLiteral("成就 %1 / %2").arg(book->earned).arg(book->total),
                           vtThemeData(this).textTheme.titleMedium.withTabular(), texts, QStringLiteral("home-achievements-count")));
    tc->addWidget(homeText(next ? achievementNextLine(*book, *next) : QStringLiteral("全部拿到了"), VtTextStyle(12, 400, VtColor::textMuted),
                           texts, QStringLiteral("home-achievements-next"), 2));
    // A new hint is made with each rebuilt card; it watches its own sources, so the streak can
    // change while the card stays.
    tc->addWidget(new StreakHint(scope_, texts));
    head->addWidget(texts, 1);
    head->addWidget(new VtIcon(icons::chevronRight, 20, VtColor::textSubtle, card), 0, Qt::AlignVCenter);
    col->addLayout(head);
    col->addSpacing(12);
    auto* progress = new HomeTrack(6, card);
    progress->setObjectName(QStringLiteral("home-achievements-progress"));
    progress->setValue(static_cast<double>(book->earned) / book->total);
    col->addWidget(progress);
    if (!book->series.empty()) {
        col->addSpacing(12);
        col->addWidget(new AchievementShelf(*book, card));
    }
    layout()->addWidget(card);
}

// The book is taken by value because a coroutine can outlive its caller's variables, and the
// builder holds a further copy for the time it is called.
QCoro::Task<> showAchievementSheet(QWidget* context, AchievementBook book) {
    std::function<QWidget*()> build = [book] {
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(0, 8, 0, 0);
        fl->addStretch(1);
        auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
        close->setObjectName(QStringLiteral("achievement-sheet-close"));
        QObject::connect(close, &QAbstractButton::clicked, close, [close] {
            // The route is looked up at the tap, as the button has no parent yet when this is
            // connected.
            if (auto* route = VtModalRoute::of(close)) route->close();
        });
        fl->addWidget(close);
        auto* sheet = new VtSheet(sheetBody(book), footer, 0.86);
        sheet->setObjectName(QStringLiteral("achievement-sheet"));
        return sheet;
    };
    co_await showVtSheet(context, std::move(build));
}

}  // namespace vt
