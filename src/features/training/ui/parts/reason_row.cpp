/*
 * Shows selectable reason chips beside a prompt and reports clicks through a callback, without
 * changing the selection itself. The owner answers by calling setState(), which filters the
 * reasons, rebuilds the chips if the filtered list differs, and applies selection and enabled
 * state. Height depends on width because the chips wrap; while the list loads, an empty row of
 * similar height holds the space. The chips' look and size also depend on whether the window is
 * narrow, which resizeEvent() tracks.
 */
#include "features/training/ui/parts/reason_row.h"

#include "design/layout.h"
#include "design/measure.h"
#include "design/text.h"
#include "design/flow_layout.h"
#include "features/training/ui/reason_choice.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {

namespace {

constexpr int kPromptGap = 8;

}  // namespace

ReasonChip::ReasonChip(const TrainReason& reason, QWidget* parent) : VtStatefulButton(parent), reason_(reason) {
    setObjectName(QStringLiteral("reason-") + reason.id);
    setText(reason.label);
    // The server's words, shown as they are.
    setToolTip(vtPlainToolTip(reason.hint));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ReasonChip::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // A selected chip is set in bold and may be wider, so the layout has to measure it again.
    updateGeometry();
    update();
}

QFont ReasonChip::labelFont() const { return VtTextStyle(12, selected_ ? 700 : 400).font(vtTextScale(this)); }

QSize ReasonChip::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    const bool narrow = VtLayout::of(this).narrow;
    const double pad = reasonChipVPad(narrow);
    double w = fm.horizontalAdvance(text()) + 16 + 2;
    // A short label still gets a finger's width in a narrow window: 20 of text makes 38, which is
    // raised to 44.
    if (narrow) w = std::max(w, 44.0);
    // Measured with the plain style, not labelFont(), so selection does not alter the height.
    // chipRowExtent() uses the same sum and must stay in step.
    const double h = vtLinesHeight(this, VtTextStyle(12), 1) + 2 * pad + 2;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

void ReasonChip::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) update();
    VtStatefulButton::changeEvent(e);
}

void ReasonChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(selected_ ? pal.text : pal.border, 1));
    p.setBrush(selected_ ? pal.surfaceHigh : pal.surface);
    p.drawRoundedRect(r, pal.radius, pal.radius);
    // The overlay is dereferenced, so the theme has to supply one for text buttons.
    if (isEnabled()) paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
    p.setFont(labelFont());
    // Disabled wins over selected for the text, while border and fill go on showing the selection.
    p.setPen(!isEnabled() ? pal.textSubtle : selected_ ? pal.text : pal.textMuted);
    p.drawText(rect(), Qt::AlignCenter, text());
}

ReasonRow::ReasonRow(Toggle onToggle, QWidget* parent) : QWidget(parent), onToggle_(std::move(onToggle)) {
    setObjectName(QStringLiteral("reason-row"));
    prompt_ = new VtText(QStringLiteral("为什么"), VtTextStyle(13, 500), this);
    prompt_->setWordWrap(false);
    chipsBox_ = new QWidget(this);
    chipsBox_->setObjectName(QStringLiteral("reason-chips"));
    flow_ = new VtFlowLayout(chipsBox_, 6, 6);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // Stays hidden until setState() has chips or a placeholder to show.
    hide();
}

std::vector<ReasonChip*> ReasonRow::chips() const {
    std::vector<ReasonChip*> out;
    // Read from the layout instead of a list of its own, so there are no pointers left over after
    // a rebuild.
    for (int i = 0; i < flow_->count(); ++i)
        if (auto* c = qobject_cast<ReasonChip*>(flow_->itemAt(i)->widget())) out.push_back(c);
    return out;
}

// isHidden() looks at this widget's own flag, so the answer does not depend on whether its window
// is on screen yet.
bool ReasonRow::placeholderShown() const { return placeholder_ && !isHidden(); }

double ReasonRow::chipRowExtent() const {
    const double glyph = vtLinesHeight(this, VtTextStyle(12), 1);
    return glyph + 2 * reasonChipVPad(VtLayout::of(this).narrow) + 2;
}

void ReasonRow::setState(const std::vector<TrainReason>& reasons, const ReasonPick& pick, bool hasPosition, bool enabled,
                         bool loading) {
    std::vector<TrainReason> shown = shownReasons(reasons, hasPosition);
    // Chips survive a call that changes just the pick or the enabled state, and so keep their
    // keyboard focus.
    if (shown != shown_) {
        shown_ = std::move(shown);
        vtClearLayout(flow_);
        for (const TrainReason& r : shown_) {
            auto* chip = new ReasonChip(r, chipsBox_);
            connect(chip, &QAbstractButton::clicked, this, [this, chip] {
                if (onToggle_) onToggle_(chip->reason());
            });
            flow_->addWidget(chip);
        }
    }
    for (ReasonChip* chip : chips()) {
        chip->setSelected(reasonSelected(chip->reason(), pick));
        chip->setEnabled(enabled);
    }
    // A list that has loaded but is empty gets no placeholder; the row is then hidden with height
    // 0.
    placeholder_ = shown_.empty() && loading;
    prompt_->setVisible(!shown_.empty());
    chipsBox_->setVisible(!shown_.empty());
    setVisible(!shown_.empty() || placeholder_);
    updateGeometry();
    // A call that leaves the row's size as it was brings no resize event, so the children are
    // placed directly.
    place();
}

int ReasonRow::heightForWidth(int width) const {
    if (shown_.empty()) return placeholder_ ? static_cast<int>(std::ceil(chipRowExtent() + 8)) : 0;
    const int promptW = prompt_->sizeHint().width() + kPromptGap;
    // The flow width is kept at 1 or more when the row is narrower than the prompt, and the height
    // never falls below one row of chips.
    return std::max(flow_->heightForWidth(std::max(1, width - promptW)), static_cast<int>(std::ceil(chipRowExtent())));
}

QSize ReasonRow::sizeHint() const { return QSize(240, heightForWidth(240)); }

// Uses the present width once it exceeds 240, so a wide row does not ask for the height of chips
// wrapped at 240.
QSize ReasonRow::minimumSizeHint() const { return QSize(0, heightForWidth(std::max(width(), 240))); }

void ReasonRow::resizeEvent(QResizeEvent*) {
    // The chips grow to a finger's height when the window turns narrow, and back.
    const bool narrow = VtLayout::of(this).narrow;
    if (narrow != narrow_) {
        narrow_ = narrow;
        for (ReasonChip* chip : chips()) chip->updateGeometry();
        // The layout must drop its measurements too, since the chips' size hints change with the
        // narrow flag.
        flow_->invalidate();
        updateGeometry();
    }
    place();
}

void ReasonRow::place() {
    if (shown_.empty()) return;
    const int promptW = prompt_->sizeHint().width();
    // With an extent of 36 and a prompt 20 high, the prompt starts at 8.
    const int extent = static_cast<int>(std::ceil(chipRowExtent()));
    // The prompt sits level with the first row of chips.
    prompt_->setGeometry(0, (extent - prompt_->sizeHint().height()) / 2, promptW, prompt_->sizeHint().height());
    const int x = promptW + kPromptGap;
    chipsBox_->setGeometry(x, 0, std::max(1, width() - x), height());
}

}  // namespace vt
