/*
 * Shows the editor sheet in which a strategy is written or changed, and returns the finished
 * draft. SpecSheetBody keeps the choices in a StrategySpecForm and snapshots of three providers;
 * pickers write into the form, then changed() queues a rebuild of the sections around the fixed
 * percent rows. SpecActions shows why saving is blocked, or enables the button. trySave() asks the
 * form for a draft, runs the optional save function, and finish() puts the draft in the shared
 * result before closing the route. A failed save leaves the sheet open with everything typed.
 */
#include "features/strategy/ui/strategy_spec_sheet.h"

#include "app/app_scope.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/strategy/model/strategy_spec_form.h"
#include "features/strategy/ui/rule_form.h"
#include "features/strategy/ui/strategy_block_pickers.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QValidator>
#include <QVBoxLayout>

namespace vt {

namespace {

// The key becomes the object name; without one the text stays unnamed.
VtText* line(const QString& text, VtTextStyle style, QWidget* parent, const char* key = nullptr) {
    auto* t = new VtText(text, style, parent);
    if (key) t->setObjectName(QString::fromLatin1(key));
    return t;
}

// Single-line text: line breaks typed or pasted are taken out.
class SingleLine final : public QValidator {
public:
    using QValidator::QValidator;
    // Nothing is refused: the text is repaired in place and accepted, so pasted lines are joined
    // instead of lost.
    State validate(QString& input, int& pos) const override {
        static const QRegularExpression breaks(QStringLiteral("[\\r\\n]"));
        // Counted before the removal, so the cursor can move back by the breaks that stood before
        // it. In a, b, break, c, d with the cursor at 4, one break lies to its left, and the
        // cursor ends at 3 in abcd.
        const int before = static_cast<int>(input.left(pos).count(breaks));
        input.remove(breaks);
        pos = std::max(0, pos - before);
        return Acceptable;
    }
};

// A labelled single-line field with a hint line and the count of characters against
// its limit.
class SpecTextField final : public QWidget {
public:
    SpecTextField(const QString& label, const QString& hint, const QString& key, int maxLength, const QString& text,
                  std::function<void()> onChange, QWidget* parent)
        : QWidget(parent), max_(maxLength) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(4);
        col->addWidget(new VtText(label, VtTextStyle(14, 600), this));
        col->addWidget(new VtText(hint, VtTextStyle(12, 400, VtColor::textSubtle), this));
        field_ = new QLineEdit(this);
        field_->setObjectName(key);
        field_->setValidator(new SingleLine(field_));
        // The validator and the limit are set before the first text, so the initial text is
        // subject to them as well.
        field_->setMaxLength(maxLength);
        field_->setText(text);
        field_->setAccessibleName(label);
        col->addWidget(field_);
        count_ = new VtText(QString(), VtTextStyle(12, 400, VtColor::textSubtle).withTabular(), this);
        count_->setObjectName(key + QStringLiteral("-count"));
        count_->setAlignment(Qt::AlignRight | Qt::AlignTop);
        col->addWidget(count_);
        showCount();
        // Connected after the initial text is set, so onChange does not run during construction.
        // The sheet body relies on this: its callback uses actions_, which is created after the
        // name field.
        connect(field_, &QLineEdit::textChanged, this, [this, onChange = std::move(onChange)] {
            showCount();
            if (onChange) onChange();
        });
    }
    QString text() const { return field_->text(); }
    QLineEdit* field() const { return field_; }

private:
    // Counts UTF-16 units, as QString::size() does, so a character outside the basic plane, such
    // as many emoji, counts as two. Five plain characters against a limit of 20 show as 5/20.
    void showCount() { count_->setText(QStringLiteral("%1/%2").arg(field_->text().size()).arg(max_)); }

