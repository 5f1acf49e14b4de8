/*
 * Lets the player pick a mode and filters in a dialog and opens a training game with them.
 * CustomEntry reads the mode list and starts the dialog; showCustomTrainSheet builds it around one
 * shared CustomTrain model and returns the model's result, which becomes a location to push.
 * Inside the dialog control runs one way: a tap changes the model, then sync() copies the model's
 * state into every widget. New controls should keep to that path, since widgets hold no choices of
 * their own.
 */
#include "features/lobby/ui/custom_train_sheet.h"

#include "app/router/router.h"
#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/fit_scroll.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/option_chip.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/lobby/state/lobby_locations.h"
#include "features/training/state/training_providers.h"

#include <QDate>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

VtTextStyle small(VtColor role) { return VtTextStyle(12, 400, role); }

// A non-empty key becomes the object name, by which the widget can be found.
VtText* note(const QString& s, VtColor role, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, small(role), parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// A child with room above it; shown and hidden as one.
QWidget* withGap(QWidget* child, int top, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, top, 0, 0);
    l->setSpacing(0);
    l->addWidget(child);
    return box;
}

// The layout belongs to the new widget; callers reach it again through layout() to add chips.
QWidget* chipWrap(QWidget* parent) {
    auto* w = new QWidget(parent);
    new VtFlowLayout(w, 4, 4);
    return w;
}

// A dense check-box row: the box in front, a title and a subtitle.
class CheckRow final : public VtStatefulButton {
public:
    CheckRow(const QString& title, const QString& subtitle, QWidget* parent) : VtStatefulButton(parent) {
        setCheckable(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(10);
        // Keeps 18 px clear for the box, which is no child widget: paintEvent draws it from x 1 to
        // 17.
        row->addSpacing(18);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(new VtText(title, VtTextStyle(14, 400, VtColor::text), this));
        col->addWidget(new VtText(subtitle, small(VtColor::textMuted), this));
        row->addLayout(col, 1);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A narrow row needs more lines of text, so the height follows from the width. The size
        // overrides below pass the layout's own answers on to the parent.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        // The title is a child text and not the button's own, so a screen reader would otherwise
        // find no name here.
        setAccessibleName(title);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        // Fixed at the top, from y 7 to 23, so the box stays beside the title when the subtitle
        // takes several lines.
        const QRectF box(1, 7, 16, 16);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent);
            p.drawRoundedRect(box, 3, 3);
            vtPaintIcon(p, box, icons::check, pal.onAccent, 14);
        } else {
            p.setPen(QPen(pal.textMuted, 1.5));
            p.setBrush(Qt::NoBrush);
            // The 1.5 px pen straddles the path, so moving the path in by half of it, 0.75, keeps
            // the outer edge on the same 16 px square as the filled box.
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
        }
        // Painted last so that the hover and press tint lies over the box.
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }
};

