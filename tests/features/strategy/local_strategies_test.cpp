// Strategies kept in this run: the list rules, the merge with the server's book, the
// same-as-built-in comparison, and the holder's life across sign-ins.

#include "services/storage_providers.h"
#include "core/storage/token_store.h"
#include "services/auth_controller.h"
#include "features/strategy/model/local_strategies.h"
#include "features/strategy/state/local_strategies.h"
#include "reading.h"
#include "support/async.h"
#include "support/memory_platform.h"

namespace vt {
namespace {

// An empty name falls back to the id, which ids() relies on to keep the expected lists short.
TrainStrategy strategy(const QString& id, const QString& source = QStringLiteral("user"), const QString& name = {}) {
    TrainStrategy s;
    s.id = id;
    s.source = source;
    s.name = name.isEmpty() ? id : name;
    return s;
}

// Writes a strategy as its id alone, or as id:name when the two differ. The name then shows which
// of two entries with the same id has survived.
QStringList ids(const std::vector<TrainStrategy>& list) {
    QStringList out;
    for (const auto& s : list) out << s.id + (s.name != s.id ? QLatin1Char(':') + s.name : QString());
    return out;
}

TEST(LocalStrategies, RememberAndForget) {
    // The steps build on one another: after is the whole list once the step has been applied to
    // the result of the previous ones.
    struct Step {
        const char* what;  // "+id", "+id:name", "+builtin id", "-id"
        QStringList after;
    };
    const Step steps[] = {
        {"+", {}},  // an empty id is ignored
        {"+builtin b1", {}},
        {"+a", {"a"}},
        {"+b", {"a", "b"}},
        {"+a:newer", {"b", "a:newer"}},  // the same id again: one entry, the newer, at the end
        {"-b", {"a:newer"}},
        {"-zz", {"a:newer"}},
    };
    std::vector<TrainStrategy> list;
    for (const Step& s : steps) {
        const QString w = QString::fromUtf8(s.what);
        // This prefix has to be tested before the plain plus, which it also starts with. It is
        // nine characters long, so mid(9) leaves "b1" of "+builtin b1".
        if (w.startsWith(QStringLiteral("+builtin "))) {
            list = rememberStrategy(list, strategy(w.mid(9), QStringLiteral("builtin")));
        } else if (w.startsWith(QLatin1Char('+'))) {
            // "+a:newer" splits into an id and a name. Without a colon value(1) gives an empty
            // string, and the name becomes the id. A lone "+" gives an empty id, which is the
            // first step.
            const QStringList parts = w.mid(1).split(QLatin1Char(':'));
            list = rememberStrategy(list, strategy(parts[0], QStringLiteral("user"), parts.value(1)));
        } else {
            // Forgetting an id that is not in the list, like zz, leaves the list as it was.
            list = forgetStrategy(list, w.mid(1));
        }
        EXPECT_EQ(ids(list), s.after) << s.what;
    }
}

TEST(LocalStrategies, MergedIntoTheBook) {
    StrategyBook book;
    book.items = {strategy("A", "user", "server A"), strategy("B", "builtin")};
    book.strategyMinN = 5;
    // One entry per rule: C is unknown to the server and is added, A exists on both sides, and D
    // is a built-in that has no place in a local list.
    const std::vector<TrainStrategy> locals = {strategy("C"), strategy("A", "user", "local A"), strategy("D", "builtin")};
    const StrategyBook merged = bookWithLocalStrategies(&book, locals);
    // The server's copy wins; a built-in never comes from the local list.
    EXPECT_EQ(ids(merged.items), (QStringList{"A:server A", "B", "C"}));
    EXPECT_EQ(merged.strategyMinN, 5);
    // Without a server book the local entries stand alone. A now appears with its local name
    // because nothing overrides it, D is still dropped, and the minimum stays unset instead of
    // being invented.
    const StrategyBook none = bookWithLocalStrategies(nullptr, locals);
    EXPECT_EQ(ids(none.items), (QStringList{"C", "A:local A"}));
    EXPECT_FALSE(none.strategyMinN);
}

TEST(LocalStrategies, SameRulesAsABuiltIn) {
    // A null text leaves the spec unset, which makes a strategy without rules.
    const auto withSpec = [](TrainStrategy s, const char* spec) {
        if (spec) s.spec = test::readStrategyModel<StrategySpec>(spec);
        return s;
    };
    // The three texts describe the same rule in different writing: the second swaps id and params,
    // the third has 2.0 for 2. Both count as different here, so this comparison is stricter than
    // BlockPreset::sameParams, for which 20 and 20.0 are equal.
    const char* mine = R"({"mode": "blind_a", "entry": {"kind": "indicator", "id": "x", "params": {"n": 20, "k": 2}}})";
    const char* reordered = R"({"mode": "blind_a", "entry": {"kind": "indicator", "params": {"n": 20, "k": 2}, "id": "x"}})";
    const char* asReal = R"({"mode": "blind_a", "entry": {"kind": "indicator", "id": "x", "params": {"n": 20, "k": 2.0}}})";
    // The order is part of the test. The near matches b1 and b2 stand before the exact one, so a
    // looser comparison would return their names. b3 and b4 are both exact, and the first of them
    // has to win.
    const std::vector<TrainStrategy> builtins = {
        withSpec(strategy("b0", "builtin", "无规则"), nullptr),
        withSpec(strategy("b1", "builtin", "换了顺序"), reordered),
        withSpec(strategy("b2", "builtin", "写成小数"), asReal),
        withSpec(strategy("b3", "builtin", "一样"), mine),
        withSpec(strategy("b4", "builtin", "也一样"), mine),
    };
    EXPECT_EQ(sameAsBuiltin(withSpec(strategy("m"), mine), builtins), QStringLiteral("一样"));
    EXPECT_EQ(sameAsBuiltin(withSpec(strategy("m"), R"({"mode": "us"})"), builtins), std::nullopt);
    // The candidate has no rules and neither has b0, yet two missing specs do not count as the
    // same.
    EXPECT_EQ(sameAsBuiltin(strategy("m"), builtins), std::nullopt);  // no rules
    // A built-in is not reported as a copy of another built-in, although its rules equal those of
    // b3.
    EXPECT_EQ(sameAsBuiltin(withSpec(strategy("b9", "builtin"), mine), builtins), std::nullopt);
}

// The holder against a real account state: every new identity starts empty.
struct Account {
    Account() {
        // The saved settings and tokens are loaded before the scope gets them, so the account
        // state does not start from a half-read store.
        prefs = test::await(Prefs::open());
        test::await(tokens->load());
        scope.overrideWith(prefsProvider, prefs);
        scope.overrideWith(tokenStoreProvider, tokens);
    }
    QStringList held() { return ids(scope.read(localStrategiesProvider).list()); }

