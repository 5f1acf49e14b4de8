/*
 * Provides the drawing tools that float over a chart, as a row of buttons or as a single compact
 * button with a menu. Clicks and menu entries end in runRefToolAction(), which calls the chart
 * controller. RefLineToolsOverlay owns one of each form, shows one at a time, and chooses form and
 * position in rebuild() whenever the data, hover position, reference price or size of the stack
 * changes. It holds its position while the user is on the tools or a modal is open.
 */
#include "features/training/ui/parts/ref_line_tools.h"

#include "core/errors.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/theme.h"
#include "kline/chart/chart_controller.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

#include <cmath>

namespace vt {

namespace {

// The least width and height of a button's click area in a narrow window.
constexpr double kTap = 44;

bool narrowWindow(const QWidget* w) { return VtLayout::of(w).narrow; }

// A row of the drawing menu that is not an action: a section title or a divider.
class MenuFiller final : public QWidget {
public:
    // An empty title makes this a divider; paintEvent() then draws a line across the middle in
    // place of text.
    MenuFiller(QString title, int height, QWidget* parent) : QWidget(parent), title_(std::move(title)) {
        setFixedHeight(height);
        setMinimumWidth(200);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        if (title_.isEmpty()) {
            p.setPen(QPen(pal.border, 1));
            p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
            return;
        }
        p.setFont(VtTextStyle(11).font(vtTextScale(this)));
        p.setPen(pal.textMuted);
        p.drawText(QRectF(16, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }

private:
    QString title_;
};

}  // namespace

// The one mapping from action to controller call, shared by the buttons and both menus. It does
// not refresh any widget; callers that show line-dependent buttons call sync() afterwards.
void runRefToolAction(VtChartController& c, RefToolAction action, double refPrice) {
    switch (action) {
    case RefToolAction::trend: c.addTrendLine(); break;
    case RefToolAction::fib: c.addFib(); break;
    case RefToolAction::drawHLine: c.beginDraw(VtDrawTool::hLine); break;
    case RefToolAction::drawTrend: c.beginDraw(VtDrawTool::trend); break;
    case RefToolAction::drawFib: c.beginDraw(VtDrawTool::fib); break;
    case RefToolAction::undo: c.undoRefLine(); break;
    case RefToolAction::clear: c.clearRefLines(); break;
    case RefToolAction::refLine:
        // A price of zero or less counts as no price, and the action then does nothing.
        if (refPrice > 0) c.addRefLine(refPrice);
        break;
    }
}

RefToolButton::RefToolButton(char32_t glyph, const QString& label, const QString& tooltip, bool pill, QWidget* parent)
    : QAbstractButton(parent), glyph_(glyph), pill_(pill) {
    setText(label);
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size of the drawn box, which can be smaller than the widget. A plain button with 12 of text
// is 7 + 13 + 3 + 12 + 7 = 42 wide, or 27 without text; a pill with 24 of text is 8 + 13 + 2 + 24
// + 13 + 8 = 68, its second 13 being the arrow. paintEvent() steps through the same offsets, so
// both must change together.
QSizeF RefToolButton::faceSize() const {
    const double tw = QFontMetricsF(VtTextStyle(12).font(vtTextScale(this))).horizontalAdvance(text());
    if (pill_) return QSizeF(std::ceil(8 + 13 + 2 + tw + 13 + 8), std::max(26.0, std::ceil(4 + 18 + 4)));
    return QSizeF(std::ceil(7 + 13 + (text().isEmpty() ? 0 : 3 + tw) + 7), 26);
}

QSize RefToolButton::sizeHint() const {
    QSizeF s = faceSize();
    // Each side is raised on its own: a face of 42 by 26 gives a widget of 44 by 44. The click
    // area grows while the drawn box keeps its size.
    if (narrowWindow(this)) s = s.expandedTo(QSizeF(kTap, kTap));
    return s.toSize();
}

QRectF RefToolButton::face() const {
    const QSizeF s = faceSize();
    // In a narrow window the box sits at the top and the spare height lies below it, so its top
    // edge matches the widget's own position.
    return QRectF((width() - s.width()) / 2, narrowWindow(this) ? 0 : (height() - s.height()) / 2, s.width(), s.height());
}

void RefToolButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void RefToolButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void RefToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF f = face().adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? pal.focus : pal.border, 1));
    p.setBrush(vtWithAlpha(pal.surface, 0.92));
    p.drawRoundedRect(f, pal.radius, pal.radius);
    // Pressed takes precedence over hovered and gets the stronger tint; a disabled button gets
    // neither.
    if (isEnabled() && (isDown() || hovered_)) {
        p.setPen(Qt::NoPen);
        p.setBrush(vtWithAlpha(pal.text, isDown() ? 0.10 : 0.06));
        p.drawRoundedRect(f, pal.radius, pal.radius);
    }
    const QColor ink = isEnabled() ? pal.text : pal.textSubtle;
    const QFont font = VtTextStyle(12).font(vtTextScale(this));
    const double tw = QFontMetricsF(font).horizontalAdvance(text());
    // From here x moves on past the icon and its gap to the text, and the arrow of a pill follows
    // the measured text width.
    double x = f.left() + (pill_ ? 8 : 7);
    vtPaintIcon(p, QRectF(x, f.center().y() - 6.5, 13, 13), glyph_, ink, 13);
    x += 13 + (pill_ ? 2 : 3);
    p.setFont(font);
    p.setPen(ink);
    // The extra pixel leaves room for rounding, so the last glyph is not clipped.
    p.drawText(QRectF(x, f.top(), tw + 1, f.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (pill_) vtPaintIcon(p, QRectF(x + tw, f.center().y() - 6.5, 13, 13), icons::arrowDropDown, pal.textMuted, 13);
}

// Builds the menu without opening it. It deletes itself on closing, so the returned pointer is
// good only until then. The parent also supplies the palette and text scale.
QMenu* buildRefMenu(const std::vector<RefMenuItem>& items, std::function<void(RefToolAction)> onAction, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("ref-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const VtPalette& pal = vtPalette(parent);
    const double s = vtTextScale(parent);
    // The first arg() call fills %1 to %4 together; the two after it each fill the lowest number
    // left, so their order matters: font size, then disabled colour. HexArgb keeps the alpha of
    // the selection tint, which a plain name() would drop. At a text scale of 1.25 the size is
    // 17.5, rounded to 18.
    menu->setStyleSheet(QStringLiteral("QMenu{background:%1;border:1px solid %2;padding:4px 0;}"
                                       "QMenu::item{color:%3;padding:0 32px 0 16px;min-height:48px;font-size:%5px;}"
                                       "QMenu::item:selected{background:%4;}"
                                       "QMenu::item:disabled{color:%6;}"
                                       "QMenu::indicator{width:0px;}")
                            .arg(pal.surfaceHigh.name(), pal.border.name(), pal.text.name(),
                                 vtWithAlpha(pal.text, 0.08).name(QColor::HexArgb))
                            .arg(std::round(14 * s))
                            .arg(pal.textSubtle.name()));
    for (const RefMenuItem& item : items) {
        if (item.kind != RefMenuItem::Kind::action) {
            auto* w = new QWidgetAction(menu);
            w->setDefaultWidget(new MenuFiller(item.text, item.kind == RefMenuItem::Kind::title ? 28 : 16, menu));
            // Disabled, so that titles and dividers cannot be chosen.
            w->setEnabled(false);
            menu->addAction(w);
            continue;
        }
        QAction* a = menu->addAction(item.text);
        // From here on the item must carry an action, as it is dereferenced without a test.
        a->setObjectName(QStringLiteral("ref-menu-") + refToolActionName(*item.action));
        a->setEnabled(item.enabled);
        if (item.checked) {
            // The check stands at the end of the entry, where a menu puts shortcut text.
            a->setText(item.text + QStringLiteral("\t✓"));
            // The style sheet gives the indicator no width, so the mark in the text is the one
            // that shows.
            a->setCheckable(true);
            a->setChecked(true);
        }
        // Copied out because item belongs to the caller's list, while the handler runs later, when
        // an entry is chosen.
        const RefToolAction action = *item.action;
        QObject::connect(a, &QAction::triggered, menu, [onAction, action] { onAction(action); });
    }
    return menu;
}

RefLineTools::RefLineTools(VtChartController& controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("ref-tools"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    undo_ = new RefToolButton(icons::undo, QStringLiteral("撤"), QStringLiteral("撤掉刚画的那一条"), false, this);
    undo_->setObjectName(QStringLiteral("ref-undo"));
    clear_ = new RefToolButton(icons::layersClear, QStringLiteral("清"), QStringLiteral("清掉所有自己画的线"), false, this);
    clear_->setObjectName(QStringLiteral("ref-clear"));
    pill_ = new RefToolButton(icons::timeline, QStringLiteral("画线"), QStringLiteral("画线工具"), true, this);
    pill_->setObjectName(QStringLiteral("ref-menu-pill"));
    refLine_ = new RefToolButton(icons::horizontalRule, QStringLiteral("参考线"),
                                 QStringLiteral("在现价加一条参考线（可以拖）"), false, this);
    refLine_->setObjectName(QStringLiteral("ref-line"));
    l->addWidget(undo_);
    l->addWidget(clear_);
    l->addWidget(pill_);
    l->addWidget(refLine_);
    connect(undo_, &QAbstractButton::clicked, this, [this] {
        runRefToolAction(controller_, RefToolAction::undo, refPrice_);
        // The action may have changed the number of lines, on which the visibility of two buttons
        // depends.
        sync();
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        runRefToolAction(controller_, RefToolAction::clear, refPrice_);
        sync();
    });
    connect(refLine_, &QAbstractButton::clicked, this, [this] {
        runRefToolAction(controller_, RefToolAction::refLine, refPrice_);
        sync();
    });
    connect(pill_, &QAbstractButton::clicked, this, [this] { openMenu(); });
    sync();
}

void RefLineTools::setRefPrice(double price) {
    refPrice_ = price;
    sync();
}

// Brings the buttons in line with the controller and the price. Undo and clear are hidden while
// there are no lines, which changes the row's width, hence adjustSize() at the end.
void RefLineTools::sync() {
    const bool lines = controller_.refLineCount() > 0;
    undo_->setVisible(lines);
    clear_->setVisible(lines);
    refLine_->setEnabled(refPrice_ > 0);
    adjustSize();
}

// Counts all four buttons, hidden or not, so the result does not jump when the first line is
// drawn. Widths of 42, 42, 68 and 60 give 212, plus three gaps of 4 makes 224.
int RefLineTools::widestWidth() const {
    int w = 0;
    for (const RefToolButton* b : {undo_, clear_, pill_, refLine_}) w += b->sizeHint().width();
    return w + 3 * layout()->spacing();
}

void RefLineTools::openMenu() {
    // An earlier menu is closed before its pointer is replaced, so one menu at most is open per
    // row.
    if (menu_) menu_->close();
    menu_ = buildRefMenu(kRefMenuItems(controller_.drawTool()), [this](RefToolAction a) { runMenuAction(a); }, this);
    menu_->popup(mapToGlobal(pill_->geometry().bottomLeft()));
}

void RefLineTools::runMenuAction(RefToolAction action) {
    // These three have buttons of their own in the row, so their arrival from the menu is a
    // programming error. The throw comes before anything touches the chart.
    if (action == RefToolAction::undo || action == RefToolAction::clear || action == RefToolAction::refLine)
        throw ProgramError((QStringLiteral("整排的画线菜单里不该出现 RefToolAction.") + refToolActionName(action)).toStdString());
    runRefToolAction(controller_, action, refPrice_);
    sync();
}

RefLineToolsGrain::RefLineToolsGrain(VtChartController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("ref-tools-grain"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    pill_ = new RefToolButton(icons::timeline, QStringLiteral("画线"), QStringLiteral("画线工具"), true, this);
    pill_->setObjectName(QStringLiteral("ref-grain-pill"));
    l->addWidget(pill_);
    connect(pill_, &QAbstractButton::clicked, this, [this] { openMenu(); });
}

// Nothing to redraw here: the price is read when the menu opens and again when an action runs.
void RefLineToolsGrain::setRefPrice(double price) { refPrice_ = price; }

void RefLineToolsGrain::openMenu() {
    if (menu_) menu_->close();
    // Taken at the moment of opening, so the menu matches the current price and line count. This
    // form has no buttons for undo, clear or the reference line, so they have to come through the
    // menu.
    const RefMenuFlags flags{refPrice_ > 0, controller_.refLineCount() > 0, true};
    menu_ = buildRefMenu(kRefMenuItems(controller_.drawTool(), flags),
                         [this](RefToolAction a) { runRefToolAction(controller_, a, refPrice_); }, this);
    menu_->popup(mapToGlobal(pill_->geometry().bottomLeft()));
}

RefLineToolsOverlay::RefLineToolsOverlay(VtChartController& controller, QWidget* stack)
    : QWidget(stack), controller_(controller), stack_(stack) {
    setObjectName(QStringLiteral("ref-tools-overlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    row_ = new RefLineTools(controller, this);
    grain_ = new RefLineToolsGrain(controller, this);
    grain_->hide();
    // The overlay has to follow the stack's size, and the filter lets it see resizes without
    // subclassing the stack.
    stack_->installEventFilter(this);
    data_ = controller_.dataChanges().listen([this] {
        // The row goes first: its buttons may appear or vanish, and rebuild() measures the result.
        row_->sync();
        rebuild();
    });
    hover_ = controller_.hoverPosition().listen([this] { rebuild(); });
    rebuild();
}

RefLineToolsOverlay::~RefLineToolsOverlay() {
    // The overlay is a child of the stack, so this can also run while the stack is being
    // destroyed.
    if (stack_) stack_->removeEventFilter(this);
}

void RefLineToolsOverlay::setRefPrice(double price) {
    row_->setRefPrice(price);
    grain_->setRefPrice(price);
    rebuild();
}

void RefLineToolsOverlay::setHomeTop(double top) {
    if (top == homeTop_) return;
    homeTop_ = top;
    // Forgetting the saved placement makes rebuild() compute a new one even while frozen;
    // otherwise the old top would stay in use.
    placement_.reset();
    rebuild();
}

// Does not move anything by itself; the metric is taken into account at the next placement.
void RefLineToolsOverlay::setExtraMetric(std::optional<VtExtraMetric> metric) { extraMetric_ = std::move(metric); }

bool RefLineToolsOverlay::frozen() const {
    // The mouse is on the tools and the chart reports no hovered row. Recomputing now would treat
    // the pointer as gone and could pull the tools from under it.
    if (hovering_ && !controller_.hoverRow()) return true;
    const VtModalStack* modals = VtModalStack::find(this);
    // An open modal also holds the tools still, so they do not shift behind it.
    return modals && !modals->isEmpty();
}

// Gathers the input for placeRefTools(). A pointer is passed only when it is over a price pane and
// a readout exists; in other cases the position is computed without one and with a readout height
// of 0.
RefToolsPlacement RefLineToolsOverlay::place() {
    std::optional<RefToolsPointer> pointer;
    const auto& pos = controller_.hoverPosition().value();
    const auto readout = controller_.readout();
    if (pos && controller_.hoverRow() && readout) {
        const auto pane = controller_.paneAtPosition(*pos);
        if (pane && pane->isPrice) pointer = RefToolsPointer{*pos, pane->area};
    }
    double h = 0;
    if (pointer) {
        // These facts stand for the parts of the readout that affect its height, so the tools can
        // be placed with its size in mind.
        RefReadoutFacts f;
        f.legendEntries = static_cast<int>(controller_.legendEntries(vtPalette(this)).size());
        f.change = readout->changePct.has_value();
        f.warmup = readout->isWarmup;
        f.volumeRatio = readout->volumeRatio.has_value();
        // Both are needed: a configured metric and a value for it in this readout.
        f.extra = extraMetric_.has_value() && readout->extra.has_value();
        f.intraday = readout->hasIntraday;
        h = refReadoutHeight(f);
    }
    return placeRefTools(pointer, stack_->size(), homeTop_, h, grainOnLeft_);
}

void RefLineToolsOverlay::rebuild() {
    RefToolsPlacement at;
    if (!frozen()) {
        at = place();
        // Saved for the frozen case, which reuses the last placement computed while free to move.
        placement_ = at;
    } else if (placement_) {
        at = *placement_;
    } else {
        // Frozen with nothing saved, as after setHomeTop(): a position is still needed, so one is
        // computed for this pass but not stored.
        at = place();
    }
    // A left coordinate means the compact form at that spot; without one the full row goes to its
    // place near the right edge.
    const bool compact = at.left.has_value();
    row_->setVisible(!compact);
    grain_->setVisible(compact);
    QWidget* shown = compact ? static_cast<QWidget*>(grain_) : row_;
    shown->adjustSize();
    const QSize s = shown->sizeHint();
    // The overlay takes exactly the size of the form on show, so the chart around it keeps
    // receiving the mouse.
    shown->setGeometry(QRect(QPoint(0, 0), s));
    // The full row ends 66 px before the stack's right edge: in a stack 800 wide, a row of 224
    // starts at 510.
    const int left = compact ? static_cast<int>(std::round(*at.left)) : stack_->width() - 66 - s.width();
    setGeometry(left, static_cast<int>(std::round(at.top)), s.width(), s.height());
    // Keeps the tools above siblings that were added to the stack or raised later.
    raise();
}

void RefLineToolsOverlay::enterEvent(QEnterEvent* e) {
    // Set before rebuild(), because frozen() reads it to decide whether the tools may move.
    hovering_ = true;
    rebuild();
    QWidget::enterEvent(e);
}

void RefLineToolsOverlay::leaveEvent(QEvent* e) {
    // Cleared first, so this rebuild can already move the tools, unless a modal is open.
    hovering_ = false;
    rebuild();
    QWidget::leaveEvent(e);
}

bool RefLineToolsOverlay::eventFilter(QObject* watched, QEvent* e) {
    // The event is only observed: it goes on to the base filter, and the stack still handles its
    // own resize.
    if (watched == stack_ && e->type() == QEvent::Resize) rebuild();
    return QWidget::eventFilter(watched, e);
}

}  // namespace vt
