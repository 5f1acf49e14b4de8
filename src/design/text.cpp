/*
 * Lays out and draws text, for a widget and for a lighter block that its owner paints. Both rely
 * on vtLayText(), which splits paragraphs, breaks lines and shortens them, and on
 * vtDrawLaidText(), which draws the result at a fixed line step. VtText keeps layouts for several
 * widths and drops them whenever its text, font or wrapping changes, while VtTextBlock keeps the
 * one for its last width. Colour is no part of a layout and is resolved at paint time.
 */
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
        // The text is only painted, so without this a screen reader would not get it as the
        // widget's name.
        if (t == QAccessible::Name) return static_cast<VtText*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* textAccessibleFactory(const QString& cls, QObject* o) {
    // Compared with the meta-object's class name, so renaming the class or its namespace means
    // changing this string too. Null leaves other classes to other factories.
    if (cls == QLatin1String("vt::VtText") && o && o->isWidgetType())
        return new VtTextAccessible(static_cast<QWidget*>(o));
    return nullptr;
}

}  // namespace

VtText::VtText(QString text, VtTextStyle style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(style) {
    // A function-local static installs the factory once, with the first VtText, however many
    // follow.
    static const bool registered = (QAccessible::installFactory(textAccessibleFactory), true);
    Q_UNUSED(registered);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth(), and wrapped text would get
    // the height of its unwrapped hint.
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
    // 0 means no limit, and negative counts become 0.
    maxLines_ = std::max(0, lines);
    forgetLayout();
    updateGeometry();
    update();
}

void VtText::setWordWrap(bool wrap) {
    wrap_ = wrap;
    forgetLayout();
    QSizePolicy sp = sizePolicy();
    // The height of unwrapped text does not depend on its width, so layouts need not ask for it.
    sp.setHeightForWidth(wrap);
    setSizePolicy(sp);
    updateGeometry();
    update();
}

void VtText::setScaleDown(bool scaleDown) {
    scaleDown_ = scaleDown;
    // The kept layouts depend on this flag, but the size hints do not, so no updateGeometry() is
    // needed.
    forgetLayout();
    update();
}

void VtText::setAlignment(Qt::Alignment a) {
    // Alignment is applied while drawing, so the kept layouts stay valid.
    align_ = a;
    update();
}

QFont VtText::currentFont() const { return style_.font(vtTextScale(this)); }

double VtText::lineHeight(const QFont& f) const { return style_.lineHeight(f, vtTextScale(this)); }

void VtText::forgetLayout() const { kept_ = Kept{}; }

// The text scale can change the font without any setter being called. Comparing fonts here catches
// that, so code that reads kept_ has to call this first. The new font is stored after
// forgetLayout(), which would otherwise wipe it.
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
    // Parent layouts may try several widths before painting; a repeated width is answered from
    // here, provided it is exactly equal.
    for (const auto& [w, laid] : kept_.laid)
        if (w == width) return laid;
    // One line drawn smaller when it does not fit is never cut.
    const int maxLines = maxLines_;
    // Text to be scaled down is laid out at width 0, which turns off shortening to the width;
    // paintEvent() shrinks it instead.
    Laid out = vtLayText(text_, f, scaleDown_ && !wrap_ ? 0 : width, wrap_, maxLines, lineHeight(f), &kept_.shaping);
    // Four widths are kept, and the one stored first makes way, even if it was used lately.
    if (kept_.laid.size() >= 4) kept_.laid.erase(kept_.laid.begin());
    kept_.laid.emplace_back(width, out);
    return out;
}

void VtTextShaping::use(const QString& text, const QFont& font) {
    // split() returns at least one part even for an empty string, so an empty natural_ means that
    // nothing has been measured yet.
    if (text == text_ && font == font_ && !natural_.empty()) return;
    text_ = text;
    font_ = font;
    paragraphs_ = text.split(QLatin1Char('\n'));
    natural_.clear();
    shaped_.clear();
    const QFontMetricsF fm(font);
    for (const QString& para : paragraphs_) natural_.push_back(fm.horizontalAdvance(para));
}

QTextLayout& VtTextShaping::shaped(int paragraph) {
    // Built on the first paragraph that has to wrap, for all paragraphs at once; later widths
    // reuse the same objects. use() has to run before, as it fills paragraphs_ and drops old
    // layouts.
    if (shaped_.empty()) {
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QString& para : paragraphs_) {
            auto tl = std::make_shared<QTextLayout>(para, font_);
            tl->setTextOption(opt);
            shaped_.push_back(std::move(tl));
        }
    }
    return *shaped_[static_cast<std::size_t>(paragraph)];
}

