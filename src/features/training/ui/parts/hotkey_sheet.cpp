/*
 * Lists the hotkeys in a two-column grid inside a scroll area and shows it in a dialog with one
 * button. The rows come from vtHotkeys(), so the list follows that table. The coroutine suspends
 * until the dialog closes and returns nothing, so a caller cannot tell how it was closed.
 */
#include "features/training/ui/parts/hotkey_sheet.h"

#include "design/button.h"
#include "design/sheet.h"
#include "design/text.h"
#include "design/dialog_frame.h"
#include "features/training/ui/training_hotkeys.h"

#include <QGridLayout>
#include <QScrollArea>

namespace vt {

namespace {

QWidget* hotkeyRows() {
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(6);  // 3 above and 3 below each row
    // The fixed label width makes the descriptions line up and follows the text scale: at 1.25 it
    // is 120.
    const int labelW = static_cast<int>(96 * vtTextScale());
    int r = 0;
    for (const VtHotkeyInfo& k : vtHotkeys()) {
        auto* label = new VtText(k.label, VtTextStyle(12, 700, VtColor::accent), rows);
        label->setWordWrap(false);
        label->setFixedWidth(labelW);
        grid->addWidget(label, r, 0);
        grid->addWidget(new VtText(k.description, VtTextStyle(12), rows), r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("hotkey-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the width of the viewport, so descriptions wrap instead of running out
    // sideways, where there is no scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which turns the background fill on.
    rows->setAutoFillBackground(false);
    // A short list is shown whole, while a longer one asks for 360 and scrolls: rows of 200 give
    // 200, rows of 500 give 360.
    scroll->setMinimumHeight(std::min(rows->sizeHint().height(), 360));
    return scroll;
}

}  // namespace

QCoro::Task<> showHotkeySheet(QWidget* context) {
    auto* ok = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
    ok->setObjectName(QStringLiteral("hotkey-sheet-ok"));
    auto* frame = new DialogFrame(QStringLiteral("快捷键"), hotkeyRows(), {ok}, 360);
    frame->setObjectName(QStringLiteral("hotkey-sheet"));
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    co_await showVtDialog(context, frame);
}

}  // namespace vt
