/*
 * Builds the back-test form as three cards and turns the player's choices into the request handed
 * to onRun_. All choices live in state_; the cards are thrown away and built again from it
 * whenever a choice changes what they show. Edits go through change, which updates state_ at once
 * and queues one rebuild, while the hold, stop-loss and take-profit rows write to state_ directly.
 * The stop-loss and take-profit rows are made once and moved from build to build, so rebuild must
 * detach them before it clears the layout.
 */
#include "features/backtest/ui/backtest_form.h"

#include "design/button.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/option_chip.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/strategy/api.h"

#include <QTimer>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtTextStyle muted(double size = 12) { return VtTextStyle(size, 400, VtColor::textMuted); }

// Returns the widget and hands its layout back through out, so a card can keep adding rows to it.
// Margins and spacing are zero; the gaps come from explicit addSpacing calls.
QWidget* column(QWidget* parent, QVBoxLayout** out) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    *out = l;
    return w;
}

// Marks the chip whose value equals selected; if none matches, none is marked. A tap only reports
// its value, and the mark moves when the form is rebuilt from state_.
QWidget* chipRow(const QString& keyPrefix, const std::vector<int>& values, int selected, const QString& unit,
                 std::function<void(int)> onPick, QWidget* parent) {
    auto* chips = new QWidget(parent);
    auto* flow = new VtFlowLayout(chips, 8, 8);
    for (int v : values) {
        // onPick and v are captured by value, because the chip is tapped long after this function
        // has returned.
        auto* chip = new VtOptionChip(QString::number(v) + unit, v == selected, [onPick, v] { onPick(v); }, chips);
        // The value is part of the object name, so prefix "bt-slots-" with 5 gives "bt-slots-5".
        chip->setObjectName(keyPrefix + QString::number(v));
        flow->addWidget(chip);
    }
    return chips;
}

}  // namespace

// state_ is read from last_, not from the parameter last, which has been moved from by then.
// Members initialise in declaration order, so last_ has to be declared before state_.
BacktestForm::BacktestForm(std::vector<TrainPattern> patterns, std::vector<TrainMode> modes, bool modesLoading, RunFn onRun,
                           std::optional<json::Json> last, std::optional<QString> initialPattern, QWidget* parent)
    : QWidget(parent),
      patterns_(std::move(patterns)),
      modes_(std::move(modes)),
      modesLoading_(modesLoading),
      onRun_(std::move(onRun)),
      last_(std::move(last)),
      initialPattern_(std::move(initialPattern)),
      state_(BacktestFormState::fromLast(last_)) {
    setObjectName(QStringLiteral("bt-form"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
    // Both rows must exist before the first rebuild, which detaches them and then places them in
    // the strategy card. Their callbacks skip change, so entering a percentage does not tear down
    // the form around the field.
    stop_ = new SpecPctRow(QStringLiteral("止损"), QStringLiteral("跌多少就走，留空不设"),
                           [this](std::optional<double> v) { state_.stopLossPct = v; }, state_.stopLossPct, QStringLiteral("bt-stop"));
    take_ = new SpecPctRow(QStringLiteral("止盈"), QStringLiteral("涨多少就走，留空不设"),
                           [this](std::optional<double> v) { state_.takeProfitPct = v; }, state_.takeProfitPct, QStringLiteral("bt-take"));
    rebuild();
}

BacktestForm::~BacktestForm() {
    // The rows may be out of the layout between two builds.
    delete stop_;
    // Deleting a child widget also takes it out of its parent, so a card still holding these rows
    // will not delete them a second time.
    delete take_;
}

void BacktestForm::setCatalogues(std::vector<TrainPattern> patterns, std::vector<TrainMode> modes, bool modesLoading) {
    patterns_ = std::move(patterns);
    modes_ = std::move(modes);
    modesLoading_ = modesLoading;
    // Built at once, not queued: rebuild settles state_ against the new catalogues before a card
    // reads them.
    rebuild();
}

void BacktestForm::change(const std::function<void(BacktestFormState&)>& edit) {
    // Applied straight away, so a run started before the queued rebuild already uses the new
    // value. Several edits in a row share one rebuild.
    edit(state_);
    // After the tap that asked for it: the tapped card goes with the old build.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    vtLater(this, [this] {
        rebuildQueued_ = false;
        rebuild();
    });
}

