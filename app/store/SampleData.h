#pragma once
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "FieldRanges.h"
#include "KGraphDatasInterface.h"
#include "KMarkRowsInterface.h"
#include "SampleBlocks.h"
#include "SampleClock.h"
#include "SampleSummary.h"
#include "SampleTypes.h"

class KSql;
class MeterPort;
struct RecordDeviceInfo;

namespace Json {
class Value;
}

// ---------------------------------------------------------------------------
// Types of the measurement core (the plain ones shared with the record file
// are in SampleTypes.h)
// ---------------------------------------------------------------------------

// One limit violation: the record index and bit (q - 1) for each violated
// quantity q. In a trigger test the index is that of the trigger record.
struct ExceedRecord {
    int iIndex = 0;
    int iMask = 0;
};

// One reading of the meter as it reached the store's side: the five values
// and the moment it came (wall clock and monotonic clock), so that a sample
// that waits for the record file keeps the time it was taken at.
struct SampleReading {
    // Voltage mV, current mA, power W, power factor, frequency Hz.
    std::array<double, 5> values{};
    // The sample's time in a test without a clock of its own (no test mode).
    double dbTime = 0.0;
    QDateTime at;
    qint64 llMonoMs = 0;
};

// What one reading makes of the store, worked out before any of it is
// shown: the sample, what it does to the trigger records and to the test's
// times. The store takes it (TakeStep) once its rows are in the record file.
struct SampleStep {
    enum class Peak { None, Insert, Update };
    SampleReading reading;
    SampleTuple sample;
    Peak peak = Peak::None;
    int iPeakIndex = 0;           // the trigger record inserted or updated
    bool bPeakFinished = false;   // ... and its duration is over: it counts
    int iTriggerState = 0;        // the trigger state after this sample
    int iTriggerIndex = 0;
    QDateTime triggerStart;
    qint64 llTriggerStartMonoMs = 0;
    bool bFirstShot = false;      // the first single shot: the test starts
};

// A device catalogue entry of "deviceConfig.xml".
struct DeviceConfig {
    QString strNameEN;
    QString strName;
    QString strDisplayName;
    EnumProtocolType protocolType = ProtocolType1;
    int iVoltageUnit = 0;
    int iCurrentUnit = 0;
    int iPowerUnit = 0;
    // Decimals of voltage, current, power, power factor, frequency and the
    // three energies.
    std::array<int, 8> precisions{};
};

// A named limit set of "limit.xml": the product and 16 bounds (lower, upper
// for quantities 1 to 8), internal units.
using ProductLimit = QPair<QString, QVector<double>>;

// ((time of minimum, minimum), (time of maximum, maximum))
using MinMaxEntry = std::pair<std::pair<double, double>, std::pair<double, double>>;

// ---------------------------------------------------------------------------
// SampleData: the process-wide store of one test
// ---------------------------------------------------------------------------
class SampleData : public QObject, public KGraphDatasInterface, public KMarkRowsInterface
{
    Q_OBJECT

public:
    static QSharedPointer<SampleData> GetInstance();
    // Public so that tests and tools can work on a store of their own; the
    // program uses the single instance.
    explicit SampleData(QObject* parent = nullptr);
    ~SampleData() override;

    // The clock the store measures time with (tests inject one).
    void SetClock(std::shared_ptr<SampleClock> clock);
    const SampleClock& Clock() const { return *mClock; }
    // The connected meter's port, through which the store connects, reads
    // and closes its device; null: no meter (a store of a test or a tool,
    // or after the owner has gone). The owner outlives the use.
    void SetMeter(MeterPort* meter);
    // The record file AddSample and AddInterrupt write into while it is
    // open; null: the records stay in memory only.
    void SetRecordFile(KSql* file) { mRecordFile = file; }

signals:
    void SignalUnitChanged();
    void SignalErr(QString strErr);
    void SignalSerialPortStatusChanged(bool bOpen);
    void SignalModeChanged(EnumTestMode mode);
    void SignalCalcElectricEnergyChanged(bool bCalc);
    // The device a record file names could not be reconnected (the file is
    // open all the same).
    void SignalReconnectFailed(QString strErr);
    // A connection begun by BeginConnectDevice has ended: the device is
    // connected (bOk), or not and why, also when it was given up
    // (CancelConnectDevice, CloseSerialPort, ConnectDevice).
    void SignalDeviceConnected(quint64 llTicket, bool bOk, QString strErr);

