/*
 * Reports a heading widget to assistive technologies with the heading role and its current text as
 * the name. The factory that does so is installed by the first heading constructed.
 */
#include "app/heading.h"

#include <QAccessibleWidget>

namespace vt {

namespace {

class HeadingAccessible final : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override {
        // Read from the widget on each query, so a changed text needs no copy here.
        if (t == QAccessible::Name) return static_cast<VtHeading*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* headingFactory(const QString& cls, QObject* o) {
    // The cast in text() relies on this class check. Null leaves other objects to the remaining
    // factories.
    if (cls == QLatin1String("vt::VtHeading") && o && o->isWidgetType())
        return new HeadingAccessible(static_cast<QWidget*>(o));
    return nullptr;
}

}  // namespace

VtHeading::VtHeading(const QString& text, VtTextStyle style, QWidget* parent) : VtText(text, style, parent) {
    static const bool registered = (QAccessible::installFactory(headingFactory), true);
    Q_UNUSED(registered);
}

}  // namespace vt
