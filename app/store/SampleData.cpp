// The sample store's intake: samples, trigger records, energy integration,
// statistics and limits.
#include "SampleData.h"
#include "MeterPort.h"

#include "KSql.h"

#include <QDebug>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {
// Trigger thresholds in mA.
constexpr double kFireMargin = 0.000001;
// A sample fires the trigger only when its current exceeds the trigger level by more than
// kFireMargin. It re-arms only when its current is below twice kRearmLevel (0.00002 mA), because
// the test subtracts kRearmLevel once and then compares with it.
constexpr double kRearmLevel = 0.00001;

// The rows of one record committed together when a record file is open; a
// store without one (of a test or a tool) keeps its records in memory only.
bool StoredIfOpen(KSql* file, const std::function<bool(KSql&)>& write)
{
    // Returns true when there is no open file, and otherwise only when WriteTogether reports
    // Written. Callers take the record into memory only on true, so a failed write never reaches
    // the lists.
    return !file || !file->IsOpen()
           || file->WriteTogether([&] { return write(*file); }) == KSql::WriteOutcome::Written;
}

std::vector<QColor> DefaultCurveColors()
{
    // The static lambda runs once per process, on the first call, so the generator is seeded a
    // single time however many stores are made.
    static const bool seeded = [] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        return true;
    }();
    Q_UNUSED(seeded)
    const auto channel = [] { return std::rand() % 245 + 10; };
    const int r = channel();
    const int g = channel();
    const int b = channel();
    // Only the first curve colour is random, with each channel in 10 to 254 (rand() % 245 gives 0
    // to 244, plus 10). The others are fixed, and the last is a default QColor.
    return {QColor(r, g, b),          QColor("#FF0000"), QColor("#EFBA55"), QColor("#009944"),
            QColor("#920738"),        QColor("#002E37"), QColor("#E4007F"), QColor("#6A3906"),
            QColor("#FF9944"),        QColor()};
}
} // namespace

QSharedPointer<SampleData> SampleData::GetInstance()
{
    // The store is made on the first call and kept for the life of the process, and every caller
    // shares it through the returned pointer.
    static QSharedPointer<SampleData> instance(new SampleData);
    return instance;
}

// Every per-quantity table is sized TupleCount. mPrecisions and mUnitThresholds give one value per
// tuple position, in order, and the thresholds feed AutoUnit.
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
    mAutoUnits.fill(true);
    Clear();
}

SampleData::~SampleData() = default;

void SampleData::SetClock(std::shared_ptr<SampleClock> clock)
{
    // A null clock is replaced by a new SampleClock, so mClock is never null. The time base is
    // reset because its anchor was read on the old clock's monotonic scale.
    mClock = clock ? std::move(clock) : std::make_shared<SampleClock>();
    ResetTimeBase();
}

qint64 SampleData::MsSinceStart()
{
    return MsSinceStartAt(mClock->MonotonicMs());
}

// The mapping from the monotonic clock to the test's time is anchored once
// and then holds for any moment, also one before the anchoring (a reading
// that waited for the record file).
qint64 SampleData::MsSinceStartAt(qint64 llMonoMs)
{
    // Example: start at 10:00:00, first call at 10:00:05 with monotonic 70000. The offset becomes
    // 5000 and the anchor 70000, so a reading at monotonic 69000 gives 5000 + (69000 - 70000) =
    // 4000 ms. Without a valid start time the offset is 0.
    if (!mbTimeBaseValid) {
        miTimeBaseOffsetMs = mStartTime.isValid() ? mStartTime.msecsTo(mClock->Now()) : 0;
        miTimeBaseMonoMs = mClock->MonotonicMs();
        mbTimeBaseValid = true;
    }
    return miTimeBaseOffsetMs + (llMonoMs - miTimeBaseMonoMs);
}

double SampleData::SecondsSinceStart()
{
    return MsSinceStart() / 1000.0;
}

// ---------------------------------------------------------------------------
// Adding records: computed, written, taken
// ---------------------------------------------------------------------------

SampleReading SampleData::ReadingNow(double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                                     double dbFrequency) const
{
    SampleReading reading;
    reading.values = {dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency};
    reading.at = mClock->Now();
    reading.llMonoMs = mClock->MonotonicMs();
    return reading;
}

