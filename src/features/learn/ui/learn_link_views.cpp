/*
 * Leads from other screens to a lesson page by pushing the lesson's location on the router. The
 * base button measures and paints an icon and a label, and a subclass may swap the drawn text
 * through shownLabel(), which the back link does when it gets narrow. A wrapper watches the course
 * provider and creates or deletes its back link as the lesson appears or goes. The icon view
 * paints itself and does its own hit test. Measuring and painting share the same constants and
 * theme padding, so a change to one must reach the other.
 */
#include "features/learn/ui/learn_link_views.h"

#include "app/router/router.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/theme.h"
#include "features/learn/state/learn_locations.h"
#include "features/learn/state/learn_providers.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

constexpr double kLinkIcon = 17;
constexpr double kIconGap = 6;
constexpr double kSlotWidth = 22;
constexpr double kSmallIcon = 14;
constexpr double kBelowIcon = 6;

const VtButtonStyle& textButton(const QWidget* w) { return vtThemeData(w).textButton; }

}  // namespace

// ---- text links ----

LearnLinkButton::LearnLinkButton(QString label, QString location, std::function<void()> onTap, QWidget* parent)
    : VtStatefulButton(parent), location_(std::move(location)), onTap_(std::move(onTap)) {
    setText(label);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The router is looked up at click time and before onTap_, so the callback does not run when
    // there is nothing to push to.
    connect(this, &QAbstractButton::clicked, this, [this] {
        VtRouter* router = VtRouter::of(this);
        if (!router) return;
        if (onTap_) onTap_();
        router->push(location_);
    });
}

QFont LearnLinkButton::labelFont() const { return textButton(this).textStyle->font(vtTextScale(this)); }

double LearnLinkButton::labelRoom() const {
    const QMarginsF pad = *textButton(this).padding;
    // May be negative when the button is narrower than its padding and icon; paintEvent clamps it
    // to 0.
    return width() - pad.left() - pad.right() - kLinkIcon - kIconGap;
}

