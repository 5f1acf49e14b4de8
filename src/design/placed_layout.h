#pragma once
// A layout that places its items itself: it owns the list, and `place` both measures
// (apply false: the height the items need at that width) and lays them out.

#include <QLayout>

#include <vector>

namespace vt {

class VtPlacedLayout : public QLayout {
public:
    explicit VtPlacedLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~VtPlacedLayout() override {
        for (QLayoutItem* i : items_) delete i;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* i = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        return i;
    }
    int count() const override { return static_cast<int>(items_.size()); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override { return {0, 0}; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

protected:
    // The height used within `rect`; sets the items' geometry only when `apply`.
    virtual int place(const QRect& rect, bool apply) const = 0;
    const std::vector<QLayoutItem*>& items() const { return items_; }

private:
    // Private, so that a subclass cannot hide it behind a list of its own.
    std::vector<QLayoutItem*> items_;
};

}  // namespace vt
