#pragma once
#include <qcustomplot.h>

// A QCustomPlot graph that can draw its line as a smooth cubic curve through
// the data points instead of a polyline.
class QCPGraphEx : public QCPGraph
{
    Q_OBJECT
public:
    QCPGraphEx(QCPAxis* keyAxis, QCPAxis* valueAxis);

    bool IsSmooth() const { return mSmooth; }
    void SetSmooth(bool bSmooth) { mSmooth = bSmooth; }

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    bool mSmooth = false;
};

// QCustomPlot with a few interaction rules of its own:
// - a press restricts range dragging to the orientation of a selected axis;
// - Ctrl + wheel zooms, restricted the same way; the plain wheel moves the
//   x range (or the y range when only a y axis is selected) by a fixed step;
// - selecting one x (y) axis selects both, and a graph is selected together
//   with its legend item.
//
// QCustomPlot 2.1 as shipped does not declare its graph accessors virtual, so
// graph() and addGraph() below hide the base versions rather than override
// them: they take effect when called through a QCustomPlotEx (as this program
// always does), not through a QCustomPlot pointer.
class QCustomPlotEx : public QCustomPlot
{
    Q_OBJECT
public:
    explicit QCustomPlotEx(QWidget* parent = nullptr);

    QCPGraph* graph(int index) const;
    QCPGraph* graph() const;
    // Null axes mean the plot's xAxis / yAxis. Returns null (with a debug
    // message) when an axis is missing or belongs to another plot.
    QCPGraphEx* addGraph(QCPAxis* keyAxis = nullptr, QCPAxis* valueAxis = nullptr);

    bool IsCtrlHeld() const { return mCtrlHeld; }
    bool IsAltHeld() const { return mAltHeld; }

    void SetRestrictDrag(bool b) { mRestrictDrag = b; }
    void SetRestrictZoom(bool b) { mRestrictZoom = b; }
    void SetSyncAxes(bool b) { mSyncAxes = b; }
    void SetSyncGraphs(bool b) { mSyncGraphs = b; }
    void SetWheelMoves(bool b) { mWheelMoves = b; }
    void SetWheelSteps(int xStep, int yStep)
    {
        mXWheelStep = xStep;
        mYWheelStep = yStep;
    }
    int XWheelStep() const { return mXWheelStep; }
    int YWheelStep() const { return mYWheelStep; }

public slots:
    void SlotSelectionChangedByUser();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Horizontal when an x axis line is selected, else Vertical when a y axis
    // line is, else both.
    Qt::Orientations SelectedOrientation() const;
    // The Control and Alt keys set (clear) the held flags.
    void TrackModifierKey(const QKeyEvent* event, bool bDown);

    bool mCtrlHeld = false;
    bool mAltHeld = false;
    bool mRestrictDrag = true;
    bool mRestrictZoom = true;
    bool mSyncAxes = true;
    bool mSyncGraphs = true;
    bool mWheelMoves = true;
    int mYWheelStep = 1;
    int mXWheelStep = 1;
};
