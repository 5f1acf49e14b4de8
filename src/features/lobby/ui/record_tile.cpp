#include "features/lobby/ui/record_tile.h"

#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/text.h"
#include "features/lobby/model/record_texts.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vt {

namespace {

VtTextStyle small(VtColor role = VtColor::textSubtle) { return VtTextStyle(12, 400, role); }

VtColor roleOf(RecordTone tone) {
    switch (tone) {
    case RecordTone::accent: return VtColor::accent;
    case RecordTone::muted: return VtColor::textMuted;
    case RecordTone::subtle: break;
    }
    return VtColor::textSubtle;
}

VtText* line(const QString& s, const VtTextStyle& style, QWidget* parent, const QString& key = {}) {
    auto* t = new VtText(s, style, parent);
    t->setWordWrap(false);
    if (!key.isEmpty()) t->setObjectName(key);
    return t;
}

// One line in a bold 15 px face, made smaller until it fits its box, right-aligned.
class FitText final : public QWidget {
public:
    FitText(const QString& text, std::function<QColor(const QWidget*)> color, QWidget* parent)
        : QWidget(parent), text_(text), color_(std::move(color)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(font(15)).height())));
    }
    QString text() const { return text_; }
    QColor color() const { return color_(this); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        double size = 15;
        QFont f = font(size);
        while (size > 8 && QFontMetricsF(f).horizontalAdvance(text_) > width()) f = font(size -= 0.5);
        p.setFont(f);
        p.setPen(color_(this));
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text_);
    }

private:
    QFont font(double size) const { return VtTextStyle(size, 700).withTabular().font(vtTextScale(this)); }
    QString text_;
    std::function<QColor(const QWidget*)> color_;
};

// A 3 px track with the played share filled.
class ProgressLine final : public QWidget {
public:
    ProgressLine(double value, QWidget* parent) : QWidget(parent), value_(value) { setFixedHeight(3); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        p.fillRect(rect(), pal.grid);
        p.fillRect(QRectF(0, 0, width() * value_, height()), pal.accent);
    }

private:
    double value_;
};

QWidget* fixedBox(QWidget* parent, int width) {
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    return box;
}

}  // namespace

RecordTile::RecordTile(const SessionRecord& record, std::function<void()> onTap, bool parked, const QDateTime& now,
                       bool desktop, QWidget* parent)
    : LobbyCard(parent), record_(record), parked_(parked), now_(now) {
    setObjectName(QStringLiteral("record-") + record.sessionId);
    setMinimumHeight(47);
    column()->setContentsMargins(13, 9, 13, 9);
    if (onTap) setAction(std::move(onTap));
    if (record.status == QLatin1String("abandoned")) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }
    build(desktop);
}

void RecordTile::resizeEvent(QResizeEvent* e) {
    LobbyCard::resizeEvent(e);
    const bool desktop = width() - kInsets >= kDesktopWidth;
    if (desktop != desktop_) build(desktop);
}

void RecordTile::setOpen(bool open) {
    if (open == open_) return;
    open_ = open;
    build(desktop_);
}

