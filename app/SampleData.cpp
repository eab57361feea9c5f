// The sample store's intake: samples, trigger records, energy integration,
// statistics and limits.
#include "SampleData.h"
#include "QtKSerialPort.h"

#include "KSql.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {
// Trigger thresholds in mA.
constexpr double kFireMargin = 0.000001;
// AddSample re-arms once current minus this level is below this level, that is below 0.00002 mA.
// Firing needs the current more than kFireMargin above the trigger current, so 5 mA fires only
// above 5.000001 mA.
constexpr double kRearmLevel = 0.00001;

std::vector<QColor> DefaultCurveColors()
{
    // The static initializer seeds rand once per process, however many stores are made.
    static const bool seeded = [] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        return true;
    }();
    Q_UNUSED(seeded)
    const auto channel = [] { return std::rand() % 245 + 10; };
    const int r = channel();
    const int g = channel();
    const int b = channel();
    // Ten colours: one random, eight fixed, and a default-constructed QColor last.
    return {QColor(r, g, b),          QColor("#FF0000"), QColor("#EFBA55"), QColor("#009944"),
            QColor("#920738"),        QColor("#002E37"), QColor("#E4007F"), QColor("#6A3906"),
            QColor("#FF9944"),        QColor()};
}
} // namespace

QSharedPointer<SampleData> SampleData::GetInstance()
{
    // Created on the first call and kept for the life of the process. NewEmptyStore still builds
    // separate instances beside it.
    static QSharedPointer<SampleData> instance(new SampleData);
    return instance;
}

// Every per-quantity table has TupleCount entries. The precision and threshold lists give ten
// values; only positions 1 to 3 have the 1500 threshold.
SampleData::SampleData(QObject* parent)
    : QObject(parent)
    , mCurveColors(DefaultCurveColors())
    , mMinMaxAll(TupleCount)
    , mMinMax(TupleCount)
    , mSums(TupleCount, 0.0)
    , mLimits(TupleCount, {0.0, 0.0})
    , mPrecisions{2, 2, 2, 2, 3, 1, 6, 6, 6, 3}
    , mUnitCounters(TupleCount, {0, 0})
    , mUnitThresholds{0.0, 1500.0, 1500.0, 1500.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}
    , mClock(std::make_shared<SampleClock>())
{
    // Automatic units start on for every quantity. Clear then resets the records and the
    // statistics.
    mAutoUnits.fill(true);
    Clear();
    // A port that closes by itself (device gone) ends the connection.
    connect(QtKSerialPort::GetInstance(), &QtKSerialPort::StateChanged, this, &SampleData::SlotSerialStateChanged);
}

SampleData::~SampleData() = default;

void SampleData::SetClock(std::shared_ptr<SampleClock> clock)
{
    // A null clock is replaced by a fresh default clock. The time base is reset so the next
    // reading rebases on the new clock.
    mClock = clock ? std::move(clock) : std::make_shared<SampleClock>();
    ResetTimeBase();
}

// On the first call after a reset, the wall-clock offset from the start time is pinned to a
// monotonic reading; it is 0 with no start time. Later calls add only monotonic time, so clock
// changes don't shift sample times. For example, a start 10 s ago with a base of 5000 and a
// monotonic reading of 7500 gives 12500 ms.
qint64 SampleData::MsSinceStart()
{
    const qint64 mono = mClock->MonotonicMs();
    if (!mbTimeBaseValid) {
        miTimeBaseOffsetMs = mStartTime.isValid() ? mStartTime.msecsTo(mClock->Now()) : 0;
        miTimeBaseMonoMs = mono;
        mbTimeBaseValid = true;
    }
    return miTimeBaseOffsetMs + (mono - miTimeBaseMonoMs);
}

double SampleData::SecondsSinceStart()
{
    return MsSinceStart() / 1000.0;
}

void SampleData::WriteFailed(const char* pszWhat)
{
    qDebug() << pszWhat << KSql::GetInstance()->GetErr();
}

// ---------------------------------------------------------------------------
// Adding records
// ---------------------------------------------------------------------------

