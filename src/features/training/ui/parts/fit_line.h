#pragma once
// One line of text in one or more styles, scaled down as a whole when it does not fit
// its width (and cut with an ellipsis only below the smallest scale).

#include "design/theme.h"

#include <QWidget>

#include <vector>

namespace vt {

struct FitRun {
    QString text;
    VtTextStyle style;
    bool operator==(const FitRun&) const = default;
};

class FitLine : public QWidget {
    Q_OBJECT
public:
    explicit FitLine(std::vector<FitRun> runs = {}, Qt::Alignment align = Qt::AlignLeft, QWidget* parent = nullptr);

    void setRuns(std::vector<FitRun> runs);
    void setText(const QString& text, const VtTextStyle& style);
    const std::vector<FitRun>& runs() const { return runs_; }
    // All runs one after the other.
    QString text() const;
    // The factor the text is drawn at in the current width (1: natural size).
    double shownScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr double kMinScale = 0.6;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    double naturalWidth() const;
    double lineHeight() const;

    std::vector<FitRun> runs_;
    Qt::Alignment align_;
};

}  // namespace vt
