#include "features/learn/ui/learn_blocks.h"

#include "app/heading.h"
#include "app/router/router.h"
#include "core/format/number_text.h"
#include "core/links/links.h"
#include "design/box.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/scroll_fade.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/learn/ui/learn_bits.h"
#include "features/learn/ui/learn_chart.h"
#include "features/learn/ui/learn_video_card.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vt {

// ---- texts ----

namespace {

const QString kMinus = QString(QChar(0x2212));

// |x| with the given decimals, halves away from zero.
QString magnitude(double x, int decimals) { return fmt::fixed(std::abs(x), decimals); }

bool readsAsZero(double x, int decimals) { return fmt::roundedTo(std::abs(x), decimals) == 0; }

}  // namespace

QString learnEdgeText(double x) {
    QString sign;
    if (!readsAsZero(x, 2)) sign = x > 0 ? QStringLiteral("+") : x < 0 ? kMinus : QString();
    return sign + magnitude(x, 2) + QStringLiteral(" 个百分点");
}

QString learnTText(double x) {
    const QString sign = x < 0 && !readsAsZero(x, 1) ? kMinus : QString();
    return QStringLiteral("t = ") + sign + magnitude(x, 1);
}

QString learnNoteHeading(const LearnNote& note) {
    QStringList parts;
    if (note.kind) {
        const QString label = learnNoteKindLabel(*note.kind);
        if (!note.title.startsWith(label)) parts << label;
    }
    if (!note.title.isEmpty()) parts << note.title;
    return parts.join(QStringLiteral(" · "));
}

LearnLinkTarget learnLinkTarget(const LearnLink& link) {
    if (link.appRoute()) return LearnLinkTarget::route;
    if (link.siteUrl()) return LearnLinkTarget::site;
    return LearnLinkTarget::none;
}

// ---- table geometry ----

LearnTableColumns learnTableColumns(const LearnTable& table) {
    LearnTableColumns c;
    for (std::size_t i = 0; i < table.header.size(); ++i) {
        int longest = static_cast<int>(table.header[i].size());
        for (const auto& row : table.rows)
            if (i < row.size()) longest = std::max(longest, static_cast<int>(row[i].size()));
        longest = std::max(longest, 1);
        c.weights.push_back(std::clamp(longest, 2, 14));
        c.minChars.push_back(std::clamp(longest, 1, i == 0 ? 6 : 4));
    }
    return c;
}

double learnTableMinWidth(const LearnTableColumns& columns, double unit) {
    double w = 1;
    for (int chars : columns.minChars) w += chars * unit + 18;
    return w;
}

std::vector<double> learnTableWidths(const LearnTableColumns& columns, double unit, double width) {
    const std::size_t n = columns.weights.size();
    std::vector<double> mins(n), widths(n);
    double totalFlex = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mins[i] = columns.minChars[i] * unit + 18;
        totalFlex += columns.weights[i];
    }
    // The grid's outer line takes 1 px of the width.
    const double room = std::max(width - 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) widths[i] = std::max(mins[i], room * columns.weights[i] / totalFlex);
    // Give back what the minimums took from the columns still above theirs, by flex.
    for (int guard = 0; guard < 32; ++guard) {
        double excess = std::accumulate(widths.begin(), widths.end(), 0.0) - room;
        if (excess <= 1e-9) break;
        double flex = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (widths[i] > mins[i] + 1e-9) flex += columns.weights[i];
        if (flex <= 0) break;
        for (std::size_t i = 0; i < n; ++i) {
            if (widths[i] <= mins[i] + 1e-9) continue;
            widths[i] = std::max(mins[i], widths[i] - excess * columns.weights[i] / flex);
        }
    }
    return widths;
}

// ---- table grid ----

