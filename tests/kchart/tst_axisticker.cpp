/*
 * Tests the axis tickers with Qt Test data-driven slots, where each foo_data() fills a table and
 * foo() runs once per row. Helpers generate ticks for a range, record both rangeChanged signals,
 * feed mouse releases straight to the ticker and paint it into a white image. Drawing must come
 * before any pixel mapping, zoom, pan or hit test, since those use the plot rectangle from the
 * last draw. A new ticker starts on the range (0, 20). Both test classes register through
 * KCHART_TEST, so the shared main() runs them in turn.
 */
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

#include "KAxisTicker.h"
#include "KAxisTickerTime.h"
#include "TestMain.h"

using Range = KAxisTicker::Range;
// Lets Range be a QTest column type and be fetched with QFETCH.
Q_DECLARE_METATYPE(Range)
using TickerChange = std::function<void(KAxisTickerTime&)>;
// Lets a std::function travel through a test table, so each row can carry a change to apply.
Q_DECLARE_METATYPE(TickerChange)

namespace {

// One generation's results: the step, the ticks, the sub-ticks and the labels.
struct Generated
{
    double step = 0;
    QVector<double> ticks;
    QVector<double> subTicks;
    QVector<QString> labels;
};

// Asks for the step and the generated vectors separately on the same range. The C locale with 'g'
// and 6 digits keeps labels independent of the machine's locale.
Generated Generate(KAxisTicker& ticker, Range range)
{
    Generated g;
    g.step = ticker.getTickStep(range);
    ticker.generate(range, QLocale::c(), 'g', 6, g.ticks, &g.subTicks, &g.labels);
    return g;
}

// Records both range signals of a ticker.
struct RangeRecorder
{
    // rangeChanged is overloaded, so qOverload picks each signal; both lists fill in emission
    // order.
    explicit RangeRecorder(KAxisTicker& ticker)
    {
        QObject::connect(&ticker, qOverload<Range>(&KAxisTicker::rangeChanged),
                         [this](Range r) { single.append(r); });
        QObject::connect(&ticker, qOverload<Range, Range>(&KAxisTicker::rangeChanged),
                         [this](Range r, Range old) { pairs.append({r, old}); });
    }
    QVector<Range> single;
    QVector<std::pair<Range, Range>> pairs;
};

// Sends a release event with no buttons still held. It goes to MouseClickedEvent directly, without
// a widget. The button defaults to left but can be set.
void LeftClick(KAxisTicker& ticker, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, Qt::NoModifier);
    ticker.MouseClickedEvent(&event);
}

// Relative tolerance for magnitudes above 1, absolute below. Example: 2e6 against 2e6 + 1e-3
// passes, since 1e-9 × 2e6 = 2e-3 covers the gap.
bool Near(double a, double b, double eps = 1e-9)
{
    return std::abs(a - b) <= eps * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

// Draws the ticker into an image of the given size with the given plot area.
QImage DrawInto(KAxisTicker& ticker, QSize size, QRect plot)
{
    // The white fill lets tests find ink by gray level and compare an untouched image against
    // plain white.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ticker.draw(&painter, plot, QRect(QPoint(0, 0), size));
    // Ends painting before the image is returned and inspected.
    painter.end();
    return image;
}

} // namespace

