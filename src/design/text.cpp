#include "design/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace vt {

namespace {

class VtTextAccessible final : public QAccessibleWidget {
public:
    explicit VtTextAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<VtText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* textAccessibleFactory(const QString& cls, QObject* o) {
    if (cls == QLatin1String("vt::VtText") && o && o->isWidgetType())
        return new VtTextAccessible(static_cast<QWidget*>(o));
    return nullptr;
}

}  // namespace

VtText::VtText(QString text, VtTextStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style) {
    static const bool registered = (QAccessible::installFactory(textAccessibleFactory), true);
    Q_UNUSED(registered);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    vtOnThemeChange(this, [this] { restyle(); });
}

void VtText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    forgetLayout();
    updateGeometry();
    update();
}

void VtText::setTextStyle(const VtTextStyle& style) {
    style_ = style;
    restyle();
}

void VtText::setMaxLines(int lines) {
    maxLines_ = std::max(0, lines);
    forgetLayout();
    updateGeometry();
    update();
}

void VtText::setWordWrap(bool wrap) {
    wrap_ = wrap;
    forgetLayout();
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(wrap);
    setSizePolicy(sp);
    updateGeometry();
    update();
}

void VtText::setAlignment(Qt::Alignment a) {
    align_ = a;
    update();
}

QFont VtText::currentFont() const { return style_.font(vtTextScale(this)); }

void VtText::forgetLayout() const { kept_ = Kept{}; }

QFont VtText::keptFont() const {
    QFont f = currentFont();
    if (kept_.font != f) {
        forgetLayout();
        kept_.font = f;
    }
    return f;
}

void VtText::restyle() {
    forgetLayout();
    setFont(currentFont());
    updateGeometry();
    update();
}

VtText::Laid VtText::layoutText(double width) const {
    const QFont f = keptFont();
    if (kept_.laid && kept_.width == width) return *kept_.laid;
    kept_.width = width;
    kept_.laid = vtLayText(text_, f, width, wrap_, maxLines_);
    return *kept_.laid;
}

VtLaidText vtLayText(const QString& text, const QFont& f, double width, bool wrap, int maxLines) {
    VtLaidText out;
    const QFontMetricsF fm(f);
    // Each drawn line with the text that starts there (to the end), for the ellipsis.
    QStringList rest;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        const QString& para = paragraphs[pi];
        const QString after = QStringList(paragraphs.mid(pi + 1)).join(QLatin1Char(' '));
        auto tail = [&](int from) { return after.isEmpty() ? para.mid(from) : para.mid(from) + QLatin1Char(' ') + after; };
        if (!wrap || width <= 0) {
            out.lines << para;
            rest << tail(0);
            continue;
        }
        QTextLayout tl(para, f);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            out.lines << para.mid(line.textStart(), line.textLength());
            rest << tail(line.textStart());
            any = true;
        }
        tl.endLayout();
        if (!any) {
            out.lines << QString();
            rest << tail(0);
        }
    }
    if (maxLines > 0 && out.lines.size() > maxLines) {
        out.lines = out.lines.mid(0, maxLines);
        const int last = maxLines - 1;
        out.lines[last] = fm.elidedText(rest[last].trimmed() + QStringLiteral("…"), Qt::ElideRight,
                                        width > 0 ? width : fm.horizontalAdvance(rest[last]));
        out.elided = true;
    }
    if (!wrap && width > 0) {
        for (QString& line : out.lines) {
            if (fm.horizontalAdvance(line) <= width) continue;
            line = fm.elidedText(line, Qt::ElideRight, width);
            out.elided = true;
        }
    }
    out.height = std::ceil(fm.lineSpacing() * out.lines.size());
    return out;
}

void vtDrawLaidText(QPainter& p, const QRectF& box, const VtLaidText& laid, const QFont& font, Qt::Alignment h) {
    p.setFont(font);
    const double lineH = QFontMetricsF(font).lineSpacing();
    double y = box.top();
    if (!(h & Qt::AlignHorizontal_Mask)) h = Qt::AlignLeft;
    for (const QString& line : laid.lines) {
        p.drawText(QRectF(box.left(), y, box.width(), lineH),
                   static_cast<int>((h & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter) | Qt::TextSingleLine, line);
        y += lineH;
    }
}

VtTextBlock::VtTextBlock(QString text, VtTextStyle style, int maxLines, bool wrap)
    : text_(std::move(text)), style_(style), maxLines_(maxLines), wrap_(wrap) {}

const QFont& VtTextBlock::font() const {
    const double scale = vtTextScale();
    if (scale != scale_) {
        scale_ = scale;
        font_ = style_.font(scale);
        width_ = -1;
        natural_ = -1;
    }
    return font_;
}

double VtTextBlock::naturalWidth() const {
    const QFont& f = font();
    if (natural_ < 0) {
        const QFontMetricsF fm(f);
        double w = 0;
        for (const QString& line : text_.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
        natural_ = std::ceil(w) + 1;
    }
    return natural_;
}

const VtLaidText& VtTextBlock::laid(double width) const {
    const QFont& f = font();
    if (width_ != width) {
        width_ = width;
        // A single line that fits needs no layout.
        if (!text_.contains(QLatin1Char('\n')) && naturalWidth() - 1 <= width) {
            laid_ = VtLaidText{{text_}, std::ceil(QFontMetricsF(f).lineSpacing()), false};
        } else {
            laid_ = vtLayText(text_, f, width, wrap_, maxLines_);
        }
    }
    return laid_;
}

double VtTextBlock::height(double width) const { return text_.isEmpty() ? 0 : laid(width).height; }

void VtTextBlock::paint(QPainter& p, const QPointF& topLeft, double width, const VtPalette& palette,
                        Qt::Alignment h) const {
    if (text_.isEmpty()) return;
    const VtLaidText& l = laid(width);
    p.setPen(style_.resolve(palette));
    vtDrawLaidText(p, QRectF(topLeft, QSizeF(width, l.height)), l, font_, h);
}

bool VtText::isElided(int width) const { return layoutText(width).elided; }

QSize VtText::sizeHint() const {
    const QFont f = keptFont();
    if (kept_.hint) return *kept_.hint;
    const QFontMetricsF fm(f);
    double w = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    int lines = static_cast<int>(text_.count(QLatin1Char('\n'))) + 1;
    if (maxLines_ > 0) lines = std::min(lines, maxLines_);
    kept_.hint = QSize(static_cast<int>(std::ceil(w)) + 1, static_cast<int>(std::ceil(fm.lineSpacing() * lines)));
    return *kept_.hint;
}

QSize VtText::minimumSizeHint() const {
    const QFontMetricsF fm(currentFont());
    if (!wrap_) return QSize(0, static_cast<int>(std::ceil(fm.lineSpacing())));
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("一一")))),
                 static_cast<int>(std::ceil(fm.lineSpacing())));
}

QString vtPlainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

int VtText::heightForWidth(int width) const { return static_cast<int>(layoutText(width).height); }

void VtText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = currentFont();
    p.setPen(style_.resolve(vtPalette(this)));
    const Laid laid = layoutText(width());
    double y = 0;
    if (align_ & Qt::AlignVCenter) y = (height() - laid.height) / 2;
    else if (align_ & Qt::AlignBottom) y = height() - laid.height;
    vtDrawLaidText(p, QRectF(0, y, width(), laid.height), laid, f, align_ & Qt::AlignHorizontal_Mask);
}

}  // namespace vt
