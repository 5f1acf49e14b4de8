#include "core/format/iso_date.h"

#include <QDate>
#include <QTime>

namespace vt::fmt {

namespace {

class Scanner {
public:
    explicit Scanner(QStringView s) : s_(s) {}

    bool atEnd() const { return i_ >= s_.size(); }
    QChar peek() const { return atEnd() ? QChar() : s_[i_]; }
    bool eat(QChar c) {
        if (peek() != c) return false;
        ++i_;
        return true;
    }
    // Exactly n ASCII digits.
    bool digits(int n, int* out) {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const QChar c = peek();
            if (c < u'0' || c > u'9') return false;
            v = v * 10 + (c.unicode() - u'0');
            ++i_;
        }
        *out = v;
        return true;
    }
    // One or more digits of a fraction, as milliseconds (further digits dropped).
    bool fraction(int* ms) {
        int v = 0, n = 0;
        for (QChar c = peek(); c >= u'0' && c <= u'9'; c = peek()) {
            if (n < 3) v = v * 10 + (c.unicode() - u'0');
            ++n;
            ++i_;
        }
        if (n == 0) return false;
        for (int k = n; k < 3; ++k) v *= 10;
        *ms = v;
        return true;
    }

private:
    QStringView s_;
    qsizetype i_ = 0;
};

}  // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView text, Qt::TimeSpec noZone) {
    Scanner in(text);
    int y = 0, mo = 0, d = 0;
    if (!in.digits(4, &y) || !in.eat(u'-') || !in.digits(2, &mo) || !in.eat(u'-') || !in.digits(2, &d))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;

    int h = 0, mi = 0, sec = 0, ms = 0;
    if (in.eat(u'T') || in.eat(u't') || in.eat(u' ')) {
        if (!in.digits(2, &h) || !in.eat(u':') || !in.digits(2, &mi)) return std::nullopt;
        if (in.eat(u':')) {
            if (!in.digits(2, &sec)) return std::nullopt;
            if ((in.eat(u'.') || in.eat(u',')) && !in.fraction(&ms)) return std::nullopt;
        }
    }
    const QTime time(h, mi, sec, ms);
    if (!time.isValid()) return std::nullopt;

    std::optional<int> offsetSecs;
    if (in.eat(u'Z') || in.eat(u'z')) {
        offsetSecs = 0;
    } else if (const QChar sign = in.peek(); sign == u'+' || sign == u'-') {
        in.eat(sign);
        int oh = 0, om = 0;
        if (!in.digits(2, &oh)) return std::nullopt;
        if (!in.atEnd()) {
            in.eat(u':');
            if (!in.digits(2, &om)) return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offsetSecs = (sign == u'-' ? -1 : 1) * (oh * 3600 + om * 60);
    }
    if (!in.atEnd()) return std::nullopt;

    if (!offsetSecs) {
        const QDateTime dt(date, time, noZone == Qt::LocalTime ? Qt::LocalTime : Qt::UTC);
        if (!dt.isValid()) return std::nullopt;  // a local time skipped by a clock change
        return dt.toUTC();
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-*offsetSecs);
}

}  // namespace vt::fmt

namespace vt::fmt {

QString savedAtLabel(const QString& at) {
    // A date alone has no time to show; it keeps its own text.
    const bool hasTime = at.size() > 10;
    if (const auto t = parseIsoDateTime(at); t && hasTime)
        return t->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC");
    QString text = at;
    const qsizetype tee = text.indexOf(QLatin1Char('T'));
    if (tee >= 0) text[tee] = QLatin1Char(' ');
    if (text.size() > 16) text.truncate(16);
    return text + QStringLiteral(" UTC");
}

}  // namespace vt::fmt
