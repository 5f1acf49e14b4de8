/*
 * Turns location strings into a path plus ordered query pairs and back. Parsing cuts the string at
 * its separators first and decodes each query key and value afterwards, so an escaped "&" or "="
 * can't split a pair. Writing escapes each part before joining. The path itself is kept as written
 * in both directions.
 */
#include "app/router/location.h"

#include <QStringDecoder>

namespace vt {

namespace {

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

// Works on UTF-8 bytes, so one character may give several escapes: "a b&" becomes "a+b%26" with
// spaceAsPlus and "a%20b%26" without.
QString encode(const QString& s, bool spaceAsPlus) {
    static const char* hex = "0123456789ABCDEF";
    const QByteArray utf8 = s.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        if (unreserved(ch)) {
            out += QLatin1Char(ch);
        } else if (ch == ' ' && spaceAsPlus) {
            out += QLatin1Char('+');
        } else {
            // Plain char may be signed; without the cast a byte such as 0xE4 could give a negative
            // index into hex. Here it yields 14 and 4, so "%E4".
            const auto b = static_cast<unsigned char>(ch);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Collects raw bytes and decodes UTF-8 once at the end, because a character can span several
// escapes. Unescaped stretches are copied as runs starting at runStart.
std::optional<QString> decode(const QString& s, bool plusAsSpace) {
    QByteArray bytes;
    bytes.reserve(s.size());
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart) bytes += QStringView(s).mid(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('%')) {
            flushRun(i);
            // Two digits must follow: "%41" passes, while "%4" at the end of the string fails the
            // whole decode.
            if (i + 2 >= s.size()) return std::nullopt;
            const int hi = hexValue(s[i + 1]);
            const int lo = hexValue(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes += static_cast<char>(hi * 16 + lo);
            i += 2;
            runStart = i + 1;
        } else if (c == QLatin1Char('+') && plusAsSpace) {
            flushRun(i);
            bytes += ' ';
            runStart = i + 1;
        }
    }
    flushRun(s.size());
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = dec.decode(bytes);
    if (dec.hasError()) return std::nullopt;
    return out;
}

}  // namespace

QString vtEncodeQueryComponent(const QString& s) { return encode(s, true); }
QString vtEncodeUriComponent(const QString& s) { return encode(s, false); }
std::optional<QString> vtDecodeUriComponent(const QString& s) { return decode(s, false); }

std::optional<QString> VtQuery::value(const QString& key) const {
    for (auto it = items_.crbegin(); it != items_.crend(); ++it)
        if (it->first == key) return it->second;
    return std::nullopt;
}

void VtQuery::set(const QString& key, const QString& value) {
    for (auto& item : items_) {
        if (item.first == key) {
            item.second = value;
            return;
        }
    }
    items_.append({key, value});
}

// Merges by key: a=1, b=2 with b=3, c=4 appended gives a=1, b=3, c=4.
void VtQuery::append(const VtQuery& other) {
    for (const auto& item : other.items_) set(item.first, item.second);
}

QString VtQuery::encode() const {
    QStringList parts;
    parts.reserve(items_.size());
    for (const auto& [k, v] : items_) parts << vtEncodeQueryComponent(k) + QLatin1Char('=') + vtEncodeQueryComponent(v);
    return parts.join(QLatin1Char('&'));
}

// Splits each part at its first "=", so "a=1&b&c=x=y" gives a=1, b with an empty value and
// c="x=y". Key and value fall back to their raw text separately.
VtQuery VtQuery::parse(QStringView raw) {
    VtQuery q;
    for (QStringView part : raw.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString k = (eq < 0 ? part : part.left(eq)).toString();
        const QString v = eq < 0 ? QString() : part.mid(eq + 1).toString();
        q.items_.append({decode(k, true).value_or(k), decode(v, true).value_or(v)});
    }
    return q;
}

VtLocation VtLocation::parse(const QString& location) {
    VtLocation loc;
    QString rest = location;
    // The fragment goes first, so a "?" inside it can't start a query: "/a#b?c" parses to just
    // "/a".
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) rest.truncate(hash);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    loc.path = q < 0 ? rest : rest.left(q);
    if (loc.path.isEmpty()) loc.path = QStringLiteral("/");
    if (q >= 0) loc.query = VtQuery::parse(QStringView(rest).mid(q + 1));
    return loc;
}

// An empty query writes no "?", so parsing "/a?" and writing it again gives "/a".
QString VtLocation::toString() const {
    if (query.isEmpty()) return path;
    return path + QLatin1Char('?') + query.encode();
}

}  // namespace vt
