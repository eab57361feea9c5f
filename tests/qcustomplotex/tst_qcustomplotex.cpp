/*
 * Qt Test cases for QCustomPlotEx and QCPGraphEx, covering graph creation and axis checks, wheel
 * steps and Ctrl-wheel zoom that depend on which axes are selected, drag orientation chosen on
 * mouse press, syncing selection between axes, legend and graphs, and spline smoothing checked
 * from rendered pixels. Each test builds its own plot. Helpers in the anonymous namespace select
 * axes and send synchronous wheel and key events. Data-driven tests pair a _data function with
 * QFETCH columns, so Sel and QCPRange are registered as metatypes for the columns and the signal
 * spy.
 */
#include <QtTest>

#include "QCustomPlotEx.h"

namespace {

// Which axes SelectAxes marks: XY marks only the primary x and y axes, never the secondary ones.
enum class Sel { None, X, X2, Y, Y2, XY };

void SelectAxes(QCustomPlotEx& plot, Sel sel)
{
    // Only the axis line part is selected, which is enough for the plot to count the axis as
    // selected. Sel::None leaves every axis unselected.
    const auto axisLine = QCPAxis::SelectableParts(QCPAxis::spAxis);
    if (sel == Sel::X || sel == Sel::XY)
        plot.xAxis->setSelectedParts(axisLine);
    if (sel == Sel::X2)
        plot.xAxis2->setSelectedParts(axisLine);
    if (sel == Sel::Y || sel == Sel::XY)
        plot.yAxis->setSelectedParts(axisLine);
    if (sel == Sel::Y2)
        plot.yAxis2->setSelectedParts(axisLine);
}

// An angle of 120 is one standard wheel notch. Positive values scroll up.
void SendWheel(QWidget& w, int angle)
{
    const QPointF pos(w.width() / 2.0, w.height() / 2.0);
    // The event is placed at the widget centre with no pixel delta and no modifiers, so any Ctrl
    // state must come from an earlier key event.
    QWheelEvent ev(pos, w.mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the ranges can be checked on the next line.
    QCoreApplication::sendEvent(&w, &ev);
}

void SendKey(QWidget& w, QEvent::Type type, int key)
{
    QKeyEvent ev(type, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &ev);
}

// Value of the topmost dark pixel in the plot column of the key, searched
// above the value 0.2 (clear of the axis and its zero line).
double TopValueAt(QCustomPlotEx& plot, const QImage& img, double key)
{
    // The mapping uses the plot's current layout, so the caller must render first, as toPixmap
    // does.
    const int px = int(plot.xAxis->coordToPixel(key));
    const int bottom = int(plot.yAxis->coordToPixel(0.2));
    // Screen y grows downward, so the scan runs from just below the top of the axis rect toward
    // the pixel of value 0.2. The first pixel darker than mid-gray is the topmost part of the
    // drawn line.
    for (int py = plot.axisRect()->rect().top() + 1; py < bottom; ++py) {
        if (qGray(img.pixel(px, py)) < 128)
            return plot.yAxis->pixelToCoord(py);
    }
    // NaN means nothing dark lies in that column segment, for example when the pen is Qt::NoPen.
    return qQNaN();
}

} // namespace

Q_DECLARE_METATYPE(Sel)

class TestQCustomPlotEx : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy needs QCPRange registered to store the rangeChanged arguments.
    void initTestCase() { qRegisterMetaType<QCPRange>("QCPRange"); }
    void addGraphNamesAndTypes();
    void addGraphRefusesForeignAxis();
    void wheelMovesRange_data();
    void wheelMovesRange();
    void ctrlWheelZoomsInSelectedOrientation();
    void pressRestrictsDrag_data();
    void pressRestrictsDrag();
    void selectionSyncsAxesAndGraphs();
    void smoothLineFollowsSpline();
};

