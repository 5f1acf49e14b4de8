/*
 * Builds and paints the widgets that rule forms are put together from. A picker turns its input
 * into one SpecOptionCardArgs per choice, makes a SpecOptionCard of each and lays them out in a
 * SpecOptionGrid; a tap then runs the card's onTap, which passes the choice to the picker's
 * callback. A card's selected look is fixed when it is built, so a new choice shows only after the
 * owner builds the cards again. The percent field and the hold slider instead change in place and
 * report each change.
 */
#include "features/strategy/ui/rule_form.h"

#include "core/time/clock.h"
#include "design/flow_layout.h"
#include "design/layout.h"
#include "design/option_chip.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/tile_grid.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

// Also the width a card asks for in its own size hint.
constexpr double kCardMin = 220;
constexpr double kCardGap = 8;
// Before text scaling. The percent row indents its hint by the same width, which puts the hint
// under the field.
constexpr double kLabelWidth = 88;

// Lets the mouse through to the widget below, so a press on a card's title or note presses the
// card. Returns its argument so it can wrap a new expression.
VtText* passive(VtText* t) {
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    return t;
}

// Whole pixels after text scaling: 88 at a scale of 1.25 gives 110.
int scaled(const QWidget* w, double px) { return static_cast<int>(std::round(px * vtTextScale(w))); }

// The small bordered box of a card's tag.
class TagBox final : public QWidget {
public:
    TagBox(const QString& text, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(4, 2, 4, 2);
        auto* t = new VtText(text, VtTextStyle(11, 400, VtColor::textSubtle), this);
        t->setWordWrap(false);
        l->addWidget(t);
        // Fixed both ways, so in a narrow card the title gives way and the tag keeps its size.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        vtPaintDecoration(p, QRectF(rect()), VtDecoration{Qt::transparent, VtSide{1, pal.border}, vtOf(this).brSm()});
    }
};

// A field with "%" after the text.
class PctField final : public QLineEdit {
public:
    explicit PctField(QWidget* parent) : QLineEdit(parent) {
        suffix_ = new VtText(QStringLiteral("%"), VtTextStyle(14, 400, VtColor::textMuted), this);
        suffix_->setWordWrap(false);
        suffix_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps typed text away from the right end, where the sign is drawn.
        setTextMargins(0, 0, 14, 0);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLineEdit::resizeEvent(e);
        const QSize s = suffix_->sizeHint();
        // Placed by hand because the sign is in no layout: in a field 200 px wide, a sign 12 px
        // wide starts at 200 - 12 - 10 = 178.
        suffix_->setGeometry(width() - s.width() - 10, (height() - s.height()) / 2, s.width(), s.height());
    }

private:
    VtText* suffix_;
};

}  // namespace

SpecFormCard::SpecFormCard(const QString& title, QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setSpacing(0);
    col->addWidget(new VtText(title, VtTextStyle(16, 500), this));
    col->addSpacing(10);
    // The card owns the child from here on, whatever parent it had before.
    child->setParent(this);
    col->addWidget(child);
    fitPadding();
}

void SpecFormCard::fitPadding() {
    const int inset = VtLayout::of(this).width >= 600 ? 16 : 8;
    // The left margin can stand for all four because they are set together. An unchanged inset is
    // left alone, as this runs on each resize and new margins make the layout run again.
    if (layout()->contentsMargins().left() != inset) layout()->setContentsMargins(inset, inset, inset, inset);
}

void SpecFormCard::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitPadding();
}

void SpecFormCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
}

SpecSection::SpecSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 8);
    l->addWidget(new VtText(title, VtTextStyle(14, 600), this));
}