void BacktestForm::rebuild() {
    // Comes before the cards are built, because they read the settled state_ for their selected
    // values and for whether a run is blocked.
    state_.settle(patterns_, modes_, last_, initialPattern_);
    // Qt deletes children with their parent. Left inside the old strategy card, both rows would go
    // with it when the layout is cleared, and stop_ and take_ would dangle.
    stop_->setParent(nullptr);
    take_->setParent(nullptr);
    // Painting is held back while the form is empty or half built, which would otherwise show as a
    // flicker.
    setUpdatesEnabled(false);
    vtClearLayout(col_);
    col_->addWidget(text(QStringLiteral("把你练熟的形态跑遍历史，看它到底成不成立。"), muted(13), this));
    col_->addSpacing(16);
    col_->addWidget(instrumentCard());
    col_->addSpacing(16);
    col_->addWidget(strategyCard());
    col_->addSpacing(16);
    col_->addWidget(windowCard());
    setUpdatesEnabled(true);
}

QWidget* BacktestForm::instrumentCard() {
    QVBoxLayout* l = nullptr;
    QWidget* body = column(nullptr, &l);
    l->addWidget(new SpecSection(QStringLiteral("品类：在什么上面跑"), body));
    const auto backtestable = BacktestFormState::backtestable(modes_);
    if (!backtestable.empty()) {
        l->addWidget(new SpecModePicker(backtestable, state_.mode, [this](const QString& id) { change([id](auto& s) { s.mode = id; }); }, body));
    } else {
        // An empty list has two meanings, told apart by modesLoading_: the catalogue is still on
        // its way, or it has nothing that can be back-tested.
        l->addWidget(text(modesLoading_ ? QStringLiteral("正在取品类清单…") : QStringLiteral("没有可回测的品类"), muted(13), body,
                          QStringLiteral("bt-mode-empty")));
    }
    // Modes that can't be back-tested are listed with the reason instead of being left out.
    for (const TrainMode& m : BacktestFormState::blocked(modes_)) {
        l->addSpacing(4);
        l->addWidget(text(m.label + QStringLiteral("：") + BacktestFormState::whyNoBacktest(m), VtTextStyle(12, 400, VtColor::textSubtle),
                          body, QStringLiteral("bt-blocked-") + m.mode));
    }
    // The direction choice appears only when a mode is selected and it allows shorting. Picking
    // another mode goes through change, so the rebuild adds or removes this section.
    if (const auto current = state_.current(modes_); current && current->allowShort) {
        l->addSpacing(16);
        l->addWidget(new SpecSection(QStringLiteral("方向：做多还是做空"), body));
        l->addWidget(new SpecDirectionPicker(state_.direction, [this](const QString& d) { change([d](auto& s) { s.direction = d; }); }, body));
        l->addSpacing(4);
        l->addWidget(text(QStringLiteral("这些形态原本是做多用的。反着做一遍能回答「这个形态失效时反手做空行不行」—— 不是把收益取个负号，"
                                         "止损、最大不利偏移、平不掉的那一根，方向都不一样。"),
                          muted(), body));
    }
    l->addSpacing(16);
    l->addWidget(new SpecSection(QStringLiteral("样本"), body));
    // The sample size goes through change although no other section depends on it: the chips show
    // their selection only as built.
    l->addWidget(chipRow(QStringLiteral("bt-universe-"), {100, 400, 1000}, state_.universe, QStringLiteral(" 只"),
                         [this](int v) { change([v](auto& s) { s.universe = v; }); }, body));
    l->addSpacing(4);
    l->addWidget(text(QStringLiteral("标的按代码哈希确定性抽样 —— 同样的参数跑两次给同样的数，改一个参数看到的变化就是那个参数带来的。"), muted(), body));
    l->addSpacing(12);
    l->addWidget(text(QStringLiteral("同时最多持有"), VtTextStyle(13), body));
    l->addSpacing(4);
    l->addWidget(chipRow(QStringLiteral("bt-slots-"), {5, 10, 20, 50}, state_.slotCount, QStringLiteral(" 笔"),
                         [this](int v) { change([v](auto& s) { s.slotCount = v; }); }, body));
    l->addSpacing(4);
    l->addWidget(text(QStringLiteral("只影响下面那条资金曲线（模拟一个几槽位的账户），不影响上面的每笔统计 —— 后者是这个形态本身的性质，与仓位无关。"),
                      muted(), body));
    auto* card = new SpecFormCard(QStringLiteral("标的"), body, this);
    card->setObjectName(QStringLiteral("bt-card-instrument"));
    return card;
}

