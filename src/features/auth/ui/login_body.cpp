/*
 * Builds the login column's widgets once, then shows, hides and refills them from the login
 * controller's state. The first show that finds a scope sets up a watch; from then on each change
 * goes through refresh to render, which sets the phase-dependent widgets from the state alone.
 * Clicks travel the other way, into the controller, and come back as a new state. Layout is a
 * separate path: resizing leads to relayout, which places the card beside or above the side column
 * and does nothing in the embedded form.
 */
#include "features/auth/ui/login_body.h"

#include "app/app_scope.h"
#include "app/router/router.h"
#include "core/links/links.h"
#include "design/button.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/notice.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/auth/state/wechat_login_controller.h"
#include "features/auth/ui/login_from_line.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace vt {

namespace {

constexpr char32_t kChatGlyph = 0xE0B7;  // stands for the WeChat mark
constexpr char32_t kCopyGlyph = 0xE14D;
constexpr int kSideWidth = 296;
constexpr int kColumnGap = 32;
constexpr int kSlotSize = 132;

// The label is made without a parent; the layout it is added to gives it one. A null name leaves
// the object name unset.
VtText* line(const QString& text, double size, VtColor role, const char* name = nullptr) {
    auto* t = new VtText(text, VtTextStyle(size, 400, role));
    if (name) t->setObjectName(QString::fromLatin1(name));
    return t;
}

VtText* centredLine(const QString& text, double size, VtColor role, const char* name) {
    auto* t = line(text, size, role, name);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return t;
}

}  // namespace

namespace detail {

// A box painted behind a layout.
class LoginPanel final : public QWidget {
public:
    using Decorate = std::function<VtDecoration(const QWidget*)>;
    // The decoration is kept as a function and worked out again at each paint, so a theme change
    // needs no more than a repaint to pick up new colours.
    explicit LoginPanel(Decorate decorate, QWidget* parent = nullptr) : QWidget(parent), decorate_(std::move(decorate)) {
        vtOnThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        vtPaintDecoration(p, QRectF(rect()), decorate_(this));
    }

private:
    Decorate decorate_;
};

// A small turning arc while a ticket is being fetched.
class LoginSpinner final : public QWidget {
public:
    explicit LoginSpinner(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("login-spinner"));
        setFixedSize(18, 18);
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(360.0);
        anim_->setDuration(900);
        // A loop count of -1 runs until stop() is called, which is why hideEvent has to stop it;
        // otherwise a hidden spinner would go on ticking.
        anim_->setLoopCount(-1);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            angle_ = v.toDouble();
            update();
        });
        vtOnThemeChange(this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent*) override {
        // With animations turned off the arc is still drawn, but stands at its last angle, 0 at
        // first.
        if (vtAnimationsEnabled()) anim_->start();
    }
    void hideEvent(QHideEvent*) override { anim_->stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(vtPalette(this).textMuted, 2, Qt::SolidLine, Qt::RoundCap));
        // The inset of 1 is half the pen width of 2, so the stroke stays inside the 18 by 18
        // square.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. Negating the angle
        // makes the arc turn clockwise: at 90 degrees the start is -1440. The span of 270 * 16 =
        // 4320 leaves a quarter of the circle open.
        p.drawArc(r, static_cast<int>(-angle_ * 16), 270 * 16);
    }

private:
    QVariantAnimation* anim_;
    double angle_ = 0;
};

