/*
 * Frames a scrolled body and an optional fixed footer in a bordered box, and opens modal routes
 * for sheets and dialogs. The sheet has no layout of its own: resizes and layout requests end in
 * place(), which sets the children's geometry from boxRect(). heightForWidth() does matching
 * arithmetic for the parent's layout, so a change to margins, border or caps has to be made in
 * both. The two show functions are coroutines that open a route and wait for its result.
 */
#include "design/sheet.h"

#include "design/scroll_fade.h"
#include "design/theme.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// heightForWidth() adds this twice and boxRect() takes it off each side again, so both have to use
// the same value.
constexpr int kMargin = 12;

// Gives the content the dialog theme's surface.
class DialogSurface final : public QWidget {
public:
    explicit DialogSurface(QWidget* content) : content_(content) {
        auto* l = new QVBoxLayout(this);
        // Keeps the content off the painted border. The size methods below add the same 2 px:
        // heightForWidth(402) asks the content about 400.
        l->setContentsMargins(1, 1, 1, 1);
        l->addWidget(content);
        vtOnThemeChange(this, [this] { update(); });
    }
    QSize sizeHint() const override { return content_->sizeHint() + QSize(2, 2); }
    bool hasHeightForWidth() const override { return content_->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return content_->heightForWidth(w - 2) + 2; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtSurfaceTheme& t = vtThemeData(this).dialog;
        p.setBrush(t.background);
        p.setPen(QPen(t.side.color, t.side.width));
        // A 1 px pen is centred on its path, so the half-pixel inset puts the line on whole pixels
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.radius, t.radius);
    }

private:
    QWidget* content_;
};

}  // namespace

// The width of the whole window decides, not that of `context`; a null context counts as narrow.
bool vtSheetIsWide(const QWidget* context) { return context && context->window()->width() >= 600; }

VtSheet::VtSheet(QWidget* body, QWidget* footer, double heightFactor, std::optional<double> maxWidth,
                 QMargins padding, QWidget* parent)
    : QWidget(parent), body_(body), footer_(footer), heightFactor_(heightFactor), maxWidth_(maxWidth),
      padding_(padding) {
    setObjectName(QStringLiteral("vt-sheet"));
    bodyBox_ = new QWidget;
    auto* bl = new QVBoxLayout(bodyBox_);
    bl->setContentsMargins(padding_);
    bl->setSpacing(0);
    bl->addWidget(body_);
    // Takes the spare height when the viewport is taller than the body, which keeps a short body
    // at the top.
    bl->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidget(bodyBox_);
    scroll_->verticalScrollBar()->setObjectName(QStringLiteral("vt-sheet-scrollbar"));
    scroll_->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this property on; the sheet's own painted background
    // then shows through.
    bodyBox_->setAutoFillBackground(false);
    // The scroll area keeps a body that grew to itself; the sheet must hear of it.
    bodyBox_->installEventFilter(this);
    // Every pointer drags the body, a mouse included.
    QScroller::grabGesture(scroll_->viewport(), QScroller::LeftMouseButtonGesture);
    fade_ = new VtScrollFade(scroll_, VtColor::bg, 24, Qt::Vertical, this);
    if (footer_) {
        footerBox_ = new QWidget(this);
        auto* fl = new QVBoxLayout(footerBox_);
        fl->setContentsMargins(24, 0, 24, 24);
        fl->addWidget(footer_);
    }
    vtOnThemeChange(this, [this] { update(); });
}

double VtSheet::boxMaxWidth() const {
    if (maxWidth_) return *maxWidth_;
    return vtSheetIsWide(this) ? 960 : 560;
}

// A share of the window's height, not the sheet's: 0.86 of 1000 px allows a box of 860.
double VtSheet::maxBoxHeight() const { return window()->height() * heightFactor_; }

// The width is that inside the border. Wrapping content is measured at that width, anything else
// by its plain hint.
int VtSheet::footerHeight(int boxWidth) const {
    if (!footerBox_) return 0;
    auto* l = footerBox_->layout();
    return l->hasHeightForWidth() ? l->totalHeightForWidth(boxWidth) : l->totalSizeHint().height();
}

