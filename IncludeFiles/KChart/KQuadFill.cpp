#include "KQuadFill.h"

#include <QRect>
#include <algorithm>
#include <cmath>

#include "KPixelBlend.h"
#include "KRasterGrid.h"

using namespace KRasterGrid;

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
void KQuadFill::Fill(const QPointF (&corners)[4], int skipRow)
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
