/*
 * Draws the card frame and marks of a section and lays out its body in one or two columns.
 * ProfileSectionBody passes its children and gaps to a private layout, which keeps them in one
 * ordered list and decides on each pass whether side items get their own column. Measuring and
 * placing run through the same function, so the height promised to the parent matches what is
 * later laid out. Fill a body before handing it to ProfileSection, which hides an empty one.
 */
#include "features/profile/ui/profile_section.h"

#include "design/layout.h"
#include "design/styles.h"
#include "design/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

constexpr int kSideWidth = 560;
constexpr int kSideGap = 16;
constexpr int kSayWidth = 720;

// Wrapping text has a height that depends on its width, so it is asked for that; other items
// answer with their size hint.
int heightAt(QLayoutItem* item, int width) {
    if (item->hasHeightForWidth()) return item->heightForWidth(width);
    return item->sizeHint().height();
}

// Keeps an item within its own maximum width, which is how the limit set by profileSay takes
// effect: in a column 900 wide such a child gets 720.
int widthIn(QLayoutItem* item, int width) { return std::min(width, item->maximumSize().width()); }

// Places the children as ProfileSectionBody describes.
class SectionBodyLayout final : public QLayout {
public:
    explicit SectionBodyLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // A layout owns its items but not the widgets in them, which belong to the parent widget. Gaps
    // hold a null item, and deleting null does nothing.
    ~SectionBodyLayout() override {
        for (Entry& e : entries_) delete e.item;
    }

    // QLayout::addWidget ends up here, so whatever ProfileSectionBody::add passes in becomes a
    // main item.
    void addItem(QLayoutItem* item) override { entries_.push_back({item, false, 0}); }
    // Does the reparenting and wrapping that QLayout::addWidget would do, because addItem has no
    // way to receive the side flag.
    void addSide(QWidget* w) {
        addChildWidget(w);
        entries_.push_back({new QWidgetItem(w), true, 0});
        invalidate();
    }
    void addGap(int h) {
        entries_.push_back({nullptr, false, h});
        invalidate();
    }
    // Counts real items only. Qt walks a layout until it gets null, so returning a gap's null
    // would hide all children after it. For A, gap, B, index 1 is B.
    QLayoutItem* itemAt(int index) const override {
        int i = 0;
        for (const Entry& e : entries_)
            if (e.item && i++ == index) return e.item;
        return nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        int i = 0;
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // The counter moves only for real items, which keeps the numbering equal to itemAt's.
            // The caller takes over the item returned.
            if (!it->item || i++ != index) continue;
            QLayoutItem* item = it->item;
            entries_.erase(it);
            return item;
        }
        return nullptr;
    }
    int count() const override {
        return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.item != nullptr; }));
    }
    bool empty() const { return count() == 0; }
    bool hasHeightForWidth() const override { return true; }
    // Measures with a dry run of place() and remembers the result. The key includes `wide` as well
    // as the width, because the window can cross the wide limit while this body is asked for the
    // same width.
    int heightForWidth(int width) const override {
        const bool wide = isWide();
        if (width != cachedWidth_ || wide != cachedWide_) {
            cachedWidth_ = width;
            cachedWide_ = wide;
            cachedHeight_ = place(QRect(0, 0, width, 0), false);
        }
        return cachedHeight_;
    }
    QSize sizeHint() const override {
        // Uses the current width so that the hinted height fits the real wrapping; 400 stands in
        // until the parent has a width.
        const int w = parentWidget() && parentWidget()->width() > 0 ? parentWidget()->width() : 400;
        return QSize(w, heightForWidth(w));
    }
    QSize minimumSize() const override { return QSize(0, 0); }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    void invalidate() override {
        // No real width is -1, so the next request has to measure again.
        cachedWidth_ = -1;
        QLayout::invalidate();
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }
    bool split() const { return isWide() && hasSide(); }

private:
    struct Entry {
        QLayoutItem* item;  // null: a gap
        bool side;
        int gap;
    };

    bool isWide() const { return VtLayout::of(parentWidget()).wide; }
    // A hidden side widget does not count, so the body falls back to one column when all of them
    // are hidden. `side` is tested first because a gap has no item to ask.
    bool hasSide() const {
        return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.side && !e.item->isEmpty(); });
    }

    // The main and the side column of a wide window.
    void columns(std::vector<const Entry*>& main, std::vector<const Entry*>& side) const {
        // Set when a side item leaves no gap behind to remove, so that the gap after it goes
        // instead. For S, gap, A the main column starts with A at the top. For A, gap 12, S, gap
        // 8, B the 12 is removed and the 8 stays, leaving A, gap 8, B.
        bool dropNextGap = false;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            if (e.item && e.item->isEmpty()) continue;
            if (e.side) {
                side.push_back(&e);
                // The second test makes sure the gap stands directly before the side item. With a
                // hidden item in between, the last main entry can still be a gap, but it belongs
                // to that hidden item's place and stays.
                if (!main.empty() && !main.back()->item && i > 0 && !entries_[i - 1].item) main.pop_back();
                else dropNextGap = true;
                continue;
            }
            if (!e.item && dropNextGap) {
                dropNextGap = false;
                continue;
            }
            dropNextGap = false;
            main.push_back(&e);
        }
    }

    // Walks down from the top of `rect` and returns the height used; the height of `rect` is
    // ignored. With `apply` false nothing moves, which lets heightForWidth call it from a const
    // measurement.
    static int stack(const std::vector<const Entry*>& entries, const QRect& rect, bool apply) {
        int y = rect.top();
        for (const Entry* e : entries) {
            if (!e->item) {
                y += e->gap;
                continue;
            }
            const int w = widthIn(e->item, rect.width());
            const int h = heightAt(e->item, w);
            if (apply) e->item->setGeometry(QRect(rect.left(), y, w, h));
            y += h;
        }
        return y - rect.top();
    }

    int place(const QRect& rect, bool apply) const {
        std::vector<const Entry*> main, side;
        if (isWide() && hasSide()) {
            columns(main, side);
            // For a width of 1000 the main column gets 1000 - 16 - 560 = 424 and the side column
            // starts at 440. Below 576 the main width stops at 0 instead of going negative. The
            // taller column sets the height.
            const int mainWidth = std::max(0, rect.width() - kSideGap - kSideWidth);
            const int a = stack(main, QRect(rect.left(), rect.top(), mainWidth, 0), apply);
            const int b = stack(side, QRect(rect.left() + mainWidth + kSideGap, rect.top(), kSideWidth, 0), apply);
            return std::max(a, b);
        }
        for (const Entry& e : entries_)
            if (!e.item || !e.item->isEmpty()) main.push_back(&e);
        return stack(main, rect, apply);
    }

    std::vector<Entry> entries_;
    // Mutable because heightForWidth is const yet fills this cache.
    mutable int cachedWidth_ = -1;
    mutable bool cachedWide_ = false;
    mutable int cachedHeight_ = 0;
};

}  // namespace

