/*
 * Asks for a take-profit and a stop-loss price, then either returns them or sends them itself
 * while the sheet stays open. Typed text, preset chips and the suggested stop all end up in the
 * two fields, which the bracket rules check before finish passes the choice on. With an apply
 * function, sendAndClose waits for the reply and either shows the refusal or closes the dialog.
 * The choice crosses the dialog as a list of two variants, stop-loss first, which showBracketSheet
 * unpacks. A shared state with guarded widget pointers joins the handlers and the coroutine,
 * because a reply can arrive after the widgets are gone.
 */
#include "features/training/ui/parts/bracket_sheet.h"

#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/training/state/session_controller.h"
#include "design/flow_layout.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace vt {

// Repairs the text in place and accepts it every time, so editing is never blocked and an empty
// field, meaning no order, passes too. QLineEdit emits returnPressed only for acceptable input, so
// Enter depends on this as well. Whether the text forms a price is not judged here.
QValidator::State BracketPriceFilter::validate(QString& input, int& pos) const {
    const QString kept = bracketInputFiltered(input);
    // Filtering only drops characters, so an equal size means nothing changed. For "12a.5" with
    // the cursor at 3, the part before the cursor shrinks to "12", and the result is "12.5" with
    // the cursor at 2.
    if (kept.size() != input.size()) {
        // The cursor keeps its place among the characters that stayed.
        pos = static_cast<int>(bracketInputFiltered(input.left(pos)).size());
        // Assigned after pos, which has to be worked out from the unfiltered text.
        input = kept;
    }
    return Acceptable;
}

// Returns the text to show when the brackets were refused. None covers a scope that has ended as
// well as brackets that were set, since neither leaves a message to show. The raw scope pointer is
// not to be used across the wait and is fetched again after it.
QCoro::Task<std::optional<QString>> applyBracket(state::WeakScope scope, BracketChoice choice) {
    state::Scope* s = scope.get();
    if (!s) co_return std::nullopt;
    auto& controller = s->notifier(sessionControllerProvider);
    // Another action in flight would make the controller drop this one unseen.
    if (controller.state().busy) co_return QString::fromUtf8(SessionController::kGenericError);
    co_await controller.setBracket(choice.stopLoss, choice.takeProfit);
    // The scope, and the controller with it, may have ended during the wait.
    s = scope.get();
    if (!s) co_return std::nullopt;
    const SessionUiState& after = s->notifier(sessionControllerProvider).state();
    // The outcome is read from the controller's state after the wait; a rule hint wins over a
    // general error when both are present.
    if (after.ruleHint) co_return *after.ruleHint;
    if (after.error) co_return *after.error;
    co_return std::nullopt;
}

namespace {

// A compact chip of one preset distance; a price the current price has passed is greyed
// and struck through.
class PresetChip final : public VtStatefulButton {
public:
    PresetChip(const BracketPreset& preset, QWidget* parent) : VtStatefulButton(parent), preset_(preset) {
        setText(preset.label);
        // Whether the chip can be used is taken once from the preset and does not follow later
        // prices.
        setEnabled(preset.enabled);
        setFocusPolicy(Qt::TabFocus);
        setCursor(preset.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    double price() const { return preset_.price; }

    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 16,
                     static_cast<int>(std::ceil(fm.lineSpacing())) + 8);
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::EnabledChange) update();
        VtStatefulButton::changeEvent(e);
    }
    void showEvent(QShowEvent* e) override {
        // sizeHint measures the widget's font, so it has to be given the same font that paintEvent
        // draws with.
        setFont(chipFont());
        VtStatefulButton::showEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, pal.radius, pal.radius);
        if (isEnabled()) paintOverlay(p, r, pal.radius, *vtThemeData(this).textButton.overlay);
        QFont f = chipFont();
        f.setStrikeOut(!isEnabled());
        p.setFont(f);
        p.setPen(isEnabled() ? pal.textMuted : pal.textSubtle);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QFont chipFont() const { return VtTextStyle(12, 500).withTabular().font(vtTextScale(this)); }
    BracketPreset preset_;
};

// Plain pointers to widgets owned by their Qt parent; note stays null when no preset is disabled.
struct Field {
    QLineEdit* edit = nullptr;
    QWidget* note = nullptr;
};

