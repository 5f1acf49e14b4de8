/*
 * Measures and draws single-line chart text through a cache of fonts and laid-out strings. A style
 * leads to a FontEntry by size, weight and tabular flag; colour is left out of that key, so draw
 * sets the pen itself. measure and draw share the needsCells test, which keeps the measured width
 * equal to the drawn advance. The cache is one static map without a lock, so callers must stay on
 * one thread.
 */
#include "kline/view/chart_text.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace vt::charttext {
namespace {

struct Prepared {
    QStaticText text;
    // Width is the text's advance; height is the font's line height, the same for short and tall
    // glyphs.
    QSizeF size;
};

// One entry per distinct font: metrics, digit advance and the texts laid out in it.
struct FontEntry {
    QFont font;
    double ascentLine = 0;  // line height
    double digitAdvance = 0;
    bool digitsEqual = true;
    std::array<double, 128> ascii{};
    QHash<QString, Prepared> texts;
};

constexpr int kMaxTexts = 4096;

// Owned here, and freed while the application object still stands (fonts and laid-out
// texts must not outlive it): the post routine runs as it is destroyed.
std::unordered_map<quint64, std::unique_ptr<FontEntry>>& fonts() {
    static std::unordered_map<quint64, std::unique_ptr<FontEntry>> f;
    static const bool cleared = [] {
        qAddPostRoutine([] { fonts().clear(); });
        return true;
    }();
    (void)cleared;
    return f;
}

// Packs the rounded size in 1/64 px above bit 20, the weight from bit 1 and the tabular flag in
// bit 0. Size 10, weight 400, not tabular gives (640 << 20) | 800.
quint64 fontKey(const ChartTextStyle& s) {
    return (static_cast<quint64>(std::llround(s.size * 64)) << 20) | (static_cast<quint64>(s.weight) << 1) |
           (s.tabular ? 1u : 0u);
}

FontEntry& entryFor(const ChartTextStyle& s) {
    auto& all = fonts();
    const quint64 key = fontKey(s);
    auto it = all.find(key);
    // Entries sit behind unique_ptr, so this reference survives a rehash of the map, but not
    // clearCache.
    if (it != all.end()) return *it->second;
    auto owned = std::make_unique<FontEntry>();
    FontEntry* e = owned.get();
    e->font = font(s);
    QFontMetricsF m(e->font);
    e->ascentLine = m.height();
    double lo = 1e9, hi = 0;
    for (int c = 0; c < 128; ++c) e->ascii[static_cast<size_t>(c)] = m.horizontalAdvance(QChar(c));
    for (char c = '0'; c <= '9'; ++c) {
        lo = std::min(lo, e->ascii[static_cast<size_t>(c)]);
        hi = std::max(hi, e->ascii[static_cast<size_t>(c)]);
    }
    e->digitAdvance = hi;
    // Digits 5.1 to 6.0 px wide differ by 0.9, so they count as unequal and share a 6.0 px cell.
    e->digitsEqual = hi - lo < 0.01;
    all.emplace(key, std::move(owned));
    return *e;
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Tabular figures by hand where the font's own digits differ in width: every digit
// gets the widest digit's cell, centred in it.
bool needsCells(const FontEntry& e, const ChartTextStyle& s, const QString& text) {
    if (!s.tabular || e.digitsEqual) return false;
    for (QChar c : text)
        if (isDigit(c)) return true;
    return false;
}

Prepared& prepared(FontEntry& e, const QString& text) {
    auto it = e.texts.find(text);
    if (it != e.texts.end()) return *it;
    // A full cache is dropped whole. That, or growth of the hash on insert, can invalidate
    // references returned earlier, so use a result before the next call.
    if (e.texts.size() >= kMaxTexts) e.texts.clear();
    Prepared p;
    p.text = QStaticText(text);
    p.text.setTextFormat(Qt::PlainText);
    p.text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laid out for this exact font; draw sets the same one on the painter, otherwise QStaticText
    // would have to lay the text out again.
    p.text.prepare(QTransform(), e.font);
    QFontMetricsF m(e.font);
    p.size = QSizeF(m.horizontalAdvance(text), e.ascentLine);
    return *e.texts.insert(text, p);
}

}  // namespace

const QStringList& families() {
    static const QStringList f{QStringLiteral("PingFang SC"), QStringLiteral("Microsoft YaHei"),
                               QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                               QStringLiteral("sans-serif")};
    return f;
}

QFont font(const ChartTextStyle& style) {
    QFont f;
    f.setFamilies(families());
    // QFont rejects pixel sizes of zero or less, so 0.3 becomes 1; 10.5 rounds to 11.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
    f.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 100, 900)));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QSizeF measure(const QString& text, const ChartTextStyle& style) {
    FontEntry& e = entryFor(style);
    if (needsCells(e, style, text)) {
        // With 6 px cells and a 3 px point, "1.5" measures 6 + 3 + 6 = 15.
        double w = 0;
        for (QChar c : text) {
            if (isDigit(c)) w += e.digitAdvance;
            else w += prepared(e, QString(c)).size.width();
        }
        return {w, e.ascentLine};
    }
    return prepared(e, text).size;
}

double lineHeight(const ChartTextStyle& style) { return entryFor(style).ascentLine; }

void draw(QPainter& p, QPointF topLeft, const QString& text, const ChartTextStyle& style) {
    if (text.isEmpty()) return;
    FontEntry& e = entryFor(style);
    p.setPen(style.color);
    p.setFont(e.font);
    if (needsCells(e, style, text)) {
        double x = topLeft.x();
        for (QChar c : text) {
            const QString one(c);
            Prepared& g = prepared(e, one);
            if (isDigit(c)) {
                // A 4 px digit in a 6 px cell starts 1 px in, while x still advances by the full
                // 6.
                p.drawStaticText(QPointF(x + (e.digitAdvance - g.size.width()) / 2, topLeft.y()), g.text);
                x += e.digitAdvance;
            } else {
                p.drawStaticText(QPointF(x, topLeft.y()), g.text);
                x += g.size.width();
            }
        }
        return;
    }
    p.drawStaticText(topLeft, prepared(e, text).text);
}

void clearCache() { fonts().clear(); }

}  // namespace vt::charttext
