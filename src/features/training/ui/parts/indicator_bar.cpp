/*
 * Builds a scrollable strip of toggles whose state is handed in from outside. setInputs stores a
 * copy of the inputs and calls sync, which pushes them into the period chips, the two group
 * buttons, the chips of the open group and the note, then works out the height limit again. The
 * one choice the bar makes by itself is which group is open. A tap on a period or an indicator is
 * just reported through a callback, and the chip changes once the owner sends new inputs. Within
 * sync the chips are rebuilt before they are marked as selected, because the marking goes by
 * index.
 */
#include "features/training/ui/parts/indicator_bar.h"

#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/measure.h"
#include "design/scroll_fade.h"
#include "design/text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// Height shared by the period chips, the group buttons and the gear, so that the top row lines up;
// it is also the least height the bar asks for.
constexpr int kRowH = 34;

}  // namespace

// A chip of the bar: accent text, border and a light accent fill when selected.
class BarChip final : public VtStatefulButton {
public:
    // A fixedWidth of 0 makes sizeHint measure the label; a positive value is taken as it is.
    BarChip(const QString& label, int fixedWidth, int height, QWidget* parent)
        : VtStatefulButton(parent), fixedWidth_(fixedWidth), height_(height) {
        setText(label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    void setSelected(bool on) {
        if (on == selected_) return;
        selected_ = on;
        // A repaint is enough, since the size hint does not depend on the selection.
        update();
    }
    bool selected() const { return selected_; }
    void setFixedChipWidth(int w) {
        fixedWidth_ = w;
        updateGeometry();
    }
    QSize sizeHint() const override {
        if (fixedWidth_ > 0) return QSize(fixedWidth_, height_);
        // Measured at weight 600 even though an unselected chip is drawn at 400, so selecting it
        // does not change its width. A label 30.2 px wide gives ceil(30.2 + 24) = 55.
        const QFontMetricsF fm(VtTextStyle(12, 600).font(vtTextScale(this)));
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 24)), height_);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const double r = vtOf(this).brSm();
        // Inset by half a pixel so that the 1 px pen covers whole pixels instead of being smeared
        // over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(selected_ ? vtWithAlpha(pal.accent, 0.14) : QColor(Qt::transparent));
        p.setPen(QPen(selected_ ? pal.accent : pal.border, 1));
        p.drawRoundedRect(box, r, r);
        paintOverlay(p, box, r, vtFocusWash(pal.focus, pal.text));
        p.setFont(VtTextStyle(12, selected_ ? 600 : 400).font(vtTextScale(this)));
        p.setPen(selected_ ? pal.accent : pal.textMuted);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int fixedWidth_;
    int height_;
    bool selected_ = false;
};

