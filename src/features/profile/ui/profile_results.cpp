/*
 * Builds the widget trees for the overall results and the habit findings out of a finished
 * training profile. profileHabitSections sorts the habits by verdict, turns them into tiles and
 * wraps each group that has members in a ProfileSection. Verdict icons and colours go through
 * verdictStyle, which the reason tiles share. The open or folded state of habit tiles sits in a
 * shared ProfileHabitState, so it can outlive the widgets. Links work out their location while
 * they are built and go through profilePush when clicked.
 */
#include "features/profile/ui/profile_results.h"

#include "app/router/router.h"
#include "design/box.h"
#include "design/flow_layout.h"
#include "design/icons.h"
#include "design/mini_line_chart.h"
#include "design/text.h"
#include "design/theme.h"
#include "design/tile_grid.h"
#include "features/profile/state/profile_locations.h"
#include "features/profile/ui/evidence_figures.h"
#include "features/profile/ui/profile_section.h"
#include "features/profile/ui/profile_texts.h"
#include "features/profile/ui/profile_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vt {

namespace {

VtText* head(const QString& title, std::size_t count) {
    auto* t = profileText(title + QStringLiteral(" ") + QString::number(count), VtTextStyle(17, 600, VtColor::textMuted));
    return t;
}

// The counted title stays on one line and the note takes the remaining width, so a narrow row
// squeezes the note and not the title.
QWidget* subHeading(const QString& key, const QString& title, std::size_t count, const QString& note) {
    QWidget* row = profileRow(8);
    row->setObjectName(key);
    auto* t = profileText(title + QStringLiteral(" ") + QString::number(count), VtTextStyle(14, 600, VtColor::textMuted));
    t->setWordWrap(false);
    profileBox(row)->addWidget(t, 0, Qt::AlignTop);
    profileBox(row)->addWidget(profileText(note, VtTextStyle(12, 400, VtColor::textSubtle)), 1);
    return profileSay(row);
}

// One set of grid measures for the warn, good, info and thin lists, so tiles line up alike in the
// three sections.
VtTileGrid* habitGrid() { return new VtTileGrid(300, 460, 3, 8); }

// A raised tile with a verdict icon beside a column.
QWidget* iconTile(const QString& key, char32_t icon, VtColor role, QWidget* column) {
    // The icon is held at the top because the column beside it can grow when a habit's detail is
    // unfolded; centred, it would slide down on each click.
    QWidget* row = profileRow(10);
    profileBox(row)->addWidget(new VtIcon(icon, 18, role), 0, Qt::AlignTop);
    profileBox(row)->addWidget(column, 1);
    QWidget* tile = profileRaisedTile(row);
    tile->setObjectName(key);
    return tile;
}

// Stacks the title row, headline, evidence, drill link and detail, leaving out the optional parts
// the habit lacks. A headline also changes how the detail behaves: with one, the detail folds
// behind a toggle; without one, it is always shown and no toggle is made.
QWidget* habitTile(const Habit& h, bool narrow, std::shared_ptr<ProfileHabitState> state) {
    const VerdictLook look = verdictStyle(verdictName(h.verdict));
    QWidget* col = profileColumn(0);
    QBoxLayout* l = profileBox(col);
    QWidget* top = profileRow(8);
    profileBox(top)->addWidget(profileText(h.title, VtTextStyle(14, 600, h.verdict == HabitVerdict::thin ? VtColor::textMuted : VtColor::text)), 1,
                               Qt::AlignTop);
    auto* sample = profileText(QString::number(h.sample) + QStringLiteral(" ") + h.unit, VtTextStyle(12, 400, VtColor::textSubtle));
    sample->setWordWrap(false);
    profileBox(top)->addWidget(sample, 0, Qt::AlignTop);
    l->addWidget(top);
    if (h.headline) {
        l->addSpacing(2);
        l->addWidget(profileText(*h.headline, VtTextStyle(14, 400, VtColor::text), QStringLiteral("habit-headline-") + h.id));
    }
    l->addSpacing(8);
    if (h.evidence) {
        QWidget* holder = profileColumn(0);
        holder->setObjectName(QStringLiteral("evidence-") + h.id);
        profileBox(holder)->addWidget(habitEvidenceFigure(*h.evidence));
        l->addWidget(holder);
        l->addSpacing(8);
    }
    if (h.drill) l->addWidget(profileDrillChip(QStringLiteral("habit-") + h.id, h.drill->title, h.drill->action, true, narrow), 0, Qt::AlignLeft);

    QWidget* more = profileColumn(0);
    const VtTextStyle detail(12, 400, VtColor::textMuted);
    profileBox(more)->addWidget(profileText(h.detail, detail, QStringLiteral("habit-detail-") + h.id));
    // The reason for the drill goes into the same holder as the detail, so both fold together. A
    // drill with an empty `why` keeps its link but gets no line here.
    if (h.drill && !h.drill->why.isEmpty())
        profileBox(more)->addWidget(profileText(QStringLiteral("为什么练这一局：") + h.drill->why, detail, QStringLiteral("habit-drill-why-") + h.id));
    l->addWidget(more);
    if (h.headline) {
        // Reading the shared state here lets a rebuilt tile come back open if its id was in the
        // set, provided the caller passes the same state object again.
        const bool open = state->expanded.count(h.id) > 0;
        // `more` was put into the column's layout above, so it already has a parent here. Showing
        // a widget without a parent would open it as a window of its own.
        more->setVisible(open);
        auto* toggle = new ProfileTextToggle(open ? QStringLiteral("收起") : QStringLiteral("展开说明"));
        toggle->setObjectName(QStringLiteral("habit-more-") + h.id);
        // The handler outlives this call, so it copies the id instead of referring to `h`, and
        // shares ownership of the state. With `toggle` as context object the connection ends when
        // the toggle is destroyed; `more` lives in the same column.
        QObject::connect(toggle, &QAbstractButton::clicked, toggle, [toggle, more, state, id = h.id] {
            // isVisible() is false whenever an ancestor is hidden, but a click needs the toggle on
            // screen, so here it tells whether the detail itself is unfolded.
            const bool nowOpen = !more->isVisible();
            more->setVisible(nowOpen);
            if (nowOpen) state->expanded.insert(id);
            else state->expanded.erase(id);
            toggle->setText(nowOpen ? QStringLiteral("收起") : QStringLiteral("展开说明"));
            // The two labels differ in length, so the layout has to ask for the button's size
            // again.
            toggle->updateGeometry();
        });
        l->addWidget(toggle, 0, Qt::AlignLeft);
    }
    // The tile is named after the habit's title, whereas its inner widgets are named after the id.
    // Lookups by object name depend on that difference.
    return iconTile(QStringLiteral("habit-") + h.title, look.icon, look.role, col);
}

// One tile for several thin habits that lack the same number of games: a group of 3 reads "这 3
// 条差的局数一样". The group must not be empty and its first habit must have evidence, because that one
// figure is drawn for all of them.
QWidget* thinGroupTile(const std::vector<const Habit*>& group) {
    QWidget* col = profileColumn(6);
    profileBox(col)->addWidget(profileText(QStringLiteral("这 ") + QString::number(group.size()) + QStringLiteral(" 条差的局数一样"),
                                           VtTextStyle(14, 600, VtColor::textMuted)));
    profileBox(col)->addWidget(habitEvidenceFigure(*group.front()->evidence));
    QStringList titles;
    for (const Habit* h : group) titles << h->title;
    profileBox(col)->addWidget(profileText(titles.join(QStringLiteral(" · ")), VtTextStyle(12, 400, VtColor::textMuted)));
    // These are the icon and colour verdictStyle gives for "thin"; change them together, or
    // grouped and single thin tiles will look different.
    return iconTile(QStringLiteral("habit-thin-group"), icons::moreHoriz, VtColor::textSubtle, col);
}

}  // namespace

