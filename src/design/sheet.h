#pragma once
// Sheets: a centred dialog on wide windows, a bottom sheet on narrow ones, and the
// sheet frame with its scrolled body and footer.

#include "design/modal.h"

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace vt {

class VtScrollFade;

// The window is at least 600 wide.
bool vtSheetIsWide(const QWidget* context);

class VtSheet : public QWidget {
    Q_OBJECT
public:
    VtSheet(QWidget* body, QWidget* footer = nullptr, double heightFactor = 0.86,
            std::optional<double> maxWidth = std::nullopt, QMargins padding = QMargins(24, 24, 24, 24),
            QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    QWidget* footer() const { return footer_; }
    QScrollArea* scrollArea() const { return scroll_; }
    VtScrollFade* fade() const { return fade_; }
    // Widest the framed box may be: maxWidth, else 960 on a wide window and 560 on a narrow one.
    double boxMaxWidth() const;
    // The framed box inside the 12 px margin.
    QRect boxRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();
    int footerHeight(int boxWidth) const;
    double maxBoxHeight() const;

    QWidget* body_;
    QWidget* footer_;
    QWidget* footerBox_ = nullptr;
    QWidget* bodyBox_;
    QScrollArea* scroll_;
    VtScrollFade* fade_;
    double heightFactor_;
    std::optional<double> maxWidth_;
    QMargins padding_;
};

// Holds a sheet's content; on this desktop platform it never traps focus itself.
class VtSheetFocusGuard : public QWidget {
    Q_OBJECT
public:
    explicit VtSheetFocusGuard(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    QSize sizeHint() const override { return child_->sizeHint(); }
    bool hasHeightForWidth() const override { return child_->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return child_->heightForWidth(w); }

private:
    QWidget* child_;
};

// Opens the sheet `builder` makes: a dialog when the window is at least 600 wide,
// else a bottom sheet. Resolves with the value the sheet is closed with, or an
// invalid QVariant when it is dismissed.
QCoro::Task<QVariant> showVtSheet(QWidget* context, std::function<QWidget*()> builder);

// Opens the modal route and returns it without waiting (tests, callers that keep it).
VtModalRoute* openVtSheet(QWidget* context, QWidget* content);

// A dialog on the dialog surface (surface colour, 1 px border, small corners).
QCoro::Task<QVariant> showVtDialog(QWidget* context, QWidget* content, bool barrierDismissible = true);

}  // namespace vt
