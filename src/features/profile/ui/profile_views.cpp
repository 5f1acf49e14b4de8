#include "features/profile/ui/profile_views.h"

#include "design/box.h"
#include "design/button.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/option_chip.h"
#include "design/skeleton.h"
#include "design/styles.h"
#include "design/text.h"
#include "design/theme.h"
#include "features/profile/state/profile_locations.h"
#include "features/profile/ui/profile_texts.h"
#include "features/profile/ui/profile_widgets.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vt {

namespace {

// One line of text that never wraps: scaled down to fit its width instead.
class FitLine final : public QWidget {
public:
    FitLine(QString text, VtTextStyle style, QWidget* parent = nullptr) : QWidget(parent), text_(std::move(text)), style_(style) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(style_.font(vtTextScale(this))).height())));
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QFont f = style_.font(vtTextScale(this));
        const double natural = QFontMetricsF(f).horizontalAdvance(text_);
        if (natural > width() && width() > 0) f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * width() / natural)));
        p.setFont(f);
        p.setPen(style_.resolve(vtPalette(this)));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
    }

private:
    QString text_;
    VtTextStyle style_;
};

QWidget* raisedCard(const QString& key, QWidget* content) {
    QWidget* tile = profileRaisedTile(content);
    tile->setObjectName(key);
    return tile;
}

QWidget* notEnoughLine(const Improvement& imp) {
    QWidget* row = profileRow(8);
    row->setObjectName(QStringLiteral("progress-not-enough"));
    profileBox(row)->addWidget(new VtIcon(icons::moreHoriz, 18, VtColor::textSubtle), 0, Qt::AlignTop);
    profileBox(row)->addWidget(profileText(progressNotEnough(imp), VtTextStyle(14, 400, VtColor::textMuted)), 1);
    return row;
}

QWidget* deltaBlock(const Improvement& imp) {
    if (!imp.delta) return notEnoughLine(imp);
    QWidget* col = profileColumn(4);
    auto* head = new QWidget;
    auto* flow = new VtFlowLayout(head, 8, 2);
    const double d = *imp.delta;
    auto* headline = profileText(deltaHeadline(d), VtTextStyle(21, 700, d > 0 ? VtColor::accent : VtColor::textMuted).withTabular(),
                                 QStringLiteral("progress-delta"));
    headline->setWordWrap(false);
    flow->addWidget(headline);
    auto* window = profileText(progressWindow(imp), VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("progress-window"));
    window->setWordWrap(false);
    flow->addWidget(window);
    profileBox(col)->addWidget(head);
    profileBox(col)->addWidget(profileText(QStringLiteral("比的是这两段自己的平均超额（自己 − 同一只标的买入持有），不是日历上的上个月。"),
                                           VtTextStyle(12, 400, VtColor::textSubtle)));
    return col;
}

}  // namespace

// ---- family bar and cards --------------------------------------------------------------

