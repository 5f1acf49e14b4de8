/*
 * Reads the wallet reply straight from the JSON value, with its own checks, and words its entries.
 * The helpers return nothing for a missing or unfit value, and the callers decide what that costs:
 * WalletSummary::fromJson throws for the balance and the awards, while WalletLogRow::fromJson
 * gives up just the one row.
 */
#include "features/home/model/wallet.h"

#include <cmath>
#include <limits>

namespace vt {

namespace {

using json::Json;

// A JSON integer, or a real number without a fraction, that fits an int.
std::optional<int> integral(const Json* j) {
    if (!j) return std::nullopt;
    if (j->is_number_integer() || j->is_number_unsigned()) {
        // The unsigned case comes first because an unsigned number also passes as an integer, and
        // a huge one read as signed 64-bit would wrap around before the range test.
        if (j->is_number_unsigned()) {
            const auto u = j->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
            return static_cast<int>(u);
        }
        const auto i = j->get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(i);
    }
    if (!j->is_number_float()) return std::nullopt;
    const double v = j->get<double>();
    // 5.0 passes as 5 and 5.5 is refused; infinities and NaN are refused too.
    if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
    // The range must be tested before the cast, as converting a double that does not fit an int is
    // undefined.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
}

// The pointer leads into `o` and is valid only as long as that value lives unchanged; null means
// the key is absent, which the other helpers accept.
const Json* member(const Json& o, const char* key) {
    const auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

std::optional<QString> nonEmptyText(const Json* j) {
    if (!j || !j->is_string()) return std::nullopt;
    QString s = QString::fromStdString(j->get_ref<const std::string&>());
    if (s.isEmpty()) return std::nullopt;
    return s;
}

}  // namespace

// what_ is built from text(), which reads field_, so field_ must stay declared first. Keeping the
// bytes in a member lets what() hand out a pointer that lasts as long as the exception.
WalletParseException::WalletParseException(QString field)
    : field_(std::move(field)), what_(text().toStdString()) {}

QString WalletParseException::text() const { return QStringLiteral("爆竹账本读不懂：") + field_; }

std::optional<WalletLogRow> WalletLogRow::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto delta = integral(member(value, "delta"));
    const auto type = nonEmptyText(member(value, "biz_type"));
    const auto at = nonEmptyText(member(value, "at"));
    if (!delta || !type || !at) return std::nullopt;
    // Both balances must be whole numbers for the row to count, though neither is kept.
    if (!integral(member(value, "before")) || !integral(member(value, "after"))) return std::nullopt;
    WalletLogRow row;
    row.delta = *delta;
    row.bizType = *type;
    row.at = *at;
    // The id is optional: a missing one or one of another type leaves it empty and the row stands.
    if (const Json* id = member(value, "biz_id"); id && id->is_string()) row.bizId = QString::fromStdString(id->get<std::string>());
    if (const Json* label = member(value, "label"); label && label->is_string()) {
        QString text = QString::fromStdString(label->get<std::string>());
        // A label of spaces alone counts as none, so label() falls back to the kind. Otherwise the
        // text is stored untrimmed and trimmed when shown.
        if (!text.trimmed().isEmpty()) row.storedLabel = std::move(text);
    }
    return row;
}

QString WalletLogRow::label() const {
    if (storedLabel) return storedLabel->trimmed();
    if (bizType == QLatin1String("settle")) return QStringLiteral("打完一局");
    if (bizType == QLatin1String("opening")) return QStringLiteral("开局启动金");
    return QStringLiteral("爆竹变动");
}

WalletSummary WalletSummary::fromJson(const Json& value) {
    if (!value.is_object()) throw WalletParseException(QStringLiteral("整份不是对象"));
    WalletSummary s;
    const auto balance = integral(member(value, "balance"));
    // Checked before the awards, so when both are unfit the exception names the balance.
    if (!balance) throw WalletParseException(QStringLiteral("balance"));
    const auto awards = integral(member(value, "awards"));
    if (!awards) throw WalletParseException(QStringLiteral("awards"));
    s.balance = *balance;
    s.awards = *awards;
    if (const Json* log = member(value, "log"); log && log->is_array()) {
        for (const Json& e : *log)
            if (auto row = WalletLogRow::fromJson(e)) s.log.push_back(std::move(*row));
    }
    if (const Json* rules = member(value, "rules"); rules && rules->is_array()) {
        for (const Json& e : *rules) {
            // A rule that is not text, or is only spaces, is passed over without failing the
            // ledger.
            if (!e.is_string()) continue;
            const QString rule = QString::fromStdString(e.get<std::string>());
            if (!rule.trimmed().isEmpty()) s.rules << rule;
        }
    }
    return s;
}

// Zero is shown with a plus here, unlike signedCount on the board.
QString walletDeltaText(int delta) { return delta >= 0 ? QStringLiteral("+%1").arg(delta) : QString::number(delta); }

QString walletAwardsLine(int awards) {
    return awards != 0 ? QStringLiteral("一共挣了 %1 笔").arg(awards) : QStringLiteral("还没有挣到过");
}

QString walletRowKey(int index) { return QStringLiteral("wallet-row-%1").arg(index); }

}  // namespace vt
