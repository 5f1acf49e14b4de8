#include "design/notice.h"

#include "core/time/clock.h"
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
    Notice(QWidget* window, const QString& text) : QWidget(window) {
        setObjectName(QStringLiteral("vt-notice"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(kShadow + 16, kShadow + 12, kShadow + 16, kShadow + 12);
        label_ = new VtText(text, vtThemeData(this).snackBar.content, this);
        label_->setObjectName(QStringLiteral("vt-notice-text"));
        l->addWidget(label_);
        window->installEventFilter(this);
        vtOnThemeChange(this, [this] { update(); });
        timer_ = appClock().schedule(std::chrono::milliseconds(kVtNoticeMs), [this] { retire(); });
        place();
        show();
        raise();
    }

    // Gone at once for the window; the object itself goes on the next turn.
    void retire() {
        timer_.reset();
        setObjectName(QString());
        hide();
        deleteLater();
    }

    void place() {
        QWidget* w = parentWidget();
        const int inset = w->property(kInsetProperty).toInt();
        const int maxW = std::min(560, w->width() - 24);
        const int textW = label_->sizeHint().width() + 32;
        const int width = std::max(std::min(maxW, textW), std::min(maxW, 200));
        const int height = label_->heightForWidth(width - 32) + 24;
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
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), t.radius, t.radius);
    }

private:
    VtText* label_;
    std::unique_ptr<TimerHandle> timer_;
};

}  // namespace

QWidget* currentVtNotice(const QWidget* context) {
    if (!context) return nullptr;
    return context->window()->findChild<QWidget*>(QStringLiteral("vt-notice"), Qt::FindDirectChildrenOnly);
}

QWidget* showVtNotice(QWidget* context, const QString& text) {
    QWidget* window = context->window();
    if (auto* old = currentVtNotice(window)) static_cast<Notice*>(old)->retire();
    return new Notice(window, text);
}

void setVtNoticeBottomInset(QWidget* window, int inset) {
    window->setProperty(kInsetProperty, inset);
    if (auto* n = currentVtNotice(window)) static_cast<Notice*>(n)->place();
}

}  // namespace vt
