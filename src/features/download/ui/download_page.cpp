/*
 * Draws the download page from the release manifest. DownloadPage watches releaseManifestProvider
 * from its first show and passes each state to an async view, which shows a skeleton while loading
 * and the result of buildDownloadContent() once there is data. That function gives this device a
 * card of its own and gathers the other platforms as DownloadRows, and both take their button from
 * actionFor(). Retry and pull-to-refresh act on the provider alone, so new content arrives by way
 * of the watch.
 */
#include "features/download/ui/download_page.h"

#include "app/app_scope.h"
#include "app/heading.h"
#include "core/app_version.h"
#include "core/links/links.h"
#include "core/platform/platform_adapter.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/code_box.h"
#include "design/icons.h"
#include "design/layout.h"
#include "design/notice.h"
#include "design/pull_refresh.h"
#include "design/skeleton.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/download/model/download_order.h"
#include "features/download/state/release_manifest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

namespace {

char32_t glyphOf(PlatformIcon icon) {
    switch (icon) {
    case PlatformIcon::laptop: return icons::laptop;
    case PlatformIcon::computer: return icons::computer;
    case PlatformIcon::desktop: return icons::desktopWindows;
    case PlatformIcon::android: return icons::android;
    case PlatformIcon::phone: return icons::phoneIphone;
    case PlatformIcon::globe: return icons::language;
    }
    // The switch covers every enumerator, so this is reached only by a value outside the enum; it
    // still gives the caller a glyph to draw.
    return icons::computer;
}

// Makes object names that differ by platform: "download-go-" with the id linux gives
// "download-go-linux". The prefix must be Latin-1.
QString key(const char* prefix, const QString& id) { return QString::fromLatin1(prefix) + id; }

// Surface, 1 px border, the palette radius, 16 px inside.
class Card final : public QWidget {
public:
    explicit Card(const QString& name) {
        setObjectName(name);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(16, 16, 16, 16);
        column_->setSpacing(0);
    }
    // Callers fill the card through this layout, which also makes the card the owner of the
    // widgets they add.
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(QPen(pal.border, 1));
        p.setBrush(pal.surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), pal.radius, pal.radius);
    }

private:
    QVBoxLayout* column_;
};

// A small outlined label as large as its text plus 8 px at either side and 3 px above and below.
// Text 40 px wide and 16 px high gives a badge of 56 by 22.
class Badge final : public QWidget {
public:
    explicit Badge(QString text) : text_(std::move(text)) {
        setObjectName(QStringLiteral("download-badge"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A theme change can alter the text scale as well as the colours. The size hint depends on
        // the font, so the layout has to be told in addition to the repaint.
        vtOnThemeChange(this, [this] { updateGeometry(); update(); });
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font_());
        return QSize(fm.horizontalAdvance(text_) + 16, fm.height() + 6);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const VtPalette& pal = vtPalette(this);
        p.setPen(QPen(pal.accent, 1));
        p.setBrush(vtWithAlpha(pal.accent, 0.15));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), vtOf(this).brSm(), vtOf(this).brSm());
        p.setFont(font_());
        p.setPen(pal.accent);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    // Measuring and painting both take the font from here; if they differed, the text could
    // outgrow the badge.
    QFont font_() const { return VtTextStyle(12, 700).font(VtThemeHost::instance().textScale()); }
    QString text_;
};

// Returns a label without a parent, so the caller has to add it to a layout or set its parent. The
// object name is set only when one is given.
VtText* text(const QString& s, VtTextStyle style, const QString& name = {}) {
    auto* t = new VtText(s, style);
    if (!name.isEmpty()) t->setObjectName(name);
    return t;
}

VtTextStyle titleMedium() { return vtThemeData().textTheme.titleMedium; }

// Opens a download link; only https goes out, and a refusal is said with the address.
void openLink(QWidget* from, const QString& url) {
    const QPointer<QWidget> guard(from);
    // The guard and address are passed as parameters, not captured. A coroutine copies its
    // parameters into its own frame, whereas captures live in the lambda object, which is gone at
    // the end of this statement while the coroutine may still be waiting.
    [](QPointer<QWidget> guard, QString url) -> QCoro::Task<> {
        const bool opened = co_await openHttpsExternal(url);
        // The button may have been destroyed during the wait, for instance when a refresh rebuilt
        // the content, so the guard is tested before a notice is shown on it.
        if (!opened && guard) showVtNotice(guard, QStringLiteral("打不开，请手动访问 %1").arg(url));
    }(guard, url);
}