    // ---- Intake: samples, trigger records, energy, statistics, limits
    //      (SampleData.cpp) ----------------------------------------------
public:
    // The way of a reading into the store: ComputeSample works out the
    // sample from the store as it stands and shows nothing; WriteStep hands
    // its rows to the record file; TakeStep, once they are committed, makes
    // it the store's newest sample. A step is computed only after the one
    // before it was taken, so it continues from it.
    SampleReading ReadingNow(double dbVoltage, double dbCurrent, double dbPower, double dbPowerFactor,
                             double dbFrequency) const;
    SampleStep ComputeSample(const SampleReading& reading);
    static bool WriteStep(KSql& file, const SampleStep& step);
    void TakeStep(const SampleStep& step);
    // The three at once, stored then shown: false, and nothing taken, when
    // the rows were not committed. A store without an open record file
    // (SetRecordFile) takes the sample without writing it.
    bool AddSample(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                   double dbPowerFactor, double dbFrequency);
    void AddSampleFromFile(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                           double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                           double dbETheoryEnergy, double dbEInvalidEnergy);
    void AddPeakFromFile(double dbTime, double dbVoltage, double dbCurrent, double dbPower,
                         double dbPowerFactor, double dbFrequency, double dbEValidEnergy,
                         double dbETheoryEnergy, double dbEInvalidEnergy);
    // The pause before a test that goes on after the samples there are: the
    // same three steps as a sample (the time base is taken anew by
    // ComputeInterrupt), and all three at once. Nothing without samples.
    bool ComputeInterrupt(InterruptRecord& rec);
    static bool WriteInterrupt(KSql& file, const InterruptRecord& rec);
    void TakeInterrupt(const InterruptRecord& rec);
    bool AddInterrupt();
    // A stored pause, read back when a record file is opened.
    void AddInterruptFromFile(double dbStart, double dbEnd, double dbGap, int iIndex);
    void Clear();
    int RemoveCheckedRecords();
    void RecheckLimits();
    // A store to read a record file into, apart from this one: empty, with
    // this store's units, precisions, device catalogue, device and clock.
    std::unique_ptr<SampleData> NewEmptyStore() const;
    // Takes the test that other holds (read from a record file into a store
    // of its own): its records, statistics, the charts' summary of them,
    // trigger state, settings of the test, units, precisions and device; the
    // connection, the catalogue and the clock stay. Emits the signals of what
    // changed. other is left empty.
    void TakeTestOf(SampleData& other);
    // Summarises the samples for the charts now (every quantity a chart or a
    // page draws), so that a store filled apart is drawn at once once taken.
    void SummariseForCharts();
    // Bytes the record lists hold (their capacity, not their use).
    size_t HeldBytes() const
    {
        return mSamples.HeldBytes() + mTriggerRecords.HeldBytes() + mChecked.capacity() / 8
               + mExceedRecords.capacity() * sizeof(ExceedRecord) + mInterrupts.capacity() * sizeof(InterruptRecord);
    }
    // Bytes the charts' summary of the samples holds.
    size_t SummaryBytes() const { return mSummary.HeldBytes(); }

