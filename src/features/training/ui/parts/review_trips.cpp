/*
 * Shows the trips and open lots of a game in two forms: a list of result rows, and a list that
 * gives the cause of each result. Both row types paint their texts themselves instead of holding
 * child labels. Each computes a layout for a width and text scale in laid, caches it, and uses it
 * for both heightForWidth and painting. In an interactive list a tap toggles the trip's opening
 * bar in hindsightProvider, and the watch on it marks the matching rows, so the selection comes
 * from shared state and not from the row.
 */
#include "features/training/ui/parts/review_trips.h"

#include "design/rows_view.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/training/state/training_holders.h"
#include "features/training/ui/review_block_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// The key becomes the object name; an empty key leaves it unset.
VtText* vtext(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtText* oneLine(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = vtext(s, style, parent, key);
    t->setWordWrap(false);
    return t;
}

VtTextStyle small(VtColor role = VtColor::text) { return VtTextStyle(12, 400, role); }

// Exactly zero is neither gain nor loss and gets the muted colour.
VtColor resultRole(double pnl) { return pnl > 0 ? VtColor::up : pnl < 0 ? VtColor::down : VtColor::textMuted; }

// Where a text goes in a row: its top left and the width it wraps at.
struct Spot {
    // Borrowed: the text block must stay at the same address for as long as the spot is used.
    const VtTextBlock* text;
    QPointF at;
    double width = 0;
};

// The causes of one trip or open lot: one wrapping line of the side, holding, result and
// cause chip, then why, on the raised surface. Painted as one widget.
class CauseRow final : public QWidget {
public:
    // The four short texts are made unwrapped because laid moves each as a whole; only the reason
    // wraps. A missing cause or reason becomes an empty text, which laid then leaves out.
    CauseRow(int index, const QString& prefix, const QString& side, const QString& hold, const QString& result,
             VtColor resultRole, const std::optional<QString>& cause, const std::optional<QString>& why, QWidget* parent)
        : QWidget(parent), side_(tripSideWord(side), small(), 0, false), hold_(hold, small(VtColor::textMuted).withTabular(), 0, false),
          result_(result, VtTextStyle(12, 700, resultRole).withTabular(), 0, false),
          cause_(cause.value_or(QString()), VtTextStyle(12, 700, VtColor::text), 0, false),
          why_(why.value_or(QString()), small(VtColor::textMuted)) {
        setObjectName(QStringLiteral("%1-%2").arg(prefix).arg(index));
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        // The texts are painted, so assistive tools would find no labels; the joined text stands
        // in for them. simplified removes the double spaces left by empty parts.
        setAccessibleName(QStringList{side_.text(), hold_.text(), result_.text(), cause_.text(), why_.text()}
                              .join(QLatin1Char(' '))
                              .simplified());
        vtOnThemeChange(this, [this] {
            // A new theme can change the text measures, so the cached layout is dropped before the
            // new height is asked for.
            laid_.reset();
            updateGeometry();
            update();
        });
    }
    const QString& cause() const { return cause_.text(); }
    const QString& why() const { return why_.text(); }

    // 480 is just a nominal width to hint with; the real height comes from heightForWidth once the
    // layout knows the width.
    QSize sizeHint() const override { return QSize(480, heightForWidth(480)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return laid(width).height; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.surfaceHigh);
        p.drawRoundedRect(QRectF(rect()), pal.radius, pal.radius);
        const Laid& l = laid(width());
        // Without a cause the chip is still the default empty rectangle, and no frame is drawn.
        if (!l.chip.isEmpty()) {
            p.setPen(QPen(pal.border, 1));
            p.setBrush(pal.surface);
            // The half pixel inset keeps the 1 wide outline inside the chip's box.
            p.drawRoundedRect(l.chip.adjusted(0.5, 0.5, -0.5, -0.5), pal.radius, pal.radius);
        }
        for (const Spot& s : l.spots) s.text->paint(p, s.at, s.width, pal);
    }

private:
    // One finished layout with the width and scale it holds for. The start values match no real
    // request.
    struct Laid {
        int width = -1;
        double scale = 0;
        std::vector<Spot> spots;
        QRectF chip;
        int height = 0;
    };
    // Returns the layout for a width, reusing the last one if width and text scale are unchanged.
    // Only one is kept, so asking for another width replaces it, and a reference from an earlier
    // call must not be used after that.
    const Laid& laid(int width) const {
        const double scale = vtTextScale(this);
        if (laid_ && laid_->width == width && laid_->scale == scale) return *laid_;
        auto l = std::make_shared<Laid>();
        l->width = width;
        l->scale = scale;
        constexpr double padX = 10, padY = 8, gap = 8, runGap = 4;
        const double right = width - padX;
        double x = padX, y = padY, lineH = 0;
        // One flowing line: an item moves to the next line when it does not fit.
        auto flow = [&](const VtTextBlock& t, double insetX, double insetY) {
            const double w = t.naturalWidth() + 2 * insetX;
            const double h = t.height(t.naturalWidth()) + 2 * insetY;
            // The first item of a line never moves down, so one that is too wide does not leave an
            // empty line above it.
            if (x > padX && x + w > right) {
                x = padX;
                y += lineH + runGap;
                lineH = 0;
            }
            l->spots.push_back({&t, QPointF(x + insetX, y + insetY), t.naturalWidth()});
            const QRectF box(x, y, w, h);
            x += w + gap;
            lineH = std::max(lineH, h);
            return box;
        };
        flow(side_, 0, 0);
        flow(hold_, 0, 0);
        flow(result_, 0, 0);
        // The chip frame is the box returned by flow, with the text set 6 in from the sides and 1
        // from top and bottom.
        if (!cause_.text().isEmpty()) l->chip = flow(cause_, 6, 1);
        // flow leaves y at the top of the last line, so its height is added before anything goes
        // below.
        y += lineH;
        if (!why_.text().isEmpty()) {
            y += 4;
            // The reason wraps at the full inner width, 280 for a row of 300. The floor of 1 keeps
            // the width positive in a row narrower than its padding.
            const double w = std::max(1.0, right - padX);
            l->spots.push_back({&why_, QPointF(padX, y), w});
            y += why_.height(w);
        }
        // Rounded up, so a fractional text height does not cut off the bottom of the row.
        l->height = static_cast<int>(std::ceil(y + padY));
        laid_ = l;
        return *laid_;
    }

    // The spots in laid_ point at these members, so they must not be replaced while a layout is
    // cached.
    VtTextBlock side_, hold_, result_, cause_, why_;
    mutable std::shared_ptr<Laid> laid_;
};

}  // namespace