void SampleData::AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                           double dbPowerFactor, double dbFrequency)
{
    SampleTuple r;
    Values& v = r.values;
    v[TupleVoltage] = dbVoltage;
    v[TupleCurrent] = dbCurrent;
    v[TuplePower] = dbPower;
    v[TuplePowerFactor] = dbPowerFactor;
    v[TupleFrequency] = dbFrequency;

    // In these modes the device's time is replaced by this store's clock. Any other mode except
    // one-shot keeps the time the caller passed in.
    const bool bTimed = mTestMode == TestModeNormal || mTestMode == TestModeTrigger
                        || mTestMode == TestModeCurrentSum;
    // In one-shot mode the first sample sets time 0 and a new start time, and switches energy off.
    // Each later sample is timed and moves the end time.
    if (mTestMode == TestModeOneShot) {
        if (mSamples.empty()) {
            dbTime = 0.0;
            SetStartTime(mClock->Now());
            if (mbCalcElectricEnergy)
                SetCalcElectricEnergy(false);
        } else {
            dbTime = SecondsSinceStart();
            mEndTime = mClock->Now();
        }
    } else if (bTimed) {
        dbTime = SecondsSinceStart();
    }
    v[TupleTime] = dbTime;

    // Energy, continuing from the last sample; after a continued test the
    // pause itself is not integrated.
    if (bTimed && mbCalcElectricEnergy) {
        double dbFrom = 0.0;
        double dbActive = 0.0;
        double dbApparent = 0.0;
        if (!mSamples.empty()) {
            const Values& last = mSamples.back().values;
            dbFrom = last[TupleTime];
            dbActive = last[TupleEValidEnergy];
            dbApparent = last[TupleETheoryEnergy];
            // When the last sample is the one an interrupt was recorded at, integration starts at
            // the interrupt's end. With the last sample at 100 s, the pause ending at 160 s and
            // the new sample at 161 s, one second is integrated, not 61.
            if (!mInterrupts.empty()
                && mInterrupts.back().iIndex == static_cast<int>(mSamples.size()) - 1)
                dbFrom = std::max(dbFrom, mInterrupts.back().dbEnd);
        }
        // A negative interval counts as zero. A power of 2000 over 1800 s adds 2000/1000 × 0.5 =
        // 1.0 to the active energy.
        const double h = std::max(0.0, dbTime - dbFrom) / 3600.0;
        dbActive += dbPower / 1000.0 * h;
        dbApparent += (dbVoltage / 1000.0) * (dbCurrent / 1000.0) / 1000.0 * h;
        v[TupleEValidEnergy] = dbActive;
        v[TupleETheoryEnergy] = dbApparent;
        v[TupleEInvalidEnergy] = dbApparent - dbActive;
    }

    KSql* sql = KSql::GetInstance();
    // Trigger states: 0 means armed, 1 means following a record, 2 means finished and waiting for
    // the current to fall.
    if (mTestMode == TestModeTrigger) {
        // Re-arm once the current has fallen back to about zero.
        if (miTriggerState == 2 && dbCurrent - kRearmLevel < kRearmLevel) {
            // On re-arm, an index still on the last record moves one past the end, to where the
            // next record will go.
            miTriggerState = 0;
            if (miTriggerIndex == static_cast<int>(mTriggerRecords.size()) - 1)
                miTriggerIndex = static_cast<int>(mTriggerRecords.size());
        }
        bool bFiring = false;
        // Firing pushes the current sample as a new record and writes it under its index.
        if (miTriggerState == 0 && dbCurrent - mdbTriggerCurrentMa > kFireMargin) {
            miTriggerState = 1;
            mTriggerStart = mClock->Now();
            miTriggerStartMonoMs = mClock->MonotonicMs();
            mTriggerRecords.push_back(r);
            miTriggerIndex = static_cast<int>(mTriggerRecords.size()) - 1;
            bFiring = true;
            if (!sql->InsertDataPeak(miTriggerIndex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]))
                WriteFailed("InsertDataPeak");
        }
        // While following, each later sample replaces the record, so it holds the latest sample,
        // not the largest. The database row is updated to match.
        if (miTriggerState == 1 && !mTriggerRecords.empty()) {
            if (!bFiring) {
                mTriggerRecords.back() = r;
                const int id = static_cast<int>(mTriggerRecords.size()) - 1;
                if (!sql->UpdateDataPeak(id, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]))
                    WriteFailed("UpdateDataPeak");
            }
            const qint64 elapsed = mClock->MonotonicMs() - miTriggerStartMonoMs;
            // Elapsed time comes from the monotonic clock. The record enters the statistics once,
            // when the state turns 2; with a duration of 0 that happens on the firing sample.
            if (elapsed >= static_cast<qint64>(miTriggerDurationTimeMs)) {
                miTriggerState = 2;
                UpdateStatistics(mTriggerRecords.back().values,
                                 static_cast<int>(mTriggerRecords.size()) - 1);
            }
        }
    }

    // Every sample is kept and written, in trigger mode as well.
    AppendSample(r, true);
}