namespace {

constexpr double kCellPadX = 8;
constexpr double kCellPadY = 6;

VtTextStyle cellStyle(bool header) { return VtTextStyle(12, header ? 700 : 400).withHeight(1.45); }

QStringList wrapLines(QTextLayout& tl, double width) {
    const QString& text = tl.text();
    QStringList lines;
    tl.beginLayout();
    for (;;) {
        QTextLine line = tl.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(width, 1.0));
        lines << text.mid(line.textStart(), line.textLength());
    }
    tl.endLayout();
    if (lines.isEmpty()) lines << QString();
    return lines;
}

}  // namespace

LearnTableGrid::LearnTableGrid(const LearnTable& table, QWidget* parent)
    : QWidget(parent), table_(table), columns_(learnTableColumns(table)) {
    setObjectName(QStringLiteral("learn-table-grid"));
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    vtOnThemeChange(this, [this] {
        kept_.clear();
        updateGeometry();
        update();
    });
}

double LearnTableGrid::minWidth() const { return learnTableMinWidth(columns_, learnTableUnit(vtTextScale(this))); }

const LearnTableGrid::Laid& LearnTableGrid::laidAt(double width) const {
    const double scale = vtTextScale(this);
    width = std::max(width, minWidth());
    if (shapedScale_ != scale) kept_.clear();
    for (const auto& [w, laid] : kept_)
        if (w == width) return laid;
    Laid laid;
    laid.widths = learnTableWidths(columns_, learnTableUnit(scale), width);
    laid.height = 1;
    // Cells are shaped once per text scale; another width only breaks their lines anew.
    if (shapedScale_ != scale) {
        shaped_.clear();
        shapedScale_ = scale;
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        auto shapeRow = [&](const std::vector<QString>& cells, bool header) {
            const QFont f = cellStyle(header).font(scale);
            std::vector<std::shared_ptr<QTextLayout>> row;
            for (std::size_t i = 0; i < columns_.weights.size(); ++i) {
                auto tl = std::make_shared<QTextLayout>(i < cells.size() ? cells[i] : QString(), f);
                tl->setTextOption(opt);
                row.push_back(std::move(tl));
            }
            shaped_.push_back(std::move(row));
        };
        shapeRow(table_.header, true);
        for (const auto& r : table_.rows) shapeRow(r, false);
    }
    std::size_t rowIndex = 0;
    auto addRow = [&](const std::vector<QString>&, bool header) {
        const VtTextStyle style = cellStyle(header);
        const QFont f = style.font(scale);
        const double lineH = style.lineHeight(f, scale);
        std::vector<QStringList> row;
        std::size_t most = 1;
        for (std::size_t i = 0; i < laid.widths.size(); ++i) {
            row.push_back(wrapLines(*shaped_[rowIndex][i], laid.widths[i] - 2 * kCellPadX - 1));
            most = std::max<std::size_t>(most, row.back().size());
        }
        ++rowIndex;
        const double h = std::ceil(most * lineH + 2 * kCellPadY) + 1;
        laid.rowHeights.push_back(h);
        laid.lines.push_back(std::move(row));
        laid.height += h;
    };
    addRow(table_.header, true);
    for (const auto& r : table_.rows) addRow(r, false);
    // A layout pass asks at a few widths in turn: the last few are kept.
    if (kept_.size() >= 4) kept_.erase(kept_.begin());
    kept_.emplace_back(width, std::move(laid));
    return kept_.back().second;
}

int LearnTableGrid::heightForWidth(int width) const { return static_cast<int>(std::ceil(laidAt(width).height)); }

QSize LearnTableGrid::sizeHint() const {
    const int w = static_cast<int>(std::ceil(minWidth()));
    return {w, heightForWidth(w)};
}

QSize LearnTableGrid::minimumSizeHint() const { return sizeHint(); }