// Tests the numeric ticker: steps, ticks, labels, range rules, pixel mapping, drawing, zoom, pan
// and hit bands.
class TestAxisTicker : public QObject
{
    Q_OBJECT
private slots:
    // Expected step is the range over tickCount rounded to a nice step. For "1.75 rounds up", 7 /
    // 4 = 1.75 becomes 2, so 8 falls outside and only 0 to 6 remain. For "mega", 'g' with 6 digits
    // switches to exponents from 1e6 on.
    void ticks_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("tickCount");
        QTest::addColumn<double>("step");
        QTest::addColumn<QVector<double>>("ticks");
        QTest::addColumn<int>("subTicksPerInterval");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("default") << Range(0, 20) << 4 << 5.0 << QVector<double>{0, 5, 10, 15, 20} << 4
                                 << QStringList{"0", "5", "10", "15", "20"};
        QTest::newRow("unit") << Range(0, 1) << 4 << 0.25 << QVector<double>{0, 0.25, 0.5, 0.75, 1} << 4
                              << QStringList{"0", "0.25", "0.5", "0.75", "1"};
        QTest::newRow("1.75 rounds up") << Range(0, 7) << 4 << 2.0 << QVector<double>{0, 2, 4, 6} << 3
                                        << QStringList{"0", "2", "4", "6"};
        QTest::newRow("negative") << Range(-3, 3) << 4 << 1.0 << QVector<double>{-3, -2, -1, 0, 1, 2, 3} << 4
                                  << QStringList{"-3", "-2", "-1", "0", "1", "2", "3"};
        QTest::newRow("mega") << Range(0, 2e6) << 4 << 5e5 << QVector<double>{0, 5e5, 1e6, 1.5e6, 2e6} << 4
                              << QStringList{"0", "500000", "1e+06", "1.5e+06", "2e+06"};
        QTest::newRow("ten intervals") << Range(230.5, 231.5) << 10 << 0.1
                                       << QVector<double>{230.5, 230.6, 230.7, 230.8, 230.9, 231, 231.1, 231.2, 231.3, 231.4, 231.5}
                                       << 4
                                       << QStringList{"230.5", "230.6", "230.7", "230.8", "230.9", "231", "231.1", "231.2", "231.3", "231.4", "231.5"};
    }
    void ticks()
    {
        QFETCH(Range, range);
        QFETCH(int, tickCount);
        QFETCH(double, step);
        QFETCH(QVector<double>, ticks);
        QFETCH(int, subTicksPerInterval);
        QFETCH(QStringList, labels);

        KAxisTicker ticker(KAxisTicker::ValueAxis, nullptr);
        ticker.setTickCount(tickCount);
        // A fresh ticker for every row, so no generated state carries between rows.
        const Generated g = Generate(ticker, range);
        QVERIFY(Near(g.step, step));
        QCOMPARE(g.ticks.size(), ticks.size());
        for (int i = 0; i < ticks.size(); ++i)
            QVERIFY2(Near(g.ticks[i], ticks[i]), qPrintable(QString::number(g.ticks[i])));
        QCOMPARE(QStringList(g.labels.toList()), labels);
        // Sub-ticks per tick interval for this step: 4 for most steps, 3 for a step of 2.
        QCOMPARE(ticker.getSubTickCount(g.step), subTicksPerInterval);
        // The sub-ticks split the first interval evenly.
        QVERIFY(g.subTicks.size() >= subTicksPerInterval);
        // Sub-tick k of the first interval lies at ticks[0] + (k + 1) × step / (n + 1); for the
        // default row that is 1, 2, 3, 4.
        for (int k = 0; k < subTicksPerInterval; ++k)
            QVERIFY(Near(g.subTicks[k], ticks[0] + (k + 1) * step / (subTicksPerInterval + 1)));
        // Every sub-tick stays within the range, including past the last tick.
        for (double s : g.subTicks)
            QVERIFY(s >= range.first && s <= range.second);
    }

    // Fixed notation: at least the decimals asked for, more where the ticks
    // lie closer; never an exponent.
    void fixedLabels_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("tiny energies") << Range(0, 1e-4) << 4
                                       << QStringList{"0.000000", "0.000025", "0.000050", "0.000075", "0.000100"};
        QTest::newRow("step finer than the decimals") << Range(0, 0.001) << 4
                                                      << QStringList{"0.00000", "0.00025", "0.00050", "0.00075", "0.00100"};
        QTest::newRow("the decimals asked for") << Range(0, 2) << 4
                                                << QStringList{"0.0000", "0.5000", "1.0000", "1.5000", "2.0000"};
        QTest::newRow("whole steps") << Range(0, 800) << 2
                                     << QStringList{"0.00", "200.00", "400.00", "600.00", "800.00"};
        QTest::newRow("negative") << Range(-0.002, 0.002) << 3
                                  << QStringList{"-0.002", "-0.001", "0.000", "0.001", "0.002"};
    }
    void fixedLabels()
    {
        QFETCH(Range, range);
        QFETCH(int, decimals);
        QFETCH(QStringList, labels);
        KAxisTicker ticker(KAxisTicker::ValueAxis, nullptr);
        // The format is set before the range, so the generation triggered below uses both.
        ticker.setNumberFormat('f', decimals);
        ticker.setRange(range);
        ticker.labelSize(); // generates with the ticker's own format
        QCOMPARE(QStringList(ticker.labels().toList()), labels);
    }

    // A short axis takes fewer, wider intervals: at most as many as it has
    // room for, each a nice step.
    void tickRoom_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<Range>("range");
        QTest::addColumn<double>("step");
        QTest::newRow("room enough") << 10000 << Range(0, 20) << 5.0;
        QTest::newRow("one interval") << 1 << Range(0, 0.15) << 0.2;
        QTest::newRow("2500 is too small") << 1 << Range(0, 3000) << 5000.0;
        QTest::newRow("past a power of ten") << 1 << Range(0, 1000.5) << 2000.0;
        QTest::newRow("exactly one") << 1 << Range(0, 1000) << 1000.0;
    }
    void tickRoom()
    {
        QFETCH(int, pixels);
        QFETCH(Range, range);
        QFETCH(double, step);
        KAxisTicker ticker(KAxisTicker::ValueAxis, nullptr);
        // Room in pixels bounds how many intervals the step may make.
        ticker.setTickRoom(pixels);
        QVERIFY2(Near(ticker.getTickStep(range), step), qPrintable(QString::number(ticker.getTickStep(range))));
    }

    // A value axis a few labels high (a small chart on a 1024 x 600 screen)
    // still shows two labelled ticks where two labels fit one above the
    // other, and never packs them closer than a label's height.
    void shortAxisKeepsTwoTicks_data()
    {
        QTest::addColumn<double>("labels"); // the axis's length in label heights
        QTest::addColumn<Range>("range");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("voltage around 230") << 2.6 << Range(207, 253) << 2;
        QTest::newRow("current from zero") << 2.0 << Range(-120, 920) << 2;
        QTest::newRow("power factor") << 2.0 << Range(0.882, 1.078) << 2;
        QTest::newRow("from one to one and a half") << 2.0 << Range(0.45, 1.55) << 2;
        QTest::newRow("a flat line") << 2.6 << Range(229.5, 230.5) << 2;
        QTest::newRow("room for one label") << 1.2 << Range(207, 253) << 1;
        QTest::newRow("room enough") << 10.0 << Range(0, 250) << 4;
    }
    // Each row's axis length is given in label heights and turned into pixels, so the check holds
    // for any font.
    void shortAxisKeepsTwoTicks()
    {
        QFETCH(double, labels);
        QFETCH(Range, range);
        QFETCH(int, atLeast);
        KAxisTicker ticker(KAxisTicker::ValueAxis, nullptr);
        ticker.setNumberFormat('f', 0);
        // Measured with no decimals on the default range, before room and range are set.
        const int labelHeight = ticker.labelSize().height();
        QVERIFY(labelHeight > 0);
        // Example: 2.6 label heights of 14 pixels give 36 pixels of room.
        const int pixels = qRound(labels * labelHeight);
        ticker.setTickRoom(pixels);
        ticker.setRange(range);
        // Regenerates for the new range and room before ticks and labels are read.
        ticker.labelSize();
        QVector<double> inside;
        // Only ticks within the range count toward the minimum and the spacing.
        for (double tick : ticker.ticks())
            if (tick >= range.first && tick <= range.second)
                inside.append(tick);
        QVERIFY2(inside.size() >= atLeast, qPrintable(QStringList(ticker.labels().toList()).join(' ')));
        const QStringList texts = ticker.labels().toList();
        // With 0 decimals, ticks closer than 1 could print the same text; every label must be
        // distinct.
        QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
        for (int i = 1; i < inside.size(); ++i) {
            // Pixel distance is the ticks' share of the range times the axis length in pixels.
            const double apart = (inside[i] - inside[i - 1]) / (range.second - range.first) * pixels;
            QVERIFY2(apart >= labelHeight, qPrintable(QString::number(apart)));
        }
    }

    // Decimals a step needs in fixed notation: 0.25 needs 2 and 2.5e-5 needs 6; 1e-20 is capped at
    // 15, and a zero step needs none.
    void stepDecimals_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        QTest::newRow("5") << 5.0 << 0;
        QTest::newRow("500000") << 5e5 << 0;
        QTest::newRow("0.25") << 0.25 << 2;
        QTest::newRow("0.1") << 0.1 << 1;
        QTest::newRow("2.5e-5") << 2.5e-5 << 6;
        QTest::newRow("1e-20 at most 15") << 1e-20 << 15;
        QTest::newRow("not a step") << 0.0 << 0;
    }
    void stepDecimals()
    {
        QFETCH(double, step);
        QFETCH(int, decimals);
        QCOMPARE(KAxisTicker::stepDecimals(step), decimals);
    }

    // Candidates are 1, 2, 2.5, 5 and 10. Equal distances resolve upward: 1.5 gives 2, and 3.75
    // gives 5. Targets outside the list get the nearest end.
    void pickClosest_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("expected");
        QTest::newRow("tie goes up") << 1.5 << 2.0;
        QTest::newRow("nearer below") << 2.2 << 2.0;
        QTest::newRow("below all") << 0.5 << 1.0;
        QTest::newRow("above all") << 12.0 << 10.0;
        QTest::newRow("3.75 tie") << 3.75 << 5.0;
    }
    void pickClosest()
    {
        QFETCH(double, target);
        QFETCH(double, expected);
        KAxisTicker ticker(KAxisTicker::ValueAxis, nullptr);
        QCOMPARE(ticker.pickClosest(target, {1, 2, 2.5, 5, 10}), expected);
        // With a single candidate, that candidate is returned whatever the target.
        QCOMPARE(ticker.pickClosest(target, {7}), 7.0);
    }

    void rangeRule()
    {
        KAxisTicker ticker(KAxisTicker::KeyAxis, nullptr);
        RangeRecorder rec(ticker);
        // An empty range is refused with no signal, and (0, 20) equals the current range.
        ticker.setRange({5, 5});
        QVERIFY(rec.single.isEmpty());
        ticker.setRange({0, 20});
        QVERIFY(rec.single.isEmpty());
        // The unchanged test compares the candidate before ordering.
        ticker.setRange({20, 0});
        QCOMPARE(rec.single.size(), 1);
        QCOMPARE(rec.single[0], Range(0, 20));
        QCOMPARE(rec.pairs.size(), 1);
        // The pair signal carries the new range first and the old one second.
        QCOMPARE(rec.pairs[0].first, Range(0, 20));
        QCOMPARE(rec.pairs[0].second, Range(0, 20));
        // A reversed range is stored in order, and the old range reported is (0, 20).
        ticker.setRange({3, -1});
        QCOMPARE(ticker.range(), Range(-1, 3));
        QCOMPARE(rec.pairs.last().second, Range(0, 20));
    }

    // Non-finite ranges and ranges outside the size limits are refused.
    void untickableRangesRefused_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<Range>("candidate");
        QTest::newRow("nan") << Range(nan, 1);
        QTest::newRow("inf") << Range(0, inf);
        QTest::newRow("-inf") << Range(-inf, 0);
        QTest::newRow("too small") << Range(0, 1e-290);
        QTest::newRow("too large") << Range(-1e300, 1e300);
    }
    void untickableRangesRefused()
    {
        QFETCH(Range, candidate);
        KAxisTicker ticker(KAxisTicker::KeyAxis, nullptr);
        RangeRecorder rec(ticker);
        // A refused range leaves (0, 20) in place and emits neither signal.
        ticker.setRange(candidate);
        QCOMPARE(ticker.range(), Range(0, 20));
        QVERIFY(rec.single.isEmpty());
    }

    void endlessZoomStaysTickable()
    {
        // Both directions, with milliseconds in the format; each zoom follows a draw so it maps
        // the same 350-pixel plot.
        for (bool zoomIn : {true, false}) {
            KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
            ticker.setTimeFormat(QStringLiteral("%d-%h:%m:%s:%z"));
            QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            for (int i = 0; i < 6000; ++i) {
                ticker.draw(&painter, QRect(40, 10, 350, 260), image.rect());
                ticker.zoom(zoomIn, 100, 50);
            }
            const Range r = ticker.range();
            // After 6000 steps the range must still be finite, ordered, within the size limits and
            // under the tick cap.
            QVERIFY(std::isfinite(r.first) && std::isfinite(r.second) && r.first < r.second);
            QVERIFY(r.second - r.first >= KAxisTicker::kMinRangeSize);
            QVERIFY(r.second - r.first <= KAxisTicker::kMaxRangeSize);
            QVERIFY(ticker.ticks().size() <= KAxisTicker::kMaxGeneratedTicks);
        }
    }

    void tickCountBounds()
    {
        KAxisTicker ticker(KAxisTicker::ValueAxis, nullptr);
        // Zero and negative counts fall back to 4; oversized counts are clamped to kMaxTickCount.
        ticker.setTickCount(0);
        QCOMPARE(ticker.tickCount(), 4);
        ticker.setTickCount(-3);
        QCOMPARE(ticker.tickCount(), 4);
        ticker.setTickCount(2000000000);
        QCOMPARE(ticker.tickCount(), KAxisTicker::kMaxTickCount);
        // A step far too small for the range gives no ticks rather than billions.
        QVERIFY(ticker.createTickVector(1e-12, Range(0, 1)).isEmpty());
        // Near 1e300 a step of 1 cannot move a double, and no ticks are produced.
        QVERIFY(ticker.createTickVector(1.0, Range(1e300, 1e300 + 1e290)).isEmpty());
        // Both ends count: step 1 over (0, 3) gives 0, 1, 2, 3.
        QCOMPARE(ticker.createTickVector(1.0, Range(0, 3)).size(), 4);
    }

    void mappingAfterDraw()
    {
        KAxisTicker key(KAxisTicker::KeyAxis, nullptr);
        KAxisTicker value(KAxisTicker::ValueAxis, nullptr);
        // Plot left 50, right 450, top 20, bottom 220, so 400 by 200 pixels between the edges.
        const QRect plot(50, 20, 401, 201);
        DrawInto(key, QSize(500, 300), plot);
        DrawInto(value, QSize(500, 300), plot);
        // Key axis: 400 pixels over 20 units is 20 per unit, so 5 maps to 50 + 100 = 150.
        QCOMPARE(key.scale(), 20.0);
        QCOMPARE(key.coordToPixel(5), 150.0);
        QCOMPARE(key.pixelToCoord(150), 5.0);
        // Value axis: 200 pixels over 20 units is 10 per unit, growing upward, so 20 maps to the
        // top at 20 and 0 to the bottom at 220.
        QCOMPARE(value.scale(), 10.0);
        QCOMPARE(value.coordToPixel(20), 20.0);
        QCOMPARE(value.coordToPixel(0), 220.0);
        QCOMPARE(value.pixelToCoord(120), 10.0);
    }

    void drawnGridAndLabels()
    {
        KAxisTicker value(KAxisTicker::ValueAxis, nullptr);
        const QRect plot(60, 20, 401, 201);
        const QImage image = DrawInto(value, QSize(500, 300), plot);
        // Frame lines on both edges, a grid line at tick 10, and label ink to
        // the left of the plot beside it.
        QVERIFY(qGray(image.pixel(60, 100)) < 200);
        QVERIFY(qGray(image.pixel(460, 100)) < 200);
        // y 100 is value 12, between ticks, so the plot's middle stays pure white there.
        QVERIFY(qGray(image.pixel(200, 100)) == 255);
        // Value 10 maps to 220 − 100 = 120.
        const int y = static_cast<int>(value.coordToPixel(10));
        QVERIFY(qGray(image.pixel(61, y)) < 128); // tick mark
        bool ink = false;
        // Looks for label ink within 5 pixels above or below the tick, anywhere left of the plot.
        for (int x = 0; x < 60 && !ink; ++x)
            for (int dy = -5; dy <= 5 && !ink; ++dy)
                ink = qGray(image.pixel(x, y + dy)) < 128;
        QVERIFY(ink);
    }

    // Plots with no positive width or height.
    void noRoomDrawsNothing_data()
    {
        QTest::addColumn<QRect>("plot");
        QTest::newRow("zero width") << QRect(50, 20, 0, 100);
        QTest::newRow("negative width") << QRect(50, 20, -30, 100);
        QTest::newRow("negative height") << QRect(50, 20, 100, -5);
    }
    void noRoomDrawsNothing()
    {
        QFETCH(QRect, plot);
        // Both axis types must paint nothing and keep their state.
        for (int type : {int(KAxisTicker::KeyAxis), int(KAxisTicker::ValueAxis)}) {
            KAxisTicker ticker(type, nullptr);
            const QImage image = DrawInto(ticker, QSize(200, 200), plot);
            QImage white(image.size(), image.format());
            white.fill(Qt::white);
            QCOMPARE(image, white);
            // Without room there is no mapping, so pixels map to 0 and moves are ignored.
            QCOMPARE(ticker.pixelToCoord(10), 0.0);
            ticker.moveRange(10);
            QCOMPARE(ticker.range(), Range(0, 20));
        }
    }

    // Zooming in shrinks the range from 20 to 17 about the coordinate under the pointer, which
    // keeps its place. Key x 250 is coordinate 10, giving 1.5 to 18.5; x 50 is 0, giving 0 to 17.
    // Value y 20 is 20, giving 3 to 20.
    void zoomInAndOutReturns_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<Range>("zoomedIn");
        QTest::newRow("key at centre") << int(KAxisTicker::KeyAxis) << 250 << 0 << Range(1.5, 18.5);
        QTest::newRow("key at left edge") << int(KAxisTicker::KeyAxis) << 50 << 0 << Range(0, 17);
        QTest::newRow("value at centre") << int(KAxisTicker::ValueAxis) << 0 << 120 << Range(1.5, 18.5);
        QTest::newRow("value at top") << int(KAxisTicker::ValueAxis) << 0 << 20 << Range(3, 20);
    }
    void zoomInAndOutReturns()
    {
        QFETCH(int, type);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(Range, zoomedIn);
        KAxisTicker ticker(type, nullptr);
        DrawInto(ticker, QSize(500, 300), QRect(50, 20, 401, 201));
        ticker.zoom(true, x, y);
        QVERIFY(Near(ticker.range().first, zoomedIn.first));
        QVERIFY(Near(ticker.range().second, zoomedIn.second));
        // The chart repaints after every wheel step; zoom out about the same pixel.
        DrawInto(ticker, QSize(500, 300), QRect(50, 20, 401, 201));
        // Zooming out about the same pixel undoes the zoom in, back to (0, 20) within 1e-12.
        ticker.zoom(false, x, y);
        QVERIFY(Near(ticker.range().first, 0.0, 1e-12));
        QVERIFY(Near(ticker.range().second, 20.0, 1e-12));
    }

    void panAndMove()
    {
        KAxisTicker key(KAxisTicker::KeyAxis, nullptr);
        KAxisTicker value(KAxisTicker::ValueAxis, nullptr);
        DrawInto(key, QSize(500, 300), QRect(50, 20, 401, 201));
        DrawInto(value, QSize(500, 300), QRect(50, 20, 401, 201));
        // Dragging right moves the keys to smaller values, dragging down the
        // values to larger ones.
        key.pan(QSize(40, 30));
        value.pan(QSize(40, 30));
        // 40 pixels at 20 per unit is 2 units, and 30 pixels at 10 per unit is 3.
        QCOMPARE(key.range(), Range(-2, 18));
        QCOMPARE(value.range(), Range(3, 23));
    }

    void hitBandsAndSelection_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("hit");
        // Plot (50, 20) 401 x 201: right 450, bottom 220; tick length 5.
        QTest::newRow("key label band") << int(KAxisTicker::KeyAxis) << QPoint(200, 230) << true;
        QTest::newRow("key bottom tick band") << int(KAxisTicker::KeyAxis) << QPoint(200, 215) << true;
        QTest::newRow("key above bottom band") << int(KAxisTicker::KeyAxis) << QPoint(200, 214) << false;
        QTest::newRow("key top band") << int(KAxisTicker::KeyAxis) << QPoint(450, 24) << true;
        QTest::newRow("key below top band") << int(KAxisTicker::KeyAxis) << QPoint(200, 25) << false;
        QTest::newRow("key left of plot") << int(KAxisTicker::KeyAxis) << QPoint(49, 230) << false;
        QTest::newRow("key far below labels") << int(KAxisTicker::KeyAxis) << QPoint(200, 290) << false;
        QTest::newRow("value label band") << int(KAxisTicker::ValueAxis) << QPoint(40, 100) << true;
        QTest::newRow("value left tick band") << int(KAxisTicker::ValueAxis) << QPoint(54, 100) << true;
        QTest::newRow("value inside plot") << int(KAxisTicker::ValueAxis) << QPoint(56, 100) << false;
        QTest::newRow("value right band") << int(KAxisTicker::ValueAxis) << QPoint(448, 100) << true;
        QTest::newRow("value below plot") << int(KAxisTicker::ValueAxis) << QPoint(40, 230) << false;
        QTest::newRow("value far left") << int(KAxisTicker::ValueAxis) << QPoint(2, 100) << false;
    }
    void hitBandsAndSelection()
    {
        QFETCH(int, type);
        QFETCH(QPoint, pos);
        QFETCH(bool, hit);
        KAxisTicker ticker(type, nullptr);
        DrawInto(ticker, QSize(500, 300), QRect(50, 20, 401, 201));
        QCOMPARE(ticker.hitTest(pos.x(), pos.y()), hit);
        // A right click never selects.
        LeftClick(ticker, pos, Qt::RightButton);
        QVERIFY(!ticker.selected());
        LeftClick(ticker, pos);
        // A left click selects on a hit; a miss leaves the axis unselected.
        QCOMPARE(ticker.selected(), hit);
    }

    void selectedAxisDrawsBlueAndBold()
    {
        KAxisTicker key(KAxisTicker::KeyAxis, nullptr);
        const QRect plot(50, 20, 401, 201);
        DrawInto(key, QSize(500, 300), plot);
        const QSize plainLabels = key.labelSize();
        // This point lies in the key label band.
        LeftClick(key, QPoint(200, 230));
        QVERIFY(key.selected());
        const QImage image = DrawInto(key, QSize(500, 300), plot);
        QCOMPARE(QColor(image.pixel(100, plot.bottom())), QColor(Qt::blue)); // 2 pixels wide
        // Selected labels are bold and so at least as wide.
        QVERIFY(key.labelSize().width() >= plainLabels.width());
        // A left click inside the plot misses and deselects.
        LeftClick(key, QPoint(200, 100));
        QVERIFY(!key.selected());
        const QImage plain = DrawInto(key, QSize(500, 300), plot);
        const QColor frame(plain.pixel(100, plot.bottom()));
        // The unselected frame is a gray with equal red and blue, darker than 200.
        QVERIFY(frame.blue() == frame.red() && qGray(frame.rgb()) < 200);
    }

    void labelsOff()
    {
        // A new ticker has labels, so its label size has height.
        KAxisTicker key(KAxisTicker::KeyAxis, nullptr);
        QVERIFY(key.labelSize().height() > 0);
        key.setTickLabels(false);
        // With labels off the size is empty and drawing produces no labels.
        QCOMPARE(key.labelSize(), QSize(0, 0));
        DrawInto(key, QSize(500, 300), QRect(50, 20, 401, 201));
        QVERIFY(key.labels().isEmpty());
        key.setSubTicks(false);
        DrawInto(key, QSize(500, 300), QRect(50, 20, 401, 201));
        QVERIFY(key.subTickVector().isEmpty());
        // Turning labels and sub-ticks off leaves the five ticks 0 to 20.
        QCOMPARE(key.ticks().size(), 5);
    }
};

