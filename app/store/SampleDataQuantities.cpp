// Quantities of the sample store: names, units, precision, read accessors,
// time texts and the history pages of the web page.
#include "SampleData.h"

#include <QDebug>

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
// Index 0, the time, counts as a quantity here, unlike in Precision and SetPrecision, which start
// at 1.
bool IsQuantity(int index)
{
    return index >= 0 && index < TupleCount;
}

// Built once on first use and returned by reference, so Record and Value have a default tuple to
// fall back on when the index is out of range.
const SampleTuple& EmptyTuple()
{
    static const SampleTuple empty;
    return empty;
}
} // namespace

// Logs the operation text, the index and a closing note as one line. For example,
// "SampleData::Average(" with 12 reads like the call that failed.
bool SampleData::CheckIndex(int index, const char* pszOperation) const
{
    if (IsQuantity(index))
        return true;
    qWarning().noquote() << QString::fromUtf8(pszOperation) + QString::number(index)
                                + QStringLiteral(") 参数超出范围");
    return false;
}

// ---------------------------------------------------------------------------
// Names and units
// ---------------------------------------------------------------------------

// Page keys of the quantities; they are the same in every language.
static const char* const kTupleKeys[TupleCount] = {
    QT_TRANSLATE_NOOP("QObject", "time"),          QT_TRANSLATE_NOOP("QObject", "voltage"),
    QT_TRANSLATE_NOOP("QObject", "current"),       QT_TRANSLATE_NOOP("QObject", "power"),
    QT_TRANSLATE_NOOP("QObject", "powerFactor"),   QT_TRANSLATE_NOOP("QObject", "Frequency"),
    QT_TRANSLATE_NOOP("QObject", "EValidEnergy"),  QT_TRANSLATE_NOOP("QObject", "ETheoryEnergy"),
    QT_TRANSLATE_NOOP("QObject", "EInvalidEnergy"), QT_TRANSLATE_NOOP("QObject", "CurrentSum")};

// An index outside [0, TupleCount) gets a translated fallback word instead of a key.
QString SampleData::TupleKey(int index)
{
    if (!IsQuantity(index))
        return QObject::tr("unkownTuple");
    return QObject::tr(kTupleKeys[index]);
}

// The unit added depends on the range. Voltage to frequency take their unit from TupleUnit, so
// voltage with mUnits[0] == 1 reads "title(V)". The three energies always read kW·h, the current
// sum always reads A, and the time gets no unit.
QString SampleData::TupleTitle(int index, bool bWithUnit) const
{
    static const char* const titles[TupleCount] = {
        QT_TRANSLATE_NOOP("QObject", "时间"),     QT_TRANSLATE_NOOP("QObject", "电压"),
        QT_TRANSLATE_NOOP("QObject", "电流"),     QT_TRANSLATE_NOOP("QObject", "功率"),
        QT_TRANSLATE_NOOP("QObject", "功率因数"), QT_TRANSLATE_NOOP("QObject", "频率"),
        QT_TRANSLATE_NOOP("QObject", "有效电量"), QT_TRANSLATE_NOOP("QObject", "视在电量"),
        QT_TRANSLATE_NOOP("QObject", "无功电量"), QT_TRANSLATE_NOOP("QObject", "电流和")};
    if (!IsQuantity(index))
        return QObject::tr("未知名称");
    QString title = QObject::tr(titles[index]);
    if (!bWithUnit)
        return title;
    if (index >= TupleVoltage && index <= TupleFrequency)
        title += QStringLiteral("(") + TupleUnit(index) + QStringLiteral(")");
    else if (index >= TupleEValidEnergy && index <= TupleEInvalidEnergy)
        title += QStringLiteral("(kW·h)");
    else if (index == TupleCurrentSum)
        title += QStringLiteral("(A)");
    return title;
}

// mUnits is indexed by quantity minus one, so mUnits[3] belongs to the power factor. The current
// sum falls to the default, which is why TupleTitle appends its unit itself.
QString SampleData::TupleUnit(int index) const
{
    switch (index) {
    case TupleTime:
        return QString();
    case TupleVoltage:
        return VoltageUnitName(VoltageUnit());
    case TupleCurrent:
        return CurrentUnitName(CurrentUnit());
    case TuplePower:
        return PowerUnitName(PowerUnit());
    case TuplePowerFactor:
        return PowerFactorUnitName(mUnits[3]);
    case TupleFrequency:
        return FrequencyUnitName(mUnits[4]);
    case TupleEValidEnergy:
    case TupleETheoryEnergy:
    case TupleEInvalidEnergy:
        return QStringLiteral("kW·h");
    default:
        return tr("未知类型单位");
    }
}

