/*
 * Lets the player pick one strategy from a sheet and returns it to the waiting caller.
 * showStrategyPickerSheet() creates a shared slot and opens the sheet; PickerBody lists the book
 * as PickRow buttons, and a click stores that row's strategy in the slot and closes the route. The
 * coroutine then resumes and reads the slot. The slot must be filled before the route closes, and
 * it outlives the widgets because both sides share it.
 */
#include "features/strategy/api.h"

#include "app/app_scope.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/layout.h"
#include "design/modal.h"
#include "design/sheet.h"
#include "design/styles.h"
#include "design/text.h"
#include "features/strategy/ui/strategy_stat_line.h"
#include "features/training/state/training_providers.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace vt {

namespace {

// One strategy as a single large button: name, memo when it is not blank, and the record line,
// stacked by an ordinary layout.
class PickRow final : public VtStatefulButton {
public:
    PickRow(const TrainStrategy& s, std::optional<int> minN, QWidget* parent) : VtStatefulButton(parent) {
        setObjectName(QStringLiteral("pick-strategy-") + s.id);
        setFocusPolicy(Qt::TabFocus);
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(12, 12, 12, 12);
        col->setSpacing(4);
        col->addWidget(new VtText(s.name, VtTextStyle(14, 600), this));
        if (!s.memo.trimmed().isEmpty()) col->addWidget(new VtText(s.memo, VtTextStyle(12, 400, VtColor::textSubtle), this));
        // Without the mouse attribute below, this child could take clicks on its area and the row
        // would not react there.
        auto* stats = new StrategyStatLine(s, minN, false, this);
        // The whole row is the button.
        stats->setAttribute(Qt::WA_TransparentForMouseEvents);
        col->addWidget(stats);
    }
    // All three size queries go to the layout, so wrapped texts decide how high the row is.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return vtLayoutHeight(layout(), w); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const VtPalette& pal = vtPalette(this);
        // The surface goes first and the hover and press overlay over it; the texts are child
        // widgets and appear above both.
        vtPaintDecoration(p, rect(), VtDecoration{pal.surfaceHigh, VtSide{1, pal.border}, vtOf(this).brSm()});
        paintOverlay(p, QRectF(rect()), vtOf(this).brSm(), *vtThemeData(this).textButton.overlay);
    }
};

// The body of the sheet: the title over the book, rebuilt whenever the book changes.
class PickerBody final : public QWidget {
public:
    PickerBody(state::Scope& scope, std::shared_ptr<std::optional<TrainStrategy>> chosen)
        : scope_(scope), chosen_(std::move(chosen)) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(16);
        col->addWidget(new VtText(QStringLiteral("按战法练"), VtTextStyle(17, 700), this));
        VtAsyncView::Options o;
        o.what = QStringLiteral("战法");
        // Invalidating the provider asks for the book again, and the watch below brings the answer
        // back through refresh().
        o.onRetry = [this] { scope_.invalidate(strategyBookProvider); };
        o.loading = [] {
            auto* box = new QWidget;
            auto* l = new QHBoxLayout(box);
            l->setContentsMargins(24, 24, 24, 24);
            l->addStretch(1);
            l->addWidget(new VtSpinner(24));
            l->addStretch(1);
            return box;
        };
        async_ = new VtAsyncView(o, this);
        col->addWidget(async_);
        watch_ = scope_.watch(strategyBookProvider, [this] { refresh(); });
        // Shows what the provider holds now; the watch only reports later changes.
        refresh();
    }

private:
    // Hands the provider's state to the async view together with a builder that makes a fresh list
    // from a book. Rows are not reused between two books.
    void refresh() {
        async_->setValue(scope_.read(strategyBookProvider), [this](const StrategyBook& book) -> QWidget* {
            auto* list = new QWidget;
            auto* col = new QVBoxLayout(list);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(8);
            if (book.items.empty()) {
                auto* empty = new VtText(QStringLiteral("还没有战法可选 —— 先去「战法」页建一个，这一局可以先按普通方式开。"),
                                         VtTextStyle(14, 400, VtColor::textMuted), list);
                empty->setObjectName(QStringLiteral("pick-strategy-empty"));
                col->addWidget(empty);
            }
            for (const TrainStrategy& s : book.items) {
                auto* row = new PickRow(s, book.strategyMinN, list);
                // The row keeps its own copy of the strategy, as the book passed to the builder is
                // only a reference. The slot is captured as a shared pointer, so the handler does
                // not need the body.
                QObject::connect(row, &QAbstractButton::clicked, row, [row, s, chosen = chosen_] {
                    *chosen = s;
                    // Closing with true comes after the slot is filled, because the waiting
                    // coroutine reads the slot once the route has closed.
                    if (auto* route = VtModalRoute::of(row)) route->close(true);
                });
                col->addWidget(row);
            }
            return list;
        });
    }

    // Held by reference, so the scope must outlive the sheet.
    state::Scope& scope_;
    std::shared_ptr<std::optional<TrainStrategy>> chosen_;
    VtAsyncView* async_;
    state::Watch watch_;
};

}  // namespace

// Gives the strategy picked, or nothing when there is no scope or the sheet was closed without a
// choice.
QCoro::Task<std::optional<TrainStrategy>> showStrategyPickerSheet(QWidget* context) {
    state::Scope* scope = vtScopeOf(context);
    if (!scope) co_return std::nullopt;
    auto chosen = std::make_shared<std::optional<TrainStrategy>>();
    // Made once, outside the builder, which captures only the pointer. The builder is therefore
    // good for one call: a second sheet would be handed the same note widget.
    auto* note = new VtText(QStringLiteral("这一局会记在这个战法名下"), VtTextStyle(12, 400, VtColor::textMuted));
    note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Built before the wait: a converted temporary inside co_await is freed twice by this compiler.
    std::function<QWidget*()> build = [scope, chosen, note] { return new VtSheet(new PickerBody(*scope, chosen), note, 0.86); };
    const QVariant r = co_await showVtSheet(context, std::move(build));
    // A row closes the route with a valid value, so an invalid one means that nothing was picked.
    if (!r.isValid()) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace vt