SpecOptionGrid::SpecOptionGrid(const std::vector<QWidget*>& cards, QWidget* parent) : QWidget(parent) {
    auto* grid = new VtTileGridLayout(this, kCardMin, 1e9, 1 << 20, kCardGap);
    for (QWidget* c : cards) grid->addWidget(c);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height follows from the width: a narrower grid has fewer columns and so more rows.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Stacks the title row, note, detail and description. A missing note or detail adds neither a
// widget nor its gap, and the line limits keep one long text from stretching the whole row of
// cards.
SpecOptionCard::SpecOptionCard(SpecOptionCardArgs a, QWidget* parent) : VtStatefulButton(parent), selected_(a.selected) {
    if (!a.key.isEmpty()) setObjectName(a.key);
    setFocusPolicy(Qt::TabFocus);
    // The selected look comes from selected_, not from the button's checked state, so a click
    // alone does not change it.
    setCheckable(false);
    // The title is drawn by a child widget and the button has no text of its own, so a screen
    // reader needs the name set here.
    setAccessibleName(a.title);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    auto* title = passive(new VtText(a.title, VtTextStyle(14, 600), this));
    title->setWordWrap(false);
    title->setMaxLines(1);
    // With its width hint ignored, a long title does not widen the card; it takes the room the tag
    // leaves.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(title, 1);
    if (a.tag) top->addWidget(new TagBox(*a.tag, this), 0, Qt::AlignVCenter);
    col->addLayout(top);
    if (a.note) {
        col->addSpacing(8);
        const VtColor role = a.tone > 0 ? VtColor::up : a.tone < 0 ? VtColor::down : VtColor::textMuted;
        auto* note = passive(new VtText(*a.note, VtTextStyle(12, 400, role).withTabular(), this));
        note->setMaxLines(3);
        col->addWidget(note);
    }
    if (a.detail) {
        col->addSpacing(2);
        auto* detail = passive(new VtText(*a.detail, VtTextStyle(11, 400, VtColor::textSubtle).withTabular(), this));
        detail->setMaxLines(4);
        col->addWidget(detail);
    }
    col->addSpacing(4);
    auto* description = passive(new VtText(a.description, VtTextStyle(12, 400, VtColor::textSubtle), this));
    description->setMaxLines(3);
    col->addWidget(description);
    // Cards in a row share the tallest one's height; the extra room goes below.
    col->addStretch(1);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    // An empty onTap is allowed: the card still takes clicks but does nothing.
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(a.onTap)] {
        if (onTap) onTap();
    });
}

// Asks for the column minimum and the height its texts need at that width, so long texts make the
// hint taller, not wider.
QSize SpecOptionCard::sizeHint() const {
    const int w = static_cast<int>(kCardMin);
    return QSize(w, heightForWidth(w));
}

// Taken from the layout, since the wrapped texts decide how tall the card is at a given width.
bool SpecOptionCard::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int SpecOptionCard::heightForWidth(int width) const { return vtLayoutHeight(layout(), width); }

void SpecOptionCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double r = vtOf(this).brSm();
    // Only the painted border gets thicker on selection; the content margins stay at 12, so the
    // texts do not shift.
    const VtSide side = selected_ ? VtSide{2, pal.accent} : VtSide{1, pal.border};
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.surfaceHigh, side, r});
    // Comes after the decoration, whose fill would otherwise cover it.
    paintOverlay(p, QRectF(rect()), r, *vtThemeData(this).textButton.overlay);
}

SpecModePicker::SpecModePicker(const std::vector<TrainMode>& modes, const std::optional<QString>& selected,
                               std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent) {
    // Made without a parent; adding them to the grid's layout gives them one.
    std::vector<QWidget*> cards;
    for (const TrainMode& m : modes) {
        SpecOptionCardArgs a;
        a.key = QStringLiteral("bt-mode-") + m.mode;
        // With nothing selected, or a mode that is not in the list, no card is marked.
        a.selected = selected && *selected == m.mode;
        a.title = m.label;
        if (m.backtestPoolSize) a.note = QStringLiteral("可回测 %1 只").arg(*m.backtestPoolSize);
        a.description = m.allowShort ? QStringLiteral("可做多也可做空") : QStringLiteral("只做多");
        // The id is copied, so a tap does not depend on the caller's modes still being there.
        // onChanged is called unchecked and must be set.
        a.onTap = [onChanged, id = m.mode] { onChanged(id); };
        cards.push_back(new SpecOptionCard(std::move(a)));
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new SpecOptionGrid(cards, this));
}

