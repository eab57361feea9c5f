/*
 * Checks how KGraph draws curves inside a KCurveChart: the column reduction rule and its output,
 * pixel-identical output whether a source thins columns or not, agreement with QPainter, and the
 * visible effects of spikes, gaps, clicks, disabled lines, smooth curves, far-off points and
 * clipping. A source (FakeDatas or SampleData) is attached with setGraphDatas and both tickers get
 * a range. drawChart then renders into chartImage, and the tests read that image at positions
 * mapped from data coordinates. FakeDatas also records clicks and fetch counts, which the tests
 * read back after painting or clicking.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <map>

#include "FakeDatas.h"
#include "KCurveChart.h"
#include "KGraph.h"
#include "SampleData.h"
#include "TestMain.h"

namespace {

// A chart of 500 x 300 with the given axis ranges and one fake source.
struct Scene
{
    // Graph id 3 is what every click tuple reports as its second field, and both axes span 0..100
    // so tests can place points directly in percent of the plot.
    Scene()
        : datas(new FakeDatas)
    {
        chart.resize(500, 300);
        chart.setTitle(QString());
        chart.setShowLegend(false);
        chart.setGraphId(3);
        chart.setGraphDatas(datas);
        chart.keyTicker()->setRange({0, 100});
        chart.valueTicker()->setRange({0, 100});
    }
    QImage Paint()
    {
        chart.drawChart(chart.rect());
        // The counter is static, so it is shared by every Scene in the run and each dumped image
        // gets its own file name; nothing is written unless KCHART_DUMP is set.
        static int n = 0;
        if (qEnvironmentVariableIsSet("KCHART_DUMP"))
            chart.chartImage().save(QString("/tmp/kchart_%1.png").arg(n++));
        return chart.chartImage();
    }
    // Maps through the chart's current tickers, so a range change must come before the call; tests
    // read image pixels at the returned position.
    QPointF Pixel(double key, double value) const
    {
        return QPointF(chart.keyTicker()->coordToPixel(key), chart.valueTicker()->coordToPixel(value));
    }
    void Click(QPoint pos)
    {
        QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, pos);
    }

    KCurveChart chart;
    // Kept beside the chart so a test can edit lines and read clicks and fetches between paints;
    // the chart holds the same object through setGraphDatas.
    QSharedPointer<FakeDatas> datas;
};

// The sample store as it was before it could thin dense columns: every
// fetch gives every point of the range.
class WholeStore : public SampleData
{
public:
    // The qualified call skips SampleData's own override and uses the KGraphDatasInterface
    // version, so this store is the unthinned reference in thinnedColumnsDrawTheSamePixels.
    bool GetLineDataColumns(int iLine, int iGraph, std::pair<double, double> keyRange, const KKeyColumns& columns,
                            QVector<QPointF>* pPoints, int* pCount) override
    {
        return KGraphDatasInterface::GetLineDataColumns(iLine, iGraph, keyRange, columns, pPoints, pCount);
    }
};

// n voltage samples at 100 ms steps: noise, a wave and spikes both ways.
void FillStore(SampleData& store, int n)
{
    // A fixed seed makes two stores filled with the same n hold identical samples, which the
    // pixel-equality tests rely on.
    QRandomGenerator rng(3);
    store.SetTestMode(TestModeNormal);
    for (int i = 0; i < n; ++i) {
        // A baseline of 230000 plus up to 2000 of noise plus a sine of amplitude 3000; roughly one
        // sample in 1000 is replaced by 300000 or 150000.
        double mV = 230000.0 + rng.bounded(2000.0) + 3000.0 * std::sin(i / 600.0);
        if (rng.bounded(1000) == 0)
            mV = rng.bounded(2) ? 300000.0 : 150000.0;
        // Keys step by 0.1, so n = 200000 spans 0..19999.9, the upper bound used by the data rows.
        store.AddSampleFromFile(i * 0.1, mV, 1000, 230, 1, 50, i * 1e-4, i * 2e-4, i * 1e-4);
    }
}

// A chart on the store, painted at 900 x 360 over the key range.
QImage PaintStore(QSharedPointer<SampleData> store, int graph, std::pair<double, double> range)
{
    KCurveChart chart;
    chart.resize(900, 360);
    chart.setGraphId(graph);
    chart.setGraphDatas(store);
    chart.keyTicker()->setRange(range);
    // Graph 6 gets its own value range of -10..60; every other graph gets 140..310.
    chart.valueTicker()->setRange(graph == 6 ? std::make_pair(-10.0, 60.0) : std::make_pair(140.0, 310.0));
    chart.drawChart(chart.rect());
    return chart.chartImage();
}

// A source that thins even sparse data: the chart must fetch every point.
class OverThinned : public FakeDatas
{
public:
    // Reports the full point count but hands back only the first and last points, so a chart that
    // trusted this fetch for sparse data would lose every point in between.
    bool GetLineDataColumns(int line, int graph, std::pair<double, double> range, const KKeyColumns&,
                            QVector<QPointF>* points, int* count) override
    {
        QVector<QPointF> all;
        GetLineData(line, graph, range, &all);
        *count = all.size();
        *points << all.first() << all.last();
        return true;
    }
};

// The largest difference of any colour channel of any pixel.
int MaxDifference(const QImage& a, const QImage& b)
{
    // Only red, green and blue are compared; the RGB32 images used here carry no alpha.
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

bool IsColor(QRgb pixel, QColor color)
{
    // QColor built from a QRgb drops the alpha, so only the colour channels decide the match.
    return QColor(pixel).rgb() == color.rgb();
}

} // namespace

// Declared with Q_OBJECT in a .cpp file, which is why the moc output is included at the end.
class TestGraph : public QObject
{
    Q_OBJECT
private slots:
    // 91 points over 70 px is reduced while 12 over 8 is not, although 12/8 = 1.5 exceeds 91/70 ≈
    // 1.3, so the rule is not a plain points-per-pixel ratio; the huge-span row is 0.05 points per
    // pixel.
    void reductionThreshold_data()
    {
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("100 over 70 px") << 70.0 << 100 << true;
        QTest::newRow("91 over 70 px") << 70.0 << 91 << true;
        QTest::newRow("90 over 70 px") << 70.0 << 90 << false;
        QTest::newRow("12 over 8 px") << 8.0 << 12 << false;
        QTest::newRow("huge span") << 2e9 << 100000000 << false;
    }
    void reductionThreshold()
    {
        QFETCH(double, span);
        QFETCH(int, count);
        QFETCH(bool, reduced);
        QCOMPARE(KGraph::NeedsReduction(span, count), reduced);
    }

    // Every row lies in one pixel column, and the kept values are the first, minimum, maximum and
    // last in order of appearance with repeats dropped. For "extremes inside" that gives 20, 5,
    // 35, 21. For "low then high" the first value 60 is also the maximum, so only 60, 40, 58
    // remain.
    void reductionKeepsPeaksAndDips_data()
    {
        QTest::addColumn<QVector<double>>("ys");
        QTest::addColumn<QVector<double>>("kept");
        QTest::newRow("falling") << QVector<double>{50, 52, 54} << QVector<double>{50, 54};
        QTest::newRow("rising") << QVector<double>{54, 52, 50} << QVector<double>{54, 50};
        QTest::newRow("spike up on screen") << QVector<double>{50, 40, 50} << QVector<double>{50, 40, 50};
        QTest::newRow("dip") << QVector<double>{50, 60, 50} << QVector<double>{50, 60, 50};
        QTest::newRow("low then high") << QVector<double>{60, 40, 50, 55, 58} << QVector<double>{60, 40, 58};
        QTest::newRow("five") << QVector<double>{10, 30, 20, 25, 22} << QVector<double>{10, 30, 22};
        QTest::newRow("extremes inside") << QVector<double>{20, 5, 35, 8, 21} << QVector<double>{20, 5, 35, 21};
        QTest::newRow("one point") << QVector<double>{7} << QVector<double>{7};
    }
    void reductionKeepsPeaksAndDips()
    {
        QFETCH(QVector<double>, ys);
        QFETCH(QVector<double>, kept);
        // X runs from 100.0 in 0.1 steps, so at most eight values stay below 101 and fall in the
        // single column 100.
        QVector<QPointF> column;
        for (int i = 0; i < ys.size(); ++i)
            column << QPointF(100.0 + i * 0.1, ys[i]);
        QVector<double> got;
        for (const QPointF& p : KGraph::ReduceColumns(column))
            got << p.y();
        QCOMPARE(got, kept);
    }

    void reductionOfDenseData()
    {
        // 200,000 noisy points with rare spikes over 300 pixel columns.
        QRandomGenerator rng(7);
        QVector<QPointF> points;
        for (int i = 0; i < 200000; ++i) {
            double y = 100 + rng.bounded(20.0);
            if (rng.bounded(5000) == 0)
                y = rng.bounded(2) ? -400 : 900;
            // X steps by 0.0015 from 20, so the last point sits at 319.9985. That gives the 300
            // columns 20..319, each holding about 667 points.
            points << QPointF(20 + i * 300.0 / 200000, y);
        }
        std::map<int, std::pair<double, double>> expected;
        for (const QPointF& p : points) {
            // emplace leaves an existing entry untouched and returns it, so the first point of a
            // column seeds both bounds and later points only widen them.
            auto it = expected.emplace(int(p.x()), std::make_pair(p.y(), p.y())).first;
            it->second.first = std::min(it->second.first, p.y());
            it->second.second = std::max(it->second.second, p.y());
        }
        const QVector<QPointF> reduced = KGraph::ReduceColumns(points);
        // At most first, minimum, maximum and last per column, matching the ReduceColumns cases
        // above.
        QVERIFY(reduced.size() <= 4 * int(expected.size()));
        std::map<int, std::pair<double, double>> got;
        for (int i = 0; i < reduced.size(); ++i) {
            if (i > 0)
                QVERIFY(reduced[i].x() >= reduced[i - 1].x());
            auto it = got.emplace(int(reduced[i].x()), std::make_pair(reduced[i].y(), reduced[i].y())).first;
            it->second.first = std::min(it->second.first, reduced[i].y());
            it->second.second = std::max(it->second.second, reduced[i].y());
        }
        // Same set of columns with the same extremes: a lost spike or a value from the wrong
        // column would change a bound.
        QVERIFY(got == expected);
        // The first and last points must survive unchanged so the curve still reaches both ends of
        // the data.
        QCOMPARE(reduced.first(), points.first());
        QCOMPARE(reduced.last(), points.last());
    }

    void thinnedColumnsDrawTheSamePixels_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("graph");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // Ranges cover all samples, a zoom running past the last key 19999.9, a 60 s window of
        // about 600 samples, and a short store of 3000 samples.
        QTest::newRow("full range") << 200000 << int(TupleVoltage) << 0.0 << 19999.9;
        QTest::newRow("energy, three lines") << 200000 << 6 << 0.0 << 19999.9;
        QTest::newRow("zoomed, partly past the end") << 200000 << int(TupleVoltage) << 15000.0 << 21000.0;
        QTest::newRow("60 s window") << 200000 << int(TupleVoltage) << 9000.0 << 9060.0;
        QTest::newRow("few samples") << 3000 << int(TupleVoltage) << 0.0 << 299.9;
    }
    void thinnedColumnsDrawTheSamePixels()
    {
        QFETCH(int, samples);
        QFETCH(int, graph);
        QFETCH(double, from);
        QFETCH(double, to);
        QSharedPointer<SampleData> thinned(new SampleData);
        QSharedPointer<SampleData> whole(new WholeStore);
        FillStore(*thinned, samples);
        FillStore(*whole, samples);
        const QImage expected = PaintStore(whole, graph, {from, to});
        // Exact image equality: thinning the fetch must not move a single pixel.
        QVERIFY(PaintStore(thinned, graph, {from, to}) == expected);
    }

    // The line drawn straight into the chart's image is the line QPainter
    // draws (on a pixmap, where the graph leaves every stroke to it), for
    // reduced columns and for the polyline of sparse points alike: to within
    // a few steps of 255 at the antialiased edges.
    void drawsQPaintersPicture_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("graph");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("reduced columns, full range") << 200000 << int(TupleVoltage) << 0.0 << 19999.9;
        QTest::newRow("reduced columns, zoomed past the end") << 200000 << int(TupleVoltage) << 15000.0 << 21000.0;
        QTest::newRow("polyline, 60 s window") << 200000 << int(TupleVoltage) << 9000.0 << 9060.0;
        QTest::newRow("polyline, energy") << 200000 << 6 << 9000.0 << 9060.0;
    }
    void drawsQPaintersPicture()
    {
        QFETCH(int, samples);
        QFETCH(int, graph);
        QFETCH(double, from);
        QFETCH(double, to);
        QSharedPointer<SampleData> store(new SampleData);
        FillStore(*store, samples);
        KCurveChart host;
        host.resize(900, 360);
        host.setGraphId(graph);
        host.setGraphDatas(store);
        host.keyTicker()->setRange({from, to});
        host.valueTicker()->setRange(graph == 6 ? std::make_pair(-10.0, 60.0) : std::make_pair(140.0, 310.0));
        // The host is drawn once before its plotRect and tickers are handed to the KGraph objects,
        // as reducedColumnsStayConnected also paints before reading plotRect.
        host.drawChart(host.rect());
        QImage drawn(host.size(), QImage::Format_RGB32);
        QPixmap painted(host.size());
        drawn.fill(Qt::white);
        painted.fill(Qt::white);
        for (int line : store->LineIds(false, graph)) {
            KGraph graphLine(&host, line, host.keyTicker(), host.valueTicker(), store);
            {
                QPainter p(&drawn);
                graphLine.DrawGraph(&p, host.plotRect(), host.rect());
            }
            QPainter p(&painted);
            graphLine.DrawGraph(&p, host.plotRect(), host.rect());
        }
        QImage white(host.size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        // Requires real ink, otherwise two blank images would pass the comparison trivially.
        QVERIFY(MaxDifference(drawn, white) > 200);
        // The pixmap is converted to RGB32 so both sides are compared in the same format.
        const int difference = MaxDifference(drawn, painted.toImage().convertToFormat(QImage::Format_RGB32));
        QVERIFY2(difference <= 4, qPrintable(QString("differs by %1").arg(difference)));
    }

    void overThinnedSparseDataFetchedWhole()
    {
        Scene s;
        FakeDatas::Line line;
        // The middle point is the peak that OverThinned would drop; the thin source must still
        // paint the same image as the full one.
        line.points = {{10, 20}, {50, 80}, {90, 20}};
        s.datas->lines[0] = line;
        const QImage expected = s.Paint();
        QSharedPointer<OverThinned> thin(new OverThinned);
        thin->lines = s.datas->lines;
        s.chart.setGraphDatas(thin);
        QVERIFY(s.Paint() == expected);
        QVERIFY(qBlue(expected.pixel(s.Pixel(50, 79).toPoint())) > 200);
    }

    void spikeSurvivesOnScreen()
    {
        // One spike among a million flat samples must show on the chart.
        Scene s;
        FakeDatas::Line line;
        line.color = QColor(Qt::blue);
        for (int i = 0; i < 100000; ++i)
            line.points << QPointF(i * 0.001, i == 51234 ? 90.0 : 20.0);
        s.datas->lines[0] = line;
        s.chart.keyTicker()->setRange({0, 100});
        const QImage image = s.Paint();
        // Probes just below the spike's top, one column either side, to allow for rounding of the
        // key to a pixel.
        const QPointF top = s.Pixel(51.234, 88);
        bool drawn = false;
        for (int dx = -1; dx <= 1; ++dx)
            drawn = drawn || qBlue(image.pixel(int(top.x()) + dx, int(top.y()))) > 200;
        QVERIFY(drawn);
    }

    // Reduced columns leave no gap: a step between neighbouring columns is
    // inked on every row it crosses, and a jump over empty columns (a pause)
    // is still a line.
    void reducedColumnsStayConnected()
    {
        // Four points in each pixel column: value 20 up to column `step`, 80
        // from there to the pause, 30 after it.
        Scene s;
        // Painted once first so plotRect has its drawn geometry before points are placed by pixel.
        s.Paint();
        const QRect plot = s.chart.plotRect();
        const int step = plot.left() + plot.width() * 2 / 5;
        const int pauseFrom = plot.left() + plot.width() * 3 / 5;
        const int pauseTo = plot.left() + plot.width() * 4 / 5;
        FakeDatas::Line line;
        for (int x = plot.left(); x <= plot.right(); ++x) {
            if (x >= pauseFrom && x < pauseTo)
                continue;
            // The four keys sit at x + 0.125, 0.375, 0.625 and 0.875 of a pixel, all inside column
            // x. Values are 20 before step and 80 after it; since the pause columns are skipped,
            // 80 ends at pauseFrom and 30 starts at pauseTo.
            for (int k = 0; k < 4; ++k)
                line.points << QPointF(s.chart.keyTicker()->pixelToCoord(x + (k + 0.5) / 4),
                                       x < step ? 20.0 : x < pauseTo ? 80.0 : 30.0);
        }
        s.datas->lines[0] = line;
        const QImage image = s.Paint();
        // Blue above 200 with red below 60 rules out white background; one column either side
        // absorbs rounding.
        const auto inked = [&](int x, int y) {
            for (int dx = -1; dx <= 1; ++dx)
                if (qBlue(image.pixel(x + dx, y)) > 200 && qRed(image.pixel(x + dx, y)) < 60)
                    return true;
            return false;
        };
        // Screen y grows downward, so the value 78 maps above the value 22, and the loop walks
        // every row the step must cover.
        for (int y = int(s.Pixel(0, 78).y()); y <= int(s.Pixel(0, 22).y()); ++y)
            QVERIFY2(inked(step, y), qPrintable(QString("row %1 of the step").arg(y)));
        // The centres of the last column before the pause (value 80) and the first after it (value
        // 30); the joining segment must be inked at three points along it.
        const QPointF from(pauseFrom - 0.5, s.Pixel(0, 80).y());
        const QPointF to(pauseTo + 0.5, s.Pixel(0, 30).y());
        for (double t : {0.1, 0.5, 0.9}) {
            const QPointF on = from + (to - from) * t;
            QVERIFY2(inked(int(on.x()), int(on.y())), qPrintable(QString("the pause at %1").arg(t)));
        }
    }

    void clickHitsDrawnPixelsOnly()
    {
        Scene s;
        FakeDatas::Line line;
        line.color = QColor(0xFF, 0x99, 0x44);
        line.points = {{0, 50}, {100, 50}};
        s.datas->lines[0] = line;
        FakeDatas::Line black;
        black.color = Qt::black;
        black.points = {{0, 80}, {100, 80}};
        s.datas->lines[1] = black;
        const QImage image = s.Paint();
        const QPointF on = s.Pixel(50, 50);
        const QRgb drawn = image.pixel(on.toPoint());
        // The centre pixel takes the orange colour: red high and blue low.
        QVERIFY(qRed(drawn) > 220 && qBlue(drawn) < 150);

        s.Click(on.toPoint());
        // Every line receives each click as (line, graph id, hit), so two lines give two entries.
        QCOMPARE(s.datas->clicks.size(), 2);
        QCOMPARE(s.datas->clicks[0], std::make_tuple(0, 3, true));
        QCOMPARE(s.datas->clicks[1], std::make_tuple(1, 3, false)); // black is not everywhere

        s.datas->clicks.clear();
        // Three pixels below the orange line is off its drawn pixels, so no line reports a hit.
        s.Click(on.toPoint() + QPoint(0, 3));
        QCOMPARE(s.datas->clicks[0], std::make_tuple(0, 3, false));
        s.datas->clicks.clear();
        s.Click(s.Pixel(30, 80).toPoint());
        QCOMPARE(s.datas->clicks[0], std::make_tuple(0, 3, false));
        QCOMPARE(s.datas->clicks[1], std::make_tuple(1, 3, true));
    }

    void disabledAndHiddenLines()
    {
        Scene s;
        FakeDatas::Line line;
        line.points = {{0, 60}, {100, 60}};
        s.datas->lines[0] = line;
        // The first paint fixes the tickers before the probe position is computed.
        s.Paint();
        const QPoint on = s.Pixel(40, 60).toPoint();

        // A disabled line is cleared, draws nothing and is not told of clicks.
        s.datas->lines[0].enabled = false;
        QImage image = s.Paint();
        QCOMPARE(image.pixel(on), qRgb(255, 255, 255));
        s.Click(on);
        QVERIFY(s.datas->clicks.isEmpty());

        // A line that is not drawable is not fetched; its last image stays.
        s.datas->lines[0].enabled = true;
        s.Paint();
        s.datas->lines[0].drawable = false;
        // An unchanged fetch count after the paint shows the undrawable line's data was not
        // requested.
        const int fetches = s.datas->fetches;
        image = s.Paint();
        QCOMPARE(s.datas->fetches, fetches);
        QCOMPARE(image.pixel(on), qRgb(255, 255, 255));
        s.Click(on);
        QVERIFY(s.datas->clicks.isEmpty());
    }

    void onePointSmoothCurve()
    {
        Scene s;
        FakeDatas::Line line;
        // Curve type 2 with a single point draws no curve, so the pixel stays white until a point
        // marker of type 1 and size 3 is switched on.
        line.curveType = 2;
        line.points = {{40, 60}};
        s.datas->lines[0] = line;
        s.Paint();
        const QPoint at = s.Pixel(40, 60).toPoint();
        QCOMPARE(s.Paint().pixel(at), qRgb(255, 255, 255));
        s.datas->lines[0].pointType = 1;
        s.datas->lines[0].pointSize = 3.0;
        QVERIFY(qBlue(s.Paint().pixel(at)) > 200);
        // Red below 100 separates the marker from white, which would also pass the blue test.
        QVERIFY(qRed(s.Paint().pixel(at)) < 100);
    }

    void smoothCurveThroughPoints()
    {
        Scene s;
        FakeDatas::Line line;
        line.curveType = 2;
        line.width = 2.0;
        line.points = {{10, 20}, {30, 80}, {50, 30}, {70, 70}, {90, 40}};
        s.datas->lines[0] = line;
        const QImage image = s.Paint();
        // The smooth curve must pass through each data point itself, not merely near it.
        for (const QPointF& p : line.points) {
            const QPoint px = s.Pixel(p.x(), p.y()).toPoint();
            QVERIFY2(qBlue(image.pixel(px)) > 150 && qRed(image.pixel(px)) < 150,
                     qPrintable(QString("%1,%2").arg(px.x()).arg(px.y())));
        }
    }

    void farNeighboursStillDraw()
    {
        // Deeply zoomed in: the neighbours lie a billion pixels outside.
        Scene s;
        FakeDatas::Line line;
        // At key 0 the straight line between (-1e9, 10) and (1e9, 90) is at 10 + 80 × 1e9 / 2e9 =
        // 50, so ink is expected at (0, 50) although both ends lie far off screen.
        line.points = {{-1e9, 10}, {1e9, 90}};
        s.datas->lines[0] = line;
        s.chart.keyTicker()->setRange({-1, 1});
        const QImage image = s.Paint();
        const QPointF mid = s.Pixel(0, 50);
        bool drawn = false;
        for (int dy = -1; dy <= 1; ++dy)
            drawn = drawn || qBlue(image.pixel(int(mid.x()), int(mid.y()) + dy)) > 200;
        QVERIFY(drawn);
    }

    void curveClippedToPlot()
    {
        Scene s;
        FakeDatas::Line line;
        line.width = 3;
        // The line runs from -50 to 150, past both ends of the 0..100 key range. It must show
        // inside the plot, leave white just right of it, and not be drawn blue in the left margin.
        line.points = {{-50, 50}, {150, 50}};
        s.datas->lines[0] = line;
        const QImage image = s.Paint();
        const QRect plot = s.chart.plotRect();
        const int y = int(s.Pixel(0, 50).y());
        QVERIFY(qBlue(image.pixel(plot.left() + 20, y)) > 200);
        QCOMPARE(image.pixel(plot.right() + 3, y), qRgb(255, 255, 255));
        QVERIFY(!IsColor(image.pixel(2, y), Qt::blue));
    }
};

KCHART_TEST(TestGraph)
#include "tst_graph.moc"
