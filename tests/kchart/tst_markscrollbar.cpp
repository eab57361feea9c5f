#include <QtTest>

#include "QKMarkScrollBar.h"
#include "SampleData.h"
#include "TestMain.h"

namespace {
// A store in a normal test whose voltage limit (220 V .. 240 V) is broken by
// the samples at the given indexes, out of count.
QSharedPointer<SampleData> StoreWithViolations(int count, const QVector<int>& violating)
{
    QSharedPointer<SampleData> data(new SampleData);
    data->SetTestMode(TestModeNormal);
    data->SetLimit(TupleVoltage, {220000.0, 240000.0});
    for (int i = 0; i < count; ++i) {
        const double mV = violating.contains(i) ? 250000.0 : 230000.0;
        data->AddSampleFromFile(i * 0.1, mV, 1000, 230, 1, 50, 0, 0, 0);
    }
    return data;
}

// Marks at the given rows, in the given order, claiming the given order.
struct RowMarks : KMarkRowsInterface {
    std::vector<int> rows;
    bool bAscending = false;
    int MarkCount() const override { return int(rows.size()); }
    int MarkRow(int i) const override { return rows[size_t(i)]; }
    bool MarkRowsAscending() const override { return bAscending; }
};

RowMarks MarksOf(const SampleData& data, bool bAscending)
{
    RowMarks marks;
    for (const ExceedRecord& record : data.ExceedRecords())
        marks.rows.push_back(record.iIndex);
    marks.bAscending = bAscending;
    return marks;
}

bool Reddish(QRgb p)
{
    return qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40;
}
} // namespace

class TestMarkScrollBar : public QObject
{
    Q_OBJECT
private slots:
    void markAtComputedRow()
    {
        QKMarkScrollBar bar;
        bar.resize(17, 317);
        bar.setRange(0, 90);
        bar.setPageStep(10);
        bar.setValue(90); // the handle out of the way, at the bottom
        const auto data = StoreWithViolations(100, {20});
        bar.setMarkSource(data.data());
        QCOMPARE(int(bar.markRows(RowMarks()).size()), 0);

        const QRect groove = bar.grooveRect();
        QVERIFY(groove.height() > 200);
        const int row = groove.top() + int(20 * groove.height() / 100.0);
        QCOMPARE(bar.markRows(*data), QVector<int>{row});

        const QImage image = bar.grab().toImage();
        QVERIFY(Reddish(image.pixel(2, row)));
        QVERIFY(!Reddish(image.pixel(2, row + 4)));
        QVERIFY(!Reddish(image.pixel(15, row))); // the left third only
    }

    void noViolationsNoMarks()
    {
        QKMarkScrollBar bar;
        bar.resize(17, 317);
        bar.setRange(0, 90);
        bar.setPageStep(10);
        const auto data = StoreWithViolations(100, {});
        bar.setMarkSource(data.data());
        const QImage image = bar.grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY(!Reddish(image.pixel(x, y)));
    }

    void oneMarkPerRow()
    {
        QKMarkScrollBar bar;
        bar.resize(17, 117);
        bar.setRange(0, 9990);
        bar.setPageStep(10);
        QVector<int> all;
        for (int i = 0; i < 10000; i += 3)
            all << i;
        const auto data = StoreWithViolations(10000, all);
        const QVector<int> rows = bar.markRows(MarksOf(*data, false));
        const QRect groove = bar.grooveRect();
        QVERIFY(rows.size() <= groove.height());
        QVERIFY(rows.size() >= groove.height() - 1);
        QCOMPARE(rows.first(), groove.top());
        QVERIFY(std::is_sorted(rows.begin(), rows.end()));
        // An empty scroll range marks nothing.
        bar.setRange(0, 0);
        bar.setPageStep(0);
        QVERIFY(bar.markRows(*data).isEmpty());
    }

    // The jumping walk over ascending violations marks exactly the rows the
    // plain walk marks, whatever the spacing.
    void ascendingWalkMatches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("height");
        QTest::newRow("sparse, tall bar") << 1000 << 97 << 600;
        QTest::newRow("dense, short bar") << 100000 << 3 << 117;
        QTest::newRow("more rows than samples") << 50 << 1 << 700;
        QTest::newRow("every sample") << 20000 << 1 << 317;
    }

    void ascendingWalkMatches()
    {
        QFETCH(int, count);
        QFETCH(int, step);
        QFETCH(int, height);
        QVector<int> violating;
        for (int i = step / 2; i < count; i += step)
            violating << i;
        const auto data = StoreWithViolations(count, violating);
        QVERIFY(data->ExceedRecordsAscending());
        QKMarkScrollBar bar;
        bar.resize(17, height);
        bar.setRange(0, count - 10);
        bar.setPageStep(10);
        const QVector<int> plain = bar.markRows(MarksOf(*data, false));
        QVERIFY(!plain.isEmpty());
        QCOMPARE(bar.markRows(MarksOf(*data, true)), plain);
    }

    // A stored trigger record checked after the samples of a normal test
    // puts a lower index behind higher ones: the store says so, and both
    // violations are still marked.
    void outOfOrderViolationsMarked()
    {
        QSharedPointer<SampleData> data = StoreWithViolations(100, {80});
        data->AddPeakFromFile(1.0, 250000.0, 1000, 230, 1, 50, 0, 0, 0);
        QCOMPARE(data->ExceedRecordCount(), 2);
        QVERIFY(!data->ExceedRecordsAscending());
        QKMarkScrollBar bar;
        bar.resize(17, 317);
        bar.setRange(0, 90);
        bar.setPageStep(10);
        bar.setMarkSource(data.data());
        QVERIFY(!data->MarkRowsAscending());
        QCOMPARE(bar.markRows(*data).size(), 2);
        // A re-check rebuilds them in order.
        data->RecheckLimits();
        QVERIFY(data->ExceedRecordsAscending());
    }
};

KCHART_TEST(TestMarkScrollBar)
#include "tst_markscrollbar.moc"
