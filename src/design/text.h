#pragma once
// Text in a design-system style that follows the theme and the text scale. Always
// plain text: server and user text is never read as markup.

#include "design/theme.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QTextLayout;

namespace vt {

// Lines of a text as VtText shows them: split at line breaks, wrapped at word boundaries
// (or anywhere) when `wrap`, at most `maxLines` (0: no limit) with an ellipsis.
struct VtLaidText {
    QStringList lines;
    double height = 0;
    bool elided = false;
};

// What one text keeps between layouts at different widths: its paragraphs shaped once,
// and their widths on one line (at that width or more a paragraph needs no breaking).
class VtTextShaping {
public:
    // For this text and font; anything kept for another is dropped.
    void use(const QString& text, const QFont& font);
    double naturalWidth(int paragraph) const { return natural_[static_cast<std::size_t>(paragraph)]; }
    QTextLayout& shaped(int paragraph);

private:
    QString text_;
    QFont font_;
    QStringList paragraphs_;
    std::vector<double> natural_;
    std::vector<std::shared_ptr<QTextLayout>> shaped_;
};

// `lineHeight`: the height of one line; 0 or less: the font's own line spacing.
// `shaping`: kept by the caller across calls for the same text, or none.
VtLaidText vtLayText(const QString& text, const QFont& font, double width, bool wrap, int maxLines,
                     double lineHeight = 0, VtTextShaping* shaping = nullptr);
// Draws laid lines down from the top of `box`, each aligned in its width by `h`.
void vtDrawLaidText(QPainter& p, const QRectF& box, const VtLaidText& laid, const QFont& font, Qt::Alignment h,
                    double lineHeight = 0);

// A text that its owner paints (no widget of its own), laid out like VtText, in the
// current text scale; the last layout is kept while the width and font stay.
class VtTextBlock {
public:
    VtTextBlock() = default;
    VtTextBlock(QString text, VtTextStyle style, int maxLines = 0, bool wrap = true);

    const QString& text() const { return text_; }
    const VtTextStyle& style() const { return style_; }
    bool isEmpty() const { return text_.isEmpty(); }
    // The width of the text on one line.
    double naturalWidth() const;
    double height(double width) const;
    void paint(QPainter& p, const QPointF& topLeft, double width, const VtPalette& palette,
               Qt::Alignment h = Qt::AlignLeft) const;

private:
    const VtLaidText& laid(double width) const;
    QString text_;
    VtTextStyle style_;
    int maxLines_ = 0;
    bool wrap_ = true;
    // The font of the current text scale; what was kept for another font is dropped.
    const QFont& font() const;

    mutable QFont font_;
    mutable double scale_ = -1;
    mutable double width_ = -1;
    mutable VtLaidText laid_;
    mutable double natural_ = -1;
};

class VtText : public QWidget {
    Q_OBJECT
public:
    explicit VtText(QString text = {}, VtTextStyle style = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    const VtTextStyle& textStyle() const { return style_; }
    void setTextStyle(const VtTextStyle& style);
    // 0: as many lines as the text needs; otherwise the last line ends in an ellipsis.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    void setWordWrap(bool wrap);
    // On one line (no wrapping): a text wider than the view is drawn smaller to fit
    // instead of being cut.
    void setScaleDown(bool scaleDown);
    void setAlignment(Qt::Alignment a);
    // The text is cut to the lines that are drawn (as far as the layout goes).
    bool isElided(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    using Laid = VtLaidText;
    Laid layoutText(double width) const;
    QFont currentFont() const;
    double lineHeight(const QFont& f) const;
    void restyle();
    void forgetLayout() const;
    // The current font; what was kept for another font is dropped.
    QFont keptFont() const;

    // The last layout and size hint, kept while the text, its settings and the font stay:
    // a layout pass asks for them again and again.
    struct Kept {
        QFont font;
        // A layout pass asks at a few widths in turn (hints, the space given, with and
        // without a scroll bar): the last few layouts are kept, oldest first.
        std::vector<std::pair<double, Laid>> laid;
        std::optional<QSize> hint;
        VtTextShaping shaping;
    };
    mutable Kept kept_;

    QString text_;
    VtTextStyle style_;
    int maxLines_ = 0;
    bool wrap_ = true;
    bool scaleDown_ = false;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignTop;
};

// A tooltip that shows `text` as it is: markup in server or user text stays literal.
QString vtPlainToolTip(const QString& text);

}  // namespace vt