    void SetLimit(SampleTupleIndex index, std::pair<double, double> limit);
    void SetTestMode(EnumTestMode mode);
    EnumTestMode TestMode() const { return mTestMode; }
    void SetCalcElectricEnergy(bool bCalc);
    bool IsCalcElectricEnergy() const { return mbCalcElectricEnergy; }
    void SetStartTime(const QDateTime& time);
    void SetEndTime(const QDateTime& time);
    QDateTime StartTime() const { return mStartTime; }
    QDateTime EndTime() const { return mEndTime; }
    void SetIntervalTimeMs(int iMs) { mIntervalTimeMs = iMs; }
    int IntervalTimeMs() const { return mIntervalTimeMs; }
    void SetTriggerDurationTimeMs(int iMs) { miTriggerDurationTimeMs = iMs; }
    int TriggerDurationTimeMs() const { return miTriggerDurationTimeMs; }
    void SetTriggerCurrentMa(double dbMa) { mdbTriggerCurrentMa = dbMa; }
    double TriggerCurrentMa() const { return mdbTriggerCurrentMa; }
    // In the display unit of current.
    void SetTriggerCurrent(double dbCurrent);
    double TriggerCurrent() const;
    int TriggerState() const { return miTriggerState; }
    int TriggerIndex() const { return miTriggerIndex; }
    void SetErr(const QString& strErr);
    QString LastErr() const { return mstrLastErr; }
    void SetChecked(int iIndex, bool bChecked);
    bool IsChecked(int iIndex) const;
    const std::vector<ExceedRecord>& ExceedRecords() const { return mExceedRecords; }
    int ExceedRecordCount() const { return static_cast<int>(mExceedRecords.size()); }
    // True while the violations' indexes never go down (the usual case), so
    // readers may binary-search them.
    bool ExceedRecordsAscending() const { return mbExceedAscending; }
    // The history scroll bar marks the rows of the violations.
    int MarkCount() const override { return ExceedRecordCount(); }
    int MarkRow(int i) const override { return mExceedRecords[size_t(i)].iIndex; }
    bool MarkRowsAscending() const override { return mbExceedAscending; }
    const std::vector<InterruptRecord>& InterruptRecords() const { return mInterrupts; }
    // Seconds since the test start on the store's clock.
    double SecondsSinceStart();

    // The four statistics steps on the ten values of one record.
    void AutoUnit(const std::array<double, TupleCount>& values);
    void CheckLimits(const std::array<double, TupleCount>& values, int iIndex);
    void UpdateAverage(const std::array<double, TupleCount>& values);
    void UpdateMinMax(const std::array<double, TupleCount>& values);
    void UpdateMinMaxAll(const std::array<double, TupleCount>& values);
    // AutoUnit, CheckLimits, UpdateAverage and UpdateMinMax in this order.
    void UpdateStatistics(const std::array<double, TupleCount>& values, int iIndex);

    // ---- Quantities, units, precision, texts (SampleDataQuantities.cpp) ----
public:
    static QString TupleKey(int index);
    QString TupleTitle(int index, bool bWithUnit) const;
    QString TupleUnit(int index) const;
    static QString VoltageUnitName(int iUnit);
    static QString CurrentUnitName(int iUnit);
    static QString PowerUnitName(int iUnit);
    static QString PowerFactorUnitName(int iUnit);
    static QString FrequencyUnitName(int iUnit);
    double ToDisplayUnit(double dbValue, int index) const;
    double FromDisplayUnit(double dbValue, int index) const;
    int VoltageUnit() const { return mUnits[0]; }
    int CurrentUnit() const { return mUnits[1]; }
    int PowerUnit() const { return mUnits[2]; }
    void SetVoltageUnit(int iUnit);
    void SetCurrentUnit(int iUnit);
    void SetPowerUnit(int iUnit);
    bool IsAutoUnit(int index) const;
    void SetAutoUnit(int index, bool bAuto);
    int Precision(int index) const;
    void SetPrecision(int index, int iDecimals);

