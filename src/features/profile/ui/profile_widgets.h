#pragma once
// Small building blocks the profile views share: texts, columns and rows, link buttons
// and raised tiles.

#include "design/button.h"
#include "design/text.h"

#include <QBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

namespace vt {

VtText* profileText(const QString& text, VtTextStyle style, const QString& key = {}, QWidget* parent = nullptr);
// 12 px with tabular figures, in the role given (muted by default).
VtTextStyle profileCaption(VtColor role = VtColor::textMuted);

// A plain widget holding a box layout with no margins.
QWidget* profileColumn(int spacing = 0);
QWidget* profileRow(int spacing = 0);
QBoxLayout* profileBox(QWidget* w);

// A text link in the accent colour (12 px, semi-bold) in a tap area with rounded
// corners; `padding` is inside the tap area.
class ProfileLink : public VtButton {
    Q_OBJECT
public:
    ProfileLink(const QString& text, QMarginsF padding, double radius, std::function<void()> onTap, QWidget* parent = nullptr);

private:
    std::function<void()> onTap_;
};

// A left-aligned text button without inner spacing, at least 48 px wide and, on narrow
// windows, 44 px tall.
class ProfileTextToggle : public VtButton {
    Q_OBJECT
public:
    explicit ProfileTextToggle(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// A full-width tap area around a row of its own (a fold header): at least 44 px tall,
// with the press and hover overlay in rounded corners.
class ProfileTapArea : public VtStatefulButton {
    Q_OBJECT
public:
    explicit ProfileTapArea(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

// A tile in the raised surface colour with medium corners and 12 px inside.
QWidget* profileRaisedTile(QWidget* content, int padding = 12);

}  // namespace vt
