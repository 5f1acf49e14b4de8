#pragma once
// Children side by side, wrapping onto the next line when the width runs out.

#include <QLayout>

#include <vector>

namespace vt {

class VtFlowLayout : public QLayout {
public:
    VtFlowLayout(QWidget* parent, int hGap, int vGap);
    ~VtFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;
    std::vector<QLayoutItem*> items_;
    int hGap_;
    int vGap_;
};

}  // namespace vt
