/*
 * Builds a bordered card that shows a run manifest either as a short summary or with all of its
 * sections. rebuild() clears the column and makes the children anew from the manifest, the market
 * and the open flag; the constructor calls it once and toggle() after each flip. A click on the
 * header reaches toggle() through a deferred call, because the rebuild removes that same header.
 * The texts come from manifest_text, and the helpers here turn its rows, code lists and notes into
 * widgets. A manifest that is not supported gets a title and a message, with no header to click.
 */
#include "features/backtest/ui/run_manifest_card.h"

#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/backtest/model/manifest_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace vt {

namespace {

namespace mt = manifest_text;

VtText* text(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

VtText* label(const QString& s, VtTextStyle style, QWidget* parent) { return text(s, style, parent); }

// Text that can be selected and copied; plain text always.
QLabel* selectable(const QString& s, VtTextStyle style, QWidget* parent, const QString& key = {}) {
    auto* l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setFont(style.font(vtTextScale(parent)));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, style.resolve(vtPalette(parent)));
    l->setPalette(pal);
    if (!key.isEmpty()) l->setObjectName(key);
    return l;
}

// Selectable text that breaks anywhere when a word is too long: fingerprints and ids are
// one long word, and a label would hold the whole card to their width.
class CopyText final : public QTextEdit {
public:
    // Both scroll bars are off, so the widget has to be given the full height of its wrapped text;
    // the height-for-width methods below report it to the layout. The zero document margin keeps
    // the text level with the label beside it.
    CopyText(const QString& s, VtTextStyle style, QWidget* parent, const QString& key) : QTextEdit(parent), style_(style) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setLineWrapMode(QTextEdit::WidgetWidth);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        if (!key.isEmpty()) setObjectName(key);
        // The first styling reads scale and palette from the parent; later theme changes read them
        // from the widget itself.
        restyle(parent);
        setPlainText(s);
        vtOnThemeChange(this, [this] { restyle(this); });
    }
    // Asks for the width of the longest unwrapped line, rounded up with 2 to spare, so that short
    // values stay on one line: 100.3 becomes 103.
    QSize sizeHint() const override {
        const int w = int(std::ceil(natural())) + 2;
        return QSize(w, heightForWidth(w));
    }
    // The low minimum width lets a layout squeeze a long fingerprint, while the height follows the
    // width the widget has now.
    QSize minimumSizeHint() const override { return QSize(40, heightForWidth(std::max(40, width()))); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // Measures on a clone, because setting a trial width on the live document would lay out
        // the visible text again. A clone made without a parent belongs to the caller, hence the
        // unique_ptr.
        std::unique_ptr<QTextDocument> doc(document()->clone());
        doc->setTextWidth(w);
        return int(std::ceil(doc->size().height()));
    }

private:
    double natural() const {
        const QFontMetricsF fm(font());
        double w = 0;
        for (const QString& line : toPlainText().split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
        return w;
    }
    // The app's sheet dresses every text edit as an input field; this one reads as text.
    void restyle(QWidget* from) {
        setFont(style_.font(vtTextScale(from)));
        const QColor c = style_.resolve(vtPalette(from));
        setStyleSheet(QStringLiteral("QTextEdit{background:transparent;border:none;padding:0;margin:0;color:rgba(%1,%2,%3,%4);}")
                          .arg(c.red())
                          .arg(c.green())
                          .arg(c.blue())
                          .arg(c.alpha()));
        // A new font changes both size hints, so the layout has to ask for them again.
        updateGeometry();
    }
    VtTextStyle style_;
};

// Empty and whitespace-only values read as unknown; other values come back untrimmed, just as they
// were stored.
QString shown(const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("未知") : v; }

// The clickable top row of the card. Its text and arrow are fixed at construction from the open
// flag, so a change of state needs a new Header, which rebuild() makes.
class Header final : public VtStatefulButton {
public:
    Header(bool open, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("run-manifest-toggle"));
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 0, 8, 0);
        auto* title = label(QStringLiteral("本次运行条件"), VtTextStyle(13, 600), this);
        title->setWordWrap(false);
        row->addWidget(title, 1, Qt::AlignVCenter);
        auto* hint = label(open ? QStringLiteral("收起") : QStringLiteral("展开明细"), VtTextStyle(12, 400, VtColor::textMuted), this);
        hint->setWordWrap(false);
        row->addWidget(hint, 0, Qt::AlignVCenter);
        row->addWidget(new VtIcon(open ? icons::expandLess : icons::expandMore, 20, VtColor::textMuted, this), 0, Qt::AlignVCenter);
        // Has to come after the children are made: mouse events then pass through the labels and
        // the icon to the button, and the whole row reacts to hover and click.
        for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return QSize(layout()->sizeHint().width(), std::max(44, layout()->sizeHint().height())); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), [](const VtStates& s) -> std::optional<QColor> {
            // A nearly transparent mid grey shows on light and dark surfaces alike; without hover
            // or focus there is no tint.
            if (s.hovered || s.focused) return QColor(127, 127, 127, 20);
            return std::nullopt;
        });
    }
};

class Pill final : public QWidget {
public:
    Pill(const QString& s, QWidget* parent) : QWidget(parent) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(6, 2, 6, 2);
        l->addWidget(selectable(s, VtTextStyle(11, 400, VtColor::textMuted), this));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The half-pixel inset puts a line of width 1 on whole pixels instead of smearing it over
        // two.
        vtPaintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                          VtDecoration{Qt::transparent, VtSide{1, vtPalette(this).border}, vtOf(this).brSm()});
    }
};

