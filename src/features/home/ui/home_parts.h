#pragma once
// What the home page's cards share: the card frame, texts and headings, and the test
// of whether a holder holds loaded data.

#include "design/theme.h"
#include "state/async.h"

#include <QString>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace vt {

class LobbyCard;
class VtText;

// The data of an async value while it is loaded data (not failed), else null.
template <class T>
const T* loadedData(const state::Async<T>& a) {
    return a.value && !a.error ? &*a.value : nullptr;
}

// The home card frame: surface, a 1 px border and the palette's corners, 16 px inside.
LobbyCard* homeCard(const QString& key, QWidget* parent = nullptr);

VtText* homeText(const QString& text, const VtTextStyle& style, QWidget* parent, const QString& key = {}, int maxLines = 0);
// The theme's medium title, announced as a heading.
VtText* homeHeading(const QString& text, QWidget* parent);

QVBoxLayout* homeColumn(QWidget* host, int spacing = 0);
QHBoxLayout* homeRow(int spacing = 0);
// A widget that holds `child` with the given margins.
QWidget* homeInset(QWidget* child, int left, int top, int right, int bottom);

// Pushes a location onto the router of `from`'s window, or goes to it.
void homePush(const QWidget* from, const QString& location);
void homeGo(const QWidget* from, const QString& location);

// A text button on the home page (tertiary style, tap target on narrow windows).
class VtButton;
VtButton* homeTextButton(const QString& label, const QString& key, QWidget* parent);
// A text button's row, the button at its start.
QWidget* homeLeading(QWidget* child, QWidget* parent = nullptr);

}  // namespace vt

class QVariantAnimation;

namespace vt {

// A rounded track with an accent fill at a share of its width; it can grow to a new
// share over 600 ms (ease-out cubic), or jump there while motion is off.
class HomeTrack : public QWidget {
    Q_OBJECT
public:
    explicit HomeTrack(int height, QWidget* parent = nullptr);
    void setValue(double fraction, bool animate = false);
    double value() const { return target_; }
    double shown() const { return shown_; }
    QSize sizeHint() const override { return QSize(120, height_); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int height_;
    double target_ = 0;
    double shown_ = 0;
    QVariantAnimation* anim_ = nullptr;
};

}  // namespace vt