// "主图" / "副图" with the summary of what is on and an arrow.
class BarGroupButton final : public VtStatefulButton {
public:
    BarGroupButton(const QString& name, QWidget* parent) : VtStatefulButton(parent), name_(name) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    void set(const QString& summary, bool open) {
        if (summary == summary_ && open == open_) return;
        summary_ = summary;
        open_ = open;
        // The summary is part of the width hint, so the flow layout has to ask for it again.
        updateGeometry();
        update();
    }
    const QString& summary() const { return summary_; }
    QSize sizeHint() const override {
        const double s = vtTextScale(this);
        // The parts mirror paintEvent: name, gap of 4, summary, gap of 2, icon of 14 and 10 at
        // each side. A name of 24 and a summary of 60 give 124. Change both places together, or
        // the summary is cut although the button got its full width.
        const double w = QFontMetricsF(VtTextStyle(12).font(s)).horizontalAdvance(name_) + 4 +
                         QFontMetricsF(VtTextStyle(12, 600).font(s)).horizontalAdvance(summary_) + 2 + 14 + 20;
        // Past 220 the button stops growing and paintEvent shortens the summary instead.
        return QSize(static_cast<int>(std::ceil(std::min(w, 220.0))), kRowH);
    }
    QSize minimumSizeHint() const override { return QSize(std::min(sizeHint().width(), 96), kRowH); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const double r = vtOf(this).brSm();
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(open_ ? vtWithAlpha(pal.accent, 0.14) : QColor(Qt::transparent));
        p.setPen(QPen(open_ ? pal.accent : pal.border, 1));
        p.drawRoundedRect(box, r, r);
        paintOverlay(p, box, r, vtFocusWash(pal.focus, pal.text));
        const double s = vtTextScale(this);
        const QFont nameFont = VtTextStyle(12).font(s);
        const QFont sumFont = VtTextStyle(12, 600).font(s);
        double x = 10;
        // The summary must end here, before the gap and the arrow. In a button 124 wide with a
        // name of 24, x moves to 38 and right is 98, which leaves the summary its 60. In a very
        // narrow button right - x drops below zero, hence the clamps further down.
        const double right = width() - 10 - 14 - 2;
        p.setFont(nameFont);
        p.setPen(open_ ? pal.accent : pal.textMuted);
        const double nw = QFontMetricsF(nameFont).horizontalAdvance(name_);
        p.drawText(QRectF(x, 0, nw + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, name_);
        x += nw + 4;
        p.setFont(sumFont);
        p.setPen(open_ ? pal.accent : pal.text);
        const QString sum = QFontMetricsF(sumFont).elidedText(summary_, Qt::ElideRight, std::max(0.0, right - x));
        p.drawText(QRectF(x, 0, std::max(0.0, right - x), height()), Qt::AlignVCenter | Qt::AlignLeft, sum);
        vtPaintIcon(p, QRectF(width() - 10 - 14, (height() - 14) / 2.0, 14, 14),
                    open_ ? icons::expandLess : icons::expandMore, open_ ? pal.accent : pal.textMuted, 14);
    }

private:
    QString name_;
    QString summary_;
    bool open_ = false;
};

IndicatorBar::IndicatorBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("indicator-bar"));
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the flow layouts wrap to it and what does not
    // fit is reached by scrolling down.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    top_ = new QWidget(content_);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setContentsMargins(4, 0, 0, 0);
    topRow->setSpacing(0);
    auto* flowHost = new QWidget(top_);
    topFlow_ = new VtFlowLayout(flowHost, 4, 0);
    topFlow_->setContentsMargins(0, 0, 0, 0);
    auto* picker = new QWidget(flowHost);
    picker->setObjectName(QStringLiteral("period-picker"));
    auto* pl = new QHBoxLayout(picker);
    pl->setContentsMargins(12, 0, 0, 0);
    pl->setSpacing(4);
    // rebuildPeriods looks the picker up as item 0 of topFlow_, so it has to stay the first widget
    // added.
    topFlow_->addWidget(picker);
    overlayButton_ = new BarGroupButton(QStringLiteral("主图"), flowHost);
    overlayButton_->setObjectName(QStringLiteral("bar-group-overlay"));
    connect(overlayButton_, &QAbstractButton::clicked, this, [this] { toggleOpen(Group::overlay); });
    subButton_ = new BarGroupButton(QStringLiteral("副图"), flowHost);
    subButton_->setObjectName(QStringLiteral("bar-group-sub"));
    connect(subButton_, &QAbstractButton::clicked, this, [this] { toggleOpen(Group::sub); });
    topFlow_->addWidget(overlayButton_);
    topFlow_->addWidget(subButton_);
    topRow->addWidget(flowHost, 1, Qt::AlignVCenter);
    col->addWidget(top_);

    chipBox_ = new QWidget(content_);
    chipBox_->setObjectName(QStringLiteral("bar-chips"));
    chipFlow_ = new VtFlowLayout(chipBox_, 4, 4);
    chipFlow_->setContentsMargins(12, 4, 12, 8);
    // A hidden widget takes no room in the column, so a closed bar shrinks to its top row; sync
    // shows this box and the note box when they have something to show.
    chipBox_->hide();
    col->addWidget(chipBox_);

    noteBox_ = new QWidget(content_);
    auto* nl = new QVBoxLayout(noteBox_);
    nl->setContentsMargins(12, 0, 12, 8);
    note_ = new VtText(QString(), VtTextStyle(12, 400, VtColor::accent), noteBox_);
    note_->setObjectName(QStringLiteral("bar-sub-truncated"));
    nl->addWidget(note_);
    noteBox_->hide();
    col->addWidget(noteBox_);
    col->addStretch(1);

    scroll_->setWidget(content_);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    fade_ = new VtScrollFade(scroll_, VtColor::surface, 24, Qt::Vertical, this);
    l->addWidget(fade_);
    // With a fixed vertical policy the parent layout takes the height from sizeHint, so whatever
    // changes that height has to end in updateGeometry.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void IndicatorBar::setInputs(const IndicatorBarInputs& inputs) {
    // Compared before in_ is overwritten. The first call counts as a change even if the periods
    // equal the defaults, since no chips exist yet.
    const bool periodsChanged = !built_ || inputs.periods != in_.periods;
    in_ = inputs;
    if (!built_ && onSettings) {
        gear_ = new VtIconButton(icons::settings, QStringLiteral("K线设置"), top_);
        gear_->setObjectName(QStringLiteral("bar-settings"));
        gear_->setIconSize(16);
        gear_->setColorRole(VtColor::textMuted);
        gear_->setFixedSize(34, kRowH);
        connect(gear_, &QAbstractButton::clicked, this, [this] {
            if (onSettings) onSettings();
        });
        // Aligned to the top so that the gear stays beside the first line when the flow wraps.
        static_cast<QHBoxLayout*>(top_->layout())->addWidget(gear_, 0, Qt::AlignTop);
    }
    built_ = true;
    if (periodsChanged) rebuildPeriods();
    sync();
}

