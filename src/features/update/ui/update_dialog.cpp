/*
 * Presents an offer from the manifest and carries out the user's choice. The constructor builds
 * the whole content once from the UpdateAvailable it is given: versions, notes, the platform's
 * note and, for a script release, a command to copy. Skip and later go to the update controller
 * and then close the dialog. The primary button goes through primary(), which opens the platform's
 * address if there is a usable one and closes either way. A forced offer has only the primary
 * button and cannot be dismissed.
 */
#include "features/update/ui/update_dialog.h"

#include "app/app_scope.h"
#include "core/app_version.h"
#include "core/links/links.h"
#include "design/button.h"
#include "design/code_box.h"
#include "design/dialog_frame.h"
#include "design/sheet.h"
#include "design/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

// A column that scrolls once the dialog is held shorter than the column.
class ScrolledColumn final : public QScrollArea {
public:
    explicit ScrolledColumn(QWidget* column) {
        setFrameShape(QFrame::NoFrame);
        // The column is fitted to the width of the area, so its text wraps; that is why the
        // horizontal bar can stay off.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setWidget(column);
        // setWidget() turns the fill on; the dialog's surface shows through instead.
        column->setAutoFillBackground(false);
        // A scroll area expands by default; Preferred keeps it from claiming room the column does
        // not need.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        // QScrollArea limits its own hint to a modest size, which would make long notes scroll
        // even on a tall screen. The column's hint is used instead, at least 360 wide: 200 × 150
        // becomes 360 × 150.
        const QSize hint = widget()->sizeHint();
        return QSize(std::max(hint.width(), 360), hint.height());
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Wrapped text gets taller as the width shrinks, so the column is asked for the given
        // width; a column without that relation answers with its fixed hint.
        return widget()->hasHeightForWidth() ? widget()->heightForWidth(w) : widget()->sizeHint().height();
    }
};

void closeWith(QWidget* inside) { DialogFrame::close(inside, QVariant(true)); }

// The install command to paste into a terminal, and a button that copies it.
QWidget* commandBox(const QString& command) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("update-command"));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    auto* code = new VtCodeBox(command, VtTextStyle(12));
    code->setObjectName(QStringLiteral("update-command-text"));
    l->addWidget(code);
    auto* copy = new VtButton(QStringLiteral("复制命令"), VtButtonKind::text);
    copy->setObjectName(QStringLiteral("update-copy"));
    // The command is captured by value because the click comes long after this function has
    // returned. The button is also the context object, so the handler goes when the button does.
    QObject::connect(copy, &QAbstractButton::clicked, copy, [copy, command] {
        QGuiApplication::clipboard()->setText(command);
        copy->setText(QStringLiteral("已复制"));
    });
    l->addWidget(copy, 0, Qt::AlignRight);
    return box;
}

}  // namespace

QString updateActionLabel(ReleaseKind kind) {
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a kind is added. none falls through to the plain acknowledgement.
    switch (kind) {
    case ReleaseKind::web: return QStringLiteral("刷新页面");
    case ReleaseKind::script: return QStringLiteral("打开下载页");
    case ReleaseKind::store: return QStringLiteral("去应用商店");
    case ReleaseKind::download: return QStringLiteral("去下载");
    case ReleaseKind::none: break;
    }
    return QStringLiteral("知道了");
}

QString updateVersionsLine(const AppRelease& release) {
    // The three values are filled in by one arg() call, so a "%2" inside a manifest string is not
    // taken for a placeholder. A result reads like "当前 0.3.24+30 → 最新 0.4.0+31".
    QString line = QStringLiteral("当前 %1\u3000→\u3000最新 %2+%3")
                       .arg(appVersionText(), release.version, QString::number(release.build));
    if (!release.publishedAt.isEmpty()) line += QStringLiteral("（%1）").arg(release.publishedAt);
    return line;
}