QSize LearnLinkButton::sizeHint() const {
    const VtButtonStyle& s = textButton(this);
    const QFontMetricsF fm(labelFont());
    const QMarginsF pad = *s.padding;
    // Rounded up below, so the label is not cut at its own hint: paddings of 12 and a text of 80.3
    // give 12 + 17 + 6 + 80.3 + 12 = 127.3, hence 128.
    const double w = pad.left() + kLinkIcon + kIconGap + fm.horizontalAdvance(text()) + pad.right();
    const double h = std::max(*s.minHeight, std::max(fm.height(), kLinkIcon) + pad.top() + pad.bottom());
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize LearnLinkButton::minimumSizeHint() const { return sizeHint(); }

void LearnLinkButton::showEvent(QShowEvent* e) {
    // Checked on every show, as the widget may be built before it sits in a window that has a
    // router.
    setEnabled(VtRouter::of(this) != nullptr);
    VtStatefulButton::showEvent(e);
}

void LearnLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtButtonStyle& s = textButton(this);
    const VtStates st = states();
    // The half pixel inset keeps the antialiased shape inside the widget; the radius is capped at
    // half the height.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(*s.radius, r.height() / 2);
    paintOverlay(p, r, radius, *s.overlay);
    const QColor fg = (*s.foreground)(st);
    const QMarginsF pad = *s.padding;
    double x = pad.left();
    vtPaintIcon(p, QRectF(x, 0, kLinkIcon, height()), icons::school, fg, kLinkIcon);
    x += kLinkIcon + kIconGap;
    const QFont f = labelFont();
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(fg);
    // The small extras of 1 and 0.5 are slack for rounding, so a label that just fits is not
    // elided.
    const double room = std::max(labelRoom(), 0.0);
    p.drawText(QRectF(x, 0, room + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(shownLabel(), Qt::ElideRight, room + 0.5));
}

LearnRefLink::LearnRefLink(const QString& reason, const LearnLessonRef& lessonRef, std::function<void()> onTap,
                           QWidget* parent)
    : LearnLinkButton(learnRefLabel(reason, lessonRef), learnLessonLocation(lessonRef.key), std::move(onTap), parent) {
    setObjectName(QStringLiteral("learn-ref-link"));
}

LearnBackLink::LearnBackLink(const LearnLessonItem& lesson, std::function<void()> onTap, QWidget* parent)
    : LearnLinkButton(learnBackLabel(lesson), learnLessonLocation(lesson.key), std::move(onTap), parent),
      shortLabel_(learnBackShortLabel(lesson)) {
    setObjectName(QStringLiteral("learn-back-link"));
    // Replaces the base's Maximum policy, so a layout may squeeze the link down to the short
    // label.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString LearnBackLink::shownLabel() const {
    // text() keeps the whole label, so sizeHint() still asks for full room. With paddings of 12
    // and a width of 160 the room is 113: a label of 150 gives way to the short one.
    return QFontMetricsF(labelFont()).horizontalAdvance(text()) > labelRoom() ? shortLabel_ : text();
}

QSize LearnBackLink::minimumSizeHint() const {
    QSize s = sizeHint();
    const QMarginsF pad = *textButton(this).padding;
    s.setWidth(static_cast<int>(std::ceil(pad.left() + kLinkIcon + kIconGap +
                                          QFontMetricsF(labelFont()).horizontalAdvance(shortLabel_) + pad.right())));
    return s;
}

// ---- back link of a lesson key ----

LearnBackLinkFor::LearnBackLinkFor(state::Scope& scope, QString lessonKey, QString key, std::function<void()> onTap,
                                   QWidget* parent)
    : QWidget(parent), scope_(scope), lessonKey_(std::move(lessonKey)), onTap_(std::move(onTap)) {
    setObjectName(key);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    watch_ = scope_.watch(learnCourseProvider, [this] { refresh(); });
    refresh();
}

LearnBackLinkFor::~LearnBackLinkFor() = default;

void LearnBackLinkFor::refresh() {
    const auto course = scope_.read(learnCourseProvider);
    std::optional<LearnLessonItem> lesson;
    if (course.value) lesson = course.value->lessonByKey(lessonKey_);
    // A course update that leaves this lesson unchanged keeps the existing button.
    if (lesson == shown_ && (link_ != nullptr) == lesson.has_value()) return;
    shown_ = lesson;
    delete link_;
    link_ = nullptr;
    if (lesson) {
        // onTap_ is copied, not moved, because a later refresh may need it for another link.
        link_ = new LearnBackLink(*lesson, onTap_, this);
        layout()->addWidget(link_);
    }
    // Shown on a window of its own it would be a window: without a parent it only hides.
    if (parentWidget() || !lesson) setVisible(lesson.has_value());
}

// ---- icon ----

LearnRefIcon::LearnRefIcon(const QString& reason, const LearnLessonRef& lessonRef, QWidget* parent)
    : QWidget(parent), location_(learnLessonLocation(lessonRef.key)) {
    setObjectName(QStringLiteral("learn-ref-icon"));
    const QString fact = learnRefFact(reason, lessonRef);
    setToolTip(fact);
    setAccessibleName(fact);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The icon's colour is read while painting, so a repaint is all a theme change needs.
    vtOnThemeChange(this, [this] { update(); });
}

double LearnRefIcon::tapHeight() const { return VtLayout::of(this).narrow ? 44 : 14; }

QSize LearnRefIcon::sizeHint() const {
    return {static_cast<int>(kSlotWidth), static_cast<int>(tapHeight() + kBelowIcon)};
}

QRectF LearnRefIcon::tapArea() const {
    // At the bottom of the slot, 6 px clear of its lower edge.
    const double h = tapHeight();
    // In a narrow window a slot 60 high has its area from 60 - 6 - 44 = 10 down to 54.
    return {0, height() - kBelowIcon - h, kSlotWidth, h};
}

void LearnRefIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area = tapArea();
    const QRectF icon(area.right() - kSmallIcon, area.bottom() - kSmallIcon, kSmallIcon, kSmallIcon);
    vtPaintIcon(p, icon, icons::school, vtPalette(this).textSubtle, kSmallIcon);
}

void LearnRefIcon::mouseReleaseEvent(QMouseEvent* e) {
    // Releases above the area or in the 6 px below it push nothing.
    if (e->button() == Qt::LeftButton && tapArea().contains(e->position()))
        if (VtRouter* router = VtRouter::of(this)) router->push(location_);
    QWidget::mouseReleaseEvent(e);
}

}  // namespace vt
