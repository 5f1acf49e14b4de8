/*
 * Shows a short message box near the bottom of a window, one at a time. The current notice is
 * found by its object name among the window's direct children, so showing, clearing and moving it
 * need no global state. The bottom inset is kept as a property on the window, where place() reads
 * it for present and later notices.
 */
#include "design/notice.h"

#include "core/time/clock.h"
#include "design/button.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace vt {

namespace {

constexpr const char* kInsetProperty = "vtNoticeInset";
constexpr int kShadow = 20;  // room around the box for its shadow

class Notice final : public QWidget {
public:
    Notice(QWidget* window, const QString& text, int durationMs, std::optional<VtNoticeAction> action)
        : QWidget(window) {
        setObjectName(QStringLiteral("vt-notice"));
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(kShadow + 16, kShadow + 12, kShadow + 16, kShadow + 12);
        label_ = new VtText(text, vtThemeData(this).snackBar.content, this);
        label_->setObjectName(QStringLiteral("vt-notice-text"));
        l->addWidget(label_, 1);
        if (action) {
            auto* button = new VtButton(action->label, VtButtonKind::text, this);
            button->setObjectName(QStringLiteral("vt-notice-action"));
            const QColor ink = vtThemeData(this).snackBar.actionColor;
            button->setStyleFn([ink](const QWidget*) {
                VtButtonStyle s;
                s.foreground = vtAll(ink);
                return s;
            });
            QObject::connect(button, &QAbstractButton::clicked, this, [this, onTap = action->onTap] {
                // Retired first, so that an onTap which shows a new notice does not find this one;
                // the object itself lives on until the event loop deletes it.
                retire();
                if (onTap) onTap();
            });
            l->addWidget(button, 0, Qt::AlignVCenter);
            action_ = button;
        } else {
            // Without an action the notice lets clicks through and leaves after durationMs. With
            // one it has no timer and stays until the button is clicked or the notice is cleared
            // or replaced.
            setAttribute(Qt::WA_TransparentForMouseEvents);
            timer_ = appClock().schedule(std::chrono::milliseconds(durationMs), [this] { retire(); });
        }
        window->installEventFilter(this);
        vtOnThemeChange(this, [this] { update(); });
        place();
        show();
        raise();
    }

    // Gone at once for the window; the object itself goes on the next turn.
    void retire() {
        timer_.reset();
        // Until the deletion runs this is still a child of the window; without its name
        // currentVtNotice() passes over it.
        setObjectName(QString());
        hide();
        deleteLater();
    }

    // Sizes the box to its text, from 200 to 560 px wide, or less where the window minus 24 is
    // narrower. A 300 px label without action in an 800 px window gives a box 332 wide at x 234;
    // the widget starts at 214, as it is kShadow larger on each side. The box ends 16 px above the
    // inset.
    void place() {
        QWidget* w = parentWidget();
        const int inset = w->property(kInsetProperty).toInt();
        const int maxW = std::min(560, w->width() - 24);
        const int actionW = action_ ? action_->sizeHint().width() + 8 : 0;
        const int textW = label_->sizeHint().width() + 32 + actionW;
        const int width = std::max(std::min(maxW, textW), std::min(maxW, 200));
        const int height = std::max(label_->heightForWidth(width - 32 - actionW), action_ ? action_->sizeHint().height() : 0) + 24;
        setGeometry((w->width() - width) / 2 - kShadow, w->height() - inset - 16 - height - kShadow, width + 2 * kShadow,
                    height + 2 * kShadow);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == parentWidget() && e->type() == QEvent::Resize) place();
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtThemeData& td = vtThemeData(this);
        const VtSnackBarTheme& t = td.snackBar;
        const QRectF box = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
        vtPaintShadows(p, box, t.radius, td.palette.shadows);
        p.setBrush(t.background);
        p.setPen(QPen(t.side.color, t.side.width));
        // The pen is centred on the outline, so half a pixel inwards keeps a 1 px border within
        // the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), t.radius, t.radius);
    }

private:
    VtText* label_;
    QWidget* action_ = nullptr;
    std::unique_ptr<TimerHandle> timer_;
};

}  // namespace

QWidget* currentVtNotice(const QWidget* context) {
    if (!context) return nullptr;
    return context->window()->findChild<QWidget*>(QStringLiteral("vt-notice"), Qt::FindDirectChildrenOnly);
}

QWidget* showVtNotice(QWidget* context, const QString& text) { return showVtNotice(context, text, kVtNoticeMs); }

QWidget* showVtNotice(QWidget* context, const QString& text, int durationMs, std::optional<VtNoticeAction> action) {
    QWidget* window = context->window();
    // Keeps at most one named notice per window, which the lookup by name relies on.
    clearVtNotices(window);
    return new Notice(window, text, durationMs, std::move(action));
}

void clearVtNotices(QWidget* context) {
    // The cast rests on the name alone: no other direct child of the window may be called
    // vt-notice.
    if (auto* old = currentVtNotice(context)) static_cast<Notice*>(old)->retire();
}

void setVtNoticeBottomInset(QWidget* window, int inset) {
    // Must be the top-level window itself, because a notice reads the property from its parent.
    // Unset, it counts as 0.
    window->setProperty(kInsetProperty, inset);
    if (auto* n = currentVtNotice(window)) static_cast<Notice*>(n)->place();
}

}  // namespace vt