// The square where a QR code would stand: on this platform it shows the phase.
class LoginQrSlot final : public QWidget {
public:
    // Spinner and icon share one layout, and setPhase keeps exactly one of them visible. A hidden
    // widget takes no room there, so the visible one sits in the middle of the square.
    explicit LoginQrSlot(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("login-qr-slot"));
        setFixedSize(kSlotSize, kSlotSize);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        spinner_ = new LoginSpinner;
        icon_ = new VtIcon(icons::qrCode, 44, VtColor::textMuted);
        icon_->setObjectName(QStringLiteral("login-qr-icon"));
        l->addWidget(spinner_, 0, Qt::AlignCenter);
        l->addWidget(icon_, 0, Qt::AlignCenter);
        // This needs both children to exist already, since setPhase touches each of them.
        setPhase(LoginPhase::loading);
        vtOnThemeChange(this, [this] { update(); });
    }

    // The loading phase leaves the icon as it was and just hides it. The other phases pass through
    // showIcon, which may put a new widget in its place, so no pointer to the icon should be kept
    // elsewhere.
    void setPhase(LoginPhase phase) {
        spinner_->setVisible(phase == LoginPhase::loading);
        icon_->setVisible(phase != LoginPhase::loading);
        switch (phase) {
        case LoginPhase::loading:
            break;
        case LoginPhase::ready:
            showIcon(icons::qrCode, 40, VtColor::textMuted);
            break;
        case LoginPhase::success:
            showIcon(icons::checkCircle, 44, VtColor::accent);
            break;
        case LoginPhase::expired:
        case LoginPhase::failed:
            showIcon(icons::linkOff, 40, VtColor::textSubtle);
            break;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        vtPaintDecoration(p, QRectF(rect()), VtDecoration{pal.bg, VtSide{1, pal.border}, vtOf(this).brSm()});
    }

private:
    void showIcon(char32_t glyph, double px, VtColor role) {
        // VtIcon keeps its size from construction; the slot swaps in one of the right size.
        if (icon_->glyph() != glyph || iconPx_ != px) {
            auto* next = new VtIcon(glyph, px, role);
            // The name moves to the new icon, so a lookup by object name still finds it after a
            // swap.
            next->setObjectName(icon_->objectName());
            delete layout()->replaceWidget(icon_, next);  // the old slot's item is ours to free
            // replaceWidget takes the old icon out of the layout but leaves it a child of the
            // slot, so it has to be deleted here.
            delete icon_;
            icon_ = next;
            iconPx_ = px;
        }
        icon_->setRole(role);
        // The new icon gets its parent from replaceWidget, so showing it has to come after the
        // swap; a widget shown without a parent becomes a window of its own.
        icon_->setVisible(true);
    }

    LoginSpinner* spinner_;
    VtIcon* icon_;
    // Must equal the size given to the first icon in the constructor, because showIcon compares
    // against this number to decide on a swap.
    double iconPx_ = 44;
};

}  // namespace detail

// Each call makes a new label without a parent. The page places it inside the card and the
// embedded form below the side column, so either form carries it once.
QWidget* makeLoginLegalNote() {
    auto* note = line(QStringLiteral("登录即表示同意《用户协议》与《隐私政策》。本应用不提供投资建议，训练数据来自公开历史行情，仅用于练习。"),
                      12, VtColor::textMuted, "login-legal");
    return note;
}

LoginBody::LoginBody(bool embedded, std::optional<QString> from, QWidget* parent)
    : QWidget(parent), embedded_(embedded), from_(std::move(from)) {
    setObjectName(QStringLiteral("login-body"));
    // buildSide reads embedded_ and buildCard reads from_, so both must be set before this point,
    // as the initialiser list does.
    side_ = buildSide();
    if (embedded_) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(16);
        l->addWidget(side_);
        l->addWidget(makeLoginLegalNote());
    } else {
        // In the embedded form card_ and columns_ stay null, and relayout takes the null columns_
        // as its sign to do nothing.
        card_ = buildCard();
        columns_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        columns_->setContentsMargins(0, 0, 0, 0);
        columns_->setSpacing(kColumnGap);
        columns_->addWidget(card_, 1, Qt::AlignTop);
        columns_->addWidget(side_, 0, Qt::AlignTop);
        relayout();
    }
    // Gives the widgets a consistent look before a scope is found. It must come after buildSide,
    // because render uses the side column's widgets without checking them.
    render(WechatLoginState{});
}

