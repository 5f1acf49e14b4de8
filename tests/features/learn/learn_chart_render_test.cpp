// The lesson chart painted: colours by trend and by line, the view around the canvas,
// and PNGs of every kind of figure in both themes (written to the build folder for a
// look) whose labels stay apart and inside the figure.

#include "chart_fixtures.h"
#include "design/theme.h"
#include "features/learn/ui/learn_chart.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::learnBar;

// Installs a theme for the length of a scope and resets the host at its end, also when an ASSERT
// leaves the test early. The host is one shared instance, so two of these must not be alive at
// once: the end of the inner one would reset the theme under the outer one.
struct Themed {
    explicit Themed(const VtPalette& p) { VtThemeHost::instance().install(VtThemeBuilder::build(p)); }
    ~Themed() { VtThemeHost::instance().reset(); }
};

// Places the file one folder above the test program. The application object has to exist before
// this is called, since Qt takes the folder from it.
QString outPath(const QString& name) {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(name);
}

// Strict overlap, as the layout judges it.
bool overlaps(const QRectF& a, const QRectF& b) {
    // Boxes that merely share an edge do not count: one ending at x = 10 and another starting at
    // 10 are apart.
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Counts exact colour matches, ignoring alpha, so blended edge pixels are not included. The area
// is cut to the image, and both loops include the last row and column because QRect's bottom and
// right are inside the rectangle.
int pixelsOf(const QImage& img, const QRect& area, const QColor& c) {
    int n = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), img.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), img.width() - 1); ++x)
            if (img.pixelColor(x, y).rgb() == c.rgb()) ++n;
    return n;
}

