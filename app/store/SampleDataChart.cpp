// The sample store as the data source of the curve charts.
#include "SampleData.h"

#include <algorithm>
#include <cmath>

namespace {
bool IsDrawnQuantity(int q)
{
    return q >= 0 && q < TupleCount;
}

// The first index in [lo, hi) whose sample time is not below (the times
// ascend, so the samples below come first).
template <typename Below>
std::size_t TimePartition(const SampleBlocks& samples, std::size_t lo, std::size_t hi, Below below)
{
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (below(samples[mid].values[TupleTime]))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

bool SampleData::IsLineDrawable(int, int)
{
    return true;
}

int SampleData::LineCount(int iGraph)
{
    return iGraph == 6 ? 3 : 1;
}

QVector<int> SampleData::LineIds(bool, int iGraph)
{
    return iGraph == 6 ? QVector<int>{0, 1, 2} : QVector<int>{0};
}

bool SampleData::LineSamples(int iLine, int iGraph, std::pair<double, double> keyRange, int& q,
                             std::pair<std::size_t, std::size_t>& span) const
{
    if (mTestMode != TestModeNormal && mTestMode != TestModeTrigger && mTestMode != TestModeCurrentSum)
        return false;
    q = LineQuantity(iLine, iGraph);
    if (!IsDrawnQuantity(q))
        return false;
    // The curve shows the samples (in a trigger test too, not the trigger
    // records): those inside the range, the last one at or before its start
    // and the first one at or after its end, so that it runs to the edges.
    const std::size_t n = mSamples.size();
    const std::size_t first =
        TimePartition(mSamples, 0, n, [&keyRange](double t) { return t < keyRange.first; });
    const std::size_t last =
        TimePartition(mSamples, first, n, [&keyRange](double t) { return !(keyRange.second < t); });
    std::size_t begin = first;
    if (first != 0 && first != n)
        --begin;
    std::size_t end = last;
    if (last != 0 && last != n)
        ++end;
    span = {begin, end};
    return true;
}

// Display units divide by 1000 or by 1 (as RecordValue does), taken out of
// the loops: a full range may be a million samples.
static double DisplayDivisor(const SampleData& data, int q)
{
    return data.ToDisplayUnit(1.0, q) == 1.0 ? 1.0 : 1000.0;
}

void SampleData::AppendLinePoints(int q, std::pair<std::size_t, std::size_t> span, QVector<QPointF>& points) const
{
    const double divisor = DisplayDivisor(*this, q);
    const int oldSize = points.size();
    points.resize(oldSize + static_cast<int>(span.second - span.first));
    QPointF* out = points.data() + oldSize;
    mSamples.ForEachRun(span.first, span.second, [&out, q, divisor](const SampleTuple* records, std::size_t count) {
        for (const SampleTuple* r = records; r != records + count; ++r)
            *out++ = QPointF(r->values[TupleTime], r->values[q] / divisor);
    });
}

bool SampleData::GetLineData(int iLine, int iGraph, std::pair<double, double> keyRange, QVector<QPointF>* pPoints)
{
    int q = 0;
    std::pair<std::size_t, std::size_t> span;
    if (!pPoints || !LineSamples(iLine, iGraph, keyRange, q, span))
        return false;
    AppendLinePoints(q, span, *pPoints);
    return true;
}

bool SampleData::GetLineDataColumns(int iLine, int iGraph, std::pair<double, double> keyRange,
                                    const KKeyColumns& columns, QVector<QPointF>* pPoints, int* pCount)
{
    int q = 0;
    std::pair<std::size_t, std::size_t> span;
    if (pCount)
        *pCount = 0;
    if (!pPoints || !LineSamples(iLine, iGraph, keyRange, q, span))
        return false;
    const std::size_t count = span.second - span.first;
    if (pCount)
        *pCount = static_cast<int>(count);
    if (count == 0)
        return true;
    // Worth the summary only when the columns hold a few samples each.
    const double pixels = std::abs(columns.Pixel(mSamples[span.second - 1].values[TupleTime])
                                   - columns.Pixel(mSamples[span.first].values[TupleTime]));
    if (!(double(count) >= 2.0 * (pixels + 1.0))
        || !mSummary.Columns(mSamples, q, span.first, span.second, columns, DisplayDivisor(*this, q), *pPoints))
        AppendLinePoints(q, span, *pPoints);
    return true;
}

void SampleData::ChartSamplesChanged()
{
    mSummary.Invalidate();
}

void SampleData::SummariseForCharts()
{
    mSummary.Build(mSamples, TupleVoltage, TupleEInvalidEnergy);
}

QString SampleData::LineName(int iLine, int iGraph)
{
    return TupleTitle(LineQuantity(iLine, iGraph), false);
}

QColor SampleData::LineColor(int iLine, int iGraph)
{
    if (IsCustomStyle(iLine, iGraph))
        return CustomLineColor(iLine, iGraph);
    const int q = LineQuantity(iLine, iGraph);
    if (q < 0 || q >= static_cast<int>(mCurveColors.size()))
        return QColor(Qt::red);
    return mCurveColors[q];
}

double SampleData::LineWidth(int iLine, int iGraph)
{
    return IsCustomStyle(iLine, iGraph) ? CustomLineWidth(iLine, iGraph) : 1.5;
}

int SampleData::LineStyle(int iLine, int iGraph)
{
    return IsCustomStyle(iLine, iGraph) ? CustomLineStyle(iLine, iGraph) : 1;
}

QColor SampleData::PointColor(int iLine, int iGraph)
{
    return IsCustomStyle(iLine, iGraph) ? CustomPointColor(iLine, iGraph) : LineColor(iLine, iGraph);
}

double SampleData::PointSize(int iLine, int iGraph)
{
    return IsCustomStyle(iLine, iGraph) ? CustomPointSize(iLine, iGraph) : 0.0;
}

bool SampleData::LineClicked(int, int, bool)
{
    return true;
}

std::pair<double, double> SampleData::KeyRange(int, int)
{
    const MinMaxEntry time = mTestMode == TestModeTrigger ? MinMaxAll(TupleTime) : MinMax(TupleTime);
    return {time.first.first, time.second.first};
}

std::pair<double, double> SampleData::ValueRange(int iLine, int iGraph)
{
    const int q = LineQuantity(iLine, iGraph);
    if (!IsDrawnQuantity(q))
        return {0.0, 0.0};
    const auto index = static_cast<SampleTupleIndex>(q);
    const MinMaxEntry mm = mTestMode == TestModeTrigger ? MinMaxAll(index) : MinMax(index);
    return {mm.first.second, mm.second.second};
}

int SampleData::CurveType(int, int)
{
    return 1;
}
