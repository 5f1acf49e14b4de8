#pragma once
// Text in a design-system style that follows the theme and the text scale. Always
// plain text: server and user text is never read as markup.

#include "design/theme.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace vt {

// Lines of a text as VtText shows them: split at line breaks, wrapped at word boundaries
// (or anywhere) when `wrap`, at most `maxLines` (0: no limit) with an ellipsis.
struct VtLaidText {
    QStringList lines;
    double height = 0;
    bool elided = false;
};
VtLaidText vtLayText(const QString& text, const QFont& font, double width, bool wrap, int maxLines);
// Draws laid lines down from the top of `box`, each aligned in its width by `h`.
void vtDrawLaidText(QPainter& p, const QRectF& box, const VtLaidText& laid, const QFont& font, Qt::Alignment h);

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
    void restyle();
    void forgetLayout() const;
    // The current font; what was kept for another font is dropped.
    QFont keptFont() const;

    // The last layout and size hint, kept while the text, its settings and the font stay:
    // a layout pass asks for them again and again.
    struct Kept {
        QFont font;
        double width = -1;
        std::optional<Laid> laid;
        std::optional<QSize> hint;
    };
    mutable Kept kept_;

    QString text_;
    VtTextStyle style_;
    int maxLines_ = 0;
    bool wrap_ = true;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignTop;
};

// A tooltip that shows `text` as it is: markup in server or user text stays literal.
QString vtPlainToolTip(const QString& text);

}  // namespace vt