// Unit 0 gives the small name and unit 1 the large one. Power factor and frequency have no large
// name, so unit 1, or any other value, gives the placeholder.
static QString UnitName(int iUnit, const char* pszSmall, const char* pszLarge)
{
    if (iUnit == 0)
        return QString::fromUtf8(pszSmall);
    if (iUnit == 1 && pszLarge)
        return QString::fromUtf8(pszLarge);
    return QStringLiteral("未知");
}

QString SampleData::VoltageUnitName(int iUnit) { return UnitName(iUnit, "mV", "V"); }
QString SampleData::CurrentUnitName(int iUnit) { return UnitName(iUnit, "mA", "A"); }
QString SampleData::PowerUnitName(int iUnit) { return UnitName(iUnit, "W", "KW"); }
QString SampleData::PowerFactorUnitName(int iUnit) { return UnitName(iUnit, "PF", nullptr); }
QString SampleData::FrequencyUnitName(int iUnit) { return UnitName(iUnit, "Hz", nullptr); }

// Unit 1 means the large unit, while values are stored in the small one. For example, 230000
// stored with mUnits[0] == 1 shows 230 for voltage. Only these two factors, 1 and 1000, ever
// occur, which is what the charts' divisor relies on when it tests ToDisplayUnit(1.0).
double SampleData::ToDisplayUnit(double dbValue, int index) const
{
    if ((index >= TupleVoltage && index <= TuplePower && mUnits[index - 1] == 1) || index == TupleCurrentSum)
        return dbValue / 1000.0;
    return dbValue;
}

double SampleData::FromDisplayUnit(double dbValue, int index) const
{
    // The inverse of ToDisplayUnit: the current sum is shown in A, kept in mA.
    if ((index >= TupleVoltage && index <= TuplePower && mUnits[index - 1] == 1) || index == TupleCurrentSum)
        return dbValue * 1000.0;
    return dbValue;
}

// The values are stored unchecked; anything other than 0 or 1 reads as the placeholder name and is
// shown undivided.
void SampleData::SetVoltageUnit(int iUnit) { mUnits[0] = iUnit; }
void SampleData::SetCurrentUnit(int iUnit) { mUnits[1] = iUnit; }
void SampleData::SetPowerUnit(int iUnit) { mUnits[2] = iUnit; }

// Out of range reads as not automatic.
bool SampleData::IsAutoUnit(int index) const
{
    return IsQuantity(index) && mAutoUnits[index];
}

void SampleData::SetAutoUnit(int index, bool bAuto)
{
    if (IsQuantity(index))
        mAutoUnits[index] = bAuto;
}

// The time and out-of-range indexes get 0 decimals.
int SampleData::Precision(int index) const
{
    return index >= 1 && index < TupleCount ? mPrecisions[index] : 0;
}

void SampleData::SetPrecision(int index, int iDecimals)
{
    if (index >= 1 && index < TupleCount)
        mPrecisions[index] = iDecimals;
}

// ---------------------------------------------------------------------------
// Read accessors
// ---------------------------------------------------------------------------

int SampleData::Count(bool bSamples) const
{
    // bSamples picks which of the two lists List returns; Record, RecordTime, Value and LastRecord
    // choose the same way.
    return static_cast<int>(List(bSamples).size());
}

// Returns a copy. An index out of range gives the default tuple, not an error.
SampleTuple SampleData::Record(int index, bool bSamples) const
{
    const SampleBlocks& list = List(bSamples);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return EmptyTuple();
    return list[index];
}

// On an empty list, index and out are left as they were.
bool SampleData::LastRecord(int& index, SampleTuple& out, bool bSamples) const
{
    const SampleBlocks& list = List(bSamples);
    if (list.empty())
        return false;
    index = static_cast<int>(list.size()) - 1;
    out = list.back();
    return true;
}

// Out of range returns 0.0, which looks the same as a sample taken at time 0.
double SampleData::RecordTime(int index, bool bSamples) const
{
    const SampleBlocks& list = List(bSamples);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 0.0;
    return list[index].values[TupleTime];
}

// Converts to display units; RecordValueOriginal below gives the stored value.
double SampleData::RecordValue(const SampleTuple& record, int index) const
{
    if (!IsQuantity(index))
        return 0.0;
    return ToDisplayUnit(record.values[index], index);
}

double SampleData::RecordValueOriginal(const SampleTuple& record, int index)
{
    return IsQuantity(index) ? record.values[index] : 0.0;
}

// A bad record index still goes through RecordValue, so the result is the default tuple's value in
// display units.
double SampleData::Value(int iRecord, int index, bool bSamples) const
{
    const SampleBlocks& list = List(bSamples);
    if (iRecord < 0 || iRecord >= static_cast<int>(list.size()))
        return RecordValue(EmptyTuple(), index);
    return RecordValue(list[iRecord], index);
}

