#include "KAreaCoverage.h"

#include <QRect>
#include <algorithm>
#include <cmath>

#include "KPixelBlend.h"

namespace {

// floor for coordinates well inside the int range, without a library call.
inline int Floor(double v)
{
    const int i = static_cast<int>(v);
    return i - (v < i ? 1 : 0);
}

} // namespace

void KAreaCoverage::Fill(const QPointF* corners, int count, double scale, const KPixelBlend& pixels)
{
    const QRect& clip = pixels.clip();
    double left = corners[0].x();
    double right = left;
    double top = corners[0].y();
    double bottom = top;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, corners[i].x());
        right = std::max(right, corners[i].x());
        top = std::min(top, corners[i].y());
        bottom = std::max(bottom, corners[i].y());
    }
    if (right < clip.left() || left > clip.right() + 1 || bottom < clip.top() || top > clip.bottom() + 1)
        return;
    const int rowTop = std::max(clip.top(), Floor(top));
    const int rowBottom = std::min(clip.bottom(), Floor(bottom));
    if (rowTop > rowBottom)
        return;
    // One pixel of room on the left keeps every edge's x positive in the box.
    const int boxLeft = Floor(left) - 1;
    Reset(boxLeft, rowTop, Floor(right) + 2 - boxLeft, rowBottom - rowTop + 1);
    for (int i = 0; i < count; ++i)
        AddEdge(corners[i], corners[i + 1 < count ? i + 1 : 0]);
    Blend(scale, pixels);
}

void KAreaCoverage::Reset(int left, int top, int width, int height)
{
    mLeft = left;
    mTop = top;
    mWidth = width;
    mHeight = height;
    mStride = width + 2;
    const std::size_t cells = std::size_t(mStride) * std::size_t(height);
    if (mCells.size() < cells)
        mCells.resize(cells, 0.0);
}

void KAreaCoverage::AddEdge(QPointF a, QPointF b)
{
    if (a.y() == b.y())
        return;
    double direction = 1.0;
    if (a.y() > b.y()) {
        std::swap(a, b);
        direction = -1.0;
    }
    const double x0 = a.x() - mLeft;
    const double y0 = a.y() - mTop;
    const double slope = (b.x() - a.x()) / (b.y() - a.y());
    // Height per pixel of x along the edge, for pieces crossing pixels
    // (reckoned when first needed: most pieces stay within one).
    double perPixel = 0.0;
    const double from = std::max(y0, 0.0);
    const double to = std::min(b.y() - mTop, double(mHeight));
    double top = from;
    double xTop = x0 + (from - y0) * slope;
    // Row by row, the piece of the edge within it, from x a to x b: each
    // pixel it crosses is covered right of it, every pixel further right
    // wholly; the cells take the differences from one pixel to the next.
    for (int row = static_cast<int>(from); top < to; ++row) {
        const double bottom = std::min(double(row + 1), to);
        const double xBottom = x0 + (bottom - y0) * slope;
        const double height = (bottom - top) * direction;
        const double a = std::min(xTop, xBottom);
        const double b = std::max(xTop, xBottom);
        const int first = std::min(static_cast<int>(a), mWidth);
        const int last = std::min(static_cast<int>(b), mWidth);
        double* cells = mCells.data() + std::size_t(row) * std::size_t(mStride);
        if (first == last) {
            const double middle = (a + b) / 2.0 - first;
            cells[first] += height * (1.0 - middle);
            cells[first + 1] += height * middle;
        } else {
            if (perPixel == 0.0)
                perPixel = direction / std::abs(slope);
            const double head = first + 1 - a; // how much of the first pixel it crosses
            const double headHeight = perPixel * head;
            cells[first] += headHeight * (head / 2.0);
            cells[first + 1] += headHeight * (1.0 - head / 2.0);
            const double half = perPixel * 0.5;
            for (int i = first + 1; i < last; ++i) {
                cells[i] += half;
                cells[i + 1] += half;
            }
            const double tail = b - last;
            const double tailHeight = perPixel * tail;
            cells[last] += tailHeight * (1.0 - tail / 2.0);
            cells[last + 1] += tailHeight * (tail / 2.0);
        }
        top = bottom;
        xTop = xBottom;
    }
}

void KAreaCoverage::Blend(double scale, const KPixelBlend& pixels)
{
    // The box's columns within the clip; the cells left of it still count.
    const int clipLeft = std::max(pixels.clip().left() - mLeft, 0);
    const int clipRight = std::min(pixels.clip().right() - mLeft, mWidth + 1);
    for (int row = 0; row < mHeight; ++row) {
        double* cells = mCells.data() + std::size_t(row) * std::size_t(mStride);
        quint32* line = pixels.Row(mTop + row);
        double sum = 0.0;
        int i = 0;
        for (; i < clipLeft; ++i) {
            sum += cells[i];
            cells[i] = 0.0;
        }
        for (; i <= clipRight; ++i) {
            sum += cells[i];
            cells[i] = 0.0;
            const int coverage = static_cast<int>(std::abs(sum) * scale);
            if (coverage > 0)
                pixels.Blend(line[mLeft + i], std::min(coverage, 255));
        }
        for (; i < mStride; ++i)
            cells[i] = 0.0;
    }
}
