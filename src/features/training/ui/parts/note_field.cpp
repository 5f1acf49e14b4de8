#include "features/training/ui/parts/note_field.h"

#include "core/net/failure_policy.h"
#include "design/box.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/notice.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/auth/api.h"
#include "features/training/data/train_repository.h"
#include "features/training/state/training_holders.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/review_texts.h"
#include "services/auth_controller.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QValidator>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* label(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// No edit may make the note longer than the limit, counted as the server counts. A
// note that came in longer stays as it is (the line edit keeps a text it was given) and
// is refused when saved.
class NoteLengthValidator final : public QValidator {
public:
    NoteLengthValidator(int maxLength, QObject* parent) : QValidator(parent), max_(maxLength) {}
    void setMax(int maxLength) { max_ = maxLength; }
    State validate(QString& input, int&) const override { return noteLength(input) <= max_ ? Acceptable : Invalid; }

private:
    int max_;
};

// A save that outlived its field reports on the window: the text lives on in the retry.
void reportUnsaved(QPointer<QWidget> window, std::shared_ptr<TrainRepository> repo, QString id, QString note,
                   std::exception_ptr failure);

QCoro::Task<> saveDetached(QPointer<QWidget> window, std::shared_ptr<TrainRepository> repo, QString id, QString note) {
    std::exception_ptr failure;
    try {
        co_await repo->saveNote(id, note);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) reportUnsaved(window, std::move(repo), std::move(id), std::move(note), failure);
}

void reportUnsaved(QPointer<QWidget> window, std::shared_ptr<TrainRepository> repo, QString id, QString note,
                   std::exception_ptr failure) {
    if (!window) return;
    if (needsLogin(failure)) {
        showVtNotice(window, QStringLiteral("这一局的笔记没存上：") + noteSaveFailure(true));
        return;
    }
    showVtNotice(window, QStringLiteral("这一局的笔记没存上"), kVtNoticeMs,
                 VtNoticeAction{QStringLiteral("重试"), [window, repo, id, note] { saveDetached(window, repo, id, note); }});
}

