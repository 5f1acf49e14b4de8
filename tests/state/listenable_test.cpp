#include "state/listenable.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace vt {
namespace {

class Bump final : public Listenable {
public:
    void bump() { notifyListeners(); }
};

TEST(ValueNotifier, NotifiesOnlyWhenTheValueChanges) {
    ValueNotifier<std::optional<int>> selected;
    std::vector<std::optional<int>> seen;
    selected.addListener([&] { seen.push_back(selected.value()); });
    selected.setValue(3);
    selected.setValue(3);
    selected.setValue(std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::optional<int>>{3, std::nullopt}));
}

TEST(Listenable, ListenersRemovedOrAddedWhileNotifying) {
    Bump bump;
    std::vector<std::string> calls;
    Listenable::ListenerId second = 0;
    bump.addListener([&] {
        calls.push_back("first");
        bump.removeListener(second);
        bump.addListener([&] { calls.push_back("late"); });
    });
    second = bump.addListener([&] { calls.push_back("second"); });
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
}

TEST(Listenable, MergedTellsOfEveryPartUntilRemoved) {
    Bump source;
    ValueNotifier<int> value;
    int calls = 0;
    {
        auto merged = Listenable::merge({&source, &value});
        const auto id = merged->addListener([&] { ++calls; });
        source.bump();
        value.setValue(1);
        EXPECT_EQ(calls, 2);
        merged->removeListener(id);
        source.bump();
        EXPECT_EQ(calls, 2);
        merged->addListener([&] { ++calls; });
    }
    // The merged listenable took its forwarding listeners with it.
    source.bump();
    value.setValue(2);
    EXPECT_EQ(calls, 2);
}

TEST(ListenerHandle, ListensUntilItGoesOrIsReset) {
    Bump bump;
    std::vector<std::string> calls;
    {
        const ListenerHandle scoped = bump.listen([&] { calls.push_back("scoped"); });
        bump.bump();
    }
    ListenerHandle kept = bump.listen([&] { calls.push_back("kept"); });
    bump.bump();
    kept.reset();
    kept.reset();
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"scoped", "kept"}));
    // A handle may drop its own listener while it runs.
    ListenerHandle once;
    once = bump.listen([&] {
        calls.push_back("once");
        once.reset();
    });
    bump.bump();
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"scoped", "kept", "once"}));
}

TEST(ListenerHandle, AMoveCarriesTheOneListenerAndAnAssignmentDropsTheOld) {
    Bump bump;
    std::vector<std::string> calls;
    ListenerHandle a = bump.listen([&] { calls.push_back("a"); });
    ListenerHandle b(std::move(a));
    a.reset();  // moved from: holds nothing
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));

    b = bump.listen([&] { calls.push_back("b"); });  // a's listener goes
    ListenerHandle c;
    c = std::move(b);
    b.reset();
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    std::vector<ListenerHandle> grown;
    for (int i = 0; i < 9; ++i) grown.push_back(bump.listen([&calls, i] { calls.push_back(std::to_string(i)); }));
    grown.erase(grown.begin(), grown.begin() + 8);  // reallocated and moved, then all but the last gone
    c.reset();
    calls.clear();
    bump.bump();
    EXPECT_EQ(calls, (std::vector<std::string>{"8"}));
}

TEST(ListenerHandle, TheListenableMayGoFirst) {
    int calls = 0;
    // Disposed: the listener is not called again, and letting go is harmless.
    {
        Bump bump;
        ListenerHandle h = bump.listen([&] { ++calls; });
        bump.dispose();
        bump.bump();
        ListenerHandle late = bump.listen([&] { ++calls; });
        bump.bump();
        h.reset();
    }
    EXPECT_EQ(calls, 0);

    // Destroyed: the handle must not reach into it. Its memory is scribbled over first,
    // so a call through it would crash.
    ListenerHandle orphan;
    {
        alignas(Bump) std::byte storage[sizeof(Bump)];
        auto* bump = new (storage) Bump;
        orphan = bump->listen([&] { ++calls; });
        bump->~Bump();
        std::memset(storage, 0xA5, sizeof storage);
        orphan.reset();
    }

    // A merged listenable that goes before its parts takes the listener with it, and
    // the handle on it then has nothing to remove.
    Bump part;
    ListenerHandle onMerged;
    {
        auto merged = Listenable::merge({&part});
        onMerged = merged->listen([&] { ++calls; });
        part.bump();
    }
    part.bump();
    onMerged.reset();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vt
