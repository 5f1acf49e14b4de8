#pragma once
// A command or other code shown for copying: selectable monospace plain text in a
// raised box with a border. Long words break anywhere, so an address never holds the
// box wider than its place.

#include "design/theme.h"

#include <QWidget>

class QTextEdit;

namespace vt {

class VtCodeBox : public QWidget {
public:
    // `style` sets size and colour; monospace families come before its own.
    explicit VtCodeBox(const QString& code, VtTextStyle style, QWidget* parent = nullptr);

    QString code() const;
    QTextEdit* textView() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void restyle();
    QTextEdit* text_;
    VtTextStyle style_;
};

}  // namespace vt