ProfileFamilyBar::ProfileFamilyBar(const std::vector<ProfileFamily>& families, const QString& selected,
                                   std::function<void(const QString&)> onSelect, QWidget* parent)
    : QWidget(parent) {
    const bool placeholder = !onSelect;
    dimmed_ = placeholder;
    setObjectName(placeholder ? QStringLiteral("profile-family-bar-skeleton") : QStringLiteral("profile-family-bar"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(2);
    auto* chips = new QWidget;
    auto* flow = new VtFlowLayout(chips, 8, 2);
    if (placeholder) {
        for (int i = 0; i < 4; ++i) flow->addWidget(new VtOptionChip(QStringLiteral("\u3000\u3000"), false, [] {}));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        for (QWidget* w : chips->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
        setAccessibleName({});
    } else {
        auto* all = new VtOptionChip(QStringLiteral("全部"), selected == QLatin1String("all"), [onSelect] { onSelect(QStringLiteral("all")); });
        all->setObjectName(QStringLiteral("profile-family-all"));
        flow->addWidget(all);
        for (const ProfileFamily& f : families) {
            auto* chip = new VtOptionChip(f.label, selected == f.id, [onSelect, id = f.id] { onSelect(id); });
            chip->setObjectName(QStringLiteral("profile-family-") + f.id);
            flow->addWidget(chip);
        }
    }
    col->addWidget(chips);
    auto* note = new FitLine(placeholder ? QStringLiteral("\u3000") : familyNote(families, selected), VtTextStyle(12, 400, VtColor::textSubtle));
    note->setObjectName(QStringLiteral("profile-family-note"));
    note->setAccessibleName(placeholder ? QString() : familyNote(families, selected));
    col->addWidget(note);
}

ProfileFamilyBar* ProfileFamilyBar::placeholder(QWidget* parent) { return new ProfileFamilyBar({}, {}, {}, parent); }

void ProfileFamilyBar::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (!dimmed_) return;
    // 35 % of the bar shows: the page background laid over the rest.
    QPainter p(this);
    p.fillRect(rect(), vtWithAlpha(vtPalette(this).bg, 0.65));
}

namespace {

QWidget* familyCard(const QString& key, const QString& title, const QString& body, QWidget* button) {
    auto* card = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small);
    card->setMaximumWidth(720);
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(16, 16, 16, 16);
    l->setSpacing(0);
    l->addWidget(profileText(title, vtThemeData(nullptr).textTheme.titleMedium));
    l->addSpacing(8);
    l->addWidget(profileText(body, VtTextStyle(14, 400, VtColor::textMuted)));
    if (button) {
        l->addSpacing(12);
        l->addWidget(button, 0, Qt::AlignLeft);
    }
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 16, 0, 16);
    hl->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
    hl->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(key);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(holder);
    return scroll;
}

}  // namespace

QWidget* profileFamilyEmpty(const ProfileFamily& f, std::function<void()> onPractise) {
    auto* go = new VtButton(QStringLiteral("去练一局") + f.label, VtButtonKind::filled);
    go->setObjectName(QStringLiteral("profile-family-go"));
    go->setStyleFn([](const QWidget* w) { return vtTonalButton(w).merge(vtTapTarget(w)); });
    QObject::connect(go, &QAbstractButton::clicked, go, [onPractise] {
        if (onPractise) onPractise();
    });
    return familyCard(QStringLiteral("profile-family-empty"), QStringLiteral("还没打过") + f.label + QStringLiteral("局"),
                      QStringLiteral("打完的") + f.label + QStringLiteral("局会单独在这里算 —— ") + f.note + QStringLiteral("。"), go);
}

QWidget* profileFamilyClosed(const ProfileFamily& f) {
    return familyCard(QStringLiteral("profile-family-closed"), f.label + QStringLiteral("训练还没开放"), f.note, nullptr);
}

// ---- progress ----------------------------------------------------------------------------

QWidget* profileProgress(const ProfileImprovement& imp, const std::map<QString, QString>& patternNames) {
    QWidget* col = profileColumn(0);
    QBoxLayout* l = profileBox(col);
    l->addWidget(imp.all.reliable ? deltaBlock(imp.all) : notEnoughLine(imp.all));
    if (!imp.byPattern.empty()) {
        const ProgressByPattern block = progressByPattern(imp, patternNames);
        l->addSpacing(12);
        if (!block.rows.empty()) {
            l->addWidget(profileText(QStringLiteral("按形态"), VtTextStyle(12, 400, VtColor::textMuted)));
            l->addSpacing(4);
            for (const ProgressPatternRow& r : block.rows) {
                auto* row = new QWidget;
                auto* flow = new VtFlowLayout(row, 8, 2);
                auto* name = profileText(r.name, VtTextStyle(12, 400, VtColor::text), QStringLiteral("progress-pattern-") + r.id);
                name->setWordWrap(false);
                flow->addWidget(name);
                auto* window = profileText(r.window, VtTextStyle(12, 400, VtColor::textSubtle));
                window->setWordWrap(false);
                flow->addWidget(window);
                auto* delta = profileText(r.delta, VtTextStyle(12, 600, r.accent ? VtColor::accent : VtColor::textMuted).withTabular(),
                                          QStringLiteral("progress-pattern-delta-") + r.id);
                delta->setWordWrap(false);
                flow->addWidget(delta);
                l->addWidget(row);
                l->addSpacing(2);
            }
        }
        if (block.rest) {
            if (!block.rows.empty()) l->addSpacing(4);
            l->addWidget(profileText(*block.rest, VtTextStyle(12, 400, VtColor::textSubtle)));
        }
    }
    return raisedCard(QStringLiteral("profile-progress-card"), col);
}