QSize VtSheet::sizeHint() const {
    const int w = static_cast<int>(boxMaxWidth()) + 2 * kMargin;
    return QSize(w, heightForWidth(w));
}

// For width 584 and a cap of 560, the box is 560 and its content is measured at 558, inside the
// border. A body of 300 and a footer of 80 give 382 with the border and 406 with the margins. In a
// 400 px window at factor 0.86 the box stops at 344 and the body scrolls.
int VtSheet::heightForWidth(int width) const {
    const int boxW = std::min(width - 2 * kMargin, static_cast<int>(boxMaxWidth()));
    auto* l = bodyBox_->layout();
    const int bodyH = l->hasHeightForWidth() ? l->totalHeightForWidth(boxW - 2) : l->totalSizeHint().height();
    const int boxH = std::min(bodyH + footerHeight(boxW - 2) + 2, static_cast<int>(std::floor(maxBoxHeight())));
    return boxH + 2 * kMargin;
}

// Centred across the widget but held at its top; a widget smaller than the caps shrinks the box.
QRect VtSheet::boxRect() const {
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int w = std::min(inner.width(), static_cast<int>(boxMaxWidth()));
    const int h = std::min(inner.height(), static_cast<int>(std::floor(maxBoxHeight())));
    return QRect(inner.left() + (inner.width() - w) / 2, inner.top(), w, h);
}

void VtSheet::resizeEvent(QResizeEvent*) { place(); }

bool VtSheet::event(QEvent* e) {
    // A footer or body whose content grew (a line that loads later) is placed again,
    // and the sheet's own height follows.
    if (e->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::event(e);
}

bool VtSheet::eventFilter(QObject* watched, QEvent* e) {
    // The event is only observed and then passed on, so the body box's own layout still handles
    // it.
    if (watched == bodyBox_ && e->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, e);
}

void VtSheet::place() {
    const QRect box = boxRect().adjusted(1, 1, -1, -1);
    // Limiting the footer to the box keeps the body's height from going negative; a footer that
    // fills the box leaves the body none.
    const int fh = std::min(footerHeight(box.width()), box.height());
    fade_->setGeometry(box.left(), box.top(), box.width(), box.height() - fh);
    // QRect::bottom() is top + height - 1, hence the + 1. With top 13, height 400 and a footer of
    // 80, the body covers 13 to 332 and the footer starts at 333.
    if (footerBox_) footerBox_->setGeometry(box.left(), box.bottom() + 1 - fh, box.width(), fh);
}

void VtSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double r = 3 * pal.radius;
    p.setBrush(pal.bg);
    p.setPen(QPen(pal.border, 1));
    p.drawRoundedRect(QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

VtSheetFocusGuard::VtSheetFocusGuard(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("VtSheetFocusGuard"));
    setFocusPolicy(Qt::NoFocus);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(child);
}

VtModalRoute* openVtSheet(QWidget* context, QWidget* content) {
    // The kind is settled once, from the window's width at opening.
    const bool wide = vtSheetIsWide(context);
    return VtModalRoute::open(context, wide ? VtModalKind::dialog : VtModalKind::bottomSheet,
                              new VtSheetFocusGuard(content), true);
}

QCoro::Task<QVariant> showVtSheet(QWidget* context, std::function<QWidget*()> builder) {
    // QCoro tasks start at once, so the builder runs and the route opens before the first
    // suspension.
    VtPending<QVariant> pending = openVtSheet(context, builder())->pending();
    co_return co_await pending.wait();
}

QCoro::Task<QVariant> showVtDialog(QWidget* context, QWidget* content, bool barrierDismissible) {
    VtPending<QVariant> pending =
        VtModalRoute::open(context, VtModalKind::dialog, new DialogSurface(content), barrierDismissible)->pending();
    co_return co_await pending.wait();
}

}  // namespace vt