void LearnTableGrid::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    const double scale = vtTextScale(this);
    const Laid& laid = laidAt(width());
    double y = 0.5;
    for (std::size_t r = 0; r < laid.rowHeights.size(); ++r) {
        const double h = laid.rowHeights[r];
        if (y > e->rect().bottom() + 1) break;
        if (y + h < e->rect().top() - 1) {
            y += h;
            continue;
        }
        const bool header = r == 0;
        const VtTextStyle style = cellStyle(header);
        const QFont f = style.font(scale);
        const double lineH = style.lineHeight(f, scale);
        if (header) p.fillRect(QRectF(0, 0, width(), h + 1), pal.surfaceHigh);
        p.setFont(f);
        p.setPen(style.resolve(pal));
        double x = 0.5;
        for (std::size_t c = 0; c < laid.widths.size(); ++c) {
            double ty = y + kCellPadY;
            for (const QString& line : laid.lines[r][c]) {
                p.drawText(QRectF(x + kCellPadX, ty, laid.widths[c] - 2 * kCellPadX, lineH),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
                ty += lineH;
            }
            x += laid.widths[c];
        }
        y += h;
    }
    // The lines round and between all cells, on whole pixels.
    p.setPen(QPen(pal.border, 1));
    const double right = std::min<double>(width() - 0.5, 0.5 + std::accumulate(laid.widths.begin(), laid.widths.end(), 0.0));
    const double bottom = std::min<double>(height() - 0.5, laid.height - 0.5);
    double ly = 0.5;
    p.drawLine(QPointF(0.5, ly), QPointF(right, ly));
    for (double h : laid.rowHeights) {
        ly = std::round(ly + h - 0.5) + 0.5;
        p.drawLine(QPointF(0.5, std::min(ly, bottom)), QPointF(right, std::min(ly, bottom)));
    }
    double lx = 0.5;
    p.drawLine(QPointF(lx, 0.5), QPointF(lx, bottom));
    for (double w : laid.widths) {
        lx = std::round(lx + w - 0.5) + 0.5;
        p.drawLine(QPointF(std::min(lx, right), 0.5), QPointF(std::min(lx, right), bottom));
    }
}

// ---- table view ----

