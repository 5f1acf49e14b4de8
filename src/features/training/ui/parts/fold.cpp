/*
 * Shows or hides a child widget under a clickable header. A click on the header and outside
 * callers both go through setOpen(), which keeps the chevron, the child and the summary in step
 * with open_. The header's height depends on whether the window is narrow, so Fold watches its own
 * resizes and has the header measured again when that changes.
 */
#include "features/training/ui/parts/fold.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vt {

namespace {

class FoldHeader final : public VtStatefulButton {
public:
    explicit FoldHeader(QWidget* parent) : VtStatefulButton(parent) { setFocusPolicy(Qt::TabFocus); }
    QSize sizeHint() const override {
        QSize s = layout() ? layout()->sizeHint() : QSize(0, 28);
        // Raises the height to at least 44 in a narrow window: a row of 28 becomes 44, a row of 50
        // stays.
        if (VtLayout::of(this).narrow) s.setHeight(std::max(s.height(), 44));
        return s;
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOverlay(p, QRectF(rect()), vtPalette(this).radius, *vtThemeData(this).textButton.overlay);
    }
};

}  // namespace

// child and summary may both be null. Those given are taken into this widget's tree, so Qt deletes
// them with it.
Fold::Fold(const QString& label, QWidget* child, QWidget* summary, QWidget* parent)
    : QWidget(parent), child_(child), summary_(summary) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    header_ = new FoldHeader(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(4);
    chevron_ = new VtIcon(icons::chevronRight, 18, VtColor::textMuted, header_);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
    label_ = new VtText(label, VtTextStyle(13, 500), header_);
    label_->setWordWrap(false);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (summary_) {
        summary_->setParent(header_);
        row->addWidget(summary_, 0, Qt::AlignVCenter);
    }
    col->addWidget(header_);
    if (child_) {
        col->addWidget(child_);
        // Matches open_, which starts false; setOpen(false) would return early and not hide it.
        child_->hide();
    }
    connect(header_, &QAbstractButton::clicked, this, [this] { setOpen(!open_); });
}

void Fold::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    chevron_->setGlyph(open ? icons::expandMore : icons::chevronRight);
    if (child_) child_->setVisible(open);
    // The summary shows only while the child is hidden, so the two are never set visible together.
    if (summary_) summary_->setVisible(!open);
    updateGeometry();
}

void Fold::setLabel(const QString& label) { label_->setText(label); }

void Fold::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The header is a finger high in a narrow window only.
    const bool narrow = VtLayout::of(this).narrow;
    // Only a crossing of the narrow limit matters. The header's hint reads the layout state
    // itself, but its parent layout keeps the old height until updateGeometry() tells it to ask
    // again.
    if (narrow == narrow_) return;
    narrow_ = narrow;
    header_->updateGeometry();
}

}  // namespace vt