// Works out the sample and the trigger state it leads to while leaving the lists untouched. This
// lets the step be written to the record file first and taken by TakeStep only after that
// succeeds; only the time base may be anchored here.
SampleStep SampleData::ComputeSample(const SampleReading& reading)
{
    SampleStep step;
    step.reading = reading;
    Values& v = step.sample.values;
    const double dbCurrent = reading.values[1];
    for (int q = TupleVoltage; q <= TupleFrequency; ++q)
        v[q] = reading.values[size_t(q - TupleVoltage)];

    const bool bTimed = mTestMode == TestModeNormal || mTestMode == TestModeTrigger
                        || mTestMode == TestModeCurrentSum;
    // Modes other than these keep the caller's dbTime. In one-shot mode the first sample is at 0
    // s, and later ones are measured from the start time that the first one sets in TakeStep.
    double dbTime = reading.dbTime;
    if (mTestMode == TestModeOneShot) {
        step.bFirstShot = mSamples.empty();
        dbTime = step.bFirstShot ? 0.0 : MsSinceStartAt(reading.llMonoMs) / 1000.0;
    } else if (bTimed) {
        dbTime = MsSinceStartAt(reading.llMonoMs) / 1000.0;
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
            // When the last interrupt was recorded at the last sample, integration starts at the
            // interrupt's end. For example, a last sample at 100 s, an interrupt ending at 400 s
            // and a new sample at 402 s integrate 2 s, not 302 s.
            if (!mInterrupts.empty()
                && mInterrupts.back().iIndex == static_cast<int>(mSamples.size()) - 1)
                dbFrom = std::max(dbFrom, mInterrupts.back().dbEnd);
        }
        // The max with 0 keeps the energies from falling if time steps back. Power 2000 over 1.8 s
        // (h = 0.0005) adds 2000 / 1000 × 0.0005 = 0.001 to the active energy.
        const double h = std::max(0.0, dbTime - dbFrom) / 3600.0;
        dbActive += v[TuplePower] / 1000.0 * h;
        dbApparent += (v[TupleVoltage] / 1000.0) * (dbCurrent / 1000.0) / 1000.0 * h;
        v[TupleEValidEnergy] = dbActive;
        v[TupleETheoryEnergy] = dbApparent;
        v[TupleEInvalidEnergy] = dbApparent - dbActive;
    }

    // The step starts from the store's trigger state: 0 is armed, 1 is following a record, and 2
    // is finished and waiting for the current to fall back.
    step.iTriggerState = miTriggerState;
    step.iTriggerIndex = miTriggerIndex;
    step.triggerStart = mTriggerStart;
    step.llTriggerStartMonoMs = miTriggerStartMonoMs;
    if (mTestMode == TestModeTrigger) {
        // count is the index the next trigger record takes. Re-arming returns to state 0 and moves
        // the trigger index past the last record when it pointed at it.
        const int count = static_cast<int>(mTriggerRecords.size());
        // Re-arm once the current has fallen back to about zero.
        if (step.iTriggerState == 2 && dbCurrent - kRearmLevel < kRearmLevel) {
            step.iTriggerState = 0;
            if (step.iTriggerIndex == count - 1)
                step.iTriggerIndex = count;
        }
        // A firing opens a new record at index count. With a 5 mA trigger, 5.0000005 mA does not
        // fire and 5.00001 mA does.
        if (step.iTriggerState == 0 && dbCurrent - mdbTriggerCurrentMa > kFireMargin) {
            step.iTriggerState = 1;
            step.triggerStart = reading.at;
            step.llTriggerStartMonoMs = reading.llMonoMs;
            step.peak = SampleStep::Peak::Insert;
            step.iPeakIndex = count;
            step.iTriggerIndex = count;
        } else if (step.iTriggerState == 1 && count > 0) {
            // While following, each sample replaces the last trigger record, so that record ends
            // up holding the last sample of the window.
            step.peak = SampleStep::Peak::Update;
            step.iPeakIndex = count - 1;
        }
        // The window closes on the first sample at least the duration after the firing. With a 500
        // ms duration fired at monotonic 1000, a sample at 1500 closes it; with duration 0 the
        // firing sample itself closes it.
        if (step.iTriggerState == 1 && step.peak != SampleStep::Peak::None
            && reading.llMonoMs - step.llTriggerStartMonoMs >= static_cast<qint64>(miTriggerDurationTimeMs)) {
            step.iTriggerState = 2;
            step.bPeakFinished = true;
        }
    }
    return step;
}