// picked: a preset was written into the field.
Field addField(QVBoxLayout* col, QWidget* parent, const BracketRules& rules, bool profit, const QString& text,
               const std::function<void()>& picked) {
    Field f;
    auto* label = new VtText(profit ? QStringLiteral("止盈价") : QStringLiteral("止损价"),
                             VtTextStyle(12, 600, profit ? VtColor::up : VtColor::down), parent);
    col->addWidget(label);
    f.edit = new QLineEdit(parent);
    f.edit->setObjectName(profit ? QStringLiteral("bracket-take") : QStringLiteral("bracket-stop"));
    f.edit->setPlaceholderText(QStringLiteral("留空 = 不挂"));
    // The filter is a child of the field and is deleted with it.
    f.edit->setValidator(new BracketPriceFilter(f.edit));
    f.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    f.edit->setFont(VtTextStyle(14).withTabular().font(vtTextScale(parent)));
    f.edit->setMinimumHeight(34);
    f.edit->setText(text);
    col->addWidget(f.edit);
    col->addSpacing(4);

    auto* chips = new QWidget(parent);
    chips->setObjectName(profit ? QStringLiteral("bracket-presets-profit") : QStringLiteral("bracket-presets-stop"));
    auto* flow = new VtFlowLayout(chips, 4, 4);
    bool anyOff = false;
    for (const BracketPreset& preset : rules.presets(profit)) {
        auto* chip = new PresetChip(preset, chips);
        // The name uses the label up to its first percent sign: a profit chip labelled "+5%" would
        // be named "bracket-preset-profit-+5".
        chip->setObjectName(QStringLiteral("bracket-preset-%1-%2")
                                .arg(profit ? QStringLiteral("profit") : QStringLiteral("stop"))
                                .arg(preset.label.section(QLatin1Char('%'), 0, 0)));
        // Captures the price by value because the loop's preset reference does not last until the
        // click. Calling picked afterwards clears an error that referred to the replaced text.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [edit = f.edit, picked, price = preset.price] {
            edit->setText(BracketRules::priceText(price));
            picked();
        });
        flow->addWidget(chip);
        anyOff = anyOff || !preset.enabled;
    }
    col->addWidget(chips);
    // The note explains greyed chips, so it is added only when at least one preset is disabled.
    if (anyOff) {
        col->addSpacing(2);
        auto* note = new VtText(rules.presetNote(profit), VtTextStyle(12, 400, VtColor::textSubtle), parent);
        note->setObjectName(profit ? QStringLiteral("bracket-note-profit") : QStringLiteral("bracket-note-stop"));
        col->addWidget(note);
        f.note = note;
    }
    return f;
}

// What the sheet closes with: the brackets, or a clear of both.
QVariant resultOf(const BracketChoice& c) {
    // Slot 0 is the stop-loss and slot 1 the take-profit, with an invalid variant for a missing
    // price: a stop of 9.5 alone gives [9.5, invalid]. Clearing both still gives a valid list,
    // which keeps it distinct from a cancelled sheet.
    return QVariantList{c.stopLoss ? QVariant(*c.stopLoss) : QVariant(), c.takeProfit ? QVariant(*c.takeProfit) : QVariant()};
}

// Held by shared pointer so that it outlives the dialog while a reply is pending; the guarded
// pointers turn null when their widgets are destroyed. sending is true from the start of a request
// until its reply is handled.
struct SheetState {
    QPointer<QWidget> frame;
    QPointer<VtText> error;
    QPointer<VtButton> ok;
    QPointer<VtButton> clear;
    bool sending = false;
};

void showError(SheetState& s, const QString& text) {
    if (!s.error) return;
    s.error->setText(text);
    // An empty text hides the line, so clearing an error is the same call as showing one.
    s.error->setVisible(!text.isEmpty());
}

// Takes its arguments by value, because the coroutine runs on after the handler that started it
// has returned. The flag and the disabled buttons keep a second request from starting before the
// reply.
QCoro::Task<> sendAndClose(std::shared_ptr<SheetState> s, BracketApply apply, BracketChoice choice) {
    if (s->sending) co_return;
    s->sending = true;
    if (s->ok) s->ok->setEnabled(false);
    if (s->clear) s->clear->setEnabled(false);
    std::optional<QString> refused = co_await apply(choice);
    // Cancel stays enabled during the wait, so the dialog may have been closed already; nothing is
    // left to update then.
    if (!s->frame) co_return;
    s->sending = false;
    if (s->ok) s->ok->setEnabled(true);
    // Goes back to its state at opening rather than simply on: a position that had no brackets
    // still has nothing to clear.
    if (s->clear) s->clear->setEnabled(s->clear->property("had").toBool());
    if (refused) {
        // The typed prices stay, with what the server said.
        showError(*s, *refused);
        co_return;
    }
    DialogFrame::close(s->frame, resultOf(choice));
}

}  // namespace