UpdateDialog::UpdateDialog(UpdateAvailable available, QWidget* parent)
    : QWidget(parent), available_(std::move(available)) {
    setObjectName(QStringLiteral("update-dialog"));
    // Both references point into the member, as the parameter has already been moved from.
    const AppRelease& release = available_.release;
    const auto& platform = available_.platform;

    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto* versions = new VtText(updateVersionsLine(release), VtTextStyle(12, 400, VtColor::textMuted));
    versions->setObjectName(QStringLiteral("update-versions"));
    cl->addWidget(versions);
    if (!release.notes.empty()) {
        cl->addSpacing(12);
        for (std::size_t i = 0; i < release.notes.size(); ++i) {
            // The gap goes between notes only; the first one already has the 12 above it.
            if (i > 0) cl->addSpacing(4);
            auto* note = new VtText(QStringLiteral("· ") + release.notes[i], VtTextStyle(13));
            note->setObjectName(QStringLiteral("update-note"));
            cl->addWidget(note);
        }
    }
    if (platform) {
        cl->addSpacing(12);
        auto* note = new VtText(platform->note, VtTextStyle(12, 400, VtColor::textSubtle));
        note->setObjectName(QStringLiteral("update-platform-note"));
        cl->addWidget(note);
        // A script release gets the command in addition to the primary button, which opens its
        // address like that of the other kinds.
        if (platform->kind == ReleaseKind::script && platform->url) {
            cl->addSpacing(12);
            cl->addWidget(commandBox(macInstallCommand(*platform->url)));
        }
    }
    // Spare height collects below the text instead of spreading between the lines.
    cl->addStretch(1);

    std::vector<QWidget*> actions;
    if (!available_.forced) {
        auto* skip = new VtButton(QStringLiteral("跳过此版本"), VtButtonKind::text);
        skip->setObjectName(QStringLiteral("update-skip"));
        connect(skip, &QAbstractButton::clicked, this, [this] {
            // The scope is looked up on the click because showUpdateDialog creates the dialog
            // without a parent. skip() takes its own copy of the release and sets the state before
            // it first waits, so the dialog can close at once while the preference is still being
            // written.
            if (auto* scope = vtScopeOf(this)) scope->notifier(updateControllerProvider).skip(available_.release);
            closeWith(this);
        });
        actions.push_back(skip);
        auto* later = new VtButton(QStringLiteral("稍后再说"), VtButtonKind::text);
        later->setObjectName(QStringLiteral("update-later"));
        connect(later, &QAbstractButton::clicked, this, [this] {
            // Unlike skip, this stores nothing, so a later start check may offer the same release
            // again.
            if (auto* scope = vtScopeOf(this)) scope->notifier(updateControllerProvider).dismiss();
            closeWith(this);
        });
        actions.push_back(later);
    }
    // An entry without a kind or an address counts like no entry: the button then only
    // acknowledges. primary() makes the same test, so label and action agree.
    const bool actionable = platform && platform->actionable();
    auto* primaryButton =
        new VtButton(actionable ? updateActionLabel(platform->kind) : QStringLiteral("知道了"), VtButtonKind::filled);
    primaryButton->setObjectName(QStringLiteral("update-primary"));
    connect(primaryButton, &QAbstractButton::clicked, this, [this] { primary(); });
    actions.push_back(primaryButton);

    auto* frame = new DialogFrame(available_.forced ? QStringLiteral("需要更新后才能继续") : QStringLiteral("发现新版本"),
                                  new ScrolledColumn(column), actions, 440);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(frame);
}

void UpdateDialog::primary() {
    const auto& platform = available_.platform;
    if (!platform || !platform->actionable()) {
        closeWith(this);
        return;
    }
    // A second click while the address is being opened is ignored. The flag is never reset,
    // because the dialog closes once the launch has ended.
    if (launching_) return;
    launching_ = true;
    // Tolerant parsing mends small slips, such as a space, which FullyEncoded then writes as %20.
    const QUrl url(*platform->url, QUrl::TolerantMode);
    const QPointer<UpdateDialog> self(this);
    // The values are passed as parameters, not captured: the lambda object is gone at the end of
    // this statement, while parameters are copied into the coroutine and last across the await.
    [](QPointer<UpdateDialog> self, QUrl url) -> QCoro::Task<> {
        // A failed or refused launch is not reported: the dialog closes all the same.
        if (url.isValid()) co_await openHttpsExternal(url.toString(QUrl::FullyEncoded));
        // The user may have closed the dialog during the launch, in which case the guard is null.
        if (self) closeWith(self);
    }(self, url);
}

QCoro::Task<> showUpdateDialog(QWidget* context, UpdateAvailable available) {
    // Read before the offer is moved into the dialog.
    const bool dismissible = !available.forced;
    co_await showVtDialog(context, new UpdateDialog(std::move(available)), dismissible);
}

}  // namespace vt
