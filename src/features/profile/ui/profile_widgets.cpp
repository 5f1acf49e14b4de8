#include "features/profile/ui/profile_widgets.h"

#include "design/box.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

VtText* profileText(const QString& text, VtTextStyle style, const QString& key, QWidget* parent) {
    auto* t = new VtText(text, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle profileCaption(VtColor role) { return VtTextStyle(12, 400, role).withTabular(); }

QWidget* profileColumn(int spacing) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return w;
}

QWidget* profileRow(int spacing) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return w;
}

QBoxLayout* profileBox(QWidget* w) { return static_cast<QBoxLayout*>(w->layout()); }

ProfileLink::ProfileLink(const QString& text, QMarginsF padding, double radius, std::function<void()> onTap, QWidget* parent)
    : VtButton(text, VtButtonKind::text, parent), onTap_(std::move(onTap)) {
    setStyleFn([padding, radius](const QWidget* w) {
        const VtPalette& p = vtPalette(w);
        VtButtonStyle s;
        s.foreground = vtAll(p.accent);
        s.textStyle = VtTextStyle(12, 600);
        s.padding = padding;
        s.radius = radius;
        s.minHeight = 0;
        return s;
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

ProfileTextToggle::ProfileTextToggle(const QString& text, QWidget* parent) : VtButton(text, VtButtonKind::text, parent) {
    setStyleFn([](const QWidget* w) {
        VtButtonStyle s;
        s.textStyle = VtTextStyle(12, 500);
        s.foreground = vtAll(vtPalette(w).textMuted);
        s.padding = QMarginsF(0, 4, 0, 4);
        s.radius = vtOf(w).brSm();
        return s.merge(vtTapTarget(w));
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ProfileTextToggle::sizeHint() const {
    QSize s = VtButton::sizeHint();
    s.setWidth(std::max(s.width(), 48));
    return s;
}

ProfileTapArea::ProfileTapArea(QWidget* parent) : VtStatefulButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ProfileTapArea::sizeHint() const {
    QSize s = layout() ? layout()->sizeHint() : QSize(0, 44);
    s.setHeight(std::max(s.height(), 44));
    return s;
}

QSize ProfileTapArea::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void ProfileTapArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintOverlay(p, QRectF(rect()), vtOf(this).brMd(), *vtThemeData(this).textButton.overlay);
}

QWidget* profileRaisedTile(QWidget* content, int padding) {
    auto* box = new VtBox(VtColor::surfaceHigh, std::nullopt, VtBox::Corners::medium);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(padding, padding, padding, padding);
    l->setSpacing(0);
    l->addWidget(content);
    return box;
}

}  // namespace vt