QCoro::Task<std::optional<BracketChoice>> showBracketSheet(QWidget* context, SessionView view, BracketApply apply) {
    // The rules are taken from the view once, so presets and checks refer to the game as it stood
    // when the sheet opened.
    const BracketRules rules = BracketRules::of(view);
    auto state = std::make_shared<SheetState>();

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new VtText(rules.headLine(), VtTextStyle(12, 400, VtColor::textMuted).withTabular(), body);
    head->setObjectName(QStringLiteral("bracket-head"));
    col->addWidget(head);
    col->addSpacing(12);

    const auto picked = [state] { showError(*state, QString()); };
    QLineEdit* tp = addField(col, body, rules, true, rules.takeProfitText(), picked).edit;
    col->addSpacing(12);
    QLineEdit* sl = addField(col, body, rules, false, rules.stopLossText(), picked).edit;

    if (rules.showStopSuggestion()) {
        col->addSpacing(4);
        auto* row = new QWidget(body);
        row->setObjectName(QStringLiteral("bracket-suggest-row"));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(4);
        auto* use = new VtButton(QStringLiteral("用 −5%"), VtButtonKind::text, row);
        use->setObjectName(QStringLiteral("bracket-suggest-stop"));
        r->addWidget(use, 0, Qt::AlignVCenter);
        auto* why = new VtText(QStringLiteral("回测里赢家最多也就浮亏到 −4.9% —— 这一档能把大亏截住"),
                               VtTextStyle(12, 400, VtColor::textMuted), row);
        r->addWidget(why, 1, Qt::AlignVCenter);
        col->addWidget(row);
        // The 0.05 here is the "−5%" on the button; change one with the other.
        QObject::connect(use, &QAbstractButton::clicked, use, [state, sl, price = rules.at(false, 0.05)] {
            sl->setText(BracketRules::priceText(price));
            showError(*state, QString());
        });
    }

    col->addSpacing(8);
    auto* error = new VtText(QString(), VtTextStyle(12, 500, VtColor::down), body);
    error->setObjectName(QStringLiteral("bracket-error"));
    error->hide();
    col->addWidget(error);
    // The chip handlers were connected before this label existed and reach it through the shared
    // state, which is why it is stored here.
    state->error = error;
    col->addSpacing(8);
    auto* foot = new VtText(QStringLiteral("触发按盘中最不利价判；跳空穿过时按开盘价成交。同一根里两个都碰到，按止损算。"),
                            VtTextStyle(12, 400, VtColor::textMuted), body);
    foot->setObjectName(QStringLiteral("bracket-footnote"));
    col->addWidget(foot);

    auto* clear = new VtButton(QStringLiteral("撤单"), VtButtonKind::text);
    clear->setObjectName(QStringLiteral("bracket-clear"));
    clear->setEnabled(rules.hasBracket());
    // sendAndClose sees only the shared state, so the button itself carries the value that it
    // restores.
    clear->setProperty("had", rules.hasBracket());
    auto* cancel = new VtButton(QStringLiteral("取消"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("bracket-cancel"));
    auto* ok = new VtButton(QStringLiteral("确定"), VtButtonKind::filled);
    ok->setObjectName(QStringLiteral("bracket-ok"));
    auto* frame = new DialogFrame(QStringLiteral("止盈 / 止损"), body, {clear, cancel, ok}, 420);
    frame->setObjectName(QStringLiteral("bracket-dialog"));
    state->frame = frame;
    state->ok = ok;
    state->clear = clear;

    // An empty apply selects the mode where the caller sends the choice, and the sheet closes at
    // once. Otherwise the task is started and not awaited; it keeps its own share of the state.
    const auto finish = [state, apply](const BracketChoice& choice) {
        if (apply) {
            sendAndClose(state, apply, choice);
        } else if (state->frame) {
            DialogFrame::close(state->frame, resultOf(choice));
        }
    };
    QObject::connect(clear, &QAbstractButton::clicked, frame, [finish] { finish(BracketChoice{}); });
    // The invalid variant marks a cancel, as opposed to the valid list of a cleared choice.
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, QVariant()); });
    QObject::connect(ok, &QAbstractButton::clicked, frame, [state, rules, tp, sl, finish] {
        if (state->sending) return;
        // The take-profit text goes first here, the reverse of the order in the result list. The
        // check yields either a problem text or the choice, so std::get below is reached only
        // after the text has been ruled out.
        const auto checked = rules.submit(tp->text(), sl->text());
        if (const QString* problem = std::get_if<QString>(&checked)) {
            showError(*state, *problem);
            return;
        }
        showError(*state, QString());
        finish(std::get<BracketChoice>(checked));
    });
    // Enter in either field goes through the confirm button and so through the same check; a
    // disabled button ignores click(), which makes Enter do nothing during a request.
    for (QLineEdit* edit : {tp, sl})
        QObject::connect(edit, &QLineEdit::returnPressed, ok, &QAbstractButton::click);

    const QVariant r = co_await showVtDialog(context, frame);
    if (!r.isValid()) co_return std::nullopt;
    const QVariantList v = r.toList();
    BracketChoice c;
    // value() gives an invalid variant for a missing entry too, so a short list reads as no price
    // instead of failing.
    if (v.value(0).isValid()) c.stopLoss = v.value(0).toDouble();
    if (v.value(1).isValid()) c.takeProfit = v.value(1).toDouble();
    co_return c;
}

}  // namespace vt
