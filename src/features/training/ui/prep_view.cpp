/*
 * Shows the screen before a training game: the chosen conditions, the buttons to pick a strategy,
 * start or resume, and on a wide viewport a fixed guide beside them. Provider changes and
 * setChoices() end in rebuildMain(), which throws away the main column and makes it again from the
 * current state; refresh() comes first where the practice watch has to be renewed. The view does
 * not change the choices itself: its buttons report through the callbacks, and a choice takes
 * effect once setChoices() is called. fitColumns() follows the viewport's width and only arranges
 * the two columns.
 */
#include "features/training/ui/prep_view.h"

#include "app/glossary.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/option_chip.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/strategy/api.h"
#include "features/strategy/model/strategy_texts.h"
#include "features/training/model/catalog.h"
#include "features/training/model/train_mode.h"
#include "features/training/state/training_providers.h"
#include "features/training/ui/training_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr int kMainWidth = 420;
// Compared with the viewport's width. At exactly 880 the guide gets 880 - 48 for the margins - 420
// - 24 for the gap = 388 px.
constexpr int kGuideFrom = 880;

class Card final : public QWidget {
public:
    explicit Card(QWidget* parent = nullptr) : QWidget(parent) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(16, 14, 16, 14);
        col->setSpacing(4);
    }
    // The cast relies on the layout the constructor installs; what is added through here lands
    // inside the card's padding.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        vtPaintDecoration(p, rect(), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brMd()});
    }
};

// The key becomes the object name and is read as Latin-1, unlike the UTF-8 texts of the guide.
// Null leaves the label unnamed.
VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const char* key = nullptr) {
    auto* t = new VtText(s, style, parent);
    if (key) t->setObjectName(QString::fromLatin1(key));
    return t;
}

QWidget* guideColumn() {
    // Made without a parent: the constructor's addWidget() passes it to content_, which then owns
    // it. Nothing in it depends on the state, so it is built once and afterwards only shown or
    // hidden.
    auto* guide = new QWidget;
    guide->setObjectName(QStringLiteral("prep-guide"));
    auto* col = new QVBoxLayout(guide);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    auto* how = new Card(guide);
    how->setObjectName(QStringLiteral("prep-guide-how"));
    how->column()->addWidget(text(QStringLiteral("怎么玩"), VtTextStyle(15, 600), how));
    how->column()->addSpacing(4);
    const std::pair<const char*, const char*> lines[] = {
        {"这是什么", "真实历史行情，隐去了名字和日期。"},
        {"怎么走", "点「观望 →」往前走一根，看好就买入。"},
        {"怎么算赢", "走完这一局自动揭晓，看你跑没跑赢「一直拿着」。"},
    };
    for (const auto& [lead, body] : lines) {
        auto* row = new QWidget(how);
        auto* flow = new QHBoxLayout(row);
        flow->setContentsMargins(0, 0, 0, 4);
        flow->setSpacing(0);
        auto* l = text(QString::fromUtf8(lead) + QStringLiteral(" · "), VtTextStyle(14, 700, VtColor::textMuted), row);
        // Keeping the lead on one line leaves the wrapping to the body, which has the stretch.
        l->setWordWrap(false);
        flow->addWidget(l, 0, Qt::AlignTop);
        flow->addWidget(text(QString::fromUtf8(body), VtTextStyle(14), row), 1);
        how->column()->addWidget(row);
    }
    col->addWidget(how);

    auto* gloss = new Card(guide);
    gloss->setObjectName(QStringLiteral("prep-guide-gloss"));
    gloss->column()->addWidget(text(QStringLiteral("看不懂的词当场查"), VtTextStyle(15, 600), gloss));
    gloss->column()->addWidget(text(QStringLiteral("双盲、一直拿着、尺子、量比、预热段 —— 图上和面板里的私有词都有解释，不用出去搜。"),
                                    VtTextStyle(12, 400, VtColor::textMuted), gloss));
    auto* open = new VtButton(QStringLiteral("打开名词解释"), VtButtonKind::text, gloss);
    open->setObjectName(QStringLiteral("prep-gloss-open"));
    open->setGlyph(icons::helpOutline);
    QObject::connect(open, &QAbstractButton::clicked, open, [open] { showGlossarySheet(open); });
    gloss->column()->addWidget(open, 0, Qt::AlignLeft);
    col->addWidget(gloss);
    col->addStretch(1);
    return guide;
}

}  // namespace