// The command of a script entry: none without an address to build it from.
std::optional<QString> commandOf(const PlatformRelease& entry) {
    // An empty address counts as a missing one. Both deviceCard() and actionFor() go through this
    // test, so the command box and a working copy button appear under the same condition.
    if (entry.kind != ReleaseKind::script || !entry.url || entry.url->isEmpty()) return std::nullopt;
    return macInstallCommand(*entry.url);
}

// Copies the command for the player to paste; the app itself never runs it.
void copyCommand(QWidget* from, const QString& command) {
    QGuiApplication::clipboard()->setText(command);
    // Removes earlier notices so that repeated copies do not pile up messages.
    clearVtNotices(from);
    showVtNotice(from, QStringLiteral("已复制，打开「终端」粘贴回车即可"), kVtNoticeMs);
}

// The button that gets this entry: none gives a disabled "不可用"; a script entry copies
// its install command.
VtButton* actionFor(const DownloadPlatform& row, const PlatformRelease& entry, bool filled) {
    // `filled` asks for the prominent look of the device card; the rows of other platforms pass
    // false. An entry of kind none ignores it and is always outlined.
    if (entry.kind == ReleaseKind::none) {
        auto* b = new VtButton(QStringLiteral("不可用"), VtButtonKind::outlined);
        b->setObjectName(key("download-none-", row.id));
        b->setStyleFn([](const QWidget* c) { return vtSecondaryButton(c, false).merge(vtTapTarget(c)); });
        b->setEnabled(false);
        return b;
    }
    const bool actionable = entry.actionable();
    if (entry.kind == ReleaseKind::script) {
        const auto command = commandOf(entry);
        auto* b = new VtButton(filled ? QStringLiteral("复制安装命令") : QStringLiteral("复制命令"),
                               filled ? VtButtonKind::filled : VtButtonKind::outlined);
        b->setObjectName(key("download-copy-", row.id));
        if (filled) {
            b->setGlyph(icons::contentCopy);
            b->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
        } else {
            const bool enabled = command.has_value();
            // The style function runs later, after this function has returned, so it captures the
            // enabled flag by value.
            b->setStyleFn([enabled](const QWidget* c) { return vtSecondaryButton(c, enabled).merge(vtTapTarget(c)); });
        }
        // Without a command the button stays visible but disabled and gets no click handler.
        b->setEnabled(command.has_value());
        // The handler keeps its own copy of the command because the optional ends with this
        // function. The button is also the connection's context, so the handler goes away with it.
        if (command) QObject::connect(b, &QAbstractButton::clicked, b, [b, c = *command] { copyCommand(b, c); });
        return b;
    }
    auto* b = new VtButton(downloadActionLabel(entry.kind, row.label), filled ? VtButtonKind::filled : VtButtonKind::outlined);
    b->setObjectName(key("download-go-", row.id));
    if (filled) {
        b->setGlyph(entry.kind == ReleaseKind::web ? icons::openInNew : icons::download);
        b->setStyleFn([](const QWidget* c) { return vtFocusButton(c).merge(vtTapTarget(c)); });
    } else {
        b->setStyleFn([actionable](const QWidget* c) { return vtSecondaryButton(c, actionable).merge(vtTapTarget(c)); });
    }
    b->setEnabled(actionable);
    if (actionable) {
        // Dereferencing the address here depends on actionable() being true only for entries that
        // have one.
        const QString url = *entry.url;
        QObject::connect(b, &QAbstractButton::clicked, b, [b, url] { openLink(b, url); });
    }
    return b;
}

QWidget* deviceCard(const DownloadPlatform& row, const PlatformRelease& entry) {
    auto* card = new Card(key("download-", row.id));
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(new VtIcon(glyphOf(row.icon), 22), 0, Qt::AlignVCenter);
    head->addSpacing(8);
    auto* names = new QHBoxLayout;
    names->setSpacing(4);
    auto* device = text(QStringLiteral("这台设备"), titleMedium(), QStringLiteral("download-device-title"));
    device->setWordWrap(false);
    names->addWidget(device, 0, Qt::AlignVCenter);
    // The platform name takes the stretch, which pushes the badge to the right edge and lets a
    // long name wrap instead of moving it.
    names->addWidget(text(QStringLiteral("· ") + row.label, VtTextStyle(14, 400, VtColor::textMuted)), 1, Qt::AlignVCenter);
    head->addLayout(names, 1);
    head->addSpacing(8);
    head->addWidget(new Badge(QStringLiteral("已识别")), 0, Qt::AlignVCenter);
    card->column()->addLayout(head);
    card->column()->addSpacing(8);
    card->column()->addWidget(text(entry.note, VtTextStyle(12, 400, VtColor::textSubtle), key("download-note-", row.id)));
    card->column()->addSpacing(12);
    // The install command is shown in full above its copy button, so the player can read it before
    // pasting. Entries without a command skip both the box and its gap.
    if (const auto command = commandOf(entry)) {
        auto* code = new VtCodeBox(*command, VtTextStyle(12));
        code->setObjectName(key("download-cmd-", row.id));
        card->column()->addWidget(code);
        card->column()->addSpacing(8);
    }
    card->column()->addWidget(actionFor(row, entry, entry.kind != ReleaseKind::none), 0, Qt::AlignLeft);
    return card;
}