// Unlike the cause row's layout, this one also owns the texts its spots point to. texts must not
// grow or shrink once spots exist, since a moved element would leave them pointing at nothing.
struct ReviewTripRow::Laid {
    int width = -1;
    double scale = 0;
    // The texts, made once: side, title, sub, entry note, exit note, pnl, pnl percent.
    std::vector<VtTextBlock> texts;
    std::vector<Spot> spots;
    QRectF pill;
    int height = 0;
};

// An empty onTap makes a passive row without focus, cursor or overlay, which is how open lots are
// shown. The content is kept because the texts are made from it only at the first layout.
ReviewTripRow::ReviewTripRow(Content c, std::function<void()> onTap, QWidget* parent)
    : VtStatefulButton(parent), content_(std::move(c)), onTap_(std::move(onTap)) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { onTap_(); });
    }
    // Painted texts are invisible to assistive tools, so the row carries them all in its name,
    // with the notes added only if present.
    QStringList all{content_.side, content_.title, content_.sub, tripPnlText(content_.pnl), tripPnlPctText(content_.pnlPct)};
    if (content_.entryNote) all << *content_.entryNote;
    if (content_.exitNote) all << *content_.exitNote;
    setAccessibleName(all.join(QLatin1Char(' ')));
    vtOnThemeChange(this, [this] {
        // A width of -1 forces new measures but keeps the texts. They can stay, since they hold
        // colour roles and get the palette when painted.
        if (laid_) laid_->width = -1;
        updateGeometry();
        update();
    });
}

// Called for each row on every change of the followed bar, so only rows whose state really changes
// repaint.
void ReviewTripRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

