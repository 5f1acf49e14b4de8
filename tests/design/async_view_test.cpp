/*
 * Checks how the view turns an async value into loading, data or an error card, and when the
 * card's actions run. Data wins over an error, and an error over the loading state, so a refresh
 * does not hide what is already there. The card derives its code, text and buttons from the kind
 * of exception. Retry runs on a later turn of the event loop, so tests must let events run before
 * they look for its effect. The last test follows the layout of data given to a view before its
 * window shows.
 */
#include "core/net/failure_policy.h"
#include "design/async_view.h"
#include "design/button.h"
#include "design/text.h"

#include "support/async.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vt {
namespace {

QString textOf(QWidget* root, const char* name) {
    auto* t = root->findChild<VtText*>(QString::fromLatin1(name));
    return t ? t->text() : QStringLiteral("<none>");
}

QString buttonOf(QWidget* root, const char* name) {
    auto* b = root->findChild<VtButton*>(QString::fromLatin1(name));
    return b ? b->text() : QStringLiteral("<none>");
}

TEST(AsyncView, DataErrorOrLoading) {
    int retries = 0;
    // The settings go by position: the retry action, the name of what is fetched, a builder for
    // the loading widget and a note for the error card.
    VtAsyncView view({[&] { ++retries; }, QStringLiteral("训练记录"), {}, std::nullopt, false});
    auto data = [](const int& v) { return new VtText(QString::number(v)); };

    // The three fields are the value, the error and whether a fetch is running.
    view.setValue(state::Async<int>{std::nullopt, nullptr, true}, data);
    EXPECT_EQ(view.shows(), VtAsyncView::Shows::loading);
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("vt-spinner")), nullptr);

    // A refresh over earlier data keeps showing the data.
    const auto failure = std::make_exception_ptr(ApiException(QStringLiteral("网络超时，请重试")));
    view.setValue(state::Async<int>{7, failure, true}, data);
    EXPECT_EQ(view.shows(), VtAsyncView::Shows::data);

    // With no value to keep, the error stays up while the retry runs; only the button's label
    // shows that a fetch is under way.
    view.setValue(state::Async<int>{std::nullopt, failure, true}, data);
    EXPECT_EQ(view.shows(), VtAsyncView::Shows::error);
    EXPECT_EQ(textOf(view.current(), "async-error-code"), QStringLiteral("网络"));
    EXPECT_EQ(textOf(view.current(), "async-error-text"), QStringLiteral("训练记录没取到：网络超时，请重试"));
    EXPECT_EQ(textOf(view.current(), "async-error-note"), QStringLiteral("这一下只是没取到，没有改动任何东西 —— 重试就行。"));
    EXPECT_EQ(buttonOf(view.current(), "async-error-retry"), QStringLiteral("重试中…"));
    QTest::mouseClick(view.current()->findChild<VtButton*>(QStringLiteral("async-error-retry")), Qt::LeftButton);
    // The click merely queues the retry, so the count is still to change and the test has to spin
    // the event loop.
    EXPECT_TRUE(test::spinUntil([&] { return retries == 1; }));  // still pressable while a retry runs

    view.setValue(state::Async<int>{std::nullopt, failure, false}, data);
    EXPECT_EQ(buttonOf(view.current(), "async-error-retry"), QStringLiteral("重试"));
}

TEST(AsyncView, FailureCardByKindOfError) {
    // A 401 offers login in place of retry, since repeating the call would fail the same way. An
    // exception that is not an ApiException gets a general text, so "boom" does not reach the
    // player.
    const struct {
        std::exception_ptr error;
        const char* code;
        const char* text;
        const char* login;
        const char* retry;
    } cases[] = {
        {std::make_exception_ptr(ApiException(QStringLiteral("登录已过期"), 401)), "登录 · 401", "登录已过期", "去登录", "<none>"},
        {std::make_exception_ptr(ApiException(QStringLiteral("没有这一局"), 404)), "请求 · 404", "没有这一局", "<none>", "重试"},
        {std::make_exception_ptr(ApiException(QStringLiteral("服务出错"), 503)), "服务端 · 503", "服务出错", "<none>", "重试"},
        {std::make_exception_ptr(std::runtime_error("boom")), "未知错误", "出错了，请稍后重试", "<none>", "重试"},
    };
    for (const auto& c : cases) {
        // Without a name the card shows the bare message, with no "没取到" in front; the given note
        // replaces the default one.
        VtAsyncView view({[] {}, std::nullopt, {}, QStringLiteral("另说"), false});
        view.showError(c.error, false);
        EXPECT_EQ(textOf(view.current(), "async-error-code"), QString::fromUtf8(c.code));
        EXPECT_EQ(textOf(view.current(), "async-error-text"), QString::fromUtf8(c.text));
        EXPECT_EQ(textOf(view.current(), "async-error-note"), QStringLiteral("另说"));
        EXPECT_EQ(buttonOf(view.current(), "async-error-login"), QString::fromUtf8(c.login));
        EXPECT_EQ(buttonOf(view.current(), "async-error-retry"), QString::fromUtf8(c.retry));
    }
}