bool SampleData::WriteStep(KSql& file, const SampleStep& step)
{
    // A trigger record is the sample itself (its current sum is 0).
    const Values& v = step.sample.values;
    // The trigger record goes in before the sample, and the first write that fails returns false,
    // so TakeStep is never reached.
    if (step.peak == SampleStep::Peak::Insert
        && !file.InsertDataPeak(step.iPeakIndex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]))
        return false;
    if (step.peak == SampleStep::Peak::Update
        && !file.UpdateDataPeak(step.iPeakIndex, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]))
        return false;
    return file.InsertData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

void SampleData::TakeStep(const SampleStep& step)
{
    // In one-shot mode the first sample sets the start time, which resets the time base, and
    // switches energy off. Each later sample moves the end time.
    if (mTestMode == TestModeOneShot) {
        if (step.bFirstShot) {
            SetStartTime(step.reading.at);
            if (mbCalcElectricEnergy)
                SetCalcElectricEnergy(false);
        } else {
            mEndTime = step.reading.at;
        }
    }
    miTriggerState = step.iTriggerState;
    miTriggerIndex = step.iTriggerIndex;
    mTriggerStart = step.triggerStart;
    miTriggerStartMonoMs = step.llTriggerStartMonoMs;
    // The trigger record is taken before the statistics read it through mTriggerRecords.back(),
    // and before the sample is appended.
    if (step.peak == SampleStep::Peak::Insert)
        mTriggerRecords.push_back(step.sample);
    else if (step.peak == SampleStep::Peak::Update)
        mTriggerRecords.back() = step.sample;
    if (step.bPeakFinished)
        UpdateStatistics(mTriggerRecords.back().values, static_cast<int>(mTriggerRecords.size()) - 1);
    AppendSample(step.sample);
}

bool SampleData::AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                           double dbPowerFactor, double dbFrequency)
{
    // dbTime counts only in modes that ComputeSample leaves untimed; in the others the reading's
    // clock times decide.
    SampleReading reading = ReadingNow(dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency);
    reading.dbTime = dbTime;
    const SampleStep step = ComputeSample(reading);
    if (!StoredIfOpen(mRecordFile, [&](KSql& file) { return WriteStep(file, step); }))
        return false;
    TakeStep(step);
    return true;
}

void SampleData::AppendSample(SampleTuple r)
{
    Values& v = r.values;
    // The current sum runs over all samples, so currents 2 then 3 give sums 2 then 5. It is worked
    // out here so that samples loaded from a file get it too.
    v[TupleCurrentSum] = (mSamples.empty() ? 0.0 : mSamples.back().values[TupleCurrentSum]) + v[TupleCurrent];
    mSamples.push_back(r);
    // In trigger mode the statistics come from finished trigger records, so a sample only widens
    // mMinMaxAll.
    if (mTestMode == TestModeTrigger)
        UpdateMinMaxAll(v);
    else
        UpdateStatistics(v, static_cast<int>(mSamples.size()) - 1);
}

// The current sum is left at 0. AppendSample works it out for samples, while trigger records
// loaded from a file keep the 0.
static SampleTuple StoredTuple(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                               double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                               double dbETheoryEnergy, double dbEInvalidEnergy)
{
    SampleTuple r;
    r.values = {dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy, 0.0};
    return r;
}

void SampleData::AddSampleFromFile(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                                   double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                                   double dbETheoryEnergy, double dbEInvalidEnergy)
{
    AppendSample(StoredTuple(dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor, dbFrequency,
                             dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy));
}

void SampleData::AddPeakFromFile(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                                 double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                                 double dbETheoryEnergy, double dbEInvalidEnergy)
{
    mTriggerRecords.push_back(StoredTuple(dbTime, dbVoltage, dbCurrent, dbPower, dbPowerFactor,
                                          dbFrequency, dbEValidEnergy, dbETheoryEnergy, dbEInvalidEnergy));
    UpdateStatistics(mTriggerRecords.back().values, static_cast<int>(mTriggerRecords.size()) - 1);
}