// Takes a name and not the enum because the reason tiles hold their verdict as a string. Only
// "warn" gets the accent colour. An unknown name gets the same look as "info" instead of failing.
VerdictLook verdictStyle(const QString& verdict) {
    if (verdict == QLatin1String("good")) return {icons::checkCircleOutline, VtColor::text};
    if (verdict == QLatin1String("warn")) return {icons::errorOutline, VtColor::accent};
    if (verdict == QLatin1String("thin")) return {icons::moreHoriz, VtColor::textSubtle};
    return {icons::removeCircleOutline, VtColor::textMuted};
}

// Gives the names verdictStyle compares against, so both must change together. `info` leaves the
// switch and shares the final return, which also covers a value outside the enumerators.
QString verdictName(HabitVerdict v) {
    switch (v) {
    case HabitVerdict::good: return QStringLiteral("good");
    case HabitVerdict::warn: return QStringLiteral("warn");
    case HabitVerdict::thin: return QStringLiteral("thin");
    case HabitVerdict::info: break;
    }
    return QStringLiteral("info");
}

// Looks the router up at the time of the call, from the widget that was clicked, so a link can be
// built before it is placed in a page. Without a router the click does nothing.
void profilePush(const QWidget* from, const QString& location) {
    if (VtRouter* router = VtRouter::of(from)) router->push(location);
}