QWidget* kvRow(const mt::Kv& kv, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(0, 2, 0, 2);
    l->setSpacing(0);
    auto* label = text(kv.label, VtTextStyle(12, 400, VtColor::textMuted), row);
    // The label column grows with the text scale, so that values line up from row to row: 92 at
    // scale 1, 115 at 1.25.
    label->setFixedWidth(int(std::round(92 * vtTextScale(parent))));
    l->addWidget(label, 0, Qt::AlignTop);
    auto* values = new QVBoxLayout;
    values->setSpacing(0);
    values->addWidget(new CopyText(shown(kv.value), VtTextStyle(13), row, kv.valueKey));
    if (kv.sub) values->addWidget(new CopyText(*kv.sub, VtTextStyle(11, 400, VtColor::textSubtle), row, {}));
    l->addLayout(values, 1);
    return row;
}

// Keeps a list that was not provided apart from one that is empty: each gets its own wording in a
// plain row. Only a list with codes gets the heading and the pills.
QWidget* codesRow(const mt::CodeList& list, QWidget* parent) {
    if (!list.codes) return kvRow({list.label, QStringLiteral("未提供"), {}, {}}, parent);
    if (list.codes->empty()) return kvRow({list.label, QStringLiteral("无"), {}, {}}, parent);
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(4);
    col->addWidget(text(QStringLiteral("%1（%2）").arg(list.label).arg(list.codes->size()), VtTextStyle(12, 400, VtColor::textMuted), box));
    auto* chips = new QWidget(box);
    auto* flow = new VtFlowLayout(chips, 4, 4);
    // The heading gives the full count, but at most eight codes become pills. With 11 codes there
    // are eight pills and a ninth that says 3 more remain.
    const std::size_t shownCount = std::min<std::size_t>(8, list.codes->size());
    for (std::size_t i = 0; i < shownCount; ++i) flow->addWidget(new Pill((*list.codes)[i], chips));
    if (list.codes->size() > 8) flow->addWidget(new Pill(QStringLiteral("其余 %1 只").arg(list.codes->size() - 8), chips));
    col->addWidget(chips);
    return box;
}

// The order is fixed: title, rows, code lists, the rows that belong after them, then the note if
// there is one.
QWidget* section(const mt::Section& s, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(s.key);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(2);
    col->addWidget(text(s.title, VtTextStyle(12, 600), box));
    for (const auto& kv : s.rows) col->addWidget(kvRow(kv, box));
    for (const auto& codes : s.codeLists) col->addWidget(codesRow(codes, box));
    for (const auto& kv : s.after) col->addWidget(kvRow(kv, box));
    if (s.note) {
        auto* note = selectable(*s.note, VtTextStyle(12, 400, VtColor::textMuted), box, QStringLiteral("rm-data-note"));
        col->addWidget(note);
    }
    return box;
}

}  // namespace

RunManifestCard::RunManifestCard(RunManifest manifest, std::optional<QString> market, bool initiallyOpen, QWidget* parent)
    : QWidget(parent), manifest_(std::move(manifest)), market_(std::move(market)), open_(initiallyOpen) {
    setObjectName(QStringLiteral("run-manifest-card"));
    body_ = new QVBoxLayout(this);
    // One pixel on each side keeps the children off the border that paintEvent() draws.
    body_->setContentsMargins(1, 1, 1, 1);
    body_->setSpacing(0);
    rebuild();
}

// Rebuilds at once and removes the present children, so a handler that runs inside one of them has
// to defer this call, as the header's does.
void RunManifestCard::toggle() {
    open_ = !open_;
    rebuild();
}

void RunManifestCard::rebuild() {
    vtClearLayout(body_);
    // Returns before the header is made, so the open flag changes nothing for an unsupported
    // manifest.
    if (!manifest_.supported()) {
        auto* inner = new QWidget(this);
        auto* col = new QVBoxLayout(inner);
        col->setContentsMargins(12, 12, 12, 12);
        col->setSpacing(4);
        col->addWidget(text(QStringLiteral("本次运行条件"), VtTextStyle(13, 600), inner));
        col->addWidget(text(mt::unsupportedMessage(manifest_.schemaVersion), VtTextStyle(12, 400, VtColor::textMuted), inner,
                            QStringLiteral("rm-unsupported")));
        body_->addWidget(inner);
        return;
    }
    auto* header = new Header(open_, this);
    // The header is rebuilt, and must not go while its own click runs.
    connect(header, &QAbstractButton::clicked, this, [this] { vtLater(this, [this] { toggle(); }); });
    body_->addWidget(header);
    auto* inner = new QWidget(this);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(12, 0, 12, 12);
    col->setSpacing(2);
    const mt::Summary s = mt::summary(manifest_, market_);
    col->addWidget(text(s.head, VtTextStyle(13), inner, QStringLiteral("rm-summary-head")));
    col->addWidget(text(s.range, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), inner, QStringLiteral("rm-summary-range")));
    col->addWidget(text(s.counts, VtTextStyle(12, 400, VtColor::textMuted).withTabular(), inner, QStringLiteral("rm-summary-counts")));
    col->addWidget(text(s.disclaimer, VtTextStyle(12, 400, VtColor::textSubtle), inner, QStringLiteral("rm-disclaimer")));
    // The section texts are worked out only while the card is open; a closed card costs just the
    // summary.
    if (open_)
        for (const mt::Section& sec : mt::sections(manifest_, market_)) col->addWidget(section(sec, inner));
    body_->addWidget(inner);
}

void RunManifestCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
}

}  // namespace vt
