/*
 * Exercises a KCurveChart widget fed by a shared FakeDatas source through Qt Test cases, several
 * of them data-driven. The Chart fixture builds a 500x300 chart, attaches the source, sets graph
 * id 2 and paints. Each test then edits the source's lines or the chart and ticker settings,
 * repaints with drawChart, and checks chartImage pixels, ticker ranges, labels or the clicks the
 * source records. Mouse, wheel and key input goes through QApplication::sendEvent, so its effect
 * is visible as soon as the call returns. Several tests paint a chart again after a change and
 * compare it pixel for pixel with a second chart that paints the same state only once.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <functional>

#include "FakeDatas.h"
#include "KCurveChart.h"
#include "TestMain.h"

using Range = KAxisTicker::Range;
using Spans = QVector<QVector<QPointF>>;
// The metatypes let QTest::addColumn and QFETCH carry ranges and point lists as row data.
Q_DECLARE_METATYPE(Range)
Q_DECLARE_METATYPE(Spans)

namespace {

// Test fixture that owns one chart and the fake source it reads from; all pixel positions in the
// tests assume its default 500x300 size.
struct Chart
{
    // With withSource false the chart has no data source at all, which is different from a source
    // with no lines. With paint false the first paint is left to the caller, so the caller can set
    // up the chart before it paints.
    explicit Chart(bool withSource = true, bool paint = true)
        : datas(new FakeDatas)
    {
        chart.resize(500, 300);
        if (withSource)
            chart.setGraphDatas(datas);
        chart.setGraphId(2);
        if (paint)
            Paint();
    }
    // Draws over the whole widget rect and hands back the chart's own image, which is what the
    // tests inspect.
    QImage Paint()
    {
        chart.drawChart(chart.rect());
        return chart.chartImage();
    }
    void Mouse(QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Press and release name the left button as the cause; a move names no button but reports
        // the left one as held, as Qt does during a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Only the release reports that no buttons are held.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, chart.mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(&chart, &event);
    }
    void Click(QPoint pos)
    {
        Mouse(QEvent::MouseButtonPress, pos);
        Mouse(QEvent::MouseButtonRelease, pos);
    }
    void Wheel(int delta, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The delta is an angle delta in eighths of a degree, so 120 is one standard wheel notch;
        // the pixel delta stays zero, as from a mouse wheel.
        QWheelEvent event(QPointF(pos), QPointF(chart.mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }
    // The current key (time) axis range and value axis range, read straight from the tickers.
    Range Key() const { return chart.keyTicker()->range(); }
    Range Value() const { return chart.valueTicker()->range(); }

    KCurveChart chart;
    QSharedPointer<FakeDatas> datas;
};

bool Near(double a, double b)
{
    // Relative tolerance that falls back to an absolute 1e-9 near zero. Example: 100.1 against
    // 100.1000000001 differ by 1e-10, and the limit is 1e-9 * 200.2, so they count as equal.
    return std::abs(a - b) < 1e-9 * std::max(1.0, std::abs(a) + std::abs(b));
}
bool Near(Range a, Range b)
{
    return Near(a.first, b.first) && Near(a.second, b.second);
}

// Every other line field keeps the FakeDatas::Line default.
FakeDatas::Line LineOf(const QVector<QPointF>& points, QColor color = Qt::blue)
{
    FakeDatas::Line line;
    line.points = points;
    line.color = color;
    return line;
}

bool IsMagenta(QRgb p)
{
    // Loose thresholds around magenta (255, 0, 255), so partly antialiased legend or curve pixels
    // still count.
    return qRed(p) > 200 && qBlue(p) > 200 && qGreen(p) < 120;
}

bool Dark(QRgb pixel)
{
    // Any pixel with a grey level below 160 counts as ink, for frames and text on the light
    // background.
    return qGray(pixel) < 160;
}

} // namespace

using Change = std::function<void(Chart&)>;
// Lets a lambda that edits a Chart be a row of a data-driven test.
Q_DECLARE_METATYPE(Change)

namespace {

// A chart set up and painted, changed and painted again, gives the picture a
// chart set up and changed the same way gives at its first paint. (The
// second paint of the same picture keeps its backdrop: the third restores
// from it.)
void ComparesWithFirstPaint(const Change& setUp, const Change& change)
{
    // Both charts start unpainted so that setUp runs before any paint. Only this one gets the
    // paint, paint, change, paint sequence that exercises the stored backdrop.
    Chart painted(true, false);
    setUp(painted);
    painted.Paint();
    painted.Paint();
    change(painted);
    const QImage repainted = painted.Paint();

    // Reference chart: it is set up and changed before it paints at all.
    Chart first(true, false);
    setUp(first);
    change(first);
    QCOMPARE(repainted, first.Paint());
}

// 3000 points over keys 0 to 20 (many to a pixel column), a spike every
// spikeEvery of them (none for 0), starting at the first.
FakeDatas::Line DenseLine(int spikeEvery)
{
    QVector<QPointF> points;
    // The key step is 20/2999, so i = 2999 lands exactly on key 20. Values stay between 9 and 11
    // apart from spikes to 18. Example: spikeEvery 100 gives 30 spikes, at i = 0, 100, ..., 2900.
    for (int i = 0; i < 3000; ++i)
        points << QPointF(i * 20.0 / 2999, spikeEvery > 0 && i % spikeEvery == 0 ? 18.0 : 10.0 + std::sin(i / 70.0));
    return LineOf(points);
}

// A dense repaint's first line: dense, dense with the store's hairline
// points, or a lone point with points shown (the one line whose points' ink
// no stroke covers).
enum FirstLine { Dense, DenseWithPoints, LonePoint };

} // namespace

class TestCurveChart : public QObject
{
    Q_OBJECT
private slots:
    // The expected ranges pad the key span by 0.1% per side (0..100 becomes -0.1..100.1) and the
    // value span by 15% (10..20 becomes 8.5..21.5). A flat line is padded by 10% of its value (5
    // becomes 4.5..5.5). All zeros, no points, and the key of a lone sample fall back to 0..20.
    void rescale_data()
    {
        QTest::addColumn<Spans>("lines");
        QTest::addColumn<Range>("key");
        QTest::addColumn<Range>("value");
        QTest::newRow("spread") << Spans{{{0, 10}, {50, 20}, {100, 15}}} << Range(-0.1, 100.1) << Range(8.5, 21.5);
        QTest::newRow("two lines") << Spans{{{10, 10}, {20, 12}}, {{0, 14}, {15, 20}}} << Range(-0.02, 20.02)
                                   << Range(8.5, 21.5);
        QTest::newRow("flat") << Spans{{{0, 5}, {100, 5}}} << Range(-0.1, 100.1) << Range(4.5, 5.5);
        QTest::newRow("flat negative") << Spans{{{0, -5}, {100, -5}}} << Range(-0.1, 100.1) << Range(-5.5, -4.5);
        QTest::newRow("all zero") << Spans{{{0, 0}, {100, 0}}} << Range(-0.1, 100.1) << Range(0, 20);
        QTest::newRow("one sample") << Spans{{{7, 3}}} << Range(0, 20) << Range(2.7, 3.3);
        QTest::newRow("no data") << Spans{{}} << Range(0, 20) << Range(0, 20);
    }
    void rescale()
    {
        QFETCH(Spans, lines);
        QFETCH(Range, key);
        QFETCH(Range, value);
        Chart c;
        for (int i = 0; i < lines.size(); ++i)
            c.datas->lines[i] = LineOf(lines[i]);
        c.chart.rescaleAxes(false);
        // On failure the message prints the range the chart actually chose.
        QVERIFY2(Near(c.Key(), key), qPrintable(QString("%1 %2").arg(c.Key().first).arg(c.Key().second)));
        QVERIFY2(Near(c.Value(), value), qPrintable(QString("%1 %2").arg(c.Value().first).arg(c.Value().second)));
    }

    // No source is attached, so the default 0..20 axes show. Key labels read as mm:ss (key 5
    // becomes "00:05") and value labels as plain numbers.
    void noDataSourceDrawsAxesOnly()
    {
        Chart c(false);
        const QImage image = c.Paint();
        const QRect plot = c.chart.plotRect();
        QCOMPARE(QStringList(c.chart.keyTicker()->labels().toList()),
                 (QStringList{"00:00", "00:05", "00:10", "00:15", "00:20"}));
        QCOMPARE(QStringList(c.chart.valueTicker()->labels().toList()), (QStringList{"0", "5", "10", "15", "20"}));
        // Frame of the chart and of the plot.
        QVERIFY(Dark(image.pixel(0, 150)));
        QVERIFY(Dark(image.pixel(250, plot.bottom())));
        // The title row: Chinese text in the installed CJK font.
        int ink = 0;
        for (int y = 5; y < plot.top() - 5; ++y)
            for (int x = 200; x < 300; ++x)
                ink += Dark(image.pixel(x, y));
        QVERIFY(ink > 20);
        QVERIFY(c.chart.graphLineIds().isEmpty());
        // With no source, rescaling keeps the default key range.
        c.chart.rescaleAxes(false);
        QCOMPARE(c.Key(), Range(0, 20));
    }

    void labelsFollowTheChartLocale()
    {
        // The value labels are written in the chart's own locale; the owners
        // switch it to C so that a decimal comma never shows.
        Chart c(false);
        c.chart.setLocale(QLocale(QLocale::German, QLocale::Germany));
        // Over 0..1 the second value label is 0.25, so quarter steps are expected and the decimal
        // separator shows up.
        c.chart.valueTicker()->setRange({0, 1});
        c.Paint();
        QCOMPARE(c.chart.valueTicker()->labels().value(1), QStringLiteral("0,25"));
        c.chart.setLocaleC();
        c.Paint();
        QCOMPARE(c.chart.valueTicker()->labels().value(1), QStringLiteral("0.25"));
        // setLocaleC also switches the widget's own locale to C, not just the labels.
        QCOMPARE(c.chart.locale().language(), QLocale::C);
    }

    // Every label lies inside the chart: the last time label beside the
    // plot's right edge, the lowest value label below its bottom, also on a
    // small chart without time labels.
    void labelsInsideTheChart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("timeLabels");
        QTest::addColumn<Range>("values");
        QTest::newRow("main chart") << QSize(1000, 420) << true << Range(0.9, 1.05);
        QTest::newRow("small chart") << QSize(170, 90) << false << Range(0.9, 1.05);
        QTest::newRow("small, wide labels") << QSize(170, 90) << false << Range(0, 0.001);
        QTest::newRow("narrow main chart") << QSize(400, 200) << true << Range(-300, 300);
        QTest::newRow("short small chart") << QSize(190, 60) << false << Range(0, 0.001);
    }
    // The key axis spans 60 s and the value labels use fixed notation with 4 decimals. The value
    // ranges include a tiny one (0..0.001) that gives wide labels, and a wide one (-300..300) on a
    // narrow chart.
    void labelsInsideTheChart()
    {
        QFETCH(QSize, size);
        QFETCH(bool, timeLabels);
        QFETCH(Range, values);
        Chart c;
        c.chart.resize(size);
        c.chart.keyTicker()->setTickLabels(timeLabels);
        c.chart.keyTicker()->setRange({0, 60});
        c.chart.valueTicker()->setRange(values);
        c.chart.valueTicker()->setNumberFormat('f', 4);
        c.Paint();
        const QRect inside = c.chart.rect();
        int labels = 0;
        // Each axis picture lists its ticks; only labelled ticks have a label box to check.
        for (const auto& axis : {c.chart.valueTicker()->picture(), c.chart.keyTicker()->picture()}) {
            for (const auto& tick : axis.ticks) {
                if (!tick.labelled)
                    continue;
                ++labels;
                QVERIFY2(inside.contains(tick.labelBox), qPrintable(tick.label));
                // No label may fall back to scientific notation.
                QVERIFY2(!tick.label.contains(QLatin1Char('e')), qPrintable(tick.label));
            }
        }
        // With time labels both axes must show labels (at least 8 together); without them the
        // value axis alone needs at least 2.
        QVERIFY(labels >= (timeLabels ? 8 : 2));
        // Nor do the value labels overlap, however short the chart.
        const auto& valueTicks = c.chart.valueTicker()->picture().ticks;
        for (int i = 1; i < valueTicks.size(); ++i)
            QVERIFY2(!valueTicks[i - 1].labelBox.intersects(valueTicks[i].labelBox), qPrintable(valueTicks[i].label));
        // The last time label is whole: "01:00", not cut to "01:0".
        if (timeLabels)
            QCOMPARE(c.chart.keyTicker()->picture().ticks.last().label, QStringLiteral("01:00"));
    }

    // The fixture's chart has a title by default, which pushes the plot down more than 10 px. With
    // an empty title the plot starts 5 px from the top.
    void emptyTitleRemovesTitleRow()
    {
        Chart c;
        const int withTitle = c.chart.plotRect().top();
        c.chart.setTitle(QString());
        c.Paint();
        QCOMPARE(c.chart.plotRect().top(), 5);
        QVERIFY(withTitle > 10);
    }

    void markLine()
    {
        Chart c;
        c.chart.setMarkLine(true, 12.5);
        // Painting first lays out the plot, so coordToPixel maps into the geometry the next paint
        // uses.
        c.Paint();
        const int x = int(c.chart.keyTicker()->coordToPixel(12.5));
        const QImage image = c.Paint();
        const QRgb mark = image.pixel(x, 150);
        // The mark line is drawn in red, strong enough to pass these thresholds at mid-height.
        QVERIFY(qRed(mark) > 200 && qGreen(mark) < 60 && qBlue(mark) < 60);
        // Hiding keeps the key; a key outside the range draws nothing.
        c.chart.setMarkLine(false, 99);
        QCOMPARE(c.chart.markKey(), 12.5);
        QVERIFY(!(qRed(c.Paint().pixel(x, 150)) > 200 && qGreen(c.Paint().pixel(x, 150)) < 60));
        // Key 25 is outside the 0..20 axis, so no red may appear anywhere in the row.
        c.chart.setMarkLine(true, 25);
        const QImage outside = c.Paint();
        for (int px = 0; px < outside.width(); ++px) {
            const QRgb p = outside.pixel(px, 150);
            QVERIFY(!(qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60));
        }
    }

    void legendListsEveryLine()
    {
        Chart c;
        c.datas->lines[0] = LineOf({{0, 5}, {20, 5}}, Qt::green);
        c.datas->lines[0].name = QStringLiteral("电压");
        c.datas->lines[1] = LineOf({{0, 15}, {20, 15}}, Qt::magenta);
        c.datas->lines[1].name = QStringLiteral("电流");
        c.datas->lines[1].enabled = false;
        const QImage image = c.Paint();
        const QRect plot = c.chart.plotRect();
        // The legend's line samples sit 5 to 37 pixels into the box at the top right.
        bool green = false;
        bool magenta = false;
        for (int y = plot.top() + 8; y < plot.top() + 60; ++y) {
            for (int x = plot.right() - 150; x < plot.right() - 8; ++x) {
                const QColor p(image.pixel(x, y));
                green = green || (p.green() > 200 && p.red() < 120 && p.blue() < 120);
                magenta = magenta || IsMagenta(p.rgb());
            }
        }
        QVERIFY(green);
        QVERIFY(magenta); // a disabled line keeps its legend entry
        c.chart.setShowLegend(false);
        c.datas->lines[1].enabled = true;
        c.datas->lines[1].points.clear();
        const QImage plain = c.Paint();
        for (int y = plot.top() + 8; y < plot.top() + 60; ++y)
            for (int x = plot.right() - 150; x < plot.right() - 8; ++x)
                QVERIFY(!IsMagenta(plain.pixel(x, y)));
    }

    void shortMoveIsAClick()
    {
        Chart c;
        c.datas->lines[0] = LineOf({{0, 5}, {20, 5}});
        c.Paint();
        QVector<QPoint> clicked;
        // The signal carries the mouse event; only its position is kept.
        connect(&c.chart, &KCurveChart::mouseLeftButtonClicked, [&](QMouseEvent* e) { clicked << e->pos(); });
        c.Mouse(QEvent::MouseButtonPress, QPoint(200, 100));
        c.Mouse(QEvent::MouseMove, QPoint(201, 101));
        // A one-pixel wobble pans by one pixel's worth, then the release clicks.
        c.chart.keyTicker()->setRange({0, 20});
        c.chart.valueTicker()->setRange({0, 20});
        c.Mouse(QEvent::MouseButtonRelease, QPoint(201, 101));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(c.Key(), Range(0, 20));
        QCOMPARE(c.Value(), Range(0, 20));
        QCOMPARE(c.datas->clicks.size(), 1);
        // The source records one click, and its second field equals 2, the value the fixture
        // passes to setGraphId.
        QCOMPARE(std::get<1>(c.datas->clicks[0]), 2);

        // Two pixels apart is a drag, not a click.
        c.Mouse(QEvent::MouseButtonPress, QPoint(200, 100));
        c.Mouse(QEvent::MouseButtonRelease, QPoint(202, 100));
        QCOMPARE(clicked.size(), 1);

        // With click handling off the signal still comes, nothing else.
        c.chart.setClickEnabled(false);
        // The widget is 300 px tall, so y = 280 lies near its bottom edge, below the plot. With
        // click handling off this click neither selects the key axis nor reaches the source.
        c.Click(QPoint(100, 280));
        QCOMPARE(clicked.size(), 2);
        QVERIFY(!c.chart.keyTicker()->selected());
        QCOMPARE(c.datas->clicks.size(), 1);
        c.chart.setClickEnabled(true);
        // 8 px below the plot lies in the key axis area; clicking there selects that axis.
        c.Click(QPoint(100, c.chart.plotRect().bottom() + 8));
        QVERIFY(c.chart.keyTicker()->selected());
    }

    void dragPans()
    {
        Chart c;
        const double keyScale = c.chart.keyTicker()->scale();
        const double valueScale = c.chart.valueTicker()->scale();
        c.Mouse(QEvent::MouseButtonPress, QPoint(200, 100));
        c.Mouse(QEvent::MouseMove, QPoint(230, 120));
        c.Mouse(QEvent::MouseButtonRelease, QPoint(230, 120));
        // The scale acts as pixels per unit. Dragging 30 px right moves the key range 30/scale
        // lower. Dragging 20 px down raises the value range by 20/scale, since screen y grows
        // downward.
        QVERIFY(Near(c.Key(), Range(-30 / keyScale, 20 - 30 / keyScale)));
        QVERIFY(Near(c.Value(), Range(20 / valueScale, 20 + 20 / valueScale)));

        // With the key axis selected only the key axis moves.
        c.chart.keyTicker()->setRange({0, 20});
        c.chart.valueTicker()->setRange({0, 20});
        c.Paint();
        c.Click(QPoint(100, c.chart.plotRect().bottom() + 8));
        QVERIFY(c.chart.keyTicker()->selected());
        c.Mouse(QEvent::MouseButtonPress, QPoint(200, 100));
        c.Mouse(QEvent::MouseMove, QPoint(230, 120));
        c.Mouse(QEvent::MouseButtonRelease, QPoint(230, 120));
        QVERIFY(Near(c.Key(), Range(-30 / keyScale, 20 - 30 / keyScale)));
        QCOMPARE(c.Value(), Range(0, 20));

        // Ctrl held during the move (read from the event) does not drag.
        c.chart.keyTicker()->setRange({0, 20});
        c.Mouse(QEvent::MouseButtonPress, QPoint(200, 100));
        // The modifier is given only on the move event, so the chart has to read it from that
        // event.
        c.Mouse(QEvent::MouseMove, QPoint(230, 120), Qt::ControlModifier);
        c.Mouse(QEvent::MouseButtonRelease, QPoint(230, 120));
        QCOMPARE(c.Key(), Range(0, 20));
    }

    void wheelScrollsTenthOfWidth()
    {
        Chart c;
        const double keyScale = c.chart.keyTicker()->scale();
        // One notch (120) scrolls the key range by 50 px worth, a tenth of the 500 px width, to
        // lower keys. The value axis stays put.
        c.Wheel(120, QPoint(200, 100));
        QVERIFY(Near(c.Key(), Range(-50 / keyScale, 20 - 50 / keyScale)));
        QCOMPARE(c.Value(), Range(0, 20));
        // Two notches back go from -50/scale to +50/scale, a net 100 px.
        c.Wheel(-240, QPoint(200, 100));
        QVERIFY(Near(c.Key(), Range(50 / keyScale, 20 + 50 / keyScale)));
    }

    // A chart the wheel does not move (a preview) leaves the wheel to what
    // holds it, so that a column of previews scrolls under the wheel.
    void stillChartLeavesTheWheel_data()
    {
        QTest::addColumn<bool>("moves");
        QTest::newRow("a chart the wheel moves") << true;
        QTest::newRow("a still chart") << false;
    }
    void stillChartLeavesTheWheel()
    {
        QFETCH(bool, moves);
        Chart c;
        c.chart.setScrollEnabled(moves);
        c.chart.setZoomEnabled(moves);
        // Both a plain wheel and a Ctrl wheel are sent.
        for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            QWheelEvent event(QPointF(200, 100), QPointF(c.chart.mapToGlobal(QPoint(200, 100))), QPoint(), QPoint(0, 120),
                              Qt::NoButton, mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&c.chart, &event);
            // The event must be accepted exactly when scrolling and zooming are on; otherwise it
            // is left for the parent.
            QCOMPARE(event.isAccepted(), moves);
        }
        if (!moves)
            QCOMPARE(c.Key(), Range(0, 20));
    }

    void touchpadDeltasAccumulate()
    {
        Chart c;
        const double keyScale = c.chart.keyTicker()->scale();
        // Three deltas of 30 add up to 90, less than one notch, so nothing moves yet.
        for (int i = 0; i < 3; ++i)
            c.Wheel(30, QPoint(200, 100));
        QCOMPARE(c.Key(), Range(0, 20));
        // The fourth brings the total to 120 and scrolls by one notch.
        c.Wheel(30, QPoint(200, 100));
        QVERIFY(Near(c.Key(), Range(-50 / keyScale, 20 - 50 / keyScale)));
    }

    void ctrlWheelZoomsAboutCursor()
    {
        Chart c;
        const QPoint cursor(150, 80);
        // The axis values under the cursor before zooming; they must stay under it afterwards.
        const double key = c.chart.keyTicker()->pixelToCoord(cursor.x());
        const double value = c.chart.valueTicker()->pixelToCoord(cursor.y());
        c.Wheel(120, cursor, Qt::ControlModifier);
        // One notch in shrinks each span to 0.85 of its size: 20 becomes 17.
        QVERIFY(Near(c.Key().second - c.Key().first, 20 * 0.85));
        QVERIFY(Near(c.Value().second - c.Value().first, 20 * 0.85));
        QVERIFY(Near(c.chart.keyTicker()->pixelToCoord(cursor.x()), key));
        QVERIFY(Near(c.chart.valueTicker()->pixelToCoord(cursor.y()), value));
        // One notch out divides by 0.85 again (17 / 0.85 = 20), restoring 0..20 within Near.
        c.Wheel(-120, cursor, Qt::ControlModifier);
        QVERIFY(Near(c.Key(), Range(0, 20)));
        QVERIFY(Near(c.Value(), Range(0, 20)));

        // With the value axis selected only the value axis zooms.
        c.Paint();
        // 5 px left of the plot lies in the value axis area; the paint above refreshes plotRect
        // after the zoom.
        c.Click(QPoint(c.chart.plotRect().left() - 5, 100));
        QVERIFY(c.chart.valueTicker()->selected());
        c.Wheel(120, cursor, Qt::ControlModifier);
        QVERIFY(Near(c.Key(), Range(0, 20)));
        QVERIFY(Near(c.Value().second - c.Value().first, 20 * 0.85));
    }

    void ctrlDoesNotStick()
    {
        // Ctrl pressed while the chart had focus, released elsewhere: the next
        // plain wheel scrolls instead of zooming.
        Chart c;
        // Only a press is sent. The wheel event itself carries no modifier, and the next check
        // expects a scroll, not a zoom.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(&c.chart, &press);
        c.Wheel(120, QPoint(200, 100));
        // The span stays 20 and the range moved to negative keys, so this was a scroll, not a
        // zoom.
        QVERIFY(Near(c.Key().second - c.Key().first, 20));
        QVERIFY(c.Key().first < 0);
    }

    void saveImageFile()
    {
        Chart c;
        c.datas->lines[0] = LineOf({{0, 5}, {20, 15}});
        c.Paint();
        QTemporaryDir dir;
        // A zero or negative size, an empty path and an unknown file extension each make saving
        // fail.
        QVERIFY(!c.chart.SaveImageFile(dir.filePath("x.png"), QSize(0, 300)));
        QVERIFY(!c.chart.SaveImageFile(dir.filePath("x.png"), QSize(500, -1)));
        QVERIFY(!c.chart.SaveImageFile(QString(), QSize(500, 300)));
        QVERIFY(!c.chart.SaveImageFile(dir.filePath("x.nosuchformat"), QSize(500, 300)));

        const QRect plot = c.chart.plotRect();
        const double keyScale = c.chart.keyTicker()->scale();
        const QImage before = c.chart.chartImage();
        // Saving at 1000x300 renders separately: the widget's plot rect, scale and image must stay
        // as they were.
        QVERIFY(c.chart.SaveImageFile(dir.filePath("wide.png"), QSize(1000, 300)));
        const QImage saved(dir.filePath("wide.png"));
        QCOMPARE(saved.size(), QSize(1000, 300));
        // The saved chart has its curve; the widget is as it was.
        QCOMPARE(c.chart.plotRect(), plot);
        QCOMPARE(c.chart.keyTicker()->scale(), keyScale);
        QCOMPARE(c.chart.chartImage(), before);
        bool blue = false;
        // The curve rises from 5 to 15 across the keys, so column 500 of the 1000 px picture
        // crosses it somewhere.
        for (int y = 0; y < saved.height() && !blue; ++y)
            blue = qBlue(saved.pixel(500, y)) > 200 && qRed(saved.pixel(500, y)) < 60;
        QVERIFY(blue);
        // Clicks still test the widget's own picture.
        const QPoint on(int(c.chart.keyTicker()->coordToPixel(10)), int(c.chart.valueTicker()->coordToPixel(10)));
        c.Click(on);
        QCOMPARE(c.datas->clicks.size(), 1);
        // The third field of the recorded click is expected to be set for a click on the curve.
        QVERIFY(std::get<2>(c.datas->clicks[0]));
    }

    void newSourceDropsOldGraphs()
    {
        Chart c;
        c.datas->lines[0] = LineOf({{0, 5}, {20, 5}});
        c.datas->lines[1] = LineOf({{0, 15}, {20, 15}});
        c.Paint();
        QCOMPARE(c.chart.graphLineIds(), (QList<int>{0, 1}));
        c.datas->lines.remove(1);
        c.Paint();
        QCOMPARE(c.chart.graphLineIds(), QList<int>{0});

        QSharedPointer<FakeDatas> other(new FakeDatas);
        other->lines[0] = LineOf({{0, 12}, {20, 12}}, Qt::green);
        // Switching the source clears the graph ids at once, before any paint.
        c.chart.setGraphDatas(other);
        QVERIFY(c.chart.graphLineIds().isEmpty());
        const QImage image = c.Paint();
        const int x = int(c.chart.keyTicker()->coordToPixel(7));
        const QRgb newLine = image.pixel(x, int(c.chart.valueTicker()->coordToPixel(12)));
        QVERIFY(qGreen(newLine) > 150 && qBlue(newLine) < 100);
        const QRgb oldLine = image.pixel(x, int(c.chart.valueTicker()->coordToPixel(5)));
        // The old source's blue line at value 5 must not be drawn.
        QVERIFY(!(qBlue(oldLine) > 150 && qRed(oldLine) < 100));
        // The chart must have read from the new source.
        QVERIFY(other->fetches > 0);
    }

    void paintEventShowsTheChart()
    {
        Chart c;
        // The fixture painted before this line existed. grab still shows the curve, so the paint
        // event draws the current data.
        c.datas->lines[0] = LineOf({{0, 5}, {20, 15}});
        const QImage shown = c.chart.grab().toImage();
        QCOMPARE(shown.size(), QSize(500, 300));
        const QPoint on(int(c.chart.keyTicker()->coordToPixel(10)), int(c.chart.valueTicker()->coordToPixel(10)));
        QVERIFY(qBlue(shown.pixel(on)) > 200 && qRed(shown.pixel(on)) < 100);
        // The shown pixel must match the chart's own image.
        QCOMPARE(shown.pixel(on), c.chart.chartImage().pixel(on));
    }

    // A repaint keeps what lies under the curves and puts back what the last
    // curves covered: after any change it is the picture a chart painting
    // the same state for the first time has.
    void repaintIsAFirstPaint_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("nothing") << Change([](Chart&) {});
        QTest::newRow("the curve moves") << Change([](Chart& c) { c.datas->lines[0].points = {{0, 15}, {20, 3}}; });
        QTest::newRow("a line goes") << Change([](Chart& c) { c.datas->lines.remove(1); });
        QTest::newRow("a line is disabled") << Change([](Chart& c) { c.datas->lines[1].enabled = false; });
        QTest::newRow("a line is renamed")
            << Change([](Chart& c) { c.datas->lines[1].name = QStringLiteral("电流"); });
        QTest::newRow("thicker, with points") << Change([](Chart& c) {
            c.datas->lines[0].width = 4;
            c.datas->lines[0].pointType = 1;
            c.datas->lines[0].pointSize = 5;
        });
        QTest::newRow("smooth") << Change([](Chart& c) { c.datas->lines[0].curveType = 2; });
        QTest::newRow("the mark moves") << Change([](Chart& c) { c.chart.setMarkLine(true, 12); });
        QTest::newRow("the mark goes") << Change([](Chart& c) { c.chart.setMarkLine(false, 0); });
        QTest::newRow("new title") << Change([](Chart& c) { c.chart.setTitle(QStringLiteral("Voltage")); });
        QTest::newRow("no title") << Change([](Chart& c) { c.chart.setTitle(QString()); });
        QTest::newRow("no legend") << Change([](Chart& c) { c.chart.setShowLegend(false); });
        QTest::newRow("frame pen") << Change([](Chart& c) { c.chart.setFramePen(QPen(Qt::red, 3)); });
        QTest::newRow("time moves on") << Change([](Chart& c) { c.chart.keyTicker()->setRange({1, 21}); });
        QTest::newRow("values rescaled") << Change([](Chart& c) { c.chart.valueTicker()->setRange({-5, 30}); });
        QTest::newRow("axis selected") << Change([](Chart& c) { c.chart.valueTicker()->setSelected(true); });
        QTest::newRow("no time labels") << Change([](Chart& c) { c.chart.keyTicker()->setTickLabels(false); });
        QTest::newRow("no sub-ticks") << Change([](Chart& c) { c.chart.valueTicker()->setSubTicks(false); });
        QTest::newRow("resized") << Change([](Chart& c) { c.chart.resize(420, 260); });
        QTest::newRow("'.' for a decimal point") << Change([](Chart& c) {
            c.chart.setLocale(QLocale(QLocale::German));
            c.chart.valueTicker()->setRange({0.5, 1.5});
        });
    }
    void repaintIsAFirstPaint()
    {
        QFETCH(Change, change);
        // Two named lines (one dips to 2 at key 10), a mark at key 5 and values 0..20 form the
        // state every row changes.
        const Change setUp = [](Chart& c) {
            c.datas->lines[0] = LineOf({{0, 5}, {20, 15}});
            c.datas->lines[0].name = QStringLiteral("电压");
            c.datas->lines[1] = LineOf({{0, 12}, {10, 2}, {20, 12}}, Qt::magenta);
            c.datas->lines[1].name = QStringLiteral("功率");
            c.chart.setMarkLine(true, 5);
            c.chart.valueTicker()->setRange({0, 20});
        };
        ComparesWithFirstPaint(setUp, change);
    }

    // The same for a dense line, whose ink each column restores on its own:
    // what the last paint inked anywhere in a column is put back.
    void denseRepaintIsAFirstPaint_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<Change>("change");
        QTest::newRow("nothing") << int(Dense) << Change([](Chart&) {});
        QTest::newRow("the spikes move") << int(Dense) << Change([](Chart& c) { c.datas->lines[0] = DenseLine(37); });
        QTest::newRow("the spikes go") << int(Dense) << Change([](Chart& c) { c.datas->lines[0] = DenseLine(0); });
        QTest::newRow("the line ends earlier")
            << int(Dense) << Change([](Chart& c) { c.datas->lines[0].points.resize(1700); });
        QTest::newRow("thick, with points") << int(Dense) << Change([](Chart& c) {
            c.datas->lines[0].width = 5;
            c.datas->lines[0].pointType = 1;
            c.datas->lines[0].pointSize = 7;
        });
        QTest::newRow("a value that is not a number")
            << int(Dense) << Change([](Chart& c) { c.datas->lines[0].points[1200].setY(std::nan("")); });
        QTest::newRow("values rescaled")
            << int(Dense) << Change([](Chart& c) { c.chart.valueTicker()->setRange({4, 16}); });
        QTest::newRow("with points, the spikes move") << int(DenseWithPoints) << Change([](Chart& c) {
            c.datas->lines[0].points = DenseLine(37).points;
        });
        QTest::newRow("with points, the line ends earlier")
            << int(DenseWithPoints) << Change([](Chart& c) { c.datas->lines[0].points.resize(1700); });
        QTest::newRow("with points, the points go")
            << int(DenseWithPoints) << Change([](Chart& c) { c.datas->lines[0].pointType = 0; });
        QTest::newRow("a lone point moves")
            << int(LonePoint) << Change([](Chart& c) { c.datas->lines[0].points = {{15, 4}}; });
    }
    void denseRepaintIsAFirstPaint()
    {
        QFETCH(int, first);
        QFETCH(Change, change);
        ComparesWithFirstPaint(
            [first](Chart& c) {
                // Dense lines spike every 100 samples. Hairline points use size 1 and the lone
                // point size 5.
                c.datas->lines[0] = first == LonePoint ? LineOf({{5, 12}}) : DenseLine(100);
                if (first != Dense) {
                    c.datas->lines[0].pointType = 1;
                    c.datas->lines[0].pointSize = first == LonePoint ? 5 : 1;
                }
                // The legend is hidden so only curve ink is compared.
                c.chart.setShowLegend(false);
                c.chart.valueTicker()->setRange({0, 20});
            },
            change);
    }

    // A chart following a running test: the time axis moves on at every
    // paint (standing still now and then), and every paint shows the
    // picture a chart painting the same axes for the first time shows. No
    // grid line, label, mark, legend or curve of an earlier paint stays
    // behind, however the chart keeps what lies under its curves.
    void followingIsAFreshPaint_data()
    {
        QTest::addColumn<bool>("full"); // from the start, or a 60 s window
        QTest::addColumn<double>("newest"); // the newest key at the first paint
        QTest::addColumn<double>("step"); // seconds between two paints
        QTest::addColumn<bool>("selected"); // the time axis selected: its 2 px pen
        QTest::addColumn<int>("rescaleAt"); // the paint after which the values are rescaled
        QTest::addColumn<int>("width"); // of the chart: a narrow one crowds its ticks and labels
        QTest::newRow("60 s window, a sample a paint") << false << 300.0 << 0.1 << false << -1 << 500;
        QTest::newRow("60 s window, labels come and go") << false << 300.0 << 1.3 << false << -1 << 500;
        QTest::newRow("60 s window, an hour's digits come") << false << 3590.0 << 0.6 << false << -1 << 500;
        QTest::newRow("60 s window, selected") << false << 300.0 << 0.7 << true << -1 << 500;
        QTest::newRow("60 s window, values rescaled") << false << 300.0 << 0.4 << false << 20 << 500;
        QTest::newRow("60 s window, crowded") << false << 300.0 << 0.3 << false << -1 << 60;
        QTest::newRow("full range, a sample a paint") << true << 200.0 << 0.1 << false << -1 << 500;
        QTest::newRow("full range, ticks move") << true << 200.0 << 2.3 << false << -1 << 500;
        QTest::newRow("full range, an hour's digits come") << true << 3500.0 << 9.0 << false << -1 << 500;
        QTest::newRow("full range, selected") << true << 200.0 << 1.7 << true << 20 << 500;
        QTest::newRow("full range, crowded") << true << 200.0 << 0.9 << false << -1 << 60;
    }
    void followingIsAFreshPaint()
    {
        QFETCH(bool, full);
        QFETCH(double, newest);
        QFETCH(double, step);
        QFETCH(bool, selected);
        QFETCH(int, rescaleAt);
        QFETCH(int, width);
        // Two lines over 4000 s, one with spikes into the legend's corner.
        QVector<QPointF> wave;
        QVector<QPointF> spikes;
        for (int i = 0; i <= 8000; ++i) {
            const double t = i * 0.5;
            wave << QPointF(t, 10.0 + 4.0 * std::sin(t / 9.0));
            spikes << QPointF(t, i % 53 == 0 ? 19.5 : 6.0 + std::cos(t / 5.0));
        }
        const auto setUp = [&](Chart& c) {
            c.datas->lines[0] = LineOf(wave);
            c.datas->lines[0].name = QStringLiteral("电压");
            c.datas->lines[1] = LineOf(spikes, Qt::magenta);
            c.datas->lines[1].name = QStringLiteral("功率");
            c.chart.setLocaleC();
            c.chart.keyTicker()->setSelected(selected);
            c.chart.resize(width, 300);
        };
        Chart following(true, false);
        setUp(following);
        for (int paint = 0; paint < 60; ++paint) {
            // Values switch to -2..25 for paints after rescaleAt; -1 never rescales.
            const Range values = paint > rescaleAt && rescaleAt >= 0 ? Range(-2, 25) : Range(0, 20);
            // The key axis covers either everything up to the newest key or only the last 60 s.
            const Range keys = full ? Range(0, newest) : Range(newest - 60, newest);
            following.chart.valueTicker()->setRange(values);
            following.chart.keyTicker()->setRange(keys);
            const QImage followed = following.Paint();

            // A new chart each round paints the same state once, as the reference.
            Chart fresh(true, false);
            setUp(fresh);
            fresh.chart.valueTicker()->setRange(values);
            fresh.chart.keyTicker()->setRange(keys);
            QVERIFY2(followed == fresh.Paint(),
                     qPrintable(QString("paint %1, keys %2 to %3").arg(paint).arg(keys.first).arg(keys.second)));
            // Now and then the test pauses for a few paints.
            if (paint % 11 < 8)
                newest += step;
        }
    }

    void emptySourceDrawsFrameAndAxes()
    {
        // The fixture attaches a source, but it has no lines, so there are no graphs. The plot
        // frame is still drawn.
        Chart c;
        const QImage image = c.Paint();
        QVERIFY(c.chart.graphLineIds().isEmpty());
        QVERIFY(Dark(image.pixel(250, c.chart.plotRect().bottom())));
    }
};

KCHART_TEST(TestCurveChart)
#include "tst_curvechart.moc"
