#include "KGraph.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <optional>
#include <vector>

#include "KAxisTicker.h"
#include "KCurveChart.h"
#include "KGraphDatasInterface.h"
#include "KSmoothing.h"
#include "KStrokeRaster.h"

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

// Whether the point lies in the rectangle (edges included); inline, as
// it is asked for every point of a line.
inline bool Inside(const QPointF& p, const QRectF& r)
{
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// The polyline through the points, cut to the guard rectangle so that points
// far outside the plot (the neighbours of a deeply zoomed range) neither cost
// time nor reach the rasterizer with huge coordinates. The result is a list
// of connected runs, one after the other in runPoints, each ending at the
// index given in runEnds.
void ClipPolyline(const QVector<QPointF>& points, const QRectF& guard, QVector<QPointF>& runPoints,
                  QVector<int>& runEnds)
{
    bool open = false; // the last run ends at the previous segment's end
    for (int i = 1; i < points.size(); ++i) {
        QPointF a = points[i - 1];
        QPointF b = points[i];
        if (!(Inside(a, guard) && Inside(b, guard)) && !ClipSegment(a, b, guard)) {
            open = false;
            continue;
        }
        if (!open || a != points[i - 1]) {
            if (!runPoints.isEmpty())
                runEnds.append(runPoints.size());
            runPoints.append(a);
        }
        runPoints.append(b);
        open = b == points[i];
    }
    if (!runPoints.isEmpty())
        runEnds.append(runPoints.size());
}

// Strokes the runs a few points at a time: a wide stroke's outline is filled
// scanline by scanline, and one outline of thousands of zig-zagging segments
// costs far more than many small ones. draw(points, count) strokes one piece.
template <typename Draw>
void StrokeRuns(const QVector<QPointF>& runPoints, const QVector<int>& runEnds, Draw draw)
{
    constexpr int kChunk = 4;
    int begin = 0;
    for (int end : runEnds) {
        for (int from = begin; from < end - 1; from += kChunk)
            draw(runPoints.constData() + from, qMin(kChunk + 1, end - from));
        begin = end;
    }
}

// The strokes of reduced points (ascending x, a few per pixel column), in
// drawing order. Each column's points become one upright stroke through the
// middle of the column, from its lowest to its highest point, reaching on to
// the previous column's last point when that column is its neighbour: a
// rectangle 1.5 px wide, whose rows take three pixels each. Only a jump over
// empty columns (a pause in the test) is a slanted stroke, from the previous
// column's last point to this column's first. At a pixel column's width the
// picture is the one the polyline through the points makes, at a fraction of
// its ink to rasterize. draw(line) strokes one; column(x, top, bottom)
// strokes an upright one that lies within the guard at once, or answers
// false to have draw stroke it.
template <typename Draw, typename Column>
void ColumnStrokes(const QVector<QPointF>& pixels, const QRectF& guard, Draw draw, Column column)
{
    const auto add = [&](QPointF a, QPointF b) {
        if ((Inside(a, guard) && Inside(b, guard)) || ClipSegment(a, b, guard))
            draw(QLineF(a, b));
    };
    const auto upright = [&](double x, double top, double bottom) {
        if (!(Inside(QPointF(x, top), guard) && Inside(QPointF(x, bottom), guard) && column(x, top, bottom)))
            add(QPointF(x, top), QPointF(x, bottom));
    };
    double previousColumn = 0.0;
    int begin = 0;
    while (begin < pixels.size()) {
        const double at = std::trunc(pixels[begin].x());
        double top = pixels[begin].y();
        double bottom = top;
        int end = begin + 1;
        for (; end < pixels.size() && std::trunc(pixels[end].x()) == at; ++end) {
            top = std::min(top, pixels[end].y());
            bottom = std::max(bottom, pixels[end].y());
        }
        const double x = at + 0.5;
        if (begin > 0) {
            const double last = pixels[begin - 1].y();
            if (at - previousColumn == 1.0) {
                top = std::min(top, last);
                bottom = std::max(bottom, last);
            } else {
                add(QPointF(previousColumn + 0.5, last), QPointF(x, pixels[begin].y()));
            }
        }
        upright(x, top, bottom);
        previousColumn = at;
        begin = end;
    }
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

namespace {

// Reduces pixel points fed one by one, column by column (see ReduceColumns).
class ColumnReducer
{
public:
    explicit ColumnReducer(QVector<QPointF>& out)
        : mOut(out)
    {
    }
    void Add(const QPointF& p)
    {
        const double column = std::trunc(p.x());
        if (mCount > 0 && column == mColumn) {
            if (p.y() < mLowest.y()) {
                mLowest = p;
                mLowestAt = mCount;
            } else if (p.y() > mHighest.y()) {
                mHighest = p;
                mHighestAt = mCount;
            }
            mLast = p;
            ++mCount;
            return;
        }
        Flush();
        mColumn = column;
        mFirst = mLowest = mHighest = mLast = p;
        mLowestAt = mHighestAt = 0;
        mCount = 1;
    }
    // Writes the column in hand: first, the two extremes in the order they
    // came, last; each point once.
    void Flush()
    {
        if (mCount == 0)
            return;
        const bool lowFirst = mLowestAt <= mHighestAt;
        const std::pair<QPointF, int> keep[4] = {{mFirst, 0},
                                                 {lowFirst ? mLowest : mHighest, lowFirst ? mLowestAt : mHighestAt},
                                                 {lowFirst ? mHighest : mLowest, lowFirst ? mHighestAt : mLowestAt},
                                                 {mLast, mCount - 1}};
        int previous = -1;
        for (const auto& k : keep) {
            if (k.second != previous)
                mOut.append(k.first);
            previous = k.second;
        }
        mCount = 0;
    }

private:
    QVector<QPointF>& mOut;
    double mColumn = 0.0;
    int mCount = 0;
    QPointF mFirst, mLowest, mHighest, mLast;
    int mLowestAt = 0;
    int mHighestAt = 0;
};

} // namespace

QVector<QPointF> KGraph::ReduceColumns(const QVector<QPointF>& pixelPoints)
{
    QVector<QPointF> result;
    ColumnReducer reducer(result);
    for (const QPointF& p : pixelPoints)
        reducer.Add(p);
    reducer.Flush();
    return result;
}

void KGraph::DrawGraph(QPainter* painter, QRect plotRect, QRect chartRect, KInkColumns* ink)
{
    if (!mDatas || !mKeyTicker || !mValueTicker)
        return;
    const int graph = GraphId();
    if (!mDatas->IsLineDrawable(mLine, graph))
        return;
    // What is drawn now is what a click tests; the image is made from it
    // only when a click (or a caller) asks for it.
    mStroke = Stroke();
    mStroke.chartRect = chartRect;
    mStroke.plotRect = plotRect;
    mImageValid = false;
    mPlotRect = plotRect;
    if (!mDatas->IsLineEnabled(mLine, graph))
        return;
    if (chartRect.isEmpty() || plotRect.width() <= 0 || plotRect.height() <= 0)
        return;

    // One fetch buffer for every line of every chart (all drawing happens on
    // the GUI thread): a full range of a long test is millions of points, and
    // fresh memory for them at every paint costs more than copying them.
    static QVector<QPointF> fetched;
    fetched.resize(0);
    QVector<QPointF>& points = fetched;
    // Dense data come already thinned to what the column reduction keeps
    // when the source can do so; the count says how many points the range
    // holds, which decides on the reduction as if they had all come.
    const KAxisTicker::LinearMap keyMap = mKeyTicker->linearMap();
    const KKeyColumns columns{keyMap.origin, keyMap.pixel0, keyMap.factor};
    int count = 0;
    mDatas->GetLineDataColumns(mLine, graph, mKeyTicker->range(), columns, &points, &count);
    if (points.isEmpty())
        return;
    count = qMax(count, points.size());

    // To pixels; dense data keep the first, lowest, highest and last point
    // of every pixel column.
    const KAxisTicker::LinearMap valuePixel = mValueTicker->linearMap();
    const double span = std::abs(columns.Pixel(points.last().x()) - columns.Pixel(points.first().x()));
    const bool reduced = NeedsReduction(span, count);
    if (!reduced && points.size() < count) {
        // Thinned, but too sparse to be reduced after all: every point.
        points.resize(0);
        mDatas->GetLineData(mLine, graph, mKeyTicker->range(), &points);
        if (points.isEmpty())
            return;
    }
    Stroke& stroke = mStroke;
    if (reduced && points.size() < count) {
        // Thinned by the source to what the reduction keeps.
        stroke.pixels.resize(points.size());
        for (int i = 0; i < points.size(); ++i)
            stroke.pixels[i] = QPointF(columns.Pixel(points[i].x()), valuePixel(points[i].y()));
    } else if (reduced) {
        ColumnReducer reducer(stroke.pixels);
        for (const QPointF& pt : qAsConst(points))
            reducer.Add(QPointF(columns.Pixel(pt.x()), valuePixel(pt.y())));
        reducer.Flush();
    } else {
        stroke.pixels.resize(points.size());
        for (int i = 0; i < points.size(); ++i)
            stroke.pixels[i] = QPointF(columns.Pixel(points[i].x()), valuePixel(points[i].y()));
    }
    stroke.reduced = reduced;
    stroke.guard = QRectF(plotRect).adjusted(-16, -16, 16, 16);
    stroke.curveType = mDatas->CurveType(mLine, graph);
    const QColor lineColor = mDatas->LineColor(mLine, graph);
    const int lineStyle = mDatas->LineStyle(mLine, graph);
    const double lineWidth = mDatas->LineWidth(mLine, graph);
    stroke.linePen = GraphPen(lineColor, lineWidth, static_cast<Qt::PenStyle>(lineStyle));
    stroke.drawPoints = mDatas->PointType(mLine, graph) == 1;
    if (stroke.drawPoints)
        stroke.pointPen = GraphPen(mDatas->PointColor(mLine, graph), mDatas->PointSize(mLine, graph), Qt::SolidLine);

    // Straight onto the chart, clipped to the plot area.
    painter->save();
    painter->setClipRect(plotRect, Qt::IntersectClip);
    PaintStroke(*painter, stroke, ink);
    painter->restore();
}

void KGraph::PaintStroke(QPainter& p, const Stroke& stroke, KInkColumns* ink)
{
    // The pen (or the points) reach half their width past the points, a
    // square cap's corner a little further.
    if (ink)
        ink->BeginStrokes(std::max(stroke.linePen.widthF(), stroke.drawPoints ? stroke.pointPen.widthF() : 0.0) + 2.0,
                          stroke.plotRect);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(stroke.linePen);
    p.setBrush(Qt::NoBrush);
    if (stroke.curveType == 2) {
        p.drawPath(KSmoothing::SmoothPath(stroke.pixels));
        // A smooth curve swings out between its points.
        if (ink)
            ink->AddRect(stroke.plotRect);
    } else if (stroke.curveType == 1) {
        // Straight into the image where the pen allows, else through the
        // painter: the same picture.
        std::optional<KStrokeRaster> raster;
        if (KStrokeRaster::CanDraw(p, stroke.linePen))
            raster.emplace(p, stroke.linePen);
        if (stroke.reduced && raster) {
            // The column strokes are gathered and drawn together, in order
            // with the slanted ones between them (shared by every line, as
            // the fetch buffer is). They lie within the guard: numbers all.
            static std::vector<KStrokeRaster::Column> columns;
            columns.clear();
            const auto drawColumns = [&] {
                raster->DrawColumns(columns, [&](const KStrokeRaster::Column& c) {
                    raster->DrawLine(QLineF(c.x, c.top, c.x, c.bottom));
                });
                if (ink)
                    for (const KStrokeRaster::Column& c : columns)
                        ink->AddUpright(c.x, c.top, c.bottom);
                columns.clear();
            };
            ColumnStrokes(
                stroke.pixels, stroke.guard,
                [&](const QLineF& l) {
                    drawColumns();
                    raster->DrawLine(l);
                    if (ink)
                        ink->AddStroke(l.p1(), l.p2());
                },
                [&](double x, double top, double bottom) {
                    columns.push_back({x, top, bottom});
                    return true;
                });
            drawColumns();
        } else if (stroke.reduced) {
            QVector<QLineF> lines;
            lines.reserve(stroke.pixels.size());
            ColumnStrokes(
                stroke.pixels, stroke.guard, [&](const QLineF& line) { lines.append(line); },
                [](double, double, double) { return false; });
            p.drawLines(lines);
            for (const QLineF& line : qAsConst(lines))
                if (ink)
                    ink->AddStroke(line.p1(), line.p2());
        } else {
            QVector<QPointF> runPoints;
            QVector<int> runEnds;
            ClipPolyline(stroke.pixels, stroke.guard, runPoints, runEnds);
            StrokeRuns(runPoints, runEnds, [&](const QPointF* points, int count) {
                if (raster)
                    raster->DrawPolyline(points, count);
                else
                    p.drawPolyline(points, count);
            });
            for (int i = 1; ink && i < stroke.pixels.size(); ++i)
                ink->AddStroke(stroke.pixels[i - 1], stroke.pixels[i]);
        }
    }
    if (stroke.drawPoints) {
        p.setPen(stroke.pointPen);
        // Shared by every line, as the fetch buffer is.
        static std::vector<QPointF> visible;
        visible.resize(std::size_t(stroke.pixels.size()));
        std::size_t count = 0;
        for (const QPointF& pt : stroke.pixels)
            if (Inside(pt, stroke.guard))
                visible[count++] = pt;
        if (!KStrokeRaster::DrawPoints(p, stroke.pointPen, visible.data(), int(count)))
            p.drawPoints(visible.data(), int(count));
        // A line's strokes pass through every point of it that is drawn
        // (those of a column through all the column's points, down to the
        // last column that lies within the guard, which is beyond the clip)
        // and their ink reaches as far around: a lone point inks by itself.
        if (ink && !(stroke.curveType == 1 && stroke.pixels.size() > 1))
            ink->AddPoints(visible.data(), int(count));
    }
    if (ink)
        ink->EndStrokes();
}

const QImage& KGraph::image() const
{
    if (!mImageValid) {
        if (mImage.size() != mStroke.chartRect.size())
            mImage = QImage(mStroke.chartRect.size(), QImage::Format_ARGB32_Premultiplied);
        mImage.fill(Qt::transparent);
        if (!mImage.isNull() && !mStroke.pixels.isEmpty()) {
            QPainter p(&mImage);
            p.translate(-mStroke.chartRect.topLeft());
            p.setClipRect(mPlotRect);
            PaintStroke(p, mStroke, nullptr);
        }
        mImageValid = true;
    }
    return mImage;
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
    if (image().rect().contains(pos)) {
        QColor color = mDatas->LineColor(mLine, graph);
        color.setAlpha(255);
        for (int x = pos.x() - 1; x <= pos.x() + 1 && !hit; ++x) {
            for (int y = pos.y() - 1; y <= pos.y() + 1; ++y) {
                if (!mPlotRect.contains(x, y) || !image().rect().contains(x, y))
                    continue;
                if (IsDrawnInColor(image().pixel(x, y), color.rgb())) {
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