// One other platform: name, version and note, action; on one line from 420 px, else stacked.
class DownloadRow final : public QWidget {
public:
    // Narrowest width that uses one line. arrange(), oneLine() and minimumSizeHint() share it so
    // that they switch together.
    static constexpr int kOneLine = 420;

    DownloadRow(const DownloadPlatform& row, const PlatformRelease& entry, const QString& latest) {
        setObjectName(key("download-", row.id));
        name_ = new QWidget(this);
        auto* nl = new QHBoxLayout(name_);
        nl->setContentsMargins(0, 0, 0, 0);
        nl->setSpacing(8);
        // A platform with no release gets the subtler icon colour, in keeping with its disabled
        // button.
        nl->addWidget(new VtIcon(glyphOf(row.icon), 18, entry.kind == ReleaseKind::none ? VtColor::textSubtle : VtColor::text),
                      0, Qt::AlignVCenter);
        auto* label = text(row.label, VtTextStyle(14));
        label->setWordWrap(false);
        nl->addWidget(label, 1, Qt::AlignVCenter);
        // Without a version in the manifest no label is made and version_ stays null, which
        // arrange() has to allow for.
        if (entry.version) {
            version_ = text(downloadVersionText(*entry.version, latest), VtTextStyle(12, 400, VtColor::textMuted),
                            key("download-version-", row.id));
            // The row has no layout, so its parts are made children by hand and get their geometry
            // from arrange().
            version_->setParent(this);
        }
        note_ = text(entry.note, VtTextStyle(12, 400, VtColor::textSubtle), key("download-note-", row.id));
        note_->setParent(this);
        action_ = actionFor(row, entry, false);
        action_->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return arrange(w, false); }
    // A starting width of 480 is above the breakpoint, so the hint describes the one-line form.
    QSize sizeHint() const override { return QSize(480, heightForWidth(480)); }
    // The height is measured at 420, the first width that takes the one-line branch. A narrower
    // row gets its larger, stacked height from heightForWidth().
    QSize minimumSizeHint() const override { return QSize(200, heightForWidth(kOneLine)); }
    bool oneLine() const { return width() >= kOneLine; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A 1 px line along the top separates the row from whatever is above it; arrange() starts
        // the content below it.
        p.fillRect(QRectF(0, 0, width(), 1), vtPalette(this).border);
    }

private:
    // Lays the parts out for `w` (placing them when `place`); the height they need.
    int arrange(int w, bool place) const {
        // The button keeps its preferred size in both forms, and the text gets what is left. As in
        // CommunityCards, measuring and placing share this code so that the reported height fits
        // the result.
        const QSize button = action_->sizeHint();
        // Height of the version and note stacked at width `mw`. A missing version or an empty note
        // adds nothing, so such a row stays compact.
        auto metaHeight = [this](int mw) {
            int h = 0;
            if (version_) h += version_->heightForWidth(mw);
            if (!note_->text().isEmpty()) h += note_->heightForWidth(mw);
            return h;
        };
        // Places the version first and the note right below it, each as high as its wrapped text
        // needs at this width.
        auto placeMeta = [this](int x, int y, int mw) {
            int at = y;
            for (VtText* t : {version_, note_}) {
                if (!t) continue;
                const int h = t->heightForWidth(mw);
                t->setGeometry(x, at, mw, h);
                at += h;
            }
        };
        const int nameH = name_->sizeHint().height();
        if (w >= kOneLine) {
            // The 24 px are two gaps of 12, one on each side of the version and note. At width 480
            // with a 96 px button, `free` is 360 and `half` 180: the name spans 0 to 180, the text
            // 192 to 372, and the button starts at 384. The lower bound of 0 keeps a very wide
            // button from producing negative widths.
            const int free = std::max(0, w - button.width() - 24);
            const int half = free / 2;
            // The tallest of the three parts sets the line's height, and the other two are centred
            // against it.
            const int h = std::max({nameH, metaHeight(half), button.height()});
            if (place) {
                for (VtText* t : {version_, note_})
                    if (t) t->setAlignment(Qt::AlignRight | Qt::AlignTop);
                // Centred vertically within the line: with h = 40 and a 20 px name, y is 11 + 10 =
                // 21.
                name_->setGeometry(0, 11 + (h - nameH) / 2, half, nameH);
                // Uses `free - half` and not `half`, so that an odd pixel goes to the text: 361
                // splits into 180 and 181.
                placeMeta(half + 12, 11 + (h - metaHeight(free - half)) / 2, free - half);
                action_->setGeometry(w - button.width(), 11 + (h - button.height()) / 2, button.width(), button.height());
            }
            // Content starts at y = 11, which is the 1 px line plus a 10 px gap, and another 10 px
            // remain below it, 21 in all.
            return h + 21;
        }
        const int mh = metaHeight(w);
        // Stacked form: name, 4 px, version and note, 8 px, button. With heights of 20, 32 and 40
        // this is 104, so the button sits at y = 75 and the row is 125 high.
        const int h = nameH + 4 + mh + 8 + button.height();
        if (place) {
            // Alignment is set on every placement, because a resize across the breakpoint must
            // undo the right alignment of the one-line form.
            for (VtText* t : {version_, note_})
                if (t) t->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            name_->setGeometry(0, 11, w, nameH);
            placeMeta(0, 11 + nameH + 4, w);
            action_->setGeometry(w - button.width(), 11 + nameH + 4 + mh + 8, button.width(), button.height());
        }
        return h + 21;
    }