void SampleData::AppendSample(SampleTuple r, bool bWrite)
{
    Values& v = r.values;
    // A running sum of the current: currents 1, 2 and 3 give 1, 3 and 6.
    v[TupleCurrentSum] = (mSamples.empty() ? 0.0 : mSamples.back().values[TupleCurrentSum]) + v[TupleCurrent];
    mSamples.push_back(r);
    // Loads from a file pass false, so records that are already stored are not written again.
    if (bWrite && !KSql::GetInstance()->InsertData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]))
        WriteFailed("InsertData");

    // In trigger mode, samples only feed the min/max over all samples; the statistics come from
    // trigger records.
    if (mTestMode == TestModeTrigger)
        UpdateMinMaxAll(v);
    else
        UpdateStatistics(v, static_cast<int>(mSamples.size()) - 1);
}

static SampleTuple StoredTuple(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                               double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                               double dbETheoryEnergy, double dbEInvalidEnergy)
{
    SampleTuple r;
    // The last field is zero. For samples AppendSample overwrites it with the running sum; peaks
    // keep zero.
    r.values = {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy, 0.0};
    return r;
}

void SampleData::AddSampleFromFile(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                                   double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                                   double dbETheoryEnergy, double dbEInvalidEnergy)
{
    AppendSample(StoredTuple(dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                             dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy),
                 false);
}

void SampleData::AddPeakFromFile(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                                 double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                                 double dbETheoryEnergy, double dbEInvalidEnergy)
{
    // A loaded peak enters the statistics at once and is not written to the database.
    mTriggerRecords.push_back(StoredTuple(dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor,
                                          dbFrequency, dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy));
    UpdateStatistics(mTriggerRecords.back().values, static_cast<int>(mTriggerRecords.size()) - 1);
}

void SampleData::AddInterrupt()
{
    // With no sample yet, there is nothing to mark, so no interrupt is recorded.
    if (mSamples.empty())
        return;
    // A continued test may follow a long pause: take the wall-clock offset anew.
    ResetTimeBase();
    InterruptRecord rec;
    // The interrupt is tied to the last sample before the pause. It runs from that sample's time
    // to the rebased now.
    rec.iIndex = static_cast<int>(mSamples.size()) - 1;
    rec.dbStart = mSamples.back().values[TupleTime];
    rec.dbEnd = SecondsSinceStart();
    rec.dbGap = rec.dbEnd - rec.dbStart;
    mInterrupts.push_back(rec);
    KSql::GetInstance()->InsertInterrupt(rec.dbStart, rec.dbEnd, rec.dbGap, rec.iIndex);
}

void SampleData::AddInterruptFromFile(double dbStart, double dbEnd, double dbGap, int iIndex)
{
    InterruptRecord rec;
    rec.iIndex = iIndex;
    rec.dbGap = dbGap;
    rec.dbEnd = dbEnd;
    rec.dbStart = dbStart;
    // Stored as read, with no database write.
    mInterrupts.push_back(rec);
}

// ---------------------------------------------------------------------------
// Clearing, removing, re-checking
// ---------------------------------------------------------------------------

