#pragma once
// Playing a game: the account, orders and their fills, brackets, stepping bar by bar with
// stops, targets and liquidation, and the account's value at a price.

#include "game.h"

#include <optional>
#include <string>

namespace vtdev {

class Trader {
public:
    explicit Trader(const Market& market) : market_(market) {}

    // A fresh account with the cursor at the end of the context bars.
    void openAccount(Game& g, double initialCash) const;
    // A position the game starts with, bought at `bar`'s close; it is not an order of the player's.
    void seedEntry(Game& g, int bar, int qty, double price) const;

    // Reveals up to `steps` bars; throws at the end of the game.
    void step(Game& g, long long steps) const;
    // side: buy, sell, short or cover; a fraction of what can be traded, or a quantity.
    void order(Game& g, const std::string& side, std::optional<double> fraction, std::optional<long long> qty,
               const std::optional<std::string>& reason) const;
    // Both empty clears the brackets.
    void bracket(Game& g, std::optional<double> takeProfit, std::optional<double> stopLoss) const;

    static double lastClose(const Game& g) { return g.bar(g.cursor - 1).c; }
    double equityAt(const Game& g, double price) const;
    int sellable(const Game& g) const;
    int maxOpenQty(const Game& g, bool shortSide) const;
    std::optional<double> liquidationPrice(const Game& g) const;
    // Position, equity and exposure at the close of a game bar.
    void recordClose(Game& g, int gameBar) const;

private:
    double exposureAt(const Game& g, double price) const;
    bool usesMargin(const Game& g) const;
    double feeFor(const Game& g, bool buySide, double notional) const;
    int orderQty(const Game& g, const std::string& side, std::optional<double> fraction, std::optional<long long> qty) const;
    void execute(Game& g, const std::string& side, int q, double price, const std::string& kind, bool forced,
                 const std::string& reason) const;
    void revealNext(Game& g) const;

    const Market& market_;
};

}  // namespace vtdev