    QWidget* name_;
    // Null when the entry carries no version; test it before use.
    VtText* version_ = nullptr;
    VtText* note_;
    VtButton* action_;
};

QWidget* infoCard(const AppRelease& release) {
    auto* card = new Card(QStringLiteral("download-info"));
    // All four values go into a single arg() call, which replaces the markers in one pass. Chained
    // calls would treat a "%1" inside a version text as another marker. That form takes strings,
    // hence the conversion of the build number.
    card->column()->addWidget(text(QStringLiteral("最新 %1（build %2）· %3 · 你现在用的是 %4。同一套训练器，记录跟着账号走，换端不丢。")
                                       .arg(release.version, QString::number(release.build), release.publishedAt, appVersionText()),
                                   VtTextStyle(14, 400, VtColor::textMuted), QStringLiteral("download-version")));
    card->column()->addSpacing(8);
    card->column()->addWidget(
        text(QStringLiteral("地址不写死：这一页照着发布清单渲染 —— 清单说有就给按钮，说没有的那一格就明写「这一版没发」。"),
             VtTextStyle(12, 400, VtColor::textMuted)));
    return card;
}

QWidget* notesCard(const AppRelease& release) {
    auto* card = new Card(QStringLiteral("download-notes"));
    card->column()->addWidget(text(QStringLiteral("这一版有什么"), titleMedium()));
    card->column()->addSpacing(10);
    for (std::size_t i = 0; i < release.notes.size(); ++i) {
        // The gap goes between notes only, so the first one keeps just the 10 px below the title.
        if (i > 0) card->column()->addSpacing(2);
        card->column()->addWidget(text(QStringLiteral("· ") + release.notes[i], VtTextStyle(14, 400, VtColor::textMuted)));
    }
    return card;
}

}  // namespace

// Returns a new widget tree without a parent, which the caller has to take over. The cards come in
// the order info, this device, other platforms, notes, and all but the first depend on what the
// manifest holds.
QWidget* buildDownloadContent(const AppRelease& release, const QString& thisPlatform) {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("download-page-content"));
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(16);
    cl->addWidget(infoCard(release));

    std::vector<std::pair<DownloadPlatform, PlatformRelease>> others;
    for (const DownloadPlatform& row : downloadOrder(thisPlatform)) {
        const auto entry = release.forPlatform(row.id);
        // A platform the manifest does not mention is left out altogether. One that is listed with
        // kind none still gets its place, with a disabled button. If this device's own platform is
        // not mentioned, there is no device card.
        if (!entry) continue;
        if (row.id == thisPlatform) cl->addWidget(deviceCard(row, *entry));
        else others.emplace_back(row, *entry);
    }
    if (!others.empty()) {
        auto* card = new Card(QStringLiteral("download-others"));
        card->column()->addWidget(text(QStringLiteral("其它端"), titleMedium()));
        card->column()->addSpacing(10);
        // The rows receive the manifest's overall version so that each can say when its own entry
        // is older.
        for (const auto& [row, entry] : others) card->column()->addWidget(new DownloadRow(row, entry, release.version));
        cl->addWidget(card);
    }
    if (!release.notes.empty()) cl->addWidget(notesCard(release));
    // Takes the spare height at the bottom, so the cards keep their natural height on a tall page.
    cl->addStretch(1);
    return new VtPageFrame(column, 100000, Qt::AlignTop | Qt::AlignLeft, QMargins(16, 16, 16, 16));
}

