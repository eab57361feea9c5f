#pragma once
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSharedPointer>
#include <QVector>

class KAxisTicker;
class KCurveChart;
class KGraphDatasInterface;
class QMouseEvent;
class QPainter;

// Draws one line of a curve chart and answers clicks on it. The line's points
// for the visible key range come from the data source; dense data are reduced
// per pixel column, then a polyline or a smooth curve is stroked into the
// line's own image, which is copied onto the chart clipped to the plot area.
class KGraph
{
public:
    KGraph(KCurveChart* chart, int line, QSharedPointer<KAxisTicker> keyTicker,
           QSharedPointer<KAxisTicker> valueTicker, QSharedPointer<KGraphDatasInterface> datas);
    virtual ~KGraph();

    virtual void DrawGraph(QPainter* painter, QRect plotRect, QRect chartRect);
    virtual void MouseClickedEvent(QMouseEvent* event);

    int line() const { return mLine; }
    const QImage& image() const { return mImage; }
    QRect plotRect() const { return mPlotRect; }

    // Whether points spanning spanPixels key pixels are dense enough to be
    // reduced to a few per pixel column.
    static bool NeedsReduction(double spanPixels, int pointCount);
    // Reduces pixel points (ascending x) column by column: of the points whose
    // x truncates to the same column, the first, the lowest, the highest and
    // the last are kept, in their original order. No extreme is ever lost.
    static QVector<QPointF> ReduceColumns(const QVector<QPointF>& pixelPoints);

private:
    int GraphId() const;

    QImage mImage;
    QRect mPlotRect;
    KCurveChart* mChart;
    int mLine;
    QSharedPointer<KAxisTicker> mKeyTicker;
    QSharedPointer<KAxisTicker> mValueTicker;
    QSharedPointer<KGraphDatasInterface> mDatas;
};
