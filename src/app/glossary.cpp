/*
 * Holds the fixed list of terms and shows it in a dialog as a scrolling two-column grid. The list
 * is built first and sized to the window, then the coroutine waits for the dialog to close. The
 * value the dialog closes with decides whether the router moves on to the lessons.
 */
#include "app/glossary.h"

#include "app/router/router.h"
#include "design/button.h"
#include "design/dialog_frame.h"
#include "design/sheet.h"
#include "design/text.h"

#include <QGridLayout>
#include <QPointer>
#include <QScrollArea>

#include <algorithm>

namespace vt {

const std::vector<VtTerm>& vtTerms() {
    // Built on the first call and kept for the rest of the run, so references to it stay valid.
    // Keys must be unique: they pick the highlighted row and form the object names.
    static const std::vector<VtTerm> terms{
        {QStringLiteral("blind"), QStringLiteral("双盲"), QStringLiteral("隐去名字与日期 —— 你不看它是哪只票、哪一年，判断只看图。")},
        {QStringLiteral("hold"), QStringLiteral("一直拿着"),
         QStringLiteral("同一段行情里「开局就买入、一直持有到底」的基准。揭晓与复盘说的「跑赢 / 跑输」比的就是它。")},
        {QStringLiteral("ruler"), QStringLiteral("尺子"),
         QStringLiteral("一条机械规则：收盘站上 20 日线就满仓，跌破就空仓。不需要判断力就能得到那条线 —— "
                        "跑赢它说明判断值钱，跑输它至少知道有个不动脑的做法比自己强。")},
        {QStringLiteral("vr"), QStringLiteral("量比"),
         QStringLiteral("这一根的量 ÷ 前 5 根的平均量。「今天算不算放量」看它；量柱只说得出相对自己的高低。")},
        {QStringLiteral("turn"), QStringLiteral("换手率"),
         QStringLiteral("日频指标 —— 指数 / ETF / 可转债 / 分钟局都没有，出「—」不是缺数据；期货局这个位置是持仓量。")},
        {QStringLiteral("heavy"), QStringLiteral("重仓"),
         QStringLiteral("仓位占权益 ≥70% 的那些根数。用金色不用红色，因为它量的是「你这局有多激进」，不是涨跌。")},
        {QStringLiteral("watch"), QStringLiteral("观望"), QStringLiteral("还没开仓的那些根数。同一把口径说「观望 / 持仓 / 重仓」三个数。")},
        {QStringLiteral("verdict"), QStringLiteral("判词"),
         QStringLiteral("几屏里最醒目的那个数必须关于「到底行不行」—— 金色是判定专用色，红绿只给行情。")},
        {QStringLiteral("warm"), QStringLiteral("预热段"),
         QStringLiteral("开局那一根左边的历史。画出来只为给你中期位置感 —— 那不是你打的，悬停时它会自己说明。")},
    };
    return terms;
}

namespace {

// The scroll area comes back without a parent, so the caller has to hand it to an owner.
QWidget* termRows(const std::optional<QString>& highlight) {
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);  // 4 above and 4 below each row
    // The title column grows with the text scale, and the cast rounds down: at 1.3, 76 becomes 98.
    const int titleW = static_cast<int>(76 * vtTextScale());
    int r = 0;
    for (const VtTerm& t : vtTerms()) {
        const bool lit = highlight && *highlight == t.key;
        auto* title = new VtText(t.title, VtTextStyle(14, 700, lit ? VtColor::accent : VtColor::text), rows);
        title->setObjectName(QStringLiteral("glossary-term-") + t.key);
        title->setFixedWidth(titleW);
        grid->addWidget(title, r, 0, Qt::AlignTop);
        grid->addWidget(new VtText(t.body, VtTextStyle(12, 400, VtColor::textMuted), rows), r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("glossary-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns the fill on for its widget, so this has to come after it; with both fills
    // off, what lies behind the list shows through.
    rows->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

QCoro::Task<> showGlossarySheet(QWidget* context, std::optional<QString> highlight) {
    auto* list = termRows(highlight);
    auto* learn = new VtButton(QStringLiteral("想系统地学：去学习路线"), VtButtonKind::text);
    learn->setObjectName(QStringLiteral("glossary-to-learn"));
    auto* ok = new VtButton(QStringLiteral("知道了"), VtButtonKind::text);
    ok->setObjectName(QStringLiteral("glossary-ok"));
    auto* frame = new DialogFrame(QStringLiteral("名词解释 · 这些词在这套产品里有确定含义"), list, {learn, ok}, 520);
    frame->setObjectName(QStringLiteral("glossary-sheet"));
    // The list scrolls inside a dialog no taller than the window allows.
    if (auto* rows = qobject_cast<QScrollArea*>(list)->widget()) {
        // A window 900 px high leaves 680 for the list; without a window 420 is assumed.
        const int room = context && context->window() ? context->window()->height() - 220 : 420;
        // With 680 to spare, rows of 300 px get 300, and rows of 800 px get 680 and scroll. The
        // inner max keeps the bounds of clamp in order: a 300 px window leaves 80, which is raised
        // to 120.
        list->setMinimumHeight(std::clamp(rows->sizeHint().height(), 120, std::max(120, room)));
    }
    // The page may be destroyed while the dialog is open. After the wait `context` may dangle, so
    // only this guarded pointer is used.
    QPointer<QWidget> from(context);
    QObject::connect(learn, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, QStringLiteral("learn")); });
    QObject::connect(ok, &QAbstractButton::clicked, frame, [frame] { DialogFrame::close(frame, true); });
    // The ok button's `true` reads as the text "true" below, so it does not match and the user
    // stays on the page.
    const QVariant result = co_await showVtDialog(context, frame);
    // Closed first, then off to the lessons, in place of the page that opened it.
    if (result.toString() == QLatin1String("learn") && from)
        if (auto* router = VtRouter::of(from)) router->go(QStringLiteral("/learn"));
}

}  // namespace vt