void SampleData::ResetStatistics()
{
    // Units and limits stay; only the collected statistics and unit counters are reset.
    mExceedRecords.clear();
    mbExceedAscending = true;
    mbFirstAll = true;
    mbFirst = true;
    std::fill(mMinMaxAll.begin(), mMinMaxAll.end(), MinMaxEntry{});
    std::fill(mMinMax.begin(), mMinMax.end(), MinMaxEntry{});
    std::fill(mSums.begin(), mSums.end(), 0.0);
    miAverageDivisor = 0;
    std::fill(mUnitCounters.begin(), mUnitCounters.end(), std::pair<int, int>{0, 0});
}

void SampleData::Clear()
{
    // Swapped with empty lists, so that the memory of a long test goes back.
    mSamples.clear();
    mTriggerRecords.clear();
    std::vector<InterruptRecord>().swap(mInterrupts);
    std::vector<ExceedRecord>().swap(mExceedRecords);
    miTriggerIndex = 0;
    miTriggerState = 0;
    ResetStatistics();
    // Called even when the store was already empty.
    ChartSamplesChanged();
}

std::unique_ptr<SampleData> SampleData::NewEmptyStore() const
{
    auto store = std::make_unique<SampleData>();
    // The new store shares the same clock object and copies units, precision and device settings,
    // but holds no records.
    store->mClock = mClock;
    store->mUnits = mUnits;
    store->mAutoUnits = mAutoUnits;
    store->mPrecisions = mPrecisions;
    store->mDeviceConfigs = mDeviceConfigs;
    store->mProtocolType = mProtocolType;
    store->mstrDeviceName = mstrDeviceName;
    return store;
}

void SampleData::TakeTestOf(SampleData& other)
{
    const std::array<int, 5> unitsBefore = mUnits;
    // What a record file brings: its records and what they made of the
    // statistics, units and trigger state ...
    mSamples.swap(other.mSamples);
    mTriggerRecords.swap(other.mTriggerRecords);
    mInterrupts.swap(other.mInterrupts);
    mExceedRecords.swap(other.mExceedRecords);
    mbExceedAscending = other.mbExceedAscending;
    miTriggerIndex = other.miTriggerIndex;
    miTriggerState = other.miTriggerState;
    mTriggerStart = other.mTriggerStart;
    miTriggerStartMonoMs = other.miTriggerStartMonoMs;
    mbFirstAll = other.mbFirstAll;
    mMinMaxAll = other.mMinMaxAll;
    mbFirst = other.mbFirst;
    mMinMax = other.mMinMax;
    mSums = other.mSums;
    miAverageDivisor = other.miAverageDivisor;
    mUnitCounters = other.mUnitCounters;
    mUnits = other.mUnits;
    mAutoUnits = other.mAutoUnits;
    mPrecisions = other.mPrecisions;
    // ... the settings of its test and the device it names.
    mLimits = other.mLimits;
    mIntervalTimeMs = other.mIntervalTimeMs;
    mdbTriggerCurrentMa = other.mdbTriggerCurrentMa;
    miTriggerDurationTimeMs = other.miTriggerDurationTimeMs;
    // Going through the setter also resets the time base.
    SetStartTime(other.mStartTime);
    SetEndTime(other.mEndTime);
    mProtocolType = other.mProtocolType;
    mstrDeviceName = other.mstrDeviceName;
    other.Clear();
    ChartSamplesChanged();
    // The mode and energy flag go through setters, so their signals fire only when they change.
    // other's mode survives its Clear.
    SetTestMode(other.mTestMode);
    SetCalcElectricEnergy(other.mbCalcElectricEnergy);
    if (unitsBefore != mUnits)
        emit SignalUnitChanged();
}

int SampleData::StatisticsDivisor() const
{
    return static_cast<int>(mTestMode == TestModeTrigger ? mTriggerRecords.size() : mSamples.size());
}

void SampleData::RecomputeAverages(int iDivisor)
{
    // A divisor below 1 keeps the previous one. Nothing else is recomputed here.
    if (iDivisor < 1)
        return;
    miAverageDivisor = iDivisor;
}

// The trigger record still being followed has not entered the statistics.
static int FinishedTriggerRecords(int iState, size_t count)
{
    // With state 1, 4 records give 3; with state 2 they give 4; no records give 0.
    return static_cast<int>(count) - (iState == 1 && count > 0 ? 1 : 0);
}

