#include "ChartPanel.h"

#include <QAction>
#include <QMouseEvent>

#include "ChartWindow.h"
#include "KAxisTickerTime.h"
#include "KCurveChart.h"
#include "WindowText.h"

namespace {


// The energy chart's graph: the three energies with a legend.
constexpr int kEnergyGraph = 6;
// Graph ids of the main chart (like the voltage preview) and the previews.
const int kGraphIds[] = {TupleVoltage, TupleVoltage, TupleCurrent, TuplePower, TuplePowerFactor, kEnergyGraph};
// The charts whose quantity has a unit of choice: the main chart and the
// voltage, current and power previews.
constexpr int kChartsWithUnits = 4;
// The window a chart starts with and goes back to when the test is cleared.
const ChartPanel::Range kFirstWindow{0.0, 60.0};

enum Chart { Main = 0, VoltagePreview = 1, PowerPreview = 3, PowerFactorPreview = 4, EnergyPreview = 5 };

void SetTimeFormat(KCurveChart* chart, const QString& format)
{
    if (auto time = chart->keyTicker().dynamicCast<KAxisTickerTime>())
        time->setTimeFormat(format);
    chart->update();
}

// The largest number of significant digits a value label of the other
// graphs shows.
constexpr int kValueDigits = 6;

} // namespace

ChartPanel::ChartPanel(QVector<KCurveChart*> charts, const QAction* autoScaleY, QSharedPointer<SampleData> store,
                       QObject* parent)
    : QObject(parent)
    , mCharts(std::move(charts))
    , mAutoScaleY(autoScaleY)
    , mStore(std::move(store))
{
    for (int i = 0; i < mCharts.size(); ++i) {
        KCurveChart* chart = mCharts[i];
        const bool bMain = i == Main;
        chart->setGraphDatas(mStore);
        chart->setGraphId(kGraphIds[i]);
        chart->setTitle(Title(kGraphIds[i]));
        chart->setDragEnabled(bMain);
        chart->setZoomEnabled(bMain);
        chart->setScrollEnabled(bMain);
        chart->setClickEnabled(bMain);
        chart->keyTicker()->setTickLabels(bMain);
        chart->valueTicker()->setSubTicks(bMain);
        chart->setFramePen(Qt::NoPen);
        chart->setLocaleC();
        chart->keyTicker()->setRange(kFirstWindow);
        chart->setShowLegend(false);
    }
    ShowValueFormats();
    for (int iGraph : kGraphIds)
        mAxisFactors.insert(iGraph, AxisFactor(iGraph));
}

QString ChartPanel::Title(int iGraph) const
{
    if (iGraph == kEnergyGraph)
        return WindowText::tr("电能量(kW·h)") + WindowText::tr("曲线");
    return mStore->TupleTitle(iGraph, true) + WindowText::tr("曲线");
}

void ChartPanel::ResetTimeRanges()
{
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->keyTicker()->setRange(kFirstWindow);
}

void ChartPanel::FitValueAxes()
{
    for (KCurveChart* chart : qAsConst(mCharts)) {
        chart->rescaleValueAxis(true);
        chart->update();
    }
}

double ChartPanel::AxisFactor(int iGraph) const
{
    return iGraph >= TupleVoltage && iGraph <= TuplePower ? mStore->ToDisplayUnit(1.0, iGraph) : 1.0;
}

void ChartPanel::ShowUnits()
{
    // Every range in the new units first: the main chart's new range reaches
    // the preview of its graph at once, which must not be converted again.
    QVector<Range> ranges;
    for (int i = 0; i < mCharts.size(); ++i) {
        const int iGraph = mCharts[i]->graphId();
        const double change = AxisFactor(iGraph) / mAxisFactors.value(iGraph, 1.0);
        Range range = mCharts[i]->valueTicker()->range();
        range.first *= change;
        range.second *= change;
        ranges.append(range);
    }
    for (auto it = mAxisFactors.begin(); it != mAxisFactors.end(); ++it)
        it.value() = AxisFactor(it.key());
    for (int i = 0; i < mCharts.size(); ++i) {
        KCurveChart* chart = mCharts[i];
        chart->valueTicker()->setRange(ranges[i]);
        // Fitted to the samples, where there are any.
        if (i < kChartsWithUnits)
            chart->rescaleValueAxis(true);
        chart->setTitle(Title(chart->graphId()));
        chart->update();
    }
    // The energy's decimals may have changed with the units.
    ShowValueFormats();
}

void ChartPanel::ShowValueFormats()
{
    for (KCurveChart* chart : qAsConst(mCharts)) {
        // Energies are small numbers: in fixed notation with the energy's
        // decimals (more where the ticks lie closer), never as "7.5e-05".
        if (chart->graphId() == kEnergyGraph)
            chart->valueTicker()->setNumberFormat(QLatin1Char('f'), mStore->Precision(TupleEValidEnergy));
        else
            chart->valueTicker()->setNumberFormat(QLatin1Char('g'), kValueDigits);
        chart->update();
    }
}

