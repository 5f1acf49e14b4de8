/*
 * Shows floating readout boxes over the chart as the pointer moves. The overlay listens to the
 * controller, finds the pane under the pointer and fills, places and shows either the cursor box
 * or the pane box, never both. Both boxes turn their content into lines for setLines(), which
 * measures them, resizes the widget and has place() fix a position for each span. paintEvent()
 * then draws a cached background and the placed spans. Fonts, shaped texts and the background sit
 * in function statics without locks, shared by all panels, so this code belongs on the GUI thread.
 */
#include "kline/chart/vt_cursor_readout_panel.h"

#include "core/format/number_text.h"
#include "design/styles.h"
#include "design/theme.h"
#include "kline/chart/chart_controller.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vt {
namespace {

constexpr double kPadX = 8, kPadY = 4;

// A span's font with what laying it out needs, made once per look: the panels
// refill on every row the pointer crosses.
struct SpanFont {
    // The first four fields identify an entry; the rest is derived from them. The key string later
    // selects the font's own table in shaped().
    double size, scale;
    int weight;
    bool tabular;
    QFont font;
    QString key;
    double height;
};

// Searches linearly, as the list holds at most 32 looks. Use the reference before asking for
// another font, because a call that adds one may clear the list.
const SpanFont& fontOf(const VtReadoutPanel::Span& s, double scale) {
    static std::vector<SpanFont> fonts = [] {
        std::vector<SpanFont> v;
        v.reserve(32);  // never moves, so a returned entry stays put until the next clear
        return v;
    }();
    for (const SpanFont& f : fonts)
        if (f.size == s.size && f.scale == scale && f.weight == s.weight && f.tabular == s.tabular) return f;
    // clear() keeps the reserved capacity, so the list can fill up again without moving its
    // entries.
    if (fonts.size() >= 32) fonts.clear();
    VtTextStyle style(s.size, s.weight);
    style.tabular = s.tabular;
    const QFont font = style.font(scale);
    fonts.push_back({s.size, scale, s.weight, s.tabular, font, font.key(), QFontMetricsF(font).height()});
    return fonts.back();
}

using Span = VtReadoutPanel::Span;
using Line = VtReadoutPanel::Line;

// "label value": the label in its colour with one space, the value in 600 tabular figures.
std::vector<Span> labelValue(const QString& label, QColor labelColor, const QString& value, QColor valueColor) {
    return {{label + QLatin1Char(' '), 12, 400, labelColor, false}, {value, 12, 600, valueColor, true}};
}

// The key names a line for lookup; layout and painting ignore it.
Line whole(std::vector<Span> spans, double above = 0, QString key = {}) {
    Line l;
    l.key = std::move(key);
    l.left = std::move(spans);
    l.spaceAbove = above;
    return l;
}

// A non-empty right side is what makes place() split the line into two columns.
Line halves(std::vector<Span> left, std::vector<Span> right, double above, double below) {
    Line l;
    l.left = std::move(left);
    l.right = std::move(right);
    l.spaceAbove = above;
    l.spaceBelow = below;
    return l;
}

// Spans shaped before, by font and text: hovering back and forth shows the same
// labels and values again and again.
const QStaticText& shaped(const SpanFont& font, const QString& text) {
    // Texts are grouped per font, so reaching 4096 texts drops those of one font and leaves the
    // others. The returned reference may die with the next call, so callers copy the text out.
    static QHash<QString, QHash<QString, QStaticText>> cache;
    auto& texts = cache[font.key];
    auto it = texts.find(text);
    if (it != texts.end()) return *it;
    if (texts.size() >= 4096) texts.clear();
    QStaticText st;
    // Without this, Qt guesses the format and could take a label with markup characters for rich
    // text.
    st.setTextFormat(Qt::PlainText);
    st.setText(text);
    // Lays the text out in this font now, so that size() gives the width place() needs and
    // painting with the same font need not repeat the work.
    st.prepare(QTransform(), font.font);
    return *texts.insert(text, st);
}

// The box's background, border and shadow, drawn once per size and look.
struct BoxCache {
    QSize size;
    // 0 matches no real screen ratio, so the first paint always draws the image.
    qreal dpr = 0;
    VtPalette palette;
    QImage image;
};

}  // namespace

// The columns are joined with a bar, so a split line reads as "label value | label value".
QString VtReadoutPanel::Line::text() const {
    QString out;
    for (const Span& s : left) out += s.text;
    if (!right.empty()) out += QStringLiteral(" | ");
    for (const Span& s : right) out += s.text;
    return out;
}

