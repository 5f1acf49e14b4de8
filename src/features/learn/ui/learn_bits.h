#pragma once
// What every lesson screen shares: how a load becomes a view (with a view of its own
// for a missing lesson), the wide layout's break point, the reading-time text, the
// outlined pill and the row of progress marks.

#include "core/net/failure_policy.h"
#include "design/async_view.h"
#include "design/theme.h"
#include "features/learn/model/learn_course.h"
#include "state/async.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLayout;
class QVariantAnimation;

namespace vt {

class VtText;

// The lessons' own break point: a window at least 1200 wide.
inline constexpr double kLearnWideWidth = 1200;
bool learnIsWideLayout(double windowWidth);
bool learnIsWideLayout(const QWidget* context);

// "约 <minutes> 分钟"; none below 1 minute or without a value.
std::optional<QString> learnMinutes(std::optional<int> minutes);

// The lesson body text: 14 px, line height 1.6.
VtTextStyle learnBodyStyle();

// What a lesson screen shows for a load.
enum class LearnAsyncShows { data, notFound, async };

template <class T>
LearnAsyncShows learnAsyncShows(const state::Async<T>& value, bool hasNotFound) {
    if (value.value) return LearnAsyncShows::data;
    if (hasNotFound && value.error) {
        try {
            std::rethrow_exception(value.error);
        } catch (const ApiException& e) {
            if (e.status() == 404) return LearnAsyncShows::notFound;
        } catch (...) {
        }
    }
    return LearnAsyncShows::async;
}

// The view of a load inside `view`: the data (kept while it reloads or after a failed
// reload), the not-found view for a 404 when there is one, else the spinner or the
// failure card. `data` gets the view shown now and may update it in place by
// returning it.
template <class T, class Data>
void learnAsync(VtAsyncView* view, const state::Async<T>& value, Data data,
                const std::function<QWidget*(const ApiException&)>& notFound = {}) {
    switch (learnAsyncShows(value, static_cast<bool>(notFound))) {
    case LearnAsyncShows::data: {
        QWidget* shown = view->shows() == VtAsyncView::Shows::data ? view->current() : nullptr;
        QWidget* next = data(*value.value, shown);
        if (next != shown) view->showData(next);
        return;
    }
    case LearnAsyncShows::notFound:
        try {
            std::rethrow_exception(value.error);
        } catch (const ApiException& e) {
            view->showData(notFound(e));
        }
        return;
    case LearnAsyncShows::async:
        if (value.error) {
            view->showError(value.error, value.loading);
        } else {
            view->showLoading();
        }
        return;
    }
}

// A small label in a fully rounded 1 px outline; its text strong or muted.
class LearnPill : public QWidget {
    Q_OBJECT
public:
    LearnPill(const QString& label, bool strong, QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    bool strong() const { return strong_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString label_;
    bool strong_;
};

// One mark of a lesson's progress.
struct LearnProgressMark {
    QString key;  // "read", "quiz", "practice"
    QString label;
    bool done = false;
    // What a screen reader says: "<label>：已完成" or "<label>：还没做".
    QString spoken() const;
    bool operator==(const LearnProgressMark&) const = default;
};

// Read always; the quiz when the lesson has one; the practice when it has one.
std::vector<LearnProgressMark> learnProgressMarks(const LearnProgress& progress, bool hasQuiz, bool hasPractice);

// The marks side by side, wrapping (8 px apart, lines 2 px apart).
class LearnProgressMarks : public QWidget {
    Q_OBJECT
public:
    LearnProgressMarks(const LearnProgress& progress, bool hasQuiz, bool hasPractice, QWidget* parent = nullptr);
};

// A 4 px track in the border colour with an accent fill from the left (a child of its
// own, so it can carry a key); the fill can grow to a new value over 600 ms.
class LearnBar : public QWidget {
    Q_OBJECT
public:
    explicit LearnBar(const QString& fillKey = {}, double radius = 0, QWidget* parent = nullptr);
    ~LearnBar() override;

    double fraction() const { return fraction_; }
    // Clamped to 0 … 1; `animate`: grows from where it stands on an ease-out curve.
    void setFraction(double fraction, bool animate = false);
    QWidget* fill() const { return fill_; }
    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place(double shown);

    QWidget* fill_;
    double radius_;
    double fraction_ = 0;
    double shown_ = 0;
    QVariantAnimation* anim_ = nullptr;
};

// A 1 px rule in the border colour.
class LearnDivider : public QWidget {
    Q_OBJECT
public:
    explicit LearnDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The bar above a lesson screen: a back arrow when `backFallback` is set, and the title
// (drawn smaller when it does not fit).
class LearnTopBar : public QWidget {
    Q_OBJECT
public:
    LearnTopBar(const QString& title, std::optional<QString> backFallback, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;

private:
    VtText* title_;
};

// Empties a layout whose widgets may be handling the event that rebuilds it: each is
// hidden, loses its key and goes on the next turn of the event loop.
void learnClearLayoutLater(QLayout* layout);

// A text view in a style, keyed when `key` is given.
VtText* learnText(const QString& text, const VtTextStyle& style, QWidget* parent = nullptr, const QString& key = {});

// The message of a failure for the player: an ApiException's own, else the fixed text.
QString learnFailureMessage(const std::exception_ptr& error);

}  // namespace vt
