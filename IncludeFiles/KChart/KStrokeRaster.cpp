#include "KStrokeRaster.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// floor for coordinates well inside the int range, without a library call.
inline int Floor(double v)
{
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}

// QPainter puts the corners of a slanted stroke on the 1/64 pixel grid
// below them, and the points of a filled outline on the nearest.
inline double SnapDown(double v)
{
    return Floor(v * 64.0) / 64.0;
}

inline double SnapNearest(double v)
{
    return qRound(v * 64.0) / 64.0;
}

// Whether two coordinates are the same on the 1/64 pixel grid.
inline bool SameOnGrid(double a, double b)
{
    return static_cast<int>((b - a) * 64.0) == 0;
}

// 16.16 fixed point, in which the coverage of a stroke along an axis is
// reckoned.
using Fixed = qint64;
constexpr Fixed kOne = 65536;
inline Fixed ToFixed(double v)
{
    return static_cast<Fixed>(v * 65536.0);
}

constexpr double kLineScale = 255.0; // single strokes: a whole pixel is 255
constexpr double kFillScale = 256.0; // filled outlines: 256, clamped to 255

bool IsFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

namespace {

// Whether the painter draws straight into a 32-bit image as the strokes here
// do (see CanDraw).
bool CanDrawOn(const QPainter& painter)
{
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (!painter.testRenderHint(QPainter::Antialiasing) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.combinedTransform().type() > QTransform::TxTranslate)
        return false;
    return !painter.hasClipping() || painter.clipRegion().rectCount() == 1;
}

} // namespace

bool KStrokeRaster::CanDraw(const QPainter& painter, const QPen& pen)
{
    if (!CanDrawOn(painter))
        return false;
    return pen.style() == Qt::SolidLine && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255
        && pen.widthF() > 1.0 && pen.widthF() < 1000.0 && pen.capStyle() == Qt::SquareCap
        && pen.joinStyle() == Qt::BevelJoin;
}

namespace {

// The painter's device clip, in device pixels, within its image.
QRect DeviceClip(const QPainter& painter)
{
    const QImage* image = static_cast<const QImage*>(painter.device());
    const QTransform transform = painter.combinedTransform();
    QRect clip = image->rect();
    if (painter.hasClipping())
        clip &= painter.clipRegion().boundingRect().translated(qRound(transform.dx()), qRound(transform.dy()));
    return clip;
}

} // namespace

bool KStrokeRaster::DrawPoints(QPainter& painter, const QPen& pen, const QPointF* points, int count)
{
    if (!CanDrawOn(painter) || pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern
        || pen.color().alpha() != 255 || !(pen.widthF() <= 1.0))
        return false;
    const QImage* image = static_cast<const QImage*>(painter.device());
    uchar* bits = const_cast<uchar*>(image->constBits()); // see the constructor
    const qsizetype bytesPerLine = image->bytesPerLine();
    const QRect clip = DeviceClip(painter);
    const QPointF offset(painter.combinedTransform().dx(), painter.combinedTransform().dy());
    const quint32 color = qPremultiply(pen.color().rgba());
    // Rounded only when near the clip, so that any number stays in range.
    const double nearLeft = clip.left() - 1.0, nearRight = clip.right() + 1.0;
    const double nearTop = clip.top() - 1.0, nearBottom = clip.bottom() + 1.0;
    for (int i = 0; i < count; ++i) {
        const double px = points[i].x() + offset.x();
        const double py = points[i].y() + offset.y();
        if (!(px >= nearLeft && px <= nearRight && py >= nearTop && py <= nearBottom))
            continue;
        const int x = qRound(px);
        const int y = qRound(py);
        if (x >= clip.left() && x <= clip.right() && y >= clip.top() && y <= clip.bottom())
            reinterpret_cast<quint32*>(bits + y * bytesPerLine)[x] = color;
    }
    return true;
}