// ---- skill ----------------------------------------------------------------------------------

QWidget* profileSkill(const std::vector<SkillRow>& rows, std::optional<int> minN, const std::map<QString, PatternStat>& patterns) {
    QWidget* col = profileColumn(0);
    QBoxLayout* l = profileBox(col);
    l->addWidget(profileText(skillNote(minN), VtTextStyle(12, 400, VtColor::textSubtle)));
    l->addSpacing(8);
    for (const SkillRow& r : skillOrder(rows)) {
        QWidget* row = profileColumn(0);
        row->setObjectName(QStringLiteral("skill-row-") + r.name);
        QWidget* head = profileRow(8);
        auto* name = profileText(r.name, VtTextStyle(14, 400, VtColor::text));
        profileBox(head)->addWidget(name, 0, Qt::AlignBaseline);
        auto* n = profileText(QString::number(r.n) + QStringLiteral(" 局"), VtTextStyle(12, 400, VtColor::textSubtle));
        n->setWordWrap(false);
        profileBox(head)->addWidget(n, 0, Qt::AlignBaseline);
        profileBox(head)->addStretch(1);
        profileBox(row)->addWidget(head);
        profileBox(row)->addSpacing(2);
        if (!r.reliable) {
            profileBox(row)->addWidget(profileText(skillShortText(r.n, minN), VtTextStyle(12, 400, VtColor::textMuted)));
        } else {
            const auto it = patterns.find(r.key);
            const std::vector<SkillCell> cells = skillCells(r, it != patterns.end() ? &it->second : nullptr);
            if (cells.empty()) {
                profileBox(row)->addWidget(profileText(QStringLiteral("这一组取不到收益数据"), VtTextStyle(12, 400, VtColor::textSubtle)));
            } else {
                auto* wrap = new QWidget;
                auto* flow = new VtFlowLayout(wrap, 12, 2);
                for (const SkillCell& c : cells) {
                    auto* t = profileText(c.text, profileCaption(c.accent ? VtColor::accent : VtColor::textMuted));
                    t->setWordWrap(false);
                    flow->addWidget(t);
                }
                profileBox(row)->addWidget(wrap);
            }
        }
        l->addWidget(row);
        l->addSpacing(2);
    }
    return raisedCard(QStringLiteral("profile-skill-card"), col);
}

// ---- next step, redraws, split ----------------------------------------------------------

