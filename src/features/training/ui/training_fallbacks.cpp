/*
 * Builds three centred placeholder pages, for loading, for a missing game and for an error, from
 * two shared helpers. Each constructor opens a column with a stretch, adds its content and closes
 * with a second stretch. The pages keep no state of their own: the button handlers own the
 * callbacks, and showing a different message or action takes a new page.
 */
#include "features/training/ui/training_fallbacks.h"

#include "design/async_view.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/styles.h"
#include "design/text.h"

#include <QVBoxLayout>

namespace vt {

namespace {

// Adds only the upper stretch. The caller must add an equal one after its last widget, or the
// content sinks to the bottom.
QVBoxLayout* centredColumn(QWidget* w) {
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(0);
    col->addStretch(1);
    return col;
}

VtText* centredText(const QString& s, VtTextStyle style, QWidget* parent, int maxLines = 0) {
    auto* t = new VtText(s, style, parent);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Zero means that no line limit is set.
    if (maxLines) t->setMaxLines(maxLines);
    // The cap keeps lines readable on wide windows, where the text would otherwise spread across
    // the page.
    t->setMaximumWidth(420);
    return t;
}

}  // namespace

TrainingLoadingView::TrainingLoadingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("training-loading"));
    auto* col = centredColumn(this);
    col->addWidget(new VtSpinner(20, this), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    col->addWidget(centredText(QStringLiteral("正在从 16 年历史里抽一段行情…"), VtTextStyle(14, 400, VtColor::textMuted), this),
                   0, Qt::AlignHCenter);
    col->addStretch(1);
}

TrainingNotFoundView::TrainingNotFoundView(std::function<void()> onNewGame, std::function<void()> onHome,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("session-not-found"));
    auto* col = centredColumn(this);
    col->addWidget(new VtIcon(icons::searchOff, 32, VtColor::textSubtle, this), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto* title = centredText(QStringLiteral("这一局找不到了"), VtTextStyle(15), this);
    title->setObjectName(QStringLiteral("session-not-found-title"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(6);
    col->addWidget(centredText(QStringLiteral("它可能已经被删掉，或者链接里的编号不对。"),
                               VtTextStyle(14, 400, VtColor::textMuted), this, 2),
                   0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto* buttons = new QWidget(this);
    auto* flow = new VtFlowLayout(buttons, 12, 8);
    auto* start = new VtButton(QStringLiteral("开新的一局"), VtButtonKind::filled, buttons);
    start->setObjectName(QStringLiteral("session-not-found-new"));
    start->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    auto* home = new VtButton(QStringLiteral("回首页"), VtButtonKind::outlined, buttons);
    home->setObjectName(QStringLiteral("session-not-found-home"));
    home->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
    flow->addWidget(start);
    flow->addWidget(home);
    // Both callbacks are required, since calling an empty std::function throws. They are moved
    // into the handlers, so the parameters must not be used after this.
    QObject::connect(start, &QAbstractButton::clicked, this, [f = std::move(onNewGame)] { f(); });
    QObject::connect(home, &QAbstractButton::clicked, this, [f = std::move(onHome)] { f(); });
    // The width is fixed once both buttons are in the flow, so that the hint includes them and the
    // group can be centred as a unit.
    buttons->setFixedWidth(buttons->sizeHint().width());
    col->addWidget(buttons, 0, Qt::AlignHCenter);
    col->addStretch(1);
    vtFocusMainAction(this, [start] { return start; });
}

// needsLogin is read once and selects the icon, the label and the action together, so the three
// cannot disagree. The error text is shown as given, in at most four lines.
TrainingErrorView::TrainingErrorView(const QString& error, bool needsLogin, std::function<void()> onRetry,
                                     std::function<void()> onLogin, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("training-error"));
    auto* col = centredColumn(this);
    col->addWidget(new VtIcon(needsLogin ? icons::lock : icons::cloudOff, 32, VtColor::textSubtle, this), 0,
                   Qt::AlignHCenter);
    col->addSpacing(12);
    auto* text = centredText(error, VtTextStyle(15), this, 4);
    text->setObjectName(QStringLiteral("training-error-text"));
    col->addWidget(text, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    auto* button = new VtButton(needsLogin ? QStringLiteral("去登录") : QStringLiteral("重试"), VtButtonKind::filled, this);
    button->setObjectName(QStringLiteral("training-error-action"));
    button->setStyleFn([](const QWidget* c) { return vtTonalButton(c); });
    // Unlike on the not-found page, either callback may be empty; the click then does nothing.
    // With needsLogin set, retry is not called even when there is no login callback.
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [needsLogin, retry = std::move(onRetry), login = std::move(onLogin)] {
                         if (needsLogin) {
                             if (login) login();
                         } else if (retry) {
                             retry();
                         }
                     });
    col->addWidget(button, 0, Qt::AlignHCenter);
    col->addStretch(1);
    vtFocusMainAction(this, [button] { return button; });
}

}  // namespace vt
