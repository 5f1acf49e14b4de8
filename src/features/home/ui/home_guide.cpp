/*
 * Draws the onboarding card and its candle demo. HomeGuide lays everything out in its constructor
 * from one Params value, so showing another stage takes a new HomeGuide. Only the first-game stage
 * has a demo: the constructor sets up a looping animation, showEvent starts it, and each tick goes
 * through GuideDemoChart::setProgress, which decides whether a repaint is due. The helper widgets
 * above it follow the theme on their own, through theme-change callbacks that size the step
 * circles and colour the button's two labels.
 */
#include "features/home/ui/home_guide.h"

#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/auth/api.h"
#include "features/home/ui/home_parts.h"
#include "features/lobby/api.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// One loop lasts 1300 ms: the chart fills during the first 975 ms and stands full for the other
// 325 ms, which leaves room for the 200 ms badge fade. The three loops together take 3.9 s.
constexpr int kDemoRunMs = 1300;

// The step's circle: a tick when done, else its number.
class StepDot final : public QWidget {
public:
    // The size is set only in this callback, because it follows the text scale: 22 px at scale 1,
    // and ceil(27.5) = 28 px at 1.25, so the digit keeps fitting its circle.
    StepDot(int number, bool done, bool active, QWidget* parent) : QWidget(parent), number_(number), done_(done), active_(active) {
        vtOnThemeChange(this, [this] {
            const int d = static_cast<int>(std::ceil(22 * vtTextScale(this)));
            setFixedSize(d, d);
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        // The inset is half the 1.5 px pen, which keeps the whole stroke inside the widget instead
        // of clipping it at the edges.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // Done wins over active: a step with both flags gets the tick and never reaches the
        // number.
        if (done_) {
            p.setPen(QPen(pal.accent, 1.5));
            p.setBrush(pal.accent);
            p.drawEllipse(r);
            vtPaintIcon(p, QRectF(rect()), icons::check, pal.onAccent, 14);
            return;
        }
        p.setPen(QPen(active_ ? pal.text : pal.border, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r);
        p.setFont(VtTextStyle(12, 700).font(vtTextScale(this)));
        p.setPen(active_ ? pal.text : pal.textSubtle);
        p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
    bool done_;
    bool active_;
};

QWidget* stepRow(int number, const GuideStep& s, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("home-step-%1").arg(number));
    row->setProperty("done", s.done);
    row->setProperty("active", s.active);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    // Top alignment keeps the circle beside the title when the texts run over several lines.
    l->addWidget(new StepDot(number, s.done, s.active, row), 0, Qt::AlignTop);
    auto* texts = new QWidget(row);
    auto* col = homeColumn(texts, 2);
    // A finished step keeps the full text colour but not the bold weight, which marks the active
    // step alone; a step still ahead is muted.
    const bool lit = s.done || s.active;
    col->addWidget(homeText(s.title, VtTextStyle(14, s.active ? 700 : 500, lit ? VtColor::text : VtColor::textMuted), texts,
                            QStringLiteral("home-step-title-%1").arg(number)));
    col->addWidget(homeText(s.subtitle, VtTextStyle(12, 400, VtColor::textSubtle), texts));
    l->addWidget(texts, 1);
    return row;
}

// The call to action: a tonal button holding the label over its sub-line.
class CtaButton final : public VtStatefulButton {
public:
    CtaButton(const GuideCta& cta, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(cta.key);
        setCursor(Qt::PointingHandCursor);
        // The visible words sit in child labels and not in the button's own text, so the
        // accessible name has to be put together by hand.
        setAccessibleName(cta.label + QStringLiteral("，") + cta.sub);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 10, 12, 10);
        col->setSpacing(2);
        label_ = homeText(cta.label, VtTextStyle(14, 600), this, QStringLiteral("home-cta-label"));
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        sub_ = homeText(cta.sub, VtTextStyle(12), this, QStringLiteral("home-cta-sub"));
        sub_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        for (QWidget* w : {static_cast<QWidget*>(label_), static_cast<QWidget*>(sub_)}) {
            // Without this the labels would take the mouse events themselves, and hover and clicks
            // over the words would not reach the button.
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            col->addWidget(w);
        }
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The labels' height depends on the width they get, so the parent layout must ask
        // heightForWidth() below; it does so only when the policy carries this flag.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        vtOnThemeChange(this, [this] { recolor(); });
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtButtonStyle s = style();
        const VtStates st = states();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The merged style must have radius, background, overlay and side set, as they are
        // dereferenced here without a check; recolor() needs the same of foreground.
        const double radius = *s.radius;
        p.setPen(Qt::NoPen);
        p.setBrush((*s.background)(st));
        p.drawRoundedRect(r, radius, radius);
        paintOverlay(p, r, radius, *s.overlay);
        // The border is painted last so that neither the fill nor the state overlay covers it. A
        // width of 0 means no border, which has to be tested because a Qt pen of width 0 still
        // draws a thin line.
        const VtSide side = (*s.side)(st);
        if (side.width > 0) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(side.color, side.width));
            p.drawRoundedRect(r, radius, radius);
        }
    }
    // The labels store their colours instead of looking them up while painting, so enabling or
    // disabling the button has to push the new foreground into them.
    void changeEvent(QEvent* e) override {
        VtStatefulButton::changeEvent(e);
        if (e->type() == QEvent::EnabledChange) recolor();
    }

private:
    // Built afresh on each call, so painting and recolouring work from the current theme without a
    // cached copy to invalidate.
    VtButtonStyle style() const { return vtTonalButton(this).merge(vtThemeData(this).filledButton); }
    void recolor() {
        const QColor fg = (*style().foreground)(states());
        label_->setTextStyle(VtTextStyle(14, 600).withColor(fg));
        sub_->setTextStyle(VtTextStyle(12).withColor(vtWithAlpha(fg, 0.72)));
    }
    VtText* label_;
    VtText* sub_;
};

}  // namespace