double SampleData::Average(SampleTupleIndex index) const
{
    if (!CheckIndex(index, "SampleData::Average("))
        return 0.0;
    return ToDisplayUnit(AverageOf(index), index);
}

double SampleData::AverageOriginal(SampleTupleIndex index) const
{
    if (!CheckIndex(index, "SampleData::AverageOriginal("))
        return 0.0;
    return AverageOf(index);
}

// Only the .second of each end, the value, is converted. The .first is left as it is, and the
// charts' KeyRange reads it as a time.
static MinMaxEntry InDisplayUnit(const SampleData& store, MinMaxEntry entry, int index)
{
    entry.first.second = store.ToDisplayUnit(entry.first.second, index);
    entry.second.second = store.ToDisplayUnit(entry.second.second, index);
    return entry;
}

// MinMax reads mMinMax and MinMaxAll reads mMinMaxAll; the charts use the latter in a trigger
// test.
MinMaxEntry SampleData::MinMax(SampleTupleIndex index) const
{
    if (!CheckIndex(index, "SampleData::MinMax("))
        return {};
    return InDisplayUnit(*this, mMinMax[index], index);
}

MinMaxEntry SampleData::MinMaxAll(SampleTupleIndex index) const
{
    if (!CheckIndex(index, "SampleData::MinMaxAll("))
        return {};
    return InDisplayUnit(*this, mMinMaxAll[index], index);
}

MinMaxEntry SampleData::MinMaxOriginal(SampleTupleIndex index) const
{
    if (!CheckIndex(index, "SampleData::MinMaxOriginal("))
        return {};
    return mMinMax[index];
}

// Returns display units even when the limit is inactive. The overload below returns stored units,
// and only for an active limit.
std::pair<double, double> SampleData::Limit(SampleTupleIndex index) const
{
    if (!CheckIndex(index, "SampleData::Limit("))
        return {0.0, 0.0};
    return {ToDisplayUnit(mLimits[index].first, index), ToDisplayUnit(mLimits[index].second, index)};
}

// out is untouched when false is returned.
bool SampleData::Limit(SampleTupleIndex index, std::pair<double, double>& out) const
{
    if (!CheckIndex(index, "SampleData::Limit("))
        return false;
    if (!IsLimitActive(mLimits[index]))
        return false;
    out = mLimits[index];
    return true;
}

// Bounds are checked inline without a warning, unlike CheckIndex.
bool SampleData::IsLimitActive(SampleTupleIndex index) const
{
    return index >= 0 && index < TupleCount && IsLimitActive(mLimits[index]);
}

// ---------------------------------------------------------------------------
// Time texts
// ---------------------------------------------------------------------------

namespace {
// The parts of a time text. A stored time is whole milliseconds as a double
// of seconds, so its binary value may lie a hair below the millisecond it
// stands for (1.011 is 1.01099999999999990...): the time is first rounded to
// the nearest microsecond, then the milliseconds are cut from that. Whole
// seconds and microseconds are kept apart in 64-bit integers, so every time
// up to the largest day count the text can hold reads exactly; beyond that
// it reads as that largest time. The same rule is the page's (format.js).
struct TimeParts {
    bool bNegative = false;
    int day = 0, hour = 0, min = 0, sec = 0, ms = 0;
};

// A NaN leaves every part at zero, so it reads "00:00". For example, 3725.5 s gives whole 3725 and
// us 500000, which splits into 1 h 2 min 5 s 500 ms and reads "01:02:05.500".
TimeParts SplitTime(double dbSeconds)
{
    TimeParts parts;
    if (std::isnan(dbSeconds))
        return parts;
    parts.bNegative = dbSeconds < 0;
    const double magnitude = std::fabs(dbSeconds);
    // The day count then stays within int. Infinity fails the comparison below and reads as this
    // last second with 999 ms.
    constexpr qint64 kLastSecond = qint64(std::numeric_limits<int>::max()) * 86400 + 86399;
    qint64 whole = kLastSecond;
    qint64 us = 999000;
    if (magnitude < double(kLastSecond)) {
        const double wholeSeconds = std::floor(magnitude);
        whole = static_cast<qint64>(wholeSeconds);
        us = std::llround((magnitude - wholeSeconds) * 1e6);
        // Rounding can reach a full second: 2.9999996 gives us 1000000, which becomes whole 3 and
        // us 0.
        if (us >= 1000000) {
            ++whole;
            us -= 1000000;
        }
    }
    parts.ms = static_cast<int>(us / 1000);
    parts.sec = static_cast<int>(whole % 60);
    whole /= 60;
    parts.min = static_cast<int>(whole % 60);
    whole /= 60;
    parts.hour = static_cast<int>(whole % 24);
    parts.day = static_cast<int>(whole / 24);
    return parts;
}
} // namespace