// Computes the layout in three columns and caches it for one width and text scale. The same object
// is refilled for another width, so a returned reference then shows the new values.
const ReviewTripRow::Laid& ReviewTripRow::laid(int width) const {
    const double scale = vtTextScale(this);
    if (laid_ && laid_->width == width && laid_->scale == scale) return *laid_;
    // The texts are made at the first request only. Their order is fixed, because the code below
    // picks them by index.
    if (!laid_) {
        laid_ = std::make_shared<Laid>();
        const VtColor role = resultRole(content_.pnl);
        auto add = [&](const QString& text, const VtTextStyle& style, bool wrap = true) {
            laid_->texts.emplace_back(text, style, 0, wrap);
        };
        add(content_.side, small(VtColor::textMuted), false);
        add(content_.title, small().withTabular());
        add(content_.sub, small(VtColor::textSubtle));
        // A missing note is still added as an empty text, so that the results keep their places at
        // 5 and 6.
        add(content_.entryNote.value_or(QString()), small(VtColor::textSubtle).withTabular());
        add(content_.exitNote.value_or(QString()), small(content_.exitAccent ? VtColor::accent : VtColor::textSubtle).withTabular());
        add(tripPnlText(content_.pnl), VtTextStyle(14, 700, role).withTabular(), false);
        add(tripPnlPctText(content_.pnlPct), small(role).withTabular(), false);
    }
    Laid& l = *laid_;
    l.width = width;
    l.scale = scale;
    // The old positions go before the new ones are added; the texts they point to stay.
    l.spots.clear();
    const auto& textAt = [&](int i) -> const VtTextBlock& { return l.texts[std::size_t(i)]; };
    constexpr double padX = 12, padY = 10, gap = 10;
    // Left the side word on its pill, right the result, the lines between them.
    const VtTextBlock& side = textAt(0);
    // The pill is 12 wider and 2 taller than its word, which sits 6 and 1 inside it.
    l.pill = QRectF(padX, padY, side.naturalWidth() + 12, side.height(side.naturalWidth()) + 2);
    l.spots.push_back({&side, l.pill.topLeft() + QPointF(6, 1), side.naturalWidth()});
    const VtTextBlock& pnl = textAt(5);
    const VtTextBlock& pct = textAt(6);
    // The wider of the two results sets the right column, and both are aligned to its right edge.
    const double resultW = std::max(pnl.naturalWidth(), pct.naturalWidth());
    const double pnlH = pnl.height(pnl.naturalWidth());
    l.spots.push_back({&pnl, QPointF(width - padX - pnl.naturalWidth(), padY), pnl.naturalWidth()});
    l.spots.push_back({&pct, QPointF(width - padX - pct.naturalWidth(), padY + pnlH + 2), pct.naturalWidth()});
    const double resultBottom = padY + pnlH + 2 + pct.height(pct.naturalWidth());
    const double colX = l.pill.right() + gap;
    // The middle column gets the rest. At width 480 with a side word of 24 and a result of 70, the
    // pill ends at 48, colX is 58 and colW is 480 - 12 - 70 - 10 - 58 = 330. At 160 only 10 would
    // be left, and the floor keeps it at 40.
    const double colW = std::max(40.0, width - padX - resultW - gap - colX);
    double y = padY;
    for (int i = 1; i <= 4; ++i) {
        const VtTextBlock& t = textAt(i);
        // Only the two notes may be skipped; title and sub line are placed even when empty. A
        // skipped note takes no space.
        if (i >= 3 && t.text().isEmpty()) continue;
        // The spacing of 2 goes between lines, not above the first.
        if (y > padY) y += 2;
        l.spots.push_back({&t, QPointF(colX, y), colW});
        y += t.height(colW);
    }
    // Any of the three columns can be the tallest, for instance the results when the middle has
    // only short lines.
    l.height = static_cast<int>(std::ceil(std::max({y, l.pill.bottom(), resultBottom}) + padY));
    return l;
}

QSize ReviewTripRow::sizeHint() const { return QSize(480, heightForWidth(480)); }
// The height is 0 because it depends on the width; the real one comes from heightForWidth.
QSize ReviewTripRow::minimumSizeHint() const { return QSize(160, 0); }
int ReviewTripRow::heightForWidth(int width) const { return laid(width).height; }

void ReviewTripRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Selection only adds the outline. The rectangle is inset by half a pixel in both states, so
    // the row does not change size when marked.
    p.setPen(selected_ ? QPen(pal.accent, 1) : Qt::NoPen);
    p.setBrush(pal.surface);
    p.drawRoundedRect(r, pal.radius, pal.radius);
    // The overlay lies over the surface but under the pill and the texts, which are painted after
    // it.
    if (tappable()) paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
    const Laid& l = laid(width());
    p.setPen(Qt::NoPen);
    p.setBrush(pal.border);
    p.drawRoundedRect(l.pill, pal.radius / 2, pal.radius / 2);
    for (const Spot& s : l.spots) s.text->paint(p, s.at, s.width, pal);
}

