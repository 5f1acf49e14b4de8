/*
 * Shows the updater's current phase as a dialog and turns button clicks into calls on the updater.
 * The dialog keeps no phase of its own: each change the updater announces runs rebuild(), which
 * reads the status, makes a new frame with text and buttons for that phase, and swaps it for the
 * old one. Clicks therefore never alter the view directly; they act on the updater, and the view
 * follows once its status changes. The updater is shared, so it can outlive the dialog.
 */
#include "features/update/ui/desktop_update_dialog.h"

#include "core/format/number_text.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/progress_bar.h"
#include "design/sheet.h"
#include "design/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

VtButton* button(const QString& text, VtButtonKind kind, const char* key) {
    auto* b = new VtButton(text, kind);
    b->setObjectName(QString::fromLatin1(key));
    return b;
}

}  // namespace

// The divisor is 1024 × 1024: 1,572,864 bytes give "1.5".
QString megabytesText(qint64 bytes) { return fmt::fixed(static_cast<double>(bytes) / 1024.0 / 1024.0, 1); }

DesktopUpdateDialog::DesktopUpdateDialog(std::shared_ptr<DesktopUpdater> updater, QWidget* parent)
    : QWidget(parent), updater_(std::move(updater)) {
    setObjectName(QStringLiteral("desktop-update-dialog"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The callback captures a bare this, so the handle is a member and does not outlive the
    // dialog.
    listener_ = updater_->changes().listen([this] { rebuild(); });
    // The listener only hears of later changes, so the first frame has to be built here.
    rebuild();
}

DesktopUpdateDialog::~DesktopUpdateDialog() = default;

QSize DesktopUpdateDialog::sizeHint() const { return QSize(kWidth, heightForWidth(kWidth)); }

// The height is the frame's own, since the layout has no margins; before the first rebuild() there
// is no frame and it is 0.
int DesktopUpdateDialog::heightForWidth(int width) const { return frame_ ? frame_->heightForWidth(width) : 0; }

void DesktopUpdateDialog::rebuild() {
    const DesktopUpdateStatus& s = updater_->status();
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->setSpacing(0);
    std::vector<QWidget*> actions;
    QString title;
    // The close handler reaches the dialog through a guarded pointer, and the handlers that drive
    // the updater hold a reference of their own, so neither depends on members of the dialog.
    const QPointer<DesktopUpdateDialog> self(this);
    const std::shared_ptr<DesktopUpdater> updater = updater_;
    auto closeDialog = [self] {
        if (self) DialogFrame::close(self, QVariant());
    };

    switch (s.phase) {
    case DesktopUpdatePhase::downloading: {
        title = QStringLiteral("正在下载");
        auto* bar = new VtProgressBar;
        // With no known total the bar gets no value, which also avoids a division by zero. 25 MB
        // of 100 MB gives 0.25; the cast to double keeps the division from being cut to 0.
        bar->setValue(s.total > 0 ? std::optional<double>(static_cast<double>(s.received) / s.total) : std::nullopt);
        bl->addWidget(bar);
        bl->addSpacing(8);
        // With a known total this reads "25.0 / 100.0 MB", otherwise just "25.0 MB".
        const QString text = s.total > 0 ? QStringLiteral("%1 / %2 MB").arg(megabytesText(s.received), megabytesText(s.total))
                                         : QStringLiteral("%1 MB").arg(megabytesText(s.received));
        auto* bytes = new VtText(text, VtTextStyle(12, 400, VtColor::textMuted).withTabular());
        bytes->setObjectName(QStringLiteral("desktop-update-bytes"));
        bl->addWidget(bytes);
        break;
    }
    case DesktopUpdatePhase::readyToInstall: {
        title = QStringLiteral("下载完成");
        bl->addWidget(new VtText(QStringLiteral("安装需要重启应用。正在进行的训练局不会丢 —— 服务端已经记着了。"),
                                 VtTextStyle(14, 400, VtColor::textMuted)));
        auto* later = button(QStringLiteral("稍后重启"), VtButtonKind::text, "desktop-update-later");
        connect(later, &QAbstractButton::clicked, this, closeDialog);
        auto* install = button(QStringLiteral("安装并重启"), VtButtonKind::filled, "desktop-update-install");
        // The dialog stays open after the click, so the phase the updater reports next is shown in
        // the same place.
        connect(install, &QAbstractButton::clicked, this, [updater] { updater->restartToUpdate(); });
        actions = {later, install};
        break;
    }
    // This phase adds no actions, so the frame has no buttons while the install runs.
    case DesktopUpdatePhase::installing: {
        title = QStringLiteral("正在安装");
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new VtSpinner(16));
        row->addWidget(new VtText(QStringLiteral("应用马上会自己重启"), VtTextStyle(14, 400, VtColor::textMuted)), 1);
        bl->addLayout(row);
        break;
    }
    case DesktopUpdatePhase::failed: {
        title = QStringLiteral("更新失败");
        // The error is selectable so it can be reported; it is the updater's own text.
        auto* error = new QLabel(s.error);
        error->setObjectName(QStringLiteral("desktop-update-error"));
        // Plain text keeps characters such as "<" in the message visible instead of having them
        // read as markup.
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A plain QLabel is used for the selectable text, so the theme's font scale and muted
        // colour are set by hand. They are read anew with each rebuild.
        error->setFont(VtTextStyle(12).font(VtThemeHost::instance().textScale()));
        QPalette pal = error->palette();
        pal.setColor(QPalette::WindowText, vtPalette(this).textMuted);
        error->setPalette(pal);
        bl->addWidget(error);
        auto* close = button(QStringLiteral("关闭"), VtButtonKind::text, "desktop-update-close");
        connect(close, &QAbstractButton::clicked, this, closeDialog);
        auto* retry = button(QStringLiteral("重试"), VtButtonKind::filled, "desktop-update-retry");
        // Starts again from the check, not from the step that failed. The outcome is not read
        // here; the dialog learns of it through changes().
        connect(retry, &QAbstractButton::clicked, this, [updater] { updater->checkForUpdates(); });
        actions = {close, retry};
        break;
    }
    // Phases without a case of their own land here too, so a new phase would show up as an offer
    // until it gets a case.
    default: {
        title = QStringLiteral("发现新版本");
        const QString text = s.version ? QStringLiteral("新版本 %1 可用。").arg(*s.version) : QStringLiteral("有新版本可用。");
        auto* line = new VtText(text, VtTextStyle(14, 400, VtColor::textMuted));
        line->setObjectName(QStringLiteral("desktop-update-offer"));
        bl->addWidget(line);
        auto* later = button(QStringLiteral("稍后再说"), VtButtonKind::text, "desktop-update-later");
        connect(later, &QAbstractButton::clicked, this, closeDialog);
        auto* download = button(QStringLiteral("下载更新"), VtButtonKind::filled, "desktop-update-download");
        // Nothing waits for the download here: progress arrives as status changes, each of which
        // rebuilds the dialog.
        connect(download, &QAbstractButton::clicked, this, [updater] { updater->downloadUpdate(); });
        actions = {later, download};
        break;
    }
    }
    // The body is at least 380 − 48 = 332 wide, however short the phase's text is, so the width
    // does not jump between phases.
    body->setMinimumWidth(kWidth - 48);
    auto* frame = new DialogFrame(title, body, std::move(actions), kWidth);
    if (frame_) {
        delete layout_->replaceWidget(frame_, frame);  // the old slot's item is ours to free
        // Possibly inside one of its own buttons' clicks: out of the tree now, gone later.
        frame_->hide();
        frame_->setParent(nullptr);
        frame_->deleteLater();
    } else {
        layout_->addWidget(frame);
    }
    // Set only after the swap, which still needs the old frame.
    frame_ = frame;
    // sizeHint() and heightForWidth() now answer for another frame, so the surrounding layout has
    // to ask again.
    updateGeometry();
}

QCoro::Task<> showDesktopUpdateDialog(QWidget* context, std::shared_ptr<DesktopUpdater> updater) {
    // The flag lets the user dismiss the dialog, in every phase; there is no forced form as in
    // showUpdateDialog.
    co_await showVtDialog(context, new DesktopUpdateDialog(std::move(updater)), true);
}

}  // namespace vt
