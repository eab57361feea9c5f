// The sample store as the data source of the curve charts.
#include "SampleData.h"

#include <algorithm>

namespace {
bool IsDrawnQuantity(int q)
{
    return q >= 0 && q < TupleCount;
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

bool SampleData::GetLineData(int iLine, int iGraph, std::pair<double, double> keyRange, QVector<QPointF>* pPoints)
{
    if (mTestMode != TestModeNormal && mTestMode != TestModeTrigger && mTestMode != TestModeCurrentSum)
        return false;
    const int q = LineQuantity(iLine, iGraph);
    if (!IsDrawnQuantity(q) || !pPoints)
        return false;
    if (mSamples.empty())
        return true;

    // The curve shows the samples (in a trigger test too, not the trigger
    // records): those inside the range, the last one at or before its start
    // and the first one at or after its end, so that it runs to the edges.
    const auto byTime = [](const SampleTuple& r, double t) { return r.values[TupleTime] < t; };
    const auto timeBefore = [](double t, const SampleTuple& r) { return t < r.values[TupleTime]; };
    const auto first = std::lower_bound(mSamples.begin(), mSamples.end(), keyRange.first, byTime);
    const auto last = std::upper_bound(first, mSamples.end(), keyRange.second, timeBefore);
    auto begin = first;
    if (first != mSamples.begin() && first != mSamples.end())
        --begin;
    auto end = last;
    if (last != mSamples.begin() && last != mSamples.end())
        ++end;
    // Display units divide by 1000 or by 1 (as RecordValue does), taken out
    // of the loop: a full range may be a million samples.
    const double divisor = ToDisplayUnit(1.0, q) == 1.0 ? 1.0 : 1000.0;
    const int oldSize = pPoints->size();
    pPoints->resize(oldSize + static_cast<int>(end - begin));
    QPointF* out = pPoints->data() + oldSize;
    for (auto it = begin; it != end; ++it)
        *out++ = QPointF(it->values[TupleTime], it->values[q] / divisor);
    return true;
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
