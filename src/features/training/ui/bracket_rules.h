#pragma once
// The rules of the take-profit / stop-loss sheet: where each preset lies, which side of
// the current price each bracket must be on, and what the typed prices come to.

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace vt {

struct SessionView;

// What the sheet hands back: either side may be empty (no bracket there).
struct BracketChoice {
    std::optional<double> stopLoss;
    std::optional<double> takeProfit;
    bool operator==(const BracketChoice&) const = default;
};

// Only digits and points may be typed or pasted; anything else is dropped.
QString bracketInputFiltered(const QString& text);
// A well-formed decimal ("5", "5.", ".5", "10.25"); none for anything else.
std::optional<double> bracketPriceOf(const QString& text);

struct BracketPreset {
    QString label;  // "5% · 10.50"
    double price = 0;
    bool enabled = false;  // on the right side of the current price
    bool operator==(const BracketPreset&) const = default;
};

class BracketRules {
public:
    BracketRules(int qty, double avgCost, double lastClose, std::optional<double> takeProfit,
                 std::optional<double> stopLoss);
    static BracketRules of(const SessionView& view);

    bool isLong() const { return qty_ > 0; }
    // The cost, or the current price when there is no cost.
    double base() const;
    // The price a fraction f away from the base, on the side's own side.
    double at(bool profit, double f) const;
    // Strictly on the side of the current price the bracket belongs to, and above 0.
    bool onRightSide(bool profit, double price) const;
    QString sideError(bool profit) const;
    bool showStopSuggestion() const;

    QString headLine() const;
    std::vector<BracketPreset> presets(bool profit) const;
    // Shown under a field when one of its presets is greyed out.
    QString presetNote(bool profit) const;

    // The two prices as the sheet starts with them: two decimals, or empty.
    static QString priceText(std::optional<double> price);
    QString takeProfitText() const { return priceText(takeProfit_); }
    QString stopLossText() const { return priceText(stopLoss_); }
    bool hasBracket() const { return takeProfit_ || stopLoss_; }

    // The typed prices checked: the error text, or the choice to send.
    std::variant<QString, BracketChoice> submit(const QString& takeProfitText, const QString& stopLossText) const;

private:
    bool wantsAbove(bool profit) const;

    int qty_;
    double avgCost_;
    double lastClose_;
    std::optional<double> takeProfit_;
    std::optional<double> stopLoss_;
};

}  // namespace vt
