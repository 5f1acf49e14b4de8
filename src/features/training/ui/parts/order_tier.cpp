/*
 * Draws a card with a numbered header line and stacks the given content under it. The number disc
 * paints itself, the title is fixed at construction, and the hint on the right can change at any
 * time. Colours are taken from the palette at each paint.
 */
#include "features/training/ui/parts/order_tier.h"

#include "design/styles.h"
#include "design/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

// The number in a small filled disc, so the three steps read as a sequence.
class TierNumber final : public QWidget {
public:
    TierNumber(int n, QWidget* parent) : QWidget(parent), n_(n) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(Qt::NoPen);
        p.setBrush(vtWithAlpha(pal.accent, 0.16));
        // The half-pixel inset keeps the smoothed edge of the disc inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(pal.accent);
        p.setFont(VtTextStyle(11, 700).withTabular().font(1.0));
        p.drawText(rect(), Qt::AlignCenter, QString::number(n_));
    }

private:
    int n_;
};

}  // namespace

// Adding the child to the layout makes this section its parent and owner. A null child leaves just
// the header.
OrderTier::OrderTier(int number, const QString& title, QWidget* child, bool raised, QWidget* parent)
    : QWidget(parent), number_(number), raised_(raised), child_(child) {
    setObjectName(QStringLiteral("tier-%1").arg(number));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(10);

    auto* head = new QWidget(this);
    head->setObjectName(QStringLiteral("tier-head-%1").arg(number));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new TierNumber(number, head), 0, Qt::AlignVCenter);
    auto* titleText = new VtText(title, VtTextStyle(13, 600), head);
    titleText->setWordWrap(false);
    row->addWidget(titleText, 0, Qt::AlignVCenter);
    hint_ = new VtText(QString(), VtTextStyle(12, 400, VtColor::textSubtle), head);
    hint_->setObjectName(QStringLiteral("tier-hint-%1").arg(number));
    hint_->setWordWrap(false);
    hint_->setMaxLines(1);
    hint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With its own width ignored, a long hint cannot widen the column; it gets the space the title
    // leaves.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint_->hide();
    row->addWidget(hint_, 1, Qt::AlignVCenter);
    // Takes the free width while the hint is hidden, so the title stays at the left.
    row->addStretch(0);
    col->addWidget(head);
    if (child) col->addWidget(child);
}

// An empty hint hides the label, so it takes no room in the header.
void OrderTier::setHint(const QString& hint) {
    hint_->setText(hint);
    hint_->setVisible(!hint.isEmpty());
}

QString OrderTier::hint() const { return hint_->text(); }

// Paints just the background; the header and the content are child widgets drawn on top of it.
void OrderTier::paintEvent(QPaintEvent*) {
    QPainter p(this);
    vtPaintDecoration(p, rect(), vtCard(this, raised_));
}

}  // namespace vt