QWidget* profileNext(const NextStep& step, bool narrow, ProfileGo go) {
    QWidget* col = profileColumn(0);
    QBoxLayout* l = profileBox(col);
    auto* head = new QWidget;
    auto* flow = new VtFlowLayout(head, 8, 2);
    auto* name = profileText(step.name, VtTextStyle(14, 600, VtColor::text));
    name->setWordWrap(false);
    flow->addWidget(name);
    if (const auto figure = nextFigure(step)) {
        auto* f = profileText(*figure, VtTextStyle(12, 400, VtColor::textMuted).withTabular());
        f->setWordWrap(false);
        flow->addWidget(f);
    }
    l->addWidget(head);
    l->addSpacing(4);
    l->addWidget(profileText(step.why, VtTextStyle(12, 400, VtColor::textSubtle)));
    l->addSpacing(4);
    const QString location = nextStepLocation(step.pattern);
    auto* cta = new ProfileLink(QStringLiteral("练这个形态 →"), QMarginsF(8, 4, 8, 4), vtOf(nullptr).brSm(), [go, location] { go(location); });
    cta->setObjectName(QStringLiteral("next-cta"));
    if (narrow) cta->setMinimumSize(44, 44);
    l->addWidget(cta, 0, Qt::AlignLeft);
    return raisedCard(QStringLiteral("profile-next-card"), col);
}

QWidget* profileRedraws(const TrainRedraws& r) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("profile-redraws"));
    QBoxLayout* l = profileBox(col);
    l->addWidget(profileText(redrawFact(r), VtTextStyle(14, 400, VtColor::textMuted), QStringLiteral("redraw-fact")));
    if (const auto fast = redrawFast(r)) {
        l->addSpacing(2);
        l->addWidget(profileText(*fast, VtTextStyle(12, 400, VtColor::textMuted), QStringLiteral("redraw-fast")));
    }
    l->addSpacing(2);
    l->addWidget(profileText(QStringLiteral("一局开局会先给看盘段，所以题是可以自己挑的 —— 自己挑的题，和「今日一题」（全网同一道）不是一回事。"),
                             VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("redraw-note")));
    return col;
}

QWidget* profileQuestionSplit(const QuestionSplit& s) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("profile-question-split"));
    auto* lines = new QWidget;
    auto* flow = new VtFlowLayout(lines, 16, 2);
    const VtTextStyle style(14, 400, VtColor::textMuted);
    auto* same = profileText(splitLine(QStringLiteral("同题局（今日一题）"), s.sameGames, s.sameNet), style, QStringLiteral("split-same"));
    same->setWordWrap(false);
    auto* self = profileText(splitLine(QStringLiteral("自选题"), s.selfGames, s.selfNet), style, QStringLiteral("split-self"));
    self->setWordWrap(false);
    flow->addWidget(same);
    flow->addWidget(self);
    profileBox(col)->addWidget(lines);
    if (s.sameGames == 0) {
        profileBox(col)->addSpacing(4);
        profileBox(col)->addWidget(profileText(QStringLiteral("今天的一题是全网同一道 —— 打过之后这里才会出数"),
                                               VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("split-same-empty")));
    }
    return col;
}

// ---- skeleton ------------------------------------------------------------------------------

QWidget* profileSkeleton(bool narrow, bool wide) {
    auto* toc = new QWidget;
    toc->setObjectName(QStringLiteral("sk-prof-toc"));
    auto* tl = new QHBoxLayout(toc);
    tl->setContentsMargins(0, 8, 0, 8);
    tl->setSpacing(8);
    tl->addStretch(1);
    auto block = [](double w, int h) {
        auto* b = new VtSkeletonBlock(h);
        b->setFixedSize(static_cast<int>(std::round(w)), h);
        return b;
    };
    tl->addWidget(block(24.5, 17), 0, Qt::AlignVCenter);
    for (double w : {42.5, 54.75, 67.0, 67.0, 67.0}) tl->addWidget(block(w, narrow ? 45 : 23), 0, Qt::AlignVCenter);
    tl->addStretch(1);
    auto* card = new VtSkeletonCard({0.34, 0.72, 0.58}, wide ? 166 : 204);
    card->setObjectName(QStringLiteral("sk-prof-card"));
    return new VtSkeletonColumn({toc, card, new VtSkeletonCard({0.28, 0.64}, wide ? 604 : 932), new VtSkeletonCard({0.3, 0.7}, wide ? 145 : 202)},
                                QMargins(0, wide ? 16 : 0, 0, 16));
}

}  // namespace vt