class PinRow final : public QWidget {
public:
    PinRow(state::Scope& scope, QString sessionId, QWidget* parent)
        : QWidget(parent), scope_(scope), id_(std::move(sessionId)) {
        setObjectName(QStringLiteral("note-pin-row"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(2);
        icon_ = new VtIcon(icons::pushPin, 13, VtColor::textSubtle, this);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        line_ = label(QString(), VtTextStyle(12, 400, VtColor::textSubtle), this, QStringLiteral("note-pin-text"));
        line_->setMaxLines(2);
        row->addWidget(line_, 1, Qt::AlignVCenter);
        button_ = new VtButton(QString(), VtButtonKind::text, this);
        button_->setObjectName(QStringLiteral("note-pin-button"));
        row->addWidget(button_, 0, Qt::AlignVCenter);
        error_ = label(QString(), VtTextStyle(12, 400, VtColor::down), this, QStringLiteral("note-pin-error"));
        error_->setWordWrap(false);
        error_->hide();
        row->addWidget(error_, 0, Qt::AlignVCenter);
        connect(button_, &QAbstractButton::clicked, this, [this] { run(); });
        watch_ = scope_.watch(focusProvider, [this] { refresh(); });
        refresh();
    }

private:
    bool pinned() const {
        const auto f = scope_.read(focusProvider);
        return !f.loading && !f.error && f.value && *f.value && (*f.value)->sessionId == id_;
    }
    void refresh() {
        const bool on = pinned();
        icon_->setRole(on ? VtColor::accent : VtColor::textSubtle);
        line_->setText(on ? QStringLiteral("接下来每一局都摆在下单按钮上方") : QStringLiteral("把这一条带进接下来每一局"));
        line_->setTextStyle(VtTextStyle(12, 400, on ? VtColor::accent : VtColor::textSubtle));
        button_->setText(busy_ ? QStringLiteral("…") : on ? QStringLiteral("不练了") : QStringLiteral("设为在练的"));
        const bool enabled = !busy_;
        button_->setStyleFn([on, enabled](const QWidget* c) {
            return on ? vtTertiaryButton(c, enabled) : vtSecondaryButton(c, enabled);
        });
        button_->setEnabled(enabled);
    }
    QCoro::Task<> run() {
        if (busy_) co_return;
        const bool unpin = pinned();
        busy_ = true;
        error_->hide();
        refresh();
        QPointer<PinRow> self(this);
        const FocusActions actions = scope_.read(focusActionsProvider);
        std::optional<QString> failure;
        try {
            if (unpin) {
                co_await actions.clear();
            } else {
                co_await actions.pin(id_);
            }
        } catch (const std::exception& e) {
            failure = notePinFailure(needsLogin(e));
        }
        if (!self) co_return;
        busy_ = false;
        if (failure) {
            error_->setText(*failure);
            error_->show();
        }
        refresh();
    }

    state::Scope& scope_;
    QString id_;
    bool busy_ = false;
    VtIcon* icon_;
    VtText* line_;
    VtButton* button_;
    VtText* error_;
    state::Watch watch_;
};

QWidget* guestNotice(QWidget* parent) {
    auto* box = new VtBox(VtColor::surfaceHigh, VtColor::border, VtBox::Corners::small, parent);
    box->setObjectName(QStringLiteral("note-guest"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(0);
    col->addWidget(label(QStringLiteral("这一局已记在本机的游客名下，登录时会并进你的账号"), VtTextStyle(14), box));
    col->addSpacing(2);
    col->addWidget(label(QStringLiteral("记笔记、看训练记录和画像要登录（微信扫码，几秒钟）"), VtTextStyle(12, 400, VtColor::textMuted), box));
    col->addSpacing(8);
    auto* login = new VtButton(QStringLiteral("登录"), VtButtonKind::filled, box);
    login->setObjectName(QStringLiteral("note-guest-login"));
    login->setStyleFn([](const QWidget* c) { return vtTonalButton(c); });
    QObject::connect(login, &QAbstractButton::clicked, box, [box] { showLoginDialog(box); });
    auto* row = new QHBoxLayout;
    row->addWidget(login);
    row->addStretch(1);
    col->addLayout(row);
    return box;
}

}  // namespace

NoteField::NoteField(state::Scope& scope, QString sessionId, std::optional<QString> note, int maxLength, QWidget* parent)
    : QWidget(parent),
      scope_(scope),
      repo_(scope.read(trainRepositoryProvider)),
      sessionId_(std::move(sessionId)),
      note_(std::move(note)),
      maxLength_(maxLength) {
    setObjectName(QStringLiteral("note-field"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    guest_ = guestNotice(this);
    outer->addWidget(guest_);

    editor_ = new QWidget(this);
    outer->addWidget(editor_);
    auto* col = new QVBoxLayout(editor_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(label(QStringLiteral("这一局最该记住的一件事"), VtTextStyle(14, 600, VtColor::textMuted), editor_));
    col->addSpacing(2);
    auto* example = label(QStringLiteral("例：不要在均线下方抄底"), VtTextStyle(14, 400, VtColor::textSubtle), editor_);
    example->setMaxLines(2);
    col->addWidget(example);
    col->addSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    input_ = new QLineEdit(editor_);
    input_->setObjectName(QStringLiteral("note-input"));
    input_->setText(note_.value_or(QString()));
    input_->setValidator(new NoteLengthValidator(maxLength_, input_));
    input_->installEventFilter(this);
    vtOnThemeChange(input_, [this] {
        const VtPalette& p = vtPalette(this);
        input_->setStyleSheet(QStringLiteral("QLineEdit#note-input{background-color:%1;color:%2;border:1px solid %3;"
                                             "border-radius:%4px;padding:5px 8px;font-size:%5px;}")
                                  .arg(p.surfaceHigh.name(), p.text.name(), p.border.name())
                                  .arg(p.radius)
                                  .arg(qRound(14 * vtTextScale(this))));
    });
    connect(input_, &QLineEdit::returnPressed, this, [this] { save(); });
    row->addWidget(input_, 1);
    button_ = new VtButton(QStringLiteral("记下"), VtButtonKind::filled, editor_);
    button_->setObjectName(QStringLiteral("note-save"));
    button_->setStyleFn([](const QWidget* c) { return vtTonalButton(c); });
    connect(button_, &QAbstractButton::clicked, this, [this] { save(); });
    row->addWidget(button_);
    col->addLayout(row);
    // The field stands as tall as the button beside it.
    input_->setFixedHeight(button_->sizeHint().height());

    statusRow_ = new QWidget(editor_);
    auto* sr = new QHBoxLayout(statusRow_);
    sr->setContentsMargins(0, 2, 0, 0);
    sr->setSpacing(8);
    status_ = label(QString(), VtTextStyle(12, 400, VtColor::textMuted), statusRow_, QStringLiteral("note-status"));
    sr->addWidget(status_, 0, Qt::AlignVCenter);
    retry_ = new VtButton(QStringLiteral("重试"), VtButtonKind::text, statusRow_);
    retry_->setObjectName(QStringLiteral("note-retry"));
    retry_->setStyleFn([](const QWidget* c) {
        VtButtonStyle s = vtTertiaryButton(c);
        s.textStyle = VtTextStyle(12, 600);
        s.padding = QMarginsF(8, 2, 8, 2);
        return s;
    });
    connect(retry_, &QAbstractButton::clicked, this, [this] { save(); });
    sr->addWidget(retry_, 0, Qt::AlignVCenter);
    sr->addStretch(1);
    col->addWidget(statusRow_);

    pinSlot_ = new QWidget(editor_);
    auto* ps = new QVBoxLayout(pinSlot_);
    ps->setContentsMargins(0, 0, 0, 0);
    col->addWidget(pinSlot_);

    authWatch_ = scope_.watch(authControllerProvider, [this] { refresh(); });
    refresh();
}

NoteField::~NoteField() {
    // Leaving with a line typed and not stored: it goes to the server all the same.
    if (saving_ || !signedIn_ || !dirty() || QCoreApplication::closingDown()) return;
    QPointer<QWidget> win = window() != this ? window() : nullptr;
    const QString note = input_->text();
    if (noteLength(note) > maxLength_) {
        if (win) showVtNotice(win, QStringLiteral("这一局的笔记没存上：") + noteTooLong(maxLength_));
        return;
    }
    saveDetached(win, repo_, sessionId_, note);
}

bool NoteField::signedIn() const { return scope_.read(authControllerProvider).status == AuthStatus::authenticated; }

QString NoteField::text() const { return input_->text(); }

bool NoteField::dirty() const { return input_->text() != stored(); }

void NoteField::setInputs(QString sessionId, std::optional<QString> note, int maxLength) {
    maxLength_ = maxLength;
    static_cast<NoteLengthValidator*>(const_cast<QValidator*>(input_->validator()))->setMax(maxLength);
    if (sessionId == sessionId_ && note == note_) return;
    sessionId_ = std::move(sessionId);
    note_ = std::move(note);
    saved_.reset();
    error_.reset();
    input_->setText(note_.value_or(QString()));
    sync();
}

void NoteField::requestFocus() {
    if (!signedIn_) return;
    input_->setFocus(Qt::OtherFocusReason);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(this);
            break;
        }
    }
}

bool NoteField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::FocusOut) {
        // A context menu takes the focus for a moment: the player is still editing.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && signedIn_ && !saving_ && dirty()) save();
    }
    return QWidget::eventFilter(watched, event);
}

void NoteField::refresh() {
    signedIn_ = signedIn();
    guest_->setVisible(!signedIn_);
    editor_->setVisible(signedIn_);
    sync();
}

void NoteField::sync() {
    button_->setText(saving_ ? QStringLiteral("…") : QStringLiteral("记下"));
    button_->setEnabled(!saving_);
    input_->setEnabled(!saving_);
    const auto status = noteStatus(error_, saved_);
    statusRow_->setVisible(status.has_value());
    if (status) {
        status_->setText(status->text);
        status_->setTextStyle(VtTextStyle(12, 400, status->failed ? VtColor::down : VtColor::textMuted));
    }
    // A retry only helps a failure that a login would not fix.
    retry_->setVisible(status && status->failed && error_ != noteSaveFailure(true));
    retry_->setEnabled(!saving_);
    const bool pin = !stored().trimmed().isEmpty();
    if (pin && !pinRow_) {
        pinRow_ = new PinRow(scope_, sessionId_, pinSlot_);
        pinSlot_->layout()->addWidget(pinRow_);
    } else if (!pin && pinRow_) {
        delete pinRow_;
        pinRow_ = nullptr;
    }
}

QCoro::Task<> NoteField::save() {
    if (saving_ || !signedIn_) co_return;
    const QString note = input_->text();
    if (noteLength(note) > maxLength_) {
        error_ = noteTooLong(maxLength_);
        sync();
        co_return;
    }
    const bool hadFocus = input_->hasFocus();
    saving_ = true;
    error_.reset();
    sync();
    QPointer<NoteField> self(this);
    QPointer<QWidget> win = window();
    const auto repo = repo_;
    const QString id = sessionId_;
    std::optional<QString> stored;
    std::exception_ptr failure;
    try {
        stored = co_await repo->saveNote(id, note);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure) reportUnsaved(win, repo, id, note, failure);
        co_return;
    }
    saving_ = false;
    if (failure) {
        error_ = noteSaveFailure(needsLogin(failure));
    } else {
        // The field shows what the server kept (trimmed, say).
        saved_ = stored.value_or(QString());
        input_->setText(*saved_);
    }
    sync();
    if (hadFocus) input_->setFocus(Qt::OtherFocusReason);
}

}  // namespace vt
