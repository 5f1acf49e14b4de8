/*
 * Edits a draft copy of the player's chart settings in a dialog. A tap on a chip changes only the
 * body's draft, then the content widget is thrown away and built again from it, so chips, notes
 * and period rows follow the new state. The confirm button copies the draft out before it closes
 * the dialog, and showChartSettingsSheet waits for that close and turns it into settings or none.
 * Storing the result is a separate step, applyChartSettings, which the dialog does not call.
 */
#include "features/training/ui/parts/chart_settings_sheet.h"

#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/fit_scroll.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/option_chip.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/training/ui/indicator_catalog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace vt {

namespace {

VtText* note(const QString& text, const QString& key, QWidget* parent) {
    auto* t = new VtText(text, VtTextStyle(12, 400, VtColor::textMuted), parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// Callers add their chips through layout() of the returned widget, which works because the flow
// layout is installed on it here. Chips stand 4 apart and the row adds no margin of its own.
QWidget* chipRow(QWidget* parent) {
    auto* w = new QWidget(parent);
    new VtFlowLayout(w, 4, 4);
    w->layout()->setContentsMargins(0, 0, 0, 0);
    return w;
}

}  // namespace

// The outer layout must exist before rebuild() runs, since rebuild() adds the content widget to
// it.
ChartSettingsBody::ChartSettingsBody(const ChartSettingsInputs& inputs, QWidget* parent)
    : QWidget(parent), in_(inputs), draft_(inputs.current, inputs.choices) {
    setObjectName(QStringLiteral("chart-settings-body"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    rebuild();
}

bool ChartSettingsBody::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
// The chip rows and notes wrap, so a narrower dialog needs more height; the answer comes from the
// layout at the width asked for.
int ChartSettingsBody::heightForWidth(int w) const { return vtLayoutHeight(layout(), w); }

QSize ChartSettingsBody::sizeHint() const { return QSize(480, heightForWidth(480)); }

// Builds the whole content from draft_. It usually runs inside the click of a chip that belongs to
// the old content, so that content is only hidden and left to deleteLater(); deleting it at once
// would destroy the chip while its signal is still being handled. Hidden, it takes no room in the
// layout until it goes.
void ChartSettingsBody::rebuild() {
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    const ChartSettings& v = draft_.value();
    // Wraps a change to the draft so that the rebuild follows it. The order matters: built first,
    // the chips would still show the state before the tap.
    const auto then = [this](auto fn) {
        return [this, fn] {
            fn();
            rebuild();
        };
    };
    const auto section = [&](const QString& heading, bool first = false) {
        if (!first) col->addSpacing(8);  // 12 between sections with the 4 of the column
        col->addWidget(note(heading, {}, content_));
    };

    section(QStringLiteral("主图"), true);
    auto* modes = chipRow(content_);
    for (VtChartMode m : vtEnumValues<VtChartMode>()) {
        auto* chip = new VtOptionChip(vtLabel(m), v.mode == m, then([this, m] { draft_.tapMode(m); }), modes);
        chip->setObjectName(QStringLiteral("sheet-mode-") + vtName(m));
        modes->layout()->addWidget(chip);
    }
    col->addWidget(modes);
    col->addWidget(note(draft_.modeNote(), QStringLiteral("mode-note"), content_));
    col->addWidget(note(QStringLiteral("下面「坐标类型 / K线样式」是你自己的偏好：分时期间不动它们，改任一项就回到 K 线。"), {}, content_));

    section(QStringLiteral("显示哪些指标 · 主图与副图都可多开"));
    auto* overlays = chipRow(content_);
    for (const auto& e : overlayCatalog(in_.hasBenchmark)) {
        // Copied out of the catalog entry because the click handler runs long after the loop and
        // must not hold a reference into the catalog.
        const VtOverlay o = e.value;
        // Several overlays can be on together, so a chip is lit when its value is in the list, not
        // when it equals one current value as with the modes. The sub-charts below work the same
        // way.
        const bool on = std::find(v.overlays.begin(), v.overlays.end(), o) != v.overlays.end();
        auto* chip = new VtOptionChip(e.label, on, then([this, o] { draft_.tapOverlay(o); }), overlays);
        chip->setObjectName(QStringLiteral("sheet-overlay-") + vtName(o));
        overlays->layout()->addWidget(chip);
    }
    col->addWidget(overlays);
    auto* subs = chipRow(content_);
    for (const auto& e : subCatalog(in_.extraLabel)) {
        const VtSubIndicator x = e.value;
        const bool on = std::find(v.subs.begin(), v.subs.end(), x) != v.subs.end();
        auto* chip = new VtOptionChip(e.label, on, then([this, x] { draft_.tapSub(x); }), subs);
        chip->setObjectName(QStringLiteral("sheet-sub-") + vtName(x));
        subs->layout()->addWidget(chip);
    }
    col->addWidget(subs);

    section(QStringLiteral("坐标类型"));
    auto* axes = chipRow(content_);
    for (VtPriceAxis a : vtEnumValues<VtPriceAxis>())
        axes->layout()->addWidget(new VtOptionChip(vtLabel(a), v.axis == a, then([this, a] { draft_.tapAxis(a); }), axes));
    col->addWidget(axes);
    col->addWidget(note(draft_.axisNote(), QStringLiteral("axis-note"), content_));

    section(QStringLiteral("K线样式"));
    auto* styles = chipRow(content_);
    for (VtCandleStyle s : vtEnumValues<VtCandleStyle>())
        styles->layout()->addWidget(
            new VtOptionChip(vtLabel(s), v.style == s, then([this, s] { draft_.tapStyle(s); }), styles));
    col->addWidget(styles);
    col->addWidget(note(draft_.styleNote(), QStringLiteral("style-note"), content_));

    // A labelled row of options, the label set a little lower to meet the chips' text.
    const auto optionRow = [&](const QString& label, const std::vector<std::pair<QString, bool>>& options,
                               const QString& keyPrefix, std::function<void(int)> choose) {
        // choose receives the position of the tapped option, so the order of the options is part
        // of the contract with each caller. The lambda is used only during this rebuild, but the
        // click handlers hold their own copies of choose and index.
        auto* row = new QWidget(content_);
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->setSpacing(0);
        auto* labelBox = new QWidget(row);
        auto* ll = new QVBoxLayout(labelBox);
        ll->setContentsMargins(0, 10, 0, 0);
        ll->addWidget(new VtText(label, VtTextStyle(12), labelBox), 0, Qt::AlignTop);
        // A fixed width makes the chips of all option rows start at the same x. It grows with the
        // text scale and is rounded up: at 1.25 it is 92 * 1.25 = 115.
        labelBox->setFixedWidth(static_cast<int>(std::ceil(92 * vtTextScale(this))));
        rl->addWidget(labelBox, 0, Qt::AlignTop);
        auto* chips = chipRow(row);
        for (std::size_t i = 0; i < options.size(); ++i) {
            const int index = static_cast<int>(i);
            auto* chip = new VtOptionChip(options[i].first, options[i].second, then([choose, index] { choose(index); }), chips);
            if (!keyPrefix.isEmpty()) chip->setObjectName(keyPrefix + options[i].first);
            chips->layout()->addWidget(chip);
        }
        rl->addWidget(chips, 1);
        col->addWidget(row);
    };

    if (in_.hasStrategy) {
        col->addSpacing(8);
        // The two chips are one yes/no choice, so exactly one is lit. Position 0 means draw and
        // position 1 means do not, which is what i == 0 turns back into a bool.
        optionRow(QStringLiteral("战法关键位"), {{QStringLiteral("画"), v.stratLevels}, {QStringLiteral("不画"), !v.stratLevels}},
                  QStringLiteral("strat-levels-"), [this](int i) { draft_.setStratLevels(i == 0); });
        col->addWidget(note(draft_.stratLevelsNote(), QStringLiteral("strat-levels-note"), content_));
    }

    // Asked from the draft at each rebuild, so the rows are those of the state just tapped, and
    // the heading is left out when there are none.
    const auto rows = draft_.paramRows();
    if (!rows.empty()) {
        col->addSpacing(8);
        col->addWidget(note(QStringLiteral("指标周期"), {}, content_));
        col->addWidget(note(QStringLiteral("只列当前开着的指标"), {}, content_));
        for (const ParamRow& r : rows) {
            std::vector<std::pair<QString, bool>> options;
            // The lit option is found by comparing texts, so r.current must be spelled exactly
            // like one of the options for a chip to be lit.
            for (const QString& o : r.options) options.emplace_back(o, o == r.current);
            const ParamGroup group = r.group;
            // The handler needs its own copy, as rows ends with this call. The chips were made in
            // the same order as this list, so a tap on the third chip gives i = 2 and picks
            // texts[2].
            const std::vector<QString> texts = r.options;
            optionRow(r.label, options, QStringLiteral("param-") + r.label + QLatin1Char('-'),
                      [this, group, texts](int i) { draft_.chooseParam(group, texts[static_cast<std::size_t>(i)]); });
        }
    }
    col->addStretch(1);
    layout()->addWidget(content_);
    // The new content may be taller or shorter than the old, for instance when a period row
    // appears, so the parent has to ask for the size again.
    updateGeometry();
}

// inputs is taken by value so that the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<ChartSettings>> showChartSettingsSheet(QWidget* context, ChartSettingsInputs inputs) {
    auto* body = new ChartSettingsBody(inputs);
    auto* scroll = new VtFitScroll;
    scroll->setBody(body);
    auto* cancel = new VtButton(QStringLiteral("取消"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("chart-settings-cancel"));
    cancel->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c).merge(vtTapTarget(c)); });
    auto* ok = new VtButton(QStringLiteral("确定"), VtButtonKind::filled);
    ok->setObjectName(QStringLiteral("chart-settings-ok"));
    ok->setStyleFn([](const QWidget* c) { return vtTapTarget(c); });
    auto* frame = new DialogFrame(QStringLiteral("K线设置"), scroll, {cancel, ok}, 520);
    frame->setObjectName(QStringLiteral("chart-settings-sheet"));
    // Lives in the coroutine's frame, so the confirm handler can write to it by reference while
    // the dialog is being awaited.
    std::optional<ChartSettings> result;
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, QVariant()); });
    // The draft is copied before the close, because closing is what lets the waiting coroutine go
    // on and read result.
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame, body, &result] {
        result = body->draft().value();
        DialogFrame::close(frame, true);
    });
    const QVariant r = co_await showVtDialog(context, frame);
    // Cancel closes with an invalid QVariant and confirm with true. Any close that does not carry
    // true counts as not confirmed, and the draft is dropped with the dialog.
    if (!r.isValid() || !r.toBool()) co_return std::nullopt;
    co_return result;
}

// The settings are moved on to the controller and its own answer is handed back unchanged.
QCoro::Task<bool> applyChartSettings(IndicatorPrefsController& controller, ChartSettings settings) {
    co_return co_await controller.applySettings(std::move(settings));
}

}  // namespace vt