    // Members are built in this order and destroyed in reverse. The platform is therefore in place
    // before the constructor opens the settings, and the scope goes first at the end, while the
    // stores given to it still exist.
    test::MemoryPlatform platform;
    std::shared_ptr<Prefs> prefs;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>();
    state::Scope scope;
};

// Follows one holder through a chain of sign-ins. A strategy lives as long as the identity that
// was current when it was kept, and signed out counts as an identity of its own.
TEST(LocalStrategies, BelongToOneSignedInAccount) {
    Account a;
    // Both notifiers are fetched once and captured by reference, so they have to stay valid
    // through the account changes below.
    auto& auth = a.scope.notifier(authControllerProvider);
    auto& locals = a.scope.notifier(localStrategiesProvider);
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList after;
    };
    // Renewing the token is the one account step that keeps the list, since the player stays the
    // same. s2, kept while signed out, does not pass to the second account, and s1 does not return
    // when the first signs in again: a list that was dropped is gone.
    const Step steps[] = {
        {"sign in as one", [&] { test::await(auth.signIn(QStringLiteral("t1"), std::nullopt, QStringLiteral("r1"))); }, {}},
        {"keep a strategy", [&] { locals.remember(strategy("s1")); }, {"s1"}},
        {"renew the token", [&] { test::await(a.tokens->save(QStringLiteral("t1b"), a.tokens->revision())); }, {"s1"}},
        {"sign out", [&] { test::await(auth.signOut()); }, {}},
        {"keep one signed out", [&] { locals.remember(strategy("s2")); }, {"s2"}},
        {"sign in as two", [&] { test::await(auth.signIn(QStringLiteral("t2"), std::nullopt, std::nullopt)); }, {}},
        {"keep another", [&] { locals.remember(strategy("s3")); }, {"s3"}},
        {"sign in as one again", [&] { test::await(auth.signIn(QStringLiteral("t1"), std::nullopt, std::nullopt)); }, {}},
        {"keep and expire", [&] { locals.remember(strategy("s4")); }, {"s4"}},
        {"forced logout", [&] { test::await(auth.markUnauthorized()); }, {}},
    };
    // The watch lives until the end of the test, so the holder has a listener during the changes
    // and not just at the moments when it is read.
    auto watch = a.scope.watch(localStrategiesProvider, [] {});
    for (const Step& s : steps) {
        s.act();
        // Pending updates are run before the list is read, so that a change of account has reached
        // the holder.
        a.scope.flush();
        EXPECT_EQ(a.held(), s.after) << s.what;
    }
}

}  // namespace
}  // namespace vt