VtReadoutPanel::VtReadoutPanel(QWidget* parent) : QWidget(parent) {
    // Mouse events go through to the chart below, so a box near the pointer does not interrupt
    // hovering.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt must not fill the background, or the margin around the box would cover the chart where
    // the shadow fades out.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the panel hidden when its parent is shown; it appears once the
    // overlay has placed it.
    hide();
}

// The widget is larger than the visible box by these margins, which hold the shadow. Sizing,
// placing and painting must use the same values, or the box shifts inside its widget.
QMargins VtReadoutPanel::shadowMargins() { return QMargins(6, 4, 6, 10); }

QRectF VtReadoutPanel::boxGeometry() const { return QRectF(geometry().marginsRemoved(shadowMargins())); }

// Takes the corner of the visible box in the parent's coordinates and moves the widget further up
// and left by the margins: (244.4, 62) puts the widget at (238, 58).
void VtReadoutPanel::placeBox(QPointF topLeft) {
    const QMargins m = shadowMargins();
    const QPoint at(static_cast<int>(std::round(topLeft.x())) - m.left(),
                    static_cast<int>(std::round(topLeft.y())) - m.top());
    if (pos() != at) move(at);
}

// The tallest span of both columns sets the height; a line without spans counts as 0.
double VtReadoutPanel::lineHeight(const Line& line) const {
    const double scale = vtTextScale(this);
    double h = 0;
    for (const auto* spans : {&line.left, &line.right})
        for (const Span& s : *spans) h = std::max(h, fontOf(s, scale).height);
    return h;
}

void VtReadoutPanel::setLines(std::vector<Line> lines) {
    lines_ = std::move(lines);
    double h = 2 * kPadY;
    for (const Line& l : lines_) h += l.spaceAbove + lineHeight(l) + l.spaceBelow;
    const QMargins m = shadowMargins();
    const QSize size(static_cast<int>(kVtReadoutWidth) + m.left() + m.right(),
                     static_cast<int>(std::ceil(h)) + m.top() + m.bottom());
    if (size != this->size()) resize(size);
    place(QSizeF(size));
    update();
}

void VtReadoutPanel::place(QSizeF size) {
    placed_.clear();
    const double scale = vtTextScale(this);
    // Remembered so that paintEvent() can tell when the layout no longer fits the text scale.
    placedScale_ = scale;
    const QRectF box = QRectF(QPointF(0, 0), size).marginsRemoved(shadowMargins());
    double y = box.top() + kPadY;
    // The box is 148 wide, which leaves 132 for text, or 66 for each column of a split line.
    const double innerW = box.width() - 2 * kPadX;
    // Spans left to right in [x, x + w), the last one cut with an ellipsis.
    auto placeSpans = [&](const std::vector<Span>& spans, double x, double w, double lineH) {
        double cursor = x;
        for (const Span& s : spans) {
            const double room = x + w - cursor;
            // Once the width is used up, the remaining spans are left out.
            if (room <= 0) break;
            const SpanFont& f = fontOf(s, scale);
            // Points into the shared cache, so the text is copied into placed_ before the next
            // span is shaped.
            const QStaticText* text = &shaped(f, s.text);
            if (text->size().width() > room)
                text = &shaped(f, QFontMetricsF(f.font).elidedText(s.text, Qt::ElideRight, room));
            // Centres a smaller span in its line: one 16 high in a line of 20 starts 2 lower.
            placed_.push_back({f.font, s.color, QPointF(cursor, y + (lineH - f.height) / 2), *text});
            cursor += text->size().width();
        }
    };
    for (const Line& l : lines_) {
        y += l.spaceAbove;
        const double h = lineHeight(l);
        if (l.right.empty()) {
            placeSpans(l.left, box.left() + kPadX, innerW, h);
        } else {
            placeSpans(l.left, box.left() + kPadX, innerW / 2, h);
            placeSpans(l.right, box.left() + kPadX + innerW / 2, innerW / 2, h);
        }
        y += h + l.spaceBelow;
    }
}