QWidget* BacktestForm::strategyCard() {
    QVBoxLayout* l = nullptr;
    QWidget* body = column(nullptr, &l);
    l->addWidget(new SpecSection(QStringLiteral("入场：哪个形态出现时买"), body));
    const auto entries = BacktestFormState::entries(patterns_);
    // Without entry patterns the card says so in place of the picker; without exit patterns,
    // further down, that part is left out altogether.
    if (!entries.empty()) {
        l->addWidget(new SpecPatternPicker(QStringLiteral("bt-entry"), entries, state_.entryPattern,
                                           [this](const std::optional<QString>& id) { change([id](auto& s) { s.entryPattern = id; }); },
                                           false, body));
    } else {
        l->addSpacing(12);
        l->addWidget(text(QStringLiteral("服务端没有给出任何买点形态 —— 清单接口回的是空的"), muted(13), body));
        l->addSpacing(12);
    }
    l->addSpacing(16);
    l->addWidget(new SpecSection(QStringLiteral("出场：什么时候卖"), body));
    // Writes state_.hold without a rebuild, so the row being edited stays in place. The next
    // rebuild makes a new row from the stored value.
    l->addWidget(new SpecHoldRow(state_.hold, [this](int v) { state_.hold = v; }, body));
    l->addSpacing(8);
    // Adding the rows to this layout makes body their parent again, which ends the detached state
    // rebuild put them in.
    l->addWidget(stop_);
    l->addWidget(take_);
    const auto exits = BacktestFormState::exits(patterns_);
    if (!exits.empty()) {
        l->addSpacing(8);
        l->addWidget(text(QStringLiteral("也可以让卖点形态来决定出场 —— 买点与卖点是成对的镜像，配对跑一遍才答得出「用它的镜像出场，比拿满 N 根强吗」。"),
                          muted(), body));
        l->addSpacing(4);
        l->addWidget(new SpecPatternPicker(QStringLiteral("bt-exit"), exits, state_.exitPattern,
                                           [this](const std::optional<QString>& id) { change([id](auto& s) { s.exitPattern = id; }); },
                                           true, body));
    }
    auto* card = new SpecFormCard(QStringLiteral("战法"), body, this);
    card->setObjectName(QStringLiteral("bt-card-strategy"));
    return card;
}

QWidget* BacktestForm::windowCard() {
    QVBoxLayout* l = nullptr;
    QWidget* body = column(nullptr, &l);
    l->addWidget(new SpecSection(QStringLiteral("区间：从哪一年开始"), body));
    l->addWidget(new SpecYearsRow(state_.yearFrom, [this](std::optional<int> y) { change([y](auto& s) { s.yearFrom = y; }); }, body));
    l->addSpacing(16);
    l->addWidget(text(QStringLiteral("信号在收盘后成立，成交按「下一根」的收盘价算（含手续费与滑点）—— 同一根既算信号又成交是前视偏差，那个数字会骗人。"),
                      muted(), body));
    l->addSpacing(24);
    auto* run = new VtButton(QStringLiteral("开始回测"), VtButtonKind::filled, body);
    run->setObjectName(QStringLiteral("bt-run"));
    run->setStyleFn([](const QWidget* w) { return vtFocusButton(w).merge(vtTapTarget(w)); });
    run->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One optional reason drives both the button and the line below it: a value disables the
    // button and is shown as text, an empty one enables it.
    const auto blocked = state_.whyBlocked(modesLoading_);
    run->setEnabled(!blocked);
    connect(run, &QAbstractButton::clicked, this, [this] {
        // Tested again at the click, since hold, stop-loss and take-profit change state_ without a
        // rebuild and the button may reflect older values. The onRun_ test matters because calling
        // an empty std::function throws.
        if (!state_.whyBlocked(modesLoading_) && onRun_) onRun_(state_.request());
    });
    l->addWidget(run);
    if (blocked) {
        l->addSpacing(8);
        auto* why = text(*blocked, muted(13), body, QStringLiteral("bt-run-blocked"));
        why->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->addWidget(why);
    }
    auto* card = new SpecFormCard(QStringLiteral("区间与费用"), body, this);
    card->setObjectName(QStringLiteral("bt-card-window"));
    return card;
}

}  // namespace vt