void SampleData::RebuildStatistics()
{
    const std::array<int, 5> unitsBefore = mUnits;
    ResetStatistics();
    // Unit signals are held back during the replay, so at most one is emitted, at the end.
    mbSuppressUnitSignal = true;
    int iCounted = 0;
    if (mTestMode == TestModeTrigger) {
        for (size_t i = 0; i < mSamples.size(); ++i)
            UpdateMinMaxAll(mSamples[i].values);
        const int finished = FinishedTriggerRecords(miTriggerState, mTriggerRecords.size());
        for (int i = 0; i < finished; ++i)
            UpdateStatistics(mTriggerRecords[i].values, i);
        iCounted = finished;
    } else {
        for (size_t i = 0; i < mSamples.size(); ++i)
            UpdateStatistics(mSamples[i].values, static_cast<int>(i));
        iCounted = static_cast<int>(mSamples.size());
    }
    mbSuppressUnitSignal = false;
    // UpdateAverage set the divisor to the whole trigger list; this sets it to the number actually
    // replayed.
    RecomputeAverages(iCounted);
    if (unitsBefore != mUnits)
        emit SignalUnitChanged();
}

int SampleData::RemoveCheckedRecords()
{
    // Only samples are removed, never trigger records. Statistics are rebuilt only when something
    // went.
    const int removed = static_cast<int>(mSamples.RemoveIf([](const SampleTuple& s) { return s.bChecked; }));
    ChartSamplesChanged();
    if (removed > 0)
        RebuildStatistics();
    return removed;
}

void SampleData::RecheckLimits()
{
    mExceedRecords.clear();
    mbExceedAscending = true;
    bool bAny = false;
    // Index 0 is skipped: time carries no limit. With no active limit, the exceed list stays
    // empty.
    for (int q = 1; q < TupleCount; ++q)
        bAny = bAny || IsLimitActive(mLimits[q]);
    if (!bAny)
        return;
    if (mTestMode == TestModeTrigger) {
        const int finished = FinishedTriggerRecords(miTriggerState, mTriggerRecords.size());
        for (int i = 0; i < finished; ++i)
            CheckLimits(mTriggerRecords[i].values, i);
    } else {
        for (size_t i = 0; i < mSamples.size(); ++i)
            CheckLimits(mSamples[i].values, static_cast<int>(i));
    }
}

// ---------------------------------------------------------------------------
// Statistics of one record
// ---------------------------------------------------------------------------

void SampleData::AutoUnit(const Values& values)
{
    bool bChanged = false;
    // Counters count whether or not automatic units are on. first counts values at or below the
    // threshold, second counts values above it.
    for (int q = TupleVoltage; q <= TuplePower; ++q) {
        std::pair<int, int>& counter = mUnitCounters[q];
        if (values[q] > mUnitThresholds[q])
            ++counter.second;
        else
            ++counter.first;
        if (!mAutoUnits[q])
            continue;
        int& unit = mUnits[q - 1];
        // The unit flips only when the majority changes; a tie keeps it. With threshold 1500, the
        // values 2000, 100 and 100 switch the unit to 1 after the first and back to 0 after the
        // third.
        if (counter.first > counter.second && unit == 1) {
            unit = 0;
            bChanged = true;
        } else if (counter.second > counter.first && unit == 0) {
            unit = 1;
            bChanged = true;
        }
    }
    if (bChanged && !mbSuppressUnitSignal)
        emit SignalUnitChanged();
}

void SampleData::CheckLimits(const Values& values, int iIndex)
{
    int mask = 0;
    for (int q = 1; q < TupleCount; ++q) {
        // Energy quantities are skipped while energy is not calculated.
        if (q >= TupleEValidEnergy && !mbCalcElectricEnergy)
            continue;
        const std::pair<double, double>& limit = mLimits[q];
        if (!IsLimitActive(limit))
            continue;
        // Bit q−1 marks quantity q; an out-of-range quantity 2 sets mask 2.
        if (limit.first > values[q] || values[q] > limit.second)
            mask |= 1 << (q - 1);
    }
    if (mask != 0) {
        // An index lower than the last one recorded marks the list as no longer ascending.
        if (!mExceedRecords.empty() && iIndex < mExceedRecords.back().iIndex)
            mbExceedAscending = false;
        mExceedRecords.push_back({iIndex, mask});
    }
}