// The location is computed now and copied into the handler, so `action` is not needed after this
// call. `narrow` only matters when `flush` is false: the padding above and below is then 14
// instead of 3, which makes the link taller to hit.
QWidget* profileDrillChip(const QString& id, const QString& title, const json::Json& action, bool flush, bool narrow) {
    const QMarginsF padding = flush ? QMarginsF() : QMarginsF(8, narrow ? 14 : 3, 8, narrow ? 14 : 3);
    const QString location = drillLocation(action);
    auto* chip = new ProfileLink(title + QStringLiteral(" →"), padding, 6, nullptr);
    chip->setObjectName(QStringLiteral("drill-") + id);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [chip, location] { profilePush(chip, location); });
    return chip;
}

// Does not test `p.enough` itself; whether the note belongs on the page is the caller's decision.
QWidget* profileNotEnough(const TrainProfile& p) {
    auto* box = new VtBox(VtColor::surface, VtColor::border, VtBox::Corners::small);
    box->setObjectName(QStringLiteral("profile-not-enough"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(new VtIcon(icons::infoOutline, 18, VtColor::textMuted), 0, Qt::AlignTop);
    row->addWidget(profileText(notEnoughText(p), VtTextStyle(12, 400, VtColor::textMuted)), 1);
    return box;
}

// The same values feed the end figure, the chart and a written version. That text is both shown
// under the chart and set as its accessible name, so the two cannot drift apart.
QWidget* profileTrend(const std::vector<double>& values) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("profile-trend"));
    QBoxLayout* l = profileBox(col);
    auto* top = new QWidget;
    auto* flow = new VtFlowLayout(top, 8, 2);
    auto* title = profileText(QStringLiteral("跑赢「一直拿着」的净胜局"), vtThemeData(nullptr).textTheme.titleMedium);
    title->setWordWrap(false);
    flow->addWidget(title);
    // An empty series counts as 0 here, which avoids back() on an empty vector. Only a value above
    // 0 gets the accent: a series ending in 2 is highlighted, one ending in 0 or -1 is muted.
    const double last = values.empty() ? 0 : values.back();
    auto* end = profileText(trendEndText(last), VtTextStyle(12, 700, last > 0 ? VtColor::accent : VtColor::textMuted).withTabular(),
                            QStringLiteral("trend-end"));
    end->setWordWrap(false);
    flow->addWidget(end);
    l->addWidget(top);
    const VtTextStyle subtle(12, 400, VtColor::textSubtle);
    l->addWidget(profileSay(profileText(trendExplanation(static_cast<int>(values.size())), subtle)));
    l->addSpacing(8);
    const VtPalette& pal = vtPalette(nullptr);
    auto* chart = new MiniLineChart({MiniSeries(values, pal.accent, 2)}, 0, pal.textSubtle, 72);
    chart->setObjectName(QStringLiteral("trend-chart"));
    const QString text = trendTextVersion(values);
    chart->setAccessibleName(text);
    // The colours follow the theme.
    vtOnThemeChange(chart, [chart, values] {
        // A series carries its colour along with its data, so a new colour means setting the whole
        // series again. That is why the values are captured by copy: the caller's vector may be
        // gone by then.
        const VtPalette& p = vtPalette(chart);
        chart->setSeries({MiniSeries(values, p.accent, 2)});
        chart->setBaseline(0, p.textSubtle);
    });
    l->addWidget(chart);
    l->addSpacing(6);
    l->addWidget(profileSay(profileText(text, subtle, QStringLiteral("trend-text"))));
    return col;
}

