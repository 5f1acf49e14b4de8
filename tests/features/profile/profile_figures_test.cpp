// The drawn parts of the profile page: radar geometry, evidence bars, the histogram and
// its pointer rules, section marks and the section body's side column, and the locations
// the page pushes.

#include "core/app_version.h"
#include "features/profile/state/profile_locations.h"
#include "features/profile/ui/ability_views.h"
#include "features/profile/ui/evidence_figures.h"
#include "features/profile/ui/profile_page.h"
#include "features/profile/ui/profile_section.h"

#include "support/async.h"

#include <QAbstractButton>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace vt {
namespace {

// For plain arithmetic that should be exact up to rounding. Points on the radar use the wider 1e-6
// of expectNear.
constexpr double kEps = 1e-9;

// By default the axis is measured and counted, so a case spells out just what makes it different.
// Passing nullopt as the score gives an axis without one.
AbilityItem axis(std::optional<double> score, bool measured = true, bool counted = true, std::optional<double> target = std::nullopt) {
    AbilityItem a;
    a.key = "k";
    a.name = "轴";
    a.score = score;
    a.measured = measured;
    a.counted = counted;
    a.target = target;
    return a;
}

void expectNear(QPointF a, QPointF b) {
    EXPECT_NEAR(a.x(), b.x(), 1e-6);
    EXPECT_NEAR(a.y(), b.y(), 1e-6);
}

TEST(AbilityRadar, GeometryStartsUpAndTurnsClockwise) {
    // The centre is half of each side, (100, 150). The radius follows the shorter side: a 200 by
    // 200 chart further down has 60 as well, so the extra height adds nothing.
    const RadarGeometry g = RadarGeometry::of(4, QSizeF(200, 300));
    expectNear(g.centre, QPointF(100, 150));
    EXPECT_NEAR(g.radius, 60, kEps);
    // Four axes stand 90 degrees apart. Axis 0 at the full value 10 is one radius above the
    // centre, 150 - 60 = 90. Axis 1 lies to the right, and axis 2 at value 5 is half a radius
    // below, 150 + 30 = 180.
    expectNear(g.at(0, 10), QPointF(100, 90));
    expectNear(g.at(1, 10), QPointF(160, 150));
    expectNear(g.at(2, 5), QPointF(100, 180));
    // Values outside 0..10 stand on the centre or the outer ring.
    expectNear(g.at(3, -4), g.centre);
    // 25 is treated as 10, so the point is 100 - 60 = 40, straight left of the centre.
    expectNear(g.at(3, 25), QPointF(40, 150));
}

TEST(AbilityRadar, ScoreRunsJoinAcrossTheTop) {
    const auto none = std::nullopt;
    // A run is a stretch of neighbouring scored axes listed clockwise, and the last axis
    // neighbours the first. With gaps at 2 and 3 of five axes, 4, 0 and 1 form one run that starts
    // at 4. The run across the top comes before the others, as {5, 6, 0, 1} before {3}, and a full
    // circle is listed once without repeating its first axis.
    const struct {
        std::vector<AbilityItem> items;
        std::vector<std::vector<int>> runs;
    } cases[] = {
        {{axis(5), axis(6), axis(7)}, {{0, 1, 2}}},
        {{axis(5), axis(6), axis(none), axis(none), axis(4)}, {{4, 0, 1}}},
        {{axis(5), axis(6), axis(none), axis(3), axis(none), axis(4), axis(2)}, {{5, 6, 0, 1}, {3}}},
        {{axis(none), axis(6), axis(7), axis(none)}, {{1, 2}}},
        // unmeasured, coverage-only and unscored axes leave gaps
        {{axis(5, false), axis(6, true, false), axis(none), axis(2)}, {{3}}},
        {{axis(none), axis(none), axis(none)}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(radarRuns(c.items), c.runs);
}

TEST(AbilityRadar, WeakestAxesAndSpokeDashes) {
    const std::vector<AbilityItem> items = {axis(4), axis(2), axis(2), axis(1, true, false), axis(3), axis(std::nullopt), axis(9)};
    // The three lowest scores are 2, 2 and 3. Axis 3 has the lowest number, 1, but is not counted,
    // axis 5 has no score, and axis 0 with 4 comes fourth. Equal scores keep the order of their
    // axes.
    EXPECT_EQ(radarWeakest(items), (std::vector<int>{1, 2, 4}));
    // With fewer than three scored axes the list is simply shorter.
    EXPECT_EQ(radarWeakest({axis(4), axis(std::nullopt)}), (std::vector<int>{0}));

    using Dashes = std::vector<std::pair<double, double>>;
    // Dashes are 4 long with gaps of 3, so they start at 0, 7 and 14. The last one is cut at the
    // end of the spoke: 7 to 11 becomes 7 to 10 here, and 14 to 18 becomes 14 to 16 below.
    EXPECT_EQ(radarSpokeDashes(10), (Dashes{{0, 4}, {7, 10}}));
    EXPECT_EQ(radarSpokeDashes(16), (Dashes{{0, 4}, {7, 11}, {14, 16}}));
    EXPECT_TRUE(radarSpokeDashes(0).empty());
}

TEST(AbilityRadar, NamesNudgeAwayFromEachOtherAndStayInside) {
    const QSizeF paint(200, 200);
    // Axis 0 of a three-axis chart is straight up and centred; the others hang to the sides.
    auto boxes = radarNameBoxes({{40, 12}, {40, 12}, {40, 12}}, paint);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NEAR(boxes[0].center().x(), 100, kEps);
    // Names are centred at 1.1 of the radius, and 60 * 1.1 = 66 above the centre.
    EXPECT_NEAR(boxes[0].center().y(), 100 - 66, kEps);
    EXPECT_GT(boxes[1].left(), 100);
    EXPECT_LT(boxes[2].right(), 100);

    // Wide names on neighbouring axes would overlap: the later one moves in 4 px steps.
    boxes = radarNameBoxes({{190, 12}, {190, 12}, {190, 12}, {190, 12}, {190, 12}, {190, 12}}, paint);
    // Names 190 wide just fit a 200 wide chart, so nudging has little room sideways. The margin of
    // 1.5 must still hold after the boxes have moved.
    for (const QRectF& b : boxes) {
        EXPECT_GE(b.left(), 1.5);
        EXPECT_GE(b.top(), 1.5);
        EXPECT_LE(b.bottom(), 200 - 1.5);
    }
    EXPECT_FALSE(boxes[0].intersects(boxes[1]));
    // The distance from where the name would stand unmoved, 1.1 of the radius along axis 1 of 6,
    // has to be a whole number of steps, so dividing it by 4 leaves nothing.
    EXPECT_NEAR(std::fmod(boxes[1].center().y() - RadarGeometry::of(6, paint).end(1, 1.1).y(), 4.0), 0, 1e-6);

    // A name wider than the whole chart keeps its left edge inside instead of an
    // impossible clamp.
    boxes = radarNameBoxes({{500, 12}, {30, 12}, {30, 12}}, paint);
    // To keep the right edge inside, the left one could be at most 200 - 1.5 - 500 = -301.5, which
    // is below its minimum of 1.5. The left limit wins, so the name is cut at its end and not at
    // its start.
    EXPECT_DOUBLE_EQ(boxes[0].left(), 1.5);
}

TEST(AbilityRadar, LongNamesAreElidedToTheChart) {
    QFont font;
    font.setPixelSize(10);
    // Sixty wide characters at 10 pixels are far beyond the 120 allowed, whatever font the machine
    // picks.
    const QString longName(60, QChar(0x957F));
    const QString fitted = AbilityRadarPainter::fittedName(longName, font, 120);
    EXPECT_LT(fitted.size(), longName.size());
    EXPECT_TRUE(fitted.endsWith(QChar(0x2026)));
    // 117 is 120 less the 1.5 margin on both sides, the same margin the name boxes keep.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(fitted), 117);
    EXPECT_EQ(AbilityRadarPainter::fittedName("短", font, 120), "短");

    // A radar narrower than its names paints, and stays inside the widget.
    auto items = std::make_shared<std::vector<AbilityItem>>(std::vector<AbilityItem>{axis(5), axis(3), axis(7), axis(std::nullopt, false)});
    for (AbilityItem& a : *items) a.name = longName;
    AbilityRadar radar(items);
    radar.resize(90, 90);
    // grab() renders the widget into a pixmap, so the paint code runs although the radar was never
    // shown.
    const QImage img = radar.grab().toImage();
    EXPECT_EQ(img.size(), QSize(90, 90));
}

TEST(AbilityRadar, NothingUnderThreeAxesOrWithoutRoom) {
    // Paints onto a transparent image and counts the pixels that got any ink, so 0 means that not
    // even the grid was drawn. It calls the painter directly, which allows sizes a widget would
    // not have, such as a width of 0.
    auto paintCount = [](std::vector<AbilityItem> items, QSizeF size) {
        AbilityRadarPainter painter;
        painter.items = std::make_shared<const std::vector<AbilityItem>>(std::move(items));
        // Opaque colours, so that anything drawn shows up in the count.
        painter.axisColor = painter.gridColor = painter.valueColor = painter.nameColor = painter.weakColor = Qt::black;
        QImage img(100, 100, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        painter.paint(p, size);
        // Painting is finished before the pixels are read.
        p.end();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) > 0;
        return inked;
    };
    EXPECT_EQ(paintCount({axis(5), axis(6)}, QSizeF(100, 100)), 0);
    EXPECT_EQ(paintCount({axis(5), axis(6), axis(7)}, QSizeF(0, 100)), 0);
    EXPECT_GT(paintCount({axis(5), axis(6), axis(7)}, QSizeF(100, 100)), 0);
}

TEST(AbilityRadar, RepaintsForAnotherListOrColour) {
    AbilityRadarPainter a;
    a.items = std::make_shared<const std::vector<AbilityItem>>();
    // The copy shares the same list pointer and colours, so there is nothing to repaint.
    AbilityRadarPainter b = a;
    EXPECT_FALSE(b.shouldRepaint(a));
    b.haloColor = Qt::red;
    EXPECT_TRUE(b.shouldRepaint(a));
    b = a;
    // Both lists are empty and differ just in being separate objects. The painter compares the
    // pointer and not the content, so handing over a new list causes a repaint even when it holds
    // the same items.
    b.items = std::make_shared<const std::vector<AbilityItem>>();
    EXPECT_TRUE(b.shouldRepaint(a));
}

// Through the layer or straight on, a translucent shape leaves the same pixels over what is
// already there, at any device pixel ratio.
TEST(AbilityRadar, TranslucentShapesThroughALayerMatchStraightOn) {
    // Fractional corners give edges that cover pixels partly, which is where painting through a
    // layer could differ from painting directly.
    const QPolygonF polygon{{20.3, 15.7}, {180.2, 40.1}, {150.6, 170.4}, {35.5, 120.9}};
    QPainterPath line;
    line.moveTo(10.5, 180);
    line.lineTo(100.25, 30.75);
    line.lineTo(190, 150.5);
    struct Shape {
        // The area the layer has to cover. It must hold everything draw() touches, including soft
        // edges and the width of the pen, or the shape would be cut off.
        QRectF bounds;
        std::function<void(QPainter&)> draw;
    };
    const std::vector<Shape> shapes{
        {polygon.boundingRect().adjusted(-1, -1, 1, 1),
         [&](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0x2E, 0x6F, 0xD0, 46));
             p.drawPolygon(polygon);
         }},
        {line.boundingRect().adjusted(-4, -4, 4, 4),
         [&](QPainter& p) {
             // The pen is 6 wide, so the stroke reaches 3 beyond the path. The bounds above grow
             // by 4 to leave one more pixel for the soft edge.
             p.setPen(QPen(QColor(0x66, 0x70, 0x7E, 56), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.setBrush(Qt::NoBrush);
             p.drawPath(line);
         }},
    };
    for (const double dpr : {1.0, 1.5, 2.0}) {
        for (std::size_t s = 0; s < shapes.size(); ++s) {
            // Makes the background both ways of painting start from: empty areas crossed by black
            // lines, so the translucent shapes are blended over both.
            auto canvas = [dpr] {
                // The image has 200 * dpr pixels a side, 300 at 1.5. With the ratio set before
                // painting, the coordinates below stay the same for every ratio.
                QImage img(QSize(200, 200) * dpr, QImage::Format_ARGB32_Premultiplied);
                img.setDevicePixelRatio(dpr);
                img.fill(Qt::transparent);
                QPainter p(&img);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QPen(Qt::black, 1));
                for (int x = 10; x < 200; x += 37) p.drawLine(QPointF(x, 0), QPointF(200 - x, 200));
                return img;
            };
            QImage straight = canvas(), layered = canvas();
            {
                // The inner block ends this painter before the images are compared.
                QPainter p(&straight);
                p.setRenderHint(QPainter::Antialiasing);
                shapes[s].draw(p);
            }
            {
                QPainter p(&layered);
                p.setRenderHint(QPainter::Antialiasing);
                paintTranslucent(p, shapes[s].bounds, shapes[s].draw);
            }
            // The images must be equal pixel for pixel, with no tolerance.
            EXPECT_TRUE(straight == layered) << "dpr " << dpr << ", shape " << s;
        }
    }
}

TEST(EvidenceFigures, BarSpans) {
    // A signed bar grows from the middle of the 100, so 1.0 fills 50 to 100 and -0.5 fills 25 to
    // 50. An unsigned bar starts at 0 and uses the size of the fraction, so -0.5 also fills 50.
    // Fractions beyond 1 either way are held to the full length: -3.0 gives 0 to 50 and 2.0 gives
    // 0 to 100.
    const struct {
        bool isSigned;
        double fraction;
        std::pair<double, double> span;
    } cases[] = {
        {true, 1.0, {50, 100}}, {true, -0.5, {25, 50}}, {true, 0.0, {50, 50}}, {true, -3.0, {0, 50}},
        {false, 0.25, {0, 25}}, {false, -0.5, {0, 50}}, {false, 2.0, {0, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(EvidenceBarPainter::span(c.isSigned, c.fraction, 100), c.span) << c.fraction;
}

TEST(EvidenceFigures, ProgressHatchStartsAtTheDonePart) {
    auto starts = [](double fraction) {
        std::vector<double> xs;
        for (const QLineF& l : ProgressPainter::hatch(fraction, 40, 8)) xs.push_back(l.x1());
        return xs;
    };
    // Half of 40 is done, and the first line starts one height earlier, 20 - 8 = 12, because it
    // leans right and reaches the top exactly at 20. Further lines follow every 5 while they start
    // before 40.
    EXPECT_EQ(starts(0.5), (std::vector<double>{12, 17, 22, 27, 32, 37}));
    // Fully done: the one line left starts under the filled part.
    EXPECT_EQ(starts(1.0), (std::vector<double>{32, 37}));
    // A negative fraction counts as 0, so the first line starts at 0 - 8.
    EXPECT_EQ(starts(-1).front(), -8);
    // A line runs from the bottom edge up to the top, moving right by the full height of 8.
    const QLineF l = ProgressPainter::hatch(0, 40, 8).front();
    EXPECT_EQ(l, QLineF(-8, 8, 0, 0));
}

TEST(EvidenceFigures, SplitSegments) {
    auto split = [](std::vector<int> counts) {
        SplitEvidence e;
        for (int n : counts) e.parts.push_back(SplitPart{QStringLiteral("p"), n, EvidenceTone::neutral});
        return e;
    };
    // The empty part gets neither a segment nor a gap. Two segments remain with one gap of 2
    // between them, leaving 100 to share 3 to 1: 75 wide, then 25 wide starting at 77.
    const auto segs = splitSegments(split({3, 0, 1}), 102);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_DOUBLE_EQ(segs[0].width(), 75);
    EXPECT_DOUBLE_EQ(segs[1].left(), 77);
    EXPECT_DOUBLE_EQ(segs[1].width(), 25);
    // When the counts add up to 0 there is nothing to share out, and the result is empty.
    EXPECT_TRUE(splitSegments(split({0, 0}), 100).empty());
}

TEST(EvidenceFigures, HistogramGeometry) {
    HistGeometry one = HistGeometry::of(1, 300);
    EXPECT_DOUBLE_EQ(one.slot, 300);
    // A bar is never wider than 14 in these cases, however wide its slot. In the narrow slots of
    // the last check below it shrinks to 2.
    EXPECT_DOUBLE_EQ(one.bar, 14);

    const HistGeometry g = HistGeometry::of(3, 300);
    EXPECT_DOUBLE_EQ(g.bar, 14);
    // Edge 1 is the border between bins 1 and 2, at x = 200. The line is 1.5 wide and centred on
    // it, from 199.25, and the tick label below is centred on it too, 150 to 250, under a plot 88
    // high.
    EXPECT_EQ(g.zeroLine(1), QRectF(199.25, 0, 1.5, 88));
    EXPECT_EQ(g.tick(1), QRectF(150, 90, 100, 16));
    const struct {
        double x;
        int bin;
    } bins[] = {{-5, 0}, {0, 0}, {99.9, 0}, {100, 1}, {299, 2}, {400, 2}};
    // Bins are 100 wide and a border belongs to the bin on its right, so 99.9 is bin 0 and 100 is
    // bin 1. Positions outside the chart go to the first or last bin.
    for (const auto& c : bins) EXPECT_EQ(g.binAt(c.x), c.bin) << c.x;
    // Bars stand on the plot's bottom and scale to the peak.
    EXPECT_EQ(g.barA(0, 2, 4), QRectF(35, 46, 14, 42));
    // The peak stands 84 high in a plot of 88, so 2 of 4 gives 42 with its top at 46. The pair
    // sits around the slot's middle at 50 with 2 between them: A from 35 to 49, B from 51 to 65.
    EXPECT_EQ(g.barB(0, 4, 4), QRectF(51, 4, 14, 84));
    // A peak of 0 gives flat bars instead of a division by zero.
    EXPECT_EQ(g.barA(0, 2, 0).height(), 0);

    // The readout stays inside the chart; a chart narrower than it gets its width.
    EXPECT_EQ(g.readout(2, 20), QRectF(60, 0, 240, 20));
    // The readout is 240 wide, so in a chart of 300 it can start between 0 and 60. The last bin
    // pushes it to 60 and the first to 0.
    EXPECT_EQ(g.readout(0, 20), QRectF(0, 0, 240, 20));
    EXPECT_EQ(HistGeometry::of(4, 200).readout(3, 20), QRectF(0, 0, 200, 20));
    EXPECT_DOUBLE_EQ(HistGeometry::of(40, 200).bar, 2);
}

// Four bins have three inner borders, so edges holds three labels, and zero is the index of the
// one that reads 0.
HistEvidence hist() {
    HistEvidence e;
    e.series = {"你", "一直拿着"};
    e.edges = {"-5%", "0", "5%"};
    e.zero = 1;
    for (int i = 0; i < 4; ++i) e.bins.push_back(HistBin{i + 1, 4 - i, QStringLiteral("第 %1 格").arg(i)});
    return e;
}

// Delivers a mouse event directly to the widget, and the handler has run by the time this returns.
// A move carries no button, while a press carries the left one.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseEventSource source = Qt::MouseEventNotSynthesized) {
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    // A tap reaches the widget as a mouse event that the system made up from touch. Just the
    // longer constructor takes that source, so a second event is built for it.
    if (source != Qt::MouseEventNotSynthesized) {
        QMouseEvent synth(type, at, w->mapToGlobal(at), w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, source);
        QApplication::sendEvent(w, &synth);
        return;
    }
    QApplication::sendEvent(w, &e);
}

TEST(EvidenceFigures, HistogramPointer) {
    OpsHistFigure fig(hist());
    fig.resize(400, 130);
    fig.show();
    QWidget* chart = fig.chart();
    // The positions below count on bins of 100 pixels, so x = 150 is bin 1 and x = 390 is bin 3.
    ASSERT_EQ(chart->width(), 400);
    auto readout = [&] { return chart->findChild<QWidget*>("hist-readout"); };

    send(chart, QEvent::MouseMove, {150, 40});
    EXPECT_EQ(fig.hot(), 1);
    EXPECT_TRUE(readout()->isVisible());
    send(chart, QEvent::MouseMove, {390, 40});
    EXPECT_EQ(fig.hot(), 3);
    // QRect::right() is left + width - 1, so the 1 is added back to compare with the chart's edge.
    EXPECT_EQ(readout()->geometry().right() + 1, 400);
    // A mouse click on the bin it hovers keeps the readout.
    send(chart, QEvent::MouseButtonPress, {390, 40});
    EXPECT_EQ(fig.hot(), 3);
    send(chart, QEvent::MouseButtonPress, {10, 40});
    EXPECT_EQ(fig.hot(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_EQ(fig.hot(), std::nullopt);
    EXPECT_FALSE(readout()->isVisible());

    // On a touch screen a tap shows a bin and a second tap on it hides it.
    send(chart, QEvent::MouseButtonPress, {250, 40}, Qt::MouseEventSynthesizedBySystem);
    EXPECT_EQ(fig.hot(), 2);
    // The same press at the same place as before. The source alone sets it apart from the mouse
    // click above, which kept the readout.
    send(chart, QEvent::MouseButtonPress, {250, 40}, Qt::MouseEventSynthesizedBySystem);
    EXPECT_EQ(fig.hot(), std::nullopt);
}

TEST(EvidenceFigures, OpsCardsFoldOnNarrowWindows) {
    std::vector<OpsCard> cards(3);
    for (int i = 0; i < 3; ++i) {
        cards[std::size_t(i)].id = QStringLiteral("c%1").arg(i);
        cards[std::size_t(i)].title = QStringLiteral("卡%1 · 细节").arg(i);
    }
    // The pattern matches ops-c0 to ops-c2 but not the ops-more button. The cards were never put
    // on screen, so visibility is asked relative to their parent; isVisible() would be false for
    // them.
    auto shownCards = [](QWidget* w) {
        int n = 0;
        for (QWidget* c : w->findChildren<QWidget*>(QRegularExpression("^ops-c\\d$")))
            n += c->isVisibleTo(w);
        return n;
    };
    ProfileOpsCards narrow(cards, true);
    auto* more = narrow.findChild<QAbstractButton*>("ops-more");
    ASSERT_NE(more, nullptr);
    // Two cards stay open and the third is named on the button by the part of its title before the
    // dot.
    EXPECT_EQ(more->text(), "还有 1 张：卡2");
    EXPECT_EQ(shownCards(&narrow), 2);
    more->click();
    // The button is looked up again, so the test does not depend on the old one surviving the
    // click.
    more = narrow.findChild<QAbstractButton*>("ops-more");
    EXPECT_TRUE(narrow.open());
    EXPECT_EQ(more->text(), "收起后 1 张");
    EXPECT_EQ(shownCards(&narrow), 3);

    ProfileOpsCards wide(cards, false);
    EXPECT_EQ(wide.findChild<QAbstractButton*>("ops-more"), nullptr);
    EXPECT_EQ(shownCards(&wide), 3);
}

TEST(ProfileSection, MarkLines) {
    const auto hatch = profileHatchLines(12, 12);
    // Lines start every 4 from -12, one height to the left, while they are below 12: -12, -8, -4,
    // 0, 4 and 8.
    ASSERT_EQ(hatch.size(), 6u);
    EXPECT_EQ(hatch.front(), QLineF(-12, 12, 0, 0));
    EXPECT_EQ(hatch.back(), QLineF(8, 12, 20, 0));

    const auto dashes = profileDashEdges(12, 12);
    // Dashes are 3 long with gaps of 2, so an edge of 12 holds 0 to 3, 5 to 8 and 10 to 12. The
    // pattern starts anew at every corner, which makes three dashes for each of four edges, and
    // index 3 opens the right edge.
    ASSERT_EQ(dashes.size(), 12u);
    EXPECT_EQ(dashes[0], QLineF(0, 0, 3, 0));
    EXPECT_EQ(dashes[2], QLineF(10, 0, 12, 0));  // cut at the corner
    EXPECT_EQ(dashes[3], QLineF(12, 0, 12, 3));   // the right edge goes down
    EXPECT_EQ(dashes[11], QLineF(0, 2, 0, 0));   // the left edge comes back up
}

// A window of the given width holding one section body: a line, a gap, a side item, a
// gap and another line.
struct SideBody {
    QWidget window;
    // Adding the body to the window's layout makes it the window's child, so it goes with the
    // window and is not deleted here.
    ProfileSectionBody* body = new ProfileSectionBody;
    QWidget* first = new QWidget;
    QWidget* side = new QWidget;
    QWidget* last = new QWidget;

    explicit SideBody(int width) {
        // Fixed heights make the expected positions plain sums: the second item starts at 30 + 16
        // = 46 and the third at 46 + 30 + 16 = 92.
        for (QWidget* w : {first, side, last}) w->setFixedHeight(30);
        side->setMaximumWidth(10000);
        body->add(first);
        body->addGap(16);
        body->addSide(side);
        body->addGap(16);
        body->add(last);
        auto* l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(body);
        // The stretch takes the rest of the 600 pixels, so the body is not pulled taller than its
        // items.
        l->addStretch(1);
        window.resize(width, 600);
        window.show();
        // Lets pending layout work run, because the tests read the geometry right after
        // construction.
        QApplication::processEvents();
    }
};

TEST(ProfileSection, SideItemsMoveRightAboveAWidthOf1100) {
    SideBody narrow(1100);
    EXPECT_FALSE(narrow.body->split());
    // At exactly 1100 there is still one column: the side item takes the full width, in the order
    // it was added.
    EXPECT_EQ(narrow.side->geometry(), QRect(0, 46, 1100, 30));
    EXPECT_EQ(narrow.last->y(), 92);

    SideBody wide(1101);
    EXPECT_TRUE(wide.body->split());
    // The gap before the side item leaves with it; the one after stays for the main column.
    EXPECT_EQ(wide.side->geometry(), QRect(1101 - 560, 0, 560, 30));
    // The side column takes 560 and the space between the columns 16, which leaves 525 for the
    // main one.
    EXPECT_EQ(wide.first->geometry(), QRect(0, 0, 1101 - 560 - 16, 30));
    // One gap of 16 is left between the two lines, 30 + 16. Had both gaps stayed, this would be
    // 62.
    EXPECT_EQ(wide.last->y(), 46);
}

TEST(ProfileLocations, DrillsReachTrainingThroughItsOwnKeysOnly) {
    // Keys that training does not take are dropped, so a redirect cannot end up in the location.
    // Values are escaped: a&b=c stays one value and cannot add a key. A true becomes 1, pattern is
    // written as pat, and an action that is not an object leads to plain /training.
    const struct {
        const char* action;
        QString location;
    } cases[] = {
        {R"({"mode": "stock", "pattern": "hammer"})", "/training?mode=stock&pat=hammer"},
        {R"({"mode": "stock", "redirect": "https://x", "goal": {"a": 1}, "setup": ["x"], "new": true})", "/training?mode=stock&new=1"},
        {R"({"mode": "a&b=c", "hold": true, "daily": 1})", "/training?mode=a%26b%3Dc&hold=1"},
        {R"(["mode", "stock"])", "/training"},
    };
    for (const auto& c : cases) EXPECT_EQ(drillLocation(json::parse(c.action)), c.location) << c.action;
    // An empty pattern still writes its key, with nothing after it.
    EXPECT_EQ(nextStepLocation(""), "/training?pat=");
    EXPECT_EQ(noteReviewLocation("s1"), "/review?session=s1");
}

TEST(ProfilePage, UpdateCheckShowsTheBuiltVersion) {
    ProfilePage page(QStringLiteral("all"));
    auto* check = page.findChild<QAbstractButton*>("profile-check-update");
    ASSERT_NE(check, nullptr);
    // The expected text comes from the build's own constants, so a new version needs no change
    // here. The page is neither shown nor loaded: the tooltip is set when it is built.
    EXPECT_EQ(check->toolTip(), QStringLiteral("检查更新（当前 %1+%2）").arg(QString::fromLatin1(VT_VERSION)).arg(VT_BUILD_NUMBER));
}

}  // namespace
}  // namespace vt