SpecDirectionPicker::SpecDirectionPicker(const QString& direction, std::function<void(const QString&)> onChanged,
                                         QWidget* parent)
    : QWidget(parent) {
    struct Choice {
        const char* key;
        const char* title;
        const char* description;
        const char* side;
    };
    const Choice choices[] = {
        {"bt-dir-long", "做多", "形态出现时买入，之后按出场规则卖出", "long"},
        {"bt-dir-short", "做空", "形态出现时卖空，之后买回来平掉", "short"},
    };
    std::vector<QWidget*> cards;
    for (const Choice& c : choices) {
        SpecOptionCardArgs a;
        a.key = QString::fromLatin1(c.key);
        // Titles and descriptions are Chinese and need fromUtf8; fromLatin1 would garble them and
        // is fit only for the plain ASCII keys and sides.
        a.title = QString::fromUtf8(c.title);
        a.description = QString::fromUtf8(c.description);
        // Any direction other than "long" or "short" leaves both cards unmarked.
        a.selected = direction == QLatin1String(c.side);
        a.onTap = [onChanged, side = QString::fromLatin1(c.side)] { onChanged(side); };
        cards.push_back(new SpecOptionCard(std::move(a)));
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new SpecOptionGrid(cards, this));
}

SpecPatternPicker::SpecPatternPicker(const QString& keyPrefix, const std::vector<TrainPattern>& patterns,
                                     const std::optional<QString>& selected,
                                     std::function<void(const std::optional<QString>&)> onPick, bool allowNone,
                                     QWidget* parent)
    : QWidget(parent) {
    std::vector<QWidget*> cards;
    if (allowNone) {
        SpecOptionCardArgs a;
        a.title = QStringLiteral("不用形态出场");
        a.description = QStringLiteral("只按上面的持有根数 / 止盈止损");
        // No pattern is a choice in its own right, so this card is marked when selected is empty.
        // An id that matches no pattern marks neither this card nor another.
        a.selected = !selected;
        a.onTap = [onPick] { onPick(std::nullopt); };
        cards.push_back(new SpecOptionCard(std::move(a)));
    }
    for (const TrainPattern& pat : patterns) {
        SpecOptionCardArgs a;
        // The prefix tells apart two pickers that list the same patterns on one form: "a" and "b"
        // with the id "x" give "a-x" and "b-x".
        a.key = keyPrefix + QLatin1Char('-') + pat.id;
        a.selected = selected && *selected == pat.id;
        a.title = pat.name;
        a.description = pat.hint;
        if (!pat.trainable) a.tag = QStringLiteral("只回测");
        // Without a verdict the card has no note or detail, and tone stays at 0.
        if (pat.verdict) {
            a.note = pat.verdict->lineFor(false);
            a.detail = pat.verdict->rulerLine();
            a.tone = pat.verdict->direction();
        }
        a.onTap = [onPick, id = pat.id] { onPick(id); };
        cards.push_back(new SpecOptionCard(std::move(a)));
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // Happens only when there are no patterns and allowNone is false, as the "no pattern" card
    // counts too.
    if (cards.empty()) {
        l->addWidget(new VtText(QStringLiteral("没有可选的形态"), VtTextStyle(14, 400, VtColor::textMuted), this));
    } else {
        l->addWidget(new SpecOptionGrid(cards, this));
    }
}

std::optional<double> readSpecPct(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

QString specPctText(std::optional<double> value) {
    if (!value) return {};
    // Writes 5.0 as "5" and keeps large whole numbers out of exponent form. The bound keeps the
    // cast within qint64 and sends infinity to the line below.
    if (*value == std::trunc(*value) && std::abs(*value) < 1e15) return QString::number(static_cast<qint64>(*value));
    // The shortest form still reads back as the same double, so readSpecPct returns the value the
    // row was given.
    return QString::number(*value, 'g', QLocale::FloatingPointShortest);
}

SpecPctRow::SpecPctRow(const QString& label, const QString& hint, std::function<void(std::optional<double>)> onChanged,
                       std::optional<double> value, const QString& key, QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* name = new VtText(label, VtTextStyle(14), this);
    name->setWordWrap(false);
    name->setFixedWidth(scaled(this, kLabelWidth));
    row->addWidget(name, 0, Qt::AlignVCenter);
    field_ = new PctField(this);
    if (!key.isEmpty()) field_->setObjectName(key);
    // Set before textChanged is connected, so filling in the starting value reports nothing.
    field_->setText(specPctText(value));
    // Only a hint to on-screen keyboards; other characters can still be typed or pasted, and
    // readSpecPct turns them down.
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    row->addWidget(field_, 1);
    col->addLayout(row);
    auto* under = new QHBoxLayout;
    under->setSpacing(0);
    under->addSpacing(scaled(this, kLabelWidth));
    under->addWidget(new VtText(hint, VtTextStyle(12, 400, VtColor::textSubtle), this), 1);
    col->addLayout(under);
    // Runs on each edit, half-typed numbers included: typing 0.5 reports none for "0" and "0.",
    // then 0.5.
    connect(field_, &QLineEdit::textChanged, this, [onChanged = std::move(onChanged)](const QString& t) {
        if (onChanged) onChanged(readSpecPct(t));
    });
}

SpecYearsRow::SpecYearsRow(std::optional<int> yearFrom, std::function<void(std::optional<int>)> onChanged,
                           QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new VtText(QStringLiteral("从哪一年起"), VtTextStyle(13), this));
    auto* chips = new QWidget(this);
    auto* flow = new VtFlowLayout(chips, 8, 8);
    // The current year counts as one of the years offered: in 2030 the three-year chip starts at
    // 2028 and covers 2028, 2029 and 2030. Local time makes the year turn at the player's own
    // midnight.
    const int y = appClock().now().toLocalTime().date().year();
    const std::pair<QString, std::optional<int>> choices[] = {
        {QStringLiteral("全部"), std::nullopt},
        {QStringLiteral("近 3 年"), y - 2},
        {QStringLiteral("近 5 年"), y - 4},
        {QStringLiteral("近 10 年"), y - 9},
    };
    for (const auto& [label, value] : choices) {
        // Two empty values are equal, so no first year marks the first chip. A year that is none
        // of the four marks no chip: 2028, picked in 2030 as three years, matches nothing in 2031,
        // when the chips stand for 2029, 2027 and 2022.
        auto* chip = new VtOptionChip(label, value == yearFrom, [onChanged, value] { onChanged(value); }, chips);
        // The name holds the year itself, such as bt-years-2028, so it changes with the calendar.
        chip->setObjectName(QStringLiteral("bt-years-") + (value ? QString::number(*value) : QStringLiteral("all")));
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    col->addWidget(new VtText(QStringLiteral("用来看这条规则换个市况还灵不灵 —— 不是用来挨个试、直到找出一段它能赢的：那是拿结果选输入，"
                                             "试出来的数字一个都不能信。切窄之后样本会变少，少到说不上话时报告顶部会提醒你。"),
                              VtTextStyle(12, 400, VtColor::textMuted), this));
}

SpecHoldRow::SpecHoldRow(int hold, std::function<void(int)> onChanged, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* label = new VtText(QStringLiteral("拿满"), VtTextStyle(14), this);
    label->setWordWrap(false);
    label->setFixedWidth(scaled(this, kLabelWidth));
    row->addWidget(label, 0, Qt::AlignVCenter);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("bt-hold"));
    slider_->setRange(1, 60);
    slider_->setSingleStep(1);
    slider_->setPageStep(5);
    slider_->setValue(std::clamp(hold, 1, 60));
    row->addWidget(slider_, 1);
    // Uses the hold as given, not the clamped one: 90 reads as 90 beside a slider standing at 60.
    const QString text = QStringLiteral("%1 根").arg(hold);
    slider_->setAccessibleDescription(text);
    slider_->setToolTip(text);
    value_ = new VtText(text, VtTextStyle(13).withTabular(), this);
    value_->setWordWrap(false);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the slider's length steady when the number goes from 9 to 10.
    value_->setFixedWidth(scaled(this, 56));
    row->addWidget(value_, 0, Qt::AlignVCenter);
    // Only a move by the player reports a value; the slider's own clamping does not.
    connect(slider_, &QSlider::valueChanged, this, [this, onChanged = std::move(onChanged)](int v) {
        const QString t = QStringLiteral("%1 根").arg(v);
        value_->setText(t);
        slider_->setAccessibleDescription(t);
        slider_->setToolTip(t);
        // valueChanged fires only when the slider's value differs from before, so a hold of 90 is
        // not replaced until the slider leaves 60.
        if (onChanged) onChanged(v);
    });
}

}  // namespace vt