namespace {

// The trip rows of an interactive body follow the frame bar of the page's chart.
class TripRows final : public QWidget {
public:
    TripRows(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive, QWidget* parent)
        : QWidget(parent), scope_(scope), sessionId_(sessionId) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        // Rows keep their measured heights: a long game has dozens of them.
        auto* rows = new VtRowsView(6, this);
        col->addWidget(rows);
        for (const ReviewTrip& t : review.trips) {
            ReviewTripRow::Content c{tripSideWord(t.side), tripTitle(t, review.unit), tripSubLine(t), t.pnl, t.pnlPct,
                                     entryNote(t), exitNote(t), t.exitVerdict == QStringLiteral("early")};
            std::function<void()> tap;
            if (interactive) {
                // Taken by value for the tap, because the trip belongs to a review that is only
                // borrowed here.
                const int bar = t.openI;
                tap = [this, bar] { scope_.notifier(hindsightProvider(sessionId_)).toggle(bar); };
            }
            auto* row = new ReviewTripRow(std::move(c), std::move(tap), rows);
            row->setObjectName(QStringLiteral("trip-%1").arg(t.openI));
            rows->append(row);
            // Only interactive rows are remembered. Otherwise rows_ stays empty and no watch is
            // set.
            if (interactive) rows_.emplace_back(row, t.openI);
        }
        for (const ReviewOpenLot& l : review.openLots) {
            ReviewTripRow::Content c{tripSideWord(l.side), openLotTitle(l, review.unit), openLotSubLine(l), l.pnl, l.pnlPct,
                                     entryNote(l), std::nullopt, false};
            // An open lot gets an empty tap and is not put in rows_, so it is never selectable,
            // even in an interactive body.
            auto* row = new ReviewTripRow(std::move(c), {}, rows);
            row->setObjectName(QStringLiteral("open-lot-%1").arg(l.openI));
            rows->append(row);
        }
        if (interactive) {
            watch_ = scope_.watch(hindsightProvider(sessionId_), [this] { follow(); });
            // Marks the trip whose bar is already set when the list is built; the watch reports
            // later changes.
            follow();
        }
    }

private:
    void follow() {
        const std::optional<int> bar = scope_.read(hindsightProvider(sessionId_));
        // With no bar set the empty optional equals no index, and every row is unmarked. Trips
        // opened on the same bar are marked together.
        for (auto& [row, openI] : rows_) row->setSelected(bar == openI);
    }

    state::Scope& scope_;
    QString sessionId_;
    std::vector<std::pair<ReviewTripRow*, int>> rows_;
    state::Watch watch_;
};

}  // namespace

QWidget* reviewTripList(state::Scope& scope, const SessionReview& review, const QString& sessionId, bool interactive,
                        QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("review-trips"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(oneLine(QStringLiteral("逐笔"), vtThemeData(box).textTheme.titleMedium, box), 0, Qt::AlignBottom);
    if (interactive) {
        header->addWidget(oneLine(QStringLiteral("（点一下回到那一刻）"), small(VtColor::textSubtle), box, QStringLiteral("trip-hint")), 0,
                          Qt::AlignBottom);
    }
    // The summary takes the free width and aligns right. Without one a stretch fills that place,
    // so the heading stays at the left.
    if (const auto summary = exitSummary(review.exitJudged, review.exitEarly)) {
        auto* t = vtext(summary->text, small(summary->accent ? VtColor::accent : VtColor::textSubtle), box, QStringLiteral("exit-summary"));
        t->setAlignment(Qt::AlignRight | Qt::AlignBottom);
        header->addWidget(t, 1, Qt::AlignBottom);
    } else {
        header->addStretch(1);
    }
    col->addLayout(header);
    // The hint for an empty game needs both lists empty; a game with only an open lot still gets
    // its row.
    if (review.trips.empty() && review.openLots.empty()) {
        col->addWidget(vtext(QStringLiteral("这一局一笔都没做"), small(VtColor::textSubtle), box, QStringLiteral("trips-none")));
    } else {
        col->addWidget(new TripRows(scope, review, sessionId, interactive, box));
    }
    return box;
}

// The summary line is always there, even for a game without trips, where the rows below it stay
// empty.
QWidget* reviewTripCauses(const SessionReview& review, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("review-causes"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(vtext(tripCauseSummary(review.trips, review.openLots), small(VtColor::textMuted).withTabular(), box,
                        QStringLiteral("cause-summary")));
    auto* rows = new VtRowsView(6, box);
    col->addWidget(rows);
    for (std::size_t i = 0; i < review.trips.size(); ++i) {
        const ReviewTrip& t = review.trips[i];
        // A trip held for 12 bars reads "持 12 根". A result of zero takes the up colour in this
        // list.
        rows->append(new CauseRow(int(i), QStringLiteral("cause-row"), t.side, QStringLiteral("持 %1 根").arg(t.holdBars),
                                  tripResultText(t.pnl, t.pnlPct), t.pnl >= 0 ? VtColor::up : VtColor::down, t.causeLabel,
                                  t.why, rows));
    }
    for (std::size_t i = 0; i < review.openLots.size(); ++i) {
        const ReviewOpenLot& l = review.openLots[i];
        // A lot that is still open has no final result, so its row shows a text made from the
        // opening price, in the muted colour. Its index starts again at 0, and the separate prefix
        // keeps the object names apart: cause-row-0 and cause-lot-0.
        rows->append(new CauseRow(int(i), QStringLiteral("cause-lot"), l.side, QStringLiteral("未平仓"),
                                  openLotResultText(l.openPrice), VtColor::textMuted, l.causeLabel, l.why, rows));
    }
    return box;
}

}  // namespace vt