PrepView::PrepView(state::Scope& scope, QString mode, std::optional<QString> pattern, PrepCallbacks callbacks,
                   QWidget* parent)
    : QWidget(parent), scope_(scope), mode_(std::move(mode)), pattern_(std::move(pattern)), cb_(std::move(callbacks)) {
    setObjectName(QStringLiteral("prep-view"));
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("prep-scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, and since there is no horizontal bar, fitColumns()
    // has to keep the column within it.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setWidget(content_);

    main_ = new QWidget(content_);
    main_->setObjectName(QStringLiteral("prep-main"));
    mainCol_ = new QVBoxLayout(main_);
    mainCol_->setContentsMargins(0, 0, 0, 0);
    mainCol_->setSpacing(0);
    guide_ = guideColumn();
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(24, 24, 24, 24);
    row_->setSpacing(0);
    // fitColumns() reaches these items by index: 0 and 4 are the outer stretches, 1 is main_, 2
    // the gap and 3 guide_. Adding or moving an item here means changing the numbers there.
    row_->addStretch(1);
    row_->addWidget(main_, 0, Qt::AlignTop);
    row_->addSpacing(24);
    row_->addWidget(guide_, 1, Qt::AlignTop);
    row_->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    scroll_->viewport()->installEventFilter(this);

    // Looked up when needed, because each rebuild replaces the start button; a pointer taken here
    // would be out of date after the next one.
    vtFocusMainAction(this, [this] { return start_.data(); });

    modes_ = scope_.watch(trainModesProvider, [this] { refresh(); });
    patterns_ = scope_.watch(trainPatternsProvider, [this] { refresh(); });
    pointer_ = scope_.watch(activePointerProvider, [this] { refresh(); });
    // The first build uses whatever the providers hold so far; later values come in through the
    // watches above.
    refresh();
}

void PrepView::setChoices(std::optional<TrainStrategy> strategy, bool blind) {
    const auto id = [](const std::optional<TrainStrategy>& s) { return s ? std::optional<QString>(s->id) : std::nullopt; };
    // Strategies are compared by id alone, so the same id counts as no change and keeps the
    // widgets. built_ lets the first call through even when it matches the initial values.
    if (built_ && id(strategy) == id(strategy_) && blind == blind_) return;
    built_ = true;
    strategy_ = std::move(strategy);
    blind_ = blind;
    refresh();
}

// isHidden() reports the guide's own flag, so the answer holds even while the view is not on
// screen, where isVisible() would be false.
bool PrepView::guideShown() const { return !guide_->isHidden(); }

void PrepView::refresh() {
    // The practice hint is watched only while a strategy is chosen with hints on.
    practice_.reset();
    if (strategy_ && !blind_) {
        const auto key = StrategyPracticeKey{mode_, pattern_, strategy_->id};
        // Calls rebuildMain() and not refresh(), which would reset this watch from inside its own
        // callback and start it again. The key has to match the one rebuildMain() reads with.
        practice_ = scope_.watch(strategyPracticeProvider(key), [this] { rebuildMain(); });
    }
    rebuildMain();
}

void PrepView::rebuildMain() {
    // A rebuild keeps the focus on the button that had it.
    QString focused;
    // Noted before the old widgets are hidden, because hiding the focused one moves the focus
    // away. A focused widget without an object name is treated as none.
    if (QWidget* f = QApplication::focusWidget(); f && main_->isAncestorOf(f)) focused = f->objectName();
    // Deletion is deferred, so old and new widgets of one name are children of main_ together for
    // a while. With the focus on prep-start, the search at the end finds two, and this list tells
    // which is the old one.
    const QList<QWidget*> before = focused.isEmpty() ? QList<QWidget*>{} : main_->findChildren<QWidget*>(focused);
    // takeAt() hands over the layout item, so it is deleted here; spacings and stretches have no
    // widget. The widget itself goes by deleteLater(), because a rebuild can start from a click on
    // one of these very buttons.
    while (QLayoutItem* it = mainCol_->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    QWidget* m = main_;

    // While the list has no value or lacks this mode, the conditions card is left out, with the
    // strategy row inside it. The start button is there regardless, and the watch rebuilds when
    // the list changes.
    std::optional<TrainMode> mode;
    if (const auto modes = scope_.read(trainModesProvider); modes.value)
        for (const TrainMode& x : *modes.value)
            if (x.mode == mode_) {
                mode = x;
                break;
            }
    // A pattern not found in the list only loses its line in the card.
    std::optional<QString> patternName;
    if (pattern_)
        if (const auto pats = scope_.read(trainPatternsProvider); pats.value)
            for (const TrainPattern& x : *pats.value)
                if (x.id == *pattern_) {
                    patternName = x.name;
                    break;
                }
    std::optional<StrategyPractice> hint;
    // The same condition as in refresh(): outside it this view does not watch the provider, so a
    // hint read here would not be kept up to date. An empty text counts as no hint.
    if (strategy_ && !blind_) {
        const auto p = scope_.read(strategyPracticeProvider(StrategyPracticeKey{mode_, pattern_, strategy_->id}));
        if (p.value && !p.value->text.isEmpty()) hint = *p.value;
    }
    std::optional<ActivePointer> pointer;
    if (const auto a = scope_.read(activePointerProvider); a.value) pointer = *a.value;

    auto* lead = text(QStringLiteral("这一局还没开始 —— 点下面的按钮才抽题。"), VtTextStyle(14, 400, VtColor::textMuted), m, "prep-lead");
    lead->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mainCol_->addWidget(lead);

    if (mode) {
        mainCol_->addSpacing(16);
        auto* card = new Card(m);
        card->setObjectName(QStringLiteral("prep-conditions"));
        auto* col = card->column();
        col->addWidget(text(mode->label, VtTextStyle(15, 600), card));
        if (patternName) col->addWidget(text(QStringLiteral("形态 · ") + *patternName, VtTextStyle(14), card, "prep-pattern"));
        if (strategy_) {
            auto* row = new QWidget(card);
            // A flow row lets the clear button move to the next line when the strategy's name is
            // long.
            auto* flow = new VtFlowLayout(row, 8, 4);
            flow->addWidget(text(QStringLiteral("战法 · ") + strategy_->name, VtTextStyle(14), row, "prep-strategy-name"));
            auto* clear = new VtButton(QStringLiteral("不按战法"), VtButtonKind::text, row);
            clear->setObjectName(QStringLiteral("prep-strategy-clear"));
            clear->setStyleFn([](const QWidget* c) {
                VtButtonStyle s = vtTertiaryButton(c);
                s.padding = QMarginsF(6, 2, 6, 2);
                return s;
            });
            // Only reports the wish. strategy_ stays, and with it this row, until setChoices()
            // brings the empty choice back; an unset callback makes the button do nothing.
            connect(clear, &QAbstractButton::clicked, this, [this] {
                if (cb_.onStrategy) cb_.onStrategy(std::nullopt);
            });
            flow->addWidget(clear);
            col->addWidget(row);

            col->addSpacing(4);
            auto* chips = new QWidget(card);
            chips->setObjectName(QStringLiteral("prep-hint"));
            auto* cl = new QHBoxLayout(chips);
            cl->setContentsMargins(0, 0, 0, 0);
            cl->setSpacing(8);
            cl->addWidget(text(QStringLiteral("练法"), VtTextStyle(12, 400, VtColor::textMuted), chips), 0, Qt::AlignVCenter);
            // Both chips show the one flag blind_, so exactly one of them is built as selected.
            // They report the value they stand for and do not toggle it, so a repeated choice
            // passed to setChoices() is dropped there.
            auto* on = new VtOptionChip(QStringLiteral("带提示"), !blind_, [this] {
                if (cb_.onBlind) cb_.onBlind(false);
            }, chips);
            on->setObjectName(QStringLiteral("prep-hint-on"));
            auto* off = new VtOptionChip(QStringLiteral("盲练"), blind_, [this] {
                if (cb_.onBlind) cb_.onBlind(true);
            }, chips);
            off->setObjectName(QStringLiteral("prep-hint-off"));
            cl->addWidget(on);
            cl->addWidget(off);
            cl->addStretch(1);
            col->addWidget(chips);
            if (blind_)
                col->addWidget(text(QStringLiteral("盲练：不给买点提示与信号，图上也不画战法关键位 —— 结算与复盘照旧"),
                                    VtTextStyle(12, 400, VtColor::textMuted), card, "prep-hint-note"));
        }
        if (hint) {
            auto* row = new QWidget(card);
            row->setObjectName(QStringLiteral("prep-practice"));
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(0, 0, 0, 0);
            rl->setSpacing(4);
            // The colour, the icon and the object name all follow the same flag: a signal gets the
            // flag icon in full text colour, anything else the shuffle icon, muted.
            const VtColor role = hint->signal ? VtColor::text : VtColor::textMuted;
            auto* icon = new VtIcon(hint->signal ? icons::outlinedFlag : icons::shuffle, 14, role, row);
            icon->setObjectName(hint->signal ? QStringLiteral("prep-practice-signal") : QStringLiteral("prep-practice-plain"));
            rl->addWidget(icon, 0, Qt::AlignTop);
            rl->addWidget(text(hint->text, VtTextStyle(12, 400, role), row), 1);
            col->addWidget(row);
        }
        for (const QString& rule : prepRules(*mode)) col->addWidget(text(rule, VtTextStyle(12, 400, VtColor::textMuted), card));
        mainCol_->addWidget(card);
    }

    mainCol_->addSpacing(16);
    auto* pick = new VtButton(strategy_ ? QStringLiteral("换一个战法") : QStringLiteral("按战法练"), VtButtonKind::filled, m);
    pick->setObjectName(QStringLiteral("prep-strategy"));
    pick->setStyleFn([](const QWidget* c) { return vtTonalButton(c); });
    connect(pick, &QAbstractButton::clicked, this, [this] { pickStrategy(); });
    mainCol_->addWidget(pick);

    mainCol_->addSpacing(12);
    auto* start = new VtButton(QStringLiteral("开始这一局"), VtButtonKind::filled, m);
    // The focus lookup set up in the constructor reads this, so it has to be renewed with each new
    // button.
    start_ = start;
    start->setObjectName(QStringLiteral("prep-start"));
    start->setStyleFn([](const QWidget* c) { return vtFocusButton(c); });
    connect(start, &QAbstractButton::clicked, this, [this] {
        if (cb_.onStart) cb_.onStart();
    });
    mainCol_->addWidget(start);

    if (pointer) {
        mainCol_->addSpacing(12);
        auto* resume = new VtButton(prepResumeLabel(pointer->cursor, pointer->totalBars), VtButtonKind::outlined, m);
        resume->setObjectName(QStringLiteral("prep-resume"));
        resume->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
        // The id is copied into the handler because pointer ends with this rebuild. When the
        // active game changes, its watch brings a new button with the new id.
        connect(resume, &QAbstractButton::clicked, this, [this, id = pointer->sessionId] {
            if (cb_.onResume) cb_.onResume(id);
        });
        mainCol_->addWidget(resume);
    }
    mainCol_->addStretch(1);
    // On screen now rather than on the next turn, so the focus can go to one of them.
    for (int i = 0; i < mainCol_->count(); ++i)
        if (QWidget* w = mainCol_->itemAt(i)->widget()) w->show();
    if (focused.isEmpty()) return;
    // If the button was not made again, as with the clear button once the strategy is dropped,
    // only old ones turn up here and the focus is not set.
    for (QWidget* w : main_->findChildren<QWidget*>(focused))
        if (!before.contains(w)) {  // the old ones are on their way out
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
}

bool PrepView::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed; the base class gets the event too, so the viewport still
    // handles it as usual.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) fitColumns();
    return QWidget::eventFilter(watched, event);
}

// Sized by the viewport, not by the view: when the view is put on a page already on screen,
// its own resize comes before the scroll area has passed the new size on to its viewport.
void PrepView::fitColumns() {
    const int avail = scroll_->viewport()->width();
    const bool wide = avail >= kGuideFrom;
    guide_->setVisible(wide);
    // Wide: the column at its width with the guide filling the rest; narrow: the column alone, centred.
    if (wide) {
        main_->setFixedWidth(kMainWidth);
        row_->setStretch(0, 0);
        row_->setStretch(4, 0);
    } else {
        // 48 is the two side margins of 24. A 700 px viewport gives min(420, 652) = 420 and leaves
        // 232 for the two stretches, 116 each; a 360 px one gives 312. The floor of 0 keeps a
        // viewport below 48 px from asking for a negative width.
        main_->setFixedWidth(std::max(0, std::min(kMainWidth, avail - 48)));
        row_->setStretch(0, 1);
        row_->setStretch(4, 1);
    }
    // A hidden guide takes no room but the gap before it would, putting the column 12 px off
    // centre, so it shrinks to 0. Changing a spacer's size does not tell the layout, which is why
    // invalidate() has to follow.
    row_->itemAt(2)->spacerItem()->changeSize(wide ? 24 : 0, 0);
    row_->invalidate();
}

void PrepView::pickStrategy() {
    if (picking_) return;
    // Stays set until the sheet closes, so a second click opens no second sheet.
    picking_ = true;
    // The lambda has no captures because it is a temporary, gone while the coroutine still waits;
    // the parameter lives on in the coroutine's frame. The QPointer then tells whether the view
    // outlived the sheet.
    [](QPointer<PrepView> self) -> QCoro::Task<> {
        const auto chosen = co_await showStrategyPickerSheet(self);
        if (!self) co_return;
        // Cleared before the callback, so whatever the choice sets off can open the picker again.
        // A sheet closed without a choice leaves the strategy as it was.
        self->picking_ = false;
        if (chosen && self->cb_.onStrategy) self->cb_.onStrategy(*chosen);
    }(this);
}

}  // namespace vt
