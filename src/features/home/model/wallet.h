#pragma once
// The ledger of 爆竹, read leniently: only a reply that is not an object, or a balance
// or award count that is not a whole number, fails it; bad rows and rules are skipped.

#include "core/json/reader.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// The one failure of reading a ledger. Not a program error: it is retried like a
// failed transfer.
class WalletParseException : public std::exception {
public:
    explicit WalletParseException(QString field);
    // "balance", "awards" or "整份不是对象".
    const QString& field() const { return field_; }
    // "爆竹账本读不懂：<field>".
    QString text() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString field_;
    std::string what_;
};

struct WalletLogRow {
    int delta = 0;
    QString bizType;
    QString bizId;  // empty when the server sent none
    QString at;     // as the server writes it
    std::optional<QString> storedLabel;

    // None when the value is not an object or breaks a rule.
    static std::optional<WalletLogRow> fromJson(const json::Json& value);
    // The trimmed stored label, else a name for the kind of entry.
    QString label() const;
    bool operator==(const WalletLogRow&) const = default;
};

struct WalletSummary {
    int balance = 0;
    int awards = 0;
    std::vector<WalletLogRow> log;  // the server's order
    QStringList rules;

    // Any value; throws WalletParseException.
    static WalletSummary fromJson(const json::Json& value);
    bool operator==(const WalletSummary&) const = default;
};

// How many rows the ledger asks for; a full page says that there are more.
inline constexpr int kWalletLimit = 30;

// "+5", "+0", "-3".
QString walletDeltaText(int delta);
// "一共挣了 N 笔", or "还没有挣到过" for none.
QString walletAwardsLine(int awards);
// The element key of a log row: its place in the list, so two rows of one game (same
// kind, id and time) never share one.
QString walletRowKey(int index);

}  // namespace vt
