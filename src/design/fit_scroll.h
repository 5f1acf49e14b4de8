#pragma once
// A scroll area as tall as its body needs: a dialog holds it to the window, and it
// scrolls beyond that.

#include <QScrollArea>

namespace vt {

class VtFitScroll final : public QScrollArea {
    Q_OBJECT
public:
    explicit VtFitScroll(QWidget* parent = nullptr);
    void setBody(QWidget* body);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // Measured as if the scroll bar took its room, so that showing it cannot make the body
    // taller than what was asked for.
    int heightForWidth(int w) const override;

protected:
    // A scroll area keeps its content's growth to itself; the dialog is told, so it grows
    // with the choices that add lines.
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace vt
