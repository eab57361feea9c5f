#pragma once
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QSharedPointer>
#include <QVector>

#include "KInkColumns.h"

class KAxisTicker;
class KCurveChart;
class KGraphDatasInterface;
class QMouseEvent;
class QPainter;

// Draws one line of a curve chart and answers clicks on it. The line's points
// for the visible key range come from the data source; dense data are reduced
// per pixel column, then a polyline or a smooth curve is stroked onto the chart,
// clipped to the plot area. A click tests the line's own image of that stroke.
class KGraph
{
public:
    KGraph(KCurveChart* chart, int line, QSharedPointer<KAxisTicker> keyTicker,
           QSharedPointer<KAxisTicker> valueTicker, QSharedPointer<KGraphDatasInterface> datas);
    virtual ~KGraph();

    // Draws the line onto the chart; adds where it inked (chart
    // coordinates) to ink when given: what a chart restores before painting
    // the line again.
    virtual void DrawGraph(QPainter* painter, QRect plotRect, QRect chartRect, KInkColumns* ink = nullptr);
    virtual void MouseClickedEvent(QMouseEvent* event);

    int line() const { return mLine; }
    // The line as last drawn, on a transparent image of the chart's size;
    // made from the last draw when first asked for.
    const QImage& image() const;
    QRect plotRect() const { return mPlotRect; }

    // Whether points spanning spanPixels key pixels are dense enough to be
    // reduced to a few per pixel column.
    static bool NeedsReduction(double spanPixels, int pointCount);
    // Reduces pixel points (ascending x) column by column: of the points whose
    // x truncates to the same column, the first, the lowest, the highest and
    // the last are kept, in their original order. No extreme is ever lost.
    static QVector<QPointF> ReduceColumns(const QVector<QPointF>& pixelPoints);

private:
    // What the last draw stroked, in chart coordinates.
    struct Stroke
    {
        QVector<QPointF> pixels;
        bool reduced = false;
        int curveType = 0;
        QPen linePen;
        bool drawPoints = false;
        QPen pointPen;
        QRectF guard;
        QRect plotRect;
        QRect chartRect;
    };
    // Paints the stroke; adds where it inked to ink when given.
    static void PaintStroke(QPainter& p, const Stroke& stroke, KInkColumns* ink);
    int GraphId() const;

    Stroke mStroke;
    mutable QImage mImage;
    mutable bool mImageValid = false;
    QRect mPlotRect;
    KCurveChart* mChart;
    int mLine;
    QSharedPointer<KAxisTicker> mKeyTicker;
    QSharedPointer<KAxisTicker> mValueTicker;
    QSharedPointer<KGraphDatasInterface> mDatas;
};
