/*
 * Works out and checks take-profit and stop-loss prices from one snapshot of a position. Preset
 * distances are measured from base(), but the permitted side is judged against the last close, so
 * a preset can be right for the cost and still be refused. wantsAbove settles the direction for
 * long and short positions, and the presets, the error texts and submit all rely on it.
 */
#include "features/training/ui/bracket_rules.h"

#include "core/format/number_text.h"
#include "features/training/model/session_view.h"

#include <QRegularExpression>

#include <cmath>

namespace vt {

// "1,234.5" becomes "1234.5". Repeated points pass, so "1.2.3" stays as typed and is turned down
// later by bracketPriceOf.
QString bracketInputFiltered(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) out.append(c);
    return out;
}

std::optional<double> bracketPriceOf(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

BracketRules::BracketRules(int qty, double avgCost, double lastClose, std::optional<double> takeProfit,
                           std::optional<double> stopLoss)
    : qty_(qty), avgCost_(avgCost), lastClose_(lastClose), takeProfit_(takeProfit), stopLoss_(stopLoss) {}

BracketRules BracketRules::of(const SessionView& v) {
    return BracketRules(v.qty, v.avgCost, v.lastClose, v.takeProfit, v.stopLoss);
}

double BracketRules::base() const { return avgCost_ > 0 ? avgCost_ : lastClose_; }

// True for the take-profit of a long position and the stop-loss of a short one. A quantity of 0 is
// not long, so it follows the short direction.
bool BracketRules::wantsAbove(bool profit) const { return profit == isLong(); }

// With a base of 10 and f = 0.05, a long position gets 10.50 for profit and 9.50 for the stop; a
// short one gets them the other way round.
double BracketRules::at(bool profit, double f) const {
    return wantsAbove(profit) ? base() * (1 + f) : base() * (1 - f);
}

bool BracketRules::onRightSide(bool profit, double p) const {
    // The server takes no price of 0 or less on either side.
    if (!std::isfinite(p) || !(p > 0)) return false;
    // A price equal to the last close fails on both sides.
    return wantsAbove(profit) ? p > lastClose_ : p < lastClose_;
}

QString BracketRules::sideError(bool profit) const {
    return QStringLiteral("%1要挂在现价 %2 之%3")
        .arg(profit ? QStringLiteral("止盈") : QStringLiteral("止损"), fmt::fixed(lastClose_, 2),
             wantsAbove(profit) ? QStringLiteral("上") : QStringLiteral("下"));
}

// Needs a long position without brackets whose price is still above the 5% stop: at a cost of 10
// the stop is 9.50, so a close of 9.60 shows the suggestion and 9.40 does not.
bool BracketRules::showStopSuggestion() const {
    return !takeProfit_ && !stopLoss_ && isLong() && at(false, 0.05) < lastClose_;
}

QString BracketRules::headLine() const {
    return QStringLiteral("成本 %1 · 现价 %2%3")
        .arg(fmt::fixed(base(), 2), fmt::fixed(lastClose_, 2), qty_ < 0 ? QStringLiteral("（持空，方向相反）") : QString());
}

std::vector<BracketPreset> BracketRules::presets(bool profit) const {
    static const double take[] = {0.03, 0.05, 0.08, 0.15};
    static const double stop[] = {0.02, 0.03, 0.05, 0.08};
    std::vector<BracketPreset> out;
    // Both arrays need the same length: with different sizes the conditional would yield a
    // pointer, which a range-for cannot walk.
    for (const double f : profit ? take : stop) {
        BracketPreset p;
        // The price as the chip shows it is the price a pick writes into the field, and
        // the one judged: a chip never offers what the sheet then refuses.
        p.price = fmt::roundedTo(at(profit, f), 2);
        p.label = QStringLiteral("%1% · %2").arg(fmt::fixed(f * 100, 0), fmt::fixed(p.price, 2));
        // Long at a cost of 10 with a close of 10.40, the 3% take-profit (10.30) is disabled and
        // the 5% one (10.50) enabled.
        p.enabled = onRightSide(profit, p.price);
        out.push_back(std::move(p));
    }
    return out;
}

QString BracketRules::presetNote(bool profit) const {
    return QStringLiteral("现价 %1 已经过了灰掉的这几档 —— ").arg(fmt::fixed(lastClose_, 2)) + sideError(profit);
}

QString BracketRules::priceText(std::optional<double> price) { return price ? fmt::fixed(*price, 2) : QString(); }

// Reports only the first problem: unreadable prices come before prices on the wrong side, and
// within each step the take-profit comes first.
std::variant<QString, BracketChoice> BracketRules::submit(const QString& takeProfitText, const QString& stopLossText) const {
    const QString tpText = takeProfitText.trimmed();
    const QString slText = stopLossText.trimmed();
    // An empty field also gives nullopt, so the checks below look at the text as well to tell "no
    // bracket" from a bad entry.
    const std::optional<double> tp = bracketPriceOf(tpText);
    const std::optional<double> sl = bracketPriceOf(slText);
    // A price of 0 is no price: the server would refuse it on either side.
    if (!tpText.isEmpty() && (!tp || !(*tp > 0))) return QStringLiteral("止盈价填的不是数字");
    if (!slText.isEmpty() && (!sl || !(*sl > 0))) return QStringLiteral("止损价填的不是数字");
    if (tp && !onRightSide(true, *tp)) return sideError(true);
    if (sl && !onRightSide(false, *sl)) return sideError(false);
    // The stop-loss comes first, following the field order of BracketChoice; both are optional
    // doubles, so a swap would compile unnoticed.
    return BracketChoice{sl, tp};
}

}  // namespace vt