    int Count(bool bSamples = true) const;
    bool IsEmpty() const { return mSamples.empty(); }
    SampleTuple Record(int index, bool bSamples = true) const;
    bool LastRecord(int& index, SampleTuple& out, bool bSamples = true) const;
    double RecordTime(int index, bool bSamples = true) const;
    static double TimeOf(const SampleTuple& record) { return record.values[TupleTime]; }
    double RecordValue(const SampleTuple& record, int index) const;
    static double RecordValueOriginal(const SampleTuple& record, int index);
    double Value(int iRecord, int index, bool bSamples = true) const;
    double Average(SampleTupleIndex index) const;
    double AverageOriginal(SampleTupleIndex index) const;
    MinMaxEntry MinMax(SampleTupleIndex index) const;
    MinMaxEntry MinMaxAll(SampleTupleIndex index) const;
    MinMaxEntry MinMaxOriginal(SampleTupleIndex index) const;
    std::pair<double, double> Limit(SampleTupleIndex index) const;
    bool Limit(SampleTupleIndex index, std::pair<double, double>& out) const;
    // A limit is in force when its upper bound lies above its lower bound;
    // equal bounds (the "no limit" pair) and reversed bounds limit nothing.
    // The one rule for the limit check, tables, charts, pages and reports.
    static bool IsLimitActive(const std::pair<double, double>& limit) { return limit.second > limit.first; }
    bool IsLimitActive(SampleTupleIndex index) const;
    static QColor NormalColor() { return QColor(0, 0, 0); }
    static QColor ExceedColorLower() { return QColor(255, 0, 0); }
    static QColor ExceedColorUpper() { return QColor(255, 0, 0); }
    // A time since the start as every view writes it: [days] [hh:]mm:ss,
    // with .zzz when bWithMs; exact to the millisecond for every stored time.
    static QString TimeToString(double dbSeconds, bool bWithMs);
    static QString TimeToStringMs(double dbSeconds) { return TimeToString(dbSeconds, true); }
    // A value in fixed notation with iDecimals decimals, as every view
    // writes it: a value that rounds to zero reads 0, without a sign.
    static QString ValueText(double dbValue, int iDecimals);
    // The value a workbook cell holds for it: 0 where ValueText would have
    // shown a negative zero, else the value itself.
    static double ShownValue(double dbValue, int iDecimals);
    double EffectiveTestTime() const;
    // One page of history for the web page (page 0 is the newest).
    int HistoryPageToJson(int iPage, int iRowsPerPage, Json::Value& out) const;
    static constexpr int MaxRowsPerPage = FieldRanges::kRowsPerPage.iMax;
    // The device catalogue ("deviceConfig.xml", read by StoreSettings).
    QVector<DeviceConfig>& DeviceConfigs() { return mDeviceConfigs; }
    // The samples (true) or the trigger records, read in place.
    const SampleBlocks& Records(bool bSamples = true) const { return List(bSamples); }
    const std::vector<QColor>& CurveColors() const { return mCurveColors; }

private:
    static bool IsZeroText(const QString& text);

