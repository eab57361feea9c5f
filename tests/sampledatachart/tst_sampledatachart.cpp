#include <QtTest>

#include "SampleData.h"

using Range = std::pair<double, double>;
Q_DECLARE_METATYPE(Range)

namespace {
// A store in the given mode holding stored samples at the given times, each
// with voltage 1000 x time mV and the three energies time, 2 x time, 3 x time.
void Fill(SampleData& data, EnumTestMode mode, const QVector<double>& times)
{
    data.SetTestMode(mode);
    for (double t : times)
        data.AddSampleFromFile(t, 1000.0 * t, 10.0, 5.0, 0.9, 50.0, t, 2 * t, 3 * t);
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
        QTest::newRow("inside") << int(TestModeNormal) << five << Range(7, 12) << true << QVector<double>{5, 10, 15};
        QTest::newRow("on samples") << int(TestModeNormal) << five << Range(5, 15) << true
                                    << QVector<double>{0, 5, 10, 15, 20};
        QTest::newRow("everything") << int(TestModeNormal) << five << Range(-100, 100) << true << five;
        QTest::newRow("after the data") << int(TestModeNormal) << five << Range(25, 30) << true << QVector<double>{};
        QTest::newRow("before the data") << int(TestModeNormal) << five << Range(-9, -4) << true << QVector<double>{};
        QTest::newRow("overlapping start") << int(TestModeNormal) << five << Range(-5, 3) << true
                                           << QVector<double>{0, 5};
        QTest::newRow("overlapping end") << int(TestModeNormal) << five << Range(17, 40) << true
                                         << QVector<double>{15, 20};
        QTest::newRow("between two samples") << int(TestModeNormal) << five << Range(11, 12) << true
                                             << QVector<double>{10, 15};
        QTest::newRow("empty store") << int(TestModeNormal) << QVector<double>{} << Range(0, 20) << true
                                     << QVector<double>{};
        QTest::newRow("trigger test") << int(TestModeTrigger) << five << Range(7, 12) << true
                                      << QVector<double>{5, 10, 15};
        QTest::newRow("current sum test") << int(TestModeCurrentSum) << five << Range(7, 12) << true
                                          << QVector<double>{5, 10, 15};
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
        data.SetAutoUnit(TupleVoltage, false);
        data.SetVoltageUnit(0);
        QVector<QPointF> points;
        QCOMPARE(data.GetLineData(0, TupleVoltage, keyRange, &points), result);
        QCOMPARE(Keys(points), keys);
        for (const QPointF& p : points)
            QCOMPARE(p.y(), 1000.0 * p.x());
    }

    void energyLinesAndStyle()
    {
        SampleData data;
        Fill(data, TestModeNormal, {0, 5, 10});
        QCOMPARE(data.LineIds(false, 6), (QVector<int>{0, 1, 2}));
        QCOMPARE(data.LineIds(true, TupleCurrent), QVector<int>{0});
        QCOMPARE(data.LineCount(6), 3);
        QCOMPARE(data.LineCount(TuplePower), 1);
        QVector<QPointF> points;
        data.GetLineData(2, 6, {4, 6}, &points);
        QCOMPARE(points, (QVector<QPointF>{{0, 0}, {5, 15}, {10, 30}}));
        QCOMPARE(data.LineName(2, 6), QStringLiteral("无功电量"));
        QCOMPARE(data.LineColor(2, 6), QColor("#FF9944"));
        QCOMPARE(data.PointColor(2, 6), QColor("#FF9944"));
        QCOMPARE(data.LineColor(0, TupleVoltage), QColor("#FF0000"));
        QCOMPARE(data.LineColor(0, 42), QColor(Qt::red));
        QCOMPARE(data.LineWidth(0, 1), 1.5);
        QCOMPARE(data.LineStyle(0, 1), 1);
        QCOMPARE(data.PointSize(0, 1), 0.0);
        QCOMPARE(data.CurveType(0, 1), 1);
        QCOMPARE(data.PointType(0, 1), 1);
        QVERIFY(data.IsLineDrawable(0, 1));
        // Quantities past the table draw nothing.
        QVERIFY(!data.GetLineData(0, 10, {0, 10}, &points));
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
        QCOMPARE(points, (QVector<QPointF>{{0, 230}, {1, 231}}));
        QCOMPARE(data.ValueRange(0, TupleVoltage), Range(230, 231));
    }

    void keyAndValueRanges()
    {
        SampleData data;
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

QTEST_GUILESS_MAIN(TestSampleDataChart)
#include "tst_sampledatachart.moc"
