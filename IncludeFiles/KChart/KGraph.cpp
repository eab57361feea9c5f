#include "KGraph.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "KAxisTicker.h"
#include "KCurveChart.h"
#include "KGraphDatasInterface.h"
#include "KSmoothing.h"

namespace {

// Clips the segment a-b to the rectangle (Liang-Barsky); false when nothing
// of it lies inside.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0.0;
    double t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    const QPointF start = a;
    if (t0 > 0.0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    if (t1 < 1.0)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// A polyline through the points, cut to the guard rectangle so that points
// far outside the plot (the neighbours of a deeply zoomed range) neither cost
// time nor reach the rasterizer with huge coordinates.
QPainterPath ClippedPolyline(const QVector<QPointF>& points, const QRectF& guard)
{
    QPainterPath path;
    if (points.size() == 1) {
        path.moveTo(points.first());
        return path;
    }
    bool open = false; // the path's current point is the last segment's end
    for (int i = 1; i < points.size(); ++i) {
        QPointF a = points[i - 1];
        QPointF b = points[i];
        if (!ClipSegment(a, b, guard)) {
            open = false;
            continue;
        }
        if (!open || a != points[i - 1])
            path.moveTo(a);
        path.lineTo(b);
        open = b == points[i];
    }
    return path;
}

// Whether a pixel of the line's image (premultiplied) was drawn in the colour:
// only drawn pixels count (a transparent pixel carries no colour), and an
// antialiased edge pixel counts when it is the colour at its coverage.
bool IsDrawnInColor(QRgb pixel, QRgb color)
{
    const int alpha = qAlpha(pixel);
    if (alpha == 0)
        return false;
    const QRgb expected = qPremultiply(qRgba(qRed(color), qGreen(color), qBlue(color), alpha));
    return std::abs(qRed(pixel) - qRed(expected)) <= 1 && std::abs(qGreen(pixel) - qGreen(expected)) <= 1
        && std::abs(qBlue(pixel) - qBlue(expected)) <= 1;
}

QPen GraphPen(const QColor& color, double width, Qt::PenStyle style)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

KGraph::KGraph(KCurveChart* chart, int line, QSharedPointer<KAxisTicker> keyTicker,
               QSharedPointer<KAxisTicker> valueTicker, QSharedPointer<KGraphDatasInterface> datas)
    : mChart(chart)
    , mLine(line)
    , mKeyTicker(std::move(keyTicker))
    , mValueTicker(std::move(valueTicker))
    , mDatas(std::move(datas))
{
}

KGraph::~KGraph() = default;

int KGraph::GraphId() const
{
    return mChart ? mChart->graphId() : 0;
}

bool KGraph::NeedsReduction(double spanPixels, int pointCount)
{
    if (!(2.0 * spanPixels + 2.0 < 2147483647.0))
        return false;
    const int limit = static_cast<int>(1.3 * spanPixels);
    return limit > 10 && pointCount >= limit;
}

QVector<QPointF> KGraph::ReduceColumns(const QVector<QPointF>& pixelPoints)
{
    QVector<QPointF> result;
    const int n = pixelPoints.size();
    if (n == 0)
        return result;
    result.reserve(qMin(n, 4 * 4096));
    int begin = 0;
    while (begin < n) {
        const double column = std::trunc(pixelPoints[begin].x());
        int lowest = begin;
        int highest = begin;
        int end = begin + 1;
        for (; end < n && std::trunc(pixelPoints[end].x()) == column; ++end) {
            const double y = pixelPoints[end].y();
            if (y < pixelPoints[lowest].y())
                lowest = end;
            else if (y > pixelPoints[highest].y())
                highest = end;
        }
        const int last = end - 1;
        // First, the two extremes in the order they came, and the last.
        int keep[4] = {begin, qMin(lowest, highest), qMax(lowest, highest), last};
        int previous = -1;
        for (int index : keep) {
            if (index != previous)
                result.append(pixelPoints[index]);
            previous = index;
        }
        begin = end;
    }
    return result;
}

void KGraph::DrawGraph(QPainter* painter, QRect plotRect, QRect chartRect)
{
    if (!mDatas || !mKeyTicker || !mValueTicker)
        return;
    const int graph = GraphId();
    if (!mDatas->IsLineDrawable(mLine, graph))
        return;
    if (mImage.size() != chartRect.size())
        mImage = QImage(chartRect.size(), QImage::Format_ARGB32_Premultiplied);
    mImage.fill(Qt::transparent);
    mPlotRect = plotRect;
    if (!mDatas->IsLineEnabled(mLine, graph))
        return;
    if (mImage.isNull() || plotRect.width() <= 0 || plotRect.height() <= 0)
        return;

    QVector<QPointF> points;
    mDatas->GetLineData(mLine, graph, mKeyTicker->range(), &points);
    if (points.isEmpty())
        return;

    // To pixels; dense data keep the first, lowest, highest and last point
    // of every pixel column.
    QVector<QPointF> pixels(points.size());
    for (int i = 0; i < points.size(); ++i)
        pixels[i] = QPointF(mKeyTicker->coordToPixel(points[i].x()), mValueTicker->coordToPixel(points[i].y()));
    points = QVector<QPointF>(); // release the fetched data early
    const double span = std::abs(pixels.last().x() - pixels.first().x());
    if (NeedsReduction(span, pixels.size()))
        pixels = ReduceColumns(pixels);

    QPainter p(&mImage);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-chartRect.topLeft());
    const QRectF guard = QRectF(plotRect).adjusted(-16, -16, 16, 16);

    QPainterPath path;
    const int curveType = mDatas->CurveType(mLine, graph);
    if (curveType == 2)
        path = KSmoothing::SmoothPath(pixels);
    else if (curveType == 1)
        path = ClippedPolyline(pixels, guard);
    const QColor lineColor = mDatas->LineColor(mLine, graph);
    const int lineStyle = mDatas->LineStyle(mLine, graph);
    const double lineWidth = mDatas->LineWidth(mLine, graph);
    if (!path.isEmpty()) {
        p.setPen(GraphPen(lineColor, lineWidth, static_cast<Qt::PenStyle>(lineStyle)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    if (mDatas->PointType(mLine, graph) == 1) {
        p.setPen(GraphPen(mDatas->PointColor(mLine, graph), mDatas->PointSize(mLine, graph), Qt::SolidLine));
        QVector<QPointF> visible;
        visible.reserve(pixels.size());
        for (const QPointF& pt : qAsConst(pixels))
            if (guard.contains(pt))
                visible.append(pt);
        p.drawPoints(visible.constData(), visible.size());
    }
    p.end();

    const QRect source = plotRect.translated(-chartRect.topLeft());
    painter->drawImage(plotRect, mImage, source);
}

void KGraph::MouseClickedEvent(QMouseEvent* event)
{
    if (!mDatas)
        return;
    const int graph = GraphId();
    if (!mDatas->IsLineDrawable(mLine, graph) || !mDatas->IsLineEnabled(mLine, graph))
        return;
    bool hit = false;
    const QPoint pos = event->pos();
    if (mImage.rect().contains(pos)) {
        QColor color = mDatas->LineColor(mLine, graph);
        color.setAlpha(255);
        for (int x = pos.x() - 1; x <= pos.x() + 1 && !hit; ++x) {
            for (int y = pos.y() - 1; y <= pos.y() + 1; ++y) {
                if (!mPlotRect.contains(x, y) || !mImage.rect().contains(x, y))
                    continue;
                if (IsDrawnInColor(mImage.pixel(x, y), color.rgb())) {
                    hit = true;
                    qDebug() << "曲线：" << mLine << "单击位置值：(" << mKeyTicker->pixelToCoord(x) << ","
                             << mValueTicker->pixelToCoord(y) << ")";
                    break;
                }
            }
        }
    }
    mDatas->LineClicked(mLine, graph, hit);
}