TEST(LearnChartColors, BarsByTrendAndLinesByName) {
    const VtPalette& p = VtPalette::light();
    const std::vector<KlineBar> bars{learnBar(0, 10, 11, 9, 10), learnBar(1, 10, 11, 9, 10), learnBar(2, 9, 11, 8, 10),
                                     learnBar(3, 10, 11, 9, 10), learnBar(4, 10, 11, 9, 9.5), learnBar(5, 9.2, 11, 9, 9.2)};
    // A bar that closes where it opened takes its colour from the previous close. Bars 1 and 3
    // repeat a close of 10 and stay muted, bar 5 closes at 9.2 after 9.5 and is down, and bar 0
    // has nothing to compare with.
    const QColor expected[] = {p.textMuted, p.textMuted, p.up, p.textMuted, p.down, p.down};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(learnBarColor(p, bars, i), expected[i]) << i;
    // Doji after a lower close: up.
    EXPECT_EQ(learnBarColor(p, {learnBar(0, 9, 9, 9, 9), learnBar(1, 10, 10, 10, 10)}, 1), p.up);

    // A known name wins over the place: MA20 in place 0 is not given the ma5 colour which that
    // place stands for.
    EXPECT_EQ(learnLineColor(p, QStringLiteral("MA20"), 0), p.ma20);
    EXPECT_EQ(learnLineColor(p, QStringLiteral("MA5"), 1), p.ma5);
    EXPECT_EQ(learnLineColor(p, QStringLiteral("MA10"), 3), p.accent);
    // Four colours are used in turn, so place 4 starts again with the first.
    const QColor byPlace[] = {p.ma5, p.accent, p.ma20, p.textMuted, p.ma5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(learnLineColor(p, QString(), i), byPlace[i]) << i;
}

TEST(LearnChartPaint, LinesBreakWhereValuesAreMissing) {
    Themed themed(VtPalette::dark());
    const VtPalette& pal = VtPalette::dark();
    LearnChartData d;
    // The candles end at 10.2, which leaves the height of 11 to the line alone.
    for (int i = 0; i < 6; ++i) d.bars.push_back(learnBar(i, 10, 10.2, 9.8, 10));
    // A lone point at bar 0, a gap at bar 1, a segment from bar 2 to 3, one value past the bars.
    d.lines = {{QString(), {11.0, std::nullopt, 11.0, 11.0, std::nullopt, std::nullopt, 11.0}}};
    d.levels = {{13, QString()}};  // keeps the grid lines away from the line's height
    const auto l = LearnChartLayout::compute(d, 1, 300);
    QImage img(l.size.toSize(), QImage::Format_ARGB32);
    img.fill(pal.bg);
    QPainter p(&img);
    learnPaintChart(p, d, l, pal);
    p.end();
    const int y = static_cast<int>(l.yOf(11));
    // Any ink near the line's height (it is drawn antialiased, so not always in its exact colour).
    auto inked = [&](double x0, double x1) {
        // Counts pixels in a five-row strip that differ from the background. The strip must lie
        // within the image: pixelsOf cuts off what is outside, but width times height does not, so
        // the missing pixels would pass for ink.
        const QRect area(QPoint(x0, y - 2), QPoint(x1, y + 2));
        return area.width() * area.height() - pixelsOf(img, area, pal.bg);
    };
    // The range takes in the point at bar 0 and the gap after it, so a value without a neighbour
    // draws nothing at all.
    EXPECT_EQ(inked(l.xOf(0) - 3, l.xOf(2) - 3), 0);
    EXPECT_GT(inked(l.xOf(2) + 2, l.xOf(3) - 2), 0);
    // Six bars have the indices 0 to 5, so the value at index 6 must not pull a segment towards
    // the right edge.
    EXPECT_EQ(inked(l.xOf(3) + 3, l.main.right() - 1), 0);
}

TEST(LearnChartPaint, PanelsDrawFromTheirBaseline) {
    Themed themed(VtPalette::light());
    const VtPalette& pal = VtPalette::light();
    LearnChartData d;
    // Even bars fall and odd ones rise. Bar 0 is therefore a falling bar with a positive histogram
    // value, which shows that the panel's colour follows the sign and not the candle.
    for (int i = 0; i < 4; ++i) d.bars.push_back(learnBar(i, 10, 11, 9, i % 2 ? 10.5 : 9.5));
    d.sub = LearnChartSub{QStringLiteral("macd"), {}, LearnSeries{1.0, 0.0, -1.0, std::nullopt}, {}};
    const auto l = LearnChartLayout::compute(d, 1, 300);
    QImage img(l.size.toSize(), QImage::Format_ARGB32);
    img.fill(pal.bg);
    QPainter p(&img);
    learnPaintChart(p, d, l, pal);
    p.end();
    const int zero = static_cast<int>(l.ySub(0));
    // Looks at three pixel columns around the candle's centre over the full height of the panel,
    // enough to meet the bar wherever its edges are rounded to.
    auto column = [&](int k, const QColor& c) {
        const int x = static_cast<int>(l.candles[k].x);
        return pixelsOf(img, QRect(QPoint(x - 1, l.sub->top()), QPoint(x + 1, l.sub->bottom())), c);
    };
    EXPECT_GT(column(0, pal.up), 0);    // positive: red, above zero
    EXPECT_EQ(column(1, pal.up) + column(1, pal.down), 0);  // exactly 0: nothing
    EXPECT_GT(column(2, pal.down), 0);  // negative: green
    EXPECT_EQ(column(3, pal.up) + column(3, pal.down), 0);
    // Ends 2 px above the zero line, so ink found here proves that the positive bar rises from it.
    EXPECT_GT(pixelsOf(img, QRect(QPoint(l.candles[0].x, l.sub->top()), QPoint(l.candles[0].x, zero - 2)), pal.up), 0);

    // All volumes 0: the volume panel stays empty and nothing fails.
    d.sub = LearnChartSub{QStringLiteral("vol"), {}, std::nullopt, {}};
    const auto v = LearnChartLayout::compute(d, 1, 300);
    QImage empty(v.size.toSize(), QImage::Format_ARGB32);
    empty.fill(pal.bg);
    QPainter q(&empty);
    learnPaintChart(q, d, v, pal);
    q.end();
    // Every pixel has to be background. The first and last rows are left out because toAlignedRect
    // rounds outwards and can take in pixels beyond the panel.
    EXPECT_EQ(pixelsOf(empty, v.sub->toAlignedRect().adjusted(0, 1, 0, -1), pal.bg),
              v.sub->toAlignedRect().adjusted(0, 1, 0, -1).width() * v.sub->toAlignedRect().adjusted(0, 1, 0, -1).height());
}

TEST(LearnChartView, LegendCanvasAndName) {
    Themed themed(VtPalette::light());
    LearnChartData five;
    for (int i = 0; i < 5; ++i) five.bars.push_back(learnBar(i, 10, 11, 9, 10.5));
    for (int i = 0; i < 5; ++i) five.lines.push_back({QString(), {10.0}});
    // Each chart gets its own copy of the data through make_shared, so the later changes to five
    // do not reach the charts already built.
    LearnChart unlabelled(std::make_shared<const LearnChartData>(five), std::nullopt);
    EXPECT_EQ(unlabelled.accessibleName(), "K 线示意图");
    EXPECT_EQ(unlabelled.sizeHint().width(), kLearnChartUnboundedWidth);
    unlabelled.resize(400, unlabelled.heightForWidth(400));
    EXPECT_EQ(unlabelled.canvas()->objectName(), "learn-chart-canvas");
    // Lines without labels: an empty legend, but the 4 px gap stays.
    EXPECT_EQ(unlabelled.canvas()->geometry().top(), 4);
    // The layout's height can be fractional; rounding it up keeps the lowest part from being cut
    // off.
    EXPECT_EQ(unlabelled.canvas()->height(), static_cast<int>(std::ceil(unlabelled.canvas()->layout().size.height())));

    five.lines[0].label = QStringLiteral("MA5");
    LearnChart labelled(std::make_shared<const LearnChartData>(five), QStringLiteral("均线"));
    EXPECT_EQ(labelled.accessibleName(), "均线");
    labelled.resize(400, labelled.heightForWidth(400));
    // One label among the five lines is enough to give the legend a height.
    EXPECT_GT(labelled.canvas()->geometry().top(), 4);
    // QRect's bottom is the last row inside it, hence the 1: a canvas at top 4 with height 200 has
    // bottom 203 and needs 204.
    EXPECT_EQ(labelled.heightForWidth(400), labelled.canvas()->geometry().bottom() + 1);

    five.lines.clear();
    LearnChart bare(std::make_shared<const LearnChartData>(five), std::nullopt);
    bare.resize(400, bare.heightForWidth(400));
    // With no lines at all the gap goes too, unlike the case of lines without labels.
    EXPECT_EQ(bare.canvas()->geometry().top(), 0);
}

// Pairs a fixture with the name used in the trace and the file name. The fixtures take no
// arguments, so a plain function pointer is enough.
struct Kind {
    const char* name;
    LearnChartData (*make)();
};

TEST(LearnChartRender, EveryKindInBothThemes) {
    const Kind kinds[] = {{"price", test::priceFigure},
                          {"volume", test::volumeFigure},
                          {"histogram", test::histogramFigure},
                          {"lines", test::linePanelFigure}};
    for (const VtPalette* pal : {&VtPalette::light(), &VtPalette::dark()}) {
        Themed themed(*pal);
        for (const Kind& kind : kinds) {
            // A wide chart, a narrow one, and the narrow one with text 30 % larger, where labels
            // have the least room.
            for (const auto& [width, scale] : {std::pair{640, 1.0}, std::pair{300, 1.0}, std::pair{300, 1.3}}) {
                // The chart is not handed a scale, it reaches it through the theme host, so this
                // has to come before the chart is built and measured.
                VtThemeHost::instance().setTextScale(scale);
                const std::string where = std::string(kind.name) + " " + std::to_string(width) + " x" +
                                          std::to_string(scale) + " " + pal->name.toStdString();
                SCOPED_TRACE(where);
                auto data = std::make_shared<const LearnChartData>(kind.make());
                QWidget host;
                host.setAutoFillBackground(true);
                // The host owns the chart as its parent and deletes it at the end of each round.
                auto* chart = new LearnChart(data, QStringLiteral("示意"), &host);
                const int h = chart->heightForWidth(width);
                // The chart fills the host from its corner, so chart coordinates are also pixel
                // positions in the grabbed image.
                chart->setGeometry(0, 0, width, h);
                host.resize(width, h);
                const QImage img = host.grab().toImage();
                ASSERT_TRUE(img.save(outPath(QStringLiteral("learn-chart-%1-%2%3-%4.png")
                                                 .arg(QString::fromLatin1(kind.name))
                                                 .arg(width)
                                                 .arg(scale > 1 ? QStringLiteral("-large") : QString())
                                                 .arg(pal->isDark() ? QStringLiteral("dark") : QStringLiteral("light")))));

                const LearnChartLayout& l = chart->canvas()->layout();
                const QRectF canvas(QPointF(0, 0), l.size);
                for (std::size_t a = 0; a < l.labels.size(); ++a) {
                    const auto& la = l.labels[a];
                    EXPECT_TRUE(canvas.contains(la.rect)) << la.text.toStdString();
                    // Starting after a compares each pair once and no label with itself.
                    for (std::size_t b = a + 1; b < l.labels.size(); ++b)
                        EXPECT_FALSE(overlaps(la.rect, l.labels[b].rect))
                            << la.text.toStdString() << " / " << l.labels[b].text.toStdString();
                }
                // Rising bodies in red and falling ones in green, in both themes.
                const QPoint origin = chart->canvas()->geometry().topLeft();
                for (std::size_t k = 0; k < data->bars.size(); ++k) {
                    const KlineBar& b = data->bars[k];
                    // A flat bar is neither rising nor falling, and a body under 3 px would have
                    // nothing dependable left after the 1 px inset below.
                    if (b.close == b.open || l.candles[k].body.height() < 3 || l.candles[k].body.width() < 3) continue;
                    if (std::any_of(l.labels.begin(), l.labels.end(),
                                    [&](const LearnChartLabel& x) { return x.rect.intersects(l.candles[k].body); }))
                        continue;
                    // Lines and labels may cross a body; most of it shows its colour.
                    const QRect body = l.candles[k].body.toAlignedRect().adjusted(1, 1, -1, -1).translated(origin);
                    const int area = body.width() * body.height();
                    // A body of 5 by 12 px has an area of 60 and needs more than 20 pixels of its
                    // colour.
                    EXPECT_GT(pixelsOf(img, body, b.close > b.open ? pal->up : pal->down), area / 3) << k;
                }
            }
        }
        // The last round leaves 1.3 behind in the shared host, which would carry over to whatever
        // is measured next.
        VtThemeHost::instance().setTextScale(1);
    }
}

}  // namespace
}  // namespace vt
