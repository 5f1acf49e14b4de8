#pragma once
// Text in a design-system style that follows the theme and the text scale. Always
// plain text: server and user text is never read as markup.

#include "design/theme.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QTextLayout;

namespace vt {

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
    struct Laid {
        QStringList lines;
        double height = 0;
        bool elided = false;
    };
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
        std::vector<std::pair<double, Laid>> laid;  // by width, oldest first
        std::optional<QSize> hint;
        // The paragraphs shaped once: breaking them at another width reuses the glyphs.
        std::vector<std::shared_ptr<QTextLayout>> shaped;
        // Each paragraph's width on one line: at that width or more it needs no breaking.
        std::vector<double> natural;
    };
    mutable Kept kept_;

    QString text_;
    VtTextStyle style_;
    int maxLines_ = 0;
    bool wrap_ = true;
    bool scaleDown_ = false;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignTop;
};

}  // namespace vt
