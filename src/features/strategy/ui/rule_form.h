#pragma once
// The blocks rule forms are built from (the strategy editor and the back-test form): a
// section heading, an option grid and card, pickers of mode, direction and pattern, a
// percent row, a first-year row and the hold slider. None keeps a choice of its own:
// each shows what it is handed and reports a tap through its callback.

#include "design/button.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_mode.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QSlider;

namespace vt {

class VtText;

// A titled card around a column of sections; 16 px inside in a window 600 px wide or more, else 8.
class SpecFormCard : public QWidget {
    Q_OBJECT
public:
    SpecFormCard(const QString& title, QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void fitPadding();
};

class SpecSection : public QWidget {
    Q_OBJECT
public:
    explicit SpecSection(const QString& title, QWidget* parent = nullptr);
};

// Equal columns of at least 220 px, 8 px apart; nothing for no cards.
class SpecOptionGrid : public QWidget {
    Q_OBJECT
public:
    explicit SpecOptionGrid(const std::vector<QWidget*>& cards, QWidget* parent = nullptr);
};

struct SpecOptionCardArgs {
    bool selected = false;
    QString title;
    std::optional<QString> tag;
    std::optional<QString> note;    // coloured by tone
    std::optional<QString> detail;
    int tone = 0;                   // +1 rise, -1 fall, 0 muted
    QString description;
    std::function<void()> onTap;
    QString key;                    // object name; none when empty
};

class SpecOptionCard : public VtStatefulButton {
    Q_OBJECT
public:
    explicit SpecOptionCard(SpecOptionCardArgs args, QWidget* parent = nullptr);
    bool selected() const { return selected_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool selected_;
};

class SpecModePicker : public QWidget {
    Q_OBJECT
public:
    SpecModePicker(const std::vector<TrainMode>& modes, const std::optional<QString>& selected,
                   std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
};

class SpecDirectionPicker : public QWidget {
    Q_OBJECT
public:
    SpecDirectionPicker(const QString& direction, std::function<void(const QString&)> onChanged,
                        QWidget* parent = nullptr);
};

class SpecPatternPicker : public QWidget {
    Q_OBJECT
public:
    // onPick gets none for the "no pattern" card (shown only with allowNone).
    SpecPatternPicker(const QString& keyPrefix, const std::vector<TrainPattern>& patterns,
                      const std::optional<QString>& selected, std::function<void(const std::optional<QString>&)> onPick,
                      bool allowNone, QWidget* parent = nullptr);
};

// A percent: empty, not a number, or 0 and below is none; any other number as typed.
std::optional<double> readSpecPct(const QString& text);
// The text a row starts with: whole numbers without decimals, others in shortest form.
QString specPctText(std::optional<double> value);

class SpecPctRow : public QWidget {
    Q_OBJECT
public:
    SpecPctRow(const QString& label, const QString& hint, std::function<void(std::optional<double>)> onChanged,
               std::optional<double> value, const QString& key = {}, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_;
};

class SpecYearsRow : public QWidget {
    Q_OBJECT
public:
    SpecYearsRow(std::optional<int> yearFrom, std::function<void(std::optional<int>)> onChanged,
                 QWidget* parent = nullptr);
};

// A slider of whole bars from 1 to 60. A hold outside that range keeps its value and its
// text; the slider sits at the nearest end until it is moved.
class SpecHoldRow : public QWidget {
    Q_OBJECT
public:
    SpecHoldRow(int hold, std::function<void(int)> onChanged, QWidget* parent = nullptr);
    QSlider* slider() const { return slider_; }

private:
    QSlider* slider_;
    VtText* value_;
};

}  // namespace vt
