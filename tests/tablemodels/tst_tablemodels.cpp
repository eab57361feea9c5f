/*
 * Tests the Qt table models that show one SampleData store (current values, history rows,
 * min/max/average statistics and a header) and RowWindowModel, which shows a range of another
 * model's rows. One static store is shared by every model and test. initTestCase gives it a
 * hand-driven clock, and init clears samples, mode, energy flag, limits and clock before each
 * test. Samples come either from Stored/AddSampleFromFile with explicit times or from AddSample
 * timed by the clock. Models are built after the data or brought up to date with Refresh or
 * RefreshNewRecords, and QAbstractItemModelTester checks each model stays consistent through these
 * changes.
 */
#include <QtTest>
#include <QAbstractItemModelTester>
#include <QBrush>
#include <QStandardItemModel>

#include <memory>

#include "CurrentValViewModel.h"
#include "HistoryViewHeaderModel.h"
#include "HistoryViewMinMaxModel.h"
#include "HistoryViewModel.h"
#include "RowWindowModel.h"
#include "SampleData.h"
#include "TestSupport.h"

namespace {

// The store the models of these tests show, the test's own.
const QSharedPointer<SampleData>& StorePtr()
{
    // A function-local static, built on first call and kept for the whole run; every model gets
    // this same shared pointer.
    static const QSharedPointer<SampleData> store(new SampleData);
    return store;
}

SampleData& Store()
{
    return *StorePtr();
}

// A sample at t seconds: voltage mV, current mA; the rest fixed.
void Stored(double t, double mV, double mA)
{
    // Power is mV·mA/1e6, so 230000 mV at 1000 mA gives 230. Power factor 0.9 and 50 are fixed,
    // and the last three values, energies in storedNumbersReadExactly, are 0.
    Store().AddSampleFromFile(t, mV, mA, mV * mA / 1e6, 0.9, 50.0, 0.0, 0.0, 0.0);
}

// A clock the test moves by hand.
class ManualClock : public SampleClock
{
public:
    // Both readings follow ms: Now is the fixed start plus ms, so moving ms moves live samples in
    // time, as in the trigger duration checks.
    qint64 MonotonicMs() const override { return ms; }
    QDateTime Now() const override { return start.addMSecs(ms); }
    qint64 ms = 0;
    QDateTime start = QDateTime(QDate(2024, 1, 1), QTime(8, 0));
};

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// A source of rows "r,c" with the row numbers from 1 as its row labels.
void FillRows(QStandardItemModel& model, int rows)
{
    // clear() also drops the column count, so it is set again. Calling this on a filled model
    // replaces all rows, which rowWindowFollowsSource uses to shrink the source.
    model.clear();
    model.setColumnCount(3);
    for (int r = 0; r < rows; ++r) {
        QList<QStandardItem*> items;
        for (int c = 0; c < 3; ++c)
            items << new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c));
        model.appendRow(items);
    }
}

QColor Foreground(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::ForegroundRole).value<QColor>();
}

} // namespace

class TestTableModels : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase without installed files and kept for every test.
    std::unique_ptr<TestAppFolder> mApp;
    std::shared_ptr<ManualClock> mClock;

