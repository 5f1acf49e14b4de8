/*
 * Builds the community sheet and keeps it in step with communityProvider. CommunityBody starts its
 * watch when it is first shown. From then on refresh() passes the provider's current value to the
 * async view, which builds CommunityCards from a loaded reply. CommunityCards has no layout of its
 * own: arrange() both measures and places the two GroupCards according to the width. Where a QR
 * image cannot be shown, its card offers a link to the community site instead.
 */
#include "features/community/ui/community_sheet.h"

#include "app/app_scope.h"
#include "core/links/links.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/net_image.h"
#include "design/notice.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/community/state/community_provider.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

// Side of the white square, the image and the fallback link alike. With the card's 16 px margins
// it gives 16 + 200 + 16 = 232, which is CommunityCards::kCardWidth, so the two must change
// together.
constexpr int kQrBox = 200;

// "二维码暂时打不开\n去 {site} 看": a link to the community site in the QR's place.
class FallbackLink final : public VtStatefulButton {
public:
    explicit FallbackLink(const QString& text) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The same size as the image it replaces, so the card does not change height when the
        // fallback appears.
        setFixedSize(kQrBox, kQrBox);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        // The focus and hover wash goes down first so that the text stays on top of it.
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), vtFocusWash(pal.focus, pal.text));
        // Always on the white square, so a fixed dark ink rather than a palette text colour.
        p.setPen(QColor(0x1f, 0x4e, 0x8c));
        p.setFont(VtTextStyle(12, 500).font(vtTextScale(this)));
        // The 10 px inset leaves 180 px for the text, so a long site address has to wrap between
        // words.
        p.drawText(rect().adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

// The white square the QR code sits in.
class QrSquare final : public QWidget {
public:
    // Takes a child without a parent; adding it to the layout makes this square its owner.
    explicit QrSquare(QWidget* child) {
        setFixedSize(kQrBox, kQrBox);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(child, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()), vtOf(this).brSm(), vtOf(this).brSm());
    }
};

// One group's card, top to bottom: QR square, title, the number row if there is a number, and the
// note. The word in its object names follows from whether the group has a number, not from which
// of the two places the card fills.
class GroupCard final : public QWidget {
public:
    GroupCard(const CommunityGroup& group, const QString& site) {
        const QString word = group.cardWord();
        setObjectName(QStringLiteral("community-") + word);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(16, 16, 16, 16);
        column_->setSpacing(0);

        // The image may ask for the fallback after this constructor has returned, so the lambda
        // holds its own copies of the word and the site.
        auto fallback = [word, site]() -> QWidget* {
            auto* link = new FallbackLink(QStringLiteral("二维码暂时打不开\n去 %1 看").arg(site));
            link->setObjectName(QStringLiteral("community-fallback-") + word);
            QObject::connect(link, &QAbstractButton::clicked, link, [site] { openExternal(site); });
            return link;
        };
        auto* image = new VtNetImage(group.qr, QSize(kQrBox, kQrBox), fallback);
        image->setObjectName(QStringLiteral("community-qr-") + word);
        column_->addWidget(new QrSquare(image), 0, Qt::AlignHCenter);

        column_->addSpacing(8);
        title_ = new VtText(group.title, VtTextStyle(14, 600));
        title_->setObjectName(QStringLiteral("community-title-") + word);
        column_->addWidget(title_);
        // A group without a number gets no row at all, so neither the label nor the copy button
        // exists for it.
        if (group.group) {
            column_->addSpacing(2);
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            auto* label = new VtText(QStringLiteral("群号 "), VtTextStyle(14, 400, VtColor::textMuted));
            label->setWordWrap(false);
            row->addWidget(label, 0, Qt::AlignVCenter);
            auto* number = new QLabel(*group.group);
            number->setObjectName(QStringLiteral("community-qq-number"));
            // QLabel guesses the format by default. Plain text makes a number that happens to look
            // like markup appear exactly as the server sent it.
            number->setTextFormat(Qt::PlainText);
            // Lets the player select the number with the mouse as well as use the copy button.
            number->setTextInteractionFlags(Qt::TextSelectableByMouse);
            number->setFont(VtTextStyle(14, 600).withTabular().font(VtThemeHost::instance().textScale()));
            row->addWidget(number, 1, Qt::AlignVCenter);
            auto* copy = new VtIconButton(icons::contentCopy, QStringLiteral("复制群号"));
            copy->setObjectName(QStringLiteral("community-qq-copy"));
            copy->setIconSize(16);
            const QString text = *group.group;
            const QPointer<GroupCard> self(this);
            // The text is captured by value because the CommunityGroup it came from need not
            // outlive the constructor. The clipboard is set before the card is checked, since only
            // the notice needs a live widget. Older notices are cleared first, so repeated clicks
            // leave just the newest one.
            QObject::connect(copy, &QAbstractButton::clicked, this, [self, text] {
                QGuiApplication::clipboard()->setText(text);
                if (!self) return;
                clearVtNotices(self);
                showVtNotice(self, QStringLiteral("群号已复制"));
            });
            row->addWidget(copy, 0, Qt::AlignVCenter);
            column_->addLayout(row);
        }
        column_->addSpacing(2);
        auto* note = new VtText(group.note, VtTextStyle(12, 400, VtColor::textSubtle));
        note->setObjectName(QStringLiteral("community-note-") + word);
        column_->addWidget(note);
        // Side by side, both cards get the height of the taller one. The stretch takes up the
        // spare space at the bottom of the shorter card, so its lines stay packed at the top.
        column_->addStretch(1);
    }