LearnTableView::LearnTableView(const LearnTable& table, QWidget* parent) : QWidget(parent) {
    if (!table.title.isEmpty()) {
        auto* t = new VtHeading(table.title, learnBodyStyle().withWeight(700), this);
        t->setObjectName(QStringLiteral("learn-block-title"));
        title_ = t;
    }
    grid_ = new LearnTableGrid(table, this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    vtOnThemeChange(this, [this] {
        updateGeometry();
        // Placed once it has been given a size; a theme or text scale change places it again.
        if (sized_) place();
    });
}

int LearnTableView::titleHeight(int width) const { return title_ ? title_->heightForWidth(width) + 6 : 0; }

int LearnTableView::heightForWidth(int width) const {
    const bool scroll = width < grid_->minWidth();
    int h = titleHeight(width) + grid_->heightForWidth(scroll ? static_cast<int>(std::ceil(grid_->minWidth())) : width);
    if (scroll) h += scroll_ ? scroll_->horizontalScrollBar()->sizeHint().height() : 12;
    return h;
}

QSize LearnTableView::sizeHint() const {
    const int w = static_cast<int>(std::ceil(grid_->minWidth()));
    return {w, heightForWidth(w)};
}

QSize LearnTableView::minimumSizeHint() const { return {0, 0}; }

void LearnTableView::resizeEvent(QResizeEvent*) {
    sized_ = true;
    place();
}

void LearnTableView::place() {
    const int w = width();
    const int top = titleHeight(w);
    if (title_) title_->setGeometry(0, 0, w, top - 6);
    const bool scroll = w < grid_->minWidth();
    if (scroll && !scroll_) {
        scroll_ = new QScrollArea;
        scroll_->setObjectName(QStringLiteral("learn-block-table-scroll"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(false);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->setWidget(grid_);
        fade_ = new VtScrollFade(scroll_, VtColor::bg, 24, Qt::Horizontal, this);
        fade_->show();
    } else if (!scroll && scroll_) {
        scroll_->takeWidget();
        grid_->setParent(this);
        grid_->show();
        fade_->deleteLater();
        fade_ = nullptr;
        scroll_ = nullptr;
    }
    scrolls_ = scroll;
    if (scroll) {
        const int gw = static_cast<int>(std::ceil(grid_->minWidth()));
        grid_->resize(gw, grid_->heightForWidth(gw));
        fade_->setGeometry(0, top, w, height() - top);
        fade_->sync();
    } else {
        grid_->setGeometry(0, top, w, grid_->heightForWidth(w));
    }
    updateGeometry();
}

// ---- the other blocks ----

namespace {

QVBoxLayout* column(QWidget* w, int gap = 0, QMargins margins = {}) {
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(margins);
    col->setSpacing(gap);
    return col;
}

// A bullet that stays centred on its item's first line at any text size.
class Bullet final : public QWidget {
public:
    explicit Bullet(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        vtOnThemeChange(this, [this] { updateGeometry(); });
    }
    double top() const { return (vtTextScale(this) * 22.4 - 4) / 2; }
    QSize sizeHint() const override { return QSize(4, static_cast<int>(std::ceil(top() + 4))); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(vtPalette(this).textMuted);
        p.drawEllipse(QRectF(0, top(), 4, 4));
    }
};

QWidget* points(const LearnPoints& b, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* col = column(w, 4);
    if (!b.title.isEmpty()) {
        col->addWidget(new VtHeading(b.title, learnBodyStyle().withWeight(700), w));
        col->addSpacing(2);
    }
    for (const QString& item : b.items) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new Bullet(w), 0, Qt::AlignTop);
        row->addWidget(learnText(item, learnBodyStyle(), w, QStringLiteral("learn-point")), 1);
        col->addLayout(row);
    }
    return w;
}

// The note card: the raised surface clipped to its corners, a 4 px stripe down the left.
class NoteCard final : public QWidget {
public:
    NoteCard(const LearnNote& note, QWidget* parent) : QWidget(parent), note_(note) {
        auto* col = column(this, 4, QMargins(4 + 12, 12, 12, 12));
        const QString heading = learnNoteHeading(note);
        if (!heading.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            auto* icon = new VtIcon(glyph(), 18, VtColor::textMuted, this);
            icon->setObjectName(QStringLiteral("learn-note-icon"));
            row->addWidget(icon, 0, Qt::AlignTop);
            row->addWidget(learnText(heading, VtTextStyle(14, 700).withHeight(1.4), this, QStringLiteral("learn-note-heading")), 1);
            col->addLayout(row);
        }
        if (!note.text.isEmpty()) col->addWidget(learnText(note.text, learnBodyStyle(), this, QStringLiteral("learn-note-text")));
    }
    char32_t glyph() const {
        if (!note_.kind) return icons::infoOutline;
        switch (*note_.kind) {
        case LearnNoteKind::tip: return icons::lightbulbOutline;
        case LearnNoteKind::warn: return icons::errorOutline;
        case LearnNoteKind::myth: return icons::helpOutline;
        case LearnNoteKind::rule: return icons::gavel;
        }
        return icons::infoOutline;
    }
    QColor tone() const {
        const VtPalette& pal = vtPalette(this);
        if (!note_.kind) return pal.border;
        switch (*note_.kind) {
        case LearnNoteKind::tip: return pal.ma5;
        case LearnNoteKind::warn: return pal.text;
        case LearnNoteKind::myth: return pal.ma20;
        case LearnNoteKind::rule: return pal.textMuted;
        }
        return pal.border;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtDecoration card = vtCard(this, true);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(r, card.radius, card.radius);
        p.fillPath(clip, card.color);
        p.save();
        p.setClipPath(clip);
        p.fillRect(QRectF(0, 0, 4, height()), tone());
        p.restore();
        p.setPen(QPen(card.side.color, card.side.width));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }

private:
    LearnNote note_;
};

QWidget* figure(const LearnFigure& b, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* col = column(w, 6);
    auto* card = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small, w);
    auto* cl = column(card, 0, QMargins(12, 12, 12, 12));
    auto* chart = new LearnChart(b.chart, b.caption.isEmpty() ? std::nullopt : std::optional<QString>(b.caption), card);
    cl->addWidget(chart);
    col->addWidget(card);
    if (!b.caption.isEmpty())
        col->addWidget(learnText(b.caption, VtTextStyle(12, 400, VtColor::textMuted).withHeight(1.5), w, QStringLiteral("learn-figure-caption")));
    return w;
}

// "入场" or "离场" in a small outlined tag.
class StatSide final : public QWidget {
public:
    StatSide(bool exit, QWidget* parent) : QWidget(parent), label_(exit ? QStringLiteral("离场") : QStringLiteral("入场")) {
        setObjectName(QStringLiteral("learn-stat-side"));
        setAccessibleName(label_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    const QString& label() const { return label_; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(VtTextStyle(11).font(vtTextScale(this)));
        return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(label_) + 12)), static_cast<int>(std::ceil(fm.height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(Qt::NoBrush);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, vtOf(this).brSm(), vtOf(this).brSm());
        p.setFont(VtTextStyle(11).font(vtTextScale(this)));
        p.setPen(pal.textMuted);
        p.drawText(QRectF(rect()), Qt::AlignCenter, label_);
    }

private:
    QString label_;
};

QWidget* stat(const LearnStat& b, QWidget* parent) {
    auto* card = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small, parent);
    auto* col = column(card);
    for (std::size_t i = 0; i < b.rows.size(); ++i) {
        const LearnStatRow& r = b.rows[i];
        if (i > 0) col->addWidget(new LearnDivider(card));
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("learn-stat-") + r.pattern);
        auto* rl = column(row, 4, QMargins(12, 10, 12, 10));
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(learnText(r.name, VtTextStyle(14, 700), row, QStringLiteral("learn-stat-name")), 0, Qt::AlignVCenter);
        head->addWidget(new StatSide(r.isExit(), row), 0, Qt::AlignVCenter);
        head->addStretch(1);
        rl->addLayout(head);
        auto* figures = new QWidget(row);
        auto* flow = new VtFlowLayout(figures, 12, 2);
        const VtTextStyle num = VtTextStyle(13).withTabular();
        for (const QString& s : {QStringLiteral("净边际 ") + learnEdgeText(r.edge), learnTText(r.t), QStringLiteral("%1 笔").arg(r.n)}) {
            auto* t = learnText(s, num, figures, QStringLiteral("learn-stat-figure"));
            t->setWordWrap(false);
            flow->addWidget(t);
        }
        rl->addWidget(figures);
        if (!r.say.isEmpty()) rl->addWidget(learnText(r.say, VtTextStyle(13, 400, VtColor::textMuted).withHeight(1.5), row, QStringLiteral("learn-stat-say")));
        col->addWidget(row);
    }
    if (!b.note.isEmpty()) {
        auto* note = new QWidget(card);
        column(note, 0, QMargins(12, 0, 12, 10))
            ->addWidget(learnText(b.note, VtTextStyle(12, 400, VtColor::textSubtle).withHeight(1.5), note, QStringLiteral("learn-stat-note")));
        col->addWidget(note);
    }
    return card;
}

