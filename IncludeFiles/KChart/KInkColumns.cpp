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

void KInkColumns::AddPolyline(const QPointF* points, int count, double reach, const QRect& within)
{
    const QRect box = within & QRect(0, within.top(), int(mTop.size()), within.height());
    if (count <= 0 || box.isEmpty())
        return;
    // First the columns the points and the segments between them pass
    // through, with the rows they span there (kept as numbers well inside
    // the int range: what lies outside `within` is cut off at the end);
    // then every column takes the rows of its neighbours within reach.
    const int left = box.left();
    const int width = box.width();
    mRawTop.assign(std::size_t(width), INT_MAX);
    mRawBottom.assign(std::size_t(width), INT_MIN);
    const double low = box.left() - reach - 2.0;
    const double high = box.right() + reach + 2.0;
    const double lowY = box.top() - reach - 2.0;
    const double highY = box.bottom() + reach + 2.0;
    for (int i = 0; i < count; ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[i + 1 < count ? i + 1 : i];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
            AddRect(box);
            return;
        }
        const double x0 = std::clamp(std::min(a.x(), b.x()), low, high);
        const double x1 = std::clamp(std::max(a.x(), b.x()), low, high);
        if (x1 < box.left() - reach - 1.0 || x0 > box.right() + reach + 1.0)
            continue;
        const int top = int(std::floor(std::clamp(std::min(a.y(), b.y()), lowY, highY)));
        const int bottom = int(std::floor(std::clamp(std::max(a.y(), b.y()), lowY, highY)));
        const int c0 = std::max(int(std::floor(x0)) - left, 0);
        const int c1 = std::min(int(std::floor(x1)) - left, width - 1);
        for (int c = c0; c <= c1; ++c) {
            mRawTop[std::size_t(c)] = std::min(mRawTop[std::size_t(c)], top);
            mRawBottom[std::size_t(c)] = std::max(mRawBottom[std::size_t(c)], bottom);
        }
    }
    // Ink reaching in from points just beside the box: its edge columns.
    const int r = int(std::ceil(reach));
    for (int c = 0; c < width; ++c) {
        int top = INT_MAX;
        int bottom = INT_MIN;
        for (int k = std::max(c - r, 0); k <= std::min(c + r, width - 1); ++k) {
            top = std::min(top, mRawTop[std::size_t(k)]);
            bottom = std::max(bottom, mRawBottom[std::size_t(k)]);
        }
        if (top > bottom)
            continue;
        top = std::max(top - r, box.top());
        bottom = std::min(bottom + r, box.bottom());
        if (top <= bottom)
            AddColumn(left + c, top, bottom);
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
