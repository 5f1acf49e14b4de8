#pragma once
// App locations: a path and an ordered query, written with the standard URI query
// encoding (UTF-8 percent escapes, a space as "+").

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vt {

// Ordered query pairs. Reading a key that occurs twice gives its last value.
class VtQuery {
public:
    VtQuery() = default;
    VtQuery(std::initializer_list<QPair<QString, QString>> items) : items_(items) {}

    std::optional<QString> value(const QString& key) const;
    QString valueOr(const QString& key, const QString& fallback) const { return value(key).value_or(fallback); }
    bool contains(const QString& key) const { return value(key).has_value(); }
    // Replaces the key's value in place, or appends it.
    void set(const QString& key, const QString& value);
    void append(const VtQuery& other);
    bool isEmpty() const { return items_.isEmpty(); }
    const QList<QPair<QString, QString>>& items() const { return items_; }

    QString encode() const;
    // Lenient: "+" is a space; a malformed escape is kept as written.
    static VtQuery parse(QStringView raw);

    bool operator==(const VtQuery&) const = default;

private:
    QList<QPair<QString, QString>> items_;
};

struct VtLocation {
    QString path = QStringLiteral("/");
    VtQuery query;

    static VtLocation parse(const QString& location);
    QString toString() const;
    bool operator==(const VtLocation&) const = default;
};

// Query component: unreserved characters kept, a space as "+", everything else escaped.
QString vtEncodeQueryComponent(const QString& s);
// URI component: as above but a space as "%20" (for a location carried inside a query).
QString vtEncodeUriComponent(const QString& s);
// Percent-decodes; none when an escape is malformed or the bytes are not UTF-8.
std::optional<QString> vtDecodeUriComponent(const QString& s);

}  // namespace vt