bool SampleData::ComputeInterrupt(InterruptRecord& rec)
{
    // With no sample there is nothing to continue from, so no interrupt is added.
    if (mSamples.empty())
        return false;
    // A continued test may follow a long pause: take the wall-clock offset anew.
    ResetTimeBase();
    // The interrupt is tied to the last sample. After the reset, its end is the wall-clock time
    // since the start: a last sample at 100 s and a 10-minute pause give an end and gap near 700 s
    // and 600 s.
    rec.iIndex = static_cast<int>(mSamples.size()) - 1;
    rec.dbStart = mSamples.back().values[TupleTime];
    rec.dbEnd = SecondsSinceStart();
    rec.dbGap = rec.dbEnd - rec.dbStart;
    return true;
}

bool SampleData::WriteInterrupt(KSql& file, const InterruptRecord& rec)
{
    return file.InsertInterrupt(rec.dbStart, rec.dbEnd, rec.dbGap, rec.iIndex);
}

void SampleData::TakeInterrupt(const InterruptRecord& rec)
{
    mInterrupts.push_back(rec);
}

bool SampleData::AddInterrupt()
{
    InterruptRecord rec;
    if (!ComputeInterrupt(rec))
        return false;
    // If the write fails, the interrupt is kept out of memory too, though the time base has
    // already been taken anew.
    if (!StoredIfOpen(mRecordFile, [&](KSql& file) { return WriteInterrupt(file, rec); }))
        return false;
    TakeInterrupt(rec);
    return true;
}

void SampleData::AddInterruptFromFile(double dbStart, double dbEnd, double dbGap, int iIndex)
{
    InterruptRecord rec;
    rec.iIndex = iIndex;
    rec.dbGap = dbGap;
    rec.dbEnd = dbEnd;
    rec.dbStart = dbStart;
    mInterrupts.push_back(rec);
}

// ---------------------------------------------------------------------------
// Clearing, removing, re-checking
// ---------------------------------------------------------------------------

void SampleData::ResetStatistics()
{
    // Units, limits and settings stay as they are. The unit counters restart, so automatic units
    // are decided afresh by the records that follow.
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
    // Blocks and lists given back, so that the memory of a long test goes back.
    mSamples.clear();
    // Swapping with empty vectors also frees their capacity, which clear() would keep.
    std::vector<bool>().swap(mChecked);
    mTriggerRecords.clear();
    std::vector<InterruptRecord>().swap(mInterrupts);
    std::vector<ExceedRecord>().swap(mExceedRecords);
    miTriggerIndex = 0;
    miTriggerState = 0;
    ResetStatistics();
    ChartSamplesChanged();
}

std::unique_ptr<SampleData> SampleData::NewEmptyStore() const
{
    auto store = std::make_unique<SampleData>();
    // The new store shares this store's clock object and copies its units, precisions, device
    // settings and device name, but none of its records.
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
    // The lists are swapped, so other receives this store's old records and frees them in its
    // Clear below. Units are compared at the end so that SignalUnitChanged is emitted at most
    // once.
    const std::array<int, 5> unitsBefore = mUnits;
    // What a record file brings: its records and what they made of the
    // statistics, units and trigger state ...
    mSamples.swap(other.mSamples);
    mChecked.swap(other.mChecked);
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
    SetStartTime(other.mStartTime);
    SetEndTime(other.mEndTime);
    mProtocolType = other.mProtocolType;
    mstrDeviceName = other.mstrDeviceName;
    std::swap(mSummary, other.mSummary);
    other.Clear();
    // Mode and energy settings go through their setters so that their signals fire only when the
    // values differ.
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
    // Only the divisor is stored here. A value below 1 leaves it unchanged, so an empty store
    // keeps the 0 set by ResetStatistics.
    if (iDivisor < 1)
        return;
    miAverageDivisor = iDivisor;
}

// The trigger record still being followed has not entered the statistics.
static int FinishedTriggerRecords(int iState, size_t count)
{
    // Four records give 3 in state 1 and 4 in state 2; zero records give 0 in any state.
    return static_cast<int>(count) - (iState == 1 && count > 0 ? 1 : 0);
}

void SampleData::RebuildStatistics()
{
    const std::array<int, 5> unitsBefore = mUnits;
    ResetStatistics();
    // Unit signals are held back during the replay; a single signal at the end reports any change.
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
    // The replay's UpdateAverage calls leave the divisor at StatisticsDivisor(), which counts a
    // record still being followed. This call sets it to the number of records actually taken.
    RecomputeAverages(iCounted);
    if (unitsBefore != mUnits)
        emit SignalUnitChanged();
}