// Tests the time ticker, which writes seconds through a format of %d, %h, %m, %s and %z units.
class TestAxisTickerTime : public QObject
{
    Q_OBJECT
private slots:
    // Units above minutes are dropped while zero: 65 s gives "01:05", 3600 gives "01:00:00". With
    // no %d, hours run past 24. Negative values take a leading minus. 86465 is 1 day and 65 s, and
    // 3661.007 is 1 h 1 min 1 s 7 ms.
    void labels_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("label");
        const QString hms = QStringLiteral("%h:%m:%s");
        const QString dhms = QStringLiteral("%d-%h:%m:%s");
        const QString dhmsz = QStringLiteral("%d-%h:%m:%s:%z");
        QTest::newRow("65 s") << hms << 65.0 << "01:05";
        QTest::newRow("zero") << hms << 0.0 << "00:00";
        QTest::newRow("one hour") << hms << 3600.0 << "01:00:00";
        QTest::newRow("hours past a day") << hms << 90000.0 << "25:00:00";
        QTest::newRow("negative") << hms << -65.0 << "-01:05";
        QTest::newRow("negative hours") << hms << -3725.0 << "-01:02:05";
        QTest::newRow("days, hours dropped") << dhms << 3700.0 << "01:01:40";
        QTest::newRow("one day") << dhms << 86465.0 << "1-00:01:05";
        QTest::newRow("ten days") << dhms << 216000.0 * 4 << "10-00:00:00";
        QTest::newRow("milliseconds") << dhmsz << 1.5 << "00:01:500";
        // Rounding to milliseconds carries into the seconds: 2.9999999999 prints as 3.000.
        QTest::newRow("ms carry") << dhmsz << 2.9999999999 << "00:03:000";
        QTest::newRow("negative ms") << dhmsz << -0.25 << "-00:00:250";
        QTest::newRow("ms with hours") << dhmsz << 3661.007 << "01:01:01:007";
        // Far beyond 32 bits of days or hours.
        QTest::newRow("huge days") << dhms << 1e12 << "11574074-01:46:40";
        QTest::newRow("huge hours") << hms << 1e13 << "2777777777:46:40";
        // Too many days for an integer: the days print in exponent form and the smaller units as
        // zeros.
        QTest::newRow("beyond 64 bits") << dhms << 1e250 << "1.15740740740741e+245-00:00:00";
    }
    void labels()
    {
        QFETCH(QString, format);
        QFETCH(double, seconds);
        QFETCH(QString, label);
        KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
        ticker.setTimeFormat(format);
        QCOMPARE(ticker.getTickLabel(seconds, QLocale::c(), 'g', 6), label);
    }

    // Steps are time-sized: a minute in 15 s, an hour in 15 min, a day in 6 h, ten days in 2.5
    // days. Without %z, two seconds step by 1 rather than 0.5. Zero still drops hours in the day
    // rows.
    void steps_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<Range>("range");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("subTicks");
        QTest::addColumn<QStringList>("labels");
        const QString hms = QStringLiteral("%h:%m:%s");
        const QString dhms = QStringLiteral("%d-%h:%m:%s");
        const QString dhmsz = QStringLiteral("%d-%h:%m:%s:%z");
        QTest::newRow("minute") << hms << Range(0, 60) << 15.0 << 2
                                << QStringList{"00:00", "00:15", "00:30", "00:45", "01:00"};
        QTest::newRow("ten minutes") << hms << Range(0, 600) << 150.0 << 2
                                     << QStringList{"00:00", "02:30", "05:00", "07:30", "10:00"};
        QTest::newRow("default range") << hms << Range(0, 20) << 5.0 << 4
                                       << QStringList{"00:00", "00:05", "00:10", "00:15", "00:20"};
        QTest::newRow("two seconds") << hms << Range(0, 2) << 1.0 << 4 << QStringList{"00:00", "00:01", "00:02"};
        QTest::newRow("two seconds, ms") << dhmsz << Range(0, 2) << 0.5 << 4
                                         << QStringList{"00:00:000", "00:00:500", "00:01:000", "00:01:500", "00:02:000"};
        QTest::newRow("hour") << hms << Range(0, 3600) << 900.0 << 2
                              << QStringList{"00:00", "15:00", "30:00", "45:00", "01:00:00"};
        QTest::newRow("day") << dhms << Range(0, 86400) << 21600.0 << 1
                             << QStringList{"00:00", "06:00:00", "12:00:00", "18:00:00", "1-00:00:00"};
        QTest::newRow("ten days") << dhms << Range(0, 864000) << 216000.0 << 1
                                  << QStringList{"00:00", "2-12:00:00", "5-00:00:00", "7-12:00:00", "10-00:00:00"};
    }
    void steps()
    {
        QFETCH(QString, format);
        QFETCH(Range, range);
        QFETCH(double, step);
        QFETCH(int, subTicks);
        QFETCH(QStringList, labels);
        KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
        ticker.setTimeFormat(format);
        const Generated g = Generate(ticker, range);
        // Compared exactly, since time steps are whole seconds or halves.
        QCOMPARE(g.step, step);
        QCOMPARE(ticker.getSubTickCount(g.step), subTicks);
        QCOMPARE(QStringList(g.labels.toList()), labels);
    }

    void formatUnitsAndSegments()
    {
        KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
        // The default format spans seconds to hours. A unit's segment includes its trailing
        // separator; the last unit's segment has none.
        QCOMPARE(ticker.timeFormat(), QStringLiteral("%h:%m:%s"));
        QCOMPARE(ticker.smallestUnit(), KAxisTickerTime::tuSeconds);
        QCOMPARE(ticker.biggestUnit(), KAxisTickerTime::tuHours);
        QCOMPARE(ticker.unitSegment(KAxisTickerTime::tuHours), QStringLiteral("%h:"));
        QCOMPARE(ticker.unitSegment(KAxisTickerTime::tuSeconds), QStringLiteral("%s"));
        ticker.setTimeFormat(QStringLiteral("%d-%h:%m:%s:%z"));
        QCOMPARE(ticker.smallestUnit(), KAxisTickerTime::tuMilliseconds);
        QCOMPARE(ticker.biggestUnit(), KAxisTickerTime::tuDays);
        QCOMPARE(ticker.unitSegment(KAxisTickerTime::tuDays), QStringLiteral("%d-"));
        QCOMPARE(ticker.unitSegment(KAxisTickerTime::tuSeconds), QStringLiteral("%s:"));
        QCOMPARE(ticker.unitSegment(KAxisTickerTime::tuMilliseconds), QStringLiteral("%z"));
        // The seconds segment no longer occurs and carries over; labels are unaffected.
        ticker.setTimeFormat(QStringLiteral("%d-%h:%m:%s"));
        QCOMPARE(ticker.unitSegment(KAxisTickerTime::tuSeconds), QStringLiteral("%s:"));
        // Labels follow the new format, where 65 s still drops the zero days and hours.
        QCOMPARE(ticker.getTickLabel(65, QLocale::c(), 'g', 6), QStringLiteral("01:05"));
    }

    void fieldWidths()
    {
        KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
        // Widths are 3 for milliseconds and 1 for days; a unit outside the enum reports 0.
        QCOMPARE(ticker.fieldWidth(KAxisTickerTime::tuMilliseconds), 3);
        QCOMPARE(ticker.fieldWidth(KAxisTickerTime::tuDays), 1);
        QCOMPARE(ticker.fieldWidth(static_cast<KAxisTickerTime::TimeUnit>(9)), 0);
        // A width of 0 is raised to 1, so seconds print unpadded while minutes keep 2 digits.
        ticker.setFieldWidth(KAxisTickerTime::tuSeconds, 0);
        QCOMPARE(ticker.fieldWidth(KAxisTickerTime::tuSeconds), 1);
        QCOMPARE(ticker.getTickLabel(5, QLocale::c(), 'g', 6), QStringLiteral("00:5"));
    }

    // A ticker keeps what it generated while its range and settings stay
    // the same: after any change its ticks and labels are those a new
    // ticker set up the same way generates.
    void changeGeneratesAgain_data()
    {
        QTest::addColumn<TickerChange>("change");
        QTest::newRow("nothing") << TickerChange([](KAxisTickerTime&) {});
        QTest::newRow("range") << TickerChange([](KAxisTickerTime& t) { t.setRange({100, 160}); });
        QTest::newRow("time format") << TickerChange([](KAxisTickerTime& t) { t.setTimeFormat("%d-%h:%m:%s:%z"); });
        QTest::newRow("field width") << TickerChange([](KAxisTickerTime& t) {
            t.setFieldWidth(KAxisTickerTime::tuMinutes, 3);
        });
        QTest::newRow("tick count") << TickerChange([](KAxisTickerTime& t) { t.setTickCount(9); });
        QTest::newRow("tick origin") << TickerChange([](KAxisTickerTime& t) { t.setTickOrigin(2.5); });
        QTest::newRow("tick room") << TickerChange([](KAxisTickerTime& t) { t.setTickRoom(30); });
        QTest::newRow("no labels") << TickerChange([](KAxisTickerTime& t) { t.setTickLabels(false); });
        QTest::newRow("no sub-ticks") << TickerChange([](KAxisTickerTime& t) { t.setSubTicks(false); });
    }
    void changeGeneratesAgain()
    {
        QFETCH(TickerChange, change);
        KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
        ticker.setRange({0, 60});
        // Generates once for (0, 60), so the change lands on a ticker that already holds results.
        ticker.labelSize();
        change(ticker);
        const QSize size = ticker.labelSize();

        KAxisTickerTime fresh(KAxisTicker::KeyAxis, nullptr);
        fresh.setRange({0, 60});
        change(fresh);
        // labelSize also makes the fresh ticker generate before its vectors are compared.
        QCOMPARE(size, fresh.labelSize());
        QCOMPARE(ticker.ticks(), fresh.ticks());
        QCOMPARE(ticker.subTickVector(), fresh.subTickVector());
        QCOMPARE(ticker.labels(), fresh.labels());
    }

    void chartDefaultsDraw()
    {
        // A key axis as the chart builds it labels (0, 20) "00:00" to "00:20".
        KAxisTickerTime ticker(KAxisTicker::KeyAxis, nullptr);
        DrawInto(ticker, QSize(500, 300), QRect(50, 20, 401, 201));
        QCOMPARE(QStringList(ticker.labels().toList()),
                 (QStringList{"00:00", "00:05", "00:10", "00:15", "00:20"}));
        // Step 5 over (0, 20) gives 4 intervals of 4 sub-ticks each.
        QCOMPARE(ticker.subTickVector().size(), 16);
    }
};

// Adds both classes to the shared registry during static initialisation. The moc include supplies
// the meta-object code for the Q_OBJECT classes defined here.
KCHART_TEST(TestAxisTicker)
KCHART_TEST(TestAxisTickerTime)
#include "tst_axisticker.moc"