// ---- demo chart ----

GuideDemoChart::GuideDemoChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-demo-chart"));
    setFixedHeight(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Clamps t and repaints only when the picture changes: ticks that add no candle and leave the
// badge state alone cost no paint. The badge belongs to t = 1 exactly, so when a new loop drops t
// back towards 0 it fades out while the candles start over.
void GuideDemoChart::setProgress(double t) {
    const double next = std::clamp(t, 0.0, 1.0);
    // Must be read before t_ is assigned, since candles() is worked out from t_.
    const int before = candles();
    const bool badgeBefore = t_ >= 1;
    t_ = next;
    const bool badgeNow = t_ >= 1;
    if (badgeNow != badgeBefore) {
        const double target = badgeNow ? 1 : 0;
        if (!vtAnimationsEnabled()) {
            badge_ = target;
        } else {
            if (!fade_) {
                fade_ = new QVariantAnimation(this);
                fade_->setDuration(200);
                connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                    badge_ = v.toDouble();
                    update();
                });
            }
            fade_->stop();
            // Starting from the opacity on show lets a fade be reversed halfway without a jump:
            // turned back at 0.4, it runs from 0.4 to 0.
            fade_->setStartValue(badge_);
            fade_->setEndValue(target);
            fade_->start();
        }
    }
    if (candles() != before || badgeNow != badgeBefore) update();
}

void GuideDemoChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const double scale = vtTextScale(this);

    // The badge, right-aligned at the top.
    const QString badge = QStringLiteral("揭晓 · 跑赢一直拿着");
    const QFont bf = VtTextStyle(12, 700).font(scale);
    const QFontMetricsF bm(bf);
    // The extra 16 and 4 px are padding, 8 px at each side and 2 px above and below the text. Both
    // sizes are measured even while the badge is hidden, so the candles do not shift when it
    // appears.
    const double bw = bm.horizontalAdvance(badge) + 16;
    const double bh = bm.height() + 4;
    if (badge_ > 0) {
        p.save();
        p.setOpacity(badge_);
        const QRectF box(width() - bw, 0, bw, bh);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        p.drawRoundedRect(box, 4, 4);
        p.setFont(bf);
        p.setPen(pal.onAccent);
        p.drawText(box, Qt::AlignCenter, badge);
        p.restore();
    }

    // The candles below it.
    const double top = bh + 2;
    const double W = width();
    const double H = height() - top;
    const auto& closes = guideDemoCloses();
    const auto [lo, hi] = std::minmax_element(closes.begin(), closes.end());
    // A flat series would otherwise divide by zero in y(). The series itself must not be empty,
    // because lo and hi are dereferenced.
    const double range = *hi - *lo > 0 ? *hi - *lo : 1;
    // The width is shared by 20 slots: at 320 px a slot is 16 px, the first candle is centred at 8
    // and the last at 312, and a body is 9.6 px wide.
    const double slot = W / 20;
    auto x = [&](int j) { return j * slot + slot / 2; };
    // The lowest close lands 4 px above the bottom and the highest 4 px below top, so the 3 px
    // wicks still fit. The range covers the closes only; the first open has to lie within it to
    // stay in the band.
    auto y = [&](double v) { return top + H - 4 - (v - *lo) / range * (H - 8); };
    const int count = candles();
    // Switched off so that the 1 px ticks and wicks and the candle bodies stay crisp.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int j = count; j < 20; ++j) {
        // The factor multiplies the border's own alpha, so an already translucent border gives a
        // fainter tick: 0.5 becomes 0.175.
        p.setPen(QPen(vtWithAlpha(pal.border, 0.35 * pal.border.alphaF()), 1));
        p.drawLine(QPointF(x(j), top + H - 4), QPointF(x(j), top + H - 8));
    }
    for (int j = 0; j < count; ++j) {
        // Each candle opens at the close before it; the first has none and opens at 10.0.
        const double o = j == 0 ? 10.0 : closes[static_cast<std::size_t>(j - 1)];
        const double c = closes[static_cast<std::size_t>(j)];
        const QColor color = o <= c ? pal.up : pal.down;
        // y() grows downwards as prices fall, so the higher price gives the smaller coordinate and
        // the body height below is not negative.
        const double yHi = y(std::max(o, c));
        const double yLo = y(std::min(o, c));
        p.setPen(QPen(color, 1));
        p.drawLine(QPointF(x(j), yHi - 3), QPointF(x(j), yLo + 3));
        // A candle that closes where it opened has no height and would vanish without the 1 px
        // minimum.
        p.fillRect(QRectF(x(j) - 0.3 * slot, yHi, 0.6 * slot, std::max(1.0, yLo - yHi)), color);
    }
}