// A `width` of 0 or less neither breaks nor shortens to fit, `maxLines` 0 sets no limit, and a
// null `shaping` makes each wrapped paragraph build its own layout.
VtLaidText vtLayText(const QString& text, const QFont& f, double width, bool wrap, int maxLines, double lineHeight,
                     VtTextShaping* shaping) {
    VtLaidText out;
    const QFontMetricsF fm(f);
    // Each drawn line with the text that starts there (to the end), for the ellipsis.
    QStringList rest;
    const bool ellipsis = maxLines > 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    if (shaping) shaping->use(text, f);
    for (int pi = 0; pi < paragraphs.size(); ++pi) {
        const QString& para = paragraphs[pi];
        // For the paragraphs "a b" and "c", tail(2) in the first gives "b c": following paragraphs
        // are joined with spaces so that a shortened last line can run on into them.
        auto tail = [&](int from) {
            if (!ellipsis) return QString();
            const QString after = QStringList(paragraphs.mid(pi + 1)).join(QLatin1Char(' '));
            return after.isEmpty() ? para.mid(from) : para.mid(from) + QLatin1Char(' ') + after;
        };
        // Widths at which a paragraph fits on one line need no breaking (and no shaping).
        if (!wrap || width <= 0 || (shaping && shaping->naturalWidth(pi) <= width)) {
            out.lines << para;
            // Every line added to out.lines adds one entry to `rest`, because the shortening below
            // uses the same index for both.
            rest << tail(0);
            continue;
        }
        QTextLayout own;
        QTextLayout* layout = &own;
        if (shaping) {
            layout = &shaping->shaped(pi);
        } else {
            own.setText(para);
            own.setFont(f);
            QTextOption opt;
            opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            own.setTextOption(opt);
        }
        QTextLayout& tl = *layout;
        tl.beginLayout();
        bool any = false;
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            // The line's text length is only known once its width is set, so this has to come
            // before the reads below.
            line.setLineWidth(width);
            out.lines << para.mid(line.textStart(), line.textLength());
            rest << tail(line.textStart());
            any = true;
        }
        tl.endLayout();
        // A paragraph that yields no line still takes up one, so blank lines keep their height.
        if (!any) {
            out.lines << QString();
            rest << tail(0);
        }
    }
    if (maxLines > 0 && out.lines.size() > maxLines) {
        out.lines = out.lines.mid(0, maxLines);
        const int last = maxLines - 1;
        // Built from all the remaining text, not just this line's words, so the line is filled up
        // to the width. The added ellipsis marks the cut even where the remainder would have
        // fitted.
        out.lines[last] = fm.elidedText(rest[last].trimmed() + QStringLiteral("…"), Qt::ElideRight,
                                        width > 0 ? width : fm.horizontalAdvance(rest[last]));
        out.elided = true;
    }
    // Unwrapped lines are shortened one by one, so a long paragraph does not affect its
    // neighbours.
    if (!wrap && width > 0) {
        for (QString& line : out.lines) {
            if (fm.horizontalAdvance(line) <= width) continue;
            line = fm.elidedText(line, Qt::ElideRight, width);
            out.elided = true;
        }
    }
    // Rounded up once for the whole text, not per line: three lines of 18.4 give 55.2, so 56.
    out.height = std::ceil((lineHeight > 0 ? lineHeight : fm.lineSpacing()) * out.lines.size());
    return out;
}

void vtDrawLaidText(QPainter& p, const QRectF& box, const VtLaidText& laid, const QFont& font, Qt::Alignment h,
                    double lineHeight) {
    p.setFont(font);
    const double lineH = lineHeight > 0 ? lineHeight : QFontMetricsF(font).lineSpacing();
    double y = box.top();
    // A value holding only vertical flags, or none, draws from the left.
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
        // A new scale makes both the layout and the natural width stale; -1 marks them as not
        // computed, since real widths are not negative.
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
        // The extra pixel is slack against rounding: text 99.3 wide reports 101, and laid() takes
        // it off again and accepts 100 or more as fitting.
        natural_ = std::ceil(w) + 1;
    }
    return natural_;
}

