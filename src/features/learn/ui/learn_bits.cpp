/*
 * Holds the small widgets and text helpers that the lesson screens are built from: pills, progress
 * marks, a progress bar, a divider and a top bar. The painted widgets look up the palette in
 * paintEvent, so a repaint picks up the current theme. LearnProgressMarks turns the list from
 * learnProgressMarks into one Mark widget per entry. LearnBar paints the track itself and sizes a
 * BarFill child over it, and both animation and resizing go through place.
 */
#include "features/learn/ui/learn_bits.h"

#include "app/back_button.h"
#include "app/heading.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vt {

// The limit itself counts as wide.
bool learnIsWideLayout(double windowWidth) { return windowWidth >= kLearnWideWidth; }

bool learnIsWideLayout(const QWidget* context) { return learnIsWideLayout(VtLayout::of(context).width); }

// Missing, zero and negative minutes all give none, so a caller can leave the text out instead of
// showing "约 0 分钟".
std::optional<QString> learnMinutes(std::optional<int> minutes) {
    if (!minutes || *minutes < 1) return std::nullopt;
    return QStringLiteral("约 %1 分钟").arg(*minutes);
}

VtTextStyle learnBodyStyle() { return VtTextStyle(14, 400, VtColor::text).withHeight(1.6); }

QString learnFailureMessage(const std::exception_ptr& error) {
    try {
        // An ApiException supplies its own message; a null pointer or another exception type falls
        // through to the general text.
        if (error) std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
    }
    return QStringLiteral("出错了，请稍后重试");
}

VtText* learnText(const QString& text, const VtTextStyle& style, QWidget* parent, const QString& key) {
    auto* t = new VtText(text, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// Empties a layout while its widgets may still be handling an event. They are hidden now and
// deleted later from the event loop, so a click handler inside one of them can finish.
void learnClearLayoutLater(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // The names are cleared because the old widgets exist until the deferred deletion; a
            // search by object name would otherwise find them instead of their replacements.
            w->setObjectName(QString());
            for (QObject* o : w->findChildren<QObject*>()) o->setObjectName(QString());
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            learnClearLayoutLater(inner);
        }
        // For a widget this frees just the layout item, as the widget is deleted separately. For a
        // nested layout the item is the layout itself, emptied by the recursion above.
        delete item;
    }
}

// ---- pill ----

namespace {

constexpr double kPillPadX = 8;
constexpr double kPillPadY = 2;

VtTextStyle pillStyle(bool strong) { return VtTextStyle(12, strong ? 600 : 400, strong ? VtColor::text : VtColor::textMuted); }

}  // namespace

LearnPill::LearnPill(const QString& label, bool strong, QWidget* parent)
    : QWidget(parent), label_(label), strong_(strong) {
    setObjectName(QStringLiteral("learn-pill"));
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size is measured from the font, so the layout has to ask for it again as well as
    // repaint.
    vtOnThemeChange(this, [this] {
        updateGeometry();
        update();
    });
}

QSize LearnPill::sizeHint() const {
    const double scale = vtTextScale(this);
    const VtTextStyle style = pillStyle(strong_);
    const QFont f = style.font(scale);
    const QFontMetricsF fm(f);
    // The last 2 leaves one pixel for the border on either side. A label 30.4 wide gives 30.4 + 16
    // + 2 = 48.4, rounded up to 49 so the text is not cut.
    return {static_cast<int>(std::ceil(fm.horizontalAdvance(label_) + 2 * kPillPadX + 2)),
            static_cast<int>(std::ceil(style.lineHeight(f, scale) + 2 * kPillPadY + 2))};
}

void LearnPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    // A one-pixel pen is centred on its path; moving in by half a pixel keeps the line within the
    // widget and on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(pal.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const VtTextStyle style = pillStyle(strong_);
    p.setFont(style.font(vtTextScale(this)));
    p.setPen(style.resolve(pal));
    p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, label_);
}

// ---- progress marks ----

QString LearnProgressMark::spoken() const {
    return label + (done ? QStringLiteral("：已完成") : QStringLiteral("：还没做"));
}

std::vector<LearnProgressMark> learnProgressMarks(const LearnProgress& progress, bool hasQuiz, bool hasPractice) {
    std::vector<LearnProgressMark> marks;
    marks.push_back({QStringLiteral("read"), QStringLiteral("读完"), progress.read});
    if (hasQuiz) {
        // Having a result is what counts as done, not the score: a best of 0 out of 5 shows "测验
        // 0/5" and is marked complete.
        const QString label = progress.quizBest
                                  ? QStringLiteral("测验 %1/%2").arg(*progress.quizBest).arg(progress.quizTotal)
                                  : QStringLiteral("测验");
        marks.push_back({QStringLiteral("quiz"), label, progress.quizBest.has_value()});
    }
    if (hasPractice) marks.push_back({QStringLiteral("practice"), QStringLiteral("练过"), progress.practiced});
    return marks;
}