void VtReadoutPanel::paintEvent(QPaintEvent*) {
    const VtPalette& pal = vtPalette(this);
    const QRectF box = QRectF(rect()).marginsRemoved(shadowMargins());
    QPainter p(this);
    // Holds a single image for all panels; painting one of another size or look replaces it.
    static BoxCache cache;
    const qreal dpr = devicePixelRatioF();
    if (cache.size != size() || cache.dpr != dpr || !(cache.palette == pal)) {
        cache.size = size();
        cache.dpr = dpr;
        cache.palette = pal;
        // Allocated in device pixels, while the ratio set on the image lets the drawing below use
        // the widget's logical coordinates.
        cache.image = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        cache.image.setDevicePixelRatio(dpr);
        // A new QImage has undefined content, which would show through around the box.
        cache.image.fill(Qt::transparent);
        QPainter ip(&cache.image);
        ip.setRenderHint(QPainter::Antialiasing);
        const double radius = pal.radius;
        vtPaintShadows(ip, box, radius, {VtShadow{QPointF(0, 2), 6, 0, vtWithAlpha(pal.bg, 0.35)}});
        ip.setPen(QPen(pal.border, 1));
        ip.setBrush(vtWithAlpha(pal.bg, 0.94));
        // The half-pixel inset keeps the 1-wide border inside the box and centred on pixels, so
        // its straight edges stay sharp.
        ip.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    p.drawImage(QPointF(0, 0), cache.image);

    // Fonts and positions in placed_ depend on the text scale, so a change since the last layout
    // requires a new one before drawing.
    if (placedScale_ != vtTextScale(this)) place(QSizeF(size()));
    for (const Placed& s : placed_) {
        p.setFont(s.font);
        p.setPen(s.color);
        p.drawStaticText(s.at, s.text);
    }
}

// ---- cursor readout ----------------------------------------------------------------

VtCursorReadout::VtCursorReadout(VtChartController& controller, QWidget* parent)
    : VtReadoutPanel(parent), controller_(controller) {
    setObjectName(QStringLiteral("cursor-readout"));
}

// Both values are stored before refresh() builds the lines; the bar's own values are not passed in
// but read from the controller there.
void VtCursorReadout::setContent(std::optional<VtExtraMetric> extraMetric, std::vector<VtLegendEntry> entries) {
    extraMetric_ = std::move(extraMetric);
    entries_ = std::move(entries);
    refresh();
}

// Rebuilds the lines from the controller's row, leaving out those without a value. It can hide the
// panel but never shows it; that is up to the overlay, after placing it.
void VtCursorReadout::refresh() {
    const auto r = controller_.readout();
    if (!r) {
        setLines({});
        hide();
        return;
    }
    const VtPalette& pal = vtPalette(this);
    std::vector<Line> lines;
    if (r->barNumber) {
        const QString n = QString::number(*r->barNumber);
        lines.push_back(whole({{QStringLiteral("第 ") + n + QStringLiteral(" 根 · #") + n, 12, 400, pal.textMuted, true}},
                              0, QStringLiteral("cursor-readout-barno")));
    }
    if (r->changePct) {
        // An unchanged close counts as a rise, matching the plus sign in the text.
        const double c = *r->changePct;
        lines.push_back(whole({{vtChangePctText(c), 14, 700, c >= 0 ? pal.up : pal.down, true}}));
    }
    if (r->isWarmup) lines.push_back(whole({{QStringLiteral("预热段"), 11, 400, pal.textSubtle, false}}, 1));
    lines.push_back(halves(labelValue(QStringLiteral("开"), pal.textSubtle, vtPrice(r->open), pal.text),
                           labelValue(QStringLiteral("高"), pal.textSubtle, vtPrice(r->high), pal.text), 2, 0));
    lines.push_back(halves(labelValue(QStringLiteral("低"), pal.textSubtle, vtPrice(r->low), pal.text),
                           labelValue(QStringLiteral("收"), pal.textSubtle, vtPrice(r->close), pal.text), 0, 2));
    lines.push_back(whole(labelValue(QStringLiteral("量"), pal.textSubtle, vtVolumeText(r->volume), pal.text)));
    if (r->volumeRatio) {
        lines.push_back(whole(labelValue(QStringLiteral("量比"), pal.textSubtle, fmt::fixed(*r->volumeRatio, 2),
                                         *r->volumeRatio >= 1 ? pal.up : pal.text)));
    }
    // Needs both a metric to supply label, precision and unit, and a value in this bar.
    if (extraMetric_ && r->extra) {
        lines.push_back(whole(labelValue(extraMetric_->label, pal.textSubtle,
                                         fmt::fixed(*r->extra, extraMetric_->precision) + extraMetric_->unit, pal.text)));
    }
    // The label carries the series colour, which ties it to its line in the chart, while the value
    // keeps the normal text colour.
    for (const VtLegendEntry& e : entries_) lines.push_back(whole(labelValue(e.label, e.color, e.text(), pal.text)));
    if (r->hasIntraday) {
        lines.push_back(whole({{QStringLiteral("· 双击看这天分时"), 12, 400, pal.textSubtle, false}}, 2,
                              QStringLiteral("cursor-readout-intraday")));
    }
    setLines(std::move(lines));
}

// ---- pane readout ---------------------------------------------------------------------

VtPaneReadout::VtPaneReadout(QWidget* parent) : VtReadoutPanel(parent) {
    setObjectName(QStringLiteral("pane-readout"));
}

void VtPaneReadout::setRows(const std::vector<VtPaneReadoutLine>& rows) {
    const VtPalette& pal = vtPalette(this);
    std::vector<Line> lines;
    lines.reserve(rows.size());
    for (const auto& r : rows) lines.push_back(whole(labelValue(r.label, r.color, r.text, pal.text)));
    setLines(std::move(lines));
}

// ---- overlay ----------------------------------------------------------------------------

VtCursorOverlay::VtCursorOverlay(VtChartController& controller, QWidget* host,
                                 std::function<std::optional<VtExtraMetric>()> extraMetric)
    : QObject(host),
      controller_(controller),
      host_(host),
      extraMetric_(std::move(extraMetric)),
      cursor_(new VtCursorReadout(controller, host)),
      pane_(new VtPaneReadout(host)) {
    // New data makes the shown content stale even if the pointer rests in the same pane, so it is
    // marked before rebuilding.
    dataListener_ = controller_.dataChanges().listen([this] {
        contentDirty_ = true;
        rebuild();
    });
    hoverListener_ = controller_.hoverPosition().listen([this] { rebuild(); });
}

// The panels and this object are children of the host widget, which deletes them, so nothing is
// deleted here.
VtCursorOverlay::~VtCursorOverlay() = default;

void VtCursorOverlay::rebuild() {
    if (!host_) return;
    const auto& position = controller_.hoverPosition().value();
    // The position is tested before it is dereferenced; without one there is no hit either.
    const auto hit = position ? controller_.paneAtPosition(*position) : std::nullopt;
    if (!position || !hit || !controller_.hoverRow()) {
        cursor_->hide();
        pane_->hide();
        // Forces a refill on return, even to the pane that contentPane_ still names.
        contentDirty_ = true;
        return;
    }
    const bool fresh = contentDirty_ || hit->paneId != contentPane_;
    contentDirty_ = false;
    contentPane_ = hit->paneId;
    const VtPalette& pal = vtPalette(host_);
    // vtCursorReadoutRect() works relative to the pane's area, so its corner is taken off here and
    // added back when a box is placed.
    const QPointF local = *position - hit->area.topLeft();
    if (hit->isPrice) {
        pane_->hide();
        if (fresh) {
            const auto r = controller_.readout();
            auto entries = controller_.legendEntries(pal);
            // Calling an empty std::function would throw, so a missing callback means no metric.
            const auto metric = extraMetric_ ? extraMetric_() : std::nullopt;
            cursorLines_ = static_cast<int>(entries.size()) + 4;
            if (r) {
                // Each bool adds 1 for an optional line: three legend entries with a change and a
                // volume ratio give 3 + 4 + 2 = 9.
                cursorLines_ += r->changePct.has_value() + r->isWarmup + r->volumeRatio.has_value() +
                                (metric.has_value() && r->extra.has_value()) + r->hasIntraday;
            }
            cursor_->setContent(metric, std::move(entries));
        }
        // Going on would call show() and undo the hide() that refresh() does when there is no
        // readout.
        if (!cursor_->hasReadout()) return;
        cursor_->placeBox(hit->area.topLeft() +
                          vtCursorReadoutRect(local, hit->area.size(), estimatedHeight(cursorLines_)));
        cursor_->show();
        // Puts the box above siblings in the host, including ones created later.
        cursor_->raise();
        return;
    }
    cursor_->hide();
    if (fresh) {
        paneRows_ = controller_.paneReadoutRows(hit->paneId, pal);
        if (paneRows_ && !paneRows_->empty()) pane_->setRows(*paneRows_);
    }
    // Checked outside the refill, so a pane found to have no lines stays without a box on later
    // moves.
    if (!paneRows_ || paneRows_->empty()) {
        pane_->hide();
        return;
    }
    // The height used for placing comes from the row count: two rows give 18 * 2 + 14 = 50.
    const double h = 18.0 * static_cast<double>(paneRows_->size()) + 14;
    pane_->placeBox(hit->area.topLeft() + vtCursorReadoutRect(local, hit->area.size(), h));
    pane_->show();
    pane_->raise();
}

}  // namespace vt