// The retry mostly replaces the card it was pressed on: it runs once the click is over, and
// a card deleted before then asks for nothing.
TEST(AsyncView, RetryRunsAfterTheClickThatAskedForIt) {
    QWidget host;
    auto* col = new QVBoxLayout(&host);
    bool clicking = false;
    std::vector<bool> runs;  // for each retry: whether it ran inside the click
    // Turns null by itself when the card is deleted, which the check below relies on.
    QPointer<VtFailureCard> card;
    const auto error = std::make_exception_ptr(ApiException(QStringLiteral("服务出错"), 503));
    // The action deletes the card it was started from. Run inside the click, it would destroy the
    // button while that button is still handling the mouse event.
    card = new VtFailureCard(error, QStringLiteral("清单"), std::nullopt, false, [&] {
        runs.push_back(clicking);
        delete card.data();
    });
    col->addWidget(card);
    host.show();
    auto* retry = card->findChild<QAbstractButton*>(QStringLiteral("async-error-retry"));
    ASSERT_NE(retry, nullptr);
    // The flag is true exactly while the click is delivered, so a recorded false proves that the
    // retry came later.
    clicking = true;
    QTest::mouseClick(retry, Qt::LeftButton);
    clicking = false;
    EXPECT_TRUE(runs.empty());
    test::drainEvents();
    EXPECT_EQ(runs, std::vector<bool>{false});
    EXPECT_TRUE(card.isNull());

    // This action would add true, so any run of it changes the list.
    auto* dropped = new VtFailureCard(error, QStringLiteral("清单"), std::nullopt, false, [&] { runs.push_back(true); });
    col->addWidget(dropped);
    QTest::mouseClick(dropped->findChild<QAbstractButton*>(QStringLiteral("async-error-retry")), Qt::LeftButton);
    // The retry is queued by now but has not run; deleting the card must cancel it.
    delete dropped;
    test::drainEvents();
    EXPECT_EQ(runs, std::vector<bool>{false});
}

TEST(AsyncView, LoginActionAndCustomLoadingWithoutPadding) {
    QWidget* from = nullptr;
    // The handler is static and so shared by the views. It receives a widget, which tells it where
    // the login was asked for.
    VtAsyncView::setLoginHandler([&](QWidget* w) { from = w; });
    VtAsyncView view({[] {}, std::nullopt, {}, std::nullopt, true});
    view.showError(std::make_exception_ptr(ApiException(QStringLiteral("x"), 401)), false);
    QTest::mouseClick(view.current()->findChild<VtButton*>(QStringLiteral("async-error-login")), Qt::LeftButton);
    EXPECT_NE(from, nullptr);
    // The handler refers to a local variable and would outlive this test, so it has to be taken
    // out again.
    VtAsyncView::setLoginHandler(nullptr);

    QWidget* custom = nullptr;
    VtAsyncView plain({[] {}, std::nullopt, [&] { return custom = new QWidget; }, std::nullopt, false});
    // The loading widget is built in the constructor, before a value is set.
    EXPECT_EQ(plain.current(), custom);  // the view itself, no wrapping
}

// Notes every width it is asked to fit.
class WidthLog final : public QWidget {
public:
    explicit WidthLog(std::vector<int>& widths) : widths_(widths) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        // A const method may add to the list because the member is a reference to a vector outside
        // the object.
        widths_.push_back(w);
        return 40;
    }

private:
    std::vector<int>& widths_;
};

// Data handed to a view that is not on screen yet shows with it and is laid out then, at
// its real width: laying it out at the size the view had before would be thrown away.
TEST(AsyncView, DataForAViewOffScreenShowsWithItAtItsRealWidth) {
    // The second round hands over a widget that was hidden explicitly. Showing the window would
    // not reveal such a child, so the view has to show it itself.
    for (bool hidden : {false, true}) {
        QWidget window;
        window.resize(800, 600);
        auto* col = new QVBoxLayout(&window);
        col->setContentsMargins(0, 0, 0, 0);
        auto* view = new VtAsyncView({[] {}, std::nullopt, {}, std::nullopt, false}, &window);
        col->addWidget(view);
        std::vector<int> widths;
        auto* data = new QWidget;
        auto* inner = new QVBoxLayout(data);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(new WidthLog(widths));
        if (hidden) data->hide();
        view->showData(data);
        // Nothing may be measured before the window shows: a width noted here would come from a
        // size the view is about to lose.
        if (!hidden) {
            EXPECT_TRUE(widths.empty());
        }
        window.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(data->isVisible()) << hidden;
        if (!hidden) {
            EXPECT_EQ(data->width(), 800);
            for (int w : widths) {
                EXPECT_TRUE(w == 800 || w == 0) << w;  // 0: the layout's probe for its minimum
            }
        }
    }
}

}  // namespace
}  // namespace vt