const VtLaidText& VtTextBlock::laid(double width) const {
    const QFont& f = font();
    // One width is kept, so the returned reference shows other content after a call with a
    // different width.
    if (width_ != width) {
        width_ = width;
        // A single line that fits needs no layout.
        const double lineH = style_.lineHeight(f, scale_);
        if (!text_.contains(QLatin1Char('\n')) && naturalWidth() - 1 <= width) {
            laid_ = VtLaidText{{text_}, std::ceil(lineH), false};
        } else {
            laid_ = vtLayText(text_, f, width, wrap_, maxLines_, lineH);
        }
    }
    return laid_;
}

// Empty text takes no height here, while vtLayText() would count one line; paint() skips it as
// well.
double VtTextBlock::height(double width) const { return text_.isEmpty() ? 0 : laid(width).height; }

void VtTextBlock::paint(QPainter& p, const QPointF& topLeft, double width, const VtPalette& palette,
                        Qt::Alignment h) const {
    if (text_.isEmpty()) return;
    const VtLaidText& l = laid(width);
    p.setPen(style_.resolve(palette));
    // font_ and scale_ can be read directly because laid() has just refreshed them through font().
    vtDrawLaidText(p, QRectF(topLeft, QSizeF(width, l.height)), l, font_, h, style_.lineHeight(font_, scale_));
}

bool VtText::isElided(int width) const { return layoutText(width).elided; }

QSize VtText::sizeHint() const {
    // Has to come before the check of the kept hint, as it drops a hint made for another font.
    const QFont f = keptFont();
    if (kept_.hint) return *kept_.hint;
    const QFontMetricsF fm(f);
    double w = 0;
    for (const QString& line : text_.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    int lines = static_cast<int>(text_.count(QLatin1Char('\n'))) + 1;
    // Explicit line breaks are counted, not wrapped lines: three paragraphs with a limit of 2 and
    // a line height of 20 ask for 40.
    if (maxLines_ > 0) lines = std::min(lines, maxLines_);
    kept_.hint = QSize(static_cast<int>(std::ceil(w)) + 1, static_cast<int>(std::ceil(lineHeight(f) * lines)));
    return *kept_.hint;
}

QSize VtText::minimumSizeHint() const {
    const QFont f = currentFont();
    const QFontMetricsF fm(f);
    const int lineH = static_cast<int>(std::ceil(lineHeight(f)));
    // Unwrapped text may shrink to nothing, as it is shortened or scaled; wrapped text keeps room
    // for two full-width characters.
    if (!wrap_) return QSize(0, lineH);
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(QStringLiteral("一一")))), lineH);
}

QString vtPlainToolTip(const QString& text) {
    if (text.isEmpty()) return {};
    // Escapes markup, so that text with angle brackets shows as typed. Empty text returns earlier,
    // as Qt shows no tooltip for an empty string.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

int VtText::heightForWidth(int width) const { return static_cast<int>(layoutText(width).height); }

void VtText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = currentFont();
    p.setPen(style_.resolve(vtPalette(this)));
    // The same kept layout that heightForWidth() measured, so the lines painted match the height
    // that was reported.
    const Laid laid = layoutText(width());
    double y = 0;
    if (align_ & Qt::AlignVCenter) y = (height() - laid.height) / 2;
    else if (align_ & Qt::AlignBottom) y = height() - laid.height;
    double boxW = width();
    if (scaleDown_ && !wrap_) {
        // Shrunk about the line's start so every glyph stays inside the view.
        const QFontMetricsF fm(f);
        double widest = 0;
        for (const QString& line : laid.lines) widest = std::max(widest, fm.horizontalAdvance(line));
        if (widest > width() && widest > 0) {
            // The widest line sets one factor for all lines: 200 px of text in a 100 px widget
            // gives 0.5.
            const double k = width() / widest;
            const Qt::Alignment h = align_ & Qt::AlignHorizontal_Mask;
            const double x = h & Qt::AlignRight ? width() * (1 - k) : h & Qt::AlignHCenter ? width() * (1 - k) / 2 : 0;
            p.translate(x, y + laid.height * (1 - k) / 2);
            p.scale(k, k);
            y = 0;
            boxW = widest;
        }
    }
    vtDrawLaidText(p, QRectF(0, y, boxW, laid.height), laid, f, align_ & Qt::AlignHorizontal_Mask, lineHeight(f));
}

}  // namespace vt
