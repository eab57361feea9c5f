#include "KInkColumns.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

void KInkColumns::Reset(int width)
{
    width = std::max(width, 0);
    mTop.assign(std::size_t(width), INT_MAX);
    mBottom.assign(std::size_t(width), INT_MIN);
    mEmpty = true;
}

void KInkColumns::AddRect(const QRect& rect)
{
    const int from = std::max(rect.left(), 0);
    const int to = std::min(rect.right(), int(mTop.size()) - 1);
    if (rect.isEmpty())
        return;
    for (int x = from; x <= to; ++x)
        AddColumn(x, rect.top(), rect.bottom());
}

void KInkColumns::BeginStrokes(double reach, const QRect& within)
{
    mBox = within & QRect(0, within.top(), int(mTop.size()), within.height());
    mReach = int(std::ceil(reach));
    // Far outside the box every coordinate is as good as the edge of this
    // margin, and stays well inside the int range.
    const double margin = mReach + 2.0;
    mLow = QPointF(mBox.left() - margin, mBox.top() - margin);
    mHigh = QPointF(mBox.right() + 1 + margin, mBox.bottom() + 1 + margin);
    mWhole = false;
    mRawLeft = mBox.left() - mReach;
    const std::size_t columns = mBox.isEmpty() ? 0 : std::size_t(mBox.width() + 2 * mReach);
    mRawTop.assign(columns, INT_MAX);
    mRawBottom.assign(columns, INT_MIN);
}

void KInkColumns::EndStrokes()
{
    if (mBox.isEmpty())
        return;
    if (mWhole) {
        AddRect(mBox);
        return;
    }
    // Every column takes the rows of its neighbours within reach.
    const int width = mBox.width();
    const int r = mReach;
    for (int c = 0; c < width; ++c) {
        int top = INT_MAX;
        int bottom = INT_MIN;
        for (int k = c; k <= c + 2 * r; ++k) {
            top = std::min(top, mRawTop[std::size_t(k)]);
            bottom = std::max(bottom, mRawBottom[std::size_t(k)]);
        }
        if (top > bottom)
            continue;
        top = std::max(top - r, mBox.top());
        bottom = std::min(bottom + r, mBox.bottom());
        if (top <= bottom)
            AddColumn(mBox.left() + c, top, bottom);
    }
}

void KInkColumns::Unite(const KInkColumns& other)
{
    const std::size_t n = std::min(mTop.size(), other.mTop.size());
    for (std::size_t x = 0; x < n; ++x) {
        mTop[x] = std::min(mTop[x], other.mTop[x]);
        mBottom[x] = std::max(mBottom[x], other.mBottom[x]);
    }
    mEmpty = mEmpty && other.mEmpty;
}

void KInkColumns::CopyInk(const QImage& from, QImage& to) const
{
    if (mEmpty || from.size() != to.size() || from.depth() != 32 || to.depth() != 32)
        return;
    constexpr int kTile = 16; // 32-bit pixels in a cache line
    const int width = std::min(int(mTop.size()), to.width());
    const int bytesPerLine = to.bytesPerLine();
    uchar* bits = to.bits();
    const uchar* source = from.constBits();
    for (int x0 = 0; x0 < width; x0 += kTile) {
        const int x1 = std::min(x0 + kTile, width);
        int top = INT_MAX;
        int bottom = INT_MIN;
        for (int x = x0; x < x1; ++x) {
            top = std::min(top, mTop[std::size_t(x)]);
            bottom = std::max(bottom, mBottom[std::size_t(x)]);
        }
        top = std::max(top, 0);
        bottom = std::min(bottom, to.height() - 1);
        for (int y = top; y <= bottom; ++y) {
            const qsizetype at = y * qsizetype(bytesPerLine) + x0 * 4;
            std::memcpy(bits + at, source + at, std::size_t(x1 - x0) * 4);
        }
    }
}