LoginBody::~LoginBody() = default;

QWidget* LoginBody::buildCard() {
    auto* card = new detail::LoginPanel([](const QWidget* c) { return vtCard(c); });
    card->setObjectName(QStringLiteral("login-card"));
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(24, 24, 24, 12);
    l->setSpacing(0);

    auto* headline = new VtText(QStringLiteral("把这台设备上的局数存下来"), VtTextStyle(21, 600));
    headline->setObjectName(QStringLiteral("login-headline"));
    l->addWidget(headline);
    // The sentence exists only for some source pages; without it the extra spacing is left out
    // too, so no gap remains.
    if (const auto sentence = loginFromLine(from_)) {
        l->addSpacing(10);
        l->addWidget(line(*sentence, 14, VtColor::text, "login-from-line"));
    }
    l->addSpacing(8);
    l->addWidget(line(QStringLiteral("不登录也能练，但换台设备就没了。"), 12, VtColor::textMuted));
    l->addSpacing(20);

    auto* wechat = new VtButton(QStringLiteral("微信授权登录"));
    wechat->setObjectName(QStringLiteral("login-wechat"));
    wechat->setGlyph(kChatGlyph);
    wechat->setStyleFn([](const QWidget* c) {
        VtButtonStyle s = vtPrimaryButton(c, VtColor::down, true);
        s.minHeight = 44;
        s.padding = QMarginsF(12, 8, 12, 8);
        return s;
    });
    wechat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(wechat, &QAbstractButton::clicked, this, [this] {
        // The controller is looked up at the click. Until bind has succeeded scope() gives null
        // and the click does nothing.
        if (auto* s = scope()) s->notifier(wechatLoginControllerProvider).openAuthorizePage();
    });
    l->addWidget(wechat);
    l->addSpacing(10);
    l->addWidget(line(QStringLiteral("点上面的按钮打开微信授权页，用微信扫一下码就能登录。"), 12, VtColor::textMuted));
    l->addSpacing(20);
    l->addWidget(makeLoginLegalNote());
    l->addSpacing(12);

    auto* skip = new VtButton(QStringLiteral("先不登录，继续练"), VtButtonKind::text);
    skip->setObjectName(QStringLiteral("login-skip"));
    skip->setStyleFn([](const QWidget* c) {
        VtButtonStyle s = vtTertiaryButton(c);
        s.minHeight = 40;
        return s;
    });
    connect(skip, &QAbstractButton::clicked, this, [this] {
        // A public source page such as "/learn" is opened again; a source of "/history", or none,
        // leads to "/practice".
        if (auto* r = VtRouter::of(this)) r->go(loginSkipTarget(from_));
    });
    l->addWidget(skip, 0, Qt::AlignLeft);
    return card;
}