namespace {

// One mark: an icon and its label, spoken as one phrase.
class Mark final : public QWidget {
public:
    Mark(const LearnProgressMark& mark, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("learn-mark-") + mark.key);
        setAccessibleName(mark.spoken());
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* icon = new VtIcon(mark.done ? icons::checkCircle : icons::radioButtonUnchecked, 14,
                                mark.done ? VtColor::accent : VtColor::textSubtle, this);
        icon->setObjectName(QStringLiteral("learn-mark-icon"));
        row->addWidget(icon, 0, Qt::AlignVCenter);
        auto* text = new VtText(mark.label, VtTextStyle(12, 400, mark.done ? VtColor::text : VtColor::textSubtle).withTabular(), this);
        text->setObjectName(QStringLiteral("learn-mark-label"));
        text->setWordWrap(false);
        row->addWidget(text, 0, Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

}  // namespace

LearnProgressMarks::LearnProgressMarks(const LearnProgress& progress, bool hasQuiz, bool hasPractice, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("learn-progress-marks"));
    auto* flow = new VtFlowLayout(this, 8, 2);
    for (const LearnProgressMark& m : learnProgressMarks(progress, hasQuiz, hasPractice)) flow->addWidget(new Mark(m, this));
}

// ---- bar ----

namespace {

class BarFill final : public QWidget {
public:
    BarFill(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(vtPalette(this).accent);
        // The radius is capped at half the height, so a bar 4 pixels high gets at most 2.
        const double r = std::min(radius_, height() / 2.0);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    double radius_;
};

}  // namespace

LearnBar::LearnBar(const QString& fillKey, double radius, QWidget* parent)
    : QWidget(parent), fill_(new BarFill(radius, this)), radius_(radius) {
    fill_->setObjectName(fillKey);
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    place(0);
}

LearnBar::~LearnBar() = default;

void LearnBar::setFraction(double fraction, bool animate) {
    // NaN is handled first because std::clamp would let it through.
    fraction = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    // fraction_ is the target and shown_ is what is drawn now; the two differ while an animation
    // runs.
    fraction_ = fraction;
    // The old animation is stopped before a new value is placed, or both would keep moving the
    // fill.
    if (anim_) {
        anim_->stop();
        anim_->deleteLater();
        anim_ = nullptr;
    }
    if (!animate || !vtAnimationsEnabled() || fraction == shown_) {
        place(fraction);
        return;
    }
    anim_ = new QVariantAnimation(this);
    // Starts from what is on screen, not from the old target. If a run from 0 to 0.8 is
    // interrupted at 0.5 by a new value of 0.6, the fill goes on from 0.5 to 0.6.
    anim_->setStartValue(shown_);
    anim_->setEndValue(fraction);
    anim_->setDuration(600);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toDouble()); });
    anim_->start();
}

void LearnBar::place(double shown) {
    shown_ = shown;
    // At a width of 200, a fraction of 0.333 gives 66.6, drawn as 67 pixels.
    fill_->setGeometry(0, 0, static_cast<int>(std::round(shown * width())), height());
    fill_->setVisible(shown > 0);
}

// The fill's width is in pixels, so it must be worked out again for the new size. Using shown_
// keeps a running animation from jumping to its end.
void LearnBar::resizeEvent(QResizeEvent*) { place(shown_); }

void LearnBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(vtPalette(this).border);
    const double r = std::min(radius_, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
}

// ---- divider ----

LearnDivider::LearnDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The temporary painter lasts until the end of the statement, which covers the fill.
void LearnDivider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), vtPalette(this).border); }

// ---- top bar ----

LearnTopBar::LearnTopBar(const QString& title, std::optional<QString> backFallback, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("learn-app-bar"));
    auto* row = new QHBoxLayout(this);
    // The left margin is smaller when a back button comes first.
    row->setContentsMargins(backFallback ? 8 : 16, 12, 16, 4);
    row->setSpacing(4);
    if (backFallback) {
        auto* back = new VtBackButton(*backFallback, 22.0, this);
        row->addWidget(back, 0, Qt::AlignVCenter);
    }
    title_ = new VtHeading(title, VtTextStyle(17, 600), this);
    title_->setObjectName(QStringLiteral("page-title"));
    title_->setWordWrap(false);
    title_->setScaleDown(true);
    // With no minimum width and a stretch of 1, the title takes the space left in the row and can
    // shrink in a narrow window instead of forcing the bar wider.
    title_->setMinimumWidth(0);
    row->addWidget(title_, 1, Qt::AlignVCenter);
}

void LearnTopBar::setTitle(const QString& title) { title_->setText(title); }

QString LearnTopBar::title() const { return title_->text(); }

}  // namespace vt