    // ---- Chart data source (SampleDataChart.cpp) ----------------------------
    // Graph 1 to 5 is one quantity (a SampleTupleIndex), graph 6 the three
    // energies (line 0 active, 1 apparent, 2 reactive); values in display units.
public:
    bool IsLineDrawable(int iLine, int iGraph) override;
    int LineCount(int iGraph) override;
    QVector<int> LineIds(bool bOnlyVisible, int iGraph) override;
    // The samples inside keyRange plus the last one before and the first one
    // after it; found by binary search, since sample times ascend.
    bool GetLineData(int iLine, int iGraph, std::pair<double, double> keyRange,
                     QVector<QPointF>* pPoints) override;
    // The same samples, of dense columns only those the chart keeps, found
    // through a min/max summary of the samples: the cost follows the number
    // of columns, not of samples.
    bool GetLineDataColumns(int iLine, int iGraph, std::pair<double, double> keyRange,
                            const KKeyColumns& columns, QVector<QPointF>* pPoints, int* pCount) override;
    QString LineName(int iLine, int iGraph) override;
    QColor LineColor(int iLine, int iGraph) override;
    double LineWidth(int iLine, int iGraph) override;
    int LineStyle(int iLine, int iGraph) override;
    QColor PointColor(int iLine, int iGraph) override;
    double PointSize(int iLine, int iGraph) override;
    bool LineClicked(int iLine, int iGraph, bool bHit) override;
    std::pair<double, double> KeyRange(int iLine, int iGraph) override;
    std::pair<double, double> ValueRange(int iLine, int iGraph) override;
    int CurveType(int iLine, int iGraph) override;
    // The quantity that (line, graph) draws.
    static int LineQuantity(int iLine, int iGraph) { return iGraph == 6 ? 6 + iLine : iGraph; }

private:
    // The samples that GetLineData gives for keyRange, as [first, second);
    // false when (line, graph) draws no points at all.
    bool LineSamples(int iLine, int iGraph, std::pair<double, double> keyRange, int& q,
                     std::pair<std::size_t, std::size_t>& span) const;
    void AppendLinePoints(int q, std::pair<std::size_t, std::size_t> span, QVector<QPointF>& points) const;
    // The samples were removed or replaced: the chart summary starts afresh.
    void ChartSamplesChanged();
    SampleSummary mSummary;

    // ---- The connected device (SampleDataDevice.cpp) -----------------------
    // The shared serial port carries the connected device; MeterPort runs it
    // on a thread of its own, and MeterLink speaks the meter's protocol.
public:
    QString PortName() const { return mstrPortName; }
    int BaudRate() const { return miBaudRate; }
    QString DeviceName() const { return mstrDeviceName; }
    EnumProtocolType ProtocolType() const { return mProtocolType; }

    // One reading of the connected device (voltage mV, current mA, power W,
    // power factor, frequency Hz) appended to values, decoded with the
    // store's protocol type; waited for (a test asks MeterPort without
    // waiting). Connecting and closing wait for the meter's thread too.
    bool GetElectircData(std::vector<double>& values, QString& err);
    // Opens the shared port at iBaud and takes one reading; on success the
    // catalogue entry of (deviceName, protocol) sets units and precisions.
    // On failure the port is closed and the protocol type is kept.
    bool ConnectDevice(QString strPort, EnumProtocolType protocol, int& iBaud, QString strDeviceName, QString& err);
    // The same without waiting: the meter's thread opens the port and takes
    // the reading while the caller goes on; when the answer comes the store
    // takes the device as ConnectDevice does, and SignalDeviceConnected
    // with the ticket returned here follows (never before this returns). A
    // connection on its way is given up first, and so is a connected port.
    quint64 BeginConnectDevice(QString strPort, EnumProtocolType protocol, int iBaud, QString strDeviceName);
    // A connection begun is on its way.
    bool IsConnecting() const { return mllConnecting != 0; }
    // Gives up the connection on its way: the port is closed, and
    // SignalDeviceConnected (false) follows at once.
    void CancelConnectDevice();
    // The catalogue entry's units and precisions, the protocol and the name.
    void ApplyDeviceConfig(EnumProtocolType protocol, QString strDeviceName);
    void CloseSerialPort();
    // Shows every catalogue entry under its English (true) or Chinese name.
    void UpdateDeviceNames(bool bEnglish);

public slots:
    void SlotSerialStateChanged(bool bOpen);

private:
    const DeviceConfig* FindDeviceConfig(EnumProtocolType protocol, const QString& strDeviceName) const;
    // True when it changed a unit or a number of decimals.
    bool ApplyCatalogueEntry(EnumProtocolType protocol, const QString& strDeviceName);
    // The device answered: its catalogue entry, port and name are the store's.
    void TakeDevice(const RecordDeviceInfo& device);
    void ConnectAnswered(quint64 llTicket, bool bOk, const QString& strErr);
    // The connection on its way, if any, ends unanswered with strWhy.
    void EndConnecting(const QString& strWhy);