// Creates the widgets for all phases at once and leaves it to render to pick the visible ones. It
// returns a widget without a parent, which the constructor adds to its layout.
QWidget* LoginBody::buildSide() {
    auto* side = new QWidget;
    side->setObjectName(QStringLiteral("login-side"));
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    sl->setSpacing(12);

    auto* box = new detail::LoginPanel([](const QWidget* c) { return vtCard(c, true); });
    box->setObjectName(QStringLiteral("login-qrbox"));
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(20, 20, 20, 20);
    bl->setSpacing(12);
    slot_ = new detail::LoginQrSlot;
    bl->addWidget(slot_, 0, Qt::AlignHCenter);

    readyLine_ = centredLine(QStringLiteral("打开微信授权页，用微信扫描页面上的二维码"), 12, VtColor::textMuted, "login-ready-line");
    bl->addWidget(readyLine_);
    // Only the embedded form needs this button, since the page's card has one that does the same.
    // On the page the pointer stays null and render has to test it.
    if (embedded_) {
        openButton_ = new VtButton(QStringLiteral("去微信授权"));
        openButton_->setObjectName(QStringLiteral("login-open-wechat"));
        openButton_->setGlyph(kChatGlyph);
        openButton_->setStyleFn([](const QWidget* c) { return vtPrimaryButton(c, VtColor::down, true); });
        openButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(openButton_, &QAbstractButton::clicked, this, [this] {
            if (auto* s = scope()) s->notifier(wechatLoginControllerProvider).openAuthorizePage();
        });
        bl->addWidget(openButton_);
    }
    successLine_ = centredLine(QStringLiteral("登录成功"), 15, VtColor::text, "login-success-line");
    bl->addWidget(successLine_);
    hintLine_ = centredLine(QString(), 12, VtColor::textMuted, "login-hint");
    hintLine_->setMaxLines(4);
    bl->addWidget(hintLine_);

    // When the browser would not open, the player copies the address by hand.
    linkRow_ = new QWidget;
    linkRow_->setObjectName(QStringLiteral("login-link-row"));
    auto* ll = new QVBoxLayout(linkRow_);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(8);
    linkField_ = new QLineEdit;
    linkField_->setObjectName(QStringLiteral("login-link"));
    // Read-only still lets the player select the address and copy it with the keyboard.
    linkField_->setReadOnly(true);
    ll->addWidget(linkField_);
    auto* copy = new VtButton(QStringLiteral("复制链接"), VtButtonKind::outlined);
    copy->setObjectName(QStringLiteral("login-copy-link"));
    copy->setGlyph(kCopyGlyph);
    copy->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c); });
    connect(copy, &QAbstractButton::clicked, this, &LoginBody::copyLink);
    ll->addWidget(copy, 0, Qt::AlignHCenter);
    bl->addWidget(linkRow_);
    sl->addWidget(box);

    statusLine_ = centredLine(QString(), 14, VtColor::textMuted, "login-status");
    sl->addWidget(statusLine_);

    retryButton_ = new VtButton(QStringLiteral("重新获取授权链接"));
    retryButton_->setObjectName(QStringLiteral("login-retry"));
    retryButton_->setStyleFn([](const QWidget* c) { return vtTonalButton(c).merge(vtTapTarget(c)); });
    retryButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(retryButton_, &QAbstractButton::clicked, this, [this] {
        if (auto* s = scope()) s->notifier(wechatLoginControllerProvider).start();
    });
    sl->addWidget(retryButton_);
    return side;
}

// Null until bind has succeeded, then looked up afresh at each call instead of being stored.
// Callers test the result before using it.
state::Scope* LoginBody::scope() const { return bound_ ? vtScopeOf(this) : nullptr; }

void LoginBody::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A body shown while no scope can be found tries again at its next show; once bound, later
    // shows change nothing.
    if (!bound_) bind();
}

void LoginBody::bind() {
    state::Scope* s = vtScopeOf(this);
    if (!s) return;
    // Must be set before the refresh below, because scope() returns null while this is false and
    // refresh would then draw nothing.
    bound_ = true;
    watch_ = s->watch(wechatLoginControllerProvider, [this] { refresh(); });
    refresh();
    // After the first frame: every opening asks for a fresh ticket.
    QTimer::singleShot(0, this, [this] {
        // The timer has this widget as its context, so the call is dropped if the body is
        // destroyed before the event loop gets to it.
        if (auto* sc = scope()) sc->notifier(wechatLoginControllerProvider).ensureStarted();
    });
}

void LoginBody::refresh() {
    if (auto* s = scope()) render(s->read(wechatLoginControllerProvider));
}