void IndicatorBar::rebuildPeriods() {
    auto* picker = topFlow_->itemAt(0)->widget();
    // Deletion is deferred because a chip's click can lead through onPeriod back into setInputs
    // while that chip is still emitting its signal.
    for (BarChip* c : periodChips_) c->deleteLater();
    periodChips_.clear();
    QStringList labels;
    for (VtPeriod p : in_.periods) labels << vtLabel(p);
    // The period chips share one width, the widest label plus 30: a widest label of 24.5 gives
    // ceil(54.5) = 55.
    const int w = static_cast<int>(std::ceil(vtWidestText(this, labels, VtTextStyle(12, 600)) + 30));
    for (VtPeriod p : in_.periods) {
        auto* chip = new BarChip(vtLabel(p), w, kRowH, picker);
        chip->setObjectName(QStringLiteral("period-") + vtName(p));
        connect(chip, &QAbstractButton::clicked, this, [this, p] {
            if (onPeriod) onPeriod(p);
        });
        picker->layout()->addWidget(chip);
        periodChips_.push_back(chip);
    }
}

void IndicatorBar::toggleOpen(Group g) {
    // Tapping the open group closes it and tapping the other one switches straight over, so at
    // most one group is open.
    open_ = open_ == g ? Group::none : g;
    sync();
}