    // ---- Data ---------------------------------------------------------------
private:
    using Values = std::array<double, TupleCount>;

    // Milliseconds since the test start: the wall-clock offset taken once
    // when the time base is (re)anchored plus monotonic time since then.
    qint64 MsSinceStart();
    void ResetTimeBase() { mbTimeBaseValid = false; }
    qint64 MsSinceStartAt(qint64 llMonoMs);
    // Appends a sample (current sum, statistics).
    void AppendSample(SampleTuple r);
    void ResetStatistics();
    void RebuildStatistics();
    int StatisticsDivisor() const;
    // The averages are now the sums over iDivisor records (none below 1).
    void RecomputeAverages(int iDivisor);
    double AverageOf(int index) const { return miAverageDivisor > 0 ? mSums[index] / miAverageDivisor : 0.0; }
    SampleBlocks& List(bool bSamples) { return bSamples ? mSamples : mTriggerRecords; }
    const SampleBlocks& List(bool bSamples) const { return bSamples ? mSamples : mTriggerRecords; }
    static void MinMaxStep(std::vector<MinMaxEntry>& table, bool& bFirst, const Values& values);
    bool CheckIndex(int index, const char* pszOperation) const;

    std::vector<QColor> mCurveColors;
    SampleBlocks mSamples;
    // The check marks of one-shot history rows by sample index, only as far
    // as the last one ever checked (the samples after it are not checked).
    std::vector<bool> mChecked;
    SampleBlocks mTriggerRecords;
    int miTriggerIndex = 0;
    int miTriggerState = 0; // 0 armed, 1 triggered, 2 finished
    QDateTime mTriggerStart;
    qint64 miTriggerStartMonoMs = 0;
    double mdbTriggerCurrentMa = 0.0;
    int miTriggerDurationTimeMs = 0;
    bool mbFirstAll = true;
    std::vector<MinMaxEntry> mMinMaxAll;
    bool mbFirst = true;
    std::vector<MinMaxEntry> mMinMax;
    std::vector<double> mSums;
    // Read as sums over it: a sample adds to the sums, and no average is
    // divided out until one is asked for.
    int miAverageDivisor = 0;
    std::vector<std::pair<double, double>> mLimits;
    std::vector<ExceedRecord> mExceedRecords;
    bool mbExceedAscending = true;
    std::vector<int> mPrecisions;
    std::array<int, 5> mUnits{{1, 1, 0, 0, 0}};
    std::array<bool, TupleCount> mAutoUnits;
    std::vector<std::pair<int, int>> mUnitCounters;
    std::vector<double> mUnitThresholds;
    EnumTestMode mTestMode = TestModeNone;
    QDateTime mStartTime;
    QDateTime mEndTime;
    EnumProtocolType mProtocolType = ProtocolType1;
    int miBaudRate = 0;
    QString mstrDeviceName;
    QString mstrPortName;
    int mIntervalTimeMs = 5000;
    std::vector<InterruptRecord> mInterrupts;
    QVector<DeviceConfig> mDeviceConfigs;
    bool mbCalcElectricEnergy = false;
    QString mstrLastErr;

    std::shared_ptr<SampleClock> mClock;
    MeterPort* mMeter = nullptr;
    QMetaObject::Connection mPortLost;
    QMetaObject::Connection mConnectAnswered;
    // The connection on its way (BeginConnectDevice), 0: none, and its device.
    quint64 mllConnecting = 0;
    std::unique_ptr<RecordDeviceInfo> mConnecting;
    quint64 mllConnectTickets = 0;
    KSql* mRecordFile = nullptr;
    bool mbTimeBaseValid = false;
    qint64 miTimeBaseOffsetMs = 0;
    qint64 miTimeBaseMonoMs = 0;
    bool mbSuppressUnitSignal = false;
};