// A link block: an in-app location, a page of the maker's site, or inert text.
class LinkRow final : public VtStatefulButton {
public:
    LinkRow(const LearnLink& link, QWidget* parent) : VtStatefulButton(parent), link_(link), target_(learnLinkTarget(link)) {
        setText(link.text);
        setAccessibleName(link.text);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        if (target_ == LearnLinkTarget::none) {
            setEnabled(false);
        } else {
            setCursor(Qt::PointingHandCursor);
        }
        connect(this, &QAbstractButton::clicked, this, [this] { follow(); });
        vtOnThemeChange(this, [this] {
            updateGeometry();
            update();
        });
    }
    LearnLinkTarget target() const { return target_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const auto lines = laid(width);
        return std::max(44, static_cast<int>(std::ceil(lines.size() * lineH() + 12)));
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        const int w = static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + iconRoom()));
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, 44}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        paintOverlay(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
        const bool active = target_ != LearnLinkTarget::none;
        const QFont f = font();
        p.setFont(f);
        const QStringList lines = laid(width());
        const double h = lineH();
        double y = (height() - lines.size() * h) / 2;
        const QFontMetricsF fm(f);
        for (const QString& line : lines) {
            p.setPen(active ? pal.text : pal.textMuted);
            p.drawText(QRectF(0, y, width() - iconRoom(), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
            if (active) {
                const double base = std::round(y + (h + fm.ascent() - fm.descent()) / 2 + 2) + 0.5;
                p.setPen(QPen(pal.textSubtle, 1));
                p.drawLine(QPointF(0, base), QPointF(fm.horizontalAdvance(line), base));
            }
            y += h;
        }
        if (active) {
            const char32_t glyph = target_ == LearnLinkTarget::route ? icons::chevronRight : icons::openInNew;
            vtPaintIcon(p, QRectF(width() - 18, 0, 18, height()), glyph, pal.textSubtle, 18);
        }
    }

private:
    QFont font() const { return learnBodyStyle().font(vtTextScale(this)); }
    double lineH() const { return learnBodyStyle().lineHeight(font(), vtTextScale(this)); }
    double iconRoom() const { return target_ == LearnLinkTarget::none ? 0 : 18 + 8; }
    QStringList laid(int width) const {
        QStringList lines;
        QTextLayout tl(text(), font());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        for (;;) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(std::max(1.0, width - iconRoom()));
            lines << text().mid(line.textStart(), line.textLength());
        }
        tl.endLayout();
        return lines;
    }
    void follow() {
        if (target_ == LearnLinkTarget::route) {
            if (VtRouter* router = VtRouter::of(this)) router->push(*link_.appRoute());
        } else if (target_ == LearnLinkTarget::site) {
            openExternal(*link_.siteUrl());
        }
    }

    LearnLink link_;
    LearnLinkTarget target_;
};