// ---- guide ----

HomeGuide::HomeGuide(Params params, QWidget* parent) : QWidget(parent), params_(params) {
    auto* outer = homeColumn(this);
    auto* card = homeCard(QStringLiteral("home-guide"), this);
    outer->addWidget(card);
    auto* col = card->column();

    if (params_.stage == GuideStage::firstGame) {
        col->addWidget(homeHeading(QStringLiteral("这是什么"), card));
        col->addSpacing(4);
        col->addWidget(homeText(QStringLiteral("一段隐去名字和日期的真实行情，一根一根往前走，看好就买入；走到头揭晓：你跑没跑赢「一直拿着」。"),
                                VtTextStyle(14, 400, VtColor::textMuted), card, QStringLiteral("home-guide-intro")));
        col->addSpacing(12);
        demo_ = new GuideDemoChart(card);
        col->addWidget(demo_);
        col->addSpacing(16);
        // Only prepared here; showEvent starts it, once the widget is on show and the animation
        // setting can be acted on.
        ctrl_ = new QVariantAnimation(this);
        ctrl_->setDuration(kDemoRunMs);
        ctrl_->setStartValue(0.0);
        ctrl_->setEndValue(1.0);
        ctrl_->setLoopCount(3);
        connect(ctrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            // The candles come in the first three quarters of a run; the full chart holds for the rest.
            demo_->setProgress(std::clamp(v.toDouble() / 0.75, 0.0, 1.0));
        });
        connect(ctrl_, &QVariantAnimation::finished, this, [this] { demo_->setProgress(1); });
    }
    if (params_.stage == GuideStage::notEnough) {
        auto* progress = new QWidget(card);
        auto* pc = homeColumn(progress);
        pc->addWidget(homeText(guideProgressCount(params_.games, params_.need), VtTextStyle(17, 700).withTabular(), progress,
                               QStringLiteral("home-progress")));
        pc->addSpacing(8);
        auto* bar = new HomeTrack(8, progress);
        bar->setObjectName(QStringLiteral("home-progress-bar"));
        bar->setValue(guideProgress(params_.games, params_.need), true);
        pc->addWidget(bar);
        pc->addSpacing(4);
        pc->addWidget(homeText(guideProgressNote(params_.need), VtTextStyle(12, 400, VtColor::textSubtle), progress));
        col->addWidget(progress);
        col->addSpacing(16);
    }
    const auto steps = guideSteps(params_.stage, params_.signedIn, params_.need);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) col->addSpacing(8);
        col->addWidget(stepRow(static_cast<int>(i + 1), steps[i], card));
    }
    // Turning this off drops both buttons; the guest body does so while an unfinished game exists.
    if (params_.showCta) {
        const GuideCta cta = guideCta(params_.stage, params_.signedIn, params_.games, params_.need);
        col->addSpacing(16);
        auto* main = new CtaButton(cta, card);
        connect(main, &QAbstractButton::clicked, this, [this] { startGame(); });
        col->addWidget(main);
        if (cta.secondary) {
            auto* secondary = homeTextButton(*cta.secondary, cta.secondaryKey, card);
            // The stage decides what the second button does: at the login stage it opens the login
            // dialog, at any other it leads to practice. The main button starts a game at every
            // stage.
            const GuideStage stage = params_.stage;
            connect(secondary, &QAbstractButton::clicked, this, [this, stage] {
                if (stage == GuideStage::login) {
                    showLoginDialog(this);
                } else {
                    homeGo(this, QStringLiteral("/practice"));
                }
            });
            col->addSpacing(4);
            col->addWidget(homeLeading(secondary, card));
        }
    }
}

// Starts the demo at the first show and afterwards only when the animation setting has changed.
// motionOff_ begins empty, so the first comparison always differs; later shows with the same
// setting return early and do not replay the demo.
void HomeGuide::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    const bool off = !vtAnimationsEnabled();
    if (motionOff_ == off) return;
    motionOff_ = off;
    // The animation and the demo chart are created together, so this one test also covers demo_
    // below.
    if (!ctrl_) return;
    ctrl_->stop();
    if (off) {
        demo_->setProgress(1);
    } else {
        ctrl_->start();
    }
}

void HomeGuide::startGame() { homePush(this, modeStartLocation(QStringLiteral("blind_a"))); }

}  // namespace vt