    QLineEdit* field_;
    VtText* count_;
    int max_;
};

// A carried-over rule: its text, and the button that swaps it for the pickers.
QWidget* keptRule(const QString& text, const QString& buttonLabel, const QString& buttonKey, const char* key,
                  std::function<void()> onSwitch) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(key));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(new VtText(text, VtTextStyle(14), w));
    auto* kept = new VtText(QStringLiteral("  沿用原战法"), vtNoteStyle(w), w);
    kept->setWordWrap(false);
    // On the first line's baseline: the note is set smaller than the rule.
    auto* keptBox = new QVBoxLayout;
    keptBox->setContentsMargins(0, 2, 0, 0);
    keptBox->addWidget(kept);
    keptBox->addStretch(1);
    row->addLayout(keptBox);
    row->addStretch(1);
    col->addLayout(row);
    auto* swap = new VtButton(buttonLabel, VtButtonKind::text, w);
    swap->setObjectName(buttonKey);
    swap->setGlyph(icons::shuffle);
    QObject::connect(swap, &QAbstractButton::clicked, w, [onSwitch = std::move(onSwitch)] { onSwitch(); });
    col->addWidget(swap, 0, Qt::AlignLeft);
    return w;
}

// The footer of the sheet: the reason why saving is blocked, and the save button. It decides
// nothing itself; the body tells it what to show.
class SpecActions final : public QWidget {
public:
    explicit SpecActions(std::function<void()> onSave) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 12, 0, 0);
        col->setSpacing(8);
        blocked_ = new VtText(QString(), VtTextStyle(12, 400, VtColor::textMuted), this);
        blocked_->setObjectName(QStringLiteral("st-blocked"));
        blocked_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        col->addWidget(blocked_);
        save_ = new VtButton(QStringLiteral("保存战法"), VtButtonKind::filled, this);
        save_->setObjectName(QStringLiteral("st-save"));
        save_->setStyleFn(vtFocusButton);
        save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        col->addWidget(save_);
        connect(save_, &QAbstractButton::clicked, this, [onSave = std::move(onSave)] { onSave(); });
    }
    // The button works only with no reason to block and no save running. A running save disables
    // it without a text. The name hides QWidget::show() for calls made through this class.
    void show(const std::optional<QString>& blocked, bool saving) {
        blocked_->setText(blocked.value_or(QString()));
        blocked_->setVisible(blocked.has_value());
        save_->setEnabled(!blocked && !saving);
    }

private:
    VtText* blocked_;
    VtButton* save_;
};

