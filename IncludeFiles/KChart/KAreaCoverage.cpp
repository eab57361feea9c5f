#include "KAreaCoverage.h"

#include <QRect>
#include <algorithm>
#include <cmath>

#include "KPixelBlend.h"
#include "KRasterGrid.h"

using KRasterGrid::Floor;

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
        mCells.resize(cells, 0.0f);
    if (mTouched.size() < std::size_t(height))
        mTouched.resize(height);
    std::fill(mTouched.begin(), mTouched.begin() + height, std::make_pair(mStride, -1));
}

// The part of an edge within one row, from x a to x b (box pixels), height
// signed by the edge's direction; perPixel is its height per pixel of x, for
// a part crossing pixels (zero: not yet reckoned). Each pixel the part
// crosses is covered right of it, every pixel further right wholly; the
// cells take the differences from one pixel to the next.
Q_ALWAYS_INLINE void KAreaCoverage::AddPiece(int row, double a, double b, float height, float& perPixel)
{
    if (a > b)
        std::swap(a, b);
    const int first = std::min(static_cast<int>(a), mWidth);
    const int last = std::min(static_cast<int>(b), mWidth);
    std::pair<int, int>& touched = mTouched[row];
    touched.first = std::min(touched.first, first);
    touched.second = std::max(touched.second, last + 1);
    float* cells = mCells.data() + std::size_t(row) * std::size_t(mStride);
    if (first == last) {
        const float middle = static_cast<float>((a + b) / 2.0 - first);
        cells[first] += height * (1.0f - middle);
        cells[first + 1] += height * middle;
        return;
    }
    if (perPixel == 0.0f)
        perPixel = static_cast<float>(height / (b - a));
    const float head = static_cast<float>(first + 1 - a); // how much of the first pixel it crosses
    const float headHeight = perPixel * head;
    cells[first] += headHeight * (head / 2.0f);
    cells[first + 1] += headHeight * (1.0f - head / 2.0f);
    const float half = perPixel * 0.5f;
    for (int i = first + 1; i < last; ++i) {
        cells[i] += half;
        cells[i + 1] += half;
    }
    const float tail = static_cast<float>(b - last);
    const float tailHeight = perPixel * tail;
    cells[last] += tailHeight * (1.0f - tail / 2.0f);
    cells[last + 1] += tailHeight * (tail / 2.0f);
}

void KAreaCoverage::AddEdge(QPointF a, QPointF b)
{
    if (a.y() == b.y())
        return;
    float direction = 1.0f;
    if (a.y() > b.y()) {
        std::swap(a, b);
        direction = -1.0f;
    }
    const double x0 = a.x() - mLeft;
    const double y0 = a.y() - mTop;
    const double y1 = b.y() - mTop;
    const double from = std::max(y0, 0.0);
    const double to = std::min(y1, double(mHeight));
    if (!(to > from))
        return;
    int row = static_cast<int>(from);
    float perPixel = 0.0f;
    // Most edges of a stroke's outline lie within one row.
    if (from == y0 && to == y1 && y1 <= row + 1) {
        AddPiece(row, x0, b.x() - mLeft, static_cast<float>(y1 - y0) * direction, perPixel);
        return;
    }
    const double slope = (b.x() - a.x()) / (b.y() - a.y());
    double top = from;
    double xTop = x0 + (from - y0) * slope;
    for (; top < to; ++row) {
        const double bottom = std::min(double(row + 1), to);
        const double xBottom = x0 + (bottom - y0) * slope;
        AddPiece(row, xTop, xBottom, static_cast<float>(bottom - top) * direction, perPixel);
        top = bottom;
        xTop = xBottom;
    }
}

void KAreaCoverage::Blend(double scale, const KPixelBlend& pixels)
{
    const float fscale = static_cast<float>(scale);
    // The box's columns within the clip; the cells left of it still count.
    const int clipLeft = std::max(pixels.clip().left() - mLeft, 0);
    const int clipRight = std::min(pixels.clip().right() - mLeft, mWidth + 1);
    for (int row = 0; row < mHeight; ++row) {
        const auto [first, last] = mTouched[row];
        float* cells = mCells.data() + std::size_t(row) * std::size_t(mStride);
        quint32* line = pixels.Row(mTop + row);
        // Left of the first cell an edge touched nothing is covered, right
        // of the last one the edges' covers add up to nothing again.
        float sum = 0.0f;
        for (int i = first; i <= last; ++i) {
            sum += cells[i];
            cells[i] = 0.0f;
            if (i < clipLeft || i > clipRight)
                continue;
            const int coverage = static_cast<int>(std::abs(sum) * fscale);
            if (coverage > 0)
                pixels.Blend(line[mLeft + i], std::min(coverage, 255));
        }
    }
}