DownloadSkeleton::DownloadSkeleton(bool wide, QWidget* parent)
    : QWidget(parent) {
    // Four blocks, as many as a page with all its cards has. The narrow set is taller in the first
    // and third place (162 for 82, 550 for 346), where text wraps and rows are stacked.
    const std::array<int, 4> heights = wide ? std::array<int, 4>{82, 148, 346, 114} : std::array<int, 4>{162, 148, 550, 114};
    std::vector<QWidget*> cards;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const int h = heights[i];
        // The height decides how many lines a block shows: 82 gets one, 114, 148 and 162 get two,
        // and 346 and 550 get three.
        std::vector<double> lines = h < 100 ? std::vector<double>{0.6}
                                  : h < 200 ? std::vector<double>{0.34, 0.72}
                                            : std::vector<double>{0.3, 0.66, 0.48};
        auto* card = new VtSkeletonCard(std::move(lines), h);
        card->setObjectName(QStringLiteral("sk-dl-card-%1").arg(i));
        cards.push_back(card);
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new VtSkeletonColumn(std::move(cards), QMargins(16, 16, 16, 16), 16));
}

// The title bar sits outside the pull-to-refresh area, so it stays in place while the content
// below scrolls or reloads.
DownloadPage::DownloadPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("download-page"));
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("download-app-bar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 12, 16, 4);
    auto* title = new VtHeading(QStringLiteral("下载"), VtTextStyle(17, 600));
    title->setObjectName(QStringLiteral("page-title"));
    title->setWordWrap(false);
    barLayout->addWidget(title, 1, Qt::AlignVCenter);

    VtAsyncView::Options options;
    options.what = QStringLiteral("发布清单");
    options.onRetry = [this] {
        if (auto* scope = vtScopeOf(this)) scope->invalidate(releaseManifestProvider);
    };
    // The width is read each time a skeleton is built, so its form suits the page's size at that
    // moment and not at construction.
    options.loading = [this] { return new DownloadSkeleton(width() >= kVtWideBreakpoint); };
    view_ = new VtAsyncView(options);
    view_->setObjectName(QStringLiteral("download-async"));

    const QPointer<DownloadPage> self(this);
    // The guard covers a refresh that starts after the page has gone. Without a page or a scope
    // the task ends at once; otherwise it lasts until the provider's refresh is done, and the new
    // state reaches the view through the watch.
    refresh_ = new VtPullRefresh([self]() -> QCoro::Task<> {
        state::Scope* scope = self ? vtScopeOf(self) : nullptr;
        if (!scope) co_return;
        co_await scope->refresh(releaseManifestProvider);
    });
    refresh_->setObjectName(QStringLiteral("download-refresh"));
    refresh_->setWidget(view_);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(bar);
    // The stretch gives the refresh area all the height that the title bar does not need.
    l->addWidget(refresh_, 1);
}

DownloadPage::~DownloadPage() = default;

void DownloadPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Keeps a single subscription when the page is hidden and shown again.
    if (watch_.active()) return;
    // The constructor does not look for the scope, since the page may not be placed under one by
    // then. If none is found here either, nothing is watched and the next show tries again.
    if (auto* scope = vtScopeOf(this)) {
        watch_ = scope->watch(releaseManifestProvider, [this] { refresh(); });
        // Shows the current state at once, be it loading, data or failure, instead of waiting for
        // a change.
        refresh();
    }
}

void DownloadPage::refresh() {
    auto* scope = vtScopeOf(this);
    if (!scope) return;
    view_->setValue(scope->read(releaseManifestProvider), [](const AppRelease& release) {
        // The platform is asked for at each build and its id must match one in downloadOrder() and
        // the manifest; otherwise every entry lands among the other platforms.
        return buildDownloadContent(release, platformAdapter().platform());
    });
}

}  // namespace vt