KStrokeRaster::KStrokeRaster(QPainter& painter, const QPen& pen)
    : mPainter(painter)
    // The very memory the painter draws into (it detached the image when it
    // began), so that these strokes and the painter's land in one picture.
    , mPixels(const_cast<uchar*>(static_cast<const QImage*>(painter.device())->constBits()),
              static_cast<const QImage*>(painter.device())->bytesPerLine(), DeviceClip(painter), pen.color().rgba())
    , mOffset(painter.combinedTransform().dx(), painter.combinedTransform().dy())
    , mHalfWidth(pen.widthF() / 2.0)
{
    painter.setPen(pen);
}

// ------------------------------------------------------------------- lines

void KStrokeRaster::DrawLines(const QVector<QLineF>& lines)
{
    for (const QLineF& line : lines)
        DrawLine(line);
}

void KStrokeRaster::DrawLine(const QLineF& line)
{
    const QPointF a = line.p1() + mOffset;
    const QPointF b = line.p2() + mOffset;
    if (!IsFinite(a) || !IsFinite(b))
        return;
    const double penWidth = 2.0 * mHalfWidth;
    if (a.x() == b.x() && a.y() != b.y() && DrawUpright(line, a.x(), a.y(), b.y(), penWidth))
        return;
    if (a == b) {
        // A dot: a stroke across it as long as the pen is wide, no caps.
        const QLineF across(a.x() - penWidth * 0.5, a.y(), a.x() + penWidth * 0.5, a.y());
        Stroke(line, across.p1(), across.p2(), penWidth / across.length(), false);
        return;
    }
    Stroke(line, a, b, penWidth / QLineF(a, b).length(), true);
}

// An upright stroke (device pixels) within the clip's rows, as Stroke
// reckons it step by step, without the steps it needs for other strokes:
// the chart's columns of dense data are thousands of these a paint. False,
// drawing nothing, where it needs them.
bool KStrokeRaster::DrawUpright(const QLineF& line, double x, double y1, double y2, double penWidth)
{
    const double dy = y2 - y1;
    const double length = std::abs(dy); // the hypotenuse of (0, dy), exactly
    double width = penWidth / length;
    const double offset = (0.5 * width) * dy;
    double top = y1 - offset;
    double bottom = y2 + offset;
    const QRect& clip = mPixels.clip();
    const double margin = length * width * 0.5;
    if (x < clip.left() - margin || x > clip.right() + 1 + margin)
        return true; // wholly beside the clip: nothing to draw
    const auto withinRows = [&clip](double y) { return y >= clip.top() && y <= clip.bottom() + 1; };
    if (!withinRows(top) || !withinRows(bottom))
        return false;
    const double after = top - bottom;
    width *= std::sqrt((dy * dy) / (after * after));
    if (top > bottom)
        std::swap(top, bottom);
    const double halfWidth = 0.5 * width * (bottom - top);
    if (!FillRect(x - halfWidth, top, x + halfWidth, bottom))
        mPainter.drawLine(line);
    return true;
}