void ChartPanel::Retitle()
{
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->setTitle(Title(chart->graphId()));
}

void ChartPanel::ShowStartedTest(EnumTestMode mode)
{
    ShowTimeFormat(mode);
    ShowOnMain(VoltagePreview);
}

void ChartPanel::ShowTimeFormat(EnumTestMode mode)
{
    // A trigger lasts milliseconds: the time axis shows them. Every other
    // test, and the file opened after a trigger test, in whole seconds.
    const QString format =
        mode == TestModeTrigger ? QStringLiteral("%d-%h:%m:%s:%z") : QStringLiteral("%d-%h:%m:%s");
    for (KCurveChart* chart : qAsConst(mCharts))
        SetTimeFormat(chart, format);
}

void ChartPanel::ShowOnMain(int index)
{
    if (index < 1 || index >= mCharts.size())
        return;
    const KCurveChart* preview = mCharts[index];
    // Read first: the main chart's new ranges reach the previews at once.
    const Range keyRange = preview->keyTicker()->range();
    const Range valueRange = preview->valueTicker()->range();
    KCurveChart* main = mCharts[Main];
    main->setShowLegend(preview->graphId() == kEnergyGraph);
    main->setGraphId(preview->graphId());
    main->setTitle(preview->title());
    ShowValueFormats();
    main->keyTicker()->setRange(keyRange);
    main->valueTicker()->setRange(valueRange);
    main->update();
}

void ChartPanel::ShowTestMode(EnumTestMode mode)
{
    // A current-sum test has no power and no power factor.
    mCharts[PowerPreview]->setVisible(IsQuantityShown(mode, true, TuplePower));
    mCharts[PowerFactorPreview]->setVisible(IsQuantityShown(mode, true, TuplePowerFactor));
    ShowTimeFormat(mode);
}

void ChartPanel::ShowEnergy(bool bCalc)
{
    mCharts[EnergyPreview]->setVisible(bCalc);
}

void ChartPanel::FollowTimeRange(Range range)
{
    for (int i = 1; i < mCharts.size(); ++i) {
        mCharts[i]->keyTicker()->setRange(range);
        mCharts[i]->update();
    }
}

void ChartPanel::FollowValueRange(Range range)
{
    const int graph = mCharts[Main]->graphId();
    for (int i = 1; i < mCharts.size(); ++i) {
        if (mCharts[i]->graphId() == graph) {
            mCharts[i]->valueTicker()->setRange(range);
            mCharts[i]->update();
            return;
        }
    }
}

void ChartPanel::FollowHistory(int value, int maximum)
{
    if (mStore->TestMode() == TestModeTrigger)
        return; // the window follows the newest sample instead
    const int n = mStore->Count(true);
    if (value + 1 >= n)
        return;
    KCurveChart* main = mCharts[Main];
    main->keyTicker()->setRange(ChartWindow::ForScrollPosition(value, maximum, mStore->RecordTime(value + 1, true),
                                                               mStore->RecordTime(n - 1, true),
                                                               main->keyTicker()->range()));
    main->update();
}

void ChartPanel::ShowNewSample(bool bHistoryFollows)
{
    const EnumTestMode mode = mStore->TestMode();
    if (mode != TestModeNormal && mode != TestModeTrigger && mode != TestModeCurrentSum)
        return;
    // In a trigger test the history rows are trigger records, so the window
    // follows the newest sample. In the other tests the scroll position moves
    // it, but a table whose rows all fit gives no scroll signal: there too the
    // newest sample is kept at 95 % while the table follows.
    const int n = mStore->Count(true);
    if (n > 2 && (mode == TestModeTrigger || bHistoryFollows)) {
        const auto ticker = mCharts[Main]->keyTicker();
        ticker->setRange(ChartWindow::Follow(mStore->RecordTime(n - 1, true), ticker->range()));
    }
    const bool bAutoScale = mAutoScaleY->isChecked();
    for (KCurveChart* chart : qAsConst(mCharts)) {
        if (bAutoScale)
            chart->rescaleValueAxis(true);
        chart->update();
    }
}

void ChartPanel::MarkAndBringIntoView(double t)
{
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->setMarkLine(true, t);
    const auto ticker = mCharts[Main]->keyTicker();
    const Range range = ticker->range();
    const Range wanted = ChartWindow::BringIntoView(range, t);
    if (wanted != range)
        ticker->setRange(wanted);
    for (KCurveChart* chart : qAsConst(mCharts))
        chart->update();
}

void ChartPanel::HideMarkLines()
{
    for (KCurveChart* chart : qAsConst(mCharts)) {
        chart->setMarkLine(false, 0.0);
        chart->update();
    }
}
