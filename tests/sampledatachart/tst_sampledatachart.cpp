/*
 * Tests of the chart side of SampleData. GetLineData returns the samples of a key range with one
 * neighbour on each side. GetLineDataColumns returns a thinned set that must equal what
 * ReducePlainly, a reference walk keeping the first, lowest, highest and last point of each pixel
 * column, makes of the plain points. Fill and FillRandom build stores from stored samples.
 * FetchBoth asks both ways with the same range and columns, so each test can compare the two.
 * Further slots check the summary's memory, energy lines, styles, display units and key and value
 * ranges.
 */
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

#include "SampleData.h"

#include <map>

using Range = std::pair<double, double>;
// Needed so that Range and RangeAt can be table columns.
Q_DECLARE_METATYPE(Range)
// The key range a chart shows after a step, from the newest sample's time.
using RangeAt = std::function<Range(double newest, int step)>;
Q_DECLARE_METATYPE(RangeAt)

namespace {
// A store in the given mode holding stored samples at the given times, each
// with voltage 1000 x time mV and the three energies time, 2 x time, 3 x time.
void Fill(SampleData& data, EnumTestMode mode, const QVector<double>& times)
{
    // The mode is set before filling. In One Shot and None modes, the line queries return no
    // lines.
    data.SetTestMode(mode);
    // Current 10 mA, power 5 W, power factor 0.9 and 50 Hz. The three energies t, 2t and 3t let
    // each energy line be told apart by its slope.
    for (double t : times)
        data.AddSampleFromFile(t, 1000.0 * t, 10.0, 5.0, 0.9, 50.0, t, 2 * t, 3 * t);
}

// The plain walk: of each column, the first point, the first with the
// smallest and the first with the largest value, and the last, in order.
QVector<QPointF> ReducePlainly(const QVector<QPointF>& points, const KKeyColumns& columns)
{
    // Takes consecutive points with the same column as one group. The strict comparisons keep the
    // first of equal extremes, and min and max are sorted by index so the output stays in time
    // order.
    QVector<QPointF> out;
    int begin = 0;
    while (begin < points.size()) {
        const double column = columns.Column(points[begin].x());
        int end = begin;
        int lowest = begin;
        int highest = begin;
        for (; end < points.size() && columns.Column(points[end].x()) == column; ++end) {
            if (points[end].y() < points[lowest].y())
                lowest = end;
            if (points[end].y() > points[highest].y())
                highest = end;
        }
        // begin ≤ min ≤ max ≤ end-1, so duplicate indices are adjacent and unique removes them
        // all. For y = 5, 2, 9, it keeps {0, 1, 2, 2} → {0, 1, 2}.
        QVector<int> keep{begin, std::min(lowest, highest), std::max(lowest, highest), end - 1};
        keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
        for (int i : keep)
            out << points[i];
        begin = end;
    }
    return out;
}

// Columns of a plot `width` pixels wide starting at pixel 60 over the range.
KKeyColumns PlotColumns(Range range, int width)
{
    // Starts at the range's first key, with pixel offset 60 and width / span pixels per key unit,
    // so the whole range covers width pixels.
    return {range.first, 60.0, width / (range.second - range.first)};
}

// Voltages (mV) at 100 ms steps: noise, a slow wave and rare spikes both
// ways; with `levels` above 0 only that many distinct values, so that equal
// extremes are common.
void FillRandom(SampleData& data, int n, quint32 seed, int levels)
{
    // The fixed seed makes each run draw the same samples.
    QRandomGenerator rng(seed);
    data.SetTestMode(TestModeNormal);
    for (int i = 0; i < n; ++i) {
        // With levels, the values are 230000 + 1000·k for k below levels. Otherwise they are noise
        // under 2000 mV on a sine of 3000 mV amplitude.
        double mV = levels > 0 ? 230000.0 + 1000.0 * rng.bounded(levels)
                               : 230000.0 + rng.bounded(2000.0) + 3000.0 * std::sin(i / 600.0);
        // About one sample in 997 becomes a spike, near 400000 mV up or 1000 to 2000 mV down.
        if (rng.bounded(997) == 0)
            mV = rng.bounded(2) ? 400000.0 + rng.bounded(1000.0) : 1000.0 + rng.bounded(1000.0);
        data.AddSampleFromFile(i * 0.1, mV, 10, 5, 0.9, 50, 0, 0, 0);
    }
}

struct Fetched
{
    QVector<QPointF> plain;   // GetLineData
    QVector<QPointF> thinned; // GetLineDataColumns
    // Filled by GetLineDataColumns; it stays -1 if the call never sets it.
    int count = -1;
};

Fetched FetchBoth(SampleData& data, Range range, const KKeyColumns& columns, int graph = TupleVoltage)
{
    Fetched f;
    data.GetLineData(0, graph, range, &f.plain);
    data.GetLineDataColumns(0, graph, range, columns, &f.thinned, &f.count);
    return f;
}

QVector<double> Keys(const QVector<QPointF>& points)
{
    QVector<double> keys;
    for (const QPointF& p : points)
        keys << p.x();
    return keys;
}
} // namespace

