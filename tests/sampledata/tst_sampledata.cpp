/*
 * Unit tests of SampleData run by Qt Test. Each slot builds a Store, which is a SampleData tied to
 * a FakeClock the test moves by hand. It then feeds the store measured samples through Sample or
 * stored ones through Stored, and checks the results: trigger states, energies, time base, unit
 * votes, limit violations, statistics, check marks, memory held, and the texts and units shown.
 * Data-driven slots take their rows from a matching _data function. initTestCase installs a
 * message filter before any slot runs.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <json/json.h>

#include "FakeClock.h"
#include "OrpexResources.h"
#include "SampleData.h"

#include <algorithm>
#include <climits>
#include <unistd.h>
#include <numeric>

namespace {
// Fixture shared by most slots. clock is declared before data, so it is built first and can be
// handed to data in the constructor.
struct Store {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    SampleData data;
    // The clock must be set before SetStartTime, so that the start time is the fake wall time
    // rather than the real one. The energy calculation is off unless asked for.
    Store(EnumTestMode mode = TestModeNormal, bool bEnergy = false)
    {
        data.SetClock(clock);
        data.SetTestMode(mode);
        data.SetCalcElectricEnergy(bEnergy);
        data.SetStartTime(clock->Now());
    }
    // One measured sample after ms milliseconds.
    void Sample(qint64 ms, double mV, double mA, double w = 0.0, double pf = 1.0, double hz = 50.0)
    {
        // Advance moves the monotonic and the wall clock together. A Sample(3600, ...) straight
        // after construction therefore lands 3.6 s after the start time.
        clock->Advance(ms);
        data.AddSample(0.0, mV, mA, w, pf, hz);
    }
    // A stored sample with the given value of one quantity.
    void Stored(int q, double value)
    {
        // Value-initialised, so every quantity but the two set below is zero. The time is the
        // current count, so the n-th stored sample sits at n seconds, which historyPage and
        // minMaxTimes rely on.
        std::array<double, TupleCount> v{};
        v[TupleTime] = data.Count();
        v[q] = value;
        // Passes the first nine slots of the array to AddSampleFromFile in index order.
        data.AddSampleFromFile(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }
};

using Steps = QVector<QPair<int, double>>; // (ms since the previous sample, current mA)
} // namespace

// Needed so that QTest::addColumn and QFETCH accept the Steps type.
Q_DECLARE_METATYPE(Steps)

class TestSampleData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void triggerMachine_data();
    void triggerMachine();
    void triggerStatisticsPerFinishedRecord();
    void energy_data();
    void energy();
    void timeBaseIgnoresWallClockJumps();
    void oneShot();
    void unitVote_data();
    void unitVote();
    void limits_data();
    void limits();
    void recheckLimitsInTriggerTest();
    void removeCheckedRebuildsStatistics();
    void checkMarksBelongToTheirSamples();
    void clearLeavesNoViolation();
    void clearGivesMemoryBack();
    void recordsInBlocks_data();
    void recordsInBlocks();
    void minMaxTimes_data();
    void minMaxTimes();
    void currentSum();
    void timeToString_data();
    void timeToString();
    void valueText_data();
    void valueText();
    void historyPage_data();
    void historyPage();
    void displayUnit_data();
    void displayUnit();
    void outOfRangeWarns();
    void names();
};

// The record file is closed here: its failed writes are logged at debug
// level on every sample; keep them out of the test output.
static QtMessageHandler gPrevHandler = nullptr;
// Forwards every message except debug ones to the handler that was installed before. It relies on
// gPrevHandler being set by initTestCase.
static void DropDebug(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type != QtDebugMsg)
        gPrevHandler(type, context, msg);
}

void TestSampleData::initTestCase()
{
    // qInstallMessageHandler returns the previous handler, which DropDebug keeps calling. Because
    // this runs in initTestCase, every slot runs under the filter.
    gPrevHandler = qInstallMessageHandler(DropDebug);
}

// ---------------------------------------------------------------------------

void TestSampleData::triggerMachine_data()
{
    // The threshold current that fires the trigger.
    QTest::addColumn<double>("triggerMa");
    // How long a fired trigger follows the samples before its record is finished.
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<Steps>("steps");
    // The expected TriggerState after each step: 0 while armed, 1 while following, 2 once
    // finished.
    QTest::addColumn<QVector<int>>("states");
    // The expected Count(false), which is the number of trigger records.
    QTest::addColumn<int>("records");
    // The expected TriggerIndex at the end.
    QTest::addColumn<int>("index");

    // 100.0000005 mA lies 5e-7 mA above the threshold but still leaves the trigger armed, so the
    // comparison allows a small margin.
    QTest::newRow("not above the threshold") << 100.0 << 0 << Steps{{500, 100.0000005}}
                                             << QVector<int>{0} << 0 << 0;
    QTest::newRow("fire and finish with duration 0")
        << 100.0 << 0 << Steps{{500, 101}} << QVector<int>{2} << 1 << 0;
    // After firing, a drop to 50 mA does not re-arm the trigger; only a current near zero does, as
    // the next row shows.
    QTest::newRow("no re-arm above zero")
        << 100.0 << 0 << Steps{{500, 101}, {500, 50}} << QVector<int>{2, 2} << 1 << 0;
    // 0.00001 mA counts as zero and re-arms the trigger (state 0). TriggerIndex moves past the
    // finished record, from 0 to 1.
    QTest::newRow("re-arm near zero moves the index past")
        << 100.0 << 0 << Steps{{500, 101}, {500, 50}, {500, 0.00001}} << QVector<int>{2, 2, 0} << 1 << 1;
    // The trigger fires at 150 mA. 500 + 499 = 999 ms later it is still following. One more ms
    // reaches the 1000 ms duration, so the state turns 2 on that sample.
    QTest::newRow("follow for the duration")
        << 100.0 << 1000 << Steps{{500, 150}, {500, 160}, {499, 170}, {1, 180}, {500, 190}}
        << QVector<int>{1, 1, 1, 2, 2} << 1 << 0;
    // Duration 500: the first record finishes at 160 mA, 0 mA re-arms, and 120 mA fires a second
    // trigger that finishes 500 ms later. That gives 2 records and index 1.
    QTest::newRow("second trigger")
        << 100.0 << 500 << Steps{{500, 150}, {500, 160}, {500, 0}, {500, 120}, {500, 130}}
        << QVector<int>{1, 2, 0, 1, 2} << 2 << 1;
    // With a threshold of -1, the near-zero sample both re-arms the trigger and exceeds the
    // threshold. It fires and finishes on that same sample, so the state stays 2 while the record
    // count becomes 2.
    QTest::newRow("re-arm and fire on one sample")
        << -1.0 << 0 << Steps{{500, 5}, {500, 0.00001}} << QVector<int>{2, 2} << 2 << 1;
}

void TestSampleData::triggerMachine()
{
    QFETCH(double, triggerMa);
    QFETCH(int, durationMs);
    QFETCH(Steps, steps);
    QFETCH(QVector<int>, states);
    QFETCH(int, records);
    QFETCH(int, index);

    Store s(TestModeTrigger);
    s.data.SetTriggerCurrentMa(triggerMa);
    s.data.SetTriggerDurationTimeMs(durationMs);
    for (int i = 0; i < steps.size(); ++i) {
        s.Sample(steps[i].first, 230000, steps[i].second);
        QCOMPARE(s.data.TriggerState(), states[i]);
        // Count() counts every sample and Count(false) only the trigger records. The followed
        // record is therefore compared with the newest sample after zeroing the newest one's
        // current sum.
        if (s.data.TriggerState() == 1) {
            // While followed, the record is the newest sample with current sum 0.
            SampleTuple newest = s.data.Record(s.data.Count() - 1);
            const SampleTuple rec = s.data.Record(s.data.Count(false) - 1, false);
            QVERIFY(newest.values[TupleCurrentSum] != 0.0);
            newest.values[TupleCurrentSum] = 0.0;
            QVERIFY(rec.values == newest.values);
        }
    }
    QCOMPARE(s.data.Count(false), records);
    QCOMPARE(s.data.TriggerIndex(), index);
    // Every measured sample is kept whatever the trigger does.
    QCOMPARE(s.data.Count(), steps.size());
}

// In a trigger test, the Original statistics cover only finished records, while MinMaxAll follows
// every sample. MinMaxAll reports 160 mA as 0.160, whereas MinMaxOriginal gives 130 mA as 130.0.
void TestSampleData::triggerStatisticsPerFinishedRecord()
{
    Store s(TestModeTrigger);
    s.data.SetTriggerCurrentMa(100);
    s.data.SetTriggerDurationTimeMs(1000);
    // The upper limit of 175 is crossed by the 180 mA that record 0 finishes with, but not by
    // record 1's 130 mA.
    s.data.SetLimit(TupleCurrent, {0, 175});
    s.Sample(500, 230000, 150);
    s.Sample(500, 230000, 160);
    // Not finished yet: no statistics, but the all-samples range follows.
    QCOMPARE(s.data.MinMaxOriginal(TupleCurrent).second.second, 0.0);
    QCOMPARE(s.data.MinMaxAll(TupleCurrent).second.second, 0.160);
    // The trigger fired at 150 mA 1000 ms earlier, so this sample reaches the duration. Record 0
    // keeps the finishing value 180, which the average below confirms.
    s.Sample(1000, 230000, 180); // finishes record 0 at 180 mA: violation
    s.Sample(500, 230000, 0);
    s.Sample(500, 230000, 120);
    s.Sample(1000, 230000, 130); // finishes record 1 at 130 mA
    QCOMPARE(s.data.Count(false), 2);
    QCOMPARE(s.data.AverageOriginal(TupleCurrent), (180.0 + 130.0) / 2);
    QCOMPARE(s.data.MinMaxOriginal(TupleCurrent).first.second, 130.0);
    // The minimum over all samples is the 0 mA sample that re-armed the trigger.
    QCOMPARE(s.data.MinMaxAll(TupleCurrent).first.second, 0.0);
    QCOMPARE(s.data.ExceedRecordCount(), 1);
    // iIndex counts trigger records, not samples: record 0 here.
    QCOMPARE(s.data.ExceedRecords()[0].iIndex, 0); // the trigger record
    // The violation mask sets bit (quantity index - 1), here the bit for TupleCurrent.
    QCOMPARE(s.data.ExceedRecords()[0].iMask, 1 << (TupleCurrent - 1));
}

// ---------------------------------------------------------------------------

void TestSampleData::energy_data()
{
    QTest::addColumn<int>("scenario");
    QTest::addColumn<double>("active");
    QTest::addColumn<double>("apparent");
    // 1000 W for 3.6 s is 3600 J, or 0.001 kWh active. 220 V × 5 A = 1100 VA for 3.6 s gives
    // 0.0011 apparent. The first sample integrates from the start time.
    QTest::newRow("first sample at 3.6 s") << 0 << 0.001 << 0.0011;
    QTest::newRow("continues from the last sample") << 1 << 0.002 << 0.0022;
    // Energies stay at the first sample's values when the new sample's time lies before the last.
    QTest::newRow("time going back adds nothing") << 2 << 0.001 << 0.0011;
    // After an interrupt, the stopped hour is left out, so two 3.6 s steps give twice the first
    // row's energies.
    QTest::newRow("pause of a continued test not integrated") << 3 << 0.002 << 0.0022;
    QTest::newRow("energy off") << 4 << 0.0 << 0.0;
}

void TestSampleData::energy()
{
    QFETCH(int, scenario);
    QFETCH(double, active);
    QFETCH(double, apparent);

    // Energy calculation is on in every scenario except 4.
    Store s(TestModeNormal, scenario != 4);
    s.Sample(3600, 220000, 5000, 1000);
    switch (scenario) {
    case 1:
        s.Sample(3600, 220000, 5000, 1000);
        break;
    case 2:
        // Moving the start 10 s past the wall clock makes the next sample's time negative.
        s.data.SetStartTime(s.clock->Now().addSecs(10)); // the next time is negative
        s.Sample(0, 220000, 5000, 1000);
        QVERIFY(s.data.RecordTime(1) < 0.0);
        break;
    case 3:
        // Both clocks move an hour without a sample. AddInterrupt then records that hour as a gap
        // of 3600 s.
        s.clock->Advance(3600 * 1000); // an hour stopped
        s.data.AddInterrupt();
        s.Sample(3600, 220000, 5000, 1000);
        QCOMPARE(s.data.InterruptRecords().size(), size_t(1));
        QCOMPARE(s.data.InterruptRecords()[0].dbGap, 3600.0);
        // The effective time is 3.6 + 3.6 s: the wall time from the start minus the 3600 s gap.
        QCOMPARE(s.data.EffectiveTestTime(), 7.2);
        break;
    default:
        break;
    }
    SampleTuple last;
    int index = -1;
    // LastRecord fills index and last and returns true when there is a record.
    QVERIFY(s.data.LastRecord(index, last));
    QCOMPARE(last.values[TupleEValidEnergy], active);
    QCOMPARE(last.values[TupleETheoryEnergy], apparent);
    // The invalid energy is apparent minus active. A tolerance is used because of floating-point
    // subtraction.
    QVERIFY(qAbs(last.values[TupleEInvalidEnergy] - (apparent - active)) < 1e-15);
}

void TestSampleData::timeBaseIgnoresWallClockJumps()
{
    Store s;
    s.Sample(2000, 1, 1);
    // Jumps of the wall clock alone, one hour back and then a day forward, leave the record times
    // at 2, 4 and 5.5 s. The time base follows the monotonic clock.
    s.clock->JumpWall(-3600 * 1000);
    s.Sample(2000, 1, 1);
    s.clock->JumpWall(86400 * 1000);
    s.Sample(1500, 1, 1);
    QCOMPARE(s.data.RecordTime(0), 2.0);
    QCOMPARE(s.data.RecordTime(1), 4.0);
    QCOMPARE(s.data.RecordTime(2), 5.5);

    // A test continued later counts from its original start.
    Store c;
    // The start lies 100 s before the wall clock, so the first sample sits at 100 s. The offset
    // from the start time counts, unlike wall jumps made after the start.
    c.data.SetStartTime(c.clock->Now().addSecs(-100));
    c.Sample(0, 1, 1);
    QCOMPARE(c.data.RecordTime(0), 100.0);
}

void TestSampleData::oneShot()
{
    // In one-shot mode the Store turns the energy calculation on, and the first sample turns it
    // off again.
    Store s(TestModeOneShot, true);
    QSignalSpy energySpy(&s.data, &SampleData::SignalCalcElectricEnergyChanged);
    s.clock->Advance(5000);
    const QDateTime first = s.clock->Now();
    // The first sample is taken 5 s after the Store's start time. Its time becomes 0, and the
    // start time moves to its wall time.
    s.Sample(0, 230000, 100, 20);
    QCOMPARE(s.data.RecordTime(0), 0.0);
    QCOMPARE(s.data.StartTime(), first);
    // Exactly one signal, carrying false: the calculation was switched off.
    QCOMPARE(energySpy.count(), 1);
    QCOMPARE(energySpy[0][0].toBool(), false);
    // After one sample the end time is not set yet. The second sample sets it to its own wall
    // time.
    QVERIFY(!s.data.EndTime().isValid());
    s.Sample(2500, 230000, 100, 20);
    QCOMPARE(s.data.RecordTime(1), 2.5);
    QCOMPARE(s.data.EndTime(), s.clock->Now());
    QCOMPARE(s.data.Record(1).values[TupleEValidEnergy], 0.0);
    // No further signal on later samples. Their energy stays 0.
    QCOMPARE(energySpy.count(), 1);
}

// ---------------------------------------------------------------------------

void TestSampleData::unitVote_data()
{
    QTest::addColumn<bool>("autoUnit");
    QTest::addColumn<QVector<double>>("voltages");
    QTest::addColumn<QVector<int>>("units");
    QTest::addColumn<int>("signalCount");
    // Voltages are in mV. Unit 0 is mV and unit 1 is V, and unit 1 is the starting unit, as the
    // auto-off row shows. The first 1000 mV switches to mV, which is signal 1. Two 2000 mV against
    // two 1000 mV tie and change nothing. The third 2000 mV tips the vote to V, which is signal 2.
    QTest::newRow("two against two changes nothing")
        << true << QVector<double>{1000, 1000, 2000, 2000, 2000} << QVector<int>{0, 0, 0, 0, 1} << 2;
    // 1500 mV itself votes for mV. The first 1500.1 ties the vote and the second tips it to V.
    QTest::newRow("threshold itself votes small")
        << true << QVector<double>{1500, 1500.1, 1500.1} << QVector<int>{0, 0, 1} << 2;
    // With auto unit off, the unit stays at 1 and no signal is sent.
    QTest::newRow("auto off keeps the unit")
        << false << QVector<double>{1000, 1000} << QVector<int>{1, 1} << 0;
}

void TestSampleData::unitVote()
{
    QFETCH(bool, autoUnit);
    QFETCH(QVector<double>, voltages);
    QFETCH(QVector<int>, units);
    QFETCH(int, signalCount);

    Store s;
    s.data.SetAutoUnit(TupleVoltage, autoUnit);
    QSignalSpy spy(&s.data, &SampleData::SignalUnitChanged);
    for (int i = 0; i < voltages.size(); ++i) {
        s.Sample(1000, voltages[i], 2000);
        QCOMPARE(s.data.VoltageUnit(), units[i]);
    }
    QCOMPARE(spy.count(), signalCount);
}

void TestSampleData::limits_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("energy");
    QTest::addColumn<bool>("violated");
    QTest::newRow("inside") << int(TupleVoltage) << 100.0 << 200.0 << 150.0 << false << false;
    // The bounds are inclusive: a value equal to a bound is no violation.
    QTest::newRow("lower bound inclusive") << int(TupleVoltage) << 100.0 << 200.0 << 100.0 << false << false;
    QTest::newRow("upper bound inclusive") << int(TupleCurrent) << 100.0 << 200.0 << 200.0 << false << false;
    QTest::newRow("below") << int(TuplePower) << 100.0 << 200.0 << 99.999 << false << true;
    QTest::newRow("above") << int(TupleFrequency) << 45.0 << 55.0 << 55.1 << false << true;
    // A limit is in force only when lower < upper. Equal or crossed bounds never flag a value.
    QTest::newRow("lower == upper not in force") << int(TupleVoltage) << 7.0 << 7.0 << 1000.0 << false << false;
    QTest::newRow("lower above upper not in force") << int(TupleCurrent) << 10.0 << 2.0 << 5.0 << false << false;
    // With the energy calculation off, energies and the current sum are not checked against their
    // limits.
    QTest::newRow("energy off skips energy") << int(TupleEValidEnergy) << 0.0 << 1.0 << 5.0 << false << false;
    QTest::newRow("energy off skips current sum") << int(TupleCurrentSum) << 0.0 << 1.0 << 5.0 << false << false;
    QTest::newRow("energy on checks energy") << int(TupleEInvalidEnergy) << 0.0 << 1.0 << 5.0 << true << true;
}

void TestSampleData::limits()
{
    QFETCH(int, quantity);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(double, value);
    QFETCH(bool, energy);
    QFETCH(bool, violated);

    Store s(TestModeNormal, energy);
    s.data.SetLimit(SampleTupleIndex(quantity), {lower, upper});
    // The current sum is derived from the current, so a single sample with current value gives
    // current sum value.
    if (quantity == TupleCurrentSum)
        s.Stored(TupleCurrent, value);
    else
        s.Stored(quantity, value);
    // The same single violation must appear as the sample is added and again after RecheckLimits.
    // That shows rechecking rebuilds the list rather than appending to it.
    for (int pass = 0; pass < 2; ++pass) { // as added, then re-checked
        QCOMPARE(s.data.ExceedRecordCount(), violated ? 1 : 0);
        if (violated)
            QCOMPARE(s.data.ExceedRecords()[0].iMask, 1 << (quantity - 1));
        s.data.RecheckLimits();
    }
    std::pair<double, double> out{-1, -1};
    // Limit returns whether the limit is in force, which is exactly lower < upper.
    QCOMPARE(s.data.Limit(SampleTupleIndex(quantity), out), lower < upper);
    QCOMPARE(s.data.IsLimitActive(SampleTupleIndex(quantity)), lower < upper);
}

void TestSampleData::recheckLimitsInTriggerTest()
{
    Store s(TestModeTrigger);
    s.data.SetTriggerCurrentMa(100);
    // With the default duration each sample above 100 mA fires and finishes a record, and each 0
    // mA re-arms. That leaves 3 records: 150, 300 and 200 mA.
    for (double mA : {150.0, 0.0, 300.0, 0.0, 200.0})
        s.Sample(500, 230000, mA);
    QCOMPARE(s.data.Count(false), 3);
    s.data.SetLimit(TupleCurrent, {0, 180});
    // The limit is set after the samples, so only RecheckLimits can find records 1 and 2 (300 and
    // 200 mA) over 180. Their indices count records, not samples.
    s.data.RecheckLimits();
    QCOMPARE(s.data.ExceedRecordCount(), 2);
    QCOMPARE(s.data.ExceedRecords()[0].iIndex, 1);
    QCOMPARE(s.data.ExceedRecords()[1].iIndex, 2);
}

// A check mark stays with its sample and its test: not on the samples that
// move up into a removed one's row, nor on those appended later, nor after a
// clear; it goes with the test to the store that takes it.
void TestSampleData::checkMarksBelongToTheirSamples()
{
    Store s(TestModeOneShot);
    // Collects the rows whose check mark is set.
    const auto checked = [](const SampleData& data) {
        QVector<int> rows;
        for (int i = 0; i < data.Count(); ++i) {
            if (data.IsChecked(i))
                rows << i;
        }
        return rows;
    };
    for (int i = 0; i < 4; ++i)
        s.Stored(TupleVoltage, 1000.0 * i);
    s.data.SetChecked(1, true);
    s.data.SetChecked(3, true);
    // Clearing a mark takes the row out again, leaving only row 1.
    s.data.SetChecked(3, false);
    QCOMPARE(checked(s.data), QVector<int>{1});
    QCOMPARE(s.data.RemoveCheckedRecords(), 1);
    // After removing row 1, the sample that moved up into row 1 is not checked.
    QCOMPARE(checked(s.data), QVector<int>{});

    s.data.SetChecked(2, true);
    // A sample appended after marking row 2 does not inherit the mark.
    s.Stored(TupleVoltage, 5000.0);
    QCOMPARE(checked(s.data), QVector<int>{2});

    std::unique_ptr<SampleData> other = s.data.NewEmptyStore();
    // The test moves to the new store with its marks. The samples then added to the old store
    // start unchecked.
    other->TakeTestOf(s.data);
    QCOMPARE(checked(*other), QVector<int>{2});
    for (int i = 0; i < 4; ++i)
        s.Stored(TupleVoltage, 1000.0 * i);
    QCOMPARE(checked(s.data), QVector<int>{});

    // After Clear, newly added samples carry no mark.
    other->Clear();
    for (int i = 0; i < 4; ++i)
        other->AddSampleFromFile(i, 230000, 1, 0, 0, 0, 0, 0, 0);
    QCOMPARE(checked(*other), QVector<int>{});
}

void TestSampleData::removeCheckedRebuildsStatistics()
{
    Store s(TestModeOneShot);
    // 250000 and 260000 mV exceed the upper limit, giving 2 violations.
    s.data.SetLimit(TupleVoltage, {0, 220000});
    for (double mV : {200000.0, 250000.0, 210000.0, 260000.0})
        s.Sample(1000, mV, 100);
    QCOMPARE(s.data.ExceedRecordCount(), 2);
    // With nothing checked, no row is removed and the count stays 4.
    QCOMPARE(s.data.RemoveCheckedRecords(), 0);
    QCOMPARE(s.data.Count(), 4);

    s.data.SetChecked(1, true);
    // A row past the end is ignored by SetChecked and reads as unchecked.
    s.data.SetChecked(17, true); // ignored
    QVERIFY(!s.data.IsChecked(17));
    QCOMPARE(s.data.RemoveCheckedRecords(), 1);
    QCOMPARE(s.data.Count(), 3);
    // Row 1 now holds what was row 2.
    QCOMPARE(s.data.Record(1).values[TupleVoltage], 210000.0);
    QCOMPARE(s.data.ExceedRecordCount(), 1);
    // The violation list is rebuilt: the 260000 mV sample, once row 3, is now row 2. The average
    // and maximum cover only the three remaining samples.
    QCOMPARE(s.data.ExceedRecords()[0].iIndex, 2);
    QCOMPARE(s.data.AverageOriginal(TupleVoltage), (200000.0 + 210000.0 + 260000.0) / 3);
    QCOMPARE(s.data.MinMaxOriginal(TupleVoltage).second.second, 260000.0);
}

void TestSampleData::clearLeavesNoViolation()
{
    Store s;
    s.data.SetLimit(TupleCurrent, {0, 10});
    s.Sample(1000, 1, 100);
    QCOMPARE(s.data.ExceedRecordCount(), 1);
    s.data.Clear();
    QCOMPARE(s.data.ExceedRecordCount(), 0);
    QVERIFY(s.data.IsEmpty());
    std::pair<double, double> limit;
    // Clear drops the samples and the violations but keeps the limits.
    QVERIFY(s.data.Limit(TupleCurrent, limit)); // limits stay
    QCOMPARE(limit.second, 10.0);
}

void TestSampleData::clearGivesMemoryBack()
{
    Store s(TestModeTrigger);
    s.data.SetTriggerCurrentMa(100);
    s.data.SetLimit(TupleCurrent, {0, 180});
    // Alternating 0 and 300 mA re-arms and fires the trigger on every pair. Each 300 mA record
    // also exceeds 180, so records, violations and an interrupt all hold memory before the Clear.
    for (int i = 0; i < 1000; ++i)
        s.Sample(500, 230000, i % 2 ? 300 : 0);
    s.data.AddInterrupt();
    QVERIFY(s.data.Count(false) > 0 && s.data.ExceedRecordCount() > 0);
    // The samples alone take at least 1000 tuples' worth of memory.
    QVERIFY(s.data.HeldBytes() >= 1000 * sizeof(SampleTuple));
    s.data.Clear();
    QCOMPARE(s.data.HeldBytes(), size_t(0));

    // The blocks of a long list are unmapped beside the caller: the process
    // holds their memory no longer once that is done.
    const auto resident = [] {
        // Reads the resident set size. The second field of /proc/self/statm is resident pages,
        // multiplied by the page size. It yields -1 when the file cannot be read.
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return -1.0;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : -1.0;
    };
    SampleBlocks blocks;
    // Fills ten whole blocks directly, outside any SampleData.
    for (std::size_t i = 0; i < 10 * SampleBlocks::kBlockSize; ++i)
        blocks.push_back(SampleTuple{});
    const double before = resident();
    QVERIFY(before > 0);
    blocks.clear();
    // Waits until the blocks given back by clear are unmapped, so that resident size can be
    // measured afterwards.
    WaitUnmapped();
    const double bytes = double(10 * SampleBlocks::kBlockBytes);
    // Resident size must drop by more than 80% of the ten blocks' bytes.
    QVERIFY2(before - resident() > 0.8 * bytes, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(resident())));
}

// Records live in fixed-size blocks: an append never moves the records
// before it, an index finds its record across block borders, and a removal
// keeps the order and gives emptied blocks back.
void TestSampleData::recordsInBlocks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<int>>("removed");
    QTest::addColumn<int>("blocksAfter");
    // Removed rows are given by index; b is the block size.
    const int b = static_cast<int>(SampleBlocks::kBlockSize);
    QTest::newRow("within a block") << 10 << QVector<int>{0, 9} << 1;
    // Removing the last row of block 0 and the first of block 1 leaves both blocks in use.
    QTest::newRow("at a block border") << b + 10 << QVector<int>{b - 1, b} << 2;
    // Rows b and b+1 are all of block 1, so removing them frees it and one block remains.
    QTest::newRow("a block emptied") << b + 2 << QVector<int>{3, b, b + 1} << 1;
    QVector<int> all(b + 1);
    std::iota(all.begin(), all.end(), 0);
    // Removing every row gives every block back: zero blocks held.
    QTest::newRow("everything") << b + 1 << all << 0;
}

void TestSampleData::recordsInBlocks()
{
    QFETCH(int, count);
    QFETCH(QVector<int>, removed);
    QFETCH(int, blocksAfter);
    Store s(TestModeOneShot);
    s.data.AddSampleFromFile(0, 230000, 1, 0, 0, 0, 0, 0, 0);
    // The address of the first record, taken before the other appends, must stay valid after them.
    const SampleTuple* first = &s.data.Records()[0];
    for (int i = 1; i < count; ++i)
        s.data.AddSampleFromFile(i, 230000, 1, 0, 0, 0, 0, 0, 0);
    QCOMPARE(&s.data.Records()[0], first);
    QCOMPARE(s.data.Count(), count);
    int wrong = -1;
    for (int i = 0; i < count && wrong < 0; ++i) {
        // Each sample has current 1 mA, so the current sum of record i is i + 1 across block
        // borders.
        if (s.data.Record(i).values[TupleTime] != i || s.data.Record(i).values[TupleCurrentSum] != i + 1)
            wrong = i;
    }
    QCOMPARE(wrong, -1);

    for (int i : removed)
        s.data.SetChecked(i, true);
    QCOMPARE(s.data.RemoveCheckedRecords(), removed.size());
    QVector<double> expected;
    for (int i = 0; i < count; ++i) {
        if (!removed.contains(i))
            expected << i;
    }
    QVector<double> times;
    for (int i = 0; i < s.data.Count(); ++i)
        times << s.data.RecordTime(i);
    QCOMPARE(times, expected);
    // HeldBytes divided by the block bytes gives the number of blocks still held.
    QCOMPARE(int(s.data.HeldBytes() / SampleBlocks::kBlockBytes), blocksAfter);
    // What follows lands behind the records kept.
    s.data.AddSampleFromFile(count, 230000, 1, 0, 0, 0, 0, 0, 0);
    // A new sample lands after the kept ones, at time count.
    QCOMPARE(s.data.RecordTime(s.data.Count() - 1), double(count));
}

// The time kept with a minimum or maximum is that of the sample that set it;
// of equal values, the first.
void TestSampleData::minMaxTimes_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("minTime");
    QTest::addColumn<double>("maxTime");
    // Stored puts sample i at time i, so the times are positions. The minimum 0.1 is at position
    // 3, and the maximum 0.5 at position 0.
    QTest::newRow("later minimum") << QVector<double>{0.5, 0.3, 0.4, 0.1, 0.2} << 3.0 << 0.0;
    QTest::newRow("later maximum") << QVector<double>{0.2, 0.1, 0.6, 0.3} << 1.0 << 2.0;
    // 0.7 appears at positions 1 and 3. The first of them, position 1, keeps its time.
    QTest::newRow("equal maxima") << QVector<double>{0.2, 0.7, 0.1, 0.7} << 2.0 << 1.0;
    QTest::newRow("equal minima") << QVector<double>{0.4, 0.1, 0.3, 0.1} << 1.0 << 0.0;
}

void TestSampleData::minMaxTimes()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, minTime);
    QFETCH(double, maxTime);
    // The statistics table, and in a trigger test the all-samples table.
    for (const EnumTestMode mode : {TestModeNormal, TestModeTrigger}) {
        // In a trigger test these stored samples are not trigger records, so the per-sample table
        // MinMaxAll is read instead of MinMax.
        Store s(mode);
        for (double v : values)
            s.Stored(TuplePowerFactor, v);
        const MinMaxEntry e =
            mode == TestModeTrigger ? s.data.MinMaxAll(TuplePowerFactor) : s.data.MinMax(TuplePowerFactor);
        QCOMPARE(e.first.first, minTime);
        QCOMPARE(e.first.second, *std::min_element(values.begin(), values.end()));
        QCOMPARE(e.second.first, maxTime);
        QCOMPARE(e.second.second, *std::max_element(values.begin(), values.end()));
    }
}

void TestSampleData::currentSum()
{
    Store s(TestModeCurrentSum);
    // In current-sum mode the sums accumulate over measured and stored samples alike: 100, then
    // 100 + 200, then 300 + 300 mA.
    s.Sample(1000, 1, 100);
    s.Sample(1000, 1, 200);
    s.Stored(TupleCurrent, 300);
    QCOMPARE(s.data.Record(0).values[TupleCurrentSum], 100.0);
    QCOMPARE(s.data.Record(1).values[TupleCurrentSum], 300.0);
    QCOMPARE(s.data.Record(2).values[TupleCurrentSum], 600.0);
    // Value gives 600 mA as 0.6 A.
    QCOMPARE(s.data.Value(2, TupleCurrentSum), 0.6); // always shown in A
    // The record added by AddPeakFromFile is read with false, and its current sum stays 0.
    s.data.AddPeakFromFile(1, 2, 3, 4, 5, 6, 7, 8, 9);
    QCOMPARE(s.data.Record(0, false).values[TupleCurrentSum], 0.0);
}

// ---------------------------------------------------------------------------

// The texts of times and values every view writes, from the table the page's
// formatter is held to as well (tests/webpage).
static QJsonObject ShownTexts()
{
    // On a missing or unreadable file an empty object comes back. The row-count checks in the
    // _data functions then fail.
    QFile file(QStringLiteral(ORPEX_FIXTURES_DIR "/texts/shown_texts.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TestSampleData::timeToString_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("withMs");
    QTest::addColumn<QString>("text");
    // Each row holds seconds and "en" and "zh" arrays. Entry 0 of each array is the text with
    // milliseconds, and entry 1 the text without.
    const QJsonArray rows = ShownTexts().value(QStringLiteral("times")).toArray();
    QVERIFY(rows.size() > 10);
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const double seconds = row.value(QStringLiteral("seconds")).toDouble();
        for (const bool english : {false, true}) {
            const QJsonArray texts = row.value(english ? QStringLiteral("en") : QStringLiteral("zh")).toArray();
            for (const bool withMs : {true, false}) {
                // %.17g keeps row names of times that differ only in the last digits distinct.
                QTest::addRow("%.17g %s%s", seconds, english ? "en" : "zh", withMs ? " ms" : "")
                    << seconds << english << withMs << texts.at(withMs ? 0 : 1).toString();
            }
        }
    }
    // The desktop's own: a time that is not a number (the page shows none).
    QTest::newRow("not a number") << qQNaN() << false << true << "00:00.000";
    // A time a hair under a whole second (the sum of an interval's steps)
    // reads as that second, never as ".1000".
    QTest::newRow("a hair under a minute") << 59.999999999 << false << true << "01:00.000";
    // 86399.9999999 s rounds up to a whole day and is shown in the day format, not as 23:59:59.
    QTest::newRow("a hair under a day") << 86399.9999999 << false << false << QString::fromUtf8("1天 00:00:00");
}

void TestSampleData::timeToString()
{
    QFETCH(double, seconds);
    QFETCH(bool, english);
    QFETCH(bool, withMs);
    QFETCH(QString, text);
    QTranslator translator;
    if (english) {
        // The resources must be registered before the English translation can be loaded from ":/".
        OrpexResources::Init();
        QVERIFY(translator.load(QStringLiteral(":/orpex_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    QCOMPARE(SampleData::TimeToString(seconds, withMs), text);
    // TimeToStringMs must give the same text as TimeToString with milliseconds.
    if (withMs)
        QCOMPARE(SampleData::TimeToStringMs(seconds), text);
    if (english)
        QCoreApplication::removeTranslator(&translator);
}

void TestSampleData::valueText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("cell");
    const QJsonArray rows = ShownTexts().value(QStringLiteral("values")).toArray();
    QVERIFY(rows.size() > 5);
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const double v = row.value(QStringLiteral("value")).toDouble();
        const int decimals = row.value(QStringLiteral("decimals")).toInt();
        // Each row gives the value, the decimals, the expected text and the expected workbook
        // cell.
        QTest::addRow("%.17g at %d", v, decimals) << v << decimals << row.value(QStringLiteral("text")).toString()
                                                  << row.value(QStringLiteral("cell")).toDouble();
    }
}

void TestSampleData::valueText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QFETCH(double, cell);
    QCOMPARE(SampleData::ValueText(value, decimals), text);
    // A workbook cell holds the value, but never a negative the tables show as 0.
    const double shown = SampleData::ShownValue(value, decimals);
    QCOMPARE(shown, cell);
    // QCOMPARE treats -0.0 as equal to 0.0, so the sign bit is checked separately.
    QCOMPARE(std::signbit(shown), std::signbit(cell));
}

void TestSampleData::historyPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    // 25 samples at 10 rows a page. Page 0 holds the newest rows, 20 to 24, which is only 5 rows.
    // Page 1 holds 10 to 19, and page 2 holds 0 to 9.
    QTest::newRow("page 0 is the newest, shorter") << 0 << 10 << 20 << 5;
    QTest::newRow("page 1") << 1 << 10 << 10 << 10;
    QTest::newRow("page 2 oldest") << 2 << 10 << 0 << 10;
    QTest::newRow("beyond the oldest") << 3 << 10 << 0 << 0;
    QTest::newRow("all on one page") << 0 << 100 << 0 << 25;
    // Zero rows per page, a negative page, or more than 10000 rows a page all give 0 rows.
    QTest::newRow("no rows per page") << 0 << 0 << 0 << 0;
    QTest::newRow("negative page") << -1 << 10 << 0 << 0;
    QTest::newRow("too many rows") << 0 << 10001 << 0 << 0;
    QTest::newRow("most rows") << 0 << 10000 << 0 << 25;
    // INT_MAX × 10000 would overflow an int. The call still reports 0 rows instead of wrapping
    // into a valid page.
    QTest::newRow("huge page does not wrap") << INT_MAX << 10000 << 0 << 0;
}

void TestSampleData::historyPage()
{
    QFETCH(int, page);
    QFETCH(int, rows);
    QFETCH(int, first);
    QFETCH(int, count);

    Store s;
    // Row i has voltage 1000 + i and time i, so the checks below can derive both from the index.
    for (int i = 0; i < 25; ++i)
        s.Stored(TupleVoltage, 1000.0 + i);
    Json::Value out(Json::objectValue);
    QCOMPARE(s.data.HistoryPageToJson(page, rows, out), count);
    if (count == 0) {
        // When nothing is returned, out is left empty.
        QVERIFY(out.empty());
        return;
    }
    const Json::Value& data = out["data"];
    QCOMPARE(int(data.size()), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(data[i]["index"].asInt(), first + i);
        QCOMPARE(data[i]["voltage"].asDouble(), 1000.0 + first + i);
        QCOMPARE(data[i]["time"].asDouble(), double(first + i));
        // Each entry carries 11 members, the current sum among them.
        QCOMPARE(int(data[i].size()), 11);
        QVERIFY(data[i].isMember("CurrentSum"));
    }
}

void TestSampleData::displayUnit_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("internal");
    QTest::addColumn<double>("display");
    QTest::addColumn<double>("back");
    // Unit 1 shows mV as V, mA as A and W as kW. Unit 0 shows the stored value unchanged.
    // ToDisplayUnit and FromDisplayUnit must be inverses.
    QTest::newRow("voltage V") << int(TupleVoltage) << 1 << 230000.0 << 230.0 << 230000.0;
    QTest::newRow("voltage mV") << int(TupleVoltage) << 0 << 230000.0 << 230000.0 << 230000.0;
    QTest::newRow("current A") << int(TupleCurrent) << 1 << 2500.0 << 2.5 << 2500.0;
    QTest::newRow("power kW") << int(TuplePower) << 1 << 1500.0 << 1.5 << 1500.0;
    QTest::newRow("power W") << int(TuplePower) << 0 << 1500.0 << 1500.0 << 1500.0;
    // The power factor and the energies keep their value in either unit.
    QTest::newRow("power factor") << int(TuplePowerFactor) << 1 << 0.95 << 0.95 << 0.95;
    QTest::newRow("energy") << int(TupleEValidEnergy) << 1 << 0.5 << 0.5 << 0.5;
    // The current sum is always shown in A and kept in mA.
    QTest::newRow("current sum") << int(TupleCurrentSum) << 0 << 2500.0 << 2.5 << 2500.0;
}

void TestSampleData::displayUnit()
{
    QFETCH(int, quantity);
    QFETCH(int, unit);
    QFETCH(double, internal);
    QFETCH(double, display);
    QFETCH(double, back);

    SampleData data;
    data.SetVoltageUnit(unit);
    data.SetCurrentUnit(unit);
    data.SetPowerUnit(unit);
    QCOMPARE(data.ToDisplayUnit(internal, quantity), display);
    QCOMPARE(data.FromDisplayUnit(display, quantity), back);

    // SetTriggerCurrent takes the display unit. 2.5 is 2500 mA when the current unit is 1, and 2.5
    // mA when it is 0. TriggerCurrent gives back 2.5 either way.
    data.SetTriggerCurrent(2.5);
    QCOMPARE(data.TriggerCurrentMa(), unit == 1 ? 2500.0 : 2.5);
    QCOMPARE(data.TriggerCurrent(), 2.5);
}

void TestSampleData::outOfRangeWarns()
{
    SampleData data;
    // The expected warnings must match their text exactly, or the test fails on an unexpected
    // message.
    QTest::ignoreMessage(QtWarningMsg, "SampleData::MinMax(10) 参数超出范围");
    const MinMaxEntry e = data.MinMax(SampleTupleIndex(10));
    // An index out of range gives an empty entry.
    QVERIFY(e == MinMaxEntry{});
    QTest::ignoreMessage(QtWarningMsg, "SampleData::SetLimit(-1) 参数超出范围");
    data.SetLimit(SampleTupleIndex(-1), {1, 2});
    QTest::ignoreMessage(QtWarningMsg, "SampleData::Limit(11) 参数超出范围");
    std::pair<double, double> out{3, 4};
    QVERIFY(!data.Limit(SampleTupleIndex(11), out));
    // On an index out of range, Limit returns false and leaves out unchanged.
    QCOMPARE(out, std::make_pair(3.0, 4.0));
    QCOMPARE(data.Precision(0), 0);
    QCOMPARE(data.Precision(6), 6);
    QVERIFY(!data.IsAutoUnit(10));
    // Reading a record past the end of an empty store yields zero values.
    QCOMPARE(data.Record(5).values[TupleVoltage], 0.0);
}

void TestSampleData::names()
{
    SampleData data;
    data.SetVoltageUnit(1);
    data.SetPowerUnit(1);
    // Titles include the display unit chosen above. The time and current-sum titles do not follow
    // the voltage and power units.
    QCOMPARE(data.TupleTitle(TupleVoltage, true), QString::fromUtf8("电压(V)"));
    QCOMPARE(data.TupleTitle(TupleTime, true), QString::fromUtf8("时间"));
    QCOMPARE(data.TupleTitle(TupleETheoryEnergy, true), QString::fromUtf8("视在电量(kW·h)"));
    QCOMPARE(data.TupleTitle(TupleCurrentSum, true), QString::fromUtf8("电流和(A)"));
    QCOMPARE(data.TupleUnit(TuplePower), QStringLiteral("KW"));
    QCOMPARE(data.TupleUnit(TupleCurrentSum), QString::fromUtf8("未知类型单位"));
    QCOMPARE(SampleData::TupleKey(TupleFrequency), QStringLiteral("Frequency"));
    // An index without a key gets a fixed fallback text.
    QCOMPARE(SampleData::TupleKey(12), QStringLiteral("unkownTuple"));
    QCOMPARE(SampleData::VoltageUnitName(2), QString::fromUtf8("未知"));
    // Ten curve colours, the last of them invalid.
    QCOMPARE(data.CurveColors().size(), size_t(10));
    QCOMPARE(data.CurveColors()[8], QColor("#FF9944"));
    QVERIFY(!data.CurveColors()[9].isValid());
}

// Runs without a GUI. The moc include is needed because the Q_OBJECT class is declared in this
// .cpp.
QTEST_GUILESS_MAIN(TestSampleData)
#include "tst_sampledata.moc"