// Puts the game count first, then the verdict sentence and the biggest problem if there are any,
// then the grid of figures. Each optional part adds its own spacing, so a missing one leaves no
// hole.
QWidget* profileOverall(const TrainProfile& p, const std::optional<QString>& verdict) {
    QWidget* col = profileColumn(0);
    col->setObjectName(QStringLiteral("profile-overall"));
    QBoxLayout* l = profileBox(col);
    l->addWidget(profileText(QString::number(p.games) + QStringLiteral(" 局"), VtTextStyle(28, 700).withTabular(), QStringLiteral("profile-games")));
    if (p.enough && verdict) {
        l->addSpacing(4);
        l->addWidget(profileSay(profileText(*verdict, VtTextStyle(14, 400, VtColor::textMuted), QStringLiteral("profile-verdict-line"))));
    }
    // A null result means there is no problem to show. This check does not look at `p.enough`,
    // unlike the verdict sentence above.
    if (const Habit* top = topProblem(p)) {
        l->addSpacing(8);
        QWidget* row = profileRow(8);
        row->setObjectName(QStringLiteral("top-problem"));
        const VerdictLook look = verdictStyle(verdictName(top->verdict));
        profileBox(row)->addWidget(new VtIcon(look.icon, 18, look.role), 0, Qt::AlignTop);
        profileBox(row)->addWidget(profileText(topProblemText(*top), VtTextStyle(14, 400, VtColor::text), QStringLiteral("top-problem-line")), 1);
        l->addWidget(profileSay(row));
    }
    l->addSpacing(12);
    auto* grid = new VtTileGrid(150, 300, 5, 16);
    grid->setObjectName(QStringLiteral("profile-stats"));
    for (const ProfileStat& s : overallStats(p)) {
        QWidget* stat = profileColumn(2);
        stat->setObjectName(QStringLiteral("stat-") + s.key);
        profileBox(stat)->addWidget(profileText(s.label, VtTextStyle(12, 400, VtColor::textMuted)));
        VtTextStyle value = VtTextStyle(14, 600).withTabular();
        // The sign of `tone` picks the colour: 1 gives `up`, -1 gives `down` and 0 is muted. A
        // figure without a tone keeps the style's default colour, so "no tone" and "tone 0" look
        // different.
        if (s.tone) value = value.withRole(*s.tone > 0 ? VtColor::up : *s.tone < 0 ? VtColor::down : VtColor::textMuted);
        profileBox(stat)->addWidget(profileText(s.value, value, QStringLiteral("stat-") + s.key + QStringLiteral("-value")));
        if (s.sub) profileBox(stat)->addWidget(profileText(*s.sub, VtTextStyle(12, 400, VtColor::textSubtle).withTabular()));
        grid->addTile(stat);
    }
    l->addWidget(grid);
    if (ppBelow(p)) {
        l->addSpacing(8);
        l->addWidget(profileSay(profileText(QStringLiteral("下面表格里的 pp = 百分点，两个收益率相减的差：你 +3%、一直拿着 +2%，就是你多赚 1pp。"),
                                            VtTextStyle(12, 400, VtColor::textSubtle), QStringLiteral("profile-pp-note"))));
    }
    return col;
}