void SampleData::UpdateAverage(const Values& values)
{
    // Every field is summed, time included.
    for (int i = 0; i < TupleCount; ++i)
        mSums[i] += values[i];
    RecomputeAverages(StatisticsDivisor());
}

void SampleData::MinMaxStep(std::vector<MinMaxEntry>& table, bool& bFirst, const Values& values)
{
    const double t = values[TupleTime];
    // The first record seeds both minimum and maximum; each entry keeps a (time, value) pair.
    if (bFirst) {
        for (int i = 0; i < TupleCount; ++i)
            table[i] = {{t, values[i]}, {t, values[i]}};
        bFirst = false;
    } else {
        for (int i = 0; i < TupleCount; ++i) {
            // Strict comparisons keep the earliest time on ties.
            if (values[i] < table[i].first.second)
                table[i].first = {t, values[i]};
            if (values[i] > table[i].second.second)
                table[i].second = {t, values[i]};
        }
    }
    // The time of the time column's maximum always follows the latest record.
    table[TupleTime].second.first = t;
}

void SampleData::UpdateMinMax(const Values& values)
{
    MinMaxStep(mMinMax, mbFirst, values);
}

void SampleData::UpdateMinMaxAll(const Values& values)
{
    MinMaxStep(mMinMaxAll, mbFirstAll, values);
}

void SampleData::UpdateStatistics(const Values& values, int iIndex)
{
    // Units are judged first, then limits, averages and min/max, all on the same record.
    AutoUnit(values);
    CheckLimits(values, iIndex);
    UpdateAverage(values);
    UpdateMinMax(values);
}

// ---------------------------------------------------------------------------
// Settings of the test
// ---------------------------------------------------------------------------

void SampleData::SetLimit(SampleTupleIndex index, std::pair<double, double> limit)
{
    // When CheckIndex fails, the limit is left unchanged.
    if (!CheckIndex(index, "SampleData::SetLimit("))
        return;
    mLimits[index] = limit;
}

void SampleData::SetTestMode(EnumTestMode mode)
{
    if (mode == mTestMode)
        return;
    mTestMode = mode;
    emit SignalModeChanged(mode);
}

void SampleData::SetCalcElectricEnergy(bool bCalc)
{
    if (bCalc == mbCalcElectricEnergy)
        return;
    mbCalcElectricEnergy = bCalc;
    emit SignalCalcElectricEnergyChanged(bCalc);
}

void SampleData::SetStartTime(const QDateTime& time)
{
    mStartTime = time;
    ResetTimeBase();
}

void SampleData::SetEndTime(const QDateTime& time)
{
    mEndTime = time;
}

void SampleData::SetTriggerCurrent(double dbCurrent)
{
    // Stored in mA; when CurrentUnit() is 1, 0.5 becomes 500. TriggerCurrent reverses the same
    // scaling.
    mdbTriggerCurrentMa = CurrentUnit() == 1 ? dbCurrent * 1000.0 : dbCurrent;
}

double SampleData::TriggerCurrent() const
{
    return CurrentUnit() == 1 ? mdbTriggerCurrentMa / 1000.0 : mdbTriggerCurrentMa;
}

void SampleData::SetErr(const QString& strErr)
{
    mstrLastErr = strErr;
    emit SignalErr(strErr);
}

void SampleData::SetChecked(int iIndex, bool bChecked)
{
    // An index out of range is ignored; IsChecked returns false for it.
    if (iIndex < 0 || iIndex >= static_cast<int>(mSamples.size()))
        return;
    mSamples[iIndex].bChecked = bChecked;
}

bool SampleData::IsChecked(int iIndex) const
{
    if (iIndex < 0 || iIndex >= static_cast<int>(mSamples.size()))
        return false;
    return mSamples[iIndex].bChecked;
}