ProfileMarkBox::ProfileMarkBox(ProfileMark mark, QWidget* parent) : QWidget(parent), mark_(mark) {
    setFixedSize(12, 12);
}

std::vector<QLineF> profileHatchLines(double w, double h) {
    std::vector<QLineF> out;
    // A 12 × 12 box gives six lines, for a = -12, -8, -4, 0, 4 and 8. Some start or end outside
    // the box, so the painter has to clip them.
    for (double a = -h; a < w; a += 4) out.emplace_back(a, h, a + h, 0);
    return out;
}

std::vector<QLineF> profileDashEdges(double w, double h) {
    std::vector<QLineF> out;
    const QPointF corners[] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    for (int edge = 0; edge < 4; ++edge) {
        const QPointF a = corners[edge], b = corners[edge + 1];
        const double length = QLineF(a, b).length();
        // An edge of 12 gives dashes 0–3, 5–8 and 10–12. An edge of length 0 skips the loop, so
        // the divisions by `length` never see zero.
        for (double t = 0; t < length; t += 5) {
            const double end = std::min(t + 3, length);
            out.emplace_back(a + (b - a) * (t / length), a + (b - a) * (end / length));
        }
    }
    return out;
}

void ProfileMarkBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const VtPalette& pal = vtPalette(this);
    const QRectF box(0, 0, 12, 12);
    switch (mark_) {
    case ProfileMark::strong:
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accent);
        p.drawRoundedRect(box, 2, 2);
        break;
    case ProfileMark::hatch: {
        p.setPen(QPen(vtWithAlpha(pal.accent, 0.45), 1.0));
        p.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so moving in by half a pixel puts the border on whole
        // pixels and inside the box.
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setClipRect(box);
        p.setPen(QPen(pal.accent, 1.2));
        for (const QLineF& l : profileHatchLines(12, 12)) p.drawLine(l);
        break;
    }
    case ProfileMark::dashed:
        // The flat cap matters: a square cap would lengthen each dash by 0.75 px at both ends and
        // nearly close the 2 px gaps.
        p.setPen(QPen(pal.textMuted, 1.5, Qt::SolidLine, Qt::FlatCap));
        for (const QLineF& l : profileDashEdges(12, 12)) p.drawLine(l);
        break;
    case ProfileMark::none: break;
    }
}

ProfileSectionBody::ProfileSectionBody(QWidget* parent) : QWidget(parent) {
    // Constructing a layout with a parent widget installs it there. The casts in the methods below
    // rely on this layout never being replaced by another kind.
    new SectionBodyLayout(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ProfileSectionBody::add(QWidget* child) { layout()->addWidget(child); }

void ProfileSectionBody::addSide(QWidget* child) { static_cast<SectionBodyLayout*>(layout())->addSide(child); }

void ProfileSectionBody::addGap(int height) { static_cast<SectionBodyLayout*>(layout())->addGap(height); }

// Hidden children still count as content, while gaps alone do not.
bool ProfileSectionBody::isEmpty() const { return static_cast<SectionBodyLayout*>(layout())->empty(); }

bool ProfileSectionBody::split() const { return static_cast<SectionBodyLayout*>(layout())->split(); }

ProfileSection::ProfileSection(const QString& headerKey, ProfileMark mark, QWidget* title, ProfileSectionBody* body,
                               QWidget* parent)
    : QWidget(parent), body_(body) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    auto* header = new QWidget(this);
    header->setObjectName(headerKey);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ProfileMarkBox(mark, header), 0, Qt::AlignVCenter);
    row->addWidget(title, 1, Qt::AlignLeft | Qt::AlignVCenter);
    col->addWidget(header);
    // A visible empty body would still cost the 12 px spacing under the header. Nothing here shows
    // it again, so a body filled later stays hidden until someone does.
    if (body_->isEmpty()) body_->hide();
    col->addWidget(body_);
}

void ProfileSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const VtPalette& pal = vtPalette(this);
    vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.surface, VtSide{1, pal.border}, vtOf(this).brSm()});
}

// Returns the same widget so the call can be wrapped around an argument.
QWidget* profileSay(QWidget* child) {
    child->setMaximumWidth(kSayWidth);
    return child;
}

}  // namespace vt
