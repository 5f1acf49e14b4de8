/*
 * Builds the small pieces the home cards are assembled from, and draws a progress track that can
 * grow. The builders return objects the caller still has to place: homeRow gives a layout with no
 * parent and homeInset a widget with none, so each needs to be added to a parent's layout.
 * HomeTrack keeps the share asked for apart from the share painted, and its animation moves the
 * second towards the first.
 */
#include "features/home/ui/home_parts.h"

#include "app/heading.h"
#include "app/router/router.h"
#include "design/button.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/lobby/api.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

LobbyCard* homeCard(const QString& key, QWidget* parent) {
    auto* card = new LobbyCard(parent);
    if (!key.isEmpty()) card->setObjectName(key);
    card->column()->setContentsMargins(16, 16, 16, 16);
    return card;
}

// maxLines 0 leaves VtText's own limit as it is, and an empty key leaves the object name unset.
VtText* homeText(const QString& text, const VtTextStyle& style, QWidget* parent, const QString& key, int maxLines) {
    auto* t = new VtText(text, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    if (maxLines) t->setMaxLines(maxLines);
    return t;
}

VtText* homeHeading(const QString& text, QWidget* parent) {
    return new VtHeading(text, vtThemeData(parent).textTheme.titleMedium, parent);
}

QVBoxLayout* homeColumn(QWidget* host, int spacing) {
    auto* l = new QVBoxLayout(host);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout* homeRow(int spacing) {
    auto* l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// Adding the child to the box's layout also makes the box its parent, so the child is deleted with
// the box.
QWidget* homeInset(QWidget* child, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* l = homeColumn(box);
    l->setContentsMargins(left, top, right, bottom);
    l->addWidget(child);
    return box;
}

// When no router is found for `from`, the call does nothing.
void homePush(const QWidget* from, const QString& location) {
    if (auto* r = VtRouter::of(from)) r->push(location);
}

void homeGo(const QWidget* from, const QString& location) {
    if (auto* r = VtRouter::of(from)) r->go(location);
}

VtButton* homeTextButton(const QString& label, const QString& key, QWidget* parent) {
    auto* b = new VtButton(label, VtButtonKind::text, parent);
    b->setObjectName(key);
    b->setStyleFn([](const QWidget* c) { return vtTapTarget(c).merge(vtTertiaryButton(c)); });
    return b;
}

QWidget* homeLeading(QWidget* child, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    child->setParent(box);
    row->addWidget(child);
    row->addStretch(1);
    return box;
}

}  // namespace vt

#include "design/modal.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace vt {

HomeTrack::HomeTrack(int height, QWidget* parent) : QWidget(parent), height_(height) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HomeTrack::setValue(double fraction, bool animate) {
    target_ = std::clamp(fraction, 0.0, 1.0);
    // A run still going would overwrite shown_ with its next step, so it is stopped before either
    // path below.
    if (anim_) anim_->stop();
    if (!animate || !vtAnimationsEnabled()) {
        shown_ = target_;
        update();
        return;
    }
    if (!anim_) {
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(600);
        anim_->setEasingCurve(QEasingCurve::OutCubic);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            shown_ = v.toDouble();
            update();
        });
    }
    // Each run starts from an empty track, not from shown_: a change from 0.4 to 0.7 drops to 0
    // first and then grows to 0.7.
    anim_->setStartValue(0.0);
    anim_->setEndValue(target_);
    anim_->start();
}

void HomeTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double r = height_ / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(pal.surfaceHigh);
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (shown_ <= 0) return;
    p.setBrush(pal.accent);
    // The fill is at least as wide as the track is high, so its round ends stay whole: on a track
    // of 200 by 8 px a share of 0.01 would be 2 px and is drawn 8 px wide. A share of 0 has
    // already returned and shows no fill.
    p.drawRoundedRect(QRectF(0, 0, std::max(width() * shown_, static_cast<double>(height_)), height_), r, r);
}

}  // namespace vt