void IndicatorBar::rebuildChips() {
    QStringList labels;
    if (open_ == Group::overlay)
        for (const auto& e : overlayCatalog(in_.hasBenchmark)) labels << e.label;
    if (open_ == Group::sub)
        for (const auto& e : subCatalog(in_.extraLabel)) labels << e.label;
    // The key holds the open group and its labels: overlay with the labels A and B gives 1A|B, and
    // a closed bar gives 0. While it stays the same the chips are kept, and sync only updates
    // their selection.
    const QString key = QString::number(static_cast<int>(open_)) + labels.join(QLatin1Char('|'));
    if (key == chipsFor_) return;
    chipsFor_ = key;
    for (BarChip* c : chips_) {
        // Hidden at once, because deleteLater leaves the old chips alive until the event loop runs
        // again and they would show among the new ones.
        c->hide();
        c->deleteLater();
    }
    chips_.clear();
    const auto add = [&](const QString& label, const QString& name, std::function<void()> tap) {
        auto* chip = new BarChip(label, 0, 28, chipBox_);
        chip->setObjectName(QStringLiteral("bar-chip-") + name);
        connect(chip, &QAbstractButton::clicked, this, std::move(tap));
        chipFlow_->addWidget(chip);
        chips_.push_back(chip);
    };
    if (open_ == Group::overlay) {
        for (const auto& e : overlayCatalog(in_.hasBenchmark)) {
            const VtOverlay v = e.value;
            add(e.label, vtName(v), [this, v] {
                // in_.overlays is read when the click happens, so the toggle starts from the
                // latest inputs and not from those present when the chip was made.
                if (onOverlays) onOverlays(toggledIn(in_.overlays, v));
            });
        }
    } else if (open_ == Group::sub) {
        for (const auto& e : subCatalog(in_.extraLabel)) {
            const VtSubIndicator v = e.value;
            add(e.label, vtName(v), [this, v] {
                if (onSub) onSub(v);
            });
        }
    }
}

void IndicatorBar::sync() {
    for (std::size_t i = 0; i < periodChips_.size() && i < in_.periods.size(); ++i)
        periodChips_[i]->setSelected(in_.periods[i] == in_.period);
    const auto overlays = overlayCatalog(in_.hasBenchmark);
    const auto subs = subCatalog(in_.extraLabel);
    overlayButton_->set(catalogSummary(overlays, in_.overlays), open_ == Group::overlay);
    subButton_->set(catalogSummary(subs, in_.subs), open_ == Group::sub);
    // Has to run before the loops below: it leaves chips_ in the order of the same catalog, so
    // chips_[i] belongs to entry i.
    rebuildChips();
    chipBox_->setVisible(open_ != Group::none);
    if (open_ == Group::overlay) {
        for (std::size_t i = 0; i < chips_.size(); ++i)
            chips_[i]->setSelected(std::find(in_.overlays.begin(), in_.overlays.end(), overlays[i].value) != in_.overlays.end());
    } else if (open_ == Group::sub) {
        for (std::size_t i = 0; i < chips_.size(); ++i)
            chips_[i]->setSelected(std::find(in_.subs.begin(), in_.subs.end(), subs[i].value) != in_.subs.end());
    }
    const QString text = note();
    note_->setText(text);
    noteBox_->setVisible(!text.isEmpty());
    // Half the available height, rounded down and not below 0: 501 gives 250. It is set before
    // updateGeometry because both size hints read maximumHeight.
    setMaximumHeight(std::max(0, static_cast<int>(std::floor(in_.availableHeight * 0.5))));
    updateGeometry();
}

QString IndicatorBar::note() const {
    const auto subs = subCatalog(in_.extraLabel);
    return subTruncationNote(chosenSubCount(subs, in_.subs), in_.hiddenSubCount, in_.volumeHidden);
}

double IndicatorBar::contentHeight(int width) const {
    auto* l = content_->layout();
    // The chips wrap, so the height depends on the width; the plain hint serves a layout that has
    // no such dependence.
    return l->hasHeightForWidth() ? l->heightForWidth(width) : l->sizeHint().height();
}

QSize IndicatorBar::sizeHint() const {
    // Before the first layout there may be no width yet, and 600 is used in its place.
    const int w = width() > 0 ? width() : 600;
    const int h = static_cast<int>(std::ceil(contentHeight(w)));
    // With 180 of content and a limit of 150 the bar is 150 high and the remaining 30 are reached
    // by scrolling.
    return QSize(w, std::min(h, maximumHeight()));
}

// One row is enough to stay usable, unless the limit is lower still: a limit of 20 gives 20, not
// 34.
QSize IndicatorBar::minimumSizeHint() const { return QSize(0, std::min(kRowH, maximumHeight())); }

// A new width can wrap the chips into more or fewer lines, so the parent has to ask for the height
// again.
void IndicatorBar::resizeEvent(QResizeEvent*) { updateGeometry(); }

}  // namespace vt