void TestQCustomPlotEx::addGraphNamesAndTypes()
{
    QCustomPlotEx plot;
    // Without arguments, the new graph uses the default xAxis and yAxis. graph() with no index
    // returns the most recently added graph.
    QCPGraphEx* g0 = plot.addGraph();
    QCPGraphEx* g1 = plot.addGraph(plot.xAxis2, plot.yAxis2);
    QVERIFY(g0 && g1);
    // Named after the graph count once the new graph has registered itself.
    QCOMPARE(g0->name(), QStringLiteral("Graph 1"));
    QCOMPARE(g1->name(), QStringLiteral("Graph 2"));
    QCOMPARE(g0->keyAxis(), plot.xAxis);
    QCOMPARE(g1->valueAxis(), plot.yAxis2);
    QCOMPARE(plot.graphCount(), 2);
    QCOMPARE(plot.graph(1), g1);
    QCOMPARE(plot.graph(), g1);
    QVERIFY(!g0->IsSmooth());
}

void TestQCustomPlotEx::addGraphRefusesForeignAxis()
{
    QCustomPlotEx plot;
    QCustomPlotEx other;
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("QCustomPlotEx::addGraph.* passed keyAxis or valueAxis doesn't have "
                                            "this QCustomPlot as parent$"));
    // Passing an axis from another plot is refused with a debug message and a null return. No
    // graph is added.
    QCOMPARE(plot.addGraph(other.xAxis, nullptr), static_cast<QCPGraphEx*>(nullptr));
    QCOMPARE(plot.graphCount(), 0);

    // Once the default axes are gone, a null axis cannot be filled in.
    plot.axisRect()->removeAxis(plot.yAxis);
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("QCustomPlotEx::addGraph.* can't use default QCustomPlot xAxis or yAxis, "
                                            "because at least one is invalid \\(has been deleted\\)$"));
    // A null axis would normally be replaced by a default axis, but yAxis has been removed, so the
    // call fails instead.
    QCOMPARE(plot.addGraph(), static_cast<QCPGraphEx*>(nullptr));
    QCOMPARE(plot.graphCount(), 0);
}

void TestQCustomPlotEx::wheelMovesRange_data()
{
    QTest::addColumn<Sel>("sel");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("xStep");
    QTest::addColumn<int>("yStep");
    QTest::addColumn<double>("xLower");
    QTest::addColumn<double>("yLower");
    // x range starts at [0, 10], y at [0, 100]
    QTest::newRow("nothing selected, up") << Sel::None << 120 << 1 << 1 << 1.0 << 0.0;
    QTest::newRow("nothing selected, down") << Sel::None << -120 << 1 << 1 << -1.0 << 0.0;
    QTest::newRow("fine wheel counts by sign") << Sel::None << 15 << 3 << 1 << 3.0 << 0.0;
    QTest::newRow("zero delta moves nothing") << Sel::None << 0 << 1 << 1 << 0.0 << 0.0;
    QTest::newRow("x selected") << Sel::X << 120 << 2 << 5 << 2.0 << 0.0;
    QTest::newRow("y selected") << Sel::Y << 120 << 2 << 5 << 0.0 << 5.0;
    QTest::newRow("second y selected, down") << Sel::Y2 << -120 << 2 << 5 << 0.0 << -5.0;
    QTest::newRow("x and y selected: x wins") << Sel::XY << 120 << 2 << 5 << 2.0 << 0.0;
}