// The stroke from a to b (device pixels), its width relative to its length,
// its ends and corners reckoned as QPainter reckons them, so that they fall
// on the same points of the 1/64 grid; line is what the painter draws where
// only it can.
void KStrokeRaster::Stroke(const QLineF& line, const QPointF& a, const QPointF& b, double width, bool squareCaps)
{
    QPointF pa = a;
    QPointF pb = b;
    if (squareCaps) {
        const QPointF delta = b - a;
        pa -= (0.5 * width) * delta;
        pb += (0.5 * width) * delta;
    }
    // A stroke reaching well past the clip is cut short at a margin around
    // it first, as QPainter cuts it: the cut end's corners are new points.
    const QPointF margin = QPointF(std::abs(b.y() - a.y()), std::abs(b.x() - a.x())) * width * 0.5;
    const QRectF bounds(QPointF(mPixels.clip().left(), mPixels.clip().top()) - margin,
                        QPointF(mPixels.clip().right() + 1, mPixels.clip().bottom() + 1) + margin);
    const auto within = [&bounds](const QPointF& p) {
        return p.x() >= bounds.left() && p.x() <= bounds.right() && p.y() >= bounds.top() && p.y() <= bounds.bottom();
    };
    if (!within(pa) || !within(pb)) {
        double enter = 0.0;
        double leave = 1.0;
        const double origin[2] = {pa.x(), pa.y()};
        const double direction[2] = {pb.x() - pa.x(), pb.y() - pa.y()};
        const double low[2] = {bounds.left(), bounds.top()};
        const double high[2] = {bounds.right(), bounds.bottom()};
        for (int i = 0; i < 2; ++i) {
            if (direction[i] == 0.0) {
                if (origin[i] <= low[i] || origin[i] >= high[i])
                    return;
                continue;
            }
            const double inverse = 1.0 / direction[i];
            double tLow = (low[i] - origin[i]) * inverse;
            double tHigh = (high[i] - origin[i]) * inverse;
            if (tLow > tHigh)
                std::swap(tLow, tHigh);
            enter = std::max(enter, tLow);
            leave = std::min(leave, tHigh);
            if (enter >= leave)
                return;
        }
        const QPointF start = pa;
        pa = start + (pb - start) * enter;
        pb = start + (pb - start) * leave;
    }
    const QPointF before = a - b;
    const QPointF after = pa - pb;
    const double afterLength = QPointF::dotProduct(after, after);
    if (afterLength == 0.0)
        return;
    width *= std::sqrt(QPointF::dotProduct(before, before) / afterLength);
    if (SameOnGrid(pa.y(), pb.y())) {
        // Along a row: as a stroke down a column with the width and length
        // exchanged.
        const double x = (pa.x() + pb.x()) * 0.5;
        const double dx = std::abs(pb.x() - pa.x()) * 0.5;
        const double y = pa.y();
        const double dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1.0 / width;
    }
    if (SameOnGrid(pa.x(), pb.x())) {
        if (pa.y() > pb.y())
            std::swap(pa, pb);
        const double halfWidth = 0.5 * width * (pb.y() - pa.y());
        if (!FillRect(pa.x() - halfWidth, pa.y(), pa.x() + halfWidth, pb.y()))
            mPainter.drawLine(line);
        return;
    }
    if (pa.y() > pb.y())
        std::swap(pa, pb);
    const QPointF half = (pb - pa) * (0.5 * width);
    const QPointF across(half.y(), -half.x());
    const bool rightwards = pa.x() < pb.x();
    const auto snap = [](const QPointF& p) { return QPointF(SnapDown(p.x()), SnapDown(p.y())); };
    // In order around: the top cap (corners 0 and 1), a long side, the
    // bottom cap (corners 2 and 3), the other long side.
    const QPointF corners[4] = {snap(rightwards ? pa - across : pa + across),
                                snap(rightwards ? pa + across : pa - across),
                                snap(rightwards ? pb + across : pb - across),
                                snap(rightwards ? pb - across : pb + across)};
    // A stroke within a hair of the vertical has caps along the grid once
    // its corners are snapped, and QPainter's rasterizer of slanted strokes
    // then reckons the cap's row with a slope beyond its fixed point: the row
    // ends up empty for a top cap, and as it should for a bottom cap, while
    // the number the overflow leaves (32768 pixels times the part of the
    // row below the cap) lies well right of the stroke and the cap well
    // inside the clip; what the row takes otherwise only QPainter can tell.
    // The pixels stay QPainter's: an empty row is left out here too, the
    // rest goes to the painter.
    int skipRow = std::numeric_limits<int>::min();
    const bool topAlong = corners[0].y() == corners[1].y();
    const bool bottomAlong = corners[2].y() == corners[3].y();
    if (topAlong || bottomAlong) {
        const QRect& clip = mPixels.clip();
        const double left = std::min({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
        const double right = std::max({corners[0].x(), corners[1].x(), corners[2].x(), corners[3].x()});
        const auto overflowRightOfStroke = [right](double capY) {
            const double below = std::ceil(capY) - capY;
            return below > 0.0 && below * 32768.0 >= right + 64.0;
        };
        const bool insideClip = left >= clip.left() + 1 && right <= clip.right() && corners[0].y() >= clip.top() + 1
                             && corners[2].y() <= clip.bottom();
        if (!insideClip || (topAlong && !overflowRightOfStroke(corners[0].y()))
            || (bottomAlong && !overflowRightOfStroke(corners[2].y()))) {
            mPainter.drawLine(line);
            return;
        }
        if (topAlong)
            skipRow = Floor(corners[0].y());
    }
    FillQuad(corners, skipRow);
}

namespace {

// How much of pixel column c (from c to c + 1) lies left of an edge running
// straight from x = a to x = b, as a share of the edge's height: the mean of
// clamp(x - c, 0, 1) along it.
inline double ShareLeftOf(double a, double b, int c)
{
    const double u0 = a - c;
    const double u1 = b - c;
    if (u0 >= 1.0 && u1 >= 1.0)
        return 1.0;
    if (u0 <= 0.0 && u1 <= 0.0)
        return 0.0;
    if (u0 >= 0.0 && u0 <= 1.0 && u1 >= 0.0 && u1 <= 1.0)
        return (u0 + u1) / 2.0;
    // It crosses a pixel border: the integral of the clamp, piece by piece.
    const auto integral = [](double u) { return u <= 0.0 ? 0.0 : u >= 1.0 ? u - 0.5 : u * u / 2.0; };
    return (integral(u1) - integral(u0)) / (u1 - u0);
}

// The part of an edge within one row.
struct Piece
{
    double a; // x at the top
    double b; // x at the bottom
    double height;
};

} // namespace

// A slanted stroke: a convex quad, row by row. Its outline runs down from
// the top corner to the bottom one on two sides; in each row, each pixel
// takes the area between the two sides' pieces within the row. Between the
// caps of a steep stroke a row's sides are its two long edges, which mostly
// stay within one pixel column each over the row: those rows are a run of
// pixels, partly covered at either end.
void KStrokeRaster::FillQuad(const QPointF (&corners)[4], int skipRow)
{
    int topIndex = 0;
    int bottomIndex = 0;
    for (int i = 1; i < 4; ++i) {
        if (corners[i].y() < corners[topIndex].y())
            topIndex = i;
        if (corners[i].y() > corners[bottomIndex].y())
            bottomIndex = i;
    }
    const double top = corners[topIndex].y();
    const double bottom = corners[bottomIndex].y();
    if (!(bottom > top))
        return;
    double left = corners[0].x();
    double right = left;
    for (const QPointF& c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
    }
    if (right < mPixels.clip().left() || left > mPixels.clip().right() + 1)
        return;
    // The two sides, each as the corners from the top one to the bottom one.
    QPointF sides[2][4];
    int sideCount[2] = {0, 0};
    for (int i = topIndex;; i = (i + 1) % 4) {
        sides[0][sideCount[0]++] = corners[i];
        if (i == bottomIndex)
            break;
    }
    for (int i = topIndex;; i = (i + 3) % 4) {
        sides[1][sideCount[1]++] = corners[i];
        if (i == bottomIndex)
            break;
    }
    double sideSlopes[2][3];
    for (int side = 0; side < 2; ++side)
        for (int e = 0; e + 1 < sideCount[side]; ++e) {
            const QPointF& v = sides[side][e];
            const QPointF& w = sides[side][e + 1];
            sideSlopes[side][e] = w.y() > v.y() ? (w.x() - v.x()) / (w.y() - v.y()) : 0.0;
        }
    // The long sides (corners 1 to 2 and 0 to 3, downwards) of a steep
    // stroke, and the rows wholly between its caps.
    int fastFrom = 1;
    int fastTo = 0;
    double leftX = 0.0, leftSlope = 0.0, rightX = 0.0, rightSlope = 0.0; // x at row fastFrom, change per row
    const QPointF& a1 = corners[1];
    const QPointF& b1 = corners[2];
    const QPointF& a2 = corners[0];
    const QPointF& b2 = corners[3];
    if (std::abs(b1.x() - a1.x()) < b1.y() - a1.y() && std::abs(b2.x() - a2.x()) < b2.y() - a2.y()) {
        fastFrom = std::max(static_cast<int>(std::ceil(std::max(a1.y(), a2.y()))), mPixels.clip().top());
        fastTo = std::min(Floor(std::min(b1.y(), b2.y())) - 1, mPixels.clip().bottom());
        const double slope1 = (b1.x() - a1.x()) / (b1.y() - a1.y());
        const double slope2 = (b2.x() - a2.x()) / (b2.y() - a2.y());
        const double x1 = a1.x() + (fastFrom - a1.y()) * slope1;
        const double x2 = a2.x() + (fastFrom - a2.y()) * slope2;
        const bool firstLeft = x1 + slope1 / 2.0 < x2 + slope2 / 2.0;
        leftX = firstLeft ? x1 : x2;
        leftSlope = firstLeft ? slope1 : slope2;
        rightX = firstLeft ? x2 : x1;
        rightSlope = firstLeft ? slope2 : slope1;
    }
    const int firstRow = std::max(Floor(top), mPixels.clip().top());
    const int lastRow = std::min(Floor(bottom), mPixels.clip().bottom());
    const int clipLeft = mPixels.clip().left();
    const int clipRight = mPixels.clip().right();
    int edge[2] = {0, 0}; // the first edge of each side not yet passed
    // A row in general: the pieces of both sides within it, and each pixel
    // the area between them.
    const auto anyRow = [&](int y) {
        if (y == skipRow)
            return;
        const double rowTop = std::max(double(y), top);
        const double rowBottom = std::min(double(y + 1), bottom);
        if (!(rowBottom > rowTop))
            return;
        Piece pieces[2][3];
        int pieceCount[2] = {0, 0};
        double low = right;
        double high = left;
        for (int side = 0; side < 2; ++side) {
            const QPointF* v = sides[side];
            while (edge[side] < sideCount[side] - 2 && v[edge[side] + 1].y() <= rowTop)
                ++edge[side];
            for (int e = edge[side]; e < sideCount[side] - 1 && v[e].y() < rowBottom; ++e) {
                const double y0 = std::max(rowTop, v[e].y());
                const double y1 = std::min(rowBottom, v[e + 1].y());
                if (!(y1 > y0))
                    continue;
                const double slope = sideSlopes[side][e];
                const double a = v[e].x() + (y0 - v[e].y()) * slope;
                const double b = v[e].x() + (y1 - v[e].y()) * slope;
                pieces[side][pieceCount[side]++] = {a, b, y1 - y0};
                low = std::min(low, std::min(a, b));
                high = std::max(high, std::max(a, b));
            }
        }
        quint32* row = mPixels.Row(y);
        const int to = std::min(Floor(high), clipRight);
        for (int c = std::max(Floor(low), clipLeft); c <= to; ++c) {
            double area = 0.0;
            for (int i = 0; i < pieceCount[0]; ++i)
                area += pieces[0][i].height * ShareLeftOf(pieces[0][i].a, pieces[0][i].b, c);
            for (int i = 0; i < pieceCount[1]; ++i)
                area -= pieces[1][i].height * ShareLeftOf(pieces[1][i].a, pieces[1][i].b, c);
            mPixels.Blend(row[c], std::min(255, static_cast<int>(std::abs(area) * kLineScale)));
        }
    };
    const int fastFirst = std::max(fastFrom, firstRow);
    const int fastLast = std::min(fastTo, lastRow);
    int y = firstRow;
    for (; y < fastFirst && y <= lastRow; ++y)
        anyRow(y);
    // The sides' x in 32.32 fixed point: a few integer steps a row.
    using Wide = qint64;
    constexpr double kWide = 4294967296.0;
    const Wide leftStep = static_cast<Wide>(leftSlope * kWide);
    const Wide rightStep = static_cast<Wide>(rightSlope * kWide);
    const Wide leftStart = static_cast<Wide>(leftX * kWide);
    const Wide rightStart = static_cast<Wide>(rightX * kWide);
    const Wide clipFrom = Wide(clipLeft) << 32;
    const Wide clipTo = Wide(clipRight + 1) << 32;
    // (The rows between the caps are below the top cap's row.)
    for (; y <= fastLast; ++y) {
        const Wide l0 = leftStart + (y - fastFrom) * leftStep;
        const Wide r0 = rightStart + (y - fastFrom) * rightStep;
        // Tall strokes walk down the image a row at a time, each row in
        // another part of memory: fetch ahead.
        const int ahead = std::min(y + 8, fastLast);
        __builtin_prefetch(mPixels.Row(ahead) + static_cast<int>(std::clamp(l0, clipFrom, clipTo - 1) >> 32), 1);
        const Wide l1 = l0 + leftStep;
        const Wide r1 = r0 + rightStep;
        const int cl = static_cast<int>(l0 >> 32);
        const int cr = static_cast<int>(r0 >> 32);
        quint32* row = mPixels.Row(y);
        if (cl != static_cast<int>(l1 >> 32) || cr != static_cast<int>(r1 >> 32) || cl < clipLeft || cr > clipRight) {
            // A side crosses into the next pixel within the row: the area
            // between the two sides, pixel by pixel.
            const double left0 = l0 / kWide, left1 = l1 / kWide, right0 = r0 / kWide, right1 = r1 / kWide;
            const int to = std::min(Floor(std::max(right0, right1)), clipRight);
            for (int c = std::max(Floor(std::min(left0, left1)), clipLeft); c <= to; ++c) {
                const double share = ShareLeftOf(right0, right1, c) - ShareLeftOf(left0, left1, c);
                mPixels.Blend(row[c], std::min(255, static_cast<int>(share * kLineScale)));
            }
            continue;
        }
        // Twice the sides' x half way down the row.
        const Wide left2 = l0 + l1;
        const Wide right2 = r0 + r1;
        if (cl == cr) {
            mPixels.Blend(row[cl], static_cast<int>(((right2 - left2) * 255) >> 33));
            continue;
        }
        mPixels.Blend(row[cl], static_cast<int>((((Wide(cl + 1) << 33) - left2) * 255) >> 33));
        for (int c = cl + 1; c < cr; ++c)
            mPixels.Blend(row[c], 255);
        mPixels.Blend(row[cr], static_cast<int>(((right2 - (Wide(cr) << 33)) * 255) >> 33));
    }
    for (; y <= lastRow; ++y)
        anyRow(y);
}

// The rectangle's pixels take the width covered in their column times the
// height covered in their row, times 255, in 16.16 fixed point, truncated.
bool KStrokeRaster::FillRect(double left, double top, double right, double bottom)
{
    const double clipRight = mPixels.clip().right() + 1;
    const double clipBottom = mPixels.clip().bottom() + 1;
    left = std::clamp(left, double(mPixels.clip().left()), clipRight);
    right = std::clamp(right, double(mPixels.clip().left()), clipRight);
    top = std::clamp(top, double(mPixels.clip().top()), clipBottom);
    bottom = std::clamp(bottom, double(mPixels.clip().top()), clipBottom);
    if (SameOnGrid(left, right) || SameOnGrid(top, bottom))
        return true;
    // Within a single pixel column (a sliver the clip leaves) QPainter's
    // coverage runs past a whole pixel: only QPainter draws that.
    if (static_cast<int>(left) == static_cast<int>(right))
        return false;
    Runs runs;
    MakeRuns(left, right, runs);
    FillRows(runs, top, bottom);
    return true;
}

void KStrokeRaster::MakeRuns(double left, double right, Runs& runs) const
{
    const int iLeft = static_cast<int>(left);
    const int iRight = static_cast<int>(right);
    const Fixed leftWidth = Fixed(iLeft + 1) * kOne - ToFixed(left);
    const Fixed rightWidth = ToFixed(right) - Fixed(iRight) * kOne;
    runs.x[0] = iLeft;
    runs.length[0] = 1;
    runs.coverage[0] = leftWidth * 255;
    runs.count = 1;
    if (leftWidth == kOne) {
        runs.length[0] = iRight - iLeft;
    } else if (iRight - iLeft > 1) {
        runs.x[1] = iLeft + 1;
        runs.length[1] = iRight - iLeft - 1;
        runs.coverage[1] = kOne * 255;
        runs.count = 2;
    }
    if (rightWidth != 0) {
        runs.x[runs.count] = iRight;
        runs.length[runs.count] = 1;
        runs.coverage[runs.count] = rightWidth * 255;
        ++runs.count;
    }
    for (int r = 0; r < runs.count; ++r)
        runs.ink[r] = mPixels.At(static_cast<int>(((kOne * runs.coverage[r]) >> 16) >> 16));
    runs.threePixels = runs.count == 3 && runs.length[0] == 1 && runs.length[1] == 1 && runs.length[2] == 1
                    && runs.x[1] == runs.x[0] + 1 && runs.x[2] == runs.x[0] + 2;
}

void KStrokeRaster::FillRows(const Runs& runs, double top, double bottom)
{
    const Fixed yTop = ToFixed(top);
    const Fixed yBottom = ToFixed(bottom);
    const int lastRow = std::min(static_cast<int>(bottom), mPixels.clip().bottom());
    const int iLeft = runs.x[0];
    // Each row of a tall stroke lies in another part of memory: fetch ahead.
    const auto fetchAhead = [&](int y) { __builtin_prefetch(mPixels.Row(std::min(y + 8, lastRow)) + iLeft, 1); };
    // A row the rectangle covers in part.
    const auto partRow = [&](int y) {
        const Fixed rowTop = Fixed(y) * kOne;
        const Fixed rowHeight = std::min(rowTop + kOne, yBottom) - std::max(rowTop, yTop);
        quint32* row = mPixels.Row(y);
        fetchAhead(y);
        for (int r = 0; r < runs.count; ++r) {
            const int c = static_cast<int>(((rowHeight * runs.coverage[r]) >> 16) >> 16);
            for (int i = 0; i < runs.length[r]; ++i)
                mPixels.Blend(row[runs.x[r] + i], c);
        }
    };
    // The rows it covers wholly take the same coverage all down a tall
    // stroke: each run's colour at it is made once.
    const int firstRow = static_cast<int>(top);
    const int wholeFrom = std::max(static_cast<int>((yTop + kOne - 1) >> 16), firstRow);
    const int wholeTo = std::min(static_cast<int>(yBottom >> 16) - 1, lastRow);
    int y = firstRow;
    for (; y < wholeFrom && y <= lastRow; ++y)
        partRow(y);
    if (runs.threePixels) {
        // The chart's 1.5 px column strokes: three pixels a row.
        for (; y <= wholeTo; ++y) {
            quint32* row = mPixels.Row(y) + iLeft;
            fetchAhead(y);
            KPixelBlend::Put(row[0], runs.ink[0]);
            KPixelBlend::Put(row[1], runs.ink[1]);
            KPixelBlend::Put(row[2], runs.ink[2]);
        }
    } else {
        for (; y <= wholeTo; ++y) {
            quint32* row = mPixels.Row(y);
            fetchAhead(y);
            for (int r = 0; r < runs.count; ++r)
                for (int i = 0; i < runs.length[r]; ++i)
                    KPixelBlend::Put(row[runs.x[r] + i], runs.ink[r]);
        }
    }
    for (; y <= lastRow; ++y)
        partRow(y);
}

// DrawLine's steps for an upright stroke (DrawUpright, FillRect) where they
// change nothing, the clamps to the clip, and the runs across when the edges
// are those of the previous column: the picture is DrawLine's to the bit.
bool KStrokeRaster::DrawColumn(double x, double top, double bottom)
{
    x += mOffset.x();
    const double y1 = top + mOffset.y();
    const double y2 = bottom + mOffset.y();
    const double dy = y2 - y1;
    if (!(dy > 0.0) || !std::isfinite(x) || !std::isfinite(dy))
        return false;
    double width = (2.0 * mHalfWidth) / dy;
    const double offset = (0.5 * width) * dy;
    const double from = y1 - offset;
    const double to = y2 + offset;
    const QRect& clip = mPixels.clip();
    if (!(from >= clip.top() && to <= clip.bottom() + 1))
        return false;
    const double after = from - to;
    width *= std::sqrt((dy * dy) / (after * after));
    const double halfWidth = 0.5 * width * (to - from);
    const double left = x - halfWidth;
    const double right = x + halfWidth;
    if (!(left >= clip.left() && right <= clip.right() + 1) || SameOnGrid(from, to))
        return false;
    const int iLeft = static_cast<int>(left);
    const int iRight = static_cast<int>(right);
    const Fixed leftWidth = Fixed(iLeft + 1) * kOne - ToFixed(left);
    const Fixed rightWidth = ToFixed(right) - Fixed(iRight) * kOne;
    if (iLeft == iRight || SameOnGrid(left, right))
        return false;
    if (leftWidth != mColumnLeftWidth || rightWidth != mColumnRightWidth || iRight - iLeft != mColumnSpan) {
        MakeRuns(left, right, mColumnRuns);
        mColumnLeftWidth = leftWidth;
        mColumnRightWidth = rightWidth;
        mColumnSpan = iRight - iLeft;
    } else {
        const int shift = iLeft - mColumnRuns.x[0];
        for (int r = 0; r < mColumnRuns.count; ++r)
            mColumnRuns.x[r] += shift;
    }
    FillRows(mColumnRuns, from, to);
    return true;
}

// --------------------------------------------------------------- polylines

// The outline of the polyline as a stroke has it: along the left of each
// segment, a square cap, back along the right, a square cap. Where segments
// meet, the outer side is cut straight across (the bevel) and the inner side
// passes through the joint itself.
void KStrokeRaster::DrawPolyline(const QPointF* points, int count)
{
    if (count <= 0)
        return;
    // Segments of length zero add nothing to a stroke.
    std::vector<Segment>& segments = mSegments;
    segments.clear();
    const double h = mHalfWidth;
    QPointF from = points[0] + mOffset;
    for (int i = 1; i < count; ++i) {
        const QPointF to = points[i] + mOffset;
        const QPointF delta = to - from;
        if (delta.isNull())
            continue;
        const QPointF along = delta * (h / std::sqrt(QPointF::dotProduct(delta, delta)));
        segments.push_back({from, to, QPointF(along.y(), -along.x()), along});
        from = to;
    }
    // A polyline that goes nowhere strokes nothing (QPainter draws no dot).
    if (segments.empty())
        return;
    const int n = static_cast<int>(segments.size());
    // A closed polyline is joined all round, not capped: QPainter's way.
    if (segments.front().a == segments.back().b) {
        mPainter.drawPolyline(points, count);
        return;
    }
    const auto turn = [&](int i) {
        const QPointF& d1 = segments[i - 1].along;
        const QPointF& d2 = segments[i].along;
        return d1.x() * d2.y() - d1.y() * d2.x();
    };
    std::vector<QPointF>& outline = mOutline;
    outline.clear();
    // Left side, forwards.
    outline.push_back(segments[0].a + segments[0].normal);
    outline.push_back(segments[0].b + segments[0].normal);
    for (int i = 1; i < n; ++i) {
        if (turn(i) < 0)
            outline.push_back(segments[i].a);
        outline.push_back(segments[i].a + segments[i].normal);
        outline.push_back(segments[i].b + segments[i].normal);
    }
    // The end cap.
    const Segment& last = segments.back();
    outline.push_back(last.b + last.normal + last.along);
    outline.push_back(last.b - last.normal + last.along);
    // Right side, backwards.
    outline.push_back(last.b - last.normal);
    outline.push_back(last.a - last.normal);
    for (int i = n - 1; i > 0; --i) {
        if (turn(i) > 0)
            outline.push_back(segments[i].a);
        outline.push_back(segments[i - 1].b - segments[i - 1].normal);
        outline.push_back(segments[i - 1].a - segments[i - 1].normal);
    }
    // The start cap.
    outline.push_back(segments[0].a - segments[0].normal - segments[0].along);
    outline.push_back(segments[0].a + segments[0].normal - segments[0].along);
    for (QPointF& p : outline) {
        if (!IsFinite(p))
            return;
        p = QPointF(SnapNearest(p.x()), SnapNearest(p.y()));
    }
    mArea.Fill(outline.data(), static_cast<int>(outline.size()), kFillScale, mPixels);
}