// The unscored line: its lead, "不计分" in bold and "。", wrapping as one text.
class NonscoringLine final : public QWidget {
public:
    // Lays out and paints its own text because one part of a wrapping line is bold. Measuring and
    // painting both go through laidOut(), so the height asked for matches the lines drawn.
    explicit NonscoringLine(QWidget* parent) : QWidget(parent) {
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void setLead(const QString& lead) {
        lead_ = lead;
        // Another lead can wrap to another number of lines, so the parent has to ask for the
        // height again.
        updateGeometry();
        update();
    }
    QString text() const { return lead_ + QStringLiteral("不计分。"); }
    // Only a starting size, measured at a width of 320; the real height comes from
    // heightForWidth().
    QSize sizeHint() const override { return QSize(320, heightForWidth(320)); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        QTextLayout tl(text(), font());
        // Rounded up, since cutting off the fraction could clip the last line.
        return static_cast<int>(std::ceil(laidOut(tl, w)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(vtPalette(this).accent);
        QTextLayout tl(text(), font());
        laidOut(tl, width());
        tl.draw(&p, QPointF(0, 0));
    }

private:
    // Hides QWidget::font(), so that measuring and painting use the same 12 px font at the current
    // text scale.
    QFont font() const { return VtTextStyle(12, 400).font(vtTextScale(this)); }
    // Breaks the text into lines of the given width, stacks them from y 0 and returns their total
    // height. The caller's layout is left ready to draw.
    double laidOut(QTextLayout& tl, int width) const {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextLayout::FormatRange range;
        // The bold part starts right after the lead and is three characters long. With a lead of
        // 10 characters it covers positions 10 to 12, and the full stop at 13 stays regular.
        range.start = static_cast<int>(lead_.size());
        range.length = 3;
        range.format = bold;
        tl.setFormats({range});
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        double y = 0;
        // createLine() gives an invalid line once the text is used up, which ends the loop; an
        // empty lead still leaves the fixed words to lay out.
        for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        tl.endLayout();
        return y;
    }
    QString lead_;
};

// Takes the modes by value because the coroutine outlives the click that started it. The entry is
// held by a QPointer, as the page may be gone by the time the dialog closes; then nothing is
// pushed.
QCoro::Task<> pickAndPush(QPointer<QWidget> entry, std::vector<TrainMode> modes) {
    const auto result = co_await showCustomTrainSheet(entry, std::move(modes));
    if (!result || !entry) co_return;
    if (auto* r = VtRouter::of(entry)) r->push(customTrainLocation(*result));
}

}  // namespace

// Pointers for sync() to reach the widgets, which their Qt parents own. The members ending in Box
// wrap a text together with the gap above it, so hiding the box leaves no empty strip.
struct CustomTrainBody::Parts {
    std::vector<std::pair<QString, VtOptionChip*>> modeChips;
    VtText* unsupported = nullptr;
    QWidget* unsupportedBox = nullptr;
    QWidget* years = nullptr;
    std::vector<std::pair<CustomTrainPreset, VtOptionChip*>> presetChips;
    QWidget* trend = nullptr;
    std::vector<std::pair<QString, VtOptionChip*>> trendChips;
    VtText* trendNote = nullptr;
    QWidget* trendNoteBox = nullptr;
    CheckRow* nost = nullptr;
    CheckRow* hold = nullptr;
    NonscoringLine* nonscoring = nullptr;
    QWidget* nonscoringBox = nullptr;
};

// Builds every section once, including those that do not apply to the current mode. The sync() at
// the end sets the first selection, texts and visibility.
CustomTrainBody::CustomTrainBody(std::shared_ptr<CustomTrain> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), parts_(std::make_shared<Parts>()) {
    setObjectName(QStringLiteral("custom-train-body"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    Parts& p = *parts_;

    col->addWidget(note(QStringLiteral("品类"), VtColor::textMuted, this));
    col->addSpacing(4);
    auto* modes = chipWrap(this);
    for (const TrainMode& m : model_->readyModes()) {
        // Captures the mode's id by value, since the loop variable is gone when the chip is
        // tapped. The other chips below capture their choice in the same way.
        auto* chip = new VtOptionChip(m.label, false, [this, id = m.mode] {
            model_->chooseMode(id);
            sync();
        }, modes);
        chip->setObjectName(QStringLiteral("custom-mode-") + m.mode);
        modes->layout()->addWidget(chip);
        p.modeChips.emplace_back(m.mode, chip);
    }
    col->addWidget(modes);

    p.unsupported = note(QString(), VtColor::textSubtle, this, QStringLiteral("filters-unsupported"));
    p.unsupportedBox = withGap(p.unsupported, 12, this);
    col->addWidget(p.unsupportedBox);

    p.years = new QWidget(this);
    auto* yl = new QVBoxLayout(p.years);
    yl->setContentsMargins(0, 12, 0, 0);
    yl->setSpacing(0);
    yl->addWidget(note(QStringLiteral("市况（可不选）"), VtColor::textMuted, p.years));
    yl->addSpacing(4);
    auto* presets = chipWrap(p.years);
    // The presets are worked out from today's year once, when the body is built, and are not
    // refreshed while the dialog is open.
    for (const CustomTrainPreset& preset : customTrainPresets(QDate::currentDate().year())) {
        // The whole preset is captured, as the model needs its range and not only its label.
        auto* chip = new VtOptionChip(preset.label, false, [this, preset] {
            model_->choosePreset(preset);
            sync();
        }, presets);
        chip->setObjectName(QStringLiteral("preset-%1-%2").arg(preset.from).arg(preset.to));
        presets->layout()->addWidget(chip);
        p.presetChips.emplace_back(preset, chip);
    }
    yl->addWidget(presets);
    yl->addSpacing(4);
    yl->addWidget(note(QStringLiteral("选了近年，一局会自动收短 —— 得留出之后几个月的行情才走得完"), VtColor::textSubtle, p.years,
                       QStringLiteral("preset-note-short")));
    yl->addSpacing(2);
    yl->addWidget(note(QStringLiteral("限定年代的局不计分 —— 知道这段是哪几年，双盲就没了"), VtColor::textSubtle, p.years,
                       QStringLiteral("preset-note-unscored")));
    col->addWidget(p.years);

    p.trend = new QWidget(this);
    auto* tl = new QVBoxLayout(p.trend);
    tl->setContentsMargins(0, 12, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(note(QStringLiteral("开局走势（可不选）"), VtColor::textMuted, p.trend));
    tl->addSpacing(2);
    tl->addWidget(note(QStringLiteral("看的是开局就揭示的那 60 根，不是后面的走势"), VtColor::textSubtle, p.trend));
    tl->addSpacing(4);
    auto* trends = chipWrap(p.trend);
    for (const CustomTrainTrend& t : customTrainTrends()) {
        const QString key = QString::fromLatin1(t.key);
        auto* chip = new VtOptionChip(t.chip, false, [this, key] {
            model_->chooseTrend(key);
            sync();
        }, trends);
        chip->setObjectName(QStringLiteral("setup-") + key);
        trends->layout()->addWidget(chip);
        p.trendChips.emplace_back(key, chip);
    }
    tl->addWidget(trends);
    p.trendNote = note(QString(), VtColor::textMuted, p.trend, QStringLiteral("setup-note"));
    p.trendNoteBox = withGap(p.trendNote, 4, p.trend);
    tl->addWidget(p.trendNoteBox);
    col->addWidget(p.trend);

    col->addSpacing(8);
    p.nost = new CheckRow(QStringLiteral("排除 ST / 退市"), QStringLiteral("涨跌停只有 ±5%、一字板扎堆，不泄露年代所以照常计分"), this);
    p.nost->setObjectName(QStringLiteral("custom-nost"));
    // toggled also fires when code changes the check state, which is why sync() blocks the signals
    // of both rows.
    connect(p.nost, &QAbstractButton::toggled, this, [this](bool on) {
        model_->setExcludeSt(on);
        sync();
    });
    col->addWidget(p.nost);
    p.hold = new CheckRow(QStringLiteral("开局就持有"),
                          QStringLiteral("接手一手已有的仓（成本落在开局看得见的那几十根里），这一局要决定的是走不走。不泄露未来，照常计分"),
                          this);
    p.hold->setObjectName(QStringLiteral("custom-hold"));
    connect(p.hold, &QAbstractButton::toggled, this, [this](bool on) {
        model_->setHold(on);
        sync();
    });
    col->addWidget(p.hold);

    p.nonscoring = new NonscoringLine(this);
    p.nonscoring->setObjectName(QStringLiteral("custom-nonscoring"));
    p.nonscoringBox = withGap(p.nonscoring, 8, this);
    col->addWidget(p.nonscoringBox);
    // No start button is set yet at this point; setStartButton() syncs once more when it comes.
    sync();
}

// Writes the whole model state into the widgets, whatever changed. One choice can affect other
// sections, for example whether years or trend are allowed, so a handler does not have to know
// which.
void CustomTrainBody::sync() {
    const CustomTrain& m = *model_;
    Parts& p = *parts_;
    for (auto& [id, chip] : p.modeChips) chip->setSelected(id == m.choice().mode);
    const auto unsupported = m.unsupportedText();
    // A missing text is written as empty as well as hidden, so the old note does not linger in the
    // widget.
    p.unsupported->setText(unsupported.value_or(QString()));
    p.unsupportedBox->setVisible(unsupported.has_value());
    p.years->setVisible(m.yearsAllowed());
    for (auto& [preset, chip] : p.presetChips) chip->setSelected(m.presetSelected(preset));
    // A section that is not allowed is only hidden; its chips remain and are kept in step with the
    // model.
    p.trend->setVisible(m.trendAllowed());
    for (auto& [key, chip] : p.trendChips) chip->setSelected(m.choice().setup == key);
    const auto description = m.trendDescription();
    p.trendNote->setText(description.value_or(QString()));
    p.trendNoteBox->setVisible(description.has_value());
    {
        // Without the blockers, setChecked() on a differing row would emit toggled, and its
        // handler would write to the model and enter sync() again from inside itself.
        const QSignalBlocker a(p.nost), b(p.hold);
        p.nost->setChecked(m.choice().excludeSt);
        p.hold->setChecked(m.choice().hold);
    }
    const auto lead = m.nonscoringLead();
    p.nonscoring->setLead(lead.value_or(QString()));
    p.nonscoringBox->setVisible(lead.has_value());
    if (start_) {
        start_->setText(m.startLabel());
        // With no current mode there is nothing to start, so the dialog can then only be cancelled
        // or dismissed.
        start_->setEnabled(m.currentMode() != nullptr);
    }
    // Sections that appear or vanish change the height the body needs.
    updateGeometry();
}

QCoro::Task<std::optional<CustomTrainResult>> showCustomTrainSheet(QWidget* context, std::vector<TrainMode> modes) {
    // Shared between the body and this coroutine, so that the choices outlive the widgets that
    // edit them.
    auto model = std::make_shared<CustomTrain>(std::move(modes));
    auto* body = new CustomTrainBody(model);
    auto* scroll = new VtFitScroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the dialog's own background show through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setBody(body);
    auto* cancel = new VtButton(QStringLiteral("取消"), VtButtonKind::text);
    cancel->setObjectName(QStringLiteral("custom-cancel"));
    cancel->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c).merge(vtTapTarget(c)); });
    auto* start = new VtButton(QStringLiteral("开始"), VtButtonKind::filled);
    start->setObjectName(QStringLiteral("custom-start"));
    start->setStyleFn([](const QWidget* c) { return vtTapTarget(c); });
    // Syncs at once, so the button has its label and enabled state before the dialog is shown.
    body->setStartButton(start);
    auto* frame = new DialogFrame(QStringLiteral("指定训练"), scroll, {cancel, start}, 520);
    frame->setObjectName(QStringLiteral("custom-train-sheet"));
    // Cancel closes with an invalid value and start with true; the check after the wait turns
    // everything but true into none.
    QObject::connect(cancel, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, QVariant()); });
    QObject::connect(start, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    const QVariant r = co_await showVtDialog(context, frame);
    if (!r.isValid() || !r.toBool()) co_return std::nullopt;
    // Read from the model and not from the body, which may have gone with the dialog.
    co_return model->result();
}

CustomEntry::CustomEntry(state::Scope& scope, QWidget* parent) : QWidget(parent), scope_(scope) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    button_ = new VtButton(QStringLiteral("指定"), VtButtonKind::text, this);
    button_->setObjectName(QStringLiteral("lobby-custom"));
    button_->setGlyph(icons::tune);
    button_->setStyleFn([](const QWidget* c) { return vtTertiaryButton(c, c->isEnabled()).merge(vtTapTarget(c)); });
    l->addWidget(button_);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        // Read again at the click instead of being kept from refresh(), so the dialog opens with
        // the list as it is now.
        const auto modes = scope_.read(trainModesProvider);
        if (modes.value && !modes.error) pickAndPush(this, *modes.value);
    });
    watch_ = scope_.watch(trainModesProvider, [this] { refresh(); });
    // Sets the first state directly; later ones come through the watch.
    refresh();
}

void CustomEntry::refresh() {
    const auto modes = scope_.read(trainModesProvider);
    // A list kept from before a failed load does not count.
    button_->setEnabled(modes.value && !modes.error && !modes.value->empty());
}

}  // namespace vt