private slots:
    void initTestCase()
    {
        mApp = std::make_unique<TestAppFolder>(false);
        // Shared so the store can keep the clock while the test keeps changing ms.
        mClock = std::make_shared<ManualClock>();
        Store().SetClock(mClock);
        // QSignalSpy can only record arguments of registered types, and headerDataChanged and
        // layoutChanged carry these.
        qRegisterMetaType<Qt::Orientation>();
        qRegisterMetaType<QList<QPersistentModelIndex>>();
        qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    }

    void init()
    {
        Store().Clear();
        Store().SetTestMode(TestModeNormal);
        Store().SetCalcElectricEnergy(false);
        // A (0, 0) pair means no limit, as the "no limit" row of limitColours shows; index 0 is
        // skipped.
        for (int q = 1; q < TupleCount; ++q)
            Store().SetLimit(SampleTupleIndex(q), {0.0, 0.0});
        mClock->ms = 0;
    }

    // Every model stays a valid Qt model while the store fills, grows by new
    // samples, switches mode and empties again.
    void modelTester()
    {
        CurrentValViewModel current(StorePtr());
        HistoryViewHeaderModel header(StorePtr());
        HistoryViewMinMaxModel minMax(StorePtr());
        HistoryViewModel history(StorePtr());
        QAbstractItemModelTester t1(&current, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t2(&header, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t3(&minMax, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester t4(&history, QAbstractItemModelTester::FailureReportingMode::QtTest);

        for (int i = 0; i < 5; ++i)
            Stored(i, 230000 + i, 1000);
        history.RefreshNewRecords();
        current.Refresh();
        minMax.Refresh();
        QCOMPARE(history.rowCount(), 5);

        // Trigger mode: rows are trigger records.
        Store().SetTestMode(TestModeTrigger);
        Store().SetTriggerCurrentMa(100);
        Store().SetTriggerDurationTimeMs(100000);
        // 500 mA is above the 100 mA trigger, so it opens one trigger record. The 600 mA sample
        // that follows inside the long duration joins the same record, keeping one row.
        Store().AddSample(0, 230000, 500, 100, 0.9, 50);
        history.RefreshNewRecords();
        QCOMPARE(history.rowCount(), 1);
        Store().AddSample(0, 230000, 600, 100, 0.9, 50);
        history.RefreshNewRecords();
        QCOMPARE(history.rowCount(), 1);

        Store().SetTestMode(TestModeOneShot);
        history.RefreshNewRecords();
        // Switching mode rebuilds rows from samples: 5 stored plus the 2 live ones gives 7.
        QCOMPARE(history.rowCount(), 7);
        QVERIFY(history.setData(history.index(2, 0), Qt::Checked, Qt::CheckStateRole));

        Store().Clear();
        history.RefreshNewRecords();
        header.Refresh();
        QCOMPARE(history.rowCount(), 0);
        // The header keeps its 10 columns with an empty store; only its rows depend on data.
        QCOMPARE(header.columnCount(), 10);
        QCOMPARE(header.rowCount(), 0);
    }

    // New samples insert rows; the model is never reset for them.
    void newSamplesInsertRows()
    {
        for (int i = 0; i < 3; ++i)
            Stored(i, 230000, 1000);
        HistoryViewModel history(StorePtr());
        QSignalSpy resets(&history, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&history, &QAbstractItemModel::rowsInserted);
        Stored(3, 230000, 1000);
        Stored(4, 230000, 1000);
        history.RefreshNewRecords();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserts.count(), 1);
        // One rowsInserted covering both new samples, first 3 and last 4, rather than a reset.
        QCOMPARE(inserts[0].at(1).toInt(), 3);
        QCOMPARE(inserts[0].at(2).toInt(), 4);
        history.RefreshNewRecords(); // nothing new
        QCOMPARE(inserts.count(), 1);
        QCOMPARE(resets.count(), 0);
        // A store that lost records is read again whole.
        Store().Clear();
        history.RefreshNewRecords();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(history.rowCount(), 0);
    }

    // A window shows the source's rows from its first, with their labels;
    // when it moves, a current or selected row stays with its source row
    // and is dropped when that leaves the window.
    void rowWindow_data()
    {
        QTest::addColumn<int>("fromFirst");
        QTest::addColumn<int>("fromRows");
        QTest::addColumn<int>("toFirst");
        QTest::addColumn<int>("toRows");
        // The data rows trace as follows: "down by two" moves rows 10–14 to 12–16, so held row 13
        // goes from window row 3 to 1. "cut at the source's end" asks for 97–101 but only 97–99
        // exist, giving 3 rows and dropping 94. "first past the end" leaves no rows.
        QTest::addColumn<int>("held");    // a source row with a persistent index on it
        QTest::addColumn<int>("heldRow"); // its row in the window afterwards, -1 gone
        QTest::addColumn<int>("rows");    // the window's rows afterwards
        // The source has 100 rows.
        QTest::newRow("down by two") << 10 << 5 << 12 << 5 << 13 << 1 << 5;
        QTest::newRow("down past the held row") << 10 << 5 << 14 << 5 << 12 << -1 << 5;
        QTest::newRow("up by two") << 10 << 5 << 8 << 5 << 10 << 2 << 5;
        QTest::newRow("grows while moving up") << 10 << 5 << 8 << 8 << 14 << 6 << 8;
        QTest::newRow("shrinks while moving down") << 10 << 8 << 12 << 5 << 15 << 3 << 5;
        QTest::newRow("cut at the source's end") << 90 << 5 << 97 << 5 << 94 << -1 << 3;
        QTest::newRow("grows near the end") << 90 << 5 << 93 << 6 << 94 << 1 << 6;
        QTest::newRow("grows past the end at the old place") << 90 << 8 << 85 << 15 << 92 << 7 << 15;
        QTest::newRow("first past the end") << 0 << 5 << 150 << 5 << 2 << -1 << 0;
        QTest::newRow("the held row comes first") << 10 << 5 << 12 << 5 << 12 << 0 << 5;
        QTest::newRow("the held row goes last") << 10 << 5 << 8 << 5 << 12 << 4 << 5;
        QTest::newRow("shrinks while moving down to the end") << 93 << 5 << 95 << 4 << 97 << 2 << 4;
    }
    void rowWindow()
    {
        QFETCH(int, fromFirst);
        QFETCH(int, fromRows);
        QFETCH(int, toFirst);
        QFETCH(int, toRows);
        QFETCH(int, held);
        QFETCH(int, heldRow);
        QFETCH(int, rows);
        QStandardItemModel source;
        FillRows(source, 100);
        RowWindowModel window(&source);
        QAbstractItemModelTester tester(&window, QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.SetWindow(fromFirst, fromRows);
        // The window's own row for source row held is held - fromFirst; column 1 checks that the
        // column is kept too.
        const QPersistentModelIndex kept(window.index(held - fromFirst, 1));
        QVERIFY(kept.isValid());

        // A persistent index that survives shows the move is a layout change, not a reset.
        window.SetWindow(toFirst, toRows);
        QCOMPARE(window.rowCount(), rows);
        QCOMPARE(kept.isValid() ? kept.row() : -1, heldRow);
        if (kept.isValid())
            QCOMPARE(kept.data().toString(), QStringLiteral("%1,1").arg(held));
        // Row r maps to source row First() + r, and the vertical header numbers source rows from
        // 1, not window rows.
        for (int r = 0; r < rows; ++r) {
            const int s = window.First() + r;
            QCOMPARE(window.SourceRow(window.index(r, 2)), s);
            QCOMPARE(window.index(r, 2).data().toString(), QStringLiteral("%1,2").arg(s));
            QCOMPARE(window.headerData(r, Qt::Vertical).toInt(), s + 1);
        }
        // One row past the end gives no valid index.
        QVERIFY(!window.index(rows, 0).isValid());
    }

    // Changes of the source reach the window where they touch its rows;
    // rows added past its end change nothing, rows added inside it read it
    // again, and a source that lost rows cuts it.
    void rowWindowFollowsSource()
    {
        QStandardItemModel source;
        FillRows(source, 100);
        RowWindowModel window(&source);
        QAbstractItemModelTester tester(&window, QAbstractItemModelTester::FailureReportingMode::QtTest);
        window.SetWindow(90, 10);
        QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
        QSignalSpy headers(&window, &QAbstractItemModel::headerDataChanged);
        QSignalSpy resets(&window, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&window, &QAbstractItemModel::layoutChanged);

        source.item(95, 1)->setText(QStringLiteral("new"));
        // Only source rows 90–99 reach the window: row 95 arrives as window row 5, and row 20
        // sends nothing.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0].at(0).toModelIndex(), window.index(5, 1));
        QCOMPARE(window.index(5, 1).data().toString(), QStringLiteral("new"));
        source.item(20, 1)->setText(QStringLiteral("elsewhere"));
        QCOMPARE(changed.count(), 1);
        // Header changes for source rows 0–91 are cut to the overlap 90–91, window rows 0–1.
        emit source.headerDataChanged(Qt::Vertical, 0, 91);
        QCOMPARE(headers.count(), 1);
        QCOMPARE(headers[0].at(1).toInt(), 0);
        QCOMPARE(headers[0].at(2).toInt(), 1);

        // Check marks go to the source's row.
        QVERIFY(window.setData(window.index(3, 0), Qt::Checked, Qt::CheckStateRole));
        // Window row 3 maps to source row 93 in a window starting at 90.
        QCOMPARE(source.item(93, 0)->checkState(), Qt::Checked);

        // A row appended past the window's end does not grow it; the window keeps 10 rows until
        // SetWindow moves it.
        source.appendRow(new QStandardItem(QStringLiteral("100,0")));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(window.rowCount(), 10);
        window.SetWindow(91, 10);
        // Moving by one is a single layoutChanged, and the new last row is the appended source row
        // 100.
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(window.index(9, 0).data().toString(), QStringLiteral("100,0"));

        // An insert inside the window shifts its rows, so the window resets and row 4 now shows
        // the inserted row.
        source.insertRow(95, new QStandardItem(QStringLiteral("inside")));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(window.index(4, 0).data().toString(), QStringLiteral("inside"));

        FillRows(source, 50);
        // The source shrank to 50 rows, below the window's first row 91, so the window is empty.
        // SetWindow(45, 10) then keeps only 45–49.
        QCOMPARE(window.rowCount(), 0);
        window.SetWindow(45, 10);
        QCOMPARE(window.rowCount(), 5);
        QCOMPARE(window.index(4, 0).data().toString(), QStringLiteral("49,0"));
    }

    void limitColours_data()
    {
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("value"); // volts (display unit)
        QTest::addColumn<QColor>("colour");
        // Limits hold both ends: values equal to a bound stay black. A pair whose lower is not
        // below its upper, such as (5, 5) or (10, 2), is not applied, and neither is (0, 0).
        QTest::newRow("inside") << 200.0 << 250.0 << 230.0 << kBlack;
        QTest::newRow("equal to upper") << 200.0 << 250.0 << 250.0 << kBlack;
        QTest::newRow("just above upper") << 200.0 << 250.0 << 250.1 << kRed;
        QTest::newRow("equal to lower") << 200.0 << 250.0 << 200.0 << kBlack;
        QTest::newRow("just below lower") << 200.0 << 250.0 << 199.9 << kRed;
        QTest::newRow("(5, 5) not in force") << 5.0 << 5.0 << 230.0 << kBlack;
        QTest::newRow("(10, 2) not in force") << 10.0 << 2.0 << 230.0 << kBlack;
        QTest::newRow("no limit") << 0.0 << 0.0 << 230.0 << kBlack;
    }
    // The same colour in the current-value, statistics and history tables.
    void limitColours()
    {
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(double, value);
        QFETCH(QColor, colour);
        // With voltage shown in volts and auto units off, volt values map to the store's mV by
        // ×1000, both for limits and for the sample.
        Store().SetVoltageUnit(1);
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetLimit(TupleVoltage, {lower * 1000, upper * 1000});
        Stored(0, value * 1000, 1000);

        CurrentValViewModel current(StorePtr());
        HistoryViewMinMaxModel minMax(StorePtr());
        HistoryViewModel history(StorePtr());
        QCOMPARE(Foreground(current, TupleVoltage, 1), colour);
        QCOMPARE(Foreground(current, TupleVoltage, 0), kBlack); // the name
        // Statistics columns are the store's indices minus one; one sample makes min, max and
        // average the same value, so all three rows share the colour.
        for (int row = 0; row < 3; ++row)
            QCOMPARE(Foreground(minMax, row, TupleVoltage - 1), colour);
        QCOMPARE(Foreground(history, 0, TupleVoltage), colour);
        QCOMPARE(Foreground(history, 0, TupleTime), kBlack);
    }

    void modeRowsAndFlags_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("checkBox");
        // Each mode stores 4 samples and 2 peaks. Trigger mode lists the 2 peaks and the others
        // list the 4 samples; only one-shot gets a check box in column 0.
        QTest::newRow("none") << int(TestModeNone) << 4 << false;
        QTest::newRow("normal") << int(TestModeNormal) << 4 << false;
        QTest::newRow("one-shot") << int(TestModeOneShot) << 4 << true;
        QTest::newRow("trigger: trigger records") << int(TestModeTrigger) << 2 << false;
        QTest::newRow("current sum") << int(TestModeCurrentSum) << 4 << false;
    }
    void modeRowsAndFlags()
    {
        QFETCH(int, mode);
        QFETCH(int, rows);
        QFETCH(bool, checkBox);
        for (int i = 0; i < 4; ++i)
            Stored(i, 230000, 1000);
        for (int i = 0; i < 2; ++i)
            Store().AddPeakFromFile(i, 230000, 1000, 230, 1, 50, 0, 0, 0);
        Store().SetTestMode(EnumTestMode(mode));
        HistoryViewModel history(StorePtr());
        history.Refresh();
        QCOMPARE(history.rowCount(), rows);
        QCOMPARE(history.columnCount(), 10);

        const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        QCOMPARE(history.flags(history.index(0, 0)), checkBox ? plain | Qt::ItemIsUserCheckable : plain);
        QCOMPARE(history.flags(history.index(0, 1)), plain);
        // An invalid index gets the base class flags unchanged.
        QCOMPARE(history.flags(QModelIndex()), history.QAbstractTableModel::flags(QModelIndex()));
        const QVariant check = history.data(history.index(1, 0), Qt::CheckStateRole);
        QCOMPARE(check.isValid(), checkBox);

        // The check box stores the record's flag; elsewhere nothing is stored.
        QCOMPARE(history.setData(history.index(1, 0), Qt::Checked, Qt::CheckStateRole), checkBox);
        QCOMPARE(Store().IsChecked(1), checkBox);
        QVERIFY(!history.setData(history.index(1, 1), Qt::Checked, Qt::CheckStateRole));
        // Only CheckStateRole in column 0 stores anything; another role at the same cell returns
        // false.
        QVERIFY(!history.setData(history.index(1, 0), Qt::Checked, Qt::EditRole));
        if (checkBox) {
            QCOMPARE(history.data(history.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
            QVERIFY(history.setData(history.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
            QVERIFY(!Store().IsChecked(1));
        }
    }

    void historyTexts()
    {
        Store().SetVoltageUnit(1);
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetPrecision(TupleVoltage, 2);
        Stored(61.5, 230456, 1000);
        HistoryViewModel history(StorePtr());
        // 61.5 s reads as minutes:seconds.milliseconds, "01:01.500". 230456 mV in volts at
        // precision 2 rounds to "230.46".
        QCOMPARE(history.data(history.index(0, TupleTime)).toString(), QStringLiteral("01:01.500"));
        QCOMPARE(history.data(history.index(0, TupleVoltage)).toString(), QStringLiteral("230.46"));
        QCOMPARE(history.data(history.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(history.headerData(0, Qt::Vertical).toInt(), 1);
        // The history model gives no column titles; titles come from HistoryViewHeaderModel, as
        // emptyStore shows.
        QVERIFY(!history.headerData(0, Qt::Horizontal).isValid());
        QCOMPARE(history.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QVERIFY(!history.data(history.index(0, 1), Qt::ToolTipRole).isValid());
        // Row 5 is past the single record, so it has no data.
        QVERIFY(!history.data(history.index(5, 1)).isValid());
    }

    // Row headers: green while a trigger record follows the samples, red once
    // it is finished, grey otherwise and in every other row.
    void triggerRowHeader()
    {
        Store().SetTestMode(TestModeTrigger);
        Store().SetTriggerCurrentMa(100);
        Store().SetTriggerDurationTimeMs(1000);
        HistoryViewModel history(StorePtr());
        QSignalSpy headerChanges(&history, &QAbstractItemModel::headerDataChanged);
        const auto brush = [&](int row) {
            return history.headerData(row, Qt::Vertical, Qt::BackgroundRole).value<QBrush>().color();
        };
        const QColor grey(224, 224, 224);
        const QColor green(0, 170, 0);

        // At 0 ms the 500 mA sample is above the 100 mA trigger and opens a record, shown green
        // while it lasts.
        Store().AddSample(0, 230000, 500, 100, 0.9, 50); // fires
        history.RefreshNewRecords();
        QCOMPARE(brush(0), green);
        mClock->ms = 2000;
        // At 2000 ms the 1000 ms duration has passed, so the record is finished and shows red.
        Store().AddSample(0, 230000, 500, 100, 0.9, 50); // finishes
        history.RefreshNewRecords();
        QCOMPARE(brush(0), kRed);
        QVERIFY(headerChanges.count() >= 1);
        mClock->ms = 3000;
        // A zero-current sample drops below the trigger so the next 500 mA sample opens a second
        // record. Only the newest record's header is coloured, so the finished first record turns
        // grey.
        Store().AddSample(0, 230000, 0, 0, 0.9, 50); // re-arms
        Store().AddSample(0, 230000, 500, 100, 0.9, 50); // fires again
        history.RefreshNewRecords();
        QCOMPARE(history.rowCount(), 2);
        QCOMPARE(brush(0), grey);
        QCOMPARE(brush(1), green);
        QCOMPARE(history.headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), grey);

        Store().SetTestMode(TestModeNormal);
        history.Refresh();
        // Outside trigger mode even the last row is grey.
        QCOMPARE(brush(history.rowCount() - 1), grey);
    }

    void emptyStore()
    {
        CurrentValViewModel current(StorePtr());
        HistoryViewMinMaxModel minMax(StorePtr());
        HistoryViewHeaderModel header(StorePtr());
        Store().SetPrecision(TupleVoltage, 3);
        QCOMPARE(current.rowCount(), 10);
        QCOMPARE(current.columnCount(), 2);
        for (int q = 0; q < TupleCount; ++q) {
            // With no samples, each row still has its title and an empty value; the header model's
            // column titles use the same TupleTitle text.
            QCOMPARE(current.data(current.index(q, 0)).toString(), Store().TupleTitle(q, true));
            QCOMPARE(current.data(current.index(q, 1)).toString(), QString());
            QCOMPARE(header.headerData(q, Qt::Horizontal).toString(), Store().TupleTitle(q, true));
        }
        QCOMPARE(current.data(current.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QVERIFY(!current.headerData(0, Qt::Horizontal).isValid());
        QCOMPARE(minMax.rowCount(), 3);
        // One column fewer than the 10 of the header model: the statistics have no column for
        // index 0.
        QCOMPARE(minMax.columnCount(), 9);
        // No samples, no statistics: a dash, not a 0 the limit would mark red.
        Store().SetLimit(TupleVoltage, {200000, 250000});
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 9; ++c) {
                QCOMPARE(minMax.data(minMax.index(row, c)).toString(), QStringLiteral("-"));
                QCOMPARE(Foreground(minMax, row, c), kBlack);
            }
        }
        // No Refresh is needed: the statistics read the store when asked. 190 V is below the 200 V
        // lower limit, so it shows red at precision 3.
        Stored(0, 190000, 1000);
        QCOMPARE(minMax.data(minMax.index(0, TupleVoltage - 1)).toString(), QStringLiteral("190.000"));
        QCOMPARE(Foreground(minMax, 0, TupleVoltage - 1), kRed);
        QVERIFY(!header.headerData(10, Qt::Horizontal).isValid());
        QCOMPARE(header.headerData(4, Qt::Vertical).toInt(), 5);
        // The header model holds only header data; its cells are empty.
        QVERIFY(!header.data(header.index(0, 0)).isValid());
    }

    void currentValues()
    {
        Store().SetCurrentUnit(0);
        Store().SetAutoUnit(TupleCurrent, false);
        Store().SetPrecision(TupleCurrent, 1);
        Stored(1.25, 230000, 1234.56);
        Stored(2.5, 230000, 1500.04);
        CurrentValViewModel current(StorePtr());
        QCOMPARE(current.data(current.index(TupleTime, 1)).toString(), QStringLiteral("00:02.500"));
        // Current unit 0 shows mA as stored, and precision 1 rounds 1500.04 to "1500.0". The
        // newest sample, at 2.5 s, is the one shown.
        QCOMPARE(current.data(current.index(TupleCurrent, 1)).toString(), QStringLiteral("1500.0"));
        // In a trigger test the newest sample is shown, not a trigger record.
        Store().AddPeakFromFile(0.5, 1, 1, 1, 1, 1, 0, 0, 0);
        Store().SetTestMode(TestModeTrigger);
        QCOMPARE(current.data(current.index(TupleCurrent, 1)).toString(), QStringLiteral("1500.0"));
    }

    void statistics()
    {
        Store().SetVoltageUnit(1);
        Store().SetAutoUnit(TupleVoltage, false);
        Store().SetPrecision(TupleVoltage, 1);
        Stored(1.0, 220000, 1000);
        Stored(3723.5, 240000, 1000);
        Stored(5.0, 230000, 1000);
        HistoryViewMinMaxModel minMax(StorePtr());
        const int c = TupleVoltage - 1;
        // Rows trace as: min 220 V at 1.0 s, max 240 V at 3723.5 s, average (220 + 240 + 230) / 3
        // = 230 V. UserRole holds the time of the min or max, and 0 for the average.
        QCOMPARE(minMax.data(minMax.index(0, c)).toString(), QStringLiteral("220.0"));
        QCOMPARE(minMax.data(minMax.index(1, c)).toString(), QStringLiteral("240.0"));
        QCOMPARE(minMax.data(minMax.index(2, c)).toString(), QStringLiteral("230.0"));
        QCOMPARE(minMax.data(minMax.index(1, c), Qt::UserRole).toDouble(), 3723.5);
        QCOMPARE(minMax.data(minMax.index(0, c), Qt::UserRole).toDouble(), 1.0);
        QCOMPARE(minMax.data(minMax.index(2, c), Qt::UserRole).toDouble(), 0.0);
        const QString title = Store().TupleTitle(TupleVoltage, true);
        // 3723.5 s is 1 h 2 min 3.5 s, so times of an hour or more gain an hours field:
        // "01:02:03.500".
        QCOMPARE(minMax.data(minMax.index(1, c), Qt::ToolTipRole).toString(),
                 title + QStringLiteral("最大值：240.0\n时间：01:02:03.500"));
        QCOMPARE(minMax.data(minMax.index(2, c), Qt::ToolTipRole).toString(), title + QStringLiteral("平均值：230.0"));
        QCOMPARE(minMax.headerData(0, Qt::Vertical).toString(), QStringLiteral("最小值"));
        QVERIFY(!minMax.headerData(0, Qt::Horizontal).isValid());
        QVERIFY(!minMax.headerData(3, Qt::Vertical).isValid());
        QCOMPARE(minMax.data(minMax.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // A stored time reads to its millisecond (1.011 is a hair below it as a
    // double), and a reactive energy a hair below zero (equal apparent and
    // active energies) reads 0 in every table, not "-0.0000".
    void storedNumbersReadExactly()
    {
        Store().SetCalcElectricEnergy(true);
        Store().SetPrecision(TupleEInvalidEnergy, 4);
        Store().AddSampleFromFile(1.011, 230000, 1000, 230, 1.0, 50.0, 0.0026, 0.0026, -2.17e-19);
        HistoryViewModel history(StorePtr());
        CurrentValViewModel current(StorePtr());
        HistoryViewMinMaxModel minMax(StorePtr());
        // 1.011 as a double is slightly under 1.011, so truncating to milliseconds would give
        // ".010"; the expected ".011" requires rounding to the nearest millisecond.
        QCOMPARE(history.data(history.index(0, TupleTime)).toString(), QStringLiteral("00:01.011"));
        QCOMPARE(current.data(current.index(TupleTime, 1)).toString(), QStringLiteral("00:01.011"));
        // -2.17e-19 at precision 4 would format as "-0.0000"; every table shows "0.0000",
        // including min, max and average and the tooltip.
        QCOMPARE(history.data(history.index(0, TupleEInvalidEnergy)).toString(), QStringLiteral("0.0000"));
        QCOMPARE(current.data(current.index(TupleEInvalidEnergy, 1)).toString(), QStringLiteral("0.0000"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(minMax.data(minMax.index(row, TupleEInvalidEnergy - 1)).toString(), QStringLiteral("0.0000"));
        QVERIFY(minMax.data(minMax.index(0, TupleEInvalidEnergy - 1), Qt::ToolTipRole)
                    .toString()
                    .endsWith(QStringLiteral("0.0000\n时间：00:01.011")));
    }
};

// QTEST_MAIN builds the application object and runs the slots; the moc include supplies the
// Q_OBJECT code for this class.
QTEST_MAIN(TestTableModels)
#include "tst_tablemodels.moc"