// Controller and view in one: it owns the form, watches the providers, and keeps the widgets in
// step with both.
class SpecSheetBody final : public QWidget {
public:
    SpecSheetBody(state::Scope& scope, StrategySpecForm form, StrategySaveFn saveFn,
                  std::shared_ptr<std::optional<StrategyDraft>> result)
        : scope_(scope), form_(std::move(form)), save_(std::move(saveFn)), result_(std::move(result)) {
        setObjectName(QStringLiteral("st-sheet"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(line(form_.title(), VtTextStyle(17, 700), this, "st-title"));
        col->addSpacing(4);
        col->addWidget(line(QStringLiteral("把你的买卖规则写成积木：写好就能回测，也能照着练。"),
                            VtTextStyle(12, 400, VtColor::textMuted), this));
        col->addSpacing(16);
        // Each edit of the name runs showActions(), because the name is one of the inputs to the
        // blocked reason. The memo field below gets an empty callback, as its text is not.
        name_ = new SpecTextField(QStringLiteral("名字"), QStringLiteral("一眼认得出是哪一个，比如「回踩 20 日线不破」"),
                                  QStringLiteral("st-name"), kStrategyNameMax, form_.initialName(),
                                  [this] { showActions(); }, this);
        col->addWidget(name_);
        col->addSpacing(12);
        memo_ = new SpecTextField(QStringLiteral("一句话"), QStringLiteral("这个战法要治什么，比如「不追高，等它回踩」"),
                                  QStringLiteral("st-memo"), kStrategyMemoMax, form_.initialMemo(), {}, this);
        col->addWidget(memo_);
        col->addSpacing(20);
        VtAsyncView::Options o;
        o.what = QStringLiteral("品类清单");
        o.onRetry = [this] { scope_.invalidate(trainModesProvider); };
        o.loading = [] {
            auto* box = new QWidget;
            auto* l = new QHBoxLayout(box);
            l->setContentsMargins(24, 24, 24, 24);
            l->addStretch(1);
            l->addWidget(new VtSpinner(24));
            l->addStretch(1);
            return box;
        };
        async_ = new VtAsyncView(o, this);
        col->addWidget(async_);

        // Needed before refresh(), which ends in showActions(). It is created without a parent
        // because the sheet takes it as its footer, through actions().
        actions_ = new SpecActions([this] { trySave(); });
        modes_ = scope_.watch(trainModesProvider, [this] { refresh(); });
        patterns_ = scope_.watch(trainPatternsProvider, [this] { refresh(); });
        blocks_ = scope_.watch(strategyBlocksProvider, [this] { refresh(); });
        // The first fill from whatever the providers already hold; later changes arrive through
        // the three watches.
        refresh();
    }

    SpecActions* actions() const { return actions_; }

private:
    // Bundles the current snapshots for the form. Missing patterns give an empty list and missing
    // blocks a null pointer. The blocks pointer refers to blocksValue_ itself, so the result is
    // for immediate use and must not be kept past the next refresh().
    StrategySpecLists lists() const {
        StrategySpecLists l;
        l.modes = modesValue_.value;
        if (patternsValue_.value) l.patterns = *patternsValue_.value;
        l.blocks = blocksValue_.value ? &*blocksValue_.value : nullptr;
        return l;
    }

    void refresh() {
        modesValue_ = scope_.read(trainModesProvider);
        patternsValue_ = scope_.read(trainPatternsProvider);
        blocksValue_ = scope_.read(strategyBlocksProvider);
        if (modesValue_.value) {
            // Only the modes decide whether the form is shown; patterns and blocks may arrive
            // later and are filled in by another rebuild. The view is built once, so percentages
            // typed so far survive such a refresh.
            if (!formView_) buildForm();
            rebuildSections();
        } else {
            // Forgotten before the async view shows its loading or error state, so that a queued
            // rebuild leaves the sections alone and the next value builds a new form.
            formView_ = nullptr;
            async_->setValue(modesValue_, [](const std::vector<TrainMode>&) -> QWidget* { return nullptr; });
        }
        showActions();
    }

    // Runs after each refresh, rebuild, name edit and change of saving_, so the footer matches the
    // form and the snapshots.
    void showActions() { actions_->show(form_.blockedReason(name_->text(), lists()), saving_); }

    // The form keeps its percent rows for its whole life (their text is what was typed);
    // the sections around them are rebuilt from the choices.
    void buildForm() {
        auto* view = new QWidget;
        auto* col = new QVBoxLayout(view);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(16);
        // An empty frame above the percent rows; rebuildSections() fills it, as it does lower_
        // below them.
        upper_ = new QWidget(view);
        auto* ul = new QVBoxLayout(upper_);
        ul->setContentsMargins(0, 0, 0, 0);
        ul->setSpacing(16);
        col->addWidget(upper_);
        auto* pct = new QWidget(view);
        auto* pl = new QVBoxLayout(pct);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(0);
        // Starts from the form's present value, so a view built anew shows the stop set earlier.
        // The callback writes to the form and asks for no rebuild, which leaves the field alone
        // while it is typed in.
        pl->addWidget(new SpecPctRow(QStringLiteral("止损"), QStringLiteral("跌多少就走，留空不设"),
                                     [this](std::optional<double> v) { form_.setStop(v); }, form_.stop(),
                                     QStringLiteral("st-stop"), pct));
        pl->addWidget(new SpecPctRow(QStringLiteral("止盈"), QStringLiteral("涨多少就走，留空不设"),
                                     [this](std::optional<double> v) { form_.setTake(v); }, form_.take(),
                                     QStringLiteral("st-take"), pct));
        col->addWidget(pct);
        lower_ = new QWidget(view);
        auto* ll = new QVBoxLayout(lower_);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->setSpacing(8);
        col->addWidget(lower_);
        // Doubles as the sign that upper_ and lower_ exist. Being a QPointer it falls back to null
        // when the view is deleted.
        formView_ = view;
        async_->showData(view);
    }

    // Rebuilt after the tap that changed a choice has finished.
    void changed() {
        // Several changes before the queued call runs lead to one rebuild, which reads the latest
        // choices from the form.
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        // Rebuilding at once would clear away the very picker whose callback is still running, so
        // the work waits until that call has returned.
        vtLater(this, [this] {
            rebuildQueued_ = false;
            // The modes may have been lost between the tap and this call, and the form view with
            // them.
            if (formView_) rebuildSections();
            showActions();
        });
    }

    // Empties both frames and fills them again from the form, so every section shows the present
    // choices. Its order of widgets is the order on screen.
    void rebuildSections() {
        const StrategySpecLists l = lists();
        const std::vector<TrainMode> ready = StrategySpecForm::readyModes(l);
        // The cast holds because buildForm() gives both frames a QVBoxLayout.
        auto* ul = static_cast<QVBoxLayout*>(upper_->layout());
        vtClearLayout(ul);

        ul->addWidget(section(QStringLiteral("品类：按哪个品类练"),
                              ready.empty() ? line(QStringLiteral("没有可练的品类"), VtTextStyle(12, 400, VtColor::textMuted),
                                                   nullptr, "st-mode-empty")
                                            : static_cast<QWidget*>(new SpecModePicker(ready, form_.modeOf(ready),
                                                                                       [this](const QString& id) {
                                                                                           // Takes the modes from the snapshot at the time of
                                                                                           // the tap, not the filtered list this picker was
                                                                                           // built with.
                                                                                           form_.pickMode(id, allModes());
                                                                                           changed();
                                                                                       }))));
        // The direction is only asked for when the form says the ready modes allow going short;
        // otherwise the section is left out.
        if (form_.offersShort(ready)) {
            ul->addWidget(section(QStringLiteral("方向：做多还是做空"),
                                  new SpecDirectionPicker(form_.direction(), [this](const QString& side) {
                                      form_.pickDirection(side);
                                      changed();
                                  })));
        }

        // A kept entry is the rule carried over from the seed strategy. It appears as text with a
        // button, and the pickers return once switchEntry() has dropped it.
        const StrategyEntryPick entry = form_.entryPick(l.blocks);
        QWidget* entryBody = nullptr;
        if (entry.kept) {
            entryBody = keptRule(form_.seedEntryText().value_or(QStringLiteral("原战法的入场规则")),
                                 QStringLiteral("换一个入场"), QStringLiteral("st-switch-entry"), "st-kept-entry", [this] {
                                     form_.switchEntry();
                                     changed();
                                 });
        } else {
            entryBody = entrySection(l, entry);
        }
        ul->addWidget(section(QStringLiteral("入场：什么时候买"), entryBody));

        // Three cases follow: the carried-over rule as text, a plain holding period when there are
        // no exit blocks to choose from, or the full exit picker.
        const StrategyExitPick exit = form_.exitPick(l.blocks);
        QWidget* exitBody = nullptr;
        if (exit.kept) {
            exitBody = keptRule(form_.seedExitText().value_or(QStringLiteral("原战法的出场规则")),
                                QStringLiteral("换一个出场"), QStringLiteral("st-switch-exit"), "st-kept-exit", [this] {
                                    form_.switchExit();
                                    changed();
                                });
        } else if (!l.blocks || l.blocks->exits.empty()) {
            // On its own the slider goes through setHoldAlone(), inside the exit picker through
            // setHoldInExitPicker(), so the form can tell the two uses apart.
            exitBody = new SpecHoldRow(form_.hold(), [this](int v) { form_.setHoldAlone(v); });
        } else {
            // With no block chosen the picker falls back to the rule named hold.
            auto* picker = new StrategyExitPicker(
                l.blocks->exits, exit.block ? exit.block->rule : QStringLiteral("hold"), exit.preset, form_.hold(),
                [this](const QString& rule) {
                    // Asks for the blocks again at the tap instead of using l, whose pointer
                    // belongs to this rebuild and may be out of date by then.
                    form_.pickExit(rule, lists().blocks);
                    changed();
                },
                [this](int i) {
                    form_.pickExitPreset(i, lists().blocks);
                    changed();
                },
                // The slider shows its own value; nothing else depends on it.
                [this](int v) { form_.setHoldInExitPicker(v); });
            picker->setObjectName(QStringLiteral("st-exit"));
            exitBody = picker;
        }
        ul->addWidget(section(QStringLiteral("出场：什么时候卖"), exitBody));

        if (const auto n = form_.maxOpens())
            ul->addWidget(line(QStringLiteral("最多分 %1 笔买进（沿用原战法）").arg(*n), vtNoteStyle(this), nullptr, "st-max-opens"));
        // Shown once, whether the entry, the exit or both were carried over.
        if (entry.kept || exit.kept)
            ul->addWidget(line(QStringLiteral("沿用的规则这里只能整条换掉，里面的参数还改不了。"), vtNoteStyle(this), nullptr,
                               "st-kept-note"));

        auto* ll = static_cast<QVBoxLayout*>(lower_->layout());
        vtClearLayout(ll);
        ll->addWidget(new SpecSection(QStringLiteral("只练某些年份")));
        // Unlike the percent rows above it, this row is rebuilt after each change, so it gets its
        // value from the form every time.
        ll->addWidget(new SpecYearsRow(form_.yearFrom(), [this](std::optional<int> y) {
            form_.setYearFrom(y);
            changed();
        }));
        ll->addWidget(line(QStringLiteral("选了年份，这些局就不计分、不进画像 —— 你已经知道是哪几年了。"),
                           VtTextStyle(12, 400, VtColor::textMuted), nullptr));
    }

    // Builds the entry pickers. Without entry blocks there is just the pattern picker; with them,
    // patterns and indicators stand one above the other and act as a single choice.
    QWidget* entrySection(const StrategySpecLists& l, const StrategyEntryPick& pick) {
        const std::vector<TrainPattern> entries = form_.entryPatterns(l.patterns);
        // Passed by value to whichever picker is made, as it has to outlive this call.
        const auto onPattern = [this](const std::optional<QString>& id) {
            form_.pickEntryPattern(id);
            changed();
        };
        auto* box = new QWidget;
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        if (!l.blocks || l.blocks->entries.empty()) {
            col->addWidget(new SpecPatternPicker(QStringLiteral("st-entry"), entries, form_.entryOf(entries), onPattern, false));
        } else {
            box->setObjectName(QStringLiteral("st-entry"));
            col->addWidget(line(QStringLiteral("按形态"), VtTextStyle(12, 400, VtColor::textMuted), box));
            // The legend explains the verdict line on the cards, so it is shown only when at least
            // one pattern has a verdict.
            const bool verdicts = std::any_of(entries.begin(), entries.end(), [](const TrainPattern& p) { return p.verdict.has_value(); });
            if (verdicts) {
                col->addWidget(line(QStringLiteral("每张卡下面那行是回测结论：跟同期随便挑一天入场比，每笔多赚（少赚）几个点；"
                                                   "大盘那一阵的涨跌已经扣掉了。"),
                                    VtTextStyle(12, 400, VtColor::textSubtle), box, "st-entry-legend"));
            }
            // With an indicator chosen the pattern picker gets no selection, and with a pattern
            // chosen the indicator picker below gets none, so the two never both show a choice.
            col->addWidget(new SpecPatternPicker(QStringLiteral("st-entry"), entries,
                                                 pick.block ? std::nullopt : form_.entryOf(entries), onPattern, false));
            col->addSpacing(8);
            col->addWidget(line(QStringLiteral("按指标"), VtTextStyle(12, 400, VtColor::textMuted), box));
            col->addWidget(new StrategyEntryIndicators(
                l.blocks->entries, pick.block ? std::optional<QString>(pick.block->id) : std::nullopt, pick.preset,
                [this](const QString& id) {
                    form_.pickIndicator(id, lists().blocks);
                    changed();
                },
                [this](int i) {
                    form_.pickIndicatorPreset(i, lists().blocks);
                    changed();
                }));
        }
        // Applies to both layouts above: the chosen pattern stays selected, and the text says that
        // it cannot be practised now.
        if (form_.entryNotReady(l)) {
            col->addWidget(line(QStringLiteral("这个形态现在出不了题 —— 照它练会是随机行情。换一个上面能练的形态？"),
                                VtTextStyle(12, 400, VtColor::textMuted), box, "st-entry-not-ready"));
        }
        return box;
    }

    // The title over its body. Adding the body to the layout also gives it its parent, so callers
    // pass widgets without one.
    QWidget* section(const QString& title, QWidget* body) {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(new SpecSection(title, w));
        col->addWidget(body);
        return w;
    }

    // Empty instead of failing when the modes are not loaded.
    std::vector<TrainMode> allModes() const { return modesValue_.value.value_or(std::vector<TrainMode>{}); }

    // The form has the last word: without a complete draft nothing happens. With no save function
    // the draft is itself the answer and the sheet closes at once.
    void trySave() {
        if (saving_) return;
        const auto draft = form_.draft(name_->text(), memo_->text(), lists());
        if (!draft) return;
        if (!save_) {
            finish(*draft);
            return;
        }
        // Set before the coroutine starts, so that a second click during the wait is turned away
        // by the test at the top.
        saving_ = true;
        showActions();
        send(*draft);
    }

    QCoro::Task<> send(StrategyDraft draft) {
        QPointer<SpecSheetBody> self(this);
        // The function is copied into the coroutine's frame, because the sheet can be closed
        // during the wait and save_ would go with it.
        const StrategySaveFn fn = save_;
        const bool ok = co_await fn(draft);
        // After this point members are used again, so a body deleted in the meantime must end the
        // coroutine here.
        if (!self) co_return;
        saving_ = false;
        if (ok) {
            // On success the button is not enabled again before the sheet closes; on failure
            // showActions() brings it back for another try.
            finish(draft);
        } else {
            showActions();
        }
    }

    void finish(const StrategyDraft& draft) {
        *result_ = draft;
        // Closing comes after the result is written, since the waiting caller reads it when the
        // route has closed. Closing with true sets this apart from a dismissed sheet.
        if (auto* route = VtModalRoute::of(this)) route->close(true);
    }

    // A reference, so the scope must outlive the sheet.
    state::Scope& scope_;
    StrategySpecForm form_;
    StrategySaveFn save_;
    // Shared with showStrategySpecSheet(), which reads it after this body may already be deleted.
    std::shared_ptr<std::optional<StrategyDraft>> result_;
    SpecTextField* name_;
    SpecTextField* memo_;
    VtAsyncView* async_;
    SpecActions* actions_;
    QPointer<QWidget> formView_;
    QWidget* upper_ = nullptr;
    QWidget* lower_ = nullptr;
    bool rebuildQueued_ = false;
    bool saving_ = false;
    // Snapshots renewed together by refresh(). lists() hands out a pointer into blocksValue_, so
    // these must not be replaced while a rebuild is using it.
    state::Async<std::vector<TrainMode>> modesValue_;
    state::Async<std::vector<TrainPattern>> patternsValue_;
    state::Async<StrategyBlocks> blocksValue_;
    state::Watch modes_;
    state::Watch patterns_;
    state::Watch blocks_;
};

}  // namespace

// Gives the draft once it is finished, and saved if a save function was passed. Without a scope,
// or when the sheet is dismissed, it gives nothing. While save runs the sheet stays up, and it
// closes only if save answers true.
QCoro::Task<std::optional<StrategyDraft>> showStrategySpecSheet(QWidget* context, std::optional<TrainStrategy> editing,
                                                                std::optional<TrainStrategy> tmpl, StrategySaveFn save) {
    state::Scope* scope = vtScopeOf(context);
    if (!scope) co_return std::nullopt;
    auto result = std::make_shared<std::optional<StrategyDraft>>();
    StrategySpecForm form(editing, tmpl);
    // Built before the wait: a converted temporary inside co_await is freed twice by this compiler.
    std::function<QWidget*()> build = [scope, result, form = std::move(form), save = std::move(save)]() mutable -> QWidget* {
        auto* body = new SpecSheetBody(*scope, std::move(form), std::move(save), result);
        // The footer belongs to the body's logic but is placed by the sheet, outside the body's
        // own layout.
        return new VtSheet(body, body->actions(), 0.9);
    };
    const QVariant r = co_await showVtSheet(context, std::move(build));
    // finish() closes with a valid value after filling the result, so an invalid one means that
    // the sheet was left without a draft.
    if (!r.isValid()) co_return std::nullopt;
    co_return *result;
}

}  // namespace vt