// The largest nonzero part picks the form: days, then hours, else minutes and seconds. Arguments
// beyond those the format uses are ignored by snprintf, so t.ms can be passed without ms. The day
// form comes from tr, so a translation must keep its five conversions in this order.
QString SampleData::TimeToString(double dbSeconds, bool bWithMs)
{
    const TimeParts t = SplitTime(dbSeconds);
    QByteArray format;
    if (t.day >= 1)
        format = (bWithMs ? tr("%d天 %02d:%02d:%02d.%03d") : tr("%d天 %02d:%02d:%02d")).toUtf8();
    else if (t.hour >= 1)
        format = bWithMs ? "%02d:%02d:%02d.%03d" : "%02d:%02d:%02d";
    else
        format = bWithMs ? "%02d:%02d.%03d" : "%02d:%02d";

    char buffer[32] = {0};
    if (t.day >= 1)
        std::snprintf(buffer, sizeof buffer, format.constData(), t.day, t.hour, t.min, t.sec, t.ms);
    else if (t.hour >= 1)
        std::snprintf(buffer, sizeof buffer, format.constData(), t.hour, t.min, t.sec, t.ms);
    else
        std::snprintf(buffer, sizeof buffer, format.constData(), t.min, t.sec, t.ms);
    // Times before the start (none a test makes) read as their distance with a sign.
    return (t.bNegative ? QStringLiteral("-") : QString()) + QString::fromUtf8(buffer);
}

QString SampleData::ValueText(double dbValue, int iDecimals)
{
    // A value that rounds to zero reads 0, never "-0.0000": the reactive
    // energy, a difference of two energies, lands a hair below zero when
    // they are equal.
    QString text = QString::number(dbValue, 'f', iDecimals);
    // For example, -0.00001 at 4 decimals formats as "-0.0000" and loses its sign here.
    if (text.startsWith(QLatin1Char('-')) && IsZeroText(text))
        text.remove(0, 1);
    return text;
}

// This is the numeric counterpart of ValueText. A negative value, -0.0 included, whose text is all
// zeros returns +0.0.
double SampleData::ShownValue(double dbValue, int iDecimals)
{
    return std::signbit(dbValue) && IsZeroText(QString::number(dbValue, 'f', iDecimals)) ? 0.0 : dbValue;
}

// Only '-', '0' and '.' count. Texts such as "nan" or "inf" contain other letters and are not
// zero.
bool SampleData::IsZeroText(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('-') && c != QLatin1Char('0') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Starts from the last sample's time, or 0 with no samples, and subtracts each interrupt's gap.
double SampleData::EffectiveTestTime() const
{
    double dbTime = mSamples.empty() ? 0.0 : mSamples.back().values[TupleTime];
    for (const InterruptRecord& rec : mInterrupts)
        dbTime -= rec.dbGap;
    return dbTime;
}

// ---------------------------------------------------------------------------
// History pages
// ---------------------------------------------------------------------------

int SampleData::HistoryPageToJson(int iPage, int iRowsPerPage, Json::Value& out) const
{
    // A trigger test pages the other list. Values go out in stored units, not display units.
    const SampleBlocks& list = List(mTestMode != TestModeTrigger);
    const qint64 n = static_cast<qint64>(list.size());
    if (n == 0 || iRowsPerPage < 1 || iRowsPerPage > MaxRowsPerPage || iPage < 0)
        return 0;
    const qint64 rows = iRowsPerPage;
    // Pages count from the newest rows. For example, with n = 25 and rows = 10 there are 3 pages:
    // page 0 is rows 20 to 24, page 2 is rows 0 to 9, and page 3 gives first = -10 and returns 0.
    const qint64 pages = n / rows + (n % rows ? 1 : 0);
    const qint64 first = (pages - iPage - 1) * rows;
    const qint64 end = std::min(first + rows, n);
    if (first < 0 || first >= end)
        return 0;
    // Rows are appended to any array out already holds under "data", in ascending index order,
    // each keyed by the untranslated page keys.
    Json::Value& data = out["data"];
    for (qint64 i = first; i < end; ++i) {
        Json::Value row(Json::objectValue);
        row["index"] = static_cast<Json::Int64>(i);
        for (int q = 0; q < TupleCount; ++q)
            row[kTupleKeys[q]] = list[static_cast<size_t>(i)].values[q];
        data.append(row);
    }
    // Returns the number of rows written, or 0 for bad arguments or a page past the oldest.
    return static_cast<int>(end - first);
}