// Sets the visibility, text and role that depend on the phase on every call, so phases may follow
// one another in any order with nothing left over from the one before.
void LoginBody::render(const WechatLoginState& s) {
    const LoginPhase phase = s.phase;
    slot_->setPhase(phase);
    readyLine_->setVisible(phase == LoginPhase::ready);
    if (openButton_) openButton_->setVisible(phase == LoginPhase::ready);
    successLine_->setVisible(phase == LoginPhase::success);

    const bool ended = phase == LoginPhase::expired || phase == LoginPhase::failed;
    // The browser hint comes while the ticket is still good; without it and the
    // address the player could not go on.
    const bool browserFailed = phase == LoginPhase::ready && s.hint.has_value();
    hintLine_->setText(s.hint.value_or(QString()));
    // A hint that comes with the loading or success phase is stored in the label but stays hidden.
    // In the ready phase it appears with the link row if the address passes the test below; after
    // expiry or failure it appears with the retry button.
    hintLine_->setVisible((ended || browserFailed) && s.hint.has_value());
    // The address must be present, parse strictly and count as openable; otherwise the row stays
    // hidden even though the browser failed.
    const bool showLink = browserFailed && s.authorizeUrl && vtIsOpenableUrl(QUrl(*s.authorizeUrl, QUrl::StrictMode));
    // Emptying the field when the row is hidden also keeps an old address from being copied, since
    // copyLink reads this field.
    linkField_->setText(showLink ? *s.authorizeUrl : QString());
    // setText leaves the cursor at the end, which would scroll a long address to its tail; moving
    // it to 0 shows the beginning.
    linkField_->setCursorPosition(0);
    linkRow_->setVisible(showLink);

    struct Status {
        const char* text;
        VtColor role;
    };
    // The phase's numeric value picks the row, so the rows must keep the order of the LoginPhase
    // enumerators, and a new phase needs a row of its own.
    static const Status statuses[] = {
        {"正在获取二维码…", VtColor::textMuted},
        {"授权完成后会自动登录，无需返回操作", VtColor::textMuted},
        {"登录成功", VtColor::accent},
        {"授权链接已过期", VtColor::textMuted},
        {"没拿到授权链接", VtColor::text},
    };
    const Status& st = statuses[static_cast<int>(phase)];
    statusLine_->setText(QString::fromUtf8(st.text));
    statusLine_->setTextStyle(VtTextStyle(14, 400, st.role));
    retryButton_->setVisible(ended);
}

void LoginBody::copyLink() {
    // Taken from the field, so the clipboard gets just what the player sees. An empty field leaves
    // both the clipboard and the notice alone.
    const QString link = linkField_->text();
    if (link.isEmpty()) return;
    QGuiApplication::clipboard()->setText(link);
    showVtNotice(this, QStringLiteral("链接已复制"));
}

void LoginBody::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    relayout();
}

// Runs on every resize but changes the layout only when the narrow flag flips.
void LoginBody::relayout() {
    if (!columns_) return;
    const bool stacked = VtLayout::of(this).narrow;
    // laidOut_ lets the first call through. In a wide window stacked would be false, the same as
    // the initial stacked_, and without this flag the side column would never get its fixed width.
    if (laidOut_ && stacked == stacked_) return;
    laidOut_ = true;
    stacked_ = stacked;
    if (stacked) {
        columns_->setDirection(QBoxLayout::TopToBottom);
        // setFixedWidth in the wide form sets the minimum and the maximum to 296, so both have to
        // be released here for the column to use the full width.
        side_->setMinimumWidth(0);
        side_->setMaximumWidth(QWIDGETSIZE_MAX);
        // Without an alignment a widget fills its cell. The wide form pins both to the top
        // instead, so the shorter one is not stretched to the height of the taller.
        columns_->setAlignment(card_, Qt::Alignment());
        columns_->setAlignment(side_, Qt::Alignment());
    } else {
        columns_->setDirection(QBoxLayout::LeftToRight);
        side_->setFixedWidth(kSideWidth);
        columns_->setAlignment(card_, Qt::AlignTop);
        columns_->setAlignment(side_, Qt::AlignTop);
    }
}

}  // namespace vt
