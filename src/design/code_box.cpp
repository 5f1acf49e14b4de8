/*
 * Shows code in a read-only text edit stripped of frame, scroll bars and background, over a box
 * this widget paints itself. resizeEvent() places the edit inside a fixed padding and
 * heightForWidth() measures the wrapped text with the same padding, so the two must change
 * together. restyle() runs at construction and on each theme change to set font and colour again.
 */
#include "design/code_box.h"

#include "design/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>
#include <memory>

namespace vt {

namespace {

constexpr int kPad = 10;

}  // namespace

VtCodeBox::VtCodeBox(const QString& code, VtTextStyle style, QWidget* parent)
    : QWidget(parent), text_(new QTextEdit(this)), style_(std::move(style)) {
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setLineWrapMode(QTextEdit::WidgetWidth);
    text_->document()->setDocumentMargin(0);
    text_->viewport()->setAutoFillBackground(false);
    text_->setPlainText(code);
    // Placed by hand: a layout would answer for this box's height and know no height for
    // a width, so the box would fold to nothing.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restyle();
    vtOnThemeChange(this, [this] { restyle(); });
}

QString VtCodeBox::code() const { return text_->toPlainText(); }

int VtCodeBox::heightForWidth(int width) const {
    // Measured on a clone, since a new text width on the shown document would lay out the visible
    // text again.
    std::unique_ptr<QTextDocument> doc(text_->document()->clone());
    // Kept at 1 or more because a negative text width means no wrapping. A width of 200 leaves 180
    // for the text; a text height of 34.2 then gives 35 + 20 = 55.
    doc->setTextWidth(std::max(1, width - 2 * kPad));
    return int(std::ceil(doc->size().height())) + 2 * kPad;
}

QSize VtCodeBox::sizeHint() const {
    const QFontMetricsF fm(text_->font());
    const int w = int(std::ceil(fm.horizontalAdvance(code()))) + 2 * kPad + 2;
    return QSize(w, heightForWidth(w));
}

// The height is taken at the current width, so a wide box is not held to the greater height its
// text would need at 80.
QSize VtCodeBox::minimumSizeHint() const { return QSize(80, heightForWidth(std::max(80, width()))); }

void VtCodeBox::resizeEvent(QResizeEvent*) { text_->setGeometry(rect().adjusted(kPad, kPad, -kPad, -kPad)); }

void VtCodeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(pal.surfaceHigh);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), pal.radius, pal.radius);
}

void VtCodeBox::restyle() {
    QFont font = style_.font(vtTextScale(this));
    font.setFamilies(QStringList{QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("monospace")} +
                     font.families());
    font.setStyleHint(QFont::Monospace);
    text_->setFont(font);
    const QColor c = style_.resolve(vtPalette(this));
    // The app's sheet dresses every text edit as an input field; this one reads as text.
    text_->setStyleSheet(QStringLiteral("QTextEdit{background:transparent;border:none;padding:0;margin:0;color:rgba(%1,%2,%3,%4);}")
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue())
                             .arg(c.alpha()));
    // The font decides both size hints, so the surrounding layout has to ask for them again.
    updateGeometry();
    update();
}

}  // namespace vt
