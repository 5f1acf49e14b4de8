#pragma once
// The inside of a small dialog: a title, a body and a row of actions at the bottom right.

#include <QWidget>

#include <vector>

namespace vt {

class DialogFrame : public QWidget {
    Q_OBJECT
public:
    DialogFrame(const QString& title, QWidget* body, std::vector<QWidget*> actions, int maxWidth = 420,
                QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Closes the dialog `inside` sits in with `result`.
    static void close(QWidget* inside, const QVariant& result);

private:
    int maxWidth_;
};

}  // namespace vt
