/*
 * Extends QCustomPlot with a graph that can draw a smoothed line, and with interaction rules
 * driven by which axes are selected. QCPGraphEx swaps the polyline for KSmoothing::SmoothPath when
 * its flag is set. In QCustomPlotEx, the press and wheel handlers ask SelectedOrientation before
 * handing the event to the base class, the key handlers keep the Ctrl and Alt flags that
 * wheelEvent reads, and the slot connected in the constructor copies selection between paired axes
 * and between graphs and their legend items.
 */
#include "QCustomPlotEx.h"

#include <QDebug>
#include <QKeyEvent>
#include <QPainterPath>
#include <QWheelEvent>

#include "KSmoothing.h"

// ---- QCPGraphEx ----------------------------------------------------------

QCPGraphEx::QCPGraphEx(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPGraph(keyAxis, valueAxis)
{
}

// The early return skips drawing for an invisible pen or an empty point list; the smooth path is
// drawn with the graph's default antialiasing hint in one drawPath call.
void QCPGraphEx::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const
{
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0 || lines.isEmpty())
        return;
    if (!mSmooth) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    applyDefaultAntialiasingHint(painter);
    painter->drawPath(KSmoothing::SmoothPath(lines));
}

// ---- QCustomPlotEx -------------------------------------------------------

QCustomPlotEx::QCustomPlotEx(QWidget* parent)
    : QCustomPlot(parent)
{
    // Every user-made selection change passes through the slot, after QCustomPlot has applied it.
    connect(this, &QCustomPlot::selectionChangedByUser, this, &QCustomPlotEx::SlotSelectionChangedByUser);
}

// Both graph accessors only forward to the base class.
QCPGraph* QCustomPlotEx::graph(int index) const
{
    return QCustomPlot::graph(index);
}

QCPGraph* QCustomPlotEx::graph() const
{
    return QCustomPlot::graph();
}

// With no axes given, the plot's own xAxis and yAxis are used; a null result means no graph was
// created.
QCPGraphEx* QCustomPlotEx::addGraph(QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    if (!keyAxis)
        keyAxis = xAxis;
    if (!valueAxis)
        valueAxis = yAxis;
    if (!keyAxis || !valueAxis) {
        qDebug() << Q_FUNC_INFO
                 << "can't use default QCustomPlot xAxis or yAxis, because at least one is invalid (has been deleted)";
        return nullptr;
    }
    if (keyAxis->parentPlot() != this || valueAxis->parentPlot() != this) {
        qDebug() << Q_FUNC_INFO << "passed keyAxis or valueAxis doesn't have this QCustomPlot as parent";
        return nullptr;
    }
    // The graph registers itself with the plot.
    auto* newGraph = new QCPGraphEx(keyAxis, valueAxis);
    // The graph registered itself while being constructed, so the count already includes it: the
    // first graph is named "Graph 1".
    newGraph->setName(QStringLiteral("Graph ") + QString::number(mGraphs.size()));
    return newGraph;
}

// Only the axis line part counts, not tick labels; with x and y both selected, x wins and the
// result is Horizontal.
Qt::Orientations QCustomPlotEx::SelectedOrientation() const
{
    if (xAxis->selectedParts().testFlag(QCPAxis::spAxis) || xAxis2->selectedParts().testFlag(QCPAxis::spAxis))
        return Qt::Horizontal;
    if (yAxis->selectedParts().testFlag(QCPAxis::spAxis) || yAxis2->selectedParts().testFlag(QCPAxis::spAxis))
        return Qt::Vertical;
    return Qt::Horizontal | Qt::Vertical;
}

// The orientation is set before the base class starts the drag, so it holds for this drag and
// stays until the next press.
void QCustomPlotEx::mousePressEvent(QMouseEvent* event)
{
    if (mRestrictDrag && axisRect())
        axisRect()->setRangeDrag(SelectedOrientation());
    QCustomPlot::mousePressEvent(event);
}

void QCustomPlotEx::mouseReleaseEvent(QMouseEvent* event)
{
    QCustomPlot::mouseReleaseEvent(event);
}

void QCustomPlotEx::mouseMoveEvent(QMouseEvent* event)
{
    QCustomPlot::mouseMoveEvent(event);
}

// Ctrl held zooms through the base class; without Ctrl, and with wheel moving turned off, the
// event is dropped.
void QCustomPlotEx::wheelEvent(QWheelEvent* event)
{
    if (mCtrlHeld) {
        if (mRestrictZoom && axisRect())
            axisRect()->setRangeZoom(SelectedOrientation());
        QCustomPlot::wheelEvent(event);
        return;
    }
    if (!mWheelMoves)
        return;
    const QPoint delta = event->angleDelta();
    const int raw = delta.y() != 0 ? delta.y() : delta.x();
    // Only the sign is used, so a notch of 120 and a touchpad delta of 3 both move one step: with
    // step 1, scrolling up shifts an x range of 0..10 to 1..11.
    const int direction = (raw > 0) - (raw < 0);
    if (direction == 0)
        return;
    const bool xSelected =
        xAxis->selectedParts().testFlag(QCPAxis::spAxis) || xAxis2->selectedParts().testFlag(QCPAxis::spAxis);
    const bool ySelected =
        yAxis->selectedParts().testFlag(QCPAxis::spAxis) || yAxis2->selectedParts().testFlag(QCPAxis::spAxis);
    // With both kinds selected, or neither, the x range moves; only xAxis and yAxis move, never
    // xAxis2 or yAxis2.
    if (!xSelected && ySelected)
        yAxis->moveRange(double(mYWheelStep) * direction);
    else
        xAxis->moveRange(double(mXWheelStep) * direction);
    replot(QCustomPlot::rpRefreshHint);
}

// Other keys leave both flags alone; the flags change only when this widget receives the key
// events.
void QCustomPlotEx::TrackModifierKey(const QKeyEvent* event, bool bDown)
{
    if (event->key() == Qt::Key_Control)
        mCtrlHeld = bDown;
    else if (event->key() == Qt::Key_Alt)
        mAltHeld = bDown;
}

void QCustomPlotEx::keyPressEvent(QKeyEvent* event)
{
    TrackModifierKey(event, true);
    QWidget::keyPressEvent(event);
}

void QCustomPlotEx::keyReleaseEvent(QKeyEvent* event)
{
    TrackModifierKey(event, false);
    QWidget::keyReleaseEvent(event);
}

// Axis sync: selecting the line or the labels of either axis in a pair gives both axes both parts.
// Graph sync: a graph without a legend item is skipped, and a selected graph or item selects the
// other and the graph's whole data range. Nothing here ever clears a selection.
void QCustomPlotEx::SlotSelectionChangedByUser()
{
    if (mSyncAxes) {
        const QCPAxis::SelectableParts both = QCPAxis::spAxis | QCPAxis::spTickLabels;
        if (xAxis->selectedParts() & both || xAxis2->selectedParts() & both) {
            xAxis2->setSelectedParts(both);
            xAxis->setSelectedParts(both);
        }
        if (yAxis->selectedParts() & both || yAxis2->selectedParts() & both) {
            yAxis2->setSelectedParts(both);
            yAxis->setSelectedParts(both);
        }
    }
    if (mSyncGraphs) {
        for (int i = 0; i < graphCount(); ++i) {
            QCPGraph* g = graph(i);
            QCPPlottableLegendItem* item = legend ? legend->itemWithPlottable(g) : nullptr;
            if (!item)
                continue;
            if (item->selected() || g->selected()) {
                item->setSelected(true);
                g->setSelection(QCPDataSelection(g->data()->dataRange()));
            }
        }
    }
}
