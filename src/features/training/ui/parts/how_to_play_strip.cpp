/*
 * Paints a rounded box holding one wrapped paragraph and a close button. The paragraph is a small
 * widget of its own that uses one layout routine both to measure and to draw, so the height it
 * asks for matches what it paints. The strip takes its height from its row layout and reports a
 * click on the button through the callback; it does not hide itself, which is left to the owner.
 */
#include "features/training/ui/parts/how_to_play_strip.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/state/how_to_play.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace vt {

namespace {

// The box stands 12 in from the sides with 8 under it.
constexpr QMargins kOuter(12, 8, 12, 8);

// A wrapping paragraph whose first words are set apart: muted and heavier.
class LeadText final : public QWidget {
public:
    LeadText(QString lead, QString body, QWidget* parent) : QWidget(parent), lead_(std::move(lead)), body_(std::move(body)) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        vtOnThemeChange(this, [this] {
            updateGeometry();
            update();
        });
    }
    QString text() const { return lead_ + body_; }
    bool hasHeightForWidth() const override { return true; }
    // Lays the text out in a throwaway QTextLayout just to learn its height. Nothing is cached, so
    // a new scale or theme needs no reset here.
    int heightForWidth(int width) const override {
        QTextLayout tl;
        return static_cast<int>(std::ceil(lay(tl, width)));
    }
    QSize sizeHint() const override { return QSize(360, heightForWidth(360)); }
    QSize minimumSizeHint() const override { return QSize(60, heightForWidth(60)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QTextLayout tl;
        lay(tl, width());
        // This pen colours the body only; the lead has its own colour in the format set by lay().
        p.setPen(vtPalette(this).text);
        tl.draw(&p, QPointF(0, 0));
    }

private:
    // Fills tl with the wrapped lines and returns their total height. Both callers pass a fresh
    // layout and must go through here, or the height and the drawing would drift apart.
    double lay(QTextLayout& tl, double width) const {
        const double scale = vtTextScale(this);
        const QFont body = VtTextStyle(12).font(scale);
        tl.setText(lead_ + body_);
        tl.setFont(body);
        QTextOption opt;
        // A word too long for the line is broken inside, so it cannot run out of the widget.
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        QTextCharFormat leadFormat;
        leadFormat.setFont(VtTextStyle(12, 600).font(scale));
        leadFormat.setForeground(vtPalette(this).textMuted);
        // The range covers the first lead_.size() characters; the text after it keeps the base
        // font.
        tl.setFormats({QTextLayout::FormatRange{0, static_cast<int>(lead_.size()), leadFormat}});
        // Lines 1.35 times the type size apart.
        const double step = std::max(QFontMetricsF(body).height(), 12 * scale * 1.35);
        // y moves down one step for each line. At scale 1 the step is at least 12 * 1.35 = 16.2,
        // or the font's height if that is larger, so three lines at 16.2 give 48.6, which
        // heightForWidth() rounds up to 49.
        double y = 0;
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            // At least 1, so that a widget not yet given a width still gets a usable line.
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += step;
        }
        tl.endLayout();
        return y;
    }

    QString lead_;
    QString body_;
};

}  // namespace

HowToPlayStrip::HowToPlayStrip(int barsToPlay, std::function<void()> onDismiss, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("how-to-play"));
    auto* row = new QHBoxLayout(this);
    // The outer margin plus the padding inside the box: 24 left, 16 above, 18 right and 16 below.
    // paintEvent takes off only the outer part, so the two must use the same kOuter.
    row->setContentsMargins(kOuter.left() + 12, kOuter.top() + 8, kOuter.right() + 6, kOuter.bottom() + 8);
    row->setSpacing(8);
    QString body;
    for (const auto& line : howToPlayLines(barsToPlay)) body += line.second;
    // "怎么玩 · " leads the three lines, run together; their titles are not shown.
    auto* text = new LeadText(QStringLiteral("怎么玩 · "), body, this);
    text->setObjectName(QStringLiteral("how-to-play-text"));
    // Kept as a plain QWidget because LeadText is local to this file. The cast in text() relies on
    // nothing else being stored here.
    text_ = text;
    row->addWidget(text, 1, Qt::AlignTop);
    auto* close = new VtIconButton(icons::close, QStringLiteral("知道了"), this);
    close->setObjectName(QStringLiteral("how-to-play-start"));
    close->setIconSize(16);
    close->setColorRole(VtColor::textMuted);
    close->setMinimumSize(28, 28);
    row->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QAbstractButton::clicked, this, [onDismiss = std::move(onDismiss)] {
        // An empty callback is allowed, and the button then does nothing.
        if (onDismiss) onDismiss();
    });
}

QString HowToPlayStrip::text() const { return static_cast<LeadText*>(text_)->text(); }

bool HowToPlayStrip::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int HowToPlayStrip::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

QSize HowToPlayStrip::sizeHint() const { return QSize(480, heightForWidth(480)); }

void HowToPlayStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    // The box is drawn inside the outer margins, so the strip's own edges stay unpainted and form
    // the gap to its neighbours.
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(kOuter));
    vtPaintDecoration(p, box, VtDecoration{pal.surfaceHigh, VtSide{1, pal.border}, vtOf(this).brMd()});
}

}  // namespace vt