struct Built {
    QWidget* view;
    QString key;
};

Built build(const LearnBlock& block, QWidget* parent) {
    if (const auto* b = block.as<LearnPara>()) return {learnText(b->text, learnBodyStyle(), parent), QStringLiteral("learn-block-para")};
    if (const auto* b = block.as<LearnPoints>()) return {points(*b, parent), QStringLiteral("learn-block-points")};
    if (const auto* b = block.as<LearnNote>())
        return {new NoteCard(*b, parent),
                QStringLiteral("learn-block-note-") + (b->kind ? learnNoteKindName(*b->kind) : QStringLiteral("other"))};
    if (const auto* b = block.as<LearnTable>()) return {new LearnTableView(*b, parent), QStringLiteral("learn-block-table")};
    if (const auto* b = block.as<LearnFigure>()) return {figure(*b, parent), QStringLiteral("learn-block-figure")};
    if (const auto* b = block.as<LearnStat>()) return {stat(*b, parent), QStringLiteral("learn-block-stat")};
    if (const auto* b = block.as<LearnLink>()) return {new LinkRow(*b, parent), QStringLiteral("learn-block-link")};
    const auto* v = block.as<LearnVideo>();
    return {new LearnVideoCard(*v, parent), QStringLiteral("learn-video")};
}

}  // namespace

QWidget* learnBlockView(const LearnBlock& block, QWidget* parent) {
    const Built b = build(block, parent);
    b.view->setObjectName(b.key);
    return b.view;
}

}  // namespace vt