class TestSampleDataChart : public QObject
{
    Q_OBJECT
private slots:
    void lineData_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVector<double>>("times");
        QTest::addColumn<Range>("keyRange");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVector<double>>("keys");
        const QVector<double> five{0, 5, 10, 15, 20};
        // Samples at 0, 5, …, 20. Range 7 to 12 holds only 10, plus its neighbours 5 and 15
        // outside the range.
        QTest::newRow("inside") << int(TestModeNormal) << five << Range(7, 12) << true << QVector<double>{5, 10, 15};
        // A range ending exactly on samples still adds the next sample beyond each end.
        QTest::newRow("on samples") << int(TestModeNormal) << five << Range(5, 15) << true
                                    << QVector<double>{0, 5, 10, 15, 20};
        QTest::newRow("everything") << int(TestModeNormal) << five << Range(-100, 100) << true << five;
        // A range wholly past either end of the data returns no points, but still true.
        QTest::newRow("after the data") << int(TestModeNormal) << five << Range(25, 30) << true << QVector<double>{};
        QTest::newRow("before the data") << int(TestModeNormal) << five << Range(-9, -4) << true << QVector<double>{};
        QTest::newRow("overlapping start") << int(TestModeNormal) << five << Range(-5, 3) << true
                                           << QVector<double>{0, 5};
        QTest::newRow("overlapping end") << int(TestModeNormal) << five << Range(17, 40) << true
                                         << QVector<double>{15, 20};
        // Between 10 and 15 no sample lies inside, yet both neighbours come back.
        QTest::newRow("between two samples") << int(TestModeNormal) << five << Range(11, 12) << true
                                             << QVector<double>{10, 15};
        QTest::newRow("empty store") << int(TestModeNormal) << QVector<double>{} << Range(0, 20) << true
                                     << QVector<double>{};
        QTest::newRow("trigger test") << int(TestModeTrigger) << five << Range(7, 12) << true
                                      << QVector<double>{5, 10, 15};
        QTest::newRow("current sum test") << int(TestModeCurrentSum) << five << Range(7, 12) << true
                                          << QVector<double>{5, 10, 15};
        // In one-shot mode and without a test there are no lines: false and no points.
        QTest::newRow("one shot: no lines") << int(TestModeOneShot) << five << Range(0, 20) << false
                                            << QVector<double>{};
        QTest::newRow("no test: no lines") << int(TestModeNone) << five << Range(0, 20) << false
                                           << QVector<double>{};
    }
    void lineData()
    {
        QFETCH(int, mode);
        QFETCH(QVector<double>, times);
        QFETCH(Range, keyRange);
        QFETCH(bool, result);
        QFETCH(QVector<double>, keys);
        SampleData data;
        Fill(data, static_cast<EnumTestMode>(mode), times);
        // Auto unit off and unit 0 keep the y values in mV, so each y is exactly 1000·x.
        data.SetAutoUnit(TupleVoltage, false);
        data.SetVoltageUnit(0);
        QVector<QPointF> points;
        QCOMPARE(data.GetLineData(0, TupleVoltage, keyRange, &points), result);
        QCOMPARE(Keys(points), keys);
        for (const QPointF& p : points)
            QCOMPARE(p.y(), 1000.0 * p.x());
    }

    void columnsKeepWhatTheWalkKeeps_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("levels");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("width");
        QTest::newRow("9 samples, 1 column") << 9 << 0 << 0.0 << 0.8 << 1;
        QTest::newRow("100, 3 columns") << 100 << 0 << 0.0 << 9.9 << 3;
        QTest::newRow("1000, 17 columns, inside") << 1000 << 0 << 12.34 << 71.0 << 17;
        QTest::newRow("4097, 500 columns") << 4097 << 0 << 0.0 << 409.6 << 500;
        QTest::newRow("4097, equal values") << 4097 << 3 << 0.0 << 409.6 << 200;
        QTest::newRow("10000, 1600 columns") << 10000 << 0 << 0.0 << 999.9 << 1600;
        QTest::newRow("100000, 1600 columns") << 100000 << 0 << 0.0 << 9999.9 << 1600;
        QTest::newRow("100000, 997 columns, off-centre") << 100000 << 0 << 1234.5 << 8765.4 << 997;
        QTest::newRow("100000, equal values") << 100000 << 2 << 0.0 << 9999.9 << 1000;
        QTest::newRow("100000, range past the data") << 100000 << 0 << -500.0 << 12000.0 << 700;
        QTest::newRow("300000, 64 columns") << 300000 << 0 << 0.0 << 29999.9 << 64;
        QTest::newRow("300000, 60 s window") << 300000 << 0 << 15000.0 << 15060.0 << 1600;
    }
    void columnsKeepWhatTheWalkKeeps()
    {
        QFETCH(int, samples);
        QFETCH(int, levels);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, width);
        SampleData data;
        // The seed is derived from the row's numbers, so each row gets its own fixed sequence.
        FillRandom(data, samples, quint32(samples + levels + width), levels);
        const Range range(from, to);
        const KKeyColumns columns = PlotColumns(range, width);
        const Fetched f = FetchBoth(data, range, columns);
        // count reports every sample the plain walk visits.
        QCOMPARE(f.count, f.plain.size());
        const QVector<QPointF> expected = ReducePlainly(f.plain, columns);
        // Dense columns come thinned; sparse ones may come whole, and then
        // reduce to the same points.
        if (f.plain.size() >= 4 * (width + 2))
            QCOMPARE(f.thinned, expected);
        // At least 4 × (width + 2) plain points must come back thinned exactly as the walk keeps
        // them. Fewer may come whole, but must reduce to the same points.
        QCOMPARE(ReducePlainly(f.thinned, columns), expected);
        QVERIFY(f.thinned.size() <= f.plain.size());
    }

    void spikesKeptAtEveryLevel_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1 column") << 1;
        QTest::newRow("3 columns") << 3;
        QTest::newRow("250 columns") << 250;
    }
    void spikesKeptAtEveryLevel()
    {
        // A flat line of 2^17 samples with one spike up and one down inside a
        // block of each size the summary holds, off the blocks' edges.
        QFETCH(int, width);
        // 2^17 = 131072 samples.
        const int n = 1 << 17;
        std::map<int, double> spikes;
        // For level k the spikes sit at 2^k + 2^(k-2) + 1 (up, 240000 + k mV) and at 2^k +
        // 3·2^(k-2) + 1 (down, 220000 - k mV). For k = 3 these are sample 11 at 240003 mV and
        // sample 15 at 219997 mV. The +1 keeps them off block edges.
        for (int k = 3; k < 17; ++k) {
            spikes[(1 << k) + (1 << (k - 2)) + 1] = 240000.0 + k;
            spikes[(1 << k) + (3 << (k - 2)) + 1] = 220000.0 - k;
        }
        SampleData data;
        data.SetTestMode(TestModeNormal);
        for (int i = 0; i < n; ++i) {
            const auto spike = spikes.find(i);
            data.AddSampleFromFile(i * 0.1, spike == spikes.end() ? 230000.0 : spike->second, 0, 0, 1, 50, 0, 0, 0);
        }
        data.SetAutoUnit(TupleVoltage, false);
        data.SetVoltageUnit(0);
        for (int k = 3; k < 17; ++k) {
            // Columns of about one block of this level each.
            const Range range(0.0, (n - 1) * 0.1);
            // n >> k columns give about 2^k samples each, so for k = 3 that is 16384 columns of
            // about 8 samples.
            const int columnCount = std::max(width, n >> k);
            const KKeyColumns columns = PlotColumns(range, columnCount);
            const Fetched f = FetchBoth(data, range, columns);
            QCOMPARE(f.thinned, ReducePlainly(f.plain, columns));
            for (const auto& spike : spikes) {
                const QPointF p(spike.first * 0.1, spike.second);
                const double column = columns.Column(p.x());
                // Kept unless a higher (lower) spike shares its column.
                bool beaten = false;
                // The walk keeps one highest and one lowest point a column. An upward spike
                // therefore only has to appear when no higher spike shares its column, and a
                // downward one when no lower spike does.
                for (const auto& other : spikes)
                    beaten = beaten
                             || (columns.Column(other.first * 0.1) == column
                                 && (spike.second > 230000.0 ? other.second > spike.second
                                                             : other.second < spike.second));
                QVERIFY2(beaten || f.thinned.contains(p), qPrintable(QString("level %1, spike at %2").arg(k).arg(spike.first)));
            }
        }
    }

    void columnsFollowRemovalClearAndGrowth()
    {
        SampleData data;
        FillRandom(data, 50000, 11, 0);
        const Range range(0.0, 4999.9);
        const KKeyColumns columns = PlotColumns(range, 400);
        Fetched f = FetchBoth(data, range, columns);
        QCOMPARE(f.thinned, ReducePlainly(f.plain, columns));

        // The highest sample goes: the summary must not bring it back.
        int highest = 0;
        // The maximum is sought through Value, the same display unit the points use, so peak
        // compares directly with p.y().
        for (int i = 0; i < data.Count(); ++i)
            if (data.Value(i, TupleVoltage) > data.Value(highest, TupleVoltage))
                highest = i;
        const double peak = data.Value(highest, TupleVoltage); // display unit, as the points
        // Every 7th sample from the highest on is checked, the highest among them.
        for (int i = highest; i < data.Count(); i += 7)
            data.SetChecked(i, true);
        QVERIFY(data.RemoveCheckedRecords() > 0);
        f = FetchBoth(data, range, columns);
        QCOMPARE(f.thinned, ReducePlainly(f.plain, columns));
        // After the removal no point may reach the old peak, so a stale summary holding it would
        // fail here.
        for (const QPointF& p : f.thinned)
            QVERIFY(p.y() < peak);

        // Grown after a fetch.
        for (int i = 0; i < 20000; ++i)
            data.AddSampleFromFile(5000.0 + i * 0.01, 231000.0 + (i % 13) * 100.0, 0, 0, 1, 50, 0, 0, 0);
        // The 20000 added samples run from 5000 s in 10 ms steps, all inside the 0 to 5200 range.
        f = FetchBoth(data, {0.0, 5200.0}, PlotColumns({0.0, 5200.0}, 300));
        QCOMPARE(f.thinned, ReducePlainly(f.plain, PlotColumns({0.0, 5200.0}, 300)));

        // Cleared, then filled again with as many other samples.
        const int count = data.Count();
        data.Clear();
        f = FetchBoth(data, range, columns);
        // A cleared store gives no points and a count of 0.
        QVERIFY(f.thinned.isEmpty());
        QCOMPARE(f.count, 0);
        // Refilling with as many different samples catches a summary left over from before the
        // Clear.
        FillRandom(data, count, 99, 0);
        f = FetchBoth(data, range, columns);
        QCOMPARE(f.thinned, ReducePlainly(f.plain, columns));
    }

    // A chart asks after every new sample with columns a little changed;
    // what it gets is what the plain walk keeps every time, whether the
    // columns' borders moved or the samples they hold, across the borders of
    // the summary's blocks, with equal values at the borders, and with two
    // charts of the same line asking in turn.
    void columnsFollowEachNewSample_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<RangeAt>("rangeAt");
        QTest::addColumn<QVector<int>>("widths");
        // The range runs from 0 to the newest sample, so the column borders move with every
        // sample.
        const RangeAt whole = [](double newest, int) { return Range(0.0, newest); };
        QTest::newRow("whole test, one chart") << 0 << whole << QVector<int>{400};
        QTest::newRow("whole test, equal values") << 2 << whole << QVector<int>{400};
        QTest::newRow("whole test, a large and a small chart") << 0 << whole << QVector<int>{1600, 400};
        QTest::newRow("whole test, two charts nearly as wide")
            << 0 << whole << QVector<int>{400, 397};
        // A fixed range whose last columns fill as samples arrive.
        QTest::newRow("fixed range, the last columns fill")
            << 0 << RangeAt([](double, int) { return Range(0.0, 2100.0); }) << QVector<int>{700};
        QTest::newRow("window moving on") << 0 << RangeAt([](double newest, int) { return Range(newest - 1500.0, newest); })
                                          << QVector<int>{300};
        // The range ends 3 s earlier on each step, so the column widths change while the samples
        // stay put.
        QTest::newRow("zooming in step by step, equal values")
            << 3 << RangeAt([](double, int step) { return Range(0.0, 2000.0 - 3.0 * step); }) << QVector<int>{500};
    }
    void columnsFollowEachNewSample()
    {
        QFETCH(int, levels);
        QFETCH(RangeAt, rangeAt);
        QFETCH(QVector<int>, widths);
        SampleData data;
        FillRandom(data, 20000, 17, levels);
        QRandomGenerator rng(23);
        for (int step = 0; step < 200; ++step) {
            // Every step reads the newest time, fetches with each chart width, and only then
            // appends a sample 0.1 s later.
            const double newest = data.RecordTime(data.Count() - 1);
            const Range range = rangeAt(newest, step);
            for (int width : widths) {
                const KKeyColumns columns = PlotColumns(range, width);
                const Fetched f = FetchBoth(data, range, columns);
                QVERIFY2(f.thinned == ReducePlainly(f.plain, columns),
                         qPrintable(QString("step %1, %2 columns").arg(step).arg(width)));
            }
            // Without levels, one sample in 20 is a spike at 300000 mV.
            const double mV = levels > 0 ? 230000.0 + 1000.0 * rng.bounded(levels)
                            : rng.bounded(20) == 0 ? 300000.0 : 230000.0 + rng.bounded(2000.0);
            data.AddSampleFromFile(newest + 0.1, mV, 10, 5, 0.9, 50, 0, 0, 0);
        }
    }

    // Columns of any width from 12 samples up, anywhere in the test, while
    // samples keep coming: the summary finds what the plain walk keeps, its
    // smallest blocks cut anywhere by the columns' borders, among equal
    // values (the first of them), with +0 and -0, and where a column's
    // extremes lie at its borders.
    void columnsOfAnyWidthKeepWhatTheWalkKeeps_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("noise and spikes") << 0;
        QTest::newRow("two values") << 1;
        QTest::newRow("one value") << 2;
        QTest::newRow("+0 and -0") << 3;
        QTest::newRow("rising") << 4;
        QTest::newRow("falling") << 5;
        QTest::newRow("three values, runs of 16") << 6;
    }
    void columnsOfAnyWidthKeepWhatTheWalkKeeps()
    {
        QFETCH(int, kind);
        QRandomGenerator rng(quint32(31 + kind));
        const auto value = [&](int i) -> double {
            switch (kind) {
            case 1:
                return 230000.0 + 1000.0 * rng.bounded(2);
            case 2:
                return 230000.0;
            case 3:
                // In 1 draw of 5 the value is -1000, 0 or 1000 mV; otherwise it is +0 or -0. The
                // walk's < and > treat the two zeros as equal, so the first of them must be kept.
                return rng.bounded(5) == 0 ? 1000.0 * (rng.bounded(3) - 1.0) : (rng.bounded(2) ? 0.0 : -0.0);
            case 4:
                return 1000.0 * i;
            case 5:
                return -1000.0 * i;
            case 6:
                // The value changes every 16 samples, shifted by a random 0 or 1 before taking it
                // mod 3.
                return 230000.0 + 1000.0 * ((i / 16 + rng.bounded(2)) % 3);
            default:
                return rng.bounded(50) == 0 ? 400000.0 + rng.bounded(1000.0) : 230000.0 + rng.bounded(2000.0);
            }
        };
        SampleData data;
        data.SetTestMode(TestModeNormal);
        data.SetAutoUnit(TupleVoltage, false);
        data.SetVoltageUnit(0);
        int n = 0;
        const auto append = [&](int count) {
            for (int k = 0; k < count; ++k, ++n)
                data.AddSampleFromFile(n * 0.1, value(n), 10, 5, 0.9, 50, 0, 0, 0);
        };
        append(20011);
        for (int step = 0; step < 300; ++step) {
            const int first = int(rng.bounded(n));
            // The range covers at least 12 samples past first, capped at the last sample. Every
            // third step may span the whole test; the others span under about 3000 samples.
            const int last = std::min(n - 1, first + 12 + int(rng.bounded(step % 3 == 0 ? n : 3000)));
            const int perColumn = 12 + int(rng.bounded(step % 2 ? 40 : 400));
            // Each column holds about perColumn samples, from 12 up to 51 or 411, with at least
            // one column.
            const int width = std::max(1, (last - first) / perColumn);
            const Range range(first * 0.1, last * 0.1);
            // The start is shifted by 0 or by half a sample step, so the column borders fall
            // either on samples or between them.
            const KKeyColumns columns{range.first - 0.05 * rng.bounded(2), 60.0, width / (range.second - range.first)};
            const Fetched f = FetchBoth(data, range, columns);
            QVERIFY2(f.thinned == ReducePlainly(f.plain, columns),
                     qPrintable(QString("step %1: samples %2 to %3, %4 columns").arg(step).arg(first).arg(last).arg(width)));
            // Between 0 and 39 new samples between steps, so the summary must follow growth.
            append(int(rng.bounded(40)));
        }
    }

    void columnsFallBackToEverySample_data()
    {
        QTest::addColumn<bool>("nanValue");
        QTest::addColumn<int>("width"); // 50 samples a column, or 5
        QTest::newRow("a value that is not a number") << true << 100;
        QTest::newRow("times going back") << false << 100;
        QTest::newRow("a value that is not a number, few a column") << true << 1000;
        QTest::newRow("times going back, few a column") << false << 1000;
    }
    void columnsFallBackToEverySample()
    {
        QFETCH(bool, nanValue);
        QFETCH(int, width);
        SampleData data;
        FillRandom(data, 5000, 5, 0);
        // Past the odd sample at the end, so that the range holds it.
        const Range range(0.0, 600.0);
        const KKeyColumns columns = PlotColumns(range, width);
        // A NaN value at 500 s, or a sample at 250 s whose time lies before the last, makes the
        // thinned fetch return every sample.
        if (nanValue)
            data.AddSampleFromFile(500, std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 50, 0, 0, 0);
        else
            data.AddSampleFromFile(250, 230000, 0, 0, 1, 50, 0, 0, 0);
        const Fetched f = FetchBoth(data, range, columns);
        // All 5001 samples lie in the range.
        QCOMPARE(f.count, 5001);
        QCOMPARE(f.plain.size(), 5001);
        QCOMPARE(f.thinned.size(), f.plain.size());
        for (int i = 0; i < f.plain.size(); ++i)
            QVERIFY(f.thinned[i] == f.plain[i] || (std::isnan(f.thinned[i].y()) && std::isnan(f.plain[i].y())));
    }

    // What the summary says it holds is what its lists hold: of each
    // quantity drawn, an 8-byte word of ranks for each block of 16 samples,
    // a 2-byte word of its blocks' ranks for each block of 64, and a 24-byte
    // extreme for each block of 64, 256, 1,024, ... samples.
    void summaryBytes_data()
    {
        QTest::addColumn<int>("samples");
        QTest::newRow("none") << 0;
        QTest::newRow("short of a block of 64") << 63;
        QTest::newRow("one block of 64") << 64;
        QTest::newRow("100,000") << 100000;
    }
    void summaryBytes()
    {
        QFETCH(int, samples);
        SampleData data;
        FillRandom(data, samples, 3, 0);
        // Builds the summary whose size SummaryBytes reports.
        data.SummariseForCharts();
        const std::size_t n = std::size_t(samples);
        // For 100000 samples: 6250 × 8 + 1562 × 2 = 53124 bytes, plus 24 bytes for each of 1562,
        // 390, 97, 24, 6 and 1 blocks of 64, 256, 1024, 4096, 16384 and 65536 samples, 49920
        // bytes. That is 103044 a quantity. For 63 samples only 3 × 8 = 24 bytes.
        std::size_t perQuantity = n / 16 * 8 + n / 64 * 2;
        for (std::size_t block = 64; block <= n; block *= 4)
            perQuantity += n / block * 24;
        // One such share for each quantity from TupleVoltage to TupleEInvalidEnergy.
        QCOMPARE(data.SummaryBytes(), std::size_t(TupleEInvalidEnergy - TupleVoltage + 1) * perQuantity);
    }

    void columnsOfEnergyLinesAndModes()
    {
        SampleData data;
        QVector<double> times;
        for (int i = 0; i < 3000; ++i)
            times << i * 0.5;
        Fill(data, TestModeNormal, times);
        const Range range(0.0, 1499.5);
        const KKeyColumns columns = PlotColumns(range, 50);
        // Quantity 6 is thinned with the same walk as the voltage.
        const Fetched f = FetchBoth(data, range, columns, 6);
        QCOMPARE(f.thinned, ReducePlainly(f.plain, columns));
        data.SetTestMode(TestModeOneShot);
        QVector<QPointF> points;
        int count = -1;
        // In one-shot mode the thinned fetch returns false with no points and a count of 0.
        QVERIFY(!data.GetLineDataColumns(0, TupleVoltage, range, columns, &points, &count));
        QVERIFY(points.isEmpty());
        QCOMPARE(count, 0);
    }

    void energyLinesAndStyle()
    {
        SampleData data;
        Fill(data, TestModeNormal, {0, 5, 10});
        // Quantity 6 has three lines, 0 to 2; other quantities have one.
        QCOMPARE(data.LineIds(false, 6), (QVector<int>{0, 1, 2}));
        QCOMPARE(data.LineIds(true, TupleCurrent), QVector<int>{0});
        QCOMPARE(data.LineCount(6), 3);
        QCOMPARE(data.LineCount(TuplePower), 1);
        QVector<QPointF> points;
        data.GetLineData(2, 6, {4, 6}, &points);
        QCOMPARE(points, (QVector<QPointF>{{0, 0}, {5, 15}, {10, 30}}));
        QCOMPARE(data.LineName(2, 6), QStringLiteral("无功电量"));
        // The same colour as CurveColors()[8].
        QCOMPARE(data.LineColor(2, 6), QColor("#FF9944"));
        QCOMPARE(data.PointColor(2, 6), QColor("#FF9944"));
        QCOMPARE(data.LineColor(0, TupleVoltage), QColor("#FF0000"));
        // A quantity without a colour falls back to red.
        QCOMPARE(data.LineColor(0, 42), QColor(Qt::red));
        QCOMPARE(data.LineWidth(0, 1), 1.5);
        QCOMPARE(data.LineStyle(0, 1), 1);
        QCOMPARE(data.PointSize(0, 1), 0.0);
        QCOMPARE(data.CurveType(0, 1), 1);
        QCOMPARE(data.PointType(0, 1), 1);
        QVERIFY(data.IsLineDrawable(0, 1));
        // Quantities past the table draw nothing.
        QVERIFY(!data.GetLineData(0, 10, {0, 10}, &points));
        // Quantity 10 has no line: false, and a value range of (0, 0).
        QCOMPARE(data.ValueRange(0, 10), Range(0, 0));
    }

    void displayUnits()
    {
        SampleData data;
        data.SetTestMode(TestModeNormal);
        data.SetAutoUnit(TupleVoltage, false);
        data.SetVoltageUnit(1);
        data.AddSampleFromFile(0, 230000, 0, 0, 1, 50, 0, 0, 0);
        data.AddSampleFromFile(1, 231000, 0, 0, 1, 50, 0, 0, 0);
        QVector<QPointF> points;
        data.GetLineData(0, TupleVoltage, {0, 1}, &points);
        // Voltage unit 1 shows mV as V, so 230000 and 231000 become 230 and 231, in both points
        // and value range.
        QCOMPARE(points, (QVector<QPointF>{{0, 230}, {1, 231}}));
        QCOMPARE(data.ValueRange(0, TupleVoltage), Range(230, 231));
    }

    void keyAndValueRanges()
    {
        SampleData data;
        // An empty store gives the range (0, 0).
        QCOMPARE(data.KeyRange(0, 1), Range(0, 0));
        Fill(data, TestModeNormal, {2, 4, 9});
        QCOMPARE(data.KeyRange(0, 1), Range(2, 9));
        QCOMPARE(data.KeyRange(1, 6), Range(2, 9));
        QCOMPARE(data.ValueRange(1, 6), Range(4, 18));
    }

    void triggerRangesFromEverySample()
    {
        SampleData data;
        data.SetTestMode(TestModeTrigger);
        data.AddSampleFromFile(1, 0, 100, 0, 1, 50, 0, 0, 0);
        data.AddSampleFromFile(2, 0, 900, 0, 1, 50, 0, 0, 0);
        data.AddSampleFromFile(3, 0, 200, 0, 1, 50, 0, 0, 0);
        // The peak record added at time 2 with 500 mA neither widens the ranges nor adds a point.
        // Ranges and line data come from the three samples.
        data.AddPeakFromFile(2, 0, 500, 0, 1, 50, 0, 0, 0);
        data.SetAutoUnit(TupleCurrent, false);
        data.SetCurrentUnit(0);
        QCOMPARE(data.ValueRange(0, TupleCurrent), Range(100, 900));
        QCOMPARE(data.KeyRange(0, TupleCurrent), Range(1, 3));
        QVector<QPointF> points;
        data.GetLineData(0, TupleCurrent, {0, 5}, &points);
        QCOMPARE(points.size(), 3);
    }
};

// Runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestSampleDataChart)
#include "tst_sampledatachart.moc"
