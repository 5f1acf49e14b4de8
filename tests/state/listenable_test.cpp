#include "state/listenable.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vt