int SampleData::RemoveCheckedRecords()
{
    // Only samples are removed; trigger records stay. Indices past the end of mChecked count as
    // unchecked and are kept.
    const int removed = static_cast<int>(
        mSamples.RemoveIf([this](std::size_t i) { return i < mChecked.size() && mChecked[i]; }));
    // The marks are dropped because the removal shifts the indices they refer to.
    std::vector<bool>().swap(mChecked);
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
    // Position 0 is never checked, and when no limit is active the exceed list stays empty.
    for (int q = 1; q < TupleCount; ++q)
        bAny = bAny || IsLimitActive(mLimits[q]);
    if (!bAny)
        return;
    // In trigger mode only finished trigger records are checked, matching the point at which
    // UpdateStatistics takes them.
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
    for (int q = TupleVoltage; q <= TuplePower; ++q) {
        std::pair<int, int>& counter = mUnitCounters[q];
        // The counters count every reading, whether automatic units are on or off: first counts
        // readings at or below the threshold, second counts those above it.
        if (values[q] > mUnitThresholds[q])
            ++counter.second;
        else
            ++counter.first;
        if (!mAutoUnits[q])
            continue;
        int& unit = mUnits[q - 1];
        // A strict majority switches the unit, and a tie keeps it. For example, with a threshold
        // of 1500, readings of 2000, 2000 and 100 give 1 below and 2 above, so unit 0 turns to 1.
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
    // Each position q outside its limits sets bit q - 1, so positions 1 and 3 out of range give
    // mask 0b101. A value equal to a bound counts as within it.
    int mask = 0;
    for (int q = 1; q < TupleCount; ++q) {
        if (q >= TupleEValidEnergy && !mbCalcElectricEnergy)
            continue;
        const std::pair<double, double>& limit = mLimits[q];
        if (!IsLimitActive(limit))
            continue;
        if (limit.first > values[q] || values[q] > limit.second)
            mask |= 1 << (q - 1);
    }
    if (mask != 0) {
        // Once an index arrives that is below the last one recorded, the list is no longer marked
        // ascending.
        if (!mExceedRecords.empty() && iIndex < mExceedRecords.back().iIndex)
            mbExceedAscending = false;
        mExceedRecords.push_back({iIndex, mask});
    }
}

void SampleData::UpdateAverage(const Values& values)
{
    for (int i = 0; i < TupleCount; ++i)
        mSums[i] += values[i];
    RecomputeAverages(StatisticsDivisor());
}

void SampleData::MinMaxStep(std::vector<MinMaxEntry>& table, bool& bFirst, const Values& values)
{
    const double t = values[TupleTime];
    // Each entry holds a (time, value) pair for the minimum and another for the maximum; strict
    // comparisons keep the earliest time among equal extremes.
    if (bFirst) {
        for (int i = 0; i < TupleCount; ++i)
            table[i] = {{t, values[i]}, {t, values[i]}};
        bFirst = false;
    } else {
        for (int i = 0; i < TupleCount; ++i) {
            if (values[i] < table[i].first.second)
                table[i].first = {t, values[i]};
            if (values[i] > table[i].second.second)
                table[i].second = {t, values[i]};
        }
    }
    // The time entry's maximum always carries the latest record's time, even when an earlier time
    // value was larger.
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
    // The level is kept in mA. When CurrentUnit() is 1, the value given is multiplied by 1000, so
    // 0.5 becomes 500, and TriggerCurrent divides it back.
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
    if (iIndex < 0 || iIndex >= static_cast<int>(mSamples.size()))
        return;
    const std::size_t i = static_cast<std::size_t>(iIndex);
    // mChecked grows only when a mark is set. Clearing a mark past its end does nothing, since
    // such indices already read as unchecked.
    if (i >= mChecked.size()) {
        if (!bChecked)
            return;
        mChecked.resize(i + 1);
    }
    mChecked[i] = bChecked;
}

bool SampleData::IsChecked(int iIndex) const
{
    if (iIndex < 0 || iIndex >= static_cast<int>(mSamples.size()))
        return false;
    const std::size_t i = static_cast<std::size_t>(iIndex);
    return i < mChecked.size() && mChecked[i];
}
