#pragma once
// The community sheet: the WeChat and QQ groups with their QR codes, and the QQ group
// number to copy. What it shows comes from the server.

#include "features/community/model/app_community.h"
#include "state/state.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

namespace vt {

class VtAsyncView;

// The sheet's body (key "community-sheet").
class CommunityBody : public QWidget {
    Q_OBJECT
public:
    explicit CommunityBody(QWidget* parent = nullptr);
    ~CommunityBody() override;

    VtAsyncView* view() const { return view_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    VtAsyncView* view_;
    state::Watch watch_;
};

// The two group cards, the WeChat group first: side by side from 480 px, else stacked.
class CommunityCards : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySide = 480;
    static constexpr int kCardWidth = 232;

    explicit CommunityCards(const AppCommunity& community, QWidget* parent = nullptr);

    bool stacked() const { return width() < kSideBySide; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(w, false); }
    QSize sizeHint() const override { return QSize(2 * kCardWidth + 16, heightForWidth(2 * kCardWidth + 16)); }
    // The side-by-side height: a scroll area takes this as the least it must give.
    QSize minimumSizeHint() const override { return QSize(kCardWidth, heightForWidth(kSideBySide)); }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    bool event(QEvent* e) override;

private:
    int arrange(int w, bool place) const;
    QWidget* wechat_;
    QWidget* qq_;
};

// Opens the sheet (a dialog from 600 px, else a bottom sheet); ends when it is closed.
QCoro::Task<> showCommunitySheet(QWidget* context);

}  // namespace vt