void TestQCustomPlotEx::wheelMovesRange()
{
    QFETCH(Sel, sel);
    QFETCH(int, angle);
    QFETCH(int, xStep);
    QFETCH(int, yStep);
    QFETCH(double, xLower);
    QFETCH(double, yLower);

    QCustomPlotEx plot;
    plot.resize(400, 300);
    plot.xAxis->setRange(0, 10);
    plot.yAxis->setRange(0, 100);
    plot.SetWheelSteps(xStep, yStep);
    SelectAxes(plot, sel);
    QSignalSpy xSpy(plot.xAxis, QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged));

    SendWheel(plot, angle);

    QCOMPARE(plot.xAxis->range().lower, xLower);
    // The wheel pans the axes. Range sizes never change, only the lower bounds.
    QCOMPARE(plot.xAxis->range().size(), 10.0);
    QCOMPARE(plot.yAxis->range().lower, yLower);
    QCOMPARE(plot.yAxis->range().size(), 100.0);
    // rangeChanged fires once when x moves and not at all when it stays put, as in the zero-delta
    // row.
    QCOMPARE(xSpy.count(), xLower != 0.0 ? 1 : 0);
}

void TestQCustomPlotEx::ctrlWheelZoomsInSelectedOrientation()
{
    QCustomPlotEx plot;
    plot.resize(400, 300);
    // The replot lays out the axis rect at 400x300 before any events arrive.
    plot.replot();
    plot.setInteractions(QCP::iRangeZoom);
    plot.xAxis->setRange(0, 10);
    plot.yAxis->setRange(0, 100);
    SelectAxes(plot, Sel::Y);

    SendKey(plot, QEvent::KeyPress, Qt::Key_Control);
    QVERIFY(plot.IsCtrlHeld());
    SendWheel(plot, 120);
    // While Ctrl is held, the zoom orientation follows the selected y axis, so only y shrinks on a
    // positive notch.
    QCOMPARE(plot.axisRect()->rangeZoom(), Qt::Orientations(Qt::Vertical));
    QCOMPARE(plot.xAxis->range().size(), 10.0);
    QVERIFY(plot.yAxis->range().size() < 100.0);

    SendKey(plot, QEvent::KeyRelease, Qt::Key_Control);
    QVERIFY(!plot.IsCtrlHeld());
    const double ySize = plot.yAxis->range().size();
    const double yLower = plot.yAxis->range().lower;
    SendWheel(plot, 120); // plain wheel again: moves the selected y axis, zooms nothing
    QCOMPARE(plot.yAxis->range().size(), ySize);
    // SetWheelSteps is never called, so the default step of 1 applies. The y axis moves by exactly
    // 1 while keeping its zoomed size.
    QCOMPARE(plot.yAxis->range().lower, yLower + 1.0);
    QCOMPARE(plot.xAxis->range().lower, 0.0);

    SendKey(plot, QEvent::KeyPress, Qt::Key_Alt);
    QVERIFY(plot.IsAltHeld());
    SendKey(plot, QEvent::KeyRelease, Qt::Key_Alt);
    QVERIFY(!plot.IsAltHeld());
}

void TestQCustomPlotEx::pressRestrictsDrag_data()
{
    QTest::addColumn<Sel>("sel");
    // With restriction on, rangeDrag is replaced on press. With no selection it becomes both
    // orientations, and it follows the selected axis, with x winning over y. With restriction off,
    // the Horizontal set beforehand stays.
    QTest::addColumn<bool>("restrict");
    QTest::addColumn<int>("orientations");
    const int both = int(Qt::Horizontal | Qt::Vertical);
    QTest::newRow("none") << Sel::None << true << both;
    QTest::newRow("x2") << Sel::X2 << true << int(Qt::Horizontal);
    QTest::newRow("y") << Sel::Y << true << int(Qt::Vertical);
    QTest::newRow("x and y: horizontal") << Sel::XY << true << int(Qt::Horizontal);
    QTest::newRow("restriction off keeps the setting") << Sel::Y << false << int(Qt::Horizontal);
}

