#pragma once
#include <QHash>
#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include <utility>

#include "SampleData.h"

class KCurveChart;
class QAction;

// The main window's six charts: the main chart, which the user drags, zooms,
// scrolls and clicks, and the five previews beneath it (voltage, current,
// power, power factor, the three energies). The previews follow the main
// chart's time window; a click on a preview puts its graph on the main chart.
// The panel keeps the main chart's time window following new samples and the
// history table's scroll position, and draws the mark lines of a moment the
// tables point at. It reads the samples from the store.
class ChartPanel : public QObject
{
    Q_OBJECT
public:
    using Range = std::pair<double, double>;

    // charts: the main chart, then the five previews in their order.
    // autoScaleY: the checkable action that fits the value axes to every new
    // sample.
    ChartPanel(QVector<KCurveChart*> charts, const QAction* autoScaleY, QSharedPointer<SampleData> store,
               QObject* parent = nullptr);

    const QVector<KCurveChart*>& Charts() const { return mCharts; }

    // Every chart's time window back to [0, 60].
    void ResetTimeRanges();
    // Every chart's value axis fitted to the samples it shows (a file was opened).
    void FitValueAxes();
    // The charts of the quantities with units titled anew, their value axes
    // carried over into the new units and fitted to the samples.
    void ShowUnits();
    // Every chart titled in the language now in force.
    void Retitle();
    // A test has started in the mode: its time format, and the main chart
    // shows what the voltage preview shows.
    void ShowStartedTest(EnumTestMode mode);
    // The time labels in the mode's format: milliseconds in a trigger test.
    void ShowTimeFormat(EnumTestMode mode);
    // The preview at index (1 to 5) goes onto the main chart: graph, title,
    // time window and value range.
    void ShowOnMain(int index);
    // The store's test mode changed (a test, an opened file): the previews
    // of its quantities, the time labels in its format.
    void ShowTestMode(EnumTestMode mode);
    // The energy preview shown for the energy flag.
    void ShowEnergy(bool bCalc);

    // The main chart's time window changed: the previews follow. Its value
    // range changed: the preview of the same graph follows.
    void FollowTimeRange(Range range);
    void FollowValueRange(Range range);
    // The history table stands at row value of maximum: the main chart's time
    // window follows it (not in a trigger test, which follows its samples).
    void FollowHistory(int value, int maximum);
    // A new sample is in the store. bHistoryFollows: the history table
    // follows its newest row, so the main chart follows the newest sample.
    void ShowNewSample(bool bHistoryFollows);

    // The moment t marked on every chart and brought into the main chart.
    void MarkAndBringIntoView(double t);
    void HideMarkLines();

private:
    QString Title(int iGraph) const;
    // What one unit of the graph's values is on its value axis: 1 for a
    // quantity shown in its small unit or without one, 1/1000 in the large.
    double AxisFactor(int iGraph) const;
    // Each chart's value labels in the notation of the graph it shows.
    void ShowValueFormats();

    QVector<KCurveChart*> mCharts;
    // The factor (AxisFactor) each graph's value axes were drawn with, so
    // that a change of unit carries their ranges over into the new unit.
    QHash<int, double> mAxisFactors;
    const QAction* mAutoScaleY;
    QSharedPointer<SampleData> mStore;
};