    // Stacked cards centre their lines; side by side they start at the left.
    void setCentred(bool centred) {
        const Qt::Alignment a = (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
        // The search goes through all descendants, so it reaches the title, the note and the "群号"
        // label. The number itself is a QLabel and keeps its alignment.
        for (auto* t : findChildren<VtText*>()) t->setAlignment(a);
    }

    bool hasHeightForWidth() const override { return column_->hasHeightForWidth(); }
    // The height depends on the width because the title and note can wrap; arrange() relies on
    // this to size the card.
    int heightForWidth(int w) const override { return vtLayoutHeight(column_, w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        // Moving the outline in by half a pixel centres the 1 px pen on whole pixels; without it
        // the line would straddle two pixels or be cut off at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), pal.radius, pal.radius);
    }

private:
    QVBoxLayout* column_;
    VtText* title_;
};

}  // namespace

// Both cards are made without a parent and then handed to this widget, which owns them. They get
// no geometry here: that waits for the first resize or layout request.
CommunityCards::CommunityCards(const AppCommunity& community, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("community-cards"));
    wechat_ = new GroupCard(community.wechat, community.site);
    wechat_->setParent(this);
    qq_ = new GroupCard(community.qq, community.site);
    qq_->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

bool CommunityCards::event(QEvent* e) {
    // A card grew (its number row, a wrapped note): lay out again.
    if (e->type() == QEvent::LayoutRequest) {
        // Two steps are needed. updateGeometry() tells the parent that the wanted height may have
        // changed, and arrange() moves the cards at once, because no resize event follows if the
        // parent ends up giving the same size.
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(e);
}

// One routine serves both measuring and placing, so the height reported by heightForWidth()
// matches what resizeEvent() lays out. With `place` false nothing is moved. Stacked example: at
// width 400 with card heights 300 and 320, the second card starts at y = 316 and the result is 300
// + 16 + 320 = 636.
int CommunityCards::arrange(int w, bool place) const {
    // The members are plain QWidget pointers because GroupCard is local to this source file. The
    // casts hold as long as the constructor puts nothing but GroupCards there.
    auto* wechat = static_cast<GroupCard*>(wechat_);
    auto* qq = static_cast<GroupCard*>(qq_);
    if (w < kSideBySide) {
        const int h1 = wechat->heightForWidth(w);
        const int h2 = qq->heightForWidth(w);
        if (place) {
            wechat->setCentred(true);
            qq->setCentred(true);
            wechat->setGeometry(0, 0, w, h1);
            qq->setGeometry(0, h1 + 16, w, h2);
        }
        return h1 + 16 + h2;
    }
    // The taller card sets the height of both, so heights of 300 and 320 give two cards of 320.
    // The widths are fixed: 232 + 16 + 232 = 480 is exactly the breakpoint, and space beyond that
    // stays empty on the right.
    const int h = std::max(wechat->heightForWidth(kCardWidth), qq->heightForWidth(kCardWidth));
    if (place) {
        wechat->setCentred(false);
        qq->setCentred(false);
        wechat->setGeometry(0, 0, kCardWidth, h);
        qq->setGeometry(kCardWidth + 16, 0, kCardWidth, h);
    }
    return h;
}

CommunityBody::CommunityBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("community-sheet"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* title = new VtText(QStringLiteral("交流群"), VtTextStyle(20, 700));
    title->setObjectName(QStringLiteral("community-title"));
    l->addWidget(title);
    l->addSpacing(4);
    l->addWidget(new VtText(QStringLiteral("练习中遇到的问题、想要的品类与形态、数据口径上的疑问，都可以在群里直接说。"),
                            VtTextStyle(12, 400, VtColor::textSubtle)));
    l->addSpacing(16);
    VtAsyncView::Options options;
    options.what = QStringLiteral("群二维码");
    // Retry only invalidates the provider. The new state comes back through the watch set up in
    // showEvent(), which calls refresh().
    options.onRetry = [this] {
        if (auto* scope = vtScopeOf(this)) scope->invalidate(communityProvider);
    };
    view_ = new VtAsyncView(options);
    l->addWidget(view_);
}

CommunityBody::~CommunityBody() = default;

void CommunityBody::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A widget can be shown more than once; the check keeps the first subscription instead of
    // making another.
    if (watch_.active()) return;
    // The scope is looked up here and not in the constructor, since showCommunitySheet() creates
    // the body without a parent. If no scope is found, the watch stays inactive and the next show
    // tries again.
    if (auto* scope = vtScopeOf(this)) {
        watch_ = scope->watch(communityProvider, [this] { refresh(); });
        // Draws the present state straight away, without waiting for the provider's next change.
        refresh();
    }
}

void CommunityBody::refresh() {
    auto* scope = vtScopeOf(this);
    if (!scope) return;
    // The whole async state goes to the view, not just the data; the builder is for a loaded reply
    // and makes new cards from it.
    view_->setValue(scope->read(communityProvider),
                    [](const AppCommunity& community) { return new CommunityCards(community); });
}

QCoro::Task<> showCommunitySheet(QWidget* context) {
    // The body and footer are made inside the builder, so each opening of the sheet gets its own
    // widgets and its own watch.
    co_await showVtSheet(context, [] {
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(0, 0, 0, 0);
        fl->addStretch(1);
        auto* close = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
        close->setObjectName(QStringLiteral("community-close"));
        QObject::connect(close, &QAbstractButton::clicked, close, [close] {
            // The route is looked up at click time, because the button is not part of any route
            // yet while the footer is being built.
            if (auto* route = VtModalRoute::of(close)) route->close();
        });
        fl->addWidget(close);
        return new VtSheet(new CommunityBody, footer, 0.86, 600.0, QMargins(24, 24, 24, 24));
    });
}

}  // namespace vt