QWidget* profileStatsLink(bool narrow) {
    auto* link = new ProfileLink(QStringLiteral("看数据报表 →"), QMarginsF(0, narrow ? 14 : 4, 0, narrow ? 14 : 4), vtOf(nullptr).brSm(), nullptr);
    link->setObjectName(QStringLiteral("profile-to-stats"));
    QObject::connect(link, &QAbstractButton::clicked, link, [link] { profilePush(link, QStringLiteral("/stats")); });
    return link;
}

// The four lists hold pointers into `habits`, so the vector must not change during the call.
// Within a list the habits keep their incoming order. A group without habits leaves its pointer in
// the result null, which callers have to check.
ProfileHabitSections profileHabitSections(const std::vector<Habit>& habits, bool narrow, std::shared_ptr<ProfileHabitState> state) {
    std::vector<const Habit*> warn, good, info, thin;
    for (const Habit& h : habits) {
        switch (h.verdict) {
        case HabitVerdict::warn: warn.push_back(&h); break;
        case HabitVerdict::good: good.push_back(&h); break;
        case HabitVerdict::info: info.push_back(&h); break;
        case HabitVerdict::thin: thin.push_back(&h); break;
        }
    }
    auto grid = [&](const std::vector<const Habit*>& list) {
        VtTileGrid* g = habitGrid();
        for (const Habit* h : list) g->addTile(habitTile(*h, narrow, state));
        return g;
    };
    auto section = [&](const QString& key, const QString& title, ProfileMark mark, std::size_t count, ProfileSectionBody* body) {
        return new ProfileSection(key, mark, profileSay(head(title, count)), body);
    };
    ProfileHabitSections out;
    if (!warn.empty()) {
        auto* body = new ProfileSectionBody;
        // The body is filled before the section is made, because the ProfileSection constructor
        // hides a body that is still empty and does not show it again.
        body->add(grid(warn));
        out.warn = section(QStringLiteral("sec-warn"), QStringLiteral("要改的"), ProfileMark::strong, warn.size(), body);
    }
    if (!good.empty()) {
        auto* body = new ProfileSectionBody;
        body->add(grid(good));
        out.good = section(QStringLiteral("sec-good"), QStringLiteral("做得好的"), ProfileMark::strong, good.size(), body);
    }
    // Returning before the body is created avoids leaving a widget that no section would own.
    if (info.empty() && thin.empty()) return out;
    auto* body = new ProfileSectionBody;
    if (!info.empty()) {
        body->add(subHeading(QStringLiteral("sub-unsure"), QStringLiteral("测过了，还说不准"), info.size(),
                             QStringLiteral("局数够了，但差距还在运气范围里 —— 不是「没差别」，是还说不上话")));
        body->addGap(8);
        body->add(grid(info));
    }
    if (!info.empty() && !thin.empty()) body->addGap(12);
    if (!thin.empty()) {
        body->add(subHeading(QStringLiteral("sub-thin"), QStringLiteral("再练几局就看得出"), thin.size(), QStringLiteral("下面的条是还差几局")));
        body->addGap(8);
        VtTileGrid* g = habitGrid();
        // thinTiles hands back positions in `thin`, not habits, so `thin` must be the same list in
        // the same order when they are looked up. With tiles {0} and {1, 2}, the first habit gets
        // a normal tile and the other two share a group tile.
        for (const ThinTile& t : thinTiles(thin)) {
            if (t.habits.size() == 1) {
                g->addTile(habitTile(*thin[t.habits.front()], narrow, state));
                continue;
            }
            std::vector<const Habit*> group;
            for (std::size_t i : t.habits) group.push_back(thin[i]);
            g->addTile(thinGroupTile(group));
        }
        body->add(g);
    }
    // The header counts habits and not tiles: 2 unsure habits and 3 thin ones that share a tile
    // give 5.
    out.unclear = section(QStringLiteral("sec-unclear"), QStringLiteral("还看不出"), ProfileMark::hatch, info.size() + thin.size(), body);
    return out;
}

}  // namespace vt