void RecordTile::build(bool desktop) {
    desktop_ = desktop;
    vtClearLayout(column());
    const SessionRecord& r = record_;
    const QString id = r.sessionId;
    const auto head = recordHead(r);
    const auto sub = recordSub(r);
    const RecordEdition edition = recordEdition(r);
    const RecordStatusChip chip = recordStatusChip(r, parked_);
    const bool tappable = hasAction();

    auto* body = new QWidget(this);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    column()->addWidget(body);

    auto editionBadge = [&](QWidget* parent) {
        auto* b = new LobbyBadge(edition.text, VtColor::textMuted, parent);
        b->setObjectName(edition.kind + QLatin1Char('-') + id);
        return b;
    };
    auto statusChip = [&](QWidget* parent) {
        auto* b = new LobbyBadge(chip.text, roleOf(chip.tone), parent);
        b->setObjectName(QStringLiteral("record-status-") + id);
        if (chip.tooltip) b->setToolTip(*chip.tooltip);
        return b;
    };
    auto whenCell = [&](QWidget* parent, int width) {
        auto* cell = new QWidget(parent);
        cell->setObjectName(QStringLiteral("hrow-date"));
        auto* l = new QVBoxLayout(cell);
        l->setContentsMargins(0, 2, 0, 0);
        int need = width;
        if (const auto when = recordWhen(r, now_)) {
            auto* t = line(*when, small().withTabular(), cell, QStringLiteral("record-when-") + id);
            // A wide CJK face needs a little more than the cell's width for "今天 18:26"; the cell grows rather than clip it.
            need = std::max(width, t->sizeHint().width());
            l->addWidget(t);
        }
        l->addStretch(1);
        cell->setFixedWidth(need);
        return cell;
    };
    auto foldToggle = [&](QWidget* parent) -> QWidget* {
        if (!recordHasMore(r)) return fixedBox(parent, 24);
        auto* b = new VtIconButton(open_ ? icons::expandLess : icons::expandMore,
                                   open_ ? QStringLiteral("收起") : QStringLiteral("看笔记与进度"), parent);
        b->setObjectName(QStringLiteral("record-more-") + id);
        b->setIconSize(18);
        b->setColorRole(VtColor::textMuted);
        b->setFixedSize(24, 24);
        connect(b, &QAbstractButton::clicked, this, [this] { QMetaObject::invokeMethod(this, [this] { setOpen(!open_); }, Qt::QueuedConnection); });
        return b;
    };
    auto nameCell = [&](QWidget* parent) {
        auto* cell = new QWidget(parent);
        cell->setObjectName(QStringLiteral("hrow-name"));
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(foldToggle(cell), 0, Qt::AlignTop);
        auto* names = new QWidget(cell);
        auto* wrap = new VtFlowLayout(names, 8, 2);
        wrap->addWidget(line(r.modeLabel, VtTextStyle(14, 600), names, QStringLiteral("record-mode-") + id));
        if (r.patternName) wrap->addWidget(line(*r.patternName, small(VtColor::accent), names, QStringLiteral("record-pattern-") + id));
        wrap->addWidget(desktop ? static_cast<QWidget*>(editionBadge(names)) : statusChip(names));
        wrap->addWidget(line(recordSubLine(r), small().withTabular(), names, QStringLiteral("record-subline-") + id));
        if (desktop && sub) wrap->addWidget(line(*sub, small().withTabular(), names, QStringLiteral("record-sub-") + id));
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        names->setSizePolicy(sp);
        row->addWidget(names, 1);
        return cell;
    };
    auto judgeCell = [&](QWidget* parent, int width) {
        auto* cell = fixedBox(parent, width);
        cell->setObjectName(QStringLiteral("hrow-pp"));
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        if (!head) row->addStretch(1);
        std::optional<char32_t> glyph;
        VtColor glyphRole = VtColor::textSubtle;
        if (tappable) {
            glyph = r.isActive() ? icons::playArrow : icons::chevronRight;
            glyphRole = r.isActive() ? VtColor::accent : VtColor::textSubtle;
        }
        if (head) {
            const std::optional<bool> beat = head->beat;
            const double ret = head->returnPct;
            auto* h = new FitText(head->text, [beat, ret](const QWidget* w) {
                if (beat) return *beat ? vtPalette(w).accent : vtPalette(w).textMuted;
                return vtOf(w).trend(ret);
            }, cell);
            h->setObjectName(QStringLiteral("record-head-") + id);
            row->addWidget(h, 1);
        } else if (glyph && r.isActive()) {
            auto* go = line(QStringLiteral("继续"), VtTextStyle(14, 600, VtColor::accent), cell, QStringLiteral("record-continue-") + id);
            row->addWidget(go, 0, Qt::AlignVCenter);
        }
        if (glyph) {
            auto* icon = new VtIcon(*glyph, 16, glyphRole, cell);
            icon->setObjectName(QStringLiteral("record-icon-") + id);
            row->addWidget(icon, 0, Qt::AlignVCenter);
        }
        return cell;
    };

    if (desktop) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(whenCell(body, 64), 0, Qt::AlignTop);
        row->addWidget(nameCell(body), 1);
        auto* score = fixedBox(body, 118);
        score->setObjectName(QStringLiteral("hrow-score"));
        auto* sl = new QHBoxLayout(score);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(4);
        if (recordScoredBadge(r)) {
            auto* badge = new LobbyBadge(QStringLiteral("计分"), VtColor::accent, score);
            badge->setObjectName(QStringLiteral("record-scored-") + id);
            sl->addWidget(badge, 0, Qt::AlignVCenter);
        }
        sl->addWidget(statusChip(score), 0, Qt::AlignVCenter);
        sl->addStretch(1);
        row->addWidget(score, 0, Qt::AlignVCenter);
        row->addWidget(judgeCell(body, 92), 0, Qt::AlignVCenter);
        auto* hold = fixedBox(body, 76);
        hold->setObjectName(QStringLiteral("hrow-hold"));
        auto* hl = new QHBoxLayout(hold);
        hl->setContentsMargins(0, 0, 0, 0);
        if (const auto text = recordHoldText(r)) {
            auto* badge = new LobbyBadge(*text, VtColor::textMuted, hold);
            badge->setObjectName(QStringLiteral("record-hold-") + id);
            hl->addWidget(badge, 0, Qt::AlignVCenter);
        }
        hl->addStretch(1);
        row->addWidget(hold, 0, Qt::AlignVCenter);
        col->addLayout(row);
    } else {
        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        first->addWidget(whenCell(body, 56), 0, Qt::AlignTop);
        first->addWidget(nameCell(body), 1, Qt::AlignTop);
        col->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(0);
        auto* tagBox = fixedBox(body, 64);
        auto* tl = new QHBoxLayout(tagBox);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->addWidget(editionBadge(tagBox), 0, Qt::AlignLeft | Qt::AlignVCenter);
        tl->addStretch(1);
        second->addWidget(tagBox, 0, Qt::AlignVCenter);
        second->addWidget(judgeCell(body, 78), 0, Qt::AlignVCenter);
        second->addSpacing(8);
        if (sub) {
            auto* s = line(*sub, small().withTabular(), body, QStringLiteral("record-sub-") + id);
            s->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            second->addWidget(s, 1, Qt::AlignVCenter);
        } else {
            second->addStretch(1);
        }
        col->addLayout(second);
    }

    if (open_) {
        if (r.isActive()) {
            auto* bar = new ProgressLine(r.progress(), body);
            bar->setObjectName(QStringLiteral("record-progress-") + id);
            col->addWidget(bar);
        }
        if (r.note && !r.note->isEmpty()) {
            auto* noteRow = new QHBoxLayout;
            noteRow->setSpacing(6);
            noteRow->addWidget(new VtIcon(icons::editNote, 13, VtColor::accent, body), 0, Qt::AlignTop);
            auto* note = new VtText(*r.note, small(VtColor::text), body);
            note->setObjectName(QStringLiteral("record-note-") + id);
            noteRow->addWidget(note, 1);
            col->addLayout(noteRow);
        }
    }
    updateGeometry();
}

}  // namespace vt