void TestQCustomPlotEx::pressRestrictsDrag()
{
    QFETCH(Sel, sel);
    QFETCH(bool, restrict);
    QFETCH(int, orientations);

    QCustomPlotEx plot;
    plot.resize(400, 300);
    plot.replot();
    plot.axisRect()->setRangeDrag(Qt::Horizontal);
    plot.SetRestrictDrag(restrict);
    SelectAxes(plot, sel);
    // rangeDrag is read while the button is still down, then released so the press does not
    // linger.
    QTest::mousePress(&plot, Qt::LeftButton, Qt::NoModifier, plot.axisRect()->rect().center());
    QCOMPARE(int(plot.axisRect()->rangeDrag()), orientations);
    QTest::mouseRelease(&plot, Qt::LeftButton, Qt::NoModifier, plot.axisRect()->rect().center());
}

void TestQCustomPlotEx::selectionSyncsAxesAndGraphs()
{
    QCustomPlotEx plot;
    plot.legend->setVisible(true);
    QCPGraphEx* withItem = plot.addGraph();
    withItem->setData({0, 1, 2, 3}, {1, 2, 3, 4});
    withItem->setSelectable(QCP::stDataRange);
    QCPGraphEx* withoutItem = plot.addGraph();
    withoutItem->setData({0, 1, 2}, {1, 2, 3});
    withoutItem->removeFromLegend();
    withoutItem->setSelection(QCPDataSelection(QCPDataRange(0, 1)));

    plot.xAxis2->setSelectedParts(QCPAxis::spTickLabels);
    plot.legend->itemWithPlottable(withItem)->setSelected(true);
    // The signal is emitted directly to run the plot's sync handler without simulating clicks.
    // Tick labels selected on xAxis2 plus the axis line on the other horizontal axis spread to
    // both x axes, and the y axes stay clear.
    emit plot.selectionChangedByUser();

    const auto both = QCPAxis::SelectableParts(QCPAxis::spAxis | QCPAxis::spTickLabels);
    QCOMPARE(plot.xAxis->selectedParts(), both);
    QCOMPARE(plot.xAxis2->selectedParts(), both);
    QCOMPARE(plot.yAxis->selectedParts(), QCPAxis::SelectableParts(QCPAxis::spNone));
    // Selecting the legend item selects the whole graph: the range 0 to 4 spans all four points.
    QCOMPARE(withItem->selection(), QCPDataSelection(QCPDataRange(0, 4)));
    // A graph without a legend item keeps its own selection.
    QCOMPARE(withoutItem->selection(), QCPDataSelection(QCPDataRange(0, 1)));
}

void TestQCustomPlotEx::smoothLineFollowsSpline()
{
    // Through (0,0), (1,1), (2,0) the natural spline reaches 0.6875 at x = 0.5;
    // the polyline only 0.5.
    QCustomPlotEx plot;
    plot.resize(400, 400);
    plot.xAxis->setRange(0, 2);
    // With a y range of 0 to 1.2, the peak at 1 stays inside the axis rect, above the 0.2 scan
    // limit.
    plot.yAxis->setRange(0, 1.2);
    QCPGraphEx* g = plot.addGraph();
    g->setData({0, 1, 2}, {0, 1, 0});
    g->setPen(QPen(Qt::black, 1));

    // Rendering at the widget's own 400x400 size keeps the pixel mapping used by TopValueAt in
    // step with the image.
    const QImage poly = plot.toPixmap(400, 400).toImage();
    QVERIFY(qAbs(TopValueAt(plot, poly, 0.5) - 0.5) < 0.02);

    g->SetSmooth(true);
    const QImage smooth = plot.toPixmap(400, 400).toImage();
    // On failure the message shows the measured value.
    QVERIFY2(qAbs(TopValueAt(plot, smooth, 0.5) - 0.6875) < 0.02,
             qPrintable(QString::number(TopValueAt(plot, smooth, 0.5))));

    // No pen, nothing drawn.
    g->setPen(Qt::NoPen);
    const QImage none = plot.toPixmap(400, 400).toImage();
    QVERIFY(qIsNaN(TopValueAt(plot, none, 0.5)));
}

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(TestQCustomPlotEx)
#include "tst_qcustomplotex.moc"
