/*
 * Lays out a column with a title, one row per measured figure and the condition text, and adds a
 * lesson link at the end once lesson data for the pattern is there. showPatternFactsSheet() wraps
 * that body in a sheet with a confirm button, hands the sheet over as a builder function and waits
 * for it. The body needs a scope, which it looks up from its place in the widget tree, so the link
 * waits for showEvent() instead of being made in the constructor. The button and the link both
 * close the sheet through the modal route found at the time of the click.
 */
#include "features/training/ui/parts/pattern_facts_sheet.h"

#include "app/app_scope.h"
#include "design/button.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/text.h"
#include "features/learn/api.h"
#include "features/training/ui/parts/fit_line.h"
#include "features/training/ui/training_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vt {

PatternFactsBody::PatternFactsBody(PatternFacts facts, QString name, std::optional<QString> patternId, QWidget* parent)
    : QWidget(parent), patternId_(std::move(patternId)) {
    setObjectName(QStringLiteral("pattern-facts"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(0);
    auto* title = new VtText(QStringLiteral("这一根凭什么算「%1」").arg(name), VtTextStyle(17, 700), this);
    title->setObjectName(QStringLiteral("pattern-facts-title"));
    col_->addWidget(title);
    col_->addSpacing(12);
    for (std::size_t i = 0; i < facts.facts.size(); ++i) {
        const auto& [label, value] = facts.facts[i];
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("pattern-fact-%1").arg(i));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 4);
        r->setSpacing(8);
        auto* l = new VtText(label, VtTextStyle(12, 400, VtColor::textMuted), row);
        l->setMaxLines(2);
        // Ignoring the text's own width in both cells leaves the 5:6 stretch to decide the split,
        // so the values line up from row to row. A row 338 wide, less the 8 of spacing, gives 150
        // to the label and 180 to the value.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* v = new FitLine({{patternFactValue(value), VtTextStyle(14).withTabular()}}, Qt::AlignLeft, row);
        v->setObjectName(QStringLiteral("pattern-fact-value"));
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        r->addWidget(l, 5);
        r->addWidget(v, 6, Qt::AlignTop);
        col_->addWidget(row);
    }
    col_->addSpacing(12);
    col_->addWidget(new VtText(QStringLiteral("判定条件"), VtTextStyle(12, 400, VtColor::textSubtle), this));
    col_->addSpacing(2);
    auto* cond = new VtText(facts.cond, VtTextStyle(12, 400, VtColor::textSubtle).withFamily(QStringLiteral("monospace")), this);
    cond->setObjectName(QStringLiteral("pattern-facts-cond"));
    col_->addWidget(cond);
}

void PatternFactsBody::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A widget can be shown more than once; the active watch keeps a second show from subscribing
    // again.
    if (!patternId_ || links_.active()) return;
    if (auto* scope = vtScopeOf(this)) {
        links_ = scope->watch(learnLinksProvider, [this] { refreshLink(); });
        // The watch covers later changes, this call covers links that are already loaded.
        refreshLink();
    }
}

void PatternFactsBody::refreshLink() {
    auto* scope = vtScopeOf(this);
    // link_ doubles as the "done" mark: once it is set, further notifications add nothing to the
    // column.
    if (!scope || link_ || !patternId_) return;
    const auto links = scope->read(learnLinksProvider);
    // Leaving link_ null here lets the next notification try again.
    if (!links.value) return;
    const LearnLessonRef* ref = learnRefIn(links.value->patterns, *patternId_);
    if (!ref) return;
    col_->addSpacing(8);
    // The sheet goes first, then the lesson opens over the page.
    link_ = new LearnRefLink(QStringLiteral("这个形态"), *ref, [self = QPointer<PatternFactsBody>(this)] {
        // The QPointer turns null if the body is destroyed before the link calls back.
        if (auto* route = self ? VtModalRoute::of(self) : nullptr) route->close();
    }, this);
    link_->setObjectName(QStringLiteral("pattern-facts-learn"));
    col_->addWidget(link_, 0, Qt::AlignLeft);
}

QCoro::Task<> showPatternFactsSheet(QWidget* context, PatternFacts facts, QString name, std::optional<QString> patternId) {
    // Named before it is awaited: a temporary argument of an awaited call may be destroyed twice.
    std::function<QWidget*()> build = [facts = std::move(facts), name = std::move(name), patternId = std::move(patternId)] {
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(0, 0, 0, 0);
        auto* ok = new VtButton(QStringLiteral("知道了"), VtButtonKind::text, footer);
        ok->setObjectName(QStringLiteral("pattern-facts-ok"));
        ok->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fl->addWidget(ok);
        // The lambda is not mutable, so its captures are const and get copied here; a second call
        // would build an equal sheet.
        auto* sheet = new VtSheet(new PatternFactsBody(facts, name, patternId), footer, 0.8, 480.0, QMargins(24, 24, 24, 24));
        sheet->setObjectName(QStringLiteral("pattern-facts-sheet"));
        // With the sheet as context object the connection ends with it, so the captured pointer is
        // not used after its death.
        QObject::connect(ok, &QAbstractButton::clicked, sheet, [sheet] {
            if (auto* route = VtModalRoute::of(sheet)) route->close();
        });
        return sheet;
    };
    co_await showVtSheet(context, std::move(build));
}

}  // namespace vt
